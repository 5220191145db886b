/*
 * Tests of the wizard's page wrappers, their dialogs and the factory that makes them, each run on
 * real Qt widgets. A page takes ownership of its form and reports button clicks through callbacks
 * such as OnNext and OnClose, and the tests fill those callbacks in the way a wizard would. The
 * modal case drives its clicks through queued timers, because the call that shows the first page
 * blocks until the chain is closed. The factory cases ask for pages by item type and role, then
 * look at the form behind the returned interface: its class, its focus, its parent and its place
 * on the screen.
 */
#include "ui/workbench/pages/wizard/UWizardDlgPage.h"
#include "ui/workbench/pages/wizard/UWizardPageFactory.h"

#include "platform/UException.h"
#include "ui/widgets/SmWizardImage.h"
#include "ui/workbench/pages/UPageClasses.h"
#include "ui/workbench/pages/UWizardDlg.h"
#include "ui/workbench/pages/source/USourcePageClasses.h"
#include "ui/workbench/pages/wizard/data/UPageControllerRoles.h"

#include <QComboBox>
#include <QMainWindow>
#include <QScreen>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>

using namespace tolvane;

namespace {

// The lookup yields null when the form has no button of that name, and callers click the result
// unchecked, so the name must match the form's object name exactly.
QPushButton *Button(const IWizardPage &page, const char *name)
{
    return const_cast<IWizardPage &>(page).Form()->findChild<QPushButton *>(QLatin1String(name));
}

// Runs the steps one after the other, each from the event loop, so that a step only runs
// while a loop is still running.
void RunSteps(std::shared_ptr<std::vector<std::function<void()>>> steps, std::size_t first = 0)
{
    // Ends the chain: an index past the last step queues nothing more, and an empty list does
    // nothing at all.
    if (first >= steps->size())
        return;
    // The lambda holds its own copy of the shared pointer, so the steps outlive the caller's
    // temporary for as long as a timer is pending.
    QTimer::singleShot(0, [steps, first] {
        (*steps)[first]();
        // The next step is queued only after this one has returned, so steps never overlap. A step
        // that blocks in a loop of its own would hold back the rest.
        RunSteps(steps, first + 1);
    });
}

// An address page for the test: what the wizard asks of a URL page form.
class TTestUrlDlg : public TWizardDlg, public IUrlPageRole
{
public:
    void SetSourceType(const QString &type) override { SourceType = type; }
    // Stands for a page's own validation: an empty URL keeps the wizard from going on.
    bool CheckNext() override { return !FUrl.isEmpty(); }
    QString GetUrl() const override { return FUrl; }
    QString GetSaveToFile() const override { return FSaveTo; }
    void SetUrl(const QString &url) override { FUrl = url; }
    void SetSaveToFile(const QString &file) override { FSaveTo = file; }
    QString SourceType;

private:
    QString FUrl, FSaveTo;
};

} // namespace

TEST(WizardDlgPage, TheFirstPageKeepsItsLoopWhileHiddenAndAnyCloseEndsItOnce)
{
    std::array<std::unique_ptr<TWizardDlgPage>, 3> pages;
    for (auto &page : pages)
        page = std::make_unique<TWizardDlgPage>(std::make_unique<TWizardDlg>());
    QStringList heard;
    // Set while one close is being passed on to the other pages. Their Close calls come back into
    // the same callback, which then only records itself instead of starting another round.
    bool closing = false;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i + 1 < pages.size()) {
            // The index is captured by value because the loop variable is gone by the time a
            // button is clicked. The array and the list outlive the callbacks' use and are
            // captured by reference.
            pages[i]->OnNext = [&, i](IWizardPage &) {
                // The next page is shown before this one is hidden, so a page of the wizard is on
                // screen throughout the change.
                pages[i + 1]->Show();
                pages[i]->Hide();
            };
        }
        // As the wizard does: the page that closes closes all the others, once.
        pages[i]->OnClose = [&, i](IWizardPage &sender, bool &) {
            heard << QStringLiteral("close %1").arg(i);
            if (closing)
                return;
            closing = true;
            for (auto &page : pages)
                if (page.get() != &sender)
                    page->Close();
            closing = false;
        };
    }
    bool reachedLast = false;
    // Queued before ShowModal, since nothing after that call runs until its loop ends. The timers
    // then fire inside that loop.
    RunSteps(std::make_shared<std::vector<std::function<void()>>>(std::vector<std::function<void()>>{
        [&] { Button(*pages[0], "btnNext")->click(); },
              [&] { Button(*pages[1], "btnNext")->click(); },
              [&] {
                  // Stays false if the first page's loop ended when the page was hidden, because
                  // this step would then not have run by the time ShowModal returned.
                  reachedLast = pages[2]->Dialog().isVisible() && !pages[0]->Dialog().isVisible();
                  EXPECT_TRUE(pages[2]->Dialog().isModal()); // the program stays blocked
                  Button(*pages[2], "btnCancel")->click();
              }}));
    int returned = 0;
    pages[0]->ShowModal();
    ++returned;
    EXPECT_TRUE(reachedLast);
    EXPECT_EQ(returned, 1);
    // Cancel on page 2 records "close 2" and sets the guard. The loop over the others then closes
    // page 0 and page 1 in array order, each recorded once.
    EXPECT_EQ(heard, (QStringList{"close 2", "close 0", "close 1"}));
    for (const auto &page : pages)
        EXPECT_FALSE(page->Dialog().isVisible());
}

