// The run pages offscreen: their controls by the names the packages look up, the buttons
// through a run, the close query and the look at scale 1 and 2.
#include "ui/workbench/run/UOutputDlg.h"

#include "QStringPrinter.h"
#include "UiTestSupport.h"
#include "platform/UException.h"
#include "core/run/UOutputer.h"
#include "ui/workbench/run/UConvertExecuteUIPackages.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Gives null for a name the page does not have. The callers use the result unchecked, so the names
// here have to match those of the page.
QPushButton *Button(QWidget &page, const char *name)
{
    return page.findChild<QPushButton *>(QLatin1String(name));
}

// Enabled state of Back, Stop, Close, Save Session and View.
QString ButtonStates(QWidget &page)
{
    // One digit per button in the order of the list, 1 for enabled: "10110" means Back, Close and
    // Save Session are on, Stop and View off.
    QString states;
    for (const char *name : {"btnBack", "btnStop", "btnClose", "btnSaveConfig", "btnView"})
        states += Button(page, name)->isEnabled() ? u'1' : u'0';
    return states;
}

// Returns either page by its common base, so that one test body serves both: true for the page of
// a set, false for that of one file.
std::unique_ptr<TRunPageDlg> NewPage(bool forSet)
{
    if (forSet)
        return std::make_unique<TOutputAllDlg>();
    return std::make_unique<TOutputDlg>();
}

// The image has ratio times as many pixels each way, so a page of 624 x 442 gives 1248 x 884 at 2.
// Setting the ratio before rendering keeps the widget drawing in its own coordinates and fills the
// whole image. The magenta ground makes any spot the widget leaves unpainted stand out.
QImage Paint(QWidget &widget, qreal ratio)
{
    QImage image(widget.size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

class RunPages : public testing::TestWithParam<bool>
{
};

TEST_P(RunPages, SmokeAtScaleOneAndTwo)
{
    auto page = NewPage(GetParam());
    const char *shot = GetParam() ? "OutputAllDlg" : "OutputDlg";
    page->ShowSteps({QStringLiteral("Source=Open Source"), QStringLiteral("Target=Set Target"),
                     QStringLiteral("Summary=Summary"), QStringLiteral("Convert=Convert Data")},
                    3);
    page->show();
    // Keyboard focus exists only in an active window. Without this, focusWidget() below could be
    // null.
    QApplication::setActiveWindow(page.get());
    EXPECT_EQ(page->size(), QSize(624, 442));
    auto *memo = page->findChild<QPlainTextEdit *>(QStringLiteral("memOutput"));
    ASSERT_TRUE(memo);
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("lbl1"))->text(), QStringLiteral("Output"));
    EXPECT_EQ(ButtonStates(*page), QStringLiteral("10110")) << "Stop and View off at start";
    // A child of a hidden window is never visible, so this says something about the button only
    // because the page has been shown.
    EXPECT_FALSE(Button(*page, "btnNext")->isVisible());
    EXPECT_FALSE(Button(*page, "btnCancel")->isVisible());
    EXPECT_EQ(Button(*page, "btnClose")->toolTip(),
              QStringLiteral("Close wizard and see import results"));
    EXPECT_EQ(Button(*page, "btnSaveConfig")->text(), QStringLiteral("Save Session"));
    EXPECT_FALSE(memo->accessibleName().isEmpty());

    // Tab walks the output and the enabled buttons from left to right.
    memo->setFocus();
    for (const char *name : {"btnBack", "btnClose", "btnSaveConfig"}) {
        // The key goes to whatever has the focus, so each pass starts from the button the last one
        // reached. The first Tab also shows that the memo passes the key on instead of taking it
        // as a character.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(Button(*page, name)->hasFocus()) << name;
    }
    for (QPushButton *button : page->findChildren<QPushButton *>()) {
        if (!button->isVisible())
            continue;
        // Narrower than its size hint, a button would cut off its caption.
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->objectName().toStdString();
        // The button's position is relative to its parent, which need not be the page, so it is
        // mapped to the page before the comparison.
        EXPECT_TRUE(page->rect().contains(
            QRect(button->mapTo(page.get(), QPoint(0, 0)), button->size())))
            << button->objectName().toStdString();
    }
    for (QProgressBar *bar : page->findChildren<QProgressBar *>())
        EXPECT_GT(bar->width(), page->width() / 2) << bar->objectName().toStdString();
    // A run's lines fill the page as they would.
    TFormSingleExecuteUIPackage package;
    package.Bind(page.get());
    auto outputer = package.NewOutputer();
    outputer->Output(QStringLiteral("Converting..."));
    outputer->Output(QStringLiteral("Start Convert"));
    for (const qreal ratio : {1.0, 2.0}) {
        // save() creates no folders and would return false if this one did not exist. The file
        // names end in the ratio, as in OutputDlg-2x.png.
        QDir().mkpath(QStringLiteral(TOLVANE_ARTIFACT_DIR));
        EXPECT_TRUE(Paint(*page, ratio).save(
            QStringLiteral(TOLVANE_ARTIFACT_DIR "/%1-%2x.png").arg(QLatin1String(shot)).arg(int(ratio))));
    }
}

