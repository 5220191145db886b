// The loader component on a universal DB2 connection: on the recording fake the statements it
// prepares and executes, the rows it sends from a handler or a dataset, its errors; on the rig
// the rows of a table loaded from an in-memory table.
#include "data/access/universal/UUniLoader.h"

#include "CliTestSupport.h"
#include "ErrorMessage.h"
#include "Utf8Text.h"
#include "data/access/universal/UUniConnection.h"
#include "data/memory/UVirtualTable.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// A table of three records: ID, NAME and NOTE.
void FillTable(TVirtualTable &table)
{
    table.AddField(Q("ID"), ftInteger);
    table.AddField(Q("NAME"), ftWideString, 20);
    table.AddField(Q("NOTE"), ftWideString, 20);
    table.Open();
    for (int id = 1; id <= 3; ++id) {
        table.Append();
        table.FieldByName(Q("ID"))->SetAsInteger(id);
        table.FieldByName(Q("NAME"))->SetAsString(Q("n%1").arg(id));
        table.FieldByName(Q("NOTE"))->SetAsString(Q("note"));
        table.Post();
    }
}

class TUniLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FConnection = NewUniConnection({QString(), Q("SAMPLE"), Q("db2inst1"), Q("secret"), 0});
        FLoader.SetConnection(FConnection.get());
        FLoader.SetTableName(Q("T"));
        FFake.Result("SELECT * FROM T WHERE 1=0", "");
    }

    void AddColumn(const char *name, TFieldType type)
    {
        TDAColumn &column = FLoader.Columns().Add();
        column.Name = Q(name);
        column.FieldType = type;
    }

    // Rows of (row, row * 10) until the handler ends them at the column of the row given.
    void LoadRows(int lastRow, int eofColumn)
    {
        FLoader.OnGetColumnData = [&](TDALoader &, TDAColumn &column, int row, Variant &value,
                                      bool &isEOF) {
            const int index = column.Name == Q("A") ? 0 : 1;
            if (row > lastRow && index == eofColumn)
                isEOF = true;
            else if (index == 0 || FLoader.Options().UseBlankValues())
                value = Variant(row * (index == 0 ? 1 : 10));
        };
        FLoader.Load();
    }

    QStringList Inserts() const { return FFake.Calls(Q("SQLPrepareW")).filter(Q("INSERT")); }
    // The executions of the prepared INSERT: the table's description runs directly.
    int Executions() const { return int(FFake.Calls(Q("SQLExecute")).size()); }
    // Where the first call that holds the text stands in the log; -1 without one.
    int LogIndex(const char *text) const
    {
        const QStringList log = FFake.Log();
        for (int i = 0; i < log.size(); ++i)
            if (log[i].contains(Q(text)))
                return i;
        return -1;
    }

    TFakeCli FFake;
    std::unique_ptr<TUniConnection> FConnection;
    TUniLoader FLoader;
};

} // namespace

TEST_F(TUniLoaderTest, PreparesOneInsertAndExecutesItForEveryRow)
{
    AddColumn("A", ftInteger);
    AddColumn("B", ftInteger);
    LoadRows(3, 0);
    // The table's description comes first; its column on the fake is not one of the loader's.
    EXPECT_GE(LogIndex("SELECT * FROM T WHERE 1=0"), 0);
    EXPECT_LT(LogIndex("SELECT * FROM T WHERE 1=0"), LogIndex("INSERT INTO"));
    ASSERT_EQ(Inserts().size(), 1);
    EXPECT_TRUE(Inserts()[0].contains(Q("INSERT INTO T(A,B) VALUES (?,?)")))
        << Inserts()[0].toStdString();
    EXPECT_EQ(Executions(), 3);
    EXPECT_EQ(FFake.Sent(0, 1), Q("3"));
    EXPECT_EQ(FFake.Sent(0, 2), Q("30"));
}

TEST_F(TUniLoaderTest, TheEndOfTheDataInsideARowDropsThatRow)
{
    AddColumn("A", ftInteger);
    AddColumn("B", ftInteger);
    LoadRows(2, 1);
    EXPECT_EQ(Executions(), 2);
    EXPECT_EQ(FFake.Sent(0, 1), Q("2"));
}

TEST_F(TUniLoaderTest, WithoutBlankValuesAColumnNotGivenKeepsItsValueOfTheRowBefore)
{
    AddColumn("A", ftInteger);
    AddColumn("B", ftInteger);
    FLoader.SetUseBlankValues(false);
    // B is given in the first row only; the second row keeps it, not the value of A.
    FLoader.OnGetColumnData = [](TDALoader &, TDAColumn &column, int row, Variant &value,
                                 bool &isEOF) {
        if (row > 2)
            isEOF = true;
        else if (column.Name == Q("A"))
            value = Variant(row);
        else if (row == 1)
            value = Variant(10);
    };
    FLoader.Load();
    ASSERT_EQ(Executions(), 2);
    EXPECT_EQ(FFake.Sent(0, 1), Q("2")); // the last execution
    EXPECT_EQ(FFake.Sent(0, 2), Q("10"));
}

