#include "core/read/UDB2DateFormatParser.h"

#include "core/base/URttiUtil.h"
#include "platform/UFormatSettings.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

class TDB2DateFormatParserTest : public testing::Test
{
protected:
    TFormatSettingsOverride FLocale{TFormatSettings::FromLocaleName(QStringLiteral("C.UTF-8"))};
    std::unique_ptr<TDB2DateFormatParser> FParser = TDB2DateFormatParser::Create();
};

} // namespace

TEST_F(TDB2DateFormatParserTest, FormatsTranslateToDB2Texts)
{
    const struct { const char *format, *expected; } cases[] = {
        {"yyyy-mm-dd hh24:mi:ss.ffffff", "YYYY-MM-DD HH24:MI:SS.FF6"},
        {"hh24:mi:ss.f", "HH24:MI:SS.FF1"},
        {"ss.fffffffff", "SS.FF9"},
        {"ss.ffffffffffff", "SS.FF12"},
        {"ss.fffffffffffff", "SS.FF12FF1"}, // past twelve digits
        {"yyyy-mm-dd", "YYYY-MM-DD"},
        {"yyyy-mm-ddThh24:mi:ss", "YYYY-MM-DDTHH24:MI:SS"},
        {"Excel Date", "EXCEL DATE"},
        {"ISODate", "ISODATE"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FParser->ToDBFormat(QString::fromUtf8(c.format)), QString::fromUtf8(c.expected));
    }
}

TEST_F(TDB2DateFormatParserTest, SqlFormatsDropZonesAndTheIsoSeparator)
{
    const struct { const char *format, *expected; } cases[] = {
        {"ISODate", "YYYY-MM-DD HH24:MI:SS.FF3"},
        {"ISODATE", "YYYY-MM-DD HH24:MI:SS.FF3"},
        {"Excel Date", "YYYY-MM-DD"},
        {"EXCEL DATE", "YYYY-MM-DD"},
        {"Excel DateTime", "YYYY-MM-DD HH24:MI:SS"},
        {"Excel Time", "HH24:MI:SS"},
        {"yyyy-mm-ddThh24:mi:ss.fffZ", "YYYY-MM-DD HH24:MI:SS.FF3"},
        {"YYYY-MM-DDTHH24:MI:SS", "YYYY-MM-DD HH24:MI:SS"},
        {"yyyy-mm-dd hh24:mi:ss.ffffffTZR", "YYYY-MM-DD HH24:MI:SS.FF6"},
        {"dd/mon/yyyy:hh24:mi:ss TZR", "DD/MON/YYYY:HH24:MI:SS"},
        {"yyyy-mm-dd hh24:mi:ss", "YYYY-MM-DD HH24:MI:SS"},
        // Letters that only look like the separator stay.
        {"yyyy-mm-dd hh24:mi:ss UTC", "YYYY-MM-DD HH24:MI:SS UTC"},
        {"dy mon dd yyyy hh24:mi:ss GMTTZR", "DY MON DD YYYY HH24:MI:SS GMT"},
        {"dy, dd mon yyyy", "DY, DD MON YYYY"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FParser->GetSqlDateFormat(QString::fromUtf8(c.format), ftTimeStamp),
                  QString::fromUtf8(c.expected));
    }
}

TEST_F(TDB2DateFormatParserTest, CatalogueListsDB2Texts)
{
    const QStringList &catalogue = FParser->FormatCatalogue();
    EXPECT_EQ(catalogue.at(0), QStringLiteral("Auto Detect"));
    EXPECT_TRUE(catalogue.contains(QStringLiteral("YYYY-MM-DD HH24:MI:SS.FF3")));
    EXPECT_TRUE(catalogue.contains(QStringLiteral("EXCEL DATE")));
    EXPECT_FALSE(catalogue.contains(QStringLiteral("yyyy-mm-dd")));
    EXPECT_EQ(FParser->GetDefaultDBFormat(), QStringLiteral("YYYY-MM-DD HH24:MI:SS"));
}

