/*
 * Gives enumerators a base that rejects property codes and lists no servers, and keeps the one
 * network manager in a static slot. Data-layer start-up fills the slot and finalisation empties
 * it; NetManager triggers that start-up before it reads the slot. The entry-point checks use none
 * of this state and refuse every entry.
 */
#include "data/memory/UDlServerEnumerator.h"

#include "data/memory/UDlAssert.h"
#include "data/memory/UDlStartup.h"

#include <array>

namespace tolvane {

namespace {

// Indexed by TNetApiEntry, so the order must match the enum: naQueryServiceStatus is 4 and picks
// the fifth name.
constexpr std::array<const char *, NetApiEntryCount> EntryNames = {
    "OpenSCManagerA",  "CloseServiceHandle", "OpenServiceA",
    "EnumServicesStatusA", "QueryServiceStatus", "StartServiceA",
    "ControlService",  "NetServerEnum",      "NetApiBufferFree"};

std::unique_ptr<TDlNetManager> &ManagerInstance()
{
    static std::unique_ptr<TDlNetManager> manager;
    return manager;
}

} // namespace

bool TDlServerEnumerator::GetProp(int prop, Variant &)
{
    throw EAssertionFailed(QString::number(prop));
}

bool TDlServerEnumerator::SetProp(int prop, const Variant &)
{
    throw EAssertionFailed(QString::number(prop));
}

void TDlServerEnumerator::GetServerList(QStringList &list)
{
    list.clear();
}

const char *NetApiEntryName(TNetApiEntry entry)
{
    return EntryNames.at(size_t(entry));
}

bool NetApiEntryLinked(TNetApiEntry)
{
    return false; // the service and network libraries exist only on the original platform
}

void CheckNetApiEntry(TNetApiEntry entry)
{
    if (!NetApiEntryLinked(entry))
        throw Exception(QStringLiteral("Function is not linked"));
}

TDlNetManager::~TDlNetManager()
{
    ClearCache();
}

void TDlNetManager::ClearCache()
{
    CachedServers.clear();
}

TDlNetManager &NetManager()
{
    // After a finalisation this creates a new manager, so a reference obtained earlier must not be
    // kept across one.
    InitializeDataLayer();
    auto &manager = ManagerInstance();
    Q_ASSERT(manager);
    return *manager;
}

void DlServerEnumeratorInitialization()
{
    if (!ManagerInstance())
        ManagerInstance() = std::make_unique<TDlNetManager>();
}

void DlServerEnumeratorFinalization()
{
    ManagerInstance().reset();
}

} // namespace tolvane