TEST_F(TUniLoaderTest, ATableNameWhileDisconnectedReadsNoColumns)
{
    FLoader.SetTableName(Q("OTHER"));
    EXPECT_TRUE(FFake.Calls(Q("SQLPrepareW")).isEmpty());
    EXPECT_EQ(FLoader.Columns().Count(), 0);
}

TEST_F(TUniLoaderTest, LoadsADataSetWithoutItsReadOnlyFieldsAndLeavesItWhereItWas)
{
    TVirtualTable table;
    FillTable(table);
    table.FieldByName(Q("NOTE"))->ReadOnly = true;
    table.First();
    table.Next();
    QList<int> progress;
    FLoader.OnProgress = [&](TDALoader &, int percent) { progress << percent; };
    FLoader.LoadFromDataSet(&table);
    ASSERT_EQ(Inserts().size(), 1);
    EXPECT_TRUE(Inserts()[0].contains(Q("INSERT INTO T(ID,NAME) VALUES (?,?)")))
        << Inserts()[0].toStdString();
    EXPECT_EQ(FFake.Sent(0, 1), Q("3"));
    EXPECT_EQ(FFake.Sent(0, 2), Q("n3"));
    EXPECT_EQ(progress, (QList<int>{33, 67, 100}));
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(table.FieldByName(Q("ID"))->AsInteger(), 2);
}

TEST_F(TUniLoaderTest, ARefusedRowRaisesTheDriversErrorAndTheDataSetIsRestored)
{
    TVirtualTable table;
    FillTable(table);
    table.Close();
    FFake.Script("SQLExecute", 2, -1, "23505", -803, "duplicate key");
    const QString message = MessageOf([&] { FLoader.LoadFromDataSet(&table); });
    EXPECT_TRUE(message.contains(Q("duplicate key"))) << message.toStdString();
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(table.RecordCount(), 0);
    table.Open();
    EXPECT_EQ(table.RecordCount(), 3); // closed as it was, its records kept
}

TEST_F(TUniLoaderTest, RefusesWhatItCannotLoad)
{
    EXPECT_EQ(MessageOf([&] { FLoader.LoadFromDataSet(nullptr); }), Q("DataSet must be defined"));
    FLoader.SetTableName(QString());
    EXPECT_EQ(MessageOf([&] { FLoader.Load(); }), Q("TableName must be defined"));
    TUniLoader unbound;
    EXPECT_EQ(MessageOf([&] { unbound.Load(); }), Q("Connection is not defined"));
    // A connection that goes lets go of its loaders.
    FConnection.reset();
    EXPECT_EQ(FLoader.Connection(), nullptr);
}

TEST(TUniLoaderRigTest, LoadsATableByItsOwnColumns)
{
    TRigLogon logon;
    if (!RigLogon(logon))
        GTEST_SKIP() << RigAbsent;
    auto connection = NewUniConnection(logon);
    connection->Connect();
    const QString table = Q("LD_%1").arg(QCoreApplication::applicationPid());
    connection->ExecSQL(Q("DROP TABLE IF EXISTS %1").arg(table));
    connection->ExecSQL(Q("CREATE TABLE %1 (NAME VARCHAR(20), ID INTEGER, EXTRA INTEGER)").arg(table));
    TVirtualTable source;
    FillTable(source);
    TUniLoader loader;
    loader.SetConnection(connection.get());
    loader.SetTableName(table);
    // The columns as the table has them; a table column the loader does not list is left out.
    ASSERT_EQ(loader.Columns().Count(), 3);
    EXPECT_EQ(loader.Columns().GetColumn(1).Name, Q("ID"));
    loader.Columns().Clear();
    for (const char *name : {"ID", "NAME"})
        loader.Columns().Add().Name = Q(name);
    loader.LoadFromDataSet(&source);
    auto rows = OpenAsText(*connection->GetIConnection(),
                           Q("SELECT COUNT(*), MAX(NAME), SUM(ID), COUNT(EXTRA) FROM %1").arg(table));
    EXPECT_EQ(FieldText(*rows, 0, 0), Q("3"));
    EXPECT_EQ(FieldText(*rows, 0, 1), Q("n3"));
    EXPECT_EQ(FieldText(*rows, 0, 2), Q("6"));
    EXPECT_EQ(FieldText(*rows, 0, 3), Q("0"));
    rows.reset();
    connection->ExecSQL(Q("DROP TABLE %1").arg(table));
}
