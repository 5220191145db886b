/*
 * Checks the date and time functions over TDateTime, a double that counts days from 1899-12-30 and
 * holds the time of day as its fraction. The tests go from encoding and decoding parts, through
 * weekdays and QDateTime, to formatting and parsing text. The settings decide separators, names
 * and the order of day, month and year, so the same format or text is often run under the C and
 * German settings. Input that is no valid date or time raises EConvertError, or makes the Try
 * functions return false with the output unchanged.
 */
#include "platform/UDateTime.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include "LocaleSettings.h"

using namespace tolvane;

namespace {

// Settings whose time separator is "." so that a literal ":" shows.
TFormatSettings DottedTimeSettings()
{
    // A copy, because GermanSettings hands out one object shared by the tests.
    TFormatSettings settings = GermanSettings();
    settings.TimeSeparator = u'.';
    return settings;
}

// Builds expected values from calendar parts, with midnight as default. It goes through
// EncodeDateTime and so raises on impossible parts.
TDateTime Value(int y, int m, int d, int h = 0, int n = 0, int s = 0, int z = 0)
{
    return EncodeDateTime(y, m, d, h, n, s, z);
}

} // namespace

TEST(DateTime, EncodesDaysSinceDayZero)
{
    // The rows hold the zero day, its neighbours on both sides, a leap day and both ends of the
    // calendar: 0001-01-01 is -693593 and 9999-12-31 is 2958465.
    const struct { int y, m, d; double value; } cases[] = {
        {1899, 12, 30, 0},        {1899, 12, 31, 1},        {1899, 12, 29, -1},
        {1900, 1, 1, 2},          {2000, 1, 1, 36526},      {2024, 2, 29, 45351},
        {1, 1, 1, 1 - 693594.0},  {9999, 12, 31, 2958465},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << '-' << c.m << '-' << c.d);
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.value);
        int y = 0, m = 0, d = 0;
        DecodeDate(c.value, y, m, d);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(d, c.d);
    }
}

TEST(DateTime, NegativeDatesKeepTheDayAndAddTheTimeAwayFromZero)
{
    // The day is -1 and noon adds 0.5 away from zero, giving -1.5. Plain addition would give -0.5,
    // which stands for noon on the 30th.
    EXPECT_EQ(Value(1899, 12, 29, 12), -1.5);
    EXPECT_EQ(Value(1899, 12, 28, 6), -2.25);
    const TDateTimeParts parts = DecodeDateTimeParts(-1.25);
    EXPECT_EQ(parts.Year, 1899);
    EXPECT_EQ(parts.Month, 12);
    EXPECT_EQ(parts.Day, 29);
    EXPECT_EQ(parts.Hour, 6);
    // A fraction of -0.5 still belongs to day 0.
    EXPECT_EQ(DecodeDateTimeParts(-0.5).Day, 30);
    // The sign does not matter on day 0: -0.5 and 0.5 are both noon on 1899-12-30.
    EXPECT_EQ(DecodeDateTimeParts(-0.5).Hour, 12);
}

TEST(DateTime, DecodingRoundsToTheMillisecondAcrossMidnight)
{
    int h = 0, n = 0, s = 0, z = 0;
    // The time is stored as a binary fraction that may lie slightly below the true value, so
    // cutting instead of rounding could turn 999 into 998.
    DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, z);
    EXPECT_EQ(QTime(h, n, s, z), QTime(23, 59, 59, 999));
    // Half a millisecond before midnight is the next day.
    const TDateTimeParts next = DecodeDateTimeParts(Value(2024, 12, 31) + 0.99999999999);
    EXPECT_EQ(next.Year, 2025);
    EXPECT_EQ(next.Month, 1);
    EXPECT_EQ(next.Day, 1);
    EXPECT_EQ(next.Hour, 0);
    // Before day zero, rounding moves away from zero too: -1.99999999999 becomes -2, the 28th.
    // Rounding the time part alone would carry from the 29th to the 30th.
    EXPECT_EQ(DecodeDateTimeParts(-1.99999999999).Day, 28);
}

