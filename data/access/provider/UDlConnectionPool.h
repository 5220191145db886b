#pragma once
// The connection pool: open provider connections kept for reuse. A connection component with
// pooling on asks the pool manager of its provider for a connection with its logon and pool
// settings, and hands it back when it disconnects; connections with equal settings share one
// pool. A worker thread per manager checks the idle connections every 30 seconds, closes stale
// and surplus ones and drops pools that have become empty.
#include "data/access/provider/UDlAccess.h"
#include "data/memory/UDlTransportOptions.h"

#include "platform/UObject.h"

#include <QString>
#include <QThread>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tolvane {

class TDlConnectionPoolManager;
class TDlIOHandler;

// The pool key: the logon and pool settings of a request. Descendants add the provider's own
// settings, which they take by property code.
class TDlConnectionParameters
{
public:
    TDlConnectionParameters();
    virtual ~TDlConnectionParameters();
    TDlConnectionParameters(const TDlConnectionParameters &) = delete;
    TDlConnectionParameters &operator=(const TDlConnectionParameters &) = delete;

    int MinPoolSize = 0;
    int MaxPoolSize = 100;
    int ConnectionLifeTime = 0; // milliseconds; 0: unlimited
    QString Username;           // compared without regard to case
    QString Server;             // compared without regard to case
    QString Password;
    bool Validate = false;
    TDlIOHandler *IOHandler = nullptr; // compared by identity
    // The requesting component's error handler: not part of the key, refreshed on every request.
    TDlConnection::TErrorHook OnError;
    THttpOptions &HttpOptions() const { return *FHttpOptions; }
    TProxyOptions &ProxyOptions() const { return *FProxyOptions; }

    // A new, empty object of this object's class.
    virtual std::unique_ptr<TDlConnectionParameters> NewOfSameClass() const;
    // Copies every field and both option sets.
    virtual void Assign(const TDlConnectionParameters &source);
    virtual bool Equals(const TDlConnectionParameters &other) const;
    // Takes a provider setting; the base takes none (the code as an assertion failure).
    virtual bool SetProp(int prop, const Variant &value);
    // "Username=...", "Server=..." and the pool settings, each line ending with CR.
    virtual QString GetLogonText() const;
    virtual QString GetPoolText() const;
    QString AsString() const { return GetLogonText() + GetPoolText(); }

private:
    std::unique_ptr<THttpOptions> FHttpOptions;
    std::unique_ptr<TProxyOptions> FProxyOptions;
};

// A parameters class: makes a new, empty object of it.
using TDlConnectionParametersClass = std::unique_ptr<TDlConnectionParameters> (*)();

// An event that stays set until it is reset; waiters wake when it is set.
class TDlManualResetEvent
{
public:
    explicit TDlManualResetEvent(bool initiallySet) : FSet(initiallySet) {}
    void Set();
    void Reset();
    // False when the event was not set within the time.
    bool WaitFor(int milliseconds);
    void Wait();

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FSet;
};

// One pool of connections with equal parameters. Pool notices go to the SQL monitor.
class TDlConnectionPool : public TObject
{
public:
    TDlConnectionPool(TDlConnectionPoolManager &manager,
                      const TDlConnectionParameters &parameters);
    virtual ~TDlConnectionPool();
    TDlConnectionPool(const TDlConnectionPool &) = delete;
    TDlConnectionPool &operator=(const TDlConnectionPool &) = delete;

    // One pass of the validation thread; nothing in the base.
    virtual void Validate() {}
    // Closes every idle connection; nothing in the base.
    virtual void CloseIdle() {}
    // Every existing connection is closed instead of reused; nothing in the base.
    virtual void Clear() {}
    // Every existing connection must pass the validity check before reuse; nothing in the base.
    virtual void Invalidate() {}
    // Taken and idle connections; the taken ones in the base.
    virtual int GetTotalConnectionsCount();
    // A connected provider connection; "Maximum connections reached in pool" when the pool is
    // exhausted for 30 seconds.
    virtual std::unique_ptr<TDlConnection> GetConnection() = 0;
    // A connection of this pool comes back from its component: true when it was kept for
    // reuse, false when it was closed.
    bool PutConnection(std::unique_ptr<TDlConnection> connection);

