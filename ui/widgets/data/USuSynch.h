#pragma once
#include "ui/widgets/data/USuBase.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>

namespace tolvane {

enum TSuWaitResult { wrAbandoned, wrError, wrIoCompletion, wrSignaled, wrTimeout };

// Waits without a time limit.
constexpr uint32_t SuInfinite = 0xFFFFFFFF;

// A waitable object shared by name within the process (the program has one process per
// display, so named kernel objects need not cross processes here). Owned by a thread, it may be
// taken again by that thread and is free once released as often as taken.
struct TSuSyncObject;

class TSuDispatcherObject
{
public:
    virtual ~TSuDispatcherObject();
    TSuDispatcherObject(const TSuDispatcherObject &) = delete;
    TSuDispatcherObject &operator=(const TSuDispatcherObject &) = delete;

    // Takes the object for the calling thread: wrSignaled, or wrTimeout when another thread
    // held it for the whole time-out (in milliseconds; SuInfinite waits for good).
    TSuWaitResult WaitFor(uint32_t timeout);
    // The named object existed before this one was made.
    bool Existed() const { return FExisted; }
    const QString &Name() const { return FName; }

protected:
    // An empty name makes an object of its own; a name shares the object made under it.
    explicit TSuDispatcherObject(const QString &name);
    bool FExisted = false;
    std::shared_ptr<TSuSyncObject> FHandle;
    QString FName;
};

class TSuMutex : public TSuDispatcherObject
{
public:
    // initialOwner takes the mutex at once when it is new.
    TSuMutex(bool initialOwner, const QString &name);
    // False when the calling thread does not hold the mutex.
    bool Release();
};

// A lock that the same thread may take again.
class TSuCriticalSection
{
public:
    void Enter() { FSection.lock(); }
    void Leave() { FSection.unlock(); }

private:
    std::recursive_mutex FSection;
};

// A critical section taken by acquiring a handle on it: the lock holds while the returned
// handle lives, so a local variable holding it is a scoped lock.
class TSuIntfCriticalSection
{
public:
    using TLockHandle = std::unique_lock<std::recursive_mutex>;
    [[nodiscard]] TLockHandle Acquire() { return TLockHandle(FSection); }

private:
    std::recursive_mutex FSection;
};

} // namespace tolvane
