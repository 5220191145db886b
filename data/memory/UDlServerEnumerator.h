#pragma once
// The list of database servers a provider can offer, and the process-wide manager of network
// servers and services. The manager's system entry points come from the network and service
// libraries of the original platform; they do not exist here, so every entry point stays a stub
// that raises "Function is not linked". No operation of this system calls them.
#include "platform/UObject.h"
#include "platform/UVariant.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace tolvane {

// A provider's enumerator of servers. The base knows no property and no server.
class TDlServerEnumerator : public TObject
{
public:
    TDlServerEnumerator() = default;
    // A property code the enumerator does not take fails with the code as the message.
    virtual bool GetProp(int prop, Variant &value);
    virtual bool SetProp(int prop, const Variant &value);
    // Fills the list with server names; the base leaves it empty.
    virtual void GetServerList(QStringList &list);
};

// The system entry points the manager would use.
enum TNetApiEntry {
    naOpenSCManagerA,
    naCloseServiceHandle,
    naOpenServiceA,
    naEnumServicesStatusA,
    naQueryServiceStatus,
    naStartServiceA,
    naControlService,
    naNetServerEnum,
    naNetApiBufferFree,
    NetApiEntryCount
};

const char *NetApiEntryName(TNetApiEntry entry);
// Whether the entry point is bound to a library's function.
bool NetApiEntryLinked(TNetApiEntry entry);
// The check before a call of an entry point: raises "Function is not linked" for a stub.
void CheckNetApiEntry(TNetApiEntry entry);

// The manager of network servers and services; only its server cache exists in this system.
class TDlNetManager : public TObject
{
public:
    ~TDlNetManager() override;
    std::mutex ServicesLock;
    // Server names, each with an object the list owns.
    std::vector<std::pair<QString, std::unique_ptr<TObject>>> CachedServers;
    // Frees every cached entry's object and the list.
    void ClearCache();
};

// The one manager, from the data layer's start-up to its finalisation.
TDlNetManager &NetManager();

// The unit's start-up (binds the entry points, then makes the manager) and finalisation.
void DlServerEnumeratorInitialization();
void DlServerEnumeratorFinalization();

} // namespace tolvane
