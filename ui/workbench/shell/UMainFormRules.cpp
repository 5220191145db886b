/*
 * Holds the main window's commands in one constant table and works out from it whether a command
 * is enabled. Each row has one flag for each logon state and may name a check for what the command
 * needs. Enabled finds the row by name and combines the flag with the check, which runs anew on
 * each call.
 */
#include "ui/workbench/shell/UMainFormRules.h"

#include "core/app/UWebSite.h"
#include "ui/workbench/shell/UWorkbenchClasses.h"

#include <array>

namespace tolvane {

namespace {

// The class name is a template argument, so each name yields a plain function without parameters,
// which is what the table's Available pointer can hold.
template <const QLatin1String &Name> bool Known()
{
    return TWorkbenchClasses::IsKnown(Name);
}

bool HasWebSite()
{
    return !TWebSiteSettings::BaseUrl().isEmpty();
}

constexpr auto OneToOne = &Known<TWorkbenchClasses::OneToOneWizard>;
constexpr auto NToOne = &Known<TWorkbenchClasses::NToOneWizard>;
constexpr auto Sql = &Known<TWorkbenchClasses::SqlForm>;

// The captions carry the mnemonics of the File, Database and Tools menus.
constexpr std::array<TMainAction, 17> kActions{{
    {"actLogon", "&Logon", "Logon", true, false, nullptr},
    {"actLogoff", "Log&off", "Logoff", false, true, nullptr},
    {"actQuery", "Sql &Query", "Sql Query", false, true, Sql},
    {"actOpenSql", "&Open Sql File", "", false, true, Sql},
    {"act1To1", "&Import 1 File To 1 Table", "Import 1 File To 1 Table", false, true, OneToOne},
    {"actNTo1", "Import &N Files To 1 Table", "Import N Files To 1 Table", false, true, NToOne},
    {"actOpen1To1Session", "Open &1 To 1 Session", "Open 1 To 1 Session", false, true, OneToOne},
    {"actOpenNTo1Session", "Open N &To 1 Session", "Open N To 1 Session", false, true, NToOne},
    {"actCreateBatchFile", "Create &Batch File", "", false, true,
     &Known<TWorkbenchClasses::BatchFileDialog>},
    {"actExit", "E&xit", "", true, true, nullptr},
    // Called by the object tree only, never from a control.
    {"actViewTableData", "View Table Data", "View Table Data", false, false, nullptr},
    {"btnTaskList", "Select Task", "Select Task", false, true, nullptr},
    // The menu items without an action of their own.
    {"DatabaseInformation1", "&Database Information", "", true, true, nullptr},
    {"ScheduledTasks1", "&Scheduled Tasks", "", true, true, &Known<TWorkbenchClasses::TaskListForm>},
    {"ShowLog1", "Show Log", "", true, true, &Known<TWorkbenchClasses::LogViewerForm>},
    {"Home1", "Homepage", "", true, true, HasWebSite},
    {"SupportEmail1", "Support Email", "", true, true, nullptr},
}};

} // namespace

std::span<const TMainAction> TMainFormRules::Actions()
{
    // The span points into a constant with static lifetime, so callers may keep it.
    return kActions;
}

bool TMainFormRules::Enabled(const QString &name, bool connected)
{
    for (const TMainAction &action : kActions) {
        if (name != QLatin1String(action.Name))
            continue;
        // A null check means the command needs nothing beyond the right logon state.
        const bool available = !action.Available || action.Available();
        // For actLogon the flags are true and false, so it is enabled only before a logon;
        // actViewTableData has false twice and is never enabled here.
        return available && (connected ? action.WhileConnected : action.AtStart);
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
