// The main window driven through a stand-in database: the commands by logon state, logon and
// logoff, the start-task dialog once per run, the child windows at logoff, and its look.
#include "tests/ui/workbench/shell/ShellTestSupport.h"
#include "ui/workbench/UMainForm.h"
#include "ui/workbench/shell/UAppSettings.h"
#include "ui/workbench/shell/UMDIFormManager.h"
#include "ui/workbench/shell/UMainFormRules.h"

#include <QAction>
#include <QDialog>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>

#include <deque>

namespace tolvane {
namespace {

// Answers logons from a queue (false when empty); a logon first closes the connection.
class TFakeFacade : public IDBFacade
{
public:
    bool Logon() override
    {
        ++Logons;
        Connected = false;
        if (!Results.empty()) {
            Connected = Results.front();
            Results.pop_front();
        }
        return Connected;
    }
    bool Logoff() override
    {
        if (!RefuseLogoff)
            Connected = false;
        return !Connected;
    }
    bool IsConnected() const override { return Connected; }

    std::deque<bool> Results;
    bool Connected = false;
    bool RefuseLogoff = false;
    int Logons = 0;
};

class MainForm : public testing::Test
{
protected:
    MainForm()
    {
        Previous = SetPrompter(std::unique_ptr<IPrompter>(Prompter));
        PreviousOpener = SetOpener(std::unique_ptr<IOpener>(Opener));
        Prompter->OnShowModal = [this](QDialog &dialog) {
            Shown << QString::fromLatin1(dialog.metaObject()->className());
            return mrCancel;
        };
        TAppSettings::SetShowLaunch(true);
    }
    ~MainForm() override
    {
        SetOpener(std::move(PreviousOpener));
        SetPrompter(std::move(Previous));
    }

    bool Enabled(const char *name) const { return Form.Action(QLatin1String(name))->isEnabled(); }
    void OpenWindows(int count)
    {
        for (int i = 0; i < count; ++i)
            Form.FormManager().Pager().AddForm([] { return new QWidget; }, u" Query"_qs);
    }

    test::TPrivateStore Store;
    test::TScriptedPrompter *Prompter = new test::TScriptedPrompter;
    test::TRecordingOpener *Opener = new test::TRecordingOpener;
    std::unique_ptr<IPrompter> Previous;
    std::unique_ptr<IOpener> PreviousOpener;
    QStringList Shown;
    TFakeFacade *Facade = new TFakeFacade;
    TMainForm Form{std::unique_ptr<IDBFacade>(Facade)};
};

TEST_F(MainForm, CommandsFollowTheLogonState)
{
    struct Case
    {
        const char *Name;
        bool AtStart, WhileConnected;
    };
    // The wizards, SQL windows, batch files, task list and log viewer are not part of the
    // program yet and stay disabled.
    const Case cases[] = {
        {"actLogon", true, false},      {"actLogoff", false, true},
        {"btnTaskList", false, true},   {"actExit", true, true},
        {"actQuery", false, false},     {"actOpenSql", false, false},
        {"act1To1", false, false},      {"actNTo1", false, false},
        {"actOpen1To1Session", false, false}, {"actOpenNTo1Session", false, false},
        {"actCreateBatchFile", false, false}, {"actViewTableData", false, false},
        {"DatabaseInformation1", true, true},  {"ScheduledTasks1", false, false},
        {"ShowLog1", false, false},     {"SupportEmail1", true, true},
    };
    for (bool connected : {false, true, false}) {
        Form.UpdateActions(connected);
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.Name << (connected ? " connected" : ""));
            EXPECT_EQ(Enabled(c.Name), connected ? c.WhileConnected : c.AtStart);
        }
    }
    EXPECT_EQ(Form.Action(u"actOpen1To1Session"_qs)->toolTip(), u"Open 1 To 1 Session"_qs);
    EXPECT_EQ(Form.Action(u"About1"_qs)->text(), u"About Tolvane2"_qs);
}

TEST_F(MainForm, ACancelledFirstLogonLeavesTheWindowLoggedOffWithoutTheStartDialog)
{
    EXPECT_EQ(Form.windowTitle(), u"Tolvane2"_qs);
    Form.FormShow();
    EXPECT_EQ(Facade->Logons, 1);
    EXPECT_EQ(Form.windowTitle(), u"Tolvane2"_qs);
    EXPECT_TRUE(Enabled("actLogon"));
    EXPECT_FALSE(Enabled("actLogoff"));
    EXPECT_FALSE(Enabled("btnTaskList"));
    EXPECT_TRUE(Shown.isEmpty());
}

TEST_F(MainForm, TheStartDialogShowsOncePerRunWhenTheSettingAllows)
{
    Facade->Connected = true; // a stored logon connected at start
    Form.FormShow();
    EXPECT_EQ(Facade->Logons, 0);
    EXPECT_EQ(Shown, QStringList{u"tolvane::TStartTaskDlg"_qs});

    Form.Action(u"actLogoff"_qs)->trigger();
    Facade->Results = {true};
    Form.Action(u"actLogon"_qs)->trigger();
    Form.FormShow();
    EXPECT_EQ(Shown.size(), 1);
    Form.Action(u"btnTaskList"_qs)->trigger();
    EXPECT_EQ(Shown.size(), 2);
}

