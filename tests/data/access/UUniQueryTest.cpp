// The universal query. Without the rig: parameters collected from the statement through the
// query's SQL command. On the rig: the statements the import writes (INSERT, UPDATE and the
// DB2 MERGE) prepared once and run for many rows in the connection's transaction, NULLs, long
// values, a CLOB from a stream, a key violation, and the fields of an empty result.
#include "data/access/universal/UUniQuery.h"

#include "ClassOf.h"
#include "CliTestSupport.h"
#include "ErrorMessage.h"
#include "Utf8Text.h"
#include "data/access/components/UDADataSetService.h"
#include "data/access/provider/UDlCommand.h"
#include "data/access/provider/UDlProps.h"
#include "data/access/provider/UDlRecordSet.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/providers/UODBCCall.h"
#include "data/access/providers/UODBCDataTypes.h"
#include "data/access/providers/UODBCCommand.h"
#include "data/access/providers/UODBCRecordSet.h"
#include "data/access/providers/UODBCServices.h"
#include "data/memory/UBlob.h"
#include "data/memory/converters/UConverterManager.h"
#include "platform/dataset/UDataSource.h"
#include "platform/dataset/UDatabaseError.h"
#include "platform/dataset/UFields.h"

#include <QBuffer>
#include <QCoreApplication>
#include <functional>
#include <typeinfo>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Gives the names in the order the parameter collection holds them, repeats included, so comparing
// the result with a list checks the order and that a name used twice was collected once.
QStringList ParamNames(TCustomDADataSet &query)
{
    QStringList names;
    for (int i = 0; i < query.Params().Count(); ++i)
        names << query.Params().Items(i)->Name;
    return names;
}

} // namespace

// Runs without a server. The query keeps one parameter for a name, while the provider's command
// has one for each marker: for "VALUES (:a, :b, :a)" the query lists a and b, and the command has
// three parameters and three question marks in its text.
TEST(TUniQuery, ParametersComeFromTheStatementOncePerName)
{
    auto connection = NewUnicodeConnection(TRigLogon{});
    TUniQuery query;
    query.SetConnection(connection.get());
    const struct
    {
        const char *Text;
        QStringList Names;
        // Placeholders expected in the provider's text, which can exceed the names. In the second
        // case ':x' stands inside a string literal and is plain text, so :id alone counts and one
        // marker is left.
        int Markers;
    } cases[] = {
        {"INSERT INTO t VALUES (:a, :b, :a)", {Q("a"), Q("b")}, 3},
        {"UPDATE t SET s = ':x' WHERE id = :id", {Q("id")}, 1},
        {"SELECT * FROM t WHERE 1=0", {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        query.SQL().SetText(Q(c.Text));
        EXPECT_EQ(ParamNames(query), c.Names);
        // An ASSERT, because the next two checks go through this pointer.
        ASSERT_NE(query.ProviderCommand(), nullptr);
        EXPECT_EQ(query.ProviderCommand()->Params().Count(), c.Markers);
        EXPECT_EQ(query.ProviderCommand()->SQL().count(QLatin1Char('?')), c.Markers);
    }
    // The last text set has no parameters, so the name is unknown. ParamByName raises instead of
    // returning null, and the other tests rely on that when they call straight through its result.
    EXPECT_THROW(query.ParamByName(Q("nosuch")), EDatabaseError);

    // A statement set before the connection takes its parameters when the connection comes.
    TUniQuery early;
    early.SQL().SetText(Q("DELETE FROM t WHERE id = :id"));
    early.SetConnection(connection.get());
    EXPECT_EQ(ParamNames(early), QStringList{Q("id")});
    // Both statements were parsed and translated to the provider's markers with the connection
    // still closed.
    EXPECT_FALSE(connection->Connected());
}

// Execute, Prepare and Open each have to notice the absent connection by themselves and raise the
// same error. Each runs in its own try block, so a failure of one does not hide the others.
TEST(TUniQuery, WithoutConnectionNothingRuns)
{
    TUniQuery query;
    query.SQL().SetText(Q("DELETE FROM t"));
    for (const auto &run : std::vector<std::function<void()>>{
             [&] { query.Execute(); }, [&] { query.Prepare(); }, [&] { query.Open(); }}) {
        try {
            run();
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError &error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), Q("Connection is not defined"));
        }
    }
}

// A service made before the query had a connection, or for another provider, gives way to the
// service of the connection's provider.
TEST(TUniQuery, TheServiceFollowsTheConnectionsProvider)
{
    TUniQuery query;
    query.CheckDataSetService();
    ASSERT_NE(query.DataSetService(), nullptr);
    // Type identities are compared, not castability: a service of a derived class in this place
    // would fail the check.
    EXPECT_EQ(ClassOf(*query.DataSetService()), typeid(TDADataSetService));
    TUniConnection connection;
    connection.SetProviderName(Q("DB2"));
    query.SetConnection(&connection);
    query.CheckDataSetService();
    EXPECT_EQ(ClassOf(*query.DataSetService()), typeid(TCustomDB2DataSetService));
    // The pointer is kept to show that a second check with an unchanged provider leaves the same
    // service object in place instead of making another one.
    TDataSetService *db2 = query.DataSetService();
    query.CheckDataSetService();
    EXPECT_EQ(query.DataSetService(), db2);
    // The provider changes while the query stays attached to the same connection object, so the
    // next check has to compare providers; comparing connection pointers would miss the change.
    connection.SetProviderName(Q("ODBC"));
    query.CheckDataSetService();
    EXPECT_EQ(ClassOf(*query.DataSetService()), typeid(TCustomODBCDataSetService));
    // Locals are destroyed in reverse order, so the connection, declared after the query, goes
    // first. The query lets go of it here while both still exist.
    query.SetConnection(nullptr);
}

// A record set made for one provider gives way to one of the provider the connection has now.
TEST(TUniQuery, TheRecordSetFollowsTheConnectionsProvider)
{
    TUniConnection connection;
    connection.SetProviderName(Q("DB2"));
    TUniQuery query;
    query.SetConnection(&connection);
    query.SQL().SetText(Q("SELECT A FROM T"));
    ASSERT_NE(query.RecordSet(), nullptr);
    EXPECT_EQ(ClassOf(*query.RecordSet()), typeid(TDB2RecordSet));
    // Makes the service for the first provider, so that the last check of this test shows an
    // existing service being replaced and not just a first one being made.
    query.CheckDataSetService();
    connection.SetProviderName(Q("ODBC"));
    // After the provider has changed, the new text has to reach a record set of the new provider.
    // The record set is asked for again below, because one obtained before the change has been
    // replaced.
    query.SQL().SetText(Q("SELECT B FROM T"));
    EXPECT_EQ(ClassOf(*query.RecordSet()), typeid(TODBCRecordSet));
    ASSERT_NE(query.ProviderCommand(), nullptr);
    EXPECT_EQ(ClassOf(*query.ProviderCommand()), typeid(TODBCCommand));
    EXPECT_EQ(ClassOf(*query.DataSetService()), typeid(TCustomODBCDataSetService));
    query.SetConnection(nullptr);
}

