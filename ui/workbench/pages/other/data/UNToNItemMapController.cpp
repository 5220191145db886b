/*
 * Keeps a grid of source items in step with the source and destination sets through three column
 * controllers. The columns share this controller's model and UI package instead of getting parts
 * of their own. SetColumnControllers must therefore run before SetModel and Init, or the columns
 * miss both, and the change handlers would dereference null.
 */
#include "ui/workbench/pages/other/data/UNToNItemMapController.h"

#include "core/base/URttiUtil.h"
#include "core/model/UItemMapOptions.h"
#include "core/model/USourceSetOptions.h"
#include "ui/workbench/pages/other/data/UItemMapUIPackage.h"

namespace tolvane {

namespace {

// The source item, the result, the rows and the destination item; the check box is column 0.
constexpr TItemMapColumnConfig ItemMapColumns{1, 4, 5, 2};

} // namespace

TNToNItemMapController::TNToNItemMapController() = default;

TNToNItemMapController::~TNToNItemMapController() = default;

void TNToNItemMapController::SetColumnControllers(
    std::unique_ptr<TDataConvertController> sourceColumn,
    std::unique_ptr<TItemMapDestColumnController> destColumn,
    std::unique_ptr<TItemMapFieldsConfigColumnController> fieldsColumn)
{
    FSourceColumn = std::move(sourceColumn);
    FDestColumn = std::move(destColumn);
    FFieldsColumn = std::move(fieldsColumn);
    // The casts give the list's elements one type, without which the range-for cannot deduce it.
    for (TDataConvertController *column :
         {FSourceColumn.get(), static_cast<TDataConvertController *>(FDestColumn.get()),
          static_cast<TDataConvertController *>(FFieldsColumn.get())})
        AddSubController(column);
}

void TNToNItemMapController::SetModel(TDataConvertModel *model)
{
    TItemMapController::SetModel(model);
    FOptions = TRttiUtil::Cast<TNToNItemMapOptions>(model);
    for (TDataConvertController *column : SubControllers())
        column->SetModel(model);
}

// The positions are written after the columns' own Init, so a column should read them later. The
// source item goes in column 1, the destination item in 2, the result in 4 and the rows in 5.
void TNToNItemMapController::InitUIForSubControllers()
{
    auto *package = TRttiUtil::Cast<TItemMapUIPackage>(UIPackage());
    for (TDataConvertController *column : SubControllers())
        column->Init(package);
    package->ColumnConfig() = ItemMapColumns;
}

// The rows are rebuilt first so that both columns find the new items; the fields column comes last
// because it also depends on the destinations.
void TNToNItemMapController::SourceSetChanged()
{
    TRttiUtil::Cast<TItemMapUIPackage>(UIPackage())
        ->ShowItems(TRttiUtil::Cast<TNItemSourceSetOptions>(FOptions->SourceSetOptions())
                        ->GetItemNames());
    FDestColumn->SourceSetChanged();
    FFieldsColumn->ItemsChanged();
}

// The source items are unchanged, so the grid's rows are not rebuilt here.
void TNToNItemMapController::DestSetChanged()
{
    FDestColumn->DestSetChanged();
    FFieldsColumn->ItemsChanged();
}

void TNToNItemMapController::AfterRun()
{
    FDestColumn->AfterRun();
}

} // namespace tolvane
