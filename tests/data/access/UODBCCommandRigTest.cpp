// The CLI command against the PostgreSQL rig: every bindable data type written through a
// command with parameters and read back, changes of no rows, parameter arrays and long values
// sent at execution. The tests skip when the rig's environment is absent.
#include "data/access/providers/UODBCCommand.h"

#include "CliTestSupport.h"
#include "Utf8Text.h"
#include "data/memory/UBlob.h"
#include "data/memory/UFieldDesc.h"
#include "platform/UBcd.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Each test gets its own connection and a newly created, empty table, so no test depends on the
// rows of another. Commands are made with Command, given values with Set and checked with Value,
// which reads the table through a separate query.
class TODBCCommandRigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TRigLogon logon;
        // A skip in SetUp leaves before the connection is made; the test body does not run, but
        // TearDown still does.
        if (!RigLogon(logon))
            GTEST_SKIP() << RigAbsent;
        FConnection = NewConnection(logon);
        FConnection->Connect(QString());
        // The process id in the name keeps test programs that run at the same time on one server
        // apart.
        FTable = Q("rig_cmd_%1").arg(QCoreApplication::applicationPid());
        // An earlier run that was broken off may have left a table of this name, which would make
        // the CREATE fail.
        FConnection->ExecuteSQL(Q("DROP TABLE IF EXISTS %1").arg(FTable));
        FConnection->ExecuteSQL(
            Q("CREATE TABLE %1 (id INTEGER, s VARCHAR(50), w VARCHAR(20000), i SMALLINT, "
              "b BIGINT, d DOUBLE, n DECIMAL(31,9), c DECIMAL(18,4), dt DATE, tm TIME, "
              "ts TIMESTAMP, bo BOOLEAN, bl BLOB, cl CLOB, vb VARBINARY(16), r REAL, "
              "m CLOB, cu DECIMAL(19,4), u INTEGER, t SMALLINT)")
                .arg(FTable));
    }

    void TearDown() override
    {
        // The connection is null when the rig is absent and SetUp was left early.
        if (FConnection)
            FConnection->ExecuteSQL(Q("DROP TABLE IF EXISTS %1").arg(FTable));
    }

    // The "%1" in the text becomes the table's name. The command gets a plain pointer to the
    // connection, so it must not outlive the fixture.
    std::unique_ptr<TDB2Command> Command(const QString &sql)
    {
        auto command = std::make_unique<TDB2Command>();
        command->SetConnection(FConnection.get());
        command->SetSQL(sql.arg(FTable));
        return command;
    }

    // The statement text has to be set first, because the parameter is looked up by its name. A
    // failed assertion leaves only this helper, and the test goes on.
    static void Set(TDlCommand &command, const char *name, std::uint16_t dataType,
                    const Variant &value)
    {
        TParamDesc *param = command.Params().FindParam(Q(name));
        ASSERT_NE(param, nullptr) << name;
        param->SetDataType(dataType);
        param->SetParamType(pdInput);
        param->SetValue(value);
    }

    // The first column of the first row of a query whose "%1" is the table, as text.
    QString Value(const QString &sql)
    {
        // Every column as the server writes it as text.
        auto recordSet = OpenAsText(*FConnection, sql.arg(FTable));
        // ASSERT cannot be used in a function that returns a value, so the check is repeated below
        // and a marker text is returned, which then fails the caller's comparison.
        EXPECT_TRUE(recordSet && RecordCount(*recordSet) > 0) << sql.toStdString();
        if (!recordSet || RecordCount(*recordSet) == 0)
            return Q("<no row>");
        return FieldText(*recordSet, 0, 0);
    }

    std::unique_ptr<TDB2Connection> FConnection;
    QString FTable;
};

} // namespace

