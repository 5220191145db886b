/*
 * Feeds short texts to the plain and the SQL lexer and compares the codes and token texts they
 * give back. Helpers read a parser to its end for the dialect tables, while the position, search
 * and clause tests drive one parser step by step, where each call starts from where the one before
 * stopped. The last tests read from a device through a window, with tokens lying across its edge
 * and with an end position. Codes written as bare numbers are those of the lexeme lists, such as
 * 147 for SELECT.
 */
#include "data/memory/UDlParser.h"
#include "data/memory/UDlEncoding.h"
#include "platform/UException.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace tolvane;

namespace {
using TTokens = std::vector<std::pair<int, QString>>;

// Collects code and text pairs until lcEnd, which is not stored itself. The text variable is
// reused by each read, so every pair keeps its own copy.
TTokens ReadAll(TParser &parser)
{
    TTokens tokens;
    QString text;
    for (int code; (code = parser.GetNext(text)) != lcEnd;)
        tokens.emplace_back(code, text);
    return tokens;
}

TTokens Sql(const QString &text)
{
    TSQLParser parser(text);
    return ReadAll(parser);
}

TTokens Plain(const QString &text)
{
    TParser parser(text);
    return ReadAll(parser);
}

QString S(const char *text) { return QString::fromUtf8(text); }
} // namespace

