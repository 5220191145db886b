#include "core/model/UStoredEntries.h"

#include "Utf8Text.h"

#include <QStringPrinter.h>
#include <gtest/gtest.h>

using namespace tolvane;
using tolvane::test::Q;

// Any text of a part comes back exactly, whatever separators, backslashes and edge blanks it
// holds; a text without them is written as it always was.
TEST(StoredEntries, EveryPartComesBackExactly)
{
    const struct { const char *a, *b, *written; } cases[] = {
        {"NAME", "none", "NAME*none"},
        {"N*A", "N/A|-", "N\\*A*N/A\\|-"},
        {"\\N", "C:\\", "\\N*C:\\\\"},
        {"a\\*b", "a\\|", "a\\\\\\*b*a\\\\\\|"},
        {" A", " ", "\\ A* *"},
        {"\tA ", "x\t", "\\\tA *x\t*"},
        {"", "", "*"},
        {"a\\ b", "\\\\", "a\\\\ b*\\\\\\\\"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.written);
        const QStringList entry{Q(c.a), Q(c.b)};
        const QString text = JoinStoredEntries({entry, entry});
        EXPECT_EQ(text, Q(c.written) + u'|' + Q(c.written));
        const QList<QStringList> back = SplitStoredEntries(text, u'*');
        ASSERT_EQ(back.size(), 2);
        for (const QStringList &parts : back) {
            ASSERT_GE(parts.size(), 2);
            EXPECT_EQ(parts.mid(0, 2), entry);
            // The empty part that keeps a last blank from the trimming is the only one added.
            EXPECT_TRUE(parts.size() == 2 || parts.mid(2) == QStringList{QString()});
        }
    }
}

// Texts written before the escaping read as they did: trimmed once as a whole and once per
// entry, the parts left as they are, a backslash before any other character kept.
TEST(StoredEntries, OlderTextsReadAsBefore)
{
    const struct { const char *text; char separator; const char *entries; } cases[] = {
        {" A*T*f*n | B*T** ", '*', "A,T,f,n/B,T,,"},
        {"A,T,,\\N|B,T,\\,", ',', "A,T,,\\N/B,T,\\,"},
        {"A#T#x#-", '#', "A,T,x,-"},
        {"A*T*%d\\m*", '*', "A,T,%d\\m,"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QStringList entries;
        for (const QStringList &parts : SplitStoredEntries(Q(c.text), QChar(c.separator)))
            entries << parts.join(u',');
        EXPECT_EQ(entries.join(u'/'), Q(c.entries));
    }
}
