// The DB2 dictionary: on the recording fake, a table description from the catalog's rows whose
// column and index names differ only in case or hold "="; on the database rig, the description
// of a table with keys, identities, defaults and indexes, the candidate update keys, the column
// types, the table and view lists, the schemas, and names that hold a quote. The rig's tests
// skip without the rig's environment.
#include "core/db/dialect/UDB2DBDictionary.h"

#include "CliTestSupport.h"
#include "ColumnValues.h"
#include "FakeConnection.h"
#include "Utf8Text.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "data/access/universal/UUniConnection.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// The catalog's rows of table S.T as the recording fake answers them: columns "a", "A" and
// "A=B", and indexes "ix" (unique, on "a"), "IX" (on "A" and "A=B") and "I=1" (unique, on
// "A=B"). Every name is one DB2 holds as a delimited name.
class TDB2DBDictionaryFakeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TDBObjectFactory::KeepDB2Classes();
        FConnection = FakeConnection();
        FDictionary = TDBObjectFactory::CreateDictionary(*FConnection);
        FFake.CatalogResult("SQLColumnsW",
                            "TABLE_CAT:-9,TABLE_SCHEM:-9,TABLE_NAME:-9,COLUMN_NAME:-9,"
                            "DATA_TYPE:5,TYPE_NAME:-9,COLUMN_SIZE:4,BUFFER_LENGTH:4,"
                            "DECIMAL_DIGITS:5,NUM_PREC_RADIX:5,NULLABLE:5,REMARKS:-9,"
                            "COLUMN_DEF:-9,SQL_DATA_TYPE:5,SQL_DATETIME_SUB:5,"
                            "CHAR_OCTET_LENGTH:4,ORDINAL_POSITION:4,IS_NULLABLE:-9",
                            "|S|T|a|4|INTEGER|10|4|0|10|0||7|4||4|1|NO\n"
                            "|S|T|A|3|DECIMAL|10|12|2|10|1||<null>|3||12|2|YES\n"
                            "|S|T|A=B|12|VARCHAR|40|40|<null>|<null>|0||'x'|12||40|3|NO");
        FFake.CatalogResult("SQLStatisticsW",
                            "TABLE_CAT:-9,TABLE_SCHEM:-9,TABLE_NAME:-9,NON_UNIQUE:5,"
                            "INDEX_QUALIFIER:-9,INDEX_NAME:-9,TYPE:5,ORDINAL_POSITION:5,"
                            "COLUMN_NAME:-9,ASC_OR_DESC:1,CARDINALITY:4,PAGES:4,"
                            "FILTER_CONDITION:-9",
                            "|S|T|<null>|<null>|<null>|0|<null>|<null>|<null>|3|1|\n"
                            "|S|T|0|S|ix|3|1|a|A|3|1|\n"
                            "|S|T|1|S|IX|3|1|A|A|3|1|\n"
                            "|S|T|1|S|IX|3|2|A=B|A|3|1|\n"
                            "|S|T|0|S|I=1|3|1|A=B|A|3|1|");
        FFake.TypedResult("SELECT COLNAME, KEYSEQ, GENERATED FROM syscat.COLUMNS WHERE \n"
                          "tabschema='S' and \ntabname='T' ORDER BY COLNO",
                          "COLNAME:12:128,KEYSEQ:5:5,GENERATED:1:1", "a|1|D\nA|<null>| \nA=B|0|");
    }

    TFakeCli FFake;
    std::unique_ptr<TUniConnection> FConnection;
    std::unique_ptr<TDBDictionary> FDictionary;
};

} // namespace

