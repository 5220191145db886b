// The provider transaction: its connection list, taking over another's state, the operations a
// provider may lack, and the distributed transaction, which needs a coordinator this platform
// lacks (a scripted one stands in for it).
#include "CliTestSupport.h"
#include "ErrorMessage.h"
#include "data/memory/UMTSCall.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

class TDlTransactionTest : public ::testing::Test
{
protected:
    // An unconnected one serves to show that a distributed transaction refuses to start with it.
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
    // The result tells whether the list changed: a second add gives false and leaves one entry,
    // and a second removal gives false too.
    EXPECT_TRUE(transaction.AddConnection(connection.get()));
    EXPECT_FALSE(transaction.AddConnection(connection.get()));
    EXPECT_EQ(transaction.Connections().size(), 1u);
    EXPECT_TRUE(transaction.RemoveConnection(connection.get()));
    EXPECT_FALSE(transaction.RemoveConnection(connection.get()));

    TDlTransaction *active = connection->GetInternalTransaction();
    active->StartTransaction();
    TMTSTransaction follower;
    // The state is taken over as it is at this moment, so an active source makes the follower
    // active and no longer native. After the rollback the same call leaves the idle object native.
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
    // The transaction was never started, yet the message is about support: the retaining
    // operations are refused before activity is looked at. Plain Commit is supported, so it fails
    // for being inactive.
    EXPECT_EQ(MessageOf([&] { transaction.CommitRetaining(); }), notSupported);
    EXPECT_EQ(MessageOf([&] { transaction.RollbackRetaining(); }), notSupported);
    EXPECT_EQ(MessageOf([&] { transaction.Commit(); }),
              QStringLiteral("Can't perform operation on inactive transaction"));
    EXPECT_EQ(transaction.TransactionReservedA(), 0);
    EXPECT_FALSE(transaction.TransactionReservedB());
    // A user name is no property of a transaction, and an unknown property is an assertion
    // failure, not silently ignored.
    EXPECT_THROW(transaction.SetProp(prUsername, QStringLiteral("x")), EAssertionFailed);
    transaction.SetProp(prIsolationLevel, int(ilRepeatableRead));
    Variant level;
    transaction.GetProp(prIsolationLevel, level);
    EXPECT_EQ(level.AsInteger(), int(ilRepeatableRead));
}

