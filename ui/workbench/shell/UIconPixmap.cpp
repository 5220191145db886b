/*
 * Fetches an icon's picture and enlarges it when it has too few device pixels.
 */
#include "ui/workbench/shell/UIconPixmap.h"

namespace tolvane {

QPixmap IconPixmap(const QIcon &icon, int size, qreal ratio)
{
    QPixmap pixmap = icon.pixmap(QSize(size, size), ratio);
    const int device = qRound(size * ratio);
    // QIcon does not enlarge its pictures: a 16-pixel one asked for at size 32 and ratio 2 is
    // scaled here to 64 device pixels.
    if (!pixmap.isNull() && pixmap.width() < device) {
        pixmap = pixmap.scaled(device, device, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        pixmap.setDevicePixelRatio(ratio);
    }
    return pixmap;
}

} // namespace tolvane
