// The field map of a table destination on real options: source columns matched to the table's
// fields by name, by the normalised name or by position, the date format proposed from the
// sample, what the user set kept when the source or the table changes, the map written to and
// read back from the two option models (each row with its own column's item), and the update
// key.
#include "ui/workbench/pages/dest/data/UTableFieldMapController.h"

#include "DestFakes.h"
#include "QStringPrinter.h"
#include "core/db/sql/UTableDestOptions.h"
#include "core/read/UDateFormatMatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace tolvane;
using namespace tolvane::test;

namespace {

class TTableFieldMapControllerTest : public testing::Test
{
protected:
    TTableFieldMapControllerTest()
    {
        FConvert.SetConnection(&FTarget.GetConnection());
        FDest = TDestOptions::Create<TTableDestOptions>(FTarget, FConvert);
        FDest->TableOptions().DestTable = QStringLiteral("ORDERS");
        FDest->Refresh();
    }
    // A controller on the options with the source's columns given, its view made.
    std::unique_ptr<TTableFieldMapController> NewController(const QStringList &columns,
                                                            TFakeFieldMapPackage &package)
    {
        FSource->Give(columns, {{QStringLiteral("7"), QStringLiteral("Ann"), QStringLiteral("2020-01-31")},
                                {QStringLiteral("8"), QStringLiteral("Bob"), QStringLiteral("2021-12-24")}});
        auto controller = std::make_unique<TTableFieldMapController>();
        controller->SetSourceOptions(FSource.get());
        controller->SetDestOptions(FDest.get());
        controller->Init(&package);
        return controller;
    }
    QStringList Mapped(const TFakeFieldMapView &view) const
    {
        QStringList fields;
        for (int row = 0; row < view.RowCount(); ++row)
            fields << view.GetFieldName(row);
        return fields;
    }

