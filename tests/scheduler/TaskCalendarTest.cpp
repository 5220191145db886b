/*
 * Checks the trigger calendar in two ways: tables of moments with hand-worked answers, and a
 * cross-check of the scheduler texts against the starts the calendar itself computes. The builders
 * make triggers from short arguments, At turns readable text into a TDateTime and Text turns
 * results back, so tables and failures show plain dates. For the cross-check, OurRuns lists a
 * trigger's starts, while SystemdRuns asks systemd-analyze and CronMatches applies cron's field
 * rules. That comparison goes one way: a text may name more moments than the trigger starts at,
 * but may not miss a start.
 */
#include "scheduler/platform/UTaskCalendar.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

using namespace tolvane;

namespace {

// "2024-02-29 07:30" or "2024-02-29 07:30:40", local time.
TDateTime At(const char *text)
{
    // The zeros matter for text without seconds: sscanf leaves unmatched arguments alone, so
    // "2024-02-29 07:30" keeps s at 0.
    int y = 0, mo = 0, d = 0, h = 0, n = 0, s = 0;
    const int read = std::sscanf(text, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &n, &s);
    // Five numbers are a date with hour and minute, six add the seconds. An ASSERT would not
    // compile here, because it returns without a value and this function returns one.
    EXPECT_GE(read, 5) << text;
    return EncodeDateTime(y, mo, d, h, n, s, 0);
}

// Taking an optional lets the tables write a missing run as the plain word "none", and a bare
// TDateTime converts to it as well.
std::string Text(std::optional<TDateTime> value)
{
    if (!value)
        return "none";
    int y, mo, d, h, n, s, z;
    DecodeDateTime(*value, y, mo, d, h, n, s, z);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", y, mo, d, h, n);
    // The format above drops seconds, so a result of 07:30:40 would pass for 07:30. The added
    // words make the comparison fail instead.
    if (s != 0 || z != 0)
        return std::string(text) + " and seconds"; // starts are whole minutes
    return text;
}

// Weekday masks start at bit 0 for Sunday, so the 0x3E used in the tables (bits 1 to 5) is Monday
// to Friday.
constexpr int16_t Sun = 0x01, Mon = 0x02, Tue = 0x04, Thu = 0x10, Fri = 0x20, Sat = 0x40;
// Month masks start at bit 0 for January. The 0x1D in the tables has bits 0, 2, 3 and 4 set:
// January and March to May.
constexpr int16_t Jan = 0x001, Feb = 0x002, Mar = 0x004, Dec = 0x800, AllMonths = 0xFFF;
// Day 1 is bit 0 and day 31 is bit 30, which still fits a positive int32_t. The argument must be
// at least 1, since 0 would shift by -1.
constexpr int32_t Day(int day) { return int32_t(1u << (day - 1)); }
// Last is a bit of its own and does not mean a fifth week: in February 2025, which has four
// Thursdays, it selects the 27th.
constexpr int16_t First = 0x01, Second = 0x02, Third = 0x04, Fourth = 0x08, Last = 0x10;

// Base of the other builders. Fields not set here keep the defaults of ITrigger, and an empty end
// stands for no end boundary.
ITrigger Trigger(int type, const char *start, const char *end = "")
{
    ITrigger trigger;
    trigger.Type = type;
    trigger.StartBoundary = start;
    trigger.EndBoundary = end;
    return trigger;
}

ITrigger Once(const char *start)
{
    return Trigger(TASK_TRIGGER_TIME, start);
}

ITrigger Daily(const char *start, int16_t interval, const char *end = "")
{
    ITrigger trigger = Trigger(TASK_TRIGGER_DAILY, start, end);
    trigger.DaysInterval = interval;
    return trigger;
}

// The start does more than give the time of day: the week it falls in is the one from which the
// interval is counted, even when the start is no chosen weekday.
ITrigger Weekly(const char *start, int16_t interval, int16_t days)
{
    ITrigger trigger = Trigger(TASK_TRIGGER_WEEKLY, start);
    trigger.WeeksInterval = interval;
    trigger.DaysOfWeek = days;
    return trigger;
}

ITrigger Monthly(const char *start, int32_t days, int16_t months, const char *end = "")
{
    ITrigger trigger = Trigger(TASK_TRIGGER_MONTHLY, start, end);
    trigger.DaysOfMonth = days;
    trigger.MonthsOfYear = months;
    return trigger;
}

// The last week can be asked for by the Last bit in weeks or by the separate flag. Both are
// parameters so that the tables can cover either way, and the two combined.
ITrigger MonthlyDow(const char *start, int16_t weeks, int16_t days, int16_t months,
                    bool lastWeek = false)
{
    ITrigger trigger = Trigger(TASK_TRIGGER_MONTHLYDOW, start);
    trigger.DaysOfWeek = days;
    trigger.MonthsOfYear = months;
    trigger.WeeksOfMonth = weeks;
    trigger.RunOnLastWeekOfMonth = lastWeek;
    return trigger;
}

// Startup, logon and event triggers get a readable start boundary too, so an empty result for them
// comes from their kind and not from a missing start.
ITrigger Kind(int type)
{
    return Trigger(type, "2024-01-01T07:30:00");
}

// Works on a copy, as do the two builders below, so a trigger shared by several cases stays as it
// was after Disabled(every3).
ITrigger Disabled(ITrigger trigger)
{
    trigger.Enabled = false;
    return trigger;
}

// Interval and duration are ISO 8601 texts such as "PT15M". An empty interval means no repetition,
// while an empty duration lets the repeats go on until the next regular start.
ITrigger Repeating(ITrigger trigger, const char *interval, const char *duration)
{
    trigger.Repetition.Interval = interval;
    trigger.Repetition.Duration = duration;
    return trigger;
}

ITrigger Ending(ITrigger trigger, const char *end)
{
    trigger.EndBoundary = end;
    return trigger;
}

// One trigger of every calendar kind with the cases that matter: month ends, leap days, the
// last week of February, intervals counted from the start.
struct TSample
{
    const char *Name;
    ITrigger Trigger;
};

// Built on the first call and then shared by both cross-check tests. A new sample needs at least
// one start after CrossCheckBase, because those tests assert that the list of starts is not empty.
const std::vector<TSample> &Samples()
{
    static const std::vector<TSample> samples = {
        {"once", Once("2024-03-05T07:30:00")},
        {"every day", Daily("2024-01-01T07:30:00", 1)},
        {"every 3 days", Daily("2024-01-01T07:30:00", 3)},
        {"every 5 days to an end", Daily("2024-01-02T23:59:00", 5, "2024-06-01T00:00:00")},
        {"Mon Fri every 2 weeks", Weekly("2024-01-03T07:30:00", 2, Mon | Fri)},
        {"Sun Sat every 3 weeks", Weekly("2024-01-07T06:15:00", 3, Sun | Sat)},
        {"31st", Monthly("2024-01-01T07:30:00", Day(31), AllMonths)},
        {"29 Feb", Monthly("2021-01-01T07:30:00", Day(29), Feb)},
        {"1st 15th Jan Dec", Monthly("2024-01-01T07:30:00", Day(1) | Day(15), Jan | Dec)},
        {"last Thu of Feb", MonthlyDow("2023-01-01T07:30:00", Last, Thu, Feb)},
        {"first Mon", MonthlyDow("2024-01-01T07:30:00", First, Mon, AllMonths)},
        {"2nd 4th Fri", MonthlyDow("2024-01-01T07:30:00", Second | Fourth, Fri, AllMonths)},
        {"3rd last Mon Tue of Mar",
         MonthlyDow("2024-01-01T07:30:00", Third, Mon | Tue, Mar, true)},
    };
    return samples;
}

} // namespace

