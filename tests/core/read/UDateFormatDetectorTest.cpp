/*
 * Checks how a text value is matched to the name of a date format, and how local month names and
 * day-half designators are turned into English ones or numbers. The detector walks an ordered
 * table of expressions and answers with the first entry that fits, so the order of the table
 * settles ambiguous values. The translator depends on the program's format settings: its tests
 * install a settings override first and create the translator after it, and the override stays in
 * force until the translator is gone.
 */
#include "core/read/UDateFormatDetector.h"

#include "platform/UFormatSettings.h"

#include <gtest/gtest.h>

using namespace tolvane;

// Guards the order of the table as much as its expressions: moving an entry can change the answer
// for values that fit more than one format.
TEST(DateFormatDetector, FirstMatchingEntryNamesTheFormat)
{
    // "05/06/2020" fits both day and month orders and gets the month-first one, while "13/06/2020"
    // can only be day first. Blanks and closed pairs of quotes around a value are dropped, even
    // one pair inside another. Digit runs are told apart by length: eight are yyyymmdd, six are
    // yyyymm, and up to five are a spreadsheet serial, so "123456.5" with six digits before the
    // point fits nothing. "30200605" has eight digits but is refused for its year.
    const struct { const char *value, *format; } cases[] = {
        {"2020-06-05 13:45:10", "yyyy-mm-dd hh24:mi:ss"},
        {"2020-06-05T13:45:10.123Z", "yyyy-mm-ddThh24:mi:ss.fffZ"},
        {"2020-06-05t13:45:10z", "yyyy-mm-ddThh24:mi:ssZ"}, // compared in upper case
        {"2020-06-05", "yyyy-mm-dd"},
        // Month first unless the first number cannot be a month.
        {"13/06/2020", "dd/mm/yyyy"},
        {"06/13/2020", "mm/dd/yyyy"},
        {"05/06/2020", "mm/dd/yyyy"},
        {"  '12-JAN-20'  ", "dd-mon-yy"},
        {"12 jan 2020", "dd mon yyyy"},
        {"\"2020-06-05\"", "yyyy-mm-dd"},
        {"\"'2020-06-05'\"", "yyyy-mm-dd"},
        {"'2020-06-05", "Cannot Detect"}, // an unclosed quote stays
        {"20200605", "yyyymmdd"},
        {"30200605", "Cannot Detect"},
        {"202006", "yyyymm"},
        {"43831", "Excel Date"},
        {"43831.5", "Excel DateTime"},
        {"0.25", "Excel Time"},
        {"123456.5", "Cannot Detect"},
        {"", "Cannot Detect"},
        {"   ", "Cannot Detect"},
        {"hello", "Cannot Detect"},
        {"12:30:45 PM", "hh24:mi:ss AM"},
        {"Jun 5 2020 1:45PM", "mon dd yyyy hh:miAM"},
        {"05/Jun/2020:13:45:10 +0200", "dd/mon/yyyy:hh24:mi:ss TZR"},
        {"2020-06-05 13:45:10.1234567 +02:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR"},
        {"2020-06-05 13:45:10+02:00", "yyyy-mm-dd hh24:mi:ssTZR"},
        {"2020-06-05 13:45:10 UTC", "yyyy-mm-dd hh24:mi:ss UTC"},
        {"Tue, 05 May 2020", "dy, dd mon yyyy"},
        {"Tue May 05 2020 10:00:00 GMT+0200", "dy mon dd yyyy hh24:mi:ss GMTTZR"},
        {"ISODate(\"2020-01-02T03:04:05.678Z\")", "ISODate"},
        {"5.6.2020.", "dd.mm.yyyy."},
        {"2020-06-05-13.45.10.123456", "yyyy-mm-dd-hh24.mi.ss.ffffff"},
        // Day, month and two-digit year, as the name says; a year past 31 shows the order.
        {"05-06-45 13:45", "dd-mm-yy hh24:mi"},
    };
    const TDateFormatDetector detector;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(detector.Detect(QString::fromUtf8(c.value)), QString::fromUtf8(c.format));
    }
}

