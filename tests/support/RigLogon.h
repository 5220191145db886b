#pragma once
// The database test rig's logon values, read from the environment tests/rig/postgres.sh sets.
#include "data/access/universal/UUniConnection.h"

#include <QString>

namespace tolvane::test {

// What a test that needs the rig says when it skips.
inline constexpr const char *RigAbsent = "the database rig is not running (tests/rig/postgres.sh)";

// Logon values of the rig, or none when its environment is absent.
struct TRigLogon
{
    QString Server, Database, User, Password;
    int Port = 0;
};
bool RigLogon(TRigLogon &logon);

// Gives a universal connection the logon values for DB2, without a login prompt.
void SetRigLogon(TUniConnection &connection, const TRigLogon &logon);
// Gives the connection the rig's logon values and connects it; false, with nothing done, when
// the rig is not running.
bool ConnectToRig(TUniConnection &connection);

} // namespace tolvane::test
