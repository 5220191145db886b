/*
 * Exercises the page controllers, their views and the checked cast on plain objects, with no real
 * window. The tracing controllers of a test append "name.step" to one shared list, so the order in
 * which a tree is walked reads as a single joined string. A node can be told to refuse, fail or
 * cancel, and the tests then look at the result or exception that reaches the caller and at what
 * the global logger received. View events are fired by hand, and a controller that needs a view
 * gets it through Init, which must come before View() is used.
 */
#include "ui/workbench/pages/data/UDataConvertController.h"
#include "ui/workbench/pages/data/UDataConvertView.h"
#include "ui/workbench/pages/data/UPartUIPackage.h"

#include "ScriptedPrompter.h"
#include "core/base/ULog.h"
#include "core/base/URttiUtil.h"
#include "core/model/UDataConvertModel.h"
#include "platform/UException.h"

#include <QObject>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// A model that counts its rebuilds.
class TCountingModel : public TDataConvertModel
{
public:
    void SaveToFile(TIniFile &, const QString &) override {}
    void LoadFromFile(const TMyIniFile &, const QString &) override {}
    // Answers true for whatever model it is compared with; the tests look only at the count of
    // refreshes.
    bool SameAs(const TDataConvertModel &) const override { return true; }
    void Refresh() override { ++Refreshes; }
    int Refreshes = 0;
};

// A controller that records its steps in a shared trace and can be told to fail.
class TTracingController : public TDataConvertController
{
public:
    // The trace is kept by reference, so the list must be declared before the controllers that
    // write to it and outlive them.
    TTracingController(QString name, QStringList &trace) : FName(std::move(name)), FTrace(trace) {}
    // Children are locals of the test, so the tree gets a bare address and must not delete them.
    void Add(TTracingController &sub) { AddSubController(&sub); }
    void LoadSessionOptions() override
    {
        // The step is recorded before the possible throw, so a node that fails still shows in the
        // trace.
        FTrace << FName + QStringLiteral(".load");
        RaiseIfAsked();
    }
    void SaveSessionOptions() override
    {
        FTrace << FName + QStringLiteral(".save");
        RaiseIfAsked();
    }
    // A refusal is a return value here, not an exception, so Fail and Cancel have no effect on
    // this step.
    bool Validate() override
    {
        FTrace << FName + QStringLiteral(".validate");
        return Valid;
    }
    // Passes the parent's own package on to its direct children. A controller with children has to
    // override this, since the inherited method raises an exception, as
    // SubControllersNeedTheirOwnInit shows.
    void InitUIForSubControllers() override
    {
        for (TDataConvertController *sub : SubControllers())
            sub->Init(UIPackage());
    }
    bool Fail = false;
    // The user cancels the work (a long read) instead.
    bool Cancel = false;
    bool Valid = true;

private:
    // Cancel is looked at first, so a node with both flags set raises EAbort and not the plain
    // exception.
    void RaiseIfAsked() const
    {
        if (Cancel)
            throw EAbort();
        if (Fail)
            throw Exception(QStringLiteral("bad value"));
    }

    QString FName;
    QStringList &FTrace;
};

// Listens to the process-wide logger for as long as the object lives. The destructor must take the
// appender off again, or the logger would go on writing to a member that is gone.
class TCapturedGlobalLog
{
public:
    TCapturedGlobalLog() { TLog::GetGlobalLogger().AddAppender(&FAppender); }
    ~TCapturedGlobalLog() { TLog::GetGlobalLogger().RemoveAppender(&FAppender); }
    QStringList Lines() const
    {
        QStringList lines;
        // Drops the first tab-separated field of a line and keeps the rest, tabs included:
        // "x\t[error]\tClass: A" gives "[error]\tClass: A". The expected lines can therefore be
        // written without that leading field.
        for (const QString &line : FAppender.GetText().split(u'\n', Qt::SkipEmptyParts))
            lines << line.section(u'\t', 1);
        return lines;
    }

private:
    TMemoryLogAppender FAppender;
};

} // namespace