// A run must lie strictly after the given moment and strictly before the end boundary. After
// 07:29:59 the 07:30 start is still ahead, after 07:30:59 it is gone; an end of 07:30:00 shuts out
// that day's 07:30 start, while 07:30:01 lets it through. A month without the chosen day is
// skipped, not moved to its last day.
TEST(TaskCalendar, NextTriggerRunOfEveryKind)
{
    // Weeks begin on Sunday when an interval is counted. Starting on Sunday 7 January 2024 with an
    // interval of 2, the 7th to the 13th is the first active week, so Saturday the 13th still
    // counts; the 14th to the 20th is left out and the next start is Sunday the 21st.
    const struct
    {
        const char *name;
        ITrigger trigger;
        const char *after, *expected;
    } cases[] = {
        {"once ahead", Once("2024-03-05T07:30:00"), "2024-01-31 12:00", "2024-03-05 07:30"},
        {"once in the same minute is not after", Once("2024-03-05T07:30:00"),
         "2024-03-05 07:30:59", "none"},
        {"once the minute before", Once("2024-03-05T07:30:00"), "2024-03-05 07:29:59",
         "2024-03-05 07:30"},
        {"once at its end boundary", Ending(Once("2024-03-05T07:30:00"), "2024-03-05T07:30:00"),
         "2024-01-31 12:00", "none"},
        {"once disabled", Disabled(Once("2024-03-05T07:30:00")), "2024-01-31 12:00", "none"},
        {"once unreadable start", Once("soon"), "2024-01-31 12:00", "none"},
        {"daily", Daily("2024-01-01T07:30:00", 1), "2024-01-31 12:00", "2024-02-01 07:30"},
        {"every 3 days from the start day", Daily("2024-01-01T07:30:00", 3), "2024-01-31 12:00",
         "2024-02-03 07:30"},
        {"every 3 days before the start", Daily("2024-01-01T07:30:00", 3), "2023-12-01 00:00",
         "2024-01-01 07:30"},
        {"interval 0 is every day", Daily("2024-01-01T07:30:00", 0), "2024-01-31 12:00",
         "2024-02-01 07:30"},
        {"daily into a leap day", Daily("2024-02-28T23:59:00", 1), "2024-02-28 23:59",
         "2024-02-29 23:59"},
        {"daily over 2100's February", Daily("2100-02-28T06:00:00", 1), "2100-02-28 07:00",
         "2100-03-01 06:00"},
        {"daily at its end boundary", Daily("2024-01-01T07:30:00", 1, "2024-02-01T07:30:00"),
         "2024-01-31 12:00", "none"},
        {"daily a second before its end", Daily("2024-01-01T07:30:00", 1, "2024-02-01T07:30:01"),
         "2024-01-31 12:00", "2024-02-01 07:30"},
        {"weekly from a Wednesday start", Weekly("2024-01-03T07:30:00", 1, Mon | Fri),
         "2024-01-01 00:00", "2024-01-05 07:30"},
        {"every 2 weeks counts the start's week", Weekly("2024-01-03T07:30:00", 2, Mon),
         "2024-01-01 00:00", "2024-01-15 07:30"},
        {"every 2 weeks skips the odd week", Weekly("2024-01-07T07:30:00", 2, Sun | Sat),
         "2024-01-13 08:00", "2024-01-21 07:30"},
        {"every 2 weeks later that day", Weekly("2024-01-07T07:30:00", 2, Sun | Sat),
         "2024-01-13 07:00", "2024-01-13 07:30"},
        {"weekly without days", Weekly("2024-01-03T07:30:00", 1, 0), "2024-01-01 00:00", "none"},
        {"31st skips February", Monthly("2024-01-01T07:30:00", Day(31), AllMonths),
         "2024-01-31 12:00", "2024-03-31 07:30"},
        {"30 February never", Monthly("2024-01-01T07:30:00", Day(30), Feb), "2024-01-31 12:00",
         "none"},
        {"29 February waits for a leap year", Monthly("2021-01-01T07:30:00", Day(29), Feb),
         "2021-01-01 00:00", "2024-02-29 07:30"},
        {"monthly on chosen months", Monthly("2024-01-01T07:30:00", Day(1) | Day(15), Jan | Dec),
         "2024-01-31 12:00", "2024-12-01 07:30"},
        {"monthly without months", Monthly("2024-01-01T07:30:00", Day(1), 0), "2024-01-31 12:00",
         "none"},
        {"monthly past its end", Monthly("2024-01-01T07:30:00", Day(31), AllMonths,
                                         "2024-03-31T00:00:00"),
         "2024-01-31 12:00", "none"},
        {"last Thursday of a leap February", MonthlyDow("2023-01-01T07:30:00", Last, Thu, Feb),
         "2024-01-31 12:00", "2024-02-29 07:30"},
        {"last week by the flag", MonthlyDow("2023-01-01T07:30:00", 0, Thu, Feb, true),
         "2023-01-01 00:00", "2023-02-23 07:30"},
        {"first Monday", MonthlyDow("2024-01-01T07:30:00", First, Mon, AllMonths),
         "2024-01-31 12:00", "2024-02-05 07:30"},
        {"second of second and fourth Friday",
         MonthlyDow("2024-01-01T07:30:00", Second | Fourth, Fri, AllMonths), "2024-02-01 00:00",
         "2024-02-09 07:30"},
        {"fourth of second and fourth Friday",
         MonthlyDow("2024-01-01T07:30:00", Second | Fourth, Fri, AllMonths), "2024-02-09 07:30",
         "2024-02-23 07:30"},
        {"monthly by weekday without weeks", MonthlyDow("2024-01-01T07:30:00", 0, Fri, AllMonths),
         "2024-01-31 12:00", "none"},
        {"at startup", Kind(TASK_TRIGGER_BOOT), "2024-01-31 12:00", "none"},
        {"at logon", Kind(TASK_TRIGGER_LOGON), "2024-01-31 12:00", "none"},
        {"on an event", Kind(TASK_TRIGGER_EVENT), "2024-01-31 12:00", "none"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(NextTriggerRun(c.trigger, At(c.after))), c.expected);
    }
}

