#pragma once
// What the logon forms' tests share: a settings store of the test's own and the rig's logon.
#include "UiTestSupport.h"

#include "core/db/logon/UDB2DBLogonOption.h"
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
    // The name under which a logon to the rig is remembered.
    QString LogonName() const { return User + u'@' + Server + u':' + Port + u':' + Database; }
    // A logon to the rig with the given password through the SSH rig's tunnel (tests/rig/sshd.sh
    // env), both passwords saved.
    TDB2DBLogonOption ThroughSSH(const QString &password) const
    {
        TDB2DBLogonOption logon;
        logon.Username = User;
        logon.Password = password;
        logon.SavePassword = true;
        logon.Database = Database;
        logon.Protocol = QStringLiteral("TCPIP");
        logon.Hostname = Server;
        logon.Port = Port;
        logon.UseUnicode = QStringLiteral("True");
        logon.UseSSH = true;
        logon.SSHOption.SSHHost = QStringLiteral("127.0.0.1");
        logon.SSHOption.SSHPort = qEnvironmentVariable("TOLVANE_SSH_RIG_PORT").toInt();
        logon.SSHOption.SSHUserName = qEnvironmentVariable("TOLVANE_SSH_RIG_USER");
        logon.SSHOption.SSHPassword = qEnvironmentVariable("TOLVANE_SSH_RIG_PASSWORD");
        logon.SSHOption.SSHSavePassword = true;
        return logon;
    }
};

} // namespace tolvane::test
