/*
 * Passes logon, logoff and the connection check on to the object factory, which SetFactory has to
 * supply before these calls.
 */
#include "ui/workbench/shell/UDBFacade.h"

#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/logon/UDBLogon.h"
#include "data/access/universal/UUniConnection.h"

namespace tolvane {

bool TDBFacade::Logon()
{
    TDBLogon &logon = FFactory->GetLogon();
    logon.Logoff();
    return logon.LogonByForm();
}

bool TDBFacade::Logoff()
{
    TDBLogon &logon = FFactory->GetLogon();
    logon.Logoff();
    // Asks the logon again instead of assuming success: a connection that stayed open gives false.
    return !logon.IsConnected();
}

bool TDBFacade::IsConnected() const
{
    return FFactory->GetConnection().Connected();
}

} // namespace tolvane