TEST_F(TODBCCommandRigTest, EveryBindableTypeIsWrittenAndReadBack)
{
    // The text has 10000 characters but 19999 bytes in UTF-8, so mixing up the two counts would
    // show. The final z reveals a cut at the end.
    const QString wide = QString(9999, QChar(u'\u00e9')) + QLatin1Char('z');
    TSQLTimeStamp stamp;
    stamp.Year = 2024;
    stamp.Month = 2;
    stamp.Day = 29;
    stamp.Hour = 13;
    stamp.Minute = 45;
    stamp.Second = 6;
    // The fraction is in milliseconds: 123 reads back as .123.
    stamp.Fractions = 123;
    auto *clob = new TBlob(true);
    // 70000 characters and the three of the ending make the 70003 that is checked below; the
    // accented letter tests the text conversion after a long run of ASCII.
    clob->SetAsWideString(QString(70000, QLatin1Char('c')) + Q("\u00e9nd"));
    auto *blob = new TBlob(false);
    // The length is given because the first byte is zero, where a plain C string would end.
    blob->SetAsBytes(QByteArray("\x00\x01\xfe\xff", 4));

    auto insert = Command(Q("INSERT INTO %1 (id, s, w, i, b, d, n, c, dt, tm, ts, bo, bl, cl, vb, "
                            "r, m, cu, u, t) VALUES (:id, :s, :w, :i, :b, :d, :n, :c, :dt, :tm, "
                            ":ts, :bo, :bl, :cl, :vb, :r, :m, :cu, :u, :t)"));
    Set(*insert, "id", dtInt32, Variant(1));
    // The empty text must arrive as an empty text and not as NULL, which the first expression
    // below checks.
    Set(*insert, "s", dtString, Variant(QString()));
    Set(*insert, "w", dtWideString, Variant(wide));
    Set(*insert, "i", dtInt16, Variant(short(-7)));
    // This is 2^53 + 1, which a double cannot hold, so a detour through floating point would
    // change it.
    Set(*insert, "b", dtInt64, Variant(9007199254740993LL));
    // 0.5, like the 0.25 for the REAL column, is exact in binary, so the texts can be compared
    // without rounding.
    Set(*insert, "d", dtFloat, Variant(0.5));
    // The value has 22 digits before the point and 9 after it, which fills DECIMAL(31,9)
    // completely.
    Set(*insert, "n", dtFMTBCD,
        Variant(StrToBcd(Q("-1234567890123456789012.123456789"), TFormatSettings())));
    Set(*insert, "c", dtBCD, Variant(StrToCurr(Q("-922337203685.4775"), TFormatSettings())));
    Set(*insert, "dt", dtDate, Variant::FromDateTime(EncodeDate(2024, 2, 29)));
    Set(*insert, "tm", dtTime, Variant::FromDateTime(EncodeTime(13, 45, 6, 0)));
    Set(*insert, "ts", dtSQLTimeStamp, Variant(stamp));
    Set(*insert, "bo", dtBoolean, Variant(true));
    Set(*insert, "vb", dtVarBytes, Variant::FromBytes(QByteArray("\x00\x7f\x80", 3)));
    Set(*insert, "r", dtSingle, Variant(0.25f));
    Set(*insert, "m", dtMemo, Variant(Q("line 1\nline 2")));
    // The value is given as a double; the column's scale of 4 makes it read back as 1234.5000.
    Set(*insert, "cu", dtCurrency, Variant(1234.5));
    // 65535 is the largest 16-bit unsigned value and exceeds SMALLINT, so its column is INTEGER.
    Set(*insert, "u", dtUInt16, Variant(65535));
    Set(*insert, "t", dtInt8, Variant(-128));
    insert->Params().FindParam(Q("bl"))->SetDataType(dtBlob);
    insert->Params().FindParam(Q("bl"))->SetParamType(pdInput);
    insert->Params().FindParam(Q("bl"))->SetObject(blob);
    insert->Params().FindParam(Q("cl"))->SetDataType(dtWideMemo);
    insert->Params().FindParam(Q("cl"))->SetParamType(pdInput);
    insert->Params().FindParam(Q("cl"))->SetObject(clob);
    blob->Release(); // the parameters hold their own references
    clob->Release();
    insert->Execute();
    EXPECT_EQ(insert->RowsAffected(), 1);

    // Every value NULL in a second row.
    for (int i = 0; i < insert->Params().Count(); ++i)
        insert->Params().Items(i)->SetNull(true);
    // The loop cleared the id as well, and the second row needs one to be found by.
    Set(*insert, "id", dtInt32, Variant(2));
    insert->Execute();

    // Lengths and hex forms stand in for values that are long or binary; a condition that holds
    // reads as "1".
    const struct { const char *expression, *expected; } cases[] = {
        {"s = '' AND s IS NOT NULL", "1"},
        {"length(w)", "10000"},
        {"i", "-7"},
        {"b", "9007199254740993"},
        {"d", "0.5"},
        {"n", "-1234567890123456789012.123456789"},
        {"c", "-922337203685.4775"},
        {"dt", "2024-02-29"},
        {"tm", "13:45:06"},
        {"ts", "2024-02-29 13:45:06.123"},
        {"bo", "1"},
        {"length(bl)", "4"},
        {"encode(bl, 'hex')", "0001feff"},
        {"length(cl)", "70003"},
        {"right(cl, 3)", "\u00e9nd"},
        {"encode(vb, 'hex')", "007f80"},
        {"r", "0.25"},
        {"m", "line 1\nline 2"},
        {"cu", "1234.5000"},
        {"u", "65535"},
        {"t", "-128"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expression);
        // The query is joined with + so that its "%1" is still there for Value to replace with the
        // table's name.
        EXPECT_EQ(Value(Q("SELECT ") + Q(c.expression) + Q(" FROM %1 WHERE id = 1")),
                  Q(c.expected));
    }
    // The length check alone would miss wrong characters, so the whole text is compared too.
    EXPECT_EQ(Value(Q("SELECT w FROM %1 WHERE id = 1")), wide);
    for (const char *column : {"s", "w", "i", "b", "d", "n", "c", "dt", "tm", "ts", "bo", "bl",
                               "cl", "vb", "r", "m", "cu", "u", "t"}) {
        SCOPED_TRACE(column);
        // Each column is tested by itself, so a failure names the type whose NULL was lost.
        EXPECT_EQ(Value(Q("SELECT count(*) FROM %1 WHERE id = 2 AND ") + Q(column) +
                        Q(" IS NULL")),
                  Q("1"));
    }
}

