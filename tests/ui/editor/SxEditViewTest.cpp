#include "ui/editor/SxEditView.h"

#include "ui/editor/SxEditQtClipboard.h"

#include "ui/base/data/UColors.h"
#include "ui/editor/data/SxEditKeyCmds.h"
#include "ui/editor/data/SxEditMiscClasses.h"
#include "ui/editor/data/SxEditTextBuffer.h"
#include "ui/editor/data/SxHighlighterSQL.h"
#include "ui/widgets/data/UCustomImageList.h"

#include "UiTestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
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

    // The right end of the ink on the first 30 cells of a screen row, in device pixels; -1 for
    // none.
    int InkRight(const QImage &image, const QColor &bg, int row) const
    {
        const int ratio = int(image.devicePixelRatio());
        const QRect cells = Cell(1, row).united(Cell(30, row));
        for (int x = (cells.right() + 1) * ratio - 1; x >= cells.left() * ratio; --x)
            for (int y = cells.top() * ratio; y < (cells.bottom() + 1) * ratio; ++y)
                if (image.pixelColor(x, y) != bg)
                    return x;
        return -1;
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
        // It fills exactly its own pixel column, whatever the ratio.
        const int deviceY = Cell(1, 1).center().y() * ratio;
        EXPECT_EQ(image.pixelColor(edgeX * ratio - 1, deviceY), Color(clWindow));
        EXPECT_EQ(image.pixelColor(edgeX * ratio + ratio - 1, deviceY), Color(clSilver));
        EXPECT_EQ(image.pixelColor(edgeX * ratio + ratio, deviceY), Color(clWindow));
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

TEST_F(SxEditView, ASelectionEndingInsideATokenKeepsTheTokensBeforeIt)
{
    // "CREATE TABLE " is one bold run, "orders (" a plain one that the selection's end cuts.
    TSxSQLSx sql;
    Edit.SetHighlighter(&sql);
    Edit.SetText(QStringLiteral("CREATE TABLE orders (\nx"));
    struct TCase
    {
        int SelStart;
        int SelEnd;
    };
    for (const TCase &c : {TCase{1, 17}, TCase{3, 17}, TCase{1, 22}}) {
        SCOPED_TRACE(c.SelStart * 100 + c.SelEnd);
        Edit.SetCaretAndSelection(BufferCoord(c.SelEnd, 1), BufferCoord(c.SelStart, 1),
                                  BufferCoord(c.SelEnd, 1));
        for (const int ratio : {1, 2}) {
            const QImage image = Render(ratio);
            for (int col = c.SelStart; col <= 6; ++col)
                EXPECT_TRUE(HasInk(image, Cell(col, 1), Color(clHighlight))) << col;
            EXPECT_TRUE(HasInk(image, Cell(14, 1), Color(clHighlight)));
        }
    }
    Edit.SetHighlighter(nullptr);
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

// Line numbers take the gutter font's colour while the gutter uses its own font style, else the
// editor font's colour.
TEST_F(SxEditView, GutterNumbersTakeTheGutterFontColourWithItsStyle)
{
    Edit.Gutter().SetShowLineNumbers(true);
    Edit.Gutter().SetFontColor(clRed);
    Edit.SetText(QStringLiteral("x"));
    const int gutter = Edit.GutterWidth();
    const QRect number(gutter / 2, 0, gutter / 2 - 4, Edit.LineHeight());
    const auto hasRed = [&](const QImage &image) {
        for (int y = number.top(); y <= number.bottom(); ++y)
            for (int x = number.left(); x <= number.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 150 && c.green() < 100 && c.blue() < 100)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(hasRed(Render(1)));
    Edit.Gutter().SetUseFontStyle(false);
    EXPECT_FALSE(hasRed(Render(1)));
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

// A wide glyph is drawn from its own first cell, also when its token starts with it (where the
// cell holds the glyph's filler), and a tab's arrow sits in the middle of the tab's cells.
TEST_F(SxEditView, WideGlyphsAndTabArrowsAreDrawnOnTheirCells)
{
    const QString wide = QStringLiteral("\u4e2d");
    ASSERT_EQ(Edit.ExpandWideGlyphs(wide).size(), 2) << "the glyph takes two cells";
    Edit.SetTabWidth(8);
    Edit.SetText(wide + QStringLiteral("\n\t\nx\na") + wide);
    Edit.SetCaretXY(BufferCoord(1, 3));
    Edit.SetOptions(Edit.Options() | EditorOption(eoShowSpecialChars));
    const QColor window = Color(clWindow);
    for (const int ratio : {1, 2}) {
        SCOPED_TRACE(ratio);
        const QImage image = Render(ratio);
        // The glyph on its own ends one cell left of the glyph after "a".
        ASSERT_GT(InkRight(image, window, 4), 0);
        EXPECT_EQ(InkRight(image, window, 1), InkRight(image, window, 4) - Edit.CharWidth() * ratio);
        // The tab fills cells 1 to 8; its arrow, one cell wide, is centred on cell 5's left edge.
        const QRect cell4 = Cell(4, 2);
        const QRect cell5 = Cell(5, 2);
        EXPECT_FALSE(HasInk(image, QRect(cell4.left(), cell4.top(), cell4.width() / 2 - 1, cell4.height()), window));
        EXPECT_TRUE(HasInk(image, QRect(cell5.center().x(), cell5.top(), cell5.width() / 2, cell5.height()), window));
    }
}

// Text after wide glyphs (CJK, emoji) is drawn on its own cells: the "x" ending each row ends as
// far right of the caret placed before it as an "x" alone on a row does, with and without the SQL
// colouring, also where a tab after a glyph reaches the next stop. An emoji no font here draws
// (U+1F389, shown as a box of one cell) still spans the two columns of its two UTF-16 units.
TEST_F(SxEditView, TextAfterWideGlyphsIsDrawnOnItsCells)
{
    const QString lines[] = {u"x"_qs,          u"\u4e2d\u6587x"_qs, u"\U0001F600x"_qs,
                             u"a\U0001F600\u4e2dx"_qs, u"\U0001F389x"_qs,   u"\u4e2d\tx"_qs,
                             u"a\u4e2d\t\u6587\tx"_qs};
    // The caret waits on a row of its own, below.
    Edit.SetText(QStringList(std::begin(lines), std::end(lines)).join(u'\n') + u"\n\n"_qs);
    Edit.SetCaretXY(BufferCoord(1, int(std::size(lines)) + 2));
    const QColor window = Color(clWindow);
    TSxSQLSx sql;
    for (TSxCustomHighlighter *highlighter : {static_cast<TSxCustomHighlighter *>(nullptr),
                                              static_cast<TSxCustomHighlighter *>(&sql)}) {
        Edit.SetHighlighter(highlighter);
        for (const int ratio : {1, 2}) {
            const QImage image = Render(ratio);
            const int start = Edit.RowColumnToPixels(DisplayCoord(1, 1)).x();
            const int alone = InkRight(image, window, 1) - start * ratio;
            ASSERT_GT(alone, 0);
            for (int row = 2; row <= int(std::size(lines)); ++row) {
                SCOPED_TRACE(testing::Message() << "row " << row << " ratio " << ratio
                                                << (highlighter ? " sql" : ""));
                const int character = int(lines[row - 1].size());
                const int caretX =
                    Edit.RowColumnToPixels(Edit.BufferToDisplayPos(BufferCoord(character, row)))
                        .x();
                EXPECT_EQ(InkRight(image, window, row) - caretX * ratio, alone);
            }
        }
    }
    Edit.SetHighlighter(nullptr);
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

// A line wraps before a break character, which starts the next row: the row before shows its own
// characters and nothing after them, with and without the SQL colouring; a space shows so only
// with the special characters.
TEST_F(SxEditView, AWrappedRowShowsOnlyItsOwnCharacters)
{
    const QColor window = Color(clWindow);
    const int before = Edit.CharsInWindow() * 3 / 4;
    TSxSQLSx sql;
    Edit.SetWordWrap(true);
    for (const bool special : {false, true}) {
        Edit.SetOptions(special ? Edit.Options() | EditorOption(eoShowSpecialChars)
                                : Edit.Options() & ~EditorOption(eoShowSpecialChars));
        for (const QChar breakChar : QStringLiteral(",.() ")) {
            if (breakChar == u' ' && !special)
                continue;
            for (TSxCustomHighlighter *highlighter :
                 {static_cast<TSxCustomHighlighter *>(nullptr),
                  static_cast<TSxCustomHighlighter *>(&sql)}) {
                SCOPED_TRACE(testing::Message() << '"' << QString(breakChar).toStdString() << '"'
                                                << (highlighter ? " sql" : "")
                                                << (special ? " special" : ""));
                Edit.SetHighlighter(highlighter);
                Edit.SetText(QString(before, u'a') + breakChar + QString(before, u'b') +
                             u"\nx"_qs);
                Edit.SetCaretXY(BufferCoord(1, 2));
                ASSERT_EQ(Edit.BufferToDisplayPos(BufferCoord(before + 1, 1)),
                          DisplayCoord(1, 2));
                const QImage image = Render(1);
                EXPECT_TRUE(HasInk(image, Cell(before, 1), window));
                EXPECT_FALSE(HasInk(image, Cell(before + 1, 1).united(Cell(before + 3, 1)),
                                    window));
                EXPECT_TRUE(HasInk(image, Cell(1, 2), window)) << "the next row starts with it";
            }
        }
    }
    Edit.SetHighlighter(nullptr);
    Edit.SetWordWrap(false);
    Edit.SetOptions(Edit.Options() & ~EditorOption(eoShowSpecialChars));
}

// A bookmark whose image index has no image draws nothing and takes no place on its row: the next
// one is drawn at the row's start, and OnGutterPaint gets the offset after that one mark; with the
// internal images and with an image list.
TEST_F(SxEditView, AMarkWithoutAnImageTakesNoPlaceInTheGutter)
{
    TCustomImageList images(12, 12);
    QImage red(12, 12, QImage::Format_RGB32);
    red.fill(Qt::red);
    images.Add(red, QImage());
    Edit.SetText(QStringLiteral("one\ntwo"));
    Edit.SetCaretXY(BufferCoord(1, 2));
    QMap<int, int> offsets;
    Edit.TCustomSxEdit::OnGutterPaint = [&](TCustomSxEdit &, int line, int x, int) {
        offsets[line] = x;
    };
    const TSxBookMarkOpt &options = Edit.BookMarkOptions();
    const QRect place(options.LeftMargin(), 0, options.Xoffset(), Edit.LineHeight());
    for (TCustomImageList *list : {static_cast<TCustomImageList *>(nullptr), &images}) {
        SCOPED_TRACE(list ? "image list" : "internal images");
        Edit.BookMarkOptions().SetBookmarkImages(list);
        Edit.Marks().Clear();
        const QImage bare = Render(1).copy(place);
        for (const int index : {-1, 0}) {
            auto mark = std::make_unique<TSxEditMark>(&Edit);
            mark->SetLine(1);
            mark->SetImageIndex(index);
            mark->SetBookmarkNumber(index + 1);
            mark->SetVisible(true);
            Edit.Marks().Add(std::move(mark));
        }
        const QImage marked = Render(1);
        EXPECT_FALSE(marked.copy(place) == bare) << "the mark of image 0 at the row's start";
        if (list)
            EXPECT_EQ(At(marked, place.left(), place.top() + 1), QColor(Qt::red));
        EXPECT_EQ(offsets.value(1), options.Xoffset());
        EXPECT_EQ(offsets.value(2), 0);
    }
    Edit.Marks().Clear();
    Edit.BookMarkOptions().SetBookmarkImages(nullptr);
}

// A handler of the transient painting finds the canvas as a paint handler does, whatever the paint
// handler left on it.
TEST_F(SxEditView, TransientPaintingGetsTheCanvasAsThePaintHandler)
{
    Edit.SetText(QStringLiteral("abc"));
    QFont paintFont;
    QColor paintBrush;
    QList<std::pair<QFont, QColor>> transient;
    QObject::connect(&Edit, &TSxEdit::OnPaint, [&](QPainter *painter) {
        paintFont = painter->font();
        paintBrush = painter->brush().color();
        painter->setFont(QFont(QStringLiteral("Serif"), 31, QFont::Bold));
        painter->setBrush(Qt::red);
    });
    QObject::connect(&Edit, &TSxEdit::OnPaintTransient, [&](QPainter *painter, TTransientType) {
        transient.append({painter->font(), painter->brush().color()});
    });
    Render(1);
    ASSERT_FALSE(transient.isEmpty());
    for (const auto &[font, brush] : transient) {
        EXPECT_EQ(font, paintFont);
        EXPECT_EQ(brush, paintBrush);
    }
    EXPECT_EQ(paintBrush, Color(Edit.Color()));
}

// A highlighted line with tabs shows what the same line with the tabs' blanks shows: the text
// after a tab is all there, each token in its own colours.
TEST_F(SxEditView, AHighlightedLineWithTabsShowsAsWithTheirBlanks)
{
    struct TCase
    {
        QString Tabbed;
        QString Blanks;
    };
    const TCase cases[] = {
        {u"\tSELECT 1 FROM x"_qs, QString(8, u' ') + u"SELECT 1 FROM x"_qs},
        {u"SELECT '\tb' FROM x -- a\tb"_qs,
         u"SELECT '"_qs + QString(8, u' ') + u"b' FROM x -- a  b"_qs},
    };
    TSxSQLSx sql;
    Edit.SetHighlighter(&sql);
    const QRect row1(0, 0, Edit.viewport()->width(), Edit.LineHeight());
    const auto show = [&](const QString &line) {
        Edit.SetText(line + u"\nx"_qs);
        Edit.SetCaretXY(BufferCoord(1, 2));
        return Render(1).copy(row1);
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Tabbed.toStdString());
        EXPECT_TRUE(show(c.Tabbed) == show(c.Blanks));
    }
    Edit.SetHighlighter(nullptr);
}

// A repaint of part of a row (a caret blink, a window uncovered) shows what a whole repaint
// shows there, also when it starts inside a tab whose arrow shows; and a line with tabs shows, on
// every row it wraps into, what the same line with the tabs' blanks shows.
TEST_F(SxEditView, APartOfARowRepaintsAsTheWholeRowShowsIt)
{
    struct TCase
    {
        bool Wrap;
        bool Highlight;
        bool Select;
        bool Special = false;
    };
    const QString rest = QString(50, u'k') +
                         QStringLiteral(" 0123456789 abcdefghij klmnopqrst uvwxyz");
    const QString tabbed = QStringLiteral("\tx\t") + rest;
    const QString blanks = QString(8, u' ') + u'x' + QString(7, u' ') + rest;
    TSxSQLSx sql;
    for (const TCase c : {TCase{true, false, false}, TCase{true, false, true},
                          TCase{true, true, false}, TCase{true, true, true},
                          TCase{false, false, false}, TCase{false, false, true},
                          TCase{false, true, false}, TCase{false, false, false, true},
                          TCase{false, true, true, true}, TCase{true, false, true, true},
                          TCase{true, true, false, true}}) {
        SCOPED_TRACE(testing::Message() << "wrap " << c.Wrap << " highlight " << c.Highlight
                                        << " select " << c.Select << " special " << c.Special);
        Edit.SetOptions(c.Special ? Edit.Options() | EditorOption(eoShowSpecialChars)
                                  : Edit.Options() & ~EditorOption(eoShowSpecialChars));
        Edit.SetHighlighter(c.Highlight ? &sql : nullptr);
        Edit.SetWordWrap(c.Wrap);
        const auto show = [&](const QString &line2) {
            Edit.SetText(QStringLiteral("abcdefghij\n") + line2);
            if (c.Select)
                Edit.SetCaretAndSelection(BufferCoord(6, 1), BufferCoord(3, 1),
                                          BufferCoord(6, 1));
            else
                Edit.SetCaretXY(BufferCoord(6, 1));
            return Render(1);
        };
        const QImage spaced = show(blanks);
        const QImage whole = show(tabbed);
        ASSERT_EQ(Edit.DisplayLineCount() > Edit.LineToRow(2), c.Wrap) << "line 2 wraps";
        const int h = Edit.LineHeight();
        const QRect line2(0, h, whole.width(), (Edit.DisplayLineCount() - 1) * h);
        if (!c.Special)
            EXPECT_TRUE(whole.copy(line2) == spaced.copy(line2)) << "line 2 as with blanks";

        const int continuation = Edit.LineToRow(2) + 1;
        const QRect clips[] = {
            Cell(5, 1).united(Cell(6, 1)),                                // the caret's cells
            QRect(Cell(6, 1).left() - 1, 0, 3, h),                        // the caret alone
            Cell(4, 2).united(Cell(12, 2)),                               // line 2 from column 4
            QRect(Cell(9, 2).left() - 1, h, 3, h),                        // the caret after a tab
            Cell(20, 2).united(Cell(30, 2)).adjusted(3, 0, 0, 0),         // within a cell
            Cell(6, continuation).united(Cell(30, continuation)),         // a continuation row
        };
        for (const QRect &clip : clips) {
            SCOPED_TRACE(testing::Message() << "clip at " << clip.x() << ',' << clip.y());
            QImage part = whole.copy();
            part.fill(Qt::magenta);
            Edit.viewport()->render(&part, clip.topLeft(), QRegion(clip));
            EXPECT_TRUE(part.copy(clip) == whole.copy(clip));
        }
    }
    Edit.SetWordWrap(false);
    Edit.SetHighlighter(nullptr);
    Edit.SetOptions(Edit.Options() & ~EditorOption(eoShowSpecialChars));
}

// A window that calls the editor's undo, select all and their queries (the SQL window's menu)
// gets them whether or not the editor has the focus.
TEST_F(SxEditView, EditOperationsOnTheWidgetNeedNoFocus)
{
    Edit.clearFocus();
    Edit.SetText(QStringLiteral("ab"));
    Edit.SetCaretXY(BufferCoord(3, 1));
    Edit.CommandProcessor(ecChar, u'c', nullptr);
    ASSERT_FALSE(Edit.hasFocus());
    EXPECT_TRUE(Edit.CanUndo());
    Edit.Undo();
    EXPECT_EQ(Edit.Lines().Get(0), QStringLiteral("ab"));
    Edit.SelectAll();
    EXPECT_EQ(Edit.GetSelText(), QStringLiteral("ab"));
    const TSxEdit &view = Edit;
    EXPECT_TRUE(view.CanRedo());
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

TEST_F(SxEditView, ShiftedDigitKeysSetBookmarksAndControlKeysTypeNothing)
{
    Edit.SetText(QStringLiteral("one\ntwo\nthree"));
    Edit.SetCaretXY(BufferCoord(2, 3));
    // Ctrl+Shift+1 as a Linux keyboard reports it: the shifted symbol, the key's code 10.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier,
                    10, 0x21, 0, QStringLiteral("!"));
    QApplication::sendEvent(&Edit, &press);
    int x = 0;
    int y = 0;
    EXPECT_TRUE(Edit.GetBookMark(1, x, y));
    EXPECT_EQ(y, 3);
    // Ctrl with a symbol that no command binds types nothing either.
    QKeyEvent symbol(QEvent::KeyPress, Qt::Key_Slash, Qt::ControlModifier, 61, 0x2f, 0,
                     QStringLiteral("/"));
    QApplication::sendEvent(&Edit, &symbol);
    EXPECT_EQ(Edit.Lines().Get(2), QStringLiteral("three"));
    // Back on line 1, Ctrl+1 goes to the bookmark.
    Edit.SetCaretXY(BufferCoord(1, 1));
    QTest::keyClick(&Edit, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(Edit.CaretY(), 3);
}

TEST_F(SxEditView, EditingFunctionsAreReachableByKeys)
{
    TSxQtClipboard clipboard;
    SetSxClipboard(&clipboard);
    struct TKeyPress
    {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
    };
    struct TCase
    {
        const char *Name;
        QString Text;
        TBufferCoord Caret;
        std::vector<TKeyPress> Keys;
        QString Expected;
        TBufferCoord ExpectedCaret;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const TCase cases[] = {
        {"select all, cut", "abc\ndef", BufferCoord(1, 1),
         {{Qt::Key_A, ctrl}, {Qt::Key_X, ctrl}}, "", BufferCoord(1, 1)},
        {"copy, paste", "abc", BufferCoord(1, 1),
         {{Qt::Key_End, shift}, {Qt::Key_C, ctrl}, {Qt::Key_End, none}, {Qt::Key_V, ctrl}},
         "abcabc", BufferCoord(7, 1)},
        {"copy, paste with Insert", "abc", BufferCoord(1, 1),
         {{Qt::Key_Right, shift}, {Qt::Key_Insert, ctrl}, {Qt::Key_End, none},
          {Qt::Key_Insert, shift}},
         "abca", BufferCoord(5, 1)},
        {"cut with Shift+Delete", "abc", BufferCoord(1, 1),
         {{Qt::Key_Right, shift}, {Qt::Key_Delete, shift}}, "bc", BufferCoord(1, 1)},
        {"undo, redo", "abc", BufferCoord(4, 1),
         {{Qt::Key_X, none}, {Qt::Key_Z, ctrl}, {Qt::Key_Z, ctrl | shift}}, "abcx",
         BufferCoord(5, 1)},
        {"undo with Alt+Backspace", "abc", BufferCoord(4, 1),
         {{Qt::Key_X, none}, {Qt::Key_Backspace, Qt::AltModifier}}, "abc", BufferCoord(4, 1)},
        {"overwrite mode", "abc", BufferCoord(1, 1),
         {{Qt::Key_Insert, none}, {Qt::Key_X, none}}, "xbc", BufferCoord(2, 1)},
        {"delete word, line", "one two\nthree", BufferCoord(1, 1),
         {{Qt::Key_T, ctrl}, {Qt::Key_Down, none}, {Qt::Key_Y, ctrl}}, "two\n", BufferCoord(1, 2)},
        {"word and document moves", "one two\nthree", BufferCoord(1, 1),
         {{Qt::Key_Right, ctrl}, {Qt::Key_End, ctrl}}, "one two\nthree", BufferCoord(6, 2)},
        {"indent block", "a\nb", BufferCoord(1, 1),
         {{Qt::Key_Down, shift}, {Qt::Key_End, shift}, {Qt::Key_I, ctrl | shift}},
         "        a\n        b", BufferCoord(10, 2)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Edit.SetInsertMode(true);
        Edit.SetText(c.Text);
        Edit.SetCaretXY(c.Caret);
        for (const TKeyPress &press : c.Keys)
            QTest::keyClick(&Edit, press.Key, press.Modifiers);
        EXPECT_EQ(Edit.Text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                  c.Expected);
        EXPECT_EQ(Edit.CaretXY(), c.ExpectedCaret);
    }
    SetSxClipboard(nullptr);
}

// Lines copied or cut by key reach the desktop clipboard with LF line breaks, as the system's
// other programs (a terminal) read them; a paste takes CR LF, LF and CR alike.
TEST_F(SxEditView, TheClipboardHasLfLineBreaksAndAPasteTakesAny)
{
    TSxQtClipboard clipboard;
    SetSxClipboard(&clipboard);
    for (const Qt::Key key : {Qt::Key_C, Qt::Key_X}) {
        SCOPED_TRACE(key == Qt::Key_C ? "copy" : "cut");
        Edit.SetText(QStringLiteral("one\ntwo\n\nthree"));
        QTest::keyClick(&Edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&Edit, key, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("one\ntwo\n\nthree"));
    }
    for (const char *pasted : {"a\r\nb\r\n", "a\nb\n", "a\rb\r"}) {
        SCOPED_TRACE(QByteArray(pasted).toPercentEncoding().toStdString());
        Edit.ClearAll();
        QApplication::clipboard()->setText(QString::fromLatin1(pasted));
        QTest::keyClick(&Edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Edit.Lines().Count(), 3);
        EXPECT_EQ(Edit.Lines().Get(0), QStringLiteral("a"));
        EXPECT_EQ(Edit.Lines().Get(1), QStringLiteral("b"));
        EXPECT_EQ(Edit.Lines().Get(2), QString());
    }
    SetSxClipboard(nullptr);
}

TEST_F(SxEditView, TheMenuKeyOpensTheMenuAtTheCaret)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Run"));
    Edit.SetPopupMenu(&menu);
    Edit.SetText(QStringLiteral("select 1\nfrom dual"));
    Edit.SetCaretXY(BufferCoord(5, 2));
    const QPoint caret = Edit.viewport()->mapToGlobal(Edit.RowColumnToPixels(Edit.DisplayXY()));
    // The key's event carries the mouse position, far from the caret.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(600, 200),
                            Edit.viewport()->mapToGlobal(QPoint(600, 200)));
    QApplication::sendEvent(Edit.viewport(), &event);
    ASSERT_TRUE(menu.isVisible());
    EXPECT_EQ(menu.pos(), caret + QPoint(0, Edit.LineHeight()));
    menu.hide();
    // The menu key itself and Shift+F10 ask for the same.
    for (const auto &[key, modifiers] : {std::pair(Qt::Key_Menu, Qt::KeyboardModifiers()),
                                         std::pair(Qt::Key_F10, Qt::KeyboardModifiers(
                                                                    Qt::ShiftModifier))}) {
        QTest::keyClick(&Edit, key, modifiers);
        EXPECT_TRUE(menu.isVisible()) << key;
        EXPECT_EQ(menu.pos(), caret + QPoint(0, Edit.LineHeight()));
        menu.hide();
    }
    // The mouse opens it where it clicks.
    const QPoint click = Edit.viewport()->mapToGlobal(QPoint(300, 100));
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(300, 100), click);
    QApplication::sendEvent(Edit.viewport(), &mouse);
    EXPECT_EQ(menu.pos(), click);
    menu.hide();
}

// Without a menu of the form's own the editor shows none: the mouse's and the keys' requests go
// on to its parent.
TEST_F(SxEditView, WithoutAPopupMenuTheEditorOffersNoneAndPassesTheRequestOn)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *edit = new TSxEdit;
    layout->addWidget(edit);
    int asked = 0;
    form.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&form, &QWidget::customContextMenuRequested, [&] { ++asked; });
    form.resize(400, 200);
    form.show();
    edit->setFocus();
    QApplication::processEvents();
    edit->SetText(QStringLiteral("select 1"));
    const QPoint at(60, 5);
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, at, edit->viewport()->mapToGlobal(at));
    QApplication::sendEvent(edit->viewport(), &mouse);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(asked, 1);
    QTest::keyClick(edit, Qt::Key_Menu);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(asked, 2);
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

// A composition shows whole at the caret, each wide character over two cells, and nothing of
// it lies past its last cell.
TEST_F(SxEditView, InputMethodCompositionCoversItsCells)
{
    const struct
    {
        const char *text;
        int cells;
    } cases[] = {
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 12},
        {"ab\xE6\x97\xA5\xE6\x9C\xAC", 6},
    };
    Edit.SetText(QString());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QInputMethodEvent preedit(QString::fromUtf8(c.text), {});
        QApplication::sendEvent(&Edit, &preedit);
        const QImage image = Render(1);
        // The upper half of the last cell: the glyph, above its underline.
        QRect last = Cell(c.cells, 1);
        last.setHeight(Edit.LineHeight() / 2);
        EXPECT_TRUE(HasInk(image, last, Color(clWindow)));
        EXPECT_FALSE(HasInk(image, Cell(c.cells + 1, 1).united(Cell(c.cells + 4, 1)),
                            Color(clWindow)));
    }
}

