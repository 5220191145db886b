/*
 * Converts between a day count whose fraction is the time of day, calendar fields, QDateTime and
 * text. Encoding checks the fields and builds the number; decoding rounds it to whole milliseconds
 * and splits it again, and formatting works from the decoded fields. The formatter walks a format
 * string and appends to one result, expanding the settings' own formats by recursion. Parsing
 * moves a cursor over the text, takes the field order from the short date format and passes its
 * numbers through the same checks as encoding. The Try functions leave the value untouched on
 * failure; the raising forms wrap them.
 */
#include "platform/UDateTime.h"

#include "platform/ULocaleEras.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <optional>

namespace tolvane {

namespace {

constexpr int FirstDay = 1 - DateDelta;   // 0001-01-01
constexpr int LastDay = 2958465;          // 9999-12-31

// Counts the days of all full years before this one by the Gregorian leap rule: for year 5 it is 4
// * 365 + 1 = 1461.
int DaysBeforeYear(int year)
{
    const int y = year - 1;
    return y * 365 + y / 4 - y / 100 + y / 400;
}

QString OutOfRangeMessage(TDateTime value)
{
    return QStringLiteral("%1 is not a valid date and time").arg(value, 0, 'g', 17);
}

} // namespace

bool IsLeapYear(int year)
{
    // 2000 is a leap year by the 400 rule, 1900 is not.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A month outside 1 to 12 has 0 days, which also keeps the array index in range.
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime &value)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1
        || day > DaysInMonth(year, month))
        return false;
    int dayOfYear = day;
    for (int m = 1; m < month; ++m)
        dayOfYear += DaysInMonth(year, m);
    // 0001-01-01 gives 0 + 1 - DateDelta, which is FirstDay.
    value = double(DaysBeforeYear(year) + dayOfYear - DateDelta);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime &value)
{
    if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60
        || millisecond < 0 || millisecond >= 1000)
        return false;
    // The time is counted in whole milliseconds first, so a single division makes the fraction:
    // 18:00 is 64800000 of 86400000, or 0.75.
    const int64_t msecs = ((int64_t(hour) * 60 + minute) * 60 + second) * 1000 + millisecond;
    value = double(msecs) / double(MSecsPerDay);
    return true;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                       int millisecond, TDateTime &value)
{
    // Both parts go to locals, so a valid date with an invalid time leaves the caller's value
    // unchanged.
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(year, month, day, date)
        || !TryEncodeTime(hour, minute, second, millisecond, time))
        return false;
    value = CombineDateTime(date, time);
    return true;
}

// Day -1 at 06:00 is -1.25, not -0.75; DecodeDateTimeParts relies on this when it splits a
// negative value.
TDateTime CombineDateTime(TDateTime date, TDateTime time)
{
    // The time moves away from zero so that a negative date keeps its day as integral part.
    return date < 0 ? date - time : date + time;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime value = 0;
    if (!TryEncodeDate(year, month, day, value))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return value;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond)
{
    TDateTime value = 0;
    if (!TryEncodeTime(hour, minute, second, millisecond, value))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return value;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond)
{
    TDateTime value = 0;
    if (!TryEncodeDateTime(year, month, day, hour, minute, second, millisecond, value))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return value;
}