// Each column keeps its own type, flags and default, and each index its own kind and columns,
// whatever the names hold; a look-up by the exact name finds them.
TEST_F(TDB2DBDictionaryFakeTest, EveryColumnAndIndexKeepsItsOwnLines)
{
    const auto info = FDictionary->GetTableInfo(Q("S"), Q("T"));
    EXPECT_EQ(info->Columns.ToQStringList(), (QStringList{Q("a"), Q("A"), Q("A=B")}));
    const struct
    {
        const char *list;
        const TColumnValueList &lines;
        QStringList expected;
    } cases[] = {
        {"types", info->ColumnTypes, {Q("a=integer"), Q("A=decimal(10,2)"), Q("A=B=varchar(40)")}},
        {"not nulls", info->NotNulls, {Q("a=-1"), Q("A=0"), Q("A=B=-1")}},
        {"defaults", info->Defaults, {Q("a=7"), Q("A="), Q("A=B='x'")}},
        {"keys", info->Keys, {Q("a=-1"), Q("A=0"), Q("A=B=0")}},
        {"identities", info->Identities, {Q("a=-1"), Q("A=0"), Q("A=B=0")}},
        {"index kinds", info->IndexKinds, {Q("ix=UNIQUE"), Q("IX=NON_UNIQUE"), Q("I=1=UNIQUE")}},
        {"index columns", info->IndexColumns, {Q("ix=a"), Q("IX=A,A=B"), Q("I=1=A=B")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(DisplayLines(c.lines), c.expected);
    }
    EXPECT_EQ(info->ColumnTypes.Values(Q("A")), Q("decimal(10,2)"));
    EXPECT_EQ(info->ColumnTypes.Values(Q("A=B")), Q("varchar(40)"));
    EXPECT_EQ(info->Defaults.Values(Q("A")), QString()); // not the default of "a"
    EXPECT_EQ(info->IndexColumns.Values(Q("IX")), Q("A,A=B"));

    // The column types of an import: each column's own.
    EXPECT_EQ(DisplayLines(FDictionary->GetDBFieldTypes(Q("S"), Q("T"), nsCatalog)),
              (QStringList{Q("a=integer"), Q("A=decimal(10,2)"), Q("A=B=varchar(40)")}));
    // Each unique index of one column offers that column, the one of "A=B" too.
    EXPECT_EQ(FDictionary->GetKeyColumns(Q("S"), Q("T")), (QStringList{Q("a"), Q("A=B")}));
}

namespace {

class TDB2DBDictionaryRigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TRigLogon logon;
        if (!RigLogon(logon))
            GTEST_SKIP() << "the database rig is not running (tests/rig/postgres.sh)";
        TDBObjectFactory::KeepDB2Classes();
        FConnection = TDBObjectFactory::CreateConnection(Q("DB2"));
        SetRigLogon(*FConnection, logon);
        FConnection->Connect();
        FDictionary = TDBObjectFactory::CreateDictionary(*FConnection);
        FSuffix = QString::number(QCoreApplication::applicationPid());
        Run(Q("CREATE TABLE dict_t_%1 (id INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
              "code VARCHAR(40) NOT NULL DEFAULT 'new', amount DECIMAL(10,2), "
              "a INTEGER, b INTEGER, seq INTEGER GENERATED ALWAYS AS IDENTITY)"));
        Run(Q("CREATE UNIQUE INDEX dict_code_%1 ON dict_t_%1 (code)"));
        Run(Q("CREATE UNIQUE INDEX dict_ab_%1 ON dict_t_%1 (a, b)"));
        Run(Q("CREATE INDEX dict_amount_%1 ON dict_t_%1 (amount)"));
        Run(Q("CREATE VIEW dict_v_%1 AS SELECT id FROM dict_t_%1"));
    }

    void TearDown() override
    {
        if (!FConnection)
            return;
        Run(Q("DROP VIEW IF EXISTS dict_v_%1"));
        Run(Q("DROP TABLE IF EXISTS dict_t_%1"));
        Run(Q("DROP TABLE IF EXISTS \"dict_o'hara_%1\""));
        Run(Q("DROP TABLE IF EXISTS \"DICT_Q_%1\""));
        for (const char *table : ExactTables)
            Run(Q("DROP TABLE IF EXISTS %1").arg(Q(table)));
        Run(Q("DROP SCHEMA IF EXISTS \" DICT_S_%1 \" CASCADE"));
    }

    // Tables as created, whose names only the catalog's exact name tells from the plain DICT_E_:
    // edge blanks, lower case, double quotes as part of the name; %1 is the test's suffix.
    static constexpr const char *ExactTables[] = {
        "\" DICT_E_%1\"", "\"DICT_E_%1 \"", "\"dict_e_%1\"", "\"\"\"DICT_E_%1\"\"\"",
        "DICT_E_%1"};

    // The statement with the test's suffix for %1.
    void Run(const QString &text) { Exec(text.arg(FSuffix)); }
    void Exec(const QString &text) { FConnection->GetIConnection()->ExecuteSQL(text); }
    QString Table() const { return Q("DICT_T_") + FSuffix; }
    QString Schema() const { return FDictionary->GetCurrentSchema(); }

    std::unique_ptr<TUniConnection> FConnection;
    std::unique_ptr<TDBDictionary> FDictionary;
    QString FSuffix;
};

} // namespace

