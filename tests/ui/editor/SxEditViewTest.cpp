#include "ui/editor/SxEditView.h"

#include "ui/base/data/UColors.h"
#include "ui/editor/data/SxEditMiscClasses.h"
#include "ui/editor/data/SxEditTextBuffer.h"

#include "UiTestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// An editor of 60 x 12 cells, shown and focused, with the caret at the start.
class SxEditView : public testing::Test
{
protected:
    void SetUp() override
    {
        Edit.resize(700, 260);
        Edit.show();
        Edit.activateWindow();
        Edit.setFocus();
        QApplication::processEvents();
    }

    // The viewport at a device pixel ratio.
    QImage Render(int ratio)
    {
        const QSize size = Edit.viewport()->size();
        QImage image(size * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::magenta);
        Edit.viewport()->render(&image);
        return image;
    }

    // The pixel at a point of viewport coordinates.
    static QColor At(const QImage &image, int x, int y)
    {
        const int ratio = int(image.devicePixelRatio());
        return image.pixelColor(x * ratio, y * ratio);
    }

    // Whether a rectangle of viewport coordinates has a pixel of another colour than bg.
    static bool HasInk(const QImage &image, const QRect &rect, const QColor &bg)
    {
        const int ratio = int(image.devicePixelRatio());
        for (int y = rect.top() * ratio; y < (rect.bottom() + 1) * ratio; ++y)
            for (int x = rect.left() * ratio; x < (rect.right() + 1) * ratio; ++x)
                if (image.pixelColor(x, y) != bg)
                    return true;
        return false;
    }

    QColor Color(TColor color) const { return ToQColor(color, Edit.palette()); }
    // The cell of a display column and screen row (both 1-based).
    QRect Cell(int col, int row) const
    {
        return QRect((col - 1) * Edit.CharWidth() + Edit.TextOffset(),
                      (row - 1) * Edit.LineHeight(), Edit.CharWidth(), Edit.LineHeight());
    }

    TSxEdit Edit;
};

TEST_F(SxEditView, PaintsActiveLineSelectionAndRightEdgeAtEveryPixelRatio)
{
    Edit.SetText(QStringLiteral("hello world\nsecond\nthird"));
    Edit.SetActiveLineColor(clYellow);
    Edit.SetRightEdge(40);
    Edit.SetCaretAndSelection(BufferCoord(3, 2), BufferCoord(1, 2), BufferCoord(3, 2));
    for (const int ratio : {1, 2}) {
        SCOPED_TRACE(ratio);
        const QImage image = Render(ratio);
        // Past the text of the caret line: the active-line colour; of another line: the window.
        EXPECT_EQ(At(image, Cell(20, 2).center().x(), Cell(20, 2).center().y()), Color(clYellow));
        EXPECT_EQ(At(image, Cell(20, 1).center().x(), Cell(20, 1).center().y()), Color(clWindow));
        // The selected cells (columns 1 and 2 of line 2), on their top pixel row.
        EXPECT_EQ(At(image, Cell(1, 2).center().x(), Cell(1, 2).top()), Color(clHighlight));
        EXPECT_EQ(At(image, Cell(2, 2).center().x(), Cell(2, 2).top()), Color(clHighlight));
        EXPECT_NE(At(image, Cell(4, 2).center().x(), Cell(4, 2).top()), Color(clHighlight));
        // The right edge through the text rows and the empty area below them.
        const int edgeX = 40 * Edit.CharWidth() + Edit.TextOffset();
        EXPECT_EQ(At(image, edgeX, Cell(1, 1).center().y()), Color(clSilver));
        EXPECT_EQ(At(image, edgeX, Cell(1, 8).center().y()), Color(clSilver));
        // The two-pixel strip left of column 1 keeps the window colour on the caret line.
        EXPECT_EQ(At(image, Edit.GutterWidth(), Cell(1, 2).center().y()), Color(clWindow));
    }
}

