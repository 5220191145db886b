/*
 * Tests a database table as the source of a conversion: which schema it takes, how its settings
 * survive an ini file, how it names itself and which SELECT its reader gets. Fake classes replace
 * the database, so the catalog, the column types and the reader answer with fixed values and no
 * row is ever read. The fixture hands its source factory and convert factory to the options under
 * test. A test then sets or loads schema, table and columns, calls Refresh or PrepareConvert where
 * a statement is needed, and checks the SQL text left in the reader.
 */
#include "core/db/sql/UTableSourceOptions.h"

#include "core/db/dialect/UDBDictionary.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/sql/UDBReader.h"
#include "core/db/sql/UDBTableStruct.h"
#include "platform/UFileIO.h"
#include "platform/UIniFile.h"

#include <QStringPrinter.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Runs as the argument of the base constructor call, so KeepDB2Classes is done before
// TDBObjectFactory receives the kind.
QString KnownDB2Kind()
{
    TDBObjectFactory::KeepDB2Classes();
    return QStringLiteral("DB2");
}

// The source database's catalog: two tables and a view in every schema.
class TFakeDictionary : public TDBDictionary
{
public:
    QString GetConnectionName() const override { return QString(); }
    QStringList GetSchemas() override { return {}; }
    QString GetCurrentSchema() override { return QStringLiteral("DB2INST1"); }
    QStringList GetTables(const QString &schema) override
    {
        // The schema asked for becomes part of each name, so an expected list such as SALES.PEOPLE
        // also proves which schema was passed in.
        return {schema + QStringLiteral(".PEOPLE"), schema + QStringLiteral(".ORDERS")};
    }
    QStringList GetViews(const QString &schema) override
    {
        return {schema + QStringLiteral(".V_PEOPLE")};
    }
};

// The source database of kind DB2 whose table PEOPLE has the columns ID, NAME and BORN.
class TFakeSourceFactory : public TDBObjectFactory
{
public:
    TFakeSourceFactory() : TDBObjectFactory(KnownDB2Kind()) {}
    // Const, yet it hands out a changeable dictionary, which is why FDictionary is mutable. Tests
    // use this to set SelectedSchema.
    TDBDictionary &GetDictionary() const override { return FDictionary; }
    QString GetConnectionName() const override { return QStringLiteral("src@HOST:50000:SAMPLE"); }
    // Ignores schema and table: every table, ORDERS included, has these three columns.
    TColumnValueList GetDBFieldTypes(const QString &, const QString &, TNameSource) override
    {
        TColumnValueList types;
        types.SetValue(QStringLiteral("ID"), QStringLiteral("INTEGER"));
        types.SetValue(QStringLiteral("NAME"), QStringLiteral("VARCHAR(20)"));
        types.SetValue(QStringLiteral("BORN"), QStringLiteral("DATE"));
        return types;
    }
    // Joins the names as given and adds no quotes. The quotes in the statements expected below
    // have to come from outside this method.
    QString GetSelectAllSql(const QString &schema, const QString &table, TNameSource) const override
    {
        return QStringLiteral("select * from ") + schema + u'.' + table;
    }
    // The order here matches the column indexes the tests select by: ID is 0, NAME is 1, BORN is
    // 2.
    std::vector<TResultField> FetchFieldNamesAndTypes(const QString &) override
    {
        return {{QStringLiteral("ID"), ftInteger},
                {QStringLiteral("NAME"), ftString},
                {QStringLiteral("BORN"), ftDate}};
    }
private:
    mutable TFakeDictionary FDictionary;
};

// A reader that reports the columns of PEOPLE and no rows.
class TFakeDBReader : public TDBReader
{
public:
    void SetFetchRows(int rowCount) override { FFetchRows = rowCount; }
    int GetFetchRows() const override { return FFetchRows; }
    // Has to run before GetFieldName, which indexes the list filled here.
    void Open() override { FFieldNames = {"ID", "NAME", "BORN"}; }
    void Close() override {}
    void GotoIndex(int) override {}
    // A loop over the rows ends before its first pass, so Next and GetValue need no data behind
    // them.
    bool HasNext() override { return false; }
    void Next() override {}
    QString GetFieldName(int column) override { return FFieldNames.at(column); }
    QString GetValue(int) override { return QString(); }

private:
    int FFetchRows = 0;
};

class TFakeConvertFactory : public TDBConvertObjectFactory
{
public:
    std::unique_ptr<TDBReader> CreateReader() override { return std::make_unique<TFakeDBReader>(); }
};

class TTableSourceOptionsTest : public testing::Test
{
protected:
    // Each call builds new options on the same two factories, so a schema selected in the
    // dictionary is there for the next source made.
    std::unique_ptr<TTableSourceOptions> NewSource()
    {
        return TSourceOptions::Create<TTableSourceOptions>(FSource, FConvert);
    }
    // Replaces the whole file with one section. The keys must bring their own line ends: "Load"
    // with "Schema=S2\nTable=T2\n" gives the three lines [Load], Schema=S2 and Table=T2.
    void WriteSession(const char *section, const char *keys)
    {
        WriteFileAtomic(Path(), QByteArray("[") + section + "]\n" + keys);
    }
    QString Path() const { return FDir.filePath(QStringLiteral("s.ini")); }