    const TDlConnectionParameters &ConnectionParameters() const { return *FParameters; }
    TDlConnectionParameters &ConnectionParameters() { return *FParameters; }
    TDlConnectionPoolManager &Manager() const { return FManager; }

protected:
    virtual bool InternalPutConnection(std::unique_ptr<TDlConnection> connection) = 0;
    // Sends a pool notice with this pool to the SQL monitor.
    void Notice(const QString &text);

    std::unique_ptr<TDlConnectionParameters> FParameters;
    TDlConnectionPoolManager &FManager;
    int FTakenConnectionsCount = 0;
};

// The pool with a ring of idle connections, MaxPoolSize slots long.
class TDlLocalConnectionPool : public TDlConnectionPool
{
public:
    TDlLocalConnectionPool(TDlConnectionPoolManager &manager,
                           const TDlConnectionParameters &parameters);
    ~TDlLocalConnectionPool() override;

    void Validate() override;
    void CloseIdle() override;
    void Clear() override;
    void Invalidate() override;
    int GetTotalConnectionsCount() override;
    std::unique_ptr<TDlConnection> GetConnection() override;

    // How long a request waits for a connection of an exhausted pool.
    static constexpr int BusyTimeout = 30000;

protected:
    bool InternalPutConnection(std::unique_ptr<TDlConnection> connection) override;
    // The provider's connection class; "Abstract method" in the base.
    virtual TDlConnectionClass GetConnectionClass() const;
    // Gives a new connection the logon values and the provider's settings.
    virtual void InitConnection(TDlConnection &connection);
    // Connects a new connection for the pool.
    virtual void ConnectNew(TDlConnection &connection);
    // Puts a connection into the tail slot with its return version and gives back its taken
    // count.
    void ReturnToRing(std::unique_ptr<TDlConnection> connection, std::uint32_t version);

private:
    struct TIdleSlot
    {
        std::unique_ptr<TDlConnection> Connection;
        std::uint32_t Version = 0;
    };

    // Counts one more connection as taken; with the check, only below MaxPoolSize.
    bool TryCountTaken(bool checkCount);
    void UncountTaken();
    // Takes the connection at the ring's head; false when the ring is empty.
    bool TakeIdle(TIdleSlot &slot);
    // Counts it as taken and takes it; false when the ring is empty or, with the check, the
    // pool is at MaxPoolSize.
    bool TakeIdleCounted(TIdleSlot &slot, bool checkCount);
    bool RingHeadIs(int position);
    std::unique_ptr<TDlConnection> MakeNewConnection();
    // Runs the connection's check; a connection that passes is stamped as checked.
    bool PassesValidityCheck(TDlConnection &connection) const;
    bool LifeTimeLeft(const TDlConnection &connection) const;
    bool StampBelowClear(const TDlConnection &connection) const;
    bool StampBelowInvalidate(const TDlConnection &connection) const;
    // Disconnects and frees it, swallowing every error; unless keepTaken, its taken count is
    // given back.
    void DestroyConnection(std::unique_ptr<TDlConnection> connection, bool keepTaken);
    std::uint32_t NextVersion();

    std::vector<TIdleSlot> FRing;
    int FHead = 0;
    int FTail = 0;
    int FIdleCount = 0;
    std::uint32_t FVersion = 0;
    std::array<std::uint32_t, 8> FVersionHistory{};
    int FSurplus = 0;
    // Changed by any thread at any time; connections compare their stamps with them.
    std::atomic<int> FInvalidateVersion = 0;
    std::atomic<int> FClearVersion = 0;
    TDlManualResetEvent FBusyEvent{true};
    std::mutex FIdleLock;
    std::mutex FTakenLock;
    std::mutex FVersionLock;
};

