/*
 * Pins down the string, rectangle and point helpers of the link label, mostly by running tables of
 * inputs against expected results. Each table row carries its own outcome, and the trace or
 * message printed on failure names the row. The helpers that edit a string change the QString they
 * are given, which is why those loops start each row from a fresh copy.
 */
#include "ui/widgets/data/VxLinkLabelTools.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::LinkLabel;

namespace {

QString S(const char *text)
{
    return QString::fromUtf8(text);
}

// The refusal comes at run time from the constructor of T, so the declaration itself has to
// compile. An exception of another type is not caught here and fails the test through GoogleTest.
template <class T> void ExpectNotInstantiable()
{
    try {
        T object;
        ADD_FAILURE() << "created";
    } catch (const EGenericToolsError &error) {
        EXPECT_EQ(error.Message(), S("This class cannot be instantiated"));
    }
}

} // namespace

TEST(VxLinkLabelTools, ToolClassesCannotBeInstantiated)
{
    ExpectNotInstantiable<TStaticObject>();
    ExpectNotInstantiable<TStringTools>();
    ExpectNotInstantiable<TGraphicTools>();
}

TEST(VxLinkLabelTools, BeginsAndEndsWithAreCaseSensitive)
{
    const struct { const char *text, *part; bool begins, ends; } cases[] = {
        {"LinkLabel", "Link", true, false}, {"LinkLabel", "link", false, false},
        {"LinkLabel", "Label", false, true}, {"LinkLabel", "label", false, false},
        {"LinkLabel", "", true, true},       {"ab", "abc", false, false},
        {"abab", "ab", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.part);
        EXPECT_EQ(TStringTools::BeginsWith(S(c.text), S(c.part)), c.begins);
        EXPECT_EQ(TStringTools::EndsWith(S(c.text), S(c.part)), c.ends);
    }
}

TEST(VxLinkLabelTools, RemoveCRLFRemovesOnlyPairs)
{
    const struct { const char *text, *expected; } cases[] = {
        {"ab\r\ncd\r\n", "abcd"}, {"a\rb\nc", "a\rb\nc"}, {"a\n\rb", "a\n\rb"},
        {"a\r\r\n\nb", "ab"}, // the pair left by a removal goes too
        {"", ""},
    };
    for (const auto &c : cases) {
        QString text = S(c.text);
        TStringTools::RemoveCRLF(text);
        EXPECT_EQ(text, S(c.expected)) << c.text;
    }
}

TEST(VxLinkLabelTools, ReplaceReplacesTheFirstOccurrenceUntilNoneIsLeft)
{
    // Each search must see the text left by the previous replacement. "aabb" becomes "aab" and
    // then "aa"; "aab" becomes "aba", whose new match starts at 0, before the one replaced at 1,
    // and ends as "baa". An empty search text must report false and change nothing.
    const struct { const char *oldText, *newText, *text, *expected; bool replaced; } cases[] = {
        {"&lt;", "<", "a&lt;b&lt;", "a<b<", true},
        {"&lt;", "<", "&LT;", "&LT;", false}, // case-sensitive
        {"ab", "a", "aabb", "aa", true},      // each replacement makes the next occurrence
        {"ab", "ba", "aab", "baa", true},     // one that starts before the replaced one
        {"ab", "", "aabbab", "", true},
        {"x", "y", "abc", "abc", false},
        {"", "y", "abc", "abc", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QString text = S(c.text);
        EXPECT_EQ(TStringTools::Replace(S(c.oldText), S(c.newText), text), c.replaced);
        EXPECT_EQ(text, S(c.expected));
    }
}

TEST(VxLinkLabelTools, ReplaceOnALongTextTakesLinearTime)
{
    // Re-searching from the start after every replacement would take hours here.
    QString text = QString(S("&gt;")).repeated(400000);
    EXPECT_TRUE(TStringTools::Replace(S("&gt;"), S(">"), text));
    EXPECT_EQ(text, QString(400000, u'>'));
}

TEST(VxLinkLabelTools, IsPointInRectIncludesTheEdges)
{
    // A QRect built from two corners includes both, so right() is 30, bottom() is 40 and the width
    // is 21, not 20.
    const QRect rect(QPoint(10, 20), QPoint(30, 40));
    const struct { int x, y; bool inside; } cases[] = {
        {10, 20, true}, {30, 40, true},  {20, 30, true},  {9, 30, false},
        {31, 30, false}, {20, 19, false}, {20, 41, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TGraphicTools::IsPointInRect(rect, QPoint(c.x, c.y)), c.inside)
            << c.x << "," << c.y;
}

TEST(VxLinkLabelTools, RectListKeepsCopiesUntilCleared)
{
    TRectList list;
    QRect rect(1, 2, 3, 4);
    list.AddRect(rect);
    // Moves the local rectangle alone; the entry added before must still start at 1.
    rect.moveLeft(50);
    list.AddRect(rect);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0), QRect(1, 2, 3, 4));
    EXPECT_EQ(list.Items(1).left(), 50);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}
