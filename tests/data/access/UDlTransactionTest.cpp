// The provider transaction: its connection list, taking over another's state, the operations a
// provider may lack, and the distributed transaction, which checks its input and then refuses.
#include "CliTestSupport.h"
#include "ErrorMessage.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

class TDlTransactionTest : public ::testing::Test
{
protected:
    std::unique_ptr<TDB2Connection> Connection(bool connected)
    {
        auto connection = NewConnection(QStringLiteral("SAMPLE"), QString(), 0,
                                        QStringLiteral("u"), QStringLiteral("p"));
        if (connected)
            connection->Connect(QString());
        return connection;
    }

    TFakeCli FFake;
};

} // namespace

TEST_F(TDlTransactionTest, ConnectionsAreListedOnceAndStateIsTakenOver)
{
    auto connection = Connection(true);
    TMTSTransaction transaction;
    EXPECT_TRUE(transaction.AddConnection(connection.get()));
    EXPECT_FALSE(transaction.AddConnection(connection.get()));
    EXPECT_EQ(transaction.Connections().size(), 1u);
    EXPECT_TRUE(transaction.RemoveConnection(connection.get()));
    EXPECT_FALSE(transaction.RemoveConnection(connection.get()));

    TDlTransaction *active = connection->GetInternalTransaction();
    active->StartTransaction();
    TMTSTransaction follower;
    follower.AssignConnect(active);
    EXPECT_TRUE(follower.GetInTransaction());
    EXPECT_TRUE(follower.GetActiveOnServer());
    EXPECT_FALSE(follower.IsNative());
    active->Rollback();
    TMTSTransaction idle;
    idle.AssignConnect(active);
    EXPECT_FALSE(idle.GetInTransaction());
    EXPECT_TRUE(idle.IsNative());
}

TEST_F(TDlTransactionTest, OperationsAProviderLacksAreRefused)
{
    TMTSTransaction transaction;
    const QString notSupported = QStringLiteral("Operation is not supported by the database");
    EXPECT_EQ(MessageOf([&] { transaction.CommitRetaining(); }), notSupported);
    EXPECT_EQ(MessageOf([&] { transaction.RollbackRetaining(); }), notSupported);
    EXPECT_EQ(MessageOf([&] { transaction.Commit(); }),
              QStringLiteral("Can't perform operation on inactive transaction"));
    EXPECT_EQ(transaction.TransactionReservedA(), 0);
    EXPECT_FALSE(transaction.TransactionReservedB());
    EXPECT_THROW(transaction.SetProp(prUsername, QStringLiteral("x")), EAssertionFailed);
    transaction.SetProp(prIsolationLevel, int(ilRepeatableRead));
    Variant level;
    transaction.GetProp(prIsolationLevel, level);
    EXPECT_EQ(level.AsInteger(), int(ilRepeatableRead));
}

TEST_F(TDlTransactionTest, DistributedTransactionChecksItsInputThenRefusesToStart)
{
    auto connected = Connection(true);
    auto disconnected = Connection(false);
    FFake.ClearLog();
    const struct { TDlIsolationLevel level; bool withDisconnected; const char *message; }
        cases[] = {
            {ilReadCommitted, true, "One of the connections in the transaction is not active"},
            {ilSnapshot, false, "Transaction isolation level is not supported with MTS"},
            {ilCustom, false, "Transaction isolation level is not supported with MTS"},
            {ilIsolated, false, "Operation is not supported by the database"},
        };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        TMTSTransaction transaction;
        transaction.SetProp(prIsolationLevel, int(c.level));
        transaction.AddConnection(connected.get());
        if (c.withDisconnected)
            transaction.AddConnection(disconnected.get());
        EXPECT_EQ(MessageOf([&] { transaction.StartTransaction(); }),
                  QString::fromUtf8(c.message));
        EXPECT_FALSE(transaction.GetInTransaction());
    }
    // Nothing reached the driver: no connection was asked to enlist or to change.
    EXPECT_TRUE(FFake.Log().isEmpty());
}
