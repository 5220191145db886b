#include "ui/vxeditor/data/VxHLEditorState.h"
#include "VxEditorTestHost.h"

#include <gtest/gtest.h>

#include <QString>

#include <climits>
#include <memory>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << s.toStdString(); }
QT_END_NAMESPACE

using namespace tolvane;
using namespace tolvane::test;

namespace {

// A highlighting editor whose scheme gives every kind its own colour, so that a line's colours
// read back as one letter per column: c comment, n number, s string, y symbol, r reserved,
// i identifier, p preproc, f function call, d declaration, t statement, . plain, _ beyond the text.
class THLHost
{
public:
    THLHost()
    {
        Editor.SetView(&View);
        View.RecalcCellLayout();
        TVxColors colors;
        const std::pair<TVxSymbolColor TVxColors::*, TColor> kinds[] = {
            {&TVxColors::Comment, 1}, {&TVxColors::Number, 2},      {&TVxColors::Strings, 3},
            {&TVxColors::Symbol, 4},  {&TVxColors::Reserved, 5},    {&TVxColors::Identifier, 6},
            {&TVxColors::Preproc, 7}, {&TVxColors::FunctionCall, 8}, {&TVxColors::Declaration, 9},
            {&TVxColors::Statement, 10}, {&TVxColors::PlainText, 11}};
        for (const auto &[entry, color] : kinds)
            (colors.*entry).SetColor(color, clWindow, 0);
        Editor.SetColors(colors);
        Editor.FontColor = 99;
    }
    void SetText(TVxHighlighter h, const QStringList &lines)
    {
        Editor.SetHighlighter(h);
        Editor.Lines().Assign(lines);
        Editor.MoveCaret(0, 0);
    }
    QString Colors(int y)
    {
        Editor.LineAttrs.assign(VxMaxCols + 1, TLineAttr{});
        Editor.FillLineAttrs(y, 0, VxMaxCols);
        const int len = static_cast<int>(Editor.Lines()[y].size());
        QString out;
        for (int k = 1; k <= len + 1; ++k) {
            const TColor fc = Editor.LineAttrs[k].FC;
            out += fc == 99 ? u'_' : fc >= 1 && fc <= 11 ? QChar(u"cnsyripfdt."[fc - 1]) : u'?';
        }
        return out;
    }

    TVxHLEditorState Editor;
    TVxTestView View{Editor};
};

} // namespace

TEST(VxHLEditorState, SqlLineColours)
{
    const struct
    {
        const char *line, *colors;
    } cases[] = {
        {"select SELECT Select", "rrrrrr.rrrrrr.rrrrrr_"},
        {"my_col 12 3.5 1e5", "iiiiii.nn.nnn.nii_"},
        {"a -- comment", "i.cccccccccc_"},
        {"'it''s'", "sssssss_"},
        {"\"a b\"", "si.is_"},
        {"( , ! ?", "y.y.i.i_"},
    };
    THLHost host;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        host.SetText(TVxHighlighter::hlSql, {QString::fromUtf8(c.line)});
        EXPECT_EQ(host.Colors(0), QString::fromUtf8(c.colors));
    }
}

// Entity names are known whatever their letter case, as tag names are; an unknown one is
// plain text.
TEST(VxHLEditorState, HtmlEntitiesIgnoreLetterCase)
{
    THLHost host;
    host.SetText(TVxHighlighter::hlHtml, {QStringLiteral("&nbsp; &NBSP; &Aacute; &xyz;")});
    EXPECT_EQ(host.Colors(0), QStringLiteral("pppppp.pppppp.pppppppp......_"));
}

