// The SQL command on a universal DB2 connection. Without the rig: parameters collected from
// the statement text. On the rig: one prepared INSERT and UPDATE run for many rows, shared
// parameter names, NULLs, long values, a CLOB from a stream and a key violation.
#include "data/access/universal/UUniSQL.h"

#include "CliTestSupport.h"
#include "Utf8Text.h"
#include "data/access/provider/UDlCommand.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/providers/UODBCCall.h"
#include "platform/dataset/UDatabaseError.h"

#include <QBuffer>
#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

QStringList ParamNames(TCustomDASQL &sql)
{
    QStringList names;
    for (int i = 0; i < sql.ParamCount(); ++i)
        names << sql.Params().Items(i)->Name;
    return names;
}

} // namespace

// Compares two views of one text: the command's parameters, one per name, and the provider's
// descriptors, one per marker. INSERT with (:a, :b, :a) gives two names but three descriptors and
// three question marks, so the value of a has to serve two places.
TEST(TUniSQL, ParametersComeFromTheTextOncePerName)
{
    auto connection = NewUnicodeConnection(TRigLogon{});
    TUniSQL sql;
    sql.SetConnection(connection.get());
    struct TCase
    {
        const char *Text;
        QStringList Names;
        int Markers;
    } cases[] = {
        {"INSERT INTO t VALUES (:a, :b, :a)", {Q("a"), Q("b")}, 3},
        {"UPDATE t SET s = ':x' WHERE id = :id", {Q("id")}, 1},
        {"SELECT 1 FROM t -- :c\nWHERE id = :id", {Q("id")}, 1},
        {"VALUES 1", {}, 0},
        {"SELECT a::text FROM t WHERE id = :\"id\"", {Q("id")}, 1},
    };
    for (const TCase &c : cases) {
        // One command takes all the texts in turn, so each SetSQL must also drop what the previous
        // text left: VALUES 1 has to end with no parameters although the case before it had id.
        sql.SetSQL(Q(c.Text));
        EXPECT_EQ(ParamNames(sql), c.Names) << c.Text;
        ASSERT_NE(sql.Command(), nullptr);
        EXPECT_EQ(sql.Command()->Params().Count(), c.Markers) << c.Text;
        // No case text has a question mark of its own, so the count is exactly the number of
        // replaced markers.
        EXPECT_EQ(sql.Command()->SQL().count(QLatin1Char('?')), c.Markers) << c.Text;
    }
}

TEST(TUniSQL, ValuesSurviveAnEditOfTheTextAndSameTextChangesNothing)
{
    auto connection = NewUnicodeConnection(TRigLogon{});
    TUniSQL sql;
    sql.SetConnection(connection.get());
    sql.SetSQL(Q("UPDATE t SET s = :s WHERE id = :id"));
    sql.ParamByName(Q("id"))->SetAsInteger(7);
    // The pointer serves as an identity check: a rebuilt list would most likely hold another
    // object, while an unchanged text must leave this one in place.
    TDAParam *before = sql.ParamByName(Q("s"));
    sql.SetSQL(Q("UPDATE t SET s = :s WHERE id = :id"));
    EXPECT_EQ(sql.ParamByName(Q("s")), before); // not rescanned
    // A changed text is scanned again, but the value of id is carried over by name even though :n
    // now stands before it.
    sql.SetSQL(Q("UPDATE t SET s = :s, n = :n WHERE id = :id"));
    EXPECT_EQ(sql.ParamByName(Q("id"))->GetAsInteger(), 7);
    EXPECT_EQ(sql.ParamCount(), 3);

    // With the check off, a new text leaves the list alone. The statement names only :id, yet s, n
    // and id all remain from the text before.
    sql.SetParamCheck(false);
    sql.SetSQL(Q("DELETE FROM t WHERE id = :id"));
    EXPECT_EQ(ParamNames(sql), (QStringList{Q("s"), Q("n"), Q("id")}));
}

// Goes through the lookup in three steps: no candidate gives null, a parameter named result is
// found by its name, and a parameter marked ptResult is preferred to that name.
TEST(TUniSQL, TheResultParameterIsTheLastResultOrTheOneNamedResult)
{
    auto connection = NewUnicodeConnection(TRigLogon{});
    TUniSQL sql;
    sql.SetConnection(connection.get());
    sql.SetSQL(Q("UPDATE t SET a = :a WHERE b = :b"));
    EXPECT_EQ(sql.FindResultParam(), nullptr);
    sql.SetSQL(Q("SELECT :result, :x FROM t"));
    TDAParam *result = sql.FindResultParam();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->Name, Q("result"));
    EXPECT_EQ(result->GetDataType(), ftInteger); // untyped, it becomes an integer
    // Now both candidates exist, result by name and x by its type, and x must win.
    sql.ParamByName(Q("x"))->ParamType = ptResult;
    EXPECT_EQ(sql.FindResultParam(), sql.ParamByName(Q("x")));
}