namespace {

// Base of the tests that need a server table. Run and Value, like NewQuery, take texts in which %1
// stands for the table's name. The table's columns are created with quoted upper-case names, so
// statements on PostgreSQL must quote them too, either in the text or through the QuoteNames
// option.
class TUniQueryRigTest : public TRigTableTest
{
protected:
    void SetUp() override
    {
        // Quoted upper-case names, as the import writes them.
        OpenRigTable(Q("rig_uniquery"),
                     Q("CREATE TABLE %1 (\"ID\" INTEGER NOT NULL PRIMARY KEY, \"A\" VARCHAR(50), "
                       "\"B\" VARCHAR(50), \"W\" VARCHAR(20000), \"C\" CLOB)"));
    }

    // The first column of every row, from the first, joined by commas.
    static QString FirstColumn(TDataSet &dataSet)
    {
        // Goes back to the first row and leaves the dataset at its end. The tests that use it turn
        // off the forward-only mode NewQuery sets. A dataset without rows gives an empty string,
        // the same as a single row with an empty value.
        QStringList values;
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
            values << dataSet.Fields()[0]->AsString();
        return values.join(u',');
    }

    // A query set up as the import sets up its statements.
    std::unique_ptr<TUniQuery> NewQuery(const QString &text)
    {
        // Every %1 in the text becomes the table's name, so "%1_e" names a side table of the
        // fixture's own. The query reads forward, one row per fetch; a test that has to move back
        // calls SetUniDirectional(false) before opening.
        auto query = std::make_unique<TUniQuery>();
        query->SetConnection(FConnection.get());
        query->SQL().SetText(text.arg(FTable));
        query->SetFetchRows(1);
        query->SetUniDirectional(true);
        query->Options().SetTrimFixedChar(true);
        query->Options().SetAutoPrepare(true);
        return query;
    }
};

} // namespace

TEST_F(TUniQueryRigTest, TheImportStatementsRunPreparedOnceWithCommitsInBetween)
{
    // The texts as the import's SQL dialect writes them; ":A" is used twice in each.
    const struct
    {
        const char *Name;
        const char *Text;
        // First of the 2500 consecutive keys the statement is run with. The merge starts at 1251
        // so that it takes both of its branches: keys 1251 to 2500 exist and are updated, 2501 to
        // 3750 are inserted.
        int FirstId;
        // Counts the rows whose A and B both hold the statement's name followed by the key, such
        // as 'update7' for key 7. It proves that the single parameter A filled both of its markers
        // and that each row got its own values.
        const char *Check;
    } statements[] = {
        {"insert", "insert into %1 (\"ID\",\"A\",\"B\") \r\n  values (:ID,:A,:A) ", 1,
         "SELECT count(*) FROM %1 WHERE \"A\" = \"B\" AND \"A\" = 'insert' || \"ID\""},
        {"update", "update %1 set \"A\"=:A,\"B\"=:A\r\nwhere \"ID\"=:ID ", 1,
         "SELECT count(*) FROM %1 WHERE \"A\" = \"B\" AND \"A\" = 'update' || \"ID\""},
        {"merge",
         "MERGE INTO %1 AS tab\r\nUSING (VALUES\r\n\t(:ID,:A,:A)\r\n) AS merge (\"ID\",\"A\","
         "\"B\")\r\nON tab.\"ID\" = merge.\"ID\"\r\nWHEN MATCHED THEN\r\n\tUPDATE SET "
         "tab.\"ID\"=merge.\"ID\",tab.\"A\"=merge.\"A\",tab.\"B\"=merge.\"B\"\r\nWHEN NOT "
         "MATCHED THEN\r\n\tINSERT (\"ID\",\"A\",\"B\")\r\n\tVALUES (merge.\"ID\",merge.\"A\","
         "merge.\"B\")",
         1251, "SELECT count(*) FROM %1 WHERE \"A\" = \"B\" AND \"A\" = 'merge' || \"ID\""},
    };
    // The statements build on each other in one table, so their order matters: insert makes rows 1
    // to 2500, update changes those same rows, and merge changes half of them and adds 1250 more.
    // That gives the 3750 rows counted after the loop.
    constexpr int Rows = 2500;
    for (const auto &statement : statements) {
        SCOPED_TRACE(statement.Name);
        auto query = NewQuery(Q(statement.Text));
        QStringList names = ParamNames(*query);
        // The order of collection follows the text: the insert names ID first and the update names
        // A first. Sorting lets one expected list serve the three statements.
        names.sort();
        ASSERT_EQ(names, (QStringList{Q("A"), Q("ID")}));
        query->Prepare();
        // Kept for comparison after the loop: the same command object must still be in use once
        // the 2500 executions and the commits are done.
        const TDlCommand *command = query->ProviderCommand();
        FConnection->StartTransaction();
        for (int row = 0; row < Rows; ++row) {
            const int id = statement.FirstId + row;
            query->ParamByName(Q("ID"))->SetAsInteger(id);
            query->ParamByName(Q("A"))->SetAsString(Q("%1%2").arg(Q(statement.Name)).arg(id));
            query->Execute();
            // Holds for the merge as well, whether the row was matched or inserted. ASSERT stops
            // at the first bad row instead of reporting thousands.
            ASSERT_EQ(query->GetRowsAffected(), 1) << "row " << row;
            // Commits after rows 1000 and 2000 and starts the next transaction at once. The last
            // 500 rows are committed after the loop.
            if ((row + 1) % 1000 == 0) {
                FConnection->Commit();
                FConnection->StartTransaction();
            }
        }
        FConnection->Commit();
        // The commits in between must not have unprepared the statement, and executing it must not
        // have turned the query into an open dataset.
        EXPECT_TRUE(query->Prepared());
        EXPECT_FALSE(query->Active());
        EXPECT_EQ(query->ProviderCommand(), command);
        EXPECT_EQ(Value(Q(statement.Check)), QString::number(Rows));
    }
    EXPECT_EQ(Value(Q("SELECT count(*) FROM %1")), Q("3750"));

    // The query runs in the connection's transaction: a rollback takes its row back.
    auto insert = NewQuery(Q(statements[0].Text));
    FConnection->StartTransaction();
    // Key 9999 lies outside the range 1 to 3750 used above, so the count below can see no other
    // row.
    insert->ParamByName(Q("ID"))->SetAsInteger(9999);
    insert->ParamByName(Q("A"))->SetAsString(Q("gone"));
    insert->Execute();
    FConnection->Rollback();
    EXPECT_EQ(Value(Q("SELECT count(*) FROM %1 WHERE \"ID\" = 9999")), Q("0"));
}

