// Connection components with pooling on, on the recording fake and on the PostgreSQL rig: which
// components share a physical connection, the per-pool limit, the return at disconnect, a
// cleared pool and a connection that the server lost while it waited in the pool.
#include "data/access/provider/UDlConnectionPool.h"
#include "data/access/provider/UDlProps.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/providers/UDB2Classes.h"
#include "data/access/providers/UDB2ConnectionPool.h"

#include "CliTestSupport.h"
#include "../memory/TestTimerHost.h"

#include <gtest/gtest.h>
#include <future>
#include <optional>

using namespace tolvane;
using namespace tolvane::test;

namespace {

enum TBackend { bkFake, bkRig };

// What the provider raises when it finds the connection lost.
class ELostConnection : public EDAError
{
public:
    ELostConnection() : EDAError(1, QStringLiteral("connection lost")) {}
    bool IsFatalError() const override { return true; }
};

// A connection component whose provider error route a test can enter.
class TRoutedConnection : public TUniConnection
{
public:
    using TUniConnection::DoError;
};

class TUniConnectionPoolTest : public ::testing::TestWithParam<TBackend>
{
protected:
    void SetUp() override
    {
        if (GetParam() == bkFake) {
            FFake.emplace();
            FLogon = {QString(), QStringLiteral("SAMPLE"), QStringLiteral("db2inst1"),
                      QStringLiteral("secret"), 0};
        } else if (!RigLogon(FLogon)) {
            GTEST_SKIP() << "the database rig is not running (tests/rig/postgres.sh)";
        }
    }
    void TearDown() override { FreeConnectionPoolManagers(); }

    std::unique_ptr<TRoutedConnection> NewPooledConnection()
    {
        auto connection = std::make_unique<TRoutedConnection>();
        SetRigLogon(*connection, FLogon);
        connection->SetPooling(true);
        return connection;
    }

    // Which physical connection the component holds: the server's backend on the rig; on the
    // fake, the number of driver connects so far, which a reused connection leaves unchanged.
    QString Session(TUniConnection &connection)
    {
        if (FFake)
            return QString::number(FFake->Calls(QStringLiteral("SQLDriverConnectW")).size());
        return BackendPid(*connection.GetIConnection());
    }
    static QString BackendPid(TDlConnection &connection)
    {
        auto recordSet = OpenAsText(connection, QStringLiteral("VALUES (pg_backend_pid())"));
        return FieldText(*recordSet, 0, 0);
    }
    static TDlConnectionPoolManager &Manager()
    {
        return *FindPoolManager(TDB2ConnectionPoolManager::Class());
    }

    // No validation pass runs by itself while a test looks at the pools.
    TTimerHostScope FTimers;
    std::optional<TFakeCli> FFake;
    TRigLogon FLogon;
};

} // namespace

TEST_P(TUniConnectionPoolTest, EqualSettingsShareAConnectionAndOthersDoNot)
{
    auto first = NewPooledConnection();
    first->Connect();
    const QString session = Session(*first);
    TDlConnectionPool *pool = first->GetIConnection()->Pool();
    ASSERT_NE(pool, nullptr);
    first->Disconnect();
    EXPECT_EQ(first->GetIConnection(), nullptr); // back in the pool
    EXPECT_EQ(pool->GetTotalConnectionsCount(), 1);

    // The user name in another case is the same key: the idle connection is reused.
    auto second = NewPooledConnection();
    second->SetUsername(FLogon.User.toUpper());
    second->Connect();
    EXPECT_EQ(Session(*second), session);
    EXPECT_EQ(second->GetIConnection()->Pool(), pool);

    // Other pool settings make another pool with a connection of its own.
    auto third = NewPooledConnection();
    third->PoolingOptions.MaxPoolSize = 5;
    third->Connect();
    EXPECT_NE(Session(*third), session);
    EXPECT_NE(third->GetIConnection()->Pool(), pool);
    EXPECT_EQ(Manager().PoolCount(), 2);
}

