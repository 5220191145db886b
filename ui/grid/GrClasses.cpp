/*
 * Small helpers the grid code shares: measuring text with Qt font metrics, showing and hiding
 * hints, and splitting "name=value" lines. They keep no state of their own. The hint functions
 * work through QToolTip, whose single tip belongs to the whole application, so ReleaseHint hides
 * whichever tip is showing.
 */
#include "ui/grid/GrClasses.h"

#include <QToolTip>
#include <QWidget>

#include <algorithm>

namespace tolvane {

QSize GetTextExtent(const QFontMetrics &metrics, const QString &text)
{
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}

int TextWidthW(const QFontMetrics &metrics, const QString &text)
{
    return GetTextExtent(metrics, text).width();
}

int TextHeightW(const QFontMetrics &metrics, const QString &text)
{
    return GetTextExtent(metrics, text).height();
}

int TextWidthByDrawText(const QFontMetrics &metrics, const QString &text)
{
    return metrics.boundingRect(QRect(), Qt::TextExpandTabs, text).width();
}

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
    // Wrapping needs a positive width, hence the lower bound of 1. The height is only generous
    // room for the wrapped lines; the result is the size the text really takes.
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

QString ItemName(const QString &line)
{
    // The first '=' splits the line: "a=b=c" has the name "a" and, in ItemValue, the value "b=c".
    // Without one, the whole line is the name and the value is empty.
    const qsizetype equals = line.indexOf(u'=');
    return equals < 0 ? line : line.left(equals);
}

QString ItemValue(const TStringList &list, int index)
{
    if (index < 0 || index >= list.Count())
        return {};
    const QString &line = list[index];
    const qsizetype equals = line.indexOf(u'=');
    return equals < 0 ? QString() : line.mid(equals + 1);
}

} // namespace tolvane
