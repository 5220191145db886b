/*
 * Checks the parser that detects the format of values and columns, tells whether a named format
 * can read a value, turns a value into a date and time, and rewrites spreadsheet serials as date
 * texts. Detection yields a name from the format catalogue, and that same name is then handed to
 * the reading and rewriting calls. Month names, designators and the decimal separator come from
 * the program's format settings, so a settings override has to be in place before a parser is
 * created.
 */
#include "core/read/UDateFormatParser.h"

#include "platform/UDateTime.h"
#include "platform/UFormatSettings.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

class TDateFormatParserTest : public testing::Test
{
protected:
    // Must stay declared before FParser: members are initialised in order of declaration, so the
    // parser is created under the C locale and destroyed before the override ends.
    TFormatSettingsOverride FLocale{TFormatSettings::FromLocaleName(QStringLiteral("C.UTF-8"))};
    std::unique_ptr<TDateFormatParser> FParser = TDateFormatParser::Create();
};

} // namespace

TEST_F(TDateFormatParserTest, CatalogueStartsWithAutoDetectAndFollowsTheTable)
{
    const QStringList &catalogue = FParser->FormatCatalogue();
    // "Auto Detect" takes position 0, so entry i of the detector's table stands at i + 1 in the
    // catalogue: its last entry, 87, is found at 88.
    ASSERT_EQ(catalogue.size(), 1 + FParser->Detector().Count());
    EXPECT_EQ(catalogue.at(0), QStringLiteral("Auto Detect"));
    EXPECT_EQ(catalogue.at(1), FParser->Detector().Format(0));
    EXPECT_EQ(catalogue.last(), QStringLiteral("Excel DateTime"));
}

