#pragma once
// Fonts of the forms by their Windows names: each name maps to the installed family with the
// nearest look and metrics (DejaVu, or Liberation where the widths must match the original
// face). Sizes come as the forms give them: points, or a negative height in pixels.
#include <QFont>
#include <QString>

class QTableView;

namespace tolvane {

// The family that stands in for a Windows font name (without regard to case); "DejaVu Sans"
// for names without a stand-in.
QString MapFontFamily(const QString &windowsName);

// A font by Windows name and height: a negative height is the character height in pixels, a
// positive one the cell height in pixels (taken as the pixel size), 0 the default size.
QFont FontFromHeight(const QString &windowsName, int height);
// A font by Windows name and size in points.
QFont FontFromSize(const QString &windowsName, int points);

// A font's size as the forms count it: its points, or its pixels for a font sized in pixels
// (whose point size is -1).
int FontSizeOf(const QFont &font);

// The font controls use unless a form sets another: DejaVu Sans 9 pt.
QFont DefaultControlFont();

// The room a table's cell keeps beside its text: the item delegate's margin on each side and
// the grid line. A width the forms give a text is that much wider on the screen.
int TableCellPadding(const QTableView &table);

} // namespace tolvane