TEST_F(SxEditView, AssistiveToolsReadAndSetTextCaretAndSelection)
{
    Edit.SetText(QStringLiteral("select 1\nfrom dual"));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&Edit);
    ASSERT_NE(accessible, nullptr);
    QAccessibleTextInterface *text = accessible->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_EQ(accessible->text(QAccessible::Name), Edit.accessibleName());
    EXPECT_EQ(accessible->text(QAccessible::Value), Edit.Text());
    EXPECT_TRUE(accessible->state().multiLine);
    EXPECT_TRUE(accessible->state().editable);
    EXPECT_EQ(text->characterCount(), int(Edit.Text().size()));
    EXPECT_EQ(text->text(0, 6), QStringLiteral("select"));

    // The caret and selection the keys make.
    Edit.SetCaretXY(BufferCoord(1, 1));
    QTest::keyClick(&Edit, Qt::Key_Down);
    QTest::keyClick(&Edit, Qt::Key_End, Qt::ShiftModifier);
    const int lineTwo = Edit.RowColToCharIndex(BufferCoord(1, 2));
    EXPECT_EQ(text->cursorPosition(), lineTwo + 9);
    ASSERT_EQ(text->selectionCount(), 1);
    int start = 0;
    int end = 0;
    text->selection(0, &start, &end);
    EXPECT_EQ(text->text(start, end), QStringLiteral("from dual"));

    // The tool moves the caret and selects through the same interface.
    text->setCursorPosition(3);
    EXPECT_EQ(Edit.CaretXY(), BufferCoord(4, 1));
    text->setSelection(0, 0, 6);
    EXPECT_EQ(Edit.GetSelText(), QStringLiteral("select"));
    Edit.SetReadOnly(true);
    EXPECT_TRUE(accessible->state().readOnly);
    EXPECT_FALSE(accessible->state().editable);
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