// Lines separated by '|' and their colours, line by line.
TEST(VxHLEditorState, MultiLineStates)
{
    using H = TVxHighlighter;
    const struct
    {
        H h;
        const char *text, *colors;
    } cases[] = {
        // A block comment runs to its end; an empty line does not end it; text after it is plain.
        {H::hlSql, "a /*|b||c */ d", "i.cc_|c_|_|ccccci_"},
        // /* inside a string or after -- opens nothing; after a closed string it does.
        {H::hlSql, "'/*'|x", "ssss_|i_"},
        {H::hlSql, "'it''s /*'|x", "ssssssssss_|i_"},
        {H::hlSql, "-- /*|x", "ccccc_|i_"},
        {H::hlSql, "'a' /*|x", "sss.cc_|c_"},
        {H::hlSql, "\"n\" /*|x", "sis.cc_|c_"},
        // Two double quotes in a row count as unterminated: the /* after them opens nothing.
        {H::hlSql, "\"\" /*|x", "ss.cc_|i_"},
        {H::hlPascal, "{ a||b } c", "ccc_|_|cccci_"},
        {H::hlPascal, "{$ a||b } c", "pppp_|_|ppppi_"},
        {H::hlCBuilder, "s = \"a\\|b\" c", "i.y.sss_|sssi_"},
        {H::hlCBuilder, "s = \"a\\|b\\|c|d", "i.y.sss_|ss_|s_|i_"},
        {H::hlHtml, "<a|href=x>", "rr_|iiiiysr_"},
        // The comment state only starts the next line's scan; it colours nothing there.
        {H::hlHtml, "<!-- a|b > c --> d|<zz", "cccccc_|..y.....y.._|rtt_"},
    };
    THLHost host;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        host.SetText(c.h, QString::fromUtf8(c.text).split(u'|'));
        host.Editor.RescanLong(-1);
        QStringList colors;
        for (int y = 0; y < host.Editor.Lines().Count(); ++y)
            colors << host.Colors(y);
        EXPECT_EQ(colors.join(u'|').toStdString(), std::string(c.colors));
    }
}

