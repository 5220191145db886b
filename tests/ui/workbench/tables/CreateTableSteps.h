#pragma once
// Steps of the create-table dialog that tests share, apart from the grid's headers (which clash
// with the record store's).
#include <QStringList>

namespace tolvane {
class TCreateTableDlg;
}

namespace tolvane::test {

// Adds a row to the dialog's empty column grid for each "NAME type" with the row button, and
// fills it.
void AddColumns(TCreateTableDlg &dialog, const QStringList &columns);
// Adds a row to the dialog's index grid for each "NAME COLUMNS" with the row button, and fills
// it as a unique index.
void AddIndexes(TCreateTableDlg &dialog, const QStringList &indexes);

} // namespace tolvane::test
