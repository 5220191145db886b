// The DB2 logon dialog offscreen: opened by the engine's logon through its name, connecting
// to the database rig directly and through the SSH rig, a refused password, the protocol, help
// and the CLI driver dialog, and a smoke test at scale 1 and 2 of both dialogs.
#include "LogonTestSupport.h"

#include "CliTestSupport.h"

#include "../../widgets/WidgetTestSupport.h"

#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/logon/UDB2DBLogonOption.h"
#include "core/db/logon/UDBLogon.h"
#include "core/db/logon/USSHConnection.h"
#include "data/access/universal/UUniConnection.h"
#include "platform/UGuard.h"
#include "ssh/ShCLRSocket.h"
#include "ssh/ShSSHSocket.h"
#include "tests/ui/workbench/shell/LinkLookCheck.h"
#include "ui/workbench/logon/UConfigCliDlg.h"
#include "ui/workbench/logon/UDB2LogonController.h"
#include "ui/workbench/logon/UDB2LogonForm.h"
#include "ui/widgets/UVxRadioGroup.h"
#include "ui/widgets/VxEdit.h"
#include "ui/widgets/VxFileDirEdit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>

using namespace tolvane;
using namespace tolvane::test;

namespace {

class TDB2LogonFormTest : public TLogonFixture
{
protected:
    void SetUp() override
    {
        TLogonFixture::SetUp();
        TDBObjectFactory::KeepDB2Classes();
        TDB2LogonForm::KeepClass();
        FPreviousHandler = SetExceptionHandler(
            [this](const std::exception &error) { FErrors.append(ErrorMessage(error)); });
    }
    void TearDown() override
    {
        SetExceptionHandler(FPreviousHandler);
        TLogonFixture::TearDown();
    }

    template <class T> static T *Control(QWidget &form, const char *name)
    {
        T *control = form.findChild<T *>(QLatin1String(name));
        EXPECT_TRUE(control) << name;
        return control;
    }

    static void Type(QWidget &form, const char *name, const QString &text)
    {
        QWidget *edit = Control<QWidget>(form, name);
        if (auto *combo = qobject_cast<QComboBox *>(edit))
            edit = combo->lineEdit();
        auto *line = qobject_cast<QLineEdit *>(edit);
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        QTest::keyClicks(line, text);
    }

    // Types the rig's logon into the form.
    void EnterRigLogon(QWidget &form, const QString &password)
    {
        Type(form, "edtServer", FRig.Database);
        Type(form, "edtHostname", FRig.Server);
        Type(form, "edtPort", FRig.Port);
        Type(form, "edtUsername", FRig.User);
        Type(form, "edtPassword", password);
    }

    QString RigLogonName() const { return FRig.LogonName(); }

    // Remembers the rig's logon through the SSH rig under RigLogonName(): the form has no SSH
    // fields, the tunnel comes with a remembered logon. Host keys are kept in a data folder of
    // the test's own, where the rig's key is new; its question is answered OK. Answers the
    // data folder to put back.
    QByteArray RememberSSHLogon(const QString &password)
    {
        FRig.ThroughSSH(password).SaveToRegistry(RigLogonName());
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", FDir.filePath(QStringLiteral("data")).toUtf8());
        FPrompter->Answers = {mrOk};
        return dataHome;
    }

    TRigValues FRig;
    QStringList FErrors;
    TExceptionHandler FPreviousHandler;
};

} // namespace