TEST_P(TUniConnectionPoolTest, ComponentWaitsWhileItsPoolIsAtItsLimit)
{
    auto first = NewPooledConnection();
    first->PoolingOptions.MaxPoolSize = 1;
    first->Connect();
    const QString session = Session(*first);

    auto second = NewPooledConnection();
    second->PoolingOptions.MaxPoolSize = 1;
    auto connecting = std::async(std::launch::async, [&] { second->Connect(); });
    EXPECT_EQ(connecting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    first->Disconnect();
    connecting.get();
    EXPECT_TRUE(second->Connected());
    EXPECT_EQ(Session(*second), session);
}

TEST_P(TUniConnectionPoolTest, ClearedPoolClosesItsConnectionsInsteadOfReusingThem)
{
    auto connection = NewPooledConnection();
    connection->Connect();
    const QString session = Session(*connection);
    TDlConnectionPool *pool = connection->GetIConnection()->Pool();
    connection->Disconnect();
    connection->Connect();
    EXPECT_EQ(Session(*connection), session);

    pool->Clear();
    connection->Disconnect(); // closed, not returned
    EXPECT_EQ(pool->GetTotalConnectionsCount(), 0);
    connection->Connect();
    EXPECT_NE(Session(*connection), session);
    // Destroying the component returns its connection as a disconnect does.
    connection.reset();
    EXPECT_EQ(pool->GetTotalConnectionsCount(), 1);
}

TEST_P(TUniConnectionPoolTest, PooledConnectionGetsTheProviderSettingsOfTheKey)
{
    auto connection = NewPooledConnection();
    connection->SpecificOptions().Add(QStringLiteral("ConnectionTimeout=7"));
    connection->Connect();
    const auto &parameters = static_cast<const TDB2ConnectionParameters &>(
        connection->GetIConnection()->Pool()->ConnectionParameters());
    EXPECT_EQ(parameters.Database, FLogon.Database);
    EXPECT_EQ(parameters.Port, FLogon.Port);
    EXPECT_EQ(parameters.ConnectionTimeout, 7);
    Variant value;
    connection->GetIConnection()->GetProp(prDatabase, value);
    EXPECT_EQ(value.AsString(), FLogon.Database);
    connection->GetIConnection()->GetProp(prConnectionTimeout, value);
    EXPECT_EQ(value.AsInteger(), 7);
}

TEST_P(TUniConnectionPoolTest, LostConnectionStaysOutOfThePoolAndItsPeersAreChecked)
{
    auto peer = NewPooledConnection();
    peer->Connect();
    auto lost = NewPooledConnection();
    lost->Connect();
    const QString peerSession = Session(*peer);
    TDlConnectionPool *pool = lost->GetIConnection()->Pool();
    peer->Disconnect(); // idle in the pool

    ELostConnection error;
    bool fail = true, reconnect = false, reexecute = false;
    TConnLostCause cause = clUnknown;
    lost->DoError(error, fail, reconnect, reexecute, 0, cause);
    EXPECT_FALSE(lost->GetIConnection()->IsValid());
    lost->Disconnect();
    ASSERT_NE(lost->GetIConnection(), nullptr); // kept, not returned to the pool
    EXPECT_EQ(pool->GetTotalConnectionsCount(), 2);

    // The idle peer may have lost its link too: it is checked before it is handed out.
    const qsizetype executed = FFake ? FFake->Calls(QStringLiteral("SQLExecute")).size() : 0;
    peer->Connect();
    EXPECT_EQ(Session(*peer), peerSession);
    if (FFake) {
        EXPECT_EQ(FFake->Calls(QStringLiteral("SQLExecute")).size(), executed + 1);
    }

    lost.reset(); // the lost connection is closed, not kept
    EXPECT_EQ(pool->GetTotalConnectionsCount(), 1);
}

TEST_P(TUniConnectionPoolTest, ConnectionLostWhileIdleIsNotHandedOutAgain)
{
    if (FFake)
        GTEST_SKIP() << "only a real server loses a connection";
    auto connection = NewPooledConnection();
    connection->PoolingOptions.Validate = true;
    connection->Connect();
    const QString lost = Session(*connection);
    connection->Disconnect();

    auto killer = NewConnection(FLogon.Database, FLogon.Server, FLogon.Port, FLogon.User,
                                FLogon.Password);
    killer->Connect(QString());
    killer->ExecuteSQL(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(lost));

    connection->Connect(); // the check finds the idle connection lost and makes a new one
    const QString fresh = Session(*connection);
    EXPECT_NE(fresh, lost);
    EXPECT_EQ(connection->GetIConnection()->Pool()->GetTotalConnectionsCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, TUniConnectionPoolTest, ::testing::Values(bkFake, bkRig),
                         [](const auto &info) {
                             return std::string(info.param == bkFake ? "Fake" : "Rig");
                         });
