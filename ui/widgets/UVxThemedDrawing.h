#pragma once
#include <QBrush>
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

class QPainter;
class QPixmap;
class QStyle;
class QWidget;

namespace tolvane {

// Drawing that keeps the widgets right under any style: a flat fill or the parent's own
// background, themed frame controls from the widget style, and text and images on translucent
// ("glass") windows.

// Whether the style stands for themes switched on: every style but the plain Windows one, whose
// bevel-edged look is the classic one.
bool IsThemedStyle(const QStyle &style);

// Theme style bits a control carries: it needs its border painted, it shows the parent's
// background.
constexpr uint32_t csNeedsBorderPaint = 0x20000;
constexpr uint32_t csParentBackground = 0x40000;
constexpr uint32_t ThemedStyleMask = 0x60000;

void AddThemedControlStyle(QWidget *control, uint32_t style);
void RemoveThemedControlStyle(QWidget *control, uint32_t style);
uint32_t GetThemedControlStyle(const QWidget *control);

// Fills the rectangle with the colour, or paints the parent's background into it when the
// colour is the parent's and the control may show it.
void DrawThemedBackground(QWidget *control, QPainter &painter, const QRect &rect,
                          bool needsParentBackground);
void DrawThemedBackground(QWidget *control, QPainter &painter, const QRect &rect,
                          const QColor &color, bool needsParentBackground);
void DrawThemedBackground(QWidget *control, QPainter &painter, const QRect &rect,
                          const QBrush &brush, bool needsParentBackground);

// Frame-control kinds, their parts (the low byte of the state) and their states.
enum : unsigned {
    DFC_CAPTION = 1,
    DFC_MENU = 2,
    DFC_SCROLL = 3,
    DFC_BUTTON = 4,
    DFC_POPUPMENU = 5,
    DFCS_CAPTIONCLOSE = 0,
    DFCS_CAPTIONMIN = 1,
    DFCS_CAPTIONMAX = 2,
    DFCS_CAPTIONRESTORE = 3,
    DFCS_CAPTIONHELP = 4,
    DFCS_MENUARROW = 0,
    DFCS_MENUCHECK = 1,
    DFCS_MENUBULLET = 2,
    DFCS_MENUARROWRIGHT = 4,
    DFCS_SCROLLUP = 0,
    DFCS_SCROLLDOWN = 1,
    DFCS_SCROLLLEFT = 2,
    DFCS_SCROLLRIGHT = 3,
    DFCS_SCROLLCOMBOBOX = 5,
    DFCS_SCROLLSIZEGRIP = 8,
    DFCS_SCROLLSIZEGRIPRIGHT = 0x10,
    DFCS_BUTTONCHECK = 0,
    DFCS_BUTTONRADIOIMAGE = 1,
    DFCS_BUTTONRADIOMASK = 2,
    DFCS_BUTTONRADIO = 4,
    DFCS_BUTTON3STATE = 8,
    DFCS_BUTTONPUSH = 0x10,
    DFCS_INACTIVE = 0x0100,
    DFCS_PUSHED = 0x0200,
    DFCS_CHECKED = 0x0400,
    DFCS_TRANSPARENT = 0x0800,
    DFCS_HOT = 0x1000,
    DFCS_FLAT = 0x4000,
    DFCS_MONO = 0x8000,
};
// Draws a frame control with the widget style: scroll arrows, the combo box's button, check
// boxes, radio buttons and push buttons as themed elements; every other part (transparent
// arrows, size grips, three-state boxes, radio images and masks, flat and transparent push
// buttons, caption buttons, menu marks) as the style draws that kind of thing. False for a kind
// or part there is no drawing for. The widget (optional) gives palette and style.
bool DrawThemedFrameControl(QPainter &painter, const QRect &rect, unsigned type, unsigned state,
                            const QWidget *widget = nullptr);

// A rectangle that means: no clipping.
inline const QRect NoClipRect{QPoint(0x7FFFFFFF, 0x7FFFFFFF), QPoint(0x7FFFFFFF, 0x7FFFFFFF)};
// Lets the parent paint its background into the painter, which draws in the control's
// coordinates shifted by the offset (by default the control's position in the parent).
void PerformEraseBackground(QWidget *control, QPainter &painter, QPoint offset,
                            const QRect &clipRect);
void PerformEraseBackground(QWidget *control, QPainter &painter, QPoint offset);
void PerformEraseBackground(QWidget *control, QPainter &painter);
void PerformEraseBackground(QWidget *control, QPainter &painter, const QRect &clipRect);

bool IsCursorInClientRect(const QWidget *control);
// The control paints onto a translucent window.
bool IsGlassPaint(const QWidget *control);
bool NeedsGlassRepaint(const QWidget *control);
// Qt text flags plus this one: only measure, giving the needed rectangle back in rect.
constexpr int DT_CALCRECT = 0x40000000; // above every Qt text flag
void DrawTextOnGlass(QPainter &painter, const QString &text, QRect &rect, bool glass, int flags);
// Draws the image of the list at (x, y); on glass the image keeps its own transparency.
void DrawImageListOnGlass(const std::vector<QPixmap> &imageList, int index, QPainter &painter,
                          int x, int y, bool glass);

} // namespace tolvane