// The end of a run names the source file in the wrapped status: a long path, with a folder name
// longer than a line, breaks into lines of the page's width and leaves the page its size.
TEST_P(RunPages, AStatusWithALongPathKeepsThePageItsSize)
{
    auto page = NewPage(GetParam());
    page->show();
    QApplication::processEvents();
    // Read after the events have run, so that the first layout is done and a later difference can
    // only come from the text.
    const QSize size = page->size();
    auto *message = page->findChild<QLabel *>(QStringLiteral("lblMessage"));
    ASSERT_TRUE(message);
    // The 90 letters in a row offer no blank or slash to break at, the hard case for word wrap.
    const QString text = QStringLiteral("6 records,    Elapsed: 00:00:01.    From File: /tmp/")
                         + QString(90, u'x') + QStringLiteral("/a folder with blanks/o1.xml,    "
                                                              "To Table: APP.ORDERS.    ");
    message->setText(text);
    // setText() only asks for a new layout; the sizes change when the events are processed.
    QApplication::processEvents();
    EXPECT_EQ(page->size(), size);
    // A minimum width above the present one would make the layout widen the page.
    EXPECT_LE(message->minimumSizeHint().width(), message->width());
    EXPECT_GE(message->height(), message->heightForWidth(message->width()));
    // More than two lines high, so the text really was wrapped and not cut to one line.
    EXPECT_GT(message->height(), 2 * message->fontMetrics().height());
    // The breaks must not get into the text that text() returns.
    EXPECT_EQ(message->text(), text);
}

// The status wraps to more lines as a run ends and leaves the output less room: its last line
// stays in sight, unless the user had scrolled back.
TEST_P(RunPages, TheOutputKeepsItsLastLineInSightWhenItGetsLessRoom)
{
    for (const bool scrolledBack : {false, true}) {
        SCOPED_TRACE(scrolledBack ? "scrolled back" : "at the end");
        auto page = NewPage(GetParam());
        page->show();
        auto *output = page->findChild<QPlainTextEdit *>(QStringLiteral("memOutput"));
        auto *message = page->findChild<QLabel *>(QStringLiteral("lblMessage"));
        ASSERT_TRUE(output && message);
        // Sixty lines are more than the memo can show, so the scroll bar has a range to move in.
        for (int i = 1; i <= 60; ++i)
            output->appendPlainText(QStringLiteral("Succeeded file %1").arg(i));
        QApplication::processEvents();
        QScrollBar *bar = output->verticalScrollBar();
        // The starting point for both cases: appending has kept the view at its end.
        ASSERT_EQ(bar->value(), bar->maximum());
        if (scrolledBack)
            bar->setValue(3);
        const int maximumBefore = bar->maximum();
        message->setText(QStringLiteral("40 records,    Elapsed: 00:00:01.    From File: /tmp/")
                         + QString(300, u'x') + QStringLiteral("/o1.xml,    To Table: T.    "));
        QApplication::processEvents();
        // Fewer visible lines mean a larger scroll maximum. Without that growth the check below
        // would pass without testing anything, so this one is fatal.
        ASSERT_GT(bar->maximum(), maximumBefore) << "the output got no less room";
        // At the end, the value has to follow the new maximum; scrolled back, it stays at the 3
        // set above.
        EXPECT_EQ(bar->value(), scrolledBack ? 3 : bar->maximum());
    }
}

