#pragma once
// Steps of the destination page's field map that tests share, apart from the grid's headers
// (which clash with the record store's).
#include <QString>

class QWidget;

namespace tolvane::test {

// Types the NULL-if text into the field map's row of the file column, as the user does: a
// click on its cell opens the editor, the old text is selected and replaced, Return ends the
// edit.
void TypeNullIf(QWidget &page, const QString &fileColumn, const QString &text);

} // namespace tolvane::test