TEST_F(TDB2LogonFormTest, TheEngineOpensTheFormByNameAndLogsOn)
{
    TDBLogon logon(QStringLiteral("DB2"));
    int shown = 0;
    FPrompter->OnShowModal = [&](QDialog &dialog) {
        ++shown;
        auto *form = dynamic_cast<TDB2LogonForm *>(&dialog);
        EXPECT_TRUE(form);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Logon - Tolvane2"));
        EXPECT_EQ(Control<QLabel>(dialog, "lblConnect")->text(), QStringLiteral("Not Connected."));
        EXPECT_EQ(Control<QComboBox>(dialog, "edtServer")->currentText(), QStringLiteral("sample"));
        if (!FRig.Running())
            return mrCancel;
        dialog.show();
        EnterRigLogon(dialog, FRig.Password);
        QTest::mouseClick(Control<QPushButton>(dialog, "btnConnect"), Qt::LeftButton);
        EXPECT_EQ(Control<QLabel>(dialog, "lblConnect")->text(), QStringLiteral("Connected."));
        EXPECT_EQ(Control<QLabel>(dialog, "lblConnect")->palette().color(QPalette::WindowText),
                  QColor(0, 0x80, 0));
        return dialog.result();
    };
    EXPECT_EQ(logon.LogonByForm(), FRig.Running());
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(u'\n').toStdString();
    if (!FRig.Running())
        GTEST_SKIP() << "the database rig is not running (tests/rig/postgres.sh)";
    // Remembered under its connection name as the last logon.
    TDB2DBLogonOption stored;
    EXPECT_EQ(stored.GetSavedLogonNames(), QStringList{RigLogonName()});
    EXPECT_EQ(stored.GetLastServer(QString()), RigLogonName());
    EXPECT_EQ(logon.GetConnectionName(), RigLogonName());
    logon.Logoff();
}

// Blanks at a password's edges belong to it: typed into the form they reach the driver whole,
// and the logon goes through (on the recording fake library, which takes any password).
TEST_F(TDB2LogonFormTest, APasswordWithEdgeBlanksLogsOnWhole)
{
    TFakeCli fake;
    TDBLogon logon(QStringLiteral("DB2"));
    FPrompter->OnShowModal = [&](QDialog &dialog) {
        dialog.show();
        Type(dialog, "edtServer", QStringLiteral("SAMPLE"));
        Type(dialog, "edtHostname", QStringLiteral("dbhost"));
        Type(dialog, "edtPort", QStringLiteral("50000"));
        Type(dialog, "edtUsername", QStringLiteral("db2inst1"));
        Type(dialog, "edtPassword", QStringLiteral("  pass word "));
        QTest::mouseClick(Control<QPushButton>(dialog, "btnConnect"), Qt::LeftButton);
        EXPECT_EQ(Control<QLabel>(dialog, "lblConnect")->text(), QStringLiteral("Connected."));
        return dialog.result();
    };
    EXPECT_TRUE(logon.LogonByForm());
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(u'\n').toStdString();
    const QStringList connects = fake.Calls(QStringLiteral("SQLDriverConnectW"));
    ASSERT_FALSE(connects.isEmpty());
    EXPECT_TRUE(connects.last().contains(QStringLiteral("pwd={  pass word }")))
        << connects.last().toStdString();
    logon.Logoff();
}

