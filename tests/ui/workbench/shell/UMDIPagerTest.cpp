// The tab strip of the child windows: which tab is active after a close, renaming, the strip's
// visibility and the failure of making a child.
#include "tests/ui/workbench/shell/ShellTestSupport.h"
#include "ui/workbench/shell/UMDIFormManager.h"
#include "ui/workbench/shell/UMDIPagerRules.h"
#include "ui/workbench/shell/UTabRenameDlg.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QTabBar>
#include <QVBoxLayout>

#include <stdexcept>

namespace tolvane {
namespace {

// Removed is the index before the close and Remaining the count after it, so Expected is an index
// in the shortened strip. All the rows fit one rule: Removed - 1, or Remaining - 1 when the first
// tab went, which gives -1 once nothing is left.
TEST(MDIPagerRules, TabAfterCloseIsThePreviousOrTheLast)
{
    struct Case
    {
        int Removed, Remaining, Expected;
    };
    const Case cases[] = {
        {1, 2, 0},  // the middle of three: the first
        {0, 1, 0},  // the first of two: the remaining one
        {0, 3, 2},  // the first of four: the last
        {3, 3, 2},  // the last of four: the one before
        {0, 0, -1}, // the only one: none
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Removed << " of " << c.Remaining + 1);
        EXPECT_EQ(TabAfterClose(c.Removed, c.Remaining), c.Expected);
    }
}

// Both conditions are needed: a good name without confirmation fails, and so does a confirmed name
// made only of blanks. Blanks around a real name do not matter.
TEST(MDIPagerRules, RenameNeedsConfirmationAndANonBlankName)
{
    struct Case
    {
        bool Confirmed;
        const char *Name;
        bool Expected;
    };
    const Case cases[] = {
        {true, "  Sales  ", true},
        {true, "   ", false},
        {true, "", false},
        {false, "Sales", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(RenameAccepted(c.Confirmed, QString::fromLatin1(c.Name)), c.Expected);
    }
}

// A child that refuses to close while Keep is set.
class TStubbornForm : public QWidget
{
public:
    bool Keep = false;

protected:
    // A QMdiSubWindow closes its inner widget first and stays open if that widget does not accept
    // the event, so this flag is enough to hold the whole child window open.
    void closeEvent(QCloseEvent *event) override { event->setAccepted(!Keep); }
};

// Puts the strip and the MDI area into a frame that is really shown, because the tests click at
// tab positions and check visibility. A scripted prompter takes the place of the normal one for
// the length of each test, so dialogs and messages are answered by code.
class MDIPager : public testing::Test
{
protected:
    MDIPager()
    {
        auto *layout = new QVBoxLayout(&Frame);
        layout->addWidget(Pages);
        layout->addWidget(Area);
        // The strip starts hidden, so when a test finds it visible, adding a window must have
        // shown it.
        Pages->hide();
        Frame.resize(600, 400);
        Frame.show();
        // Ownership of the scripted prompter passes on here; the raw Prompter pointer is kept only
        // to script it and read its messages, and must not be deleted by the fixture.
        Previous = SetPrompter(std::unique_ptr<IPrompter>(Prompter));
    }
    // The body runs before the members are destroyed, so the former prompter is back in place
    // before Manager and the widgets go.
    ~MDIPager() override { SetPrompter(std::move(Previous)); }

    TMDIChild *Add(const QString &caption)
    {
        // AddForm gets a function that makes the form, not a finished form, so a failure while
        // making it happens inside AddForm.
        return Manager.Pager().AddForm([] { return new TStubbornForm; }, caption);
    }
    QStringList Tabs() const
    {
        QStringList texts;
        for (int i = 0; i < Pages->count(); ++i)
            texts << Pages->tabText(i);
        return texts;
    }
    // A right click on the tab, as the strip reports it.
    void RightClick(int index) { Manager.Pager().TabContextPopup(Pages->tabRect(index).center()); }

    // The order of these members matters. Frame owns Pages and Area as their parent, and Manager
    // is given both by reference. Being declared later, Manager is destroyed first, while the two
    // widgets still exist.
    QWidget Frame;
    QTabBar *Pages = new QTabBar(&Frame);
    QMdiArea *Area = new QMdiArea(&Frame);
    TMDIFormManager Manager{*Area, *Pages};
    test::TScriptedPrompter *Prompter = new test::TScriptedPrompter;
    std::unique_ptr<IPrompter> Previous;
};

TEST_F(MDIPager, ClosingATabActivatesThePreviousOrTheLastAndItsWindow)
{
    TMDIChild *first = Add(u" Query"_qs);
    Add(u" Two"_qs)->close();
    EXPECT_EQ(Tabs(), QStringList{u" Query"_qs});

    TMDIChild *second = Add(u" Second"_qs);
    TMDIChild *third = Add(u" Third"_qs);
    EXPECT_TRUE(Pages->isVisible());
    EXPECT_EQ(Manager.FormCount(), 3);
    // Tab 1 of three goes and two remain, so the previous tab, 0, becomes current and its window
    // active.
    second->close();
    EXPECT_EQ(Tabs(), (QStringList{u" Query"_qs, u" Third"_qs}));
    EXPECT_EQ(Pages->currentIndex(), 0);
    EXPECT_EQ(Area->activeSubWindow(), first);

    // Now the first of two goes. There is no previous tab, so the last remaining one is taken,
    // which is index 0 again but a different window.
    first->close();
    EXPECT_EQ(Tabs(), QStringList{u" Third"_qs});
    EXPECT_EQ(Pages->currentIndex(), 0);
    EXPECT_EQ(Area->activeSubWindow(), third);
    EXPECT_TRUE(third->isMaximized());
}

TEST_F(MDIPager, TheStripShowsOnlyWhileAWindowExists)
{
    Add(u" Query"_qs)->close();
    EXPECT_FALSE(Pages->isVisible());
    Add(u" Query"_qs);
    Add(u" Query"_qs);
    EXPECT_TRUE(Pages->isVisible());
    Manager.CloseAll();
    EXPECT_EQ(Manager.FormCount(), 0);
    // Qt may delete a closed sub-window only later, so it can still be in the list; it is enough
    // that it is no longer visible.
    EXPECT_TRUE(Area->subWindowList().isEmpty() ||
                !Area->subWindowList().first()->isVisible());
    EXPECT_FALSE(Pages->isVisible());
}

TEST_F(MDIPager, AWindowThatRefusesToCloseKeepsItsTab)
{
    TMDIChild *child = Add(u" Query"_qs);
    static_cast<TStubbornForm *>(child->widget())->Keep = true;
    child->close();
    EXPECT_EQ(Manager.FormCount(), 1);
    EXPECT_TRUE(Pages->isVisible());
    // Lets the child close again, so that it does not refuse a close while the fixture is torn
    // down.
    static_cast<TStubbornForm *>(child->widget())->Keep = false;
}

TEST_F(MDIPager, ATabBringsItsWindowToTheFrontButNotTheOtherWayRound)
{
    TMDIChild *first = Add(u" One"_qs);
    TMDIChild *second = Add(u" Two"_qs);
    QTest::mouseClick(Pages, Qt::LeftButton, {}, Pages->tabRect(0).center());
    EXPECT_EQ(Area->activeSubWindow(), first);
    // Activating a window directly leaves the strip on tab 0; only the direction from tab to
    // window is linked.
    Area->setActiveSubWindow(second);
    EXPECT_EQ(Pages->currentIndex(), 0);
    Manager.ActivateForm(1);
    EXPECT_EQ(Area->activeSubWindow(), second);
}

// A minimised window (Window > Minimize All minimises each) comes back maximised from its tab,
// whether that tab is the current one or another tab was chosen in between.
TEST_F(MDIPager, ATabRestoresItsMinimizedWindow)
{
    TMDIChild *windows[] = {Add(u" One"_qs), Add(u" Two"_qs)};
    const auto click = [this](int tab) {
        QTest::mouseClick(Pages, Qt::LeftButton, {}, Pages->tabRect(tab).center());
    };
    // The cases without another tab in between click the tab that is already current. QTabBar
    // emits no currentChanged for that, so restoring the window cannot depend on that signal
    // alone.
    const struct
    {
        int tab;
        bool otherTabFirst;
    } cases[] = {{1, false}, {0, false}, {0, true}, {1, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.tab << (c.otherTabFirst ? " after the other" : ""));
        TMDIChild *window = windows[c.tab];
        click(c.tab);
        window->showMinimized();
        // Without this the checks after the click could pass on a window that had never been
        // minimised.
        ASSERT_TRUE(window->isMinimized());
        // With two tabs, 1 - tab is the other one: 0 for 1 and 1 for 0.
        if (c.otherTabFirst)
            click(1 - c.tab);
        click(c.tab);
        EXPECT_FALSE(window->isMinimized());
        EXPECT_TRUE(window->isMaximized());
        EXPECT_EQ(Area->activeSubWindow(), window);
    }
}

// Window > Minimize All minimises every window, the maximised ones too; a tab brings its
// window back maximised.
TEST_F(MDIPager, MinimizeAllLeavesEveryWindowMinimized)
{
    QList<TMDIChild *> windows;
    for (int i = 0; i < 6; ++i)
        windows << Add(u" W"_qs + QString::number(i));
    for (TMDIChild *window : windows)
        window->showMaximized();
    // While the active sub-window is maximised, QMdiArea by default maximises the next one it
    // activates. Minimising one window can therefore bring up another, which is why all six are
    // checked after the call has finished.
    Manager.Pager().MinimizeAll();
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(windows[i]->isMinimized()) << i;
    QTest::mouseClick(Pages, Qt::LeftButton, {}, Pages->tabRect(2).center());
    EXPECT_TRUE(windows[2]->isMaximized() && !windows[2]->isMinimized());
    // The click on tab 2 must restore that window alone.
    EXPECT_TRUE(windows[4]->isMinimized());
}

TEST_F(MDIPager, ThePopupClosesAndRenamesTheTabUnderTheClick)
{
    Add(u" One"_qs);
    TMDIChild *second = Add(u" Two"_qs);
    Add(u" Three"_qs);
    EXPECT_EQ(Manager.Pager().PopupMenu().actions().size(), 2);
    EXPECT_EQ(Manager.Pager().PopupMenu().actions().at(0)->text(), u"Close"_qs);
    EXPECT_EQ(Manager.Pager().PopupMenu().actions().at(1)->text(), u"Rename"_qs);

    struct Case
    {
        const char *Typed;
        bool Ok;
        const char *Expected;
    };
    // The rows build on each other: the first sets the name, and the other two must leave it as it
    // was.
    const Case cases[] = {
        {"  Sales  ", true, "  Sales  "}, // blanks kept
        {"   ", true, "  Sales  "},       // a blank name changes nothing
        {"Other", false, "  Sales  "},    // nor does Cancel
    };
    QString shownName;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Typed);
        // Takes the place of the modal run: it receives the dialog, acts as the user would, and
        // returns the result the caller would get from it.
        Prompter->OnShowModal = [&](QDialog &dialog) {
            auto &rename = static_cast<TTabRenameDlg &>(dialog);
            // Read before the text is overwritten, so it holds the name the dialog offered. After
            // the loop it is the one from the third pass.
            shownName = dialog.findChild<QLineEdit *>(u"edtNewName"_qs)->text();
            dialog.findChild<QLineEdit *>(u"edtNewName"_qs)->setText(QString::fromLatin1(c.Typed));
            c.Ok ? rename.OKBtnClick() : rename.CancelBtnClick();
            return c.Ok ? mrOk : mrCancel;
        };
        // The right click chooses the tab that the menu handlers act on. The menu is then hidden
        // and the handler called directly, so the choice has to outlast the menu.
        RightClick(1);
        Manager.Pager().PopupMenu().hide();
        EXPECT_EQ(Pages->currentIndex(), 1);
        Manager.Pager().RenameClick();
        EXPECT_EQ(Pages->tabText(1), QString::fromLatin1(c.Expected));
        EXPECT_EQ(second->windowTitle(), QString::fromLatin1(c.Expected));
    }
    EXPECT_EQ(shownName, u"  Sales  "_qs);

