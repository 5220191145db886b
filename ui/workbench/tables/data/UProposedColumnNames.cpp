#include "ui/workbench/tables/data/UProposedColumnNames.h"

#include "core/base/UDBUtils.h"
#include "core/db/sql/UTableCreator.h"

namespace tolvane {

QString ProposedColumnName(const TTableCreator &creator, const QString &name,
                           const std::function<bool(const QString &)> &taken)
{
    QString proposed = creator.NormalizeFieldName(name);
    while (taken(proposed))
        proposed = MakeNumberedName(proposed, creator.GetMaxFieldNameLength(), 4);
    return proposed;
}

QStringList ProposedColumnNames(const TTableCreator &creator, const QStringList &columns)
{
    QStringList names;
    const auto taken = [&names](const QString &candidate) {
        return names.contains(candidate, Qt::CaseInsensitive);
    };
    for (const QString &column : columns)
        names << ProposedColumnName(creator, column, taken);
    return names;
}

} // namespace tolvane