// An editor that wants returns keeps Return and Escape. One that does not lets its dialog take
// them first: Return when a default button is shown and enabled, Escape always (the dialog's
// cancel). A Return the dialog does not take breaks the line; outside a dialog both keys are the
// editor's, and Escape types nothing.
TEST_F(SxEditView, ReturnAndEscapeReachTheDialogFirstOnlyWithoutWantReturns)
{
    enum TWindow { DefaultButton, DisabledDefault, NoDefault, NoDialog };
    const struct
    {
        bool wantReturns;
        Qt::Key key;
        TWindow window;
        bool windowOpen;
        int result;
        int lines;
    } cases[] = {
        {true, Qt::Key_Return, DefaultButton, true, QDialog::Rejected, 2},
        {true, Qt::Key_Escape, DefaultButton, true, QDialog::Rejected, 1},
        {false, Qt::Key_Return, DefaultButton, false, QDialog::Accepted, 1},
        {false, Qt::Key_Enter, DefaultButton, false, QDialog::Accepted, 1},
        {false, Qt::Key_Escape, DefaultButton, false, QDialog::Rejected, 1},
        {false, Qt::Key_Return, DisabledDefault, true, QDialog::Rejected, 2},
        {false, Qt::Key_Return, NoDefault, true, QDialog::Rejected, 2},
        {false, Qt::Key_Escape, NoDefault, false, QDialog::Rejected, 1},
        {false, Qt::Key_Return, NoDialog, true, QDialog::Rejected, 2},
        {false, Qt::Key_Escape, NoDialog, true, QDialog::Rejected, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "want returns " << c.wantReturns << " key " << c.key
                                        << " window " << c.window);
        std::vector<int> commands; // outlives the editor, which reports losing the focus
        std::unique_ptr<QWidget> window(c.window == NoDialog ? new QWidget : new QDialog);
        auto *layout = new QVBoxLayout(window.get());
        auto *edit = new TSxEdit;
        auto *ok = new QPushButton(QStringLiteral("OK"));
        ok->setAutoDefault(false);
        ok->setDefault(c.window == DefaultButton || c.window == DisabledDefault);
        ok->setEnabled(c.window != DisabledDefault);
        if (auto *dialog = qobject_cast<QDialog *>(window.get()))
            QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
        layout->addWidget(edit);
        layout->addWidget(ok);
        edit->SetText(QStringLiteral("ab"));
        edit->SetWantReturns(c.wantReturns);
        edit->OnCommandProcessed = [&](TCustomSxEdit &, TSxEditorCommand &command, QChar &,
                                       void *) {
            if (command == ecChar || command == ecLineBreak) // not the focus coming and going
                commands.push_back(command);
        };
        window->show();
        edit->setFocus();
        QApplication::processEvents();
        if (!edit->hasFocus())
            GTEST_SKIP() << "the platform gives no focus";
        QTest::keyClick(edit, c.key);
        EXPECT_EQ(window->isVisible(), c.windowOpen);
        if (auto *dialog = qobject_cast<QDialog *>(window.get()))
            EXPECT_EQ(dialog->result(), c.result);
        EXPECT_EQ(edit->Lines().Count(), c.lines);
        EXPECT_EQ(edit->Text().remove(u'\r').remove(u'\n'), QStringLiteral("ab"));
        // The editor saw the key exactly when the dialog did not take it.
        EXPECT_EQ(commands.empty(), !c.windowOpen);
    }
}

