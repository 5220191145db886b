#pragma once
// Steps on the destination page's field map that tests share, apart from the grid's headers
// (which clash with the record store's).
#include <QString>
#include <QStringList>

class QWidget;

namespace tolvane::test {

// The field map of the page, a line a row: the source column, "=" and the table field it goes
// to, "-" for a row not ticked.
QStringList FieldMap(QWidget &page);
// Ticks or unticks the row of the source column as the user does: its include cell clicked
// beside the box, then Space.
void ToggleInclude(QWidget &page, const QString &column);
// Types the NULL-if text into the field map's row of the file column, as the user does: a
// click on its cell opens the editor, the old text is selected and replaced, Return ends the
// edit.
void TypeNullIf(QWidget &page, const QString &fileColumn, const QString &text);
// Clicks the header of the field map's column, as the user sorts the map by it.
void ClickHeader(QWidget &page, int column);

} // namespace tolvane::test
