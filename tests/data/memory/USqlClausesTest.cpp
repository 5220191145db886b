/*
 * Checks the functions that find, add, replace and remove the WHERE and ORDER BY clauses of a
 * SELECT held as text. Each test runs a table of statements through one operation and compares the
 * whole resulting text, so spaces, line breaks and a closing semicolon count as much as the
 * clause. The same rules recur throughout: clauses inside parentheses belong to a subquery and are
 * passed over, a keyword after the macro character is no clause, and a statement other than a
 * SELECT yields nothing or comes back unchanged.
 */
#include "data/memory/USqlClauses.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {
QString S(const char *text) { return QString::fromUtf8(text); }
} // namespace

TEST(SqlClauses, Extract)
{
    // The FROM text runs up to the next clause the functions know, and LIMIT is not one of them,
    // so it stays in "t LIMIT 5". ORDER without BY still ends the FROM text but gives no order
    // list. After a WITH, the clauses are those of the main SELECT, and a UNION ends the list
    // before it.
    const struct { const char *sql, *from, *where, *orderBy; } cases[] = {
        {"SELECT a FROM t WHERE x = 1 ORDER BY a", "t", "x = 1", "a"},
        {"SELECT * FROM t LIMIT 5", "t LIMIT 5", "", ""},
        {"SELECT a FROM (SELECT b FROM u WHERE c = 1) q", "(SELECT b FROM u WHERE c = 1) q", "",
         ""},
        {"WITH c AS (SELECT 1 AS v) SELECT v FROM c WHERE v > 0", "c", "v > 0", ""},
        {"SELECT a FROM t &WHERE", "t &WHERE", "", ""},
        {"SELECT a FROM t WHERE x = 1 /* c */ GROUP BY a", "t", "x = 1 /* c */", ""},
        {"SELECT a FROM t ORDER BY a DESC, (b) UNION SELECT 1", "t", "", "a DESC, (b)"},
        {"SELECT a FROM t ORDER a", "t", "", ""},
        {"UPDATE t SET a = 1 WHERE b = 2", "", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(ExtractSqlFrom(S(c.sql)), S(c.from));
        EXPECT_EQ(ExtractSqlWhere(S(c.sql)), S(c.where));
        EXPECT_EQ(ExtractSqlOrderBy(S(c.sql)), S(c.orderBy));
    }
}

TEST(SqlClauses, AddWhereCondition)
{
    // An existing condition is put in parentheses before AND, so that an OR within it keeps its
    // meaning, while the added one goes in as given. Where the old condition ends in a line
    // comment, the closing parenthesis goes on a new line, as it would otherwise become part of
    // the comment. A blank condition changes nothing.
    const struct { const char *sql, *condition, *expected; } cases[] = {
        {"SELECT * FROM t WHERE a = 1 ORDER BY x", "b = 2",
         "SELECT * FROM t WHERE (a = 1) AND b = 2  ORDER BY x"},
        {"SELECT * FROM t", "b = 2", "SELECT * FROM t\nWHERE b = 2 "},
        {"SELECT * FROM t;", "b = 2", "SELECT * FROM t\nWHERE b = 2 ;"},
        {"SELECT * FROM t WHERE ORDER BY x", "b = 2", "SELECT * FROM t WHERE b = 2 ORDER BY x"},
        {"SELECT * FROM t WHERE a = 1 -- note", "b = 2",
         "SELECT * FROM t WHERE (a = 1 -- note\n) AND b = 2 "},
        {"SELECT (SELECT 1 FROM u WHERE z) FROM t &WHERE", "b",
         "SELECT (SELECT 1 FROM u WHERE z) FROM t &WHERE\nWHERE b "},
        {"SELECT * FROM t WHERE a = &ORDER", "b = 2", "SELECT * FROM t WHERE (a = &ORDER) AND b = 2 "},
        {"SELECT * FROM t", "  ", "SELECT * FROM t"},
        {"UPDATE t SET a = 1", "b = 2", "UPDATE t SET a = 1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(AddSqlWhereCondition(S(c.sql), S(c.condition)), S(c.expected));
    }
    QString condition = S("x");
    // Both start at 0 so that the -1 expected for a statement other than a SELECT can only come
    // from the call.
    qsizetype insertIndex = 0, whereIndex = 0;
    FindSqlWhereInsertPos(S("DELETE FROM t"), condition, CreateSQLParser, insertIndex,
                          whereIndex);
    EXPECT_EQ(insertIndex, -1);
    EXPECT_EQ(whereIndex, -1);
}

TEST(SqlClauses, SetWhere)
{
    // An empty condition removes the clause together with its keyword. A clause added to a
    // statement of several lines goes on its own line, indented by two spaces. A macro standing
    // after the old condition counts as part of it and goes with it, as "&ORDER" does here.
    const struct { const char *sql, *condition, *expected; } cases[] = {
        {"SELECT * FROM t WHERE a = 1 ORDER BY x", "", "SELECT * FROM t ORDER BY x"},
        {"SELECT * FROM t WHERE a = 1 ORDER BY x", "b=2", "SELECT * FROM t WHERE b=2 ORDER BY x"},
        {"SELECT * FROM t WHERE a = 1  ", "", "SELECT * FROM t  "},
        {"SELECT * FROM t ORDER BY x", "b=2", "SELECT * FROM t WHERE b=2 ORDER BY x"},
        {"SELECT *\r\nFROM t", "b=2", "SELECT *\r\nFROM t\n  WHERE b=2"},
        {"SELECT * FROM (SELECT 1 FROM u WHERE z) q", "", "SELECT * FROM (SELECT 1 FROM u WHERE z) q"},
        {"UPDATE t SET a = 1", "b", "UPDATE t SET a = 1"},
        // A closing ";" stays at the end.
        {"SELECT * FROM t;", "a = 1", "SELECT * FROM t WHERE a = 1;"},
        {"SELECT * FROM t WHERE a = 1;", "", "SELECT * FROM t;"},
        {"SELECT * FROM t WHERE a = 1 ;", "b=2", "SELECT * FROM t WHERE b=2;"},
        // Keywords after the macro character are macros, not clauses.
        {"SELECT * FROM t &WHERE", "", "SELECT * FROM t &WHERE"},
        {"SELECT * FROM t WHERE a = 1 &ORDER", "", "SELECT * FROM t"},
        {"SELECT * FROM t WHERE a = 1 &ORDER", "b=2", "SELECT * FROM t WHERE b=2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(SetSqlWhere(S(c.sql), S(c.condition)), S(c.expected));
    }
}

TEST(SqlClauses, SetOrderBy)
{
    // The list comes in separated by semicolons and is written with commas, so "b;c" becomes
    // "b,c"; an empty one removes the clause. Only the old list is replaced: a LIMIT or FETCH
    // after it stays, and a CASE is skipped through to its END. LEFT and RIGHT count as functions
    // when a parenthesis follows, even after a space or line break.
    const struct { const char *sql, *list, *expected; } cases[] = {
        {"SELECT * FROM t", "b;c", "SELECT * FROM t ORDER BY b,c"},
        {"SELECT * FROM t ORDER BY a DESC LIMIT 5", "b;c", "SELECT * FROM t ORDER BY b,c LIMIT 5"},
        {"SELECT * FROM t ORDER BY a;", "", "SELECT * FROM t;"},
        {"SELECT * FROM t ORDER BY CASE WHEN a THEN 1 END FETCH FIRST 1 ROWS ONLY", "b",
         "SELECT * FROM t ORDER BY b FETCH FIRST 1 ROWS ONLY"},
        {"SELECT * FROM t;", "b", "SELECT * FROM t ORDER BY b;"},
        {"SELECT *\r\nFROM t", "b", "SELECT *\r\nFROM t\n  ORDER BY b"},
        {"SELECT * FROM t ORDER BY a  ", "b", "SELECT * FROM t ORDER BY b  "},
        {"UPDATE t SET a = 1", "b", "UPDATE t SET a = 1"},
        // A function named like a keyword belongs to the list.
        {"SELECT * FROM t ORDER BY LEFT(a,2)", "b", "SELECT * FROM t ORDER BY b"},
        {"SELECT * FROM t ORDER BY LEFT(a,2) DESC, RIGHT(c,1)", "", "SELECT * FROM t"},
        {"SELECT * FROM t ORDER BY LEFT(a,2) LIMIT 5", "b", "SELECT * FROM t ORDER BY b LIMIT 5"},
        {"SELECT * FROM t ORDER BY LEFT (a,2)", "b", "SELECT * FROM t ORDER BY b"},
        {"SELECT * FROM t ORDER BY LEFT\n  (a,2) LIMIT 5", "b", "SELECT * FROM t ORDER BY b LIMIT 5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(SetSqlOrderBy(S(c.sql), S(c.list)), S(c.expected));
    }
}
