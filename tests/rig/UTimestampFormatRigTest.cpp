// The rig's TIMESTAMP_FORMAT reads what DB2 documents and refuses the rest, and every date the
// program detects reaches it, in the value and SQL format of the DB2 date-format parser, as the
// instant it was written from. The tests skip when the rig's environment
// (tests/rig/postgres.sh env) is absent.
#include "CliTestSupport.h"
#include "DateValues.h"
#include "core/read/UDB2DateFormatParser.h"
#include "platform/UFormatSettings.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

QString Literal(const QString &text)
{
    return u'\'' + QString(text).replace(u'\'', QLatin1String("''")) + u'\'';
}

class TTimestampFormatRigTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TRigLogon logon;
        if (!RigLogon(logon))
            GTEST_SKIP() << RigAbsent;
        FConnection = NewConnection(logon);
        FConnection->Connect(QString());
        // Each value's result or refusal, so that one query answers for many values.
        FConnection->ExecuteSQL(QStringLiteral(
            "CREATE FUNCTION pg_temp.rig_timestamp(v text, f text) RETURNS text "
            "LANGUAGE plpgsql AS 'BEGIN "
            "RETURN to_char(sysibm.timestamp_format(v, f), ''YYYY-MM-DD HH24:MI:SS.US''); "
            "EXCEPTION WHEN others THEN RETURN ''refused '' || SQLSTATE || '': '' || SQLERRM; "
            "END'"));
    }

    // TIMESTAMP_FORMAT of each value with its format: the timestamp as
    // "yyyy-MM-dd HH:mm:ss.ffffff", or "refused" with the SQLSTATE and message.
    QStringList Results(const std::vector<std::pair<QString, QString>> &valuesAndFormats)
    {
        QStringList rows;
        for (size_t i = 0; i < valuesAndFormats.size(); ++i)
            rows << QStringLiteral("(%1, %2, %3)")
                        .arg(i)
                        .arg(Literal(valuesAndFormats[i].first), Literal(valuesAndFormats[i].second));
        auto recordSet = FConnection->OpenSQL(
            QStringLiteral("SELECT string_agg(pg_temp.rig_timestamp(v, f), E'\\n' ORDER BY n) "
                           "FROM (VALUES %1) AS t(n, v, f)")
                .arg(rows.join(QLatin1String(", "))));
        const QString text = FieldText(*recordSet, 0, 0);
        FConnection->ReleaseInternalRecordSet(recordSet);
        return text.split(u'\n');
    }

    std::unique_ptr<TDB2Connection> FConnection;
};

} // namespace

TEST_F(TTimestampFormatRigTest, ReadsDB2ElementsAndRefusesOthers)
{
    const struct { const char *value, *format, *expected; } cases[] = {
        {"2020-06-05 13:45:10", "YYYY-MM-DD HH24:MI:SS", "2020-06-05 13:45:10.000000"},
        {"999-3-9 5:7:2", "yyyy-mm-dd hh24:mi:ss", "0999-03-09 05:07:02.000000"},
        {"20200605134510", "YYYYMMDDHH24MISS", "2020-06-05 13:45:10.000000"},
        {"05 jun 2020", "DD MON YYYY", "2020-06-05 00:00:00.000000"},
        {"05 June 2020", "DD MONTH YYYY", "2020-06-05 00:00:00.000000"},
        {"Fri, 05 JUN 2020", "DY, DD MON YYYY", "2020-06-05 00:00:00.000000"},
        {"2020-06-05 1:45 PM", "YYYY-MM-DD HH12:MI AM", "2020-06-05 13:45:00.000000"},
        {"2020-06-05 12:05 A.M.", "YYYY-MM-DD HH:MI A.M.", "2020-06-05 00:05:00.000000"},
        {"2020-06-05 12:05", "YYYY-MM-DD HH12:MI", "2020-06-05 00:05:00.000000"},
        {"2020-06-05 13:45:10.5", "YYYY-MM-DD HH24:MI:SS.FF3", "2020-06-05 13:45:10.500000"},
        {"2020-06-05 13:45:10.123456789", "YYYY-MM-DD HH24:MI:SS.FF9",
         "2020-06-05 13:45:10.123457"},
        {"2020-06-05 13:45:10.123456", "YYYY-MM-DD HH24:MI:SS.NNNNNN",
         "2020-06-05 13:45:10.123456"},
        {"2020-06-05 13:45:10.123456", "YYYY-MM-DD HH24:MI:SS.FF", "2020-06-05 13:45:10.123456"},
        {"2020-06-05 24:00:00", "YYYY-MM-DD HH24:MI:SS", "2020-06-06 00:00:00.000000"},
        {"2020-060", "YYYY-DDD", "2020-02-29 00:00:00.000000"},
        {"2020-06-05 49510", "YYYY-MM-DD SSSSS", "2020-06-05 13:45:10.000000"},
        {"2020-06", "YYYY-MM", "2020-06-01 00:00:00.000000"},
        {"05.06.2020", "DD.MM.YYYY", "2020-06-05 00:00:00.000000"},
        // Elements DB2 does not have.
        {"2020_06_05", "YYYY_MM_DD", "refused 42815"},
        {"2020-06-05T13:45", "YYYY-MM-DDTHH24:MI", "refused 42815"},
        {"Tue May 05 2020 10:00:00 GMT", "DY MON DD YYYY HH24:MI:SS GMT", "refused 42815"},
        {"2020-06-05 13:45:10 UTC", "YYYY-MM-DD HH24:MI:SS UTC", "refused 42815"},
        {"2020-06-05 13:45 +02:00", "YYYY-MM-DD HH24:MI TZR", "refused 42815"},
        {"13:00 PM", "HH24:MI AM", "refused 42815"},
        {"2020-06-05 06", "YYYY-MM-DD MM", "refused 42815"},
        // Values that do not fit their format.
        {"12 JANUARY 2020", "DD MON YYYY", "refused 22007"},
        {"2020-01-02 03:04:05", "YYYY-MM-DD HH24:MI:SS.FF3", "refused 22007"},
        {"Tue May 05 2020 10:00:00", "DY MON DD YYYY HH24:MI:SS GMT", "refused 22007"},
        {"2020-02-30", "YYYY-MM-DD", "refused 22007"},
        {"2020-13-01", "YYYY-MM-DD", "refused 22007"},
        {"2020-06-05 24:00:01", "YYYY-MM-DD HH24:MI:SS", "refused 22007"},
        {"2020-06-05 13:45 PM", "YYYY-MM-DD HH12:MI AM", "refused 22007"},
        {"2020-06-05 ", "YYYY-MM-DD", "refused 22007"},
        {"2020/06/05", "YYYY-MM-DD", "refused 22007"},
        {"2020-6-5", "YYYYMMDD", "refused 22007"},
        {"0000-06-05", "YYYY-MM-DD", "refused 22007"},
    };
    std::vector<std::pair<QString, QString>> input;
    for (const auto &c : cases)
        input.emplace_back(QString::fromUtf8(c.value), QString::fromUtf8(c.format));
    const QStringList results = Results(input);
    ASSERT_EQ(results.size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << cases[i].value << " / " << cases[i].format);
        EXPECT_TRUE(results[qsizetype(i)].startsWith(QString::fromUtf8(cases[i].expected)))
            << results[qsizetype(i)].toStdString();
    }
}

