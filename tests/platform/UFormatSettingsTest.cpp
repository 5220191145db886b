/*
 * Checks how a locale becomes a set of format settings, and how integers, floats, booleans and
 * dates pass between text and value under such settings. The tests mostly walk tables of cases,
 * and SCOPED_TRACE names the failing row. The C and German settings have opposite meanings for
 * point and comma, so a conversion that ignored the settings it was given would fail under one of
 * them. Calls without a settings argument use the process-wide FormatSettings(), which an override
 * replaces for the length of its scope. The Try functions report bad text by their result, while
 * their plain counterparts raise EConvertError.
 */
#include "platform/UFormatSettings.h"
#include "platform/UDateTime.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

#include "LocaleSettings.h"

#include <cmath>
#include <limits>

using namespace tolvane;

TEST(FormatSettings, LocalesTranslateIntoTheFormatLanguage)
{
    const TFormatSettings &c = CSettings();
    EXPECT_EQ(c.DecimalSeparator, u'.');
    EXPECT_EQ(c.DateSeparator, u'-');
    EXPECT_EQ(c.TimeSeparator, u':');
    // The slash is a placeholder for DateSeparator, not literal text: with the '-' above, this
    // format writes 2024-03-05.
    EXPECT_EQ(c.ShortDateFormat, QStringLiteral("yyyy/mm/dd"));
    EXPECT_EQ(c.LongTimeFormat, QStringLiteral("hh:nn:ss"));
    // Both name arrays count from 0, months from January and days from Sunday, so index 2 below is
    // März and index 1 is Montag.
    EXPECT_EQ(c.ShortMonthNames[0], QStringLiteral("Jan"));
    EXPECT_EQ(c.LongDayNames[0], QStringLiteral("Sunday"));

    const TFormatSettings &de = GermanSettings();
    EXPECT_EQ(de.DecimalSeparator, u',');
    EXPECT_EQ(de.ThousandSeparator, u'.');
    EXPECT_EQ(de.ListSeparator, u';');
    EXPECT_EQ(de.DateSeparator, u'.');
    EXPECT_EQ(de.ShortDateFormat, QStringLiteral("dd/mm/yy"));
    EXPECT_EQ(de.ShortTimeFormat, QStringLiteral("hh:nn"));
    EXPECT_EQ(de.LongTimeFormat, QStringLiteral("hh:nn:ss")); // the time zone field is dropped
    EXPECT_EQ(de.LongMonthNames[2], QStringLiteral("März"));
    EXPECT_EQ(de.LongDayNames[1], QStringLiteral("Montag"));

    const TFormatSettings us = TFormatSettings::FromLocaleName(QStringLiteral("en_US"));
    EXPECT_EQ(us.ShortDateFormat, QStringLiteral("m/d/yy"));
    // Minutes are nn because m is already the month; a single h writes the hour without a leading
    // zero.
    EXPECT_EQ(us.LongTimeFormat, QStringLiteral("h:nn:ss ampm"));
}

TEST(FormatSettings, CurrencyFormatsAreTheLocales)
{
    // Spaces of any kind, other minus signs, other digits and direction marks must not hide
    // the pattern.
    const struct {
        const char *locale;
        // Null takes the expected symbol from QLocale itself, so such a row checks only that it is
        // passed on unchanged.
        const char16_t *symbol;
        int decimals, format, negativeFormat;
    } cases[] = {
        {"C", u"$", 2, 1, 5},           {"en_US", u"$", 2, 0, 0},
        {"de_DE", u"€", 2, 3, 8},       {"fr_FR", u"€", 2, 3, 15},
        {"nl_NL", u"€", 2, 2, 14},      {"ja_JP", u"￥", 0, 0, 0},
        {"sv_SE", u"kr", 2, 3, 8},      {"ar_EG", nullptr, 2, 3, 8},
        {"fa_IR", nullptr, 0, 2, 14},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        const QLocale locale(QString::fromLatin1(c.locale));
        const TFormatSettings settings = TFormatSettings::FromLocale(locale);
        EXPECT_EQ(settings.CurrencyString,
                  c.symbol ? QString::fromUtf16(c.symbol) : locale.currencySymbol());
        EXPECT_EQ(settings.CurrencyDecimals, c.decimals);
        EXPECT_EQ(settings.CurrencyFormat, c.format);
        EXPECT_EQ(settings.NegCurrFormat, c.negativeFormat);
        // The same window is expected for every row, whatever the locale.
        EXPECT_EQ(settings.TwoDigitYearCenturyWindow, 50);
    }
}