// All decoding goes through here. The value is rounded to milliseconds, split into day and time,
// and the day is then broken down by 400, 100, 4 and 1 years. Values outside the years 1 to 9999,
// and NaN, raise EConvertError.
TDateTimeParts DecodeDateTimeParts(TDateTime value)
{
    // Checked before the multiplication so that the conversion to an integer is defined.
    if (!(value >= FirstDay - 1.0 && value <= LastDay + 1.0))
        throw EConvertError(OutOfRangeMessage(value));
    // Rounding comes before the split so that it can carry into the next day: 0.999999999 becomes
    // 86400000 ms, which is day 1 at 00:00 and not day 0 at 24:00.
    const int64_t msecs = std::llround(value * double(MSecsPerDay));
    const int64_t days = msecs / MSecsPerDay; // toward zero: the integral part is the day
    // For -1.25 the remainder is -21600000 ms; its absolute value is 06:00 on day -1.
    const int64_t timeOfDay = std::abs(msecs % MSecsPerDay);
    // The first check leaves a day of slack at both ends, because times on the first day lie below
    // FirstDay and times on the last day above LastDay. The exact limit can only be tested on the
    // rounded whole day.
    if (days < FirstDay || days > LastDay)
        throw EConvertError(OutOfRangeMessage(value));

    TDateTimeParts parts;
    parts.Hour = int(timeOfDay / 3600000);
    parts.Minute = int(timeOfDay / 60000 % 60);
    parts.Second = int(timeOfDay / 1000 % 60);
    parts.Millisecond = int(timeOfDay % 1000);

    const int dayNumber = int(days) + DateDelta; // 1 is 0001-01-01, a Monday
    // Sunday is 1 and Saturday 7: day number 1, a Monday, gives 1 % 7 + 1 = 2.
    parts.DayOfWeek = dayNumber % 7 + 1;
    // From here rest counts whole days from zero. 400 years have 146097 days, a century without
    // its extra leap day 36524, and four years with a leap day 1461.
    int rest = dayNumber - 1;
    int year = 1;
    year += rest / 146097 * 400;
    rest %= 146097;
    // The 400-year cycle is one day longer than four such centuries, so its last day, 146096,
    // divides to 4 with rest 0. It belongs to the fourth century as day 36524, hence the
    // correction.
    int centuries = rest / 36524;
    rest %= 36524;
    if (centuries == 4) { // the last day of a 400-year cycle
        centuries = 3;
        rest += 36524;
    }
    year += centuries * 100;
    year += rest / 1461 * 4;
    rest %= 1461;
    // The same happens within four years: day 1460 divides to 4, but it is 31 December of the
    // fourth year, day 365 counted from zero.
    int years = rest / 365;
    rest %= 365;
    if (years == 4) { // the last day of a leap year
        years = 3;
        rest += 365;
    }
    year += years;
    int month = 1;
    // The rest is smaller than the length of the year, so the loop stops by December at the
    // latest.
    while (rest >= DaysInMonth(year, month)) {
        rest -= DaysInMonth(year, month);
        ++month;
    }
    parts.Year = year;
    parts.Month = month;
    parts.Day = rest + 1;
    return parts;
}

void DecodeDate(TDateTime value, int &year, int &month, int &day)
{
    const TDateTimeParts parts = DecodeDateTimeParts(value);
    year = parts.Year;
    month = parts.Month;
    day = parts.Day;
}

void DecodeTime(TDateTime value, int &hour, int &minute, int &second, int &millisecond)
{
    const TDateTimeParts parts = DecodeDateTimeParts(value);
    hour = parts.Hour;
    minute = parts.Minute;
    second = parts.Second;
    millisecond = parts.Millisecond;
}

void DecodeDateTime(TDateTime value, int &year, int &month, int &day, int &hour, int &minute,
                    int &second, int &millisecond)
{
    const TDateTimeParts parts = DecodeDateTimeParts(value);
    year = parts.Year;
    month = parts.Month;
    day = parts.Day;
    hour = parts.Hour;
    minute = parts.Minute;
    second = parts.Second;
    millisecond = parts.Millisecond;
}

int DayOfWeek(TDateTime value)
{
    return DecodeDateTimeParts(value).DayOfWeek;
}

// The local clock's date and time, to the millisecond.
TDateTime Now()
{
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

TDateTime Date()
{
    // Cutting the fraction leaves midnight of the current day.
    return std::trunc(Now());
}

// The fields are taken as local time; no time zone is stored in the number, so none can be
// restored.
QDateTime DateTimeToQDateTime(TDateTime value)
{
    const TDateTimeParts p = DecodeDateTimeParts(value);
    return QDateTime(QDate(p.Year, p.Month, p.Day),
                     QTime(p.Hour, p.Minute, p.Second, p.Millisecond), Qt::LocalTime);
}

TDateTime QDateTimeToDateTime(const QDateTime &value)
{
    // An invalid QDateTime has no usable fields. Years outside 1 to 9999 are turned away by the
    // encoding below, with the same message.
    if (!value.isValid())
        throw EConvertError(QStringLiteral("Invalid date and time"));
    const QDate date = value.date();
    const QTime time = value.time();
    TDateTime result = 0;
    if (!TryEncodeDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(),
                           time.second(), time.msec(), result))
        throw EConvertError(QStringLiteral("Invalid date and time"));
    return result;
}

// ---- formatting ----

