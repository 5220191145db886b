#include "ui/workbench/pages/dest/UDestPageClasses.h"

#include "core/base/URttiUtil.h"
#include "ui/workbench/pages/dest/data/UTableDestController.h"
#include "ui/workbench/pages/dest/data/UTableFieldMapController.h"

namespace tolvane {

void KeepDestPageClasses()
{
    TRttiUtil::KeepClass<TTableDestController>(
        QStringLiteral("UTableDestController.TTableDestController"));
    TRttiUtil::KeepClass<TTableFieldMapController>(
        QStringLiteral("UTableFieldMapController.TTableFieldMapController"));
}

} // namespace tolvane
