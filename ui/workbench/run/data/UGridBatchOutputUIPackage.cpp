/*
 * Looks up the item grid by object name; ColumnConfig is left untouched here.
 */
#include "ui/workbench/run/data/UGridBatchOutputUIPackage.h"

#include "core/base/UDBUtils.h"

namespace tolvane {

void TGridBatchOutputUIPackage::Bind(QObject *owner)
{
    grdTables = FindRequiredComponent(owner, QStringLiteral("grdTables"));
}

} // namespace tolvane
