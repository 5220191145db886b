#include "ui/grid/data/GrTextLayoutCache.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRect>
#include <QTransform>

#include <algorithm>

namespace tolvane {

namespace {

// A line Qt lays out alike with and without a rectangle: no line breaks, tabs, control or
// format characters (which its text formatting replaces or treats apart), no trailing blanks
// (which count in a formatted line's width only), no decorations.
bool IsPlainLine(const QFont &font, const QString &text)
{
    if (font.underline() || font.strikeOut() || font.overline() || text.isEmpty() ||
        text.back().isSpace())
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.isPrint(); });
}

} // namespace

const TTextLayoutCache::TLaidText &TTextLayoutCache::Layout(const QFont &font, int dpi,
                                                            const QString &text)
{
    if (font != FFont || dpi != FDpi || FTexts.size() >= MaxTexts) {
        FTexts.clear();
        FFont = font;
        FDpi = dpi;
    }
    auto found = FTexts.find(text);
    if (found == FTexts.end()) {
        TLaidText laid{QStaticText(text), {}};
        laid.Text.setTextFormat(Qt::PlainText);
        laid.Text.prepare(QTransform(), font);
        // The size Qt's text drawing aligns by: the line's height, not the static text's.
        laid.Size = QFontMetricsF(font)
                        .boundingRect(QRectF(), Qt::AlignLeft | Qt::TextSingleLine, text)
                        .size();
        found = FTexts.insert(text, laid);
    }
    return *found;
}

bool TTextLayoutCache::Draw(QPainter &painter, const QRect &rect, Qt::Alignment alignment,
                            const QString &text)
{
    const QFont &font = painter.font();
    if (painter.layoutDirection() == Qt::RightToLeft || !IsPlainLine(font, text))
        return false;
    const TLaidText &laid = Layout(font, painter.device()->logicalDpiY(), text);
    const QSizeF size = laid.Size;
    if (size.width() > rect.width() || size.height() > rect.height())
        return false;
    qreal x = rect.x();
    if (alignment.testFlag(Qt::AlignRight))
        x += rect.width() - size.width();
    else if (alignment.testFlag(Qt::AlignHCenter))
        x += (rect.width() - size.width()) / 2;
    qreal y = rect.y();
    if (alignment.testFlag(Qt::AlignBottom))
        y += rect.height() - size.height();
    else if (alignment.testFlag(Qt::AlignVCenter))
        y += (rect.height() - size.height()) / 2;
    painter.drawStaticText(QPointF(x, y), laid.Text);
    return true;
}

} // namespace tolvane
