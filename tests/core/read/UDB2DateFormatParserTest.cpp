#include "core/read/UDB2DateFormatParser.h"

#include "DateValues.h"
#include "core/base/URttiUtil.h"
#include "platform/UDateTime.h"
#include "platform/UFormatSettings.h"

#include <QRegularExpression>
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
        {"ffffffffffffffffffffffffff:f", "FF12FF12FF2:FF1"},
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
        // Zone names leave with their offsets; weekday names repeat the date and leave too.
        {"yyyy-mm-dd hh24:mi:ss UTC", "YYYY-MM-DD HH24:MI:SS"},
        {"dy mon dd yyyy hh24:mi:ss GMTTZR", "MON DD YYYY HH24:MI:SS"},
        {"DY MON DD YYYY HH24:MI:SS GMTTZR", "MON DD YYYY HH24:MI:SS"}, // the catalogue's text
        {"dy, dd mon yyyy", "DD MON YYYY"},
        {"dy mon dd hh24:mi:ss TZR yyyy", "MON DD HH24:MI:SS YYYY"},
        // Values with a designator are sent on the 24-hour clock.
        {"mm/dd/yyyy hh:mi:ss AM", "MM/DD/YYYY HH24:MI:SS"},
        {"mon dd yyyy hh:miAM", "MON DD YYYY HH24:MI"},
        {"yyyy/mm/dd AM hh:mi:ss", "YYYY/MM/DD HH24:MI:SS"},
        // DB2 takes no "_" between elements.
        {"yyyy_mm_dd_hh24:mi:ss", "YYYY-MM-DD-HH24:MI:SS"},
        {"YYYY_MM_DD HH24_MI_SS", "YYYY-MM-DD HH24-MI-SS"},
        // A format of the user's own is translated as it is.
        {"dd.mm.yyyy hh24 uhr", "DD.MM.YYYY HH24 UHR"},
        // Its ISO "T" before the hour is blanked as in the values, wherever the date stands; the
        // T of a word is not.
        {"dd.mm.yyyyThh24:mi", "DD.MM.YYYY HH24:MI"},
        {"month dd, yyyy at hh24:mi", "MONTH DD, YYYY AT HH24:MI"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FParser->GetSqlDateFormat(QString::fromUtf8(c.format), ftTimeStamp),
                  QString::fromUtf8(c.expected));
    }
}