TEST(DateTime, InvalidPartsRaise)
{
    // One part is out of range in each row. 1900-02-29 fails because a century year is a leap year
    // only when 400 divides it.
    const struct { int y, m, d, h, n, s, z; } cases[] = {
        {2023, 2, 29, 0, 0, 0, 0}, {1900, 2, 29, 0, 0, 0, 0}, {2024, 13, 1, 0, 0, 0, 0},
        {2024, 0, 1, 0, 0, 0, 0},  {2024, 4, 31, 0, 0, 0, 0}, {0, 1, 1, 0, 0, 0, 0},
        {10000, 1, 1, 0, 0, 0, 0}, {2024, 1, 1, 24, 0, 0, 0}, {2024, 1, 1, 0, 60, 0, 0},
        {2024, 1, 1, 0, 0, 60, 0}, {2024, 1, 1, 0, 0, 0, 1000}, {2024, 1, 1, -1, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << '-' << c.m << '-' << c.d << ' ' << c.h << ':'
                                        << c.n << ':' << c.s << '.' << c.z);
        // The value 7 is a marker that must still be there after the failed call.
        TDateTime value = 7;
        EXPECT_FALSE(TryEncodeDateTime(c.y, c.m, c.d, c.h, c.n, c.s, c.z, value));
        EXPECT_EQ(value, 7);
        EXPECT_THROW(EncodeDateTime(c.y, c.m, c.d, c.h, c.n, c.s, c.z), EConvertError);
    }
    try {
        EncodeDate(2023, 2, 29);
        FAIL() << "no error";
    } catch (const EConvertError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Invalid argument to date encode"));
    }
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(2100));
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(2023, 2), 28);
}

TEST(DateTime, ValuesOutsideTheCalendarRaiseWhenDecoded)
{
    // The valid days run from -693593 to 2958465, so 2958466 is one day too late. 1e300 does not
    // fit any integer type and NaN fails every range comparison, so both have to be caught before
    // a conversion to integer.
    for (double value : {-693595.0, 2958466.0, 1e300, std::nan("")}) {
        SCOPED_TRACE(value);
        EXPECT_THROW(DecodeDateTimeParts(value), EConvertError);
        EXPECT_THROW(FormatDateTime(QStringLiteral("c"), value, CSettings()), EConvertError);
    }
}

TEST(DateTime, DayOfWeekStartsOnSunday)
{
    // The numbers run from 1 for Sunday to 7 for Saturday, and day zero gives the 7.
    EXPECT_EQ(DayOfWeek(Value(1899, 12, 30)), 7); // a Saturday
    EXPECT_EQ(DayOfWeek(Value(2024, 3, 3)), 1);
    // A day far below zero checks the remainder: -693593 modulo 7 is -5 in C++, and five days
    // before Saturday is Monday.
    EXPECT_EQ(DayOfWeek(Value(1, 1, 1)), 2); // a Monday
}

TEST(DateTime, ConvertsToAndFromQDateTime)
{
    const QDateTime qt(QDate(2024, 3, 5), QTime(14, 7, 9, 123), Qt::LocalTime);
    const TDateTime value = QDateTimeToDateTime(qt);
    // The clock reading is carried over as it stands, without a shift to UTC.
    EXPECT_DOUBLE_EQ(value, Value(2024, 3, 5, 14, 7, 9, 123));
    EXPECT_EQ(DateTimeToQDateTime(value), qt);
    // A default QDateTime is invalid and raises instead of turning into day zero.
    EXPECT_THROW(QDateTimeToDateTime(QDateTime()), EConvertError);
    EXPECT_EQ(Date(), std::trunc(Date()));
}

