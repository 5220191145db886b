/*
 * Draws control parts and backgrounds through the widget's QStyle, taking Win32-style DFC_ types
 * and DFCS_ states. DrawThemedFrameControl bundles its arguments into a TFrameControl and passes
 * it to the drawing function for the type, which picks the part from the state and returns false
 * when it has none to draw. DrawThemedBackground either fills a rectangle or, when
 * ShowsParentBackground agrees, lets PerformEraseBackground render the parent's background there.
 * The bits that decision may depend on live on each widget as a dynamic property. The last
 * functions answer cursor and translucency questions and draw text and images.
 */
#include "ui/widgets/UVxThemedDrawing.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionMenuItem>
#include <QStyleOptionSizeGrip>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace tolvane {

namespace {

// Key of the dynamic property holding a widget's style bits. Add, Remove and Get must all use this
// same key, or a bit set by one is not seen by the others.
constexpr const char *ThemedStyleProperty = "vxThemedControlStyle";

// Whether the parent's background may stand for a fill of this colour: only with themes on, as
// the classic look fills every control flat.
bool ShowsParentBackground(const QWidget *control, const QColor &color,
                           bool needsParentBackground)
{
    const QWidget *parent = control->parentWidget();
    if (!parent || !IsThemedStyle(*control->style()))
        return false;
    // rgb() leaves out the alpha, so a half-transparent colour still matches an opaque parent
    // colour with the same red, green and blue.
    if (color.rgb() != parent->palette().color(parent->backgroundRole()).rgb())
        return false;
    // With needsParentBackground false the matching colour is enough; with it true the control
    // must also have csParentBackground set through AddThemedControlStyle.
    return !needsParentBackground || (GetThemedControlStyle(control) & csParentBackground);
}

// Inactive wins over everything and leaves out State_Enabled, which styles draw as disabled.
// Pushed wins over hot: DFCS_PUSHED with DFCS_HOT gives Enabled and Sunken, without MouseOver.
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

// One frame control to draw: where, in which state, with whose palette and style.
struct TFrameControl
{
    // A reference to the caller's painter, so a TFrameControl must not outlive the call it was
    // made for. Being a reference, it can be drawn with even through a const TFrameControl.
    QPainter &Painter;
    QRect Rect;
    unsigned State;
    const QWidget *Widget;