namespace {

QString Digits(int value, int width)
{
    return QString::number(value).rightJustified(width, u'0');
}

// The comparison ignores case, and a text that would run past the end of the format does not
// match.
bool StartsWithText(const QString &format, qsizetype pos, QStringView text)
{
    return QStringView(format).mid(pos, text.size()).compare(text, Qt::CaseInsensitive) == 0
           && format.size() - pos >= text.size();
}

// Whether an AM/PM marker follows outside quotes, which puts the hours on a 12-hour clock.
bool MarkerFollows(const QString &format, qsizetype pos)
{
    QChar quote;
    for (qsizetype i = pos; i < format.size(); ++i) {
        const QChar c = format[i];
        // Inside quotes only the same quote character ends the literal, so 'a/p' in quotes does
        // not switch the hours to the 12-hour clock.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'a' || c == u'A') {
            if (StartsWithText(format, i, u"am/pm") || StartsWithText(format, i, u"a/p")
                || StartsWithText(format, i, u"ampm"))
                return true;
        }
    }
    return false;
}

// Expands one format into FResult. It holds references to the parts and the settings, so both must
// outlive it, and an instance serves for one Run because the result and the marker flag are not
// reset.
class TDateTimeFormatter
{
public:
    TDateTimeFormatter(const TDateTimeParts &parts, const TFormatSettings &settings)
        : FParts(parts), FSettings(settings)
    {
    }

    QString Run(const QString &format)
    {
        Append(format.isEmpty() ? QStringLiteral("c") : format, 0);
        return FResult;
    }

private:
    const TDateTimeParts &FParts;
    const TFormatSettings &FSettings;
    QString FResult;
    // Set once an AM/PM marker is written, so that hours after the marker also use the 12-hour
    // clock; MarkerFollows covers hours before it. Nested formats share the flag.
    bool FMarkerWritten = false;

    bool HasTime() const
    {
        return FParts.Hour != 0 || FParts.Minute != 0 || FParts.Second != 0
               || FParts.Millisecond != 0;
    }

