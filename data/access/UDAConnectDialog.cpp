/*
 * Ties a logon dialog to one connection and runs the prompt on its logon values. SetConnection
 * keeps the client registration in step with FConnection, and Execute hands the confirmed values
 * to the connection before it connects.
 */
#include "data/access/UDAConnectDialog.h"

#include "data/access/UDAConnection.h"
#include "platform/UPrompter.h"
#include "platform/dataset/UDatabaseError.h"

namespace tolvane {

TCustomConnectDialog::~TCustomConnectDialog()
{
    SetConnection(nullptr);
}

void TCustomConnectDialog::SetConnection(TCustomDAConnection *connection)
{
    if (connection == FConnection)
        return;
    if (FConnection) {
        FConnection->UnRegisterClient(this);
        // The connection may use another dialog by now, so its link is cleared only if it still
        // points here.
        if (FConnection->ConnectDialog() == this)
            FConnection->SetConnectDialog(nullptr);
    }
    FConnection = connection;
    if (FConnection)
        FConnection->RegisterClient(this);
}

bool TCustomConnectDialog::Execute()
{
    if (!FConnection)
        DatabaseError(QStringLiteral("Connection is not defined"));
    TCustomDAConnection &connection = *FConnection;
    const TLogonValues before{connection.Server(), connection.Username(), connection.Password()};
    TLogonValues values = before;
    if (!Prompter().PromptLogon(values))
        return false;
    const auto take = [&](const TLogonValues &logon) {
        connection.SetServer(logon.Server);
        connection.SetUsername(logon.Username);
        connection.SetPassword(logon.Password);
    };
    take(values);
    if (ConnectOnConfirm) {
        try {
            connection.PerformConnect(false);
        } catch (...) {
            // The old values go back before the error is passed on, so a failed connect leaves
            // them unchanged.
            take(before);
            throw;
        }
    }
    return true;
}

} // namespace tolvane
