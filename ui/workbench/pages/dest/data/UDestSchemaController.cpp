/*
 * Creates the schema view from its UI package and moves the schema name between that view and the
 * options. The model must be set and the view created before loading or saving.
 */
#include "ui/workbench/pages/dest/data/UDestSchemaController.h"

#include "core/base/URttiUtil.h"
#include "core/model/UDestTableOptions.h"
#include "ui/workbench/pages/dest/data/UDestSchemaUIPackage.h"

namespace tolvane {

void TDestSchemaController::SetModel(TDataConvertModel *model)
{
    TDataConvertController::SetModel(model);
    FOptions = TRttiUtil::Cast<TDestSchemaOptions>(model);
}

void TDestSchemaController::CreateView()
{
    auto *package = TRttiUtil::Cast<TDestSchemaUIPackage>(UIPackage());
    std::unique_ptr<TDestSchemaView> view = package->NewView();
    // The plain pointer is taken before the move, which hands the view to the base and empties the
    // local one.
    FSchemaView = view.get();
    SetView(std::move(view));
    if (FDictionary)
        FSchemaView->Initialize(*FDictionary);
}

void TDestSchemaController::SaveSessionOptions()
{
    FOptions->DestSchema = FSchemaView->SchemaName();
}

void TDestSchemaController::LoadSessionOptions()
{
    // Events are off while the stored schema is selected, so that loading does not count as a
    // user's change.
    FSchemaView->DisableEvents();
    FSchemaView->SelectSchema(FOptions->DestSchema);
    FSchemaView->EnableEvents();
}

} // namespace tolvane
