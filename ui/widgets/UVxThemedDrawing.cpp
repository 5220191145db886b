#include "ui/widgets/UVxThemedDrawing.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVariant>
#include <QWidget>
#include <qdrawutil.h>

namespace tolvane {

namespace {

constexpr const char *ThemedStyleProperty = "vxThemedControlStyle";

// Whether the parent's background may stand for a fill of this colour.
bool ShowsParentBackground(const QWidget *control, const QColor &color,
                           bool needsParentBackground)
{
    const QWidget *parent = control->parentWidget();
    if (!parent)
        return false;
    if (color.rgb() != parent->palette().color(parent->backgroundRole()).rgb())
        return false;
    return !needsParentBackground || (GetThemedControlStyle(control) & csParentBackground);
}

QStyle::State FrameState(unsigned state)
{
    if (state & DFCS_INACTIVE)
        return QStyle::State_None;
    QStyle::State result = QStyle::State_Enabled;
    if (state & DFCS_PUSHED)
        result |= QStyle::State_Sunken;
    else if (state & DFCS_HOT)
        result |= QStyle::State_MouseOver;
    return result;
}

const QStyle *StyleOf(const QWidget *widget)
{
    return widget ? widget->style() : QApplication::style();
}

void InitOption(QStyleOption &option, const QRect &rect, unsigned state, const QWidget *widget)
{
    if (widget)
        option.initFrom(widget);
    option.rect = rect;
    option.state = FrameState(state);
}

bool DrawScrollPart(QPainter &painter, const QRect &rect, unsigned state, const QWidget *widget)
{
    static constexpr QStyle::PrimitiveElement Arrows[] = {
        QStyle::PE_IndicatorArrowUp, QStyle::PE_IndicatorArrowDown,
        QStyle::PE_IndicatorArrowLeft, QStyle::PE_IndicatorArrowRight};
    const unsigned part = state & 0xFF;
    const bool arrow = part <= DFCS_SCROLLRIGHT && !(state & DFCS_TRANSPARENT);
    if (!arrow && part != DFCS_SCROLLCOMBOBOX)
        return false;
    QStyleOptionButton option;
    InitOption(option, rect, state, widget);
    const QStyle *style = StyleOf(widget);
    style->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, widget);
    style->drawPrimitive(arrow ? Arrows[part] : QStyle::PE_IndicatorArrowDown, &option, &painter,
                         widget);
    return true;
}

bool DrawButtonPart(QPainter &painter, const QRect &rect, unsigned state, const QWidget *widget)
{
    QStyleOptionButton option;
    InitOption(option, rect, state, widget);
    const QStyle *style = StyleOf(widget);
    switch (state & 0xFF) {
    case DFCS_BUTTONCHECK:
        option.state |= (state & DFCS_CHECKED) ? QStyle::State_On
                        : (state & DFCS_MONO)  ? QStyle::State_NoChange
                                               : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, widget);
        return true;
    case DFCS_BUTTONRADIO:
        option.state |= (state & DFCS_CHECKED) ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorRadioButton, &option, &painter, widget);
        return true;
    case DFCS_BUTTONPUSH:
        if (state & (DFCS_TRANSPARENT | DFCS_FLAT))
            return false;
        if ((state & DFCS_MONO) && option.state == QStyle::State_Enabled)
            option.features |= QStyleOptionButton::DefaultButton;
        style->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, widget);
        return true;
    default:
        return false;
    }
}

// The classic look for what the style has no element for: a bevelled button face.
bool DrawClassicFrameControl(QPainter &painter, const QRect &rect, unsigned type,
                             unsigned state, const QWidget *widget)
{
    if (type != DFC_BUTTON && type != DFC_SCROLL)
        return false;
    const QPalette palette = widget ? widget->palette() : QApplication::palette();
    if (state & DFCS_FLAT)
        qDrawPlainRect(&painter, rect, palette.color(QPalette::Shadow), 1,
                       &palette.brush(QPalette::Button));
    else
        qDrawWinButton(&painter, rect, palette, (state & DFCS_PUSHED) != 0,
                       &palette.brush(QPalette::Button));
    return true;
}

} // namespace

