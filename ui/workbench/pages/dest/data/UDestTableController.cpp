#include "ui/workbench/pages/dest/data/UDestTableController.h"

#include "core/base/URttiUtil.h"
#include "core/model/UDelimitedName.h"
#include "core/model/UDestTableOptions.h"
#include "core/model/USourceOptions.h"
#include "ui/workbench/pages/dest/data/UDestTableUIPackage.h"

namespace tolvane {

void TDestTableController::SetModel(TDataConvertModel *model)
{
    TDataConvertController::SetModel(model);
    FOptions = TRttiUtil::Cast<TDestTableOptions>(model);
}

void TDestTableController::SetSourceOptions(TSourceOptions *options)
{
    FSourceOptions = options;
}

void TDestTableController::SetTableCreator(IDestTableCreator *creator)
{
    FTableCreator = creator;
    if (FTableView)
        FTableView->TableCreator = creator;
}

void TDestTableController::CreateView()
{
    auto *package = TRttiUtil::Cast<TDestTableUIPackage>(UIPackage());
    std::unique_ptr<TDestTableView> view = package->NewView();
    FTableView = view.get();
    SetView(std::move(view));
    FTableView->TableCreator = FTableCreator;
    if (FDictionary)
        FTableView->Initialize(*FDictionary);
}

void TDestTableController::SaveSessionOptions()
{
    // The list holds the catalog's names. A typed name the typed-name rule takes for the very
    // same table stays typed, so that a session that names it so is not changed by a visit.
    const QString table = FTableView->TableText();
    QString unquoted;
    const bool sameAsTyped = !FOptions->DestTableFromCatalog && table == FOptions->DestTable
                             && table == table.trimmed() && !ReadDelimitedName(table, unquoted);
    FOptions->DestTable = table;
    FOptions->DestTableFromCatalog = !sameAsTyped;
    FOptions->LoadType = FTableView->LoadTypeText();
    FOptions->UpdateKey = FTableView->UpdateKeyText();
}

void TDestTableController::LoadSessionOptions()
{
    FTableView->DisableEvents();
    FTableView->SetSchema(FOptions->Schema);
    FTableView->SelectTable(FOptions->DestTable);
    FTableView->SelectLoadType(FOptions->LoadType);
    FTableView->SelectUpdateKey(FOptions->UpdateKey);
    FTableView->EnableEvents();
    if (FSourceOptions)
        FTableSource = FSourceOptions->SourceBaseName();
}

void TDestTableController::SetSchema(const QString &schema)
{
    FTableView->SetSchema(schema);
}

void TDestTableController::SelectTableFromSource()
{
    if (!FSourceOptions || !FTableView)
        return;
    // Only a new source proposes its table: the same source again (a record path chosen anew,
    // the folder page's Next) keeps the table the user chose.
    if (FSourceOptions->SourceBaseName() == FTableSource)
        return;
    FTableSource = FSourceOptions->SourceBaseName();
    const QString before = FTableView->TableText();
    FTableView->SelectTable(FTableSource);
    // A table selected, or the one before gone from the box: the field map follows the box.
    if (!FTableView->TableText().isEmpty() || !before.isEmpty())
        FTableView->DoChange(nullptr);
}

} // namespace tolvane