// One prepared statement runs twice with nulls and values exchanged: row 1 has a null A and long W
// and C, row 2 has a short A and null W and C. A length or null mark left over from the first run
// would show in the second row.
TEST_F(TUniQueryRigTest, NullsLongStringsAndAClobFromAStream)
{
    auto insert = NewQuery(Q("INSERT INTO %1 (\"ID\", \"A\", \"W\", \"C\") "
                             "VALUES (:ID, :A, :W, :C)"));
    const QString longText = QString(15000, QLatin1Char('z'));
    QByteArray clob = QByteArray(70000, 'c');
    QBuffer stream(&clob);
    stream.open(QIODevice::ReadOnly);

    insert->ParamByName(Q("ID"))->SetAsInteger(1);
    // A null brings no value from which a type could be taken, so the type is named first. W and
    // C, which become null in the second run, have held values by then.
    insert->ParamByName(Q("A"))->SetDataType(ftString);
    insert->ParamByName(Q("A"))->SetIsNull(true);
    insert->ParamByName(Q("W"))->SetAsString(longText);
    insert->ParamByName(Q("C"))->LoadFromStream(stream, ftMemo);
    insert->Execute();
    // The same prepared statement with the values the other way round.
    insert->ParamByName(Q("ID"))->SetAsInteger(2);
    insert->ParamByName(Q("A"))->SetAsString(Q("a"));
    insert->ParamByName(Q("W"))->SetIsNull(true);
    insert->ParamByName(Q("C"))->SetIsNull(true);
    insert->Execute();

    EXPECT_EQ(Value(Q("SELECT count(*) FROM %1 WHERE \"A\" IS NULL")), Q("1"));
    // The lengths are measured by the server, so a value cut off or padded on the way would be
    // noticed: 15000 characters through a string parameter and 70000 through a stream.
    EXPECT_EQ(Value(Q("SELECT length(\"W\") FROM %1 WHERE \"ID\" = 1")), Q("15000"));
    EXPECT_EQ(Value(Q("SELECT length(\"C\") FROM %1 WHERE \"ID\" = 1")), Q("70000"));
    EXPECT_EQ(Value(Q("SELECT count(*) FROM %1 WHERE \"W\" IS NULL AND \"C\" IS NULL")), Q("1"));
}

// The key 2 comes twice, so the third insert fails and the fourth must still work: one failure and
// three rows. No transaction is started here, which matters on PostgreSQL, where an error inside
// an open transaction makes the following statements fail until it is rolled back.
TEST_F(TUniQueryRigTest, AKeyViolationRaisesWithItsStateAndTheNextRowsGoOn)
{
    auto insert = NewQuery(Q("INSERT INTO %1 (\"ID\", \"A\") VALUES (:ID, :A)"));
    // Taken before Prepare and compared again after UnPrepare. An equal count shows that the
    // prepared statement gave back its use of the connection, even though one execution failed.
    const int connects = FConnection->ConnectCount();
    insert->Prepare();
    int failures = 0;
    for (int id : {1, 2, 2, 3}) {
        insert->ParamByName(Q("ID"))->SetAsInteger(id);
        insert->ParamByName(Q("A"))->SetAsString(Q("r"));
        try {
            insert->Execute();
        } catch (EUniError &error) {
            ++failures;
            EXPECT_TRUE(error.IsKeyViolation());
            // The outer error tells in general terms that a key was violated. The server's state
            // code is read from the provider's error it carries inside.
            auto *inner = dynamic_cast<EODBCError *>(error.InnerError());
            ASSERT_NE(inner, nullptr);
            EXPECT_EQ(inner->State(), Q("23505"));
        }
    }
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(Value(Q("SELECT count(*) FROM %1")), Q("3"));
    insert->UnPrepare();
    EXPECT_EQ(FConnection->ConnectCount(), connects);
}

