/*
 * Checks the layer that turns Windows-style colours, keys, cursors and font names into Qt's, and
 * the timers, error guards and prompters built on top of it. The translations run over tables of
 * cases, the rest through process-wide state. The tests rely on a main that has created the
 * guarded application, set its default font and put timers on the manual clock. A test that
 * replaces the exception handler, prompter, opener or screen cursor puts the earlier state back
 * itself, since later tests share the process.
 */
#include "platform/UException.h"
#include "platform/UGuard.h"
#include "ui/base/data/UColors.h"
#include "ui/base/data/UCursors.h"
#include "ui/base/UFonts.h"
#include "ui/base/UGuard.h"
#include "ui/base/UKeys.h"
#include "ui/base/UPrompter.h"
#include "ui/base/UTimer.h"

#include "QStringPrinter.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tolvane;

TEST(Colors, SystemColorsFollowThePaletteAndPlainColorsKeepTheirChannels)
{
    // Each role gets a colour of its own, so a system colour looked up under the wrong role cannot
    // match by chance. Grey text comes from the disabled group's text, not from a role of its own.
    QPalette palette;
    palette.setColor(QPalette::Button, QColor(0x11, 0x22, 0x33));
    palette.setColor(QPalette::Highlight, QColor(0x44, 0x55, 0x66));
    palette.setColor(QPalette::Base, QColor(0x77, 0x88, 0x99));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0xAA, 0xBB, 0xCC));
    const struct { TColor color; QColor expected; } cases[] = {
        {clBtnFace, QColor(0x11, 0x22, 0x33)},
        {clHighlight, QColor(0x44, 0x55, 0x66)},
        {clWindow, QColor(0x77, 0x88, 0x99)},
        {clGrayText, QColor(0xAA, 0xBB, 0xCC)},
        {clRed, QColor(0xFF, 0, 0)},
        {clNavy, QColor(0, 0, 0x80)},
        {0x00CF9365, QColor(0x65, 0x93, 0xCF)},
    };
    // A plain colour holds red in its lowest byte: 0x00CF9365 becomes red 0x65, green 0x93, blue
    // 0xCF. ColorToRGB has to resolve a system colour to that same plain form.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.color);
        EXPECT_EQ(ToQColor(c.color, palette), c.expected);
        EXPECT_EQ(ColorToRGB(c.color, palette), FromQColor(c.expected));
    }
    // A number marked as a system colour but matching none gives an invalid QColor instead of some
    // default colour.
    EXPECT_FALSE(SystemColor(clSystemColor | 99, palette).isValid());
}

TEST(Keys, QtKeysAndVirtualKeysMapBothWays)
{
    const struct { int qt; bool keypad; TKey key; } cases[] = {
        {Qt::Key_A, false, 'A'},         {Qt::Key_7, false, '7'},
        {Qt::Key_7, true, VK_NUMPAD0 + 7}, {Qt::Key_Plus, true, VK_ADD},
        {Qt::Key_Return, false, VK_RETURN}, {Qt::Key_Escape, false, VK_ESCAPE},
        {Qt::Key_PageDown, false, VK_NEXT}, {Qt::Key_Left, false, VK_LEFT},
        {Qt::Key_Delete, false, VK_DELETE}, {Qt::Key_F2, false, VK_F1 + 1},
        {Qt::Key_Tab, false, VK_TAB},     {Qt::Key_Space, false, VK_SPACE},
    };
    // The way back drops the keypad flag: VK_NUMPAD0 + 7 gives Qt::Key_7, just as '7' does.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(VirtualKeyFromQt(c.qt, c.keypad), c.key);
        EXPECT_EQ(QtKeyFromVirtualKey(c.key), c.qt);
    }
    // The keypad's Enter shares VK_RETURN, which maps back to Key_Return, so this pair holds in
    // one direction only and stays out of the table.
    EXPECT_EQ(VirtualKeyFromQt(Qt::Key_Enter), VK_RETURN);
    EXPECT_EQ(VirtualKeyFromQt(Qt::Key_Plus), 0); // only the keypad's plus has a code
    const QKeyEvent event(QEvent::KeyPress, Qt::Key_Down, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(VirtualKey(event), VK_DOWN);
    EXPECT_EQ(ShiftStateFromQt(event.modifiers(), Qt::MiddleButton), ssShift | ssCtrl | ssMiddle);
}

