#include "ui/workbench/pages/source/data/USourceSetController.h"

#include "core/model/USourceSetOptions.h"
#include "platform/UException.h"
#include "ui/workbench/pages/source/data/USourceController.h"
#include "ui/workbench/pages/source/data/USourcePartCreator.h"

namespace tolvane {

TSourceSetController::TSourceSetController(const TConvertSessionObjectFactory &factory,
                                           const QString &sourceType)
    : FFactory(factory), FSourceTypeText(sourceType)
{
}

TSourceSetController::~TSourceSetController() = default;

void TSourceSetController::AddSourceController(const QString &sourceType)
{
    FSourceController = NewSourceController(FFactory, sourceType);
    AddSubController(FSourceController.get());
    FSourceController->OnChange = [this](QObject *sender) { ViewChanged(sender); };
}

void TSourceSetController::SetModel(TDataConvertModel *model)
{
    TDataConvertController::SetModel(model);
    FSourceSetOptions = dynamic_cast<TSourceSetOptions *>(model);
    if (!FSourceSetOptions)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
}

void TSourceSetController::SetSourceDataFile(const QString &fileName)
{
    FSourceController->SetDataFile(fileName);
}

} // namespace tolvane