TEST_F(TUniQueryRigTest, AnEmptySelectGivesFieldNamesAndTypes)
{
    // The condition is false for each row, so the fields can come from the column descriptions
    // alone and not from fetched data.
    auto query = NewQuery(Q("select * from %1 where 1=0"));
    query->Open();
    ASSERT_TRUE(query->Active());
    EXPECT_TRUE(query->Eof());
    const struct
    {
        const char *Name;
        TFieldType Type;
    } expected[] = {{"ID", ftInteger},
                    {"A", ftWideString},
                    {"B", ftWideString},
                    {"W", ftWideMemo}, // longer than a string field holds
                    {"C", ftWideMemo}};
    // An ASSERT, since the loop below indexes five fields without checking again.
    ASSERT_EQ(query->Fields().Count(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(query->Fields()[i]->FieldName, Q(expected[i].Name));
        EXPECT_EQ(int(query->Fields()[i]->DataType()), int(expected[i].Type));
    }
    query->Close();
}

TEST_F(TUniQueryRigTest, AFailoverRunsTheOperationAgain)
{
    FConnection->Options().LocalFailover = true;
    const int connects = FConnection->ConnectCount();
    auto insert = NewQuery(Q("INSERT INTO %1 (\"ID\", \"A\") VALUES (:ID, :A)"));
    insert->ParamByName(Q("ID"))->SetAsInteger(1);
    insert->ParamByName(Q("A"))->SetAsString(Q("once"));
    // The execution is repeated only after a failover of an execution.
    for (TConnLostCause cause : {clExecute, clOpen}) {
        SCOPED_TRACE(int(cause));
        // Counts the attempts. The handler throws on the first one and lets later ones pass, so
        // two calls mean that the operation was repeated once.
        int calls = 0;
        insert->BeforeExecute = [&](TCustomDADataSet &) {
            if (++calls == 1)
                throw EFailOver(cause);
        };
        // With clExecute the query catches the failover and runs again, which inserts the row.
        // With clOpen the exception reaches the caller after a single attempt and nothing is
        // inserted, so one row is left after both rounds; a second insert of key 1 would break the
        // primary key.
        if (cause == clExecute) {
            insert->Execute();
            EXPECT_EQ(calls, 2);
        } else {
            EXPECT_THROW(insert->Execute(), EFailOver);
        }
        EXPECT_EQ(FConnection->PopOperation(), clUnknown); // the stack is empty again
    }
    EXPECT_EQ(Value(Q("SELECT count(*) FROM %1")), Q("1"));

    // An open repeats after any failover.
    auto select = NewQuery(Q("SELECT \"A\" FROM %1"));
    // The simulated failover names an execution although the operation is an open, and the open is
    // still repeated. This differs from Execute, which looks at the cause.
    int opens = 0;
    select->BeforeExecute = [&](TCustomDADataSet &) {
        if (++opens == 1)
            throw EFailOver(clExecute);
    };
    select->Open();
    EXPECT_EQ(select->FieldByName(Q("A"))->AsString(), Q("once"));
    select->Close();
    insert->UnPrepare();
    select->UnPrepare();
    EXPECT_EQ(FConnection->ConnectCount(), connects);
}

TEST(TUniQuery, SetFetchAllReachesAPinnedRecordSet)
{
    auto connection = NewUnicodeConnection(TRigLogon{});
    TUniQuery query;
    EXPECT_FALSE(query.GetFetchAll()); // no record set yet
    query.SetConnection(connection.get());
    query.SQL().SetText(Q("SELECT * FROM t"));
    ASSERT_NE(query.GetIRecordSet(), nullptr);
    // Pinning comes before the value is set: the query's own SetFetchAll still gets through to a
    // pinned record set, while a property pushed straight into the record set afterwards is
    // ignored.
    query.SetFetchAllPinned(true);
    query.SetFetchAll(true);
    EXPECT_TRUE(query.GetFetchAll());
    EXPECT_TRUE(query.FetchAllPinned());
    // Pinned, the record set keeps its FetchAll when the dataset pushes another.
    query.GetIRecordSet()->SetProp(prFetchAll, Variant(false));
    EXPECT_TRUE(query.GetFetchAll());
}

// Option lines change only on a closed query; a line set between two opens reaches the record
// set at the next.
TEST_F(TUniQueryRigTest, OptionLinesChangeOnlyWhileClosedAndReachTheRecordSetAtTheNextOpen)
{
    auto query = NewQuery(Q("SELECT \"ID\" FROM %1"));
    query->Open();
    EXPECT_EQ(MessageOf([&] {
                  query->SpecificOptions().SetValue(Q("CommandTimeout"), Q("7"));
              }),
              Q("Cannot perform this operation on an open dataset"));
    // The refused line has left nothing behind, so the state of the dataset is checked before the
    // list is changed.
    EXPECT_EQ(query->SpecificOptions().Count(), 0);
    query->Close();
    query->SpecificOptions().SetValue(Q("CommandTimeout"), Q("7"));
    query->Open();
    Variant timeout;
    // The value is read from the record set and not from the query's option list, which shows that
    // the second open carried it over.
    ASSERT_TRUE(query->GetIRecordSet()->GetProp(prCommandTimeout, timeout));
    EXPECT_EQ(timeout.AsInteger(), 7);
}

TEST_F(TUniQueryRigTest, QuickOpenLearnsTheFieldsAndRestoreCloses)
{
    Run(Q("INSERT INTO %1 (\"ID\") VALUES (1), (2), (3)"));
    auto query = NewQuery(Q("SELECT \"ID\" FROM %1 ORDER BY \"ID\""));
    query->SetUniDirectional(false);
    // A value other than 1, because a quick open fetches a single row at a time. With the 1 that
    // NewQuery sets, neither the change nor its restoring could be seen.
    query->SetFetchRows(25);
    TCustomDADataSet::TQuickOpenState state;
    query->QuickOpen(state, false);
    ASSERT_TRUE(query->Active());
    EXPECT_EQ(query->FetchRows(), 1);
    EXPECT_EQ(query->Fields()[0]->FieldName, Q("ID"));
    // Takes the state that QuickOpen filled, so the two calls belong together and share one
    // object. Here the restore also closes the query and brings the fetch size back from 1 to 25.
    query->RestoreQuickOpen(state, true);
    EXPECT_FALSE(query->Active());
    EXPECT_EQ(query->FetchRows(), 25);

    // A statement that fails leaves the query as it was, without an error.
    auto broken = NewQuery(Q("SELECT nosuch FROM %1"));
    // The column does not exist and the server refuses the statement, but no exception comes out.
    // A caller has to ask Active to learn whether the quick open succeeded.
    broken->QuickOpen(state, false);
    EXPECT_FALSE(broken->Active());
    EXPECT_EQ(broken->FetchRows(), 1); // as NewQuery set it
}

// A query without fields of its own writes every column of its table back, also when it was
// prepared before its first open (the open then describes the columns no more).
TEST(TUniQuery, AQueryPreparedBeforeItsFirstOpenWritesItsColumnsBack)
{
    // Stands in for the server: it answers this exact statement text with two columns and the rows
    // 1|10 and 2|20, so the query below must use the same text.
    TFakeCli fake;
    fake.TypedResult("SELECT T.C1, T.C2 FROM T", "C1:4,C2:4", "1|10\n2|20");
    TUniConnection connection;
    SetFakeLogon(connection);
    for (const bool prepared : {false, true}) {
        SCOPED_TRACE(prepared ? "prepared" : "opened");
        TUniQuery query;
        query.SetConnection(&connection);
        query.SQL().SetText(Q("SELECT T.C1, T.C2 FROM T"));
        query.SetKeyFields(Q("C1"));
        query.Options().SetSetFieldsReadOnly(false);
        QStringList written;
        // The statement types arrive as a set of bits, so the update is picked out with a mask and
        // other statements are passed over. The parameter names show which columns the update
        // writes.
        query.BeforeUpdateExecute = [&written](TDataSet &, TStatementTypes types,
                                               TDAParams &params) {
            if (types & StatementTypeBit(stUpdate))
                for (int i = 0; i < params.Count(); ++i)
                    written << params.Items(i)->Name;
        };
        // Preparing first means the column descriptions are already known when the open comes.
        // What the open learns about the table's own columns must not depend on that order.
        if (prepared)
            query.Prepare();
        query.Open();
        query.Edit();
        query.FieldByName(Q("C2"))->SetAsInteger(30);
        // Has to be set before Post, so that the update sent by it reports one affected row.
        fake.RowCount(1);
        query.Post();
        EXPECT_TRUE(written.contains(Q("C2"))) << qPrintable(written.join(u','));
    }
}

// Neither query is opened: the linked statement is built from the field names alone. The two lists
// are paired by position, ID with PARENT_ID and CODE with PARENT_CODE, and each parameter takes
// the master field's name.
TEST(TUniQuery, ADetailOnTheServerLinksItsStatementToTheMaster)
{
    auto connection = NewUnicodeConnection(TRigLogon{});
    TUniQuery master;
    TDataSource source(&master);
    TUniQuery detail;
    detail.SetConnection(connection.get());
    detail.SQL().SetText(Q("SELECT * FROM D"));
    detail.SetMasterSource(&source);
    detail.SetMasterFields(Q("ID;CODE"));
    detail.SetDetailFields(Q("PARENT_ID;PARENT_CODE"));
    EXPECT_EQ(detail.GetFinalSQL(),
              Q("SELECT * FROM D\nWHERE PARENT_ID = :ID AND PARENT_CODE = :CODE "));
    // The parameters of the added condition are in the collection although the text the user set
    // has none.
    EXPECT_EQ(ParamNames(detail), (QStringList{Q("ID"), Q("CODE")}));
    // In SQL a comparison with NULL is never true, so a plain equality would find no details for a
    // master whose field is null. Each pair therefore also accepts the case where both sides are
    // null, and names its parameter twice.
    detail.Options().SetMasterFieldsNullable(true);
    EXPECT_EQ(detail.GetFinalSQL(),
              Q("SELECT * FROM D\nWHERE  ( ( PARENT_ID = :ID ) OR ( ( PARENT_ID IS NULL ) AND "
                "( :ID IS NULL ) ) ) AND  ( ( PARENT_CODE = :CODE ) OR ( ( PARENT_CODE IS NULL ) "
                "AND ( :CODE IS NULL ) ) ) "));
    // Linked locally, the statement stays as written.
    detail.Options().SetLocalMasterDetail(true);
    EXPECT_EQ(detail.GetFinalSQL(), Q("SELECT * FROM D"));
}

TEST_F(TUniQueryRigTest, AMasterMoveRunsTheDetailAgain)
{
    Run(Q("INSERT INTO %1 (\"ID\", \"A\") VALUES (1, 'a'), (2, 'b'), (3, 'a')"));
    auto master = NewQuery(Q("SELECT DISTINCT \"A\" FROM %1 ORDER BY \"A\""));
    master->SetUniDirectional(false);
    TDataSource source(master.get());
    auto detail = NewQuery(Q("SELECT \"ID\" FROM %1 ORDER BY \"ID\""));
    detail->SetUniDirectional(false);
    detail->Options().SetQuoteNames(true); // the fixture's columns are quoted
    detail->SetMasterSource(&source);
    detail->SetMasterFields(Q("A"));
    detail->SetDetailFields(Q("A"));
    master->Open();
    // Opened after the master, so that the master has a current row to give parameter A its value.
    // For 'a' the detail finds keys 1 and 3.
    detail->Open();
    EXPECT_EQ(FirstColumn(*detail), Q("1,3"));
    // Nothing is called on the detail: moving the master to 'b' has to set the parameter and run
    // the detail again, which then finds key 2.
    master->Next();
    EXPECT_EQ(FirstColumn(*detail), Q("2"));
    EXPECT_EQ(detail->ParamByName(Q("A"))->AsString(), Q("b"));
}

TEST(TUniQuery, ConditionsPassThroughTheConnectionsMacros)
{
    auto connection = NewUnicodeConnection(TRigLogon{});
    // The macro is used in the filter and not in the statement, so expansion has to cover the
    // condition that is added later as the WHERE clause.
    connection->Macros().Add(Q("LOW"), Q("5"));
    TUniQuery query;
    query.SetConnection(connection.get());
    query.SQL().SetText(Q("SELECT * FROM t"));
    query.SetFilterSQL(Q("id > {LOW}"));
    EXPECT_EQ(query.GetFinalSQL(), Q("SELECT * FROM t\nWHERE id > 5 "));
}

TEST(TUniQuery, ClauseEditsExpandTheConnectionsMacrosOnlyWithAProvider)
{
    auto connection = NewUnicodeConnection(TRigLogon{});
    connection->Macros().Add(Q("KEY"), Q("id DESC"));
    connection->Macros().Add(Q("LOW"), Q("5"));
    TUniQuery query;
    query.SetConnection(connection.get());
    const QString sql = Q("SELECT * FROM t");
    // The list separated by semicolons becomes a comma list, and the macro is replaced inside it:
    // "{KEY};name" turns into "id DESC,name".
    EXPECT_EQ(query.SQLSetOrderBy(sql, Q("{KEY};name")),
              Q("SELECT * FROM t ORDER BY id DESC,name"));
    EXPECT_EQ(query.SQLAddWhere(sql, Q("id > {LOW}")), Q("SELECT * FROM t\nWHERE id > 5 "));
    EXPECT_EQ(query.GetParserClass(), connection->Provider()->GetParserClass());
    EXPECT_FALSE(query.UseArrayElementPaths());

    // A connection that names no provider has no macros to expand: the texts go as written.
    TUniConnection bare;
    bare.Macros().Add(Q("KEY"), Q("id DESC"));
    query.SetConnection(&bare);
    EXPECT_EQ(query.SQLSetOrderBy(sql, Q("{KEY}")), Q("SELECT * FROM t ORDER BY {KEY}"));
}

TEST_F(TUniQueryRigTest, AChangedConnectionMacroReachesAPreparedStatement)
{
    // The value carries its own quotes because a macro is pasted into the statement as text;
    // without them the server would read it as a column name.
    FConnection->Macros().Add(Q("TAG"), Q("'first'"));
    auto insert = NewQuery(Q("INSERT INTO %1 (\"ID\", \"A\") VALUES (:ID, {TAG})"));
    insert->Prepare();
    insert->ParamByName(Q("ID"))->SetAsInteger(1);
    insert->Execute();
    // The statement was prepared and executed with the old value. The next execution has to notice
    // the change and use the new text, or row 2 would be stored with 'first' as well.
    FConnection->Macros().GetItem(0).SetValue(Q("'second'"));
    insert->ParamByName(Q("ID"))->SetAsInteger(2);
    insert->Execute();
    EXPECT_EQ(Value(Q("SELECT \"A\" FROM %1 WHERE \"ID\" = 2")), Q("second"));
}

TEST(TUniQuery, NonBlockingIsWhatTheProviderCommandDoes)
{
    auto connection = NewUnicodeConnection(TRigLogon{});
    TUniQuery query;
    // There is no command yet to take the setting, and the getter reports what the command does,
    // so it answers false.
    query.SetNonBlocking(true);
    EXPECT_FALSE(query.GetNonBlocking()); // no command yet
    query.SetConnection(connection.get());
    query.SQL().SetText(Q("SELECT * FROM t"));
    // The DB2 command takes the setting and executes on the caller's thread all the same.
    EXPECT_FALSE(query.GetNonBlocking());
    EXPECT_FALSE(query.IsExecuting());
}

TEST_F(TUniQueryRigTest, AMemoReadThroughItsStreamTakesTheConnectionsLineEnds)
{
    // chr(10) puts a single line feed between the letters, which the two opens below show without
    // and with conversion.
    Run(Q("INSERT INTO %1 (\"ID\", \"C\") VALUES (1, 'a' || chr(10) || 'b')"));
    auto query = NewQuery(Q("SELECT \"C\" FROM %1"));
    query->Open();
    TField *memo = query->Fields()[0];
    // The stream itself is not used. Creating it for reading is the step under test, and the text
    // is looked at afterwards through the field.
    query->CreateBlobStream(memo, bmRead);
    EXPECT_EQ(memo->AsString(), Q("a\nb")); // as stored
    query->Close();
    FConnection->SetConvertEOL(true);
    query->Open();
    // The field is looked up again after the reopening instead of using the pointer from the first
    // open.
    memo = query->Fields()[0];
    query->CreateBlobStream(memo, bmRead);
    EXPECT_EQ(memo->AsString(), Q("a\r\nb"));
}

TEST_F(TUniQueryRigTest, EncryptTableStoresTheFieldsEncryptedAndAQueryReadsThemBack)
{
    // Unquoted names: the generated UPDATE writes them so, and the rig folds them to lower case.
    const QString table = FTable + Q("_e");
    Run(Q("DROP TABLE IF EXISTS %1_e"));
    Run(Q("CREATE TABLE %1_e (id INTEGER NOT NULL PRIMARY KEY, w VARCHAR(2000), b VARCHAR(20))"));
    Run(Q("INSERT INTO %1_e VALUES (1, 'first', 'plain'), (2, 'second', 'plain')"));
    TDlEncryptor encryptor;
    encryptor.SetPassword(Q("table key"));
    FConnection->EncryptTable(table, encryptor, Q("W"));

    // Stored as the encryptor's hexadecimal text; the other column is left as it was.
    const QString stored = Value(Q("SELECT w FROM %1_e WHERE id = 1"));
    EXPECT_NE(stored, Q("first"));
    // The five letters of 'first' take more than forty characters once encrypted, which is why the
    // column is declared much wider than its texts.
    EXPECT_GT(stored.size(), 40);
    EXPECT_EQ(Value(Q("SELECT count(*) FROM %1_e WHERE b = 'plain'")), Q("2"));

    auto query = NewQuery(Q("SELECT id, w FROM %1_e ORDER BY id"));
    query->Encryption().SetEncryptor(&encryptor);
    query->Encryption().SetFields(Q("W"));
    query->Open();
    QStringList values;
    // Starts without First: a query just opened stands on its first row, and this one reads
    // forward only.
    for (; !query->Eof(); query->Next())
        values << query->FieldByName(Q("W"))->AsString();
    EXPECT_EQ(values, (QStringList{Q("first"), Q("second")}));
    query->Close();
    Run(Q("DROP TABLE %1_e"));
}

TEST_F(TUniQueryRigTest, AQueryWhoseEncryptorIsDestroyedClosesAndReadsTheStoredText)
{
    const QString table = FTable + Q("_g");
    Run(Q("DROP TABLE IF EXISTS %1_g"));
    Run(Q("CREATE TABLE %1_g (id INTEGER NOT NULL PRIMARY KEY, w VARCHAR(2000))"));
    Run(Q("INSERT INTO %1_g VALUES (1, 'first')"));
    auto encryptor = std::make_unique<TDlEncryptor>();
    encryptor->SetPassword(Q("gone key"));
    FConnection->EncryptTable(table, *encryptor, Q("W"));
    // The encrypted text as the server holds it, kept to compare with what the query shows once it
    // has no encryptor.
    const QString stored = Value(Q("SELECT w FROM %1_g"));

    auto query = NewQuery(Q("SELECT id, w FROM %1_g"));
    query->Encryption().SetEncryptor(encryptor.get());
    query->Encryption().SetFields(Q("W"));
    query->Open();
    EXPECT_EQ(query->FieldByName(Q("W"))->AsString(), Q("first"));
    // The query only refers to the encryptor and does not own it. Destroying it while the query is
    // open must close the query and clear the reference, or later reads would go through a
    // dangling pointer.
    encryptor.reset();
    EXPECT_FALSE(query->Active());
    EXPECT_EQ(query->Encryption().Encryptor(), nullptr);
    query->Open(); // nothing left to decrypt with
    EXPECT_EQ(query->FieldByName(Q("W"))->AsString(), stored);
    query->Close();
    Run(Q("DROP TABLE %1_g"));
}

TEST_F(TUniQueryRigTest, EncryptedLargeObjectsArePostedEncrypted)
{
    Run(Q("DROP TABLE IF EXISTS %1_x"));
    Run(Q("CREATE TABLE %1_x (id INTEGER NOT NULL PRIMARY KEY, c CLOB, d BYTEA)"));
    TDlEncryptor encryptor;
    encryptor.SetPassword(Q("object key"));
    // The length is given because the second byte is zero, which would end the string after one
    // byte: three control bytes and ten characters make 13. The zero also tests that the field
    // handles bytes and not text.
    const QByteArray bytes("\x01\x00\x02 raw bytes", 13);
    {
        // This query lives in its own block and is gone before the checks, so the values read
        // further down come from the server and not from its records.
        auto query = NewQuery(Q("SELECT id, c, d FROM %1_x"));
        query->Encryption().SetEncryptor(&encryptor);
        query->Encryption().SetFields(Q("C;D"));
        query->Open();
        query->Append();
        query->FieldByName(Q("ID"))->SetAsInteger(1);
        query->FieldByName(Q("C"))->SetAsString(Q("secret memo"));
        query->FieldByName(Q("D"))->SetAsBytes(bytes);
        query->Post();
    }
    // Asked through the connection, without the encrypting query, so it sees the stored content.
    // QString::arg replaces a percent sign followed by a number, so the ones around 'secret' stay
    // as they are.
    EXPECT_EQ(Value(Q("SELECT count(*) FROM %1_x WHERE c LIKE '%secret%'")), Q("0"));
    EXPECT_EQ(Value(Q("SELECT count(*) FROM %1_x WHERE position('raw bytes'::bytea in d) > 0")),
              Q("0"));

    auto query = NewQuery(Q("SELECT id, c, d FROM %1_x"));
    query->Encryption().SetEncryptor(&encryptor);
    query->Encryption().SetFields(Q("C;D"));
    query->Open();
    EXPECT_EQ(query->FieldByName(Q("C"))->AsString(), Q("secret memo"));
    EXPECT_EQ(query->FieldByName(Q("D"))->GetAsBytes(), bytes);
    query->Close();
    Run(Q("DROP TABLE %1_x"));
}

TEST_F(TUniQueryRigTest, ARefreshedEncryptedFieldIsDecryptedAndNotEncryptedTwice)
{
    Run(Q("DROP TABLE IF EXISTS %1_r"));
    Run(Q("CREATE TABLE %1_r (id INTEGER NOT NULL PRIMARY KEY, w VARCHAR(2000), b VARCHAR(20))"));
    Run(Q("INSERT INTO %1_r VALUES (1, NULL, 'plain')"));
    TDlEncryptor encryptor;
    encryptor.SetPassword(Q("refresh key"));
    const auto encryptedQuery = [&] {
        auto query = NewQuery(Q("SELECT id, w, b FROM %1_r"));
        query->SetKeyFields(Q("ID"));
        query->Encryption().SetEncryptor(&encryptor);
        query->Encryption().SetFields(Q("W"));
        return query;
    };
    {
        auto query = encryptedQuery();
        query->SetRefreshOptions(roAfterUpdate);
        // The second edit changes B alone, yet with this option W is written again too. If the
        // refresh after the first update had left cipher text in the record, this second update
        // would encrypt it once more.
        query->Options().UpdateAllFields = true;
        query->Open();
        query->Edit();
        query->FieldByName(Q("W"))->SetAsString(Q("hidden"));
        query->Post();
        EXPECT_EQ(query->FieldByName(Q("W"))->AsString(), Q("hidden"));
        query->Edit();
        query->FieldByName(Q("B"))->SetAsString(Q("other"));
        query->Post();
        EXPECT_EQ(query->FieldByName(Q("W"))->AsString(), Q("hidden"));
    }
    // A fresh query decrypts the stored value once. Getting 'hidden' proves that two updates and
    // two refreshes left a single layer of encryption.
    auto query = encryptedQuery();
    query->Open();
    EXPECT_EQ(query->FieldByName(Q("W"))->AsString(), Q("hidden"));
    query->Close();
    Run(Q("DROP TABLE %1_r"));
}

// A user's update statement that names the old value of a large object gets its content
// before the edit, whether the record is posted at once or from the cache.
TEST_F(TUniQueryRigTest, TheOldValueOfALargeObjectIsTheContentBeforeTheEdit)
{
    Run(Q("DROP TABLE IF EXISTS %1_o"));
    Run(Q("CREATE TABLE %1_o (id INTEGER NOT NULL PRIMARY KEY, c CLOB, d BYTEA)"));
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached);
        // Both rounds use key 1, so the row of the first round has to go before the second inserts
        // it again with the original contents.
        Run(Q("DELETE FROM %1_o"));
        Run(Q("INSERT INTO %1_o VALUES (1, 'before', 'old bytes')"));
        auto query = NewQuery(Q("SELECT id, c, d FROM %1_o"));
        query->SetKeyFields(Q("ID"));
        query->SetCachedUpdates(cached);
        // The old contents are part of the condition, so the update finds its row only when OLD_C
        // and OLD_D really carry the values from before the edit.
        query->SQLUpdate().SetText(
            Q("UPDATE %1_o SET c = :C, d = :D WHERE id = :OLD_ID AND c = :OLD_C AND d = :OLD_D").arg(FTable));
        QStringList old;
        query->BeforeUpdateExecute = [&](TCustomDADataSet &, TStatementTypes,
                                         TDAParams &params) {
            old << params.ParamByName(Q("OLD_C"))->AsString()
                << QString::fromLatin1(params.ParamByName(Q("OLD_D"))->GetAsBytes());
        };
        query->Open();
        query->Edit();
        query->FieldByName(Q("C"))->SetAsString(Q("after"));
        query->FieldByName(Q("D"))->SetAsBytes("new bytes");
        query->Post();
        // With cached updates Post keeps the change in the query, and the update statement runs
        // here. Without them it has already run during Post.
        if (cached)
            query->ApplyUpdates();
        // Exactly one pair is expected, so this also checks that the update was executed once in
        // either mode.
        EXPECT_EQ(old, (QStringList{Q("before"), Q("old bytes")}));
        EXPECT_EQ(Value(Q("SELECT c FROM %1_o")), Q("after"));
    }
    Run(Q("DROP TABLE %1_o"));
}

