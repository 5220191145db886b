#pragma once
// The pictures of the database object tree, by image index: 0 the database, 1 the tables
// group, 2 the views group, 3 a table, 4 a view. The desktop theme's icon where it has one,
// else a picture of ours drawn at 16 and 32 pixels, so it stays crisp at scale 2.
#include <QIcon>

namespace tolvane {

constexpr int DBObjectImageCount = 5;

// An empty icon outside 0 to 4.
QIcon DBObjectIcon(int imageIndex);

} // namespace tolvane
