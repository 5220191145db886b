/*
 * Checks how callbacks hooked around a control's event handling are called, in what order, and
 * what becomes of them when the control, the watcher or the hook component goes away. The tests
 * register callbacks to run before or after the control, send events, mostly pings, and compare
 * the outcome with what they expect. Watchers, control and filters append their names to one
 * global list, so its order is the order of the calls. That list has to be emptied before a ping
 * whose calls are to be judged alone, and releases of hook sets are delivered by hand.
 */
#include "ui/widgets/UVxWndProcHook.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QWidget>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace tolvane;

namespace {

// A type from the user range, so the events Qt sends by itself (child, show, destroy) leave no
// trace in the log.
constexpr auto PingType = QEvent::Type(QEvent::User + 7);

QStringList Log;

// A control that logs the pings its own event handling sees.
class TPingControl : public QObject
{
public:
    bool event(QEvent *event) override
    {
        if (event->type() != PingType)
            return QObject::event(event);
        Log << QStringLiteral("control");
        return true;
    }
};

// A watcher: its callbacks log their name and then run what the test gives them.
class TWatcher : public QObject
{
public:
    explicit TWatcher(QString name) : Name(std::move(name)) {}
    // The result is the hook's verdict: true from a before-hook ends the event there, false lets
    // it go on. A watcher without OnPing only observes.
    bool Watch(QEvent &event)
    {
        if (event.type() != PingType)
            return false;
        Log << Name;
        return OnPing ? OnPing(event) : false;
    }
    // Builds a new hook value on each call. Unregistering with a second Hook() still finds the
    // first registration, so hooks are matched by object and method.
    TVxControlHook Hook() { return TVxControlHook::Of<&TWatcher::Watch>(this); }

    QString Name;
    // Runs after the name is logged, so a callback that reads Log already finds its own call
    // there.
    std::function<bool(QEvent &)> OnPing;
};

// An event filter on the control that logs the pings it sees.
class TPingFilter : public QObject
{
public:
    explicit TPingFilter(QString name) : Name(std::move(name)) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == PingType)
            Log << Name;
        // Never stops the event, so every filter and the control behind it still get their turn.
        return false;
    }
    QString Name;
};

void Ping(QObject &control)
{
    // sendEvent delivers before it returns, so the event can live on the stack, Log is complete
    // afterwards, and a callback may call Ping again for a nested dispatch.
    QEvent event(PingType);
    QCoreApplication::sendEvent(&control, &event);
}

// Frees hook sets whose control went away: they wait for the posted release.
void RunReleases()
{
    // Type 0 stands for all event types; the receiver limits the delivery to what was posted to
    // the releaser.
    QCoreApplication::sendPostedEvents(TVxReleaser::Instance(), 0);
}

// What one dispatch needs, as a struct so that table tests can make a fresh one per case. Members
// are destroyed in reverse order: the watchers go first, then Control, and Hooks last.
struct THookRig
{
    TVxWndProcHook Hooks;
    TPingControl Control;
    TWatcher B1{QStringLiteral("b1")}, B2{QStringLiteral("b2")}, A1{QStringLiteral("a1")},
        A2{QStringLiteral("a2")};
};

class TVxWndProcHookTest : public testing::Test, public THookRig
{
protected:
    void SetUp() override { Log.clear(); }
};

} // namespace

TEST_F(TVxWndProcHookTest, BeforeHooksRunInOrderAheadOfTheControlAndAfterHooksBehindIt)
{
    // A1 is registered ahead of the before-hooks on purpose: the kind decides on which side of the
    // control a hook runs, and the order of registration counts only within one chain.
    ASSERT_TRUE(Hooks.RegisterWndProc(&Control, A1.Hook(), hoAfterMsg));
    ASSERT_TRUE(Hooks.RegisterWndProc(&Control, B1.Hook(), hoBeforeMsg));
    ASSERT_TRUE(Hooks.RegisterWndProc(&Control, B2.Hook(), hoBeforeMsg));
    ASSERT_TRUE(Hooks.RegisterWndProc(&Control, A2.Hook(), hoAfterMsg));
    Ping(Control);
    EXPECT_EQ(Log, QStringList({"b1", "b2", "control", "a1", "a2"}));
}

