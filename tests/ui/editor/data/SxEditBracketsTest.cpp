// Bracket matching with a highlighter: brackets inside strings and comments are not partners.
#include "SxEditTestHost.h"

#include "ui/editor/data/SxHighlighterSQL.h"

#include <gtest/gtest.h>

namespace tolvane::test {
namespace {

TEST(SxEditBrackets, SqlStringsAndCommentsHoldNoPartners)
{
    // Coordinates are column first, then line, both counted from 1. A partner of {0, 0} means that
    // none was found.
    const struct
    {
        const char *name;
        const char *text;
        TBufferCoord from, partner;
    } cases[] = {
        {"closing bracket in a string", "select ('a)' || b) x", {8, 1}, {18, 1}},
        {"opening bracket in a string", "select (b || '(a') x", {18, 1}, {8, 1}},
        {"closing bracket in a comment", "select (b -- )\n) x", {8, 1}, {1, 2}},
        {"string spanning lines", "select ('a\n)' ) x", {8, 1}, {4, 2}},
        {"bracket inside a string finds none outside it", "select 'a(' x", {10, 1}, {0, 0}},
    };
    // Each case gets a fresh editor, and the highlighter is set before the text. In the first case
    // the bracket at column 11 is skipped as part of a string, so the partner is the one at 18.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSxSQLSx sql;
        TSxEditTestHost edit;
        edit.SetHighlighter(&sql);
        edit.SetText(QString::fromUtf8(c.text));
        EXPECT_EQ(edit.GetMatchingBracketEx(c.from), c.partner);
    }
}

// With no token kinds to consult, the search takes the bracket inside the quotes at column 11.
TEST(SxEditBrackets, WithoutHighlighterEveryBracketCounts)
{
    TSxEditTestHost edit;
    edit.SetText(QStringLiteral("select ('a)' || b) x"));
    EXPECT_EQ(edit.GetMatchingBracketEx(BufferCoord(8, 1)), BufferCoord(11, 1));
}

} // namespace
} // namespace tolvane::test
