/*
 * Exercises the start dialog on two levels: the controller alone with its handlers called
 * directly, and the whole dialog driven by clicks, keys and menu actions. Either way the requests
 * end up as strings in a recording host, and the tests compare that list. Recent files and the "do
 * not show" setting travel through the settings store, so tests write them before building a
 * dialog or calling FormCreate. The last tests cover the modal call and the form's size and look.
 */
#include "ui/workbench/shell/UStartTaskDlg.h"

#include "platform/USettingsStore.h"
#include "tests/ui/workbench/shell/LinkLookCheck.h"
#include "tests/ui/workbench/shell/ShellTestSupport.h"
#include "ui/widgets/SmAACtrls.h"
#include "ui/widgets/UVxArrowButton.h"
#include "ui/widgets/data/UVxMruList.h"
#include "ui/workbench/shell/UAppSettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Records what the dialog asked of the main window, and when the dialog closed.
class TRecordingHost : public IStartTaskHost
{
public:
    void act1To1Execute() override { Calls << QStringLiteral("act1To1Execute"); }
    void actNTo1Execute() override { Calls << QStringLiteral("actNTo1Execute"); }
    void actOpen1To1SessionExecute() override { Calls << QStringLiteral("actOpen1To1SessionExecute"); }
    void actOpenNTo1SessionExecute() override { Calls << QStringLiteral("actOpenNTo1SessionExecute"); }
    void Open1To1Session(const QString &fileName) override
    {
        // The file name is joined to the call's name, so one string comparison checks both the
        // operation and its argument.
        Calls << QStringLiteral("Open1To1Session ") + fileName;
    }
    void OpenNTo1Session(const QString &fileName) override
    {
        Calls << QStringLiteral("OpenNTo1Session ") + fileName;
    }
    // Kept in call order. The controller tests append "close" to this same list, which lets one
    // comparison prove what came before the closing.
    QStringList Calls;
};

// Adds the files through a list object of its own, so the dialog sees them only by way of the key
// they share. The last file added becomes the most recent: {a, b} is read back as b, a. A failed
// ASSERT_TRUE leaves this helper only; the calling test goes on.
void AddRecent(const QString &key, const QStringList &files)
{
    TVxMruList list;
    list.SetSubKey(key);
    list.SetActive(true);
    for (const QString &file : files)
        ASSERT_TRUE(list.AddString(file));
}

class StartTask : public testing::Test
{
protected:
    // Runs after the fixture's members are built, so the settings are loaded with Store already in
    // place. TAppSettings is used through static calls, and without the reload a value set by one
    // test could reach the next.
    void SetUp() override { TAppSettings::LoadSettings(); }

    test::TPrivateStore Store;
    TRecordingHost Host;
};

} // namespace

TEST_F(StartTask, ControllerReadsBothRecentListsMostRecentFirst)
{
    AddRecent(TStartTaskController::FileSessionsKey(), {"/s/a.xif", "/s/b & c.xif"});
    AddRecent(TStartTaskController::FolderSessionsKey(), {"/s/n.xin"});
    TStartTaskController controller(Host);
    // FormCreate comes after the lists are stored, and the getters below are read only after it.
    controller.FormCreate();
    EXPECT_EQ(controller.Caption(), QStringLiteral("Start a task - Tolvane2"));
    // "b & c" was added last and so comes first. The controller keeps the plain path with its
    // single "&"; doubling it is left to the menu.
    EXPECT_EQ(controller.FileSessions(), QStringList({"/s/b & c.xif", "/s/a.xif"}));
    EXPECT_EQ(controller.FolderSessions(), QStringList({"/s/n.xin"}));
    EXPECT_FALSE(controller.NotShow());
}