TEST(TDataConvertView, DisabledEventsAreSilentAndTheFirstSavedHandlerComesBack)
{
    QObject edit;
    edit.setObjectName(QStringLiteral("edtDataFile"));
    TDataConvertView view;
    int calls = 0;
    view.SetEvent(&edit, QStringLiteral("OnChange"), [&](QObject *sender) {
        EXPECT_EQ(sender, &edit);
        ++calls;
    });
    view.RegisterEvent(&edit, QStringLiteral("OnChange"));

    view.DisableEvents();
    view.DisableEvents(); // saves the detached handler too; the first one saved wins
    EXPECT_TRUE(view.EventsDisabled());
    view.FireEvent(&edit, QStringLiteral("OnChange"));
    EXPECT_EQ(calls, 0);

    // One enable undoes both disables: the view keeps no nesting count.
    view.EnableEvents();
    EXPECT_FALSE(view.EventsDisabled());
    // Had the second DisableEvents overwritten the saved handler with the detached one, nothing
    // would fire here and calls would stay 0.
    view.FireEvent(&edit, QStringLiteral("OnChange"));
    EXPECT_EQ(calls, 1);
}

TEST(TDataConvertView, DoChangeFiresEvenWhileEventsAreDisabled)
{
    TDataConvertView view;
    int changes = 0;
    // OnChange is a member of the view and not an event set for some object, so DisableEvents does
    // not hold it back.
    view.OnChange = [&](QObject *) { ++changes; };
    view.DisableEvents();
    view.DoChange(nullptr);
    EXPECT_EQ(changes, 1);
}

TEST(TDataConvertView, AProblemIsShownAndItsControlFocused)
{
    test::TScriptedPrompterScope prompter;
    QObject edit;
    QObject *focused = nullptr;
    // The focuser is shared by the whole process. The previous one is put back before the test
    // ends, because this lambda refers to a local variable.
    const TControlFocuser previous = SetControlFocuser([&](QObject *control) { focused = control; });
    TDataConvertView::ShowProblem(&edit, QStringLiteral("Please select data file."));
    SetControlFocuser(previous);
    EXPECT_EQ(prompter->Messages, QStringList{QStringLiteral("Please select data file.")});
    EXPECT_EQ(focused, &edit);
}

TEST(TDataConvertController, NotifyChangeRefreshesTheModelOnlyWithAListener)
{
    QStringList trace;
    TCountingModel model;
    TTracingController controller(QStringLiteral("c"), trace);
    controller.SetModel(&model);

    // Nobody listens yet, so the call leaves the model alone; once OnChange is set, one call gives
    // one refresh and one notification.
    controller.NotifyChange(nullptr);
    EXPECT_EQ(model.Refreshes, 0);

    int heard = 0;
    controller.OnChange = [&](QObject *) { ++heard; };
    controller.NotifyChange(nullptr);
    EXPECT_EQ(model.Refreshes, 1);
    EXPECT_EQ(heard, 1);
}

TEST(TDataConvertController, LoadWalksParentsFirstAndSaveChildrenFirst)
{
    QStringList trace;
    // The tree is root with the children a and b, and a1 below a. Both walks take siblings in the
    // order they were added; they differ only in whether a parent comes before or after its
    // children.
    TTracingController root(QStringLiteral("root"), trace), a(QStringLiteral("a"), trace),
        b(QStringLiteral("b"), trace), a1(QStringLiteral("a1"), trace);
    root.Add(a);
    root.Add(b);
    a.Add(a1);

    root.LoadAllSessionOptions();
    EXPECT_EQ(trace.join(u' '), QStringLiteral("root.load a.load a1.load b.load"));
    trace.clear();
    root.SaveAllSessionOptions();
    EXPECT_EQ(trace.join(u' '), QStringLiteral("a1.save a.save b.save root.save"));
}

