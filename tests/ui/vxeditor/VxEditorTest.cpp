/*
 * These tests run the editor as a widget: they send keys, mouse, wheel, input method and clipboard
 * events or window messages and check the lines, the caret, the selection and the scroll position.
 * Others grab or render the editor and compare single pixels, through helpers that turn logical or
 * client coordinates into image pixels. Cells are given as column and row from zero. Many tests
 * show and focus the editor and process events before sending input, and process events again
 * where a command is posted to run later.
 */
#include "ui/vxeditor/VxEditor.h"

#include "UiTestSupport.h"
#include "ui/base/data/UColors.h"
#include "ui/vxeditor/data/VxErrorHighlighting.h"
#include "ui/vxeditor/data/VxLineInformation.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QImage>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace tolvane::test {
namespace {

TEST(VxEditorTest, ShowsTextSelectionAndCaretAndTakesKeys)
{
    TVxEditor editor;
    editor.resize(360, 160);
    editor.Lines().SetText(QStringLiteral("select name,\r\n       kind\r\n  from tables"));
    editor.show();
    editor.activateWindow();
    editor.setFocus();
    QApplication::processEvents();
    EXPECT_EQ(editor.accessibleName(), QStringLiteral("Editor"));
    EXPECT_EQ(editor.focusPolicy(), Qt::StrongFocus);
    const TCellRect cell = editor.State().CellRect();
    EXPECT_GT(cell.Width, 0);
    EXPECT_GT(editor.State().VisibleRowCount(), 3) << "the three lines fit";

    // "select name," has 12 characters, so column 12 is the end of the line and the typed text is
    // appended.
    editor.Editor().MoveCaret(12, 0);
    QTest::keyClicks(&editor, QStringLiteral(" x"));
    EXPECT_EQ(editor.Lines()[0], QStringLiteral("select name, x"));
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_EQ(editor.Lines().Count(), 4);
    editor.Editor().Command(edcUndo);
    EXPECT_EQ(editor.Lines().Count(), 3);

    // A drag selects from the press to the release, undone as one step.
    const QPoint from = editor.CalcCellRect(0, 1).center() - QPoint(cell.Width / 2, 0);
    const QPoint to = editor.CalcCellRect(4, 2).center() - QPoint(cell.Width / 2, 0);
    QTest::mousePress(&editor, Qt::LeftButton, {}, from);
    QTest::mouseMove(&editor, to);
    QTest::mouseRelease(&editor, Qt::LeftButton, {}, to);
    EXPECT_EQ(editor.Editor().GetSelText(), QStringLiteral("       kind\r\n  fr"));
    // The run at QT_SCALE_FACTOR 2 saves over the same name; both are looked at.
    const QString path = SaveArtifact(editor, QStringLiteral("vxeditor"));
    EXPECT_FALSE(QImage(path).isNull());

    // The selected text has CR LF between its lines, as the check above shows; the copy turns that
    // into LF for the clipboard.
    editor.Editor().Command(edcCopy);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("       kind\n  fr"));
    // The copy also records which kind of block was copied. The assertion ends the test when there
    // is none, as the next line dereferences the optional.
    ASSERT_TRUE(editor.BlockFormat().has_value());
    EXPECT_EQ(*editor.BlockFormat(), uint8_t(TVxSelBlockFormat::bfNonInclusive));
}

// Enter in overwrite mode moves to the next line, appending one when the caret is on the last
// line, also on an empty text and with the caret below the last line.
TEST(VxEditorTest, EnterInOverwriteModeAppendsALineAtTheEnd)
{
    // The fields are the text, the caret's row and the line count after Enter. An empty text ends
    // with two lines, and "ab", "cd" with the caret on the last line grows to three. With the
    // caret on the first of two lines the count stays 2. With "ab" and the caret on row 3 it stays
    // 1, and just the caret moves on to row 4.
    const struct
    {
        const char *text;
        int caretY;
        int lines;
    } cases[] = {{"", 0, 2}, {"ab\r\ncd", 1, 3}, {"ab\r\n  cd", 0, 2}, {"ab", 3, 1}};
    for (const auto &test : cases) {
        SCOPED_TRACE(test.text);
        TVxEditor editor;
        editor.Lines().SetText(QString::fromLatin1(test.text));
        // Lets the caret stand on row 3 of a text of one line, which the last case needs.
        editor.State().CursorBeyondEOF = true;
        editor.show();
        editor.setFocus();
        QApplication::processEvents();
        // Insert switches to overwrite mode. In insert mode Enter would break the line, so the
        // assertion guards the meaning of the counts below.
        QTest::keyClick(&editor, Qt::Key_Insert);
        ASSERT_FALSE(editor.State().InsertMode());
        editor.Editor().MoveCaret(0, test.caretY);
        QTest::keyClick(&editor, Qt::Key_Return);
        EXPECT_EQ(editor.Lines().Count(), test.lines);
        EXPECT_EQ(editor.State().CaretY(), test.caretY + 1);
    }
}

// A double click ends with its release: the next single click places the caret.
TEST(VxEditorTest, AClickAfterADoubleClickPlacesTheCaret)
{
    TVxEditor editor;
    editor.resize(360, 160);
    editor.Lines().SetText(QStringLiteral("select name\r\n  from tables"));
    editor.show();
    editor.setFocus();
    QApplication::processEvents();
    const QPoint word = editor.CalcCellRect(2, 0).center();
    QTest::mouseDClick(&editor, Qt::LeftButton, {}, word);
    EXPECT_EQ(editor.Editor().GetSelText(), QStringLiteral("select"));
    // The last argument waits 600 ms before the click, so that it counts as a click of its own and
    // not as a continuation of the double click.
    QTest::mouseClick(&editor, Qt::LeftButton, {}, editor.CalcCellRect(4, 1).center(), 600);
    EXPECT_EQ(editor.State().CaretY(), 1);
    EXPECT_FALSE(editor.State().Selection().IsSelected);
}

