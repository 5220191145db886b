// What the components install on their provider objects: the transaction's error callback on
// its provider transaction, the closing of a transaction's dependents where a connection runs
// several transactions, and the connection factory hook of a provider connection.
#include "data/access/components/UDATransaction.h"

#include "ClassOf.h"
#include "CliTestSupport.h"
#include "LinkLostError.h"
#include "data/access/components/UDADataSet.h"
#include "data/access/components/UDBAccessUtils.h"
#include "data/access/provider/UDlAccess.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/universal/UUniSQL.h"
#include "data/access/providers/UCliTypes.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

QString Q(const char *text)
{
    return QString::fromUtf8(text);
}

// A connection that takes part in several transactions at a time, as the CLI providers do not.
class TMultiTransactionConnection : public TUniConnection
{
public:
    bool IsMultipleTransactionsSupported() override { return true; }
};

// The commit fails in the driver with this SQLSTATE.
void FailNextCommit(TFakeCli &fake, const char *state)
{
    const int done = int(fake.Calls(Q("SQLEndTran")).size());
    fake.Script("SQLEndTran", done + 1, SQL_ERROR, state, -911, "The commit failed");
}

// A provider transaction whose commit loses the link.
class TLosingTransaction : public TDlTransaction
{
public:
    void StartTransaction() override { FActive = true; }
    void Commit() override
    {
        RunReported([] { throw ELinkLost(); });
    }
    void Rollback() override
    {
        ++Rollbacks;
        FActive = false;
    }
    static inline int Rollbacks = 0;
};

class TLosingUniTransaction : public TUniTransaction
{
protected:
    TDlTransactionClass GetProviderTransactionClass() override
    {
        return &NewInstance<TLosingTransaction, TDlTransaction>;
    }
};

} // namespace

TEST(TDATransactionHooks, AFatalProviderErrorClosesTheTransaction)
{
    TFakeCli fake;
    TUniConnection connection;
    SetFakeUserLogon(connection);
    connection.Connect();
    TLosingUniTransaction transaction;
    transaction.SetDefaultConnection(&connection);
    int errors = 0;
    transaction.OnError = [&](TDATransaction &, EDAError &error, bool &) {
        EXPECT_TRUE(error.IsFatalError());
        ++errors;
    };
    transaction.StartTransaction();
    ASSERT_EQ(transaction.ProviderTransaction()->OwnerComponent(), &transaction);
    TLosingTransaction::Rollbacks = 0;
    EXPECT_THROW(transaction.Commit(), ELinkLost);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(TLosingTransaction::Rollbacks, 1); // closed by its default close action
    EXPECT_FALSE(transaction.GetActive());
}

TEST(TDATransactionHooks, ProviderErrorsReachOnErrorAndASilencedOneStillStops)
{
    TFakeCli fake;
    TUniConnection connection;
    SetFakeUserLogon(connection);
    connection.Connect();
    TUniTransaction transaction;
    transaction.SetDefaultConnection(&connection);
    QStringList seen;
    bool silence = false;
    transaction.OnError = [&](TDATransaction &sender, EDAError &error, bool &fail) {
        EXPECT_EQ(&sender, &transaction);
        seen << QString::fromUtf8(error.what());
        if (silence)
            fail = false;
    };

    transaction.StartTransaction();
    FailNextCommit(fake, "40001");
    EXPECT_THROW(transaction.Commit(), EDAError);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].contains(Q("The commit failed"))) << seen[0].toStdString();
    EXPECT_TRUE(transaction.GetActive()); // a failed commit leaves the transaction open

    silence = true;
    FailNextCommit(fake, "40001");
    EXPECT_THROW(transaction.Commit(), EAbort);
    EXPECT_EQ(seen.size(), 2);
    EXPECT_TRUE(transaction.GetActive());
    transaction.Rollback();
    EXPECT_FALSE(transaction.GetActive());
}

