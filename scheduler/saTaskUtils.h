#pragma once
#include "scheduler/saTaskTypes.h"

#include <QString>

namespace tolvane {

// The scheduler's small routines: mask texts, boundary and duration conversions, the system
// tests and the task-name routines.

// The numbers 1..12 of the set bits 0..11, ascending, joined by ", "; empty for 0.
QString MonthsToStr(uint32_t months);
// The locale's long day names (Sunday first) of the set bits 0..6, joined by ", ".
QString DaysOfWeekToStr(uint32_t days);
// "YYYY-MM-DDTHH:MM:SS" (anything after position 19, a time zone, ignored) to a date-time;
// empty text gives 0. A text whose fixed positions hold no date and time raises EConvertError.
TDateTime ISOTimeToDateTime(const QString &text);
// The parts of a system time (year, month, day, hour, minute, second, millisecond) as a
// date-time, without range checks: all zeros gives a negative value, which callers show as
// "never" (a date is shown only above 1.0).
struct SYSTEMTIME
{
    uint16_t wYear = 0, wMonth = 0, wDayOfWeek = 0, wDay = 0;
    uint16_t wHour = 0, wMinute = 0, wSecond = 0, wMilliseconds = 0;
};
TDateTime SysTimeToDateTime(const SYSTEMTIME &time);
// A date-time as a system time (the inverse, for values from 0001-01-01 on); the zero system
// time for a value below 1.0 ("never").
SYSTEMTIME DateTimeToSysTime(TDateTime value);
// Minutes as an ISO 8601 duration: 0 -> PT0M, 60 -> PT1H0M, 1500 -> P1DT1H0M.
QString MinutesToDuration(uint32_t minutes);
// The minutes an ISO 8601 duration holds (days, hours and minutes; the rest ignored). Never
// fails: unknown letters and missing digits count 0.
int32_t DurationToMinutes(const QString &duration);
// The seconds an ISO 8601 duration holds: its minutes as above and its seconds. The task runner
// times its limits and waits by it, so a limit of "PT30S" is thirty seconds, not none.
qint64 DurationToSeconds(const QString &duration);
// This system's scheduler answers as the newer generation.
bool IsVistaOrLater();
// True when the program runs with the administrator's rights (the superuser here).
bool IsUserAdmin();
// The name of the account the program runs in. Tasks are scheduled in it and start only in it:
// at its logon, never at another user's.
QString CurrentUserName();
// True on the platform whose tasks carry their own account and password. Here every task runs
// as the current user and no password is stored, so the account steps are skipped.
bool IsNTPlatform();
// Name comparisons: in the user's locale without regard to case, and exactly; below, equal to
// or above 0.
int TaskCompareText(const QString &a, const QString &b);
int TaskCompareStr(const QString &a, const QString &b);
// The name with ".job" appended unless its extension is ".job" (any case); and the name
// without it when it has it.
QString AddJobExt(const QString &name);
QString RemoveJobExt(const QString &name);
// TaskCompareText of the two items' names without ".job": the order of the scheduler's list
// (saTask.cpp).
int CompareTaskItems(const TTaskItem *a, const TTaskItem *b);

} // namespace tolvane
