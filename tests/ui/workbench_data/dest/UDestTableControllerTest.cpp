// The schema and table parts of the destination page on a fake dictionary: the checks and
// their messages in order, load and save between the options and the views, the table named
// like a new source, and the hourglass around database work.
#include "ui/workbench/pages/dest/data/UDestTableController.h"

#include "DestFakes.h"
#include "core/model/UDestTableOptions.h"
#include "core/model/UXmlSourceOptions.h"
#include "ui/workbench/pages/dest/data/UDestSchemaController.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

class TDestTableControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        FDictionary.CurrentSchema = QStringLiteral("DB2INST1");
        FDictionary.Tables[QStringLiteral("DB2INST1")] = {QStringLiteral("ORDERS"),
                                                          QStringLiteral("PEOPLE")};
        FDictionary.Tables[QStringLiteral("SALES")] = {QStringLiteral("ORDERS"),
                                                       QStringLiteral("REGIONS")};
        FDictionary.Keys[QStringLiteral("ORDERS")] = {QStringLiteral("ORDER_ID")};
        FDictionary.Fields[QStringLiteral("ORDERS")] = {QStringLiteral("AMOUNT"),
                                                        QStringLiteral("ORDER_ID")};
        FController.SetModel(&FOptions);
        FController.SetDictionary(&FDictionary);
        FController.Init(&FPackage);
        FController.OnChange = [this](QObject *) { ++FChanges; };
    }
    TFakeTableView &View() { return *FPackage.View; }

    TFakeDestDictionary FDictionary;
    TDestTableOptions FOptions;
    TFakeTablePackage FPackage;
    TDestTableController FController;
    int FChanges = 0;
};

TEST_F(TDestTableControllerTest, ChecksReportOneProblemInOrder)
{
    const struct
    {
        const char *table, *loadType, *key, *message;
    } cases[] = {{"", "Append", "", "select table name"},
                 {"  ", "Update", "", "select table name"},
                 {"ORDERS", "", "", "select load type"},
                 {"ORDERS", "Update", "", "select update key"},
                 {"ORDERS", "Upsert", "", "select update key"},
                 {"ORDERS", "Append", "", nullptr},
                 {"ORDERS", "Update", "ORDER_ID", nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(QLatin1String(c.table), QLatin1String(c.loadType)).toStdString());
        TScriptedPrompterScope prompter;
        View().Table = {{}, -1, QLatin1String(c.table)};
        View().LoadType = {{}, -1, QLatin1String(c.loadType)};
        View().UpdateKey = {{}, -1, QLatin1String(c.key)};
        EXPECT_EQ(FController.ValidateAll(), c.message == nullptr);
        EXPECT_EQ(prompter->Messages,
                  c.message ? QStringList{QLatin1String(c.message)} : QStringList());
    }
}

// The table list holds the catalog's names: its data and count statements quote them as the
// catalog has them.
TEST_F(TDestTableControllerTest, DataAndCountOfAListedTableUseTheCatalogsName)
{
    QStringList opened;
    View().OnOpenSqlStatement = [&](const QString &statement) { opened << statement; };
    FOptions.Schema = QStringLiteral("DB2INST1");
    FOptions.DestTable = QStringLiteral("ORDERS");
    FController.LoadAllSessionOptions();
    ASSERT_EQ(View().TableText(), QStringLiteral("ORDERS"));
    View().ShowTableDataClick();
    View().ShowTableCountClick();
    EXPECT_EQ(opened, (QStringList{QStringLiteral("select * from [DB2INST1.ORDERS]"),
                                   QStringLiteral("select count(1) from [DB2INST1.ORDERS]")}));
}

