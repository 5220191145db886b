// The logon of a database side without a database: what the factory builds, the logon form
// through its interface, and the errors of failed logons. The logons that reach a database are
// tested on the rig (tests/rig/ULogonRigTest.cpp).
#include "core/db/logon/UDBLogon.h"

#include "ErrorMessage.h"
#include "core/base/URttiUtil.h"
#include "core/db/logon/UDB2DBLogonOption.h"
#include "core/db/logon/UDBLogonForm.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/logon/USSHConnection.h"
#include "data/access/universal/UUniConnection.h"
#include "platform/UFileIO.h"
#include "platform/UPrompter.h"
#include "platform/UStringList.h"

#include <QStringPrinter.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolvane;
using tolvane::test::MessageOf;

namespace {

// Stands in for the workbench's DB2 logon dialog: keeps what it was handed and, when shown,
// "connects" by applying its option to the connection.
class TFakeLogonForm : public QObject, public IDBLogonForm
{
public:
    explicit TFakeLogonForm(QObject *owner) : QObject(owner) { Last = this; }
    ~TFakeLogonForm() override { Last = nullptr; }
    void SetConnection(TUniConnection *connection) override { Connection = connection; }
    void SetSSHConnection(TSSHConnection *tunnel) override { Tunnel = tunnel; }
    void SetDBLogonOption(TDBLogonOption *option) override { Option = option; }
    void SetFormUseMode(TFormUseMode mode) override { Mode = mode; }
    int ShowModal() override
    {
        ++Shown;
        return mrCancel;
    }

    static inline TFakeLogonForm *Last = nullptr;
    TUniConnection *Connection = nullptr;
    TSSHConnection *Tunnel = nullptr;
    TDBLogonOption *Option = nullptr;
    TFormUseMode Mode = fumConfig;
    int Shown = 0;
};

// Answers every message and keeps its text.
class TRecordingPrompter : public IPrompter
{
public:
    int MessageDlg(const QString &text, TMsgDlgType, TMsgDlgButtons) override
    {
        Messages << text;
        return mrOk;
    }
    int ShowModal(QDialog &) override { return mrCancel; }
    QStringList Messages;
};

// Points the CLI library setting at a library that does not exist.
class TMissingCliLibrary
{
public:
    TMissingCliLibrary() : FPrevious(qgetenv("TOLVANE_CLI_LIBRARY"))
    {
        qputenv("TOLVANE_CLI_LIBRARY", "/nonexistent/libtolvane-cli.so");
    }
    ~TMissingCliLibrary() { qputenv("TOLVANE_CLI_LIBRARY", FPrevious); }

private:
    QByteArray FPrevious;
};

// The kind's classes are known before any logon is made, as the program makes them known at
// start-up.
class TDBLogonTest : public ::testing::Test
{
protected:
    void SetUp() override { TDBObjectFactory::KeepDB2Classes(); }
};

} // namespace

TEST_F(TDBLogonTest, FactoryOwnsTheLogonOfItsKind)
{
    TDBObjectFactory factory(QStringLiteral("DB2"));
    TDBLogon &logon = factory.GetLogon();
    EXPECT_EQ(&factory.GetConnection(), &logon.GetConnection());
    EXPECT_EQ(logon.GetConnection().ProviderName(), QStringLiteral("DB2"));
    EXPECT_FALSE(logon.GetConnection().LoginPrompt);
    EXPECT_NE(dynamic_cast<TDB2DBLogonOption *>(&logon.GetLogonOption()), nullptr);
    EXPECT_FALSE(logon.IsConnected());
    EXPECT_FALSE(logon.GetSSHConnection().IsForwarding());

    EXPECT_EQ(MessageOf([] { TDBObjectFactory::CreateLogonOption(QStringLiteral("Informix")); }),
              QStringLiteral("Can not find class type: UInformixDBLogonOption."
                             "TInformixDBLogonOption"));
    EXPECT_EQ(MessageOf([] { TDBObjectFactory::CreateLogonForm(QStringLiteral("Informix")); }),
              QStringLiteral("Can not find class type: UInformixLogonForm.TInformixLogonForm"));
}

