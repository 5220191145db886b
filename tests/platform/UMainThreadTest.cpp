#include "platform/UMainThread.h"

#include "platform/UFormatSettings.h"
#include "platform/USettingsStore.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <thread>

using namespace tolvane;

namespace {

bool OnAnotherThread(const std::function<bool()> &check)
{
    bool result = false;
    std::thread([&] { result = check(); }).join();
    return result;
}

// Makes an application object on this thread and answers what check answers meanwhile.
bool WithApplication(const std::function<bool()> &check)
{
    int argc = 1;
    char name[] = "test";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    return check();
}

} // namespace

TEST(MainThread, IsTheApplicationObjectsThread)
{
    // Without an application object nothing tells which thread is the main one.
    EXPECT_TRUE(IsMainThread());
    EXPECT_TRUE(OnAnotherThread(IsMainThread));
    // With one, in a child process: an application object made and freed here would leave Qt's
    // per-thread state behind for the tests after it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(WithApplication([] {
                    return IsMainThread() && !OnAnotherThread(IsMainThread);
                }) ? 0 : 1),
                testing::ExitedWithCode(0), "");
}

#ifndef QT_NO_DEBUG
namespace {

// Runs action on a thread other than the application object's.
void WithApplicationOnAnotherThread(const std::function<void()> &action)
{
    WithApplication([&] {
        std::thread(action).join();
        return true;
    });
}

} // namespace

// The process-wide state that has no lock says so and asserts it: a change from another thread
// stops the program instead of racing with the threads that read it.
TEST(MainThreadDeathTest, UnlockedProcessWideStateIsChangedOnTheMainThreadOnly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct { const char *name; std::function<void()> change; } cases[] = {
        {"format settings",
         [] { const TFormatSettingsOverride locale(TFormatSettings::FromLocaleName("de_DE")); }},
        {"settings store", [] { TSettingsStore::SetDefault(nullptr); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.change(); // on the main thread
        EXPECT_DEATH(WithApplicationOnAnotherThread(c.change), "outside the main thread");
    }
}
#endif