// The port the field shows is the port the logon takes: an emptied field shows 0 once it is
// left, and 0 connects to the driver's default port. A field still empty while it is being
// edited is refused.
TEST_F(TDB2LogonFormTest, TheShownPortIsThePortConnected)
{
    const struct
    {
        const char *Way;
        const char *Typed;
        bool Leave;
        const char *Shown;
        QStringList Messages;
        const char *Connected; // the port the driver is given, or none when nothing connects
        const char *Error;     // raised by the logon, when it refuses the port
    } cases[] = {
        {"being edited", "", false, "", {QStringLiteral("Please input Port.")}, nullptr, nullptr},
        {"left", "", true, "0", {}, ";port=50000", nullptr},
        {"typed", "50001", true, "50001", {}, ";port=50001", nullptr},
        // A number no port can be, or a text that is no number, is refused where the logon
        // reads it, never taken as 0.
        {"beyond any port", "99999999999", true, "99999999999", {}, nullptr,
         "'99999999999' is not a valid integer value"},
        {"beyond any number", "99999999999999999999", false, "99999999999999999999", {}, nullptr,
         "'99999999999999999999' is not a valid integer value"},
        {"beyond any number, left", "99999999999999999999", true, "0", {}, nullptr,
         "'99999999999999999999' is not a valid integer value"},
        {"a lone sign", "-", false, "-", {}, nullptr, "'-' is not a valid integer value"},
        {"a lone sign, left", "-", true, "0", {}, nullptr, "'-' is not a valid integer value"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Way);
        TFakeCli fake;
        TDBLogon logon(QStringLiteral("DB2"));
        FPrompter->Messages.clear();
        FPrompter->OnShowModal = [&](QDialog &dialog) {
            dialog.show();
            QApplication::setActiveWindow(&dialog);
            Type(dialog, "edtServer", QStringLiteral("SAMPLE"));
            Type(dialog, "edtHostname", QStringLiteral("dbhost"));
            Type(dialog, "edtUsername", QStringLiteral("db2inst1"));
            Type(dialog, "edtPassword", QStringLiteral("pw"));
            auto *port = Control<QLineEdit>(dialog, "edtPort");
            port->setFocus();
            Type(dialog, "edtPort", QString::fromLatin1(c.Typed));
            if (c.Leave) {
                QTest::keyClick(port, Qt::Key_Tab);
                EXPECT_EQ(port->text(), QLatin1String(c.Shown));
                QTest::mouseClick(Control<QPushButton>(dialog, "btnConnect"), Qt::LeftButton);
            } else {
                // Return presses the default button, Connect, with the focus in the field.
                QTest::keyClick(port, Qt::Key_Return);
                EXPECT_EQ(QApplication::focusWidget(), port);
            }
            EXPECT_EQ(port->text(), QLatin1String(c.Shown));
            return dialog.result();
        };
        const bool connected = logon.LogonByForm();
        EXPECT_EQ(connected, c.Connected != nullptr);
        EXPECT_EQ(FErrors, c.Error ? QStringList{QString::fromLatin1(c.Error)} : QStringList());
        FErrors.clear();
        EXPECT_EQ(FPrompter->Messages, c.Messages);
        const QStringList connects = fake.Calls(QStringLiteral("SQLDriverConnectW"));
        if (c.Connected) {
            ASSERT_FALSE(connects.isEmpty());
            EXPECT_TRUE(connects.last().contains(QLatin1String(c.Connected))) << connects.last().toStdString();
        } else {
            EXPECT_TRUE(connects.isEmpty()) << connects.join(u'\n').toStdString();
        }
        logon.Logoff();
    }
}

// A password the settings store cannot keep (a character above U+00FF) never fails a logon
// that succeeded: without Save Password the logon is remembered without it; with Save Password
// the user is told that the logon cannot be remembered.
TEST_F(TDB2LogonFormTest, APasswordThatCannotBeStoredStillLogsOn)
{
    const QString logonName = QStringLiteral("db2inst1@dbhost:50000:SAMPLE");
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save);
        TFakeCli fake;
        TDBLogon logon(QStringLiteral("DB2"));
        FPrompter->Messages.clear();
        FPrompter->OnShowModal = [&](QDialog &dialog) {
            dialog.show();
            Type(dialog, "edtServer", QStringLiteral("SAMPLE"));
            Type(dialog, "edtHostname", QStringLiteral("dbhost"));
            Type(dialog, "edtPort", QStringLiteral("50000"));
            Type(dialog, "edtUsername", QStringLiteral("db2inst1"));
            // Typed keys are ASCII only in the test library: the text is set.
            Control<TVxCustomEdit>(dialog, "edtPassword")->SetText(QStringLiteral("pass") + QChar(0x0100));
            Control<QCheckBox>(dialog, "chkSavePassword")->setChecked(save);
            QTest::mouseClick(Control<QPushButton>(dialog, "btnConnect"), Qt::LeftButton);
            EXPECT_EQ(Control<QLabel>(dialog, "lblConnect")->text(), QStringLiteral("Connected."));
            return dialog.result();
        };
        EXPECT_TRUE(logon.LogonByForm());
        EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(u'\n').toStdString();
        TDB2DBLogonOption stored;
        if (save) {
            ASSERT_EQ(FPrompter->Messages.size(), 1);
            EXPECT_TRUE(FPrompter->Messages[0].contains(u'"' + logonName + u'"'))
                << FPrompter->Messages[0].toStdString();
            EXPECT_TRUE(stored.GetSavedLogonNames().isEmpty());
        } else {
            EXPECT_TRUE(FPrompter->Messages.isEmpty()) << FPrompter->Messages.join(u'\n').toStdString();
            EXPECT_EQ(stored.GetSavedLogonNames(), QStringList{logonName});
            stored.LoadFromRegistry(logonName);
            EXPECT_TRUE(stored.Password.isEmpty());
            TSettingsStore::Default().DeleteKey(stored.GetLogonKey(logonName));
        }
        logon.Logoff();
    }
}

