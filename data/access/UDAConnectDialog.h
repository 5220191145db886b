#pragma once
// The logon dialog of a connection component: it shows the connection's server, user name and
// password through the prompter and, when the user confirms, connects with the values given.
#include "platform/UObject.h"

#include <memory>

namespace tolvane {

class TCustomDAConnection;

class TCustomConnectDialog : public TObject
{
public:
    TCustomConnectDialog() = default;
    // Leaves its connection: a connection that uses this dialog forgets it.
    ~TCustomConnectDialog() override;
    TCustomConnectDialog(const TCustomConnectDialog &) = delete;
    TCustomConnectDialog &operator=(const TCustomConnectDialog &) = delete;

    // The connection whose logon values the dialog edits; the dialog is one of its clients, so
    // a connection that goes away clears this.
    TCustomDAConnection *Connection() const { return FConnection; }
    void SetConnection(TCustomDAConnection *connection);
    // Whether the dialog connects before it closes.
    bool ConnectOnConfirm = true;

    // Answers whether the user confirmed. A refused dialog, or a connect that fails after it,
    // leaves the connection's logon values as they were.
    virtual bool Execute();

private:
    TCustomDAConnection *FConnection = nullptr;
};

// Makes a new dialog of a connection's dialog class.
using TConnectDialogClass = std::unique_ptr<TCustomConnectDialog> (*)();

} // namespace tolvane