TEST(DateTime, FormatsWithTheFormatLanguage)
{
    // The single-digit month, day, minute and second make padding visible, and 45 ms tells z from
    // zzz. The other value has hour 0, which the twelve-hour clock must show as 12.
    const TDateTime afternoon = Value(2024, 3, 5, 14, 7, 9, 45);
    const TDateTime morning = Value(2024, 12, 25, 0, 5, 0, 0);
    // The slash stands for the date separator of the settings, so d/m/yy gives 5-3-24 under C and
    // 5.3.24 under German. Quoted text is copied without its quotes, and characters without a
    // meaning, as in Q#, are copied as they are. The c format leaves the time out at exact
    // midnight, and an empty format acts like c.
    const struct { const char *format; TDateTime value; const char *c, *de; } cases[] = {
        {"yyyy-mm-dd hh:nn:ss", afternoon, "2024-03-05 14:07:09", "2024-03-05 14:07:09"},
        {"h:nn am/pm", afternoon, "2:07 pm", "2:07 pm"},
        {"h:nn AM/PM", morning, "12:05 AM", "12:05 AM"},
        {"hh:nn a/p", afternoon, "02:07 p", "02:07 p"},
        {"h ampm", morning, "12 AM", "12 AM"},
        {"h:mm", afternoon, "14:07", "14:07"}, // m after h is the minute
        {"d/m/yy", afternoon, "5-3-24", "5.3.24"},
        {"dd mmm yyyy", afternoon, "05 Mar 2024", "05 März 2024"},
        {"dddd, d. mmmm", afternoon, "Tuesday, 5. March", "Dienstag, 5. März"},
        {"ddd", afternoon, "Tue", "Di."},
        {"aaaa", afternoon, "Tuesday", "Dienstag"},
        {"s.z s.zzz", afternoon, "9.45 9.045", "9.45 9.045"},
        {"'yyyy' \"mm\" yyyy", afternoon, "yyyy mm 2024", "yyyy mm 2024"},
        {"c", afternoon, "2024-03-05 14:07:09", "05.03.24 14:07:09"},
        {"c", Value(2024, 3, 5), "2024-03-05", "05.03.24"},
        {"ddddd", afternoon, "2024-03-05", "05.03.24"},
        {"t", afternoon, "14:07:09", "14:07"},
        {"tt", afternoon, "14:07:09", "14:07:09"},
        {"", afternoon, "2024-03-05 14:07:09", "05.03.24 14:07:09"},
        {"y", Value(2005, 1, 1), "05", "05"},
        {"yyyy", Value(999, 1, 1), "0999", "0999"},
        {"Q#", afternoon, "Q#", "Q#"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), c.value, CSettings()),
                  QString::fromUtf8(c.c));
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), c.value, GermanSettings()),
                  QString::fromUtf8(c.de));
    }
}

// Era years and names come from the locale's alternative calendar; a locale without one counts
// Gregorian years and has no era name.
TEST(DateTime, EraSpecifiersFollowTheLocalesAlternativeCalendar)
{
    const TDateTime reiwa6 = Value(2024, 3, 5);
    // Eras change on a day, not at New Year: 1989-01-07 is still year 64 of the old era and the
    // next day is year 1 of the new one. In the zh_TW row the year is 113, so e and ee show its
    // last two digits and eee pads it to 0113.
    const struct { const char *locale, *format; TDateTime value; const char *expected; } cases[] = {
        {"C", "gg yyyy|e ee eee", reiwa6, " 2024|24 24 2024"},
        {"C", "g|e ee", Value(2005, 1, 1), "|5 05"},
        {"de_DE", "GG|E EE EEE", reiwa6, "|24 24 2024"},
        {"ja_JP", "gg|g|e ee eee|yyyy", reiwa6, "令和|令|6 06 0006|2024"},
        {"ja_JP", "gge", Value(1989, 1, 7), "昭和64"},
        {"ja_JP", "gge", Value(1989, 1, 8), "平成1"},
        {"zh_TW", "gg|g|e ee eee", reiwa6, "民國|民國|13 13 0113"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.locale << ' ' << c.format);
        const TFormatSettings settings =
            TFormatSettings::FromLocaleName(QString::fromLatin1(c.locale));
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), c.value, settings),
                  QString::fromUtf8(c.expected));
    }
}

