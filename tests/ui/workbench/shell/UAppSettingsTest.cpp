/*
 * Checks that the launch flag is kept in the settings store in the opposite sense, as a boolean
 * string. TAppSettings is used through static calls, so the tests share its state: each puts a
 * TPrivateStore in place first and calls LoadSettings before it reads the flag back.
 */
#include "ui/workbench/shell/UAppSettings.h"

#include "platform/USettingsStore.h"
#include "tests/ui/workbench/shell/ShellTestSupport.h"

#include <gtest/gtest.h>

using namespace tolvane;

TEST(AppSettings, ShowLaunchIsTheNegationOfTheStoredBoolean)
{
    const struct
    {
        const char *stored; // nullptr: no value
        bool showLaunch;
    } cases[] = {{nullptr, true}, {"", true},      {"-1", false}, {"0", true},
                 {"1", false},    {"True", false}, {"false", true}, {"yes", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        test::TPrivateStore store;
        // A null entry writes nothing, so the load meets a missing value, while the empty string
        // is really written.
        if (c.stored)
            RegWriteString(TAppSettings::Key(), TAppSettings::NotShowLaunch(), QString::fromUtf8(c.stored));
        TAppSettings::LoadSettings();
        EXPECT_EQ(TAppSettings::ShowLaunch(), c.showLaunch);
        // Reading leaves the value in the store, empty when it was missing.
        EXPECT_TRUE(TSettingsStore::Default().ValueExists(TAppSettings::Key(), TAppSettings::NotShowLaunch()));
    }
}

TEST(AppSettings, SavingWritesTheNumericBooleanThatTheNextRunReads)
{
    test::TPrivateStore store;
    for (const bool show : {false, true}) {
        TAppSettings::SetShowLaunch(show);
        TAppSettings::SaveSettings();
        EXPECT_EQ(RegReadString(TAppSettings::Key(), TAppSettings::NotShowLaunch()),
                  show ? QStringLiteral("0") : QStringLiteral("-1"));
        // Memory now holds the opposite, so only a load that reads the stored text can pass: for
        // show = false the store has -1 and memory says true.
        TAppSettings::SetShowLaunch(!show);
        TAppSettings::LoadSettings();
        EXPECT_EQ(TAppSettings::ShowLaunch(), show);
    }
}