TEST_F(TVxWndProcHookTest, ABeforeHookThatHandlesTheEventSwallowsIt)
{
    B1.OnPing = [](QEvent &event) {
        event.ignore(); // the result the hook leaves stays
        return true;
    };
    Hooks.RegisterWndProc(&Control, B1.Hook(), hoBeforeMsg);
    Hooks.RegisterWndProc(&Control, B2.Hook(), hoBeforeMsg);
    Hooks.RegisterWndProc(&Control, A1.Hook(), hoAfterMsg);
    // Sent without Ping because the accepted flag is read afterwards. A QEvent starts out
    // accepted, so false can only come from b1's ignore().
    QEvent event(PingType);
    QCoreApplication::sendEvent(&Control, &event);
    EXPECT_EQ(Log, QStringList({"b1"}));
    EXPECT_FALSE(event.isAccepted());
}

TEST_F(TVxWndProcHookTest, TheControlsFiltersSeeWhatTheControlSees)
{
    // Filters installed before and after the hooks belong to the control's own handling: they
    // see every event the before-hooks let through, and none that a before-hook handled.
    const struct
    {
        const char *name;
        bool handledBefore;
        QStringList log;
    } cases[] = {
        {"let through", false, {"b1", "later", "earlier", "control", "a1"}},
        {"handled by a before-hook", true, {"b1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        THookRig t;
        TPingFilter earlier(QStringLiteral("earlier")), later(QStringLiteral("later"));
        t.Control.installEventFilter(&earlier);
        t.B1.OnPing = [&](QEvent &) { return c.handledBefore; };
        t.Hooks.RegisterWndProc(&t.Control, t.B1.Hook(), hoBeforeMsg);
        t.Hooks.RegisterWndProc(&t.Control, t.A1.Hook(), hoAfterMsg);
        // Qt calls the filter installed last first, so "later" logs ahead of "earlier". b1 must
        // still come before both, although this filter is installed after the hooks.
        t.Control.installEventFilter(&later);
        Log.clear();
        Ping(t.Control);
        EXPECT_EQ(Log, c.log);
    }
}

TEST_F(TVxWndProcHookTest, AControlWhoseDestructionHasBegunIsRefused)
{
    // Its hooks would outlive it: the notice of its end may already have gone.
    bool registered = true;
    const auto tryHook = [&](QObject *control) {
        registered = Hooks.RegisterWndProc(control, B1.Hook(), hoBeforeMsg);
    };
    // A child whose destructor runs the given code.
    struct TChild : QWidget
    {
        TChild(QWidget *parent, std::function<void()> onDestroy)
            : QWidget(parent), OnDestroy(std::move(onDestroy))
        {
        }
        // Runs while the parent's destructor is deleting its children, so the form handed to
        // tryHook is already half destroyed.
        ~TChild() override { OnDestroy(); }
        std::function<void()> OnDestroy;
    };
    // A filter that runs the given code on the widget's last event.
    struct TDestroyFilter : QObject
    {
        std::function<void(QObject *)> OnDestroy;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // QWidget's destructor sends this event near its end, after the children are gone.
            if (event->type() == QEvent::Destroy)
                OnDestroy(watched);
            return false;
        }
    };
    const struct
    {
        const char *name;
        std::function<void()> destroy; // destroys a control, trying to hook it on the way
    } cases[] = {
        {"a form, from its child's destructor",
         [&] {
             auto *form = new QWidget;
             new TChild(form, [&, form] { tryHook(form); });
             delete form;
         }},
        {"a widget, from its last event",
         [&] {
             TDestroyFilter filter;
             filter.OnDestroy = tryHook;
             auto *widget = new QWidget;
             widget->installEventFilter(&filter);
             delete widget;
         }},
        {"an object, from its destruction notice",
         [&] {
             auto *object = new TPingControl;
             // The signal comes from QObject's destructor, when the TPingControl part no longer
             // exists.
             QObject::connect(object, &QObject::destroyed, [&](QObject *gone) { tryHook(gone); });
             delete object;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as true so that a case whose callback never runs fails instead of passing
        // unnoticed.
        registered = true;
        c.destroy();
        EXPECT_FALSE(registered);
    }
    RunReleases();
}

TEST_F(TVxWndProcHookTest, AHookedEditHandlesEachKeyOnce)
{
    QLineEdit edit;
    int before = 0, after = 0;
    struct TCounter
    {
        int *Count;
        // Adds 1 for a key press and 0 for anything else, so the key releases that keyClicks sends
        // as well do not count. Returning false leaves the typing to the edit.
        bool Count1(QEvent &event)
        {
            *Count += event.type() == QEvent::KeyPress;
            return false;
        }
    } countBefore{&before}, countAfter{&after};
    Hooks.RegisterWndProc(&edit, TVxControlHook::Of<&TCounter::Count1>(&countBefore), hoBeforeMsg);
    Hooks.RegisterWndProc(&edit, TVxControlHook::Of<&TCounter::Count1>(&countAfter), hoAfterMsg);
    QTest::keyClicks(&edit, QStringLiteral("ab"));
    // If the edit's own handling ran twice per event, the text would be "aabb".
    EXPECT_EQ(edit.text(), QStringLiteral("ab"));
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 2);
}

TEST_F(TVxWndProcHookTest, RegistrationsOfNothingAreRefusedAndRepeatsAreCounted)
{
    EXPECT_FALSE(Hooks.RegisterWndProc(nullptr, B1.Hook(), hoBeforeMsg));
    EXPECT_FALSE(Hooks.RegisterWndProc(&Control, TVxControlHook(), hoBeforeMsg));
    EXPECT_FALSE(Hooks.UnRegisterWndProc(&Control, B1.Hook(), hoBeforeMsg)); // no hooks yet

    // The same callback twice: two entries, each unregistration removes one.
    Hooks.RegisterWndProc(&Control, B1.Hook(), hoBeforeMsg);
    Hooks.RegisterWndProc(&Control, B1.Hook(), hoBeforeMsg);
    Ping(Control);
    EXPECT_EQ(Log, QStringList({"b1", "b1", "control"}));
    Log.clear();
    EXPECT_TRUE(Hooks.UnRegisterWndProc(&Control, B1.Hook(), hoBeforeMsg));
    // True although nothing is removed, whereas the same kind of call on the unhooked control
    // above gave false: the result does not tell whether an entry was found.
    EXPECT_TRUE(Hooks.UnRegisterWndProc(&Control, B2.Hook(), hoBeforeMsg)); // not there: no change
    EXPECT_TRUE(Hooks.UnRegisterWndProc(&Control, B1.Hook(), hoAfterMsg));  // other chain
    Ping(Control);
    EXPECT_EQ(Log, QStringList({"b1", "control"}));
    Log.clear();
    EXPECT_TRUE(Hooks.UnRegisterWndProc(&Control, B1.Hook(), hoBeforeMsg));
    Ping(Control);
    EXPECT_EQ(Log, QStringList({"control"})); // unhooked: the control alone, once
}

TEST_F(TVxWndProcHookTest, CallbacksMayChangeTheChainsTheyRunIn)
{
    const struct
    {
        const char *name;
        std::function<void(THookRig &)> change; // run by b1
        // The calls expected from the ping during which b1 makes the change, and from the next
        // one, where b1 only logs.
        QStringList first, second;
    } cases[] = {
        {"removing the next hook skips it",
         [](THookRig &t) { t.Hooks.UnRegisterWndProc(&t.Control, t.B2.Hook(), hoBeforeMsg); },
         {"b1", "control", "a1"}, {"b1", "control", "a1"}},
        {"removing itself goes on with its successor",
         [](THookRig &t) { t.Hooks.UnRegisterWndProc(&t.Control, t.B1.Hook(), hoBeforeMsg); },
         {"b1", "b2", "control", "a1"}, {"b2", "control", "a1"}},
        {"an after-hook added before the after-chain runs is called",
         [](THookRig &t) { t.Hooks.RegisterWndProc(&t.Control, t.A2.Hook(), hoAfterMsg); },
         {"b1", "b2", "control", "a1", "a2"}, {"b1", "b2", "control", "a1", "a2"}},
        {"removing every hook unhooks, yet the control still gets this event",
         [](THookRig &t) {
             // b1 takes out itself, b2 and a1 while its own call is still running. The ping under
             // way must reach the control all the same, so the first log is b1, control.
             t.Hooks.UnRegisterWndProc(&t.Control, t.B1.Hook(), hoBeforeMsg);
             t.Hooks.UnRegisterWndProc(&t.Control, t.B2.Hook(), hoBeforeMsg);
             t.Hooks.UnRegisterWndProc(&t.Control, t.A1.Hook(), hoAfterMsg);
         },
         {"b1", "control"}, {"control"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        THookRig t;
        t.B1.OnPing = [&](QEvent &) {
            c.change(t);
            return false;
        };
        t.Hooks.RegisterWndProc(&t.Control, t.B1.Hook(), hoBeforeMsg);
        t.Hooks.RegisterWndProc(&t.Control, t.B2.Hook(), hoBeforeMsg);
        t.Hooks.RegisterWndProc(&t.Control, t.A1.Hook(), hoAfterMsg);
        Log.clear();
        Ping(t.Control);
        EXPECT_EQ(Log, c.first);
        Log.clear();
        // The second ping must show only what the change left behind. Otherwise b1 would register
        // a2 a second time in the third case, and the log would end in a1, a2, a2.
        t.B1.OnPing = nullptr;
        Ping(t.Control);
        EXPECT_EQ(Log, c.second);
    }
}

TEST_F(TVxWndProcHookTest, AHookAddedFromTheLastCallbackOfAChainRunsInTheSameDispatch)
{
    A1.OnPing = [this](QEvent &) {
        // The name is logged before OnPing runs, so the count is 1 in the first call; a later call
        // of a1 would not add a2 again.
        if (Log.count(QStringLiteral("a1")) == 1)
            Hooks.RegisterWndProc(&Control, A2.Hook(), hoAfterMsg);
        return false;
    };
    // a1 is the whole after-chain when it runs, so a2 is reached only if the dispatch looks for a
    // successor after the callback has returned.
    Hooks.RegisterWndProc(&Control, A1.Hook(), hoAfterMsg);
    Ping(Control);
    EXPECT_EQ(Log, QStringList({"control", "a1", "a2"}));
}

TEST_F(TVxWndProcHookTest, NestedEventsGetTheirOwnLevel)
{
    // b1 pings the control again from inside its callback, three levels deep; a removal at the
    // innermost level shows in the outer levels too.
    int depth = 0;
    B1.OnPing = [&](QEvent &) {
        // Depth 1 and 2 ping again and depth 3 removes b2. The innermost level then finishes with
        // control, a1, and the two outer ones follow in turn. None has reached b2 yet, so its name
        // never appears.
        if (++depth < 3)
            Ping(Control);
        else
            Hooks.UnRegisterWndProc(&Control, B2.Hook(), hoBeforeMsg);
        return false;
    };
    Hooks.RegisterWndProc(&Control, B1.Hook(), hoBeforeMsg);
    Hooks.RegisterWndProc(&Control, B2.Hook(), hoBeforeMsg);
    Hooks.RegisterWndProc(&Control, A1.Hook(), hoAfterMsg);
    Ping(Control);
    EXPECT_EQ(Log, QStringList({"b1", "b1", "b1", "control", "a1", "control", "a1", "control",
                                "a1"}));
}

TEST_F(TVxWndProcHookTest, DestroyingTheControlInACallbackEndsTheDispatch)
{
    // A callback may also go on running posted events after the control went, as a modal box
    // does: the hook set the dispatch still stands in is not freed under it.
    for (const bool modalLoop : {false, true}) {
        SCOPED_TRACE(modalLoop ? "with a modal loop" : "plain");
        Log.clear();
        auto *control = new TPingControl;
        B1.OnPing = [&](QEvent &) {
            delete control;
            // Delivers the release while b1's dispatch is still on the stack, the moment at which
            // freeing the set would pull it away from under the caller.
            if (modalLoop)
                RunReleases();
            return false;
        };
        Hooks.RegisterWndProc(control, B1.Hook(), hoBeforeMsg);
        Hooks.RegisterWndProc(control, B2.Hook(), hoBeforeMsg);
        Hooks.RegisterWndProc(control, A1.Hook(), hoAfterMsg);
        Ping(*control);
        // Neither b2, the control nor a1 may run once the control is gone.
        EXPECT_EQ(Log, QStringList({"b1"}));
        RunReleases();
        // A new control (perhaps at the same address) starts without the old hooks.
        TPingControl next;
        Log.clear();
        // b1 still holds the callback that deletes the old control, so a leftover hook would not
        // only log b1 but delete that control twice.
        Ping(next);
        EXPECT_EQ(Log, QStringList({"control"}));
    }
}

TEST_F(TVxWndProcHookTest, AWatcherThatGoesAwayTakesItsHooksAlong)
{
    auto *watcher = new TWatcher(QStringLiteral("gone"));
    Hooks.RegisterWndProc(&Control, watcher->Hook(), hoBeforeMsg);
    Hooks.RegisterWndProc(&Control, watcher->Hook(), hoAfterMsg);
    Hooks.RegisterWndProc(&Control, A1.Hook(), hoAfterMsg);
    // Nothing is unregistered by hand: the entries in both chains must go with the watcher, while
    // a1, of another watcher, stays.
    delete watcher;
    Ping(Control);
    EXPECT_EQ(Log, QStringList({"control", "a1"}));
}

TEST_F(TVxWndProcHookTest, TheControlOutlivesAFreedHookComponent)
{
    {
        // A component of its own instead of the fixture's, so that it can end before Control does.
        TVxWndProcHook hooks;
        hooks.RegisterWndProc(&Control, B1.Hook(), hoBeforeMsg);
        Ping(Control);
    }
    Ping(Control);
    EXPECT_EQ(Log, QStringList({"b1", "control", "control"}));
}

TEST_F(TVxWndProcHookTest, TheSharedInstanceHooksAndUnhooks)
{
    auto *control = new TPingControl;
    EXPECT_TRUE(HookControlWndProc(control, B1.Hook(), hoBeforeMsg));
    Ping(*control);
    EXPECT_TRUE(UnhookControlWndProc(control, B1.Hook(), hoBeforeMsg));
    Ping(*control);
    EXPECT_EQ(Log, QStringList({"b1", "control", "control"}));
    // Hooked again so that the control dies with a hook in place, which is what leaves a set to
    // release.
    HookControlWndProc(control, B1.Hook(), hoBeforeMsg);
    delete control; // the set waits for its release
    RunReleases();
}

TEST(TVxReleaser, FreesObjectsWhenItsEventArrives)
{
    // A QPointer turns null when its object is destroyed, so it shows the moment of the release
    // without touching freed memory.
    QPointer<QObject> object = new QObject;
    ReleaseObjectLater(object);
    ReleaseObjectLater(object); // already waiting: one release
    EXPECT_FALSE(object.isNull());
    RunReleases();
    EXPECT_TRUE(object.isNull());
}
