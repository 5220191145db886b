/*
 * Lends the item map's column layout to a set's run part by pointer, so the layout must outlive
 * its use there.
 */
#include "ui/workbench/run/data/UConvertExecuteUIPackage.h"

#include "core/base/URttiUtil.h"
#include "ui/workbench/pages/other/data/UItemMapUIPackage.h"

namespace tolvane {

void ShareItemMapColumns(TPartUIPackage &runPart, TPartUIPackage &itemMap)
{
    if (auto *setRunPart = dynamic_cast<TNItemConvertExecuteUIPackage *>(&runPart))
        setRunPart->GridBatch().ColumnConfig =
            &TRttiUtil::Cast<TItemMapUIPackage>(&itemMap)->ColumnConfig();
}

} // namespace tolvane