// Parts the format lacks are DB2's defaults: the current year and month, day 1, midnight.
// Compared in one statement, so the clock cannot move in between.
TEST_F(TTimestampFormatRigTest, MissingPartsAreTheCurrentMonthsFirstDay)
{
    auto recordSet = FConnection->OpenSQL(QStringLiteral(
        "SELECT (TIMESTAMP_FORMAT('13:45:10', 'HH24:MI:SS') "
        "  = date_trunc('month', current_date) + interval '13:45:10')::text "
        "|| (TIMESTAMP_FORMAT('15', 'DD') = date_trunc('month', current_date) + interval '14 days')::text "
        "|| (TIMESTAMP_FORMAT('30-06', 'YY-MM') "
        "  = make_date(extract(year FROM current_date)::int / 100 * 100 + 30, 6, 1))::text"));
    EXPECT_EQ(FieldText(*recordSet, 0, 0), QStringLiteral("truetruetrue"));
    FConnection->ReleaseInternalRecordSet(recordSet);
}

// Values of every format of the detection table, written in en_US and de_DE from known instants:
// those detected as the format go, as a column, through the format detected for the column, the
// value the DB2 parser makes and the SQL format it gives, and arrive as the instant written.
TEST_F(TTimestampFormatRigTest, EveryDetectedDateArrivesAsWritten)
{
    for (const char *localeName : {"en_US", "de_DE"}) {
        const TFormatSettings settings = TFormatSettings::FromLocaleName(
            QString::fromLatin1(localeName) + QLatin1String(".UTF-8"));
        const TFormatSettingsOverride locale(settings);
        auto parser = TDB2DateFormatParser::Create();
        const TDateFormatDetector &detector = parser->Detector();
        for (int i = 0; i < detector.Count(); ++i) {
            const QString format = detector.Format(i);
            SCOPED_TRACE(testing::Message() << localeName << " " << format.toStdString());
            std::vector<TDateSample> kept;
            TSampleRows rows;
            for (const TDateSample &sample :
                 DateSamples(format, QLocale(QString::fromLatin1(localeName)),
                             settings.TimeAMString, settings.TimePMString)) {
                if (parser->DetectValue(sample.Value) == format) {
                    kept.push_back(sample);
                    rows.append({sample.Value});
                }
            }
            ASSERT_GE(kept.size(), 4u);
            const QString chosen = parser->DetectColumnDBFormat(rows, 0);
            const QString sqlFormat = parser->GetSqlDateFormat(chosen, ftTimeStamp);
            std::vector<std::pair<QString, QString>> input;
            for (const TDateSample &sample : kept)
                input.emplace_back(parser->NormalizeValue(sample.Value, chosen), sqlFormat);
            const QStringList results = Results(input);
            ASSERT_EQ(results.size(), qsizetype(kept.size()));
            for (size_t k = 0; k < kept.size(); ++k) {
                SCOPED_TRACE(testing::Message() << kept[k].Value.toStdString() << " sent as "
                                                << input[k].first.toStdString() << " / "
                                                << sqlFormat.toStdString());
                const QString &result = results[qsizetype(k)];
                // A value without a date lands in the current month, which is not compared.
                const bool timeOnly = kept[k].Expected.size() < result.size();
                EXPECT_EQ((timeOnly ? result.right(kept[k].Expected.size()) : result).toStdString(),
                          kept[k].Expected.toStdString());
            }
        }
    }
}
