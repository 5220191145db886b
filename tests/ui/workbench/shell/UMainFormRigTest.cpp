// The main window on the database rig with the program's own DB2 side: the logon through the
// DB2 logon form (a wrong password, directly and through the SSH tunnel of a remembered
// logon), the object tree of the rig's schemas, tables and views following the chooser, Drop
// Table confirmed and cancelled, the information dialog's copy, and the logoff. Skips without
// the rig's environment.
#include "tests/ui/workbench/shell/MainFormRig.h"
#include "tests/ui/workbench/sql/SqlFormTestSupport.h"

#include "ui/editor/SxEditView.h"
#include "ui/workbench/run/data/URunController.h"
#include "ui/workbench/shell/UWorkbenchClasses.h"
#include "ui/workbench/sql/UPanDBGrid.h"
#include "ui/workbench/sql/USqlForm.h"
#include "ui/workbench/sql/data/USqlRunRules.h"

#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>

namespace tolvane {
namespace {

using namespace tolvane::test;

TEST_F(MainFormRig, AWrongPasswordShowsTheErrorAndStaysLoggedOff)
{
    Password = QStringLiteral("wrong-pw");
    Form->FormShow();
    EXPECT_EQ(Shown, QStringList{u"tolvane::TDB2LogonForm"_qs});
    // The database's own message, without the password.
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_GT(Errors[0].size(), 10);
    EXPECT_FALSE(Errors[0].contains(Password));
    EXPECT_EQ(Form->windowTitle(), u"Tolvane2"_qs);
    EXPECT_TRUE(Enabled("actLogon"));
    EXPECT_FALSE(Enabled("actLogoff"));
    EXPECT_EQ(Model().rowCount(), 0);
    EXPECT_EQ(Chooser().count(), 0);
    EXPECT_FALSE(Chooser().isEnabled());
    // Nothing connected to tell of: the copy is an empty line.
    Form->Action(u"DatabaseInformation1"_qs)->trigger();
    EXPECT_EQ(Copied, u"\n"_qs);
}

// The logon form logs off first, so a failed second logon leaves the window logged off, as a
// logoff does: no tree, no query windows, the logon command back.
TEST_F(MainFormRig, AFailedSecondLogonLogsTheWindowOff)
{
    KnowQueryWindows();
    LogOnAndPickTheSchema();
    ASSERT_EQ(Listed(TDBObjectTreeModel::nkTables), QStringList({u"CUSTOMERS"_qs, u"ORDERS"_qs}));
    Form->FormManager().NewQuery();
    ASSERT_EQ(Form->FormManager().FormCount(), 1);
    Password = QStringLiteral("wrong-pw");
    // The start dialog's host may log on while connected.
    Form->actLogonExecute();
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_FALSE(TTolvane2::Instance().TargetDBFactory()->GetConnection().Connected());
    EXPECT_FALSE(Enabled("actLogoff"));
    EXPECT_TRUE(Enabled("actLogon"));
    EXPECT_EQ(Form->windowTitle(), u"Tolvane2 -- Not Logged On"_qs);
    EXPECT_EQ(Model().rowCount(), 0);
    EXPECT_EQ(Form->FormManager().FormCount(), 0);
}

// A query window whose fetch serves the event loop is never freed under it: its close box, the
// tab menu and Window > Close are refused with a message, and so are Logoff (which would close
// its connection) and closing the main window. The fetch goes on to its end, and the window
// closes as usual afterwards.
TEST_F(MainFormRig, NoWayOfClosingFreesAQueryWindowWhileItFetches)
{
    Run(QStringLiteral("create table \"%1\".\"BIG\" as select g as ID "
                       "from generate_series(1, 3500) g").arg(Schema));
    KnowQueryWindows();
    LogOnAndPickTheSchema();
    QApplication::setActiveWindow(Form.get());
    TMDIPager &pager = Form->FormManager().Pager();
    QMenu *windowMenu = nullptr;
    for (QAction *item : Form->menuBar()->actions()) {
        if (item->text() == u"&Window"_qs)
            windowMenu = item->menu();
    }
    ASSERT_NE(windowMenu, nullptr);
    QAction *windowClose = windowMenu->actions().at(2);
    ASSERT_EQ(windowClose->text(), u"C&lose"_qs);
    const struct
    {
        const char *name;
        std::function<void(TMDIChild &)> close;
    } ways[] = {
        {"its close box", [](TMDIChild &child) { child.close(); }},
        {"Ctrl+F4",
         [&](TMDIChild &child) {
             TSxEdit *editor = dynamic_cast<TSqlForm &>(*child.widget()).edtSql;
             QApplication::setActiveWindow(Form.get());
             editor->setFocus();
             QTest::keyClick(editor, Qt::Key_F4, Qt::ControlModifier);
         }},
        {"the tab menu",
         [&](TMDIChild &) {
             pager.TabContextPopup(Form->pgcChild()->tabRect(0).center());
             pager.PopupMenu().hide();
             pager.CloseClick();
         }},
        {"Window > Close", [&](TMDIChild &) {
             emit windowMenu->aboutToShow(); // as opening the menu does
             windowClose->trigger();
         }},
        {"Logoff", [&](TMDIChild &) { Form->Action(u"actLogoff"_qs)->trigger(); }},
        {"closing the main window", [&](TMDIChild &) { Form->close(); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        Form->OpenSqlStatement(
            QStringLiteral("select ID as pivot from \"%1\".\"BIG\" order by ID").arg(Schema));
        ASSERT_EQ(pager.PageCount(), 1);
        QPointer<TMDIChild> child = pager.ChildOfPage(0);
        auto &form = dynamic_cast<TSqlForm &>(*child->widget());
        ASSERT_TRUE(WaitForRun(form));
        ASSERT_EQ(form.SqlGrid->Model().rowCount(), 1000); // fetched as the grid needs them
        Prompter->Messages.clear();
        int served = 0;
        const auto serve = form.Controller().OnProcessMessages;
        form.Controller().OnProcessMessages = [&] {
            if (++served == 1)
                way.close(*child);
            serve();
        };
        form.actLast->trigger();
        EXPECT_EQ(served, 3);
        EXPECT_EQ(Prompter->Messages, QStringList{TRunController::InProgressText()});
        ASSERT_FALSE(child.isNull());
        EXPECT_EQ(pager.PageCount(), 1);
        EXPECT_TRUE(Form->isVisible());
        EXPECT_TRUE(Enabled("actLogoff"));
        EXPECT_EQ(form.SqlGrid->Model().rowCount(), 3500);
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();

        child->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(child.isNull());
        EXPECT_EQ(pager.PageCount(), 0);
    }
}

TEST_F(MainFormRig, TheTreeListsTheSchemasTablesAndViewsAndFollowsTheChooser)
{
    Form->FormShow();
    ASSERT_TRUE(Enabled("actLogoff")) << Errors.join(u'\n').toStdString();
    EXPECT_TRUE(ChooserItems().contains(Schema));
    EXPECT_TRUE(ChooserItems().contains(Rig.User.toUpper()));
    EXPECT_TRUE(Chooser().isEnabled());
    // The root is the database until a schema is picked.
    EXPECT_EQ(Model().RootIndex().data().toString(), Rig.Database);

    Pick(Schema);
    EXPECT_EQ(Model().RootIndex().data().toString(), Schema);
    EXPECT_EQ(Listed(TDBObjectTreeModel::nkTables), QStringList({u"CUSTOMERS"_qs, u"ORDERS"_qs}));
    EXPECT_EQ(Listed(TDBObjectTreeModel::nkViews), QStringList{u"OPEN_ORDERS"_qs});
    EXPECT_TRUE(Tree().isExpanded(Model().GroupIndex(TDBObjectTreeModel::nkTables)));

    Pick(Rig.User.toUpper());
    EXPECT_EQ(Model().RootIndex().data().toString(), Rig.User.toUpper());
    EXPECT_FALSE(Listed(TDBObjectTreeModel::nkTables).contains(u"CUSTOMERS"_qs));
    EXPECT_FALSE(Listed(TDBObjectTreeModel::nkViews).contains(u"OPEN_ORDERS"_qs));
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
}

TEST_F(MainFormRig, DropTableOnlyWhenConfirmed)
{
    LogOnAndPickTheSchema();
    SelectTable(u"CUSTOMERS"_qs);
    QAction &drop = TreeCommand("Drop Table");
    ASSERT_TRUE(drop.isEnabled());

    Prompter->Answers = {mrCancel};
    drop.trigger();
    EXPECT_EQ(Prompter->Messages, QStringList{u"Drop table CUSTOMERS?"_qs});
    EXPECT_EQ(RigTables().size(), 2);
    EXPECT_EQ(Listed(TDBObjectTreeModel::nkTables), QStringList({u"CUSTOMERS"_qs, u"ORDERS"_qs}));

    Prompter->Messages.clear();
    Prompter->Answers = {mrOk};
    drop.trigger();
    EXPECT_EQ(Prompter->Messages, QStringList{u"Drop table CUSTOMERS?"_qs});
    EXPECT_EQ(RigTables(), QStringList{u"ORDERS"_qs});
    EXPECT_EQ(Listed(TDBObjectTreeModel::nkTables), QStringList{u"ORDERS"_qs});
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();

    // A view depends on ORDERS: the database's refusal reaches the error handler and the
    // table stays, in the database and in the tree.
    SelectTable(u"ORDERS"_qs);
    Prompter->Answers = {mrOk};
    drop.trigger();
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors[0].contains(u"OPEN_ORDERS"_qs, Qt::CaseInsensitive)) << Errors[0].toStdString();
    EXPECT_EQ(RigTables(), QStringList{u"ORDERS"_qs});
    EXPECT_EQ(Listed(TDBObjectTreeModel::nkTables), QStringList{u"ORDERS"_qs});
    EXPECT_EQ(Tree().currentIndex().data().toString(), u"ORDERS"_qs);
}

// Tables made and dropped in an SQL window show in the tree at once, and so do those made
// elsewhere after F5 in the tree; each refresh leaves no table selected, so the table commands
// go off until the user picks one again.
TEST_F(MainFormRig, TheTreeFollowsTheSqlWindowAndF5AndDropsItsSelection)
{
    KnowQueryWindows();
    LogOnAndPickTheSchema();
    SelectTable(u"ORDERS"_qs);
    Form->Action(u"actQuery"_qs)->trigger();
    ASSERT_EQ(Form->FormManager().Pager().PageCount(), 1);
    auto &query = dynamic_cast<TSqlForm &>(*Form->FormManager().Pager().ChildOfPage(0)->widget());
    QApplication::setActiveWindow(Form.get());
    const auto typeAndRun = [&](const QString &sql) {
        query.actClear->trigger();
        query.edtSql->setFocus();
        QTest::keyClicks(query.edtSql, sql);
        QTest::keyClick(query.edtSql, Qt::Key_F8);
        ASSERT_TRUE(WaitForRun(query));
        EXPECT_FALSE(query.Controller().InfoRed()) << query.memInfo->toPlainText().toStdString();
    };
    typeAndRun(QStringLiteral("create table \"%1\".MADE (ID integer)").arg(Schema));
    EXPECT_EQ(Listed(TDBObjectTreeModel::nkTables), QStringList({u"CUSTOMERS"_qs, u"MADE"_qs, u"ORDERS"_qs}));
    EXPECT_FALSE(TreeCommand("Drop Table").isEnabled());
    SelectTable(u"ORDERS"_qs);
    typeAndRun(QStringLiteral("drop table \"%1\".MADE").arg(Schema));
    EXPECT_EQ(Listed(TDBObjectTreeModel::nkTables), QStringList({u"CUSTOMERS"_qs, u"ORDERS"_qs}));
    EXPECT_FALSE(TreeCommand("Drop Table").isEnabled());

    Run(QStringLiteral("create table \"%1\".\"LATER\" (ID integer)").arg(Schema));
    Tree().setFocus();
    QTest::keyClick(&Tree(), Qt::Key_F5);
    EXPECT_EQ(Listed(TDBObjectTreeModel::nkTables), QStringList({u"CUSTOMERS"_qs, u"LATER"_qs, u"ORDERS"_qs}));
    EXPECT_TRUE(Model().ObjectName(Tree().currentIndex()).isEmpty());
    EXPECT_FALSE(TreeCommand("Drop Table").isEnabled());
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
}

TEST_F(MainFormRig, TheInformationDialogCopiesTheTargetsVersion)
{
    LogOnAndPickTheSchema();
    Form->Action(u"DatabaseInformation1"_qs)->trigger();
    EXPECT_EQ(Shown.last(), u"tolvane::TDBInfoDlg"_qs);
    const QString version = Setup.GetConnection().GetServerNameAndVersion();
    ASSERT_FALSE(version.isEmpty());
    EXPECT_EQ(Copied, u"[Target DB]\nDB Type: DB2\nVersion: "_qs + version + u"\n\n\n"_qs);
}

TEST_F(MainFormRig, LogoffClosesEveryChildAndClearsTheTree)
{
    LogOnAndPickTheSchema();
    for (int i = 0; i < 2; ++i)
        Form->FormManager().Pager().AddForm([] { return new QWidget; }, u" Query"_qs);
    ASSERT_EQ(Form->FormManager().FormCount(), 2);

    Form->Action(u"actLogoff"_qs)->trigger();
    EXPECT_EQ(Form->windowTitle(), u"Tolvane2 -- Not Logged On"_qs);
    EXPECT_EQ(Form->FormManager().FormCount(), 0);
    EXPECT_EQ(Model().rowCount(), 0);
    EXPECT_EQ(Chooser().count(), 0);
    EXPECT_FALSE(Chooser().isEnabled());
    EXPECT_FALSE(TreeCommand("Drop Table").isEnabled());
    EXPECT_TRUE(Enabled("actLogon"));
    EXPECT_FALSE(Enabled("actLogoff"));

    // Logging on again shows the tree anew, at the database.
    Form->Action(u"actLogon"_qs)->trigger();
    EXPECT_EQ(Model().RootIndex().data().toString(), Rig.Database);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
}

// Logoff while a query window's statement runs asks first: No keeps the logon, the window and
// its statement; Yes cancels the statement and logs off at once.
TEST_F(MainFormRig, LogoffDuringAStatementAsksAndThenCancelsIt)
{
    KnowQueryWindows();
    LogOnAndPickTheSchema();
    Form->OpenSqlStatement(u"select count(*) from (select pg_sleep(10)) t"_qs);
    ASSERT_EQ(Form->FormManager().FormCount(), 1);
    auto &query = dynamic_cast<TSqlForm &>(*Form->FormManager().Pager().ChildOfPage(0)->widget());
    ASSERT_TRUE(query.Controller().StatementRunning());
    EXPECT_TRUE(Enabled("actLogoff"));

    Prompter->Messages.clear();
    Prompter->Answers = {mrNo};
    Form->Action(u"actLogoff"_qs)->trigger();
    EXPECT_EQ(Prompter->Messages, QStringList{TSqlRunRules::StopRunQuestion()});
    EXPECT_EQ(Form->FormManager().FormCount(), 1);
    EXPECT_TRUE(query.Controller().StatementRunning());

    EXPECT_LT(LogOffStoppingTheStatement(), 3000);
    EXPECT_EQ(Form->windowTitle(), u"Tolvane2 -- Not Logged On"_qs);
    EXPECT_EQ(Form->FormManager().FormCount(), 0);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
}

// The logon form offers the tunnel with a remembered logon that asks for one.
TEST_F(MainFormRig, ARememberedLogonThroughTheSSHTunnelFillsTheTree)
{
    if (qEnvironmentVariable("TOLVANE_SSH_RIG_USER").isEmpty())
        GTEST_SKIP() << "the SSH rig is not running (tests/rig/sshd.sh)";
    TDB2DBLogonOption remembered = Rig.ThroughSSH(Rig.Password);
    const QString name = Rig.LogonName();
    remembered.SaveToRegistry(name);
    remembered.SetLastServer(name, QString());
    // Host keys go to a data folder of the test's own, where the rig's key is new: its question
    // is answered OK.
    QTemporaryDir data;
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    Prompter->Answers = {mrOk};
    LogonTyped = true;

    Form->Action(u"actLogon"_qs)->trigger();
    qputenv("XDG_DATA_HOME", dataHome);
    ASSERT_TRUE(Enabled("actLogoff")) << Errors.join(u'\n').toStdString();
    TDBObjectFactory &target = *TTolvane2::Instance().TargetDBFactory();
    EXPECT_EQ(target.GetConnection().Server(), u"127.0.0.1"_qs);
    EXPECT_TRUE(target.GetLogon().GetSSHConnection().IsForwarding());
    Pick(Schema);
    EXPECT_EQ(Listed(TDBObjectTreeModel::nkTables), QStringList({u"CUSTOMERS"_qs, u"ORDERS"_qs}));
    // A query window's connection of its own goes through the tunnel too, and a statement
    // running on it when the user logs off is cancelled before the tunnel closes.
    KnowQueryWindows();
    Form->OpenSqlStatement(u"select 41 + 1 as answer"_qs);
    auto &query = dynamic_cast<TSqlForm &>(*Form->FormManager().Pager().ChildOfPage(0)->widget());
    ASSERT_TRUE(WaitForRun(query, 10000));
    EXPECT_EQ(query.SqlGrid->Model().index(0, 0).data().toString(), u"42"_qs)
        << query.memInfo->toPlainText().toStdString();
    query.RunSqlStatement(u"select count(*) from (select pg_sleep(10)) t"_qs);
    ASSERT_TRUE(query.Controller().StatementRunning());
    // The logoff closes the tunnel with the connection.
    EXPECT_LT(LogOffStoppingTheStatement(), 3000);
    EXPECT_EQ(Form->FormManager().FormCount(), 0);
    EXPECT_FALSE(target.GetConnection().Connected());
    EXPECT_FALSE(target.GetLogon().GetSSHConnection().IsForwarding());
    EXPECT_EQ(Model().rowCount(), 0);
}

} // namespace
} // namespace tolvane