TEST(TSQLParser, TokenTable)
{
    const struct { const char *text; TTokens expected; } cases[] = {
        {"SELECT a, b FROM t",
         {{147, S("SELECT")}, {lcIdent, S("a")}, {12, S(",")}, {lcIdent, S("b")},
          {116, S("FROM")}, {lcIdent, S("t")}}},
        {"select \"My Col\" as x",
         {{147, S("SELECT")}, {lcIdent, S("\"My Col\"")}, {102, S("AS")}, {lcIdent, S("x")}}},
        {"a >= b", {{lcIdent, S("a")}, {lxSymbol, S(">")}, {19, S("=")}, {lcIdent, S("b")}}},
        {"12.50 12. 1.5E3",
         {{lcNumber, S("12.50")}, {lcNumber, S("12")}, {14, S(".")}, {lcNumber, S("1.5")},
          {lcIdent, S("E3")}}},
        {"'it''s'", {{lcString, S("it")}, {lcString, S("s")}}},
        // A doubled quote in a quoted identifier is part of it.
        {"\"lower\"\"q\" \"a\" \"\"\"b\"",
         {{lcIdent, S("\"lower\"\"q\"")}, {lcIdent, S("\"a\"")}, {lcIdent, S("\"\"\"b\"")}}},
        {"'open", {{lcString, S("open")}}},
        {"#tmp$1 ASC", {{lcIdent, S("#tmp$1")}, {lcIdent, S("ASC")}}},
        {"-- note\r\nSELECT", {{lcComment, S("-- note")}, {147, S("SELECT")}}},
        {"/* a", {{lcComment, S("/* a")}}},
        {"/*/x", {{lcComment, S("/*/")}, {lcIdent, S("x")}}},
        {"a\tb\nc", {{lcIdent, S("a")}, {lcIdent, S("b")}, {lcIdent, S("c")}}},
        {"x % y", {{lcIdent, S("x")}, {lxSymbol, S("%")}, {lcIdent, S("y")}}},
        {":p1", {{16, S(":")}, {lcIdent, S("p1")}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Sql(S(c.text)), c.expected);
    }
}

TEST(TParser, PlainDialect)
{
    // Here double quotes delimit a string and "//" opens a comment, where the SQL dialect has
    // quoted identifiers and "--".
    EXPECT_EQ(Plain(S("\"name\" // rest")),
              (TTokens{{lcString, S("name")}, {lcComment, S("// rest")}}));
    // Two minus signs are ordinary symbols in this dialect, each with code 13, and AND has 29
    // instead of the SQL list's 101.
    EXPECT_EQ(Plain(S("a AND b -- c")),
              (TTokens{{lcIdent, S("a")}, {29, S("AND")}, {lcIdent, S("b")}, {13, S("-")},
                       {13, S("-")}, {lcIdent, S("c")}}));
    EXPECT_EQ(Plain(S("x=1")), (TTokens{{lcIdent, S("x")}, {19, S("=")}, {lcNumber, S("1")}}));
}

TEST(TParser, Options)
{
    TSQLParser lower(S("select 'q' -- c"));
    // The options are set after construction and before the first read. The keyword keeps its
    // spelling but still gets code 147, the quotes stay in the string's text, and the comment
    // yields no token at all.
    lower.UpperCaseKeywords = false;
    lower.KeepQuotes = true;
    lower.SkipComments = true;
    EXPECT_EQ(ReadAll(lower), (TTokens{{147, S("select")}, {lcString, S("'q'")}}));

    TSQLParser blanks(S("a  \r\n b"));
    // Blanks become tokens of their own, and a whole run with its line break is one token.
    blanks.SkipBlanks = false;
    EXPECT_EQ(ReadAll(blanks),
              (TTokens{{lcIdent, S("a")}, {lcBlank, S("  \r\n ")}, {lcIdent, S("b")}}));

    TSQLParser noLookup(S("SELECT"));
    // Without the lookup a keyword is returned as a plain identifier.
    noLookup.KeywordLookupOff = true;
    EXPECT_EQ(ReadAll(noLookup), (TTokens{{lcIdent, S("SELECT")}}));

    TSQLParser noLineComments(S("a--b"));
    // The minus signs then come singly, as lxSymbol, because the SQL symbol list has no entry for
    // them.
    noLineComments.LineCommentsOff = true;
    EXPECT_EQ(ReadAll(noLineComments),
              (TTokens{{lcIdent, S("a")}, {lxSymbol, S("-")}, {lxSymbol, S("-")},
                       {lcIdent, S("b")}}));
}

TEST(TParser, UnknownCharactersRaiseAndKeepRaising)
{
    // The message shows the character as four hex digits and then as itself. For the null
    // character just the beginning is compared, since a C string literal would end at it; for the
    // same reason it is appended as a QChar.
    const struct { QString text; const char *message; } cases[] = {
        {S("a \f"), "Parser: The unknown symbol $000C  '\f'"},
        {QString(S("a ")) + QChar(0), nullptr}};
    for (const auto &c : cases) {
        TSQLParser parser(c.text);
        QString token;
        EXPECT_EQ(parser.GetNext(token), lcIdent);
        try {
            parser.GetNext(token);
            FAIL();
        } catch (const Exception &e) {
            if (c.message)
                EXPECT_EQ(e.Message(), S(c.message));
            else
                EXPECT_TRUE(e.Message().startsWith(S("Parser: The unknown symbol $0000")));
        }
        // The failed read does not step over the character, so reading again meets it again.
        EXPECT_THROW(parser.GetNext(token), Exception);
    }
}

TEST(TParser, PositionsLinesAndBack)
{
    // The comment fills positions 0 to 6, the line break 7 and 8, and SELECT 9 to 14. Reading
    // therefore ends at 15, which is column 6 of a line that begins at 9.
    TSQLParser parser(S("-- note\r\nSELECT  x"));
    QString token;
    EXPECT_EQ(parser.GetNext(token), lcComment);
    EXPECT_EQ(parser.GetNext(token), 147);
    EXPECT_EQ(parser.CurrentLine(), 1);
    EXPECT_EQ(parser.TokenStart(), 7); // the read began at the line break
    EXPECT_EQ(parser.CurrentPosition(), 15);
    EXPECT_EQ(parser.CurrentColumn(), 6);
    EXPECT_EQ(parser.PreviousLine(), 0);
    // Goes back to the state before the last token, line number included, so that the same token
    // is read once more.
    parser.Back();
    EXPECT_EQ(parser.CurrentLine(), 0);
    EXPECT_EQ(parser.GetNext(token), 147);
    EXPECT_EQ(parser.GetNext(token), lcIdent);
    EXPECT_EQ(parser.PreviousTokenStart(), 7);
    EXPECT_EQ(parser.GetNext(token), lcEnd);
}

TEST(TParser, SearchesAtDepthZero)
{
    // The FROM inside the brackets, at 17, is passed over. The outer one stands at 25, and
    // TokenStart gives 24 because a token's start includes the blank skipped before it.
    TSQLParser nested(S("SELECT (SELECT x FROM y) FROM z"));
    EXPECT_EQ(nested.ToLexem(lxFROM, true), lxFROM);
    EXPECT_EQ(nested.TokenStart(), 24);
    QString token;
    nested.GetNext(token);
    EXPECT_EQ(token, S("z"));

    TSQLParser with(S("WITH c AS (SELECT 1) SELECT * FROM c"));
    // Returns whichever of the listed lexemes comes first. The next search goes on from there and
    // skips the SELECT in brackets at 11 for the one at 21.
    EXPECT_EQ(with.ToLexems({lxWITH, lxSELECT}), lxWITH);
    EXPECT_EQ(with.ToLexems({lxSELECT}), lxSELECT);
    EXPECT_EQ(with.TokenStart(), 20);

    // The second closing bracket has no opening one, and with true as second argument the search
    // stops there and reports it. The following search goes on behind it to the end.
    TSQLParser closing(S("a, (b)) c"));
    EXPECT_EQ(closing.ToLexems({lxWHERE}, true), lxRightBracket);
    EXPECT_EQ(closing.ToLexem(lxWHERE), lcEnd);

    TSQLParser words(S("x = 'a:b' and :param"));
    EXPECT_TRUE(words.ContainsLexem(S(":")));
    // The colon at 6 is inside a string and does not count; the match is the one at 14, and
    // reading stops right behind it.
    EXPECT_EQ(words.CurrentPosition(), 15);
    EXPECT_FALSE(words.ContainsLexem(S(":")));
    // Neither word equals the one sought, but a token that is a beginning of it is enough.
    TSQLParser prefix(S("select sel"));
    EXPECT_TRUE(prefix.ContainsLexem(S("selection")));
}

TEST(TSQLParser, Clauses)
{
    TSQLParser parser(S(""));
    EXPECT_TRUE(parser.IsClauseLexem(lxWHERE));
    EXPECT_TRUE(parser.IsClauseLexem(122));
    EXPECT_FALSE(parser.IsClauseLexem(lxLIMIT));
    // The sign follows the positions in the clause list, where WHERE is first and ORDER last. FROM
    // is not in that list, which gives -2 instead of an order.
    EXPECT_EQ(parser.CompareClauseOrder(lxORDER, lxWHERE), 1);
    EXPECT_EQ(parser.CompareClauseOrder(lxWHERE, lxORDER), -1);
    EXPECT_EQ(parser.CompareClauseOrder(lxWHERE, lxWHERE), 0);
    EXPECT_EQ(parser.CompareClauseOrder(lxFROM, lxWHERE), -2);
    EXPECT_TRUE(TSQLParser::IsNullWord(S("NULL")));
    EXPECT_FALSE(parser.IsMacroAllowed(lcString));
}

TEST(TLexemList, LengthIndexFollowsChanges)
{
    TLexemList list;
    list.Add(S("AB"), 1);
    list.Add(S("C"), 2);
    list.Sort();
    EXPECT_EQ(list.MaxLength(), 2);
    EXPECT_EQ(list.GetIndex(1).size(), 1u);
    EXPECT_TRUE(list.GetIndex(7).empty());
    // Added after Sort, the longer word must still enter the index by length, or the lookup below
    // would miss it. That lookup ignores case.
    list.Add(S("DEF"), 3);
    EXPECT_EQ(list.MaxLength(), 3);
    EXPECT_EQ(list.FindLexem(S("def").constData(), 3), 3);
}

TEST(TParser, StreamModeAcrossWindows)
{
    // A token, a string and a multi-byte character sit across the 64 KiB window boundary; the
    // euro sign's three bytes are split by the boundary.
    QByteArray text;
    text += "SELECT ";
    text += QByteArray(65526, 'x'); // the quote is the 65535th byte, the euro sign the next
    text += " '\xE2\x82\xAC\xE2\x82\xAC' FROM t";
    // Guards the layout: 7 + 65526 + 2 bytes stand before the euro sign, so its first byte is at
    // 65535 and its second opens the next window. A change to the text above must keep this.
    ASSERT_EQ(quint8(text[65536]), 0x82);
    // Without an encoding the same UTF-8 bytes must read alike. In the two-byte encoding the first
    // 64 KiB end inside the long identifier instead.
    const struct { const Encoding *encoding; QByteArray bytes; } cases[] = {
        {&Encoding::UTF8(), text},
        {nullptr, text},
        {&Encoding::Unicode(), Encoding::Unicode().GetBytes(QString::fromUtf8(text))}};
    for (const auto &c : cases) {
        // QBuffer works on this array through a pointer and needs it to be modifiable, so each
        // case gets a copy that outlives the parser.
        QByteArray bytes = c.bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        TSQLParser parser(&buffer, c.encoding);
        QString token;
        EXPECT_EQ(parser.GetNext(token), 147);
        EXPECT_EQ(parser.GetNext(token), lcIdent);
        EXPECT_EQ(token.size(), 65526);
        EXPECT_EQ(parser.GetNext(token), lcString);
        EXPECT_EQ(token, S("\u20AC\u20AC"));
        const qint64 stringEnd = parser.CurrentPosition();
        EXPECT_EQ(parser.GetNext(token), lxFROM);
        // Stepping back must also work once the window has moved: the token starts again where the
        // string ended.
        parser.Back();
        EXPECT_EQ(parser.TokenStart(), stringEnd);
        EXPECT_EQ(parser.GetNext(token), lxFROM);
        EXPECT_EQ(parser.GetNext(token), lcIdent);
        EXPECT_EQ(parser.GetNext(token), lcEnd);
    }
}

TEST(TParser, StreamModeDropsTextBehindTheToken)
{
    // The lines come to 198890 bytes, a little over three windows, so the text has to be refilled
    // several times.
    QByteArray text;
    for (int i = 0; i < 30000; ++i)
        text += "a" + QByteArray::number(i) + "\n";
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    // The end position is exclusive, and size() - 2 cuts off the last digit together with the line
    // break. The final token is therefore a2999, not a29999.
    TParser parser(&buffer, &Encoding::UTF8(), text.size() - 2); // stop before the last "\n"
    QString token;
    int count = 0;
    QString last;
    while (parser.GetNext(token) != lcEnd) {
        ++count;
        last = token;
    }
    EXPECT_EQ(count, 30000);
    EXPECT_EQ(last, S("a2999"));
    // Lines count from 0, and 29999 line breaks lie before the last token.
    EXPECT_EQ(parser.CurrentLine(), 29999);
}
