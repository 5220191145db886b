#include "ui/workbench/logon/UDB2LogonForm.h"

#include "ui_UDB2LogonForm.h"

#include "core/base/URttiUtil.h"
#include "platform/UGuard.h"
#include "ui/base/UFonts.h"
#include "ui/workbench/logon/UConfigCliDlg.h"
#include "ui/workbench/logon/UDB2LogonController.h"
#include "ui/workbench/shell/ULinkLook.h"

#include <QRadioButton>

namespace tolvane {

void TDB2LogonForm::KeepClass()
{
    TRttiUtil::KeepComponentClass(QualifiedName, [](QObject *owner) -> QObject * {
        return new TDB2LogonForm(qobject_cast<QWidget *>(owner));
    });
}

TDB2LogonForm::TDB2LogonForm(QWidget *parent)
    : TDBLogonForm(std::make_unique<TDB2LogonController>(), parent),
      FUi(std::make_unique<Ui::TDB2LogonForm>())
{
    FUi->setupUi(this);
    FUi->rgProtocol->SetColumns(2);
    FUi->rgProtocol->SetEdgeBorders(0);
    FUi->rgProtocol->SetCaptionVisible(false);
    FUi->rgProtocol->SetItems(TDB2LogonController::Protocols());
    FUi->rgProtocol->setAccessibleName(FUi->lblProtocol->text());
    // The protocol's buttons are made with its items: they take its place in the tab order.
    QWidget *previous = FUi->edtServer;
    for (int index = 0; index < TDB2LogonController::Protocols().size(); ++index) {
        QWidget::setTabOrder(previous, FUi->rgProtocol->Button(index));
        previous = FUi->rgProtocol->Button(index);
    }
    QWidget::setTabOrder(previous, FUi->edtHostname);
    FUi->edtServer->lineEdit()->setAccessibleName(FUi->lbServer->text());
    FUi->edtPort->SetDisplayFormat(dfInteger);
    FUi->edtPassword->SetPasswordChar(u'*');
    // Plain text drawn as a link, blue and underlined: the whole label answers a click, and
    // Return or Space once the Tab key brought the focus there.
    ShowAsLink(*FUi->VxLinkLabel1, FontFromHeight(QStringLiteral("Tahoma"), -11));
    FUi->VxLinkLabel1->SetCaption(QStringLiteral("Configure DB2 CLI Driver"));
    FConfigCliDlg = new TConfigCliDlg(this);
    BindControls();
    ShowValues();
    ForwardInput();
}

TDB2LogonForm::~TDB2LogonForm()
{
    // The controls outlive the form's own part, and what they report while they go (a focused
    // edit shows its value on losing the focus) reaches no form.
    for (QObject *control : findChildren<QObject *>())
        control->disconnect(this);
}

TDB2LogonController &TDB2LogonForm::DB2Controller() const
{
    return static_cast<TDB2LogonController &>(Controller());
}

void TDB2LogonForm::ForwardInput()
{
    TDB2LogonValues &values = DB2Controller().Values;
    const auto text = [this](QLineEdit *edit, QString &value) {
        connect(edit, &QLineEdit::textChanged, this, [this, edit, &value] {
            if (!FShowing)
                value = edit->text();
        });
    };
    text(FUi->edtUsername, values.Username);
    text(FUi->edtHostname, values.Hostname);
    connect(FUi->edtPassword, &TVxCustomEdit::OnChange, this, [this, &values] {
        if (!FShowing)
            values.Password = FUi->edtPassword->Text();
    });
    // The field's text decides whether a port was given; its value is the port. The value is
    // read whole: the edit's 32-bit Value gives 0, DB2's default port, for a number beyond that
    // range, and the logon would go on to a port nobody typed instead of refusing the number.
    connect(FUi->edtPort, &TVxCustomEdit::OnChange, this, [this, &values] {
        if (FShowing)
            return;
        values.Port = FUi->edtPort->AsInteger();
        values.PortText = FUi->edtPort->Text();
        values.PortValueText = FUi->edtPort->EditText();
    });
    connect(FUi->edtServer, &QComboBox::editTextChanged, this, [this, &values](const QString &text) {
        if (!FShowing)
            values.Database = text;
    });
    connect(FUi->chkSavePassword, &QCheckBox::toggled, this, [this, &values](bool on) {
        if (!FShowing)
            values.SavePassword = on;
    });
    connect(FUi->chkUseUnicode, &QCheckBox::toggled, this, [this, &values](bool on) {
        if (!FShowing)
            values.UseUnicode = on;
    });
    connect(FUi->rgProtocol, &TVxRadioGroup::OnClick, this, [this, &values] {
        values.ProtocolIndex = FUi->rgProtocol->ItemIndex();
        ShowProtocolFields();
    });
    connect(FUi->VxLinkLabel1, &TVxCustomLinkLabel::OnClick, this,
            [this] { Guarded([this] { VxLinkLabel1Click(); }); });
}

void TDB2LogonForm::ShowValues()
{
    const TDB2LogonValues &values = DB2Controller().Values;
    FShowing = true;
    FUi->edtUsername->setText(values.Username);
    FUi->edtPassword->SetText(values.Password);
    FUi->chkSavePassword->setChecked(values.SavePassword);
    FUi->edtServer->setEditText(values.Database);
    FUi->rgProtocol->SetItemIndex(values.ProtocolIndex);
    FUi->edtHostname->setText(values.Hostname);
    FUi->edtPort->SetValue(Variant(values.Port));
    FUi->chkUseUnicode->setChecked(values.UseUnicode);
    FShowing = false;
    ShowProtocolFields();
    update();
}

void TDB2LogonForm::ShowProtocolFields()
{
    const bool visible = DB2Controller().HostFieldsVisible();
    for (QWidget *control : {static_cast<QWidget *>(FUi->edtHostname), static_cast<QWidget *>(FUi->lblHostname),
                             static_cast<QWidget *>(FUi->edtPort), static_cast<QWidget *>(FUi->lblPort)})
        control->setVisible(visible);
}

void TDB2LogonForm::VxLinkLabel1Click()
{
    FConfigCliDlg->Execute();
}

} // namespace tolvane
