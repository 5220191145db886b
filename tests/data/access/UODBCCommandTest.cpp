// The CLI command on the recording fake: how each data type is bound and what the driver is
// handed, sizes taken from the values, values that do not fit, arrays and their row-by-row
// fallback, long values sent at execution in the order the driver asks, and the statement
// handle's life.
#include "data/access/providers/UODBCCommand.h"

#include "CliTestSupport.h"
#include "ErrorMessage.h"
#include "Utf8Text.h"
#include "data/memory/UBlob.h"
#include "data/memory/UDlAssert.h"
#include "data/memory/UFieldDesc.h"
#include "platform/UBcd.h"
#include "platform/UScopeGuard.h"

#include <cstring>
#include <utility>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

class TODBCCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FConnection = NewConnection(Q("SAMPLE"), QString(), 0, Q("u"), Q("p"));
        FConnection->Connect(QString());
        FCommand = std::make_unique<TDB2Command>();
        FCommand->SetConnection(FConnection.get());
        FFake.ClearLog();
    }

    // A command of one statement whose parameters get the given types and values.
    TParamDesc &Param(int index, std::uint16_t dataType, const Variant &value)
    {
        TParamDesc &param = *FCommand->Params().Items(index);
        param.SetDataType(dataType);
        param.SetParamType(pdInput);
        param.SetValue(value);
        return param;
    }

    QString Sent(int row, int number) const
    {
        return FFake.Sent(row, number).value_or(Q("<not bound>"));
    }

    TFakeCli FFake;
    std::unique_ptr<TDB2Connection> FConnection;
    std::unique_ptr<TDB2Command> FCommand;
};

TBcd Decimal(const char *text)
{
    return StrToBcd(QString::fromUtf8(text), TFormatSettings());
}

} // namespace