    // Nested formats (the settings' own) are expanded at most two levels deep.
    void Append(const QString &format, int depth)
    {
        // The settings' formats may themselves contain specifiers such as "ddddd" or "c" that lead
        // back to them; without this limit such a format would recurse without end.
        if (depth > 2)
            return;
        bool afterHour = false;
        const qsizetype length = format.size();
        qsizetype i = 0;
        while (i < length) {
            const QChar c = format[i];
            if (c == u'\'' || c == u'"') {
                const qsizetype close = format.indexOf(c, i + 1);
                // A quote that is never closed makes the rest of the format literal text.
                const qsizetype end = close < 0 ? length : close;
                FResult += QStringView(format).mid(i + 1, end - i - 1);
                i = close < 0 ? length : close + 1;
                continue;
            }
            if (c == u'/') {
                if (!FSettings.DateSeparator.isNull())
                    FResult += FSettings.DateSeparator;
                ++i;
                continue;
            }
            if (c == u':') {
                if (!FSettings.TimeSeparator.isNull())
                    FResult += FSettings.TimeSeparator;
                ++i;
                continue;
            }
            // Everything but ASCII letters is copied as it stands, which covers blanks,
            // punctuation and letters of other scripts.
            if (c.unicode() >= 128 || !c.isLetter()) {
                FResult += c;
                ++i;
                continue;
            }
            qsizetype run = 1;
            // A run is made of the identical character, so "Mm" is two specifiers of length 1,
            // although upper and lower case mean the same.
            while (i + run < length && format[i + run] == c)
                ++run;
            const char16_t upper = c.toUpper().unicode();
            // An "m" run means minutes only if the last specifier before it was an hour.
            // Separators and quoted text leave the loop body earlier and keep the flag, so "hh:mm"
            // has minutes, while in "hh:nn mm" the "nn" clears it and "mm" is the month.
            const bool wasAfterHour = afterHour;
            afterHour = false;
            switch (upper) {
            case u'Y':
                // For 2005, "y" and "yy" write "05", and three or more letters write "2005".
                FResult += run <= 2 ? Digits(FParts.Year % 100, 2) : Digits(FParts.Year, 4);
                break;
            case u'E':
                AppendEraYear(run);
                break;
            case u'G':
                AppendEraName(run);
                break;
            case u'M':
                if (wasAfterHour && run <= 2)
                    FResult += Digits(FParts.Minute, int(run));
                else if (run <= 2)
                    FResult += Digits(FParts.Month, int(run));
                else if (run == 3)
                    FResult += FSettings.ShortMonthNames[FParts.Month - 1];
                else
                    FResult += FSettings.LongMonthNames[FParts.Month - 1];
                break;
            case u'D':
                if (run <= 2)
                    FResult += Digits(FParts.Day, int(run));
                else if (run == 3)
                    FResult += FSettings.ShortDayNames[FParts.DayOfWeek - 1];
                else if (run == 4)
                    FResult += FSettings.LongDayNames[FParts.DayOfWeek - 1];
                else if (run == 5)
                    Append(FSettings.ShortDateFormat, depth + 1);
                else
                    Append(FSettings.LongDateFormat, depth + 1);
                break;
            case u'H': {
                int hour = FParts.Hour;
                if (FMarkerWritten || MarkerFollows(format, i + run)) {
                    // On the 12-hour clock 0 and 12 both show as 12, and 13 shows as 1.
                    hour %= 12;
                    if (hour == 0)
                        hour = 12;
                }
                FResult += Digits(hour, run >= 2 ? 2 : 1);
                afterHour = true;
                break;
            }
            case u'N':
                FResult += Digits(FParts.Minute, run >= 2 ? 2 : 1);
                break;
            case u'S':
                FResult += Digits(FParts.Second, run >= 2 ? 2 : 1);
                break;
            case u'Z':
                if (FParts.Fractions) {
                    const int digits = int(std::min<qsizetype>(run, 7));
                    FResult += QString::number(*FParts.Fractions)
                                   .rightJustified(digits, u'0')
                                   .left(digits);
                } else {
                    // One "z" writes 5 ms as "5", longer runs as "005".
                    FResult += Digits(FParts.Millisecond, run >= 2 ? 3 : 1);
                }
                break;
            case u'T':
                Append(run == 1 ? FSettings.ShortTimeFormat : FSettings.LongTimeFormat,
                       depth + 1);
                break;
            case u'C':
                Append(FSettings.ShortDateFormat, depth + 1);
                // At exactly midnight the time is left out, so a pure date is written as a date
                // only.
                if (HasTime()) {
                    FResult += u' ';
                    Append(FSettings.LongTimeFormat, depth + 1);
                }
                break;
            case u'A':
                // The run is replaced by the characters really used: "am/pm" begins with a run of
                // 1 but uses 5. Otherwise the "m" after it would be read as a month.
                run = AppendMarkerOrDayName(format, i);
                break;
            default:
                FResult += QStringView(format).mid(i, run);
                break;
            }
            i += run;
        }
    }

    std::optional<TLocaleEra> Era() const
    {
        return LocaleEraOf(FSettings.LocaleName, FParts.Year, FParts.Month, FParts.Day);
    }

    // The year within the era of the locale's alternative calendar; a locale without one
    // counts the years of the Gregorian calendar, as the system's date formats do then.
    void AppendEraYear(qsizetype run)
    {
        const std::optional<TLocaleEra> era = Era();
        const int year = era ? era->Year : FParts.Year;
        // In year 6 of an era "e" writes "6", "ee" writes "06" and longer runs write "0006".
        if (run > 2)
            FResult += Digits(year, 4);
        else
            FResult += Digits(year % 100, int(run));
    }

    // The era name of the locale's alternative calendar. The system's locale data names no
    // era of the Gregorian calendar, so a locale without an alternative one writes nothing.
    void AppendEraName(qsizetype run)
    {
        const std::optional<TLocaleEra> era = Era();
        if (!era)
            return;
        QString name = era->Name;
        if (run == 1) {
            // The short form: a Japanese era by its first character, a four-character
            // traditional Chinese one by its last two.
            const QLocale locale(FSettings.LocaleName);
            // A character outside the basic plane takes two UTF-16 units; cutting after one would
            // leave half of it.
            if (locale.language() == QLocale::Japanese)
                name = name.left(name.front().isHighSurrogate() ? 2 : 1);
            else if (locale.language() == QLocale::Chinese
                     && locale.territory() == QLocale::Taiwan && name.size() == 4)
                name = name.right(2);
        }
        FResult += name;
    }

