// Native column types of one database kind as those of another, and a whole table description
// converted between kinds.
#include "core/db/dialect/UDB2DBDictionary.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "ui/workbench/tables/data/UDBFieldTypeMap.h"
#include "ui/workbench/tables/data/UTableInfoMapper.h"

#include "ColumnValues.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {


// Covers the translation of column types between database kinds and, built on it, the conversion
// of a table description with its defaults, keys and indexes. A type map is told its source and
// target kind first and keeps both until they are changed. The mapper either reads a table from a
// source dictionary and converts it, or converts a description it is handed in place. A stub
// dictionary answers in place of a real catalog, so no database is needed.
class DBFieldTypeMapTest : public ::testing::Test
{
protected:
    void SetUp() override { TDBObjectFactory::KeepDB2Classes(); }
    TDBFieldTypeMap Map;
};

// Precision, scale and length decide the result along with the name. From SQL Server to DB2,
// decimal(18,0) has no fraction and 18 digits fit a bigint, while decimal(10,2) stays a decimal.
// varchar(50) keeps its length, but varchar(5000) turns into a clob.
TEST_F(DBFieldTypeMapTest, ConvertsThroughTheGenericTypes)
{
    // Sizes that cannot be used are dropped or replaced: numeric(,) becomes a bare decimal, and
    // the lengths "0" and "abc" become 255. The source kind matters too: varchar(3000) goes to
    // Oracle as nclob from MySQL but as clob from DB2.
    const struct { const char *source, *target, *type, *expected; } cases[] = {
        {"SQL Server", "DB2", "varchar(50)", "varchar(50)"},
        {"SQL Server", "DB2", "decimal(18,0)", "bigint"},
        {"SQL Server", "DB2", "decimal(10,2)", "decimal(10,2)"},
        {"SQL Server", "DB2", "nvarchar(MAX)", "dbclob"},
        {"SQL Server", "DB2", "varchar(5000)", "clob"},
        {"SQL Server", "DB2", "geometry", "varchar(255)"}, // unknown: "other"
        {"SQL Server", "DB2", "nvarchar", "vargraphic"}, // only character types get a length
        {"PostgreSQL", "DB2", "numeric(,)", "decimal"},
        {"PostgreSQL", "DB2", "character varying(0)", "vargraphic(255)"},
        {"Oracle", "DB2", "number(10,0)", "bigint"},
        {"Oracle", "DB2", "number(,)", "bigint"},
        {"Oracle", "DB2", "number(10,2)", "decimal(10,2)"},
        {"Oracle", "DB2", "timestamp(6)", "timestamp"},
        {"SQLite", "DB2", "varchar(300)", "clob"},
        {"SQLite", "DB2", "varchar(20)", "varchar(20)"}, // the target's "other" with the size
        {"DB2", "SQL Server", "vargraphic(300)", "nvarchar(300)"},
        {"DB2", "SQL Server", "clob", "varchar(MAX)"},
        {"DB2", "SQL Server", "varchar(5000)", "varchar(MAX)"},
        {"MySQL", "PostgreSQL", "enum('a','b')", "varchar(255)"},
        {"SQL Server", "PostgreSQL", "image", "bytea"},
        {"MySQL", "Oracle", "varchar(3000)", "nclob"},
        {"DB2", "Oracle", "varchar(3000)", "clob"},
        {"DB2", "access", "varchar(300)", "longchar"},
        {"DB2", "access", "decimal(10,2)", "numeric"},
        {"DB2", "MySQL", "varchar(30000)", "text"},
        {"DB2", "MySQL", "varchar(abc)", "varchar(255)"},
    };
    // One map serves all cases, so both kinds are set each time, and no case depends on the one
    // before it.
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 -> %3").arg(c.source, c.type, c.target).toStdString());
        Map.SetSourceDB(QString::fromLatin1(c.source));
        Map.SetTargetDB(QString::fromLatin1(c.target));
        EXPECT_EQ(Map.ConvertType(QString::fromLatin1(c.type)), QString::fromLatin1(c.expected));
    }
}

TEST_F(DBFieldTypeMapTest, NothingWithoutBothKindsAndAnUnknownKindKeepsTheLastOne)
{
    // A missing kind gives an empty type, not the input unchanged, so a caller cannot take an
    // unconverted type for a converted one.
    EXPECT_EQ(Map.ConvertType("integer"), "");
    Map.SetSourceDB("DB2");
    EXPECT_EQ(Map.ConvertType("integer"), "");
    Map.SetTargetDB("SQL Server");
    Map.SetTargetDB("Informix"); // no list: still SQL Server's types
    EXPECT_EQ(Map.ConvertType("integer"), "int");
}

