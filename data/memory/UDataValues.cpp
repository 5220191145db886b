/*
 * Compares and converts SQL timestamps, inspects and rescales packed decimals, and wraps the
 * platform's date routines. Timestamps with an offset are brought to UTC before they are compared.
 * The decimal functions share a few digit accessors, so the packed layout is known in one place.
 * Failure is reported in two ways: the Try functions and AdjustBcdPrecision return false, while
 * EncodeDateTimeValue and TimeStampToDateTimeValue raise EConvertError.
 */
#include "data/memory/UDataValues.h"

#include <QDateTime>
#include <cmath>

namespace tolvane {

// SQL timestamps ---------------------------------------------------------------------------------

namespace {

// Compares from the year down to the fractions, so the first part that differs decides. Widening
// to long long lets the differently sized parts share one array.
template<typename T>
int CompareParts(const T &a, const T &b)
{
    const long long x[] = {a.Year, a.Month, a.Day, a.Hour, a.Minute, a.Second, a.Fractions};
    const long long y[] = {b.Year, b.Month, b.Day, b.Hour, b.Minute, b.Second, b.Fractions};
    for (int i = 0; i < 7; ++i)
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    return 0;
}

} // namespace

int CompareSqlTimeStamps(const TSQLTimeStamp &a, const TSQLTimeStamp &b)
{
    return CompareParts(a, b);
}

int CompareSqlTimeStampOffsets(const TSQLTimeStampOffset &a, const TSQLTimeStampOffset &b)
{
    return CompareParts(SqlTimeStampOffsetToUtc(a), SqlTimeStampOffsetToUtc(b));
}

// Moves the date and time to UTC but leaves the zone fields as they were, so a result must not be
// converted a second time.
TSQLTimeStampOffset SqlTimeStampOffsetToUtc(const TSQLTimeStampOffset &value)
{
    TSQLTimeStampOffset result = value;
    if (value.TimeZoneHour == 0 && value.TimeZoneMinute == 0)
        return result;
    // Minutes since local midnight less the offset: 01:30 at +120 gives 90 - 120 = -30, which
    // becomes 1410, or 23:30 on the previous day. One correction by a day is enough as long as the
    // offset is shorter than a day.
    int minutes = value.Hour * 60 + value.Minute - OffsetMinutes(value);
    int year = value.Year, month = value.Month, day = value.Day;
    if (minutes < 0) {
        minutes += MinsPerDay;
        if (--day < 1) {
            if (--month < 1) {
                month = 12;
                --year;
            }
            // The day is looked up after month and year have stepped back: from 1 March 2024 this
            // gives 29 February.
            day = DaysInMonth(year, month);
        }
    } else if (minutes >= MinsPerDay) {
        minutes -= MinsPerDay;
        if (++day > DaysInMonth(year, month)) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    result.Year = int16_t(year);
    result.Month = uint16_t(month);
    result.Day = uint16_t(day);
    result.Hour = uint16_t(minutes / 60);
    result.Minute = uint16_t(minutes % 60);
    return result;
}

QString SqlTimeStampToStr(const QString &format, const TSQLTimeStamp &value,
                          const TFormatSettings &settings)
{
    TDateTimeParts parts = SQLTimeStampParts(value);
    // The fractions are copied over from the timestamp itself, so the formatter gets them
    // unchanged.
    parts.Fractions = value.Fractions;
    return FormatDateTimeParts(format.isEmpty() ? QStringLiteral("c") : format, parts, settings);
}

// Decimals ---------------------------------------------------------------------------------------

double PowerOfTen(int n)
{
    static constexpr double Exact[19] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                         1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                         1e14, 1e15, 1e16, 1e17, 1e18};
    // Dividing by the positive power keeps the table small: -2 gives 1 / 100.
    if (n < 0)
        return 1.0 / PowerOfTen(-n);
    double result = 1.0;
    // Larger exponents are split into steps of 18: 40 becomes 1e18 * 1e18 * 1e4.
    while (n > 18) {
        result *= Exact[18];
        n -= 18;
    }
    return result * Exact[n];
}

namespace {

// The low six bits hold the decimal places; the top bit, kept by AdjustBcdPrecision, is the sign.
inline int Places(const TBcd &value) { return value.SignSpecialPlaces & 0x3F; }

// Two digits share a byte, the high half first: 1, 2, 3 are stored as 0x12 0x30, and index 2 reads
// the high half of byte 1.
inline int Digit(const TBcd &value, int index)
{
    const uint8_t b = value.Fraction[index / 2];
    return index % 2 == 0 ? b >> 4 : b & 0x0F;
}

inline void SetDigit(TBcd &value, int index, int digit)
{
    uint8_t &b = value.Fraction[index / 2];
    b = index % 2 == 0 ? uint8_t((b & 0x0F) | (digit << 4)) : uint8_t((b & 0xF0) | digit);
}

// Capped at 64, the digits that 32 bytes can hold, so a larger Precision cannot lead the loops
// past the array.
inline int DigitCount(const TBcd &value) { return std::min<int>(value.Precision, 64); }

} // namespace

// Counts from the first to the last nonzero digit, zeros between them included: 00120300 gives 4,
// and zero gives 0.
int BcdSignificantDigits(const TBcd &value)
{
    const int count = DigitCount(value);
    int first = -1, last = -1;
    for (int i = 0; i < count; ++i)
        if (Digit(value, i) != 0) {
            if (first < 0)
                first = i;
            last = i;
        }
    return first < 0 ? 0 : last - first + 1;
}

int BcdSignificantPlaces(const TBcd &value)
{
    const int count = DigitCount(value);
    const int places = std::min(Places(value), count);
    // Scans the decimals from the right. For 12.3400 with 6 digits and 4 places, the last nonzero
    // digit is at index 3, giving 3 - 2 + 1 = 2.
    for (int i = count - 1; i >= count - places; --i)
        if (Digit(value, i) != 0)
            return i - (count - places) + 1;
    return 0;
}

bool BcdIsIntegral(const TBcd &value) { return BcdSignificantPlaces(value) == 0; }

bool AdjustBcdPrecision(const TBcd &value, TBcd &result, int precision, int places)
{
    // A false from here leaves result untouched, whereas a false at the end means that result was
    // written but nonzero digits were lost.
    if (precision > 64 || precision < 0 || places < 0 || places > precision)
        return false;
    const int oldCount = DigitCount(value);
    const int oldPlaces = std::min(Places(value), oldCount);
    // The difference in integer digits keeps the decimal point aligned. Going from 123.45 (5, 2)
    // to (8, 3) gives 3 - 5 = -2, so digit 0 moves to position 2 and the digits read 00123450.
    const int shift = (oldCount - oldPlaces) - (precision - places);
    TBcd adjusted = value;
    bool exact = true;
    if (precision != oldCount || places != oldPlaces) {
        // Old digit i lands on new position i - shift; digits that land outside are lost.
        for (int i = 0; i < oldCount; ++i) {
            const int j = i - shift;
            // Dropping a zero loses nothing. Other digits are cut without rounding: 1.29 at one
            // place becomes 1.2 and counts as inexact.
            if ((j < 0 || j >= precision) && Digit(value, i) != 0)
                exact = false;
        }
        for (int j = 0; j < 64; ++j) {
            const int i = j + shift;
            SetDigit(adjusted, j, j < precision && i >= 0 && i < oldCount ? Digit(value, i) : 0);
        }
    }
    // Clears the unused half byte and the bytes behind it, which may still hold old data when
    // precision and places were unchanged and the digit loop was skipped.
    if (precision % 2 == 1)
        adjusted.Fraction[precision / 2] &= 0xF0;
    for (int b = (precision + 1) / 2; b < 32; ++b)
        adjusted.Fraction[b] = 0;
    adjusted.Precision = uint8_t(precision);
    adjusted.SignSpecialPlaces = uint8_t((value.SignSpecialPlaces & 0x80) | places);
    result = adjusted;
    return exact;
}

// Dates ------------------------------------------------------------------------------------------

// The record store's date routines are the platform's calendar arithmetic under the names the
// providers call.
bool TryEncodeDateValue(int year, int month, int day, TDateTime &value)
{
    return TryEncodeDate(year, month, day, value);
}

bool TryEncodeTimeValue(int hour, int minute, int second, int millisecond, TDateTime &value)
{
    return TryEncodeTime(hour, minute, second, millisecond, value);
}

bool TryEncodeDateTimeValue(int year, int month, int day, int hour, int minute, int second,
                            int millisecond, TDateTime &value)
{
    return TryEncodeDateTime(year, month, day, hour, minute, second, millisecond, value);
}

TDateTime EncodeDateTimeValue(int year, int month, int day, int hour, int minute, int second,
                              int millisecond)
{
    TDateTime value;
    if (!TryEncodeDateTimeValue(year, month, day, hour, minute, second, millisecond, value))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return value;
}

// Minutes to add to UTC to get local time, so two hours east gives 120; it follows daylight saving
// at the moment of the call.
int LocalTimeZoneBias() { return QDateTime::currentDateTime().offsetFromUtc() / 60; }

TDateTime TimeStampToDateTimeValue(const TTimeStamp &value)
{
    if (value.Time < 0 || value.Date <= 0)
        throw EConvertError(
            QStringLiteral("'%1.%2' is not a valid timestamp").arg(value.Date).arg(value.Time));
    const double date = double(value.Date - DateDelta);
    const double time = double(value.Time) / double(MSecsPerDay);
    // In a TDateTime before day 0 the fraction still counts forward within the day, so it is
    // subtracted: day -2 at 06:00 is -2.25, not -1.75.
    return date >= 0 ? date + time : date - time;
}

} // namespace tolvane