// A modal box opening while the mouse drags a selection below the text takes the mouse away:
// no release comes, and the text stops scrolling and selecting.
TEST_F(SxEditView, AModalBoxOpeningMidDragStopsTheAutoScroll)
{
    QStringList lines;
    for (int i = 1; i <= 200; ++i)
        lines << QStringLiteral("line %1").arg(i);
    Edit.SetText(lines.join(u'\n'));
    QWidget *viewport = Edit.viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, Edit.RowColumnToPixels({2, 1}) + QPoint(1, 1));
    QTest::mouseMove(viewport, QPoint(40, viewport->height() + 30));
    ASSERT_TRUE(Edit.ScrollTimer().isActive()) << "the drag below the text scrolls";
    QDialog box(&Edit);
    box.setModal(true);
    box.show();
    QApplication::processEvents();
    EXPECT_FALSE(Edit.ScrollTimer().isActive());
    const int topLine = Edit.TopLine();
    const TBufferCoord caret = Edit.CaretXY();
    QTest::qWait(350);
    EXPECT_EQ(Edit.TopLine(), topLine);
    EXPECT_EQ(Edit.CaretXY(), caret);
    box.hide();
    // The release that ends the drag went to the box; moving the mouse selects nothing more.
    QTest::mouseMove(viewport, Edit.RowColumnToPixels({3, Edit.TopLine()}) + QPoint(1, 1));
    EXPECT_EQ(Edit.CaretXY(), caret);
    QTest::mouseRelease(viewport, Qt::LeftButton);
}