TEST_F(TUniQueryRigTest, KeyFieldsComeFromTheFirstUniqueIndexOnly)
{
    Run(Q("DROP TABLE IF EXISTS %1_k"));
    // Two unique indexes: the primary key on a and b, and another on c. The lookup must return the
    // columns of the first as "A;B" and not add C from the second.
    Run(Q("CREATE TABLE %1_k (a INTEGER NOT NULL, b INTEGER NOT NULL, c INTEGER NOT NULL, "
          "CONSTRAINT %1_k1 PRIMARY KEY (a, b), CONSTRAINT %1_k2 UNIQUE (c))"));
    auto query = NewQuery(Q("SELECT * FROM %1_k"));
    query->Open();
    ASSERT_NE(query->Service(), nullptr);
    const int connects = FConnection->ConnectCount();
    EXPECT_EQ(query->Service()->GetKeyFieldsFromIndex(FTable + Q("_k"), QString()), Q("A;B"));
    EXPECT_EQ(FConnection->ConnectCount(), connects); // let go again
    // An unknown table gives an empty string and no error, so a caller has to allow for an empty
    // key list.
    EXPECT_EQ(query->Service()->GetKeyFieldsFromIndex(Q("no_such_table"), QString()), QString());
    query->Close();
    Run(Q("DROP TABLE %1_k"));
}