// The same load is tried on two parameter lists. The one made by TUniSQL accepts ftOraClob as a
// large object, while the one made by the base command TCustomDASQL raises, so the knowledge of
// provider types lies in the universal class.
TEST(TUniSQL, ProviderLargeObjectTypesAreBlobs)
{
    QByteArray content("large object");
    QBuffer stream(&content);
    stream.open(QIODevice::ReadOnly);
    TUniSQL universal;
    TDAParam *param = universal.Params().CreateParam(ftUnknown, Q("c"), ptInput);
    param->LoadFromStream(stream, ftOraClob);
    EXPECT_EQ(param->GetAsString(), Q("large object"));
    TCustomDASQL plain;
    TDAParam *other = plain.Params().CreateParam(ftUnknown, Q("c"), ptInput);
    EXPECT_THROW(other->LoadFromStream(stream, ftOraClob), Exception);
}

// Setting the text needs no connection; only Execute does, and it reports the lack as a database
// error.
TEST(TUniSQL, WithoutConnectionExecutionFails)
{
    TUniSQL sql;
    sql.SetSQL(Q("DELETE FROM t"));
    EXPECT_THROW(sql.Execute(), EDatabaseError);
}

namespace {

// Creates the table that the rig tests below share in shape. The key on id is what the violation
// test relies on, a and b have the same type so that one value can be written to both and
// compared, w is wide enough for the 15000 character text, and c takes the streamed CLOB. In the
// statements %1 stands for the table name.
class TUniSQLRigTest : public TRigTableTest
{
protected:
    void SetUp() override
    {
        OpenRigTable(Q("rig_unisql"),
                     Q("CREATE TABLE %1 (id INTEGER NOT NULL PRIMARY KEY, a VARCHAR(50), "
                       "b VARCHAR(50), w VARCHAR(20000), c CLOB)"));
    }
};

} // namespace

TEST_F(TUniSQLRigTest, OnePreparedInsertRunsForEveryRowWithCommitsInBetween)
{
    TUniSQL insert;
    insert.SetConnection(FConnection.get());
    // :v stands twice, so there are two parameters for three columns, and the check a = b further
    // down proves that one value reached both places.
    insert.SetSQL(Q("INSERT INTO %1 (id, a, b) VALUES (:id, :v, :v)").arg(FTable));
    ASSERT_EQ(insert.ParamCount(), 2);
    insert.Prepare();
    ASSERT_TRUE(insert.GetPrepared());
    // Kept to show after the loop that neither 2500 executions nor the commits made the command a
    // new one.
    const TDlCommand *command = insert.Command();

    FConnection->StartTransaction();
    for (int row = 1; row <= 2500; ++row) {
        insert.ParamByName(Q("id"))->SetAsInteger(row);
        // Index 1 is v, since the list follows the first appearance of the names: id, then v.
        insert.Params().Items(1)->SetAsString(Q("v%1").arg(row));
        insert.Execute();
        EXPECT_EQ(insert.RowsAffected(), 1);
        // Commits fall after rows 1000 and 2000. A new transaction is started at once, so the last
        // 500 rows are also inside one when the Commit after the loop ends it.
        if (row % 1000 == 0) {
            FConnection->Commit();
            FConnection->StartTransaction();
        }
    }
    FConnection->Commit();
    EXPECT_EQ(insert.Command(), command);
    EXPECT_TRUE(insert.GetPrepared());
    EXPECT_EQ(Value(Q("SELECT count(*) FROM %1")), Q("2500"));
    // The expected text is rebuilt from the key, for example 'v17' for id 17, so a value sent with
    // the wrong row would lower the count.
    EXPECT_EQ(Value(Q("SELECT count(*) FROM %1 WHERE a = b AND a = 'v' || id")), Q("2500"));

    TUniSQL update;
    update.SetConnection(FConnection.get());
    update.SetSQL(Q("UPDATE %1 SET a = :a, b = :a WHERE id > :low").arg(FTable));
    update.Prepare();
    // Values are assigned after Prepare here. With low = 2000 the rows 2001 to 2500 match, which
    // makes the 500 expected below.
    update.ParamByName(Q("a"))->SetAsString(Q("x"));
    update.ParamByName(Q("low"))->SetAsInteger(2000);
    update.Execute();
    EXPECT_EQ(update.RowsAffected(), 500);
    EXPECT_EQ(Value(Q("SELECT count(*) FROM %1 WHERE b = 'x'")), Q("500"));
}