    // The specifiers that begin with "a"; answers how many characters were used.
    qsizetype AppendMarkerOrDayName(const QString &format, qsizetype i)
    {
        const bool pm = FParts.Hour >= 12;
        if (StartsWithText(format, i, u"am/pm")) {
            // The marker is copied from the format, which keeps its case: "AM/PM" gives "PM" and
            // "am/pm" gives "pm". Only "ampm" uses the texts of the settings.
            FResult += format.mid(pm ? i + 3 : i, 2);
            FMarkerWritten = true;
            return 5;
        }
        if (StartsWithText(format, i, u"a/p")) {
            FResult += format[pm ? i + 2 : i];
            FMarkerWritten = true;
            return 3;
        }
        if (StartsWithText(format, i, u"ampm")) {
            FResult += pm ? FSettings.TimePMString : FSettings.TimeAMString;
            FMarkerWritten = true;
            return 4;
        }
        // Four letters are tested before three, since "aaa" would also match the start of "aaaa"
        // and leave one "a" over.
        if (StartsWithText(format, i, u"aaaa")) {
            FResult += FSettings.LongDayNames[FParts.DayOfWeek - 1];
            return 4;
        }
        if (StartsWithText(format, i, u"aaa")) {
            FResult += FSettings.ShortDayNames[FParts.DayOfWeek - 1];
            return 3;
        }
        // A lone "a" that begins no specifier is literal text.
        FResult += format[i];
        return 1;
    }
};

} // namespace

QString FormatDateTimeParts(const QString &format, const TDateTimeParts &parts,
                            const TFormatSettings &settings)
{
    // Works on a copy because the formatter indexes the name tables with month - 1 and weekday -
    // 1. The other fields are only written as numbers and stay unchecked.
    TDateTimeParts checked = parts;
    // Names are looked up by index; parts out of range fall back to the first name.
    if (checked.Month < 1 || checked.Month > 12)
        checked.Month = 1;
    if (checked.DayOfWeek < 1 || checked.DayOfWeek > 7)
        checked.DayOfWeek = 1;
    return TDateTimeFormatter(checked, settings).Run(format);
}

QString FormatDateTime(const QString &format, TDateTime value, const TFormatSettings &settings)
{
    return FormatDateTimeParts(format, DecodeDateTimeParts(value), settings);
}

QString DateTimeToStr(TDateTime value, const TFormatSettings &settings)
{
    return FormatDateTime(QStringLiteral("c"), value, settings);
}

QString DateToStr(TDateTime value, const TFormatSettings &settings)
{
    return FormatDateTime(settings.ShortDateFormat, value, settings);
}

QString TimeToStr(TDateTime value, const TFormatSettings &settings)
{
    return FormatDateTime(settings.LongTimeFormat, value, settings);
}

// ---- parsing ----

namespace {

enum class TDateOrder { MDY, DMY, YMD };

// The first y, m or d outside quotes decides: "dd/mm/yyyy" is DMY and "yyyy-mm-dd" is YMD. A
// format with none of them counts as MDY.
TDateOrder DateOrder(const QString &shortDateFormat)
{
    QChar quote;
    for (QChar c : shortDateFormat) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        switch (c.toUpper().unicode()) {
        case u'Y':
            return TDateOrder::YMD;
        case u'M':
            return TDateOrder::MDY;
        case u'D':
            return TDateOrder::DMY;
        default:
            break;
        }
    }
    return TDateOrder::MDY;
}

// Reads dates and times from a text by moving Pos forward. A failed Date or Time may leave Pos in
// the middle of the text, so a second attempt needs a new scanner. The text and the settings are
// held by reference and must outlive it.
class TDateTimeScanner
{
public:
    TDateTimeScanner(const QString &text, const TFormatSettings &settings)
        : FText(text), FSettings(settings)
    {
    }

    qsizetype Pos = 0;

    void SkipBlanks()
    {
        while (Pos < FText.size() && FText[Pos] == u' ')
            ++Pos;
    }

    bool AtEnd()
    {
        SkipBlanks();
        return Pos == FText.size();
    }

    bool Number(int &value, int &digits)
    {
        SkipBlanks();
        const qsizetype start = Pos;
        int64_t result = 0;
        while (Pos < FText.size() && FText[Pos] >= u'0' && FText[Pos] <= u'9') {
            // Nine digits at most also keep the result within an int.
            if (Pos - start >= 9) // more than any date field holds
                return false;
            result = result * 10 + (FText[Pos].unicode() - u'0');
            ++Pos;
        }
        digits = int(Pos - start);
        value = int(result);
        return digits > 0;
    }