TEST_F(TUniQueryRigTest, AfterOpeningFieldsKnowWhatTheServerFills)
{
    Run(Q("DROP TABLE IF EXISTS %1_s"));
    Run(Q("CREATE TABLE %1_s (id INTEGER NOT NULL PRIMARY KEY, "
          "n INTEGER GENERATED BY DEFAULT AS IDENTITY, name VARCHAR(10))"));
    // The second round names a sequence that is not created here; giving the option is enough to
    // change what the fields report, since nothing is inserted.
    for (const QString &sequence : {QString(), Q("ID_SEQUENCE")}) {
        SCOPED_TRACE(sequence.toStdString());
        auto query = NewQuery(Q("SELECT * FROM %1_s"));
        query->SetUniDirectional(false);
        query->SetKeyFields(Q("ID"));
        query->SpecificOptions().SetValue(Q("KeySequence"), sequence);
        query->Open();
        // The first key field is the one the sequence fills: then nobody need give it.
        EXPECT_EQ(query->FieldByName(Q("ID"))->Required, sequence.isEmpty());
        EXPECT_EQ(ServiceOf(*query)->GetKeySequenceField() != nullptr, !sequence.isEmpty());
        // The identity column is recognised in both rounds, independent of the sequence option,
        // which concerns the key field alone.
        EXPECT_EQ(query->FieldByName(Q("N"))->AutoGenerateValue, arAutoInc);
        EXPECT_EQ(query->FieldByName(Q("NAME"))->AutoGenerateValue, arNone);
    }
    Run(Q("DROP TABLE %1_s"));
}

