/*
 * Supplies an empty AfterConvertOne, so a side overrides it only if needed.
 */
#include "core/model/UItemMapColumnOptions.h"

namespace tolvane {

void TItemMapColumnOptions::AfterConvertOne()
{
}

} // namespace tolvane