TEST(Cursors, PicturesLoadAndTheScreenCursorOverridesUntilDefault)
{
    for (const char *name : {"ROLL", "ROLLUP", "ROLLDOWN", "REVERSEDARROW", "HORZSPLIT",
                             "VERTSPLIT", "INDICATORSELECT", "COLUMNNODRAG"}) {
        SCOPED_TRACE(name);
        const QCursor cursor = LoadCursorResource(QLatin1String(name));
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
        EXPECT_FALSE(cursor.pixmap().isNull());
    }
    EXPECT_EQ(Cursor(crHSplit).shape(), Qt::SplitHCursor);
    // An unknown cursor number falls back to the arrow.
    EXPECT_EQ(Cursor(4711).shape(), Qt::ArrowCursor);
    InstallCursorResource(4003, QStringLiteral("ROLL"));
    EXPECT_EQ(Cursor(4003).shape(), Qt::BitmapCursor);

    SetScreenCursor(crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Qt stacks override cursors, but this call has to replace the hourglass: a single crDefault
    // below must leave no override at all.
    SetScreenCursor(4003);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BitmapCursor);
    SetScreenCursor(crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(Timer, ManualClockTicksEachEnabledTimerPerIntervalAndErrorsStayInside)
{
    ASSERT_TRUE(TTimer::ManualClock());
    TTimer fast;
    TTimer slow;
    int fastTicks = 0;
    int slowTicks = 0;
    fast.SetInterval(50);
    fast.SetOnTimer([&] {
        ++fastTicks;
        throw Exception(QStringLiteral("tick failed"));
    });
    slow.SetInterval(300);
    slow.SetOnTimer([&] {
        ++slowTicks;
        slow.SetEnabled(false); // a one-shot delay
    });
    // Time that passes while a timer is disabled is not saved up for it.
    TTimer::AdvanceManualClock(100);
    EXPECT_EQ(fastTicks, 0); // not enabled yet
    fast.SetEnabled(true);
    slow.SetEnabled(true);
    // 620 ms hold twelve intervals of 50 ms with 20 ms left over, and all twelve ticks come
    // although each one throws. The slow timer ticks at 300 ms and disables itself, so nothing
    // follows at 600 ms.
    TTimer::AdvanceManualClock(620);
    EXPECT_EQ(fastTicks, 12);
    EXPECT_EQ(slowTicks, 1);
    // The 20 ms already run are dropped. Had they counted, the next tick would come after 80 ms,
    // within the 99 ms advanced first.
    fast.SetInterval(100); // restarts the interval
    TTimer::AdvanceManualClock(99);
    EXPECT_EQ(fastTicks, 12);
    TTimer::AdvanceManualClock(1);
    EXPECT_EQ(fastTicks, 13);
}

namespace {

// Throws on QEvent::User alone and leaves other events to QWidget, so a test chooses when the
// error is raised by sending that event.
class TThrowingWidget : public QWidget
{
protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throw Exception(QStringLiteral("handler failed"));
        return QWidget::event(event);
    }
};

} // namespace

TEST(Guard, AnErrorThatEscapesAnEventHandlerStopsAtTheApplication)
{
    TThrowingWidget widget;
    QEvent event(QEvent::User);
    // sendEvent goes through the application's notify, which is where the error has to be caught;
    // with a plain QApplication it would come out of this call.
    EXPECT_NO_THROW(QCoreApplication::sendEvent(&widget, &event));
    int after = 0;
    // Abort leaves the function by throwing, so the increment is never reached, and Guarded ends
    // that exception without passing it on.
    Guarded([&] {
        Abort();
        ++after;
    });
    EXPECT_EQ(after, 0);
}

TEST(Guard, AnEscapedErrorReachesTheInstalledHandlerUntilThePreviousOneIsBack)
{
    QStringList handled;
    auto previous = SetExceptionHandler(
        [&](const std::exception &error) { handled.append(ErrorMessage(error)); });
    Guarded([] { throw Exception(QStringLiteral("clicked wrong")); });
    Guarded([] { Abort(); });
    TThrowingWidget widget;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&widget, &event); // the application's backstop
    // Three guarded calls and one event are not the same as three reports: Abort is silent, so
    // only the two real errors arrive, in the order they were raised.
    EXPECT_EQ(handled, QStringList({"clicked wrong", "handler failed"}));

    // The handler refers to the local list, so it has to be gone before the test returns. The size
    // staying at 2 shows that the next error went elsewhere.
    SetExceptionHandler(std::move(previous));
    Guarded([] { throw Exception(QStringLiteral("after")); });
    EXPECT_EQ(handled.size(), 2);
}