TEST_F(TDateFormatParserTest, ColumnFormatIsTheLastNonEmptyValues)
{
    // The spelling tells two failures apart: "Cannot Detect" means that a value was looked at and
    // fitted nothing, "CANNOT DETECT" that the sample had no value to look at. In the first case
    // the empty last cell is passed over, and "13/06/2020" decides.
    const struct { TSampleRows rows; int column; const char *expected; } cases[] = {
        {{{"x", "2020-06-05"}, {"x", "13/06/2020"}, {"x", ""}}, 1, "dd/mm/yyyy"},
        {{{"2020-06-05"}, {"no date"}}, 0, "Cannot Detect"},
        {{}, 0, "CANNOT DETECT"},
        {{{"2020-06-05"}}, 1, "CANNOT DETECT"},  // the sample lacks the column
        {{{"2020-06-05"}}, -1, "CANNOT DETECT"},
        // A short later row has an empty cell there.
        {{{"a", "2020-06-05"}, {"b"}}, 1, "yyyy-mm-dd"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(FParser->DetectColumnFormat(c.rows, c.column), QString::fromUtf8(c.expected));
    }
}

// The last value names the format; where that format fails another value of the column, the
// first format of the table that reads every value as a real date is taken.
TEST_F(TDateFormatParserTest, ColumnFormatReadsEverySampledValue)
{
    // "01/02/2020" alone would be mm/dd/yyyy, but that format finds a month 13 in "13/02/2020", so
    // the search moves on to dd/mm/yyyy; "N/A" takes no part. "12.02.28" alone is yy.mm.dd, but
    // "29.02.00" would then have day 0, so both are read as dd.mm.yy. "2020-02-30" is no real date
    // in any order and keeps the format of its shape.
    const struct { TSampleRows rows; const char *expected; } cases[] = {
        {{{"13/02/2020"}, {"01/02/2020"}}, "dd/mm/yyyy"},
        {{{"13/02/2020"}, {"N/A"}, {"01/02/2020"}}, "dd/mm/yyyy"},
        {{{"05/06/2020"}, {"01/02/2020"}}, "mm/dd/yyyy"}, // the last value's format reads all
        {{{"01/02/2020"}, {"13/02/2020"}}, "dd/mm/yyyy"},
        {{{"2020-06-05"}, {"13/06/2020"}}, "dd/mm/yyyy"}, // no format reads both
        // A format reads a value only as a real date: no day 0, no 30 February.
        {{{"29.02.00"}}, "dd.mm.yy"},
        {{{"12.02.28"}, {"29.02.00"}}, "dd.mm.yy"},
        {{{"12.02.28"}}, "yy.mm.dd"},
        {{{"2020-02-30"}}, "yyyy-mm-dd"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(FParser->DetectColumnFormat(c.rows, 0), QString::fromUtf8(c.expected));
        // The database variant agrees here because a format is found for each of these columns; it
        // differs only when detection fails.
        EXPECT_EQ(FParser->DetectColumnDBFormat(c.rows, 0), QString::fromUtf8(c.expected));
    }
    // A single value gets the same real-date test, and an hour of 13 beside a designator does not
    // prevent detection.
    EXPECT_EQ(FParser->DetectValue(QStringLiteral("29.02.00")), QStringLiteral("dd.mm.yy"));
    EXPECT_EQ(FParser->DetectValue(QStringLiteral("13:45:10 PM")), QStringLiteral("hh24:mi:ss AM"));
}

TEST_F(TDateFormatParserTest, FormatsReadRealDatesOnly)
{
    // ReadsValue answers false where StrToDateTime may raise, so formats can be tried one after
    // another. 2024 is a leap year and 2021 is not, which decides the two 29 February cases. The
    // hour part hh takes 1 to 12 and hh24 takes 0 to 23, with or without a designator, so 13:45:10
    // PM fails under hh. A fraction does not fit Excel Date, and an unknown format name reads
    // nothing.
    const struct { const char *format, *value; bool reads; } cases[] = {
        {"dd.mm.yy", "29.02.00", true},
        {"yy.mm.dd", "29.02.00", false},
        {"yyyy-mm-dd", "2021-02-29", false},
        {"yyyy-mm-dd", "2024-02-29", true},
        {"YYYY-MM-DD", " '2024-02-29' ", true}, // a database text, read as detection reads it
        {"hh24:mi:ss", "24:00:00", false},
        {"hh24:mi:ss AM", "12:30:00 am", true},
        {"hh24:mi:ss AM", "0:30:00 AM", true}, // 0 and 13 to 23 are 24-hour hours
        {"hh24:mi:ss AM", "13:30:00 PM", true},
        {"hh24:mi:ss AM", "24:30:00 PM", false},
        {"hh24:mi:ss AM", "11:30:00 XM", false},
        {"mm/dd/yy hh:mi:ss AM", "06/05/20 0:45:10 AM", false},
        {"mm/dd/yy hh:mi:ss AM", "06/05/20 13:45:10 PM", false},
        {"dd mon yyyy", "05 Sept 2020", true},
        {"dd mon yyyy", "05 Ju 2020", false},
        {"ISODate", "ISODate(\"2020-01-02T03:04:05Z\")", true},
        {"ISODate", "ISODate(\"2020-13-02T03:04:05Z\")", false},
        {"Excel Date", "43831", true},
        {"Excel Date", "43831.5", false},
        {"no such format", "2020-06-05", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.value);
        EXPECT_EQ(FParser->ReadsValue(QString::fromUtf8(c.format), QString::fromUtf8(c.value)),
                  c.reads);
    }
}

TEST_F(TDateFormatParserTest, ColumnDBFormatFallsBackToTheDefault)
{
    const QString defaultFormat = QStringLiteral("yyyy-mm-dd hh24:mi:ss");
    EXPECT_EQ(FParser->GetDefaultDBFormat(), defaultFormat);
    // Placeholders and empty cells are passed over in any case of letters, so "N/A" after a date
    // leaves the date's format standing, while "not a date" as the last value leads to the
    // default. Unlike DetectColumnFormat, the answer here is always a usable format.
    const struct { TSampleRows rows; const char *expected; } cases[] = {
        {{{"N/A"}, {""}, {"n/a"}}, "yyyy-mm-dd hh24:mi:ss"},
        {{{"2020-06-05"}, {"not a date"}}, "yyyy-mm-dd hh24:mi:ss"},
        {{{"2020-06-05"}, {"N/A"}}, "yyyy-mm-dd"},
        {{}, "yyyy-mm-dd hh24:mi:ss"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(FParser->DetectColumnDBFormat(c.rows, 0), QString::fromUtf8(c.expected));
    }
}

TEST_F(TDateFormatParserTest, DetectDBFormatGivesTheDefaultForUnknownValues)
{
    EXPECT_EQ(FParser->DetectDBFormat(QStringLiteral("13/06/2020")), QStringLiteral("dd/mm/yyyy"));
    // The caller gets the default without a sign that detection failed.
    EXPECT_EQ(FParser->DetectDBFormat(QStringLiteral("soon")), FParser->GetDefaultDBFormat());
}

TEST_F(TDateFormatParserTest, ExcelSerialsBecomeDateAndTimeTexts)
{
    // The whole part of a serial counts days from 1899-12-30 and the fraction is the share of a
    // day: in 43831.25, 43831 days lead to 2020-01-01 and 0.25 * 24 gives 06:00. With "detect per
    // record" the value itself chooses the shape, a date for a whole number and date with time for
    // a fraction; the name is accepted in any case. An empty value stays empty.
    const struct { const char *value, *format, *expected; } cases[] = {
        {"1", "Excel Date", "1899-12-31"},
        {"43831", "Excel Date", "2020-01-01"},
        {"0.5", "Excel Time", "12:00:00"},
        {"43831.25", "Excel DateTime", "2020-01-01 06:00:00"},
        {"43831.25", "detect per record", "2020-01-01 06:00:00"},
        {"43831", "Detect Per Record", "2020-01-01"},
        // The text has the shape its format names.
        {"0", "Excel Date", "1899-12-30"},
        {"0.5", "Excel DateTime", "1899-12-30 12:00:00"},
        {"43831", "Excel DateTime", "2020-01-01 00:00:00"},
        {"43831.0", "Excel Date", "2020-01-01"},
        // A serial its format cannot hold keeps all it says, for the database to refuse.
        {"43831.5", "Excel Date", "2020-01-01 12:00:00"},
        {"1.5", "Excel Time", "1899-12-31 12:00:00"},
        {"", "Excel Date", ""},
        // Not a serial: left as it is.
        {"2020-06-05", "detect per record", "2020-06-05"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FParser->NormalizeValue(QString::fromUtf8(c.value), QString::fromUtf8(c.format)),
                  QString::fromUtf8(c.expected));
    }
}

TEST(DateFormatParser, ExcelSerialsAreReadWithPointAndLocaleSeparator)
{
    const TFormatSettingsOverride locale(
        TFormatSettings::FromLocaleName(QStringLiteral("de_DE.UTF-8")));
    auto parser = TDateFormatParser::Create();
    // Under German settings the comma is the decimal separator, yet files written with a point
    // have to give the same result.
    for (const char *value : {"43831.25", "43831,25"}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(parser->NormalizeValue(QString::fromUtf8(value), QStringLiteral("Excel DateTime")),
                  QStringLiteral("2020-01-01 06:00:00"));
    }
}

TEST_F(TDateFormatParserTest, ExcelValuesThatAreNoSerialsRaise)
{
    // An explicit spreadsheet format insists on a serial, while "detect per record" passes other
    // texts through. "99999999" is a number, but its day lies far beyond the year 9999.
    for (const char *value : {"abc", "2020-06-05", "99999999"}) {
        SCOPED_TRACE(value);
        EXPECT_THROW(FParser->NormalizeValue(QString::fromUtf8(value), QStringLiteral("Excel Date")),
                     EConvertError);
    }
}

// A negative serial has no date of the spreadsheet's calendar; it would be read as a time of day.
TEST_F(TDateFormatParserTest, NegativeExcelSerialsRaise)
{
    // Excel Time is included because -0.5 has only a fraction and could most easily pass for noon.
    for (const char *format : {"Excel Date", "Excel DateTime", "Excel Time"}) {
        for (const char *value : {"-1", "-0.5", "-43831.25"}) {
            SCOPED_TRACE(testing::Message() << format << " " << value);
            EXPECT_THROW(FParser->NormalizeValue(QString::fromUtf8(value), QString::fromUtf8(format)),
                         EConvertError);
        }
    }
}

TEST_F(TDateFormatParserTest, StrToDateTimeReadsThePartsTheFormatNames)
{
    // Parts that the format does not name come from 1900-01-01 00:00, and a value that does not
    // fit, or an unknown format, gives exactly that moment without raising. Two-digit 20 becomes
    // 2020. Digits after the seconds are a decimal fraction cut to milliseconds: ".25" is 250,
    // ".5" is 500 and ".123456" is 123. A zone offset has to fit the format but does not move the
    // time, so 13:45:10+02:00 stays 13:45:10.
    const struct { const char *value, *format; int y, mo, d, h, mi, s, ms; } cases[] = {
        {"2020-06-05 13:45:10", "yyyy-mm-dd hh24:mi:ss", 2020, 6, 5, 13, 45, 10, 0},
        {"20200605", "yyyymmdd", 2020, 6, 5, 0, 0, 0, 0},
        {"05-06-20 13:45", "dd-mm-yy hh24:mi", 2020, 6, 5, 13, 45, 0, 0},
        {"2020-06-05 13:45:10.25", "yyyy-mm-dd hh24:mi:ss.ff", 2020, 6, 5, 13, 45, 10, 250},
        {"2020-06-05 13:45:10.5", "yyyy-mm-dd hh24:mi:ss.f", 2020, 6, 5, 13, 45, 10, 500},
        {"2020-06-05 13:45:10.123456", "yyyy-mm-dd hh24:mi:ss.ffffff", 2020, 6, 5, 13, 45, 10, 123},
        {"2020-06-05 13:45:10+02:00", "yyyy-mm-dd hh24:mi:ssTZR", 2020, 6, 5, 13, 45, 10, 0},
        {"06/05/20 1:45:10 PM", "mm/dd/yy hh:mi:ss AM", 2020, 6, 5, 13, 45, 10, 0},
        // The designator moves hours of 1 to 12; a 24-hour hour of 0 or 13 to 23 stays as
        // written, whatever the designator beside it says.
        {"12:30:00 PM", "hh24:mi:ss AM", 1900, 1, 1, 12, 30, 0, 0},
        {"12:30:00 AM", "hh24:mi:ss AM", 1900, 1, 1, 0, 30, 0, 0},
        {"9:05:00 PM", "hh24:mi:ss AM", 1900, 1, 1, 21, 5, 0, 0},
        {"0:30:00 AM", "hh24:mi:ss AM", 1900, 1, 1, 0, 30, 0, 0},
        {"0:30:00 PM", "hh24:mi:ss AM", 1900, 1, 1, 0, 30, 0, 0},
        {"13:45:10 PM", "hh24:mi:ss AM", 1900, 1, 1, 13, 45, 10, 0},
        {"23:45:10 AM", "hh24:mi:ss AM", 1900, 1, 1, 23, 45, 10, 0},
        {"06/05/20 12:45:10 AM", "mm/dd/yy hh:mi:ss AM", 2020, 6, 5, 0, 45, 10, 0},
        {"05 Jun 2020", "dd mon yyyy", 2020, 6, 5, 0, 0, 0, 0},
        {"05 June 2020", "dd mon yyyy", 2020, 6, 5, 0, 0, 0, 0},
        {"ISODate(\"2020-01-02T03:04:05.6Z\")", "ISODate", 2020, 1, 2, 3, 4, 5, 600},
        {"not a date", "yyyy-mm-dd", 1900, 1, 1, 0, 0, 0, 0},
        {"2020-06-05", "no such format", 1900, 1, 1, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        // The result is a floating-point day number, so the comparison allows for rounding in the
        // last digits.
        EXPECT_DOUBLE_EQ(FParser->StrToDateTime(QString::fromUtf8(c.value), QString::fromUtf8(c.format)),
                         EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms));
    }
}

// Designators and month names are the program's locale's, or English.
TEST(DateFormatParser, StrToDateTimeReadsLocalDesignatorsAndMonthNames)
{
    TFormatSettings settings = TFormatSettings::FromLocaleName(QStringLiteral("de_DE.UTF-8"));
    // Fixed designators keep the test independent of those in the system's German locale data.
    settings.TimeAMString = QStringLiteral("vorm.");
    settings.TimePMString = QStringLiteral("nachm.");
    const TFormatSettingsOverride locale(settings);
    auto parser = TDateFormatParser::Create();
    // An afternoon hour of 1 becomes 13 and a morning hour of 12 becomes 0, with the local
    // designator as with the English one. The month names cover a short form, an umlaut and a long
    // form.
    const struct { const char *value, *format; int y, mo, d, h, mi, s; } cases[] = {
        {"06/05/20 1:45:10 nachm.", "mm/dd/yy hh:mi:ss AM", 2020, 6, 5, 13, 45, 10},
        {"06/05/20 12:45:10 vorm.", "mm/dd/yy hh:mi:ss AM", 2020, 6, 5, 0, 45, 10},
        {"06/05/20 1:45:10 PM", "mm/dd/yy hh:mi:ss AM", 2020, 6, 5, 13, 45, 10},
        {"05 Okt 2020", "dd mon yyyy", 2020, 10, 5, 0, 0, 0},
        {"05 Mär 2020", "dd mon yyyy", 2020, 3, 5, 0, 0, 0},
        {"05 Dezember 2020", "dd mon yyyy", 2020, 12, 5, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_DOUBLE_EQ(parser->StrToDateTime(QString::fromUtf8(c.value), QString::fromUtf8(c.format)),
                         EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, 0));
    }
}

TEST_F(TDateFormatParserTest, StrToDateTimeRaisesForImpossibleDates)
{
    // Both values have the shape of their format but name no real moment: February 2020 ends on
    // the 29th and hours end at 23. That raises, unlike a text that does not fit the format at
    // all, so a wrong date cannot pass for 1900-01-01.
    EXPECT_THROW(FParser->StrToDateTime(QStringLiteral("2020-02-30"), QStringLiteral("yyyy-mm-dd")),
                 EConvertError);
    EXPECT_THROW(FParser->StrToDateTime(QStringLiteral("24:00:00"), QStringLiteral("hh24:mi:ss")),
                 EConvertError);
}
