/*
 * Takes the run controller through Idle, Running and Finished on plain QObjects whose "enabled"
 * property plays the part of a button. While a run goes on its guarded controls are off and its
 * stop control is on; the end of the run turns both round. Controllers also share static state,
 * since one global run excludes another and switches the globally guarded commands off. A run left
 * open would therefore be felt by the tests after it.
 */
#include "ui/workbench/run/data/URunController.h"

#include "QStringPrinter.h"
#include "platform/UException.h"

#include <QObject>
#include <QVariant>

#include <memory>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// QObject itself has no such property, so setProperty adds it dynamically. One never set reads as
// false, which is why SetUp gives each control its value.
bool Enabled(const QObject &control)
{
    return control.property("enabled").toBool();
}

// The run page's buttons and one command of the main window, all enabled as designed except
// Stop.
class RunControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (QObject *control : {&FBack, &FClose, &FSave, &FMainCommand})
            control->setProperty("enabled", true);
        FStop.setProperty("enabled", false);
        FController.AddGuarded(&FBack);
        FController.AddGuarded(&FClose);
        FController.AddGuarded(&FSave);
        FController.AddStopControl(&FStop);
        FController.OnStop = [this] { ++FStops; };
    }

    // Declared before the controller, so the controls are destroyed after it.
    QObject FBack, FClose, FSave, FStop, FMainCommand;
    TRunController FController;
    int FStops = 0;
};

TEST_F(RunControllerTest, StatesSwitchTheControls)
{
    struct TCase
    {
        const char *step;
        TRunController::TState state;
        bool guardedEnabled;
        bool stopEnabled;
        bool canClose;
    };
    // The rows build on each other with the same controller. Finished is not turned back into
    // Idle, and a new run may start from it just as well.
    const TCase cases[] = {
        {"idle", TRunController::TState::Idle, true, false, true},
        {"begin", TRunController::TState::Running, false, true, false},
        {"end", TRunController::TState::Finished, true, false, true},
        {"begin again", TRunController::TState::Running, false, true, false},
        {"end again", TRunController::TState::Finished, true, false, true},
    };
    for (const TCase &c : cases) {
        const QString step = QLatin1String(c.step);
        // The step's name picks the action: "begin" and "begin again" start a run, "end" and "end
        // again" finish it, and "idle" only looks at the initial state.
        if (step.startsWith(QLatin1String("begin")))
            EXPECT_TRUE(FController.BeginRun());
        else if (step.startsWith(QLatin1String("end")))
            FController.EndRun();
        EXPECT_EQ(FController.State(), c.state) << c.step;
        for (const QObject *control : {&FBack, &FClose, &FSave})
            EXPECT_EQ(Enabled(*control), c.guardedEnabled) << c.step;
        EXPECT_EQ(Enabled(FStop), c.stopEnabled) << c.step;
        EXPECT_EQ(FController.CanClose(), c.canClose) << c.step;
        // RunInProgress is static and speaks for all global runs; it can be compared with this
        // controller's state because no other one runs here.
        EXPECT_EQ(TRunController::RunInProgress(), !c.canClose) << c.step;
    }
}

TEST_F(RunControllerTest, StopReachesTheEngineOnlyWhileRunning)
{
    // Outside a run Stop returns false and OnStop is not called. The two calls inside the run both
    // get through, which makes the final count 2.
    EXPECT_FALSE(FController.Stop());
    EXPECT_TRUE(FController.Run([this] {
        EXPECT_TRUE(FController.Stop());
        EXPECT_TRUE(FController.Stop());
    }));
    EXPECT_FALSE(FController.Stop());
    EXPECT_EQ(FStops, 2);
}

