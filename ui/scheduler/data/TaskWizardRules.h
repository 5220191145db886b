#pragma once
// The new-task wizard's rules without widgets: which kinds the list offers, which trigger type a
// choice means, when Next is enabled, which page Next and Back lead to, the one-time start and
// the trigger details of the schedule pages.
#include "platform/UDateTime.h"
#include "scheduler/saTaskTypes.h"

#include <QString>
#include <QStringList>

namespace tolvane {

// The wizard's pages in their order.
enum TWizardPage { wpCustomData, wpTaskName, wpTriggerDetails, wpAccountInfo, wpFinished };

// The texts of the kind list by index, every kind the wizard knows.
QStringList WizardKindTexts();
// The kinds the list offers: the idle, session and workstation kinds (6 to 10) have no
// counterpart in the desktop schedulers here, so the list ends with "When I log on".
QStringList OfferedWizardKinds();
// The trigger type of a kind index; no selection (-1) gives ttOnce, and the monthly kind by
// weekday while "T&he" is checked.
TTriggerType SelectedTriggerType(int kindIndex, bool monthlyByWeekday);
// ttOnIdle through ttOnUnlock: kinds without a schedule of their own.
bool IsEventKind(TTriggerType type);

// What Next's enabling depends on.
struct TWizardInputs
{
    TWizardPage Page = wpCustomData;
    int KindIndex = -1;
    QString TaskName;
    TTriggerType Kind = ttOnce;
    bool AnyDayChecked = false;
    bool AnyMonthChecked = false;
    QString Account;
};
bool WizardNextEnabled(const TWizardInputs &inputs);

// The page Next leads to from `page`; the account page only on the platform whose tasks carry
// their own account (ntPlatform).
TWizardPage PageAfterNext(TWizardPage page, TTriggerType kind, bool ntPlatform);
// The page Back leads to: the account page passes over the schedule page for an event kind, and
// the last page leads to the schedule page where the account page is passed over.
TWizardPage PageAfterBack(TWizardPage page, TTriggerType kind, bool ntPlatform);

// Why a one-time task cannot start at `start`: the minute has come or passed, so it would never
// run; empty when the start is still ahead.
QString OneTimeStartProblem(TDateTime start, TDateTime now);
// The start the one-time schedule's pickers open on: the first whole minute at least a minute
// ahead of `now`, which OneTimeStartProblem accepts for the minute the user takes to go on.
TDateTime FirstOneTimeStart(TDateTime now);

// Why a logon trigger cannot name `user` (as typed for "Specific User", blanks around it aside):
// a task starts at logon only of the account it is scheduled in, `account`, and would never start
// at another user's. Empty for that account and for no user (any user).
QString LogonUserProblem(const QString &user, const QString &account);

// The schedule pages' values a trigger's details come from.
struct TWizardSchedule
{
    bool EveryDay = true;          // "Every d&ay" rather than "&Every" n days
    int DaysInterval = 1;
    int WeeksInterval = 1;
    uint16_t WeekDays = 0;         // the Tags of the checked day boxes (bit 0 Sunday)
    int MonthDay = 1;              // 1..31
    int WhichWeek = 0;             // cbWhichWeek index: First .. Last
    int WeekDayIndex = 0;          // cbDaysOfTheWeek index: Sunday .. Saturday
    uint16_t Months = 0;           // the Tags of the checked month boxes (bit 0 January)
};
// The details of a trigger of `kind` (zero for the kinds without details).
_TRIGGER_TYPE_UNION WizardTriggerDetails(TTriggerType kind, const TWizardSchedule &schedule);

} // namespace tolvane