TEST_F(StartTask, EveryLinkRunsItsMainWindowOperationAndThenCloses)
{
    using Handler = void (TStartTaskController::*)();
    // Member pointers let the loop call each handler on a bare controller, with no dialog or
    // widget involved.
    const struct
    {
        Handler handler;
        const char *call;
    } links[] = {
        {&TStartTaskController::alblWizardImportFileClick, "act1To1Execute"},
        {&TStartTaskController::alblWizardImportFolderClick, "actNTo1Execute"},
        {&TStartTaskController::alblOpenFileSessionClick, "actOpen1To1SessionExecute"},
        {&TStartTaskController::alblOpenFolderSessionClick, "actOpenNTo1SessionExecute"},
    };
    for (const auto &link : links) {
        SCOPED_TRACE(link.call);
        // A new host for each link, so its list holds this link's two entries and nothing from the
        // pass before.
        TRecordingHost host;
        TStartTaskController controller(host);
        // Recording the close beside the host's calls makes the order visible: a handler that
        // closed first would give "close" before the operation.
        controller.OnClose = [&] { host.Calls << QStringLiteral("close"); };
        (controller.*link.handler)();
        EXPECT_EQ(host.Calls, QStringList({QString::fromUtf8(link.call), "close"}));
    }
    // Here one host collects three clicks. Each session click adds its file and a "close", and the
    // Close button adds a "close" alone, which makes five entries.
    TStartTaskController controller(Host);
    controller.OnClose = [&] { Host.Calls << QStringLiteral("close"); };
    controller.FileSessionClick(QStringLiteral("/s/a.xif"));
    controller.FolderSessionClick(QStringLiteral("/s/n.xin"));
    controller.btnCloseClick();
    EXPECT_EQ(Host.Calls, QStringList({"Open1To1Session /s/a.xif", "close", "OpenNTo1Session /s/n.xin",
                                       "close", "close"}));
}

TEST_F(StartTask, DoNotShowIsWrittenAtOnceAndReadByTheNextRun)
{
    TStartTaskController controller(Host);
    controller.FormCreate();
    controller.chkNotShowClick(true);
    // The setting is stored as text, "-1" for true and "0" for false. ShowLaunch is its opposite,
    // so "-1" gives false.
    EXPECT_EQ(RegReadString(TAppSettings::Key(), TAppSettings::NotShowLaunch()), QStringLiteral("-1"));
    EXPECT_FALSE(TAppSettings::ShowLaunch());
    // Reading the store again makes sure that the next controller's value comes from what was
    // written, not from what was still in memory.
    TAppSettings::LoadSettings(); // the next run
    TStartTaskController next(Host);
    next.FormCreate();
    EXPECT_TRUE(next.NotShow());
    next.chkNotShowClick(false);
    EXPECT_EQ(RegReadString(TAppSettings::Key(), TAppSettings::NotShowLaunch()), QStringLiteral("0"));
    EXPECT_TRUE(TAppSettings::ShowLaunch());
}

TEST_F(StartTask, RecentMenusOpenTheirFileAndCloseTheDialog)
{
    AddRecent(TStartTaskController::FileSessionsKey(), {"/s/a.xif", "/s/b & c.xif"});
    AddRecent(TStartTaskController::FolderSessionsKey(), {"/s/n.xin"});
    TStartTaskDlg dialog(Host);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Start a task - Tolvane2"));
    auto *fileButton = dialog.findChild<TVxArrowButton *>(QStringLiteral("btnFileSessions"));
    auto *folderButton = dialog.findChild<TVxArrowButton *>(QStringLiteral("btnFolderSessions"));
    EXPECT_EQ(fileButton->DropDown(), dialog.pmFileSessions());
    EXPECT_EQ(folderButton->DropDown(), dialog.pmFolderSessions());
    // These actions are fetched before the dialog shows and triggered afterwards, so showing it
    // must not rebuild the menu and leave the pointers dangling.
    const QList<QAction *> files = dialog.pmFileSessions()->actions();
    // An assertion rather than an expectation, because the lines below index into the list.
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0]->text(), QStringLiteral("/s/b && c.xif")); // shown as "&", no hotkey
    ASSERT_EQ(dialog.pmFolderSessions()->actions().size(), 1);

    dialog.show();
    // Each button keeps its own size beside the taller pictures of its row.
    EXPECT_EQ(fileButton->size(), QSize(42, 25));
    EXPECT_EQ(folderButton->size(), QSize(42, 25));
    files[0]->trigger();
    // The host gets the path with its single "&". A name taken straight from the menu text would
    // arrive as "/s/b && c.xif".
    EXPECT_EQ(Host.Calls, QStringList({"Open1To1Session /s/b & c.xif"}));
    EXPECT_FALSE(dialog.isVisible());
    // The first action closed the dialog, so the same object is shown again for the folder menu.
    // Host still holds the earlier call, hence last() below.
    dialog.show();
    dialog.pmFolderSessions()->actions()[0]->trigger();
    EXPECT_EQ(Host.Calls.last(), QStringLiteral("OpenNTo1Session /s/n.xin"));
}