    // The low byte is the part number, whose meaning depends on the DFC_ type; the bits above it
    // are flags tested with Has().
    unsigned Part() const { return State & 0xFF; }
    // True when at least one of the given bits is set, so a combined argument such as DFCS_FLAT |
    // DFCS_TRANSPARENT asks for either, not both.
    bool Has(unsigned flag) const { return (State & flag) != 0; }
    const QStyle *Style() const { return Widget ? Widget->style() : QApplication::style(); }
    void Init(QStyleOption &option) const
    {
        if (Widget)
            option.initFrom(Widget);
        // These must follow initFrom(), which fills in the widget's own rectangle and state. The
        // part is drawn from the requested state, so a focused or hovered widget does not change
        // it; palette and direction still come from the widget.
        option.rect = Rect;
        option.state = FrameState(State);
        // An enabled widget hands over a palette set to its active or inactive group, so the
        // disabled colours have to be chosen explicitly.
        if (Has(DFCS_INACTIVE))
            option.palette.setCurrentColorGroup(QPalette::Disabled);
    }
    void Primitive(QStyle::PrimitiveElement element, const QStyleOption &option) const
    {
        Style()->drawPrimitive(element, &option, &Painter, Widget);
    }
    // A button face, unless the background is to stay as it is.
    void Face(const QStyleOption &option) const
    {
        if (!Has(DFCS_TRANSPARENT))
            Primitive(QStyle::PE_PanelButtonBevel, option);
    }
};

// Arrows on a button face, the combo box's button and the size grips.
bool DrawScrollPart(const TFrameControl &control)
{
    // Indexed directly by the part number, so the order must stay that of DFCS_SCROLLUP, DOWN,
    // LEFT and RIGHT, 0 to 3. DFCS_SCROLLLEFT is 2 and picks PE_IndicatorArrowLeft.
    static constexpr QStyle::PrimitiveElement Arrows[] = {
        QStyle::PE_IndicatorArrowUp, QStyle::PE_IndicatorArrowDown,
        QStyle::PE_IndicatorArrowLeft, QStyle::PE_IndicatorArrowRight};
    const unsigned part = control.Part();
    if (part == DFCS_SCROLLSIZEGRIP || part == DFCS_SCROLLSIZEGRIPRIGHT) {
        QStyleOptionSizeGrip option;
        control.Init(option);
        // Some styles take the corner from the direction alone.
        const bool right = part == DFCS_SCROLLSIZEGRIP;
        option.corner = right ? Qt::BottomRightCorner : Qt::BottomLeftCorner;
        option.direction = right ? Qt::LeftToRight : Qt::RightToLeft;
        control.Style()->drawControl(QStyle::CE_SizeGrip, &option, &control.Painter,
                                     control.Widget);
        return true;
    }
    // Keeps the lookup in Arrows within its four entries; the combo box part is let through
    // because it takes its arrow without the table.
    if (part > DFCS_SCROLLRIGHT && part != DFCS_SCROLLCOMBOBOX)
        return false;
    QStyleOptionButton option;
    control.Init(option);
    // The combo box button gets its face even with DFCS_TRANSPARENT, which Face() would honour by
    // leaving it out.
    if (part == DFCS_SCROLLCOMBOBOX)
        control.Primitive(QStyle::PE_PanelButtonBevel, option);
    else
        control.Face(option);
    control.Primitive(part == DFCS_SCROLLCOMBOBOX ? QStyle::PE_IndicatorArrowDown : Arrows[part],
                      option);
    return true;
}

// Where the radio image covers its rectangle: black on white.
void DrawRadioMask(const TFrameControl &control, QStyleOptionButton option)
{
    // The image is made in device pixels to stay sharp on scaled screens: a 13 by 13 rectangle at
    // ratio 2 gives a 26 by 26 image, still drawn into as 13 by 13.
    const qreal ratio = control.Painter.device()->devicePixelRatioF();
    QImage image(control.Rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    // The image has its own origin, so the indicator goes to (0, 0) and not to the target
    // position. The option is a copy, so the caller's rectangle stays as it was.
    option.rect = QRect(QPoint(), control.Rect.size());
    {
        // The block ends this painter before the image is read for its mask.
        QPainter painter(&image);
        control.Style()->drawPrimitive(QStyle::PE_IndicatorRadioButton, &option, &painter,
                                       control.Widget);
    }
    QImage mask = image.createAlphaMask();
    // The mask has one bit per pixel: index 0, outside the indicator, becomes white and index 1,
    // covered by it, black.
    mask.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    control.Painter.drawImage(control.Rect, mask);
}

void DrawPushButton(const TFrameControl &control, QStyleOptionButton &option)
{
    if (control.Has(DFCS_CHECKED))
        option.state |= QStyle::State_On;
    // Transparent wins when both flags are set: the fill is skipped and only the bevel frame is
    // drawn over what is already there.
    if (control.Has(DFCS_FLAT | DFCS_TRANSPARENT)) {
        // The style's flat button shows nothing at rest; a flat face keeps a thin border.
        if (!control.Has(DFCS_TRANSPARENT))
            control.Painter.fillRect(control.Rect, option.palette.button());
        control.Primitive(QStyle::PE_FrameButtonBevel, option);
        return;
    }
    // The comparison is exact, so the default-button look appears only at rest; a pushed, hot,
    // checked or inactive button has other state bits and goes without it.
    if (control.Has(DFCS_MONO) && option.state == QStyle::State_Enabled)
        option.features |= QStyleOptionButton::DefaultButton;
    control.Style()->drawControl(QStyle::CE_PushButtonBevel, &option, &control.Painter,
                                 control.Widget);
}

bool DrawButtonPart(const TFrameControl &control)
{
    QStyleOptionButton option;
    control.Init(option);
    const bool checked = control.Has(DFCS_CHECKED);
    switch (control.Part()) {
    case DFCS_BUTTONCHECK:
        // Checked is tested first, so DFCS_MONO gives the partly checked mark only when
        // DFCS_CHECKED is absent.
        option.state |= checked                     ? QStyle::State_On
                        : control.Has(DFCS_MONO)    ? QStyle::State_NoChange
                                                    : QStyle::State_Off;
        control.Primitive(QStyle::PE_IndicatorCheckBox, option);
        return true;
    case DFCS_BUTTON3STATE: // checked shows the third state
        option.state |= checked ? QStyle::State_NoChange : QStyle::State_Off;
        control.Primitive(QStyle::PE_IndicatorCheckBox, option);
        return true;
    case DFCS_BUTTONRADIO:
    case DFCS_BUTTONRADIOIMAGE:
        option.state |= checked ? QStyle::State_On : QStyle::State_Off;
        control.Primitive(QStyle::PE_IndicatorRadioButton, option);
        return true;
    case DFCS_BUTTONRADIOMASK:
        DrawRadioMask(control, option);
        return true;
    case DFCS_BUTTONPUSH:
        DrawPushButton(control, option);
        return true;
    default:
        return false;
    }
}

// A window caption's button: its face with the style's title-bar icon, moved as a pressed
// button's label is.
bool DrawCaptionPart(const TFrameControl &control)
{
    // Indexed by the part number, so the order must follow DFCS_CAPTIONCLOSE, MIN, MAX, RESTORE
    // and HELP, 0 to 4. The check below rejects larger numbers before the lookup.
    static constexpr QStyle::StandardPixmap Icons[] = {
        QStyle::SP_TitleBarCloseButton, QStyle::SP_TitleBarMinButton,
        QStyle::SP_TitleBarMaxButton, QStyle::SP_TitleBarNormalButton,
        QStyle::SP_TitleBarContextHelpButton};
    if (control.Part() > DFCS_CAPTIONHELP)
        return false;
    QStyleOptionButton option;
    control.Init(option);
    control.Face(option);
    const QStyle *style = control.Style();
    QRect iconRect = control.Rect;
    if (control.Has(DFCS_PUSHED))
        iconRect.translate(style->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option,
                                              control.Widget),
                           style->pixelMetric(QStyle::PM_ButtonShiftVertical, &option,
                                              control.Widget));
    // Inactive is tested before hot, so a disabled button under the mouse keeps its disabled icon.
    const QIcon::Mode mode = control.Has(DFCS_INACTIVE) ? QIcon::Disabled
                             : control.Has(DFCS_HOT)    ? QIcon::Active
                                                        : QIcon::Normal;
    style->standardIcon(Icons[control.Part()], &option, control.Widget)
        .paint(&control.Painter, iconRect, Qt::AlignCenter, mode);
    return true;
}

// The style has no element of its own for the bullet: a dot in the text colour, as the style's
// menus mark the chosen one of several items.
void DrawMenuBullet(const TFrameControl &control, const QStyleOption &option)
{
    // Two fifths of the shorter side, in whole pixels: a 16 by 20 rectangle gives 16 * 2 / 5 = 6.
    // Multiplying first matters, as 2 / 5 alone would be 0.
    const int side = std::min(control.Rect.width(), control.Rect.height()) * 2 / 5;
    QRect dot(0, 0, side, side);
    dot.moveCenter(control.Rect.center());
    control.Painter.save();
    control.Painter.setRenderHint(QPainter::Antialiasing);
    control.Painter.setPen(Qt::NoPen);
    control.Painter.setBrush(option.palette.text());
    control.Painter.drawEllipse(QRectF(dot));
    control.Painter.restore();
}

// The marks of a menu item: the sub-menu arrow (pointing left in a right-to-left menu), the
// check mark and the bullet of a choice among several.
bool DrawMenuPart(const TFrameControl &control)
{
    QStyleOptionMenuItem option;
    control.Init(option);
    switch (control.Part()) {
    case DFCS_MENUARROW:
        control.Primitive(QStyle::PE_IndicatorArrowRight, option);
        return true;
    case DFCS_MENUARROWRIGHT:
        control.Primitive(QStyle::PE_IndicatorArrowLeft, option);
        return true;
    case DFCS_MENUCHECK:
        control.Primitive(QStyle::PE_IndicatorMenuCheckMark, option);
        return true;
    case DFCS_MENUBULLET:
        DrawMenuBullet(control, option);
        return true;
    default:
        return false;
    }
}

} // namespace

