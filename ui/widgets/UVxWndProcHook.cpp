#include "ui/widgets/UVxWndProcHook.h"

#include "platform/UScopeGuard.h"
#include "ui/base/UGuard.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace tolvane {

namespace {

// The release notification's number, posted to the releaser with the object to free.
constexpr auto ReleaseEventType = QEvent::Type(0xB021);

class TReleaseEvent : public QEvent
{
public:
    explicit TReleaseEvent(QObject *object) : QEvent(ReleaseEventType), Object(object) {}
    QObject *const Object;
};

TVxWndProcHook *GWndProcHook = nullptr;
TVxReleaser *GReleaser = nullptr;

// At the end of the application: the releaser first (it frees whatever still waits, which may
// leave the hook component's list), then the hook component.
void FreeSingletons()
{
    delete GReleaser;
    GReleaser = nullptr;
    delete GWndProcHook;
    GWndProcHook = nullptr;
}

void FreeSingletonsAtExit()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    qAddPostRoutine(FreeSingletons);
}

// Qt keeps in an object's data whether its destruction has begun: QObject's destructor marks it
// first thing, freeing the children marks it meanwhile, and a widget's destructor (which runs
// before QObject's and frees the children itself) has a mark of its own from its start. The
// object's data is reached through a protected member, named in a class derived from QObject.
struct TObjectDataAccess : QObject
{
    static const QObjectData &Of(const QObject *object)
    {
        return *(object->*&TObjectDataAccess::d_ptr);
    }
};

bool IsBeingDestroyed(const QObject *object)
{
    const QObjectData &data = TObjectDataAccess::Of(object);
    if (data.wasDeleted || data.isDeletingChildren)
        return true;
    auto *widget = qobject_cast<const QWidget *>(object);
    return widget && qt_qwidget_data(const_cast<QWidget *>(widget))->in_destructor;
}

// The hooked controls, each with its hook sets in the order they were hooked; it takes every
// event sent to one of them from the application. The set hooked last runs first, as the last
// of several replaced window procedures would, and hands the event on to the one before it.
class THookedControls : public IEventInterceptor
{
public:
    THookedControls() { SetEventInterceptor(this); }
    ~THookedControls() override { SetEventInterceptor(nullptr); }

    void Add(const QObject *control, TVxHookInfos *infos) { FSets[control].push_back(infos); }
    void Remove(const QObject *control, TVxHookInfos *infos)
    {
        const auto it = FSets.find(control);
        if (it == FSets.end())
            return;
        std::erase(*it, infos);
        if (it->empty())
            FSets.erase(it);
    }

    bool Intercepts(const QObject *receiver) const override
    {
        return !FSets.isEmpty() && FSets.contains(receiver);
    }
    bool Deliver(QObject *receiver, QEvent *event,
                 const std::function<bool()> &deliver) override
    {
        // A set unhooked or freed by a callback still lets this event through.
        const std::vector<TVxHookInfos *> sets = FSets.value(receiver);
        const std::vector<QPointer<TVxHookInfos>> chain(sets.begin(), sets.end());
        return DeliverThrough(chain, chain.size(), *event, deliver);
    }

private:
    static bool DeliverThrough(const std::vector<QPointer<TVxHookInfos>> &chain, size_t count,
                               QEvent &event, const std::function<bool()> &deliver)
    {
        while (count > 0 && !chain[count - 1])
            --count;
        if (count == 0)
            return deliver();
        return chain[count - 1]->DispatchHooks(
            event, [&] { return DeliverThrough(chain, count - 1, event, deliver); });
    }

    QHash<const QObject *, std::vector<TVxHookInfos *>> FSets;
};

THookedControls &HookedControls()
{
    static THookedControls controls;
    return controls;
}

} // namespace

// Hook sets -------------------------------------------------------------------------------------

TVxHookInfos::TVxHookInfos(QObject *control) : FControl(control) {}

TVxHookInfos::~TVxHookInfos()
{
    AttachToController(nullptr);
    RemoveHook();
    FFirst[hoBeforeMsg].reset();
    FFirst[hoAfterMsg].reset();
}

void TVxHookInfos::Add(TVxHookOrder order, const TVxControlHook &hook)
{
    auto entry = std::make_unique<THookEntry>();
    entry->Hook = hook;
    THookEntry *added = entry.get();
    if (FLast[order])
        FLast[order]->Next = std::move(entry);
    else
        FFirst[order] = std::move(entry);
    FLast[order] = added;
    // A dispatch that has already taken the last entry of this chain calls the new one too.
    for (int slot = order; slot < 2 * FStackCount; slot += 2)
        if (!FStack[size_t(slot)])
            FStack[size_t(slot)] = added;
    InstallHook();
}

