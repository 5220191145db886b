#pragma once
#include "platform/UFormatSettings.h"

#include <QString>
#include <cstdint>
#include <optional>

class QDateTime;

namespace tolvane {

// A point in time as a count of days since 1899-12-30 00:00 (day 0); the fraction is the time
// of day. For days before day 0 the integral part is the day and the absolute value of the
// fraction the time: -1.25 is 1899-12-29 06:00.
using TDateTime = double;

constexpr int HoursPerDay = 24;
constexpr int MinsPerDay = HoursPerDay * 60;
constexpr int SecsPerDay = MinsPerDay * 60;
constexpr int64_t MSecsPerDay = int64_t(SecsPerDay) * 1000;
// Day numbers counted from 0001-01-01 (day 1): day 693594 is 1899-12-30, date-time day 0.
constexpr int DateDelta = 693594;

// A date-time split into its parts; Millisecond 0-999, DayOfWeek 1 (Sunday) to 7.
struct TDateTimeParts
{
    int Year = 0, Month = 0, Day = 0;
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
    int DayOfWeek = 0;
    // Set for an SQL timestamp's own formatting: a run of n "z" (n at most 7) prints the first
    // n digits of its fractions padded with zeros to n digits, in nested formats too.
    std::optional<quint32> Fractions;
};

bool IsLeapYear(int year);
// The length of a month (1-12) of a year; 0 for a month out of range.
int DaysInMonth(int year, int month);

// Encoding raises EConvertError "Invalid argument to date encode" / "Invalid argument to time
// encode" for parts out of range (years 1-9999, hours 0-23, minutes and seconds 0-59,
// milliseconds 0-999). The Try forms answer false and leave the value unchanged.
bool TryEncodeDate(int year, int month, int day, TDateTime &value);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime &value);
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                       int millisecond, TDateTime &value);
// A date (a whole day number) and a time of day (0 <= time < 1) as one date-time.
TDateTime CombineDateTime(TDateTime date, TDateTime time);
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond);

// Decoding rounds to the nearest millisecond. A value outside 0001-01-01 to 9999-12-31 (or NaN)
// raises EConvertError.
TDateTimeParts DecodeDateTimeParts(TDateTime value);
void DecodeDate(TDateTime value, int &year, int &month, int &day);
void DecodeTime(TDateTime value, int &hour, int &minute, int &second, int &millisecond);
void DecodeDateTime(TDateTime value, int &year, int &month, int &day, int &hour, int &minute,
                    int &second, int &millisecond);
// 1 for Sunday to 7 for Saturday.
int DayOfWeek(TDateTime value);

// The local date and time now; today at 00:00.
TDateTime Now();
TDateTime Date();

// Local wall-clock time both ways. An invalid QDateTime raises EConvertError.
QDateTime DateTimeToQDateTime(TDateTime value);
TDateTime QDateTimeToDateTime(const QDateTime &value);

// Formats a date-time with the format language:
//   "..." or '...'   the text itself          /   the date separator   :   the time separator
//   c                short date, and when the time is not 00:00:00.000 a blank and long time
//   d dd / ddd dddd  day (1 or 2 digits) / short or long day name;  ddddd / dddddd the short or
//                    long date format
//   m mm / mmm mmmm  month (or minute right after an hour) / short or long month name
//   yy / yyyy        year in two / at least four digits
//   e ee / eee       year of the era of the locale's alternative calendar (the Gregorian year
//                    without one): one or two of its last digits / four digits
//   g gg             era name of the locale's alternative calendar (nothing without one); a
//                    single g shortens a Japanese or traditional Chinese name
//   h hh  n nn  s ss hour (12-hour clock when the format holds am/pm, a/p or ampm), minute,
//                    second, with one or two digits
//   z zzz            milliseconds without / with leading zeros
//   t tt             the short / long time format
//   am/pm a/p        as written in the format, for hours before / from noon
//   ampm             the settings' TimeAMString or TimePMString
//   aaa aaaa         the short / long day name
// Letters are recognised in any case; anything else is copied.
QString FormatDateTime(const QString &format, TDateTime value,
                       const TFormatSettings &settings = FormatSettings());
// The same language over parts that need not come from a TDateTime (an SQL timestamp).
QString FormatDateTimeParts(const QString &format, const TDateTimeParts &parts,
                            const TFormatSettings &settings = FormatSettings());

// "c", the short date format and the long time format.
QString DateTimeToStr(TDateTime value, const TFormatSettings &settings = FormatSettings());
QString DateToStr(TDateTime value, const TFormatSettings &settings = FormatSettings());
QString TimeToStr(TDateTime value, const TFormatSettings &settings = FormatSettings());

// Parsing follows the settings: the order of day, month and year is taken from the short date
// format; fields are numbers separated by the date separator (two numbers: day and month of
// the current year; two-digit years fall in the hundred years that start the settings'
// TwoDigitYearCenturyWindow years before the current one). Times are
// hour, minute and optional second separated by the time separator, optional fractional
// seconds after the decimal separator, and an optional AM/PM designator (the settings' or
// "AM"/"PM"/"A"/"P", any case) before or after. Blanks around the text are ignored. The Try
// forms answer false and leave the value unchanged; the others raise EConvertError.
bool TryStrToDate(const QString &text, TDateTime &value,
                  const TFormatSettings &settings = FormatSettings());
bool TryStrToTime(const QString &text, TDateTime &value,
                  const TFormatSettings &settings = FormatSettings());
bool TryStrToDateTime(const QString &text, TDateTime &value,
                      const TFormatSettings &settings = FormatSettings());
TDateTime StrToDate(const QString &text, const TFormatSettings &settings = FormatSettings());
TDateTime StrToTime(const QString &text, const TFormatSettings &settings = FormatSettings());
TDateTime StrToDateTime(const QString &text, const TFormatSettings &settings = FormatSettings());

} // namespace tolvane
