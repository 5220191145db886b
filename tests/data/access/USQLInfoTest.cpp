// The dialect's naming rules: quoting with doubled quotes, folding, splitting dotted names, and
// the tables and columns a SELECT names.
#include "data/access/provider/USQLInfo.h"

#include "CliTestSupport.h"
#include "Utf8Text.h"
#include "data/memory/UDlAssert.h"
#include "data/memory/UDlClasses.h"

#include <gtest/gtest.h>

using namespace tolvane;
using tolvane::test::Q;

namespace {

// Naming rules with a chosen identifier case.
class TCaseSQLInfo : public TSQLInfo
{
public:
    // The parser class goes to the base constructor, so these rules can also read whole
    // statements. A plain TSQLInfo, as several tests here use, has no parser and serves only the
    // naming rules.
    explicit TCaseSQLInfo(int identCase, TSQLParserClass parser = CreateSQLParser)
        : TSQLInfo(parser), FCase(identCase)
    {
    }
    // Folding and the need for quotes both depend on this virtual method, so a table row picks its
    // case simply by constructing the object with another value.
    int IdentCase() const override { return FCase; }

private:
    int FCase;
};

} // namespace

TEST(SQLInfo, QuoteDoublesAnEmbeddedQuoteAndUnQuoteUndoesIt)
{
    const TSQLInfo info;
    // Each inner quote is doubled and one pair is put around the result: a"b becomes "a""b". Text
    // that already is one well-formed quoted name comes back unchanged, so quoting twice does no
    // harm.
    const struct { const char *name, *quoted; } cases[] = {
        {"abc", "\"abc\""},
        {"a\"b", "\"a\"\"b\""},
        {"\"", "\"\"\"\""},
        {"\"abc\"", "\"abc\""},             // already one quoted name
        {"\"a\"\"b\"", "\"a\"\"b\""},       // quoted, with a doubled quote inside
        {"\"a\".\"b\"", "\"\"\"a\"\".\"\"b\"\"\""}, // two names are not one quoted name
        {"", "\"\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString quoted = info.QuoteName(Q(c.name));
        EXPECT_EQ(quoted, Q(c.quoted));
        EXPECT_TRUE(info.IsQuoted(quoted));
        // Quoting and unquoting give the name back, whatever it holds.
        if (!info.IsQuoted(Q(c.name))) {
            // Rows that start out quoted are left out because QuoteName does not change them:
            // "abc" would unquote to abc, which is not the text the row began with.
            EXPECT_EQ(info.UnQuote(quoted), Q(c.name));
        }
    }
}

TEST(SQLInfo, IsQuotedRespectsDoubling)
{
    const TSQLInfo info;
    // A name counts as quoted only when outer quotes enclose it and every quote between them is
    // doubled. "a"b" fails on its single inner quote, a lone quote has no partner, and "" is the
    // quoted empty name. UnQuote returns whatever is not quoted as it stands.
    const struct { const char *name; bool quoted; const char *unquoted; } cases[] = {
        {"\"x\"", true, "x"},
        {"\"a\"\"b\"", true, "a\"b"},
        {"\"a\"b\"", false, "\"a\"b\""},
        {"\"a\".\"b\"", false, "\"a\".\"b\""},
        {"\"", false, "\""},
        {"\"\"", true, ""},
        {"x", false, "x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(info.IsQuoted(Q(c.name)), c.quoted);
        EXPECT_EQ(info.UnQuote(Q(c.name)), Q(c.unquoted));
    }
}

TEST(SQLInfo, NormalizeNameFoldsQuotesAndSplitsEachPart)
{
    // The flag keep preserves the case as written and therefore quotes the result, even for ABC.
    // The flag unquote strips quotes from each part. In "a"".b".c the doubled quote does not end
    // the name, so the first dot belongs to it: the parts are a".b and c, and only the unquoted c
    // is folded.
    const struct { int identCase; const char *name; bool keep, unquote; const char *expected; }
        cases[] = {
            {sicUpper, "abc", false, false, "ABC"},
            {sicMixed, "abc", false, false, "abc"},
            {sicLower, "ABC", false, false, "abc"},
            {sicUpper, "\"abc\"", false, false, "\"abc\""},  // quoted: case kept, quotes kept
            {sicUpper, "\"ABC\"", false, true, "ABC"},
            {sicUpper, "my col", false, false, "\"MY COL\""},
            {sicUpper, "s.my col", false, false, "S.\"MY COL\""},
            {sicUpper, "\"a.b\".c", false, false, "\"a.b\".C"},
            {sicUpper, "\"a\"\".b\".c", false, true, "a\".b.C"},
            {sicUpper, "abc", true, false, "\"abc\""}, // kept as written: quoted to keep case
            {sicUpper, "ABC", true, false, "\"ABC\""},
            {sicUpper, "\"abc\"", true, true, "\"abc\""}, // unquoted, then quoted again
            {sicUpper, "", false, false, ""},
        };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TCaseSQLInfo info(c.identCase);
        EXPECT_EQ(info.NormalizeName(Q(c.name), c.keep, c.unquote), Q(c.expected));
    }
}

TEST(SQLInfo, QuotesNeededByTheIdentifierCase)
{
    // Quotes are needed when the bare name would not survive folding or is not a plain identifier.
    // Abc under sicUpper would turn into ABC, 1A starts with a digit and a-b holds a hyphen, while
    // aBc is fine under sicMixed. An empty name needs none.
    const struct { int identCase; const char *name; bool needed; } cases[] = {
        {sicUpper, "ABC_1$", false}, {sicUpper, "Abc", true}, {sicUpper, "1A", true},
        {sicLower, "abc", false},    {sicMixed, "aBc", false}, {sicMixed, "a-b", true},
        {sicUpper, "", false},       {sicUpper, "A\"B", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TCaseSQLInfo(c.identCase).QuotesNeeded(Q(c.name)), c.needed);
    }
}

TEST(SQLInfo, SplitObjectNameFromTheEnd)
{
    const TSQLInfo info;
    // Parts are assigned from the right, so the object is always found in slot 0 however many
    // qualifiers precede it. With a.b.c.d the slots hold d, c and b, and the leading a is not
    // returned.
    const struct { const char *name, *object, *schema, *catalog; } cases[] = {
        {"cat.sch.tab", "tab", "sch", "cat"},
        {"sch.tab", "tab", "sch", ""},
        {"tab", "tab", "", ""},
        {"\"s.x\".\"t.y\"", "\"t.y\"", "\"s.x\"", ""},
        {"a.b.c.d", "d", "c", "b"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto parts = info.SplitObjectName(Q(c.name));
        EXPECT_EQ(parts[0], Q(c.object));
        EXPECT_EQ(parts[1], Q(c.schema));
        EXPECT_EQ(parts[2], Q(c.catalog));
        EXPECT_TRUE(parts[3].isEmpty());
    }
}

TEST(SQLInfo, TextToNamesAndBack)
{
    const TCaseSQLInfo info(sicUpper);
    // Comma and semicolon both separate names, blanks around a name are trimmed, and the empty
    // item between the two semicolons is dropped. With the flag false, case and quotes stay as
    // written.
    EXPECT_EQ(info.TextToNames(Q("  a , \"b c\"; ;d  "), false),
              QStringList({"a", "\"b c\"", "d"}));
    EXPECT_EQ(info.TextToNames(Q("a;\"b c\""), true), QStringList({"A", "b c"}));
    // With the flag set each name is normalized before joining: a folds to A, and b c is folded
    // and quoted because of its blank. The default separator is a comma.
    EXPECT_EQ(info.NamesToText({"a", "b c"}, true), Q("A,\"B C\""));
    EXPECT_EQ(info.NamesToText({"a", "b"}, false, Q("; ")), Q("a; b"));
}

TEST(SQLInfo, ParseTablesInfoReadsTheFromList)
{
    const TCaseSQLInfo info(sicUpper);
    // Expected entries are a table name, a blank and its alias, joined by a bar, so a trailing
    // blank means no alias. Tables inside subqueries and table functions are left out, a repeated
    // name and alias pair is listed once, and a WITH name counts as a table where the outer FROM
    // uses it.
    const struct { const char *sql; const char *tables; } cases[] = {
        {"SELECT * FROM t1 a JOIN s.t2 AS b ON a.id = b.id WHERE a.x = 1", "T1 A|S.T2 B"},
        {"select x from t1, (select y from t3) q, t2", "T1 |T2 "},
        {"SELECT * FROM (SELECT 1 FROM t3) q JOIN t2 ON q.a = t2.a", "T2 "},
        {"SELECT * FROM t1 a, t1 a", "T1 A"},
        {"SELECT * FROM (t1 LEFT OUTER JOIN t2 ON t1.a = t2.a) ORDER BY 1", "T1 |T2 "},
        {"WITH w AS (SELECT 1 FROM t9) SELECT * FROM w", "W "},
        {"SELECT * FROM TABLE(f(1)) x, t1", "T1 "},
        {"SELECT * FROM \"my tab\" m", "\"my tab\" M"},
        {"SELECT * FROM \"lower\"\"q\"", "\"lower\"\"q\" "}, // one name, a quote in it
        {"SELECT * FROM \"lower\" \"q\"", "\"lower\" \"q\""},
        {"SELECT (SELECT 1 FROM inner1) FROM outer1", "OUTER1 "},
        {"UPDATE t SET a = 1", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        TDlTablesInfo tables;
        info.ParseTablesInfo(Q(c.sql), tables);
        QStringList found;
        for (int i = 0; i < tables.Count(); ++i)
            found.append(tables.GetItem(i)->TableName() + QLatin1Char(' ') +
                         tables.GetItem(i)->TableAlias());
        EXPECT_EQ(found.join(QLatin1Char('|')), Q(c.tables));
    }
}

TEST(SQLInfo, ParseColumnsInfoReadsTheSelectList)
{
    const TCaseSQLInfo info(sicUpper);
    TDlColumnsInfo columns;
    info.ParseColumnsInfo(Q("SELECT DISTINCT a.col1, count(*) AS n, b.*, x + 1 total, "
                            "NULL, \"q\" \"Al\" FROM t a"),
                          columns);
    ASSERT_EQ(columns.size(), 6u);
    EXPECT_EQ(columns[0]->Name, Q("COL1"));
    EXPECT_EQ(columns[0]->Table, Q("A"));
    // A plain column fills Name and Table and leaves Expr empty. An expression such as count(*)
    // fills Expr with its text as written, and only its alias is folded.
    EXPECT_TRUE(columns[0]->Expr.isEmpty());
    EXPECT_EQ(columns[1]->Expr, Q("count(*)"));
    EXPECT_EQ(columns[1]->Alias, Q("N"));
    EXPECT_EQ(columns[2]->Name, Q("*"));
    EXPECT_EQ(columns[2]->Table, Q("B"));
    EXPECT_EQ(columns[3]->Expr, Q("x + 1"));
    EXPECT_EQ(columns[3]->Alias, Q("TOTAL"));
    EXPECT_EQ(columns[4]->Expr, Q("NULL"));
    // Quoted names lose their quotes but keep their case, so q and Al are not folded to upper
    // case.
    EXPECT_EQ(columns[5]->Name, Q("q"));
    EXPECT_EQ(columns[5]->Alias, Q("Al"));
}

// A select list with an empty item reads without a fault, the item an empty expression.
TEST(SQLInfo, ParseColumnsInfoTakesAnEmptyItem)
{
    const TCaseSQLInfo info(sicUpper);
    const struct
    {
        const char *sql;
        std::size_t columns;
    } cases[] = {{"SELECT ALL FROM t", 1}, {"SELECT a,,b FROM t", 3}, {"SELECT DISTINCT FROM t", 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        TDlColumnsInfo columns;
        info.ParseColumnsInfo(QString::fromLatin1(c.sql), columns);
        ASSERT_EQ(columns.size(), c.columns);
        // Half the count picks the empty item in each row: 1 / 2 is index 0, the sole item, and 3
        // / 2 is index 1, the gap between a and b.
        EXPECT_TRUE(columns[c.columns / 2]->Name.isEmpty());
    }
}

TEST(SQLInfo, ReadingStatementsNeedsAParser)
{
    const TSQLInfo info;
    TDlTablesInfo tables;
    TDlColumnsInfo columns;
    // The missing parser is reported as an exception, so a caller can catch it, and it is raised
    // for a statement that is itself valid.
    EXPECT_THROW(info.ParseTablesInfo(Q("SELECT 1 FROM t"), tables), EAssertionFailed);
    EXPECT_THROW(info.ParseColumnsInfo(Q("SELECT 1 FROM t"), columns), EAssertionFailed);
}

TEST(TablesInfo, FindsByNameAndAliasWhileLockedAndAfter)
{
    TDlTablesInfo tables;
    tables.BeginUpdate();
    TDlTableInfo *first = tables.AddNew();
    first->SetTableName(Q("T1"));
    first->SetTableAlias(Q("A"));
    TDlTableInfo *second = tables.AddNew();
    second->SetTableName(Q("T2"));
    // Locked: linear search, ignoring case.
    EXPECT_EQ(tables.IndexByName(Q("t2")), 1);
    EXPECT_EQ(tables.IndexByAlias(Q("a")), 0);
    tables.EndUpdate();
    EXPECT_EQ(tables.IndexByName(Q("t1")), 0);
    EXPECT_EQ(tables.IndexByAlias(Q("A")), 0);
    EXPECT_EQ(tables.IndexByName(Q("T3")), -1);
    second->SetTableAlias(Q("B")); // unlocked: the index follows the change
    EXPECT_EQ(tables.IndexByAlias(Q("b")), 1);
    // Both values must match the same entry. T2 is there, but its alias is B, so asking for alias
    // x finds nothing.
    EXPECT_EQ(tables.FindByNameAndAlias(Q("t2"), Q("x")), nullptr);
    EXPECT_EQ(tables.FindByNameAndAlias(Q("t2"), Q("b")), second);
    // The switch also applies to names already in the list: t1 matched T1 a moment ago and no
    // longer does.
    tables.SetCaseSensitive(true);
    EXPECT_EQ(tables.IndexByName(Q("t1")), -1);
    try {
        // The list holds two tables, so index 2 is the first one past the end.
        tables.GetItem(2);
        FAIL() << "no error";
    } catch (const EListError &error) {
        EXPECT_EQ(error.Message(), Q("List index out of bounds (2)"));
    }
}
