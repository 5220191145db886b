#include "core/model/UDataConvertModel.h"

#include "core/app/URttiUtil.h"

#include <typeinfo>

namespace tolvane {

void TDataConvertModel::Refresh()
{
}

QString TDataConvertModel::GetDescription() const
{
    return QStringLiteral("DataConvertModel class ") + TRttiUtil::ClassName(typeid(*this));
}

} // namespace tolvane