// The whole name is compared, ignoring case, so only the plain "windows" style counts as classic;
// "fusion" or "windowsvista" are themed.
bool IsThemedStyle(const QStyle &style)
{
    return style.name().compare(QStringLiteral("windows"), Qt::CaseInsensitive) != 0;
}

// Adds to the bits already set. Bits outside ThemedStyleMask are dropped, and no repaint is
// requested here.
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

// A widget that never had the property returns an invalid QVariant, which toUInt() turns into 0,
// so no bits are set by default.
uint32_t GetThemedControlStyle(const QWidget *control)
{
    return control->property(ThemedStyleProperty).toUInt() & ThemedStyleMask;
}

// Takes only the colour of the painter's current brush; a pattern or texture in it is lost, since
// the next overload makes a solid brush.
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

// The other two overloads end here. The rectangle is in the control's coordinates in both
// branches, and a patterned brush is compared with the parent by its colour alone.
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
    const TFrameControl control{painter, rect, state, widget};
    switch (type) {
    case DFC_SCROLL:
        return DrawScrollPart(control);
    case DFC_BUTTON:
        return DrawButtonPart(control);
    case DFC_CAPTION:
        return DrawCaptionPart(control);
    case DFC_MENU:
    case DFC_POPUPMENU:
        return DrawMenuPart(control);
    default:
        return false;
    }
}