TEST_F(TDB2DBDictionaryRigTest, TableInfoDescribesColumnsKeysIdentitiesAndIndexes)
{
    const auto info = FDictionary->GetTableInfo(Schema(), Table());
    EXPECT_EQ(info->Columns.ToQStringList(),
              (QStringList{Q("ID"), Q("CODE"), Q("AMOUNT"), Q("A"), Q("B"), Q("SEQ")}));
    // The rig's catalog names PostgreSQL's types: int4 where DB2 says integer.
    EXPECT_EQ(info->ColumnTypes.Values(Q("CODE")), Q("varchar(40)"));
    EXPECT_EQ(info->ColumnTypes.Values(Q("AMOUNT")), Q("numeric(10,2)"));
    EXPECT_EQ(info->NotNulls.Values(Q("CODE")), Q("-1"));
    EXPECT_EQ(info->NotNulls.Values(Q("AMOUNT")), Q("0"));
    EXPECT_TRUE(info->Defaults.Values(Q("CODE")).contains(Q("new")));
    EXPECT_EQ(info->Keys.Values(Q("ID")), Q("-1"));
    EXPECT_EQ(info->Keys.Values(Q("CODE")), Q("0"));
    // Only a column generated by default is an identity; one generated always is not.
    EXPECT_EQ(info->Identities.Values(Q("ID")), Q("-1"));
    EXPECT_EQ(info->Identities.Values(Q("SEQ")), Q("0"));
    EXPECT_EQ(info->Identities.Values(Q("CODE")), Q("0"));
    EXPECT_EQ(info->IndexKinds.Values(Q("DICT_CODE_") + FSuffix), Q("UNIQUE"));
    EXPECT_EQ(info->IndexKinds.Values(Q("DICT_AMOUNT_") + FSuffix), Q("NON_UNIQUE"));
    EXPECT_EQ(info->IndexColumns.Values(Q("DICT_AB_") + FSuffix), Q("A,B"));

    const QStringList keys = FDictionary->GetKeyColumns(Schema(), Table());
    EXPECT_TRUE(keys.contains(Q("CODE")));
    EXPECT_TRUE(keys.contains(Q("ID")));
    EXPECT_FALSE(keys.contains(Q("A")));
    EXPECT_FALSE(keys.contains(Q("B")));
}

TEST_F(TDB2DBDictionaryRigTest, ColumnTypesNamesTablesViewsAndSchemas)
{
    const TStringList types = FDictionary->GetDBFieldTypes(Schema(), Table());
    EXPECT_EQ(types.Count(), 6);
    EXPECT_EQ(types.Values(Q("CODE")), Q("varchar(40)"));
    EXPECT_EQ(types.Values(Q("AMOUNT")), Q("numeric(10,2)"));

    // Statements quote the names, which on the rig find only a table created in upper case.
    Run(Q("CREATE TABLE \"DICT_Q_%1\" (\"ID\" INTEGER, \"NAME\" VARCHAR(10))"));
    EXPECT_EQ(FDictionary->GetFieldNames(QString(), Q("DICT_Q_") + FSuffix),
              (QStringList{Q("ID"), Q("NAME")}));
    EXPECT_TRUE(FDictionary->GetFieldNames(QString(), Q("NO_SUCH_TABLE")).isEmpty());

    const QStringList tables = FDictionary->GetTables(Schema());
    EXPECT_TRUE(tables.contains(Table()));
    EXPECT_FALSE(tables.contains(Q("DICT_V_") + FSuffix));
    EXPECT_TRUE(FDictionary->GetViews(Schema()).contains(Q("DICT_V_") + FSuffix));

    EXPECT_EQ(FDictionary->GetCurrentSchema(), Schema());
    EXPECT_TRUE(FDictionary->GetSchemas().contains(Schema()));
    // The tree's names are the catalog's: quoted as they are.
    EXPECT_EQ(FDictionary->GetDropTableSql(Q(" S "), Q("\"T\"")),
              Q("drop table \" S \".\"\"\"T\"\"\""));
    EXPECT_EQ(FDictionary->GetSelectCountSql(Q("S"), Q("T "), nsCatalog),
              Q("select count(1) from \"S\".\"T \""));
    EXPECT_EQ(FDictionary->GetSelectAllSql(Q(" S "), Q(" T "), nsTyped),
              Q("select * from \"S\".\"T\""));
}