void TVxHookInfos::Delete(TVxHookOrder order, const TVxControlHook &hook)
{
    for (THookEntry *entry = FFirst[order].get(); entry; entry = entry->Next.get())
        if (entry->Hook == hook) {
            Unlink(order, entry);
            return;
        }
}

void TVxHookInfos::DeleteWatcher(const QObject *watcher)
{
    for (const TVxHookOrder order : {hoBeforeMsg, hoAfterMsg}) {
        THookEntry *entry = FFirst[order].get();
        while (entry) {
            THookEntry *next = entry->Next.get();
            if (entry->Hook.Watcher == watcher)
                Unlink(order, entry);
            entry = next;
        }
    }
}

void TVxHookInfos::Unlink(TVxHookOrder order, THookEntry *entry)
{
    THookEntry *previous = nullptr;
    for (THookEntry *e = FFirst[order].get(); e != entry; e = e->Next.get())
        previous = e;
    // A running dispatch about to call this entry goes on with its successor instead.
    for (int slot = order; slot < 2 * FStackCount; slot += 2)
        if (FStack[size_t(slot)] == entry)
            FStack[size_t(slot)] = entry->Next.get();
    if (FLast[order] == entry)
        FLast[order] = previous;
    std::unique_ptr<THookEntry> &link = previous ? previous->Next : FFirst[order];
    std::unique_ptr<THookEntry> doomed = std::move(link);
    link = std::move(doomed->Next);
    doomed.reset();
    if (!FFirst[hoBeforeMsg] && !FFirst[hoAfterMsg])
        RemoveHook();
}

void TVxHookInfos::ControlDestroyed()
{
    if (FControlDestroyed)
        return;
    RemoveHook(); // no event reaches a control that is gone, nor one at its address later
    FControlDestroyed = true;
    AttachToController(nullptr);
    // A dispatch still on the stack (a callback that runs a modal loop, in which the control
    // went) releases the set when it unwinds: a release event could come inside that loop.
    if (FStackCount == 0)
        ReleaseObjectLater(this);
}

void TVxHookInfos::InstallHook()
{
    if (FHooked || FControlDestroyed)
        return;
    HookedControls().Add(FControl, this);
    FHooked = true;
}

void TVxHookInfos::RemoveHook()
{
    if (!FHooked || FControlDestroyed)
        return;
    HookedControls().Remove(FControl, this);
    FHooked = false;
}

void TVxHookInfos::PushLevel()
{
    if (FStackCount == FStackCapacity) {
        FStackCapacity = (FStackCapacity + 1) * 2;
        FStack.resize(size_t(FStackCapacity) * 2, nullptr);
    }
    ++FStackCount;
}

void TVxHookInfos::PopLevel()
{
    if (FStackCount > 0 && --FStackCount == 0 && FControlDestroyed)
        ReleaseObjectLater(this);
}

bool TVxHookInfos::DispatchHooks(QEvent &event, const std::function<bool()> &windowProc)
{
    PushLevel();
    const int level = FStackCount - 1;
    TScopeExit pop([this] { PopLevel(); });
    if (!CallChain(level, hoBeforeMsg, event))
        return true;
    const bool handled = windowProc();
    if (FControlDestroyed)
        return true;
    CallChain(level, hoAfterMsg, event);
    return handled;
}

bool TVxHookInfos::CallChain(int level, TVxHookOrder order, QEvent &event)
{
    // The cursor lives in the stack, not here: hooks added or removed by a callback move it.
    const size_t slot = size_t(2 * level + order);
    FStack[slot] = FFirst[order].get();
    while (THookEntry *entry = FStack[slot]) {
        FStack[slot] = entry->Next.get();
        const TVxControlHook hook = entry->Hook; // the callback may free its entry
        if (hook.Code(hook.Object, event) || FControlDestroyed)
            return false;
    }
    return true;
}

void TVxHookInfos::AttachToController(TVxWndProcHook *controller)
{
    if (controller == FController)
        return;
    if (FController)
        FController->RemoveInfos(this);
    FController = controller;
    if (FController)
        FController->AddInfos(this);
}

// The hook component -----------------------------------------------------------------------------

TVxWndProcHook::TVxWndProcHook(QObject *parent) : QObject(parent) {}

TVxWndProcHook::~TVxWndProcHook()
{
    while (!FHookInfos.empty())
        delete FHookInfos.back(); // leaves the list on its way
}

