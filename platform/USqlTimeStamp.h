#pragma once
#include "platform/UDateTime.h"

#include <cstdint>

namespace tolvane {

// A date and time as SQL databases exchange it; Fractions are milliseconds.
struct TSQLTimeStamp
{
    int16_t Year = 0;
    uint16_t Month = 0;
    uint16_t Day = 0;
    uint16_t Hour = 0;
    uint16_t Minute = 0;
    uint16_t Second = 0;
    uint32_t Fractions = 0;

    friend bool operator==(const TSQLTimeStamp &, const TSQLTimeStamp &) = default;
};

// The same with the offset from UTC of the time it shows: hours (signed) and minutes. The sign
// of the hours is the offset's; with hours 0 the minutes carry it (-00:30 is 0 and -30).
struct TSQLTimeStampOffset
{
    int16_t Year = 0;
    uint16_t Month = 0;
    uint16_t Day = 0;
    uint16_t Hour = 0;
    uint16_t Minute = 0;
    uint16_t Second = 0;
    uint32_t Fractions = 0;
    int16_t TimeZoneHour = 0;
    int16_t TimeZoneMinute = 0;

    friend bool operator==(const TSQLTimeStampOffset &, const TSQLTimeStampOffset &) = default;
};

// The timestamp without its offset, and a timestamp with the given offset.
TSQLTimeStamp StripOffset(const TSQLTimeStampOffset &value);
TSQLTimeStampOffset WithOffset(const TSQLTimeStamp &value, int16_t hours, int16_t minutes);
// The timestamp with an offset given in minutes (east of UTC is positive), and back.
TSQLTimeStampOffset WithOffsetMinutes(const TSQLTimeStamp &value, int minutes);
int OffsetMinutes(const TSQLTimeStampOffset &value);
// Offset minutes of 0 to 59, or -59 to -1 with offset hours 0.
bool IsValidOffsetMinutes(const TSQLTimeStampOffset &value);

// A timestamp is valid when all of year, month, day, hour, minute and second are 0 (the blank
// timestamp), or when its date part is all 0 or a real date (years 1-9999) and its time part is
// all 0 or a real time. The fractions are not tested. The offset form also needs valid offset
// minutes (IsValidOffsetMinutes).
bool IsValidSqlTimeStamp(const TSQLTimeStamp &value);
bool IsValidSqlTimeStampOffset(const TSQLTimeStampOffset &value);

// The blank timestamp and a missing date part read as day 0; invalid values and fractions of
// 1000 or more raise EConvertError.
TDateTime SQLTimeStampToDateTime(const TSQLTimeStamp &value);
TSQLTimeStamp DateTimeToSQLTimeStamp(TDateTime value);

// The computer's offset from UTC now, in minutes (east of UTC is positive).
int LocalUtcOffsetMinutes();
// The offset form labelled with the local offset, and back to local time: the value is moved by
// the difference between the local offset and its own (OffsetMinutes). The milliseconds stay as
// they are.
TSQLTimeStampOffset SQLTimeStampToSQLTimeStampOffset(const TSQLTimeStamp &value);
TSQLTimeStamp SQLTimeStampOffsetToSQLTimeStamp(const TSQLTimeStampOffset &value);
// The same without the checks of the offset minutes and the milliseconds: any offset minutes
// count as they stand, and the milliseconds come back unchanged. The date and time must be
// valid (IsValidSqlTimeStamp).
TSQLTimeStamp MoveToLocalTime(const TSQLTimeStampOffset &value);
TDateTime SQLTimeStampOffsetToDateTime(const TSQLTimeStampOffset &value);
TSQLTimeStampOffset DateTimeToSQLTimeStampOffset(TDateTime value);

// The parts for FormatDateTimeParts; no check is made.
TDateTimeParts SQLTimeStampParts(const TSQLTimeStamp &value);

} // namespace tolvane