TEST_F(TDB2LogonFormTest, AWrongPasswordKeepsTheFormAndItsValues)
{
    if (!FRig.Running())
        GTEST_SKIP() << "the database rig is not running (tests/rig/postgres.sh)";
    TDBLogon logon(QStringLiteral("DB2"));
    FPrompter->OnShowModal = [&](QDialog &dialog) {
        dialog.show();
        EnterRigLogon(dialog, QStringLiteral("wrong-pw"));
        QTest::mouseClick(Control<QPushButton>(dialog, "btnConnect"), Qt::LeftButton);
        EXPECT_EQ(Control<QLabel>(dialog, "lblConnect")->text(), QStringLiteral("Cannot Connect."));
        EXPECT_EQ(Control<QLabel>(dialog, "lblConnect")->palette().color(QPalette::WindowText),
                  QColor(0xff, 0, 0));
        // Everything typed is still there for another try.
        EXPECT_EQ(Control<QLineEdit>(dialog, "edtUsername")->text(), FRig.User);
        EXPECT_EQ(Control<QComboBox>(dialog, "edtServer")->currentText(), FRig.Database);
        EXPECT_EQ(Control<QLineEdit>(dialog, "edtHostname")->text(), FRig.Server);
        EXPECT_EQ(Control<QLineEdit>(dialog, "edtPort")->text(), FRig.Port);
        EXPECT_EQ(Control<TVxCustomEdit>(dialog, "edtPassword")->Text(), QStringLiteral("wrong-pw"));
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(dialog.cursor().shape() == Qt::WaitCursor);
        return dialog.result();
    };
    EXPECT_FALSE(logon.LogonByForm());
    // The database's own message reached the error handler; nothing was remembered.
    ASSERT_EQ(FErrors.size(), 1);
    EXPECT_GT(FErrors[0].size(), 10);
    EXPECT_FALSE(FErrors[0].contains(QStringLiteral("wrong-pw")));
    EXPECT_TRUE(TDB2DBLogonOption().GetSavedLogonNames().isEmpty());
    EXPECT_TRUE(FPrompter->Messages.isEmpty());
}