// The editor keeps a font whose characters share one advance and replaces any other by a
// fixed-pitch font of the same size and style. Whatever font it ends with, every printable
// character takes one cell, and the caret stands where the drawn text ends. Noto Sans Mono has
// equal advances though fontconfig gives it no spacing, so Qt calls it proportional; it is
// tried where it is installed.
TEST_F(SxEditView, AFontIsDrawnInWholeCellsOfItsOwnAdvance)
{
    const struct
    {
        const char *family;
        bool kept;
    } cases[] = {{"DejaVu Sans", false},     {"Liberation Serif", false},
                 {"DejaVu Sans Mono", true}, {"Liberation Mono", true},
                 {"Noto Sans Mono", true}};
    const QString text = QStringLiteral("Wi.l W_m");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.family);
        const QString family = QString::fromLatin1(c.family);
        QFont font(family, 11);
        font.setItalic(true);
        if (QFontInfo(font).family() != family) {
            ASSERT_EQ(family, QStringLiteral("Noto Sans Mono")) << "not installed";
            continue;
        }
        Edit.SetFont(font);
        EXPECT_EQ(QFontInfo(Edit.Font()).family() == family, c.kept);
        EXPECT_EQ(Edit.Font().pointSize(), 11);
        EXPECT_TRUE(Edit.Font().italic());

        const QFontMetrics metrics(Edit.Font());
        for (char16_t code = u' '; code <= u'~'; ++code)
            ASSERT_EQ(metrics.horizontalAdvance(QChar(code)), Edit.CharWidth()) << char(code);
        Edit.SetText(text);
        for (int column = 1; column <= text.size() + 1; ++column) {
            Edit.SetCaretXY(BufferCoord(column, 1));
            EXPECT_EQ(Edit.RowColumnToPixels(Edit.DisplayXY()).x() - Edit.TextOffset(),
                      metrics.horizontalAdvance(text.left(column - 1)))
                << column;
        }
    }
    // Grey antialiasing, subpixel antialiasing, none.
    const struct
    {
        TSxFontSmoothMethod method;
        QFont::StyleStrategy strategy;
    } smoothings[] = {
        {fsmAntiAlias, QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias)},
        {fsmClearType, QFont::PreferAntialias},
        {fsmNone, QFont::NoAntialias},
    };
    for (const auto &c : smoothings) {
        SCOPED_TRACE(int(c.method));
        Edit.SetFontSmoothing(c.method);
        EXPECT_EQ(Edit.Font().styleStrategy(), c.strategy);
    }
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

