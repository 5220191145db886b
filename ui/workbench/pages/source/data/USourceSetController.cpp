/*
 * Keeps the source type, the set options and the source page's controller for a session's source
 * side, and passes a data file on to that controller, which AddSourceController must have made
 * before.
 */
#include "ui/workbench/pages/source/data/USourceSetController.h"

#include "core/model/USourceSetOptions.h"
#include "platform/UException.h"
#include "ui/workbench/pages/source/data/USourceController.h"
#include "ui/workbench/pages/wizard/data/USessionWindowFactory.h"

namespace tolvane {

TSourceSetController::~TSourceSetController() = default;

void TSourceSetController::SetPartTypes(const TSessionWindowFactory &, const QString &type,
                                        const QString &)
{
    // Only the type is noted here; making the source controller is a separate step left to derived
    // classes.
    FSourceTypeText = type;
}

void TSourceSetController::AddSourceController(const TSessionWindowFactory &factory,
                                               const QString &sourceType)
{
    FSourceController = CastPart<TSourceController>(factory.NewSourceController(sourceType));
    AddSubController(FSourceController.get());
    FSourceController->OnChange = [this](QObject *sender) { ViewChanged(sender); };
}

void TSourceSetController::SetModel(TDataConvertModel *model)
{
    TDataConvertController::SetModel(model);
    FSourceSetOptions = dynamic_cast<TSourceSetOptions *>(model);
    // A null model fails the cast too, so it ends in the same exception.
    if (!FSourceSetOptions)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
}

void TSourceSetController::SetSourceDataFile(const QString &fileName)
{
    FSourceController->SetDataFile(fileName);
}

} // namespace tolvane
