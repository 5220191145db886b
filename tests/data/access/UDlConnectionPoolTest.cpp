// The connection pool on connections of a small fake provider: the pool key, reuse and closing
// of returned connections, the per-pool limit, and the validation passes, which the tests
// drive through the timer host instead of waiting 30 seconds.
#include "data/access/provider/UDlConnectionPool.h"

#include "data/access/provider/UDlProps.h"
#include "data/access/universal/UUniProvider.h"
#include "data/access/providers/UDB2ConnectionPool.h"
#include "data/memory/UDlIOHandler.h"
#include "data/memory/UDlTimer.h"
#include "data/memory/UDlVio.h"

#include "QStringPrinter.h"
#include "../memory/TestTimerHost.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <future>
#include <optional>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// What the fake connections did, and how the next ones behave.
struct TFakeWorld
{
    // Counts successful connects only, because a connect that fails throws before the count is
    // raised.
    int Connects = 0;
    // Counts a connection once per connect; a second Disconnect on a closed connection adds
    // nothing.
    int Disconnects = 0;
    // A check is counted before it may fail, so failing checks are included.
    int Checks = 0;
    // Objects that exist, whether taken, idle or unconnected. Tests compare it with the pool's own
    // total to find a connection that was dropped from the count but not destroyed, or the
    // reverse.
    int Alive = 0;
    bool FailConnect = false;
    bool Broken = false;        // every validity check fails
    bool ConnectedLongAgo = false; // a new connection looks 10 minutes old
};

// The pool creates connections through a factory without arguments, so they reach their counters
// through this pointer. It must be set before the first connection is made and stay set until the
// last is destroyed, since both constructor and destructor use it.
TFakeWorld *World = nullptr;

// Only connecting, disconnecting and the validity check have behaviour here. The class getters
// return null because the pool tests never ask for commands, record sets or transactions.
class TFakeConnection : public TDlConnection
{
public:
    TFakeConnection() { ++World->Alive; }
    ~TFakeConnection() override { --World->Alive; }

    // A failing connect throws before any state or count changes. The connect time is moved back
    // after the base call, so that nothing the base stores there can undo the shift.
    void Connect(const QString &connectString) override
    {
        if (World->FailConnect)
            throw EDAError(1, QStringLiteral("server unreachable"));
        ++World->Connects;
        FConnected = true;
        TDlConnection::Connect(connectString);
        if (World->ConnectedLongAgo)
            FConnectTime -= 600000;
    }
    void Disconnect() override
    {
        // The exchange reads and clears the flag in one step, which makes repeated calls harmless
        // to the count.
        if (std::exchange(FConnected, false))
            ++World->Disconnects;
    }
    void CheckIsValid() override
    {
        ++World->Checks;
        if (World->Broken)
            throw EDAError(2, QStringLiteral("connection lost"));
    }
    void AssignConnect(TDlConnection *) override {}
    bool GetCapability() const override { return true; }
    QString GetServerVersion() override { return QString(); }
    QString GetServerVersionFull() override { return QString(); }
    QString GetClientVersion() override { return QString(); }
    TDlMetaDataClass GetMetaDataClass() const override { return nullptr; }
    TDlLoaderClass GetLoaderClass() const override { return nullptr; }

protected:
    TDlCommandClass GetCommandClass() const override { return nullptr; }
    TDlRecordSetClass GetRecordSetClass() const override { return nullptr; }
    TDlTransactionClass GetTransactionClass() const override { return nullptr; }
};

// The pool logic under test is that of the base class; this class supplies nothing but the factory
// for fake connections.
class TFakePool : public TDlLocalConnectionPool
{
public:
    using TDlLocalConnectionPool::TDlLocalConnectionPool;

protected:
    TDlConnectionClass GetConnectionClass() const override
    {
        return []() -> std::unique_ptr<TDlConnection> {
            return std::make_unique<TFakeConnection>();
        };
    }
};