TEST(VxHLEditorState, TypingFollowsTheLineStates)
{
    THLHost host;
    host.SetText(TVxHighlighter::hlSql, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    host.Editor.RescanLong(-1);
    EXPECT_EQ(host.Colors(2), u"i_");
    host.Editor.MoveCaret(1, 0);
    host.Editor.Command(u' ');
    host.Editor.Command(u'/');
    host.Editor.Command(u'*');
    EXPECT_EQ(host.Colors(2), u"c_");
    host.Editor.MoveCaret(1, 1);
    host.Editor.Command(u'*');
    host.Editor.Command(u'/');
    EXPECT_EQ(host.Colors(1), u"ccc_");
    EXPECT_EQ(host.Colors(2), u"i_");
}

// A quote or a line comment typed before an open block comment closes it for the lines after.
TEST(VxHLEditorState, TypingAQuoteOrALineCommentBeforeABlockCommentRescans)
{
    const struct
    {
        const char *typed;
        const char *firstLine;
    } cases[] = {{"'", "'a /*"}, {"--", "--a /*"}, {"\"", "\"a /*"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        THLHost host;
        host.SetText(TVxHighlighter::hlSql, {QStringLiteral("a /*"), QStringLiteral("b")});
        host.Editor.RescanLong(-1);
        ASSERT_EQ(host.Colors(1), u"c_");
        host.Editor.MoveCaret(0, 0);
        for (const QChar key : QString::fromUtf8(c.typed))
            host.Editor.Command(key.unicode());
        ASSERT_EQ(host.Editor.Lines()[0], QString::fromUtf8(c.firstLine));
        EXPECT_EQ(host.Colors(1), u"i_");
    }
}

TEST(VxHLEditorState, SwitchesAndSchemes)
{
    THLHost host;
    host.SetText(TVxHighlighter::hlSql, {QStringLiteral("/* a"), QStringLiteral("b")});
    host.Editor.SetLongTokens(false);
    EXPECT_EQ(host.Colors(1), u"i_");
    host.Editor.SetLongTokens(true);
    EXPECT_EQ(host.Colors(1), u"c_");
    host.Editor.SetSyntaxHighlighting(false);
    EXPECT_EQ(host.Colors(1), u"??");

    // The reserved-word event decides instead of the word list.
    host.Editor.SetSyntaxHighlighting(true);
    host.Editor.OnReservedWord = [](const QString &t, bool &reserved) { reserved = t == u"b"; };
    host.SetText(TVxHighlighter::hlSql, {QStringLiteral("b select")});
    EXPECT_EQ(host.Colors(0), u"r.iiiiii_");

    host.Editor.SetClassicColors(true);
    EXPECT_TRUE(host.Editor.ClassicColors());
    host.Editor.ColorsRef().Symbol.ForeColor = clRed;
    EXPECT_FALSE(host.Editor.ClassicColors());
}

TEST(VxHLEditorState, IniLines)
{
    THLHost host;
    host.SetText(TVxHighlighter::hlIni, {QStringLiteral("[s]"), QStringLiteral("k=v"), QStringLiteral("; c"),
                                         QStringLiteral("plain")});
    EXPECT_EQ(host.Colors(0), u"ddd_");
    EXPECT_EQ(host.Colors(1), u"iys_");
    EXPECT_EQ(host.Colors(2), u"ccc_");
    EXPECT_EQ(host.Colors(3), u"....._");
}

// The line after the CocoR "productions" line starts the declarations, however the scan of the
// productions line itself ends.
TEST(VxHLEditorState, CocoRProductionsLine)
{
    const struct
    {
        const char *text;
        int productionsLine;
        const char *lastColors;
    } cases[] = {
        {"productions|Rule = x.", 0, "dddd.y.iy_"},
        {"PRODUCTIONS (* open|*)|Rule = x.", 0, "dddd.y.iy_"},
        {"productions \"open|Rule = x.", 0, "dddd.y.iy_"},
        {"x|productions 'b|Rule = x.", 1, "dddd.y.iy_"},
        {"x|productions|y|Rule = x.", 1, "dddd.y.iy_"},
        {"product|Rule = x.", INT_MAX, "iiii.y.iy_"},
        {" productions|Rule = x.", INT_MAX, "iiii.y.iy_"},
    };
    THLHost host;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        host.SetText(TVxHighlighter::hlCocoR, QString::fromUtf8(c.text).split(u'|'));
        host.Editor.RescanLong(-1);
        EXPECT_EQ(host.Editor.ProductionsLine, c.productionsLine);
        EXPECT_EQ(host.Colors(host.Editor.Lines().Count() - 1).toStdString(), std::string(c.lastColors));
    }
}

namespace {

// An external highlighter that colours the whole row as a statement.
class TStatementHighlighter : public TVxEditorHighlighter
{
public:
    void ColorLine(TVxHLEditorState &editor, const TVxEditorStrings &, TLineAttrs &attrs, TLongTokenType, int,
                   int, int) override
    {
        for (TLineAttr &attr : attrs)
            attr.FC = editor.Colors().Statement.ForeColor;
    }
    void ScanLine(TVxHLEditorState &, const TVxEditorStrings &, TLongTokenType &, int) override { ++Scans; }
    bool IsRescanNeeded(TVxHLEditorState &, TTextChangeKind) override { return false; }
    int Scans = 0;
};

} // namespace

TEST(VxHLEditorState, ExternalHighlighterGoingAwayLeavesNoHighlighting)
{
    THLHost host;
    host.SetText(TVxHighlighter::hlSql, {QStringLiteral("a /*"), QStringLiteral("b")});
    auto external = std::make_unique<TStatementHighlighter>();
    host.Editor.SetSyntaxHighlighter(external.get());
    EXPECT_EQ(host.Editor.Highlighter(), TVxHighlighter::hlSyntaxHighlighter);
    EXPECT_EQ(external->Scans, 1);
    EXPECT_EQ(host.Colors(1), u"tt");

    const int invalidations = host.View.Invalidations;
    external.reset();
    EXPECT_EQ(host.Editor.SyntaxHighlighter(), nullptr);
    EXPECT_EQ(host.Editor.Highlighter(), TVxHighlighter::hlNone);
    EXPECT_GT(host.View.Invalidations, invalidations);
    EXPECT_EQ(host.Colors(0), u"...._");
    EXPECT_EQ(host.Colors(1), u"._");

    // A highlighter chosen since, or a replaced component, stays when the component goes.
    TStatementHighlighter kept;
    {
        TStatementHighlighter replaced;
        host.Editor.SetSyntaxHighlighter(&replaced);
        host.Editor.SetSyntaxHighlighter(&kept);
    }
    EXPECT_EQ(host.Editor.SyntaxHighlighter(), &kept);
    {
        TStatementHighlighter left;
        host.Editor.SetSyntaxHighlighter(&left);
        host.Editor.SetHighlighter(TVxHighlighter::hlSql);
    }
    EXPECT_EQ(host.Editor.Highlighter(), TVxHighlighter::hlSql);
    EXPECT_EQ(host.Colors(1), u"c_");

    // An editor that goes first is not called by the component afterwards.
    TStatementHighlighter outliving;
    {
        THLHost other;
        other.Editor.SetSyntaxHighlighter(&outliving);
    }
}