TEST_F(TDB2DateFormatParserTest, ValuesAreCleanedLikeTheirFormats)
{
    const struct { const char *value, *format, *expected; } cases[] = {
        // ISO dates and their wrapper.
        {"ISODate(\"2020-01-02T03:04:05.678Z\")", "ISODATE", "2020-01-02 03:04:05.678"},
        {"ISODate(\"2020-01-02T03:04:05.678Z\")", "detect per record", "2020-01-02 03:04:05.678"},
        {"ISODate(\"2020-01-02T03:04:05.678+01:00\")", "ISODATE", "2020-01-02 03:04:05.678"},
        {"ISODate(\"2020-01-02T03:04:05.678\")", "ISODATE", "2020-01-02 03:04:05.678"},
        {"2020-06-05T13:45:10Z", "YYYY-MM-DDTHH24:MI:SSZ", "2020-06-05 13:45:10"},
        {"2020-06-05T13:45:10.123Z", "detect per record", "2020-06-05 13:45:10.123"},
        {"2020-06-05t13:45:10.123z", "detect per record", "2020-06-05 13:45:10.123"},
        {"2020-06-05t13:45:10z", "YYYY-MM-DDTHH24:MI:SSZ", "2020-06-05 13:45:10"},
        // Time zones.
        {"2020-06-05 13:45:10.123456+02:00", "YYYY-MM-DD HH24:MI:SS.FF6TZR",
         "2020-06-05 13:45:10.123456"},
        {"05/JUN/2020:13:45:10 +0200", "DD/MON/YYYY:HH24:MI:SS TZR", "05/JUN/2020:13:45:10"},
        {"2020-06-05T13:45:10-07:00", "detect per record", "2020-06-05 13:45:10"},
        {"TUE MAY 05 2020 10:00:00 GMT+0200", "detect per record", "TUE MAY 05 2020 10:00:00"},
        // Quotes and blanks that detection looks past.
        {"  '12-OCT-20'  ", "detect per record", "12-OCT-20"},
        {"\"2020-06-05T13:45:10Z\"", "YYYY-MM-DDTHH24:MI:SSZ", "2020-06-05 13:45:10"},
        // Letters stay where no separator is meant.
        {"12-OCT-20", "DD-MON-YY", "12-OCT-20"},
        {"TUE, 05 MAY 2020", "detect per record", "TUE, 05 MAY 2020"},
        {"2020-06-05 13:45:10 UTC", "detect per record", "2020-06-05 13:45:10 UTC"},
        // Plain formats and spreadsheet serials.
        {"2020-06-05 13:45:10", "YYYY-MM-DD HH24:MI:SS", "2020-06-05 13:45:10"},
        {"43831", "EXCEL DATE", "2020-01-01"},
        {"43831.5", "detect per record", "2020-01-01 12:00:00"},
        {"", "YYYY-MM-DD", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FParser->NormalizeValue(QString::fromUtf8(c.value), QString::fromUtf8(c.format)),
                  QString::fromUtf8(c.expected));
    }
}

// The clean-ups search values from user files; a megabyte of blanks and digits, each a place
// where an offset or the ISO separator might start, is passed over in one sweep.
TEST_F(TDB2DateFormatParserTest, LongValuesAreCleanedWithoutBacktracking)
{
    const qsizetype n = 1 << 20;
    QString spaced;
    for (qsizetype i = 0; i < n / 2; ++i)
        spaced += QStringLiteral("1 ");
    const struct { QString value; const char *format; } cases[] = {
        {QString(n, u'1') + QStringLiteral("T:"), "YYYY-MM-DD HH24:MI:SSTZR"},
        {spaced + QStringLiteral("x"), "YYYY-MM-DD HH24:MI:SS TZR"},
        {QString(n, u'+') + QStringLiteral("x"), "detect per record"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FParser->NormalizeValue(c.value, QString::fromUtf8(c.format)), c.value);
    }
}

TEST(DB2DateFormatParser, LocalDesignatorsAndMonthNamesBecomeEnglish)
{
    TFormatSettings settings = TFormatSettings::FromLocaleName(QStringLiteral("de_DE.UTF-8"));
    settings.TimeAMString = QStringLiteral("vorm.");
    settings.TimePMString = QStringLiteral("nachm.");
    const TFormatSettingsOverride locale(settings);
    auto parser = TDB2DateFormatParser::Create();

    EXPECT_EQ(parser->NormalizeValue(QStringLiteral("06/05/2020 01:45:10 nachm."),
                                     QStringLiteral("MM/DD/YYYY HH:MI:SS AM")),
              QStringLiteral("06/05/2020 01:45:10 PM"));
    const QString march = settings.ShortMonthNames[2];
    EXPECT_EQ(parser->NormalizeValue(QStringLiteral("05 ") + march + QStringLiteral(" 2020"),
                                     QStringLiteral("DD MON YYYY")),
              QStringLiteral("05 mar 2020"));
    // Values without local names are left alone.
    EXPECT_EQ(parser->NormalizeValue(QStringLiteral("05 MAR 2020"), QStringLiteral("DD MON YYYY")),
              QStringLiteral("05 MAR 2020"));
}

TEST(DB2DateFormatParser, CreatedByQualifiedNameIsFullyBuilt)
{
    TDB2DateFormatParser::KeepClass();
    const auto parser = TRttiUtil::CreateTyped<TDateFormatParser>(
        QStringLiteral("UDB2DateFormatParser.TDB2DateFormatParser"));
    ASSERT_NE(dynamic_cast<TDB2DateFormatParser *>(parser.get()), nullptr);
    // The catalogue was built through the DB2 translation.
    EXPECT_TRUE(parser->FormatCatalogue().contains(QStringLiteral("YYYY-MM-DD")));
}