// A realistic script in the SQL highlighter with numbers, a selection, the active line, the right
// edge and a wrapped line; saved at ratio 1 and 2 under a name.
class SxEditViewScreenshot : public SxEditView
{
protected:
    void SetUp() override
    {
        SxEditView::SetUp();
        Edit.SetHighlighter(&Sql);
        Edit.Gutter().SetShowLineNumbers(true);
        Edit.SetActiveLineColor(clInfoBk);
        Edit.SetRightEdge(60);
        Edit.SetText(QStringLiteral(
            "-- Nightly load of the order summary\n"
            "/* Rebuilds the table after the import; run as the loader user, who owns the "
            "summary and may truncate it. */\n"
            "CREATE TABLE orders_summary (\n"
            "    customer_id  INTEGER NOT NULL,\n"
            "    total_amount DECIMAL(12, 2)\n"
            ");\n"
            "INSERT INTO orders_summary\n"
            "SELECT o.customer_id, SUM(o.amount)\n"
            "  FROM orders o\n"
            " WHERE o.status <> 'CANCELLED'   -- open and shipped\n"
            " GROUP BY o.customer_id;\n"
            "COMMIT;"));
        Edit.SetWordWrap(true);
        Edit.SetCaretAndSelection(BufferCoord(8, 9), BufferCoord(8, 8), BufferCoord(8, 9));
    }
    void TearDown() override { Edit.SetHighlighter(nullptr); }

