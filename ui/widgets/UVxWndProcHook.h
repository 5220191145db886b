#pragma once
// Watching the events of a control one does not own, without subclassing it: watchers register
// callbacks on the control, called before and/or after the control's own event handling. The
// guarded application's event interceptor stands in for the replaced window procedure: for an
// event sent to a hooked control it runs the before-callbacks, then hands the event on as the
// application would (so the application's and the control's event filters and the control's
// own event() see it), then runs the after-callbacks. Several watchers may hook one control;
// hooks may be added and removed at any time, also from a callback running for that control,
// and the control may be destroyed in the middle of an event.
#include <QEvent>
#include <QObject>

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace tolvane {

class TVxWndProcHook;

// A callback bound to an object. It gets the event (its accept flag is the event's result) and
// answers true when it handled the event: then neither the control nor any later callback sees
// it. Two hooks are the same when code and object are.
struct TVxControlHook
{
    using TCode = bool (*)(void *object, QEvent &event);
    TCode Code = nullptr;
    void *Object = nullptr;
    // The object as a QObject when it is one: its destruction removes its hooks.
    QObject *Watcher = nullptr;

    explicit operator bool() const { return Code != nullptr; }
    bool operator==(const TVxControlHook &other) const
    {
        return Code == other.Code && Object == other.Object;
    }

    // The hook that calls object->*Method(event).
    template<auto Method, class T>
    static TVxControlHook Of(T *object)
    {
        TVxControlHook hook;
        hook.Code = [](void *target, QEvent &event) -> bool {
            return (static_cast<T *>(target)->*Method)(event);
        };
        hook.Object = object;
        if constexpr (std::is_base_of_v<QObject, T>)
            hook.Watcher = object;
        return hook;
    }
};

enum TVxHookOrder : int { hoBeforeMsg = 0, hoAfterMsg = 1 };

// The hooks of one control and the dispatcher that calls them.
class TVxHookInfos : public QObject
{
    Q_OBJECT

public:
    explicit TVxHookInfos(QObject *control);
    ~TVxHookInfos() override;

    void Add(TVxHookOrder order, const TVxControlHook &hook);
    void Delete(TVxHookOrder order, const TVxControlHook &hook);
    // Removes every hook of a watcher from both chains.
    void DeleteWatcher(const QObject *watcher);
    // The control is gone: never hook or unhook again, leave the controller and be freed once
    // every dispatch running for the control has unwound.
    void ControlDestroyed();
    QObject *Control() const { return FControl; }
    // The stand-in of the replaced window method, for one event; windowProc hands the event to
    // what the control had before. Answers whether the event was handled.
    bool DispatchHooks(QEvent &event, const std::function<bool()> &windowProc);

private:
    friend class TVxWndProcHook;
    struct THookEntry
    {
        TVxControlHook Hook;
        std::unique_ptr<THookEntry> Next;
    };

    void InstallHook();
    void RemoveHook();
    void PushLevel();
    void PopLevel();
    // Walks one chain at the current level; false when the dispatch must stop there.
    bool CallChain(int level, TVxHookOrder order, QEvent &event);
    void Unlink(TVxHookOrder order, THookEntry *entry);
    void AttachToController(TVxWndProcHook *controller);

    std::unique_ptr<THookEntry> FFirst[2];
    THookEntry *FLast[2] = {nullptr, nullptr};
    // Two cursors per running dispatch level: slot 2k for the before-chain, 2k+1 for the after.
    std::vector<THookEntry *> FStack;
    int FStackCapacity = 0;
    int FStackCount = 0;
    QObject *FControl;
    bool FControlDestroyed = false;
    bool FHooked = false;
    TVxWndProcHook *FController = nullptr;
};

// Holds the hook sets of the controls it watches and frees a set once its control is gone.
class TVxWndProcHook : public QObject
{
    Q_OBJECT

public:
    explicit TVxWndProcHook(QObject *parent = nullptr);
    ~TVxWndProcHook() override;

    // False for no control, a control whose destruction has begun, or no callback; otherwise the
    // hook is added (twice when registered twice).
    bool RegisterWndProc(QObject *control, const TVxControlHook &hook, TVxHookOrder order);
    // Removes the first matching hook; answers whether the control had hooks at all.
    bool UnRegisterWndProc(QObject *control, const TVxControlHook &hook, TVxHookOrder order);
    // The control is being destroyed.
    void Notification(QObject *control);

private:
    friend class TVxHookInfos;
    void AddInfos(TVxHookInfos *infos);
    void RemoveInfos(TVxHookInfos *infos);
    int IndexOfControl(const QObject *control) const;
    TVxHookInfos *FindInfos(const QObject *control) const;
    void WatchWatcher(QObject *watcher);
    void ForgetWatcher(QObject *watcher);

    // Owns its items; a set leaves the list when it is detached or freed.
    std::vector<TVxHookInfos *> FHookInfos;
    // Watchers whose destruction is being followed.
    std::vector<QObject *> FWatchers;
};

// Frees objects later, from the event loop, so that an object may be freed while one of its own
// methods is still running.
class TVxReleaser : public QObject
{
    Q_OBJECT

public:
    static TVxReleaser *Instance();
    ~TVxReleaser() override;
    // Takes ownership of the object and frees it when the posted release event arrives.
    void Release(QObject *object);

protected:
    bool event(QEvent *event) override;

private:
    TVxReleaser() = default;
    std::vector<QObject *> FReleasing;
};

// The shared hook component, created on first use and freed when the application ends.
TVxWndProcHook *WndProcHookInstance();
bool HookControlWndProc(QObject *control, const TVxControlHook &hook, TVxHookOrder order);
bool UnhookControlWndProc(QObject *control, const TVxControlHook &hook, TVxHookOrder order);
void ReleaseObjectLater(QObject *object);

} // namespace tolvane
