#pragma once
// The account a task runs under: a user name and password, or the system account.
#include <QDialog>

#include <memory>

namespace Ui {
class TfrmTaskAccount;
}

namespace tolvane {

class TfrmTaskAccount : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmTaskAccount(QWidget *parent = nullptr);
    ~TfrmTaskAccount() override;

    // The edits from the account and password; the system account checked by the rule; the
    // system-account box enabled only for an administrator.
    void Setup(const QString &account, const QString &password, bool userIsAdmin);
    // The account and password the window ends with: both empty for the system account.
    void Result(QString &account, QString &password) const;

    void ckbShowPasswordClick();
    void ckbUseSystemClick();

private:
    std::unique_ptr<Ui::TfrmTaskAccount> FUi;
};

// Asks for the account of a task; on OK the two take the answer and the result is true.
bool EditTaskAccount(QString &AAccount, QString &APassword);

} // namespace tolvane
