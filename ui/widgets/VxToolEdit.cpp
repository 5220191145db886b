#include "ui/widgets/VxToolEdit.h"

#include "ui/widgets/UVxGraphicUtils.h"

#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace tolvane {

namespace {

// The rectangle the line edit writes its text in: the style's contents less the text margins.
QRect TextRect(const QLineEdit &edit)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.rect();
    option.lineWidth = edit.hasFrame()
                           ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit)
                           : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    return edit.style()
        ->subElementRect(QStyle::SE_LineEditContents, &option, &edit)
        .marginsRemoved(edit.textMargins());
}

} // namespace

bool PaintEdit(QLineEdit &edit, QPainter &painter, const TEditPaintInfo &info)
{
    if (edit.hasFocus() && !IsPaintingCopy(&edit))
        return false;
    const QPalette &palette = edit.palette();
    painter.fillRect(edit.rect(), ToQColor(info.BackColor, palette));
    if (info.FrameSingleBorder) {
        painter.setPen(ToQColor(clWindowFrame, palette));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(edit.rect().adjusted(0, 0, -1, -1));
    }
    const QRect rect = TextRect(edit);
    painter.setFont(edit.font());
    const int width = painter.fontMetrics().horizontalAdvance(info.Text);
    const Qt::Alignment horizontal =
        QStyle::visualAlignment(edit.layoutDirection(), info.Alignment) & Qt::AlignHorizontal_Mask;
    int x = rect.left();
    if (horizontal & Qt::AlignRight)
        x = rect.right() + 1 - width;
    else if (horizontal & Qt::AlignHCenter)
        x = (rect.left() + rect.right() + 1 - width) / 2;
    painter.save();
    painter.setClipRect(rect);
    painter.setPen(ToQColor(info.TextColor, palette));
    painter.drawText(QRect(x, rect.top(), width, rect.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, info.Text);
    painter.restore();
    return true;
}

} // namespace tolvane