TEST_F(TDlTransactionTest, DistributedTransactionChecksItsConnectionsThenNeedsTheCoordinator)
{
    auto connected = Connection(true);
    auto disconnected = Connection(false);
    // Connecting has already been logged, so the log is emptied to leave just what
    // StartTransaction causes.
    FFake.ClearLog();
    const struct { bool withDisconnected; const char *message; } cases[] = {
        {true, "One of the connections in the transaction is not active"},
        {false, "Can not find xolehlp.dll"},
    };
    // The first case would fail at the coordinator as well, so its message shows that the
    // connections are checked first. Each case has its own transaction, or the disconnected entry
    // would carry over into the second.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        TMTSTransaction transaction;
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

namespace {

// A coordinator in place of the missing one: what it was asked, and the results it gives.
struct TCoordinatorScript
{
    // These are the results the fakes hand back: zero lets a step succeed and a negative value
    // refuses it.
    TComResult Dispense = 0, Begin = 0, End = 0;
    int Dispensed = 0, DispenserReleases = 0, TransactionReleases = 0;
    // Stays -1 until BeginTransaction is called, so -1 afterwards means that no transaction was
    // asked for.
    std::int32_t Isolation = -1;
    QStringList Calls;
};
// The fakes are static objects and a plain function with no state of their own, so they reach the
// running test's script through this pointer. It must be set before they are called.
TCoordinatorScript *Script = nullptr;

class TFakeTransaction final : public IDlTransactionSC
{
public:
    // The arguments are kept as text, a bool as 0 or 1, so a plain commit reads "commit 0 0 0".
    TComResult Commit(bool retaining, std::uint32_t commitFlags, std::uint32_t flags) override
    {
        Script->Calls << QStringLiteral("commit %1 %2 %3").arg(retaining).arg(commitFlags).arg(flags);
        return Script->End;
    }
    // The reason is noted as given or not, since its address would tell a test nothing.
    TComResult Abort(const void *reason, bool retaining, bool asynchronous) override
    {
        Script->Calls << QStringLiteral("abort %1 %2 %3").arg(reason != nullptr).arg(retaining).arg(asynchronous);
        return Script->End;
    }
    // Counts and frees nothing: the one static object serves for each transaction begun.
    void Release() override { ++Script->TransactionReleases; }
} FakeTransaction;

class TFakeDispenser final : public IDlTransactionDispenserSC
{
public:
    TComResult BeginTransaction(void *outer, std::int32_t isolationLevel, std::uint32_t flags,
                                void *options, IDlTransactionSC **transaction) override
    {
        EXPECT_FALSE(outer);
        EXPECT_EQ(flags, 0u);
        EXPECT_FALSE(options);
        // Noted before the result is decided, so the value is seen even when the beginning is
        // refused.
        Script->Isolation = isolationLevel;
        *transaction = Script->Begin < 0 ? nullptr : &FakeTransaction;
        return Script->Begin;
    }
    void Release() override { ++Script->DispenserReleases; }
} FakeDispenser;

// Stands in for the library's entry point and must keep the parameter list its caller uses,
// because it is reached through an untyped pointer.
TComResult FakeEntry(const char *host, const char *manager, const QUuid &iid, std::uint32_t,
                     std::uint32_t, void *, void **out)
{
    EXPECT_FALSE(host);
    EXPECT_FALSE(manager);
    EXPECT_EQ(iid, TransactionDispenserInterface);
    // Refused requests are counted too, as the count goes up before the result is looked at.
    ++Script->Dispensed;
    *out = Script->Dispense < 0 ? nullptr : &FakeDispenser;
    return Script->Dispense;
}

// Just its address matters, as a library handle that is not null.
int LibraryToken;

class TCoordinatorLoader final : public IDtcLibraryLoader
{
public:
    void *LoadLibrary(const QString &) override { return &LibraryToken; }
    // Whatever name is asked for, the answer is FakeEntry.
    void *GetProcAddress(void *, const char *) override { return reinterpret_cast<void *>(&FakeEntry); }
    void FreeLibrary(void *) override {}
};

class TDistributedTransactionTest : public TDlTransactionTest
{
protected:
    // The script is set before the loader, so it is there by the time the fakes can be reached.
    void SetUp() override
    {
        Script = &FScript;
        SetDtcLibraryLoader(std::make_unique<TCoordinatorLoader>());
    }
    void TearDown() override
    {
        SetDtcLibraryLoader(nullptr);
        // The transactions are locals of the test body and are gone by now. One that lived longer
        // would release its dispenser through a null script.
        Script = nullptr;
    }

    TCoordinatorScript FScript;
};

} // namespace

// Each level begins with the coordinator's isolation value, or is refused; the transaction
// commits or aborts as asked, its interface released either way, and the dispenser is obtained
// once and released with the object.
TEST_F(TDistributedTransactionTest, BeginsWithTheLevelsValueAndEndsAsAsked)
{
    // An isolation of -1 marks a level that must be refused, and it equals the script's starting
    // value, so one comparison covers both kinds of case.
    const struct { TDlIsolationLevel level; std::int32_t isolation; const char *message; } cases[] = {
        {ilReadCommitted, 0x1000, "<no error>"},
        {ilReadUnCommitted, 0x100, "<no error>"},
        {ilRepeatableRead, 0x10000, "<no error>"},
        {ilIsolated, 0x100000, "<no error>"},
        {ilSnapshot, -1, "Transaction isolation level is not supported with MTS"},
        {ilCustom, -1, "Transaction isolation level is not supported with MTS"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.isolation);
        // Clears the counts of the case before. Script stays valid, as it points to the member and
        // not to its contents.
        FScript = {};
        {
            // The inner block ends the transaction's life before the dispenser's release is
            // checked below.
            TMTSTransaction transaction;
            transaction.SetProp(prIsolationLevel, int(c.level));
            EXPECT_EQ(MessageOf([&] { transaction.StartTransaction(); }), QString::fromUtf8(c.message));
            EXPECT_EQ(FScript.Isolation, c.isolation);
            EXPECT_EQ(transaction.GetInTransaction(), c.isolation >= 0);
            if (c.isolation >= 0) {
                transaction.Commit();
                // A second start on the same object shows that the dispenser is kept: two
                // transactions, but one request for it.
                transaction.StartTransaction();
                transaction.Rollback();
                EXPECT_FALSE(transaction.GetInTransaction());
            }
            // This holds for the refused levels too, so the dispenser is obtained before the level
            // is checked.
            EXPECT_EQ(FScript.Dispensed, 1);
            EXPECT_EQ(FScript.DispenserReleases, 0);
        }
        EXPECT_EQ(FScript.DispenserReleases, 1);
        EXPECT_EQ(FScript.Calls, c.isolation >= 0 ? QStringList({"commit 0 0 0", "abort 0 0 0"})
                                                  : QStringList());
        // One release for the commit and one for the rollback; a refused level never had an
        // interface to release.
        EXPECT_EQ(FScript.TransactionReleases, c.isolation >= 0 ? 2 : 0);
    }
}

// A coordinator that refuses raises its code; an end it refuses still ends the transaction and
// releases it. A connection that cannot enlist aborts the transaction it was to join.
TEST_F(TDistributedTransactionTest, RefusalsOfTheCoordinatorAndOfAConnection)
{
    // The top bit is set, so the value is negative as a result code and the fakes take it as a
    // refusal. The message shows it as unsigned hexadecimal.
    const TComResult refused = TComResult(0x8004D00E);
    FScript.Dispense = refused;
    TMTSTransaction transaction;
    EXPECT_EQ(MessageOf([&] { transaction.StartTransaction(); }), QStringLiteral("OLE error 8004d00e"));
    FScript.Dispense = 0;
    // The failed start kept no dispenser, so the next start asks again, gets one and is refused a
    // step later, at the beginning of the transaction.
    FScript.Begin = refused;
    EXPECT_EQ(MessageOf([&] { transaction.StartTransaction(); }), QStringLiteral("OLE error 8004d00e"));
    EXPECT_FALSE(transaction.GetInTransaction());
    FScript.Begin = 0;
    FScript.End = refused;
    // Both earlier steps now succeed, so the refusal set in End comes up at the commit.
    transaction.StartTransaction();
    EXPECT_EQ(MessageOf([&] { transaction.Commit(); }), QStringLiteral("OLE error 8004d00e"));
    EXPECT_FALSE(transaction.GetInTransaction());
    EXPECT_EQ(FScript.TransactionReleases, 1);
    // Since the failed commit has already ended the transaction, the rollback stops before the
    // coordinator and adds no call to the log.
    EXPECT_EQ(MessageOf([&] { transaction.Rollback(); }),
              QStringLiteral("Can't perform operation on inactive transaction"));

    // The abort expected below has to succeed, so that the message seen is the connection's and
    // not the coordinator's.
    FScript.End = 0;
    auto connection = Connection(true);
    transaction.AddConnection(connection.get());
    EXPECT_EQ(MessageOf([&] { transaction.StartTransaction(); }),
              QStringLiteral("MS DTC transactions not supported"));
    EXPECT_FALSE(transaction.GetInTransaction());
    // The commit is the refused one from above. The abort comes from the last start, which had
    // begun a transaction before the connection failed to enlist.
    EXPECT_EQ(FScript.Calls, QStringList({"commit 0 0 0", "abort 0 0 0"}));
    // One release after the refused commit and one after this abort.
    EXPECT_EQ(FScript.TransactionReleases, 2);
}