    // GoogleTest builds a new fixture for each test, so neither s.ini nor a selected schema
    // reaches the next test.
    QTemporaryDir FDir;
    TFakeSourceFactory FSource;
    TFakeConvertFactory FConvert;
};

} // namespace

TEST_F(TTableSourceOptionsTest, SchemaIsTheSelectedOneElseTheCurrentOne)
{
    const auto current = NewSource();
    EXPECT_EQ(current->GetSchemaName(), QStringLiteral("DB2INST1"));
    // V_PEOPLE is absent because views are off until ShowViews is set.
    EXPECT_EQ(current->SchemaOptions().SchemaTables(),
              (QStringList{"DB2INST1.PEOPLE", "DB2INST1.ORDERS"}));
    // The schema chosen in the object tree comes first.
    FSource.GetDictionary().SelectedSchema = QStringLiteral("SALES");
    // The dictionary still answers DB2INST1 as its current schema, so SALES can only come from the
    // selection.
    const auto selected = NewSource();
    EXPECT_EQ(selected->GetSchemaName(), QStringLiteral("SALES"));
    EXPECT_EQ(selected->TableOptions().Schema, QStringLiteral("SALES"));
    EXPECT_EQ(selected->GetDBTypeName(), QStringLiteral("DB2"));
}

TEST_F(TTableSourceOptionsTest, SavedOptionsReadBackEqual)
{
    auto source = NewSource();
    source->SchemaOptions().SourceSchema = QStringLiteral("SALES");
    source->SchemaOptions().ShowViews = true;
    source->SetTableName(QStringLiteral("PEOPLE"));
    source->AddSelectedColumn(2, QStringLiteral("BORN"));
    {
        // The braces end the writer's life before the same path is opened for reading below.
        TIniFile ini(Path());
        source->SaveToFile(ini, QStringLiteral("Load"));
    }
    auto back = NewSource();
    back->LoadFromFile(TMyIniFile(Path()), QStringLiteral("Load"));
    EXPECT_TRUE(back->SameAs(*source));
    // The schema and ShowViews were set through SchemaOptions; the table options must show the
    // same values after the load.
    EXPECT_EQ(back->TableOptions().Schema, QStringLiteral("SALES"));
    EXPECT_TRUE(back->TableOptions().ShowViews);
    // The views follow the tables once they are shown.
    EXPECT_EQ(back->SchemaOptions().SchemaTables(),
              (QStringList{"SALES.PEOPLE", "SALES.ORDERS", "SALES.V_PEOPLE"}));

    // From here one setting at a time is changed, and each must be enough to break equality. The
    // reloads in between undo the previous edit, so that two differences never add up.
    back->SchemaOptions().ShowViews = false;
    EXPECT_FALSE(back->SameAs(*source));
    back->LoadFromFile(TMyIniFile(Path()), QStringLiteral("Load"));
    back->SetTableName(QStringLiteral("ORDERS"));
    EXPECT_FALSE(back->SameAs(*source));
    back->LoadFromFile(TMyIniFile(Path()), QStringLiteral("Load"));
    back->ClearSelectedColumns();
    EXPECT_FALSE(back->SameAs(*source));
}

