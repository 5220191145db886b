#include "ui/grid/GrHints.h"

#include <QToolTip>
#include <QWidget>

#include <algorithm>

namespace tolvane {

void ShowHintAt(QWidget *control, const TRect &rect, const QString &text)
{
    if (control)
        QToolTip::showText(control->mapToGlobal(QPoint(rect.Left, rect.Top)), text, control,
                           rect.ToQRect());
}

TRect CalcHintRectFor(int maxWidth, const QString &text)
{
    // The tool tip's own margins: its label is framed by one pixel and indented by the style.
    constexpr int Margin = 4;
    const QFontMetrics metrics(QToolTip::font());
    const QRect bounds = metrics.boundingRect(QRect(0, 0, std::max(maxWidth, 1), 0x10000),
                                              Qt::TextWordWrap, text);
    return {0, 0, bounds.width() + 2 * Margin, bounds.height() + 2 * Margin};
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