class TFakePoolManager : public TDlConnectionPoolManager
{
public:
    // Managers are looked up by this class object, so every call must return the same one. The
    // index is a static too, declared first because the class object is built with it.
    static const TDlConnectionPoolManagerClass &Class()
    {
        static int index = -1;
        static const TDlConnectionPoolManagerClass managerClass{
            []() -> std::unique_ptr<TDlConnectionPoolManager> {
                return std::make_unique<TFakePoolManager>();
            },
            index};
        return managerClass;
    }
    // Passing Class() here does not recurse: building the class object only stores the factory,
    // and the factory runs later.
    TFakePoolManager() : TDlConnectionPoolManager(Class()) {}

protected:
    std::unique_ptr<TDlConnectionPool>
    CreateConnectionPool(const TDlConnectionParameters &parameters) override
    {
        return std::make_unique<TFakePool>(*this, parameters);
    }
};

class TDlConnectionPoolTest : public ::testing::Test
{
protected:
    // Nothing connects yet; the manager comes into being with the first request. The limit of 2 is
    // small enough to be reached by hand, and tests change the key before they call Take.
    TDlConnectionPoolTest()
    {
        World = &FWorld;
        FParameters.Username = QStringLiteral("db2inst1");
        FParameters.Server = QStringLiteral("dbhost");
        FParameters.Password = QStringLiteral("secret");
        FParameters.MaxPoolSize = 2;
    }
    // Freeing the managers destroys idle connections, and their destructors still write to World.
    // The pointer may therefore be cleared only afterwards, while FWorld itself still exists.
    ~TDlConnectionPoolTest() override
    {
        FreeConnectionPoolManagers();
        World = nullptr;
    }

    // The current FParameters are the key. A test that changes them between two calls may
    // therefore move to another pool.
    std::unique_ptr<TDlConnection> Take()
    {
        return GetPooledConnection(ManagerClass(), FParameters);
    }
    static const TDlConnectionPoolManagerClass &ManagerClass() { return TFakePoolManager::Class(); }
    // The result of the lookup is dereferenced unchecked, so this and Pool() need a manager to
    // exist, which means a request must have been made since the managers were last freed.
    TDlConnectionPoolManager &Manager() { return *FindPoolManager(ManagerClass()); }
    TDlConnectionPool &Pool() { return Manager().GetConnectionPool(FParameters); }
    // One validation pass, as the manager's timer runs it.
    void Elapse() { FTimers.Host->Elapse(); }

    // Declared first so that it is destroyed last: the timer host outlasts the parameters and
    // counters.
    TTimerHostScope FTimers;
    TFakeWorld FWorld;
    TDlConnectionParameters FParameters;
};

} // namespace

