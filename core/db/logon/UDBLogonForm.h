#pragma once

namespace tolvane {

class TDBLogonOption;
class TSSHConnection;
class TUniConnection;

// What a logon form is used for: testing a logon without using it, logging this side on, or
// switching to another saved logon.
enum TFormUseMode { fumConfig, fumSingleLogon, fumMultiLogon, fumSwitchLogon };

// What the logon needs of the logon dialog of a database kind. The dialogs are the workbench's
// (created by the qualified name of the kind's role "LogonForm"); the engine never includes a
// widget, so it reaches them through this interface. None of the objects handed in is owned by
// the form.
class IDBLogonForm
{
public:
    virtual ~IDBLogonForm() = default;
    virtual void SetConnection(TUniConnection *connection) = 0;
    virtual void SetSSHConnection(TSSHConnection *tunnel) = 0;
    virtual void SetDBLogonOption(TDBLogonOption *option) = 0;
    virtual void SetFormUseMode(TFormUseMode mode) = 0;
    // Shows the dialog modally through the prompter; answers its modal result.
    virtual int ShowModal() = 0;
};

} // namespace tolvane