TEST_F(TDB2DBDictionaryRigTest, NamesWithAQuoteReachTheCatalogWhole)
{
    Run(Q("CREATE TABLE \"DICT_O'HARA_%1\" (k INTEGER PRIMARY KEY)"));
    const auto info = FDictionary->GetTableInfo(Schema(), Q("DICT_O'HARA_") + FSuffix);
    EXPECT_EQ(info->Columns.ToQStringList(), QStringList{Q("K")});
    EXPECT_EQ(info->Keys.Values(Q("K")), Q("-1"));
}

// Names read from the catalog are answered and asked about exactly: a table or schema whose name
// has edge blanks, lower case or double quotes is another than the plain one beside it, and its
// columns, keys and description are its own.
TEST_F(TDB2DBDictionaryRigTest, CatalogNamesAreKeptExactly)
{
    // The catalog's names of ExactTables, in their order.
    const char *const names[] = {" DICT_E_%1", "DICT_E_%1 ", "dict_e_%1", "\"DICT_E_%1\"",
                                 "DICT_E_%1"};
    for (int i = 0; i < int(std::size(ExactTables)); ++i) {
        // Each table's columns are named after it: K<i> carries a unique index of its own.
        const QString table = Q(ExactTables[i]).arg(FSuffix), n = QString::number(i);
        Exec(Q("CREATE TABLE %1 (K%2 INTEGER NOT NULL, V%2 VARCHAR(10))").arg(table, n));
        Exec(Q("CREATE UNIQUE INDEX DICT_EK%1_%2 ON %3 (K%1)").arg(n, FSuffix, table));
    }
    const QStringList tables = FDictionary->GetTables(Schema());
    for (int i = 0; i < int(std::size(names)); ++i) {
        const QString name = Q(names[i]).arg(FSuffix), n = QString::number(i);
        SCOPED_TRACE(name.toStdString());
        const QStringList columns{u'K' + n, u'V' + n};
        EXPECT_TRUE(tables.contains(name));
        EXPECT_EQ(FDictionary->GetFieldNames(Schema(), name), columns);
        EXPECT_EQ(FDictionary->GetKeyColumns(Schema(), name), QStringList{u'K' + n});
        const auto info = FDictionary->GetTableInfo(Schema(), name);
        EXPECT_EQ(info->Columns.ToQStringList(), columns);
        EXPECT_EQ(info->IndexColumns.Values(Q("DICT_EK%1_%2").arg(n, FSuffix)), u'K' + n);
    }

    // A schema with edge blanks: listed, its tables found, and current, as it is.
    const QString schema = Q(" DICT_S_%1 ").arg(FSuffix), current = Schema();
    Run(Q("CREATE SCHEMA \" DICT_S_%1 \""));
    Run(Q("CREATE TABLE \" DICT_S_%1 \".IN_S (A INTEGER)"));
    EXPECT_TRUE(FDictionary->GetSchemas().contains(schema));
    EXPECT_EQ(FDictionary->GetTables(schema), QStringList{Q("IN_S")});
    Run(Q("SET SCHEMA \" DICT_S_%1 \""));
    EXPECT_EQ(FDictionary->GetCurrentSchema(), schema);
    Exec(Q("SET SCHEMA \"%1\"").arg(current));
}