// The darkest grey level inside a rectangle of viewport coordinates.
int DarkestGray(const QImage &image, const QRect &rect)
{
    const int ratio = int(image.devicePixelRatio());
    int darkest = 255;
    for (int y = rect.top() * ratio; y < (rect.bottom() + 1) * ratio; ++y)
        for (int x = rect.left() * ratio; x < (rect.right() + 1) * ratio; ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

TEST_F(SxEditView, TextBelowTheFirstRowKeepsItsColourNextToTheRightEdge)
{
    // Drawing the margin line of one row must not leave its colour to the next row's text.
    Edit.SetText(QStringLiteral("hello\nhello\nhello\nx"));
    Edit.SetCaretXY(BufferCoord(1, 4));
    Edit.SetRightEdge(20);
    for (const int ratio : {1, 2}) {
        SCOPED_TRACE(ratio);
        const QImage image = Render(ratio);
        const int first = DarkestGray(image, Cell(1, 1).united(Cell(5, 1)));
        EXPECT_LT(first, 100);
        EXPECT_EQ(DarkestGray(image, Cell(1, 2).united(Cell(5, 2))), first);
        EXPECT_EQ(DarkestGray(image, Cell(1, 3).united(Cell(5, 3))), first);
    }
}

TEST_F(SxEditView, HiddenSelectionComesBackWithTheFocus)
{
    QLineEdit other;
    other.show();
    Edit.SetText(QStringLiteral("abcdef"));
    Edit.SetHideSelection(true);
    Edit.SetCaretAndSelection(BufferCoord(4, 1), BufferCoord(1, 1), BufferCoord(4, 1));
    const QPoint probe(Cell(2, 1).center().x(), Cell(2, 1).top());
    other.setFocus();
    QApplication::processEvents();
    if (Edit.hasFocus())
        GTEST_SKIP() << "the platform does not move the focus";
    EXPECT_EQ(At(Render(1), probe.x(), probe.y()), Color(clWindow));
    // The editor's window must be active again for the editor to hold the focus.
    Edit.activateWindow();
    Edit.setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(Edit.hasFocus());
    EXPECT_EQ(At(Render(1), probe.x(), probe.y()), Color(clHighlight));
}

TEST_F(SxEditView, GutterShowsRightAlignedNumbersAndWrapGlyphsOnContinuationRows)
{
    Edit.Gutter().SetShowLineNumbers(true);
    Edit.SetText(QString(200, u'x') + QStringLiteral("\nshort"));
    Edit.SetWordWrap(true);
    ASSERT_GT(Edit.LineToRow(2), 2) << "line 1 wraps";
    const int gutter = Edit.GutterWidth();
    const QColor gutterColor = Color(Edit.Gutter().Color());
    for (const int ratio : {1, 2}) {
        SCOPED_TRACE(ratio);
        const QImage image = Render(ratio);
        const int h = Edit.LineHeight();
        // Row 1: the number "1" near the right end of the gutter, nothing at its left end.
        EXPECT_TRUE(HasInk(image, QRect(gutter / 2, 0, gutter / 2 - 4, h), gutterColor));
        EXPECT_FALSE(HasInk(image, QRect(0, 0, gutter / 3, h), gutterColor));
        // Row 2 continues line 1: no number but the wrap glyph.
        const int glyphLeft = gutter - Edit.Gutter().RightOffset() - 2 -
                              Edit.WordWrapGlyph().GlyphWidth();
        EXPECT_TRUE(HasInk(image, QRect(glyphLeft, h, Edit.WordWrapGlyph().GlyphWidth(), h),
                           gutterColor));
        // The row of line 2 has its number again.
        const int line2Top = (Edit.LineToRow(2) - 1) * h;
        EXPECT_TRUE(HasInk(image, QRect(gutter / 2, line2Top, gutter / 2 - 4, h), gutterColor));
    }
}

TEST_F(SxEditView, SpecialCharsShowDotsArrowAndPilcrow)
{
    // The caret stays on line 2, away from the probed row.
    Edit.SetText(QStringLiteral("  \t\nx"));
    Edit.SetCaretXY(BufferCoord(1, 2));
    const QColor window = Color(clWindow);
    const QImage plain = Render(1);
    EXPECT_FALSE(HasInk(plain, Cell(1, 1).united(Cell(10, 1)), window));
    Edit.SetOptions(Edit.Options() | EditorOption(eoShowSpecialChars));
    for (const int ratio : {1, 2}) {
        SCOPED_TRACE(ratio);
        const QImage image = Render(ratio);
        EXPECT_TRUE(HasInk(image, Cell(1, 1), window));          // U+2219
        EXPECT_TRUE(HasInk(image, Cell(2, 1), window));          // U+2219
        EXPECT_TRUE(HasInk(image, Cell(3, 1).united(Cell(8, 1)), window)); // the tab's arrow
        EXPECT_TRUE(HasInk(image, Cell(9, 1), window));          // the pilcrow after the tab
        EXPECT_FALSE(HasInk(image, Cell(12, 1), window));
    }
}

TEST_F(SxEditView, PaintsOnlyTheRowsOfThePaintRectangle)
{
    Edit.SetText(QStringLiteral("one\ntwo\nthree\nfour"));
    QList<int> painted;
    Edit.TCustomSxEdit::OnGutterPaint = [&](TCustomSxEdit &, int line, int, int) {
        painted.append(line);
    };
    QImage image(Edit.viewport()->size(), QImage::Format_RGB32);
    const QRect row2(0, Edit.LineHeight(), Edit.viewport()->width(), Edit.LineHeight());
    Edit.viewport()->render(&image, row2.topLeft(), QRegion(row2));
    // The row range runs to the row that starts at the rectangle's bottom edge; the rows above
    // and further below are not painted.
    EXPECT_EQ(painted, QList<int>({2, 3}));
}

TEST_F(SxEditView, TypedKeysReachTheModel)
{
    QTest::keyClicks(&Edit, QStringLiteral("select"));
    QTest::keyClick(&Edit, Qt::Key_Return);
    QTest::keyClicks(&Edit, QStringLiteral("1;"));
    EXPECT_EQ(Edit.Lines().Count(), 2);
    EXPECT_EQ(Edit.Lines().Get(0), QStringLiteral("select"));
    EXPECT_EQ(Edit.Lines().Get(1), QStringLiteral("1;"));
    // A bound key does not also type its character.
    QTest::keyClick(&Edit, Qt::Key_Backspace);
    EXPECT_EQ(Edit.Lines().Get(1), QStringLiteral("1"));
}

TEST_F(SxEditView, InputMethodCommitIsInsertedOncePreeditOnlyShown)
{
    Edit.SetText(QStringLiteral("ab"));
    Edit.SetCaretXY(BufferCoord(2, 1));
    QInputMethodEvent preedit(QStringLiteral("ni"), {});
    QApplication::sendEvent(&Edit, &preedit);
    EXPECT_EQ(Edit.Lines().Get(0), QStringLiteral("ab"));
    EXPECT_EQ(Edit.PreeditText(), QStringLiteral("ni"));
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC"));
    QApplication::sendEvent(&Edit, &commit);
    EXPECT_EQ(Edit.Lines().Get(0), QString::fromUtf8("a\xE6\x97\xA5\xE6\x9C\xAC" "b"));
    EXPECT_TRUE(Edit.PreeditText().isEmpty());
    const QRect cursor = Edit.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QPoint caret = Edit.viewport()->mapTo(&Edit, Edit.RowColumnToPixels(Edit.DisplayXY()));
    EXPECT_EQ(cursor.topLeft(), caret);
    EXPECT_EQ(Edit.inputMethodQuery(Qt::ImSurroundingText).toString(), Edit.Lines().Get(0));
}

TEST_F(SxEditView, TabEntersTheTextOnlyWithWantTabs)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *edit = new TSxEdit;
    auto *next = new QLineEdit;
    layout->addWidget(edit);
    layout->addWidget(next);
    form.show();
    edit->setFocus();
    QApplication::processEvents();
    if (!edit->hasFocus())
        GTEST_SKIP() << "the platform gives no focus";
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus());
    EXPECT_EQ(edit->Lines().Count(), 0);
    edit->setFocus();
    edit->SetWantTabs(true);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->Lines().Count(), 1);
}

