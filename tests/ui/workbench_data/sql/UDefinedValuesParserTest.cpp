// DEFINE lines and "&&" references of an SQL window's text, and the macro question: the
// tokens of a DEFINE line, names without regard to case, whole names only (also where one name
// is the start of another), and OK against Cancel.
#include "ui/workbench/sql/data/UDefinedValuesParser.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

QString Substituted(const QString &text)
{
    QString script = text;
    TDefinedValuesParser parser(script);
    parser.CollectDefines();
    parser.SubstituteReferences();
    return script;
}

} // namespace

TEST(DefinedValuesParser, SubstitutesDefinedReferencesAndKeepsTheDefineLines)
{
    const struct
    {
        const char *text, *expected;
    } cases[] = {
        {"DEFINE a = 5\nselect &&a from t", "DEFINE a = 5\nselect 5 from t"},
        {"DEFINE a=5\r\nselect &&a, &&a from t", "DEFINE a=5\r\nselect 5, 5 from t"},
        {"DEFINE b= \"x y\"\nselect '&&b'", "DEFINE b= \"x y\"\nselect 'x y'"},
        // Found without regard to case; the reference's own case is what is replaced.
        {"DEFINE a=5\nselect &&A, &&a", "DEFINE a=5\nselect 5, 5"},
        // The first definition of a name counts.
        {"DEFINE a=1 a=2\nselect &&a", "DEFINE a=1 a=2\nselect 1"},
        // A reference names a whole name: a defined name that only starts it is not replaced,
        // and of two defined names the longer one the reference holds wins, in either order.
        {"DEFINE a=5\nselect &&ab, &&a", "DEFINE a=5\nselect &&ab, 5"},
        {"DEFINE id=1\nDEFINE id2=9\nselect &&id, &&id2", "DEFINE id=1\nDEFINE id2=9\nselect 1, 9"},
        {"DEFINE id2=9 id=1\nselect &&id2, &&id", "DEFINE id2=9 id=1\nselect 9, 1"},
        {"DEFINE id=1\ndelete from t where k = &&id2", "DEFINE id=1\ndelete from t where k = &&id2"},
        // A name ends before a concatenation.
        {"DEFINE a=5\nselect &&a||'x'", "DEFINE a=5\nselect 5||'x'"},
        // Without any definition nothing changes; an undefined reference stays.
        {"select &&a", "select &&a"},
        {"DEFINE a=5\nselect &&zz", "DEFINE a=5\nselect &&zz"},
        // The match is case-sensitive: "define" is no DEFINE.
        {"define a=5\nselect &&a", "define a=5\nselect &&a"},
        // A token without "=" defines nothing.
        {"DEFINE a\nselect &&a", "DEFINE a\nselect &&a"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Substituted(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected));
    }
}

TEST(DefinedValuesParser, ReadsTheTokensOfADefineLine)
{
    QString script = QStringLiteral("x DEFINE a = 5  b=\"x y\" c\ny DEFINEz=1 d = 2");
    TDefinedValuesParser parser(script);
    parser.CollectDefines();
    EXPECT_EQ(parser.DefinedValues(), QStringList({"a=5", "b=x y", "c", "d=2"}));
    QString value;
    ASSERT_TRUE(parser.FindValue(QStringLiteral("B"), value));
    EXPECT_EQ(value, QStringLiteral("x y"));
    EXPECT_FALSE(parser.FindValue(QStringLiteral("c"), value));
}

TEST(DefinedValuesParser, SplitsLikeACommandLine)
{
    const struct
    {
        const char *text;
        QStringList expected;
    } cases[] = {
        {"DEFINE a=1", {"DEFINE", "a=1"}},
        {"  a\tb  ", {"a", "b"}},
        {"a=\"x y\"z", {"a=x yz"}},
        {"\"\"a b", {"a", "b"}},
        {"\"open", {"open"}},
        {"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitCommandLineTokens(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(DefinedValuesParser, AsksForAValueAndCancelGivesAnEmptyOne)
{
    QString script;
    TDefinedValuesParser parser(script);
    QString caption, prompt;
    bool confirm = true;
    parser.InputQuery = [&](const QString &c, const QString &p, QString &value) {
        caption = c;
        prompt = p;
        value = QStringLiteral("42");
        return confirm;
    };
    QString value = QStringLiteral("old");
    parser.AskValue(QStringLiteral("id"), value);
    EXPECT_EQ(value, QStringLiteral("42"));
    EXPECT_EQ(caption, QStringLiteral("Set Value"));
    EXPECT_EQ(prompt, QStringLiteral("Enter value for \"id\""));
    confirm = false;
    parser.AskValue(QStringLiteral("id"), value);
    EXPECT_EQ(value, QString());
}