// The SQL format of every format of the table holds only elements and separators that DB2's
// TIMESTAMP_FORMAT takes.
TEST_F(TDB2DateFormatParserTest, EverySqlFormatUsesOnlyDB2Elements)
{
    static const QRegularExpression db2Format(QStringLiteral(
        R"re(^(?:YYYY|YY|MM|MON|DD|HH24|MI|SS|FF(?:1[0-2]|[1-9])|[-./,:; ])+$)re"));
    const QStringList &catalogue = FParser->FormatCatalogue();
    for (qsizetype i = 1; i < catalogue.size(); ++i) {
        SCOPED_TRACE(catalogue.at(i).toStdString());
        const QString sqlFormat = FParser->GetSqlDateFormat(catalogue.at(i), ftTimeStamp);
        EXPECT_TRUE(db2Format.match(sqlFormat).hasMatch()) << sqlFormat.toStdString();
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

// The catalogue follows the table, and formats that translate to one DB2 text would share its
// first place.
TEST_F(TDB2DateFormatParserTest, CatalogueHoldsEachDB2TextOnceInOrderOfFirstUse)
{
    QStringList expected{QStringLiteral("Auto Detect")};
    for (int i = 0; i < FParser->Detector().Count(); ++i) {
        const QString text = FParser->ToDBFormat(FParser->Detector().Format(i));
        if (!expected.contains(text, Qt::CaseInsensitive))
            expected.append(text);
    }
    EXPECT_EQ(FParser->FormatCatalogue(), expected);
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
        {"ISODate(\"2020-01-02T03:04:05Z\")", "ISODATE", "2020-01-02 03:04:05.000"},
        {"ISODate(\"2020-01-02T03:04:05.6Z\")", "detect per record", "2020-01-02 03:04:05.600"},
        // Time zones.
        {"2020-06-05 13:45:10.123456+02:00", "YYYY-MM-DD HH24:MI:SS.FF6TZR",
         "2020-06-05 13:45:10.123456"},
        {"05/JUN/2020:13:45:10 +0200", "DD/MON/YYYY:HH24:MI:SS TZR", "05/JUN/2020:13:45:10"},
        {"2020-06-05T13:45:10-07:00", "detect per record", "2020-06-05 13:45:10"},
        {"TUE MAY 05 2020 10:00:00 GMT+0200", "detect per record", "MAY 05 2020 10:00:00"},
        {"Tue May 05 10:00:00 +0200 2020", "detect per record", "MAY 05 10:00:00 2020"},
        {"2020-06-05 13:45:10 UTC", "detect per record", "2020-06-05 13:45:10"},
        // Quotes and blanks that detection looks past.
        {"  '12-OCT-20'  ", "detect per record", "12-OCT-20"},
        {"\"2020-06-05T13:45:10Z\"", "YYYY-MM-DDTHH24:MI:SSZ", "2020-06-05 13:45:10"},
        // Month names become English abbreviations, weekday names leave.
        {"12-oct-20", "DD-MON-YY", "12-OCT-20"},
        {"12 January 2020", "DD MON YYYY", "12 JAN 2020"},
        {"Sept 5, 2020", "detect per record", "SEP 05, 2020"},
        {"TUE, 05 MAY 2020", "detect per record", "05 MAY 2020"},
        // Designators become the 24-hour clock, also where the value has none.
        {"Jun 5 2020 1:45PM", "detect per record", "JUN 05 2020 13:45"},
        {"Jun 5 2020 12:05am", "MON DD YYYY HH:MIAM", "JUN 05 2020 00:05"},
        {"Jun 5 2020 13:45", "MON DD YYYY HH:MIAM", "JUN 05 2020 13:45"},
        {"12:30:45 PM", "HH24:MI:SS AM", "12:30:45"},
        // A 24-hour hour of 0 or 13 to 23 stays as written beside a designator.
        {"12:30:45 AM", "HH24:MI:SS AM", "00:30:45"},
        {"0:30:45 PM", "HH24:MI:SS AM", "00:30:45"},
        {"13:45:10 PM", "HH24:MI:SS AM", "13:45:10"},
        {"23:05:00 AM", "HH24:MI:SS AM", "23:05:00"},
        // Every number has all its digits, so parts without separators stay apart.
        {"202006051345", "detect per record", "20200605130405"},
        {"5.6.2020", "DD.MM.YYYY", "05.06.2020"},
        {"2020_06_05_13:45:10", "detect per record", "2020-06-05-13:45:10"},
        // Plain formats and spreadsheet serials.
        {"2020-06-05 13:45:10", "YYYY-MM-DD HH24:MI:SS", "2020-06-05 13:45:10"},
        {"43831", "EXCEL DATE", "2020-01-01"},
        {"43831.5", "detect per record", "2020-01-01 12:00:00"},
        {"0", "EXCEL DATE", "1899-12-30"},
        {"", "YYYY-MM-DD", ""},
        // Values their format does not read as a real date are left for the database to
        // refuse.
        {"2020-02-30", "YYYY-MM-DD", "2020-02-30"},
        {"12 Smarch 2020", "DD MON YYYY", "12 Smarch 2020"},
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

    const struct { const char *value, *format, *expected; } cases[] = {
        {"06/05/2020 01:45:10 nachm.", "MM/DD/YYYY HH:MI:SS AM", "06/05/2020 13:45:10"},
        {"06/05/2020 12:45:10 VORM.", "MM/DD/YYYY HH:MI:SS AM", "06/05/2020 00:45:10"},
        {"06/05/2020 01:45:10 PM", "MM/DD/YYYY HH:MI:SS AM", "06/05/2020 13:45:10"},
        // Short names with and without their point, the short forms that stand alone, full
        // names, and English names.
        {"05 März 2020", "DD MON YYYY", "05 MAR 2020"},
        {"05 Mär 2020", "DD MON YYYY", "05 MAR 2020"},
        {"05 Okt. 2020", "DD MON YYYY", "05 OCT 2020"},
        {"05 Okt 2020", "DD MON YYYY", "05 OCT 2020"},
        {"05 Dez 2020", "DD MON YYYY", "05 DEC 2020"},
        {"05 Oktober 2020", "DD MON YYYY", "05 OCT 2020"},
        {"05-Sept.-20", "DD-MON-YY", "05-SEP-20"},
        {"05 MAR 2020", "DD MON YYYY", "05 MAR 2020"},
        {"05 December 2020", "detect per record", "05 DEC 2020"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(parser->NormalizeValue(QString::fromUtf8(c.value), QString::fromUtf8(c.format)),
                  QString::fromUtf8(c.expected));
    }
}

// Values of every format of the table, written in en_US and de_DE: each value detected as its
// format is read as the instant it was written from, and is sent in the layout of its SQL
// format. The rig's test sends them to TIMESTAMP_FORMAT.
TEST(DB2DateFormatParser, ValuesOfEveryFormatFitTheirSqlFormat)
{
    for (const char *localeName : {"en_US", "de_DE"}) {
        const TFormatSettings settings =
            TFormatSettings::FromLocaleName(QString::fromLatin1(localeName) + QLatin1String(".UTF-8"));
        const TFormatSettingsOverride locale(settings);
        auto parser = TDB2DateFormatParser::Create();
        const TDateFormatDetector &detector = parser->Detector();
        for (int i = 0; i < detector.Count(); ++i) {
            const QString format = detector.Format(i);
            SCOPED_TRACE(testing::Message() << localeName << " " << format.toStdString());
            std::vector<test::TDateSample> kept;
            TSampleRows rows;
            for (const test::TDateSample &sample :
                 test::DateSamples(format, QLocale(QString::fromLatin1(localeName)),
                                   settings.TimeAMString, settings.TimePMString)) {
                if (parser->DetectValue(sample.Value) == format) {
                    kept.push_back(sample);
                    rows.append({sample.Value});
                }
            }
            ASSERT_GE(kept.size(), 4u);
            const QString chosen = parser->DetectColumnDBFormat(rows, 0);
            EXPECT_EQ(chosen, parser->ToDBFormat(format));
            const QRegularExpression fits(
                test::DB2FormatExpression(parser->GetSqlDateFormat(chosen, ftTimeStamp)));
            for (const test::TDateSample &sample : kept) {
                SCOPED_TRACE(sample.Value.toStdString());
                const QString value = parser->NormalizeValue(sample.Value, chosen);
                EXPECT_TRUE(fits.match(value).hasMatch()) << value.toStdString();
                if (format.startsWith(QLatin1String("Excel")))
                    continue; // read by the spreadsheet's calendar, not by parts
                const TDateTimeParts p =
                    DecodeDateTimeParts(parser->StrToDateTime(sample.Value, format));
                const QString read = QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
                                         .arg(p.Year, 4, 10, QLatin1Char('0'))
                                         .arg(p.Month, 2, 10, QLatin1Char('0'))
                                         .arg(p.Day, 2, 10, QLatin1Char('0'))
                                         .arg(p.Hour, 2, 10, QLatin1Char('0'))
                                         .arg(p.Minute, 2, 10, QLatin1Char('0'))
                                         .arg(p.Second, 2, 10, QLatin1Char('0'))
                                         .arg(p.Millisecond, 3, 10, QLatin1Char('0'));
                const qsizetype length = sample.Expected.size() - 3; // milliseconds
                EXPECT_EQ(read.right(length).toStdString(),
                          sample.Expected.left(length).toStdString());
            }
        }
    }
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