TEST_F(TDBLogonTest, LogonFormIsMadeOnceAndShownForEachFormLogon)
{
    TRttiUtil::KeepComponentClass(QStringLiteral("UDB2LogonForm.TDB2LogonForm"),
                                  [](QObject *owner) { return new TFakeLogonForm(owner); });
    TRttiUtil::KeepClass<QObject>(QStringLiteral("UPlainLogonForm.TPlainLogonForm"));
    EXPECT_TRUE(MessageOf([] { TDBObjectFactory::CreateLogonForm(QStringLiteral("Plain")); })
                    .startsWith(QStringLiteral("Cast Error: ")));

    {
        TDBLogon logon(QStringLiteral("DB2"));
        EXPECT_EQ(TFakeLogonForm::Last, nullptr); // none until a form logon
        EXPECT_FALSE(logon.LogonByForm());
        TFakeLogonForm *form = TFakeLogonForm::Last;
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Connection, &logon.GetConnection());
        EXPECT_EQ(form->Tunnel, &logon.GetSSHConnection());
        EXPECT_EQ(form->Option, &logon.GetLogonOption());
        EXPECT_EQ(form->Mode, fumSingleLogon);
        logon.LogonByForm();
        EXPECT_EQ(TFakeLogonForm::Last, form);
        EXPECT_EQ(form->Shown, 2);
    }
    EXPECT_EQ(TFakeLogonForm::Last, nullptr); // freed with the logon
}

TEST_F(TDBLogonTest, FailedLogonsSayWhichDatabaseAndWhy)
{
    TMissingCliLibrary library;
    QTemporaryDir dir;
    const QString session = dir.filePath(QStringLiteral("orders.xif"));
    TDBLogon logon(QStringLiteral("DB2"));

    TStringList params;
    params.SetText(QStringLiteral("db2_server=SAMPLE\ndb2_username=u\ndb2_password=secret"));
    const QString byCmd = MessageOf([&] { logon.LogonByCommandLine(params); });
    EXPECT_TRUE(byCmd.startsWith(QStringLiteral("Can not via cmd login database SAMPLE. "
                                                "Cannot load client library: ")))
        << byCmd.toStdString();
    EXPECT_FALSE(byCmd.contains(QStringLiteral("secret")));

    WriteFileAtomic(session, "[TargetDB]\nDatabase=SAMPLE\nUsername=u\n");
    const QString byIni = MessageOf([&] { logon.LogonByIni(session, QStringLiteral("TargetDB")); });
    EXPECT_TRUE(byIni.startsWith(QStringLiteral("Can not via ini login database SAMPLE. "
                                                "Cannot load client library: ")))
        << byIni.toStdString();

    // Port 1 of the loopback address takes no SSH connection.
    WriteFileAtomic(session, "[TargetDB]\nDatabase=SAMPLE\nUseSSH=1\nSSHHost=127.0.0.1\n"
                             "SSHPort=1\nSSHUserName=u\n");
    const QString bySSH = MessageOf([&] { logon.LogonByIni(session, QStringLiteral("TargetDB")); });
    EXPECT_TRUE(bySSH.startsWith(QStringLiteral("Can not via ini login database SAMPLE. "
                                                "At SSH connect: ")))
        << bySSH.toStdString();
    // The section names no database port: the tunnel was to forward to DB2's default one.
    EXPECT_EQ(logon.GetSSHConnection().DestinationPort, 50000);
    EXPECT_FALSE(logon.IsConnected());
}

TEST_F(TDBLogonTest, EnsureConnectedShowsAFailedReconnectAndNeverRaises)
{
    TMissingCliLibrary library;
    auto prompter = std::make_unique<TRecordingPrompter>();
    TRecordingPrompter &messages = *prompter;
    auto previous = SetPrompter(std::move(prompter));
    TDBLogon logon(QStringLiteral("DB2"));
    EXPECT_FALSE(logon.EnsureConnected());
    ASSERT_EQ(messages.Messages.size(), 1);
    EXPECT_TRUE(messages.Messages[0].startsWith(QStringLiteral("Cannot load client library: ")));
    SetPrompter(std::move(previous));
}