TEST_F(TDB2LogonFormTest, ARememberedLogonConnectsThroughItsSSHTunnel)
{
    const QString sshUser = qEnvironmentVariable("TOLVANE_SSH_RIG_USER");
    if (!FRig.Running() || sshUser.isEmpty())
        GTEST_SKIP() << "the database and SSH rigs are not running (tests/rig/postgres.sh, sshd.sh)";
    const QByteArray dataHome = RememberSSHLogon(FRig.Password);

    TDBLogon logon(QStringLiteral("DB2"));
    FPrompter->OnShowModal = [&](QDialog &dialog) {
        dialog.show();
        EXPECT_EQ(Control<QComboBox>(dialog, "cbbRecentDatabases")->currentText(), RigLogonName());
        EXPECT_EQ(Control<TVxCustomEdit>(dialog, "edtPassword")->Text(), FRig.Password);
        QTest::mouseClick(Control<QPushButton>(dialog, "btnConnect"), Qt::LeftButton);
        return dialog.result();
    };
    EXPECT_TRUE(logon.LogonByForm()) << FErrors.join(u'\n').toStdString();
    const TSSHConnection &tunnel = logon.GetSSHConnection();
    EXPECT_TRUE(tunnel.IsForwarding());
    EXPECT_EQ(logon.GetConnection().Server(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(logon.GetConnection().Port(), tunnel.LocalPort);
    EXPECT_TRUE(logon.EnsureConnected());
    EXPECT_EQ(FPrompter->Messages.size(), 1); // the host key's question
    logon.Logoff();
    qputenv("XDG_DATA_HOME", dataHome);
}

// A database logon refused behind the tunnel closes it before the form is closed: the local port
// does not stay open to the database for any local account.
TEST_F(TDB2LogonFormTest, ARefusedLogonThroughTheSSHTunnelClosesIt)
{
    const QString sshUser = qEnvironmentVariable("TOLVANE_SSH_RIG_USER");
    if (!FRig.Running() || sshUser.isEmpty())
        GTEST_SKIP() << "the database and SSH rigs are not running (tests/rig/postgres.sh, sshd.sh)";
    const QByteArray dataHome = RememberSSHLogon(QStringLiteral("wrong-pw"));

    TDBLogon logon(QStringLiteral("DB2"));
    const TSSHConnection &tunnel = logon.GetSSHConnection();
    FPrompter->OnShowModal = [&](QDialog &dialog) {
        dialog.show();
        QTest::mouseClick(Control<QPushButton>(dialog, "btnConnect"), Qt::LeftButton);
        EXPECT_EQ(Control<QLabel>(dialog, "lblConnect")->text(), QStringLiteral("Cannot Connect."));
        EXPECT_FALSE(tunnel.IsForwarding()); // while the form is still open
        return dialog.result();
    };
    EXPECT_FALSE(logon.LogonByForm());
    EXPECT_EQ(FErrors.size(), 1);
    EXPECT_EQ(FPrompter->Messages.size(), 1); // the host key's question
    Socket local;
    EXPECT_THROW(TPlainSocket::ConnectWithTimeout(local, "127.0.0.1", tunnel.LocalPort, 5000),
                 SocketException);
    qputenv("XDG_DATA_HOME", dataHome);
}

TEST_F(TDB2LogonFormTest, StandardHidesHostAndPort)
{
    TDB2LogonForm form;
    form.show();
    const auto visible = [&](const char *name) { return Control<QWidget>(form, name)->isVisible(); };
    for (const char *name : {"edtHostname", "lblHostname", "edtPort", "lblPort"})
        EXPECT_TRUE(visible(name));
    QTest::mouseClick(Control<TVxRadioGroup>(form, "rgProtocol")->Button(1), Qt::LeftButton);
    EXPECT_EQ(form.DB2Controller().Protocol(), QStringLiteral("Standard"));
    for (const char *name : {"edtHostname", "lblHostname", "edtPort", "lblPort"})
        EXPECT_FALSE(visible(name));
    QTest::mouseClick(Control<TVxRadioGroup>(form, "rgProtocol")->Button(0), Qt::LeftButton);
    EXPECT_TRUE(visible("edtPort"));
}

TEST_F(TDB2LogonFormTest, TheProtocolsAreTwoBareButtons)
{
    TDB2LogonForm form;
    form.show();
    auto *group = Control<TVxRadioGroup>(form, "rgProtocol");
    QImage alone(group->size(), QImage::Format_RGB32);
    alone.fill(Qt::magenta);
    { // the group's own painting, without its buttons: no frame and no caption
        QPainter painter(&alone);
        group->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    }
    int drawn = 0;
    for (int y = 0; y < alone.height(); ++y)
        for (int x = 0; x < alone.width(); ++x)
            drawn += alone.pixel(x, y) != alone.pixel(0, 0);
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(group->Button(0)->geometry().left(), 0);
}

// In the configuration mode the connect button is 16 pixels wider than in the others, at
// least, and wide enough for its longer caption.
TEST_F(TDB2LogonFormTest, TheConfigurationModeWidensTheConnectButton)
{
    TUniConnection connection;
    connection.SetProviderName(QStringLiteral("DB2"));
    TDB2LogonForm form;
    form.SetConnection(&connection);
    auto *button = Control<QPushButton>(form, "btnConnect");
    form.SetFormUseMode(fumSingleLogon);
    const int normal = std::max(button->minimumWidth(), button->sizeHint().width());
    form.SetFormUseMode(fumConfig);
    EXPECT_GE(button->minimumWidth(), normal + 16);
    form.SetFormUseMode(fumSingleLogon);
    EXPECT_EQ(std::max(button->minimumWidth(), button->sizeHint().width()), normal);
}

TEST_F(TDB2LogonFormTest, HelpOpensTheLogonPage)
{
    TOpenerFixture opener;
    TUniConnection connection;
    connection.SetProviderName(QStringLiteral("DB2"));
    TDB2LogonForm form;
    form.SetConnection(&connection);
    form.SetFormUseMode(fumSingleLogon);
    QTest::mouseClick(Control<QPushButton>(form, "btnHelp"), Qt::LeftButton);
    ASSERT_EQ(opener.Recorder->Opened.size(), 1);
    const QString page = opener.Recorder->Opened[0];
    EXPECT_TRUE(page.endsWith(QStringLiteral("/logon/db2_logon.html"))) << page.toStdString();
    EXPECT_TRUE(QFileInfo::exists(page)) << page.toStdString();
}

// The label, drawn as a link, opens the CLI driver dialog wherever it is clicked, and by Return
// or Space when it has the focus.
TEST_F(TDB2LogonFormTest, TheLinkOpensTheCliDriverDialog)
{
    TDB2LogonForm form;
    form.show();
    auto *link = Control<QWidget>(form, "VxLinkLabel1");
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
    // The hand stays when the mouse moves over the label.
    QTest::mouseMove(link, QPoint(4, link->height() / 2));
    QTest::mouseMove(link, QPoint(8, link->height() / 2));
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    const std::function<void()> opens[] = {
        [&] { QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(4, link->height() / 2)); },
        [&] { QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(link->width() - 2, link->height() / 2)); },
        [&] { link->setFocus(); QTest::keyClick(link, Qt::Key_Return); },
        [&] { link->setFocus(); QTest::keyClick(link, Qt::Key_Space); },
    };
    for (size_t i = 0; i < std::size(opens); ++i) {
        SCOPED_TRACE(i);
        SetCLIDriverFolder(QStringLiteral("/opt/old"));
        QString shownFolder;
        FPrompter->OnShowModal = [&](QDialog &dialog) {
            EXPECT_EQ(&dialog, &form.ConfigCliDlg());
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Configure DB2 CLI Driver"));
            auto *folder = Control<TVxDirectoryEdit>(dialog, "edtFolder");
            shownFolder = folder->Directory();
            folder->SetDirectory(QStringLiteral("/opt/ibm/clidriver"));
            QTest::mouseClick(Control<QPushButton>(dialog, "btnSave"), Qt::LeftButton);
            return dialog.result();
        };
        opens[i]();
        EXPECT_EQ(shownFolder, QStringLiteral("/opt/old"));
        EXPECT_EQ(GetCLIDriverFolder(), QStringLiteral("/opt/ibm/clidriver"));
        EXPECT_TRUE(form.ConfigCliDlg().Controller().OK);
    }
}

