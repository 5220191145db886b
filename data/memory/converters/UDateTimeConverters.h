#pragma once
// Conversions among the five date kinds (21 date, 22 time, 23 date-time, 24 SQL timestamp,
// 25 SQL timestamp with offset), from them to the four text codes and from text to them,
// with the mapping rule's format.
#include "data/memory/converters/UConverterManager.h"

#include "platform/USqlTimeStamp.h"

#include <QString>
#include <cstdint>

namespace tolvane {

// Parses a text into a day number (a time of day in the text answers csDateTimeTruncated, the
// day still written) or the milliseconds of the day. A text that does not parse answers
// csInvalidDateTimeValue; with ignore set the value is then 30 December 1899 00:00.
ConverterStatus ParseTextDate(const QString &text, const QString &format, bool ignore,
                              qint32 &day);
ConverterStatus ParseTextTime(const QString &text, const QString &format, bool ignore,
                              qint32 &msecs);
// A format's part before its first blank is the date's, the rest the time's.
bool ParseTextDateTime(const QString &text, const QString &format, TDateTime &value);

// The timestamp labelled with the computer's current offset from UTC.
void AddLocalOffset(const TSQLTimeStamp &value, TSQLTimeStampOffset &result);
// csSuccess, or csInvalidSQLTimeStampValue with the copy set to 30 December 1899 00:00.
ConverterStatus CheckSqlTimeStamp(const TSQLTimeStamp &value, TSQLTimeStamp &result);
ConverterStatus CheckSqlTimeStampOffset(const TSQLTimeStampOffset &value,
                                        TSQLTimeStampOffset &result);
// Moves a timestamp with offset to local time and checks it like CheckSqlTimeStamp; a local
// time outside the years 1 to 9999 is invalid too.
ConverterStatus CheckLocalSqlTimeStamp(const TSQLTimeStampOffset &value, TSQLTimeStamp &result);
// The date-time of a timestamp that passed the check; its milliseconds, which the check leaves
// alone, carry on past the second (and the day) as they count.
TDateTime CheckedSqlTimeStampToDateTime(const TSQLTimeStamp &value);
// Splits a date-time held as milliseconds into the day number and the milliseconds of the
// day; negative parts become day 693594 or 0 with csInvalidDateTimeValue.
ConverterStatus SplitDateTimeMSecs(double value, qint32 &day, qint32 &msecs);

// A date-time as the date-time code holds it: day number times 86400000 plus milliseconds.
double DateTimeToMSecs(TDateTime value);
// A number that is a date-time: finite, from 0001-01-01 to the end of 9999-12-31.
bool IsDateTimeNumber(double value);

// The routine of a pair of this family, or none.
TDataConverter DateTimeConverter(std::uint16_t source, std::uint16_t dest);

} // namespace tolvane