    RightClick(1);
    Manager.Pager().PopupMenu().hide();
    Manager.Pager().CloseClick();
    EXPECT_EQ(Tabs(), (QStringList{u" One"_qs, u" Three"_qs}));
    EXPECT_EQ(Pages->currentIndex(), 0);

    // A right click beside the tabs acts on none.
    Manager.Pager().TabContextPopup(Pages->tabRect(1).topRight() + QPoint(20, 2));
    Manager.Pager().PopupMenu().hide();
    // The last click on a tab was at index 1, where Three now stands. If that target were still in
    // force, Three would be closed here.
    Manager.Pager().CloseClick();
    Manager.Pager().RenameClick();
    EXPECT_EQ(Tabs(), (QStringList{u" One"_qs, u" Three"_qs}));
}

// An "&" in a caption is shown as it stands on the tab, not taken as a mnemonic, and renaming
// starts from the caption itself.
TEST_F(MDIPager, AnAmpersandInACaptionIsShownAsItStands)
{
    TMDIChild *child = Add(u" R&D.sql"_qs);
    // QTabBar takes a single ampersand as a mnemonic mark and draws a doubled one as one
    // character, so the tab text differs from the caption.
    EXPECT_EQ(Tabs(), QStringList{u" R&&D.sql"_qs});
    QString shownName;
    Prompter->OnShowModal = [&](QDialog &dialog) {
        auto &rename = static_cast<TTabRenameDlg &>(dialog);
        auto *edit = dialog.findChild<QLineEdit *>(u"edtNewName"_qs);
        shownName = edit->text();
        edit->setText(u"Q&A"_qs);
        rename.OKBtnClick();
        return mrOk;
    };
    RightClick(0);
    Manager.Pager().PopupMenu().hide();
    Manager.Pager().RenameClick();
    // The name offered has a single ampersand; taking it straight from the tab text would have
    // shown the doubled one and doubled it again on each rename.
    EXPECT_EQ(shownName, u" R&D.sql"_qs);
    EXPECT_EQ(Tabs(), QStringList{u"Q&&A"_qs});
    EXPECT_EQ(child->windowTitle(), u"Q&A"_qs);
}