TEST(FormatSettings, OverrideReplacesAndRestoresTheProcessSettings)
{
    // The settings in force at the start depend on the environment, so the test remembers them
    // instead of assuming a separator.
    const QChar before = FormatSettings().DecimalSeparator;
    {
        TFormatSettingsOverride german(GermanSettings());
        EXPECT_EQ(FormatSettings().DecimalSeparator, u',');
        {
            // Overrides nest: the end of this scope must bring back the German settings of the
            // outer one, not those the process started with.
            TFormatSettingsOverride c(CSettings());
            EXPECT_EQ(FormatSettings().DecimalSeparator, u'.');
        }
        EXPECT_EQ(FormatSettings().DecimalSeparator, u',');
        // No settings are passed, so the comma is accepted only because the override is still in
        // force.
        EXPECT_EQ(StrToFloat(QStringLiteral("1,5")), 1.5);
    }
    EXPECT_EQ(FormatSettings().DecimalSeparator, before);
}

TEST(FormatSettings, IntegerTexts)
{
    // Hexadecimal digits may fill all 64 bits and are taken as a bit pattern, so sixteen F give
    // -1, while a seventeenth digit fails. Decimal text must fit the signed range:
    // 9223372036854775808 is one too many, yet is valid with a minus. A sign goes before the
    // prefix, and blanks are accepted only at the ends.
    const struct { const char *text; bool ok; int64_t value; } cases[] = {
        {"42", true, 42},
        {"  -42 ", true, -42},
        {"+7", true, 7},
        {"$FF", true, 255},
        {"0xff", true, 255},
        {"x1A", true, 26},
        {"-$10", true, -16},
        {"$FFFFFFFFFFFFFFFF", true, -1},
        {"-$8000000000000000", true, std::numeric_limits<int64_t>::min()},
        {"$10000000000000000", false, 0},
        {"9223372036854775807", true, std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", true, std::numeric_limits<int64_t>::min()},
        {"9223372036854775808", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"12a", false, 0},
        {"1 2", false, 0},
        {"1.5", false, 0},
        {"--1", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // No row expects -99, so finding it afterwards proves that a failed call left the output
        // alone.
        int64_t value = -99;
        EXPECT_EQ(TryStrToInt64(QString::fromUtf8(c.text), value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : -99);
    }
}

TEST(FormatSettings, Int32TextsRejectValuesBeyondTheRange)
{
    int32_t value = 0;
    EXPECT_TRUE(TryStrToInt(QStringLiteral("-2147483648"), value));
    EXPECT_EQ(value, std::numeric_limits<int32_t>::min());
    EXPECT_FALSE(TryStrToInt(QStringLiteral("2147483648"), value));
    // This one would fit 64 bits, so it must be refused for the 32-bit range and not cut down to
    // it.
    EXPECT_FALSE(TryStrToInt(QStringLiteral("9999999999"), value));
    // As a decimal, 4294967295 would be out of range; in hexadecimal it is the 32-bit pattern of
    // -1.
    EXPECT_TRUE(TryStrToInt(QStringLiteral("$FFFFFFFF"), value));
    EXPECT_EQ(value, -1);
    try {
        StrToInt(QStringLiteral("abc"));
        FAIL() << "no error";
    } catch (const EConvertError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("'abc' is not a valid integer value"));
    }
}

// The text comes from a file: a line break in it must not start a line of the log or of stderr
// that the program did not write.
TEST(FormatSettings, AnInvalidTextIsQuotedOnOneLine)
{
    // Each CR and LF becomes a visible backslash escape, so "1\r\n2" is quoted with four extra
    // characters in place of the two breaks; a tab stays as it is.
    const struct
    {
        const char *text, *message;
    } cases[] = {
        {"12\n[2024-01-01 00:00:00:000] [info]\tdone", "'12\\n[2024-01-01 00:00:00:000] [info]\tdone' is not a valid integer value"},
        {"1\r\n2", "'1\\r\\n2' is not a valid integer value"},
        {"1\r2", "'1\\r2' is not a valid integer value"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        try {
            StrToInt(QString::fromUtf8(c.text));
            // Unlike FAIL, this does not leave the test, so the remaining rows still run.
            ADD_FAILURE() << "no error";
        } catch (const EConvertError &error) {
            EXPECT_EQ(error.Message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(FormatSettings, FloatTextsFollowTheDecimalSeparator)
{
    // A point or a comma is valid only where it is the decimal separator. Digits may be missing on
    // one side of it but not on both, and an exponent needs digits. 1e999 is too large for a
    // double and is refused rather than read as infinity.
    const struct { const char *text; bool german; bool ok; double value; } cases[] = {
        {"1.5", false, true, 1.5},
        {"1,5", false, false, 0},
        {"1,5", true, true, 1.5},
        {"1.5", true, false, 0},
        {" -0.25 ", false, true, -0.25},
        {"1e3", false, true, 1000},
        {"1,5E-2", true, true, 0.015},
        {".5", false, true, 0.5},
        {"5.", false, true, 5},
        {"1.000,5", true, false, 0}, // thousand separators are not read
        {"1e", false, false, 0},
        {"1e999", false, false, 0},
        {"", false, false, 0},
        {".", false, false, 0},
        {"inf", false, false, 0},
        {"nan", false, false, 0},
    };
    for (const auto &c : cases) {
        // The same text appears under both settings with opposite results, so the trace names the
        // settings too.
        SCOPED_TRACE(std::string(c.text) + (c.german ? " de" : " C"));
        double value = -99;
        EXPECT_EQ(TryStrToFloat(QString::fromUtf8(c.text), value,
                                c.german ? GermanSettings() : CSettings()),
                  c.ok);
        EXPECT_DOUBLE_EQ(value, c.ok ? c.value : -99);
    }
}

TEST(FormatSettings, FloatToStrUsesFifteenDigitsAndTheSeparator)
{
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is stored as about
    // 0.30000000000000004 and is written as 0.3. A whole number of fifteen digits is still written
    // out, while 1e20 switches to an exponent, which has no plus sign or padding.
    const struct { double value; const char *c, *de; } cases[] = {
        {1.5, "1.5", "1,5"},
        {-0.1, "-0.1", "-0,1"},
        {100, "100", "100"},
        {1.0 / 3, "0.333333333333333", "0,333333333333333"},
        {1e20, "1E20", "1E20"},
        {1.5e-7, "1.5E-7", "1,5E-7"},
        {0.0001, "0.0001", "0,0001"},
        {123456789012345.0, "123456789012345", "123456789012345"},
        {0.1 + 0.2, "0.3", "0,3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.c);
        EXPECT_EQ(FloatToStr(c.value, CSettings()), QString::fromUtf8(c.c));
        EXPECT_EQ(FloatToStr(c.value, GermanSettings()), QString::fromUtf8(c.de));
    }
    EXPECT_EQ(FloatToStr(std::nan(""), CSettings()), QStringLiteral("NAN"));
}

TEST(FormatSettings, BooleanTexts)
{
    // Besides the two words, a number is accepted: zero is false and anything else true, read with
    // the decimal separator of the settings.
    const struct { const char *text; bool ok, value; } cases[] = {
        {"True", true, true}, {"false", true, false}, {" TRUE ", true, true},
        {"0", true, false},   {"-1", true, true},     {"2.5", true, true},
        {"yes", false, false}, {"", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        bool value = false;
        EXPECT_EQ(TryStrToBool(QString::fromUtf8(c.text), value, CSettings()), c.ok);
        // What a failed call leaves in value is not checked here.
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
    EXPECT_THROW(StrToBool(QStringLiteral("yes"), CSettings()), EConvertError);
}

TEST(FormatSettings, TranslatedFormatsWriteWhatTheLocaleWrites)
{
    // Days, months and hours chosen so that one- and two-digit fields differ.
    const QDate date(2024, 3, 5);
    // An hour past noon tells 12-hour from 24-hour formats, and minute 7 shows a lost leading
    // zero.
    const QTime time(14, 7, 9);
    for (const char *name : {"de_DE", "en_US", "es_ES", "fr_FR", "ja_JP", "pt_BR", "fi_FI"}) {
        SCOPED_TRACE(name);
        const QLocale locale(QString::fromLatin1(name));
        const TFormatSettings settings = TFormatSettings::FromLocale(locale);
        // A day number of 2024-03-05 and 14:07:09 as a day fraction, spelled out so this test
        // does not rest on the date routines.
        const double value = 45356 + (14 * 3600 + 7 * 60 + 9) / 86400.0;
        // One value serves dates and times: the whole part 45356 selects the day, and the fraction
        // 50829 / 86400, about 0.588, the time.
        EXPECT_EQ(FormatDateTime(settings.ShortDateFormat, value, settings),
                  locale.toString(date, QLocale::ShortFormat));
        // Long dates can hold literal words, such as the Spanish "de", whose letters must not be
        // taken for day fields.
        EXPECT_EQ(FormatDateTime(settings.LongDateFormat, value, settings),
                  locale.toString(date, QLocale::LongFormat));
        EXPECT_EQ(FormatDateTime(settings.ShortTimeFormat, value, settings),
                  locale.toString(time, QLocale::ShortFormat));
    }
}
