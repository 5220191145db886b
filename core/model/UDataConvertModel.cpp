#include "core/model/UDataConvertModel.h"

#include "core/base/URttiUtil.h"

#include <typeinfo>

namespace tolvane {

void TDataConvertModel::Refresh()
{
}

QString TDataConvertModel::GetDescription() const
{
    return QStringLiteral("DataConvertModel class ") + TRttiUtil::ClassName(typeid(*this));
}

void TDataConvertModel::SetSessionContext(const TSessionContext &context)
{
    FSessionContext = context;
}

} // namespace tolvane