TEST_F(TDestTableControllerTest, LoadFillsTheViewAndSaveWritesTheOptions)
{
    FOptions.Schema = QStringLiteral("SALES");
    FOptions.DestTable = QStringLiteral("orders");
    FOptions.LoadType = QStringLiteral("Upsert");
    FOptions.UpdateKey = QStringLiteral("ORDER_ID");
    FController.LoadAllSessionOptions();
    // The schema's tables are listed before the table is chosen.
    EXPECT_EQ(FDictionary.Calls.last(), QStringLiteral("GetTables SALES"));
    EXPECT_EQ(View().Table.Items, (QStringList{QStringLiteral("ORDERS"), QStringLiteral("REGIONS")}));
    EXPECT_EQ(View().TableText(), QStringLiteral("ORDERS"));
    // Unique columns first, then the other columns.
    EXPECT_EQ(View().UpdateKey.Items, (QStringList{QStringLiteral("ORDER_ID"), QStringLiteral("AMOUNT")}));
    EXPECT_EQ(View().UpdateKeyText(), QStringLiteral("ORDER_ID"));
    EXPECT_TRUE(View().UpdateKey.Visible);
    EXPECT_EQ(FChanges, 0);

    View().LoadType.Index = 0;
    FController.SaveAllSessionOptions();
    EXPECT_EQ(FOptions.DestTable, QStringLiteral("ORDERS"));
    EXPECT_EQ(FOptions.LoadType, QStringLiteral("Append"));
}

// A saved session naming T opens with T chosen, not t listed before it: an exact name wins over
// one that differs in letter case, and names that differ in blanks or quotes are never the same.
// What the page saves is the catalog's name, exactly; a typed name that the typed-name rule takes
// for the same table stays typed, so that a visit to the page changes no session.
TEST_F(TDestTableControllerTest, AnExactNameWinsOverOneDifferingInCaseOrBlanks)
{
    const QStringList tables = {QStringLiteral("t"), QStringLiteral(" T"), QStringLiteral("T "),
                                QStringLiteral("\"T\""), QStringLiteral("T")};
    FDictionary.Tables[QStringLiteral("MIXED")] = tables;
    FOptions.Schema = QStringLiteral("MIXED");
    for (const QString &table : tables + QStringList{QStringLiteral("t")}) {
        SCOPED_TRACE(table.toStdString());
        FOptions.DestTable = table;
        FOptions.DestTableFromCatalog = false;
        FController.LoadAllSessionOptions();
        EXPECT_EQ(View().TableText(), table);
        FController.SaveAllSessionOptions();
        EXPECT_EQ(FOptions.DestTable, table);
        const bool typedReadsOtherwise = table != table.trimmed() || table.startsWith(u'"');
        EXPECT_EQ(FOptions.DestTableFromCatalog, typedReadsOtherwise);
    }
    // Without an exact name, one equal but for letter case is chosen, as before.
    FDictionary.Tables[QStringLiteral("MIXED")] = {QStringLiteral("t")};
    FOptions.Schema = QStringLiteral("SALES");
    FController.LoadAllSessionOptions();
    FOptions.Schema = QStringLiteral("MIXED");
    FOptions.DestTable = QStringLiteral("T");
    FController.LoadAllSessionOptions();
    EXPECT_EQ(View().TableText(), QStringLiteral("t"));
}

TEST_F(TDestTableControllerTest, SourceNamedLikeATablePreselectsIt)
{
    auto source = TSourceOptions::Create<TXmlSourceOptions>();
    FController.SetSourceOptions(source.get());
    source->SetSourceFile(QStringLiteral("/data/in/Orders.xml"));
    FController.SelectTableFromSource();
    EXPECT_EQ(View().TableText(), QStringLiteral("ORDERS"));
    EXPECT_EQ(FChanges, 1);

    // The same source again (its record path chosen anew) keeps the table the user chose.
    View().SelectTable(QStringLiteral("PEOPLE"));
    FController.SelectTableFromSource();
    EXPECT_EQ(View().TableText(), QStringLiteral("PEOPLE"));
    EXPECT_EQ(FChanges, 1);

    // A new source named like no table empties the box, and says so: the field map shows no
    // fields of the table the box no longer holds.
    source->SetSourceFile(QStringLiteral("/data/in/invoices.xml"));
    FController.SelectTableFromSource();
    EXPECT_EQ(View().TableText(), QString());
    EXPECT_EQ(FChanges, 2);
    // Nothing to tell when the box was empty already.
    source->SetSourceFile(QStringLiteral("/data/in/credits.xml"));
    FController.SelectTableFromSource();
    EXPECT_EQ(FChanges, 2);
}