TEST_F(StartTask, AnEmptyRecentListGivesAnEmptyMenuAndTheButtonStillOpensTheFileDialog)
{
    TStartTaskDlg dialog(Host);
    EXPECT_TRUE(dialog.pmFileSessions()->actions().isEmpty());
    EXPECT_TRUE(dialog.pmFolderSessions()->actions().isEmpty());
    dialog.show();
    auto *button = dialog.findChild<TVxArrowButton *>(QStringLiteral("btnFileSessions"));
    button->setFocus();
    // Space clicks the button itself, which asks for the open-session operation instead of
    // dropping the empty menu.
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(Host.Calls, QStringList({"actOpen1To1SessionExecute"}));
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(StartTask, LinksPicturesAndButtonsReachTheirOperations)
{
    // A link and the picture paired with it must reach the same operation, so each operation is
    // listed for both.
    const struct
    {
        const char *control;
        const char *call;
    } cases[] = {
        {"alblWizardImportFile", "act1To1Execute"},
        {"Image2", "act1To1Execute"},
        {"alblWizardImportFolder", "actNTo1Execute"},
        {"Image3", "actNTo1Execute"},
        {"alblOpenFileSession", "actOpen1To1SessionExecute"},
        {"Image1", "actOpen1To1SessionExecute"},
        {"alblOpenFolderSession", "actOpenNTo1SessionExecute"},
        {"Image6", "actOpenNTo1SessionExecute"},
        {"btnFolderSessions", "actOpenNTo1SessionExecute"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.control);
        TRecordingHost host;
        // Every operation closes the dialog, so each control gets a new one along with a new host.
        TStartTaskDlg dialog(host);
        dialog.show();
        // Looked up as a plain QWidget because the table mixes labels, pictures and an arrow
        // button.
        auto *control = dialog.findChild<QWidget *>(QString::fromUtf8(c.control));
        ASSERT_TRUE(control);
        // The arrow button is clicked through its own Click(). The others get a real mouse click
        // at (4, 4), counted from the control's own top left corner.
        if (qobject_cast<TVxArrowButton *>(control))
            static_cast<TVxArrowButton *>(control)->Click();
        else
            QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_EQ(host.Calls, QStringList({QString::fromUtf8(c.call)}));
        EXPECT_FALSE(dialog.isVisible());
    }
    TStartTaskDlg dialog(Host);
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
    // The loop used hosts of its own, so the fixture's list is still empty and shows that Close
    // asks nothing of the main window.
    EXPECT_TRUE(Host.Calls.isEmpty());
    EXPECT_FALSE(dialog.isVisible());
}

// The four links are plain smoothed labels: blue underlined print under a hand, and no hot look
// while the mouse is over them.
TEST_F(StartTask, TheLinksAreBlueUnderlinedUnderAHandOnTheDialogsGroundAndStayAsTheyAreOnHover)
{
    TStartTaskDlg dialog(Host);
    dialog.show();
    const QColor ground = dialog.palette().color(QPalette::Window);
    for (const char *name : {"alblWizardImportFile", "alblWizardImportFolder", "alblOpenFileSession",
                             "alblOpenFolderSession"}) {
        SCOPED_TRACE(name);
        auto &label = test::FindChild<TSmAALabel>(dialog, name);
        // inherits() tests the runtime class and its bases by their full name, so it would notice
        // a link label that findChild accepts as a TSmAALabel.
        EXPECT_FALSE(label.inherits("tolvane::TSmAALinkLabel"));
        test::ExpectBlueUnderlinedUnderAHand(label, ground);
        // The look is compared as pixels: any change of colour, underline or background under the
        // mouse makes the two pictures differ.
        const QImage before = label.grab().toImage();
        test::HoverOver(label);
        EXPECT_EQ(label.grab().toImage(), before);
        // Ends the hover by hand, so that this label is not left in it while the next one is
        // examined.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&label, &leave);
    }
}

TEST_F(StartTask, SpaceAndReturnOnAFocusedLinkRunItsOperation)
{
    const struct
    {
        const char *label;
        // Qt gives the main Return key and the keypad's Enter separate codes, so both appear in
        // the table.
        Qt::Key key;
        const char *call;
    } cases[] = {
        {"alblWizardImportFile", Qt::Key_Space, "act1To1Execute"},
        {"alblWizardImportFolder", Qt::Key_Return, "actNTo1Execute"},
        {"alblOpenFileSession", Qt::Key_Enter, "actOpen1To1SessionExecute"},
        {"alblOpenFolderSession", Qt::Key_Space, "actOpenNTo1SessionExecute"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TRecordingHost host;
        TStartTaskDlg dialog(host);
        dialog.show();
        // A widget holds the keyboard focus only while its window is the active one, so this comes
        // before setFocus.
        QApplication::setActiveWindow(&dialog);
        auto &label = test::FindChild<TSmAALabel>(dialog, c.label);
        EXPECT_EQ(label.focusPolicy(), Qt::StrongFocus);
        label.setFocus(Qt::TabFocusReason);
        // Skipping ends the whole test, including the cases still to come, since without focus the
        // keys would prove nothing.
        if (!label.hasFocus())
            GTEST_SKIP() << "the platform gives no focus";
        // With the list still empty after an ordinary key, the entry checked below can only come
        // from the key of this case.
        QTest::keyClick(&label, Qt::Key_A); // not a click
        EXPECT_TRUE(host.Calls.isEmpty());
        QTest::keyClick(&label, c.key);
        EXPECT_EQ(host.Calls, QStringList({QString::fromUtf8(c.call)}));
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(StartTask, TheCheckBoxShowsAndSavesTheSetting)
{
    // Stored and then loaded before the dialog is built, so that the box starts out checked. The
    // click then clears it, which writes "0" at once.
    RegWriteString(TAppSettings::Key(), TAppSettings::NotShowLaunch(), QStringLiteral("-1"));
    TAppSettings::LoadSettings();
    TStartTaskDlg dialog(Host);
    auto *check = dialog.findChild<QCheckBox *>(QStringLiteral("chkNotShow"));
    EXPECT_TRUE(check->isChecked());
    dialog.show();
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_EQ(RegReadString(TAppSettings::Key(), TAppSettings::NotShowLaunch()), QStringLiteral("0"));
    EXPECT_TRUE(TAppSettings::ShowLaunch());
}

TEST_F(StartTask, ExecuteShowsTheDialogModallyThroughThePrompter)
{
    auto prompter = std::make_unique<test::TScriptedPrompter>();
    QString shown;
    // Stands in for the modal loop: it notes the title and answers at once, so Execute returns
    // without a user. It is set before the prompter is moved away, as the local pointer is null
    // after that.
    prompter->OnShowModal = [&](QDialog &dialog) {
        shown = dialog.windowTitle();
        return mrCancel;
    };
    auto previous = SetPrompter(std::move(prompter));
    TStartTaskDlg::Execute(Host);
    // The prompter outlives a test, and the scripted one refers to the local variable "shown", so
    // the previous one is put back before this test returns.
    SetPrompter(std::move(previous));
    EXPECT_EQ(shown, QStringLiteral("Start a task - Tolvane2"));
}

TEST_F(StartTask, SmokeAtScaleOneAndTwo)
{
    AddRecent(TStartTaskController::FileSessionsKey(), {"/s/a.xif"});
    TStartTaskDlg dialog(Host);
    // Measured before the smoke check works on the form.
    EXPECT_EQ(dialog.size(), QSize(529, 372));
    // The list ends with the name it began with, which closes the round of controls.
    test::SmokeForm(dialog,
                    {"alblWizardImportFile", "alblWizardImportFolder", "alblOpenFileSession",
                     "btnFileSessions", "alblOpenFolderSession", "btnFolderSessions", "chkNotShow",
                     "btnClose", "alblWizardImportFile"},
                    QStringLiteral("StartTaskDlg"));
    EXPECT_EQ(dialog.findChild<QWidget *>(QStringLiteral("btnFileSessions"))->accessibleName(),
              QStringLiteral("Recent 1 To 1 sessions"));
}
