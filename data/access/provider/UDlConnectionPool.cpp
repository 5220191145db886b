/*
 * Lends out database connections and takes them back, with one manager per manager class and one
 * pool per distinct set of parameters. A request finds or creates its manager, then its pool,
 * which reuses an idle connection from its ring or opens a new one. A returned connection goes
 * back to the ring or is destroyed, depending on its age, its validity and its version stamp. A
 * thread per manager regularly checks the idle connections, closes surplus ones and frees pools
 * that have become empty. Locks are nested in a fixed order: the manager's list, get and pools
 * locks, and within a pool the idle lock before the taken lock. FreeConnectionPoolManagers has to
 * run before the program ends, because the managers' threads must be stopped.
 */
#include "data/access/provider/UDlConnectionPool.h"

#include "data/access/components/UDASQLMonitor.h"
#include "data/memory/UDataSupport.h"
#include "data/memory/UDlIOHandler.h"
#include "data/memory/UDlTimer.h"
#include "data/memory/UMemUtils.h"
#include "platform/UScopeGuard.h"
#include "platform/UTicks.h"

#include <QCoreApplication>
#include <algorithm>

namespace tolvane {

namespace {

const QString MaximumReached = QStringLiteral("Maximum connections reached in pool");

std::uint32_t TickCount()
{
    // The cut to 32 bits makes the count wrap after about 49.7 days, so times are compared through
    // TickCountDiff and not directly.
    return static_cast<std::uint32_t>(GetTickCount64());
}

QString Line(const QString &name, const QString &value)
{
    return name + QLatin1Char('=') + value + QLatin1Char('\r');
}

QString BoolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The global manager list: a manager's index is its place in it.
struct TManagerList
{
    // Guards the vector and also the PoolManagerIndex of the manager classes, which must always
    // agree with it.
    std::mutex Lock;
    std::vector<std::unique_ptr<TDlConnectionPoolManager>> Managers;
};

TManagerList &Managers()
{
    // Never freed by the runtime: managers own threads, which must be stopped while the
    // program still runs (FreeConnectionPoolManagers).
    static auto *list = new TManagerList();
    return *list;
}

} // namespace

// --- TDlConnectionParameters ------------------------------------------------------------------

TDlConnectionParameters::TDlConnectionParameters()
    : FHttpOptions(std::make_unique<THttpOptions>()),
      FProxyOptions(std::make_unique<TProxyOptions>())
{
}

TDlConnectionParameters::~TDlConnectionParameters() = default;

// Gives an object that still has its default values; the pool's constructor fills it with Assign.
std::unique_ptr<TDlConnectionParameters> TDlConnectionParameters::NewOfSameClass() const
{
    return std::make_unique<TDlConnectionParameters>();
}

void TDlConnectionParameters::Assign(const TDlConnectionParameters &source)
{
    MinPoolSize = source.MinPoolSize;
    MaxPoolSize = source.MaxPoolSize;
    ConnectionLifeTime = source.ConnectionLifeTime;
    Username = source.Username;
    Server = source.Server;
    Password = source.Password;
    Validate = source.Validate;
    IOHandler = source.IOHandler;
    OnError = source.OnError;
    FHttpOptions->Assign(*source.FHttpOptions);
    FProxyOptions->Assign(*source.FProxyOptions);
}

// Decides whether two requests share a pool. User name and server ignore case, so "App" and "app"
// meet in one pool, while the password must match exactly. OnError is left out of the comparison;
// GetConnectionPool copies the newest one into the pool it finds.
bool TDlConnectionParameters::Equals(const TDlConnectionParameters &other) const
{
    return MinPoolSize == other.MinPoolSize && MaxPoolSize == other.MaxPoolSize &&
           ConnectionLifeTime == other.ConnectionLifeTime &&
           Username.compare(other.Username, Qt::CaseInsensitive) == 0 &&
           Server.compare(other.Server, Qt::CaseInsensitive) == 0 &&
           Password == other.Password && Validate == other.Validate &&
           IOHandler == other.IOHandler && FHttpOptions->Equals(other.FHttpOptions.get()) &&
           FProxyOptions->Equals(other.FProxyOptions.get());
}

bool TDlConnectionParameters::SetProp(int prop, const Variant &)
{
    throw EAssertionFailed(QString::number(prop));
}

// The password is not part of this text.
QString TDlConnectionParameters::GetLogonText() const
{
    return Line(QStringLiteral("Username"), Username) + Line(QStringLiteral("Server"), Server);
}

QString TDlConnectionParameters::GetPoolText() const
{
    return Line(QStringLiteral("MinPoolSize"), QString::number(MinPoolSize)) +
           Line(QStringLiteral("MaxPoolSize"), QString::number(MaxPoolSize)) +
           Line(QStringLiteral("ConnectionLifeTime"), QString::number(ConnectionLifeTime)) +
           Line(QStringLiteral("Validate"), BoolText(Validate));
}

// --- TDlManualResetEvent ----------------------------------------------------------------------

void TDlManualResetEvent::Set()
{
    {
        // The flag changes under the lock, so a waiter cannot test it, miss the change and then
        // sleep through the notification.
        std::lock_guard guard(FLock);
        FSet = true;
    }
    FChanged.notify_all();
}

void TDlManualResetEvent::Wait()
{
    std::unique_lock guard(FLock);
    // The event stays set until Reset, so a caller that comes after Set passes at once, and one
    // Set releases every waiter.
    FChanged.wait(guard, [this] { return FSet; });
}

void TDlManualResetEvent::Reset()
{
    std::lock_guard guard(FLock);
    FSet = false;
}

bool TDlManualResetEvent::WaitFor(int milliseconds)
{
    std::unique_lock guard(FLock);
    // Returns the flag as it stands at the end: true as soon as it is set, false if the time runs
    // out first.
    return FChanged.wait_for(guard, std::chrono::milliseconds(milliseconds),
                             [this] { return FSet; });
}

// --- TDlConnectionPool ------------------------------------------------------------------------

TDlConnectionPool::TDlConnectionPool(TDlConnectionPoolManager &manager,
                                     const TDlConnectionParameters &parameters)
    : FParameters(parameters.NewOfSameClass()), FManager(manager)
{
    // The pool keeps its own copy, so later changes to the caller's parameters do not alter the
    // key under which the pool is found.
    FParameters->Assign(parameters);
    Notice(QStringLiteral("Connection pool created"));
}

TDlConnectionPool::~TDlConnectionPool()
{
    Notice(QStringLiteral("Connection pool destroyed"));
}

// Counts only the connections lent out; a pool that keeps idle ones adds them in its override.
int TDlConnectionPool::GetTotalConnectionsCount()
{
    return FTakenConnectionsCount;
}

// The manager's MapConnection gets the connection first, and the pool takes back what that call
// returns.
bool TDlConnectionPool::PutConnection(std::unique_ptr<TDlConnection> connection)
{
    return InternalPutConnection(FManager.MapConnection(std::move(connection)));
}

// Every notice carries the pool's key, so the monitor program tells the pools apart.
void TDlConnectionPool::Notice(const QString &text)
{
    TCustomDASQLMonitor::TracePoolEvent(*this, text, true, false);
}

// --- TDlLocalConnectionPool -------------------------------------------------------------------

TDlLocalConnectionPool::TDlLocalConnectionPool(TDlConnectionPoolManager &manager,
                                               const TDlConnectionParameters &parameters)
    // A negative size from a component's settings makes an empty ring: every request is
    // refused as the pool being full.
    : TDlConnectionPool(manager, parameters), FRing(size_t(std::max(0, parameters.MaxPoolSize)))
{
}

// Idle connections hold no taken count, so they are destroyed with keepTaken set and the count is
// left alone.
TDlLocalConnectionPool::~TDlLocalConnectionPool()
{
    // The pool goes only without taken connections (an empty pool, or the manager's end).
    for (TIdleSlot &slot : FRing)
        if (slot.Connection)
            DestroyConnection(std::move(slot.Connection), true);
}

// Holds both locks, idle first as in TakeIdleCounted; the opposite order could deadlock. A
// connection on its way into or out of the ring may count twice but never drops out of the sum, so
// FreeIfEmpty does not see zero while one is moving.
int TDlLocalConnectionPool::GetTotalConnectionsCount()
{
    std::lock_guard idle(FIdleLock);
    std::lock_guard taken(FTakenLock);
    return FTakenConnectionsCount + FIdleCount;
}

// Closes nothing by itself. Connections stamped before the call are destroyed when they are next
// taken, returned or validated. For example, with both versions at 1, a connection stamped 1 is
// below the new clear version 2. The invalidate version rises first because new stamps are copied
// from it.
void TDlLocalConnectionPool::Clear()
{
    ++FInvalidateVersion;
    ++FClearVersion;
}

// Connections with an older stamp are not dropped outright: they must pass a validity check before
// they are used or kept again.
void TDlLocalConnectionPool::Invalidate()
{
    ++FInvalidateVersion;
}

void TDlLocalConnectionPool::CloseIdle()
{
    TIdleSlot slot;
    // Counts without checking the limit, so idle connections are closed even when the taken count
    // is at its maximum. DestroyConnection gives each count back.
    while (TakeIdleCounted(slot, false))
        DestroyConnection(std::move(slot.Connection), false);
}

std::unique_ptr<TDlConnection> TDlLocalConnectionPool::GetConnection()
{
    // The event only says that a place was free. The validation thread may have counted the last
    // one since, so TryCountTaken tests the limit again. From here on this request owns one taken
    // count, which each failing path must give back.
    if (!FBusyEvent.WaitFor(BusyTimeout) || !TryCountTaken(true))
        throw Exception(MaximumReached);
    TIdleSlot slot;
    {
        std::lock_guard idle(FIdleLock);
        TakeIdle(slot);
    }
    std::unique_ptr<TDlConnection> connection = std::move(slot.Connection);
    // A stamp below the clear version rejects the connection without a check. The validity check
    // runs if the parameters ask for it on each request or if the stamp is older than the last
    // invalidation. The rejected connection's taken count is kept, because its replacement uses
    // it.
    if (connection && (StampBelowClear(*connection) ||
                       ((FParameters->Validate || StampBelowInvalidate(*connection)) &&
                        !PassesValidityCheck(*connection))))
        DestroyConnection(std::move(connection), true);
    if (!connection)
        connection = MakeNewConnection();
    connection->SetPool(this);
    // Marks the connection as current, so only a later Clear or Invalidate makes it stale.
    connection->SetPoolVersion(FInvalidateVersion);
    Notice(QStringLiteral("Connection taken from pool"));
    return connection;
}

// Expects the caller to have counted the connection as taken already. On failure that count is
// given back exactly once: by DestroyConnection if the object exists, otherwise directly. Without
// this the pool would lose a place with each failed connect.
std::unique_ptr<TDlConnection> TDlLocalConnectionPool::MakeNewConnection()
{
    std::unique_ptr<TDlConnection> connection;
    try {
        connection = GetConnectionClass()();
        InitConnection(*connection);
        Notice(QStringLiteral("Connection created in pool"));
        ConnectNew(*connection);
    } catch (...) {
        if (connection)
            DestroyConnection(std::move(connection), false);
        else
            UncountTaken();
        throw;
    }
    return connection;
}

// A derived pool must override this to name the connection class it creates; the base only throws.
TDlConnectionClass TDlLocalConnectionPool::GetConnectionClass() const
{
    throw EAssertionFailed(QStringLiteral("Abstract method"));
}

void TDlLocalConnectionPool::InitConnection(TDlConnection &connection)
{
    connection.SetUsername(FParameters->Username);
    connection.SetPassword(FParameters->Password);
    connection.SetServer(FParameters->Server);
    connection.SetIOHandler(FParameters->IOHandler);
    connection.HttpOptions().Assign(FParameters->HttpOptions());
    connection.ProxyOptions().Assign(FParameters->ProxyOptions());
}

void TDlLocalConnectionPool::ConnectNew(TDlConnection &connection)
{
    StartWait();
    // Ends the wait state when Connect throws, too.
    TScopeExit stop([] { StopWait(); });
    connection.Connect(QString());
}

// Returns true if the connection went back to the ring and false if it was destroyed; the taken
// count is released either way. A connection that belongs to another pool, or was already put
// back, fails the assertion.
bool TDlLocalConnectionPool::InternalPutConnection(std::unique_ptr<TDlConnection> connection)
{
    if (connection->Pool() != this)
        throw EAssertionFailed(QStringLiteral("Assertion failure (DlConnectionPool)"));
    connection->SetPool(nullptr);
    // The validity check comes last, so it is run only for a connection that passed the other
    // tests and whose stamp is older than the last invalidation.
    if (LifeTimeLeft(*connection) && connection->IsValid() && !StampBelowClear(*connection) &&
        (!StampBelowInvalidate(*connection) || PassesValidityCheck(*connection))) {
        ReturnToRing(std::move(connection), NextVersion());
        Notice(QStringLiteral("Connection returned to pool"));
        return true;
    }
    DestroyConnection(std::move(connection), false);
    return false;
}

void TDlLocalConnectionPool::ReturnToRing(std::unique_ptr<TDlConnection> connection,
                                          std::uint32_t version)
{
    {
        std::lock_guard idle(FIdleLock);
        // Every connection of the ring or out of it holds a taken count, which never exceeds
        // MaxPoolSize: a returned connection always finds a free slot.
        Q_ASSERT(FIdleCount < int(FRing.size()));
        FRing[size_t(FTail)] = {std::move(connection), version};
        FTail = (FTail + 1) % int(FRing.size());
        ++FIdleCount;
    }
    // Comes after the connection is in the ring. The other way round, a waiting request could find
    // the ring empty and open one connection too many.
    UncountTaken();
}

// One pass over the idle connections. Each return to the ring gets a rising version number, and
// the history holds the numbers reached at earlier passes, so comparing a slot with it tells how
// many passes the connection has sat unused.
void TDlLocalConnectionPool::Validate()
{
    std::uint32_t newest, oldest;
    {
        std::lock_guard version(FVersionLock);
        newest = FVersionHistory.front();
        oldest = FVersionHistory.back();
        std::copy_backward(FVersionHistory.begin(), FVersionHistory.end() - 1,
                           FVersionHistory.end());
        FVersionHistory.front() = FVersion;
    }
    // Closes about an eighth of the surplus found by the previous pass, so the pool shrinks
    // gradually. With 12 idle, a minimum of 2 and no quota, the surplus is 10, and the next pass
    // gets (10 + 6) / 8 = 2. A surplus of 1 gives 0.
    const int closingQuota = (FSurplus + 6) / 8;
    int tail;
    {
        std::lock_guard idle(FIdleLock);
        FSurplus = FIdleCount - FParameters->MinPoolSize - closingQuota;
        tail = FTail;
    }
    int closed = 0;
    TIdleSlot slot;
    // Connections that are put back go behind the tail noted above, so the loop ends there instead
    // of taking them again.
    while (!RingHeadIs(tail) && TakeIdleCounted(slot, true)) {
        TDlConnection &connection = *slot.Connection;
        // With 40 as newest and 10 as oldest, version 45 was returned since the last pass and is
        // kept without a check unless it was invalidated, version 25 must pass the check, and
        // version 10 or lower is closed as unused for too long. An expired lifetime or a clear
        // closes any of them.
        if (slot.Version > oldest && LifeTimeLeft(connection) && !StampBelowClear(connection) &&
            ((slot.Version > newest && !StampBelowInvalidate(connection)) ||
             PassesValidityCheck(connection))) {
            // Keeps the old version: a new one would make the connection look recently used, and
            // it would never grow old in the ring.
            ReturnToRing(std::move(slot.Connection), slot.Version);
        } else {
            DestroyConnection(std::move(slot.Connection), false);
            ++closed;
        }
    }
    // Connections closed by the loop above count toward the quota, so only the rest is closed
    // here.
    for (; closed < closingQuota && TakeIdleCounted(slot, true); ++closed)
        DestroyConnection(std::move(slot.Connection), false);
}

// With checkCount, refuses once the maximum is reached; without it, the count may go beyond. With
// a maximum of 5, the fifth connection resets the busy event, and later requests wait. Count and
// event change under one lock, so they cannot get out of step.
bool TDlLocalConnectionPool::TryCountTaken(bool checkCount)
{
    std::lock_guard taken(FTakenLock);
    if (checkCount && FTakenConnectionsCount >= FParameters->MaxPoolSize)
        return false;
    if (++FTakenConnectionsCount >= FParameters->MaxPoolSize)
        FBusyEvent.Reset();
    return true;
}

void TDlLocalConnectionPool::UncountTaken()
{
    std::lock_guard taken(FTakenLock);
    --FTakenConnectionsCount;
    FBusyEvent.Set();
}

// The caller must hold the idle lock and account for the taken count itself. The test for an empty
// ring also keeps a ring of size 0 from reaching the modulo. In a ring of 4, the head moves from 3
// back to 0.
bool TDlLocalConnectionPool::TakeIdle(TIdleSlot &slot)
{
    if (FIdleCount == 0)
        return false;
    slot = std::move(FRing[size_t(FHead)]);
    FHead = (FHead + 1) % int(FRing.size());
    --FIdleCount;
    return true;
}

bool TDlLocalConnectionPool::TakeIdleCounted(TIdleSlot &slot, bool checkCount)
{
    std::lock_guard idle(FIdleLock);
    // The empty test comes before counting, and the idle lock is held throughout, so TakeIdle
    // cannot fail after a count was added.
    if (FIdleCount == 0 || !TryCountTaken(checkCount))
        return false;
    return TakeIdle(slot);
}

bool TDlLocalConnectionPool::RingHeadIs(int position)
{
    std::lock_guard idle(FIdleLock);
    return FHead == position;
}

// Success renews the stamp, so the connection is not checked again for the same invalidation.
// Callers must test StampBelowClear first, because the new stamp would hide an earlier Clear.
bool TDlLocalConnectionPool::PassesValidityCheck(TDlConnection &connection) const
{
    try {
        connection.CheckIsValid();
    } catch (...) {
        return false;
    }
    connection.SetPoolVersion(FInvalidateVersion);
    return true;
}

bool TDlLocalConnectionPool::LifeTimeLeft(const TDlConnection &connection) const
{
    const int lifeTime = FParameters->ConnectionLifeTime;
    // Zero means no limit. With a lifetime of 60000, an age of 60000 still passes and 60001 does
    // not.
    return lifeTime == 0 ||
           TickCountDiff(connection.ConnectTime(), TickCount()) <= std::uint32_t(lifeTime);
}

bool TDlLocalConnectionPool::StampBelowClear(const TDlConnection &connection) const
{
    return connection.PoolVersion() < FClearVersion;
}

bool TDlLocalConnectionPool::StampBelowInvalidate(const TDlConnection &connection) const
{
    return connection.PoolVersion() < FInvalidateVersion;
}

// Never lets an error of the closing connection out, so the taken count is always settled. With
// keepTaken the count stays as it is, either because the caller reuses it or because an idle
// connection had none.
void TDlLocalConnectionPool::DestroyConnection(std::unique_ptr<TDlConnection> connection,
                                               bool keepTaken)
{
    try {
        // Unregisters while the object still exists, since the handler is given its address.
        TDlIOHandlerUtils::UnregisterClient(connection->IOHandler(), connection.get());
        connection->Disconnect();
    } catch (...) {
    }
    try {
        // Has its own try block, so the object is freed even when disconnecting failed.
        connection.reset();
    } catch (...) {
    }
    if (!keepTaken)
        UncountTaken();
    Notice(QStringLiteral("Connection destroyed in pool"));
}

std::uint32_t TDlLocalConnectionPool::NextVersion()
{
    std::lock_guard version(FVersionLock);
    return ++FVersion;
}

// --- TValidateThread --------------------------------------------------------------------------

TValidateThread::TValidateThread(TDlConnectionPoolManager &manager) : FManager(manager) {}

TValidateThread::~TValidateThread()
{
    Stop();
}

// Returns only once run has set up its timer.
void TValidateThread::Launch()
{
    start();
    std::unique_lock guard(FStartLock);
    FStarted.wait(guard, [this] { return FTimerRunning; });
}

// The interruption request ends a pass between two pools, FStopped wakes a thread that has no
// event loop, and quit ends one that has. The final wait lets a pool's validation in progress
// finish. A second call does no harm, so the manager's destructor and the thread's own may both
// stop it.
void TValidateThread::Stop()
{
    requestInterruption();
    FStopped.Set();
    quit();
    wait();
}

void TValidateThread::run()
{
    TDlTimer timer;
    timer.SetInterval(ValidateInterval);
    timer.SetOnTimer([this](TDlTimer &sender) {
        const std::uint32_t start = TickCount();
        FManager.ValidatePools(*this);
        // The next pass comes 30 seconds after this one began, at once when it took longer.
        const std::uint32_t took = TickCountDiff(start, TickCount());
        // With an interval of 30000 ms, a pass of 12000 leaves 18000. A pass of 30000 or more
        // gives 1, as the subtraction would leave nothing or go below zero.
        sender.SetInterval(took < ValidateInterval ? ValidateInterval - took : 1);
    });
    {
        std::lock_guard guard(FStartLock);
        FTimerRunning = true;
    }
    FStarted.notify_all();
    // An event loop needs the application object; without one (a test that ticks the timer
    // itself) no tick could arrive, and the thread only waits to be stopped.
    if (QCoreApplication::instance())
        exec();
    else
        FStopped.Wait();
}

// --- TDlConnectionPoolManager -----------------------------------------------------------------

TDlConnectionPoolManager::TDlConnectionPoolManager(
    const TDlConnectionPoolManagerClass &managerClass)
    : FClass(managerClass)
{
}

// The thread works on the pools through this manager, so it must have ended before they are
// cleared.
TDlConnectionPoolManager::~TDlConnectionPoolManager()
{
    if (FValidateThread)
        FValidateThread->Stop();
    FValidateThread.reset();
    std::lock_guard list(FListLock);
    std::lock_guard pools(FPoolsLock);
    FPools.clear();
}

// Kept apart from the constructor, so the thread starts on a manager that is completely built.
void TDlConnectionPoolManager::StartValidation()
{
    FValidateThread = std::make_unique<TValidateThread>(*this);
    FValidateThread->Launch();
}

std::unique_ptr<TDlConnection>
TDlConnectionPoolManager::InternalGetConnection(const TDlConnectionParameters &parameters)
{
    // Held over both the lookup and the taking, so FreeIfEmpty cannot free the pool in between and
    // two equal requests cannot create two pools. Requests to one manager therefore run one at a
    // time, including any wait for a free place. InternalPutConnection of the local pool does not
    // take this lock, so a returned connection can end that wait.
    std::lock_guard get(FGetLock);
    return GetConnectionPool(parameters).GetConnection();
}

TDlConnectionPool &
TDlConnectionPoolManager::GetConnectionPool(const TDlConnectionParameters &parameters)
{
    // Pools leave the list only under the get lock, which the caller holds.
    for (int i = 0, count = PoolCount(); i < count; ++i) {
        TDlConnectionPool &pool = *PoolAt(i);
        if (pool.ConnectionParameters().Equals(parameters)) {
            pool.ConnectionParameters().OnError = parameters.OnError;
            return pool;
        }
    }
    std::unique_ptr<TDlConnectionPool> pool = CreateConnectionPool(parameters);
    TDlConnectionPool &created = *pool;
    std::lock_guard pools(FPoolsLock);
    FPools.push_back(std::move(pool));
    return created;
}

int TDlConnectionPoolManager::PoolCount()
{
    std::lock_guard pools(FPoolsLock);
    return int(FPools.size());
}

// The pointer outlives the lock, since growth of the vector does not move the pools themselves.
// The caller must hold the get or the list lock, so that the pool is not freed meanwhile.
TDlConnectionPool *TDlConnectionPoolManager::PoolAt(int index)
{
    std::lock_guard pools(FPoolsLock);
    return FPools[size_t(index)].get();
}

// Goes backwards, because FreeIfEmpty may erase the current place, which shifts only pools already
// visited.
void TDlConnectionPoolManager::ValidatePools(const QThread &thread)
{
    std::lock_guard list(FListLock);
    // Requests only append, so the places below the count stay what they are.
    for (int i = PoolCount() - 1; i >= 0; --i) {
        if (thread.isInterruptionRequested())
            return;
        PoolAt(i)->Validate();
        FreeIfEmpty(i);
    }
}

void TDlConnectionPoolManager::FreeIfEmpty(int index)
{
    std::unique_ptr<TDlConnectionPool> empty; // freed outside the locks
    // Keeps requests out between the count and the erase; otherwise one could be given a pool that
    // is about to be freed. PoolAt takes the pools lock itself, so it is called before that lock
    // is taken here.
    std::lock_guard get(FGetLock);
    if (PoolAt(index)->GetTotalConnectionsCount() != 0)
        return;
    std::lock_guard pools(FPoolsLock);
    empty = std::move(FPools[size_t(index)]);
    FPools.erase(FPools.begin() + index);
}

// --- the global manager list ------------------------------------------------------------------

std::unique_ptr<TDlConnection>
GetPooledConnection(const TDlConnectionPoolManagerClass &managerClass,
                    const TDlConnectionParameters &parameters)
{
    TDlConnectionPoolManager *manager;
    {
        TManagerList &list = Managers();
        std::lock_guard guard(list.Lock);
        // A negative index means the class has no manager yet. The index is set after Create and
        // StartValidation, so if either throws, the next request tries again.
        if (managerClass.PoolManagerIndex < 0) {
            std::unique_ptr<TDlConnectionPoolManager> created = managerClass.Create();
            created->StartValidation();
            managerClass.PoolManagerIndex = int(list.Managers.size());
            list.Managers.push_back(std::move(created));
        }
        manager = list.Managers[size_t(managerClass.PoolManagerIndex)].get();
    }
    // Runs outside the list lock, so a slow connect does not hold up requests to other managers.
    return manager->InternalGetConnection(parameters);
}

// Creates nothing: it returns null if the class has no manager. The pointer is valid only until
// FreeConnectionPoolManagers runs.
TDlConnectionPoolManager *FindPoolManager(const TDlConnectionPoolManagerClass &managerClass)
{
    TManagerList &list = Managers();
    std::lock_guard guard(list.Lock);
    const int index = managerClass.PoolManagerIndex;
    return index < 0 ? nullptr : list.Managers[size_t(index)].get();
}

// Takes the managers out of the list and resets their indexes under the lock, then destroys them
// after releasing it, since each destructor waits for its thread. Pointers to managers and pools
// are invalid afterwards, so lent connections must be back by then. A later request would create a
// new manager.
void FreeConnectionPoolManagers()
{
    std::vector<std::unique_ptr<TDlConnectionPoolManager>> managers;
    {
        TManagerList &list = Managers();
        std::lock_guard guard(list.Lock);
        managers.swap(list.Managers);
        for (const auto &manager : managers)
            manager->ManagerClass().PoolManagerIndex = -1;
    }
    managers.clear();
}

} // namespace tolvane
