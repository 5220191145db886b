/*
 * Lets the user choose between a user name with password and the system account. EditTaskAccount
 * fills the dialog through Setup, runs it modally and, on OK, reads the answer through Result. The
 * ckbUseSystem box decides both which edits are enabled and what Result returns.
 */
#include "ui/scheduler/AccountDetails.h"

#include "platform/UPrompter.h"
#include "scheduler/saTaskUtils.h"
#include "ui/scheduler/data/UTaskAccountRules.h"
#include "ui_AccountDetails.h"

namespace tolvane {

TfrmTaskAccount::TfrmTaskAccount(QWidget *parent)
    : QDialog(parent), FUi(std::make_unique<Ui::TfrmTaskAccount>())
{
    FUi->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(FUi->ckbShowPassword, &QAbstractButton::clicked, this,
            &TfrmTaskAccount::ckbShowPasswordClick);
    connect(FUi->ckbUseSystem, &QAbstractButton::clicked, this,
            &TfrmTaskAccount::ckbUseSystemClick);
    connect(FUi->btOK, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(FUi->btCancel, &QAbstractButton::clicked, this, &QDialog::reject);
}

TfrmTaskAccount::~TfrmTaskAccount() = default;

void TfrmTaskAccount::Setup(const QString &account, const QString &password, bool userIsAdmin)
{
    FUi->ckbUseSystem->setEnabled(userIsAdmin);
    FUi->edUserName->setText(account);
    FUi->edPassword->setText(password);
    FUi->ckbUseSystem->setChecked(TaskAccountIsSystem(account, password));
    // The handler is connected to clicked, which setChecked does not emit, so the enabled state of
    // the edits is brought in line here.
    ckbUseSystemClick();
}

void TfrmTaskAccount::Result(QString &account, QString &password) const
{
    // Text left in the disabled edits is ignored while the box is checked; unchecking it before OK
    // makes that text count again.
    if (FUi->ckbUseSystem->isChecked()) {
        account.clear();
        password.clear();
    } else {
        account = FUi->edUserName->text();
        password = FUi->edPassword->text();
    }
}

void TfrmTaskAccount::ckbShowPasswordClick()
{
    FUi->edPassword->setEchoMode(FUi->ckbShowPassword->isChecked() ? QLineEdit::Normal
                                                                    : QLineEdit::Password);
}

void TfrmTaskAccount::ckbUseSystemClick()
{
    const bool own = !FUi->ckbUseSystem->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{FUi->labUserName, FUi->edUserName,
                                                      FUi->labPassword, FUi->edPassword,
                                                      FUi->ckbShowPassword})
        w->setEnabled(own);
}

bool EditTaskAccount(QString &AAccount, QString &APassword)
{
    TfrmTaskAccount form;
    form.Setup(AAccount, APassword, IsUserAdmin());
    // Any answer but OK returns before Result, so the caller's account and password stay as they
    // were.
    if (Prompter().ShowModal(form) != mrOk)
        return false;
    form.Result(AAccount, APassword);
    return true;
}

} // namespace tolvane