void AddThemedControlStyle(QWidget *control, uint32_t style)
{
    control->setProperty(ThemedStyleProperty,
                         GetThemedControlStyle(control) | (style & ThemedStyleMask));
}

void RemoveThemedControlStyle(QWidget *control, uint32_t style)
{
    control->setProperty(ThemedStyleProperty,
                         GetThemedControlStyle(control) & ~(style & ThemedStyleMask));
}

uint32_t GetThemedControlStyle(const QWidget *control)
{
    return control->property(ThemedStyleProperty).toUInt() & ThemedStyleMask;
}

void DrawThemedBackground(QWidget *control, QPainter &painter, const QRect &rect,
                          bool needsParentBackground)
{
    DrawThemedBackground(control, painter, rect, painter.brush().color(), needsParentBackground);
}

void DrawThemedBackground(QWidget *control, QPainter &painter, const QRect &rect,
                          const QColor &color, bool needsParentBackground)
{
    DrawThemedBackground(control, painter, rect, QBrush(color), needsParentBackground);
}

void DrawThemedBackground(QWidget *control, QPainter &painter, const QRect &rect,
                          const QBrush &brush, bool needsParentBackground)
{
    if (ShowsParentBackground(control, brush.color(), needsParentBackground))
        PerformEraseBackground(control, painter, rect);
    else
        painter.fillRect(rect, brush);
}

bool DrawThemedFrameControl(QPainter &painter, const QRect &rect, unsigned type, unsigned state,
                            const QWidget *widget)
{
    if (type == DFC_SCROLL && DrawScrollPart(painter, rect, state, widget))
        return true;
    if (type == DFC_BUTTON && DrawButtonPart(painter, rect, state, widget))
        return true;
    return DrawClassicFrameControl(painter, rect, type, state, widget);
}

void PerformEraseBackground(QWidget *control, QPainter &painter, QPoint offset,
                            const QRect &clipRect)
{
    QWidget *parent = control->parentWidget();
    if (!parent)
        return;
    painter.save();
    if (clipRect != NoClipRect)
        painter.setClipRect(clipRect, Qt::IntersectClip);
    painter.translate(-offset);
    // Only the parent's own face: its other children are not part of the background.
    parent->render(&painter, QPoint(), QRegion(parent->rect()), QWidget::DrawWindowBackground);
    painter.restore();
}

void PerformEraseBackground(QWidget *control, QPainter &painter, QPoint offset)
{
    PerformEraseBackground(control, painter, offset, NoClipRect);
}

void PerformEraseBackground(QWidget *control, QPainter &painter)
{
    PerformEraseBackground(control, painter, control->pos(), NoClipRect);
}

void PerformEraseBackground(QWidget *control, QPainter &painter, const QRect &clipRect)
{
    PerformEraseBackground(control, painter, control->pos(), clipRect);
}

bool IsCursorInClientRect(const QWidget *control)
{
    return control->rect().contains(control->mapFromGlobal(QCursor::pos()));
}

bool IsGlassPaint(const QWidget *control)
{
    return control->window()->testAttribute(Qt::WA_TranslucentBackground);
}

bool NeedsGlassRepaint(const QWidget *control)
{
    if (!IsGlassPaint(control))
        return false;
    // Every widget here is double-buffered, so the first parent decides: only a window
    // composes the glass itself.
    const QWidget *parent = control->parentWidget();
    return !parent || parent->isWindow();
}

void DrawTextOnGlass(QPainter &painter, const QString &text, QRect &rect, bool, int flags)
{
    // The painter composes with the alpha of a translucent window by itself.
    if (flags & DT_CALCRECT)
        rect = painter.boundingRect(rect, flags & ~DT_CALCRECT, text);
    else
        painter.drawText(rect, flags, text);
}

void DrawImageListOnGlass(const std::vector<QPixmap> &imageList, int index, QPainter &painter,
                          int x, int y, bool)
{
    // The images carry their own alpha, which the painter keeps on glass as elsewhere.
    if (index >= 0 && index < static_cast<int>(imageList.size()))
        painter.drawPixmap(x, y, imageList[static_cast<size_t>(index)]);
}

} // namespace tolvane