TEST_F(TUniSQLRigTest, NullsLongStringsAndAClobFromAStream)
{
    TUniSQL insert;
    insert.SetConnection(FConnection.get());
    insert.SetSQL(Q("INSERT INTO %1 (id, a, w, c) VALUES (:id, :a, :w, :c)").arg(FTable));
    const QString longText = QString(15000, QLatin1Char('z'));
    QByteArray clob = QByteArray(70000, 'c');
    QBuffer stream(&clob);
    stream.open(QIODevice::ReadOnly);

    insert.ParamByName(Q("id"))->SetAsInteger(1);
    // A null has no value that could show its type, so the type is stated separately.
    insert.ParamByName(Q("a"))->SetIsNull(true);
    insert.ParamByName(Q("a"))->SetDataType(ftString);
    insert.ParamByName(Q("w"))->SetAsString(longText);
    // The stream and the byte array behind it are locals of the test and so outlive Execute,
    // whenever the content is read. The length check then shows that all 70000 characters arrived.
    insert.ParamByName(Q("c"))->LoadFromStream(stream, ftMemo);
    insert.Execute();

    EXPECT_EQ(Value(Q("SELECT count(*) FROM %1 WHERE a IS NULL")), Q("1"));
    EXPECT_EQ(Value(Q("SELECT length(w) FROM %1")), Q("15000"));
    EXPECT_EQ(Value(Q("SELECT length(c) FROM %1")), Q("70000"));
}

TEST_F(TUniSQLRigTest, AKeyViolationRaisesWithItsStateAndTheNextRowsGoOn)
{
    TUniSQL insert;
    insert.SetConnection(FConnection.get());
    insert.SetSQL(Q("INSERT INTO %1 (id, a) VALUES (:id, :a)").arg(FTable));
    insert.Prepare();
    int failures = 0;
    // The third execution repeats key 2 and fails. Key 3 follows to prove that the prepared
    // command still works after the error, which leaves three rows: 1, 2 and 3.
    for (int id : {1, 2, 2, 3}) {
        insert.ParamByName(Q("id"))->SetAsInteger(id);
        insert.ParamByName(Q("a"))->SetAsString(Q("r"));
        try {
            insert.Execute();
        } catch (EUniError &error) {
            // Counted because the checks in this handler would be passed over silently if nothing
            // were raised.
            ++failures;
            EXPECT_TRUE(error.IsKeyViolation());
            // The universal error wraps the one of the provider. The cast gives null for another
            // error class, and the assertion then stops the test before State is called.
            auto *inner = dynamic_cast<EODBCError *>(error.InnerError());
            ASSERT_NE(inner, nullptr);
            EXPECT_EQ(inner->State(), Q("23505"));
        }
    }
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(Value(Q("SELECT count(*) FROM %1")), Q("3"));
}

TEST(TUniConnectionExecSQL, APairArrayOfOddSizeOrWithoutNamesIsRefused)
{
    auto connection = NewUnicodeConnection(TRigLogon{});
    // The first array has a name without a value at its end. The second has an even size, but the
    // number 1 stands where a name is required.
    const std::vector<std::vector<Variant>> refused = {
        {Variant(Q("a")), Variant(1), Variant(Q("b"))},
        {Variant(1), Variant(Q("a"))},
    };
    for (const auto &params : refused) {
        try {
            connection->ExecSQLEx(Q("UPDATE t SET a = :a, b = :b"), params);
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError &error) {
            EXPECT_EQ(QString::fromUtf8(error.what()),
                      Q("Invalid Params array. Valid format: "
                        "<Name1>,<Value1>[,<Name2>,<Value2>[...]]"));
        }
    }
    // The refusals leave the connection closed.
    EXPECT_FALSE(connection->Connected());
}

