/*
 * Checks the base server enumerator, the table of network entry points and the shared manager's
 * cache of servers. The base enumerator gives an empty list and raises for a property number. The
 * manager is one object for the whole process, so the cache test starts from an empty cache and
 * leaves it empty.
 */
#include "data/memory/UDlServerEnumerator.h"

#include "data/memory/UDlAssert.h"
#include "data/memory/UDlStartup.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Counts destructions in a variable of the test, which must outlive every marker; ClearCache frees
// them before it goes out of scope.
class TOwnedMarker : public TObject
{
public:
    explicit TOwnedMarker(int &destroyed) : FDestroyed(destroyed) {}
    ~TOwnedMarker() override { ++FDestroyed; }

private:
    int &FDestroyed;
};

} // namespace

TEST(TDlServerEnumerator, BaseKnowsNoServerAndNoProperty)
{
    TDlServerEnumerator enumerator;
    // A list with an entry shows that the call clears it and does not just add nothing.
    QStringList list{QStringLiteral("stale")};
    enumerator.GetServerList(list);
    EXPECT_TRUE(list.isEmpty());
    Variant value;
    try {
        enumerator.GetProp(7, value);
        ADD_FAILURE();
    } catch (const EAssertionFailed &error) {
        // The message is nothing but the property number.
        EXPECT_EQ(error.Message(), QStringLiteral("7"));
    }
    EXPECT_THROW(enumerator.SetProp(7, Variant(1)), EAssertionFailed);
}

TEST(TDlNetManager, EntryPointsAreStubsAndTheCacheOwnsItsObjects)
{
    InitializeDataLayer(); // succeeds without the network libraries
    // Every entry in the enumeration's range must report that it is not linked, not just the one
    // tried below.
    for (int entry = 0; entry < NetApiEntryCount; ++entry)
        EXPECT_FALSE(NetApiEntryLinked(TNetApiEntry(entry)));
    EXPECT_STREQ(NetApiEntryName(naNetServerEnum), "NetServerEnum");
    try {
        CheckNetApiEntry(naNetServerEnum);
        ADD_FAILURE();
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Function is not linked"));
    }

    int destroyed = 0;
    TDlNetManager &manager = NetManager();
    EXPECT_TRUE(manager.CachedServers.empty());
    for (const char *name : {"a", "b"})
        manager.CachedServers.emplace_back(QString::fromLatin1(name),
                                           std::make_unique<TOwnedMarker>(destroyed));
    manager.ClearCache();
    EXPECT_EQ(destroyed, 2);
    EXPECT_TRUE(manager.CachedServers.empty());
    DlServerEnumeratorInitialization(); // a second start-up keeps the manager
    EXPECT_EQ(&NetManager(), &manager);
}