    bool Char(QChar c)
    {
        // A null separator in the settings means there is none, so it matches nothing.
        if (c.isNull())
            return false;
        // A blank as separator has to be handled first, because SkipBlanks would swallow it before
        // the comparison. One or more blanks then count as a single separator.
        if (c == u' ') {
            const qsizetype start = Pos;
            SkipBlanks();
            return Pos > start;
        }
        const qsizetype start = Pos;
        SkipBlanks();
        if (Pos < FText.size() && FText[Pos] == c) {
            ++Pos;
            return true;
        }
        // Going back over the skipped blanks leaves the position as it was, so the caller can try
        // something else there.
        Pos = start;
        return false;
    }

    bool Date(TDateTime &value)
    {
        int n[3] = {0, 0, 0}, digits[3] = {0, 0, 0};
        if (!Number(n[0], digits[0]))
            return false;
        int count = 1;
        // The third number is optional, but a separator without a number after it fails.
        while (count < 3 && Char(FSettings.DateSeparator)) {
            if (!Number(n[count], digits[count]))
                return false;
            ++count;
        }
        if (count < 2)
            return false;
        int year = 0, month = 0, day = 0, yearDigits = 4;
        const TDateOrder order = DateOrder(FSettings.ShortDateFormat);
        // Two numbers are a day and a month of the current year: "5/3" is 5 March when the order
        // is DMY, and 3 May otherwise, for YMD too.
        if (count == 2) {
            year = QDate::currentDate().year();
            if (order == TDateOrder::DMY) {
                day = n[0];
                month = n[1];
            } else {
                month = n[0];
                day = n[1];
            }
        } else {
            switch (order) {
            case TDateOrder::YMD:
                year = n[0], month = n[1], day = n[2], yearDigits = digits[0];
                break;
            case TDateOrder::MDY:
                month = n[0], day = n[1], year = n[2], yearDigits = digits[2];
                break;
            case TDateOrder::DMY:
                day = n[0], month = n[1], year = n[2], yearDigits = digits[2];
                break;
            }
            // The digits typed decide, not the value: "24" is expanded into the century window,
            // while "0024" remains the year 24.
            if (yearDigits <= 2)
                year = ExpandTwoDigitYear(year, FSettings.TwoDigitYearCenturyWindow);
        }
        // Ranges are not checked before this point; a day such as 31 February fails here.
        return TryEncodeDate(year, month, day, value);
    }

    bool Time(TDateTime &value)
    {
        // The designator may stand before the time or after it; the end is looked at only if none
        // was found in front.
        int marker = AmPm();
        int hour = 0, minute = 0, second = 0, millisecond = 0, digits = 0;
        if (!Number(hour, digits))
            return false;
        if (Char(FSettings.TimeSeparator)) {
            if (!Number(minute, digits))
                return false;
            if (Char(FSettings.TimeSeparator)) {
                if (!Number(second, digits))
                    return false;
                // A decimal separator after the seconds must be followed directly by a digit,
                // otherwise the whole time fails.
                if (Char(FSettings.DecimalSeparator) && !Fraction(millisecond))
                    return false;
            }
        } else if (marker < 0) {
            // An hour alone is a time only with a designator ("5 PM").
            marker = AmPm();
            if (marker < 0)
                return false;
        }
        if (marker < 0)
            marker = AmPm();
        if (marker >= 0) {
            // With a designator the hour is at most 12. 12 becomes 0 before the afternoon adds its
            // 12 hours, so "12 AM" is 00:00, "12 PM" is 12:00 and "5 PM" is 17:00.
            if (hour > 12)
                return false;
            if (hour == 12)
                hour = 0;
            if (marker == 1)
                hour += 12;
        }
        return TryEncodeTime(hour, minute, second, millisecond, value);
    }

private:
    const QString &FText;
    const TFormatSettings &FSettings;

