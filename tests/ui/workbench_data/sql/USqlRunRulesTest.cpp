// The path a text takes, the record-count rules, the retried errors and the texts of a run.
#include "ui/workbench/sql/data/USqlRunRules.h"
#include "platform/UFormatSettings.h"

#include <gtest/gtest.h>

using namespace tolvane;

TEST(SqlRunRules, ChoosesTheQueryPathAndTheRecordCount)
{
    const struct
    {
        const char *text;
        // Expected results of IsQueryText and KeepsRecordCount, in that order. The last row holds
        // near misses: final_table, newtable, next_value, mq and table_name resemble the excluded
        // forms but are plain names, so the count stays.
        bool query, recordCount;
    } cases[] = {
        {"select * from t", true, true},
        {"   SELECT 1", true, true},
        {"\n pragma table_info(t)", true, false},
        {"select * from t pivot (x)", true, false},
        {"with c as (select 1) select * from c", false, true},
        {"update t set a = 1", false, true},
        {"selected", true, true}, // the first word is not checked, only the start
        // Counted, these would change data or take sequence values a second time.
        {"select id from final table (insert into t (a) values (1))", true, false},
        {"SELECT * FROM NEW\n TABLE (UPDATE t SET a = 2)", true, false},
        {"select * from old table (delete from t)", true, false},
        {"select next value for s from sysibm.sysdummy1", true, false},
        {"select NEXTVAL FOR s, a from t", true, false},
        {"select nextval('s')", true, false},
        {"select * from table(my.audit_rows(1)) as r", true, false},
        {"select * from TABLE (f())", true, false},
        {"select db2mq.mqreceive('q') from sysibm.sysdummy1", true, false},
        {"select MQSEND ('hi') from sysibm.sysdummy1", true, false},
        {"select a as final_table, newtable, next_value, mq, table_name from t", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TSqlRunRules::IsQueryText(QString::fromUtf8(c.text)), c.query);
        EXPECT_EQ(TSqlRunRules::KeepsRecordCount(QString::fromUtf8(c.text)), c.recordCount);
    }
}

TEST(SqlRunRules, RetriesOnlyTheNamedErrors)
{
    // Blanks and line breaks around the message are ignored, but the rest must match as a whole:
    // one more word, as in the next check, and the error is not retried.
    EXPECT_TRUE(TSqlRunRules::IsRetriedOpenError(QStringLiteral(" Invalid expression\n")));
    EXPECT_FALSE(TSqlRunRules::IsRetriedOpenError(QStringLiteral("Invalid expression here")));
    const struct
    {
        const char *message;
        // Where the text stands matters: a message beginning with 23000 after a blank counts,
        // while one merely ending in 23 does not. The field access error counts for Integer but
        // not for Float, and "Invalid expression" belongs to the other check alone.
        bool recordCount;
    } cases[] = {
        {" 23000 count overflow", true},
        {"Cannot access field 'count(*)' as type Integer\n", true},
        {"Cannot access field 'count(*)' as type Float", false},
        {"SQL0204N \"T\" is an undefined name. SQLSTATE=42704 23", false},
        {"Invalid expression", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(TSqlRunRules::IsRecordCountError(QString::fromUtf8(c.message)), c.recordCount);
    }
}

TEST(SqlRunRules, Texts)
{
    // The time is given in milliseconds and shown in seconds without trailing zeros: 1500 gives
    // 1.5, and 2000 below gives 2.
    EXPECT_EQ(TSqlRunRules::QueryStatus(true, 12, 1500),
              QStringLiteral("12 record(s)  1.5 second(s)"));
    // With false the count is left out, although 12 is still passed.
    EXPECT_EQ(TSqlRunRules::QueryStatus(false, 12, 2000), QStringLiteral("2 second(s)"));
    EXPECT_EQ(TSqlRunRules::ProgressLine(2000), QStringLiteral("Executing... 2000 Affected"));
    EXPECT_EQ(TSqlRunRules::AffectedLine(2500), QStringLiteral("2500 Affected"));
    EXPECT_EQ(TSqlRunRules::ElapsedLine(250), QStringLiteral("0.25 seconds. "));
    {
        // The decimal separator comes from the format settings in force, so 250 now reads 0,25.
        // The braces limit the override's lifetime to these two checks.
        TFormatSettingsOverride german(TFormatSettings::FromLocaleName(QStringLiteral("de_DE")));
        EXPECT_EQ(TSqlRunRules::ElapsedLine(250), QStringLiteral("0,25 seconds. "));
        EXPECT_EQ(TSqlRunRules::QueryStatus(true, 12, 1500),
                  QStringLiteral("12 record(s)  1,5 second(s)"));
    }
    EXPECT_EQ(TSqlRunRules::SavedMessage(QStringLiteral("/q/a.sql")),
              QStringLiteral("Sql File \"/q/a.sql\" Saved"));
    // Square brackets are dropped for Access only; the same kind of text for DB2 keeps them.
    EXPECT_EQ(TSqlRunRules::SqlTextFor(QStringLiteral("Access"), QStringLiteral("select * from [a b]")),
              QStringLiteral("select * from a b"));
    EXPECT_EQ(TSqlRunRules::SqlTextFor(QStringLiteral("DB2"), QStringLiteral("select * from [a]")),
              QStringLiteral("select * from [a]"));
}

// A DEFINE line goes together with its line break, whether \n or \r\n, and blanks before the word
// do not protect it. When it is the last line, the break before it goes too, so no empty line is
// left at the end.
TEST(SqlRunRules, TheServerNeverGetsTheDefineLines)
{
    const struct
    {
        // The word must stand alone, followed by a blank, a tab or the line's end, which is why
        // DEFINED_AT stays. The doubled quote in 'it''s' does not close the literal, so the DEFINE
        // on the next line is still inside it and is kept.
        const char *statement, *expected;
    } cases[] = {
        {"DEFINE a=5\nselect 5", "select 5"},
        {"  DEFINE a=5\r\nDEFINE b=6\r\nupdate t set x = 5", "update t set x = 5"},
        {"DEFINE a=5", ""},
        {"select 'DEFINE' from t\nwhere 1 = 1", "select 'DEFINE' from t\nwhere 1 = 1"},
        {"define a=5\nselect 1", "define a=5\nselect 1"},
        // Lines that are SQL: a column named like the word, the inside of a literal, a
        // delimited name and a comment that earlier lines opened.
        {"DELETE FROM T WHERE\nDEFINED_AT < '2020-01-01' AND\nSTATUS = 'X'",
         "DELETE FROM T WHERE\nDEFINED_AT < '2020-01-01' AND\nSTATUS = 'X'"},
        {"insert into t values ('a\nDEFINE b=1\nc')", "insert into t values ('a\nDEFINE b=1\nc')"},
        {"insert into t values ('it''s\nDEFINE b=1')", "insert into t values ('it''s\nDEFINE b=1')"},
        {"update \"a\nDEFINE b\" set x = 1", "update \"a\nDEFINE b\" set x = 1"},
        {"/* a\nDEFINE b=1 */ update t set x = 1", "/* a\nDEFINE b=1 */ update t set x = 1"},
        // A quote in a line comment opens nothing: the DEFINE line after it goes.
        {"update t set x = 1 -- it's\nDEFINE b=1", "update t set x = 1 -- it's"},
        {"DEFINE\tb=1\nDEFINE\nupdate t set x = 1", "update t set x = 1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(TSqlRunRules::WithoutDefineLines(QString::fromUtf8(c.statement)),
                  QString::fromUtf8(c.expected));
    }
}
