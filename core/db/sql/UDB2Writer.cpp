/*
 * Registers the DB2 writer by its qualified name and fixes its write mode.
 */
#include "core/db/sql/UDB2Writer.h"

#include "core/base/URttiUtil.h"

namespace tolvane {

void TDB2Writer::KeepClass()
{
    TRttiUtil::KeepClass<TDB2Writer>(QualifiedName);
}

void TDB2Writer::SetWriteMode()
{
    FWriteMode = QStringLiteral("one_by_one");
}

} // namespace tolvane
