#include "ui/workbench/shell/ULinkLook.h"

#include "ui/widgets/VxLinkLabel.h"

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
    // A link label shows its recorded cursor away from its own links: the hand is that cursor.
    if (auto *linkLabel = qobject_cast<TVxCustomLinkLabel *>(&label))
        linkLabel->Loaded();
}

} // namespace tolvane