    TFakeDestTargetFactory FTarget;
    TDBConvertObjectFactory FConvert;
    std::unique_ptr<TTableDestOptions> FDest;
    std::unique_ptr<TGivenXmlSourceOptions> FSource = TSourceOptions::Create<TGivenXmlSourceOptions>();
};

TEST_F(TTableFieldMapControllerTest, AutoMatchByNameNormalisedNameOrPosition)
{
    const auto none = QString();
    const struct
    {
        QStringList columns, fields;
    } cases[] = {
        // The normalised name, letter case ignored.
        {{QStringLiteral("order.id"), QStringLiteral(" name "), QStringLiteral("Born")},
         {QStringLiteral("ORDER_ID"), QStringLiteral("NAME"), QStringLiteral("BORN")}},
        // As many columns as fields: unmatched ones by position.
        {{QStringLiteral("a"), QStringLiteral("NAME"), QStringLiteral("c")},
         {QStringLiteral("ORDER_ID"), QStringLiteral("NAME"), QStringLiteral("BORN")}},
        // One field more: unmatched ones stay unmapped.
        {{QStringLiteral("a"), QStringLiteral("name")}, {none, QStringLiteral("NAME")}},
        // Names before positions: no field twice.
        {{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("order_id")},
         {none, QStringLiteral("NAME"), QStringLiteral("ORDER_ID")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.columns.join(u',').toStdString());
        TFakeFieldMapPackage package;
        auto controller = NewController(c.columns, package);
        controller->DestSetChanged();
        TFakeFieldMapView &view = *package.View;
        EXPECT_EQ(Mapped(view), c.fields);
        EXPECT_EQ(view.GetIncludedRows().size(), c.columns.size());
        EXPECT_EQ(view.GetFileColumn(0), c.columns[0]);
        // NULLIF is proposed whether or not a field was found.
        EXPECT_EQ(view.GetNullIf(0), QStringLiteral("NULL"));
        EXPECT_EQ(view.GetNullIf(1), QStringLiteral("NULL"));
    }
}

TEST_F(TTableFieldMapControllerTest, DateFieldsGetAFormatFromTheSample)
{
    TFakeFieldMapPackage package;
    auto controller = NewController({QStringLiteral("order.id"), QStringLiteral("name"),
                                     QStringLiteral("born")},
                                    package);
    TFakeFieldMapView &view = *package.View;
    // The matcher's formats are offered, "Auto Detect" first.
    ASSERT_FALSE(view.Formats.isEmpty());
    EXPECT_EQ(view.Formats.first(), QStringLiteral("Auto Detect"));
    EXPECT_TRUE(view.Visible[TFieldMapView::clmDataFormat]);

    controller->DestSetChanged();
    EXPECT_EQ(view.GetDataFormat(0), QString());
    EXPECT_EQ(view.GetDataFormat(1), QString());
    const QString born = view.GetDataFormat(2);
    EXPECT_FALSE(born.isEmpty());

    // Picking a field in the list proposes its format for the selected row.
    view.SetFieldName(0, QStringLiteral("BORN"));
    view.Selected = 0;
    view.EditorIndex = 2;
    view.OnFieldNameSelected(0);
    EXPECT_EQ(view.GetDataFormat(0), FDest->DateFormatMatcher()->MatchColumnFormat(
                                         QStringLiteral("BORN"), 0, FSource->SampleRows()));
    view.EditorIndex = 1;
    view.OnFieldNameSelected(2);
    EXPECT_EQ(view.GetDataFormat(2), QString());
}

TEST_F(TTableFieldMapControllerTest, SavedMapLoadsBackIntoANewPage)
{
    const QStringList columns{QStringLiteral("order.id"), QStringLiteral("note"),
                              QStringLiteral("name"), QStringLiteral("born")};
    TFakeFieldMapPackage package;
    auto controller = NewController(columns, package);
    controller->DestSetChanged();
    TFakeFieldMapView &view = *package.View;
    view.SetInclude(1, false);
    view.SetNullIf(2, QStringLiteral("none"));
    controller->SaveAllSessionOptions();
    EXPECT_TRUE(FSource->MapColumns());
    EXPECT_EQ(FSource->SelectedColumnNames(),
              (QStringList{QStringLiteral("order.id"), QStringLiteral("name"), QStringLiteral("born")}));
    ASSERT_EQ(FDest->GetItemCount(), 3);
    EXPECT_EQ(FDest->GetItemName(2), QStringLiteral("BORN"));
    EXPECT_EQ(FDest->GetItemNullIf(1), QStringLiteral("none"));
    EXPECT_EQ(FDest->GetItemDataFormat(2), view.GetDataFormat(3));

    TFakeFieldMapPackage again;
    auto loaded = NewController(columns, again);
    loaded->LoadAllSessionOptions();
    TFakeFieldMapView &page = *again.View;
    EXPECT_EQ(page.GetIncludedRows(), (QList<int>{0, 2, 3}));
    EXPECT_EQ(Mapped(page), (QStringList{QStringLiteral("ORDER_ID"), QString(),
                                         QStringLiteral("NAME"), QStringLiteral("BORN")}));
    EXPECT_EQ(page.GetNullIf(2), QStringLiteral("none"));
    EXPECT_EQ(page.GetDataFormat(3), view.GetDataFormat(3));
}

// A session whose source shows no columns (its file is away) keeps its map: the page's checks
// let it and its update key pass, and saving leaves the map as the session has it. When the
// columns come, the page shows the session's map, not a proposal. Another load type or key
// while it waits keeps it; a table without the map's fields makes it the page's to set again.
TEST_F(TTableFieldMapControllerTest, ASessionWhoseSourceShowsNoColumnsKeepsItsMap)
{
    const QStringList columns{QStringLiteral("order.id"), QStringLiteral("note"),
                              QStringLiteral("name"), QStringLiteral("born")};
    const auto openAway = [&](TFakeFieldMapPackage &package, const QString &second) {
        FSource->SetMapColumns(true);
        FSource->ClearSelectedColumns();
        FSource->AddSelectedColumn(0, QStringLiteral("order.id"));
        FSource->AddSelectedColumn(2, QStringLiteral("name"));
        FDest->ClearItems();
        // "name" goes to BORN: no proposal would pair them.
        FDest->AddStoredItem({QStringLiteral("ORDER_ID"), QString(), QStringLiteral("NULL"), false});
        FDest->AddStoredItem({second, QString(), QStringLiteral("none"), false});
        FDest->TableOptions().UpdateKey = second;
        auto controller = NewController({}, package);
        controller->LoadAllSessionOptions();
        return controller;
    };
    {
        TFakeFieldMapPackage package;
        auto controller = openAway(package, QStringLiteral("BORN"));
        EXPECT_EQ(package.View->RowCount(), 0);
        EXPECT_TRUE(controller->ValidateAll());
        EXPECT_TRUE(controller->CheckUpdateKey());
        controller->SaveAllSessionOptions();
        EXPECT_EQ(FSource->SelectedColumnNames(),
                  (QStringList{QStringLiteral("order.id"), QStringLiteral("name")}));
        EXPECT_EQ(FSource->IndexOfSelectedColumn(2), 1); // "name" keeps its column
        ASSERT_EQ(FDest->GetItemCount(), 2);
        EXPECT_EQ(FDest->GetItemName(1), QStringLiteral("BORN"));

        FSource->Give(columns, {});
        controller->SourceSetChanged();
        EXPECT_EQ(package.View->GetIncludedRows(), (QList<int>{0, 2}));
        EXPECT_EQ(Mapped(*package.View), (QStringList{QStringLiteral("ORDER_ID"), QString(),
                                                      QStringLiteral("BORN"), QString()}));
        EXPECT_EQ(package.View->GetNullIf(2), QStringLiteral("none"));
    }
    for (const char *second : {"BORN", "GONE"}) {
        SCOPED_TRACE(second);
        TFakeFieldMapPackage package;
        auto controller = openAway(package, QString::fromLatin1(second));
        controller->DestSetChanged();
        EXPECT_EQ(controller->ValidateAll(), second == std::string("BORN"));
    }
}

// A session opened on the page: each row shows the item of its own column, as the run pairs
// them, whether the session selects no column (every column in the file's order), or the file's
// columns moved or lack one the session selects.
TEST_F(TTableFieldMapControllerTest, EachRowLoadsTheItemOfItsOwnColumn)
{
    const auto none = QString();
    const QStringList items{QStringLiteral("ORDER_ID"), QStringLiteral("NAME"), QStringLiteral("BORN")};
    const struct
    {
        const char *name;
        QStringList selected, items, columns, fields;
        QList<int> included;
    } cases[] = {
        {"no selection",
         {},
         items,
         {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")},
         items,
         {0, 1, 2}},
        {"no selection, fewer items",
         {},
         items.mid(0, 2),
         {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")},
         {QStringLiteral("ORDER_ID"), QStringLiteral("NAME"), none},
         {0, 1, 2}},
        {"reordered",
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
         items,
         {QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")},
         {QStringLiteral("BORN"), QStringLiteral("ORDER_ID"), QStringLiteral("NAME"), none},
         {0, 1, 2}},
        {"missing",
         {QStringLiteral("a"), QStringLiteral("gone"), QStringLiteral("c")},
         items,
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")},
         {QStringLiteral("ORDER_ID"), none, QStringLiteral("BORN"), none},
         {0, 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FSource->SetMapColumns(true);
        FSource->ClearSelectedColumns();
        for (int i = 0; i < c.selected.size(); ++i)
            FSource->AddSelectedColumn(i, c.selected[i]);
        FDest->ClearItems();
        for (int i = 0; i < c.items.size(); ++i)
            FDest->AddStoredItem({c.items[i], QString(), QStringLiteral("N%1").arg(i), false});
        TFakeFieldMapPackage package;
        auto controller = NewController(c.columns, package);
        controller->LoadAllSessionOptions();
        TFakeFieldMapView &view = *package.View;
        EXPECT_EQ(Mapped(view), c.fields);
        EXPECT_EQ(view.GetIncludedRows(), c.included);
        const int row = int(c.fields.indexOf(QStringLiteral("BORN")));
        if (row >= 0) {
            EXPECT_EQ(view.GetNullIf(row), QStringLiteral("N2"));
        }
    }
}

// The update key, the load type or the table changed (the same table again) and the source
// changed (its columns moved, one added): what the user set in each row stays with its
// column, and only rows without a field are matched, never to a field another row has.
TEST_F(TTableFieldMapControllerTest, ChangesKeepWhatTheUserSetInEachRow)
{
    TFakeFieldMapPackage package;
    auto controller = NewController({QStringLiteral("order.id"), QStringLiteral("name"),
                                     QStringLiteral("born"), QStringLiteral("note")},
                                    package);
    controller->DestSetChanged();
    TFakeFieldMapView &view = *package.View;
    ASSERT_EQ(Mapped(view), (QStringList{QStringLiteral("ORDER_ID"), QStringLiteral("NAME"),
                                         QStringLiteral("BORN"), QString()}));
    // The user unticks name, gives born's field to note with a format of their own, and a
    // NULLIF text to order.id.
    view.SetInclude(1, false);
    view.SetNullIf(0, QStringLiteral("-"));
    view.SetFieldName(2, QString());
    view.SetFieldName(3, QStringLiteral("BORN"));
    view.SetDataFormat(3, QStringLiteral("dd.mm.yyyy"));
    const auto expectKept = [&](const QStringList &columns) {
        for (int row = 0; row < view.RowCount(); ++row) {
            const QString column = view.GetFileColumn(row);
            SCOPED_TRACE(column.toStdString());
            EXPECT_EQ(column, columns[row]);
            EXPECT_EQ(view.GetInclude(row), column != QLatin1String("name"));
            const QString field = column == QLatin1String("order.id") ? QStringLiteral("ORDER_ID")
                                  : column == QLatin1String("name") ? QStringLiteral("NAME")
                                  : column == QLatin1String("note") ? QStringLiteral("BORN")
                                                                    : QString();
            EXPECT_EQ(view.GetFieldName(row), field);
            EXPECT_EQ(view.GetNullIf(row),
                      column == QLatin1String("order.id") ? QStringLiteral("-") : QStringLiteral("NULL"));
            if (column == QLatin1String("note")) {
                EXPECT_EQ(view.GetDataFormat(row), QStringLiteral("dd.mm.yyyy"));
            }
        }
    };
    controller->DestSetChanged();
    expectKept({QStringLiteral("order.id"), QStringLiteral("name"), QStringLiteral("born"),
                QStringLiteral("note")});

    const QStringList moved{QStringLiteral("note"), QStringLiteral("extra"), QStringLiteral("order.id"),
                            QStringLiteral("name"), QStringLiteral("born")};
    FSource->Give(moved, {});
    controller->SourceSetChanged();
    expectKept(moved);
}

// The grid sorted by a header: each row still stands for its own source column. The saved map
// selects the source columns by their numbers in the file, in the grid's order, beside their
// names and items; each source column finds the item of its own field (as the preview shows it);
// a picked field's format comes from the row's own column of the sample; the map loads back.
TEST_F(TTableFieldMapControllerTest, ASortedMapKeepsEachRowsSourceColumn)
{
    using TKey = std::function<QString(const TFakeMapRow &)>;
    const TKey byFileColumn = [](const TFakeMapRow &row) { return row.FileColumn; };
    const TKey byNullIf = [](const TFakeMapRow &row) { return row.NullIf; };
    // In the file: name 0, order.id 1, born 2 (the sample's date column).
    const QStringList columns{QStringLiteral("name"), QStringLiteral("order.id"), QStringLiteral("born")};
    const QMap<QString, QString> fieldOf{{QStringLiteral("name"), QStringLiteral("NAME")},
                                         {QStringLiteral("order.id"), QStringLiteral("ORDER_ID")},
                                         {QStringLiteral("born"), QStringLiteral("BORN")}};
    const struct
    {
        const char *name;
        TKey key;
        bool descending;
        const char *unticked;
        QStringList selectedNames, selectedIndexes;
    } cases[] = {
        {"unsorted", nullptr, false, nullptr,
         {QStringLiteral("name"), QStringLiteral("order.id"), QStringLiteral("born")},
         {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}},
        {"file column ascending", byFileColumn, false, nullptr,
         {QStringLiteral("born"), QStringLiteral("name"), QStringLiteral("order.id")},
         {QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("1")}},
        {"file column descending", byFileColumn, true, nullptr,
         {QStringLiteral("order.id"), QStringLiteral("name"), QStringLiteral("born")},
         {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("2")}},
        {"NULLIF ascending", byNullIf, false, nullptr,
         {QStringLiteral("order.id"), QStringLiteral("born"), QStringLiteral("name")},
         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0")}},
        {"file column ascending, name unticked", byFileColumn, false, "name",
         {QStringLiteral("born"), QStringLiteral("order.id")},
         {QStringLiteral("2"), QStringLiteral("1")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FSource->ClearSelectedColumns();
        FDest->ClearItems();
        TFakeFieldMapPackage package;
        auto controller = NewController(columns, package);
        controller->DestSetChanged();
        TFakeFieldMapView &view = *package.View;
        const QStringList nullIfs{QStringLiteral("z"), QStringLiteral("x"), QStringLiteral("y")};
        for (int row = 0; row < view.RowCount(); ++row)
            view.SetNullIf(row, nullIfs[row]);
        if (c.key)
            std::stable_sort(view.Rows.begin(), view.Rows.end(),
                             [&](const TFakeMapRow &a, const TFakeMapRow &b) {
                                 return c.descending ? c.key(b) < c.key(a) : c.key(a) < c.key(b);
                             });
        const auto rowOf = [](const TFakeFieldMapView &page, const QString &column) {
            for (int row = 0; row < page.RowCount(); ++row)
                if (page.GetFileColumn(row) == column)
                    return row;
            return -1;
        };
        if (c.unticked)
            view.SetInclude(rowOf(view, QLatin1String(c.unticked)), false);
        // The user picks BORN again for born: its format comes from born's own sample values.
        const int born = rowOf(view, QStringLiteral("born"));
        view.SetDataFormat(born, QString());
        view.Selected = born;
        view.EditorIndex = int(view.Names.indexOf(QStringLiteral("BORN")));
        view.OnFieldNameSelected(born);
        const QString bornFormat = FDest->DateFormatMatcher()->MatchColumnFormat(
            QStringLiteral("BORN"), 2, FSource->SampleRows());
        ASSERT_FALSE(bornFormat.isEmpty());
        EXPECT_EQ(view.GetDataFormat(born), bornFormat);

        controller->SaveAllSessionOptions();
        EXPECT_EQ(FSource->SelectedColumnNames(), c.selectedNames);
        EXPECT_EQ(FSource->SelectedIndexes(), c.selectedIndexes);
        for (int column = 0; column < columns.size(); ++column) {
            SCOPED_TRACE(columns[column].toStdString());
            const int item = FSource->ItemOfColumn(column);
            const bool unticked = c.unticked && columns[column] == QLatin1String(c.unticked);
            ASSERT_EQ(item < 0, unticked);
            if (!unticked) {
                EXPECT_EQ(FDest->GetItemName(item), fieldOf[columns[column]]);
                EXPECT_EQ(FDest->GetItemNullIf(item), nullIfs[column]);
            }
        }

        // Loaded back, whether into this sorted page or into a new one.
        TFakeFieldMapPackage again;
        auto fresh = NewController(columns, again);
        for (auto *loaded : {controller.get(), fresh.get()}) {
            loaded->LoadAllSessionOptions();
            auto &page = static_cast<TFakeFieldMapView &>(*loaded->TableFieldMapView());
            for (int row = 0; row < page.RowCount(); ++row) {
                const QString column = page.GetFileColumn(row);
                SCOPED_TRACE(column.toStdString());
                const bool unticked = c.unticked && column == QLatin1String(c.unticked);
                EXPECT_EQ(page.GetInclude(row), !unticked);
                EXPECT_EQ(page.GetFieldName(row), unticked ? QString() : fieldOf[column]);
                if (!unticked) {
                    EXPECT_EQ(page.GetNullIf(row), nullIfs[int(columns.indexOf(column))]);
                }
            }
            EXPECT_EQ(page.GetDataFormat(rowOf(page, QStringLiteral("born"))), bornFormat);
        }
    }
}

TEST_F(TTableFieldMapControllerTest, UpdateKeyMustBeAMappedFieldOfTheSameCase)
{
    const struct
    {
        const char *key;
        bool included;
        const char *message;
    } cases[] = {{"", true, nullptr},
                 {"ORDER_ID", true, nullptr},
                 {"order_id", true, "Please check Update Key: order_id"},
                 {"ORDER_ID", false, "Please check Update Key: ORDER_ID"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        TScriptedPrompterScope prompter;
        TFakeFieldMapPackage package;
        auto controller = NewController({QStringLiteral("id"), QStringLiteral("name")}, package);
        FDest->TableOptions().UpdateKey = QLatin1String(c.key);
        package.View->SetRowCount(2);
        package.View->Names = FDest->GetTableFieldNames();
        package.View->SetInclude(0, c.included);
        package.View->SetFieldName(0, QStringLiteral("ORDER_ID"));
        package.View->SetInclude(1, true);
        package.View->SetFieldName(1, QStringLiteral("NAME"));
        EXPECT_EQ(controller->Validate(), c.message == nullptr);
        EXPECT_EQ(prompter->Messages,
                  c.message ? QStringList{QLatin1String(c.message)} : QStringList());
    }
}

} // namespace