    // The fractional seconds; digits after the third are dropped.
    bool Fraction(int &millisecond)
    {
        const qsizetype start = Pos;
        int value = 0;
        while (Pos < FText.size() && FText[Pos] >= u'0' && FText[Pos] <= u'9') {
            if (Pos - start < 3)
                value = value * 10 + (FText[Pos].unicode() - u'0');
            ++Pos;
        }
        const qsizetype digits = Pos - start;
        if (digits == 0)
            return false;
        // Missing places are filled up to milliseconds: ".5" is 500, ".05" is 50, and ".1239" is
        // 123.
        for (qsizetype d = digits; d < 3; ++d)
            value *= 10;
        millisecond = value;
        return true;
    }

    // -1 none, 0 morning, 1 afternoon.
    int AmPm()
    {
        SkipBlanks();
        // The order matters: the settings' own texts come first, and "AM" before "A", because "A"
        // would match the start of "AM" and leave the "M" unread.
        const struct { QString text; int marker; } candidates[] = {
            {FSettings.TimeAMString, 0}, {FSettings.TimePMString, 1},
            {QStringLiteral("AM"), 0},   {QStringLiteral("PM"), 1},
            {QStringLiteral("A"), 0},    {QStringLiteral("P"), 1}};
        for (const auto &candidate : candidates) {
            if (!candidate.text.isEmpty() && StartsWithText(FText, Pos, candidate.text)) {
                Pos += candidate.text.size();
                return candidate.marker;
            }
        }
        return -1;
    }

    // Into the hundred years that start the window's years before this one.
    static int ExpandTwoDigitYear(int year, int window)
    {
        // With a window of 50 in 2024 the pivot is 1974 and the base century 1900: 80 gives 1980,
        // while 24 gives 1924, which lies before the pivot and so becomes 2024. The result lies
        // between the pivot and 99 years after it.
        const int pivot = QDate::currentDate().year() - window;
        year += pivot - pivot % 100;
        if (year < pivot)
            year += 100;
        return year;
    }
};

// The whole text read as one part, a date or a time; the value stays as it is on failure.
bool ScanWhole(const QString &text, const TFormatSettings &settings,
               bool (TDateTimeScanner::*part)(TDateTime &), TDateTime &value)
{
    TDateTimeScanner scanner(text, settings);
    TDateTime result = 0;
    // AtEnd skips trailing blanks first, so these are accepted, while any other text left over
    // makes the whole read fail.
    if (!(scanner.*part)(result) || !scanner.AtEnd())
        return false;
    value = result;
    return true;
}

} // namespace

bool TryStrToDate(const QString &text, TDateTime &value, const TFormatSettings &settings)
{
    return ScanWhole(text, settings, &TDateTimeScanner::Date, value);
}

bool TryStrToTime(const QString &text, TDateTime &value, const TFormatSettings &settings)
{
    return ScanWhole(text, settings, &TDateTimeScanner::Time, value);
}

// Tries a date, then a date followed by a time, and last a time alone, which gives a value on day
// 0. Once a date has been read, a bad rest fails at once without trying the text as a time.
bool TryStrToDateTime(const QString &text, TDateTime &value, const TFormatSettings &settings)
{
    TDateTimeScanner scanner(text, settings);
    TDateTime date = 0, time = 0;
    if (scanner.Date(date)) {
        if (scanner.AtEnd()) {
            value = date;
            return true;
        }
        if (!scanner.Time(time) || !scanner.AtEnd())
            return false;
        value = CombineDateTime(date, time);
        return true;
    }
    // The text is read again from its start with a new scanner, because the failed date has
    // already moved this one: in "10:30" it has consumed the 10.
    return TryStrToTime(text, value, settings);
}

// Unlike TryStrToDate, raises EConvertError with the offending text when it is not entirely a
// date.
TDateTime StrToDate(const QString &text, const TFormatSettings &settings)
{
    TDateTime value = 0;
    if (!TryStrToDate(text, value, settings))
        throw EConvertError(InvalidTextMessage(text, "date"));
    return value;
}

TDateTime StrToTime(const QString &text, const TFormatSettings &settings)
{
    TDateTime value = 0;
    if (!TryStrToTime(text, value, settings))
        throw EConvertError(InvalidTextMessage(text, "time"));
    return value;
}

TDateTime StrToDateTime(const QString &text, const TFormatSettings &settings)
{
    TDateTime value = 0;
    if (!TryStrToDateTime(text, value, settings))
        throw EConvertError(InvalidTextMessage(text, "date and time"));
    return value;
}

} // namespace tolvane
