/*
 * Table-driven checks of the text helpers: splitting, cutting, quoting, padding, replacing and hex
 * texts. The tables record mainly what happens at the edges, where the separator is missing, the
 * text is empty or a count exceeds the length.
 */
#include "core/base/UUtils.h"

#include "platform/UStringList.h"

#include "QStringPrinter.h"
#include "Utf8Text.h"

#include <gtest/gtest.h>

using namespace tolvane;
using tolvane::test::Q;

TEST(TextRoutines, SplitStringTrimsTheTextButNotItsParts)
{
    // Only the outer blanks go, and before the split: " a, b, " becomes "a, b,", whose parts are
    // "a", " b" and an empty last one. An empty separator leaves the text whole.
    const struct { const char *text, *separator, *expected; } cases[] = {
        {" a,b, ", ",", "a|b|"},
        {" a, b, ", ",", "a| b|"},
        {"", ",", ""},
        {"\t\r\nabc\n", ",", "abc"},
        {"a||b", "||", "a|b"},
        {",", ",", "|"},
        {"a,b", "", "a,b"},
    };
    // One list serves all cases, so SplitString must replace the parts left by the case before.
    TStringList list;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        SplitString(Q(c.text), Q(c.separator), list);
        EXPECT_EQ(list.ToQStringList().join(u'|'), Q(c.expected));
    }
}

TEST(TextRoutines, EdgeCases)
{
    // The routines run while this table is built; the loop only compares. A missing separator
    // gives an empty text from SubStringAfter but the whole text from TextAfterLastChar.
    // ReplaceLineBreaks puts one blank for each CR and each LF, so CR LF becomes two. QString()
    // matches null and empty results alike, since Qt compares them as equal.
    const struct { const char *name; QString result, expected; } cases[] = {
        {"after", SubStringAfter(Q("key=value=x"), Q("=")), Q("value=x")},
        {"after missing", SubStringAfter(Q("key"), Q("=")), QString()},
        {"before", SubStringBefore(Q("key=value"), Q("=")), Q("key")},
        {"before missing", SubStringBefore(Q("key"), Q("=")), QString()},
        {"between", SubStringBetween(Q("a[b]c"), Q("["), Q("]")), Q("b")},
        {"between no stop", SubStringBetween(Q("a[b"), Q("["), Q("]")), QString()},
        {"after last", TextAfterLastChar(Q("a.b.c"), u'.'), Q("c")},
        {"after last missing", TextAfterLastChar(Q("abc"), u'.'), Q("abc")},
        {"dequote pair", DequoteString(Q("\"a\"\"b\""), u'"'), Q("a\"b")},
        {"dequote two quotes", DequoteString(Q("\"\""), u'"'), QString()},
        {"dequote leading", DequoteString(Q("\"abc"), u'"'), Q("abc")},
        {"dequote trailing", DequoteString(Q("abc\""), u'"'), Q("abc")},
        {"dequote plain", DequoteString(Q("abc"), u'"'), Q("abc")},
        {"pad", PadLeft(Q("7"), 3, u'0'), Q("007")},
        {"pad long", PadLeft(Q("1234"), 3, u'0'), Q("1234")},
        {"line breaks", ReplaceLineBreaks(Q("a\r\nb\nc")), Q("a  b c")},
        {"drop", DropLastChars(Q("abc"), 2), Q("a")},
        {"drop all", DropLastChars(Q("abc"), 5), QString()},
        {"trailing", RemoveTrailingChar(Q("a,b,"), u','), Q("a,b")},
        {"trailing other", RemoveTrailingChar(Q("a,b"), u','), Q("a,b")},
        {"hex", BytesToHex(QByteArray("\x00\xAB\x7f", 3)), Q("00AB7F")},
        {"replace first", FastStringReplace(Q("aXbXc"), Q("X"), Q("-"), 0), Q("a-bXc")},
        {"replace all", FastStringReplace(Q("aXbXc"), Q("X"), Q("-"), rfReplaceAll), Q("a-b-c")},
        {"replace case", FastStringReplace(Q("axbXc"), Q("X"), Q("-"), rfReplaceAll | rfIgnoreCase),
         Q("a-b-c")},
        {"replace case-sensitive", FastStringReplace(Q("axb"), Q("X"), Q("-"), rfReplaceAll), Q("axb")},
        {"replace empty", FastStringReplace(QString(), Q("X"), Q("-"), rfReplaceAll), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, c.expected);
    }
}

TEST(TextRoutines, IsHexWithLetter)
{
    // At least one letter is needed and only capitals count: "ABC" passes, "123" and "1a" do not.
    const struct { const char *text; bool expected; } cases[] = {
        {"1A", true}, {"ABC", true}, {"123", false}, {"", false}, {"1a", false}, {"1G", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsHexWithLetter(Q(c.text)), c.expected);
    }
}