// The download link is drawn blue and underlined on the dialog's own ground; it names no
// address, so a click opens nothing.
TEST_F(TDB2LogonFormTest, TheCliDialogsDownloadLinkLooksLikeALinkAndOpensNothing)
{
    TOpenerFixture opener;
    TConfigCliDlg dialog;
    dialog.show();
    auto *link = Control<TSmAALinkLabel>(dialog, "lblConfigCLI");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->Caption(), QStringLiteral("Download DB2 CLI Driver"));
    test::ExpectLinkLook(*link, dialog.palette().color(QPalette::Window));
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(opener.Recorder->Opened.isEmpty());
    EXPECT_TRUE(dialog.isVisible());
}

namespace {

// Every visible control lies inside the window and has room for what it shows; every control
// that takes the focus has an accessible name.
void CheckLayout(QWidget &window)
{
    for (QWidget *child : window.findChildren<QWidget *>()) {
        const bool control = qobject_cast<QLabel *>(child) || qobject_cast<QAbstractButton *>(child)
                             || qobject_cast<QLineEdit *>(child) || qobject_cast<QComboBox *>(child)
                             || child->inherits("tolvane::TVxCustomLinkLabel")
                             || child->inherits("tolvane::TSmAALabel");
        if (!child->isVisible() || !control)
            continue;
        SCOPED_TRACE(child->objectName().toStdString());
        const QRect inWindow(child->mapTo(&window, QPoint()), child->size());
        EXPECT_TRUE(window.rect().contains(inWindow));
        if (qobject_cast<QLabel *>(child) || qobject_cast<QAbstractButton *>(child)
            || child->inherits("tolvane::TSmAALabel")) {
            EXPECT_GE(child->width(), child->sizeHint().width());
            EXPECT_GE(child->height(), child->minimumSizeHint().height());
        }
        if (child->focusPolicy() & Qt::TabFocus) {
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(child);
            ASSERT_TRUE(accessible);
            EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty());
        }
    }
}