// A key of the digit row as an X or Wayland keyboard sends it: the key code names its place,
// 10 ... 18 for 1 ... 9 and 19 for 0, whatever the layout types on it.
void SendDigitRowKey(QWidget &widget, int digit, int qtKey, Qt::KeyboardModifiers modifiers,
                     const QString &text = QString())
{
    // Digits 1 to 9 give 10 to 18, so 5 gives 14; 0 stands right of 9 on the row and has to be set
    // apart as 19.
    const quint32 code = digit == 0 ? 19 : 9 + quint32(digit);
    // The code is passed as the event's native scan code, which the QTest key functions leave at
    // zero; that is why the event is built by hand.
    QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, code, 0, 0, text);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers, code, 0, 0, text);
    QApplication::sendEvent(&widget, &release);
}

TEST(VxEditorTest, KeysGoThroughTheKeyMap)
{
    TVxEditor editor;
    editor.Lines().SetText(QStringLiteral("abc def\r\n  ghi"));
    editor.show();
    editor.setFocus();
    QApplication::processEvents();
    // "abc def" has seven characters, so End puts the caret at column 7, and going back one word
    // with Shift selects "def".
    QTest::keyClick(&editor, Qt::Key_End);
    EXPECT_EQ(editor.State().CaretX(), 7);
    QTest::keyClick(&editor, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor.Editor().GetSelText(), QStringLiteral("def"));
    // Besides dropping the selection this puts the caret on row 1, where the bookmark steps below
    // take place.
    QTest::keyClick(&editor, Qt::Key_Down);
    EXPECT_FALSE(editor.State().Selection().IsSelected);

    // Ctrl+K, 5 sets bookmark 5 without typing the 5; Shift+Ctrl+5 (the key reports '%')
    // toggles it off again on the same row.
    QTest::keyClick(&editor, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(&editor, Qt::Key_5);
    EXPECT_TRUE(editor.State().Bookmark(5).Valid);
    // Ctrl let go and pressed again before the second key: the sequence still waits.
    QTest::keyClick(&editor, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(&editor, Qt::Key_Control);
    QTest::keyClick(&editor, Qt::Key_5, Qt::ControlModifier);
    EXPECT_FALSE(editor.State().Bookmark(5).Valid);
    // Bookmark 5 changes at each step on this row: set by the first sequence, cleared by the
    // second, set by this one and cleared by Shift+Ctrl+5. A step added or left out turns round
    // the checks after it.
    QTest::keyClick(&editor, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(&editor, Qt::Key_5, Qt::ControlModifier);
    EXPECT_TRUE(editor.State().Bookmark(5).Valid);
    // None of the second keys of the sequences may have been typed as text.
    EXPECT_EQ(editor.Lines()[1], QStringLiteral("  ghi"));
    SendDigitRowKey(editor, 5, Qt::Key_Percent, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(editor.State().Bookmark(5).Valid);

    // Tab stays in the editor and moves the caret.
    QTest::keyClick(&editor, Qt::Key_Home);
    QTest::keyClick(&editor, Qt::Key_Tab);
    EXPECT_TRUE(editor.hasFocus());
    EXPECT_GT(editor.State().CaretX(), 0);
}

TEST(VxEditorTest, AltCommandHoldsTheMouseUntilThePostedMessageGivesItBack)
{
    QWidget window;
    auto *other = new QWidget(&window);
    auto *editor = new TVxEditor(&window);
    editor->move(0, 40);
    window.resize(300, 200);
    window.show();
    editor->setFocus();
    QApplication::processEvents();
    editor->Lines().SetText(QStringLiteral("abc"));
    editor->Editor().MoveCaret(3, 0);
    QTest::keyClicks(editor, QStringLiteral("d"));
    ASSERT_EQ(editor->Lines()[0], QStringLiteral("abcd"));
    // Another widget holds the mouse first, so that there is a grab to give back. The Alt command
    // takes it for the editor within the key event, and the posted message, which runs in
    // processEvents(), returns it to the former holder.
    other->grabMouse();
    QTest::keyClick(editor, Qt::Key_Backspace, Qt::AltModifier); // undo
    EXPECT_EQ(editor->Lines()[0], QStringLiteral("abc"));
    EXPECT_EQ(QWidget::mouseGrabber(), editor);
    QApplication::processEvents();
    EXPECT_EQ(QWidget::mouseGrabber(), other);
    // The grab holds for the whole application, so the test ends the one it took itself.
    other->releaseMouse();
}

// The colour at a point given in logical pixels of an image grabbed at any scale.
QColor Pixel(const QImage &image, int x, int y)
{
    // At a ratio of 2 the logical point (298, 60) is read at device pixel (596, 120).
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(qRound(x * ratio), qRound(y * ratio));
}

// The colour at a point given in the editor's client coordinates (inside its border).
QColor ClientPixel(const QImage &image, const TVxEditor &editor, int x, int y)
{
    // A grabbed image begins at the outer corner of the widget, while client coordinates begin
    // inside the border, so both directions move by the frame's width.
    return Pixel(image, x + editor.FrameWidth(), y + editor.FrameWidth());
}

// The background of a text cell (its top pixel row, which glyphs leave free), from an image the
// editor rendered itself into.
QColor CellColor(const QImage &image, const TVxEditor &editor, int col, int row)
{
    const QRect r = editor.CalcCellRect(col, row);
    return ClientPixel(image, editor, r.center().x(), r.top());
}

TEST(VxEditorTest, RowsBeyondTheirTextShowTheControlOrTheSelectionColour)
{
    TVxEditor editor;
    editor.Lines().SetText(QStringLiteral("0123456789\r\nabcdefghij\r\nklm"));
    editor.State().SetGutterWidth(20);
    // Forty cells plus 60 pixels for what stands beside the text. The assertion below makes sure
    // of it, as column 39, the last of forty, is probed.
    editor.resize(editor.State().CellRect().Width * 40 + 60, 160);
    editor.show();
    ASSERT_GE(editor.State().VisibleColCount(), 40);
    // The selection runs from column 4 of row 0 to before column 2 of row 1, so it holds the line
    // break of row 0 and the first two characters of row 1.
    editor.State().SelectRange(4, 0, 2, 1);
    const QColor control = ToQColor(editor.State().Color, editor.palette());
    const QColor selection = ToQColor(editor.State().SelBackColor(), editor.palette());
    const QImage image = editor.grab().toImage();
    // All four columns lie past the selection's end at column 2, so the control colour is expected
    // within the text (3), right after its ten characters (10) and far beyond it (25 and 39).
    for (int col : {3, 10, 25, 39})
        EXPECT_EQ(CellColor(image, editor, col, 1), col < 2 ? selection : control) << col;
    for (int col : {4, 10, 25, 39})
        EXPECT_EQ(CellColor(image, editor, col, 0), selection) << "the first row's break shows selected " << col;
    // Column 3 is the last one before the selection, and row 2 lies below it.
    EXPECT_EQ(CellColor(image, editor, 3, 0), control);
    EXPECT_EQ(CellColor(image, editor, 20, 2), control);
    // The gutter in its colour, the grey line at its right edge, the text area's edge after it.
    EXPECT_EQ(ClientPixel(image, editor, 8, 40), ToQColor(editor.State().GutterColor(), editor.palette()));
    // With a gutter 20 pixels wide the grey line is its last pixel, 19; the pixel left of the line
    // has the control colour.
    EXPECT_EQ(ClientPixel(image, editor, 19, 40), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(ClientPixel(image, editor, 18, 40), control);
}

TEST(VxEditorTest, CaretLineAndRightMarginColours)
{
    TVxEditor editor;
    editor.Lines().SetText(QStringLiteral("abc\r\ndef"));
    editor.resize(editor.State().CellRect().Width * 30 + 40, 120);
    editor.show();
    // Colour numbers hold red in the lowest byte and blue in the highest, so 0xE0FFFF is red FF,
    // green FF, blue E0, the light yellow expected below.
    editor.State().SetCurrentLineHighlight(0xE0FFFF);
    editor.State().SetRightMargin(10);
    editor.Editor().MoveCaret(1, 1);
    QImage image = editor.grab().toImage();
    EXPECT_EQ(CellColor(image, editor, 1, 1), QColor(0xFF, 0xFF, 0xE0));
    EXPECT_EQ(CellColor(image, editor, 20, 1), QColor(0xFF, 0xFF, 0xE0)) << "beyond the text too";
    EXPECT_EQ(CellColor(image, editor, 1, 0), ToQColor(editor.State().Color, editor.palette()));
    // The margin line for column 10 is drawn at the left edge of that column's cell, after ten
    // characters.
    const int margin = editor.CalcCellRect(10, 0).left();
    EXPECT_EQ(ClientPixel(image, editor, margin, 5), QColor(0xC0, 0xC0, 0xC0));

    // Scrolled right until the margin's column is out of view, no line is drawn.
    editor.State().SetLeftTop(11, 0);
    image = editor.grab().toImage();
    EXPECT_NE(ClientPixel(image, editor, editor.CalcCellRect(0, 0).left(), 5), QColor(0xC0, 0xC0, 0xC0));
}

// Counts the paint events its widget gets.
struct TPaintCounter : QObject
{
    int Paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The comparison adds 1 for a paint event and 0 for another; returning false lets the
        // event go on, so the widget still paints.
        Paints += event->type() == QEvent::Paint;
        return false;
    }
};

TEST(VxEditorTest, ScrollBarGutterAndMarginSettersRelayoutAndRepaint)
{
    TVxEditor editor;
    editor.Lines().SetText(QStringLiteral("abc\r\ndef"));
    editor.State().SetGutterWidth(20);
    editor.resize(300, 120);
    editor.show();
    // Paint events need a window that is on the screen; without this wait the counts below could
    // stay at zero.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    const int cols = editor.State().VisibleColCount();
    const int rows = editor.State().VisibleRowCount();
    editor.State().SetScrollBars(TVxScrollStyle::ssNone);
    // The columns must grow, but the rows may stay the same, since height that is freed may be
    // less than a whole row.
    EXPECT_GT(editor.State().VisibleColCount(), cols) << "the vertical bar's room goes to the text";
    EXPECT_GE(editor.State().VisibleRowCount(), rows);
    EXPECT_EQ(Pixel(editor.grab().toImage(), 298, 60), ToQColor(editor.State().Color, editor.palette()))
        << "no bar is left where the vertical one was";

    TPaintCounter counter;
    // The counter is destroyed before the editor, being declared after it; Qt drops a destroyed
    // object from the event filters by itself.
    editor.installEventFilter(&counter);
    const struct
    {
        const char *name;
        // The changes run on one editor in this order. The second one hides the margin, and the
        // two after it still have to cause a repaint.
        std::function<void(TVxCustomEditorBaseState &)> change;
    } cases[] = {
        {"gutter colour", [](auto &st) { st.SetGutterColor(0x00FF00); }},
        {"margin shown", [](auto &st) { st.SetRightMarginVisible(false); }},
        {"margin column", [](auto &st) { st.SetRightMargin(20); }},
        {"margin colour", [](auto &st) { st.SetRightMarginColor(0xFF0000); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Paints still waiting from the step before are handled first; otherwise they would be
        // counted for this change.
        QCoreApplication::processEvents();
        counter.Paints = 0;
        c.change(editor.State());
        QCoreApplication::processEvents();
        EXPECT_GT(counter.Paints, 0);
        counter.Paints = 0;
        c.change(editor.State()); // the same value again
        QCoreApplication::processEvents();
        EXPECT_EQ(counter.Paints, 0);
    }
    // 0x00FF00 is pure green in either byte order, and it is still set from the first case.
    EXPECT_EQ(ClientPixel(editor.grab().toImage(), editor, 8, 40), QColor(0, 0xFF, 0));
}

// Token colours, a framed run, a wide character, a gutter with the owner's marks, a selection,
// an error underline and a breakpoint row, painted at 1 and 2 device pixels per pixel for people to look at.
TEST(VxEditorTest, SmokePaintingAtScaleOneAndTwo)
{
    TVxEditor editor;
    editor.resize(420, 180);
    editor.show();
    editor.State().SetGutterWidth(24);
    editor.State().SetCurrentLineHighlight(0xF0F8FF);
    editor.State().SetRightMargin(30);
    editor.Lines().SetText(QStringLiteral("select name, kind -- \u65E5\u672C\r\n  from tables\r\n where kind = 'T'\r\n"));
    editor.Editor().OnGetLineAttr = [](QString &, int index, TLineAttrs &attrs) {
        if (index == 0) {
            for (int k = 1; k <= 6; ++k) {
                attrs[k].FC = 0x800000;
                attrs[k].Style = fsBold;
            }
            for (int k = 19; k <= 24; ++k)
                attrs[k].FC = 0x008000;
        }
        if (index == 2)
            for (int k = 15; k <= 17; ++k)
                attrs[k].Border = 0xC0C0C0;
    };
    int gutterPaints = 0;
    // The handler draws a red dot in the gutter beside the second text row, one cell height plus 3
    // pixels down, and counts its calls.
    QObject::connect(&editor, &TVxCustomEditorBase::OnPaintGutter, [&](QPainter *canvas) {
        ++gutterPaints;
        canvas->setBrush(Qt::red);
        canvas->drawEllipse(QRect(6, editor.State().CellRect().Height + 3, 10, 10));
    });
    editor.Editor().MoveCaret(3, 1);
    editor.Editor().SelectRange(2, 1, 6, 1);
    // Column, row and length, counted from zero: columns 7 to 10 of the first line, which hold the
    // word "name".
    editor.State().ErrorHighlighting().Add(7, 0, 4, QStringLiteral("unknown column"));
    editor.State().LineInformations().Add(3, TVxLineSelectStyle::lssBreakpoint);
    editor.Lines().Add(QStringLiteral("order by 1"));
    for (const int ratio : {1, 2}) {
        // The image has the editor's size times the ratio and is told that ratio, so at 2 the
        // editor of 420 x 180 is drawn with the same layout on 840 x 360 pixels.
        QImage image(editor.size() * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        // Magenta is used nowhere in the painting, so a spot the editor leaves unpainted stands
        // out in the saved image.
        image.fill(Qt::magenta);
        editor.render(&image);
        // The probe lies in the gutter, left of the red dot, so the handler's drawing doesn't
        // disturb it.
        EXPECT_EQ(image.pixelColor(5 * ratio, 60 * ratio), ToQColor(editor.State().GutterColor(), editor.palette()));
        const QString path = QStringLiteral(TOLVANE_ARTIFACT_DIR) +
                             QStringLiteral("/vxeditor-painting-x%1.png").arg(ratio);
        QDir().mkpath(QStringLiteral(TOLVANE_ARTIFACT_DIR));
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }
    // One call for each of the two renders is the least; paints on the screen may add more.
    EXPECT_GE(gutterPaints, 2);
}

// Whether any pixel of the cell's lowest four pixel rows is pure red.
bool RedUnder(const QImage &image, const TVxEditor &editor, int col, int row)
{
    const QRect r = editor.CalcCellRect(col, row);
    // For a cell with top 0 and height 16 these are the rows 12 to 15. The end is reckoned from
    // top and height because QRect's bottom() is one less than their sum.
    for (int y = r.top() + r.height() - 4; y < r.top() + r.height(); ++y)
        for (int x = r.left(); x < r.left() + r.width(); ++x)
            if (ClientPixel(image, editor, x, y) == QColor(0xFF, 0, 0))
                return true;
    return false;
}

TEST(VxEditorTest, ErrorRangeIsUnderlinedOnlyUnderItsColumns)
{
    TVxEditor editor;
    editor.Lines().SetText(QStringLiteral("select x\r\nfrom t"));
    editor.resize(300, 100);
    editor.show();
    // Start column 3, row 0, length 2: columns 3 and 4 are underlined. The checks take the
    // neighbours on both sides too, and the same column one row below.
    editor.State().ErrorHighlighting().Add(3, 0, 2, QStringLiteral("unknown"));
    const QImage image = editor.grab().toImage();
    EXPECT_FALSE(RedUnder(image, editor, 2, 0));
    EXPECT_TRUE(RedUnder(image, editor, 3, 0));
    EXPECT_TRUE(RedUnder(image, editor, 4, 0));
    EXPECT_FALSE(RedUnder(image, editor, 5, 0));
    EXPECT_FALSE(RedUnder(image, editor, 3, 1));
}

// A CJK character wider than a cell takes two cells, and what follows it moves right by one:
// the error underline of the character after it lies under the third cell.
TEST(VxEditorTest, AWideCharacterTakesTwoCells)
{
    TVxEditor editor;
    const QChar wide(0x4E2D);
    editor.Lines().SetText(QString(wide) + QStringLiteral("x"));
    editor.resize(300, 100);
    editor.show();
    const int cellWidth = editor.State().CellRect().Width;
    // The test rests on the installed font: the glyph must be wider than one cell and fit into
    // two. With another font it stops here and not at a pixel that can't be explained.
    const int advance = QFontMetrics(editor.font()).horizontalAdvance(wide);
    ASSERT_GT(advance, cellWidth) << "no font with CJK glyphs is installed";
    ASSERT_LE(advance, 2 * cellWidth);
    // The error is given by character, and "x" is character 1. The wide character fills cells 0
    // and 1, so the line must show under cell 2 and leave cell 1, the second half of the wide one,
    // without it.
    editor.State().ErrorHighlighting().Add(1, 0, 1, QStringLiteral("unknown"));
    const QImage image = editor.grab().toImage();
    EXPECT_FALSE(RedUnder(image, editor, 1, 0));
    EXPECT_TRUE(RedUnder(image, editor, 2, 0));
    EXPECT_FALSE(RedUnder(image, editor, 3, 0));
}

// Shows the lines "0" to "99" in a 300 x 200 editor.
void ShowHundredLines(TVxEditor &editor)
{
    editor.resize(300, 200);
    QStringList lines;
    // Each line's text is its row number, and a hundred of them are far more than 200 pixels can
    // show, so there is room to scroll.
    for (int i = 0; i < 100; ++i)
        lines.append(QString::number(i));
    editor.Lines().SetText(lines.join(QStringLiteral("\n")));
    editor.show();
    QApplication::processEvents();
}

TEST(VxEditorTest, WheelScrollsThreeRowsPerNotchAndAPageWithCtrl)
{
    TVxEditor editor;
    ShowHundredLines(editor);
    // The angle delta of -120 in y is one notch towards the user; the pixel delta stays empty. One
    // notch takes the top row from 0 to 3.
    QWheelEvent plain(QPointF(50, 50), editor.mapToGlobal(QPointF(50, 50)), {}, QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&editor, &plain);
    EXPECT_EQ(editor.State().TopRow(), 3);
    // With Ctrl the same notch adds the number of visible rows to the 3 already scrolled.
    QWheelEvent ctrl(QPointF(50, 50), editor.mapToGlobal(QPointF(50, 50)), {}, QPoint(0, -120),
                     Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&editor, &ctrl);
    EXPECT_EQ(editor.State().TopRow(), 3 + editor.State().VisibleRowCount());
    // A sideways swipe, with Shift or without, moves neither the rows nor the caret.
    const int caretRow = editor.State().CaretY();
    for (const Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers()}) {
        // The turn is all in x and its y is zero, so there is nothing to scroll by vertically.
        QWheelEvent sideways(QPointF(50, 50), editor.mapToGlobal(QPointF(50, 50)), {},
                             QPoint(120, 0), Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&editor, &sideways);
    }
    EXPECT_EQ(editor.State().TopRow(), 3 + editor.State().VisibleRowCount());
    EXPECT_EQ(editor.State().CaretY(), caretRow);
    // A touchpad's small turns add up to rows.
    for (int i = 0; i < 4; ++i) {
        // A notch of 120 makes three rows, so 40 make one. A single turn of 20 is half a row and
        // has to be kept for the next event; four of them make 80, which is two rows.
        QWheelEvent small(QPointF(50, 50), editor.mapToGlobal(QPointF(50, 50)), {}, QPoint(0, -20),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&editor, &small);
    }
    EXPECT_EQ(editor.State().TopRow(), 3 + editor.State().VisibleRowCount() + 2);
}

TEST(VxEditorTest, DraggingAThumbToTheEndShowsTheLastLineOrColumnAtThePageEnd)
{
    TVxEditor editor;
    ShowHundredLines(editor);
    const TVxCustomEditorBaseState &state = editor.State();
    const struct
    {
        Qt::Orientation orientation;
        // A function and not a value, because the position has to be read after the drag, when the
        // table has long been built.
        std::function<int()> position;
        // Vertically the last line, 99, can become the top row. Horizontally the left column stops
        // where the page ends at column 1024, for example at 984 with 40 visible columns.
        int expected;
        int page;
    } cases[] = {
        {Qt::Vertical, [&] { return state.TopRow(); }, 99, state.VisibleRowCount()},
        {Qt::Horizontal, [&] { return state.LeftCol(); }, 1024 - state.VisibleColCount(),
         state.VisibleColCount()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.orientation == Qt::Vertical ? "vertical" : "horizontal");
        QScrollBar *bar = nullptr;
        // The bars are found among the editor's child widgets by their orientation; the assertion
        // stops the test before a null pointer is used.
        for (QScrollBar *child : editor.findChildren<QScrollBar *>())
            if (child->orientation() == c.orientation)
                bar = child;
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->pageStep(), c.page);
        bar->setSliderPosition(bar->maximum()); // the drag's last move
        EXPECT_EQ(c.position(), c.expected);
    }
}

TEST(VxEditorTest, ClipboardMessagesRunLaterAsCommands)
{
    TVxEditor editor;
    editor.Lines().SetText(QStringLiteral("abc"));
    editor.Editor().SelectRange(0, 0, 2, 0);
    // The message answers 1 at once but just posts the cut: the text is still whole on the next
    // line and changes when the events are processed.
    EXPECT_EQ(editor.Perform(VX_WM_CUT, 0, 0), 1);
    EXPECT_EQ(editor.Lines()[0], QStringLiteral("abc"));
    QApplication::processEvents();
    EXPECT_EQ(editor.Lines()[0], QStringLiteral("c"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ab"));
}

// Lines copied or cut by key reach the desktop clipboard with LF line breaks, as the system's
// other programs (a terminal) read them; a paste takes CR LF, LF and CR alike.
TEST(VxEditorTest, TheClipboardHasLfLineBreaksAndAPasteTakesAny)
{
    TVxEditor editor;
    editor.show();
    editor.activateWindow();
    editor.setFocus();
    QApplication::processEvents();
    for (const Qt::Key key : {Qt::Key_C, Qt::Key_X}) {
        SCOPED_TRACE(key == Qt::Key_C ? "copy" : "cut");
        // The text is set anew for each key, since the cut takes it away.
        editor.Lines().SetText(QStringLiteral("one\r\ntwo\r\n\r\nthree"));
        QTest::keyClick(&editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&editor, key, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("one\ntwo\n\nthree"));
    }
    for (const char *pasted : {"a\r\nb", "a\nb", "a\rb"}) {
        // Percent encoding makes the line breaks readable in a failure message, as in "a%0D%0Ab".
        SCOPED_TRACE(QByteArray(pasted).toPercentEncoding().toStdString());
        // Starting from an empty text makes the count exact: the pasted break alone must yield two
        // lines.
        editor.Lines().SetText(QString());
        editor.Editor().MoveCaret(0, 0);
        QApplication::clipboard()->setText(QString::fromLatin1(pasted));
        QTest::keyClick(&editor, Qt::Key_V, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(editor.Lines().Count(), 2);
        EXPECT_EQ(editor.Lines()[0], QStringLiteral("a"));
        EXPECT_EQ(editor.Lines()[1], QStringLiteral("b"));
    }
}

TEST(VxEditorTest, StandardEditActionsReachTheEditor)
{
    TVxEditor editor;
    editor.Lines().SetText(QStringLiteral("abc"));
    // The calls go through the interface, as they would from code that knows no more of the editor
    // than that.
    IStandardEditActions &actions = editor;
    EXPECT_FALSE(actions.CanCopy());
    actions.SelectAll();
    EXPECT_TRUE(actions.CanCopy());
    actions.DeleteSelected();
    EXPECT_EQ(editor.Lines()[0], QString());
    ASSERT_TRUE(actions.CanUndo());
    actions.Undo();
    EXPECT_EQ(editor.Lines()[0], QStringLiteral("abc"));
}

TEST(VxEditorTest, SingleBorderFramesTheClientAreaAndNoneLeavesItBare)
{
    const struct
    {
        TVxBorderStyle style;
        int frame;
    } cases[] = {{TVxBorderStyle::bsSingle, 1}, {TVxBorderStyle::bsNone, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.frame);
        TVxEditor editor;
        editor.Lines().SetText(QStringLiteral("abc def\r\nghi jkl"));
        editor.State().SetGutterWidth(20);
        editor.State().SetScrollBars(TVxScrollStyle::ssNone);
        editor.resize(200, 100);
        // Both cases start without a border, so setting the single one is a real change whatever
        // style an editor begins with.
        editor.SetBorderStyle(TVxBorderStyle::bsNone);
        editor.SetBorderStyle(c.style);
        editor.show();
        EXPECT_EQ(editor.FrameWidth(), c.frame);
        const TCellRect cell = editor.State().CellRect();
        // Whole cells are counted, as integer division drops the cut one. With a frame of 1, the
        // text starting at 22 and cells 8 wide this is (200 - 2 - 22) / 8 = 22 columns.
        EXPECT_EQ(editor.State().VisibleColCount(), (200 - 2 * c.frame - editor.TextAreaLeft()) / cell.Width);
        EXPECT_EQ(editor.State().VisibleRowCount(), (100 - 2 * c.frame) / cell.Height);

        const QImage image = editor.grab().toImage();
        // The colour is built again from its RGB value, so that it compares equal to a colour read
        // from an image.
        const QColor frame = QColor(editor.palette().color(QPalette::Dark).rgb()); // as painted
        const QColor gutter = ToQColor(editor.State().GutterColor(), editor.palette());
        const QColor control = ToQColor(editor.State().Color, editor.palette());
        // In a widget of 200 x 100 the probes at x = 0, x = 199 and y = 99 are its outermost
        // pixels, where a border of one pixel shows, and x = 1 is the first pixel inside it.
        EXPECT_EQ(Pixel(image, 0, 50), c.frame ? frame : gutter);
        EXPECT_EQ(Pixel(image, 1, 50), gutter);
        EXPECT_EQ(Pixel(image, 199, 50), c.frame ? frame : control);
        EXPECT_EQ(Pixel(image, 100, 99), c.frame ? frame : control);
        EXPECT_EQ(ClientPixel(image, editor, 100, 0), control) << "the first row starts inside";

        // The last pixel row of the first text row, inside the border, still hits that row.
        const QPoint hit(editor.CalcCellRect(2, 0).left() + c.frame, cell.Height - 1 + c.frame);
        QTest::mouseClick(&editor, Qt::LeftButton, {}, hit);
        EXPECT_EQ(editor.State().CaretX(), 2);
        EXPECT_EQ(editor.State().CaretY(), 0);
    }
}

TEST(VxEditorTest, ArrowShowsOverTheGutterAsSoonAsThePointerIsThere)
{
    TVxEditor editor;
    editor.Lines().SetText(QStringLiteral("abc\r\ndef"));
    editor.State().SetGutterWidth(20);
    editor.resize(200, 100);
    editor.show();
    QApplication::processEvents();
    // The gutter is 20 pixels wide, so x = 5 and x = 10 are over it and x = 80 is over the text.
    // The events are sent directly, with no real pointer moved.
    const auto enter = [&](int x) {
        QEnterEvent event(QPointF(x, 10), QPointF(x, 10), editor.mapToGlobal(QPointF(x, 10)));
        QApplication::sendEvent(&editor, &event);
    };
    const auto hover = [&](int x) {
        QMouseEvent event(QEvent::MouseMove, QPointF(x, 30), editor.mapToGlobal(QPointF(x, 30)),
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&editor, &event);
    };
    const auto leave = [&] {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(&editor, &event);
    };
    enter(5);
    EXPECT_EQ(editor.cursor().shape(), Qt::ArrowCursor) << "entering straight into the gutter";
    hover(80);
    EXPECT_EQ(editor.cursor().shape(), Qt::IBeamCursor) << "a move without a button";
    hover(10);
    EXPECT_EQ(editor.cursor().shape(), Qt::ArrowCursor);

    // Another cursor of the control stays over the gutter; the I-beam given back turns into the
    // arrow at once, where the pointer is.
    editor.setCursor(Qt::WaitCursor);
    EXPECT_EQ(editor.cursor().shape(), Qt::WaitCursor);
    // Entering the gutter again shows that the wait cursor isn't replaced by the arrow there.
    leave();
    enter(5);
    EXPECT_EQ(editor.cursor().shape(), Qt::WaitCursor);
    // No move follows: the editor has to choose the arrow from the position it got with the last
    // event, x = 5.
    editor.setCursor(Qt::IBeamCursor);
    EXPECT_EQ(editor.cursor().shape(), Qt::ArrowCursor);
    // Without a gutter the same point is text.
    editor.State().SetGutterWidth(0);
    EXPECT_EQ(editor.cursor().shape(), Qt::IBeamCursor);
}

// What an input method commits (an accent, a compose sequence, another script) is typed at the
// caret as typed keys are, also right after a key that ran a command and typed nothing; a
// read-only editor takes none of it.
TEST(VxEditorTest, TextAnInputMethodCommitsIsTyped)
{
    TVxEditor editor;
    editor.show();
    editor.setFocus();
    QApplication::processEvents();
    const auto commit = [&](const QString &text) {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(&editor, &event);
    };
    struct Case
    {
        Qt::Key Key;
        const char *Typed;
    };
    // Each case starts with "ab" and the caret between the letters. Right and End take it to the
    // end, Left and Home to the start, and the four vertical keys leave it at column 1, as there
    // is one line. The accent must appear at that place.
    const Case cases[] = {
        {Qt::Key_Right, "ab\u00E9"}, {Qt::Key_Left, "\u00E9ab"},  {Qt::Key_Home, "\u00E9ab"},
        {Qt::Key_End, "ab\u00E9"},   {Qt::Key_PageDown, "a\u00E9b"}, {Qt::Key_PageUp, "a\u00E9b"},
        {Qt::Key_Up, "a\u00E9b"},    {Qt::Key_Down, "a\u00E9b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QKeySequence(c.Key).toString().toStdString());
        // Setting the text and the caret again makes the cases independent of each other.
        editor.Lines().SetText(QStringLiteral("ab"));
        editor.Editor().MoveCaret(1, 0);
        QTest::keyClick(&editor, c.Key);
        commit(QStringLiteral("\u00E9"));
        EXPECT_EQ(editor.Lines().List(), QStringList({QString::fromUtf8(c.Typed)}));
    }

    editor.Lines().SetText(QStringLiteral("ab"));
    editor.Editor().MoveCaret(0, 0);
    commit(QStringLiteral("\u00E9\u65E5"));
    EXPECT_EQ(editor.Lines().List(), QStringList({QStringLiteral("\u00E9\u65E5ab")}));
    editor.Perform(VX_EM_SETREADONLY, 1, 0);
    commit(QStringLiteral("x"));
    EXPECT_EQ(editor.Lines().List(), QStringList({QStringLiteral("\u00E9\u65E5ab")}));
}

// The editor asks for every key: Esc, or Enter, typed in it never reaches the dialog around it,
// read-only or not.
TEST(VxEditorTest, KeysStayInTheEditorInsideADialog)
{
    struct Case
    {
        bool ReadOnly;
        Qt::Key Key;
    };
    const Case cases[] = {
        {false, Qt::Key_Escape}, {true, Qt::Key_Escape}, {true, Qt::Key_Return}, {false, Qt::Key_Return},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "read-only " << c.ReadOnly << " key "
                                        << QKeySequence(c.Key).toString().toStdString());
        QDialog dialog;
        auto *layout = new QVBoxLayout(&dialog);
        auto *editor = new TVxEditor(&dialog);
        auto *close = new QPushButton(QStringLiteral("Close"), &dialog);
        // An Enter that got through would press this button and accept the dialog, and an Esc
        // would reject it; both close it.
        close->setDefault(true);
        QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
        layout->addWidget(editor);
        layout->addWidget(close);
        editor->Lines().SetText(QStringLiteral("select 1\r\n  from t"));
        editor->Editor().SetReadOnly(c.ReadOnly);
        dialog.show();
        editor->setFocus();
        QApplication::processEvents();
        QTest::keyClick(editor, c.Key);
        EXPECT_TRUE(dialog.isVisible());
        // Zero is also the result of a rejected dialog, so an escaped Esc is caught by the
        // visibility check and an accepted dialog by this one.
        EXPECT_EQ(dialog.result(), 0);
        // Enter takes the caret from row 0 to row 1, read-only or not, which shows that the editor
        // handled the key itself; Esc leaves the caret alone.
        EXPECT_EQ(editor->State().CaretY(), c.Key == Qt::Key_Return ? 1 : 0);
    }
}

// The bookmark keys take the digit of the key pressed, whatever the layout makes the key type:
// Ctrl+1 on a French keyboard ('&') goes to bookmark 1, Shift+Ctrl+0 on a German one ('=')
// sets bookmark 0.
TEST(VxEditorTest, BookmarkKeysTakeTheDigitOfTheirPlaceOnAnyLayout)
{
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shiftCtrl = Qt::ControlModifier | Qt::ShiftModifier;
    struct Case
    {
        const char *Layout;
        int Digit;
        // What the layout makes the key report, which may name another character than the digit;
        // the digit reaches the editor through the scan code.
        int QtKey;
        Qt::KeyboardModifiers Modifiers;
        const char *Text;
        bool AfterCtrlK;
        bool GoesTo; // else sets the bookmark
    };
    const Case cases[] = {
        {"French", 1, Qt::Key_Ampersand, ctrl, "", false, true},
        {"French", 1, Qt::Key_1, shiftCtrl, "", false, false},
        {"French", 5, Qt::Key_ParenLeft, Qt::NoModifier, "(", true, false},
        {"German", 0, Qt::Key_Equal, shiftCtrl, "", false, false},
        {"German", 7, Qt::Key_Slash, shiftCtrl, "", false, false},
        {"US", 9, Qt::Key_9, ctrl, "", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Layout << " key " << c.Digit);
        TVxEditor editor;
        editor.Lines().SetText(QStringLiteral("r0\r\nr1\r\nr2"));
        editor.show();
        editor.setFocus();
        QApplication::processEvents();
        TVxCustomEditorBaseState &state = editor.State();
        // To test going, the bookmark is put on row 2 and the caret then moved to row 1, so that
        // arriving on row 2 can come from the bookmark key alone.
        if (c.GoesTo) {
            state.MoveCaret(0, 2);
            state.SetBookmark(c.Digit);
        }
        state.MoveCaret(1, 1);
        if (c.AfterCtrlK)
            QTest::keyClick(&editor, Qt::Key_K, Qt::ControlModifier);
        SendDigitRowKey(editor, c.Digit, c.QtKey, c.Modifiers, QString::fromLatin1(c.Text));
        if (c.GoesTo) {
            EXPECT_EQ(state.CaretY(), 2);
        } else {
            // Looking at all ten shows that the key set its own bookmark and no other.
            for (int i = 0; i < 10; ++i)
                EXPECT_EQ(state.Bookmark(i).Valid, i == c.Digit) << "bookmark " << i;
            EXPECT_EQ(state.Bookmark(c.Digit).Y, 1);
        }
        // The text has to stay as it was, also for the French key that carries "(" as its text
        // after Ctrl+K.
        EXPECT_EQ(editor.Lines().List(), QStringList({"r0", "r1", "r2"}));
    }
}

TEST(VxEditorTest, ReadOnlyRefusesEveryEditWhileCaretAndSelectionWork)
{
    TVxEditor editor;
    editor.Lines().SetText(QStringLiteral("abc def\r\nghi"));
    editor.show();
    editor.activateWindow();
    editor.setFocus();
    QApplication::processEvents();
    QTest::keyClicks(&editor, QStringLiteral("x")); // an edit to undo
    // The text with the typed "x" is what has to survive; had the undo of that edit gone through,
    // the "x" would be missing.
    const QStringList before = editor.Lines().List();
    ASSERT_EQ(before, QStringList({"xabc def", "ghi"}));
    // A known clipboard text serves twice: a paste that got through would add XY to the lines, and
    // a cut that got through would replace it.
    QApplication::clipboard()->setText(QStringLiteral("XY"));

    EXPECT_EQ(editor.Perform(VX_EM_SETREADONLY, 1, 0), 1);
    ASSERT_TRUE(editor.State().ReadOnly());
    // Input method support is switched off with read-only and is back once the editor can be
    // edited again, as checked near the end.
    EXPECT_FALSE(editor.testAttribute(Qt::WA_InputMethodEnabled));
    // Keys, the popup menu's actions and the window messages.
    QTest::keyClicks(&editor, QStringLiteral("zz"));
    for (const Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Tab})
        QTest::keyClick(&editor, key);
    // Shift+Insert is the other key for pasting.
    QTest::keyClick(&editor, Qt::Key_Insert, Qt::ShiftModifier);
    IFixedPopupIntf &popup = editor;
    popup.Undo();
    popup.ClipboardPaste();
    // Everything is selected first, so that the cut and the delete after it would have something
    // to remove.
    popup.SelectAll();
    popup.ClipboardCut();
    popup.DeleteSelected();
    editor.Perform(VX_WM_UNDO, 0, 0);
    editor.Perform(VX_WM_PASTE, 0, 0);
    editor.Perform(VX_WM_CLEAR, 0, 0);
    // The clipboard messages run later, so their refusal can be judged only after the events are
    // processed.
    QApplication::processEvents();
    EXPECT_EQ(editor.Lines().List(), before);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("XY")) << "cut copied nothing";

    // Moving, selecting and copying go on.
    QTest::keyClick(&editor, Qt::Key_Home, Qt::ControlModifier);
    // The step to the right passes the typed "x", so Shift+End selects "abc def" without it.
    QTest::keyClick(&editor, Qt::Key_Right);
    QTest::keyClick(&editor, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(editor.Editor().GetSelText(), QStringLiteral("abc def"));
    QTest::keyClick(&editor, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("abc def"));
    QTest::keyClick(&editor, Qt::Key_Down);
    EXPECT_EQ(editor.State().CaretY(), 1);

    editor.Perform(VX_EM_SETREADONLY, 0, 0);
    EXPECT_TRUE(editor.testAttribute(Qt::WA_InputMethodEnabled));
    QTest::keyClicks(&editor, QStringLiteral("q"));
    EXPECT_NE(editor.Lines().List(), before);
}

// The column cut by the text area's right edge shows what part of its character fits.
TEST(VxEditorTest, TheColumnPartlyVisibleAtTheRightEdgeShowsItsCharacter)
{
    // Counts the pixels darker than middle grey in an area given in pixels of the image; any count
    // above zero means that part of a glyph was drawn.
    const auto ink = [](const QImage &image, const QRect &area) {
        int dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    // How much of the last column fits depends on the font's cell width, so the widths are tried
    // one by one until one leaves a column at least half visible.
    for (int width = 300; width < 330; ++width) {
        TVxEditor editor;
        editor.resize(width, 120);
        // 200 characters reach past the right edge at any of these widths, so the cut column has
        // one to show.
        editor.Lines().SetText(QString(200, QChar(u'W')));
        editor.show();
        QApplication::processEvents();
        const TCellRect cell = editor.State().CellRect();
        // Columns count from zero, so the number of wholly visible columns is also the index of
        // the first one that is cut.
        const QRect partial = editor.CalcCellRect(editor.State().VisibleColCount(), 0);
        // The distance from the cut column's left edge to the text area's right edge. With cells 8
        // wide a room of 4 to 7 is taken and a smaller one skipped.
        const int room = editor.TextAreaLeft() + editor.EditorClient().Width() - partial.left();
        if (room < cell.Width / 2 || room >= cell.Width)
            continue; // wants a column at least half visible
        const QImage image = editor.grab().toImage();
        const int frame = editor.FrameWidth();
        EXPECT_GT(ink(image, QRect(partial.left() + frame, frame, room, cell.Height)), 0);
        // One fitting width is enough; the failure below is reached when none of the thirty fits.
        return;
    }
    FAIL() << "no width gives a column half visible";
}

} // namespace
} // namespace tolvane::test
