#include "ui/grid/GrHints.h"

#include <QFontMetrics>
#include <QStringList>
#include <QTextLayout>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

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

QString WrapHintText(const QString &text, int maxWidth)
{
    // The hint window frames its text by a pixel and indents it by the style's margin.
    constexpr int Margins = 2 * 4;
    const qreal width = std::max(maxWidth - Margins, 1);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QStringList lines;
    for (const QString &paragraph : text.split(u'\n')) {
        if (QFontMetrics(QToolTip::font()).horizontalAdvance(paragraph) <= width) {
            lines << paragraph;
            continue;
        }
        QTextLayout layout(paragraph, QToolTip::font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            QString part = paragraph.mid(line.textStart(), line.textLength());
            while (part.endsWith(u' '))
                part.chop(1);
            lines << part;
        }
        layout.endLayout();
    }
    return lines.join(u'\n');
}

bool IsParentFormActive(const QWidget *control)
{
    return control && control->window() && control->window()->isActiveWindow();
}

} // namespace tolvane