    void Save(const QString &name)
    {
        QDir().mkpath(QStringLiteral(TOLVANE_ARTIFACT_DIR));
        for (const int ratio : {1, 2}) {
            QImage image(Edit.size() * ratio, QImage::Format_RGB32);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::magenta);
            Edit.render(&image);
            const QString path = QStringLiteral(TOLVANE_ARTIFACT_DIR) +
                                 QStringLiteral("/%1-x%2.png").arg(name).arg(ratio);
            EXPECT_TRUE(image.save(path)) << path.toStdString();
            // Every pixel is painted.
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    ASSERT_NE(image.pixelColor(x, y), QColor(Qt::magenta)) << x << ',' << y;
        }
    }

    // Whether the text of a screen row stands out from the row's background: its darkest and
    // lightest pixels differ by at least half the grey range.
    static bool Readable(const QImage &image, const QRect &rect)
    {
        const int ratio = int(image.devicePixelRatio());
        int low = 255;
        int high = 0;
        for (int y = rect.top() * ratio; y < (rect.bottom() + 1) * ratio; ++y)
            for (int x = rect.left() * ratio; x < (rect.right() + 1) * ratio; ++x) {
                low = std::min(low, qGray(image.pixel(x, y)));
                high = std::max(high, qGray(image.pixel(x, y)));
            }
        return high - low >= 128;
    }

    // Text, gutter numbers, selected text and the active line are readable.
    void ExpectReadable()
    {
        for (const int ratio : {1, 2}) {
            SCOPED_TRACE(ratio);
            const QImage image = Render(ratio);
            const int gutter = Edit.GutterWidth();
            const int h = Edit.LineHeight();
            const int row8 = Edit.LineToRow(8) - 1;
            const int row9 = Edit.LineToRow(9) - 1;
            EXPECT_TRUE(Readable(image, QRect(0, 0, gutter - 2, h)));            // a number
            EXPECT_TRUE(Readable(image, Cell(1, 1).united(Cell(10, 1))));         // a comment
            EXPECT_TRUE(Readable(image, Cell(8, row8 + 1).united(Cell(20, row8 + 1)))); // selected
            EXPECT_TRUE(Readable(image, Cell(1, row9 + 1).united(Cell(6, row9 + 1)))); // active
            EXPECT_EQ(At(image, Cell(40, row9 + 1).center().x(), Cell(40, row9 + 1).center().y()),
                      Color(clInfoBk));
        }
    }

    TSxSQLSx Sql;
};

