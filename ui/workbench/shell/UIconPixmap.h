#pragma once
// The dialogs' pictures at a size taken from the font, whatever sizes the icon has.
#include <QIcon>
#include <QPixmap>

namespace tolvane {

// The icon's picture of size × size logical pixels at the ratio: an icon that has only smaller
// pictures is scaled up, so every picture of a form is as large as the others.
QPixmap IconPixmap(const QIcon &icon, int size, qreal ratio);

} // namespace tolvane