namespace {

// Reaches the field types the dataset gives its record store's descriptors.
class TTypeInfoQuery : public TUniQuery
{
public:
    using TCustomDADataSet::GetFieldTypeInfo;
};

} // namespace

TEST(TUniQuery, AMappedColumnTakesItsRulesTypeAndAnUntypedRuleIsRefused)
{
    // Comes first because the messages checked below need type 2403 under its declared name,
    // VarChar.
    DeclareDB2DBTypes();
    TTypeInfoQuery query;
    TDlFieldDesc desc;
    desc.SetDataType(dtString);
    desc.Length = 20;
    desc.DBType = 2403; // VarChar
    desc.DBLength = 20;
    int size = 0, scale = 0, length = 0;
    EXPECT_EQ(query.GetFieldTypeInfo(&desc, size, scale, length), ftString);
    EXPECT_EQ(length, 20);

    // Mapped as the record set maps it: the rule, its converter and the shown length.
    TDlMapRule wide;
    wide.DataType = dtWideString;
    const TConverterManager converters;
    desc.MapRule = &wide;
    desc.Converter = converters.GetOnDemandConverter(dtString, dtWideString);
    ASSERT_NE(desc.Converter, nullptr);
    // Differs from the column's own length of 20, so the 40 returned below can only come from the
    // mapping.
    desc.MapLength = 40;
    desc.MapScale = 0;
    EXPECT_EQ(query.GetFieldTypeInfo(&desc, size, scale, length), ftWideString);
    EXPECT_EQ(length, 40);
    EXPECT_EQ(size, 40);

    // The rule is given no target type, so there is nothing to convert to and the mapping must be
    // refused instead of falling back to the column's own type.
    TDlMapRule untyped;
    desc.MapRule = &untyped;
    desc.Converter = nullptr;
    // Both messages name the source type: a declared one with its length and scale, VarChar(20,0),
    // and an undeclared one by its number, Unknown(9999).
    const struct
    {
        std::uint16_t DBType;
        const char *Message;
    } cases[] = {
        {2403, "Unsupported data type mapping: \"VarChar(20,0)\" to \"Unknown(0)\""},
        {9999, "Unsupported data type mapping: \"Unknown(9999)\" to \"Unknown(0)\""},
    };
    for (const auto &c : cases) {
        desc.DBType = c.DBType;
        try {
            query.GetFieldTypeInfo(&desc, size, scale, length);
            ADD_FAILURE() << "no error";
        } catch (const EUnsupportedDataTypeMapping &error) {
            EXPECT_EQ(error.Message(), Q(c.Message));
        }
    }
}