TEST(TDATransactionHooks, EndingATransactionClosesOnlyItsOwnDatasets)
{
    TFakeCli fake;
    fake.Result("SELECT C1 FROM T", "1\n2\n3");
    TMultiTransactionConnection connection;
    SetFakeUserLogon(connection);
    connection.Connect();
    TUniTransaction first;
    first.SetDefaultConnection(&connection);
    TUniTransaction second;
    second.SetDefaultConnection(&connection);

    const struct
    {
        const char *Name;
        bool Commit;
    } ends[] = {{"commit", true}, {"rollback", false}};
    for (const auto &end : ends) {
        SCOPED_TRACE(end.Name);
        TCustomDADataSet inFirst;
        inFirst.SetConnection(&connection);
        inFirst.SetTransaction(&first);
        inFirst.SQL().SetText(Q("SELECT C1 FROM T"));
        TCustomDADataSet inSecond;
        inSecond.SetConnection(&connection);
        inSecond.SetTransaction(&second);
        inSecond.SQL().SetText(Q("SELECT C1 FROM T"));
        first.StartTransaction();
        inFirst.Open();
        inSecond.Open();
        if (end.Commit)
            first.Commit();
        else
            first.Rollback();
        EXPECT_FALSE(inFirst.Active());
        EXPECT_TRUE(inSecond.Active());
    }
}

// A check of the dataset's connection, which nothing lets go of again, starts its transaction
// when needed but takes no counted use of it.
TEST(TDATransactionHooks, CheckingTheConnectionTakesNoCountedUseOfTheTransaction)
{
    TFakeCli fake;
    TMultiTransactionConnection connection;
    SetFakeUserLogon(connection);
    connection.Connect();
    TUniTransaction transaction;
    transaction.SetDefaultConnection(&connection);
    TCustomDADataSet dataSet;
    dataSet.SetConnection(&connection);
    dataSet.SetTransaction(&transaction);
    TDBAccessUtils::CheckConnection(&dataSet);
    EXPECT_TRUE(transaction.GetActive());
    const int uses = transaction.UseCount();
    TDBAccessUtils::CheckConnection(&dataSet);
    EXPECT_EQ(transaction.UseCount(), uses);
    transaction.Rollback();
}

TEST(TDATransactionHooks, SingleTransactionConnectionsKeepTheirDatasetsOpen)
{
    TFakeCli fake;
    fake.Result("SELECT C1 FROM T", "1\n2\n3");
    TUniConnection connection;
    SetFakeUserLogon(connection);
    connection.Connect();
    TUniTransaction transaction;
    transaction.SetDefaultConnection(&connection);
    TCustomDADataSet dataSet;
    dataSet.SetConnection(&connection);
    dataSet.SetTransaction(&transaction);
    dataSet.SQL().SetText(Q("SELECT C1 FROM T"));
    transaction.StartTransaction();
    dataSet.Open();
    transaction.Commit();
    EXPECT_TRUE(dataSet.Active());
}

TEST(TDATransactionHooks, TheFactoryYieldsAConnectionConfiguredLikeTheComponents)
{
    TFakeCli fake;
    TUniConnection connection;
    SetFakeUserLogon(connection);
    connection.Connect();
    TDlConnection *own = connection.GetIConnection();
    ASSERT_TRUE(own->ConnectionFactory());
    std::unique_ptr<TDlConnection> further = own->ConnectionFactory()();
    ASSERT_NE(further, nullptr);
    EXPECT_NE(further.get(), own);
    EXPECT_EQ(ClassOf(*further), ClassOf(*own));
    EXPECT_FALSE(further->GetConnected());
    EXPECT_EQ(further->GetServer(), own->GetServer());
    EXPECT_EQ(further->GetUsername(), Q("db2inst1"));
    EXPECT_EQ(further->GetPassword(), Q("secret"));
    // its errors reach the component like those of the component's own connection
    EXPECT_TRUE(further->OnError());
    EXPECT_TRUE(further->ConnectionFactory());
    further->Connect(QString());
    EXPECT_TRUE(further->GetConnected());
    further->Disconnect();
}

// A start that fails gives back the connects it took once: a rollback after it leaves a
// prepared command's connection in place.
TEST(TDATransactionHooks, AFailedStartKeepsThePreparedCommandsConnection)
{
    TFakeCli fake;
    TUniConnection connection;
    SetFakeUserLogon(connection);
    connection.Options().SetDisconnectedMode(true);
    TUniSQL sql;
    sql.SetConnection(&connection);
    sql.SQL().SetText(QStringLiteral("UPDATE T SET A = 1"));
    sql.Prepare();
    ASSERT_EQ(connection.ConnectCount(), 1);
    // The provider refuses a custom isolation level.
    connection.GetTransaction(0)->SetIsolationLevel(ilCustom);
    EXPECT_THROW(connection.StartTransaction(), std::exception);
    EXPECT_EQ(connection.ConnectCount(), 1);
    try {
        connection.Rollback();
    } catch (const std::exception &) {
        // Nothing was started: what the rollback says of it does not matter here.
    }
    EXPECT_TRUE(connection.Connected());
    EXPECT_TRUE(sql.GetPrepared());
}