TEST_F(TODBCCommandRigTest, TextsGoIntoNumberAndDateColumnsAsOnDB2)
{
    // The import hands most values over as texts; DB2 casts them to the column's type.
    auto insert = Command(Q("INSERT INTO %1 (id, i, n, d, dt, ts) VALUES (:id, :i, :n, :d, :dt, "
                            ":ts)"));
    Set(*insert, "id", dtString, Variant(Q("3")));
    Set(*insert, "i", dtString, Variant(Q("-12")));
    // The column has nine decimals, so .5 reads back as .500000000; all 20 digits before the point
    // must survive, more than a double can hold.
    Set(*insert, "n", dtString, Variant(Q("98765432109876543210.5")));
    Set(*insert, "d", dtString, Variant(Q("2.25")));
    Set(*insert, "dt", dtString, Variant(Q("2023-12-31")));
    Set(*insert, "ts", dtString, Variant(Q("2023-12-31 23:59:58.5")));
    insert->Execute();
    EXPECT_EQ(Value(Q("SELECT i FROM %1 WHERE id = 3")), Q("-12"));
    EXPECT_EQ(Value(Q("SELECT n FROM %1 WHERE id = 3")), Q("98765432109876543210.500000000"));
    EXPECT_EQ(Value(Q("SELECT d FROM %1 WHERE id = 3")), Q("2.25"));
    EXPECT_EQ(Value(Q("SELECT dt FROM %1 WHERE id = 3")), Q("2023-12-31"));
    EXPECT_EQ(Value(Q("SELECT ts FROM %1 WHERE id = 3")), Q("2023-12-31 23:59:58.5"));
}

