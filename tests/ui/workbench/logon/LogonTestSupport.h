#pragma once
// What the logon forms' tests share: a settings store of the test's own and the rig's logon.
#include "UiTestSupport.h"

#include "platform/UPrompter.h"
#include "platform/USettingsStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tolvane::test {

// Points the settings store at a file of the test and a scripted prompter in place.
class TLogonFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TSettingsStore::SetDefault(
            std::make_unique<TSettingsStore>(FDir.filePath(QStringLiteral("registry.ini"))));
        auto prompter = std::make_unique<TScriptedPrompter>();
        FPrompter = prompter.get();
        FPrevious = SetPrompter(std::move(prompter));
    }
    void TearDown() override
    {
        SetPrompter(std::move(FPrevious));
        TSettingsStore::SetDefault(nullptr);
    }

    QTemporaryDir FDir;
    TScriptedPrompter *FPrompter = nullptr;
    std::unique_ptr<IPrompter> FPrevious;
};

// The database rig's logon (tests/rig/postgres.sh env); none when the rig is not running.
struct TRigValues
{
    QString Database = qEnvironmentVariable("TOLVANE_RIG_DATABASE");
    QString Server = qEnvironmentVariable("TOLVANE_RIG_SERVER");
    QString User = qEnvironmentVariable("TOLVANE_RIG_USER");
    QString Password = qEnvironmentVariable("TOLVANE_RIG_PASSWORD");
    QString Port = qEnvironmentVariable("TOLVANE_RIG_PORT");
    bool Running() const
    {
        return !Database.isEmpty() && !qEnvironmentVariable("TOLVANE_CLI_LIBRARY").isEmpty();
    }
};

} // namespace tolvane::test
