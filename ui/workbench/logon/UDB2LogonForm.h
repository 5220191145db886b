#pragma once
#include "ui/workbench/logon/UDBLogonForm.h"

namespace Ui {
class TDB2LogonForm;
}

namespace tolvane {

class TConfigCliDlg;
class TDB2LogonController;

// The DB2 logon dialog: database, protocol, host and port, user and password, the recent
// logons and the link to the CLI driver's folder. Made by the logon through its qualified name
// "UDB2LogonForm.TDB2LogonForm".
class TDB2LogonForm : public TDBLogonForm
{
    Q_OBJECT

public:
    static constexpr QLatin1String QualifiedName{"UDB2LogonForm.TDB2LogonForm"};
    // Makes the form known for creation by its qualified name; the window application calls
    // it once before a logon.
    static void KeepClass();

    explicit TDB2LogonForm(QWidget *parent = nullptr);
    ~TDB2LogonForm() override;

    TDB2LogonController &DB2Controller() const;
    TConfigCliDlg &ConfigCliDlg() const { return *FConfigCliDlg; }

protected:
    void ShowValues() override;

private:
    // Input goes to the controller as it is made.
    void ForwardInput();
    void ShowProtocolFields();
    void VxLinkLabel1Click();

    std::unique_ptr<Ui::TDB2LogonForm> FUi;
    TConfigCliDlg *FConfigCliDlg;
    // Set while the values are shown, so that showing them is not taken for input.
    bool FShowing = false;
};

} // namespace tolvane