// Covers the plain page wrapper first, then the URL wrapper, which passes its calls on to whatever
// form fills the URL role.
TEST(WizardDlgPage, ThePageEventsReachTheWizardWithThePage)
{
    TWizardDlgPage page(std::make_unique<TWizardDlg>());
    QStringList heard;
    // Comparing addresses shows that the callback receives this very page, not merely some page.
    page.OnNext = [&](IWizardPage &sender) { heard << (&sender == &page ? "next" : "?"); };
    page.OnBack = [&](IWizardPage &sender) { heard << (&sender == &page ? "back" : "?"); };
    Button(page, "btnNext")->click();
    Button(page, "btnBack")->click();
    // Each entry is a name and a description split by "=", and the step index counts from 0. Index
    // 1 picks "Target=Set Target", so the window title becomes "Target".
    page.ShowSteps({QStringLiteral("Source=Open Source"), QStringLiteral("Target=Set Target")}, 1);
    EXPECT_EQ(page.Dialog().windowTitle(), QStringLiteral("Target"));
    page.HideBackButton();
    // The dialog has not been shown here, so isVisible would be false for any button. isVisibleTo
    // asks whether the button would show along with its dialog, which only the hiding changes.
    EXPECT_FALSE(Button(page, "btnBack")->isVisibleTo(&page.Dialog()));
    EXPECT_EQ(heard, (QStringList{"next", "back"}));

    auto form = std::make_unique<TTestUrlDlg>();
    // Taken before the move, which leaves the unique_ptr empty. The reference is good only while
    // the page keeps the form alive.
    TTestUrlDlg &dlg = *form;
    TUrlDlgPage url(std::move(form));
    EXPECT_FALSE(url.CheckNext());
    url.SetUrl(QStringLiteral("http://example.org/a.xml"));
    url.SetSaveToFile(QStringLiteral("/tmp/a.xml"));
    EXPECT_TRUE(url.CheckNext());
    EXPECT_EQ(dlg.GetUrl(), QStringLiteral("http://example.org/a.xml"));
    EXPECT_EQ(url.SaveToFile(), QStringLiteral("/tmp/a.xml"));
}

TEST(WizardDlg, TheStepCommentIsWrittenInTheCaptionsFont)
{
    TWizardDlg dlg;
    auto *image = dlg.findChild<TSmWizardImage *>(QStringLiteral("wimg1"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Font().pixelSize(), 11);
    EXPECT_EQ(image->CommentFont(), image->Font());
    // A copy of the normal font with nothing but the weight changed, so the comparison also fails
    // if the selected step differs in size or family.
    QFont bold = image->Font();
    bold.setBold(true);
    EXPECT_EQ(image->SelectedFont(), bold);
}

TEST(WizardPageFactory, FormsByRoleOfTheRightKind)
{
    KeepSourcePageClasses();
    TWizardPageFactory factory;
    const auto folder = factory.NewWizardDlg(QStringLiteral("XmlSet"), QStringLiteral("SourceSet"));
    // The cast to a reference throws std::bad_cast if the factory returns another kind of page, so
    // a wrong type fails the test at once.
    TWizardDlg &folderDlg = dynamic_cast<TWizardDlgPage &>(*folder).Dialog();
    // The meta-object gives the class of the actual form, namespace included, although the
    // reference is to the base dialog.
    EXPECT_STREQ(folderDlg.metaObject()->className(), "tolvane::TOpenFolderDlg");
    const auto *filter = folderDlg.findChild<QComboBox *>(QStringLiteral("cbbFilter"));
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->count(), 2);
    EXPECT_EQ(filter->itemText(0), QStringLiteral("*.xml"));
    EXPECT_EQ(filter->itemText(1), QStringLiteral("*.*"));
    EXPECT_EQ(filter->currentIndex(), 0);

    const auto source = factory.NewWizardDlg(QStringLiteral("Xml"), QStringLiteral("Source"));
    EXPECT_STREQ(dynamic_cast<TWizardDlgPage &>(*source).Dialog().metaObject()->className(),
                 "tolvane::TOpenXmlDlg");

    // A summary or run page must be of its kind; a plain page form is not.
    EXPECT_THROW(TSummaryDlgPage(std::make_unique<TWizardDlg>()), Exception);
    // Caught by hand because the message is checked too. FAIL is reached only if the constructor
    // accepts the plain form.
    try {
        TConvertDlgPage page(std::make_unique<TWizardDlg>());
        FAIL();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cast Error: TWizardDlg to TConvertDlg")))
            << e.Message().toStdString();
    }
    try {
        // Json is not an item type the factory has a source page for. The error names the pair as
        // asked, item type first and then role.
        factory.NewWizardDlg(QStringLiteral("Json"), QStringLiteral("Source"));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error ItemType/DlgType: Json/Source"));
    }
}

