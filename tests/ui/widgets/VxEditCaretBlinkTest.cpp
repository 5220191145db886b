/*
 * Tests when a line edit's block caret blinks, what starts the blink over and what ends it, on a
 * clock the tests advance by hand. Focus prepares a shown, focused edit with a caret of known
 * size. Shown then compares the caret's reported state with the pixels of a fresh rendering, so a
 * check on it covers both. The flash time belongs to the whole application, so the fixture reads
 * it when built and writes it back in TearDown.
 */
#include "ui/widgets/VxEdit.h"

#include "ui/base/UTimer.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace tolvane;

namespace {

struct TProbeEdit : TVxCustomEdit
{
    using TVxCustomEdit::TVxCustomEdit;
    using QLineEdit::cursorRect;
};

// A focused edit with a 4 x 10 block caret, the flash time set for the test (and put back).
class VxEditCaretBlink : public testing::Test
{
protected:
    void Focus(int flashTime)
    {
        QApplication::setCursorFlashTime(flashTime);
        FWindow.resize(200, 60);
        FEdit.setGeometry(10, 10, 150, 30);
        FEdit.setText(QStringLiteral("text"));
        FWindow.show();
        QApplication::setActiveWindow(&FWindow);
        FEdit.setFocus();
        FEdit.Caret().SetWidth(4);
        FEdit.Caret().SetHeight(10);
        ASSERT_TRUE(FEdit.Caret().CaretCreated());
    }
    void TearDown() override { QApplication::setCursorFlashTime(FFlashTime); }

    // The caret as painted: how many of the block's 40 pixels are inverted.
    int PaintedCaret()
    {
        const QImage image = FEdit.grab().toImage();
        const QRect block = FEdit.Caret().CaretRect(FEdit.cursorRect());
        int inverted = 0;
        // QRect's bottom() and right() are the last pixels inside, so both loops include them: top
        // 5 and height 10 give bottom 14, ten rows. Black has grey 0 and counts as inverted, white
        // has 255 and does not.
        for (int y = block.top(); y <= block.bottom(); ++y)
            for (int x = block.left(); x <= block.right(); ++x)
                inverted += qGray(image.pixel(x, y)) < 64;
        return inverted;
    }
    bool Shown()
    {
        const int painted = PaintedCaret();
        EXPECT_EQ(painted, FEdit.Caret().Shown() ? 40 : 0);
        return FEdit.Caret().Shown();
    }

    const int FFlashTime = QApplication::cursorFlashTime();
    // Declared before the edit, so that the edit is destroyed first and leaves its parent;
    // otherwise the window would delete a member object.
    QWidget FWindow;
    TProbeEdit FEdit{&FWindow};
};

TEST_F(VxEditCaretBlink, TheCaretShowsAndHidesEachHalfOfTheFlashTime)
{
    Focus(1000);
    EXPECT_TRUE(Shown());
    TTimer::AdvanceManualClock(499);
    EXPECT_TRUE(Shown());
    TTimer::AdvanceManualClock(1);
    EXPECT_FALSE(Shown());
    TTimer::AdvanceManualClock(500);
    EXPECT_TRUE(Shown());
    TTimer::AdvanceManualClock(500);
    EXPECT_FALSE(Shown());
}

// Leaving the edit ends its caret: the edit is not repainted for a blink any more.
TEST_F(VxEditCaretBlink, LosingTheFocusEndsTheCaretAndItsBlink)
{
    Focus(1000);
    auto *other = new QWidget(&FWindow);
    other->setFocusPolicy(Qt::StrongFocus);
    other->setGeometry(10, 45, 20, 10);
    other->show();
    other->setFocus();
    ASSERT_FALSE(FEdit.hasFocus());
    EXPECT_FALSE(FEdit.Caret().CaretCreated());
    int paints = 0;
    struct TPaintCounter : QObject
    {
        int &Count;
        explicit TPaintCounter(int &count) : Count(count) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            Count += event->type() == QEvent::Paint;
            return false;
        }
    } counter(paints);
    FEdit.installEventFilter(&counter);
    QApplication::processEvents();
    // Forgets the paints that losing the focus caused; the four half periods that follow must add
    // none.
    paints = 0;
    for (int step = 0; step < 4; ++step) {
        TTimer::AdvanceManualClock(500);
        QApplication::processEvents();
    }
    EXPECT_EQ(paints, 0);
    EXPECT_EQ(PaintedCaret(), 0);
}

TEST_F(VxEditCaretBlink, AFlashTimeOfZeroKeepsTheCaretShown)
{
    Focus(0);
    for (int step = 0; step < 4; ++step) {
        TTimer::AdvanceManualClock(500);
        EXPECT_TRUE(Shown()) << step;
    }
}

TEST_F(VxEditCaretBlink, AKeyOrAClickShowsTheCaretAtOnceAndStartsTheBlinkOver)
{
    struct TCase
    {
        const char *Name;
        std::function<void(QWidget &)> Act;
    };
    const TCase cases[] = {
        {"key", [](QWidget &edit) { QTest::keyClick(&edit, Qt::Key_End); }},
        // past the text's end, so no text lies under the block
        {"click",
         [](QWidget &edit) { QTest::mouseClick(&edit, Qt::LeftButton, {}, {130, 15}); }},
    };
    Focus(1000);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TTimer::AdvanceManualClock(500);
        // First round: 500 ms after Focus the caret is hidden. Second round: the last one ended
        // just as it hid, so 500 ms bring it back and another 500 are needed.
        if (Shown()) // in step with the blink's phase: hidden before the act
            TTimer::AdvanceManualClock(500);
        ASSERT_FALSE(Shown());
        // 300 ms into the hidden half, 200 are left. With the old phase kept, the caret would turn
        // over after those 200; a blink started over holds it for 500.
        TTimer::AdvanceManualClock(300);
        c.Act(FEdit);
        EXPECT_TRUE(Shown());
        TTimer::AdvanceManualClock(499);
        EXPECT_TRUE(Shown());
        TTimer::AdvanceManualClock(1);
        EXPECT_FALSE(Shown());
    }
}

} // namespace
