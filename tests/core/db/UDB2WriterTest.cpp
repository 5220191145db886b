// The DB2 writer: on the recording fake the statements it prepares, the values it binds, its
// commits, the emptying for Replace and the refusals before any write; on the database rig the
// rows of Append, Replace (twice), Update and Upsert, exact numbers and dates with formats. The
// write modes that DB2's writer never takes (multi-row VALUES, update else insert, arrays, the
// bulk loader) run through a writer that names them. The rig's cases skip without its environment.
#include "core/db/sql/UDB2Writer.h"

#include "CliTestSupport.h"
#include "ErrorMessage.h"
#include "Utf8Text.h"
#include "core/base/ULog.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/sql/USqlCreator.h"
#include "core/read/UTableStruct.h"
#include "data/access/universal/UUniConnection.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <optional>

using namespace tolvane;
using namespace tolvane::test;

namespace {

enum TBackend { bkFake, bkRig };

// A row of the table the tests write: ID, NAME, BIG, AMOUNT, RATE, BORN.
using TRow = QStringList;

TRow Row(int id, const QString &name)
{
    return {QString::number(id), name, QString::number(qint64(id) * 1000000000000LL),
            QString::number(id) + Q(".25"), Q("2.5"), Q("05/06/2020 07:08")};
}

class TDB2WriterTest : public ::testing::TestWithParam<TBackend>
{
protected:
    void SetUp() override
    {
        TDBObjectFactory::KeepDB2Classes();
        TRigLogon logon{QString(), Q("SAMPLE"), Q("db2inst1"), Q("secret"), 0};
        if (GetParam() == bkFake)
            FFake.emplace();
        else if (!RigLogon(logon))
            GTEST_SKIP() << "the database rig is not running (tests/rig/postgres.sh)";
        FConnection = TDBObjectFactory::CreateConnection(Q("DB2"));
        SetRigLogon(*FConnection, logon);
        FConnection->SpecificOptions().SetValue(Q("UseUnicode"), Q("True"));
        FConnection->Connect();

        // Statements quote the names: on the rig the table is made in DB2's upper case.
        FTableName = Q("WR_%1").arg(QCoreApplication::applicationPid());
        Run(Q("DROP TABLE IF EXISTS \"%1\""));
        Run(Q("CREATE TABLE \"%1\" (\"ID\" INTEGER NOT NULL PRIMARY KEY, \"NAME\" VARCHAR(40), "
              "\"BIG\" BIGINT, \"AMOUNT\" DECIMAL(20,2), \"RATE\" DOUBLE PRECISION, "
              "\"BORN\" TIMESTAMP)"));

        FTable.SetDBType(Q("DB2"));
        FTable.TableName = FTableName;
        const QStringList names{Q("ID"), Q("NAME"), Q("BIG"), Q("AMOUNT"), Q("RATE"), Q("BORN")};
        const TFieldType types[] = {ftInteger, ftString, ftLargeint, ftBCD, ftFloat, ftDateTime};
        FTable.SetFieldNames(names);
        for (int i = 0; i < names.size(); ++i)
            FTable.FieldTypes().Add(names[i], types[i]);
        FTable.DateFormats().SetValue(Q("BORN"), Q("dd/mm/yyyy hh24:mi"));

        FConvert.SetConnection(FConnection.get());
        FWriter = FConvert.CreateWriter();
        FWriter->SetTableStruct(FTable);
    }

    void TearDown() override
    {
        if (FConnection)
            Run(Q("DROP TABLE IF EXISTS \"%1\""));
    }

    // Runs a statement on the rig; the fake takes none of them.
    void Run(const QString &text)
    {
        if (!FFake)
            FConnection->GetIConnection()->ExecuteSQL(text.arg(FTableName));
    }

    QString Value(const QString &text)
    {
        auto recordSet = OpenAsText(*FConnection->GetIConnection(), text.arg(FTableName));
        if (!recordSet || RecordCount(*recordSet) == 0)
            return Q("<no row>");
        return FieldText(*recordSet, 0, 0);
    }

    // Writes the rows as the conversion run does; answers the rows refused.
    int Write(const QString &loadType, const QList<TRow> &rows, const QString &key = Q("ID"))
    {
        const int refused = WriteRows(loadType, rows, key);
        FWriter->AfterWork();
        return refused;
    }

    // The same without the end of the work, whose check of the connection is the fake's last
    // execution then.
    int WriteRows(const QString &loadType, const QList<TRow> &rows, const QString &key = Q("ID"))
    {
        FTable.LoadType = loadType;
        FTable.UpdateKey = key;
        int refused = 0;
        FWriter->BeforeWork();
        for (const TRow &row : rows) {
            try {
                for (int i = 0; i < row.size(); ++i)
                    FWriter->SetValue(i, row[i]);
                FWriter->Write();
            } catch (const Exception &) {
                ++refused;
            }
        }
        return refused;
    }

    // The statements prepared or run directly on the fake that hold the text (a statement the
    // writer runs once goes with its execution).
    QStringList Prepared(const char *text) const
    {
        return (FFake->Calls(Q("SQLPrepareW")) + FFake->Calls(Q("SQLExecDirectW"))).filter(Q(text));
    }

    static QList<TRow> Rows(int count, const QString &name)
    {
        QList<TRow> rows;
        for (int id = 1; id <= count; ++id)
            rows << Row(id, name);
        return rows;
    }

    // The executions before each commit of the fake's log.
    QList<int> ExecutionsAtCommits() const
    {
        QList<int> result;
        int executions = 0;
        for (const QString &line : FFake->Log()) {
            if (line.startsWith(Q("SQLExecute(")))
                ++executions;
            else if (line.startsWith(Q("SQLEndTran(")) && line.endsWith(Q(", 0)")))
                result << executions;
        }
        return result;
    }

