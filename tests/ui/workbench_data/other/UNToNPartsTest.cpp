// The item map of N sources into N destinations: the column controllers are initialised with
// the map's part and told the changes in order; the part learns the map's column positions.
#include "ui/workbench/pages/other/data/UNToNItemMapController.h"

#include "QStringPrinter.h"
#include "ui/workbench/pages/other/data/UItemMapUIPackage.h"

#include <array>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

QStringList Log;

// Records its initialisation and nothing more, so the log says nothing of other calls made to this
// column.
class TFakeSourceColumn : public TDataConvertController
{
public:
    void CreateView() override { Log << QStringLiteral("source column init"); }
};

class TFakeDestColumn : public TItemMapDestColumnController
{
public:
    void CreateView() override { Log << QStringLiteral("dest column init"); }
    void SourceSetChanged() override { Log << QStringLiteral("dest source set"); }
    void DestSetChanged() override { Log << QStringLiteral("dest dest set"); }
    void AfterRun() override { Log << QStringLiteral("dest after run"); }
};

class TFakeFieldsColumn : public TItemMapFieldsConfigColumnController
{
public:
    void CreateView() override { Log << QStringLiteral("fields column init"); }
    void ItemsChanged() override { Log << QStringLiteral("fields items"); }
};

class TFakeItemMapPackage : public TItemMapUIPackage
{
public:
    void Bind(QObject *) override {}
    // Appends each name as an entry of its own, so a call with any names would show up in the
    // compared lists; an empty list adds nothing.
    void ShowItems(const QStringList &names) override { Log << names; }
};

TEST(NToNItemMapController, ColumnsAreInitialisedAndToldTheChangesInOrder)
{
    Log.clear();
    TNToNItemMapController controller;
    // The controller takes ownership of the three columns. They must be in place before Init,
    // which runs their CreateView from left to right: source, destination, fields.
    controller.SetColumnControllers(std::make_unique<TFakeSourceColumn>(),
                                    std::make_unique<TFakeDestColumn>(),
                                    std::make_unique<TFakeFieldsColumn>());
    TFakeItemMapPackage package;
    controller.Init(&package);
    EXPECT_EQ(Log, (QStringList{QStringLiteral("source column init"),
                                QStringLiteral("dest column init"),
                                QStringLiteral("fields column init")}));
    const TItemMapColumnConfig &columns = package.ColumnConfig();
    // Read by position in the grid, the source item is column 1, the destination item 2, the
    // result 4 and the rows 5; the arrays list them in another order.
    EXPECT_EQ((std::array{columns.SourceItemColumn, columns.ResultColumn, columns.RowsColumn,
                          columns.DestItemColumn}),
              (std::array{1, 4, 5, 2}));

    Log.clear();
    controller.DestSetChanged();
    controller.AfterRun();
    // A new destination set reaches the destination column first, then the fields column as
    // changed items. The run's end adds one entry, from the destination column.
    EXPECT_EQ(Log, (QStringList{QStringLiteral("dest dest set"), QStringLiteral("fields items"),
                                QStringLiteral("dest after run")}));
}

} // namespace
