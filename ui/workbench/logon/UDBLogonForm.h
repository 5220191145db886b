#pragma once
#include "core/db/logon/UDBLogonForm.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;

namespace tolvane {

class TDBLogonController;

// The logon dialog's part shared by all database kinds: the status line "lblConnect", the
// buttons "btnConnect" and "btnHelp" and the recent logons "cbbRecentDatabases", which the
// kind's form must hold; it binds them by name and shows the controller's state in them.
class TDBLogonForm : public QDialog, public IDBLogonForm
{
    Q_OBJECT

public:
    ~TDBLogonForm() override;

    TDBLogonController &Controller() const { return *FController; }

    void SetConnection(TUniConnection *connection) override;
    void SetSSHConnection(TSSHConnection *tunnel) override;
    void SetDBLogonOption(TDBLogonOption *option) override;
    // Binds the shared controls and shows what the mode shows.
    void SetFormUseMode(TFormUseMode mode) override;
    int ShowModal() override;

protected:
    TDBLogonForm(std::unique_ptr<TDBLogonController> controller, QWidget *parent);

    // The kind's fields from the controller's values.
    virtual void ShowValues() = 0;
    // Binds the shared controls once the kind's form has made them.
    void BindControls();

private:
    void ShowStatus();
    void ShowRecentLogons();
    void ConnectClick();
    void HelpClick();

    std::unique_ptr<TDBLogonController> FController;
    QLabel *FStatusLabel = nullptr;
    QPushButton *FConnectButton = nullptr;
    QPushButton *FHelpButton = nullptr;
    QComboBox *FRecentLogons = nullptr;
    int FConnectBaseWidth = 0;
};

} // namespace tolvane
