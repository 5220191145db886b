// What a connection does when its provider reports the link lost: which operation broke, and
// whether its clients let it reconnect; and how the transaction lets go of the statements that
// went with the link. On the recording fake.
#include "CliTestSupport.h"
#include "LinkLostError.h"

#include "data/access/components/UDADataSet.h"
#include "data/access/components/UDATransaction.h"
#include "data/access/provider/UDlCommand.h"
#include "data/access/provider/UDlRecordSet.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/universal/UUniSQL.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// A connection component whose provider error route a test can enter.
class TLosingConnection : public TUniConnection
{
public:
    using TUniConnection::DoError;

    // Whether DoError decides to reconnect after a lost link in the operation of component.
    bool Reconnects(void *component)
    {
        ELinkLost error;
        error.SetComponent(component);
        bool fail = true, reconnect = false, reexecute = false;
        TConnLostCause cause = clUnknown;
        DoError(error, fail, reconnect, reexecute, 0, cause);
        return reconnect;
    }
};

const QString Select = QStringLiteral("SELECT C1 FROM T");

} // namespace

// A reconnect would break a client that holds a statement on the server: a prepared command or
// dataset, or a dataset whose rows still come from an open cursor. Those objections keep the
// connection from reconnecting; a dataset with all its rows, or fetching them all, does not
// object.
TEST(TCustomDAConnectionLost, ClientsHoldingServerStatementsForbidTheReconnect)
{
    TFakeCli fake;
    fake.Result("SELECT C1 FROM T", "1\n2\n3\n4\n5");
    using TSetUp = std::function<void(TUniSQL &, TCustomDADataSet &)>;
    const struct
    {
        const char *name;
        TSetUp setUp;
        bool reconnects;
    } cases[] = {
        {"no client in use", [](TUniSQL &, TCustomDADataSet &) {}, true},
        {"prepared command", [](TUniSQL &sql, TCustomDADataSet &) { sql.Prepare(); }, false},
        {"prepared dataset", [](TUniSQL &, TCustomDADataSet &dataSet) { dataSet.Prepare(); },
         false},
        {"open cursor",
         [](TUniSQL &, TCustomDADataSet &dataSet) {
             dataSet.SetFetchRows(1);
             dataSet.Open();
         },
         false},
        {"every row fetched",
         [](TUniSQL &, TCustomDADataSet &dataSet) {
             dataSet.Open();
             dataSet.Last();
         },
         true},
        {"fetching all",
         [](TUniSQL &, TCustomDADataSet &dataSet) {
             dataSet.SetFetchRows(1);
             dataSet.SetFetchAll(true);
             dataSet.Open();
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TLosingConnection connection;
        SetFakeLogon(connection);
        connection.Connect();
        TUniSQL sql;
        sql.SetConnection(&connection);
        sql.SetSQL(QStringLiteral("UPDATE T SET C1 = 1"));
        TCustomDADataSet dataSet;
        dataSet.SetConnection(&connection);
        dataSet.SQL().SetText(Select);
        c.setUp(sql, dataSet);
        EXPECT_EQ(connection.Reconnects(nullptr), c.reconnects);
        // Refused, the lost connection is closed.
        EXPECT_EQ(connection.Connected(), c.reconnects);
    }
}

// The operation that broke counts one more implicit connect when a command, or a dataset whose
// statement returns no rows, ran it: that component's own connect is still held.
TEST(TCustomDAConnectionLost, AnOperationOfACommandCountsItsConnect)
{
    TFakeCli fake;
    fake.Result("SELECT C1 FROM T", "1\n2");
    TLosingConnection connection;
    SetFakeLogon(connection);
    connection.Options().LocalFailover = true;
    connection.Connect();
    TUniSQL sql;
    sql.SetConnection(&connection);
    TCustomDADataSet query;
    query.SetConnection(&connection);
    query.SQL().SetText(Select);
    query.Open();
    TCustomDADataSet statement;
    statement.SetConnection(&connection);
    statement.SQL().SetText(QStringLiteral("UPDATE T SET C1 = 1"));
    statement.Execute();
    const struct
    {
        const char *name;
        void *component;
        TConnLostCause operation;
        int counted;
    } cases[] = {
        {"command executing", &sql, clExecute, 1},
        {"command opening", &sql, clOpen, 1},
        {"statement without rows", &statement, clExecute, 1},
        {"query with rows", &query, clOpen, 0},
        {"no component", nullptr, clExecute, 0},
        {"command refreshing", &sql, clRefresh, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = connection.ConnectCount();
        connection.PushOperation(c.operation, true);
        EXPECT_EQ(connection.DetectConnLostCause(c.component), c.operation);
        connection.PopOperation();
        EXPECT_EQ(connection.ConnectCount(), before + c.counted);
    }
}

// The statements of the transaction's clients went with the link: they are let go before the
// transaction ends, and a dataset keeps the rows it fetched.
TEST(TCustomDAConnectionLost, TheTransactionLetsGoOfItsClientsStatements)
{
    TFakeCli fake;
    fake.Result("SELECT C1 FROM T", "1\n2\n3");
    TUniConnection connection;
    SetFakeLogon(connection);
    connection.Connect();
    TUniSQL sql;
    sql.SetConnection(&connection);
    sql.SetSQL(QStringLiteral("UPDATE T SET C1 = 1"));
    sql.Prepare();
    TCustomDADataSet dataSet;
    dataSet.SetConnection(&connection);
    dataSet.SQL().SetText(Select);
    dataSet.Prepare();
    dataSet.Open();
    connection.StartTransaction();
    ASSERT_TRUE(connection.InternalTransaction().GetActive());
    ASSERT_TRUE(dataSet.GetIRecordSet()->GetCommand()->GetPrepared());

    connection.ResetOnFatalError();
    EXPECT_FALSE(connection.InternalTransaction().GetActive());
    EXPECT_FALSE(sql.GetPrepared());
    EXPECT_FALSE(dataSet.GetIRecordSet()->GetCommand()->GetPrepared());
    EXPECT_TRUE(dataSet.Active());
    EXPECT_EQ(dataSet.RecordCount(), 3);
}

// A statement's implicit start that fails counts no user: the next statement starts the
// transaction again instead of finding it counted and not started.
TEST(TDATransactionStatements, AFailedImplicitStartCountsNoUser)
{
    TFakeCli fake;
    TUniConnection connection;
    SetFakeLogon(connection);
    TUniTransaction transaction;
    transaction.SetDefaultConnection(&connection);
    EXPECT_THROW(transaction.AcquireForUse(), Exception); // the connection is not open
    EXPECT_EQ(transaction.UseCount(), 0);
    EXPECT_FALSE(transaction.GetActive());

    connection.Connect();
    transaction.AcquireForUse();
    EXPECT_TRUE(transaction.GetActive());
    EXPECT_EQ(transaction.UseCount(), 1);
    transaction.AcquireForUse();
    EXPECT_EQ(transaction.UseCount(), 2);
    transaction.Rollback();
}
