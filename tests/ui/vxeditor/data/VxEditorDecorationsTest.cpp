/*
 * Checks the decorations drawn over the text: the bracket or word pair at the caret, error marks
 * on columns, and coloured line markers. The bracket tests share a fixture that sets the text,
 * moves the caret, lets the editor update its status and then reads the pair found. The error and
 * marker tests each build their own host and compare the rows and invalidations its view has
 * logged, clearing that log or noting the count before the step under test.
 */
#include "VxEditorTestHost.h"

#include "ui/vxeditor/data/VxBracketHighlighting.h"
#include "ui/vxeditor/data/VxErrorHighlighting.h"
#include "ui/vxeditor/data/VxLineInformation.h"

#include <gtest/gtest.h>

namespace tolvane::test {
namespace {

using TItem = TVxBracketHighlighting::TItemRect;

class VxBracketHighlightingTest : public ::testing::Test
{
protected:
    VxBracketHighlightingTest() { Brackets.Active = true; }
    // The two highlighted items after putting the caret at (x, y); none as {-1, -1}.
    std::pair<TItem, TItem> At(const QStringList &lines, int x, int y)
    {
        Host.SetText(lines);
        Ed.MoveCaret(x, y);
        // The pair depends on both text and caret, so the update runs after both are set and
        // before Start and Stop are read.
        Ed.StatusChanged();
        return {Brackets.Start(), Brackets.Stop()};
    }