TEST_F(RunControllerTest, NoSecondRunWhileOneGoesOn)
{
    TRunController other;
    QObject otherBack;
    otherBack.setProperty("enabled", true);
    other.AddGuarded(&otherBack);
    int inner = 0;
    EXPECT_TRUE(FController.Run([&] {
        // From the event loop the row loop serves: this page again, and another window.
        EXPECT_FALSE(FController.Run([&] { ++inner; }));
        EXPECT_FALSE(other.Run([&] { ++inner; }));
        EXPECT_EQ(FController.State(), TRunController::TState::Running);
        // A refused run leaves its controller's controls alone, and the run in progress touches
        // only its own guarded controls and the global ones.
        EXPECT_TRUE(Enabled(otherBack));
    }));
    EXPECT_EQ(inner, 0);
    // The same controller is accepted as soon as the first run is over, so the refusal leaves
    // nothing behind.
    EXPECT_TRUE(other.Run([&] { ++inner; }));
    EXPECT_EQ(inner, 1);
}

TEST_F(RunControllerTest, GlobalCommandsAreOffDuringAnyRun)
{
    TRunController::AddGlobalGuarded(&FMainCommand);
    EXPECT_TRUE(FController.Run([this] { EXPECT_FALSE(Enabled(FMainCommand)); }));
    EXPECT_TRUE(Enabled(FMainCommand));
}

// A window's run (an SQL window's statement on its own connection) holds only its own controls:
// the main window's commands stay on, no global run is in progress, and it starts only while
// no global run goes on; a second run of the same window waits for the first.
TEST_F(RunControllerTest, AWindowsRunHoldsOnlyItsOwnControls)
{
    TRunController::AddGlobalGuarded(&FMainCommand);
    TRunController window(TRunController::TScope::Window);
    QObject run;
    run.setProperty("enabled", true);
    window.AddGuarded(&run);
    ASSERT_TRUE(window.BeginRun());
    EXPECT_FALSE(Enabled(run));
    EXPECT_TRUE(Enabled(FMainCommand));
    EXPECT_FALSE(TRunController::RunInProgress());
    EXPECT_FALSE(window.BeginRun());
    // The exclusion works one way. A global run may start while the window's run is open, but the
    // window can not begin one during a global run, as the last line checks.
    EXPECT_TRUE(FController.Run([&] { EXPECT_FALSE(Enabled(FMainCommand)); }));
    window.EndRun();
    EXPECT_TRUE(Enabled(run));
    EXPECT_TRUE(Enabled(FMainCommand));

    EXPECT_TRUE(FController.Run([&] { EXPECT_FALSE(window.BeginRun()); }));
}

TEST_F(RunControllerTest, AnErrorOfTheRunEndsItAndPropagates)
{
    EXPECT_THROW(FController.Run([] { throw Exception(QStringLiteral("lost connection")); }),
                 Exception);
    // The exception passes through Run, but only after the run has been closed. If the state
    // stayed at Running, later runs would be refused and the page could not be closed.
    EXPECT_EQ(FController.State(), TRunController::TState::Finished);
    EXPECT_TRUE(Enabled(FBack));
    EXPECT_FALSE(Enabled(FStop));
    EXPECT_TRUE(FController.CanClose());
    EXPECT_FALSE(TRunController::RunInProgress());
}

TEST_F(RunControllerTest, ControlsDestroyedDuringTheRunAreSkipped)
{
    auto gone = std::make_unique<QObject>();
    FController.AddGuarded(gone.get());
    // The guarded control is deleted between the switching off and the switching on, so the end of
    // the run must not touch its old address.
    EXPECT_TRUE(FController.Run([&] { gone.reset(); }));
    EXPECT_TRUE(Enabled(FBack));
}

TEST(RunControllerLifetime, ADestroyedRunningControllerFreesTheOtherWindows)
{
    {
        // The scope ends without EndRun. The destructor has to clear the shared mark, otherwise no
        // other window could start a global run.
        TRunController controller;
        EXPECT_TRUE(controller.BeginRun());
    }
    EXPECT_FALSE(TRunController::RunInProgress());
}

} // namespace