TEST_F(TUniSQLRigTest, ConnectionRunsStatementsWithValuesByPositionOrByName)
{
    // Values are matched to the markers from the left. The fourth value, 9, has no marker and is
    // ignored, and with no result parameter the call returns null.
    EXPECT_TRUE(FConnection->ExecSQL(Q("INSERT INTO %1 (id, a, b) VALUES (:id, :a, :b)")
                                         .arg(FTable),
                                     {Variant(1), Variant(Q("x")), Variant(Q("y")), Variant(9)})
                    .IsNull());
    // Only id is given; a is left without a value and arrives as NULL, which the coalesce below
    // turns into '-'.
    FConnection->ExecSQL(Q("INSERT INTO %1 (id, a) VALUES (:id, :a)").arg(FTable), {Variant(2)});
    FConnection->ExecSQLEx(Q("UPDATE %1 SET b = :b WHERE id = :id").arg(FTable),
                           {Variant(Q("id")), Variant(2), Variant(Q("b")), Variant(Q("z"))});
    // A single null is accepted in place of name and value pairs, although an array of one element
    // would otherwise be refused for its odd size. No id is above 5, so both rows remain for the
    // checks.
    FConnection->ExecSQLEx(Q("DELETE FROM %1 WHERE id > 5").arg(FTable), {Variant::Null()});
    EXPECT_EQ(Value(Q("SELECT a || b FROM %1 WHERE id = 1")), Q("xy"));
    EXPECT_EQ(Value(Q("SELECT coalesce(a, '-') || b FROM %1 WHERE id = 2")), Q("-z"));
}

TEST_F(TUniSQLRigTest, ParametersWithSeveralValuesRunAsOneBatch)
{
    TUniSQL insert;
    insert.SetConnection(FConnection.get());
    insert.SetSQL(Q("INSERT INTO %1 (id, a, b) VALUES (:id, :s, :s)").arg(FTable));
    // Gives the parameters room for three values, and must come before GetParamValue is asked for
    // the indexes 0 to 2.
    insert.Params().SetValueCount(3);
    for (int i = 0; i < 3; ++i) {
        insert.ParamByName(Q("id"))->GetParamValue(i)->SetAsInteger(10 + i);
        insert.ParamByName(Q("s"))->GetParamValue(i)->SetAsString(Q("b%1").arg(i));
    }
    insert.Execute(); // the batch road for the first row only
    EXPECT_EQ(Value(Q("SELECT count(*) FROM %1")), Q("1"));
    // Two rows from index 1 are sent, the ids 11 and 12. Index 0 already went with Execute and
    // would break the key if it were sent again.
    insert.ExecuteBatch(2, 1);
    EXPECT_EQ(Value(Q("SELECT count(*) FROM %1 WHERE a = b AND a = 'b' || (id - 10)")), Q("3"));

    // More rows than values: refused, and the connection is let go all the same.
    const int connects = FConnection->ConnectCount();
    // Three rows from index 1 would need the indexes 1 to 3, but the values end at index 2.
    EXPECT_THROW(insert.ExecuteBatch(3, 1), Exception);
    EXPECT_EQ(FConnection->ConnectCount(), connects);
}

TEST_F(TUniSQLRigTest, AStoredProcedureCallWithTheParametersGiven)
{
    // The process id keeps the name apart from that of a run going on at the same time. It is put
    // in for %2 with replace, because arg would fill the lowest place, %1, which has to stay for
    // the table name.
    const QString procedure = Q("rig_put_%1").arg(QCoreApplication::applicationPid());
    // The rig's driver calls functions; DB2 calls procedures the same way.
    Run(Q("CREATE OR REPLACE FUNCTION %2 (i integer, s varchar) RETURNS void LANGUAGE sql AS "
          "'INSERT INTO %1 (id, a) VALUES (i, s)'").replace(Q("%2"), procedure));
    TUniSQL call;
    call.SetConnection(FConnection.get());
    // An empty name is refused, and the same object is used again below, so the failure must leave
    // it usable.
    try {
        call.CreateProcCall(QString(), false, false);
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError &error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), Q("StoredProcName must be defined"));
    }
    // The call text is built from the parameters already in the list, so they are created first,
    // in the order of the function's arguments.
    call.Params().CreateParam(ftInteger, Q("i"), ptInput);
    call.Params().CreateParam(ftString, Q("s"), ptInput);
    call.CreateProcCall(procedure, false, false);
    EXPECT_EQ(call.SQL().Text().trimmed(), Q("{call %1(:i, :s)}").arg(procedure));
    EXPECT_EQ(call.StoredProcName(), procedure);
    call.ParamByName(Q("i"))->SetAsInteger(7);
    call.ParamByName(Q("s"))->SetAsString(Q("called"));
    call.Execute();
    EXPECT_EQ(Value(Q("SELECT a FROM %1 WHERE id = 7")), Q("called"));

    // A text of the user's is no call any more.
    call.SetSQL(Q("SELECT 1 FROM %1").arg(FTable));
    EXPECT_TRUE(call.StoredProcName().isEmpty());
    // The function is a separate object from the rig table, so the test drops it itself.
    FConnection->GetIConnection()->ExecuteSQL(Q("DROP FUNCTION ") + procedure);
}