    // Host must stay declared first: the two references below are bound from it in declaration
    // order.
    TVxTestEditor Host;
    TVxCustomEditorState &Ed = Host.Editor;
    TVxBracketHighlighting &Brackets = Ed.BracketHighlighting();
};

TEST_F(VxBracketHighlightingTest, BracketsFindTheirPartnerAcrossNestingAndRows)
{
    struct Case
    {
        const char *name;
        QStringList lines;
        int x, y;
        // An item holds first column, row, last column, row. Its columns count from 1 while the
        // caret's x counts from 0, so the round bracket at x 1 in f(a[1]) is {2, 0, 2, 0}. Start
        // is the earlier item, also when the caret stands on the closing one.
        TItem start, stop;
    };
    const TItem none{};
    const Case cases[] = {
        {"opening round", {"f(a[1])"}, 1, 0, {2, 0, 2, 0}, {7, 0, 7, 0}},
        {"closing square", {"f(a[1])"}, 5, 0, {4, 0, 4, 0}, {6, 0, 6, 0}},
        {"across an empty row", {"if {", "", "  x }"}, 3, 0, {4, 0, 4, 0}, {5, 2, 5, 2}},
        {"backwards across rows", {"g(", "(1)", ")"}, 0, 2, {2, 0, 2, 0}, {1, 2, 1, 2}},
        {"no partner", {"f(a"}, 1, 0, none, none},
        {"not a bracket", {"f(a)"}, 2, 0, none, none},
        {"caret past the row", {"f(a)"}, 6, 0, none, none},
    };
    for (const Case &c : cases) {
        const auto [start, stop] = At(c.lines, c.x, c.y);
        EXPECT_EQ(start, c.start) << c.name;
        EXPECT_EQ(stop, c.stop) << c.name;
    }
}

TEST_F(VxBracketHighlightingTest, StringLiteralsAreNeitherMatchedNorCounted)
{
    Brackets.StringChars = QStringLiteral("'");
    // The bracket at x 3 lies inside the quotes and is skipped, so the partner is the one at x 8,
    // which is column 9.
    auto [start, stop] = At({"f(')', x)"}, 1, 0);
    EXPECT_EQ(start, (TItem{2, 0, 2, 0}));
    EXPECT_EQ(stop, (TItem{9, 0, 9, 0}));
    std::tie(start, stop) = At({"f(')', x)"}, 3, 0);
    EXPECT_FALSE(start.IsSet()) << "a bracket inside a literal is not highlighted";

    struct Case
    {
        const char *text;
        std::vector<bool> expected;
    };
    // An opening quote counts as inside the literal and its closing quote does not: a'bc'd marks
    // entries 1 to 3. Two quotes side by side are both marked, whether they sit within a literal
    // or stand alone as in x''y.
    const Case maps[] = {
        {"a'bc'd", {false, true, true, true, false, false}},
        {"'a''b'", {true, true, true, true, true, false}},
        {"x''y", {false, true, true, false}},
    };
    for (const Case &c : maps)
        EXPECT_EQ(Brackets.CreateStringMap(QString::fromLatin1(c.text)), c.expected) << c.text;
    Brackets.StringChars.clear();
    EXPECT_EQ(Brackets.CreateStringMap(QStringLiteral("'a'")), std::vector<bool>(3, false));
}

TEST_F(VxBracketHighlightingTest, WordPairsCountNestingAndWholeWords)
{
    Brackets.WordPairs = {QStringLiteral("begin=end"), QStringLiteral("no pair here")};
    // Searching back from the last end, endless is passed over as a longer word, the end on row 2
    // opens a nested level, the begin on row 1 closes it, and the begin on row 0 is the partner.
    const QStringList text = {"begin", "  begin x", "  end;", "endless", "end"};
    auto [start, stop] = At(text, 1, 4);
    EXPECT_EQ(start, (TItem{1, 0, 5, 0}));
    EXPECT_EQ(stop, (TItem{1, 4, 3, 4}));
    std::tie(start, stop) = At(text, 4, 1); // inside the inner 'begin'
    EXPECT_EQ(start, (TItem{3, 1, 7, 1}));
    EXPECT_EQ(stop, (TItem{3, 2, 5, 2}));

    std::tie(start, stop) = At({"BEGIN x END"}, 0, 0);
    EXPECT_FALSE(start.IsSet()) << "case-sensitive by default";
    Brackets.CaseSensitiveWordPairs = false;
    std::tie(start, stop) = At({"BEGIN x END"}, 0, 0);
    EXPECT_EQ(stop, (TItem{9, 0, 11, 0}));

    // All three variables are written by the call; caseSensitive starts as true so that the false
    // expected below proves it. Direction -1 means the partner is searched backwards.
    int direction = 0;
    bool caseSensitive = true;
    QString partner;
    ASSERT_TRUE(Brackets.FindWordPair(direction, QStringLiteral("End"), caseSensitive, partner));
    EXPECT_EQ(direction, -1);
    EXPECT_EQ(partner, QStringLiteral("begin"));
    EXPECT_FALSE(caseSensitive);
}

TEST_F(VxBracketHighlightingTest, BetweenBracketsTheEnclosingPairShows)
{
    auto [start, stop] = At({"f(a, [b])"}, 3, 0);
    EXPECT_FALSE(start.IsSet());
    Brackets.ShowBetweenHighlighting = true;
    std::tie(start, stop) = At({"f(a, [b])"}, 3, 0);
    EXPECT_EQ(start, (TItem{2, 0, 2, 0}));
    EXPECT_EQ(stop, (TItem{9, 0, 9, 0}));
}

TEST_F(VxBracketHighlightingTest, HighlightedItemsGetTheirColoursAndFrame)
{
    Brackets.Color = 0x00FFFF;
    At({"f(a[1])"}, 1, 0);
    QString s = Ed.Lines()[0];
    Ed.GetLineAttr(s, 0, 0, 10);
    // LineAttrs is indexed by the 1-based column, so entries 2 and 7 are the two round brackets
    // and entry 3 is the letter between them.
    for (int k : {2, 7}) {
        EXPECT_EQ(Ed.LineAttrs[k].Border, TColor(0xC0C0C0)) << k;
        EXPECT_EQ(Ed.LineAttrs[k].BC, TColor(0x00FFFF)) << k;
        EXPECT_EQ(Ed.LineAttrs[k].FC, Ed.FontColor) << "no font colour set: unchanged";
    }
    EXPECT_EQ(Ed.LineAttrs[3].Border, clNone);

    Brackets.Active = false; // nothing applied, whatever was found
    Ed.GetLineAttr(s, 0, 0, 10);
    EXPECT_EQ(Ed.LineAttrs[2].Border, clNone);
}

TEST(VxErrorHighlightingTest, ItemsMarkTheirColumnsAndRepaintTheRowsTheyTouch)
{
    TVxTestEditor host;
    host.SetText({"select x", "from t", "where"});
    TVxErrorHighlighting &errors = host.Editor.ErrorHighlighting();
    // Column 3 with length 2 marks entries 3 and 4, and the map ends there although the row is
    // longer. The reference is used after the next Add, so adding an item must not move the
    // earlier ones.
    TVxErrorHighlightingItem &item = errors.Add(3, 0, 2, QStringLiteral("unknown"));
    errors.Add(1, 1, 1, QString());
    EXPECT_EQ(errors.GetLineErrorMap(0), std::vector<bool>({false, false, false, true, true}));
    EXPECT_EQ(errors.GetLineErrorMap(1), std::vector<bool>({false, true}));
    EXPECT_TRUE(errors.GetLineErrorMap(2).empty());

    host.View.Repainted.clear();
    // Both the row left and the row entered need repainting, or the old mark would stay on screen.
    item.SetLine(2);
    EXPECT_EQ(host.View.Repainted, (QList<std::pair<int, int>>{{0, 0}, {2, 2}}));
    host.View.Repainted.clear();
    item.SetCol(0);
    EXPECT_EQ(host.View.Repainted, (QList<std::pair<int, int>>{{2, 2}}));

    host.View.Repainted.clear();
    // Between BeginPaint and EndPaint a change only sets the repaint flag; EndPaint then
    // invalidates the view once and clears the flag.
    errors.BeginPaint();
    item.SetCol(1);
    EXPECT_TRUE(host.View.Repainted.isEmpty());
    EXPECT_TRUE(errors.NeedsRepaint());
    const int before = host.View.Invalidations;
    errors.EndPaint();
    EXPECT_EQ(host.View.Invalidations, before + 1);
    EXPECT_FALSE(errors.NeedsRepaint());

    // Index 0 is the item added first, which now sits on row 2, so that row's map becomes empty.
    errors.Delete(0);
    EXPECT_EQ(errors.Count(), 1);
    EXPECT_TRUE(errors.GetLineErrorMap(2).empty());
}

TEST(VxLineInformationTest, MarkersColourTheirRowsAndGoWhenEmpty)
{
    TVxTestEditor host;
    host.SetText({"a", "b", "c"});
    TVxLineInformationList &markers = host.Editor.LineInformations();
    TVxLineInformation &debug = markers.Add(1, TVxLineSelectStyle::lssDebugPoint);
    markers.Add(1, TVxLineSelectStyle::lssErrorPoint);
    EXPECT_EQ(markers.Lines(1), &debug) << "the first marker of a row counts";
    EXPECT_EQ(markers.GetSelectStyle(0), TVxLineSelectStyle::lssUnselected);
    TColor fc = 0;
    TColor bc = 0;
    ASSERT_TRUE(markers.MarkerColors(1, fc, bc));
    EXPECT_EQ(fc, TColor(0xFFFFFF));
    EXPECT_EQ(bc, TColor(0x800000));

    host.View.Repainted.clear();
    // Moving the first marker off row 1 uncovers the error marker behind it, which then decides
    // the row's style.
    debug.SetLine(2);
    EXPECT_EQ(host.View.Repainted, (QList<std::pair<int, int>>{{1, 1}, {2, 2}}));
    EXPECT_EQ(markers.GetSelectStyle(1), TVxLineSelectStyle::lssErrorPoint);

    const int before = host.View.Invalidations;
    markers.SetBreakpointColor(0x00FF00);
    EXPECT_EQ(host.View.Invalidations, before + 1);
    markers.SetBreakpointColor(0x00FF00);
    EXPECT_EQ(host.View.Invalidations, before + 1) << "an unchanged colour repaints nothing";

    debug.SetSelectStyle(TVxLineSelectStyle::lssUnselected); // no data either: freed
    EXPECT_EQ(markers.Count(), 1);
    // The error marker is the one left. The debug reference must not be used from here on, since
    // its marker is gone.
    TVxLineInformation &kept = *markers.Lines(1);
    int data = 0;
    kept.Data = &data;
    kept.SetSelectStyle(TVxLineSelectStyle::lssUnselected);
    EXPECT_EQ(markers.Count(), 1) << "a marker holding data stays";
}

} // namespace
} // namespace tolvane::test
