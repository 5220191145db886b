/*
 * Normalises a source column name for the target and renumbers it until it is free.
 */
#include "ui/workbench/tables/data/UProposedColumnNames.h"

#include "core/base/UDBUtils.h"
#include "core/db/sql/UTableCreator.h"

namespace tolvane {

QString ProposedColumnName(const TTableCreator &creator, const QString &name,
                           const std::function<bool(const QString &)> &taken)
{
    QString proposed = creator.NormalizeFieldName(name);
    // Ends only when taken returns false; each round numbers the previous proposal, not the
    // original name.
    while (taken(proposed))
        proposed = MakeNumberedName(proposed, creator.GetMaxFieldNameLength(), 4);
    return proposed;
}

} // namespace tolvane
