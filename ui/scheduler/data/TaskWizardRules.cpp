/*
 * Holds the decisions of the new-task wizard as functions on plain values: which kind an index
 * means, when Next is enabled, which page follows or precedes, whether a start or logon user is
 * acceptable, and what the trigger's details contain. The kind from SelectedTriggerType drives the
 * page functions and WizardTriggerDetails. The list position of a kind is shared between the
 * texts, the table of kinds and the wizard, so their orders must agree.
 */
#include "ui/scheduler/data/TaskWizardRules.h"

#include <cmath>

namespace tolvane {

namespace {

// The index of the first kind the desktop schedulers here cannot start a task for.
constexpr int FirstUnofferedKind = 6;

} // namespace

QStringList WizardKindTexts()
{
    return {"One time only", "Daily", "Weekly", "Monthly", "Wen my computer starts",
            "When I log on", "Wnen Idle", "On connection to user session",
            "On disconnect from user session", "On workstation lock", "On workstation unlock"};
}

// Cuts from the end only, so the positions 0 to 5 that remain still match the table in
// SelectedTriggerType.
QStringList OfferedWizardKinds()
{
    return WizardKindTexts().mid(0, FirstUnofferedKind);
}

TTriggerType SelectedTriggerType(int kindIndex, bool monthlyByWeekday)
{
    static constexpr TTriggerType kinds[] = {ttOnce, ttDaily, ttWeekly, ttMonthlyDate,
                                             ttAtStartup, ttAtLogon, ttOnIdle, ttOnConnect,
                                             ttOnDisconnect, ttOnLock, ttOnUnlock};
    // An empty selection is -1 and falls back to ttOnce; WizardNextEnabled keeps Next disabled for
    // it on the name page.
    if (kindIndex < 0 || kindIndex >= int(std::size(kinds)))
        return ttOnce;
    // Both monthly kinds share the entry "Monthly" at index 3, and the radio button on the
    // schedule page decides between them.
    if (kinds[kindIndex] == ttMonthlyDate && monthlyByWeekday)
        return ttMonthlyDow;
    return kinds[kindIndex];
}

// A range test, so it depends on the event kinds standing together in TTriggerType, from ttOnIdle
// to ttOnUnlock.
bool IsEventKind(TTriggerType type)
{
    return type >= ttOnIdle && type <= ttOnUnlock;
}

bool WizardNextEnabled(const TWizardInputs &inputs)
{
    switch (inputs.Page) {
    case wpTaskName: return inputs.KindIndex >= 0 && !inputs.TaskName.isEmpty();
    case wpTriggerDetails:
        if (inputs.Kind == ttWeekly)
            return inputs.AnyDayChecked;
        if (inputs.Kind == ttMonthlyDate || inputs.Kind == ttMonthlyDow)
            return inputs.AnyMonthChecked;
        return true;
    case wpAccountInfo: return !inputs.Account.isEmpty();
    default: return true;
    }
}

// On NT a daily task goes from name to schedule to account to finish; elsewhere the account page
// is left out. An event kind goes from the name page straight to what follows the schedule.
TWizardPage PageAfterNext(TWizardPage page, TTriggerType kind, bool ntPlatform)
{
    const TWizardPage afterSchedule = ntPlatform ? wpAccountInfo : wpFinished;
    switch (page) {
    case wpCustomData: return wpTaskName;
    case wpTaskName: return IsEventKind(kind) ? afterSchedule : wpTriggerDetails;
    case wpTriggerDetails: return afterSchedule;
    default: return wpFinished;
    }
}

TWizardPage PageAfterBack(TWizardPage page, TTriggerType kind, bool ntPlatform)
{
    switch (page) {
    case wpAccountInfo: return IsEventKind(kind) ? wpTaskName : wpTriggerDetails;
    // two pages back where the account page is passed over, for every kind
    case wpFinished: return ntPlatform ? wpAccountInfo : wpTriggerDetails;
    case wpTriggerDetails: return wpTaskName;
    default: return wpCustomData;
    }
}

QString OneTimeStartProblem(TDateTime start, TDateTime now)
{
    // to the minute, as the schedule runs: the current minute has begun and is past
    if (std::floor(start * MinsPerDay + 1e-6) > std::floor(now * MinsPerDay + 1e-6))
        return {};
    return QStringLiteral("The start time %1 of a task that runs one time only has passed, so the "
                          "task would never run. Choose a later start time.")
        .arg(DateTimeToStr(start));
}

// No name, or one that equals the account exactly after trimming, is no problem; the comparison is
// case-sensitive.
QString LogonUserProblem(const QString &user, const QString &account)
{
    const QString named = user.trimmed();
    if (named.isEmpty() || named == account)
        return {};
    return QStringLiteral("This task can start only when %1 logs on: tasks run in the account they are "
                          "scheduled in, so it would never start when %2 logs on. Choose \"Any User\" "
                          "or enter %1.")
        .arg(account, named);
}

// Rounds up to a whole minute at least one minute ahead: 10:15:00 gives 10:16 and 10:15:30 gives
// 10:17. The subtraction stops a tiny excess over a whole minute from costing another one.
TDateTime FirstOneTimeStart(TDateTime now)
{
    const double minutes = std::ceil(now * MinsPerDay + 1 - 1e-6);
    return minutes / MinsPerDay;
}

_TRIGGER_TYPE_UNION WizardTriggerDetails(TTriggerType kind, const TWizardSchedule &schedule)
{
    // Zeroed first, so kinds without details return an empty union.
    _TRIGGER_TYPE_UNION details{};
    switch (kind) {
    case ttDaily:
        details.Daily.DaysInterval = uint16_t(schedule.EveryDay ? 1 : schedule.DaysInterval);
        break;
    case ttWeekly:
        details.Weekly.WeeksInterval = uint16_t(schedule.WeeksInterval);
        details.Weekly.rgfDaysOfTheWeek = schedule.WeekDays;
        break;
    case ttMonthlyDate:
        // One bit for each day, the first being bit 0: day 15 gives 1 << 14 = 16384. MonthDay must
        // lie between 1 and 31 for the shift to be valid.
        details.MonthlyDate.rgfDays = uint32_t(1) << (schedule.MonthDay - 1);
        details.MonthlyDate.rgfMonths = schedule.Months;
        break;
    case ttMonthlyDow:
        // The week counts from 1 while the list counts from 0. The weekday's position becomes a
        // bit: index 2 gives 4.
        details.MonthlyDOW.wWhichWeek = uint16_t(schedule.WhichWeek + 1);
        details.MonthlyDOW.rgfDaysOfTheWeek = uint16_t(1u << schedule.WeekDayIndex);
        details.MonthlyDOW.rgfMonths = schedule.Months;
        break;
    default: break;
    }
    return details;
}

} // namespace tolvane
