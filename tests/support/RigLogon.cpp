/*
 * Reads the rig's logon values from environment variables, copies them into a connection and opens
 * it; a test that gets false from this chain has no rig to run against.
 */
#include "RigLogon.h"

namespace tolvane::test {

bool RigLogon(TRigLogon &logon)
{
    logon.Database = qEnvironmentVariable("TOLVANE_RIG_DATABASE");
    logon.Server = qEnvironmentVariable("TOLVANE_RIG_SERVER");
    logon.User = qEnvironmentVariable("TOLVANE_RIG_USER");
    logon.Password = qEnvironmentVariable("TOLVANE_RIG_PASSWORD");
    // An unset variable or one that is not a number gives port 0.
    logon.Port = qEnvironmentVariable("TOLVANE_RIG_PORT").toInt();
    // Only the database and the CLI library decide the answer; the other values may be empty, and
    // logon is filled in either way.
    return !logon.Database.isEmpty() && !qEnvironmentVariable("TOLVANE_CLI_LIBRARY").isEmpty();
}

void SetRigLogon(TUniConnection &connection, const TRigLogon &logon)
{
    connection.LoginPrompt = false;
    connection.SetProviderName(QStringLiteral("DB2"));
    connection.SetServer(logon.Server);
    connection.SetPort(logon.Port);
    connection.SetDatabase(logon.Database);
    connection.SetUsername(logon.User);
    connection.SetPassword(logon.Password);
}

bool ConnectToRig(TUniConnection &connection)
{
    TRigLogon logon;
    if (!RigLogon(logon))
        return false;
    SetRigLogon(connection, logon);
    connection.Connect();
    return true;
}

} // namespace tolvane::test
