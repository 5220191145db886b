#pragma once
// The pictures of the SQL window's data navigator: the desktop theme's icon where it has one,
// else a picture of ours drawn at every tool bar size, so it fills a tool button and stays
// crisp at scale 2.
#include <QIcon>

namespace tolvane {

enum class TNavigatorImage { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };

QIcon NavigatorIcon(TNavigatorImage image, const char *themeName);

} // namespace tolvane