TEST_F(MDIPager, AFailedWindowIsReportedAndAddsNothing)
{
    Add(u" One"_qs);
    // The return type is spelled out because a lambda that only throws would otherwise be deduced
    // to return void. The exception must not leave AddForm, which reports it and returns null.
    EXPECT_EQ(Manager.Pager().AddForm([]() -> QWidget * { throw std::runtime_error("no"); },
                                      u" Two"_qs),
              nullptr);
    EXPECT_EQ(Prompter->Messages,
              QStringList{u"Form create error, please send mail to support@tolvane.invalid!"_qs});
    EXPECT_EQ(Prompter->Captions, QStringList{u"System Error"_qs});
    EXPECT_EQ(Tabs(), QStringList{u" One"_qs});
    // The area is counted as well as the tabs, to show that no empty sub-window was left behind
    // for the failed form.
    EXPECT_EQ(Area->subWindowList().size(), 1);
}

TEST(TabRenameDlg, Smoke)
{
    TTabRenameDlg dialog;
    // The current name is handed over before the form is checked; the window title stays the fixed
    // one whatever the name.
    dialog.Prepare(u" Query"_qs);
    EXPECT_EQ(dialog.windowTitle(), u"Rename Tab Name"_qs);
    test::SmokeForm(dialog, {u"edtNewName"_qs, u"OKBtn"_qs, u"CancelBtn"_qs, u"edtNewName"_qs},
                    u"TabRenameDlg"_qs);
}

} // namespace
} // namespace tolvane
