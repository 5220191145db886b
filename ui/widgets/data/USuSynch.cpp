/*
 * Gives the threads of one process locks that can be shared by name. A constructor makes a private
 * sync object or finds the live one under its name in a process-wide table; WaitFor then takes it
 * by owner and count, and Release gives it back. The table's lock covers only finding, making and
 * dropping objects, while each object's own lock covers its owner and count.
 */
#include "ui/widgets/data/USuSynch.h"

#include <QHash>

#include <chrono>
#include <condition_variable>
#include <thread>

namespace tolvane {

// Lock guards Owner and Count. Count is 0 while no thread holds the object, and Owner has a
// meaning only above that.
struct TSuSyncObject
{
    std::mutex Lock;
    std::condition_variable Freed;
    std::thread::id Owner;
    int Count = 0;
};

namespace {

// The named objects of the process; an entry goes when the last holder of its object does.
struct TNamedObjects
{
    std::mutex Lock;
    QHash<QString, std::weak_ptr<TSuSyncObject>> Objects;
};

TNamedObjects &NamedObjects()
{
    // Never freed: mutexes held by other objects that live until exit go last.
    static auto *objects = new TNamedObjects;
    return *objects;
}

} // namespace

TSuDispatcherObject::TSuDispatcherObject(const QString &name) : FName(name)
{
    if (name.isEmpty()) {
        FHandle = std::make_shared<TSuSyncObject>();
        return;
    }
    TNamedObjects &named = NamedObjects();
    std::lock_guard guard(named.Lock);
    // An unknown name yields an empty weak pointer, so lock() gives null and a new object is made
    // below.
    FHandle = named.Objects.value(name).lock();
    FExisted = FHandle != nullptr;
    if (!FExisted) {
        FHandle = std::make_shared<TSuSyncObject>();
        named.Objects.insert(name, FHandle);
    }
}

TSuDispatcherObject::~TSuDispatcherObject()
{
    if (FName.isEmpty())
        return;
    TNamedObjects &named = NamedObjects();
    std::lock_guard guard(named.Lock);
    // Dropped by hand under the table's lock: members die only after this body, so expired() would
    // otherwise still see this holder's reference and the entry would stay.
    FHandle.reset();
    auto it = named.Objects.find(FName);
    if (it != named.Objects.end() && it->expired())
        named.Objects.erase(it);
}

TSuWaitResult TSuDispatcherObject::WaitFor(uint32_t timeout)
{
    TSuSyncObject &object = *FHandle;
    const auto self = std::this_thread::get_id();
    std::unique_lock lock(object.Lock);
    // The owner passes at once, so three takes by one thread bring Count to 3 and need three
    // releases.
    const auto free = [&] { return object.Count == 0 || object.Owner == self; };
    if (timeout == SuInfinite)
        object.Freed.wait(lock, free);
    else if (!object.Freed.wait_for(lock, std::chrono::milliseconds(timeout), free))
        return wrTimeout;
    object.Owner = self;
    ++object.Count;
    return wrSignaled;
}

TSuMutex::TSuMutex(bool initialOwner, const QString &name) : TSuDispatcherObject(name)
{
    if (initialOwner && !FExisted)
        WaitFor(0);
}

bool TSuMutex::Release()
{
    TSuSyncObject &object = *FHandle;
    {
        std::lock_guard lock(object.Lock);
        if (object.Count == 0 || object.Owner != std::this_thread::get_id())
            return false;
        if (--object.Count > 0)
            return true;
        object.Owner = {};
    }
    // One waiter is enough, as only one thread can take the object.
    object.Freed.notify_one();
    return true;
}

} // namespace tolvane