// The names of the controls the Tab key walks through from the first, once round.
QStringList TabWalk(QWidget *first)
{
    QStringList names;
    first->setFocus();
    QWidget *focus = first;
    do {
        QWidget *named = focus;
        while (named && named->objectName().isEmpty())
            named = named->parentWidget();
        names.append(named ? named->objectName() : QString());
        QTest::keyClick(focus, Qt::Key_Tab);
        focus = QApplication::focusWidget();
    } while (focus && focus != first && names.size() < 30);
    return names;
}

} // namespace

TEST_F(TDB2LogonFormTest, SmokeAtScaleOneAndTwo)
{
    QDir().mkpath(QStringLiteral(TOLVANE_ARTIFACT_DIR));
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        TDB2LogonForm form;
        form.SetFormUseMode(fumSingleLogon);
        form.show();
        QApplication::setActiveWindow(&form);
        CheckLayout(form);
        const QStringList walk = TabWalk(Control<QWidget>(form, "cbbRecentDatabases"));
        EXPECT_EQ(walk, (QStringList{"cbbRecentDatabases", "edtServer", "rgProtocol", "edtHostname",
                                     "edtPort", "edtUsername", "edtPassword", "chkSavePassword",
                                     "chkUseUnicode", "VxLinkLabel1", "btnHelp", "btnConnect"}));
        Paint(form, ratio).save(QStringLiteral(TOLVANE_ARTIFACT_DIR "/DB2LogonForm-%1x.png").arg(int(ratio)));

        TConfigCliDlg &dialog = form.ConfigCliDlg();
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        CheckLayout(dialog);
        EXPECT_EQ(TabWalk(Control<QWidget>(dialog, "edtFolder")),
                  (QStringList{"edtFolder", "lblConfigCLI", "btnSave", "btnCancel"}));
        Paint(dialog, ratio).save(QStringLiteral(TOLVANE_ARTIFACT_DIR "/ConfigCliDlg-%1x.png").arg(int(ratio)));
    }
}