TEST_P(RunPages, ARunHoldsOffCloseAndStopReachesTheWizard)
{
    auto page = NewPage(GetParam());
    page->show();
    int stops = 0;
    int queries = 0;
    // The handler captures this by reference, so changing it later changes the reply to the next
    // close query.
    bool answer = false;
    page->OnStop = [&](QObject *sender) {
        EXPECT_EQ(sender, page.get());
        ++stops;
    };
    page->OnCloseQuery = [&](QObject *, bool &canClose) {
        ++queries;
        canClose = answer;
    };
    // During a run only Stop is enabled.
    page->SetRunningState();
    EXPECT_EQ(ButtonStates(*page), QStringLiteral("01000"));
    page->close();
    EXPECT_TRUE(page->isVisible()) << "the close box waits for the run";
    QTest::keyClick(page.get(), Qt::Key_Escape);
    EXPECT_TRUE(page->isVisible()) << "so does Escape";

    QTest::mouseClick(Button(*page, "btnStop"), Qt::LeftButton);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(page->findChild<QPlainTextEdit *>(QStringLiteral("memOutput"))->toPlainText(),
              QStringLiteral("Stopped"));
    // SetFinishedState() has not been called yet: Stop alone gives Close back.
    EXPECT_TRUE(Button(*page, "btnClose")->isEnabled()) << "Close at once after Stop";

    page->SetFinishedState();
    EXPECT_EQ(ButtonStates(*page), QStringLiteral("10111"));
    QTest::mouseClick(Button(*page, "btnClose"), Qt::LeftButton);
    // Only this click was counted. The close and the Escape tried during the run were refused
    // without asking the query.
    EXPECT_EQ(queries, 1);
    EXPECT_TRUE(page->isVisible()) << "the close query said no";
    // The close box and Escape ask the same question.
    page->close();
    QTest::keyClick(page.get(), Qt::Key_Escape);
    // One from the click, one from close() and one from Escape.
    EXPECT_EQ(queries, 3);
    EXPECT_TRUE(page->isVisible());
    answer = true;
    QTest::mouseClick(Button(*page, "btnClose"), Qt::LeftButton);
    EXPECT_EQ(queries, 4);
    EXPECT_FALSE(page->isVisible());
}

TEST_P(RunPages, SaveSessionAndViewReachTheWizard)
{
    auto page = NewPage(GetParam());
    page->show();
    QStringList heard;
    page->OnSaveSession = [&](QObject *) { heard << QStringLiteral("save"); };
    page->OnView = [&](QObject *) { heard << QStringLiteral("view"); };
    // View is off until a run has finished, and a click on a disabled button does nothing, so the
    // page goes through both states first.
    page->SetRunningState();
    page->SetFinishedState();
    QTest::mouseClick(Button(*page, "btnSaveConfig"), Qt::LeftButton);
    QTest::mouseClick(Button(*page, "btnView"), Qt::LeftButton);
    EXPECT_EQ(heard, QStringList({QStringLiteral("save"), QStringLiteral("view")}));
}

// Stop marks the application's name; once the run page closes, later window titles no longer
// carry the mark. A second Stop in the same page changes nothing more.
TEST_P(RunPages, TheNameStopGaveTheApplicationGoesWithThePage)
{
    // Qt returns the application's name here when no display name was set. That is how the last
    // check recognises the case of never having been set.
    const QString name = QGuiApplication::applicationDisplayName();
    auto page = NewPage(GetParam());
    std::unique_ptr<TConvertExecuteUIPackage> package;
    if (GetParam())
        package = std::make_unique<TFormNItemConvertExecuteUIPackage>();
    else
        package = std::make_unique<TFormSingleExecuteUIPackage>();
    package->Bind(page.get());
    page->show();
    package->SetApplicationTitle(QStringLiteral("Tolvane2Convert Stop"));
    package->SetApplicationTitle(QStringLiteral("Tolvane2Convert Stop"));
    // Had the second call remembered the marked title as the one to restore, the check after
    // closing would find the mark still there.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Tolvane2Convert Stop"));
    QTest::mouseClick(Button(*page, "btnClose"), Qt::LeftButton);
    EXPECT_FALSE(page->isVisible());
    // Never set before, the display name goes back to adding nothing to window titles: not to
    // the application's name, which titles would then end in.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(),
              name == QCoreApplication::applicationName() ? QString() : name);
}

INSTANTIATE_TEST_SUITE_P(OneFileAndSet, RunPages, testing::Bool());

TEST(RunPagePackages, AMissingControlNamesItself)
{
    struct TCase
    {
        bool forSet;
        const char *removed;
    };
    const TCase cases[] = {
        {false, "lblNotify"}, {false, "memOutput"}, {false, "btnView"},
        {true, "pbBatch"},    {true, "lblBatchNotify"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.removed);
        auto page = NewPage(c.forSet);
        // The name is part of the expected message, so both kinds of page get the same one.
        page->setObjectName(QStringLiteral("OutputDlg"));
        // Deleting a child also takes it out of its parent, so Bind() no longer finds it.
        // Searching for a QWidget covers labels, bars, buttons and the memo alike.
        delete page->findChild<QWidget *>(QLatin1String(c.removed));
        std::unique_ptr<TUIPackage> package;
        if (c.forSet)
            package = std::make_unique<TFormNItemConvertExecuteUIPackage>();
        else
            package = std::make_unique<TFormSingleExecuteUIPackage>();
        try {
            package->Bind(page.get());
            // Reached only when Bind() did not throw. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "bound without " << c.removed;
        } catch (const Exception &error) {
            // For the first case the text is: Can not find 'lblNotify' in 'OutputDlg'.
            EXPECT_EQ(error.Message(), QStringLiteral("Can not find '") + QLatin1String(c.removed)
                                           + QStringLiteral("' in 'OutputDlg'"));
        }
    }
}

} // namespace