    std::optional<TFakeCli> FFake;
    std::unique_ptr<TUniConnection> FConnection;
    QString FTableName;
    TTableStruct FTable;
    TDBConvertObjectFactory FConvert;
    std::unique_ptr<TDBWriter> FWriter;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, TDB2WriterTest, ::testing::Values(bkFake, bkRig));

TEST_P(TDB2WriterTest, IsTheDB2WriterOnTheSidesConnection)
{
    EXPECT_NE(dynamic_cast<TDB2Writer *>(FWriter.get()), nullptr);
    EXPECT_EQ(FWriter->GetDescription(), Q("To Table: \"%1\"").arg(FTableName));
}

TEST_P(TDB2WriterTest, AppendCommitsEvery1000RowsAndAtTheEnd)
{
    EXPECT_EQ(Write(Q("Append"), Rows(2500, Q("first"))), 0);
    EXPECT_FALSE(FWriter->IsBatchMode());
    if (FFake) {
        EXPECT_EQ(ExecutionsAtCommits(), (QList<int>{1000, 2000, 2500}));
        const QStringList prepares = Prepared("insert into");
        ASSERT_EQ(prepares.size(), 1); // prepared once for every row
        EXPECT_TRUE(prepares[0].contains(
            Q("insert into \"%1\" (\"ID\",\"NAME\",\"BIG\",\"AMOUNT\",\"RATE\",\"BORN\") ")
                .arg(FTableName)))
            << prepares[0].toStdString();
        // The log keeps a statement's second line apart.
        EXPECT_TRUE(FFake->Log().contains(
            Q("  values (?,?,?,?,?,TIMESTAMP_FORMAT(?,'DD/MM/YYYY HH24:MI'))\")")));
    } else {
        EXPECT_EQ(Value(Q("SELECT COUNT(*) FROM \"%1\"")), Q("2500"));
        EXPECT_EQ(Value(Q("SELECT \"NAME\" FROM \"%1\" WHERE \"ID\" = 2500")), Q("first"));
    }
}

TEST_P(TDB2WriterTest, NumbersArriveExactAndDatesByTheirFormat)
{
    const QList<TRow> rows{
        {Q("1"), Q("a"), Q("9223372036854775807"), Q("1234567890123456.78"), Q("0.1"),
         Q("05/06/2020 07:08")},
        {Q("2"), Q("NONE"), Q("9007199254740993"), Q("(12.50)"), Q("1e300"),
         Q("31/12/1999 23:59")},
        {Q("(3)"), Q("null"), Q("N/A"), Q("--"), Q(""), Q("0000-00-00 00:00:00.0")},
    };
    FTable.NullIfs().SetValue(Q("NAME"), Q("none"));
    EXPECT_EQ(WriteRows(Q("Append"), rows), 0);
    if (FFake) {
        // The last row: the key from its parentheses, every other value a NULL of its column.
        EXPECT_EQ(FFake->Sent(0, 1), Q("3"));
        for (int parameter = 2; parameter <= 6; ++parameter)
            EXPECT_EQ(FFake->Sent(0, parameter), Q("<null>")) << parameter;
    }
    FWriter->AfterWork();
    if (FFake)
        return;
    auto value = [&](const char *column, int id) {
        return Value(Q("SELECT ") + Q(column) + Q(" FROM \"%1\" WHERE \"ID\" = ")
                     + QString::number(id));
    };
    EXPECT_EQ(value("\"BIG\"", 1), Q("9223372036854775807"));
    EXPECT_EQ(value("\"BIG\"", 2), Q("9007199254740993"));
    EXPECT_EQ(value("\"AMOUNT\"", 1), Q("1234567890123456.78"));
    EXPECT_EQ(value("\"AMOUNT\"", 2), Q("12.50"));
    EXPECT_EQ(value("\"RATE\" = 0.1", 1), Q("1"));
    EXPECT_EQ(value("to_char(\"BORN\", 'YYYY-MM-DD HH24:MI:SS')", 1), Q("2020-06-05 07:08:00"));
    EXPECT_EQ(value("to_char(\"BORN\", 'YYYY-MM-DD HH24:MI:SS')", 2), Q("1999-12-31 23:59:00"));
    EXPECT_EQ(value("COALESCE(\"NAME\", '-') || COALESCE(\"BORN\"::text, '-')", 3), Q("--"));
    EXPECT_EQ(value("COALESCE(\"NAME\", '-')", 2), Q("-")); // its NULL-if text, in any case
}

TEST_P(TDB2WriterTest, ReplaceTwiceGivesTheSourcesRowCount)
{
    EXPECT_EQ(Write(Q("Replace"), Rows(2500, Q("first"))), 0);
    // A transaction left open must not take the emptying back when the writer rolls it back.
    FConnection->StartTransaction();
    EXPECT_EQ(Write(Q("Replace"), Rows(2500, Q("second"))), 0);
    if (FFake) {
        QStringList clears;
        for (const QString &line : FFake->Log())
            if (line.contains(Q("truncate table")))
                clears << line;
        EXPECT_EQ(clears.size(), 2);
        return;
    }
    EXPECT_EQ(Value(Q("SELECT COUNT(*) FROM \"%1\"")), Q("2500"));
    EXPECT_EQ(Value(Q("SELECT COUNT(*) FROM \"%1\" WHERE \"NAME\" = 'second'")), Q("2500"));
}

TEST_P(TDB2WriterTest, UpdateAndUpsertFindTheirRowsByTheKey)
{
    EXPECT_EQ(Write(Q("Append"), Rows(1250, Q("first"))), 0);
    // An update of rows that are not there changes nothing.
    EXPECT_EQ(Write(Q("Update"), Rows(2500, Q("updated"))), 0);
    QList<TRow> rows = Rows(2500, Q("upserted"));
    for (TRow &row : rows)
        row[4] = Q("0.75");
    EXPECT_EQ(Write(Q("Upsert"), rows), 0);
    if (FFake) {
        EXPECT_EQ(Prepared("MERGE INTO").size(), 1);
        return;
    }
    EXPECT_EQ(Value(Q("SELECT COUNT(*) FROM \"%1\"")), Q("2500"));
    EXPECT_EQ(Value(Q("SELECT COUNT(*) FROM \"%1\" WHERE \"NAME\" = 'upserted'")), Q("2500"));
    EXPECT_EQ(Value(Q("SELECT \"AMOUNT\" FROM \"%1\" WHERE \"ID\" = 2500")), Q("2500.25"));
    EXPECT_EQ(Value(Q("SELECT COUNT(*) FROM \"%1\" WHERE \"RATE\" = 0.75")), Q("2500"));
}

// Without UseUnicode a text goes in the form of its column's type: narrow or wide, and a long
// text as a memo or a wide memo, which the rig's driver describes for a long VARCHAR.
TEST_P(TDB2WriterTest, TextsArriveExactWithoutUnicode)
{
    FConnection->Disconnect();
    FConnection->SpecificOptions().SetValue(Q("UseUnicode"), Q("False"));
    FConnection->Connect();
    Run(Q("ALTER TABLE \"%1\" ADD COLUMN \"NOTE\" VARCHAR(20000)"));
    FTable.SetFieldNames({Q("ID"), Q("NOTE")});
    FTable.LoadType = Q("Replace");
    const QStringList texts = SampleTexts();
    for (const TFieldType type : {ftString, ftWideString, ftMemo, ftWideMemo}) {
        SCOPED_TRACE(testing::Message() << "field type " << int(type));
        FTable.FieldTypes().Add(Q("NOTE"), type);
        FWriter->BeforeWork();
        for (int id = 0; id < texts.size(); ++id) {
            FWriter->SetValue(0, QString::number(id));
            FWriter->SetValue(1, texts[id]);
            FWriter->Write();
            if (FFake) {
                EXPECT_EQ(FFake->Sent(0, 2), texts[id]) << "row " << id;
            }
        }
        FWriter->AfterWork();
        for (int id = 0; id < texts.size() && !FFake; ++id)
            EXPECT_EQ(Value(Q("SELECT length(\"NOTE\") || ' ' || md5(\"NOTE\") FROM \"%1\" "
                              "WHERE \"ID\" = ")
                            + QString::number(id)),
                      LengthAndMd5(texts[id]))
                << "row " << id;
    }
}

// An empty text is written as the empty text in a column of any text type, also once a long
// text went to the same column.
TEST_P(TDB2WriterTest, EmptyTextsStayEmptyAfterLongOnes)
{
    Run(Q("ALTER TABLE \"%1\" ADD COLUMN \"NOTE\" VARCHAR(20000)"));
    FTable.SetFieldNames({Q("ID"), Q("NOTE")});
    FTable.LoadType = Q("Replace");
    const QString texts[] = {QString(300, u'l'), QString(), Q("x"), QString()};
    for (const TFieldType type : {ftString, ftWideString, ftMemo, ftWideMemo}) {
        SCOPED_TRACE(testing::Message() << "field type " << int(type));
        FTable.FieldTypes().Add(Q("NOTE"), type);
        FWriter->BeforeWork();
        for (int id = 0; id < int(std::size(texts)); ++id) {
            FWriter->SetValue(0, QString::number(id));
            FWriter->SetValue(1, texts[id]);
            FWriter->Write();
            if (FFake) {
                EXPECT_EQ(FFake->Sent(0, 2), texts[id]) << "row " << id;
            }
        }
        FWriter->AfterWork();
        if (!FFake) {
            EXPECT_EQ(Value(Q("SELECT COUNT(*) FROM \"%1\" WHERE \"NOTE\" = ''")), Q("2"));
            EXPECT_EQ(Value(Q("SELECT COUNT(*) FROM \"%1\" WHERE \"NOTE\" IS NULL")), Q("0"));
        }
    }
}

TEST_P(TDB2WriterTest, ARefusedRowIsCountedAndTheNextRowsGoOn)
{
    QList<TRow> rows = Rows(1200, Q("x"));
    rows[10][0] = Q("1"); // the key of the first row again
    if (FFake) {
        FFake->Script("SQLExecute", 11, -1, "23505", -803, "duplicate key");
        EXPECT_EQ(Write(Q("Append"), rows), 1);
        // Only written rows are counted: the first commit comes after the 1001st execution.
        EXPECT_EQ(ExecutionsAtCommits(), (QList<int>{1001, 1200}));
        return;
    }
    rows[20][3] = Q("twelve");
    EXPECT_EQ(Write(Q("Append"), rows), 2);
    EXPECT_EQ(Value(Q("SELECT COUNT(*) FROM \"%1\"")), Q("1198"));
}

// A hexadecimal number is the unsigned value of its digits: one beyond the column's type refuses
// its row instead of wrapping to a negative number.
TEST_P(TDB2WriterTest, AHexNumberBeyondItsColumnRefusesTheRow)
{
    QList<TRow> rows = Rows(2, Q("x"));
    rows[0][2] = Q("7FFFFFFFFFFFFFFF");
    rows[1][2] = Q("FFFFFFFFFFFFFFFF");
    EXPECT_EQ(WriteRows(Q("Append"), rows), 1);
    if (FFake) {
        EXPECT_EQ(FFake->Calls(Q("SQLExecute")).size(), 1);
        EXPECT_EQ(FFake->Sent(0, 3), std::optional<QString>(Q("9223372036854775807")));
        return;
    }
    FWriter->AfterWork();
    EXPECT_EQ(Value(Q("SELECT COUNT(*) FROM \"%1\"")), Q("1"));
    EXPECT_EQ(Value(Q("SELECT \"BIG\" FROM \"%1\"")), Q("9223372036854775807"));
}

// A number with more places or more integer digits than its DECIMAL column holds refuses its
// row, with the value, the column and its type: the database would round or cut it without a
// word. Zeros beyond the scale change nothing and fit. A number written with an exponent is held to
// the same digits.
TEST_P(TDB2WriterTest, ANumberItsDecimalColumnWouldChangeRefusesTheRow)
{
    FTable.FieldDBTypes().SetValue(Q("AMOUNT"), Q("decimal(20,2)"));
    const struct
    {
        const char *amount;
        bool fits;
    } cases[] = {{"1.25", true},   {"1.250", true},  {"-0.05", true},
                 {"999999999999999999.99", true},    {"1.255", false},
                 {"0.001", false}, {"(7.125)", false}, {"1000000000000000000", false},
                 {"1.5E+2", true}, {"-25e-2", true},  {"1E-3", false},   {"1e18", false},
                 {"2.5E+00", true}, {"1e0", true}};
    QList<TRow> rows;
    int refused = 0;
    for (const auto &c : cases) {
        rows << Row(int(rows.size()) + 1, Q("x"));
        rows.last()[3] = Q(c.amount);
        refused += c.fits ? 0 : 1;
    }
    EXPECT_EQ(Write(Q("Append"), rows), refused);
    FWriter->BeforeWork();
    FWriter->SetValue(0, Q("9"));
    EXPECT_EQ(MessageOf([&] { FWriter->SetValue(3, Q("7.125")); }),
              Q("TOneByOneExecutor.SetValue AMOUNT\r\n'7.125' does not fit the column AMOUNT of "
                "type decimal(20,2)"));
    FWriter->AfterWork();
    if (!FFake)
        EXPECT_EQ(Value(Q("SELECT string_agg(\"AMOUNT\"::text, ' ' ORDER BY \"ID\") FROM \"%1\"")),
                  Q("1.25 1.25 -0.05 999999999999999999.99 150.00 -0.25 2.50 1.00"));
}

// Only an empty text and the empty words are NULL: a text whose number cannot be found refuses
// its row.
TEST_P(TDB2WriterTest, ANumberTextWithoutANumberRefusesTheRow)
{
    FTable.LoadType = Q("Append");
    FWriter->BeforeWork();
    for (const char *text : {"(12", "()", "12 (approx", "$", "US$", "NumberInt()"}) {
        SCOPED_TRACE(text);
        FWriter->SetValue(0, Q("1"));
        EXPECT_EQ(MessageOf([&] { FWriter->SetValue(3, QString::fromLatin1(text)); }),
                  Q("TOneByOneExecutor.SetValue AMOUNT\r\n'%1' is not a valid number value")
                      .arg(QString::fromLatin1(text)));
    }
    FWriter->AfterWork();
}

TEST_P(TDB2WriterTest, ABooleanThatReadsAsNoTruthValueRefusesTheRow)
{
    FTable.SetFieldNames({Q("ID"), Q("FLAG")});
    FTable.FieldTypes().Add(Q("FLAG"), ftBoolean);
    FTable.LoadType = Q("Append");
    Run(Q("ALTER TABLE \"%1\" ADD COLUMN \"FLAG\" BOOLEAN"));
    FWriter->BeforeWork();
    FWriter->SetValue(0, Q("1"));
    EXPECT_EQ(MessageOf([&] { FWriter->SetValue(1, Q("maybe")); }),
              Q("TOneByOneExecutor.SetValue FLAG\r\n'maybe' is not a valid boolean value"));
    FWriter->SetValue(1, Q("N/A"));
    FWriter->AfterWork();
}

TEST_P(TDB2WriterTest, AKeyOutsideTheColumnsFailsBeforeAnyWrite)
{
    for (const char *loadType : {"Update", "Upsert"}) {
        SCOPED_TRACE(loadType);
        FTable.LoadType = Q(loadType);
        FTable.UpdateKey = Q("CODE");
        EXPECT_THROW(FWriter->BeforeWork(), ESqlCreatorError);
        if (FFake) {
            EXPECT_TRUE(FFake->Calls(Q("SQLPrepareW")).isEmpty());
        }
    }
    FTable.SetFieldNames({});
    EXPECT_EQ(MessageOf([&] { FWriter->BeforeWork(); }), Q("FieldNames is not init."));
}

// A Replace whose field map names a column the table lacks (here one dropped after the table
// was read) fails before the table is emptied: its rows stay.
TEST_P(TDB2WriterTest, AReplaceWhoseMapNamesAMissingColumnKeepsTheRows)
{
    Run(Q("INSERT INTO \"%1\" (\"ID\", \"NAME\") VALUES (4711, 'kept')"));
    FTable.SetFieldNames({Q("ID"), Q("NAME"), Q("CODE")});
    FTable.FieldTypes().Add(Q("CODE"), ftString);
    if (FFake)
        FFake->Script("SQLExecDirectW", 1, -1, "42703", -206, "\"CODE\" is not valid");
    const QString message = MessageOf([&] { WriteRows(Q("Replace"), {{Q("1"), Q("x"), Q("c")}}); });
    EXPECT_TRUE(message.startsWith(Q("The table is not emptied: the mapped columns cannot be read "
                                     "from it.\r\nselect \"ID\",\"NAME\",\"CODE\" from \"%1\"")
                                       .arg(FTableName)))
        << message.toStdString();
    // Rows offered after the failed start are refused, not written into nothing.
    EXPECT_EQ(MessageOf([&] { FWriter->SetValue(0, Q("2")); }),
              Q("The table takes no rows: its write was not begun."));
    EXPECT_EQ(MessageOf([&] { FWriter->Write(); }),
              Q("The table takes no rows: its write was not begun."));
    if (FFake) {
        EXPECT_TRUE(Prepared("truncate table").isEmpty());
        EXPECT_TRUE(Prepared("delete from").isEmpty());
        return;
    }
    EXPECT_EQ(Value(Q("SELECT \"NAME\" FROM \"%1\"")), Q("kept"));
}

TEST_P(TDB2WriterTest, ATransactionLeftOpenIsRolledBackBeforeTheRows)
{
    FConnection->StartTransaction();
    Run(Q("INSERT INTO \"%1\" (\"ID\") VALUES (4711)"));
    EXPECT_EQ(Write(Q("Append"), Rows(3, Q("x"))), 0);
    if (FFake) {
        EXPECT_EQ(FFake->Calls(Q("SQLEndTran")).first(), Q("SQLEndTran(DBC, D1, 1)"));
        return;
    }
    EXPECT_EQ(Value(Q("SELECT COUNT(*) FROM \"%1\"")), Q("3"));
}

namespace {

class TDB2WriterFakeTest : public TDB2WriterTest
{
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Fake, TDB2WriterFakeTest, ::testing::Values(bkFake));

TEST_P(TDB2WriterFakeTest, ReplaceDeletesWhenTruncateIsRefusedAndFailsWhenBothAre)
{
    // The first statement reads the mapped columns.
    FFake->Script("SQLExecDirectW", 2, -1, "42501", -551, "truncate refused");
    EXPECT_EQ(Write(Q("Replace"), Rows(1, Q("x"))), 0);
    EXPECT_EQ(Prepared("truncate table").size(), 1);
    EXPECT_EQ(Prepared("delete from").size(), 1);

    FFake->ClearLog();
    FFake->Script("SQLExecDirectW", 2, -1, "42501", -551, "truncate refused");
    FFake->Script("SQLExecDirectW", 3, -1, "42501", -551, "delete refused");
    const QString message = MessageOf([&] { Write(Q("Replace"), Rows(1, Q("x"))); });
    EXPECT_TRUE(message.startsWith(Q("delete from \"%1\"\r\n\r\n").arg(FTableName)))
        << message.toStdString();
    EXPECT_TRUE(message.contains(Q("delete refused"))) << message.toStdString();
    EXPECT_TRUE(FFake->Calls(Q("SQLPrepareW")).isEmpty()); // no statement for the rows
}

TEST_P(TDB2WriterFakeTest, ErrorsCarryTheStatementAndEarlyRowsTheirDates)
{
    FFake->Script("SQLPrepareW", 1, -1, "42704", -204, "WR is an undefined name");
    FTable.LoadType = Q("Append");
    const QString message = MessageOf([&] { FWriter->BeforeWork(); });
    EXPECT_TRUE(message.startsWith(Q("insert into \"%1\"").arg(FTableName)))
        << message.toStdString();
    EXPECT_TRUE(message.contains(Q(") \r\n  values (:p_ID_0,")));
    EXPECT_TRUE(message.contains(Q("HH24:MI')) \r\n\r\n"))) << message.toStdString();
    EXPECT_TRUE(message.contains(Q("WR is an undefined name")));

    // The dates of a refused row go to the error log while at most 20 rows were written.
    FFake->Reset();
    FFake->Script("SQLExecute", 2, -1, "23505", -803, "duplicate key");
    FFake->Script("SQLExecute", 29, -1, "23505", -803, "duplicate key");
    TDebugHelper::ClearLog();
    EXPECT_EQ(Write(Q("Append"), Rows(30, Q("x"))), 2);
    const QString log = TDebugHelper::GetLogText();
    const QString line =
        Q("[error]\tIn TUniDBWriter.Write, All Date: BORN=>\"05/06/2020 07:08\"    ");
    EXPECT_EQ(log.count(line), 1) << log.toStdString();
}

// The driver reports a lost connection, or a deadlock that rolled the transaction back, at the
// 1200th row: that row raises the loss, naming the 1000 rows committed and the 199 written
// since, a later row is refused with it, and the end of the work commits nothing more.
TEST_P(TDB2WriterFakeTest, ALostConnectionIsToldByTheRowThatMeetsIt)
{
    const struct
    {
        const char *state, *what;
    } cases[] = {{"08S01", "The connection to the database was lost"},
                 {"08003", "The connection to the database was lost"},
                 {"40003", "The connection to the database was lost"},
                 {"40001", "The database rolled the transaction back"}};
    for (const auto &[state, what] : cases) {
        SCOPED_TRACE(state);
        FFake->Reset();
        FFake->Script("SQLExecute", 1200, -1, state, -30081, "communication error");
        FTable.LoadType = Q("Append");
        FWriter->BeforeWork();
        int written = 0;
        std::optional<EConnectionLost> lost;
        for (const TRow &row : Rows(1500, Q("x"))) {
            try {
                for (int i = 0; i < row.size(); ++i)
                    FWriter->SetValue(i, row[i]);
                FWriter->Write();
                ++written;
            } catch (const EConnectionLost &error) {
                lost = error;
                break;
            }
        }
        ASSERT_TRUE(lost);
        EXPECT_EQ(written, 1199);
        EXPECT_EQ(lost->LostRows(), 199);
        EXPECT_TRUE(lost->Message().startsWith(
            Q(what) + Q(": 1000 rows were committed, the rows written after them were not.\r\ninsert into")))
            << lost->Message().toStdString();
        EXPECT_TRUE(lost->Message().contains(Q("communication error")));
        FWriter->SetValue(0, Q("1201"));
        EXPECT_THROW(FWriter->Write(), EConnectionLost);
        EXPECT_NO_THROW(FWriter->AfterWork());
        EXPECT_EQ(ExecutionsAtCommits(), (QList<int>{1000}));
        // The transaction is ended, not left open for the next work on the connection.
        EXPECT_EQ(FFake->Calls(Q("SQLEndTran")).last(), Q("SQLEndTran(DBC, D1, 1)"));
    }
}

// A commit fails: the first one, at the 1000th row, or the final one after 1200 rows. The row or
// the end of the work that met it says so, naming the rows committed before, and gives the rows
// written since as lost.
TEST_P(TDB2WriterFakeTest, AFailedCommitTellsTheRowsItTook)
{
    const struct
    {
        int failingCommit, writtenWithoutError, lostRows;
        const char *message;
    } cases[] = {
        {1, 999, 999, "A commit failed: 0 rows were committed, the rows written after them were not.\r\n"},
        {2, 1200, 200,
         "The final commit failed: 1000 rows were committed, the rows written after them were not.\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        FFake->Reset();
        FTable.LoadType = Q("Append");
        FWriter->BeforeWork();
        const int done = int(FFake->Calls(Q("SQLEndTran")).size());
        FFake->Script("SQLEndTran", done + c.failingCommit, -1, "40001", -911, "deadlock");
        int written = 0;
        std::optional<EConnectionLost> lost;
        try {
            for (const TRow &row : Rows(1200, Q("x"))) {
                for (int i = 0; i < row.size(); ++i)
                    FWriter->SetValue(i, row[i]);
                FWriter->Write();
                ++written;
            }
            FWriter->AfterWork();
        } catch (const EConnectionLost &error) {
            lost = error;
        }
        ASSERT_TRUE(lost);
        EXPECT_EQ(written, c.writtenWithoutError);
        EXPECT_EQ(lost->LostRows(), c.lostRows);
        EXPECT_TRUE(lost->Message().startsWith(Q(c.message))) << lost->Message().toStdString();
        EXPECT_TRUE(lost->Message().contains(Q("deadlock")));
        if (written < 1200) // the end of the work after a row met the loss
            EXPECT_NO_THROW(FWriter->AfterWork());
        // The transaction is ended, not left open for the next work on the connection.
        EXPECT_EQ(FFake->Calls(Q("SQLEndTran")).last(), Q("SQLEndTran(DBC, D1, 1)"));
    }
}

// A table with a long-text column: one statement prepared for every row, each row executed
// with its long value sent in pieces, and parameters bound again only when their binding
// changes.
TEST_P(TDB2WriterFakeTest, ALongTextColumnIsPreparedOnceAndExecutedPerRow)
{
    FTable.SetFieldNames({Q("ID"), Q("NOTE")});
    FTable.FieldTypes().Add(Q("NOTE"), ftMemo);
    FTable.LoadType = Q("Append");
    FWriter->BeforeWork();
    constexpr int RowCount = 5;
    for (int id = 1; id <= RowCount; ++id) {
        FWriter->SetValue(0, QString::number(id));
        FWriter->SetValue(1, QString(300, QLatin1Char('a' + id)));
        FWriter->Write();
        EXPECT_EQ(FFake->Sent(0, 2), QString(300, QLatin1Char('a' + id)));
    }
    FWriter->AfterWork();
    EXPECT_EQ(Prepared("insert into").size(), 1);
    EXPECT_TRUE(FFake->Calls(Q("SQLExecDirectW")).filter(Q("insert into")).isEmpty());
    EXPECT_EQ(FFake->Calls(Q("SQLExecute")).size(), RowCount);
    EXPECT_EQ(FFake->Calls(Q("SQLPutData")).size(), RowCount);
    EXPECT_EQ(FFake->Calls(Q("SQLBindParameter")).size(), 2);
}

TEST_P(TDB2WriterFakeTest, TextsBindWideWithUnicodeAndNumbersByTheirType)
{
    EXPECT_EQ(WriteRows(Q("Append"), {{Q("7"), Q("Zoë"), Q("-9007199254740993"), Q("0.30"),
                                       Q("2.5"), Q("05/06/2020 07:08")}}),
              0);
    EXPECT_EQ(FFake->Sent(0, 1), Q("7"));
    EXPECT_EQ(FFake->Sent(0, 2), Q("Zoë"));
    EXPECT_EQ(FFake->Sent(0, 3), Q("-9007199254740993"));
    EXPECT_EQ(FFake->Sent(0, 4), Q("0.3"));
    EXPECT_EQ(FFake->Sent(0, 5), Q("2.5"));
    const QStringList binds = FFake->Calls(Q("SQLBindParameter"));
    ASSERT_GE(binds.size(), 5);
    // Past the statement handle and the number: direction, C type, SQL type.
    auto types = [&](int index) { return binds[index].section(Q(", "), 2, 4); };
    EXPECT_EQ(types(1), Q("1, -8, -9")); // a wide text
    EXPECT_EQ(types(2), Q("1, -25, -5")); // a 64-bit integer
    EXPECT_EQ(types(3), Q("1, 1, 2"));    // an exact decimal, as its text
    EXPECT_EQ(types(4), Q("1, 8, 8"));    // a double
    FWriter->AfterWork();
}

namespace {

// A writer of another write mode than DB2's.
class TModeWriter : public TUniDBWriter
{
public:
    explicit TModeWriter(const char *mode) : FMode(Q(mode)) {}

protected:
    void SetWriteMode() override { FWriteMode = FMode; }

private:
    QString FMode;
};

class TWriteModeTest : public TDB2WriterTest
{
protected:
    void UseMode(const char *mode)
    {
        auto writer = std::make_unique<TModeWriter>(mode);
        writer->SetConnection(FConnection.get());
        writer->SetTableStruct(FTable);
        FWriter = std::move(writer);
    }

    int Executions() const
    {
        return int(FFake->Calls(Q("SQLExecute")).size() + FFake->Calls(Q("SQLExecDirectW")).size());
    }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, TWriteModeTest, ::testing::Values(bkFake, bkRig));

TEST_P(TWriteModeTest, ValuesArrayWritesAHundredRowsPerStatement)
{
    UseMode("values_array");
    EXPECT_EQ(Write(Q("Append"), Rows(250, Q("many"))), 0);
    EXPECT_TRUE(FWriter->IsBatchMode());
    if (FFake) {
        EXPECT_EQ(Executions(), 3);
        return;
    }
    EXPECT_EQ(Value(Q("SELECT COUNT(*) FROM \"%1\"")), Q("250"));
    EXPECT_EQ(Value(Q("SELECT \"AMOUNT\" FROM \"%1\" WHERE \"ID\" = 250")), Q("250.25"));
}

TEST_P(TWriteModeTest, AFailedValuesStatementRunsItsRowsAlone)
{
    if (!FFake)
        Run(Q("INSERT INTO \"%1\" (\"ID\") VALUES (2)"));
    else
        FFake->Script("SQLExecDirectW", 1, -1, "23505", -803, "duplicate key");
    UseMode("values_array");
    FTable.LoadType = Q("Append");
    FWriter->BeforeWork();
    for (const TRow &row : Rows(3, Q("x"))) {
        for (int i = 0; i < row.size(); ++i)
            FWriter->SetValue(i, row[i]);
        FWriter->Write();
    }
    if (FFake)
        FFake->Script("SQLExecDirectW", 3, -1, "23505", -803, "duplicate key");
    const QString message = MessageOf([&] { FWriter->AfterWork(); });
    EXPECT_TRUE(message.contains(Q("duplicate key")) || message.contains(Q("23505")))
        << message.toStdString();
    // The failing row's values, as the bad file takes them.
    EXPECT_TRUE(FWriter->GetBatchSql().startsWith(Q("\r\n2,'x',")))
        << FWriter->GetBatchSql().toStdString();
    if (!FFake) {
        EXPECT_EQ(Value(Q("SELECT COUNT(*) FROM \"%1\"")), Q("3"));
    }
}

TEST_P(TWriteModeTest, SimpleUpsertInsertsWhatTheUpdateDidNotFind)
{
    EXPECT_EQ(Write(Q("Append"), Rows(2, Q("old"))), 0);
    UseMode("simple_upsert");
    if (FFake)
        FFake->RowCount(0);
    EXPECT_EQ(Write(Q("Append"), Rows(3, Q("new"))), 0);
    if (FFake) {
        EXPECT_EQ(Prepared("update ").size(), 3);
        return;
    }
    EXPECT_EQ(Value(Q("SELECT COUNT(*) FROM \"%1\" WHERE \"NAME\" = 'new'")), Q("3"));
}

TEST_P(TWriteModeTest, BatchOperateWritesArraysOfAThousandRows)
{
    // The statement names its parameters after the columns and converts no dates.
    FTable.SetFieldNames({Q("ID"), Q("NAME"), Q("BIG"), Q("AMOUNT"), Q("RATE")});
    UseMode("batch_operate");
    QList<TRow> rows = Rows(2500, Q("arrays"));
    for (TRow &row : rows)
        row.removeLast();
    rows[7][3] = Q("N/A");
    // Integers of ten characters that fit go into the integer array too.
    rows[9][0] = Q("1000000000");
    rows[10][0] = Q("-100000000");
    EXPECT_EQ(Write(Q("Append"), rows), 0);
    if (FFake) {
        EXPECT_EQ(FFake->Calls(Q("SQLExecute")).size(), 3);
        EXPECT_EQ(FFake->Sent(499, 2), Q("arrays"));
        return;
    }
    EXPECT_EQ(Value(Q("SELECT COUNT(*) FROM \"%1\"")), Q("2500"));
    EXPECT_EQ(Value(Q("SELECT \"NAME\" FROM \"%1\" WHERE \"ID\" = -100000000")), Q("arrays"));
    EXPECT_EQ(Value(Q("SELECT \"AMOUNT\" FROM \"%1\" WHERE \"ID\" = 2500")), Q("2500.25"));
    EXPECT_EQ(Value(Q("SELECT COALESCE(\"AMOUNT\"::text, '-') FROM \"%1\" WHERE \"ID\" = 8")),
              Q("-"));
    EXPECT_EQ(Value(Q("SELECT \"BIG\" FROM \"%1\" WHERE \"ID\" = 2000")), Q("2000000000000000"));
}

namespace {

// The executions of the loader's INSERT, one count for each load.
QList<int> RowsPerLoad(const QStringList &log)
{
    QList<int> loads;
    bool inserting = false; // the last statement prepared was the INSERT
    for (const QString &line : log) {
        if (line.startsWith(Q("SQLPrepareW("))) {
            inserting = line.contains(Q("INSERT INTO"));
            if (inserting)
                loads << 0;
        } else if (line.startsWith(Q("SQLExecute(")) && inserting) {
            ++loads.last();
        }
    }
    return loads;
}

} // namespace

TEST_P(TWriteModeTest, LoaderLoadsEvery2000Rows)
{
    if (FFake)
        FFake->Result(Q("SELECT * FROM \"%1\" WHERE 1=0").arg(FTableName).toUtf8().constData(), "");
    UseMode("loader");
    QList<TRow> rows = Rows(2500, Q("loaded"));
    rows[0][2] = Q("9223372036854775807");
    rows[0][3] = Q("1234567890123456.78");
    EXPECT_EQ(Write(Q("Append"), rows), 0);
    EXPECT_TRUE(FWriter->IsBatchMode());
    if (FFake) {
        EXPECT_EQ(RowsPerLoad(FFake->Log()), (QList<int>{2000, 500}));
        const QStringList inserts = FFake->Calls(Q("SQLPrepareW")).filter(Q("INSERT INTO"));
        EXPECT_TRUE(inserts[0].contains(Q("INSERT INTO \"%1\"(\"ID\",\"NAME\",\"BIG\",\"AMOUNT\","
                                          "\"RATE\",\"BORN\") VALUES (?,?,?,?,?,?)")
                                            .arg(FTableName)))
            << inserts[0].toStdString();
        EXPECT_EQ(FFake->Sent(0, 1), Q("2500"));
        EXPECT_EQ(FFake->Sent(0, 3), Q("2500000000000000"));
        EXPECT_EQ(FFake->Sent(0, 4), Q("2500.25"));
        return;
    }
    auto value = [&](const char *column, int id) {
        return Value(Q("SELECT ") + Q(column) + Q(" FROM \"%1\" WHERE \"ID\" = ")
                     + QString::number(id));
    };
    EXPECT_EQ(Value(Q("SELECT COUNT(*) FROM \"%1\"")), Q("2500"));
    EXPECT_EQ(value("\"BIG\"", 1), Q("9223372036854775807"));
    EXPECT_EQ(value("\"AMOUNT\"", 1), Q("1234567890123456.78"));
    EXPECT_EQ(value("\"AMOUNT\"", 2500), Q("2500.25"));
    EXPECT_EQ(value("\"NAME\"", 2001), Q("loaded"));
    EXPECT_EQ(value("to_char(\"BORN\", 'YYYY-MM-DD HH24:MI:SS')", 2500), Q("2020-06-05 07:08:00"));
}

TEST_P(TWriteModeTest, TheLoaderGoesOnAfterARefusedRow)
{
    if (FFake)
        FFake->Result(Q("SELECT * FROM \"%1\" WHERE 1=0").arg(FTableName).toUtf8().constData(), "");
    else
        Run(Q("INSERT INTO \"%1\" (\"ID\") VALUES (2)"));
    UseMode("loader");
    FTable.LoadType = Q("Append");
    FWriter->BeforeWork();
    for (const TRow &row : Rows(3, Q("x"))) {
        for (int i = 0; i < row.size(); ++i)
            FWriter->SetValue(i, row[i]);
        FWriter->Write();
    }
    if (FFake)
        FFake->Script("SQLExecute", 2, -1, "23505", -803, "duplicate key"); // the second row
    const QString message = MessageOf([&] { FWriter->AfterWork(); });
    EXPECT_TRUE(message.contains(Q("duplicate key")) || message.contains(Q("23505")))
        << message.toStdString();
    // The refused row's values, as the bad file takes them.
    EXPECT_EQ(FWriter->GetBatchSql(),
              Q("\r\n\"2\",\"x\",\"2000000000000\",\"2.25\",\"2.5\",\"05/06/2020 07:08\""));
    if (FFake) {
        EXPECT_EQ(RowsPerLoad(FFake->Log()), (QList<int>{2, 1}));
        return;
    }
    EXPECT_EQ(Value(Q("SELECT COUNT(*) FROM \"%1\"")), Q("3"));
    EXPECT_EQ(Value(Q("SELECT COUNT(*) FROM \"%1\" WHERE \"NAME\" = 'x'")), Q("2"));
}

TEST_P(TWriteModeTest, TheLoaderRefusesATextLongerThanItsColumn)
{
    // Held in memory at the column's length, a longer text would be cut without a word.
    FTable.FieldDBTypes().SetValue(Q("NAME"), Q("VARCHAR(3)"));
    UseMode("loader");
    FTable.LoadType = Q("Append");
    FWriter->BeforeWork();
    FWriter->SetValue(1, Q("abc"));
    EXPECT_EQ(MessageOf([&] { FWriter->SetValue(1, Q("abcd")); }),
              Q("TLoaderExecutor.SetValue NAME\r\nThe value is longer than the column's 3 "
                "characters"));
}

TEST_P(TWriteModeTest, TheLoaderRollsBackATransactionLeftOpen)
{
    // Loaded inside a transaction nobody ends, the rows would never be committed.
    if (FFake)
        FFake->Result(Q("SELECT * FROM \"%1\" WHERE 1=0").arg(FTableName).toUtf8().constData(), "");
    FConnection->StartTransaction();
    Run(Q("INSERT INTO \"%1\" (\"ID\") VALUES (4711)"));
    UseMode("loader");
    EXPECT_EQ(Write(Q("Append"), Rows(3, Q("x"))), 0);
    EXPECT_FALSE(FConnection->GetInTransaction());
    if (FFake) {
        EXPECT_EQ(FFake->Calls(Q("SQLEndTran")).first(), Q("SQLEndTran(DBC, D1, 1)"));
        return;
    }
    EXPECT_EQ(Value(Q("SELECT COUNT(*) FROM \"%1\"")), Q("3"));
}
