#include "core/db/dialect/UDB2DBHelper.h"

#include <QStringPrinter.h>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// The neutral dialect, as a database kind that declares a date function but forgot to give it.
class TPlainDialect : public TDBHelper
{
public:
    QString GetUpsertSql(const QString &, const QString &, const QStringList &,
                         const QStringList &, const QString &, TNameSource) const override
    {
        return QString();
    }
    bool NeedsStringToDateFunction() const override { return NeedsDateFunction; }
    bool NeedsDateFunction = true;
};

} // namespace

TEST(TDB2DBHelper, QuoteIdentifierQuotesEveryNameThatIsNotAlreadyQuoted)
{
    const struct { const char *name, *expected; } cases[] = {
        {"T1", "\"T1\""},
        {"", "\"\""},
        {"order date", "\"order date\""},
        // A complete quoted identifier is taken as it is.
        {"\"Mixed\"", "\"Mixed\""},
        {"\"a\"\"b\"", "\"a\"\"b\""},
        // Anything else with a double quote gets its quotes doubled: the name cannot end the
        // identifier and add SQL of its own.
        {"a\"b", "\"a\"\"b\""},
        {"x\" or 1=1 --", "\"x\"\" or 1=1 --\""},
        {"\"a\"b\"", "\"\"\"a\"\"b\"\"\""},
        {"\"", "\"\"\"\""},
        {"\"open", "\"\"\"open\""},
    };
    const TDB2DBHelper dialect;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dialect.QuoteIdentifier(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected));
    }
}

TEST(TDB2DBHelper, QualifyNameTrimsAndLeavesOutAnEmptySchema)
{
    const TDB2DBHelper dialect;
    EXPECT_EQ(dialect.QualifyName(QStringLiteral("   "), QStringLiteral("  T1 ")),
              QStringLiteral("\"T1\""));
    EXPECT_EQ(dialect.QualifyName(QStringLiteral(" S "), QStringLiteral("T1")),
              QStringLiteral("\"S\".\"T1\""));
    EXPECT_EQ(dialect.QuoteNameList({QStringLiteral("A"), QStringLiteral("B C")}),
              QStringLiteral("\"A\",\"B C\""));
    EXPECT_EQ(dialect.QuoteNameList({}), QString());
}

// A name read from the catalog is the table's name exactly: one that looks quoted or has edge
// blanks is another table than the name without them, so it is always quoted as it is. Typed
// names keep their rule: trimmed, and taken as they are when already quoted.
TEST(TDB2DBHelper, CatalogNamesAreAlwaysQuotedAndNeverTrimmed)
{
    const struct { const char *schema, *name, *catalog, *typed; } cases[] = {
        {"S", "ORDERS", "\"S\".\"ORDERS\"", "\"S\".\"ORDERS\""},
        {"S", "\"ORDERS\"", "\"S\".\"\"\"ORDERS\"\"\"", "\"S\".\"ORDERS\""},
        {"S", "T ", "\"S\".\"T \"", "\"S\".\"T\""},
        {" S", " T", "\" S\".\" T\"", "\"S\".\"T\""},
        {"", "a\"b", "\"a\"\"b\"", "\"a\"\"b\""},
        {"\"S\"", "T", "\"\"\"S\"\"\".\"T\"", "\"S\".\"T\""},
    };
    const TDB2DBHelper dialect;
    const TPlainDialect plain;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString schema = QString::fromUtf8(c.schema), name = QString::fromUtf8(c.name);
        EXPECT_EQ(dialect.QualifyName(schema, name, nsCatalog), QString::fromUtf8(c.catalog));
        EXPECT_EQ(plain.QualifyName(schema, name, nsCatalog), QString::fromUtf8(c.catalog));
        EXPECT_EQ(dialect.QualifyName(schema, name, nsTyped), QString::fromUtf8(c.typed));
    }
}

TEST(TDB2DBHelper, FixedTextsOfTheDialect)
{
    const TDB2DBHelper db2;
    const TPlainDialect plain;
    EXPECT_EQ(db2.GetFirstRowsSql(QStringLiteral("select * from T"), 10),
              QStringLiteral("select * from T fetch first 10 rows only"));
    EXPECT_EQ(plain.GetFirstRowsSql(QStringLiteral("select * from T"), 10),
              QStringLiteral("select * from T"));
    EXPECT_EQ(db2.GetTestSql(), QStringLiteral("select current time from (values 1) as test"));
    EXPECT_EQ(plain.GetTestSql(), QString());
    EXPECT_EQ(db2.EscapeString(QStringLiteral("O'Brien's")), QStringLiteral("O''Brien''s"));
    EXPECT_EQ(db2.GetParamExpr(QStringLiteral("p_ID_0"), QStringLiteral("INTEGER")),
              QStringLiteral(":p_ID_0"));
    EXPECT_EQ(db2.GetStringToDateFunction(ftDate), QStringLiteral("TIMESTAMP_FORMAT"));
    EXPECT_EQ(db2.GetCommitCount(), 1000);
}

TEST(TDB2DBHelper, UpsertIsOneMergeOfTenLines)
{
    const TDB2DBHelper dialect;
    const QString sql = dialect.GetUpsertSql(
        QStringLiteral("S"), QStringLiteral("T"), {QStringLiteral(":p_ID_0"),
        QStringLiteral("TIMESTAMP_FORMAT(:p_D_0,'YYYY-MM-DD')")},
        {QStringLiteral("ID"), QStringLiteral("D")}, QStringLiteral("ID"), nsTyped);
    EXPECT_EQ(sql, QStringLiteral("MERGE INTO \"S\".\"T\" AS tab\r\n"
                                  "USING (VALUES\r\n"
                                  "\t(:p_ID_0,TIMESTAMP_FORMAT(:p_D_0,'YYYY-MM-DD'))\r\n"
                                  ") AS merge (\"ID\",\"D\")\r\n"
                                  "ON tab.\"ID\" = merge.\"ID\"\r\n"
                                  "WHEN MATCHED THEN\r\n"
                                  "\tUPDATE SET tab.\"ID\"=merge.\"ID\",tab.\"D\"=merge.\"D\"\r\n"
                                  "WHEN NOT MATCHED THEN\r\n"
                                  "\tINSERT (\"ID\",\"D\")\r\n"
                                  "\tVALUES (merge.\"ID\",merge.\"D\")"));

    // A table the catalog names "T", quotes and all, is not the table T.
    const QStringList lines =
        dialect.GetUpsertSql(QString(), QStringLiteral("\"T\""), {QStringLiteral(":p_ID_0")},
                             {QStringLiteral("ID")}, QStringLiteral("ID"), nsCatalog)
            .split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0], QStringLiteral("MERGE INTO \"\"\"T\"\"\" AS tab"));
    EXPECT_EQ(lines[6], QStringLiteral("\tUPDATE SET tab.\"ID\"=merge.\"ID\""));
    EXPECT_EQ(lines[9], QStringLiteral("\tVALUES (merge.\"ID\")"));
}

TEST(TDBHelper, MissingDateFunctionIsReportedWithTheDialectsClass)
{
    TPlainDialect dialect;
    try {
        dialect.GetStringToDateFunction(ftDate);
        FAIL() << "no error";
    } catch (const EDBHelperError &error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("Class: TPlainDialect Should implement GetStringToDateFunction"));
    }
    dialect.NeedsDateFunction = false;
    EXPECT_EQ(dialect.GetStringToDateFunction(ftDate), QString());
}
