/*
 * Holds the keyword texts in VxHLWords to fixed word counts and, where a case gives them, to a few
 * sample words. Words splits one UTF-16 text at its blanks; the test then checks the length of
 * that list, its length without duplicates and the presence of the samples. Adding or removing a
 * word in a keyword text means changing the numbers in its row here.
 */
#include "ui/vxeditor/data/VxHLEditorWords.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QString>
#include <QStringList>

using namespace tolvane;

namespace {

QStringList Words(const char16_t *text)
{
    // Empty parts are dropped, so leading, trailing or doubled blanks in a text do not count as
    // words.
    return QString::fromUtf16(text).split(u' ', Qt::SkipEmptyParts);
}

} // namespace

// Every language's keyword text holds its documented number of distinct words, among them the
// words that identify the language. Only the SQL text stores two words twice.
TEST(VxHLEditorWords, ListsHaveTheirSizesAndTellingWords)
{
    struct Case
    {
        const char *name;
        const char16_t *text;
        qsizetype distinct;
        qsizetype stored;
        QStringList telling;
    };
    using namespace VxHLWords;
    const Case cases[] = {
        {"Pascal", Pascal, 99, 99, {"constructor", "destructor", "record", "published"}},
        {"C++", Cpp, 94, 94, {"__asm", "__fastcall", "reinterpret_cast"}},
        {"SQL", Sql, 265, 267, {"db_key", "replace", "select"}},
        {"Python", Python, 28, 28, {"lambda", "elif", "pass"}},
        {"Java", Java, 50, 50, {}},
        {"JavaScript", JScript, 59, 59, {}},
        {"Basic keywords", VBKeywords, 96, 96, {"byval", "redim", "wend"}},
        {"Basic functions", VBFunctions, 89, 89, {"ccur", "cdbl", "doevents"}},
        {"HTML tags", HtmlTags, 96, 96, {"doctype", "marquee", "xmp"}},
        {"HTML entities", HtmlEntities, 258, 258, {"Aacute", "nbsp"}},
        {"Perl keywords", PerlKeywords, 14, 14, {"unless", "elsif"}},
        {"Perl functions", PerlFunctions, 17, 17, {"chop", "unlink"}},
        {"Cocol/R", CocoR, 115, 115, {"compiler", "productions"}},
        {"PHP", Php, 14, 14, {}},
        {"NQC", NQC, 32, 32, {}},
        {"C#", CSharp, 77, 77, {"stackalloc", "unchecked"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList words = Words(c.text);
        EXPECT_EQ(words.size(), c.stored);
        // The set folds exact duplicates together; it compares with case, so "Aacute" and "aacute"
        // would count as two.
        EXPECT_EQ(QSet<QString>(words.begin(), words.end()).size(), c.distinct);
        for (const QString &word : c.telling)
            EXPECT_TRUE(words.contains(word)) << word.toStdString();
    }
}
