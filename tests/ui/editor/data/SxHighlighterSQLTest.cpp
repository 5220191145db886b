/*
 * Checks the SQL highlighter: how a line is split, which ranges pass to the next line, and how the
 * dialect chooses both the character rules and the keyword lists. SetSQLDialect, SetTableNames and
 * SetFunctionNames rebuild one keyword table, so several tests change one of them and then scan
 * words to see which kind wins. The word lists are checked twice, once by scanning their words and
 * once by size and first words. TSxHashEntryList, which refuses a keyword it already holds, is
 * also tested alone.
 */
#include "HighlighterTestSupport.h"

#include "ui/editor/data/SxHighlighterSQL.h"

#include <QSet>

#include <algorithm>
#include <iterator>

using namespace tolvane;
using namespace tolvane::test;

namespace {
using K = TSxSQLSx;
}

TEST(TSxSQLSx, StandardLinesGiveTheirTokens)
{
    TSxSQLSx sql;
    // Rules without a dialect set. A single hyphen may join an identifier or a number, as in a-b
    // and 1-2.5, but two start a comment. Two dots end a number, so 1..5 gives four tokens. A
    // doubled double quote stays inside its identifier, whereas a doubled apostrophe ends one
    // string and starts another: 'a''b' gives 'a' and 'b'.
    const struct
    {
        const char *line;
        std::vector<TToken> tokens;
    } cases[] = {
        {"SeLeCt", {{"SeLeCt", K::tkKey}}},
        {"end-exec", {{"end-exec", K::tkKey}}},
        {"a-b", {{"a-b", K::tkIdentifier}}},
        {"x--y", {{"x", K::tkIdentifier}, {"--y", K::tkComment}}},
        {"1-2.5", {{"1-2.5", K::tkNumber}}},
        {"1..5", {{"1", K::tkNumber}, {".", K::tkSymbol}, {".", K::tkSymbol}, {"5", K::tkNumber}}},
        {"<>", {{"<", K::tkSymbol}, {">", K::tkSymbol}}},
        {"<=", {{"<=", K::tkSymbol}}},
        {"<<=", {{"<<=", K::tkSymbol}}},
        {"@name", {{"@name", K::tkVariable}}},
        {":name", {{":", K::tkSymbol}, {"name", K::tkIdentifier}}},
        {"//", {{"/", K::tkSymbol}, {"/", K::tkSymbol}}},
        {"/=", {{"/=", K::tkSymbol}}},
        {"\xc3\xa9", {{"\xc3\xa9", K::tkUnknown}}},
        {"\"a\"\"b\" \"open", {{"\"a\"\"b\"", K::tkDelimitedIdentifier}, {" ", K::tkSpace},
                               {"\"open", K::tkDelimitedIdentifier}}},
        {"'a''b'", {{"'a'", K::tkString}, {"'b'", K::tkString}}},
        {"#x", {{"#", K::tkUnknown}, {"x", K::tkIdentifier}}},
        {"[x]", {{"[", K::tkSymbol}, {"x", K::tkIdentifier}, {"]", K::tkSymbol}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Tokens(sql, QString::fromUtf8(c.line)), c.tokens);
    }
    // SetLineText scans the first token at once, so its attribute can be read right away.
    sql.SetLineText(QStringLiteral("select"), 0);
    EXPECT_EQ(sql.TokenAttribute(), sql.KeyAttri);
    EXPECT_EQ(sql.KeyAttri->Style(), TFontStyles(fsBold));
    // The same character as in the table above: its kind is tkUnknown, yet it is shown with the
    // identifier attribute.
    sql.SetLineText(QStringLiteral("\xe9"), 0);
    EXPECT_EQ(sql.TokenAttribute(), sql.IdentifierAttri);
}

TEST(TSxSQLSx, StringsAndCommentsCarryTheirRangeToTheNextLine)
{
    TSxSQLSx sql;
    const struct
    {
        const char *line;
        int rangeIn, rangeOut;
        std::vector<TToken> tokens;
    } cases[] = {
        {"x 'abc", 0, K::rsString, {{"x", K::tkIdentifier}, {" ", K::tkSpace}, {"'abc", K::tkString}}},
        {"def' y", K::rsString, 0, {{"def'", K::tkString}, {" ", K::tkSpace}, {"y", K::tkIdentifier}}},
        {"'", K::rsString, 0, {{"'", K::tkString}}},
        {"", K::rsString, K::rsString, {}},
        {"a /* b", 0, K::rsComment, {{"a", K::tkIdentifier}, {" ", K::tkSpace}, {"/* b", K::tkComment}}},
        {"c */ d", K::rsComment, 0, {{"c */", K::tkComment}, {" ", K::tkSpace}, {"d", K::tkIdentifier}}},
        {"/*/", 0, K::rsComment, {{"/*/", K::tkComment}}},
        {"*/", K::rsComment, 0, {{"*/", K::tkComment}}},
        {"", K::rsComment, K::rsComment, {}},
        {"x */", K::rsConditionalComment, 0, {{"x */", K::tkConditionalComment}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // A copy, because LineTokens overwrites the range with the one the line ends in.
        TSxRange range = c.rangeIn;
        EXPECT_EQ(LineTokens(sql, QString::fromUtf8(c.line), range), c.tokens);
        EXPECT_EQ(range, c.rangeOut);
    }
}

TEST(TSxSQLSx, DialectsDecideCharactersAndComments)
{
    // The same characters change meaning with the dialect. "@v" is a symbol and an identifier in
    // MySQL but "@x" is one variable in MSSQL, where "@@" starts a function name. ":b" is a
    // variable in Oracle and Ingres, while the standard rules split it. "a-b" is one identifier
    // there but three tokens in Postgres. MySQL also lets a backslash keep a string open, so
    // 'a\'b' is one token.
    const struct
    {
        TSQLDialect dialect;
        const char *line;
        std::vector<TToken> tokens;
    } cases[] = {
        {sqlMySQL, "# c", {{"# c", K::tkComment}}},
        {sqlMySQL, "`a``b`", {{"`a``b`", K::tkDelimitedIdentifier}}},
        {sqlMySQL, "'a\\'b'", {{"'a\\'b'", K::tkString}}},
        {sqlMySQL, "@v", {{"@", K::tkSymbol}, {"v", K::tkIdentifier}}},
        {sqlMySQL, "/*!4 x */", {{"/*!4 x */", K::tkConditionalComment}}},
        {sqlMSSQL7, "@@CONNECTIONS", {{"@@CONNECTIONS", K::tkFunction}}},
        {sqlMSSQL2K, "@@spid @x", {{"@@spid", K::tkFunction}, {" ", K::tkSpace}, {"@x", K::tkVariable}}},
        {sqlMSSQL2K, "[a]]b]", {{"[a]]b]", K::tkDelimitedIdentifier}}},
        {sqlOracle, "REM x y", {{"REM x y", K::tkComment}}},
        {sqlOracle, "remark", {{"remark", K::tkComment}}},
        {sqlOracle, "dbms_alert", {{"dbms_alert", K::tkDefaultPackage}}},
        {sqlOracle, "v$x#", {{"v$x#", K::tkIdentifier}}},
        {sqlOracle, ":b", {{":b", K::tkVariable}}},
        {sqlOracle, "no_data_found", {{"no_data_found", K::tkException}}},
        {sqlOracle, "spool", {{"spool", K::tkSQLPlus}}},
        {sqlOracle, "elsif", {{"elsif", K::tkPLSQL}}},
        {sqlIngres, ":b", {{":b", K::tkVariable}}},
        {sqlNexus, "// c", {{"// c", K::tkComment}}},
        {sqlNexus, "a!b", {{"a!b", K::tkIdentifier}}},
        {sqlPostgres, "smallint", {{"smallint", K::tkDatatype}}},
        {sqlPostgres, "a-b", {{"a", K::tkIdentifier}, {"-", K::tkSymbol}, {"b", K::tkIdentifier}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // Built anew for each row, so a row does not depend on the dialect set before it.
        TSxSQLSx sql;
        sql.SetSQLDialect(c.dialect);
        EXPECT_EQ(Tokens(sql, QString::fromUtf8(c.line)), c.tokens);
    }
}

// Every dialect's lists build the keyword table (a word twice would raise), and every listed
// word is found again with its own kind.
TEST(TSxSQLSx, EveryDialectBuildsItsKeywordTable)
{
    for (int d = 0; d < SQLDialectCount; ++d) {
        SCOPED_TRACE(d);
        TSxSQLSx sql;
        ASSERT_NO_THROW(sql.SetSQLDialect(static_cast<TSQLDialect>(d)));
        int words = 0;
        for (int kind = 0; kind < K::TokenKindCount; ++kind) {
            // Splitting an empty list would give one empty word, which has no token to find;
            // skipping empty parts leaves such kinds out.
            const QStringList list = sql.KeywordList(kind).split(u',', Qt::SkipEmptyParts);
            for (const QString &word : list) {
                ++words;
                // Scanning the word in upper case shows that lookup ignores case and that the
                // dialect's character rules accept the whole word. If "@@CONNECTIONS" broke at the
                // signs, there would be several tokens.
                const std::vector<TToken> tokens = Tokens(sql, word.toUpper());
                // Fatal, because the next line reads the first token and needs it to exist.
                ASSERT_EQ(tokens.size(), 1u) << word.toStdString();
                EXPECT_EQ(tokens[0].Kind, kind) << word.toStdString();
            }
        }
        // Guards against a dialect whose lists came out empty, for which the loops above would
        // check nothing.
        EXPECT_GT(words, 100);
    }
    // A highlighter that never had a dialect set has the 306 keywords listed for sqlStandard in
    // the next test.
    TSxSQLSx sql;
    EXPECT_EQ(sql.KeywordList(K::tkKey).split(u',').size(), 306);
    EXPECT_TRUE(sql.KeywordList(K::tkKey).startsWith(u"absolute,action,active,actor,"));
    EXPECT_TRUE(sql.KeywordList(K::tkDatatype).isEmpty());
}

// Each dialect has exactly the lists it documents, with their sizes and (where fixed) first
// words; a kind not named has no list.
TEST(TSxSQLSx, DialectListsHaveTheirSizesAndFirstWords)
{
    struct Case
    {
        TSQLDialect dialect;
        int kind;
        // The exact number of words, so adding or removing a keyword in a list means changing it
        // here too.
        qsizetype words;
        const char16_t *first; // the list begins with these words, compared without case
    };
    const Case cases[] = {
        {sqlStandard, K::tkKey, 306, u"absolute,action"},
        {sqlInterbase6, K::tkDatatype, 13, u""},
        {sqlInterbase6, K::tkFunction, 8, u""},
        {sqlInterbase6, K::tkKey, 251, u""},
        {sqlMSSQL7, K::tkDatatype, 24, u""},
        {sqlMSSQL7, K::tkFunction, 139, u"@@CONNECTIONS,@@CPU_BUSY"},
        {sqlMSSQL7, K::tkKey, 197, u""},
        {sqlMySQL, K::tkDatatype, 299, u""},
        {sqlMySQL, K::tkFunction, 194, u""},
        {sqlMySQL, K::tkKey, 305, u""},
        {sqlMySQL, K::tkPLSQL, 17, u""},
        {sqlOracle, K::tkComment, 4, u""},
        {sqlOracle, K::tkDatatype, 46, u""},
        {sqlOracle, K::tkDefaultPackage, 181, u"DBMS_ALERT"},
        {sqlOracle, K::tkException, 20, u""},
        {sqlOracle, K::tkFunction, 371, u""},
        {sqlOracle, K::tkKey, 617, u""},
        {sqlOracle, K::tkPLSQL, 163, u""},
        {sqlOracle, K::tkSQLPlus, 184, u""},
        {sqlSybase, K::tkKey, 373, u""},
        {sqlIngres, K::tkDatatype, 23, u""},
        {sqlIngres, K::tkFunction, 102, u""},
        {sqlIngres, K::tkKey, 315, u""},
        {sqlMSSQL2K, K::tkDatatype, 30, u""},
        {sqlMSSQL2K, K::tkFunction, 168, u"@@CONNECTIONS,@@CPU_BUSY"},
        {sqlMSSQL2K, K::tkKey, 171, u""},
        {sqlPostgres, K::tkDatatype, 58, u"smallint,integer"},
        {sqlPostgres, K::tkException, 178, u""},
        {sqlPostgres, K::tkFunction, 172, u""},
        {sqlPostgres, K::tkKey, 467, u""},
        {sqlNexus, K::tkDatatype, 42, u""},
        {sqlNexus, K::tkFunction, 58, u""},
        {sqlNexus, K::tkKey, 199, u""},
    };
    // Goes through all pairs of dialect and kind rather than through the table, so that a list
    // with no entry in the table is noticed as well.
    for (int d = 0; d < SQLDialectCount; ++d) {
        TSxSQLSx sql;
        sql.SetSQLDialect(static_cast<TSQLDialect>(d));
        for (int kind = 0; kind < K::TokenKindCount; ++kind) {
            SCOPED_TRACE(testing::Message() << "dialect " << d << ", kind " << kind);
            const QString list = sql.KeywordList(kind);
            const auto c = std::find_if(std::begin(cases), std::end(cases), [&](const Case &entry) {
                return entry.dialect == d && entry.kind == kind;
            });
            // No entry means the list must be empty. The continue also keeps the code below from
            // reading through the end iterator.
            if (c == std::end(cases)) {
                EXPECT_TRUE(list.isEmpty());
                continue;
            }
            // Empty parts are kept on purpose of the count: a doubled or trailing comma would add
            // a word and fail the size check.
            const QStringList words = list.split(u',');
            EXPECT_EQ(words.size(), c->words);
            // A set drops repeats, so equal sizes prove that no word occurs twice in the same
            // spelling.
            EXPECT_EQ(QSet<QString>(words.begin(), words.end()).size(), words.size());
            EXPECT_TRUE(list.startsWith(QString::fromUtf16(c->first), Qt::CaseInsensitive))
                << list.left(40).toStdString();
        }
    }
}

TEST(TSxSQLSx, HashEntryListRefusesAKeywordTwice)
{
    TSxHashEntryList list;
    // The three words share bucket 3 and are added out of length order, so the chain has to sort
    // them itself.
    list.Add(3, std::make_unique<TSxHashEntry>(QStringLiteral("abc"), K::tkKey));
    list.Add(3, std::make_unique<TSxHashEntry>(QStringLiteral("ab"), K::tkKey));
    list.Add(3, std::make_unique<TSxHashEntry>(QStringLiteral("abd"), K::tkKey));
    // Caught by hand rather than with EXPECT_THROW, because the message is checked too. "ABC"
    // collides with "abc", so the comparison ignores case, and the message quotes the word as it
    // was offered.
    try {
        list.Add(3, std::make_unique<TSxHashEntry>(QStringLiteral("ABC"), K::tkKey));
        FAIL() << "no error";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Keyword \"ABC\" already in list"));
    }
    // Shorter keywords first, equal lengths in the order added.
    QStringList chain;
    // The entries own their successors through Next; the loop just borrows pointers, which stay
    // valid while the list exists.
    for (const TSxHashEntry *e = list.Bucket(3); e; e = e->Next.get())
        chain << e->Keyword;
    // Three entries also show that the refused word left the chain as it was. "ab" came second but
    // moved ahead of the longer "abc", and "abd" stayed behind it.
    EXPECT_EQ(chain, QStringList({"ab", "abc", "abd"}));
}

TEST(TSxSQLSx, TableAndFunctionNamesRebuildTheTable)
{
    TSxSQLSx sql;
    int rescans = 0;
    // Adds one for a notification sent by this highlighter and nothing for another sender, since
    // the comparison is evaluated before the addition.
    sql.AddChangeListener({[&](TObject *sender) { rescans += sender == &sql; }, &rescans, 1});
    TStringList names;
    names.Add(QStringLiteral("Customer"));
    // A table name that is also a keyword: the keyword must win, as the scan of "select" checks
    // below.
    names.Add(QStringLiteral("select"));
    sql.SetTableNames(names);
    // Two names set in one call cause one notification, not one for each name.
    EXPECT_EQ(rescans, 1);
    EXPECT_EQ(Tokens(sql, QStringLiteral("CUSTOMER")),
              std::vector<TToken>({{"CUSTOMER", K::tkTableName}}));
    EXPECT_EQ(Tokens(sql, QStringLiteral("select")), std::vector<TToken>({{"select", K::tkKey}}));
    TStringList functions;
    functions.Add(QStringLiteral("my_func"));
    // Already known as a table name in another case, so it must keep that kind; the function name
    // does not replace it.
    functions.Add(QStringLiteral("customer"));
    sql.SetFunctionNames(functions);
    EXPECT_EQ(Tokens(sql, QStringLiteral("My_Func")),
              std::vector<TToken>({{"My_Func", K::tkFunction}}));
    EXPECT_EQ(Tokens(sql, QStringLiteral("customer"))[0].Kind, K::tkTableName);

    EXPECT_TRUE(sql.IsKeywordText(QStringLiteral("SELECT")));
    EXPECT_TRUE(sql.IsKeywordText(QStringLiteral("my_func")));
    // Table names are coloured but do not count as keyword text, while function names do. The text
    // must also be a single word, so "select x" fails.
    EXPECT_FALSE(sql.IsKeywordText(QStringLiteral("customer")));
    EXPECT_FALSE(sql.IsKeywordText(QStringLiteral("select x")));

    sql.SetSQLDialect(sqlOracle);
    // One notification each from the table names, the function names and the dialect. The names
    // must survive the change of dialect although the table is rebuilt.
    EXPECT_EQ(rescans, 3);
    EXPECT_EQ(Tokens(sql, QStringLiteral("customer"))[0].Kind, K::tkTableName);
}

TEST(TSxSQLSx, AssignTakesTheDialectButNotTheNames)
{
    TSxSQLSx source;
    source.SetSQLDialect(sqlMySQL);
    TStringList names;
    names.Add(QStringLiteral("orders"));
    source.SetTableNames(names);
    // Changed on the source before Assign, so the red found on the target has been copied with the
    // attributes.
    source.KeyAttri->SetForeground(clRed);
    TSxSQLSx target;
    target.Assign(source);
    EXPECT_EQ(target.SQLDialect(), sqlMySQL);
    // The dialect and the colours come across, but the target's table names stay empty; a caller
    // that needs the names must set them itself.
    EXPECT_EQ(target.TableNames().Count(), 0);
    EXPECT_EQ(target.KeyAttri->Foreground(), clRed);
}

TEST(TSxSQLSx, AttributesSamplesAndFilter)
{
    TSxSQLSx sql;
    EXPECT_EQ(sql.AttributeCount(), 17);
    // The bold style is the default, so it does not count as something to store.
    EXPECT_FALSE(sql.KeyAttri->IsStyleStored());
    EXPECT_EQ(sql.DefaultAttribute(daKeyword), sql.KeyAttri);
    // An index without a default attribute gives null, so callers have to check the result.
    EXPECT_EQ(sql.DefaultAttribute(6), nullptr);
    EXPECT_FALSE(sql.DefaultFilterStored());
    EXPECT_EQ(sql.DefaultFilter(), QStringLiteral("SQL Files (*.sql)|*.sql"));
    EXPECT_TRUE(sql.SampleSource().startsWith(u"-- ANSI SQL sample source"));
    sql.SetSQLDialect(sqlPostgres);
    // Postgres shows the same ANSI sample as the default dialect.
    EXPECT_TRUE(sql.SampleSource().startsWith(u"-- ANSI SQL sample source"));
    sql.SetSQLDialect(sqlNexus);
    EXPECT_TRUE(sql.SampleSource().isEmpty());
}
