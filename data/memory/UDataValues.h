#pragma once
#include "platform/UBcd.h"
#include "platform/UDateTime.h"
#include "platform/USqlTimeStamp.h"

#include <QString>

namespace tolvane {

// SQL timestamps ---------------------------------------------------------------------------------

// -1, 0 or 1 by year, month, day, hour, minute, second and fractions.
int CompareSqlTimeStamps(const TSQLTimeStamp &a, const TSQLTimeStamp &b);
// Compares the instants in UTC; the sign of the first difference.
int CompareSqlTimeStampOffsets(const TSQLTimeStampOffset &a, const TSQLTimeStampOffset &b);
TSQLTimeStampOffset SqlTimeStampOffsetToUtc(const TSQLTimeStampOffset &value);
// Formats the parts of a timestamp; an empty format means "c". A run of n "z" prints the first
// n digits of the fractions padded with zeros to n digits.
QString SqlTimeStampToStr(const QString &format, const TSQLTimeStamp &value,
                          const TFormatSettings &settings = FormatSettings());

// Decimals ---------------------------------------------------------------------------------------

// 10^n, exact up to 10^18.
double PowerOfTen(int n);
int BcdSignificantDigits(const TBcd &value);
int BcdSignificantPlaces(const TBcd &value);
bool BcdIsIntegral(const TBcd &value);
// Copies a value into another precision and scale; false when a non-zero digit is lost (or the
// precision is above 64, when the result is not written).
bool AdjustBcdPrecision(const TBcd &value, TBcd &result, int precision, int places);

// Dates ------------------------------------------------------------------------------------------

bool TryEncodeDateValue(int year, int month, int day, TDateTime &value);
bool TryEncodeTimeValue(int hour, int minute, int second, int millisecond, TDateTime &value);
bool TryEncodeDateTimeValue(int year, int month, int day, int hour, int minute, int second,
                            int millisecond, TDateTime &value);
TDateTime EncodeDateTimeValue(int year, int month, int day, int hour, int minute, int second,
                              int millisecond);
// The computer's current offset from UTC in minutes, east of UTC positive.
int LocalTimeZoneBias();

// Days since 0001-01-01 (day 1) and milliseconds since midnight.
struct TTimeStamp
{
    int Time = 0;
    int Date = 0;
};
TDateTime TimeStampToDateTimeValue(const TTimeStamp &value);

} // namespace tolvane