TEST(TDlConnectionParameters, KeyComparesLogonValuesAndPoolSettings)
{
    TDlConnectionParameters base;
    base.Username = QStringLiteral("db2inst1");
    base.Server = QStringLiteral("dbhost");
    base.Password = QStringLiteral("secret");
    // User name and server ignore case while the password does not. The four pool settings and the
    // proxy take part in the key as well, so a different limit means a different pool.
    const struct
    {
        const char *change;
        std::function<void(TDlConnectionParameters &)> apply;
        bool equal;
    } cases[] = {
        {"nothing", [](TDlConnectionParameters &) {}, true},
        {"user name case", [](auto &p) { p.Username = QStringLiteral("DB2INST1"); }, true},
        {"server case", [](auto &p) { p.Server = QStringLiteral("DBHOST"); }, true},
        {"password case", [](auto &p) { p.Password = QStringLiteral("Secret"); }, false},
        {"user name", [](auto &p) { p.Username = QStringLiteral("other"); }, false},
        {"min size", [](auto &p) { p.MinPoolSize = 1; }, false},
        {"max size", [](auto &p) { p.MaxPoolSize = 99; }, false},
        {"lifetime", [](auto &p) { p.ConnectionLifeTime = 1000; }, false},
        {"validate", [](auto &p) { p.Validate = true; }, false},
        {"proxy", [](auto &p) { p.ProxyOptions().Hostname = QStringLiteral("proxy"); }, false},
        {"error hook only",
         [](auto &p) {
             // The handler does nothing. It only has to be present on one side to show that
             // callbacks play no part in the comparison.
             p.OnError = [](EDAError &, bool &, bool &, bool &, int, TConnLostCause &) {};
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        TDlConnectionParameters other;
        // Starting from a full copy leaves the applied change as the sole difference between the
        // two keys.
        other.Assign(base);
        c.apply(other);
        EXPECT_EQ(base.Equals(other), c.equal);
        // The comparison is made from both sides, because a key must match no matter which of the
        // two is asked.
        EXPECT_EQ(other.Equals(base), c.equal);
    }
    base.Validate = true;
    // The text ends each entry with a carriage return and leaves the password out, although one is
    // set above.
    EXPECT_EQ(base.AsString(), QStringLiteral("Username=db2inst1\rServer=dbhost\rMinPoolSize=0\r"
                                              "MaxPoolSize=100\rConnectionLifeTime=0\r"
                                              "Validate=True\r"));
    // The base key knows no database code and asserts instead of ignoring it. The DB2 key in the
    // next test accepts the same code.
    EXPECT_THROW(base.SetProp(prDatabase, QStringLiteral("SAMPLE")), EAssertionFailed);
}

TEST(TDlConnectionParameters, DB2KeyTakesItsCodesAndComparesTextsExactly)
{
    TDB2ConnectionParameters first;
    first.SetProp(prDatabase, QStringLiteral("SAMPLE"));
    first.SetProp(prPort, 50000);
    first.SetProp(prSchema, QStringLiteral("APP"));
    first.SetProp(prFunctionPath, QStringLiteral("SYSTEM PATH"));
    first.SetProp(prConnectionTimeout, 9);
    // A code of another provider's key is refused in the same way, so the set of accepted codes
    // belongs to each key class.
    EXPECT_THROW(first.SetProp(prDSNType, 1), EAssertionFailed);

    // The copy is created through the base class, yet the cast below is valid because the new
    // object has the class of the original. Assign then fills in the DB2 fields too.
    std::unique_ptr<TDlConnectionParameters> copy = first.NewOfSameClass();
    copy->Assign(first);
    EXPECT_TRUE(copy->Equals(first));
    auto &db2 = static_cast<TDB2ConnectionParameters &>(*copy);
    EXPECT_EQ(db2.Port, 50000);
    EXPECT_EQ(db2.FunctionPath, QStringLiteral("SYSTEM PATH"));
    // The database name is compared with its case, unlike the user name and server in the base
    // key.
    db2.Database = QStringLiteral("sample");
    EXPECT_FALSE(copy->Equals(first));
    // A key of another provider is never equal, even with the same logon values.
    TODBCConnectionParameters odbc;
    // Both directions are needed here: each class has its own comparison, and either could
    // overlook that the other object is of a different class.
    EXPECT_FALSE(odbc.Equals(TDB2ConnectionParameters()));
    EXPECT_FALSE(TDB2ConnectionParameters().Equals(odbc));
}

// A component's option lines reach its pool key: the options the key takes, each from its line
// or its default; the others (a key takes no other code) are left to the connection.
TEST(TDlConnectionParameters, ProviderOptionLinesFillTheKeysOwnSettings)
{
    // A line may carry the provider name as a prefix, and an enumeration is given by the name of
    // its value. UseUnicode is an option the key does not take, and it must be passed over without
    // the assertion that SetProp raises.
    TStringList lines;
    for (const char *line : {"DSNType=ntName", "ODBC.ConnectionTimeout=3", "UseUnicode=True"})
        lines.Add(QString::fromLatin1(line));
    TODBCConnectionParameters odbc;
    UniProviders().GetProvider(QStringLiteral("ODBC"))->SetObjectProps(odbc, lines);
    EXPECT_EQ(odbc.DSNType, ntName);
    EXPECT_EQ(odbc.ConnectionTimeout, 3);

    lines.Clear();
    for (const char *line : {"Schema=APP", "FunctionPath=SYSTEM PATH, APP", "UseUnicode=True"})
        lines.Add(QString::fromLatin1(line));
    TDB2ConnectionParameters db2;
    TUniProvider &provider = *UniProviders().GetProvider(QStringLiteral("DB2"));
    provider.SetObjectProps(db2, lines);
    EXPECT_EQ(db2.Schema, QStringLiteral("APP"));
    // The comma and the blank belong to the value, so the path arrives whole.
    EXPECT_EQ(db2.FunctionPath, QStringLiteral("SYSTEM PATH, APP"));
    // No line sets the timeout, so this is the provider's default. The 3 from the ODBC lines went
    // to another object.
    EXPECT_EQ(db2.ConnectionTimeout, 15);
    // The getter returns a factory, and the second pair of parentheses creates the key. As keys of
    // different providers are never equal, this also proves its class.
    EXPECT_TRUE(provider.GetConnectionParametersClass()()->Equals(TDB2ConnectionParameters()));
}

TEST_F(TDlConnectionPoolTest, ReturnedConnectionIsTakenAgainUntilThePoolIsCleared)
{
    std::unique_ptr<TDlConnection> first = Take();
    // Kept only to compare identity, since ownership moves to the pool and back.
    TDlConnection *physical = first.get();
    EXPECT_TRUE(first->GetConnected());
    EXPECT_EQ(Pool().GetTotalConnectionsCount(), 1);
    EXPECT_TRUE(TDlConnection::ReturnToPool(std::move(first)));
    // The total counts idle connections along with those that are taken, so it does not change on
    // return.
    EXPECT_EQ(Pool().GetTotalConnectionsCount(), 1);

    std::unique_ptr<TDlConnection> again = Take();
    EXPECT_EQ(again.get(), physical);
    EXPECT_EQ(FWorld.Connects, 1);
    EXPECT_EQ(FWorld.Checks, 0); // no check without Validate or an invalidation

    // Cleared while taken: the connection is closed when it comes back.
    Pool().Clear();
    // The result tells whether the pool kept the connection. False means that it has been closed
    // and destroyed, and the caller has nothing left either way.
    EXPECT_FALSE(TDlConnection::ReturnToPool(std::move(again)));
    EXPECT_EQ(FWorld.Disconnects, 1);
    EXPECT_EQ(Pool().GetTotalConnectionsCount(), 0);

    // Cleared while idle: the next request closes it and makes a new one.
    std::unique_ptr<TDlConnection> second = Take();
    TDlConnection::ReturnToPool(std::move(second));
    Pool().Clear();
    std::unique_ptr<TDlConnection> third = Take();
    // The first, second and third connection were each newly made; "again" was a reuse. Two are
    // closed by now: the one returned after a Clear and the one that was idle during a Clear.
    EXPECT_EQ(FWorld.Connects, 3);
    EXPECT_EQ(FWorld.Disconnects, 2);
    EXPECT_EQ(Pool().GetTotalConnectionsCount(), 1);
    TDlConnection::ReturnToPool(std::move(third));
    FreeConnectionPoolManagers();
    EXPECT_EQ(FWorld.Alive, 0); // the idle one goes with its pool
}

TEST_F(TDlConnectionPoolTest, ConnectionsThatCannotBeReusedAreClosedOnReturn)
{
    // The before function runs between taking and returning, and kept is what ReturnToPool should
    // answer. A connection marked invalid or past its lifetime is closed without a check, so just
    // the invalidated ones cost one.
    const struct
    {
        const char *why;
        bool connectedLongAgo;
        std::function<void(TDlConnection &)> before;
        bool kept;
        int checks;
    } cases[] = {
        {"healthy", false, [](TDlConnection &) {}, true, 0},
        {"marked invalid by its component", false,
         [](TDlConnection &c) { c.SetIsValid(false); }, false, 0},
        {"lifetime over", true, [](TDlConnection &) {}, false, 0},
        {"invalidated and broken", false,
         [this](TDlConnection &) {
             Pool().Invalidate();
             World->Broken = true;
         },
         false, 1},
        {"invalidated and alive", false, [this](TDlConnection &) { Pool().Invalidate(); }, true,
         1},
    };
    // The lifetime is 60000 ms. A connection made to look 600000 ms old is past it, while a fresh
    // one is far below.
    FParameters.ConnectionLifeTime = 60000;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        FreeConnectionPoolManagers(); // a fresh pool for each case
        // The reset has to follow the freeing of the managers. After the healthy case one idle
        // connection is left; resetting first would set Alive to 0 and its destructor would then
        // take it to -1. Assigning in place keeps the World pointer valid.
        FWorld = TFakeWorld();
        FWorld.ConnectedLongAgo = c.connectedLongAgo;
        std::unique_ptr<TDlConnection> connection = Take();
        c.before(*connection);
        EXPECT_EQ(TDlConnection::ReturnToPool(std::move(connection)), c.kept);
        EXPECT_EQ(FWorld.Checks, c.checks);
        EXPECT_EQ(FWorld.Alive, c.kept ? 1 : 0);
    }
}

TEST_F(TDlConnectionPoolTest, BrokenIdleConnectionIsNotHandedOutAgain)
{
    // With Validate on, an idle connection is checked before it is handed out, even though nobody
    // has invalidated the pool.
    FParameters.Validate = true;
    std::unique_ptr<TDlConnection> first = Take();
    TDlConnection::ReturnToPool(std::move(first));
    FWorld.Broken = true;
    std::unique_ptr<TDlConnection> second = Take(); // the check fails: a new one is made
    EXPECT_EQ(FWorld.Checks, 1);
    EXPECT_EQ(FWorld.Connects, 2);
    EXPECT_EQ(FWorld.Alive, 1);
    // The broken connection must give its place back along with its object, or the pool would run
    // full after a few failures.
    EXPECT_EQ(Pool().GetTotalConnectionsCount(), 1);
    TDlConnection::ReturnToPool(std::move(second));
}

TEST_F(TDlConnectionPoolTest, ExhaustedPoolWaitsForAReturn)
{
    std::unique_ptr<TDlConnection> first = Take();
    std::unique_ptr<TDlConnection> second = Take();
    TDlConnection *returned = second.get();
    // The request blocks, so it needs a thread of its own. Without launch::async it could be
    // deferred until get(), and wait_for would then not report a timeout.
    auto third = std::async(std::launch::async, [this] { return Take(); });
    // The request waits (up to 30 seconds) while both connections are out.
    EXPECT_EQ(third.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    TDlConnection::ReturnToPool(std::move(second));
    std::unique_ptr<TDlConnection> waited = third.get();
    // The waiting request receives the very connection that was returned, and the connect count
    // stays at 2.
    EXPECT_EQ(waited.get(), returned);
    EXPECT_EQ(FWorld.Connects, 2);
    TDlConnection::ReturnToPool(std::move(first));
    TDlConnection::ReturnToPool(std::move(waited));
    EXPECT_EQ(Pool().GetTotalConnectionsCount(), 2);
}

TEST_F(TDlConnectionPoolTest, FailedConnectGivesItsPlaceBack)
{
    // With one place only, a place lost by the failed connect would leave the second request
    // waiting instead of succeeding.
    FParameters.MaxPoolSize = 1;
    FWorld.FailConnect = true;
    EXPECT_THROW(Take(), EDAError);
    EXPECT_EQ(FWorld.Alive, 0);
    EXPECT_EQ(Pool().GetTotalConnectionsCount(), 0);
    FWorld.FailConnect = false;
    std::unique_ptr<TDlConnection> connection = Take(); // the one place is free again
    EXPECT_TRUE(connection->GetConnected());
    TDlConnection::ReturnToPool(std::move(connection));
}

TEST_F(TDlConnectionPoolTest, NegativeSizeRefusesEveryRequest)
{
    // A negative limit fails at once with an exception, in contrast to a full pool, where a
    // request waits for a return.
    FParameters.MaxPoolSize = -1;
    try {
        Take();
        FAIL() << "a connection from a pool without places";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Maximum connections reached in pool"));
    }
    // The refusal comes before a connection object is made.
    EXPECT_EQ(FWorld.Alive, 0);
}

TEST_F(TDlConnectionPoolTest, EqualKeysShareAPool)
{
    std::unique_ptr<TDlConnection> first = Take();
    FParameters.Username = QStringLiteral("DB2INST1");
    std::unique_ptr<TDlConnection> second = Take();
    // The user name differs in case only, so both connections come from one pool and together use
    // up its two places.
    EXPECT_EQ(Manager().PoolCount(), 1);
    FParameters.Password = QStringLiteral("other");
    std::unique_ptr<TDlConnection> third = Take();
    EXPECT_EQ(Manager().PoolCount(), 2);
    // The new password opens a second pool, which is also why the third request does not wait
    // although the first pool is full.
    EXPECT_NE(first->Pool(), third->Pool());
    // The loop runs over pointers because an initializer list cannot hold move-only objects. Each
    // connection goes back to its own pool, whatever FParameters says by now.
    for (auto *connection : {&first, &second, &third})
        TDlConnection::ReturnToPool(std::move(*connection));
}

TEST_F(TDlConnectionPoolTest, ValidationPassesCloseStaleConnectionsAndDropEmptyPools)
{
    FParameters.MaxPoolSize = 3;
    // The manager's timer runs with the validation interval.
    std::unique_ptr<TDlConnection> first = Take();
    // The first request starts the manager and with it exactly one timer, which the passes below
    // reuse.
    ASSERT_EQ(FTimers.Host->Running.size(), 1u);
    EXPECT_EQ(FTimers.Host->Running.begin()->second, TValidateThread::ValidateInterval);

    TDlConnection::ReturnToPool(std::move(first));
    Elapse(); // returned since the last pass: kept without a check
    EXPECT_EQ(FWorld.Checks, 0);
    EXPECT_EQ(Pool().GetTotalConnectionsCount(), 1);
    // The next interval is what is left of the 30 seconds.
    EXPECT_GT(FTimers.Host->Running.begin()->second, 0u);
    EXPECT_LE(FTimers.Host->Running.begin()->second, TValidateThread::ValidateInterval);

    for (int pass = 2; pass <= 8; ++pass)
        Elapse(); // older: checked at each pass
    // Passes 2 to 8 are seven passes, each with one check of the single idle connection.
    EXPECT_EQ(FWorld.Checks, 7);
    EXPECT_EQ(FWorld.Alive, 1);
    Elapse(); // not returned during the last 8 passes: closed, and the empty pool goes
    EXPECT_EQ(FWorld.Alive, 0);
    EXPECT_EQ(Manager().PoolCount(), 0);

    std::unique_ptr<TDlConnection> later = Take(); // a new pool for the same key
    EXPECT_EQ(Manager().PoolCount(), 1);
    TDlConnection::ReturnToPool(std::move(later));
}

TEST_F(TDlConnectionPoolTest, ValidationClosesBrokenAndSurplusConnections)
{
    FParameters.MinPoolSize = 3; // no surplus: only the check closes connections
    FParameters.MaxPoolSize = 4;
    // The three are taken before any is returned, otherwise the pool would hand out the same
    // connection again.
    std::vector<std::unique_ptr<TDlConnection>> taken;
    for (int i = 0; i < 3; ++i)
        taken.push_back(Take());
    for (auto &connection : taken)
        TDlConnection::ReturnToPool(std::move(connection));
    Elapse();
    Elapse();
    // A pass with the check failing closes each idle connection it examines.
    FWorld.Broken = true;
    Elapse();
    // The first pass skips connections that were just returned, the second checks three, and the
    // third checks three more and closes them: 3 + 3 = 6.
    EXPECT_EQ(FWorld.Checks, 3 + 3);
    EXPECT_EQ(FWorld.Alive, 0);
    // Nothing is alive at this point, so the counters can be reset without a later destructor
    // taking Alive below zero. The reset also ends the failing checks.
    FWorld = TFakeWorld();
    // Returning moved the pointers out and left three empty ones, which must not be returned a
    // second time by the next loop.
    taken.clear();

    // Healthy idle connections above MinPoolSize: about one eighth closed per pass.
    FParameters.MinPoolSize = 0;
    // The changed sizes form a new key, so the ten connections fill a pool of their own.
    FParameters.MaxPoolSize = 10;
    for (int i = 0; i < 10; ++i)
        taken.push_back(Take());
    for (auto &connection : taken)
        TDlConnection::ReturnToPool(std::move(connection));
    Elapse(); // surplus 10 - 0 - 0 = 10, quota 0
    EXPECT_EQ(FWorld.Alive, 10);
    Elapse(); // quota (10 + 6) / 8 = 2
    // Integer division gives 16 / 8 = 2, so two of the ten are closed and eight remain.
    EXPECT_EQ(FWorld.Alive, 8);
}

TEST_F(TDlConnectionPoolTest, FullRingIsNotExaminedByAPass)
{
    FParameters.MinPoolSize = 2; // no surplus to close
    std::unique_ptr<TDlConnection> first = Take();
    std::unique_ptr<TDlConnection> second = Take();
    // The fixture's limit is 2, so returning both connections fills every place with an idle one.
    TDlConnection::ReturnToPool(std::move(first));
    TDlConnection::ReturnToPool(std::move(second));
    Elapse();
    // The invalidation makes a skipped pass visible: had the pass looked at either connection, the
    // check count would no longer be 0.
    Pool().Invalidate(); // each examined connection would be checked
    Elapse();
    EXPECT_EQ(FWorld.Checks, 0); // head and tail coincide: nothing examined
    EXPECT_EQ(FWorld.Alive, 2);
}

TEST_F(TDlConnectionPoolTest, CloseIdleClosesOnlyIdleConnections)
{
    std::unique_ptr<TDlConnection> kept = Take();
    // The first connection is still out, so this makes a second one and returns it at once, which
    // leaves one taken and one idle.
    TDlConnection::ReturnToPool(Take());
    EXPECT_EQ(FWorld.Alive, 2);
    Pool().CloseIdle();
    EXPECT_EQ(FWorld.Alive, 1);
    EXPECT_EQ(Pool().GetTotalConnectionsCount(), 1);
    TDlConnection::ReturnToPool(std::move(kept));
}

TEST_F(TDlConnectionPoolTest, ReturnWithoutAPoolIsAProgrammingError)
{
    // Made directly and not by a pool, so it has no pool to return to. The fixture is still
    // needed, because the constructor counts in World.
    auto connection = std::make_unique<TFakeConnection>();
    EXPECT_THROW(TDlConnection::ReturnToPool(std::move(connection)), EAssertionFailed);
}

TEST_F(TDlConnectionPoolTest, KeptConnectionWaitsInItsHandlersClientList)
{
    // The handler only has to exist and keep its client list. The fake connection never opens a
    // stream through it, so Connect can return null.
    struct THandler : TDlIOHandler
    {
        std::unique_ptr<TDlVio> Connect(const QString &, int, const THttpOptions *,
                                        const TProxyOptions *, const TSSLOptions *) override
        {
            return nullptr;
        }
    } handler;
    FParameters.IOHandler = &handler;
    std::unique_ptr<TDlConnection> connection = Take();
    // The handler reaches the connection through the key and not by a separate call.
    EXPECT_EQ(connection->IOHandler(), &handler);
    void *identity = connection.get();
    TDlConnection::ReturnToPool(std::move(connection));
    EXPECT_EQ(handler.Clients(), std::vector<void *>{identity});
    // Closing the idle connection takes it off the list while the handler still lives. The handler
    // is local to this body, whereas the fixture frees the pools only after the body has ended.
    Pool().CloseIdle();
    EXPECT_TRUE(handler.Clients().empty());
}

// With the event-loop timer the thread waits 30 seconds between passes, in its event loop when
// the program has an application object and on its stop event otherwise; ending the manager
// must wake it at once (a hang here is the fault).
TEST(TDlConnectionPoolThread, EndsAtOnceWhileWaitingForItsNextPass)
{
    for (bool withApplication : {false, true}) {
        SCOPED_TRACE(withApplication);
        // QCoreApplication refers to argc and argv for as long as it lives, so they are declared
        // before it and outlast it.
        int argc = 1;
        char name[] = "test_data_access";
        char *argv[] = {name, nullptr};
        // The optional lets one loop body serve both cases and destroys the application at the end
        // of its round.
        std::optional<QCoreApplication> application;
        if (withApplication)
            application.emplace(argc, argv);
        TFakeWorld world;
        World = &world;
        TDlConnectionParameters parameters;
        std::unique_ptr<TDlConnection> connection =
            GetPooledConnection(TFakePoolManager::Class(), parameters);
        // The connection goes back first, so the pool holds it idle while the thread waits for its
        // next pass. No timer host is substituted in this test, so the wait is real.
        TDlConnection::ReturnToPool(std::move(connection));
        FreeConnectionPoolManagers();
        EXPECT_EQ(world.Alive, 0);
        // The freed manager is also forgotten by the lookup, so the next round starts with a new
        // manager and a new thread.
        EXPECT_EQ(FindPoolManager(TFakePoolManager::Class()), nullptr);
        // The counters are local to the round, so the pointer is cleared before they go out of
        // scope. By then no connection is left to use it.
        World = nullptr;
    }
}