TEST_F(TODBCCommandRigTest, PreparedStatementRunsRowAfterRowWithGrowingValues)
{
    // As an import writes: one prepared INSERT, executed once per record.
    auto insert = Command(Q("INSERT INTO %1 (id, w, cl) VALUES (:id, :w, :cl)"));
    insert->Prepare();
    // The lengths go from 2 to 5000 to 0 and back to 2, so a buffer has to grow and must then show
    // nothing of the longer text.
    const QString values[] = {Q("ab"), QString(5000, QLatin1Char('x')), QString(), Q("cd")};
    for (int id = 0; id < 4; ++id) {
        Set(*insert, "id", dtInt32, Variant(id));
        // Row 2 puts NULL into w while cl gets an empty text, so the two can be told apart within
        // one row.
        Set(*insert, "w", dtWideString,
            id == 2 ? Variant::Null() : Variant(values[id]));
        Set(*insert, "cl", dtWideMemo, Variant(values[id] + values[id]));
        insert->Execute();
        EXPECT_EQ(insert->RowsAffected(), 1);
    }
    // Changing the values between runs must not cost the command its prepared state.
    EXPECT_TRUE(insert->GetPrepared());
    EXPECT_EQ(Value(Q("SELECT length(w) FROM %1 WHERE id = 1")), Q("5000"));
    // The empty text after a long one is the empty text, not NULL.
    EXPECT_EQ(Value(Q("SELECT count(*) FROM %1 WHERE id = 2 AND w IS NULL AND cl = ''")),
              Q("1"));
    // Here w is "cd" and cl is "cdcd", together "cdcdcd"; any rest of the 5000 characters would
    // lengthen it.
    EXPECT_EQ(Value(Q("SELECT w || cl FROM %1 WHERE id = 3")), Q("cdcdcd"));
}

TEST_F(TODBCCommandRigTest, UpdateOfNoRowGivesZeroRows)
{
    auto update = Command(Q("UPDATE %1 SET s = :s WHERE id = :id"));
    Set(*update, "s", dtString, Variant(Q("x")));
    Set(*update, "id", dtInt32, Variant(404));
    // An update that matches nothing must neither raise nor leave a count other than 0.
    update->Execute();
    EXPECT_EQ(update->RowsAffected(), 0);
}

TEST_F(TODBCCommandRigTest, ParameterArrayInsertsEveryRow)
{
    auto insert = Command(Q("INSERT INTO %1 (id, s, cl) VALUES (:id, :s, :cl)"));
    std::vector<Variant> ids, texts;
    for (int i = 0; i < 100; ++i) {
        ids.push_back(Variant(i));
        // Rows 0, 10 and so on up to 90 are NULL, which makes the 10 counted below.
        texts.push_back(i % 10 == 0 ? Variant::Null() : Variant(Q("row %1").arg(i)));
    }
    Set(*insert, "id", dtInt32, Variant::ArrayOf(ids));
    Set(*insert, "s", dtString, Variant::ArrayOf(texts));
    // The CLOB column is filled from a parameter of type dtString here, while the second command
    // below uses dtMemo and so takes the row-by-row way.
    Set(*insert, "cl", dtString, Variant::ArrayOf(texts));
    insert->ExecuteBatch(100, 0);
    EXPECT_EQ(Value(Q("SELECT count(*) FROM %1")), Q("100"));
    EXPECT_EQ(Value(Q("SELECT count(*) FROM %1 WHERE s IS NULL")), Q("10"));
    // The last row is checked by its text, since the count alone would not show values landing in
    // the wrong rows.
    EXPECT_EQ(Value(Q("SELECT s FROM %1 WHERE id = 99")), Q("row 99"));

    // Long values of an array go one row at a time.
    auto memo = Command(Q("INSERT INTO %1 (id, cl) VALUES (:id, :cl)"));
    Set(*memo, "id", dtInt32, Variant::ArrayOf({Variant(200), Variant(201)}));
    Set(*memo, "cl", dtMemo, Variant::ArrayOf({Variant(Q("first")), Variant(Q("second"))}));
    memo->ExecuteBatch(2, 0);
    // The second row must hold its own value and not a repeat of the first.
    EXPECT_EQ(Value(Q("SELECT cl FROM %1 WHERE id = 201")), Q("second"));
}
