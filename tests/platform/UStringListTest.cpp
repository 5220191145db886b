/*
 * Exercises string lists through their public calls: ordering and duplicates, name=value access,
 * splitting and joining of text, attached objects, index checks and file input and output. Most
 * tests fill a list, change it and read it back through CommaText, Text or an index, so order and
 * content are checked together. The hashed and column lists are asked again after changes, because
 * a look-up kept from before a change would answer wrongly. Tables of cases run under
 * SCOPED_TRACE, which names the failing row. No state passes from one test to the next.
 */
#include "platform/UStringList.h"

#include "platform/UFileIO.h"

#include <QFile>
#include <QTemporaryDir>

#include "QStringPrinter.h"

#include <gtest/gtest.h>
#include <functional>

using namespace tolvane;

namespace {

// Adds the items one at a time to a fresh list, which is unsorted, so an item's place in the
// braces is its index in the test.
TStringList ListOf(std::initializer_list<const char *> items)
{
    TStringList list;
    for (const char *item : items)
        list.Add(QString::fromUtf8(item));
    return list;
}

} // namespace

TEST(TStringList, SortedListAppliesTheDuplicatesPolicy)
{
    TStringList list;
    list.SetSorted(true);
    // Add returns the place the item took in the sorted order, not the end of the list: "a" goes
    // in front of "b" and also gets 0.
    EXPECT_EQ(list.Add(QStringLiteral("b")), 0);
    EXPECT_EQ(list.Add(QStringLiteral("a")), 0);
    EXPECT_EQ(list.Add(QStringLiteral("B")), 1); // case-insensitive: ignored, index of "b"
    EXPECT_EQ(list.Count(), 2);

    list.SetDuplicates(dupAccept);
    list.Add(QStringLiteral("B"));
    EXPECT_EQ(list.Count(), 3);

    // Equality is still case-blind here, so "A" collides with "a". The Insert fails for another
    // reason: "z" is no duplicate, but a sorted list takes no item at a chosen position.
    list.SetDuplicates(dupError);
    EXPECT_THROW(list.Add(QStringLiteral("A")), EStringListError);
    EXPECT_THROW(list.Insert(0, QStringLiteral("z")), EStringListError);

    // Under case-sensitive comparison "A" and "a" are different items, so the Add passes although
    // dupError is still set. The count goes from 3 to 4.
    list.SetCaseSensitive(true);
    list.Add(QStringLiteral("A")); // differs now by case
    EXPECT_EQ(list.IndexOf(QStringLiteral("A")), 0);
    EXPECT_EQ(list.Count(), 4);
}

TEST(TStringList, UnsortedListKeepsOrderAndDuplicates)
{
    TStringList list = ListOf({"c", "a", "c"});
    list.SetDuplicates(dupError); // only sorted lists check
    list.Add(QStringLiteral("a"));
    EXPECT_EQ(list.CommaText(), QStringLiteral("c,a,c,a"));
    // The look-up ignores case unless told otherwise and returns the first match: "C" finds the
    // "c" at 0, not the one at 2.
    EXPECT_EQ(list.IndexOf(QStringLiteral("C")), 0);
    // Turning sorting on reorders the items already present and keeps their duplicates, even with
    // dupError set: the policy applies to adding.
    list.SetSorted(true);
    EXPECT_EQ(list.CommaText(), QStringLiteral("a,a,c,c"));
}

TEST(TStringList, NameValueAccess)
{
    TStringList list = ListOf({"Host=db1", "Port=50000", "flag", "Empty=", "Eq=a=b"});
    EXPECT_EQ(list.Values(QStringLiteral("host")), QStringLiteral("db1"));
    EXPECT_EQ(list.IndexOfName(QStringLiteral("PORT")), 1);
    // A line without "=" has no name, so "flag" is not found as a name either and its value is
    // empty.
    EXPECT_EQ(list.Names(2), QString());
    EXPECT_EQ(list.Values(QStringLiteral("flag")), QString());
    // Only the first "=" splits a line, so a value may contain more of them: "Eq=a=b" is the name
    // "Eq" with the value "a=b".
    EXPECT_EQ(list.ValueFromIndex(4), QStringLiteral("a=b"));
    EXPECT_EQ(list.Names(4), QStringLiteral("Eq"));

    // Replaces the whole line at its old index, so the name takes the spelling of the call:
    // "Port=50000" becomes "port=60000". An unknown name, as "User" below, is appended.
    list.SetValue(QStringLiteral("port"), QStringLiteral("60000"));
    EXPECT_EQ(list[1], QStringLiteral("port=60000"));
    list.SetValue(QStringLiteral("User"), QStringLiteral("u"));
    EXPECT_EQ(list[list.Count() - 1], QStringLiteral("User=u"));
    list.SetValue(QStringLiteral("host"), QString()); // an empty value removes the line
    EXPECT_EQ(list.IndexOfName(QStringLiteral("Host")), -1);
}

