/*
 * Measures text with font metrics and splits name=value lines at the first equals sign.
 */
#include "ui/grid/data/GrClasses.h"

#include <QRegularExpression>

namespace tolvane {

// The height is that of one line, whatever line breaks the text holds.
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

QString WithLineFeeds(const QString &text)
{
    if (!text.contains(u'\r'))
        return text;
    // CR LF becomes one line feed, not two, and a lone CR becomes one as well.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n?"));
    return QString(text).replace(lineEnd, QStringLiteral("\n"));
}

int TextWidthByDrawText(const QFontMetrics &metrics, const QString &text)
{
    // Tabs are measured as they are drawn: the text drawing expands none.
    return metrics.boundingRect(QRect(), 0, WithLineFeeds(text)).width();
}

// A line without an equals sign is all name, and ItemValue gives it an empty value; a=b=c splits
// into a and b=c.
QString ItemName(const QString &line)
{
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
