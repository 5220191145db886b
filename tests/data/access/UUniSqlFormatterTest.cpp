// The brace escapes and macros of statement texts, with the DB2 and ODBC tables.
#include "data/access/providers/UDB2UniProvider.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Expand changes the text in place and raises on bad input. Turning the error into a text with a
// fixed prefix lets one table list results and failures side by side.
QString Expanded(TUniSqlFormatter &formatter, const char *text)
{
    QString sql = QString::fromUtf8(text);
    try {
        formatter.Expand(sql);
    } catch (const Exception &error) {
        return QStringLiteral("error: ") + error.Message();
    }
    return sql;
}

} // namespace

TEST(TUniSqlFormatter, EscapesExpandWithTheDB2Tables)
{
    TDB2Formatter formatter;
    // Names and values belong together by position, and the formatter is given pointers to both
    // lists. The value of NESTED is itself an escape, so {NESTED} shows that values are expanded
    // in their turn.
    const QStringList names{QStringLiteral("TABLE"), QStringLiteral("EMPTY"),
                            QStringLiteral("NESTED")};
    const QStringList values{QStringLiteral("orders"), QString(), QStringLiteral("{fn UPPER(x)}")};
    formatter.SetUserMacros(&names, &values);
    // Some results are easy to misread. LOCATE swaps its arguments and keeps their blanks, which
    // gives "POSSTR( s, 'a')". Commas split arguments only outside inner brackets. A line comment
    // becomes a block comment. {if table} holds because a macro TABLE is defined, in any case of
    // letters, and so does an empty condition. An unknown macro such as {UNDEFINED} vanishes,
    // whereas an unknown function is an error. Text after a macro's name is kept behind its value.
    const struct
    {
        const char *Input, *Output;
    } cases[] = {
        {"SELECT a FROM t WHERE b = 'x'", "SELECT a FROM t WHERE b = 'x'"},
        {"SELECT \"a b\" FROM t -- note\n", "SELECT \"a b\" FROM t /* note */\n"},
        {"{fn UPPER(name)}", "UPPER(name)"},
        {"{fn LOCATE('a', s)}", "POSSTR( s, 'a')"},
        {"{fn SUBSTRING(s, (1 + 2), 3)}", "SUBSTR(s,  (1 + 2),  3)"},
        {"{fn CONCAT(a;b, c)}", "a;b ||  c"},
        {"{fn USER}", "USER"},
        {"{fn CHAR()}", "CHR()"},
        {"{date '2020-01-31'}", "CAST('2020-01-31' AS DATE)"},
        {"{time '10:11:12'}", "CAST('10:11:12' AS TIME)"},
        {"{timestamp '2020-01-31 10:11:12'}", "CAST('2020-01-31 10:11:12' AS TIMESTAMP)"},
        {"{if DB2}A{else}B{endif}", "A"},
        {"{if ODBC}A{else}B{endif}", "B"},
        {"{if ODBC}A{if DB2}C{endif}{fn UPPER(x)}{endif}D", "D"},
        {"{if }A{endif}", "A"},
        {"{if table}{TABLE}{endif}", "orders"},
        {"{DATETIME}", "TIMESTAMP"},
        {"{PROVIDER}", "DB2"},
        {"SELECT * FROM {TABLE} x", "SELECT * FROM orders x"},
        {"{TABLE WHERE 1=1}", "orders WHERE 1=1"},
        {"{NESTED}", "UPPER(x)"},
        {"a{UNDEFINED}b", "ab"},
        {"{ DB2}", "error: Empty macro or function name"},
        {"{UPPER(x)}", "error: Unexpected character"},
        {"{else}", "error: Unexpected {else}"},
        {"{if DB2}{else}{else}{endif}", "error: Unexpected {else}"},
        {"{endif}", "error: Unexpected {endif}"},
        {"{if DB2}A", "error: {if} statement not completed"},
        {"{fn}", "error: Empty function name"},
        {"{fn UPPER x}", "error: Unexpected character"},
        {"{fn UPPER(x}", "error: Invalid bracket count in function call"},
        {"{fn NOSUCH(x)}", "error: Unknown function: NOSUCH"},
        {"{fn LOCATE(a, b, c, d)}", "error: Wrong argument count for function: LOCATE"},
        {"{fn SUBSTRING(a)}",
         "error: Format 'SUBSTR(%s, %s, %s)' invalid or incompatible with argument"},
        {"{date 2020-01-31}",
         "error: Invalid year-month-day string. The format is {date 'yyyy-mm-dd'}"},
        {"{time '}", "error: Invalid hour-minute-second string. The format is {time 'hh:mm:ss'}"},
        {"{timestamp}",
         "error: Invalid timestamp string. The format is {timestamp 'yyyy-mm-dd hh:mm:ss'}"},
    };
    // One formatter serves all the cases, so an error such as an unfinished {if} must not affect
    // the next text.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Input);
        EXPECT_EQ(Expanded(formatter, c.Input), QString::fromUtf8(c.Output));
    }
}

// The same escapes are given to both formatters: UPPER becomes UCASE for ODBC and stays UPPER for
// DB2, so the function tables are not shared.
TEST(TUniSqlFormatter, EachProviderHasItsOwnFunctions)
{
    TODBCFormatter odbc;
    TDB2Formatter db2;
    EXPECT_EQ(Expanded(odbc, "{fn UPPER(a)} {fn LOWER(b)}"), QStringLiteral("UCASE(a) LCASE(b)"));
    EXPECT_EQ(Expanded(db2, "{fn UPPER(a)} {fn LOWER(b)}"), QStringLiteral("UPPER(a) LOWER(b)"));
    EXPECT_EQ(Expanded(odbc, "{PROVIDER}"), QStringLiteral("ODBC"));
}

// The value of LOOP contains {LOOP}, and since values are expanded too, this would never end
// without a limit on the depth. The limit raises an error that names the macro.
TEST(TUniSqlFormatter, AMacroThatUsesItselfStops)
{
    TDB2Formatter formatter;
    const QStringList names{QStringLiteral("LOOP")};
    const QStringList values{QStringLiteral("x {LOOP}")};
    formatter.SetUserMacros(&names, &values);
    EXPECT_EQ(Expanded(formatter, "{LOOP}"),
              QStringLiteral("error: Macro LOOP is nested too deeply; does it use itself?"));
}

TEST(FormatTemplate, PlacesTakeTheirArguments)
{
    const QStringList args{QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_EQ(FormatTemplate(QStringLiteral("%s-%s"), args), QStringLiteral("a-b"));
    // An index also moves the running position: %1:s takes b, %0:s takes a, and the plain %s goes
    // on from there with b again.
    EXPECT_EQ(FormatTemplate(QStringLiteral("%1:s,%0:s,%s"), args), QStringLiteral("b,a,b"));
    // A doubled percent sign gives a single one and takes no argument; the unused second argument
    // is no error.
    EXPECT_EQ(FormatTemplate(QStringLiteral("100%% %s"), args), QStringLiteral("100% a"));
    // Indexes start at 0, so two arguments allow 0 and 1, and index 2 raises.
    EXPECT_THROW(FormatTemplate(QStringLiteral("%2:s"), args), Exception);
}
