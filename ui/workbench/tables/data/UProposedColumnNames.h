#pragma once
// The column names the create-table dialog proposes for a source's columns.
#include <QString>

#include <functional>

namespace tolvane {

class TTableCreator;

// The creator's normal form of the name, numbered while `taken` says another column has it.
QString ProposedColumnName(const TTableCreator &creator, const QString &name,
                           const std::function<bool(const QString &)> &taken);

} // namespace tolvane
