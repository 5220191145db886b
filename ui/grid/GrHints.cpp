#include "ui/grid/GrHints.h"

#include <QToolTip>
#include <QWidget>

namespace tolvane {

void ShowHintAt(QWidget *control, QPoint at, const QString &text, const TRect &area)
{
    // The tool tip goes by itself as soon as the mouse leaves the area.
    if (control)
        QToolTip::showText(control->mapToGlobal(at), text, control, area.ToQRect());
}

void ReleaseHint()
{
    QToolTip::hideText();
}

bool IsParentFormActive(const QWidget *control)
{
    return control && control->window() && control->window()->isActiveWindow();
}

} // namespace tolvane