TEST_F(DBFieldTypeMapTest, SameKindsOnlyAdjustTheTypesTheTargetWouldRefuse)
{
    // Equal kinds skip the generic types, which would lose detail: varchar(5000) stays as it is
    // within DB2 but becomes a clob when it comes from SQL Server. In the same way Oracle's
    // number(,) only loses its empty brackets here, where DB2 would get a bigint.
    const struct { const char *kind; QStringList types, expected; } cases[] = {
        {"MySQL", {"a=enum('x')", "b=int"}, {"a=varchar('x')", "b=int"}},
        {"Oracle", {"a=number(,)", "b=number(5)"}, {"a=number", "b=number(5)"}},
        {"PostgreSQL",
         {"a=numeric(,)", "b=character varying()", "c=character", "d=text"},
         {"a=numeric", "b=character varying(255)", "c=character(255)", "d=text"}},
        {"DB2", {"a=varchar(5000)", "b=blob"}, {"a=varchar(5000)", "b=blob"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        Map.SetSourceDB(QString::fromLatin1(c.kind));
        Map.SetTargetDB(QString::fromLatin1(c.kind));
        EXPECT_EQ(test::DisplayLines(Map.ConvertTypes(test::ColumnValues(c.types))), c.expected);
    }
    Map.SetSourceDB("SQL Server");
    Map.SetTargetDB("DB2");
    EXPECT_EQ(test::DisplayLines(Map.ConvertTypes(test::ColumnValues({"ID=int", "NOTE=ntext"}))),
              QStringList({"ID=integer", "NOTE=dbclob"}));
    // Names that hold "=" or differ only in case keep a line each.
    TColumnValueList types;
    for (const char *name : {"a", "A", "A=B"})
        types.SetExactValue(name, "int");
    // Replaces the type of "A" alone. "a" keeps int, and the line stays in its place, so the order
    // of the result is that of the first entries.
    types.SetExactValue("A", "ntext");
    EXPECT_EQ(test::DisplayLines(Map.ConvertTypes(types)),
              QStringList({"a=integer", "A=dbclob", "A=B=integer"}));
}

TEST_F(DBFieldTypeMapTest, SqlServerMajorVersionFromTheServerText)
{
    // The major version is the number before the first dot, read past a leading zero or a second
    // space: "08.00.2039" gives 8 and "10.50.1600" gives 10. Text without a version counts as 12.
    const struct { const char *text; int version; } cases[] = {
        {"Microsoft SQL Server 08.00.2039", 8},
        {"Microsoft SQL Server  12.0.2000.8", 12},
        {"Microsoft SQL Server 10.50.1600", 10},
        {"", 12},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TDBFieldTypeMap::SqlServerMajorVersion(QString::fromLatin1(c.text)), c.version)
            << c.text;
    EXPECT_EQ(Map.SqlServerMajorVersion(), 12); // no target side
}

// A source dictionary that answers one description.
class TStubDictionary : public TDB2DBDictionary
{
public:
    // Remembers which table was asked for and returns a new description that the caller owns. The
    // types and the "(N'none')" default are in SQL Server's form, so a test can see that they were
    // converted.
    std::unique_ptr<TTableInfo> GetTableInfo(const QString &schema, const QString &table) override
    {
        Asked = schema + u'.' + table;
        auto info = std::make_unique<TTableInfo>();
        info->Schema = schema;
        info->TableName = table;
        info->Columns.AddStrings(QStringList{"ID", "NAME"});
        info->ColumnTypes = test::ColumnValues({"ID=int", "NAME=nvarchar(40)"});
        info->Defaults = test::ColumnValues({"ID=", "NAME=(N'none')"});
        return info;
    }
    QString Asked;
};

TEST(TableInfoMapperTest, SimplifiesCatalogDefaults)
{
    // The value is peeled from the outside in: brackets, also nested as in ((0)), then the N
    // prefix and the quotes, with a doubled quote inside becoming a single one. A cast after "::"
    // is dropped. A nextval call gives nothing, since the sequence belongs to the source database.
    const struct { const char *value, *expected; } cases[] = {
        {"('N/A')", "N/A"},
        {"((0))", "0"},
        {"(N'x')", "x"},
        {"nextval('orders_id_seq'::regclass)", ""},
        {"'a'::character varying", "a"},
        {"'it''s'", "it's"},
        {"plain", "plain"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TTableInfoMapper::SimplifyDefaultValue(QString::fromLatin1(c.value)),
                  QString::fromLatin1(c.expected))
            << c.value;
}

TEST(TableInfoMapperTest, MapReadsTheSourceTableUnderTheTargetName)
{
    TDBObjectFactory::KeepDB2Classes();
    TStubDictionary source;
    TTableInfoMapper mapper(source);
    // The arguments are easy to mix up: source kind, source schema, target table, target schema,
    // target kind and last the source table. The checks below tell the two names apart, as
    // "Customer" is read and "CUSTOMERS" is written.
    const std::unique_ptr<TTableInfo> info =
        mapper.Map("SQL Server", "dbo", "CUSTOMERS", "SALES", "DB2", "Customer");
    EXPECT_EQ(source.Asked, "dbo.Customer");
    EXPECT_EQ(info->Schema, "SALES");
    EXPECT_EQ(info->TableName, "CUSTOMERS");
    EXPECT_EQ(test::DisplayLines(info->ColumnTypes),
              QStringList({"ID=integer", "NAME=vargraphic(40)"}));
    EXPECT_EQ(info->Defaults.Values("NAME"), "none");
}

struct TColumn
{
    // Plain texts in the form a dictionary gives them. The flags key and identity are "-1" or
    // "true" when set and "0" when not.
    const char *name, *type, *defaultValue, *key, *identity;
};

// As the dictionary describes a table: every column has a line of its own in every list.
TTableInfo Describe(std::initializer_list<TColumn> columns)
{
    TTableInfo info;
    for (const TColumn &c : columns) {
        const QString name = QString::fromLatin1(c.name);
        info.Columns.Add(name);
        info.ColumnTypes.SetExactValue(name, QLatin1String(c.type));
        info.Defaults.SetExactValue(name, QLatin1String(c.defaultValue));
        info.Keys.SetExactValue(name, QLatin1String(c.key));
        info.Identities.SetExactValue(name, QLatin1String(c.identity));
    }
    return info;
}

// Defaults are rewritten to suit the new type. MySQL's b'1' becomes 1 for a smallint, and SQLite's
// 't' and false become 1 and 0. NULL becomes 0 for the int column but nothing for the varchar one.
TEST(TableInfoMapperTest, ConvertsDefaultsTypesAndKeysBetweenKinds)
{
    TDBObjectFactory::KeepDB2Classes();
    // Some defaults are dropped on purpose: those of the longtext and timestamp columns for MySQL,
    // and the 7 on the key column for SQL Server. decimal(38,2) becomes double for DB2, whose
    // decimals end at 31 digits, yet decimal(40,2) stays between equal kinds, where types are not
    // touched.
    const struct
    {
        const char *source, *target;
        TTableInfo info;
        // The lines expected after the conversion, in column order. An identity column must come
        // out as a key even if it was none: a key of "0" with an identity of "-1" gives "-1". A
        // key that was already set keeps its spelling, as "true" does.
        QStringList types, defaults, keys;
    } cases[] = {
        {"MySQL", "DB2",
         Describe({{"FLAG", "bit", "b'1'", "0", "0"}, {"QTY", "int", "\"5\"", "0", "0"}}),
         {"FLAG=smallint", "QTY=integer"}, {"FLAG=1", "QTY=5"}, {"FLAG=0", "QTY=0"}},
        {"PostgreSQL", "DB2", Describe({{"ID", "integer", "nextval('s_seq'::regclass)", "-1", "-1"}}),
         {"ID=integer"}, {"ID="}, {"ID=-1"}},
        {"SQLite", "DB2",
         Describe({{"A", "boolean", "'t'", "0", "0"}, {"B", "boolean", "false", "0", "0"}}),
         {"A=smallint", "B=smallint"}, {"A=1", "B=0"}, {"A=0", "B=0"}},
        {"SQL Server", "DB2",
         Describe({{"BIG", "decimal(38,2)", "", "0", "0"}, {"N", "int", "NULL", "0", "0"},
                   {"S", "varchar(9)", "null", "0", "0"}}),
         {"BIG=double", "N=integer", "S=varchar(9)"}, {"BIG=", "N=0", "S="},
         {"BIG=0", "N=0", "S=0"}},
        {"SQL Server", "PostgreSQL", Describe({{"ID", "numeric(18,0)", "", "0", "-1"}}),
         {"ID=bigint"}, {"ID="}, {"ID=-1"}},
        {"DB2", "MySQL",
         Describe({{"NOTE", "clob", "x", "0", "0"}, {"T1", "timestamp", "CURRENT TIMESTAMP", "0", "0"},
                   {"T2", "timestamp", "CURRENT TIMESTAMP", "0", "0"}}),
         {"NOTE=longtext", "T1=timestamp", "T2=timestamp"}, {"NOTE=", "T1=", "T2="},
         {"NOTE=0", "T1=0", "T2=0"}},
        {"DB2", "SQL Server", Describe({{"ID", "integer", "7", "true", "0"}}), {"ID=int"},
         {"ID="}, {"ID=true"}},
        // Names that differ only in case or hold "=": each column's own lines change.
        {"SQL Server", "DB2",
         Describe({{"a", "decimal(38,2)", "('x')", "0", "0"}, {"A", "int", "", "0", "-1"},
                   {"A=B", "int", "((1))", "0", "0"}}),
         {"a=double", "A=integer", "A=B=integer"}, {"a=x", "A=", "A=B=1"},
         {"a=0", "A=-1", "A=B=0"}},
        // Same kinds: only the defaults are simplified.
        {"DB2", "DB2", Describe({{"D", "decimal(40,2)", "'x'", "0", "0"}}), {"D=decimal(40,2)"},
         {"D=x"}, {"D=0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 -> %2").arg(c.source, c.target).toStdString());
        TStubDictionary source;
        TTableInfoMapper mapper(source);
        // Convert changes its argument, and the cases are const, so each description is copied
        // into a fresh one. The results come from this copy and not from the stub's table, which
        // is only there because the mapper needs a dictionary.
        TTableInfo info;
        info.Columns = c.info.Columns;
        info.ColumnTypes = c.info.ColumnTypes;
        info.Defaults = c.info.Defaults;
        info.Keys = c.info.Keys;
        info.Identities = c.info.Identities;
        mapper.Convert(info, QString::fromLatin1(c.source), QString::fromLatin1(c.target));
        EXPECT_EQ(test::DisplayLines(info.ColumnTypes), c.types);
        EXPECT_EQ(test::DisplayLines(info.Defaults), c.defaults);
        EXPECT_EQ(test::DisplayLines(info.Keys), c.keys);
    }
}

TEST(TableInfoMapperTest, DropsTheIndexesATargetCannotBuild)
{
    TDBObjectFactory::KeepDB2Classes();
    TStubDictionary source;
    TTableInfoMapper mapper(source);
    // ID is an identity but no key, and CODE is a key with a type too long to index in the target.
    // NOTE is unlimited text, and NAME is short enough to keep its index.
    TTableInfo info = Describe({{"ID", "int", "", "0", "-1"}, {"CODE", "varchar(2000)", "", "-1", "0"},
                                {"NOTE", "text", "", "0", "0"}, {"NAME", "varchar(20)", "", "0", "0"}});
    info.IndexColumns = test::ColumnValues(
        {"IX_CODE=CODE", "IX_NOTE=NOTE", "IX_NAME=NAME", "IX_BOTH=ID,NAME"});
    info.IndexKinds = test::ColumnValues(
        {"IX_CODE=UNIQUE", "IX_NOTE=NON_UNIQUE", "IX_NAME=UNIQUE", "IX_BOTH=NON_UNIQUE"});
    // An index goes if its column cannot be indexed in DB2, so IX_CODE and IX_NOTE are dropped.
    // IX_BOTH stays because both of its columns are small enough.
    mapper.Convert(info, "SQL Server", "DB2");
    EXPECT_EQ(test::DisplayLines(info.IndexColumns),
              QStringList({"IX_NAME=NAME", "IX_BOTH=ID,NAME"}));
    // The kinds must lose the same lines as the columns, or a kind would be left for an index that
    // is gone. The keys checked next tell how each value came about: "false" was written for the
    // columns of dropped indexes, and NAME's "0" was left alone.
    EXPECT_EQ(test::DisplayLines(info.IndexKinds),
              QStringList({"IX_NAME=UNIQUE", "IX_BOTH=NON_UNIQUE"}));
    // The dropped index's column is no key any more; the identity column becomes one.
    EXPECT_EQ(test::DisplayLines(info.Keys),
              QStringList({"ID=-1", "CODE=false", "NOTE=false", "NAME=0"}));
}

} // namespace
} // namespace tolvane
