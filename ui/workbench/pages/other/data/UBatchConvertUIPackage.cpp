/*
 * Builds the parts of a set's session, checking the run part's kind before it shares the item
 * map's columns.
 */
#include "ui/workbench/pages/other/data/UBatchConvertUIPackage.h"

#include "core/base/URttiUtil.h"
#include "ui/workbench/run/data/UConvertExecuteUIPackage.h"

namespace tolvane {

TBatchConvertUIPackage::TBatchConvertUIPackage(const TSessionWindowFactory &factory,
                                               const TConvertTypeOptions &options)
    : TConvertUIPackage(factory, options)
{
    // The result is dropped; the cast is here for its check.
    TRttiUtil::Cast<TNItemConvertExecuteUIPackage>(&RunPart());
    ShareItemMapColumns(RunPart(), ItemMap());
}

} // namespace tolvane
