/*
 * Keeps the destination type of a session's destination set and a typed pointer to its model,
 * which goes to the base class before it is cast.
 */
#include "ui/workbench/pages/dest/data/UDestSetController.h"

#include "core/base/URttiUtil.h"
#include "core/model/UDestSetOptions.h"

namespace tolvane {

void TDestSetController::SetPartTypes(const TSessionWindowFactory &, const QString &destType,
                                      const QString &)
{
    FDestType = destType;
}

void TDestSetController::SetModel(TDataConvertModel *model)
{
    TDataConvertController::SetModel(model);
    FDestSetOptions = TRttiUtil::Cast<TDestSetOptions>(model);
}

} // namespace tolvane