TEST(TStringList, TextReadsEveryLineBreakAndWritesLineFeeds)
{
    // A break ends a line rather than separating two, so "a" and "a\n" both give one item and
    // "\n\n" gives two empty ones. CR LF counts as a single break. Writing ends the last item with
    // a line feed too.
    const struct { const char *text; int count; const char *written; } cases[] = {
        {"", 0, ""},
        {"a", 1, "a\n"},
        {"a\n", 1, "a\n"},
        {"a\r\nb\rc\nd", 4, "a\nb\nc\nd\n"},
        {"\n\n", 2, "\n\n"},
        {"a\r\n\r\n", 2, "a\n\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TStringList list;
        list.SetText(QString::fromUtf8(c.text));
        EXPECT_EQ(list.Count(), c.count);
        EXPECT_EQ(list.Text(), QString::fromUtf8(c.written));
    }
}

TEST(TStringList, CommaTextRoundTrips)
{
    // The written form differs from the text read where blanks were dropped: " a , b " comes back
    // as "a,b". A trailing comma adds an empty item. A single empty item has to be written as a
    // quoted pair, because an empty text already stands for the empty list.
    const struct { const char *text; std::vector<const char *> items; const char *written; } cases[] = {
        {"a,b,c", {"a", "b", "c"}, "a,b,c"},
        {" a , b ", {"a", "b"}, "a,b"},
        {"a b,c", {"a", "b", "c"}, "a,b,c"}, // a blank separates outside quotes
        {"\"a b\",\"x\"\"y\"", {"a b", "x\"y"}, "\"a b\",\"x\"\"y\""},
        {"a,,b", {"a", "", "b"}, "a,,b"},
        {"a,", {"a", ""}, "a,"},
        {"\"\"", {""}, "\"\""},
        {"", {}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TStringList list;
        list.SetCommaText(QString::fromUtf8(c.text));
        // Has to stop the test on a mismatch, since the loop below would otherwise index past the
        // end of c.items.
        ASSERT_EQ(list.Count(), static_cast<int>(c.items.size()));
        for (int i = 0; i < list.Count(); ++i)
            EXPECT_EQ(list[i], QString::fromUtf8(c.items[static_cast<size_t>(i)]));
        EXPECT_EQ(list.CommaText(), QString::fromUtf8(c.written));
    }
}

TEST(TStringList, StrictDelimitedTextSplitsOnlyAtTheDelimiter)
{
    TStringList list;
    list.SetDelimiter(u'|');
    list.SetStrictDelimiter(true);
    // Under strict splitting a blank is an ordinary character: "first name" stays one item and "
    // last" keeps its leading blank. Nothing is quoted on the way out, so the text returns
    // unchanged.
    list.SetDelimitedText(QStringLiteral("first name| last|x"));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[0], QStringLiteral("first name"));
    EXPECT_EQ(list[1], QStringLiteral(" last"));
    EXPECT_EQ(list.DelimitedText(), QStringLiteral("first name| last|x"));
}

TEST(TStringList, ObjectsFollowTheirItems)
{
    TStringList list;
    list.SetSorted(true);
    // Adding "a" afterwards pushes "b" to index 1, and its object has to move along; deleting "a"
    // brings both back to 0.
    list.AddObject(QStringLiteral("b"), std::make_shared<int>(2));
    list.AddObject(QStringLiteral("a"), std::make_shared<int>(1));
    EXPECT_EQ(*list.ObjectAs<int>(0), 1);
    EXPECT_EQ(*list.ObjectAs<int>(1), 2);
    list.Delete(0);
    EXPECT_EQ(*list.ObjectAs<int>(0), 2);
    EXPECT_THROW(list.Objects(1), EStringListError);
}

// Every indexed operation checks its index and leaves the list as it was.
TEST(TStringList, IndexesOutsideTheListRaise)
{
    TStringList list = ListOf({"a=1", "b=2"});
    // With two items, 2 is the first index outside the list, except for Insert, where 2 appends
    // and 3 is the first bad one. Exchange and Move get the bad index once in each position.
    // SetValueFromIndex runs with a text and with an empty value, so that neither escapes the
    // check.
    const struct { const char *name; int index; std::function<void(int)> call; } cases[] = {
        {"operator[]", 2, [&](int i) { list[i]; }},
        {"Strings", -1, [&](int i) { list.Strings(i); }},
        {"Put", 2, [&](int i) { list.Put(i, QStringLiteral("x")); }},
        {"Objects", -1, [&](int i) { list.Objects(i); }},
        {"PutObject", 2, [&](int i) { list.PutObject(i, nullptr); }},
        {"Insert", 3, [&](int i) { list.Insert(i, QStringLiteral("x")); }},
        {"Insert", -1, [&](int i) { list.Insert(i, QStringLiteral("x")); }},
        {"Delete", 2, [&](int i) { list.Delete(i); }},
        {"Exchange", 2, [&](int i) { list.Exchange(0, i); }},
        {"Exchange", -1, [&](int i) { list.Exchange(i, 1); }},
        {"Move", 2, [&](int i) { list.Move(0, i); }},
        {"Move", -1, [&](int i) { list.Move(i, 0); }},
        {"Names", 2, [&](int i) { list.Names(i); }},
        {"ValueFromIndex", 2, [&](int i) { list.ValueFromIndex(i); }},
        {"SetValueFromIndex", 2, [&](int i) { list.SetValueFromIndex(i, QStringLiteral("x")); }},
        {"SetValueFromIndex", 2, [&](int i) { list.SetValueFromIndex(i, QString()); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call(c.index);
            ADD_FAILURE() << "index " << c.index << " was accepted";
        } catch (const EStringListError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (%1)").arg(c.index));
        }
    }
    // All rows ran on this same list, so one comparison shows that no refused call changed it.
    EXPECT_EQ(list.CommaText(), QStringLiteral("a=1,b=2"));
    list.Insert(2, QStringLiteral("c=3")); // the index after the last item appends
    EXPECT_EQ(list.CommaText(), QStringLiteral("a=1,b=2,c=3"));
}

TEST(THashedStringList, LooksUpLikeTheListAfterChanges)
{
    THashedStringList list;
    list.SetText(QStringLiteral("A=1\nb=2\na=3\n"));
    EXPECT_EQ(list.IndexOfName(QStringLiteral("a")), 0); // the first of equal names
    EXPECT_EQ(list.IndexOf(QStringLiteral("B=2")), 1);
    list.Delete(0);
    EXPECT_EQ(list.IndexOfName(QStringLiteral("A")), 1);
    list.Put(1, QStringLiteral("c=3"));
    EXPECT_EQ(list.IndexOfName(QStringLiteral("a")), -1);
    EXPECT_EQ(list.Values(QStringLiteral("C")), QStringLiteral("3"));
    // Changes which texts count as equal without touching a line, so hashes made under the
    // case-blind rule no longer apply.
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf(QStringLiteral("B=2")), -1);
    EXPECT_EQ(list.IndexOf(QStringLiteral("b=2")), 0);
}

TEST(THashedStringList, FindsWhatTheListFindsWithoutRegardToCase)
{
    // These pairs go beyond ASCII case: "ß" against "SS", the Kelvin sign U+212A against "k", and
    // an umlaut.
    const struct { const char *item, *sought; } cases[] = {
        {"Straße", "STRASSE"}, {"Straße", "STRAßE"}, {"\u212A", "k"}, {"Ärger", "äRGER"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sought);
        TStringList plain;
        THashedStringList hashed;
        // The cast gives both elements the same pointer type; without it the braces have no common
        // type to deduce.
        for (TStringList *list : {&plain, static_cast<TStringList *>(&hashed)})
            list->Add(QString::fromUtf8(c.item) + QStringLiteral("=1"));
        const QString sought = QString::fromUtf8(c.sought);
        // The expected index is whatever the plain list returns, so the test demands agreement
        // without fixing which pairs match.
        EXPECT_EQ(hashed.IndexOf(sought + QStringLiteral("=1")),
                  plain.IndexOf(sought + QStringLiteral("=1")));
        EXPECT_EQ(hashed.IndexOfName(sought), plain.IndexOfName(sought));
    }
}

// Columns "a", "A" and "A=B" each keep a line of their own; a name no line has exactly finds
// the first that differs in case alone.
TEST(TColumnValueList, ExactNamesFirstThenCaseBlind)
{
    TColumnValueList list;
    const char *const names[] = {"a", "A", "A=B", "b"};
    for (const char *name : names) {
        const QString column = QString::fromUtf8(name);
        list.SetExactValue(column, QStringLiteral("type of ") + column);
    }
    list.SetExactValue(QStringLiteral("A"), QStringLiteral("integer")); // its own line again
    list.SetExactValue(QStringLiteral("b"), QString()); // kept, empty
    EXPECT_EQ(list.Count(), 4);
    // "A" takes its exact line at 1 although "a" stands before it, while "a=b" finds "A=B" only by
    // the case-blind way. "B" and "c" both give an empty value; the index tells a kept empty line
    // from a missing one.
    const struct { const char *name, *value; int index; } cases[] = {
        {"a", "type of a", 0}, {"A", "integer", 1}, {"A=B", "type of A=B", 2},
        {"a=b", "type of A=B", 2}, {"B", "", 3}, {"c", "", -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(list.IndexOfName(QString::fromUtf8(c.name)), c.index);
        EXPECT_EQ(list.Values(QString::fromUtf8(c.name)), QString::fromUtf8(c.value));
    }
    // In this text the name "A=B" cannot be told from a name "A" with a value starting "B=", so
    // look-ups cannot rely on splitting at the first "=".
    EXPECT_EQ(list.DisplayText(),
              QStringLiteral("a=type of a\nA=integer\nA=B=type of A=B\nb=\n"));
    // After a change the look-ups follow the lines: the exact line gone, the other case answers.
    list.Delete(1);
    EXPECT_EQ(list.Values(QStringLiteral("A")), QStringLiteral("type of a"));
    EXPECT_EQ(list.IndexOfExactName(QStringLiteral("A")), -1);
    // With no exact "A" left, this appends a line instead of overwriting "a".
    list.SetExactValue(QStringLiteral("A"), QStringLiteral("real"));
    EXPECT_EQ(list.DisplayText(),
              QStringLiteral("a=type of a\nA=B=type of A=B\nb=\nA=real\n"));
}

TEST(TStringList, LoadFromFileDecodesAndSaveWritesUtf8)
{
    QTemporaryDir dir;
    // One text in four encodings and with different line breaks. The bytes FC DF are not valid
    // UTF-8, which is what marks the cp1252 row. Literals are split before "e" because it would be
    // read as a further hex digit, and the UTF-16 row needs its length, 16, because of its zero
    // bytes.
    const struct { const char *name; QByteArray bytes; } cases[] = {
        {"bom", QByteArray("\xEF\xBB\xBF" "Gr\xC3\xBC\xC3\x9F" "e\r\nx")},
        {"utf8", QByteArray("Gr\xC3\xBC\xC3\x9F" "e\nx")},
        {"cp1252", QByteArray("Gr\xFC\xDF" "e\rx")},
        {"utf16", QByteArray("\xFF\xFEG\0r\0\xFC\0\xDF\0e\0\n\0x\0", 16)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // Flushes the buffered bytes to disk before the list reads them.
        file.close();
        TStringList list;
        list.LoadFromFile(path);
        ASSERT_EQ(list.Count(), 2);
        EXPECT_EQ(list[0], QStringLiteral("Grüße"));
        // Whatever the source encoding, the result is UTF-8 without a mark, with line feeds, and
        // with a break after the last item that the input lacked.
        list.SaveToFile(path);
        EXPECT_EQ(ReadFileBytes(path), QByteArray("Gr\xC3\xBC\xC3\x9F" "e\nx\n"));
    }
    TStringList list;
    EXPECT_THROW(list.LoadFromFile(dir.filePath(QStringLiteral("missing"))), EFOpenError);
}