bool TVxWndProcHook::RegisterWndProc(QObject *control, const TVxControlHook &hook,
                                     TVxHookOrder order)
{
    if (!control || !hook || IsBeingDestroyed(control))
        return false;
    TVxHookInfos *infos = FindInfos(control);
    if (!infos) {
        infos = new TVxHookInfos(control);
        infos->AttachToController(this);
        connect(control, &QObject::destroyed, this, [this, control] { Notification(control); });
    }
    if (hook.Watcher)
        WatchWatcher(hook.Watcher);
    infos->Add(order, hook);
    return true;
}

bool TVxWndProcHook::UnRegisterWndProc(QObject *control, const TVxControlHook &hook,
                                       TVxHookOrder order)
{
    if (!control || !hook)
        return false;
    TVxHookInfos *infos = FindInfos(control);
    if (!infos)
        return false;
    infos->Delete(order, hook);
    return true;
}

void TVxWndProcHook::Notification(QObject *control)
{
    if (TVxHookInfos *infos = FindInfos(control))
        infos->ControlDestroyed();
}

void TVxWndProcHook::AddInfos(TVxHookInfos *infos)
{
    if (std::find(FHookInfos.begin(), FHookInfos.end(), infos) == FHookInfos.end())
        FHookInfos.push_back(infos);
}

void TVxWndProcHook::RemoveInfos(TVxHookInfos *infos)
{
    const auto it = std::find(FHookInfos.begin(), FHookInfos.end(), infos);
    if (it != FHookInfos.end())
        FHookInfos.erase(it);
}

int TVxWndProcHook::IndexOfControl(const QObject *control) const
{
    for (size_t i = 0; i < FHookInfos.size(); ++i)
        if (FHookInfos[i]->Control() == control)
            return int(i);
    return -1;
}

TVxHookInfos *TVxWndProcHook::FindInfos(const QObject *control) const
{
    const int index = IndexOfControl(control);
    return index < 0 ? nullptr : FHookInfos[size_t(index)];
}

void TVxWndProcHook::WatchWatcher(QObject *watcher)
{
    if (std::find(FWatchers.begin(), FWatchers.end(), watcher) != FWatchers.end())
        return;
    FWatchers.push_back(watcher);
    connect(watcher, &QObject::destroyed, this, [this, watcher] { ForgetWatcher(watcher); });
}

void TVxWndProcHook::ForgetWatcher(QObject *watcher)
{
    FWatchers.erase(std::remove(FWatchers.begin(), FWatchers.end(), watcher), FWatchers.end());
    for (TVxHookInfos *infos : FHookInfos)
        infos->DeleteWatcher(watcher);
}

// The releaser ----------------------------------------------------------------------------------

TVxReleaser *TVxReleaser::Instance()
{
    if (!GReleaser) {
        GReleaser = new TVxReleaser;
        FreeSingletonsAtExit();
    }
    return GReleaser;
}

TVxReleaser::~TVxReleaser()
{
    const std::vector<QObject *> waiting = std::move(FReleasing);
    FReleasing.clear();
    for (QObject *object : waiting)
        delete object;
}

void TVxReleaser::Release(QObject *object)
{
    if (!object || std::find(FReleasing.begin(), FReleasing.end(), object) != FReleasing.end())
        return;
    FReleasing.push_back(object);
    QCoreApplication::postEvent(this, new TReleaseEvent(object));
}

bool TVxReleaser::event(QEvent *event)
{
    if (event->type() != ReleaseEventType)
        return QObject::event(event);
    QObject *object = static_cast<TReleaseEvent *>(event)->Object;
    const auto it = std::find(FReleasing.begin(), FReleasing.end(), object);
    if (it != FReleasing.end()) {
        FReleasing.erase(it);
        delete object;
    }
    return true;
}

// Free-standing operations ----------------------------------------------------------------------

TVxWndProcHook *WndProcHookInstance()
{
    if (!GWndProcHook) {
        GWndProcHook = new TVxWndProcHook;
        FreeSingletonsAtExit();
    }
    return GWndProcHook;
}

bool HookControlWndProc(QObject *control, const TVxControlHook &hook, TVxHookOrder order)
{
    return WndProcHookInstance()->RegisterWndProc(control, hook, order);
}

bool UnhookControlWndProc(QObject *control, const TVxControlHook &hook, TVxHookOrder order)
{
    return WndProcHookInstance()->UnRegisterWndProc(control, hook, order);
}

void ReleaseObjectLater(QObject *object)
{
    TVxReleaser::Instance()->Release(object);
}

} // namespace tolvane