TEST_F(TODBCCommandTest, EachDataTypeIsBoundAndSentWhole)
{
    const QString wide(10000, QChar(u'\u00e9'));
    TSQLTimeStamp stamp;
    stamp.Year = 2024;
    stamp.Month = 2;
    stamp.Day = 29;
    stamp.Hour = 13;
    stamp.Minute = 45;
    stamp.Second = 6;
    stamp.Fractions = 123;
    const struct {
        std::uint16_t dataType;
        Variant value;
        const char *bind; // C type, SQL type, column size, digits, buffer length
        QString sent;
    } cases[] = {
        {dtString, Variant(Q("abc")), "1, 12, 3, 0, 4", Q("abc")},
        {dtString, Variant(QString()), "1, 12, 1, 0, 1", QString()},
        {dtString, Variant::Null(), "1, 12, 1, 0, 1", Q("<null>")},
        {dtWideString, Variant(wide), "-8, -9, 10000, 0, 20002", wide},
        {dtInt32, Variant(-42), "-16, 4, 1, 0, 4", Q("-42")},
        {dtInt64, Variant(9007199254740993LL), "-25, -5, 1, 0, 8", Q("9007199254740993")},
        {dtInt16, Variant(short(-7)), "-15, 5, 1, 0, 2", Q("-7")},
        {dtFloat, Variant(0.5), "8, 8, 1, 0, 8", Q("0.5")},
        {dtBoolean, Variant(true), "-15, -7, 1, 0, 2", Q("1")},
        {dtFMTBCD, Variant(Decimal("-12345678901234567890.123456789")), "1, 2, 29, 9, 255",
         Q("-12345678901234567890.123456789")},
        {dtBCD, Variant(StrToCurr(Q("12.5"), TFormatSettings())), "1, 2, 18, 4, 255", Q("12.5")},
        {dtDate, Variant::FromDateTime(EncodeDate(2024, 2, 29)), "91, 91, 1, 0, 6",
         Q("2024-02-29")},
        {dtSQLTimeStamp, Variant(stamp), "93, 93, 1, 0, 16", Q("2024-02-29 13:45:06.123000000")},
        {dtVarBytes, Variant::FromBytes(QByteArray("\x01\xff", 2)), "-2, -3, 2, 0, 3",
         Q("01FF")},
        {dtGuid, Variant(Q("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")), "1, -11, 38, 0, 39",
         Q("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bind);
        FFake.ClearLog();
        FCommand->SetSQL(Q("INSERT INTO t VALUES (:v)"));
        Param(0, c.dataType, c.value);
        FCommand->Execute();
        const QStringList binds = FFake.Calls("SQLBindParameter");
        ASSERT_EQ(binds.size(), 1);
        // Past the statement handle: number, direction, then the binding.
        EXPECT_EQ(binds[0].mid(binds[0].indexOf(Q(", ")) + 2), Q("1, 1, ") + Q(c.bind) + Q(")"));
        EXPECT_EQ(Sent(0, 1), c.sent);
    }
}

TEST_F(TODBCCommandTest, BuffersGrowToTheValueAndAnExplicitSizeIsNeverCut)
{
    FCommand->SetSQL(Q("INSERT INTO t VALUES (:v)"));
    TParamDesc &param = Param(0, dtString, Variant(Q("ab")));
    FCommand->Prepare();
    FCommand->Execute();
    EXPECT_EQ(Sent(0, 1), Q("ab"));
    const QString longer(5000, QLatin1Char('x'));
    param.SetValue(Variant(longer));
    FCommand->Execute();
    EXPECT_EQ(Sent(0, 1), longer);
    EXPECT_EQ(FFake.Calls("SQLPrepareW").size(), 1);

    // A declared size that the value exceeds raises before anything is sent.
    param.SetSize(4);
    param.SetValue(Variant(Q("abcde")));
    FFake.ClearLog();
    try {
        FCommand->Execute();
        FAIL() << "sent";
    } catch (const EDataMappingError &error) {
        EXPECT_TRUE(error.Message().contains(Q("\"v\""))) << error.Message().toStdString();
    }
    EXPECT_TRUE(FFake.Calls("SQLExecute").isEmpty());
    param.SetValue(Variant(Q("abcd")));
    FCommand->Execute();
    EXPECT_EQ(Sent(0, 1), Q("abcd"));
}

TEST_F(TODBCCommandTest, APreparedStatementIsBoundAgainOnlyWhenTheBindingChanges)
{
    FCommand->SetSQL(Q("INSERT INTO t VALUES (:v, :n)"));
    TParamDesc &text = Param(0, dtString, Variant(Q("abc")));
    TParamDesc &number = Param(1, dtInt32, Variant(1));
    FCommand->Prepare();
    const auto binds = [this] {
        QStringList result;
        for (const QString &call : FFake.Calls("SQLBindParameter"))
            result.append(call.mid(call.indexOf(Q(", ")) + 2)); // past the statement handle
        return result;
    };
    const struct {
        QString text;
        int number;
        QStringList binds; // number, direction, C type, SQL type, column size, digits, length
    } runs[] = {
        {Q("abc"), 1, {Q("1, 1, 1, 12, 3, 0, 4)"), Q("2, 1, -16, 4, 1, 0, 4)")}},
        // The same sizes: the driver reads the new values from the buffers it holds.
        {Q("xyz"), 2, {}},
        // A shorter text keeps its buffer, but the driver learns the text's size.
        {Q("a"), 3, {Q("1, 1, 1, 12, 1, 0, 4)")}},
        {Q("b"), 4, {}},
        // A longer one gets a larger buffer.
        {Q("abcdefgh"), 5, {Q("1, 1, 1, 12, 8, 0, 9)")}},
    };
    for (const auto &run : runs) {
        SCOPED_TRACE(run.text.toStdString());
        FFake.ClearLog();
        text.SetValue(Variant(run.text));
        number.SetValue(Variant(run.number));
        FCommand->Execute();
        EXPECT_EQ(binds(), run.binds);
        EXPECT_EQ(Sent(0, 1), run.text);
        EXPECT_EQ(Sent(0, 2), QString::number(run.number));
    }

    // A new statement handle holds no binding.
    FCommand->Unprepare();
    FCommand->Prepare();
    FFake.ClearLog();
    FCommand->Execute();
    EXPECT_EQ(binds().size(), 2);
    EXPECT_EQ(Sent(0, 1), Q("abcdefgh"));

    // A dropped descriptor's buffer is gone: the driver must not keep its binding.
    FCommand->TruncateParams(1);
    FFake.ClearLog();
    FCommand->Execute();
    EXPECT_EQ(FFake.Calls("SQLFreeStmt").size(), 1);
    EXPECT_TRUE(FFake.Calls("SQLFreeStmt").value(0).endsWith(Q(", 3)")));
    EXPECT_EQ(binds(), QStringList{Q("1, 1, 1, 12, 8, 0, 9)")});
}

TEST_F(TODBCCommandTest, ValuesThatDoNotFitRaiseAMappingErrorNamingTheParameter)
{
    const struct { std::uint16_t dataType; Variant value; } cases[] = {
        {dtBCD, Variant(Decimal("123456789012345678901234567890"))}, // beyond currency
        {dtInt16, Variant(70000)},
        {dtUInt8, Variant(-1)},
        {dtInt32, Variant(Q("twelve"))},
        {dtFMTBCD, Variant(Q("1.2.3"))},
        {dtGuid, Variant(Q("{00000000-0000-0000-0000-000000000000}-and-more"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(VarToStr(c.value).toStdString());
        FFake.ClearLog();
        FCommand->SetSQL(Q("INSERT INTO t VALUES (:amount)"));
        Param(0, c.dataType, c.value);
        try {
            FCommand->Execute();
            FAIL() << "sent";
        } catch (const EDataMappingError &error) {
            EXPECT_TRUE(error.Message().contains(Q("\"amount\""))) << error.Message().toStdString();
        }
        EXPECT_TRUE(FFake.Calls("SQLExecute").isEmpty());
    }
}

TEST_F(TODBCCommandTest, ChangeOfNoRowsIsNoError)
{
    FFake.Script("SQLExecute", 1, SQL_NO_DATA);
    FCommand->SetSQL(Q("UPDATE t SET a = 1 WHERE 1 = 0"));
    FCommand->Execute();
    EXPECT_EQ(FCommand->RowsAffected(), 0);
    EXPECT_TRUE(FFake.Calls("SQLRowCount").isEmpty());
}

namespace {

// The driver's execute as it is while a second thread cancels the statement: the cancel
// comes while the statement runs.
struct TCancelWhileRunning
{
    static inline TODBCConnection *Connection = nullptr;
    static inline TSQLHandleOnly Execute = nullptr;
    static inline bool Sent = false;

    static SQLRETURN Run(SQLHANDLE statement)
    {
        const SQLRETURN rc = Execute(statement);
        Sent = Connection->CancelRunningStatement();
        return rc;
    }
};

} // namespace

// Only a cancel the driver took makes a failed row count the mark of a statement closed by
// it; after a refused cancel the failure is the statement's own error.
TEST_F(TODBCCommandTest, AFailedRowCountIsAnErrorUnlessACancelWasTaken)
{
    EXPECT_FALSE(FConnection->CancelRunningStatement()); // nothing runs
    EXPECT_TRUE(FFake.Calls("SQLCancel").isEmpty());

    TODBCCliAPI &cli = FConnection->Cli();
    TCancelWhileRunning::Connection = FConnection.get();
    TCancelWhileRunning::Execute = std::exchange(cli.SQLExecute, &TCancelWhileRunning::Run);
    const TScopeExit restore([&] { cli.SQLExecute = TCancelWhileRunning::Execute; });
    const struct {
        const char *label;
        SQLRETURN cancel;
        SQLRETURN rowCount;
        bool taken;
        bool raises;
    } cases[] = {
        {"cancel taken", SQL_SUCCESS, SQL_ERROR, true, false},
        {"cancel taken with a warning", SQL_SUCCESS_WITH_INFO, SQL_ERROR, true, false},
        {"cancel refused", SQL_ERROR, SQL_ERROR, false, true},
        {"cancel on an unknown handle", SQL_INVALID_HANDLE, SQL_ERROR, false, true},
        {"cancel refused, rows counted", SQL_ERROR, SQL_SUCCESS, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        FFake.Reset();
        FFake.RowCount(5);
        FFake.Script("SQLCancel", 0, c.cancel, "HY018", 0, "cancel refused");
        FFake.Script("SQLRowCount", 0, c.rowCount, "HY010", 0, "function sequence error");
        FCommand->SetSQL(Q("DELETE FROM t"));
        TCancelWhileRunning::Sent = !c.taken;
        if (c.raises) {
            try {
                FCommand->Execute();
                ADD_FAILURE() << "the failed row count passed";
            } catch (const EODBCError &error) {
                EXPECT_EQ(error.State(), Q("HY010"));
            }
        } else {
            FCommand->Execute();
        }
        EXPECT_EQ(TCancelWhileRunning::Sent, c.taken);
        EXPECT_EQ(FFake.Calls("SQLCancel").size(), 1);
        // A statement closed by the cancel has no result to describe.
        EXPECT_EQ(FFake.Calls("SQLNumResultCols").isEmpty(), c.taken || c.raises);
        if (c.rowCount == SQL_SUCCESS)
            EXPECT_EQ(FCommand->RowsAffected(), 5);
    }
}

TEST_F(TODBCCommandTest, APreparedChangeOfRowsIsAskedForResultsOnlyOnItsFirstRun)
{
    const struct {
        const char *sql;
        bool prepared;
        int asked; // SQLMoreResults calls over three runs
    } cases[] = {
        {"INSERT INTO t VALUES (:v)", true, 1},
        {"  update t set a = :v", true, 1},
        {"MERGE INTO t USING (VALUES (:v)) s (a) ON t.a = s.a WHEN NOT MATCHED THEN INSERT "
         "VALUES (s.a);",
         true, 1},
        {"DELETE FROM t WHERE a = :v", false, 3},
        {"CALL p(:v)", true, 3},
        {"INSERT INTO t VALUES (:v); SELECT a FROM t", true, 3},
        {"/* first */ INSERT INTO t VALUES (:v)", true, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        FCommand->SetSQL(Q(c.sql));
        Param(0, dtInt32, Variant(1));
        if (c.prepared)
            FCommand->Prepare();
        FFake.ClearLog();
        for (int run = 0; run < 3; ++run)
            FCommand->Execute();
        EXPECT_EQ(FFake.Calls("SQLExecute").size() + FFake.Calls("SQLExecDirectW").size(), 3);
        EXPECT_EQ(FFake.Calls("SQLMoreResults").size(), c.asked);
        FCommand->Unprepare();
    }

    // A new text is a new statement: its first run is asked again.
    FCommand->SetSQL(Q("INSERT INTO t VALUES (:v)"));
    Param(0, dtInt32, Variant(1));
    FCommand->Prepare();
    FCommand->Execute();
    FCommand->SetSQL(Q("INSERT INTO u VALUES (:v)"));
    Param(0, dtInt32, Variant(1));
    FCommand->Prepare();
    FFake.ClearLog();
    FCommand->Execute();
    FCommand->Execute();
    EXPECT_EQ(FFake.Calls("SQLMoreResults").size(), 1);
}

TEST_F(TODBCCommandTest, AFurtherResultIsSeenThroughItsWarningAndItsErrorRaises)
{
    // A further result that comes with a warning is a further result: the command describes
    // it, and a prepared change that had one is asked again on its next run.
    FCommand->SetSQL(Q("INSERT INTO t VALUES (:v)"));
    Param(0, dtInt32, Variant(1));
    FCommand->Prepare();
    FFake.ClearLog();
    FFake.Script("SQLMoreResults", 1, SQL_SUCCESS_WITH_INFO, "01000", 0, "result with warning");
    FCommand->Execute();
    EXPECT_EQ(FFake.Calls("SQLNumResultCols").size(), 2);
    FCommand->Execute();
    EXPECT_EQ(FFake.Calls("SQLMoreResults").size(), 2);
    FCommand->Unprepare();

    // A later statement of the text that fails raises its own error.
    FFake.Script("SQLMoreResults", 0, SQL_ERROR, "42704", -204, "T2 is an undefined name");
    FCommand->SetSQL(Q("INSERT INTO t VALUES (1); INSERT INTO t2 VALUES (2)"));
    try {
        FCommand->Execute();
        ADD_FAILURE() << "the failing statement passed";
    } catch (const EODBCError &error) {
        EXPECT_EQ(error.State(), Q("42704"));
        EXPECT_TRUE(error.Message().contains(Q("T2 is an undefined name")));
    }
}

TEST_F(TODBCCommandTest, ParameterArrayRunsInOneExecution)
{
    FFake.InfoNumber(SQL_PARAM_ARRAY_ROW_COUNTS, SQL_PARC_NO_BATCH);
    FFake.RowCount(3);
    FCommand->SetSQL(Q("INSERT INTO t VALUES (:a, :b)"));
    Param(0, dtInt32, Variant::ArrayOf({Variant(1), Variant(2), Variant(3)}));
    Param(1, dtString, Variant::ArrayOf({Variant(Q("x")), Variant::Null(), Variant(Q("long"))}));
    std::vector<bool> notified;
    FCommand->SetAfterExecute([&](bool success) { notified.push_back(success); });
    FCommand->ExecuteBatch(3, 0);
    EXPECT_EQ(notified, std::vector<bool>({true})); // once for the whole batch
    EXPECT_EQ(FCommand->Handle(), nullptr); // made for the batch and freed after it
    EXPECT_EQ(FFake.Calls("SQLFreeHandle").size(), 1);
    EXPECT_EQ(FFake.Calls("SQLExecute").size(), 1);
    EXPECT_TRUE(FCommand->ArrayBindingUsed());
    EXPECT_EQ(FCommand->RowsAffected(), 3);
    const QStringList attributes = FFake.Calls("SQLSetStmtAttrW");
    EXPECT_EQ(attributes.filter(Q(", 22, 3, 0)")).size(), 1) << attributes.join('\n').toStdString();
    // The set size goes back to one: a later single execution runs one row.
    EXPECT_EQ(attributes.filter(Q(", 22, 1, 0)")).size(), 1);
    const QStringList expected[] = {{"1", "x"}, {"2", "<null>"}, {"3", "long"}};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(Sent(row, 1), expected[row][0]);
        EXPECT_EQ(Sent(row, 2), expected[row][1]);
    }
}

TEST_F(TODBCCommandTest, DriverThatRefusesArraysGetsTheRowsOneByOne)
{
    FFake.Script("SQLSetStmtAttrW", 1, SQL_ERROR, "HYC00", 0, "not capable");
    FFake.RowCount(1);
    FCommand->SetSQL(Q("INSERT INTO t VALUES (:a)"));
    std::vector<Variant> values;
    for (int i = 0; i < 100; ++i)
        values.push_back(Variant(i));
    Param(0, dtInt32, Variant::ArrayOf(values));
    FCommand->ExecuteBatch(100, 0);
    EXPECT_FALSE(FCommand->ArrayBindingUsed());
    EXPECT_EQ(FFake.Calls("SQLExecute").size(), 100);
    EXPECT_EQ(FCommand->RowsAffected(), 100);
    EXPECT_EQ(Sent(0, 1), Q("99"));

    // A failing row stops the run; the rows before it were executed.
    FFake.ClearLog();
    FFake.Script("SQLSetStmtAttrW", 1, SQL_ERROR, "HYC00", 0, "not capable");
    FFake.Script("SQLExecute", 3, SQL_ERROR, "23505", -803, "duplicate");
    EXPECT_THROW(FCommand->ExecuteBatch(10, 0), EODBCError);
    EXPECT_EQ(FFake.Calls("SQLExecute").size(), 3);
    EXPECT_EQ(Sent(0, 1), Q("1"));
}

// Rows run one at a time share the first row of the buffers: each row's answer goes back to
// its own item before the next row takes that place, and no item takes what an earlier array
// left in the other rows. The fake leaves the buffers as they were sent, so an input-output
// item comes back as it went.
TEST_F(TODBCCommandTest, RowsRunOneByOneEachReadBackTheirOwnAnswer)
{
    const struct {
        const char *label;
        std::uint16_t dataType;
        bool arrayRunFirst; // an array of other values runs first and stays in the buffers
        int rows;
        int offset;
    } cases[] = {
        {"numbers", dtInt32, false, 3, 0},
        {"numbers after an array", dtInt32, true, 3, 0},
        {"numbers from the second row", dtInt32, false, 2, 1},
        {"BLOBs", dtMemo, false, 3, 0},
    };
    const auto fill = [](TParamDesc &param, std::uint16_t dataType, int first) {
        param.SetDataType(dataType);
        param.SetParamType(pdInputOutput);
        param.SetValue(Variant::ArrayOf({Variant(first), Variant(first + 1), Variant(first + 2)}));
        if (dataType != dtMemo)
            return;
        for (int i = 0; i < 3; ++i) {
            auto *blob = new TBlob(false);
            blob->SetAsAnsiString(QByteArray::number(first + i));
            param.SetItemObject(i, blob);
            blob->Release();
        }
    };
    const auto items = [](const TParamDesc &param) {
        QStringList list;
        for (int i = 0; i < 3; ++i)
            list.append(param.GetDataType() == dtMemo
                            ? QString::fromLatin1(
                                  static_cast<TBlob *>(param.GetItemObject(i))->GetAsAnsiString())
                            : param.GetItemValue(i).AsString());
        return list;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        FFake.Reset();
        FFake.RowCount(1);
        FCommand->SetSQL(Q("INSERT INTO t VALUES (:a)"));
        TParamDesc &param = *FCommand->Params().Items(0);
        if (c.arrayRunFirst) {
            fill(param, c.dataType, 10);
            FCommand->ExecuteBatch(3, 0);
            ASSERT_TRUE(FCommand->ArrayBindingUsed());
            FFake.ClearLog();
        }
        fill(param, c.dataType, 1);
        FFake.Script("SQLSetStmtAttrW", 1, SQL_ERROR, "HYC00", 0, "not capable");
        FCommand->ExecuteBatch(c.rows, c.offset);
        EXPECT_FALSE(FCommand->ArrayBindingUsed());
        EXPECT_EQ(FFake.Calls("SQLExecute").size(), c.rows);
        EXPECT_EQ(items(param), QStringList({Q("1"), Q("2"), Q("3")}));
    }
}

TEST_F(TODBCCommandTest, ABatchReportsTheRowsProcessedOverAllItsRows)
{
    enum TRun { Array, SetSizeRefused, LongValue };
    const struct {
        const char *label;
        unsigned mode; // what the driver answers for its row counts of parameter arrays
        TRun run;
        int failingRow; // from 1; 0: none
        int processed;
    } cases[] = {
        {"statuses, array", SQL_PARC_BATCH, Array, 0, 4},
        {"statuses, set size refused", SQL_PARC_BATCH, SetSizeRefused, 0, 4},
        {"statuses, long value", SQL_PARC_BATCH, LongValue, 0, 4},
        {"statuses, third row fails", SQL_PARC_BATCH, SetSizeRefused, 3, 2},
        {"count, array", SQL_PARC_NO_BATCH, Array, 0, 4},
        {"count, set size refused", SQL_PARC_NO_BATCH, SetSizeRefused, 0, 4},
        {"count, long value", SQL_PARC_NO_BATCH, LongValue, 0, 4},
        {"no count", 0, SetSizeRefused, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        FFake.Reset();
        FFake.InfoNumber(SQL_PARAM_ARRAY_ROW_COUNTS, c.mode);
        FFake.RowCount(1);
        if (c.run == SetSizeRefused) // after the attribute of the row counts and the bind type
            FFake.Script("SQLSetStmtAttrW", c.mode == 0 ? 2 : 3, SQL_ERROR, "HYC00", 0,
                         "not capable");
        if (c.failingRow)
            FFake.Script("SQLExecute", c.failingRow, SQL_ERROR, "23505", -803, "duplicate");
        FCommand->SetSQL(Q("INSERT INTO t VALUES (:a)"));
        Param(0, c.run == LongValue ? dtMemo : dtInt32,
              Variant::ArrayOf({Variant(1), Variant(2), Variant(3), Variant(4)}));
        if (c.failingRow)
            EXPECT_THROW(FCommand->ExecuteBatch(4, 0), EODBCError);
        else
            FCommand->ExecuteBatch(4, 0);
        EXPECT_EQ(FCommand->ArrayBindingUsed(), c.run == Array);
        Variant processed;
        FCommand->GetProp(prBatchRowsProcessed, processed);
        EXPECT_EQ(processed.AsInteger(), c.processed);
    }
}

TEST_F(TODBCCommandTest, LongValuesGoToTheParameterTheDriverAsksFor)
{
    auto *memo = new TBlob(true);
    memo->SetAsWideString(Q("wide memo \u00e9"));
    auto *empty = new TBlob(false);
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        FFake.ClearLog();
        FFake.ReverseDataRequests(reversed);
        FCommand->SetSQL(Q("INSERT INTO t VALUES (:id, :doc, :memo, :none, :pic)"));
        Param(0, dtInt32, Variant(7));
        Param(1, dtMemo, Variant(Q("plain text")));
        FCommand->Params().Items(2)->SetDataType(dtWideMemo);
        FCommand->Params().Items(2)->SetParamType(pdInput);
        FCommand->Params().Items(2)->SetObject(memo);
        FCommand->Params().Items(3)->SetDataType(dtBlob);
        FCommand->Params().Items(3)->SetParamType(pdInput);
        FCommand->Params().Items(3)->SetObject(empty);
        Param(4, dtBlob, Variant::FromBytes(QByteArray("\x00\x01\x02", 3)));
        FCommand->Execute();
        const QStringList requests = FFake.Calls("SQLParamData");
        EXPECT_EQ(requests.size(), 4); // three values and the end
        EXPECT_TRUE(requests.first().endsWith(reversed ? Q("-> 5") : Q("-> 2")))
            << requests.join('\n').toStdString();
        EXPECT_EQ(Sent(0, 1), Q("7"));
        EXPECT_EQ(Sent(0, 2), Q("plain text"));
        EXPECT_EQ(Sent(0, 3), Q("wide memo \u00e9"));
        EXPECT_EQ(Sent(0, 4), Q("<null>")); // a BLOB that holds no value goes as NULL
        EXPECT_EQ(Sent(0, 5), Q("000102"));
    }
    memo->Release();
    empty->Release();
}

// A prepared statement whose long parameters carried a value: an empty text or BLOB of a
// later run is sent as the empty value, and only a value that is none as NULL.
TEST_F(TODBCCommandTest, EmptyLongValuesAfterLongOnesAreSentEmpty)
{
    const auto blobOf = [](bool unicode, const char *text) {
        auto *blob = new TBlob(unicode);
        if (text)
            blob->SetAsWideString(Q(text));
        return blob;
    };
    const struct {
        const char *label;
        std::uint16_t dataType;
        bool unicode;
        const char *text; // a BLOB's content; nullptr: a BLOB that holds no value
        bool asBlob;
        QString sent;
    } cases[] = {
        {"memo text", dtMemo, false, "", false, QString()},
        {"memo BLOB", dtMemo, false, "", true, QString()},
        {"wide memo text", dtWideMemo, true, "", false, QString()},
        {"wide memo BLOB", dtWideMemo, true, "", true, QString()},
        {"binary BLOB", dtBlob, false, "", true, QString()},
        {"memo BLOB without a value", dtMemo, false, nullptr, true, Q("<null>")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        FCommand->Unprepare();
        FCommand->SetSQL(Q("INSERT INTO t VALUES (:id, :doc)"));
        Param(0, dtInt32, Variant(1));
        TBlob *longValue = blobOf(c.unicode, "a long text sent in pieces");
        TParamDesc &doc = *FCommand->Params().Items(1);
        doc.SetDataType(c.dataType);
        doc.SetParamType(pdInput);
        doc.SetObject(longValue);
        longValue->Release();
        FCommand->Prepare();
        FFake.ClearLog();
        FCommand->Execute();
        EXPECT_EQ(FFake.Calls("SQLPutData").size(), 1);

        FFake.ClearLog();
        if (c.asBlob) {
            TBlob *emptyValue = blobOf(c.unicode, c.text);
            doc.SetObject(emptyValue);
            emptyValue->Release();
        } else {
            doc.SetValue(Variant(Q(c.text)));
        }
        FCommand->Execute();
        EXPECT_TRUE(FFake.Calls("SQLPutData").isEmpty());
        EXPECT_EQ(Sent(0, 2), c.sent);
    }
}

// A BLOB parameter that holds text goes as text, wide when its BLOB is Unicode; one of
// binary content goes as bytes.
TEST_F(TODBCCommandTest, ABlobOfMemoSubTypeGoesAsText)
{
    const QString text = Q("memo \u00e9\u20ac");
    const QString wideHex = [&] {
        QString hex;
        for (const char16_t unit : text.toStdU16String())
            hex += QString::asprintf("%02X%02X", unit & 0xFF, unit >> 8);
        return hex;
    }();
    const struct {
        std::uint16_t subType;
        bool unicode;
        TParamDirection direction;
        const char *bind; // direction, C type, SQL type, column size, digits, buffer length
        QString sent;
    } cases[] = {
        {dtMemo, true, pdInput, "1, -8, -10, 2147483647, 0, 2", text},
        {dtMemo, false, pdInput, "1, 1, -1, 2147483647, 0, 1", text},
        {dtWideMemo, false, pdInput, "1, 1, -1, 2147483647, 0, 1", text},
        {dtWideMemo, true, pdInput, "1, -8, -10, 2147483647, 0, 2", text},
        {dtMemo, true, pdInputOutput, "2, -8, -10, 2147483647, 0, 8002", text},
        {0, true, pdInput, "1, -2, -4, 2147483647, 0, 1", wideHex},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bind);
        FFake.ClearLog();
        FCommand->SetSQL(Q("INSERT INTO t VALUES (?)"));
        FCommand->TruncateParams(0); // a new parameter, with no buffer kept from the last case
        TParamDesc &doc = *FCommand->AddParam();
        doc.SetDataType(dtBlob);
        doc.SetSubDataType(c.subType);
        doc.SetParamType(c.direction);
        auto *blob = new TBlob(c.unicode);
        blob->SetAsWideString(text);
        doc.SetObject(blob);
        blob->Release();
        FCommand->Execute();
        const QStringList binds = FFake.Calls("SQLBindParameter");
        ASSERT_EQ(binds.size(), 1);
        EXPECT_EQ(binds[0].section(Q(", "), 2), Q(c.bind) + Q(")"));
        EXPECT_EQ(Sent(0, 1), c.sent);
        // What comes back is read as the text it was sent as.
        EXPECT_EQ(static_cast<TBlob *>(doc.GetObject())->GetAsWideString(), text);
    }
}

// A refused request leaves no execution waiting for data: a command kept prepared runs again,
// and one made for the run is freed only after the cancel.
TEST_F(TODBCCommandTest, DriverAskingForAValueNotSentAtExecutionIsRefused)
{
    // The first request answers "need data" without naming a parameter the command sends.
    FFake.Script("SQLParamData", 1, SQL_NEED_DATA);
    FCommand->SetSQL(Q("INSERT INTO t VALUES (:doc)"));
    Param(0, dtMemo, Variant(Q("text")));
    const auto refused = [this] {
        try {
            FCommand->Execute();
            ADD_FAILURE() << "sent";
        } catch (const Exception &error) {
            EXPECT_TRUE(error.Message().startsWith(Q("The driver asked for"))) <<
                error.Message().toStdString();
        }
        EXPECT_TRUE(FFake.Calls("SQLPutData").isEmpty());
    };
    FCommand->Prepare();
    refused();
    EXPECT_EQ(FFake.Calls("SQLCancel").size(), 1);
    FCommand->Execute(); // the later requests name the parameter
    EXPECT_EQ(Sent(0, 1), Q("text"));

    FCommand->Unprepare();
    FFake.ClearLog(); // the first request is refused again
    refused();
    EXPECT_EQ(FCommand->Handle(), nullptr);
    const QStringList log = FFake.Log();
    const auto at = [&](const char *function) {
        for (int i = 0; i < log.size(); ++i)
            if (log[i].startsWith(Q(function) + u'('))
                return i;
        return -1;
    };
    EXPECT_GE(at("SQLCancel"), 0) << log.join('\n').toStdString();
    EXPECT_LT(at("SQLCancel"), at("SQLFreeHandle"));
}

TEST_F(TODBCCommandTest, LongValuesOfAnArrayGoRowByRow)
{
    FCommand->SetSQL(Q("INSERT INTO t VALUES (:doc)"));
    Param(0, dtMemo, Variant::ArrayOf({Variant(Q("one")), Variant(Q("two"))}));
    FCommand->ExecuteBatch(2, 0);
    EXPECT_EQ(FFake.Calls("SQLExecute").size(), 2);
    EXPECT_EQ(Sent(0, 1), Q("two"));
}

TEST_F(TODBCCommandTest, UnpreparedCommandLeavesNoStatementBehind)
{
    FFake.Script("SQLExecute", 1, SQL_ERROR, "42S02", -204, "no table");
    FCommand->SetSQL(Q("DELETE FROM missing"));
    std::vector<bool> notified;
    FCommand->SetAfterExecute([&](bool success) { notified.push_back(success); });
    EXPECT_THROW(FCommand->Execute(), EODBCError);
    EXPECT_EQ(FCommand->Handle(), nullptr);
    EXPECT_EQ(FFake.Calls("SQLFreeHandle"), QStringList({"SQLFreeHandle(STMT, S1)"}));
    FCommand->Execute();
    EXPECT_EQ(FCommand->Handle(), nullptr);
    EXPECT_EQ(notified, std::vector<bool>({false, true}));

    // A statement the driver cannot prepare is a failed execution too.
    FFake.Script("SQLPrepareW", 0, SQL_ERROR, "42601", -104, "syntax");
    EXPECT_THROW(FCommand->Execute(), EODBCError);
    EXPECT_EQ(notified, std::vector<bool>({false, true, false}));
    EXPECT_EQ(FCommand->Handle(), nullptr);

    // Without a statement text nothing reaches the driver's prepare.
    FCommand->SetSQL(Q("  "));
    try {
        FCommand->Execute();
        FAIL() << "ran";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), Q("No SQL statement provided"));
    }
}

TEST_F(TODBCCommandTest, OutputParametersAreReadBack)
{
    FCommand->SetSQL(Q("CALL p(:a, :b)"));
    TParamDesc &in = Param(0, dtInt32, Variant(5));
    in.SetParamType(pdInputOutput);
    TParamDesc &out = *FCommand->Params().Items(1);
    out.SetDataType(dtString);
    out.SetParamType(pdOutput);
    FCommand->Execute();
    const QStringList binds = FFake.Calls("SQLBindParameter");
    ASSERT_EQ(binds.size(), 2);
    EXPECT_TRUE(binds[0].contains(Q(", 1, 2, -16, 4, ")));
    // Room for what comes back: the connection's longest string.
    EXPECT_TRUE(binds[1].endsWith(Q(", 2, 4, 1, 12, 4000, 0, 4001)"))) << binds[1].toStdString();
    EXPECT_EQ(in.GetValue().AsInteger(), 5); // the fake leaves the buffer as it was
    EXPECT_TRUE(out.GetNull()); // nothing came back
}

// A direction the driver has no code for is refused, never bound as an input.
TEST_F(TODBCCommandTest, AnUnknownDirectionIsRefused)
{
    FCommand->SetSQL(Q("CALL p(:a)"));
    Param(0, dtInt32, Variant(1)).SetParamType(static_cast<TParamDirection>(pdResult + 1));
    EXPECT_THROW(FCommand->Execute(), EAssertionFailed);
    EXPECT_TRUE(FFake.Calls("SQLBindParameter").isEmpty());
    EXPECT_TRUE(FFake.Calls("SQLExecute").isEmpty());
}

TEST_F(TODBCCommandTest, BlobsThatComeBackNeedABlobToLandIn)
{
    FCommand->SetSQL(Q("CALL p(:doc)"));
    TParamDesc &doc = *FCommand->Params().Items(0);
    doc.SetDataType(dtMemo);
    doc.SetParamType(pdOutput);
    doc.SetValue(Variant(Q("text, not a BLOB")));
    try {
        FCommand->Execute();
        FAIL() << "ran";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), Q("Cannot convert type"));
    }
    EXPECT_TRUE(FFake.Calls("SQLExecute").isEmpty());

    auto *blob = new TBlob(false);
    blob->SetAsAnsiString("in and out");
    doc.SetParamType(pdInputOutput);
    doc.SetObject(blob);
    blob->Release();
    FCommand->Execute();
    EXPECT_EQ(FFake.Calls("SQLBindParameter").last().section(Q(", "), 2),
              Q("2, 1, -1, 2147483647, 0, 4001)"));
    EXPECT_EQ(Sent(0, 1), Q("in and out"));
    // What the driver left in the buffer is the BLOB's content now.
    EXPECT_EQ(static_cast<TBlob *>(doc.GetObject())->GetAsAnsiString(), QByteArray("in and out"));
}

// The rows of an array share one binding of a BLOB that comes back: it names the longest
// value any of them holds or gets back, in the characters of its type.
TEST_F(TODBCCommandTest, ABlobOfAnArrayIsBoundForItsLongestRow)
{
    const struct {
        const char *label;
        std::uint16_t dataType;
        TParamDirection direction;
        int size;
        int longest; // characters of the longest row
        const char *bind; // direction, C type, SQL type, column size, digits, buffer length
    } cases[] = {
        {"memo within its size", dtMemo, pdInputOutput, 100, 60, "2, 1, -1, 100, 0, 101"},
        {"memo beyond its size", dtMemo, pdInputOutput, 100, 5000, "2, 1, -1, 5000, 0, 5001"},
        {"wide memo beyond its size", dtWideMemo, pdInputOutput, 10, 30,
         "2, -8, -10, 30, 0, 62"},
        {"output bytes of no size", dtBlob, pdOutput, 0, 5000, "4, -2, -4, 4000, 0, 4001"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        FFake.ClearLog();
        FCommand->SetSQL(Q("INSERT INTO t VALUES (?)"));
        FCommand->TruncateParams(0); // a new parameter, with no buffer kept from the last case
        TParamDesc &doc = *FCommand->AddParam();
        doc.SetDataType(c.dataType);
        doc.SetParamType(c.direction);
        doc.SetSize(c.size);
        const QString texts[] = {Q("a"), QString(c.longest, QLatin1Char('b')), Q("cc")};
        doc.SetValue(Variant::ArrayOf({Variant::Null(), Variant::Null(), Variant::Null()}));
        for (int row = 0; row < 3; ++row) {
            auto *blob = new TBlob(c.dataType == dtWideMemo);
            blob->SetAsWideString(texts[row]);
            doc.SetItemObject(row, blob);
            blob->Release();
        }
        FCommand->ExecuteBatch(3, 0);
        ASSERT_TRUE(FCommand->ArrayBindingUsed());
        const QStringList binds = FFake.Calls("SQLBindParameter");
        ASSERT_EQ(binds.size(), 1);
        EXPECT_EQ(binds[0].section(Q(", "), 2), Q(c.bind) + Q(")"));
        if (c.direction == pdInputOutput)
            EXPECT_EQ(Sent(1, 1), texts[1]);
    }
}

TEST_F(TODBCCommandTest, NamesFoldAsTheConnectionsDriverSays)
{
    // The fake answers the identifier case "upper", as DB2 does.
    EXPECT_EQ(FConnection->GetSQLInfo().NormalizeName(Q("orders")), Q("ORDERS"));
    EXPECT_EQ(&FCommand->GetSQLInfo(), &FConnection->GetSQLInfo());
    EXPECT_EQ(TDB2Command().GetSQLInfo().NormalizeName(Q("orders")), Q("orders"));
}

TEST_F(TODBCCommandTest, CommentsAreDroppedForADriverThatRefusesThem)
{
    class TNoCommentConnection : public TDB2Connection
    {
    public:
        bool IsCommentAllowed() const override { return false; }
    } connection;
    connection.SetProp(prDatabase, Q("SAMPLE"));
    connection.Connect(QString());
    FCommand->SetConnection(&connection);
    FCommand->SetSQL(Q("DELETE /* all */ FROM \"Mixed\" WHERE a = ':x' -- rows"));
    FCommand->Execute();
    EXPECT_EQ(FFake.Calls("SQLPrepareW").last().section(Q(", "), 1),
              Q("\"DELETE  FROM \"Mixed\" WHERE a = ':x' \")"));
    FCommand->SetConnection(FConnection.get());
}

TEST_F(TODBCCommandTest, CommandTimeoutIsSetOnTheStatement)
{
    FCommand->SetProp(prCommandTimeout, 30);
    FCommand->SetSQL(Q("DELETE FROM t"));
    FCommand->Execute();
    EXPECT_EQ(FFake.Calls("SQLSetStmtAttrW").filter(Q(", 0, 30, 0)")).size(), 1);
    Variant timeout;
    FCommand->GetProp(prCommandTimeout, timeout);
    EXPECT_EQ(timeout.AsInteger(), 30);
}

TEST_F(TODBCCommandTest, ProcedureCallText)
{
    TParamDesc *result = FCommand->AddParam();
    result->SetName(Q("RETURN_VALUE"));
    result->SetParamType(pdResult);
    FCommand->AddParam()->SetName(Q("a"));
    FCommand->AddParam()->SetName(Q("b"));
    EXPECT_EQ(FCommand->CreateProcCall(Q("S.P"), false), Q("{:RETURN_VALUE = call S.P(:a, :b)}"));
    EXPECT_EQ(FCommand->SQL(), Q("{? = call S.P(?, ?)}"));
}

TEST(ODBCParamDesc, DecimalsReadBackExactOrRaiseNamingTheParameter)
{
    const struct { std::uint16_t dataType; const char *text; const char *expected; } cases[] = {
        {dtFMTBCD, "-12345678901234567890.123456789", "-12345678901234567890.123456789"},
        {dtBCD, "12.5", "12.5"},
        {dtBCD, "123456789012345678901234.5", nullptr}, // beyond currency
        {dtFMTBCD, "1e5", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TODBCParamDesc param;
        param.SetName(Q("total"));
        param.SetDataType(c.dataType);
        param.SetParamType(pdOutput);
        param.SetValue(Variant(7));
        param.AllocBuffers(1, param.NeededItemSize(1, 0, 4000));
        // As the driver leaves an output value: the text and its length.
        const QByteArray text(c.text);
        std::memcpy(param.Buffer(), text.constData(), text.size());
        param.Indicators()[0] = text.size();
        if (!c.expected) {
            try {
                param.ReadValues(1, 0);
                FAIL() << "read";
            } catch (const EDataMappingError &error) {
                EXPECT_TRUE(error.Message().contains(Q("\"total\"")));
            }
            EXPECT_EQ(param.GetValue().AsInteger(), 7); // the value is left as it was
            continue;
        }
        param.ReadValues(1, 0);
        const Variant value = param.GetValue();
        const QString read = c.dataType == dtFMTBCD ? BcdToStr(value.AsBcd(), TFormatSettings())
                                                    : CurrToStr(value.AsCurrency(),
                                                                TFormatSettings());
        EXPECT_EQ(read, Q(c.expected));
    }
}

TEST(ODBCParamDesc, OutputTextLongerThanTheBufferIsReadOnlyAsFarAsItGoes)
{
    TODBCParamDesc param;
    param.SetDataType(dtString);
    param.SetParamType(pdOutput);
    param.SetSize(4);
    param.AllocBuffers(1, param.NeededItemSize(1, 0, 4000));
    ASSERT_EQ(param.ItemSize(), 5);
    std::memcpy(param.Buffer(), "abcd", 5);
    param.Indicators()[0] = 4000; // a driver reports the whole length of what it cut
    param.ReadValues(1, 0);
    EXPECT_EQ(param.GetValue().AsString(), Q("abcd"));
}

TEST_F(TODBCCommandTest, NewTextIsNotRunByTheOldStatement)
{
    FCommand->SetSQL(Q("DELETE FROM t"));
    FCommand->Prepare();
    FCommand->SetSQL(Q("DELETE FROM u"));
    EXPECT_FALSE(FCommand->GetPrepared());
    FCommand->Execute();
    EXPECT_EQ(FFake.Calls("SQLPrepareW").last(), Q("SQLPrepareW(S2, \"DELETE FROM u\")"));
}

TEST_F(TODBCCommandTest, PreparedCommandIsPreparedAgainOnANewConnectionHandle)
{
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch" : "single run");
        FFake.Reset();
        FFake.InfoNumber(SQL_PARAM_ARRAY_ROW_COUNTS, SQL_PARC_BATCH);
        FFake.RowCount(1);
        FCommand->SetSQL(Q("DELETE FROM t WHERE a = :a"));
        Param(0, dtInt32, Variant::ArrayOf({Variant(1), Variant(2), Variant(3)}));
        FCommand->Prepare();
        FConnection->Disconnect();
        FConnection->Connect(QString());
        FFake.ClearLog();
        if (batch)
            FCommand->ExecuteBatch(3, 0);
        else
            FCommand->Execute();
        EXPECT_EQ(FFake.Calls("SQLPrepareW").size(), 1);
        // the old statement went with its handle
        EXPECT_TRUE(FFake.Calls("SQLFreeHandle").isEmpty());
        EXPECT_TRUE(FCommand->GetPrepared());
        EXPECT_EQ(FFake.Calls("SQLExecute").size(), 1);
        // The batch's row statuses are asked of the new statement, not of the one gone.
        EXPECT_FALSE(FFake.Log().join(u'\n').contains(Q("invalid")))
            << FFake.Log().join(u'\n').toStdString();
        if (batch) {
            Variant processed;
            FCommand->GetProp(prBatchRowsProcessed, processed);
            EXPECT_EQ(processed.AsInteger(), 3);
        }
        FCommand->Unprepare();
    }
    // Closed and not opened again, the statement is not used after its handle went.
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch on a closed connection" : "run on a closed connection");
        if (!FConnection->GetConnected())
            FConnection->Connect(QString());
        FCommand->Prepare();
        FConnection->Disconnect();
        FFake.ClearLog();
        const auto run = [&] {
            if (batch)
                FCommand->ExecuteBatch(3, 0);
            else
                FCommand->Execute();
        };
        FCommand->Close(); // nor is the gone statement's cursor closed
        EXPECT_EQ(test::MessageOf(run), Q("Operation is not allowed when the connection is closed"));
        EXPECT_FALSE(FFake.Log().join(u'\n').contains(Q("invalid")))
            << FFake.Log().join(u'\n').toStdString();
    }
    FConnection->Connect(QString());
}

TEST(ODBCParamDesc, OutputBlobTakesWhatTheDriverLeft)
{
    for (std::uint16_t dataType : {dtBlob, dtMemo, dtWideMemo}) {
        SCOPED_TRACE(dataType);
        auto *blob = new TBlob(dataType == dtWideMemo);
        blob->SetAsAnsiString("old");
        TODBCParamDesc param;
        param.SetDataType(dataType);
        param.SetParamType(pdOutput);
        param.SetObject(blob);
        blob->Release();
        param.AllocBuffers(1, param.NeededItemSize(1, 0, 4000));
        const QString answer = Q("n\u00e9w");
        const QByteArray bytes = dataType == dtWideMemo
                                     ? QByteArray(reinterpret_cast<const char *>(answer.utf16()),
                                                  answer.size() * 2)
                                     : answer.toUtf8();
        std::memcpy(param.Buffer(), bytes.constData(), bytes.size());
        param.Indicators()[0] = bytes.size();
        param.ReadValues(1, 0);
        EXPECT_EQ(static_cast<TBlob *>(param.GetObject())->GetAsBytes(), dataType == dtWideMemo
                                                                            ? bytes
                                                                            : answer.toUtf8());
        param.Indicators()[0] = SQL_NULL_DATA;
        param.ReadValues(1, 0);
        EXPECT_EQ(static_cast<TBlob *>(param.GetObject())->GetSize(), 0);
    }
}
