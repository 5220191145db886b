/*
 * Pins down how TVxIParser cuts text into tokens for each language style, how its history of past
 * tokens works, and which strings the LooksLike functions accept. Tokens drives a fresh parser
 * from start to end and writes what it sees as one string, so a whole case is a single comparison.
 * The ring test instead keeps one parser and depends on the order of its calls, since each Token,
 * RollBack and SetProgram changes what the next line reads.
 */
#include "ui/vxeditor/data/VxIParser.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace tolvane;

namespace {

// Every token of the text, with its begin and end, as "token@beg-end" joined by blanks.
QString Tokens(TIParserStyle style, const QString &text, bool comments = false)
{
    TVxIParser parser;
    parser.Style = style;
    parser.ReturnComments = comments;
    parser.SetProgram(text);
    QStringList out;
    // An empty token is the end signal, so anything that makes Token return one ends the list
    // early, as the stray closing brace does in the Pascal case "a } rest".
    for (QString t = parser.Token(); !t.isEmpty(); t = parser.Token())
        out << QStringLiteral("%1@%2-%3").arg(t).arg(parser.GetPosBeg(0)).arg(parser.GetPosEnd(0));
    return out.join(u' ');
}

} // namespace

TEST(VxIParser, TokensPerStyle)
{
    using S = TIParserStyle;
    // Positions refer to the source, not to the returned text: the SQL literal 'it''s' comes back
    // with a single inner quote, six characters long, yet spans 0-7. The HTML style keeps the
    // doubled quote. Comments vanish unless the last field asks for them, in which case they
    // arrive as one token.
    const struct
    {
        S style;
        const char *text, *tokens;
        bool comments;
    } cases[] = {
        {S::psSql, "select a1 -- note\r\nfrom", "select@0-6 a1@7-9 from@19-23", false},
        {S::psSql, "x -- note", "x@0-1", false},
        {S::psSql, "x -- note", "x@0-1 -- note@2-9", true},
        {S::psSql, "a /* b */ c /* open", "a@0-1 c@10-11", false},
        {S::psSql, "'it''s' 1.2.3 1e5", "'it's'@0-7 1.2.3@8-13 1@14-15 e5@15-17", false},
        {S::psSql, "\"x\" !?", "\"@0-1 x@1-2 \"@2-3 !@4-5 ?@5-6", false},
        {S::psSql, "a\tb", "a@0-1 \t@1-2 b@2-3", false},
        {S::psPascal, "{c} (* d *) // e\r\nx $1F $G", "x@18-19 $1F@20-23 $@24-25 G@25-26", false},
        {S::psPascal, "a } rest", "a@0-1", false},
        {S::psPascal, "a (*) b", "a@0-1", false},
        {S::psCpp, "\"a\\\\\" b", "\"a\\\\\"@0-5 b@6-7", false},
        {S::psCpp, "\"a\\\"b\" c", "\"a\\\"b\"@0-6 c@7-8", false},
        {S::psCpp, "a */ b", "a@0-1", false},
        {S::psCpp, "a /*/ b", "a@0-1", false},
        {S::psPython, "x # c\r\n\"s\" y", "x@0-1 \"s\"@7-10 y@11-12", false},
        {S::psVB, "a ' c", "a@0-1", false},
        {S::psVB, "\"q\"", "\"q\"@0-3", false},
        {S::psHtml, "<a href=\"x y\">t</a>", "<@0-1 a@1-2 href@3-7 =@7-8 \"x y\"@8-13 >@13-14 t@14-15 <@15-16 /@16-17 a@17-18 >@18-19", false},
        {S::psHtml, "<!-- c --> t", "<!-- c -->@0-10 t@11-12", true},
        {S::psHtml, "<!DOCTYPE html>", "", false},
        {S::psHtml, "'it''s'", "'it''s'@0-7", false},
        {S::psPerl, "$x %h @a \"s\"", "$x@0-2 %h@3-5 @a@6-8 \"s\"@9-12", false},
        {S::psPerl, "# c", "", false},
        {S::psPhp, "/\"b\" /* c */\"a\"", "/@0-1 \"b\"@1-4 \"@12-13 a@13-14 \"@14-15", false},
        {S::psCocoR, "(* a *) /* b */ // c", "", false},
        {S::psNone, "a // b", "a@0-1 /@2-3 /@3-4 b@5-6", false},
        {S::psSql, "'open", "'open@0-5", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Tokens(c.style, QString::fromUtf8(c.text), c.comments), QString::fromUtf8(c.tokens));
    }
}

TEST(VxIParser, TheTextEndsAtItsFirstNul)
{
    // The string really holds three characters; "b" behind the NUL must not be reached.
    EXPECT_EQ(Tokens(TIParserStyle::psSql, QStringLiteral("a") + QChar(0) + QStringLiteral("b")), u"a@0-1");
}

TEST(VxIParser, RingLooksBackAndRollsBack)
{
    TVxIParser parser;
    parser.Style = TIParserStyle::psSql;
    parser.SetProgram(QStringLiteral("a bb ccc dddd"));
    parser.Token();
    parser.Token();
    parser.Token();
    EXPECT_EQ(parser.GetPosBeg(2), 0);
    EXPECT_EQ(parser.GetPosEnd(1), 4);
    // Rolling back to token 0 puts the position at the end of the newest token: "ccc" covers 5-8,
    // so reading resumes at 8 with "dddd".
    parser.RollBack(0);
    EXPECT_EQ(parser.Pos(), 8);
    EXPECT_EQ(parser.Token(), u"dddd");
    // Now "dddd" is 0, "ccc" is 1 and "bb" is 2, so the parser returns to the end of "bb" and
    // reads "ccc" again, with "bb" one step behind it.
    parser.RollBack(2);
    EXPECT_EQ(parser.Token(), u"ccc");
    EXPECT_EQ(parser.GetPosBeg(1), 2);

    // A ring of two remembers only the last two tokens; resizing restarts it.
    parser.SetHistorySize(2);
    parser.SetProgram(QStringLiteral("x yy zzz"));
    parser.Token();
    parser.Token();
    parser.Token();
    EXPECT_EQ(parser.GetPosBeg(0), 5);
    EXPECT_EQ(parser.GetPosBeg(1), 2);
    // An index beyond the ring wraps round: with two slots, 2 lands on the same slot as 0 and
    // gives the start of "zzz".
    EXPECT_EQ(parser.GetPosBeg(2), 5);
}

TEST(VxIParser, Predicates)
{
    // An integer also counts as a real, except in the "$" hexadecimal form. A lone sign, dot or
    // "$" is no number, and "1.2.3" is rejected here although the SQL tokenizer returns it as one
    // token.
    const struct
    {
        const char *s;
        bool real, integer, ident;
    } cases[] = {
        {"", false, false, false},     {".", false, false, false},  {"$", false, false, false},
        {"12", true, true, false},     {"-12", true, true, false},  {"-", false, false, false},
        {"3.5", true, false, false},   {"1.2.3", false, false, false}, {"$1F", false, true, false},
        {"$1G", false, false, false},  {"1F", false, false, false}, {"my_col", false, false, true},
        {"_a1", false, false, true},   {"1a", false, false, false}, {"a-b", false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.s);
        const QString s = QString::fromUtf8(c.s);
        EXPECT_EQ(LooksLikeReal(s), c.real);
        EXPECT_EQ(LooksLikeInteger(s), c.integer);
        EXPECT_EQ(LooksLikeIdentifier(s), c.ident);
    }
}