TEST_F(MainForm, NoStartDialogWhenTheSettingSaysSo)
{
    TAppSettings::SetShowLaunch(false);
    Facade->Results = {true};
    Form.FormShow();
    EXPECT_EQ(Form.windowTitle(), u"Tolvane2"_qs);
    EXPECT_TRUE(Enabled("actLogoff"));
    EXPECT_TRUE(Shown.isEmpty());
}

TEST_F(MainForm, LogoffClosesEveryWindowAndAFailedLogoffChangesNothing)
{
    Facade->Results = {true};
    Form.Action(u"actLogon"_qs)->trigger();
    OpenWindows(3);
    EXPECT_TRUE(Form.pgcChild()->isVisibleTo(&Form));

    Facade->RefuseLogoff = true;
    Form.Action(u"actLogoff"_qs)->trigger();
    EXPECT_EQ(Form.FormManager().FormCount(), 3);
    EXPECT_TRUE(Enabled("actLogoff"));

    Facade->RefuseLogoff = false;
    Form.Action(u"actLogoff"_qs)->trigger();
    EXPECT_EQ(Form.windowTitle(), u"Tolvane2 -- Not Logged On"_qs);
    EXPECT_EQ(Form.FormManager().FormCount(), 0);
    EXPECT_FALSE(Form.pgcChild()->isVisibleTo(&Form));
    EXPECT_TRUE(Enabled("actLogon"));
    EXPECT_FALSE(Enabled("actLogoff"));
}

TEST_F(MainForm, AFailedLogonKeepsTheEarlierState)
{
    Facade->Results = {true, false};
    Form.Action(u"actLogon"_qs)->trigger();
    Form.Action(u"actLogoff"_qs)->trigger();
    Facade->Results = {true, false};
    Form.Action(u"actLogon"_qs)->trigger();
    // The logon command is disabled while connected; the start dialog's host may still log on.
    Form.actLogonExecute();
    EXPECT_FALSE(Facade->Connected);
    EXPECT_EQ(Form.windowTitle(), u"Tolvane2"_qs);
    EXPECT_TRUE(Enabled("actLogoff"));
}

TEST_F(MainForm, TheWindowMenuListsTheOpenWindows)
{
    QMenu *menu = nullptr;
    for (QAction *item : Form.menuBar()->actions()) {
        if (item->text() == u"&Window"_qs)
            menu = item->menu();
    }
    ASSERT_NE(menu, nullptr);
    const auto items = [menu] {
        emit menu->aboutToShow();
        QStringList texts;
        for (QAction *item : menu->actions()) {
            const QString state = item->isEnabled() ? QString() : u" (off)"_qs;
            texts << (item->isSeparator() ? u"-"_qs : item->text() + state);
        }
        return texts;
    };
    const QStringList fixed{u"&Arrange"_qs, u"&Cascade"_qs, u"C&lose"_qs, u"&Minimize All"_qs,
                            u"Tile &Horizontally"_qs, u"&Tile Vertically"_qs};
    QStringList off;
    for (const QString &text : fixed)
        off << text + u" (off)"_qs;
    EXPECT_EQ(items(), off);
    OpenWindows(2);
    EXPECT_EQ(items(), fixed + QStringList({u"-"_qs, u" Query"_qs, u" Query"_qs}));
    Form.FormManager().CloseAll();
    EXPECT_EQ(items(), off);
}

TEST_F(MainForm, HelpCommandsGoThroughTheOpener)
{
    Form.Action(u"SupportEmail1"_qs)->trigger();
    Form.Action(u"OpenExceptionFile1"_qs)->trigger();
    Form.Action(u"Content1"_qs)->trigger();
    ASSERT_EQ(Opener->Opened.size(), 3);
    EXPECT_EQ(Opener->Opened[0], u"mailto:support@tolvane.invalid"_qs);
    EXPECT_TRUE(Opener->Opened[1].endsWith(u"Tolvane2/exception.log"_qs));
    EXPECT_TRUE(QFileInfo::exists(Opener->Opened[2]));
}

TEST_F(MainForm, TheTabStripSpansTheClientRightOfTheTreeAtAnySize)
{
    Form.show();
    OpenWindows(2);
    for (const QSize size : {QSize(952, 666), QSize(1200, 700), QSize(700, 500)}) {
        Form.resize(size);
        QApplication::processEvents();
        SCOPED_TRACE(size.width());
        EXPECT_EQ(Form.pgcChild()->width(), Form.MdiArea()->width());
        EXPECT_GE(Form.pgcChild()->mapTo(&Form, QPoint(0, 0)).x(),
                  Form.pnlBg()->mapTo(&Form, QPoint(Form.pnlBg()->width(), 0)).x());
    }
}

TEST_F(MainForm, Smoke)
{
    Facade->Results = {true};
    Form.Action(u"actLogon"_qs)->trigger();
    test::SmokeForm(Form, {u"tvDB"_qs, u"tvDB"_qs}, u"MainForm"_qs);
    // With child windows and their tab strip.
    OpenWindows(2);
    Form.FormManager().ActivateForm(0);
    QApplication::processEvents();
    test::SaveArtifact(Form, u"MainFormWithWindows"_qs);
    const QDir folder(QStringLiteral(TOLVANE_ARTIFACT_DIR));
    EXPECT_TRUE(test::PaintForm(Form, 2).save(folder.filePath(u"MainFormWithWindows@2.png"_qs)));
}

} // namespace
} // namespace tolvane