TEST(DateTime, TheLogPatternTakesTheTimeSeparatorOfItsSettings)
{
    const TDateTime value = Value(2024, 3, 5, 4, 7, 9, 5);
    const QString logFormat = QStringLiteral("yyyy-mm-dd hh:nn:ss:zzz");
    TFormatSettings logSettings = DottedTimeSettings();
    // A colon in a format is a placeholder for the time separator, so a log that needs real colons
    // has to set them in its settings. The hyphens are plain text and stay, even though the German
    // date separator is a point.
    logSettings.TimeSeparator = u':';
    EXPECT_EQ(FormatDateTime(logFormat, value, logSettings),
              QStringLiteral("2024-03-05 04:07:09:005"));
    EXPECT_EQ(FormatDateTime(logFormat, value, DottedTimeSettings()),
              QStringLiteral("2024-03-05 04.07.09.005"));
}

TEST(DateTime, NestedFormatsStopAfterTwoLevels)
{
    TFormatSettings settings = CSettings();
    // The format expands to itself and would never end without a limit. Two levels each write
    // their brackets, and the innermost ddddd yields nothing, which leaves [[]].
    settings.ShortDateFormat = QStringLiteral("[ddddd]"); // refers to itself
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd"), 0, settings), QStringLiteral("[[]]"));
}

TEST(DateTime, ParsesDatesInTheOrderOfTheShortDateFormat)
{
    const TDateTime march5 = Value(2024, 3, 5);
    // Order and separator both come from the settings, so 05.03.2024 is good under German and
    // fails under C. Missing padding and outer blanks are accepted, but leftover text, a missing
    // part or a number too large for a year is not.
    const struct { const char *text; bool german; bool ok; TDateTime value; } cases[] = {
        {"2024-03-05", false, true, march5},
        {" 2024-3-5 ", false, true, march5},
        {"05.03.2024", true, true, march5},
        {"5.3.24", true, true, march5},
        {"05.03.1999", true, true, Value(1999, 3, 5)},
        {"31.04.2024", true, false, 0},
        {"2024-02-30", false, false, 0},
        {"05.03.2024", false, false, 0},
        {"2024/03/05", false, false, 0},
        {"2024-03-05x", false, false, 0},
        {"", false, false, 0},
        {"2024-03-", false, false, 0},
        {"99999999999-1-1", false, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.german ? " de" : " C"));
        TDateTime value = -7;
        EXPECT_EQ(TryStrToDate(QString::fromUtf8(c.text), value,
                               c.german ? GermanSettings() : CSettings()),
                  c.ok);
        EXPECT_EQ(value, c.ok ? c.value : -7);
    }
    // A two-digit year lies in the hundred years the settings' window opens.
    const int thisYear = QDate::currentDate().year();
    // A window of 50 in the year 2030 would cover 1980 to 2079, so 99 means 1999 and 49 means
    // 2049. The bounds are computed from the current year to keep the test valid over time.
    for (const int window : {0, 50, 99}) {
        SCOPED_TRACE(window);
        TFormatSettings german = GermanSettings();
        german.TwoDigitYearCenturyWindow = window;
        for (const int twoDigits : {0, 49, 99}) {
            // Padded to two digits, so that 0 is written as 00.
            const QString text = QStringLiteral("1.1.%1").arg(twoDigits, 2, 10, QChar(u'0'));
            const TDateTime value = StrToDate(text, german);
            // The year is worked out with QDate, so an error in DecodeDate cannot hide one in the
            // parser. The value is a whole day, and the cast loses nothing.
            const int year = QDate(1899, 12, 30).addDays(qint64(value)).year();
            EXPECT_EQ(year % 100, twoDigits);
            EXPECT_GE(year, thisYear - window);
            EXPECT_LT(year, thisYear - window + 100);
        }
    }
    TFormatSettings us = TFormatSettings::FromLocaleName(QStringLiteral("en_US"));
    EXPECT_EQ(StrToDate(QStringLiteral("3/5/2024"), us), march5);
    // With the month first, 13 is no month; the parser must fail and not swap day and month.
    EXPECT_THROW(StrToDate(QStringLiteral("13/5/2024"), us), EConvertError);
}