namespace {

// A stored procedure as the recording fake's catalog describes it: a return value and two
// input parameters.
class TExecProcFakeTest : public ::testing::Test
{
protected:
    // The first text gives the fake the result columns as name and type, the second gives the
    // rows, one per line with fields split by bars. In "|S|P|RET|5|4|..." the catalog is empty,
    // the schema is S, the procedure P and the parameter RET, whose COLUMN_TYPE of 5 sets it apart
    // from the inputs A and B with 1.
    void SetUp() override
    {
        FFake.CatalogResult(
            "SQLProcedureColumnsW",
            "PROCEDURE_CAT:-9,PROCEDURE_SCHEM:-9,PROCEDURE_NAME:-9,COLUMN_NAME:-9,"
            "COLUMN_TYPE:5,DATA_TYPE:5,TYPE_NAME:-9,COLUMN_SIZE:4,BUFFER_LENGTH:4,"
            "DECIMAL_DIGITS:5",
            "|S|P|RET|5|4|INTEGER|10|4|0\n"
            "|S|P|A|1|4|INTEGER|10|4|0\n"
            "|S|P|B|1|12|VARCHAR|20|20|<null>");
        FConnection = NewUnicodeConnection(TRigLogon{QString(), Q("SAMPLE"), Q("u"), Q("p"), 0});
    }

    // Keeps two cases apart: "<not bound>" means that the fake has no value for this parameter
    // number, while "<null>" is a null that was really sent.
    QString Sent(int number) const { return FFake.Sent(0, number).value_or(Q("<not bound>")); }

    // Declared before the connection and so destroyed after it, which lets the connection close
    // while the fake still exists.
    TFakeCli FFake;
    std::unique_ptr<TUniConnection> FConnection;
};

} // namespace

TEST_F(TExecProcFakeTest, ValuesGoToTheDescribedParametersAfterTheResult)
{
    // Parameter number 1 is the return value in front of the call, so the first given value, 5,
    // goes to number 2, which is A.
    EXPECT_TRUE(FConnection->ExecProc(Q("S.P"), {Variant(5)}).IsNull());
    const QStringList prepared = FFake.Calls(Q("SQLPrepareW"));
    ASSERT_FALSE(prepared.isEmpty());
    EXPECT_TRUE(prepared.last().contains(Q("{? = call S.P(?, ?)}"))) << prepared.last().toStdString();
    EXPECT_EQ(Sent(2), Q("5"));
    EXPECT_EQ(Sent(3), Q("<null>")); // not given: left to the server

    // The lower case name b finds the parameter that the catalog calls B. A must be null again, so
    // the 5 of the call before is not reused.
    FConnection->ExecProcEx(Q("S.P"), {Variant(Q("b")), Variant(Q("named"))});
    EXPECT_EQ(Sent(2), Q("<null>"));
    EXPECT_EQ(Sent(3), Q("named"));

    // The call is no statement of the user's: the next one expands the macros again.
    FConnection->Macros().Add(Q("TARGET"), Q("T1"));
    FConnection->ExecSQL(Q("DELETE FROM {TARGET}"));
    EXPECT_TRUE(FFake.Log().join(u'\n').contains(Q("DELETE FROM T1")));
}

TEST_F(TExecProcFakeTest, ABadPairArrayIsRefusedOnceTheCallIsBuilt)
{
    // The pair array is checked late: the catalog is asked once more to describe the procedure,
    // and only then is the name without a value refused, before anything is executed.
    const int before = int(FFake.Calls(Q("SQLProcedureColumnsW")).size());
    EXPECT_THROW(FConnection->ExecProcEx(Q("S.P"), {Variant(Q("A"))}), EDatabaseError);
    EXPECT_EQ(int(FFake.Calls(Q("SQLProcedureColumnsW")).size()), before + 1);
    EXPECT_TRUE(FFake.Calls(Q("SQLExecute")).isEmpty());
}