// The worker thread of a pool manager: a validation pass over the manager's pools every 30
// seconds, on the data layer's timer, whose ticks come from the thread's event loop (or from a
// test's timer host). Stopping it wakes it at once; a pass in progress ends after the pool it
// is checking.
class TValidateThread : public QThread
{
public:
    explicit TValidateThread(TDlConnectionPoolManager &manager);
    ~TValidateThread() override;

    static constexpr std::uint32_t ValidateInterval = 30000;

    // Starts the thread and returns once its timer runs.
    void Launch();
    // Ends the thread and waits for it.
    void Stop();

protected:
    void run() override;

private:
    TDlConnectionPoolManager &FManager;
    std::mutex FStartLock;
    std::condition_variable FStarted;
    bool FTimerRunning = false;
    TDlManualResetEvent FStopped{false};
};

// A pool manager class: makes a manager of the class and keeps the index of the class's
// manager in the global manager list (-1 while it has none).
struct TDlConnectionPoolManagerClass
{
    std::unique_ptr<TDlConnectionPoolManager> (*Create)();
    int &PoolManagerIndex;
};

// The pools of one provider kind and their validation thread.
class TDlConnectionPoolManager : public TObject
{
public:
    explicit TDlConnectionPoolManager(const TDlConnectionPoolManagerClass &managerClass);
    // Stops the validation thread and frees every pool.
    virtual ~TDlConnectionPoolManager();
    TDlConnectionPoolManager(const TDlConnectionPoolManager &) = delete;
    TDlConnectionPoolManager &operator=(const TDlConnectionPoolManager &) = delete;

    // The pool of the parameters (its error handler refreshed from them), a new one when no
    // pool has equal parameters.
    TDlConnectionPool &GetConnectionPool(const TDlConnectionParameters &parameters);
    // Hands the connection back as the pool takes it; the base hands it back as it is.
    virtual std::unique_ptr<TDlConnection> MapConnection(std::unique_ptr<TDlConnection> connection)
    {
        return connection;
    }
    // One validation pass: each pool from the last to the first, and a pool without
    // connections is freed; a stopping thread ends the pass at once.
    void ValidatePools(const QThread &thread);
    int PoolCount();
    const TDlConnectionPoolManagerClass &ManagerClass() const { return FClass; }

    // Starts the validation thread; the manager's maker calls it once the manager exists.
    void StartValidation();
    // Under the get lock, a connection of the parameters' pool.
    std::unique_ptr<TDlConnection> InternalGetConnection(const TDlConnectionParameters &parameters);

protected:
    virtual std::unique_ptr<TDlConnectionPool>
    CreateConnectionPool(const TDlConnectionParameters &parameters) = 0;

private:
    TDlConnectionPool *PoolAt(int index);
    void FreeIfEmpty(int index);

    const TDlConnectionPoolManagerClass &FClass;
    // The get lock serialises requests with the empty-pool check of the validation pass; the
    // list lock serialises validation passes with the manager's end; the pools lock guards only
    // the vector, which requests append to while a pass walks it.
    std::mutex FGetLock;
    std::mutex FListLock;
    std::mutex FPoolsLock;
    std::vector<std::unique_ptr<TDlConnectionPool>> FPools;
    std::unique_ptr<TValidateThread> FValidateThread;
};

// A connected provider connection from the pool for the parameters; the manager of the class
// is made on first use.
std::unique_ptr<TDlConnection>
GetPooledConnection(const TDlConnectionPoolManagerClass &managerClass,
                    const TDlConnectionParameters &parameters);
// The manager of the class, or none while it has none.
TDlConnectionPoolManager *FindPoolManager(const TDlConnectionPoolManagerClass &managerClass);
// Frees every manager with its pools and thread. No pooled connection may be in use.
void FreeConnectionPoolManagers();

} // namespace tolvane