// A wizard's first page opens with the focus in its box, so that what the user types goes
// there and not to Next.
TEST(WizardPageFactory, AFirstPageOpensWithTheFocusInItsBox)
{
    KeepPageClasses();
    TWizardPageFactory factory;
    const struct
    {
        const char *page, *box;
    } cases[] = {{"Source", "edtDataFile"}, {"SourceSet", "edtDataFolder"}, {"Url", "edtUrl"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        const QString role = QLatin1String(c.page);
        // The URL page has its own factory method. The other two roles go through NewWizardDlg,
        // "Source" with the item type Xml and "SourceSet" with XmlSet.
        const std::unique_ptr<IWizardPage> page =
            role == QLatin1String("Url") ? factory.NewUrlPage(QStringLiteral("Xml"))
            : factory.NewWizardDlg(role == QLatin1String("Source") ? QStringLiteral("Xml")
                                                                   : QStringLiteral("XmlSet"),
                                   role);
        auto &form = *qobject_cast<QWidget *>(page->Form());
        auto *box = form.findChild<QLineEdit *>(QLatin1String(c.box));
        ASSERT_NE(box, nullptr);
        page->Show();
        page->BringToFront();
        // Keyboard focus takes effect only in the active window, and activation arrives
        // asynchronously, so typing must wait for it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        // With a null widget QTest sends the keys to whichever widget has the focus. Naming the
        // box here would fill it even if the focus were elsewhere.
        QTest::keyClicks(nullptr, QStringLiteral("ab"));
        EXPECT_EQ(box->text(), QStringLiteral("ab"));
        page->Hide();
    }
}

// The pages belonged to no window: one made while a session loads came up at the screen's
// corner or beneath the main window while it held the keyboard. They belong to the main window
// that runs the wizard, and still show centred on the screen, not over that window.
TEST(WizardPageFactory, PagesBelongToTheOwnersWindowAndShowCentredOnTheScreen)
{
    KeepPageClasses();
    QMainWindow main;
    // Small and near the corner, with its centre around (159, 109), so a page centred over this
    // window would be clearly off the screen's centre.
    main.setGeometry(10, 10, 300, 200);
    main.show();
    TWizardPageFactory factory(&main);
    const QPoint screenCentre = main.screen()->availableGeometry().center();
    const struct
    {
        const char *itemType, *role; // no item type: the URL page
    } cases[] = {{"Xml", "Source"}, {"XmlSet", "SourceSet"}, {"Table", "Summary"}, {"", "Url"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.role);
        // Made inside the loop body, so each page is gone before the main window that is its
        // form's parent.
        const std::unique_ptr<IWizardPage> page =
            *c.itemType ? factory.NewWizardDlg(QLatin1String(c.itemType), QLatin1String(c.role))
                        : factory.NewUrlPage(QStringLiteral("Xml"));
        auto &form = *qobject_cast<QWidget *>(page->Form());
        EXPECT_EQ(form.parentWidget(), &main);
        // A Qt widget with a parent is normally embedded in it. The form must keep its window flag
        // to have an owner and still be a window of its own.
        EXPECT_TRUE(form.isWindow());
        // Shown twice because a page is hidden and shown again as the user goes back and forth,
        // and it must be centred each time. The distance adds both axes: 5 across and 3 down
        // passes, 5 and 4 does not.
        for (int shown = 0; shown < 2; ++shown) {
            page->Show();
            // Within the few pixels a page's size settles by once shown.
            EXPECT_LE((form.geometry().center() - screenCentre).manhattanLength(), 8);
            page->Hide();
        }
    }
}
