#include "ui/widgets/VxPathLabel.h"

#include "ui/widgets/data/UVxSupportUtils.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tolvane {

namespace {

const QString Ellipsis = QStringLiteral("...");

// A zero-width space after each '/' lets a line end there.
QString BreakableAfterSlashes(const QString &text)
{
    QString result = text;
    result.replace(u'/', QStringLiteral("/\u200B"));
    return result;
}

} // namespace

TVxPathLabel::TVxPathLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

QRect TVxPathLabel::TextRect() const
{
    return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

QSize TVxPathLabel::Extra() const
{
    return size() - TextRect().size();
}

int TVxPathLabel::MinimumTextWidth() const
{
    return fontMetrics().horizontalAdvance(Ellipsis);
}

QString TVxPathLabel::ShownText() const
{
    if (wordWrap())
        return BreakableAfterSlashes(text());
    return ShortenPathToWidth(text(), fontMetrics(), std::max(TextRect().width(), 0), Ellipsis);
}

int TVxPathLabel::LayOut(QTextLayout &layout, int width) const
{
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setFont(font());
    layout.setTextOption(option);
    return int(std::ceil(StackTextLines(layout, width)));
}

bool TVxPathLabel::hasHeightForWidth() const
{
    return wordWrap();
}

int TVxPathLabel::heightForWidth(int width) const
{
    if (!wordWrap())
        return QLabel::heightForWidth(width);
    QTextLayout layout(ShownText());
    const QSize extra = Extra();
    const int lines = LayOut(layout, std::max(width - extra.width(), MinimumTextWidth()));
    return std::max(lines, fontMetrics().height()) + extra.height();
}

QSize TVxPathLabel::minimumSizeHint() const
{
    const int width = MinimumTextWidth() + Extra().width();
    // Wrapped, its height is that of the width it asks for: at the narrowest width every
    // character would be a line of its own, and the window would grow as tall as that.
    if (wordWrap())
        return QSize(width, heightForWidth(sizeHint().width()));
    return QSize(width, QLabel::minimumSizeHint().height());
}

QSize TVxPathLabel::sizeHint() const
{
    if (!wordWrap())
        return minimumSizeHint();
    // As wide as the text on one line, up to the 80 characters a wrapped label asks for.
    const int textWidth = std::min(fontMetrics().horizontalAdvance(text()),
                                   fontMetrics().averageCharWidth() * 80);
    const int width = std::max(textWidth, MinimumTextWidth()) + Extra().width();
    return QSize(width, heightForWidth(width));
}

void TVxPathLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect rect = TextRect();
    if (!wordWrap()) {
        style()->drawItemText(&painter, rect, int(alignment()), palette(), isEnabled(),
                              ShownText(), foregroundRole());
        return;
    }
    QTextLayout layout(ShownText());
    const int height = LayOut(layout, rect.width());
    int top = rect.top();
    if (alignment() & Qt::AlignVCenter)
        top += (rect.height() - height) / 2;
    else if (alignment() & Qt::AlignBottom)
        top += rect.height() - height;
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, QPointF(rect.left(), top));
}

} // namespace tolvane
