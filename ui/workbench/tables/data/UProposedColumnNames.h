#pragma once
// The column names the create-table dialog proposes for a source's columns, which the field
// map also matches by: a table made from the source is matched again by the same rule.
#include <QString>
#include <QStringList>

#include <functional>

namespace tolvane {

class TTableCreator;

// The creator's normal form of the name, numbered while `taken` says another column has it.
QString ProposedColumnName(const TTableCreator &creator, const QString &name,
                           const std::function<bool(const QString &)> &taken);
// The name proposed for each column, in order, each unlike the ones before it (letter case
// ignored), as the dialog fills its rows.
QStringList ProposedColumnNames(const TTableCreator &creator, const QStringList &columns);

} // namespace tolvane