TEST_F(SxEditView, ProportionalFontBecomesFixedPitchOfTheSameSizeAndStyle)
{
    QFont proportional(QStringLiteral("DejaVu Sans"), 11);
    proportional.setItalic(true);
    if (QFontInfo(proportional).fixedPitch())
        GTEST_SKIP() << "no proportional font";
    Edit.SetFont(proportional);
    EXPECT_TRUE(QFontInfo(Edit.Font()).fixedPitch());
    EXPECT_EQ(Edit.Font().pointSize(), 11);
    EXPECT_TRUE(Edit.Font().italic());
    Edit.SetFontSmoothing(fsmAntiAlias);
    EXPECT_EQ(Edit.Font().styleStrategy(), QFont::PreferAntialias);
    Edit.SetFontSmoothing(fsmNone);
    EXPECT_EQ(Edit.Font().styleStrategy(), QFont::NoAntialias);
}

TEST_F(SxEditView, ScrollBarsFollowTheModelAndDriveIt)
{
    QStringList lines;
    for (int i = 1; i <= 200; ++i)
        lines.append(QString::number(i));
    Edit.SetText(lines.join(u'\n'));
    QScrollBar *bar = Edit.verticalScrollBar();
    EXPECT_EQ(bar->minimum(), 1);
    EXPECT_EQ(bar->pageStep(), Edit.LinesInWindow());
    EXPECT_EQ(bar->maximum(), 200 - Edit.LinesInWindow() + 1);
    int scrolls = 0;
    QObject::connect(&Edit, &TSxEdit::OnScroll, &Edit, [&](int which) {
        EXPECT_EQ(which, sbVertical);
        ++scrolls;
    });
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(Edit.TopLine(), 1 + Edit.LinesInWindow());
    EXPECT_EQ(bar->value(), Edit.TopLine());
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(Edit.TopLine(), Edit.LinesInWindow());
    EXPECT_EQ(scrolls, 2);
}

TEST_F(SxEditView, SmokeAtScaleOneAndTwo)
{
    Edit.Gutter().SetShowLineNumbers(true);
    Edit.SetText(QStringLiteral("select *\n  from t\t-- all\nwhere a = 1;"));
    Edit.SetCaretAndSelection(BufferCoord(3, 2), BufferCoord(3, 1), BufferCoord(3, 2));
    EXPECT_FALSE(Edit.accessibleName().isEmpty());
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&Edit);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->textInterface(), nullptr);
    EXPECT_EQ(accessible->textInterface()->selectionCount(), 1);
    EXPECT_EQ(accessible->textInterface()->cursorPosition(), Edit.RowColToCharIndex(Edit.CaretXY()));
    for (const int ratio : {1, 2}) {
        QImage image(Edit.size() * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::magenta);
        Edit.render(&image);
        const QString path = QStringLiteral(TOLVANE_ARTIFACT_DIR) +
                             QStringLiteral("/editor-x%1.png").arg(ratio);
        QDir().mkpath(QStringLiteral(TOLVANE_ARTIFACT_DIR));
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        EXPECT_NE(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::magenta));
    }
}

} // namespace