// Values come from user files. Near-misses a megabyte long, shaped to make the expressions try
// every split, are turned down without endless backtracking.
TEST(DateFormatDetector, LongValuesFitNoFormat)
{
    // 1 << 20 is 1048576 characters, long enough that a cost growing with the square of the length
    // would stall the test.
    const qsizetype n = 1 << 20;
    // Several of these end in a character that breaks the match only after the long run, the point
    // where an expression would go back and try other splits.
    const QString cases[] = {
        QString(n, u'1'),
        QStringLiteral("1/") + QString(n, u'/'),
        QStringLiteral("12 ") + QString(n, u'A') + QStringLiteral(" 2020x"),
        QStringLiteral("TUE, 05 ") + QString(n, u'A') + QStringLiteral(" 2020 13:45:10 +"),
        QStringLiteral("2020-06-05 13:45:10") + QString(n, u'\t') + u'x',
        QStringLiteral("0.") + QString(n, u'5') + u'x',
    };
    const TDateFormatDetector detector;
    for (const QString &value : cases) {
        // Only the start of the value goes into the trace, or a failure would print a megabyte of
        // text.
        SCOPED_TRACE(value.left(20).toStdString());
        EXPECT_EQ(detector.Detect(value), QStringLiteral("Cannot Detect"));
    }
}

TEST(DateFormatDetector, TableHoldsEveryEntryInOrder)
{
    const TDateFormatDetector detector;
    // An added or removed entry changes the count, and the checks at both ends notice a shift.
    // Index 87 is the last of the 88 entries. The anchors in entry 86 make the whole value count,
    // so five digits inside a longer text are no serial.
    ASSERT_EQ(detector.Count(), 88);
    EXPECT_EQ(detector.Format(0), QStringLiteral("dd/mon/yyyy:hh24:mi:ss TZR"));
    EXPECT_EQ(detector.Format(87), QStringLiteral("Excel DateTime"));
    EXPECT_EQ(detector.Expression(86), QStringLiteral(R"(^(\d{1,5})$)"));
}

namespace {

// Starts from the C locale so that nothing but the two designators differs between tests.
TFormatSettings SettingsWithDesignators(const QString &am, const QString &pm)
{
    TFormatSettings settings = TFormatSettings::FromLocaleName(QStringLiteral("C.UTF-8"));
    settings.TimeAMString = am;
    settings.TimePMString = pm;
    return settings;
}

} // namespace

TEST(DateLocaleTranslator, TranslatesLocalDesignatorsOnce)
{
    const TFormatSettingsOverride locale(
        SettingsWithDesignators(QStringLiteral("vorm."), QStringLiteral("nachm.")));
    const TDateLocaleTranslator translator;
    EXPECT_TRUE(translator.HasLocalAmPm(QStringLiteral("01:45 nachm.")));
    // The search for a local designator respects case, unlike ReadMeridian, which accepts "NACHM."
    // under the same settings.
    EXPECT_FALSE(translator.HasLocalAmPm(QStringLiteral("01:45 NACHM.")));
    EXPECT_EQ(translator.TranslateAmPm(QStringLiteral("01:45 nachm.")), QStringLiteral("01:45 PM"));
    // Only the first occurrence is replaced; the second "vorm." stays as it was.
    EXPECT_EQ(translator.TranslateAmPm(QStringLiteral("vorm. 01:45 vorm.")),
              QStringLiteral("AM 01:45 vorm."));
}

TEST(DateLocaleTranslator, LocaleWithoutDesignatorsFindsNone)
{
    // An empty text is contained in every string, so without a special case these settings would
    // report a designator in any value.
    const TFormatSettingsOverride locale(SettingsWithDesignators(QString(), QString()));
    const TDateLocaleTranslator translator;
    EXPECT_FALSE(translator.HasLocalAmPm(QStringLiteral("01:45")));
    EXPECT_EQ(translator.TranslateAmPm(QStringLiteral("01:45")), QStringLiteral("01:45"));
}