// A cancel is no failure: it leaves the walk as it is, logged nowhere, so that the session's
// open ends quietly instead of saying the session could not be loaded.
TEST(TDataConvertController, AFailureDeepInTheTreeLogsALinePerLevelAndACancelGoesOnAsItIs)
{
    // The walk belongs to the base class, yet the log line names the class of the actual object
    // and the step that was running.
    const QString load = QStringLiteral("[error]\tClass: TTracingController.LoadSessionOptions, ");
    const QString save = QStringLiteral("[error]\tClass: TTracingController.SaveSessionOptions, ");
    const QString cantLoad = QStringLiteral("Can not load session");
    const QString cantSave = QStringLiteral("Can not save session");
    const struct
    {
        // A pointer to member lets one table drive both the load walk and the save walk.
        void (TDataConvertController::*walk)();
        bool cancel;
        QString raised;
        // Three levels give three lines. The leaf logs the "bad value" it raised; from there on
        // the exception carries the general text, which the middle node and the root each log as
        // it passes.
        QStringList log;
    } cases[] = {
        {&TDataConvertController::LoadAllSessionOptions, false, cantLoad,
         {load + QStringLiteral("bad value"), load + cantLoad, load + cantLoad}},
        {&TDataConvertController::SaveAllSessionOptions, false, cantSave,
         {save + QStringLiteral("bad value"), save + cantSave, save + cantSave}},
        {&TDataConvertController::LoadAllSessionOptions, true, EAbort().Message(), {}},
        {&TDataConvertController::SaveAllSessionOptions, true, EAbort().Message(), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.raised.toStdString());
        QStringList trace;
        TTracingController root(QStringLiteral("root"), trace), middle(QStringLiteral("m"), trace),
            leaf(QStringLiteral("leaf"), trace);
        root.Add(middle);
        middle.Add(leaf);
        // Either way the leaf throws, so FAIL below is reached only if the walk swallows the
        // exception.
        leaf.Fail = !c.cancel;
        leaf.Cancel = c.cancel;

        // Made anew for each case, so lines of an earlier case can not be counted in a later one.
        TCapturedGlobalLog log;
        try {
            (root.*c.walk)();
            FAIL() << "no exception";
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(), c.raised);
            // The text alone would not prove that a cancel stayed a cancel; the type must survive
            // too, for callers that tell EAbort from other exceptions.
            EXPECT_EQ(dynamic_cast<const EAbort *>(&error) != nullptr, c.cancel);
        }
        EXPECT_EQ(log.Lines(), c.log);
    }
}

TEST(TDataConvertController, ValidateAllStopsAtTheFirstFailure)
{
    QStringList trace;
    TTracingController root(QStringLiteral("root"), trace), a(QStringLiteral("a"), trace),
        b(QStringLiteral("b"), trace);
    root.Add(a);
    root.Add(b);
    a.Valid = false;
    EXPECT_FALSE(root.ValidateAll());
    // The parent is asked first and passes, a refuses, and so b is never asked.
    EXPECT_EQ(trace.join(u' '), QStringLiteral("root.validate a.validate"));
}

TEST(TDataConvertController, SubControllersNeedTheirOwnInit)
{
    class TLazyParent : public TDataConvertController
    {
    public:
        explicit TLazyParent(TDataConvertController &sub) { AddSubController(&sub); }
    };
    TDataConvertController sub;
    TLazyParent parent(sub);
    TPartUIPackage package;
    try {
        parent.Init(&package);
        FAIL() << "no exception";
    } catch (const Exception &error) {
        // The message takes the name of the actual class, without the function it is declared in.
        EXPECT_EQ(error.Message(),
                  QStringLiteral("Should inherited InitUIForSubControllers for TLazyParent"));
    }
}

TEST(TDataConvertController, AViewChangeSavesThenNotifies)
{
    class TViewController : public TTracingController
    {
    public:
        using TTracingController::TTracingController;
        // Reached through Init, which is why View() is set after that call. The unique_ptr hands
        // the view over to the controller.
        void CreateView() override { SetView(std::make_unique<TDataConvertView>()); }
    };
    QStringList trace;
    TViewController controller(QStringLiteral("c"), trace);
    controller.OnChange = [&](QObject *) { trace << QStringLiteral("heard"); };
    TPartUIPackage package;
    controller.Init(&package);
    ASSERT_NE(controller.View(), nullptr);
    // The change made in the view reaches the controller, which saves its options before it tells
    // its listener. No model is set here, so the notification has to work without one.
    controller.View()->DoChange(nullptr);
    EXPECT_EQ(trace.join(u' '), QStringLiteral("c.save heard"));
}

TEST(TRttiUtil, ACastNamesTheDeclaredTheExpectedAndTheRealType)
{
    class TDestTableUIPackage : public TPartUIPackage
    {
    };
    TPartUIPackage bare;
    TPartUIPackage *declared = &bare;
    try {
        TRttiUtil::Cast<TDestTableUIPackage>(declared);
        FAIL() << "no exception";
    } catch (const Exception &error) {
        // The three names are the pointer's static type, the type asked for and the object's
        // dynamic type. The first and the last are the same here because the object really is a
        // plain package.
        EXPECT_EQ(error.Message(), QStringLiteral("Cast Error: TPartUIPackage to "
                                                  "TDestTableUIPackage, Real type: TPartUIPackage"));
    }
}