// The offset is the point of the parent that lands on the painter's origin, normally the control's
// position. For a control at (30, 40) the painter moves by (-30, -40), so the parent's pixel at
// (30, 40) appears at the control's top left corner. Without a parent nothing is drawn.
void PerformEraseBackground(QWidget *control, QPainter &painter, QPoint offset,
                            const QRect &clipRect)
{
    QWidget *parent = control->parentWidget();
    if (!parent)
        return;
    painter.save();
    // Set before the translation, because the rectangle is in the control's coordinates;
    // afterwards it would be shifted by the offset. Intersecting keeps the clip the caller already
    // had.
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

// A test of geometry alone: it stays true when another widget covers the control under the cursor.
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
    // A control placed directly on a window gives true, one inside a panel on that window false. A
    // control without a parent is itself the window and gives true.
    return !parent || parent->isWindow();
}

// With DT_CALCRECT nothing is drawn: rect is overwritten with the space the text needs. That bit
// is removed before the flags reach QPainter; the rest are passed on as they are, so they must be
// Qt text flags. The unnamed bool has no effect.
void DrawTextOnGlass(QPainter &painter, const QString &text, QRect &rect, bool, int flags)
{
    // The painter composes with the alpha of a translucent window by itself.
    if (flags & DT_CALCRECT)
        rect = painter.boundingRect(rect, flags & ~DT_CALCRECT, text);
    else
        painter.drawText(rect, flags, text);
}

// An index outside the list, such as -1 for no image, draws nothing. The unnamed bool has no
// effect.
void DrawImageListOnGlass(const std::vector<QPixmap> &imageList, int index, QPainter &painter,
                          int x, int y, bool)
{
    // The images carry their own alpha, which the painter keeps on glass as elsewhere.
    if (index >= 0 && index < static_cast<int>(imageList.size()))
        painter.drawPixmap(x, y, imageList[static_cast<size_t>(index)]);
}

} // namespace tolvane
