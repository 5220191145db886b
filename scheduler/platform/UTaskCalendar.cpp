#include "scheduler/platform/UTaskCalendar.h"

#include "scheduler/saTaskUtils.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>

namespace tolvane {

// The calculator works on whole minutes counted from date-time day 0 (a day number times 1440
// plus the minute of the day), so every comparison is exact; TDateTime appears only at the edges.
//
// A repeating trigger (Interval / Duration) starts again every interval from each calendar start,
// while its duration lasts, or, without a duration, until the trigger's next calendar start.

namespace {

constexpr int64_t MinutesPerDay = MinsPerDay;
constexpr int AllMonths = 0xFFF;
constexpr uint32_t AllDaysOfMonth = 0x7FFFFFFF;
constexpr int AllWeekdays = 0x7F;
constexpr int LastWeekBit = 0x10;
// A month-and-day pattern repeats within the 400 years of the calendar's cycle: a month past
// that without a start means the pattern never matches (the 30th of February).
constexpr int MonthsInCycle = 400 * 12;

int64_t FloorDiv(int64_t a, int64_t b)
{
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

int64_t DayNumber(int year, int month, int day)
{
    return int64_t(EncodeDate(year, month, day));
}

int64_t LastDayNumber()
{
    return DayNumber(9999, 12, 31);
}

// 0 for Sunday to 6 for Saturday: the bit of the day in a weekday mask.
int WeekdayBit(int64_t day)
{
    return DayOfWeek(TDateTime(day)) - 1;
}

int TwoDigits(const QString &text, int at, bool &ok)
{
    const QChar a = text[at], b = text[at + 1];
    ok = ok && a.isDigit() && b.isDigit();
    return a.digitValue() * 10 + b.digitValue();
}

// A boundary "YYYY-MM-DDTHH:MM:SS" (anything after, a time zone, ignored) in seconds from day 0;
// nullopt for a text that holds no valid date and time there.
std::optional<int64_t> BoundarySeconds(const QString &text)
{
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    bool ok = true;
    const int year = TwoDigits(text, 0, ok) * 100 + TwoDigits(text, 2, ok);
    const int month = TwoDigits(text, 5, ok), day = TwoDigits(text, 8, ok);
    const int hour = TwoDigits(text, 11, ok), minute = TwoDigits(text, 14, ok);
    const int second = TwoDigits(text, 17, ok);
    TDateTime date = 0, time = 0;
    if (!ok || !TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, 0, time))
        return std::nullopt;
    return int64_t(date) * SecsPerDay + (hour * 60 + minute) * 60 + second;
}

// The first start of the trigger, to the minute (seconds of the boundary dropped).
std::optional<int64_t> StartMinute(const ITrigger &trigger)
{
    const auto seconds = BoundarySeconds(trigger.StartBoundary);
    if (!seconds)
        return std::nullopt;
    return FloorDiv(*seconds, 60);
}

// The repetition interval and duration in minutes; an interval of 0 when the trigger does not
// repeat, a duration of 0 when it repeats until its next start.
struct TRepeat
{
    int64_t Interval = 0, Duration = 0;
};

TRepeat RepeatOf(const ITrigger &trigger)
{
    if (trigger.Repetition.Interval.isEmpty())
        return {};
    return {std::max<int64_t>(0, DurationToMinutes(trigger.Repetition.Interval)),
            std::max<int64_t>(0, DurationToMinutes(trigger.Repetition.Duration))};
}

int64_t MinuteOf(TDateTime value)
{
    int year, month, day, hour, minute, second, millisecond;
    DecodeDateTime(value, year, month, day, hour, minute, second, millisecond);
    return DayNumber(year, month, day) * MinutesPerDay + hour * 60 + minute;
}

TDateTime DateTimeOf(int64_t minute)
{
    const int64_t day = FloorDiv(minute, MinutesPerDay);
    const int ofDay = int(minute - day * MinutesPerDay);
    return CombineDateTime(TDateTime(day), EncodeTime(ofDay / 60, ofDay % 60, 0, 0));
}

// The days (bit 0 = the 1st) of a month on which a monthly trigger starts.
uint32_t MonthlyDays(const ITrigger &trigger, int year, int month)
{
    const int length = DaysInMonth(year, month);
    const uint32_t inMonth = (uint32_t(1) << length) - 1;
    if (trigger.Type == TASK_TRIGGER_MONTHLY)
        return uint32_t(trigger.DaysOfMonth) & inMonth;
    const int firstWeekday = WeekdayBit(DayNumber(year, month, 1));
    const bool last = (trigger.WeeksOfMonth & LastWeekBit) || trigger.RunOnLastWeekOfMonth;
    uint32_t days = 0;
    for (int weekday = 0; weekday < 7; ++weekday) {
        if (!(trigger.DaysOfWeek & (1 << weekday)))
            continue;
        const int first = 1 + (weekday - firstWeekday + 7) % 7; // the first such weekday
        for (int week = 0; week < 4; ++week) {
            if (trigger.WeeksOfMonth & (1 << week))
                days |= uint32_t(1) << (first - 1 + 7 * week);
        }
        if (last)
            days |= uint32_t(1) << (first - 1 + 7 * ((length - first) / 7));
    }
    return days;
}

int64_t NextDaily(const ITrigger &trigger, int64_t startDay, int64_t fromDay)
{
    const int64_t interval = std::max<int64_t>(1, trigger.DaysInterval);
    return startDay + FloorDiv(fromDay - startDay + interval - 1, interval) * interval;
}

// Weeks run Sunday to Saturday; the week of the start day is week 0 of the interval.
std::optional<int64_t> NextWeekly(const ITrigger &trigger, int64_t startDay, int64_t fromDay)
{
    if (!(trigger.DaysOfWeek & AllWeekdays))
        return std::nullopt;
    const int64_t interval = std::max<int64_t>(1, trigger.WeeksInterval);
    const int64_t startWeek = startDay - WeekdayBit(startDay);
    int64_t week = fromDay - WeekdayBit(fromDay);
    const int64_t behind = (week - startWeek) / 7 % interval;
    if (behind != 0) {
        week += (interval - behind) * 7;
        fromDay = week;
    }
    for (; week <= LastDayNumber(); week += interval * 7, fromDay = week) {
        for (int64_t day = fromDay; day < week + 7; ++day) {
            if (trigger.DaysOfWeek & (1 << WeekdayBit(day)))
                return day;
        }
    }
    return std::nullopt;
}

std::optional<int64_t> NextMonthly(const ITrigger &trigger, int64_t fromDay)
{
    int year, month, day;
    DecodeDate(TDateTime(fromDay), year, month, day);
    for (int step = 0; step <= MonthsInCycle && year <= 9999; ++step, day = 1) {
        if (trigger.MonthsOfYear & (1 << (month - 1))) {
            const uint32_t days = MonthlyDays(trigger, year, month) >> (day - 1);
            if (days != 0)
                return DayNumber(year, month, day + std::countr_zero(days));
        }
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    return std::nullopt;
}

// The first start strictly after the minute `after`.
std::optional<int64_t> NextStart(const ITrigger &trigger, int64_t after)
{
    const auto start = StartMinute(trigger);
    if (!trigger.Enabled || !start)
        return std::nullopt;
    const int64_t startDay = FloorDiv(*start, MinutesPerDay);
    const int64_t timeOfDay = *start - startDay * MinutesPerDay;
    const int64_t from = std::max(after + 1, *start);
    int64_t fromDay = FloorDiv(from, MinutesPerDay);
    if (from - fromDay * MinutesPerDay > timeOfDay)
        ++fromDay; // today's start has passed
    std::optional<int64_t> day;
    switch (trigger.Type) {
    case TASK_TRIGGER_TIME:
        if (fromDay == startDay)
            day = startDay;
        break;
    case TASK_TRIGGER_DAILY:
        day = NextDaily(trigger, startDay, fromDay);
        break;
    case TASK_TRIGGER_WEEKLY:
        day = NextWeekly(trigger, startDay, fromDay);
        break;
    case TASK_TRIGGER_MONTHLY:
    case TASK_TRIGGER_MONTHLYDOW:
        day = NextMonthly(trigger, fromDay);
        break;
    default: // boot, logon, idle, session, event: no calendar
        break;
    }
    if (!day || *day > LastDayNumber())
        return std::nullopt;
    const int64_t run = *day * MinutesPerDay + timeOfDay;
    if (!trigger.EndBoundary.isEmpty()) {
        const auto end = BoundarySeconds(trigger.EndBoundary);
        if (!end || run * 60 >= *end)
            return std::nullopt; // an unreadable end is taken as passed rather than as none
    }
    return run;
}

bool HasCalendar(const ITrigger &trigger)
{
    switch (trigger.Type) {
    case TASK_TRIGGER_TIME:
    case TASK_TRIGGER_DAILY:
        return true;
    case TASK_TRIGGER_WEEKLY:
        return trigger.DaysOfWeek & AllWeekdays;
    case TASK_TRIGGER_MONTHLY:
        return (trigger.MonthsOfYear & AllMonths) && (uint32_t(trigger.DaysOfMonth) & AllDaysOfMonth);
    case TASK_TRIGGER_MONTHLYDOW:
        return (trigger.MonthsOfYear & AllMonths) && (trigger.DaysOfWeek & AllWeekdays) &&
               ((trigger.WeeksOfMonth & 0x1F) || trigger.RunOnLastWeekOfMonth);
    default:
        return false;
    }
}

// The set bits of a mask as a list of values, runs of three or more as ranges: "1,3..5".
QString MaskList(uint32_t mask, int bits, const std::function<QString(int)> &value,
                 const QString &rangeSeparator)
{
    QStringList items;
    for (int bit = 0; bit < bits;) {
        if (!(mask & (uint32_t(1) << bit))) {
            ++bit;
            continue;
        }
        int end = bit;
        while (end + 1 < bits && (mask & (uint32_t(1) << (end + 1))))
            ++end;
        if (end - bit >= 2)
            items << value(bit) + rangeSeparator + value(end);
        else
            for (int each = bit; each <= end; ++each)
                items << value(each);
        bit = end + 1;
    }
    return items.join(',');
}

// The calendar fields of a trigger, each a mask; a full mask stands for "any".
struct TCalendarFields
{
    int Minute = 0, Hour = 0;
    uint32_t Days = AllDaysOfMonth;
    uint32_t Months = AllMonths;
    int Weekdays = AllWeekdays;
    int Year = 0; // 0: any year
};

// The day ranges of the chosen weeks of the month: the Nth weekday falls on days 7N-6..7N, the
// last one on days 22..31 (no month is shorter than 28 days).
uint32_t WeeksOfMonthDays(const ITrigger &trigger)
{
    uint32_t days = 0;
    for (int week = 0; week < 4; ++week) {
        if (trigger.WeeksOfMonth & (1 << week))
            days |= uint32_t(0x7F) << (7 * week);
    }
    if ((trigger.WeeksOfMonth & LastWeekBit) || trigger.RunOnLastWeekOfMonth)
        days |= uint32_t(0x3FF) << 21;
    return days;
}

std::optional<TCalendarFields> CalendarFields(const ITrigger &trigger)
{
    const auto start = StartMinute(trigger);
    if (!trigger.Enabled || !start || !HasCalendar(trigger))
        return std::nullopt;
    TCalendarFields fields;
    const TDateTime first = DateTimeOf(*start);
    int year, month, day, hour, minute, second, millisecond;
    DecodeDateTime(first, year, month, day, hour, minute, second, millisecond);
    fields.Hour = hour;
    fields.Minute = minute;
    switch (trigger.Type) {
    case TASK_TRIGGER_TIME:
        fields.Year = year;
        fields.Months = 1u << (month - 1);
        fields.Days = 1u << (day - 1);
        break;
    case TASK_TRIGGER_WEEKLY:
        fields.Weekdays = trigger.DaysOfWeek & AllWeekdays;
        break;
    case TASK_TRIGGER_MONTHLY:
        fields.Months = uint32_t(trigger.MonthsOfYear) & AllMonths;
        fields.Days = uint32_t(trigger.DaysOfMonth) & AllDaysOfMonth;
        break;
    case TASK_TRIGGER_MONTHLYDOW:
        fields.Months = uint32_t(trigger.MonthsOfYear) & AllMonths;
        fields.Weekdays = trigger.DaysOfWeek & AllWeekdays;
        fields.Days = WeeksOfMonthDays(trigger);
        break;
    default: // daily: every day at the time; the runner keeps the interval
        break;
    }
    return fields;
}

QString Padded(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QChar('0'));
}

// For a repeating trigger, the minutes of every hour on which a repeat may fall: from `First`
// every `Step` minutes when the interval divides an hour, else every minute. The system
// scheduler then calls the runner on every day and hour (a superset; the runner's guard picks
// the repeats). nullopt for a trigger that does not repeat.
struct TRepeatMinutes
{
    int First = 0, Step = 1;
};

std::optional<TRepeatMinutes> RepeatMinutes(const ITrigger &trigger, const TCalendarFields &fields)
{
    const int64_t interval = RepeatOf(trigger).Interval;
    if (interval <= 0)
        return std::nullopt;
    if (interval >= 60 || 60 % interval != 0)
        return TRepeatMinutes{};
    return TRepeatMinutes{int(fields.Minute % interval), int(interval)};
}

// The latest calendar start at or before the minute `at` whose repeats may still last then.
std::optional<int64_t> RepeatedStart(const ITrigger &trigger, TRepeat repeat, int64_t at)
{
    std::optional<int64_t> base;
    for (auto start = NextStart(trigger, repeat.Duration > 0 ? at - repeat.Duration - 1 : INT64_MIN / 2);
         start && *start <= at; start = NextStart(trigger, *start))
        base = start;
    return base;
}

} // namespace

std::optional<TDateTime> NextTriggerRun(const ITrigger &trigger, TDateTime after)
{
    const auto run = NextStart(trigger, MinuteOf(after));
    if (!run)
        return std::nullopt;
    return DateTimeOf(*run);
}

std::optional<TDateTime> NextTaskRun(const ITaskDefinition &definition, TDateTime after)
{
    if (!definition.Settings.Enabled)
        return std::nullopt;
    std::optional<TDateTime> earliest;
    for (const auto &trigger : definition.Triggers.Items) {
        const auto run = trigger ? NextTriggerRun(*trigger, after) : std::nullopt;
        if (run && (!earliest || *run < *earliest))
            earliest = run;
    }
    return earliest;
}

std::optional<TDateTime> NextTriggerOccurrence(const ITrigger &trigger, TDateTime after)
{
    const TRepeat repeat = RepeatOf(trigger);
    const int64_t from = MinuteOf(after);
    const auto next = NextStart(trigger, from);
    if (repeat.Interval <= 0)
        return next ? std::optional(DateTimeOf(*next)) : std::nullopt;
    const auto base = RepeatedStart(trigger, repeat, from);
    std::optional<int64_t> occurrence = next;
    if (base) {
        const int64_t repeatAt = *base + (FloorDiv(from - *base, repeat.Interval) + 1) * repeat.Interval;
        const bool withinDuration = repeat.Duration <= 0 || repeatAt < *base + repeat.Duration;
        if (withinDuration && (!next || repeatAt < *next))
            occurrence = repeatAt;
    }
    return occurrence ? std::optional(DateTimeOf(*occurrence)) : std::nullopt;
}

std::optional<TDateTime> RepetitionEnd(const ITrigger &trigger, TDateTime moment)
{
    const TRepeat repeat = RepeatOf(trigger);
    if (repeat.Interval <= 0 || repeat.Duration <= 0)
        return std::nullopt;
    const int64_t at = MinuteOf(moment);
    const auto base = RepeatedStart(trigger, repeat, at);
    if (!base || *base + repeat.Duration <= at)
        return std::nullopt;
    return DateTimeOf(*base + repeat.Duration);
}

std::optional<TDateTime> TaskExpiry(const ITaskDefinition &definition, TDateTime now)
{
    std::optional<int64_t> latest; // in seconds from day 0
    for (const auto &trigger : definition.Triggers.Items) {
        if (!trigger)
            continue;
        std::optional<int64_t> expiry;
        if (!trigger->EndBoundary.isEmpty()) {
            expiry = BoundarySeconds(trigger->EndBoundary); // an unreadable end never expires
        } else if (trigger->Type == TASK_TRIGGER_TIME) {
            const TRepeat repeat = RepeatOf(*trigger);
            const auto start = BoundarySeconds(trigger->StartBoundary);
            if (start && (repeat.Interval <= 0 || repeat.Duration > 0))
                expiry = *start + (repeat.Interval > 0 ? repeat.Duration * 60 : 0);
        }
        if (!expiry)
            return std::nullopt;
        // a trigger whose end is still ahead has expired only when it has no start before it
        const bool ahead = double(*expiry) / SecsPerDay > now;
        if (ahead && (!HasCalendar(*trigger) || NextTriggerOccurrence(*trigger, now)))
            return std::nullopt;
        latest = std::max(latest.value_or(*expiry), *expiry);
    }
    if (!latest)
        return std::nullopt;
    return TDateTime(double(*latest) / SecsPerDay);
}

bool IsTriggerDue(const ITrigger &trigger, TDateTime moment)
{
    const int64_t minute = MinuteOf(moment);
    return NextStart(trigger, minute - 1) == minute;
}

QStringList OnCalendarLines(const ITrigger &trigger)
{
    const auto fields = CalendarFields(trigger);
    if (!fields)
        return {};
    if (const auto minutes = RepeatMinutes(trigger, *fields))
        return {"*-*-* *:" +
                (minutes->Step == 1 ? QStringLiteral("*")
                                    : Padded(minutes->First) + '/' + QString::number(minutes->Step)) +
                ":00"};
    static const char *const weekdayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const auto number = [](int bit) { return Padded(bit + 1); };
    const auto listOrAny = [&](uint32_t mask, uint32_t all, int bits) {
        return mask == all ? QStringLiteral("*") : MaskList(mask, bits, number, "..");
    };
    QString line;
    if (fields->Weekdays != AllWeekdays)
        line = MaskList(uint32_t(fields->Weekdays), 7,
                        [](int bit) { return QString::fromLatin1(weekdayNames[bit]); }, "..") +
               ' ';
    line += (fields->Year ? QString::number(fields->Year) : QStringLiteral("*")) + '-' +
            listOrAny(fields->Months, AllMonths, 12) + '-' +
            listOrAny(fields->Days, AllDaysOfMonth, 31) + ' ' + Padded(fields->Hour) + ':' +
            Padded(fields->Minute) + ":00";
    return {line};
}

QStringList CronTimeFields(const ITrigger &trigger)
{
    if (trigger.Type == TASK_TRIGGER_BOOT)
        return trigger.Enabled ? QStringList{QStringLiteral("@reboot")} : QStringList{};
    const auto fields = CalendarFields(trigger);
    if (!fields)
        return {};
    if (const auto minutes = RepeatMinutes(trigger, *fields))
        return {(minutes->Step == 1 ? QStringLiteral("*")
                                    : QString("%1-59/%2").arg(minutes->First).arg(minutes->Step)) +
                " * * * *"};
    const auto listOrAny = [](uint32_t mask, uint32_t all, int bits, int base) {
        if (mask == all)
            return QStringLiteral("*");
        return MaskList(mask, bits, [base](int bit) { return QString::number(bit + base); }, "-");
    };
    // cron starts a line on the day of the month OR the weekday when both are given, so a
    // weekday trigger leaves the day of the month open: "*" with weekdays is the tighter superset.
    const uint32_t days = fields->Weekdays != AllWeekdays ? AllDaysOfMonth : fields->Days;
    // cron has no year: a one-time line comes back every year and the runner keeps the year.
    return {QString::number(fields->Minute) + ' ' + QString::number(fields->Hour) + ' ' +
            listOrAny(days, AllDaysOfMonth, 31, 1) + ' ' +
            listOrAny(fields->Months, AllMonths, 12, 1) + ' ' +
            listOrAny(uint32_t(fields->Weekdays), AllWeekdays, 7, 0)};
}

} // namespace tolvane