TEST_F(TUniQueryRigTest, OnlyComplexFieldsHaveABlob)
{
    Run(Q("INSERT INTO %1 (\"ID\", \"C\") VALUES (1, 'large text')"));
    auto query = NewQuery(Q("SELECT \"ID\", \"C\" FROM %1"));
    query->Open();
    TBlob *blob = query->GetFieldBlob(*query->FieldByName(Q("C")));
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->GetAsString(), Q("large text"));
    try {
        // A field that is not a large object raises an error here; callers do not get a null
        // pointer to test for.
        query->GetFieldBlob(*query->FieldByName(Q("ID")));
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError &error) {
        EXPECT_TRUE(error.Message().startsWith(Q("Field is not BLOB"))) << error.Message().toStdString();
    }
}

TEST_F(TUniQueryRigTest, AParameterMadeFromAFieldIsNamedAsTheStatementsWriteIt)
{
    Run(Q("INSERT INTO %1 (\"ID\", \"A\") VALUES (1, 'x')"));
    auto query = NewQuery(Q("SELECT \"ID\", \"A\" AS \"the a\" FROM %1"));
    query->SetUniDirectional(false);
    query->Open();
    TDAParams params;
    // Created without a name or type, so both the name and the value checked below come from
    // AssignField, which renames the same parameter each time.
    TDAParam *param = params.CreateParam(ftUnknown, QString(), ptInput);
    param->AssignField(*query->FieldByName(Q("ID")));
    EXPECT_EQ(param->Name, Q("ID"));
    EXPECT_EQ(param->GetAsInteger(), 1);
    param->AssignField(*query->FieldByName(Q("the a")));
    // A blank and small letters need quotes.
    EXPECT_EQ(param->Name, Q("\"the a\""));
    query->Close();
    // With this option a name is quoted even if it does not need it, so the same field that gave
    // ID before now gives "ID" in quotes. It is set while the query is closed.
    query->Options().SetQuoteNames(true);
    query->Open();
    param->AssignField(*query->FieldByName(Q("ID")));
    EXPECT_EQ(param->Name, Q("\"ID\""));
}

TEST_F(TUniQueryRigTest, TheDefaultOrderComesFromTheOrderByList)
{
    auto query = NewQuery(Q("SELECT \"ID\", \"A\", \"B\" FROM %1 ORDER BY \"A\" DESC, 1, \"B\""));
    query->Open();
    const std::optional<TIndexDef> order = query->PSGetDefaultOrder();
    ASSERT_TRUE(order.has_value());
    // The 1 in the ORDER BY list is a position in the select list and is resolved to the first
    // column, ID. The result keeps the order of the list, and the descending field A is listed a
    // second time in DescFields.
    EXPECT_EQ(order->Fields, Q("A;ID;B"));
    EXPECT_EQ(order->DescFields, Q("A"));
    query->Close();
    query->SQL().SetText(Q("SELECT \"ID\" FROM %1").arg(FTable));
    // Without an ORDER BY clause the result is empty, not an index definition without fields. The
    // query is not reopened for this.
    EXPECT_FALSE(query->PSGetDefaultOrder().has_value());
}

TEST_F(TUniQueryRigTest, ADetailParameterSharesTheMastersLargeValue)
{
    // Rows 1 and 3 hold the same 5006 characters and row 2 a different text, so the detail finds 1
    // and 3 for the first master row and 2 for the second.
    Run(Q("INSERT INTO %1 (\"ID\", \"C\") VALUES (1, 'first ' || repeat('x', 5000)), "
          "(2, 'second'), (3, 'first ' || repeat('x', 5000))"));
    auto master = NewQuery(Q("SELECT \"ID\" AS \"MASTER_ID\", \"C\" FROM %1 ORDER BY \"ID\""));
    master->SetUniDirectional(false);
    TDataSource source(master.get());
    auto detail = NewQuery(Q("SELECT \"ID\" FROM %1 WHERE \"C\" = :C ORDER BY \"ID\""));
    detail->SetUniDirectional(false);
    // No master or detail fields are named: the parameter C takes its value from the master's
    // field of the same name.
    detail->SetMasterSource(&source);
    master->Open();
    detail->Open();
    EXPECT_EQ(FirstColumn(*detail), Q("1,3"));
    // The parameter holds the master's value itself, not a copy of it.
    EXPECT_EQ(detail->ParamByName(Q("C"))->GetParamObject(),
              master->GetBlobByField(master->FieldByName(Q("C"))));
    // Sharing the value it shares already is no change.
    EXPECT_FALSE(detail->SetMasterParams(detail->Params()));
    // The parameter has to change over to the large value of the new row; still holding the first
    // one would find keys 1 and 3 again.
    master->Next();
    EXPECT_EQ(FirstColumn(*detail), Q("2"));
    EXPECT_EQ(detail->ParamByName(Q("C"))->GetParamObject(),
              master->GetBlobByField(master->FieldByName(Q("C"))));
}

TEST_F(TUniQueryRigTest, AnEditedMemoReachesTheServer)
{
    Run(Q("INSERT INTO %1 (\"ID\", \"A\", \"C\") VALUES (1, 'a', 'old')"));
    // Built by hand and not with NewQuery, so the forward-only mode and the single-row fetch set
    // there do not apply to the edits below.
    auto query = std::make_unique<TUniQuery>();
    query->SetConnection(FConnection.get());
    query->SQL().SetText(Q("SELECT \"ID\", \"A\", \"C\" FROM %1").arg(FTable));
    query->SetKeyFields(Q("ID"));
    query->Options().SetQuoteNames(true); // the columns' names are upper case
    query->Open();
    query->Edit();
    query->FieldByName(Q("C"))->SetAsString(Q("new text"));
    query->Post();
    EXPECT_EQ(Value(Q("SELECT \"C\" FROM %1 WHERE \"ID\" = 1")), Q("new text"));
    query->Edit();
    {
        // The stream belongs to this block and is destroyed at its end, before Post, so the
        // writing is finished when the record is sent. The record was put into edit mode before
        // the stream was made.
        const std::unique_ptr<TStream> stream =
            query->CreateBlobStream(query->FieldByName(Q("C")), bmWrite);
        const QString text = Q("from a stream"); // a wide memo's stream carries UTF-16
        // The length counts bytes, and a UTF-16 unit has two: 13 characters are written as 26
        // bytes.
        stream->Write(text.utf16(), text.size() * 2);
    }
    query->Post();
    EXPECT_EQ(Value(Q("SELECT \"C\" FROM %1 WHERE \"ID\" = 1")), Q("from a stream"));
}
