#include "ui/workbench/shell/UMainFormRules.h"

#include <array>

namespace tolvane {

namespace {

// The wizards, the SQL window, the batch-file dialog, the task list, the log viewer and the
// database information dialog come with later parts of the workbench; their commands are
// here already so menus and tool bar are complete.
constexpr std::array<TMainAction, 17> kActions{{
    {"actLogon", "Logon", "Logon", true, false, true},
    {"actLogoff", "Logoff", "Logoff", false, true, true},
    {"actQuery", "Sql Query", "Sql Query", false, true, false},
    {"actOpenSql", "Open Sql File", "", false, true, false},
    {"act1To1", "Import 1 File To 1 Table", "Import 1 File To 1 Table", false, true, false},
    {"actNTo1", "Import N Files To 1 Table", "Import N Files To 1 Table", false, true, false},
    {"actOpen1To1Session", "Open 1 To 1 Session", "Open 1 To 1 Session", false, true, false},
    {"actOpenNTo1Session", "Open N To 1 Session", "Open N To 1 Session", false, true, false},
    {"actCreateBatchFile", "Create Batch File", "", false, true, false},
    {"actExit", "Exit", "", true, true, true},
    {"actViewTableData", "View Table Data", "View Table Data", false, false, false},
    {"btnTaskList", "Select Task", "Select Task", false, true, true},
    // The menu items without an action of their own.
    {"DatabaseInformation1", "Database Information", "", true, true, true},
    {"ScheduledTasks1", "Scheduled Tasks", "", true, true, false},
    {"ShowLog1", "Show Log", "", true, true, false},
    {"Home1", "Homepage", "", true, true, false},
    {"SupportEmail1", "Support Email", "", true, true, true},
}};

} // namespace

std::span<const TMainAction> TMainFormRules::Actions()
{
    return kActions;
}

bool TMainFormRules::Enabled(const QString &name, bool connected)
{
    for (const TMainAction &action : kActions) {
        if (name == QLatin1String(action.Name))
            return action.Built && (connected ? action.WhileConnected : action.AtStart);
    }
    return false;
}

QString TMainFormRules::LoggedOnCaption()
{
    return QStringLiteral("Tolvane2");
}

QString TMainFormRules::LoggedOffCaption()
{
    return QStringLiteral("Tolvane2 -- Not Logged On");
}

} // namespace tolvane
