#pragma once
// The pictures of the SQL window's data navigator: the desktop theme's icon where it has one,
// else a picture of ours drawn at every tool bar size, so it fills a tool button and stays
// crisp at scale 2.
#include <QIcon>

namespace tolvane {

// The buttons of the data navigator.
enum class TNavigateBtn { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };

QIcon NavigatorIcon(TNavigateBtn button, const char *themeName);

} // namespace tolvane
