#pragma once
// The task properties window's rules without widgets: the duration lists' texts and defaults,
// matching a stored ISO 8601 duration to a list item and back, and the settings page's enabling.
#include <QString>
#include <QStringList>

namespace tolvane {

// The items of the settings page's duration lists.
QStringList IdleItems();          // EditIdle and EditRestartTime
QStringList IdleWaitItems();      // EditIdleWait
QStringList StopRunningItems();   // EditStopRuning
QStringList DeleteAfterItems();   // EditDeleteAfter

// The index of the item of `strings` that shows the duration `text`, compared as durations
// (PT8H -> "8 hours", PT72H -> "3 days"), -1 for none. Index 0 is never answered: it is the
// list's "none" or zero entry.
int GetTimeIndex(const QStringList &strings, const QString &text);
// A duration list's items for a stored value and the index to select: the item of the same
// duration; a stored value that fits no item is added last as an item of its own, in its own
// text, which ComboTextToDuration gives back unchanged, so that OK keeps it as it is.
struct TTimeChoice
{
    QStringList Items;
    int Index = -1;
};
TTimeChoice TimeChoice(const QStringList &items, const QString &stored);
// A list text as an ISO 8601 duration: "5 minutes" -> PT5M, "1 hour" -> PT1H, "3 days" -> P3D;
// empty stays empty; a text without a blank (a plain number) is returned unchanged.
QString ComboTextToDuration(const QString &text);

// What the settings page's enabling depends on: the selected index of each list and whether
// "Start if the computer is idle" is checked.
struct TPropsSettingsState
{
    int RestartTimeIndex = -1;
    int StopRunningIndex = -1;
    int DeleteAfterIndex = -1;
    bool StartIfIdle = false;
};

// The enabling and check states RefreshStates gives the settings page.
struct TPropsSettingsEnabling
{
    bool RestartEnabled = false;      // EditRestartTime, EditRestartCount, udRestartCount; CheckTaskFails checked
    bool StopRunningEnabled = false;  // EditStopRuning; CheckStopRuning checked
    bool DeleteAfterEnabled = false;  // EditDeleteAfter; CheckDeleteAfter checked
    bool IdleEnabled = false;         // EditIdle, EditIdleWait, "Stop on idle end", "Restart if the idle resume"
};

TPropsSettingsEnabling PropsSettingsEnabling(const TPropsSettingsState &state);

// Why this system cannot keep the setting of the settings page's flag list at `flag` (a
// TTaskVistaFlag) with the desktop scheduler of that backend name ("systemd", "cron", "none"):
// the text of the disabled item's tooltip; empty when it is kept. No desktop scheduler here
// knows when the computer is idle; only systemd timers wake the computer.
QString UnavailableFlagReason(int flag, const QString &backend);
// The same for an action of the kind the actions grid shows ("Send e-mail", "Display message"):
// the task runner starts programs only; empty for a kind it runs.
QString UnavailableActionReason(const QString &kind);

// The index a duration list gets when its check box is checked (-1 when it is unchecked).
constexpr int CheckedDurationIndex = 3;

} // namespace tolvane