TEST_F(TTableSourceOptionsTest, OldKeysStandInForEmptyNewOnes)
{
    // Each row holds the keys and the schema and table expected from them. The third row shows
    // that a new key that is present but empty counts as missing, the fourth that a filled new key
    // beats the old one.
    const struct { const char *keys, *schema, *table; } cases[] = {
        {"SourceSchema=S1\nSourceTable=T1\n", "S1", "T1"},
        {"Schema=S2\nTable=T2\n", "S2", "T2"},
        {"SourceSchema=\nSchema=S3\nSourceTable=\nTable=T3\n", "S3", "T3"},
        {"SourceSchema=S4\nSchema=OLD\nSourceTable=T4\nTable=OLD\n", "S4", "T4"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        WriteSession("Load", c.keys);
        // A new source in each round keeps values of the previous row out of the result.
        auto source = NewSource();
        source->LoadFromFile(TMyIniFile(Path()), QStringLiteral("Load"));
        EXPECT_EQ(source->GetSchemaName(), QString::fromUtf8(c.schema));
        EXPECT_EQ(source->GetTableName(), QString::fromUtf8(c.table));
        // No row has a key for the views, so they stay off.
        EXPECT_FALSE(source->SchemaOptions().ShowViews);
    }
}

TEST_F(TTableSourceOptionsTest, SourceNameNamesConnectionSchemaAndTable)
{
    auto source = NewSource();
    // The blanks around the name are deliberate: the source name and the short name drop them,
    // while the proposed destination name keeps them.
    source->SetSourceName(QStringLiteral(" PEOPLE "));
    EXPECT_EQ(source->GetSourceName(),
              QStringLiteral("DB: src@HOST:50000:SAMPLE, Table: DB2INST1.PEOPLE"));
    EXPECT_EQ(source->GetShortName(), QStringLiteral("PEOPLE"));
    EXPECT_EQ(source->ProposedDestName(), QStringLiteral(" PEOPLE "));
    // A schema of blanks counts as none, so its dot goes too and the name ends in a bare PEOPLE.
    source->SchemaOptions().SourceSchema = QStringLiteral("  ");
    EXPECT_EQ(source->GetSourceName(), QStringLiteral("DB: src@HOST:50000:SAMPLE, Table: PEOPLE"));
}

TEST_F(TTableSourceOptionsTest, ReaderReadsTheTableAndThenTheSelectedColumns)
{
    auto source = NewSource();
    source->SetTableName(QStringLiteral("PEOPLE"));
    source->Refresh();
    // Held by reference across PrepareConvert, so the later check also needs the source to keep
    // this same reader object.
    const TDBReader &reader = source->DBReader();
    EXPECT_EQ(reader.SourceKind, QStringLiteral("Table"));
    EXPECT_EQ(reader.Schema, QStringLiteral("DB2INST1"));
    EXPECT_EQ(reader.TableName, QStringLiteral("PEOPLE"));
    // No column is selected yet, hence the star.
    EXPECT_EQ(reader.SourceSql, QStringLiteral("select * from \"DB2INST1\".\"PEOPLE\""));
    EXPECT_EQ(source->SourceBaseName(), QStringLiteral("PEOPLE"));
    EXPECT_EQ(source->OriginColumnNames(), (QStringList{"ID", "NAME", "BORN"}));

    // Selected against the table's order, last column first. The statement and the table structure
    // must follow the order of selection: BORN, then ID.
    source->AddSelectedColumn(2, QStringLiteral("BORN"));
    source->AddSelectedColumn(0, QStringLiteral("ID"));
    source->PrepareConvert();
    EXPECT_EQ(reader.SourceSql, QStringLiteral("select \"BORN\",\"ID\" from \"DB2INST1\".\"PEOPLE\""));
    // The run reads the reader itself: the statement already picks the columns.
    EXPECT_EQ(source->GetDataReader(), &source->DataReader());
    EXPECT_EQ(source->TableStruct().SelectedFieldNames().ToQStringList(),
              (QStringList{"BORN", "ID"}));
    // The text is the one GetDBFieldTypes gives for BORN.
    EXPECT_EQ(source->TableStruct().FieldDBTypes().Values(QStringLiteral("BORN")),
              QStringLiteral("DATE"));
}

// A session saved by an unload tool names its columns in its "Unload" section.
TEST_F(TTableSourceOptionsTest, UnloadSectionNamesTheColumns)
{
    // Row by row: SelectedFields beats UnloadFields; the section name matches in capitals, and
    // only one pair of quotes is removed, so ""BORN"" becomes "BORN"; an empty SelectedFields
    // falls back to UnloadFields; in a section "Load" these keys are ignored.
    const struct { const char *section, *keys; QStringList names; } cases[] = {
        {"Unload", "SelectedFields=\"ID\",\"BORN\"\nUnloadFields=NAME\n", {"ID", "BORN"}},
        {"UNLOAD", "UnloadFields=\"NAME\",ID,\"\"BORN\"\"\n", {"NAME", "ID", "\"BORN\""}},
        {"Unload", "SelectedFields=\nUnloadFields=NAME\n", {"NAME"}},
        // A selection of the session's own wins.
        {"Unload", "SelectedColumnNames=ID\nColumns=1\nSelectedFields=NAME\n", {"ID"}},
        {"Load", "SelectedFields=NAME\n", {}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        WriteSession(c.section, c.keys);
        auto source = NewSource();
        source->SetTableName(QStringLiteral("PEOPLE"));
        source->LoadFromFile(TMyIniFile(Path()), QString::fromUtf8(c.section));
        source->Refresh();
        EXPECT_EQ(source->GetSelectedColumnNames(), c.names);
    }

    // A run selects every column when none is selected by index; the unload columns stay the
    // ones read.
    WriteSession("Unload", "UnloadFields=\"NAME\",\"ID\"\n");
    auto source = NewSource();
    // The load also drops the DB2INST1 that a new source starts with.
    source->LoadFromFile(TMyIniFile(Path()), QStringLiteral("Unload"));
    source->SetTableName(QStringLiteral("PEOPLE"));
    EXPECT_TRUE(source->UsesUnloadFields());
    // The names keep the order of the key, NAME before ID, though the table has ID first.
    source->PrepareConvert();
    // The session names no schema.
    EXPECT_EQ(source->DBReader().SourceSql, QStringLiteral("select \"NAME\",\"ID\" from \"PEOPLE\""));
}
