#include "ui/workbench/shell/ULinkLook.h"

#include <QWidget>

namespace tolvane {

void ShowAsLink(QWidget &label, QFont font)
{
    font.setUnderline(true);
    label.setFont(font);
    QPalette linkPalette = label.palette();
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    label.setPalette(linkPalette);
    label.setCursor(Qt::PointingHandCursor);
}

} // namespace tolvane
