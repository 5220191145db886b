/*
 * Checks the colours, style and border that GetLineAttr works out for each column of a row. The
 * fixture joins an editor and a test view, fills four rows, puts the caret on row 0 and a
 * breakpoint on row 2. One test reads back which columns carry selection colours; the other
 * follows the layers from font and event to caret row and marker.
 */
#include "VxEditorTestHost.h"

#include "ui/vxeditor/data/VxLineInformation.h"

#include <gtest/gtest.h>

namespace tolvane::test {
namespace {

using enum TVxSelBlockFormat;

constexpr TColor Token = 0x00FF00;
constexpr TColor CurrentLine = 0xEEEEEE;
// The default breakpoint colours.
constexpr TColor MarkerText = 0xFFFFFF;
constexpr TColor Marker = 0x0000FF;

class VxEditorLineAttrsTest : public ::testing::Test
{
protected:
    VxEditorLineAttrsTest()
    {
        // The editor needs its view before the cell layout is computed and the text and caret are
        // set.
        Ed.SetView(&View);
        View.RecalcCellLayout();
        Ed.Lines().Assign({"0123456789", "abcdefghij", "klmnopqrst", "uvwxyz"});
        Ed.MoveCaret(0, 0);
        Ed.LineInformations().Add(2, TVxLineSelectStyle::lssBreakpoint);
    }
    // The columns of row y drawn in the selection colours (or swapped marker colours).
    QList<int> SelectedColumns(int y)
    {
        // GetLineAttr takes the text by reference and its event may replace it, so it gets a copy.
        QString s = Ed.Lines()[y];
        Ed.GetLineAttr(s, y, 0, 12);
        QList<int> columns;
        for (int c = 0; c <= 12; ++c) {
            // Entry c + 1 describes column c, because the entries count from 1.
            const TLineAttr &a = Ed.LineAttrs[c + 1];
            // On the breakpoint row a selected column has marker text as its background and the
            // marker colour as its font.
            if (a.BC == Ed.SelBackColor() || (a.BC == MarkerText && a.FC == Marker))
                columns.append(c);
        }
        return columns;
    }

    // The view is constructed from Ed, so Ed must be declared before it.
    TVxCustomEditorState Ed;
    TVxTestView View{Ed};
};

TEST_F(VxEditorLineAttrsTest, SelectionColoursTheSelectedColumnsOfEachFormat)
{
    struct Case
    {
        TVxSelBlockFormat format;
        int begX, begY, endX, endY;
        int row;
        QList<int> expected;
    };
    // The rows are 10 characters or shorter, yet a selection running on to the next row also
    // colours columns 10 to 12. A column block takes both of its edge columns, 3 and 4, and leaves
    // row 3 alone because it ends on row 1.
    const Case cases[] = {
        {bfNonInclusive, 2, 0, 5, 0, 0, {2, 3, 4}},
        {bfInclusive, 2, 0, 5, 0, 0, {2, 3, 4, 5}},
        {bfNonInclusive, 7, 0, 3, 1, 0, {7, 8, 9, 10, 11, 12}},
        {bfNonInclusive, 7, 0, 3, 1, 1, {0, 1, 2}},
        {bfInclusive, 7, 0, 3, 1, 1, {0, 1, 2, 3}},
        {bfNonInclusive, 7, 0, 3, 2, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {bfColumn, 3, 0, 4, 1, 1, {3, 4}},
        {bfColumn, 3, 0, 4, 1, 3, {}},
        // the breakpoint row swaps its colours where selected swaps its colours where selected
        {bfNonInclusive, 1, 2, 3, 2, 2, {1, 2}},
    };
    for (const Case &c : cases) {
        // Dropping the last case's selection first keeps the format change from acting on it.
        Ed.Deselect();
        Ed.SetSelBlockFormat(c.format);
        Ed.SelectRange(c.begX, c.begY, c.endX, c.endY);
        EXPECT_EQ(SelectedColumns(c.row), c.expected)
            << int(c.format) << " " << c.begX << "," << c.begY << "-" << c.endX << "," << c.endY
            << " row " << c.row;
    }
}

TEST_F(VxEditorLineAttrsTest, EntriesStartFromTheFontAndTheEventThenOverlaysApply)
{
    Ed.SetCurrentLineHighlight(CurrentLine);
    Ed.FontStyle = fsBold;
    Ed.OnGetLineAttr = [](QString &line, int, TLineAttrs &attrs) {
        attrs[3].BC = Token; // column 2
        line = QStringLiteral("shown");
    };
    QString s = Ed.Lines()[0];
    Ed.GetLineAttr(s, 0, 0, 12);
    EXPECT_EQ(s, QStringLiteral("shown"));
    EXPECT_EQ(Ed.LineAttrs[3].BC, Token) << "a token background keeps its colour on the caret row";
    EXPECT_EQ(Ed.LineAttrs[2].BC, CurrentLine);
    EXPECT_EQ(Ed.LineAttrs[2].FC, Ed.FontColor);
    EXPECT_EQ(Ed.LineAttrs[2].Style, fsBold);
    EXPECT_EQ(Ed.LineAttrs[2].Border, clNone);

    s = Ed.Lines()[1];
    Ed.GetLineAttr(s, 1, 0, 12);
    EXPECT_EQ(Ed.LineAttrs[2].BC, Ed.Color) << "other rows keep the control colour";

    // Row 2 holds the fixture's breakpoint, whose two colours replace the font and control
    // colours.
    s = Ed.Lines()[2];
    Ed.GetLineAttr(s, 2, 0, 12);
    EXPECT_EQ(Ed.LineAttrs[2].BC, Marker);
    EXPECT_EQ(Ed.LineAttrs[2].FC, MarkerText);
    EXPECT_EQ(Ed.LineAttrs[2].Style, fsBold) << "a marker keeps the style";
}

} // namespace
} // namespace tolvane::test