TEST_F(SxEditViewScreenshot, SmokeAtScaleOneAndTwo)
{
    EXPECT_FALSE(Edit.accessibleName().isEmpty());
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&Edit);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->textInterface(), nullptr);
    EXPECT_EQ(accessible->textInterface()->selectionCount(), 1);
    EXPECT_EQ(accessible->textInterface()->cursorPosition(), Edit.RowColToCharIndex(Edit.CaretXY()));
    ExpectReadable();
    Save(QStringLiteral("editor"));
}

TEST_F(SxEditViewScreenshot, DarkPaletteKeepsEverythingReadable)
{
    QPalette dark;
    for (const auto &[role, color] :
         std::initializer_list<std::pair<QPalette::ColorRole, QColor>>{
             {QPalette::Window, QColor(0x35, 0x35, 0x35)},
             {QPalette::WindowText, QColor(0xee, 0xee, 0xee)},
             {QPalette::Base, QColor(0x1e, 0x1e, 0x1e)},
             {QPalette::AlternateBase, QColor(0x2a, 0x2a, 0x2a)},
             {QPalette::Text, QColor(0xe8, 0xe8, 0xe8)},
             {QPalette::Button, QColor(0x35, 0x35, 0x35)},
             {QPalette::ButtonText, QColor(0xee, 0xee, 0xee)},
             {QPalette::Highlight, QColor(0x2a, 0x82, 0xda)},
             {QPalette::HighlightedText, QColor(0xff, 0xff, 0xff)},
             {QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x2a)},
             {QPalette::ToolTipText, QColor(0xee, 0xee, 0xee)},
             {QPalette::Light, QColor(0x50, 0x50, 0x50)},
             {QPalette::Midlight, QColor(0x45, 0x45, 0x45)},
             {QPalette::Mid, QColor(0x2a, 0x2a, 0x2a)},
             {QPalette::Dark, QColor(0x20, 0x20, 0x20)},
             {QPalette::Shadow, QColor(0x10, 0x10, 0x10)}})
        dark.setColor(role, color);
    Edit.setPalette(dark);
    ExpectReadable();
    Save(QStringLiteral("editor-dark"));
}

} // namespace