TEST(DateTime, ParsesTimesWithFractionsAndDesignators)
{
    // The part after the point is a decimal fraction of a second: .5 is 500 ms, and .123456 keeps
    // 123 ms. With a designator, 12 am is hour 0, 12 PM is hour 12 and 13 is refused. A lone
    // number is a time only with a designator: 5 p works and 14 does not.
    const struct { const char *text; bool ok; int h, n, s, z; } cases[] = {
        {"14:07", true, 14, 7, 0, 0},
        {"14:07:09", true, 14, 7, 9, 0},
        {"14:07:09.5", true, 14, 7, 9, 500},
        {"14:07:09.123456", true, 14, 7, 9, 123},
        {"2:07 PM", true, 14, 7, 0, 0},
        {"12:30 am", true, 0, 30, 0, 0},
        {"12:30 PM", true, 12, 30, 0, 0},
        {"PM 2:07", true, 14, 7, 0, 0},
        {"5 p", true, 17, 0, 0, 0},
        {"13:00 PM", false, 0, 0, 0, 0},
        {"14", false, 0, 0, 0, 0},
        {"24:00", false, 0, 0, 0, 0},
        {"14:60", false, 0, 0, 0, 0},
        {"14:07:09.", false, 0, 0, 0, 0},
        {"14:07 xyz", false, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TDateTime value = -7;
        EXPECT_EQ(TryStrToTime(QString::fromUtf8(c.text), value, CSettings()), c.ok);
        EXPECT_EQ(value, c.ok ? EncodeTime(c.h, c.n, c.s, c.z) : -7);
    }
    // The fraction follows the decimal separator of the settings, a comma in German.
    EXPECT_EQ(StrToTime(QStringLiteral("14:07:09,5"), GermanSettings()),
              EncodeTime(14, 7, 9, 500));
}

TEST(DateTime, ParsesDateTimesAndRoundTripsTheirText)
{
    EXPECT_EQ(StrToDateTime(QStringLiteral("2024-03-05 14:07:09"), CSettings()),
              Value(2024, 3, 5, 14, 7, 9));
    EXPECT_EQ(StrToDateTime(QStringLiteral("2024-03-05"), CSettings()), Value(2024, 3, 5));
    // A time alone lands on day zero, so the result equals the bare fraction of EncodeTime.
    EXPECT_EQ(StrToDateTime(QStringLiteral("14:07"), CSettings()), EncodeTime(14, 7, 0, 0));
    // The parsed time must be added away from zero for a day before day zero, giving -1.5 as when
    // encoding.
    EXPECT_EQ(StrToDateTime(QStringLiteral("1899-12-29 12:00"), CSettings()), -1.5);
    EXPECT_THROW(StrToDateTime(QStringLiteral("2024-03-05 25:00"), CSettings()), EConvertError);
    for (const TFormatSettings *settings : {&CSettings(), &GermanSettings()}) {
        const TDateTime value = Value(2024, 3, 5, 14, 7, 9);
        // The comparison is exact, so reading the text back must rebuild the very same double and
        // not just a close one.
        EXPECT_EQ(StrToDateTime(DateTimeToStr(value, *settings), *settings), value);
    }
}