TEST(Prompter, InstalledStandInsAnswerAndTheQtOnesComeBack)
{
    auto scripted = std::make_unique<test::TScriptedPrompter>();
    // One answer for two boxes: the first takes mrYes from the queue, the second finds it empty
    // and gets mrOk.
    scripted->Answers = {mrYes};
    auto *prompter = scripted.get();
    auto previous = SetPrompter(std::move(scripted));
    EXPECT_EQ(Prompter().MessageDlg(QStringLiteral("Drop table?"), mtConfirmation, mbYes | mbNo),
              mrYes);
    EXPECT_EQ(Prompter().MessageDlg(QStringLiteral("Done."), mtInformation, mbOK), mrOk);
    EXPECT_EQ(prompter->Messages, QStringList({"Drop table?", "Done."}));
    SetPrompter(std::move(previous));
    EXPECT_NE(&Prompter(), prompter);

    auto opener = std::make_unique<test::TRecordingOpener>();
    auto *recording = opener.get();
    auto previousOpener = SetOpener(std::move(opener));
    EXPECT_TRUE(Opener().Open(QStringLiteral("https://example.org/help.html")));
    EXPECT_EQ(recording->Opened, QStringList({"https://example.org/help.html"}));
    SetOpener(std::move(previousOpener));
}

// A message quotes names as the user wrote them: an element named like an HTML tag shows as it
// stands, not as markup that swallows it.
TEST(Prompter, AMessageShowsItsTextAsWritten)
{
    const QString text = QStringLiteral("Node: \"<i>/<title>\" not exists.");
    QString shown;
    // MessageDlg blocks until the box closes, so the check is queued beforehand and runs inside
    // the box's own event loop. It uses a QTimer because a TTimer would wait for the manual clock.
    QTimer::singleShot(0, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible()) {
                QLabel *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
                // A label in any format other than plain text leaves shown empty, which fails the
                // comparison at the end even if the string itself is right.
                shown = label && label->textFormat() == Qt::PlainText ? label->text() : QString();
                box->accept();
            }
    });
    Prompter().MessageDlg(text, mtError, mbOK);
    EXPECT_EQ(shown, text);
}

TEST(Fonts, WindowsNamesMapToInstalledFamiliesAndNegativeHeightsArePixels)
{
    // The lower-case "courier new" shows that names match regardless of case.
    const struct { const char *name; const char *family; } cases[] = {
        {"Tahoma", "DejaVu Sans"},          {"MS Sans Serif", "DejaVu Sans"},
        {"courier new", "Liberation Mono"}, {"Arial", "Liberation Sans"},
        {"Lucida Console", "DejaVu Sans Mono"}, {"Wingdings", "DejaVu Sans"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QFont font = FontFromHeight(QLatin1String(c.name), -11);
        EXPECT_EQ(font.family(), QLatin1String(c.family));
        EXPECT_EQ(font.pixelSize(), 11);
        // QFont repeats the family it was asked for, while QFontInfo names the one really used, so
        // a missing font shows up only here.
        EXPECT_EQ(QFontInfo(font).family(), QLatin1String(c.family)); // the font is installed
    }
    EXPECT_EQ(FontFromSize(QStringLiteral("Tahoma"), 8).pointSize(), 8);
    // Sizes as the forms count them, a font sized in pixels by its pixels.
    EXPECT_EQ(FontSizeOf(FontFromSize(QStringLiteral("Tahoma"), 8)), 8);
    EXPECT_EQ(FontSizeOf(FontFromHeight(QStringLiteral("Tahoma"), -11)), 11);
    // 9 × 96 / 72 = 12 pixels.
    EXPECT_EQ(QFontInfo(QApplication::font()).pixelSize(), 12); // 9 pt at 96 DPI
}