// On 31 January at noon the daily trigger next starts on 1 February at 07:30 and the one-time
// trigger on the same day at 06:00, so the time of day decides. The later one is listed first, so
// taking the first trigger with a run would fail.
TEST(TaskCalendar, NextTaskRunIsTheEarliestOfAnEnabledTask)
{
    const ITrigger daily = Daily("2024-01-01T07:30:00", 1);
    const ITrigger earlyOnce = Once("2024-02-01T06:00:00");
    const struct
    {
        const char *name;
        bool enabled;
        std::vector<ITrigger> triggers;
        const char *expected;
    } cases[] = {
        {"the earlier trigger", true, {daily, earlyOnce}, "2024-02-01 06:00"},
        {"disabled task", false, {daily, earlyOnce}, "none"},
        {"no trigger", true, {}, "none"},
        {"only at startup", true, {Kind(TASK_TRIGGER_BOOT)}, "none"},
        {"a disabled trigger is left out", true, {Disabled(earlyOnce), daily}, "2024-02-01 07:30"},
        {"a passed trigger is left out", true, {Once("2024-01-01T06:00:00"), daily},
         "2024-02-01 07:30"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new definition for each case keeps the triggers of earlier cases out of the result.
        ITaskDefinition definition;
        definition.Settings.Enabled = c.enabled;
        // Items holds shared pointers, so the table's triggers are copied into objects that the
        // definition can own.
        for (const ITrigger &trigger : c.triggers)
            definition.Triggers.Items.push_back(std::make_shared<ITrigger>(trigger));
        EXPECT_EQ(Text(NextTaskRun(definition, At("2024-01-31 12:00"))), c.expected);
    }
}

// A start is due for its whole minute and no longer: 07:30:40 counts, 07:31 does not. The start
// boundary itself is due, and a matching day before it is not.
TEST(TaskCalendar, IsTriggerDueOnlyAtAStart)
{
    // 31 January is 30 days after the start, a multiple of 3, so it is due; 1 February is 31 days
    // after and is not.
    const ITrigger every3 = Daily("2024-01-01T07:30:00", 3);
    // The start is a Wednesday. Monday the 1st lies in the same week but before the start, Monday
    // the 8th falls in the skipped week, and Monday the 15th is the first one due.
    const ITrigger fortnightly = Weekly("2024-01-03T07:30:00", 2, Mon);
    // February 2024 has Thursdays on the 1st, 8th, 15th, 22nd and 29th, so the 22nd must not be
    // taken for the last.
    const ITrigger lastThursday = MonthlyDow("2023-01-01T07:30:00", Last, Thu, Feb);
    const ITrigger once = Once("2024-03-05T07:30:00");
    const struct
    {
        const char *name;
        ITrigger trigger;
        const char *moment;
        bool due;
    } cases[] = {
        {"every 3 days, within the minute", every3, "2024-01-31 07:30:40", true},
        {"every 3 days, the next day", every3, "2024-02-01 07:30", false},
        {"every 3 days, a minute late", every3, "2024-01-31 07:31", false},
        {"the start boundary itself", every3, "2024-01-01 07:30", true},
        {"before the start boundary", every3, "2023-12-29 07:30", false},
        {"every 2 weeks, the odd week", fortnightly, "2024-01-08 07:30", false},
        {"every 2 weeks, the even week", fortnightly, "2024-01-15 07:30", true},
        {"every 2 weeks, the start week before the start", fortnightly, "2024-01-01 07:30", false},
        {"fourth Thursday of a five-Thursday February", lastThursday, "2024-02-22 07:30", false},
        {"last Thursday of a leap February", lastThursday, "2024-02-29 07:30", true},
        {"last Thursday of February 2025", lastThursday, "2025-02-27 07:30", true},
        {"the 31st", Monthly("2024-01-01T07:30:00", Day(31), AllMonths), "2024-03-31 07:30", true},
        {"the last of February is not the 31st", Monthly("2024-01-01T07:30:00", Day(31), AllMonths),
         "2024-02-29 07:30", false},
        {"once", once, "2024-03-05 07:30", true},
        {"once, a year later", once, "2025-03-05 07:30", false},
        {"before the end", Daily("2024-01-01T07:30:00", 1, "2024-02-01T00:00:00"),
         "2024-01-31 07:30", true},
        {"after the end", Daily("2024-01-01T07:30:00", 1, "2024-02-01T00:00:00"),
         "2024-02-01 07:30", false},
        {"disabled", Disabled(every3), "2024-01-31 07:30", false},
        {"at startup", Kind(TASK_TRIGGER_BOOT), "2024-01-01 07:30", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsTriggerDue(c.trigger, At(c.moment)), c.due);
    }
}

// The next start or repeat after a moment, and the end of the repetition duration a moment
// falls in.
TEST(TaskCalendar, RepeatingTriggersStartAgainWithinTheirDuration)
{
    using TOf = std::optional<TDateTime> (*)(const ITrigger &, TDateTime);
    // Both functions have the same signature, so pointers to them let one table hold the cases of
    // either, next to each other for the same trigger.
    const TOf next = NextTriggerOccurrence, end = RepetitionEnd;
    const ITrigger daily = Daily("2024-01-01T07:30:00", 1);
    // The duration is half open. From 07:30 with PT15M and PT1H the repeats are 07:45, 08:00 and
    // 08:15; 08:30 is the end and no repeat, and at 08:30 itself no repetition is running. Without
    // a duration, PT5H gives 12:30, 17:30, 22:30 and 03:30; the next step would be 08:30, but the
    // regular start at 07:30 comes first.
    const struct
    {
        TOf of;
        const char *name;
        ITrigger trigger;
        const char *moment, *expected;
    } cases[] = {
        {next, "no repetition: the next start", daily, "2024-03-05 07:30", "2024-03-06 07:30"},
        {next, "the start itself", Repeating(daily, "PT15M", "PT1H"), "2024-03-05 07:29", "2024-03-05 07:30"},
        {next, "the first repeat", Repeating(daily, "PT15M", "PT1H"), "2024-03-05 07:30", "2024-03-05 07:45"},
        {next, "between repeats", Repeating(daily, "PT15M", "PT1H"), "2024-03-05 07:50", "2024-03-05 08:00"},
        {next, "the last repeat within the hour", Repeating(daily, "PT15M", "PT1H"), "2024-03-05 08:00",
         "2024-03-05 08:15"},
        {next, "the duration is over", Repeating(daily, "PT15M", "PT1H"), "2024-03-05 08:15", "2024-03-06 07:30"},
        {next, "across midnight", Repeating(daily, "PT2H", "PT20H"), "2024-03-05 23:40", "2024-03-06 01:30"},
        {next, "without a duration: until the next start", Repeating(daily, "PT5H", ""), "2024-03-06 03:30",
         "2024-03-06 07:30"},
        {next, "without a duration, repeats", Repeating(daily, "PT5H", ""), "2024-03-05 22:00",
         "2024-03-05 22:30"},
        {next, "before the first start", Repeating(daily, "PT15M", "PT1H"), "2023-12-31 08:00", "2024-01-01 07:30"},
        {next, "an empty interval does not repeat", Repeating(daily, "", "PT1H"), "2024-03-05 07:30",
         "2024-03-06 07:30"},
        {next, "disabled", Disabled(Repeating(daily, "PT15M", "PT1H")), "2024-03-05 07:30", "none"},
        {end, "within", Repeating(daily, "PT15M", "PT1H"), "2024-03-05 08:10", "2024-03-05 08:30"},
        {end, "at the start", Repeating(daily, "PT15M", "PT1H"), "2024-03-05 07:30", "2024-03-05 08:30"},
        {end, "at the end", Repeating(daily, "PT15M", "PT1H"), "2024-03-05 08:30", "none"},
        {end, "before the start", Repeating(daily, "PT15M", "PT1H"), "2024-03-05 07:29", "none"},
        {end, "across midnight", Repeating(daily, "PT1H", "PT20H"), "2024-03-06 01:00", "2024-03-06 03:30"},
        {end, "without a duration", Repeating(daily, "PT15M", ""), "2024-03-05 08:10", "none"},
        {end, "no repetition", daily, "2024-03-05 07:30", "none"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(c.of(c.trigger, At(c.moment))), c.expected);
    }
}

// While a start or repeat is ahead there is no expiry. After that, a one-time trigger ends at its
// own start, or at the end of its repetition: 07:30 plus PT1H gives 08:30. Triggers of other kinds
// end at their end boundary, and one without an end keeps the task from expiring.
TEST(TaskCalendar, TaskExpiryIsTheLatestEndOnceNoStartIsAhead)
{
    const ITrigger once = Once("2024-03-05T07:30:00");
    // The last start is on 4 March at 07:30, since the end is midnight of the 5th. Asked at 08:00
    // on the 4th, the expiry is that midnight, so the answer can lie later than the moment asked
    // about.
    const ITrigger dailyUntil = Daily("2024-03-01T07:30:00", 1, "2024-03-05T00:00:00");
    // A startup trigger has no computable next start, so its end boundary alone decides: at 11:59
    // there is no expiry yet, at 12:00 exactly there is.
    ITrigger bootUntil = Kind(TASK_TRIGGER_BOOT);
    bootUntil.EndBoundary = "2024-03-04T12:00:00";
    const struct
    {
        const char *name;
        std::vector<ITrigger> triggers;
        const char *now, *expected;
    } cases[] = {
        {"one-time, passed", {once}, "2024-03-05 07:31", "2024-03-05 07:30"},
        {"one-time, ahead", {once}, "2024-03-05 07:29", "none"},
        {"daily, after its last start", {dailyUntil}, "2024-03-04 08:00", "2024-03-05 00:00"},
        {"daily, a start ahead", {dailyUntil}, "2024-03-03 08:00", "none"},
        {"daily without an end", {Daily("2024-03-01T07:30:00", 1)}, "2024-03-04 08:00", "none"},
        {"at startup until a passed end", {bootUntil}, "2024-03-04 12:00", "2024-03-04 12:00"},
        {"at startup until an end ahead", {bootUntil}, "2024-03-04 11:59", "none"},
        {"at startup without an end", {Kind(TASK_TRIGGER_BOOT)}, "2024-03-04 12:00", "none"},
        {"the latest of two", {once, dailyUntil}, "2024-03-05 08:00", "2024-03-05 07:30"},
        {"one ahead of two", {once, dailyUntil}, "2024-03-04 08:00", "none"},
        {"one-time repeating, a repeat ahead", {Repeating(once, "PT15M", "PT1H")}, "2024-03-05 08:00", "none"},
        {"one-time repeating, done", {Repeating(once, "PT15M", "PT1H")}, "2024-03-05 08:31", "2024-03-05 08:30"},
        {"one-time repeating forever", {Repeating(once, "PT15M", "")}, "2024-03-06 08:31", "none"},
        {"no trigger", {}, "2024-03-05 08:00", "none"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ITaskDefinition definition;
        // Create adds a trigger of the right kind to the definition, and the assignment then
        // overwrites its fields with those of the table's trigger.
        for (const ITrigger &trigger : c.triggers)
            *definition.Triggers.Create(trigger.Type) = trigger;
        EXPECT_EQ(Text(TaskExpiry(definition, At(c.now))), c.expected);
    }
}

// A step that divides the hour gives the same minutes in every hour and can be written as such.
// Seven minutes does not: 07:35, 07:42, 07:49 and 07:56 are followed by 08:03, so the text falls
// back to every minute, as it does for two hours. The hour field stays open even when the duration
// is one hour.
TEST(TaskCalendar, RepeatingTriggersCallTheRunnerForEveryRepeat)
{
    // Minute 35 with a step of 10 leaves the remainder 5, which is the first minute in "05/10" and
    // "5-59/10".
    const ITrigger daily = Daily("2024-01-01T07:35:00", 1);
    const struct
    {
        const char *name;
        ITrigger trigger;
        QStringList onCalendar, cron;
    } cases[] = {
        {"every 10 minutes", Repeating(daily, "PT10M", "PT1H"), {"*-*-* *:05/10:00"}, {"5-59/10 * * * *"}},
        {"every 7 minutes", Repeating(daily, "PT7M", "PT1H"), {"*-*-* *:*:00"}, {"* * * * *"}},
        {"every 2 hours", Repeating(daily, "PT2H", ""), {"*-*-* *:*:00"}, {"* * * * *"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OnCalendarLines(c.trigger), c.onCalendar);
        EXPECT_EQ(CronTimeFields(c.trigger), c.cron);
    }
}

// Three or more neighbouring values fold into a range, while two stay a list, as in "Mon,Tue".
// Weeks of the month become day ranges: the first is 01..07, the fourth 22..28. The last is
// 22..31, since the last weekday of a 28-day month can be the 22nd; joined to the third week,
// 15..21, it gives 15..31. Day and week intervals are not expressed, so every 3 days is written as
// daily.
TEST(TaskCalendar, OnCalendarLinesOfEveryKind)
{
    const struct
    {
        const char *name;
        ITrigger trigger;
        QStringList expected;
    } cases[] = {
        {"once", Once("2024-03-05T07:30:00"), {"2024-03-05 07:30:00"}},
        {"every 3 days", Daily("2024-01-01T07:30:00", 3), {"*-*-* 07:30:00"}},
        {"weekly", Weekly("2024-01-03T07:30:00", 2, Mon | Fri), {"Mon,Fri *-*-* 07:30:00"}},
        {"working days", Weekly("2024-01-03T07:30:00", 1, 0x3E), {"Mon..Fri *-*-* 07:30:00"}},
        {"monthly", Monthly("2024-01-01T07:30:00", Day(1) | Day(15), Jan | Dec),
         {"*-01,12-01,15 07:30:00"}},
        {"monthly on a run of days", Monthly("2024-01-01T23:05:00", 0x7, AllMonths),
         {"*-*-01..03 23:05:00"}},
        {"monthly on a run of months", Monthly("2024-01-01T07:30:00", Day(31), 0x1D),
         {"*-01,03..05-31 07:30:00"}},
        {"first Monday", MonthlyDow("2024-01-01T07:30:00", First, Mon, AllMonths),
         {"Mon *-*-01..07 07:30:00"}},
        {"2nd 4th Friday", MonthlyDow("2024-01-01T07:30:00", Second | Fourth, Fri, AllMonths),
         {"Fri *-*-08..14,22..28 07:30:00"}},
        {"last Thursday of February", MonthlyDow("2024-01-01T07:30:00", Last, Thu, Feb),
         {"Thu *-02-22..31 07:30:00"}},
        {"3rd and last by the flag", MonthlyDow("2024-01-01T07:30:00", Third, Mon | Tue, Mar, true),
         {"Mon,Tue *-03-15..31 07:30:00"}},
        {"at startup", Kind(TASK_TRIGGER_BOOT), {}},
        {"at logon", Kind(TASK_TRIGGER_LOGON), {}},
        {"idle", Kind(TASK_TRIGGER_IDLE), {}},
        {"disabled", Disabled(Daily("2024-01-01T07:30:00", 1)), {}},
        {"weekly without days", Weekly("2024-01-03T07:30:00", 1, 0), {}},
        {"no start boundary", Daily("", 1), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OnCalendarLines(c.trigger), c.expected);
    }
}

// Cron fields have no year, so the one-time line comes round again each 5 March; IsTriggerDue
// answers no for the later years. Weekdays count from 0 for Sunday, months from 1. Triggers by
// week of the month keep just the weekday and months, which names that weekday in every week.
TEST(TaskCalendar, CronTimeFieldsOfEveryKind)
{
    const struct
    {
        const char *name;
        ITrigger trigger;
        QStringList expected;
    } cases[] = {
        {"once", Once("2024-03-05T23:05:00"), {"5 23 5 3 *"}},
        {"every 3 days", Daily("2024-01-01T07:30:00", 3), {"30 7 * * *"}},
        {"weekly", Weekly("2024-01-03T07:30:00", 2, Mon | Fri), {"30 7 * * 1,5"}},
        {"weekend", Weekly("2024-01-03T07:30:00", 2, Sun | Sat), {"30 7 * * 0,6"}},
        {"working days", Weekly("2024-01-03T07:30:00", 1, 0x3E), {"30 7 * * 1-5"}},
        {"monthly", Monthly("2024-01-01T07:30:00", Day(1) | Day(15), Jan | Dec),
         {"30 7 1,15 1,12 *"}},
        {"monthly on a run of months", Monthly("2024-01-01T07:30:00", Day(31), 0x1D),
         {"30 7 31 1,3-5 *"}},
        // cron would take "1-7 * 1" as the first seven days or any Monday
        {"first Monday", MonthlyDow("2024-01-01T07:30:00", First, Mon, AllMonths),
         {"30 7 * * 1"}},
        {"last Thursday of February", MonthlyDow("2024-01-01T07:30:00", Last, Thu, Feb),
         {"30 7 * 2 4"}},
        {"at startup", Kind(TASK_TRIGGER_BOOT), {"@reboot"}},
        {"at logon", Kind(TASK_TRIGGER_LOGON), {}},
        {"on a session change", Kind(TASK_TRIGGER_SESSION_STATE_CHANGE), {}},
        {"disabled", Disabled(Daily("2024-01-01T07:30:00", 1)), {}},
        {"monthly without days", Monthly("2024-01-01T07:30:00", 0, AllMonths), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CronTimeFields(c.trigger), c.expected);
    }
}

namespace {

// Both sides must count from the same moment: OurRuns parses this text with At, and SystemdRuns
// passes it on unchanged as the base time.
constexpr const char *CrossCheckBase = "2024-01-31 12:00:00";

// The starts of the trigger after the base, in order, up to `count` and not past `horizon`.
std::vector<std::string> OurRuns(const ITrigger &trigger, TDateTime horizon, int count)
{
    // The base serves as the first "after" moment and is not listed itself. Each run found becomes
    // the next "after", which moves forward because NextTriggerRun looks strictly later.
    std::vector<std::string> runs;
    std::optional<TDateTime> run = At(CrossCheckBase);
    // The order of the conditions matters: the count is tested before another run is computed, and
    // the run is compared with the horizon only once it is known to exist. The count is what ends
    // the loop for a trigger without an end.
    while (int(runs.size()) < count && (run = NextTriggerRun(trigger, *run)) && *run <= horizon)
        runs.push_back(Text(run));
    return runs;
}

// The elapses systemd gives for one expression after the base, in UTC for a fixed zone.
std::vector<std::string> SystemdRuns(const QString &tool, const QString &expression,
                                     int iterations)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // UTC has no daylight saving changes, so the tool's times can be compared directly with
    // wall-clock starts.
    environment.insert("TZ", "UTC");
    environment.insert("LC_ALL", "C");
    child.setProcessEnvironment(environment);
    child.start(tool, {"calendar", QString("--iterations=%1").arg(iterations),
                       QString("--base-time=%1").arg(CrossCheckBase), expression});
    EXPECT_TRUE(child.waitForFinished(60000));
    // An expression that systemd cannot parse ends with a non-zero code, and its error text then
    // appears in the failure.
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    // The first elapse and the later iterations carry different labels, so both are accepted. The
    // weekday is skipped and the seconds must be 00; what is captured has the same form as Text
    // gives, so runs can be compared as strings.
    static const QRegularExpression elapse(
        R"((?:Next elapse|Iter\. #\d+): \w+ (\d{4}-\d\d-\d\d \d\d:\d\d):00)");
    std::vector<std::string> runs;
    auto matches = elapse.globalMatch(QString::fromUtf8(child.readAllStandardOutput()));
    while (matches.hasNext())
        runs.push_back(matches.next().captured(1).toStdString());
    return runs;
}

// Reads a star, single values, lists and ranges, but no steps; the samples do not repeat, so their
// lines have none. For "1,3-5" and 4, the item "1" fails and "3-5" matches; a single value splits
// into one part, which is both first and last.
bool CronFieldMatches(const QString &field, int value)
{
    if (field == "*")
        return true;
    for (const QString &item : field.split(',')) {
        const QStringList range = item.split('-');
        if (value >= range.first().toInt() && value <= range.last().toInt())
            return true;
    }
    return false;
}

// A crontab line's five time fields at a minute, as cron reads them: when both the day of the
// month and the weekday are restricted, either one matching is enough.
bool CronMatches(const QString &line, TDateTime moment)
{
    const QStringList f = line.split(' ');
    // A line such as "@reboot" has no time fields and so matches no minute.
    if (f.size() != 5)
        return false;
    int y, mo, d, h, n, s, z;
    DecodeDateTime(moment, y, mo, d, h, n, s, z);
    const bool dayOfMonth = CronFieldMatches(f[2], d);
    // Subtracting 1 brings DayOfWeek to cron's numbering, in which Sunday is 0.
    const bool weekday = CronFieldMatches(f[4], DayOfWeek(moment) - 1);
    // With a star in either field, that field matches anyway and the other one decides. "30 7 * *
    // 1" therefore means Mondays, whereas "1-7" beside "1" would also match Wednesday the 3rd.
    const bool day = (f[2] == "*" || f[4] == "*") ? dayOfMonth && weekday : dayOfMonth || weekday;
    return CronFieldMatches(f[0], n) && CronFieldMatches(f[1], h) && CronFieldMatches(f[3], mo) &&
           day;
}

} // namespace

TEST(TaskCalendar, OnCalendarLinesHoldEveryRunAsSystemdReadsThem)
{
    const QString tool = QStandardPaths::findExecutable("systemd-analyze");
    // The tool belongs to systemd and may be absent on a test machine; the skip leaves the test at
    // this point, and the cron cross-check below does not depend on it.
    if (tool.isEmpty())
        GTEST_SKIP() << "systemd-analyze is not installed";
    constexpr int iterations = 120;
    for (const TSample &sample : Samples()) {
        SCOPED_TRACE(sample.Name);
        std::set<std::string> union_;
        // Runs past the earliest last elapse of a line could be missed only for lack of
        // iterations (or past the years systemd computes, up to 2199), so they are not checked.
        TDateTime horizon = At("9999-12-31 23:59");
        for (const QString &line : OnCalendarLines(sample.Trigger)) {
            const auto runs = SystemdRuns(tool, line, iterations);
            union_.insert(runs.begin(), runs.end());
            // A line without elapses sets no limit. Otherwise the last entry is the latest, as the
            // tool lists elapses in time order.
            if (!runs.empty())
                horizon = std::min(horizon, At(runs.back().c_str()));
        }
        // For every 3 days the line is daily, so 120 elapses from 1 February reach 30 May 2024.
        // That is the horizon, and 40 of the trigger's own starts lie within it, well under the
        // cap of 200.
        const auto ours = OurRuns(sample.Trigger, horizon, 200);
        // Without this check a trigger that yields no starts would pass, because the loop below
        // would have nothing to test.
        ASSERT_FALSE(ours.empty());
        for (const std::string &run : ours)
            EXPECT_TRUE(union_.count(run)) << run << " is not among systemd's elapses";
    }
}

// No horizon is needed here: CronMatches can judge any single minute, so the far date sets no
// practical limit and the count of 200 or the trigger's own end stops the list.
TEST(TaskCalendar, CronTimeFieldsHoldEveryRun)
{
    for (const TSample &sample : Samples()) {
        SCOPED_TRACE(sample.Name);
        const QStringList lines = CronTimeFields(sample.Trigger);
        const auto ours = OurRuns(sample.Trigger, At("9999-12-31 23:59"), 200);
        ASSERT_FALSE(ours.empty());
        for (const std::string &run : ours) {
            const TDateTime moment = At(run.c_str());
            // One matching line is enough, since a trigger may be spread over several. With no
            // lines at all, any_of is false and each start is reported.
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                    [&](const QString &line) { return CronMatches(line, moment); }))
                << run << " is matched by no cron line";
        }
    }
}
