/*
 * Converts between SQL timestamps, with or without a UTC offset, and TDateTime. The plain form is
 * checked and then encoded as a day and a time; the offset form is first moved to local time and
 * then takes the same path. That move runs on a TDateTime without milliseconds, which are put back
 * afterwards. Offsets are stored as hours and minutes under one sign rule, applied by
 * WithOffsetMinutes and undone by OffsetMinutes. The computer's present UTC offset is asked for
 * anew at each conversion.
 */
#include "platform/USqlTimeStamp.h"

#include <QDateTime>
#include <cmath>
#include <cstdlib>

namespace tolvane {

namespace {

// Moves a date-time by minutes. Before day 0 the fraction counts forward from the day's start
// while the integral part counts backward, so the shift is made on a linear day count.
TDateTime ShiftMinutes(TDateTime value, int minutes)
{
    // For -1.25 (day -1, 06:00) and -720 minutes, linear is -1 + 0.25 - 0.5 = -1.25. The floor
    // gives day -2 and the rest 0.75, so the result is 18:00 on the day before.
    const double day = std::trunc(value);
    const double linear = day + std::abs(value - day) + double(minutes) / MinsPerDay;
    const double newDay = std::floor(linear);
    return CombineDateTime(newDay, linear - newDay);
}

QString InvalidMessage(const TSQLTimeStamp &value)
{
    return QStringLiteral("Invalid SQL timestamp %1-%2-%3 %4:%5:%6.%7")
        .arg(value.Year)
        .arg(value.Month)
        .arg(value.Day)
        .arg(value.Hour)
        .arg(value.Minute)
        .arg(value.Second)
        .arg(value.Fractions);
}

} // namespace

TSQLTimeStamp StripOffset(const TSQLTimeStampOffset &value)
{
    return {value.Year,   value.Month,  value.Day,      value.Hour,
            value.Minute, value.Second, value.Fractions};
}

TSQLTimeStampOffset WithOffset(const TSQLTimeStamp &value, int16_t hours, int16_t minutes)
{
    return {value.Year,   value.Month,     value.Day, value.Hour, value.Minute,
            value.Second, value.Fractions, hours,     minutes};
}

TSQLTimeStampOffset WithOffsetMinutes(const TSQLTimeStamp &value, int minutes)
{
    // The division truncates towards zero: -90 gives -1 and 30, 330 gives 5 and 30. For -30 the
    // hours are 0 and can hold no sign, so the minutes stay negative.
    const int hours = minutes / 60;
    const int rest = hours == 0 ? minutes : std::abs(minutes) % 60;
    return WithOffset(value, int16_t(hours), int16_t(rest));
}

int OffsetMinutes(const TSQLTimeStampOffset &value)
{
    // The minutes count in the direction of the hours: -1 and 30 make -90. With hours 0 they are
    // added with their own sign, so 0 and -30 make -30.
    return value.TimeZoneHour >= 0 ? value.TimeZoneHour * 60 + value.TimeZoneMinute
                                   : value.TimeZoneHour * 60 - value.TimeZoneMinute;
}

bool IsValidOffsetMinutes(const TSQLTimeStampOffset &value)
{
    // Negative minutes are accepted only beside hours 0, where they carry the sign. The range of
    // the hours is not tested.
    const int lowest = value.TimeZoneHour == 0 ? -59 : 0;
    return value.TimeZoneMinute >= lowest && value.TimeZoneMinute <= 59;
}

bool IsValidSqlTimeStamp(const TSQLTimeStamp &value)
{
    const bool noDate = value.Year == 0 && value.Month == 0 && value.Day == 0;
    const bool noTime = value.Hour == 0 && value.Minute == 0 && value.Second == 0;
    // The month is tested before DaysInMonth is called, so that call gets a month from 1 to 12.
    if (!noDate
        && (value.Year < 1 || value.Year > 9999 || value.Month < 1 || value.Month > 12
            || value.Day < 1 || value.Day > DaysInMonth(value.Year, value.Month)))
        return false;
    if (!noTime && (value.Hour > 23 || value.Minute > 59 || value.Second > 59))
        return false;
    return true;
}

bool IsValidSqlTimeStampOffset(const TSQLTimeStampOffset &value)
{
    return IsValidSqlTimeStamp(StripOffset(value)) && IsValidOffsetMinutes(value);
}

TDateTime SQLTimeStampToDateTime(const TSQLTimeStamp &value)
{
    // IsValidSqlTimeStamp leaves the fractions untested, so their limit is checked here, before
    // the cast to int.
    if (!IsValidSqlTimeStamp(value) || value.Fractions >= 1000)
        throw EConvertError(InvalidMessage(value));
    const bool noDate = value.Year == 0 && value.Month == 0 && value.Day == 0;
    const TDateTime date = noDate ? 0 : EncodeDate(value.Year, value.Month, value.Day);
    const TDateTime time = EncodeTime(value.Hour, value.Minute, value.Second, int(value.Fractions));
    return CombineDateTime(date, time);
}

TSQLTimeStamp DateTimeToSQLTimeStamp(TDateTime value)
{
    const TDateTimeParts p = DecodeDateTimeParts(value);
    return {int16_t(p.Year),     uint16_t(p.Month),  uint16_t(p.Day),
            uint16_t(p.Hour),    uint16_t(p.Minute), uint16_t(p.Second),
            uint32_t(p.Millisecond)};
}

int LocalUtcOffsetMinutes()
{
    // Qt answers the offset in seconds.
    return QDateTime::currentDateTime().offsetFromUtc() / 60;
}

TSQLTimeStampOffset SQLTimeStampToSQLTimeStampOffset(const TSQLTimeStamp &value)
{
    return WithOffsetMinutes(value, LocalUtcOffsetMinutes());
}

TSQLTimeStamp SQLTimeStampOffsetToSQLTimeStamp(const TSQLTimeStampOffset &value)
{
    if (!IsValidSqlTimeStampOffset(value) || value.Fractions >= 1000)
        throw EConvertError(InvalidMessage(StripOffset(value)));
    return MoveToLocalTime(value);
}

TSQLTimeStamp MoveToLocalTime(const TSQLTimeStampOffset &value)
{
    TSQLTimeStamp moved = StripOffset(value);
    // SQLTimeStampToDateTime refuses fractions of 1000 or more, and this method promises to hand
    // them back unchanged, so they bypass the conversion.
    moved.Fractions = 0;
    // 10:00 at +02:00 with a local offset of -05:00 gives -300 - 120 = -420 minutes, hence 03:00.
    const int shift = LocalUtcOffsetMinutes() - OffsetMinutes(value);
    moved = DateTimeToSQLTimeStamp(ShiftMinutes(SQLTimeStampToDateTime(moved), shift));
    moved.Fractions = value.Fractions;
    return moved;
}

TDateTime SQLTimeStampOffsetToDateTime(const TSQLTimeStampOffset &value)
{
    return SQLTimeStampToDateTime(SQLTimeStampOffsetToSQLTimeStamp(value));
}

TSQLTimeStampOffset DateTimeToSQLTimeStampOffset(TDateTime value)
{
    return SQLTimeStampToSQLTimeStampOffset(DateTimeToSQLTimeStamp(value));
}

TDateTimeParts SQLTimeStampParts(const TSQLTimeStamp &value)
{
    TDateTimeParts parts;
    parts.Year = value.Year;
    parts.Month = value.Month;
    parts.Day = value.Day;
    parts.Hour = value.Hour;
    parts.Minute = value.Minute;
    parts.Second = value.Second;
    parts.Millisecond = int(value.Fractions);
    TDateTime date = 0;
    // A date that cannot be encoded gets weekday 1 instead of an exception, since the parts are
    // filled without a check.
    parts.DayOfWeek = TryEncodeDate(value.Year, value.Month, value.Day, date) ? DayOfWeek(date) : 1;
    return parts;
}

} // namespace tolvane