// A session opened on the page keeps its table when its own source is notified again.
TEST_F(TDestTableControllerTest, ALoadedSessionKeepsItsTableForItsOwnSource)
{
    auto source = TSourceOptions::Create<TXmlSourceOptions>();
    FController.SetSourceOptions(source.get());
    source->SetSourceFile(QStringLiteral("/data/in/orders.xml"));
    FOptions.Schema = QStringLiteral("DB2INST1");
    FOptions.DestTable = QStringLiteral("PEOPLE");
    FController.LoadAllSessionOptions();
    FController.SelectTableFromSource();
    EXPECT_EQ(View().TableText(), QStringLiteral("PEOPLE"));
    EXPECT_EQ(FChanges, 0);
}

TEST_F(TDestTableControllerTest, RefreshKeepsTheTableAndDatabaseWorkShowsTheHourglass)
{
    View().SelectTable(QStringLiteral("PEOPLE"));
    View().Busy.clear();
    FDictionary.Tables[QStringLiteral("DB2INST1")].prepend(QStringLiteral("ACCOUNTS"));
    View().FireEvent(View().RefreshTablesButton, QStringLiteral("OnClick"));
    EXPECT_EQ(View().TableText(), QStringLiteral("PEOPLE"));
    EXPECT_EQ(View().Busy, (QList<bool>{true, false}));

    View().Busy.clear();
    View().Table.Index = 0;
    View().FireEvent(View().TableCombo, QStringLiteral("OnChange"));
    EXPECT_EQ(View().Busy, (QList<bool>{true, false}));
    EXPECT_EQ(FChanges, 1);
}

TEST_F(TDestTableControllerTest, LoadTypeShowsTheUpdateKeyForUpdateAndUpsertOnly)
{
    const struct { int index; bool visible; } cases[] = {{0, false}, {1, false}, {2, true}, {3, true}};
    for (const auto &c : cases) {
        View().LoadType.Index = c.index;
        View().FireEvent(View().LoadTypeCombo, QStringLiteral("OnChange"));
        EXPECT_EQ(View().UpdateKey.Visible, c.visible) << c.index;
    }
}

TEST(TDestSchemaControllerTest, ListsTheSchemasAndSavesTheChosenOne)
{
    TFakeDestDictionary dictionary;
    dictionary.CurrentSchema = QStringLiteral("SALES");
    dictionary.Tables[QStringLiteral("DB2INST1")] = {};
    dictionary.Tables[QStringLiteral("SALES")] = {};
    TDestSchemaOptions options;
    TFakeSchemaPackage package;
    TDestSchemaController controller;
    controller.SetModel(&options);
    controller.SetDictionary(&dictionary);
    controller.Init(&package);
    EXPECT_EQ(package.View->SchemaName(), QStringLiteral("SALES"));

    // A schema no longer there selects the first one.
    options.DestSchema = QStringLiteral("GONE");
    controller.LoadAllSessionOptions();
    EXPECT_EQ(package.View->SchemaName(), QStringLiteral("DB2INST1"));
    controller.SaveAllSessionOptions();
    EXPECT_EQ(options.DestSchema, QStringLiteral("DB2INST1"));
}

TEST(TDestSchemaControllerTest, DatabaseWithoutSchemasHidesTheCombo)
{
    TFakeDestDictionary dictionary;
    dictionary.Schemas = false;
    TDestSchemaOptions options;
    TFakeSchemaPackage package;
    TDestSchemaController controller;
    controller.SetModel(&options);
    controller.SetDictionary(&dictionary);
    controller.Init(&package);
    EXPECT_FALSE(package.View->Schema.Visible);
}

} // namespace