TEST(DateLocaleTranslator, MonthNamesOfTheLocaleBecomeNumbers)
{
    for (const char *localeName : {"C.UTF-8", "de_DE.UTF-8"}) {
        SCOPED_TRACE(localeName);
        const TFormatSettings settings =
            TFormatSettings::FromLocaleName(QString::fromUtf8(localeName));
        const TFormatSettingsOverride locale(settings);
        const TDateLocaleTranslator translator;
        // The array is 0-based, so index 5 is June. Taking the name from the settings keeps the
        // test independent of how the system's locale data spells it.
        const QString june = settings.ShortMonthNames[5];
        const QString value = QStringLiteral("5 ") + june + QStringLiteral(" 2020");
        EXPECT_TRUE(translator.HasLocalMonthName(value));
        // Translating gives the lower-case English short name, while converting gives the number
        // without a leading zero; the rest of the value is left untouched in both.
        EXPECT_EQ(translator.TranslateMonthNames(value), QStringLiteral("5 jun 2020"));
        EXPECT_EQ(translator.MonthNameToNumber(value), QStringLiteral("5 6 2020"));
        EXPECT_FALSE(translator.HasLocalMonthName(QStringLiteral("5 6 2020")));
    }
}

TEST(DateLocaleTranslator, EnglishNamesBecomeNumbersInAnyCase)
{
    // German settings show that English names are read beside the local ones: "DEC" is not the
    // German "Dez".
    const TFormatSettingsOverride locale(
        TFormatSettings::FromLocaleName(QStringLiteral("de_DE.UTF-8")));
    const TDateLocaleTranslator translator;
    EXPECT_EQ(translator.MonthNameToNumber(QStringLiteral("DEC")), QStringLiteral("12"));
    EXPECT_EQ(translator.MonthNameToNumber(QStringLiteral("Jan")), QStringLiteral("1"));
}

TEST(DateLocaleTranslator, MonthNamesOfEveryFormBecomeNumbers)
{
    // A month of 0 means that the text is no month name. Short and long forms count in any case,
    // with or without a closing point, and English names work under German settings, but "Okt"
    // means nothing under the C locale. "Ju" could begin June or July and is refused, and "Juno"
    // shows that a known beginning is not enough.
    const struct { const char *locale, *name; int month; } cases[] = {
        {"de_DE.UTF-8", "Okt", 10},   {"de_DE.UTF-8", "Okt.", 10},  {"de_DE.UTF-8", "OKTOBER", 10},
        {"de_DE.UTF-8", "Mär", 3},    {"de_DE.UTF-8", "märz", 3},   {"de_DE.UTF-8", "Dez", 12},
        {"de_DE.UTF-8", "Sept.", 9},  {"de_DE.UTF-8", "Mai", 5},    {"de_DE.UTF-8", "May", 5},
        {"de_DE.UTF-8", "January", 1}, {"de_DE.UTF-8", "Jun", 6},   {"de_DE.UTF-8", "Juli", 7},
        {"C.UTF-8", "Okt", 0},        {"C.UTF-8", "Sept", 9},       {"C.UTF-8", "jan", 1},
        {"C.UTF-8", "DECEMBER", 12},  {"C.UTF-8", "Ju", 0},         {"C.UTF-8", "Juno", 0},
        {"C.UTF-8", "", 0},           {"C.UTF-8", ".", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.locale << " " << c.name);
        const TFormatSettingsOverride locale(
            TFormatSettings::FromLocaleName(QString::fromUtf8(c.locale)));
        const TDateLocaleTranslator translator;
        EXPECT_EQ(translator.MonthNumber(QString::fromUtf8(c.name)), c.month);
    }
}

TEST(DateLocaleTranslator, DesignatorsAreTheLocalesOrEnglish)
{
    const TFormatSettingsOverride locale(
        SettingsWithDesignators(QStringLiteral("vorm."), QStringLiteral("nachm.")));
    const TDateLocaleTranslator translator;
    // The local designator needs its point, so "nachm" is refused, while the English ones are read
    // with points or without.
    const struct { const char *text; bool designator, afternoon; } cases[] = {
        {"NACHM.", true, true}, {"vorm.", true, false}, {"pm", true, true}, {"A.M.", true, false},
        {"XM", false, false},   {"", false, false},     {"nachm", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Starts with the opposite of the expected answer, so the check below passes only if
        // ReadMeridian really wrote the flag.
        bool afternoon = !c.afternoon;
        EXPECT_EQ(translator.ReadMeridian(QString::fromUtf8(c.text), afternoon), c.designator);
        // For a text that is no designator the test asks nothing of the flag; only the returned
        // false counts.
        if (c.designator) {
            EXPECT_EQ(afternoon, c.afternoon);
        }
    }
}
