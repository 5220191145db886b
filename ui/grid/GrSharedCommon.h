#pragma once
// The providers of the grid library: classes of class-level functions only (never
// instantiated) for rectangle arithmetic, colour blending and the drawing of faces, focus
// frames and text; plus rotated text and the drag threshold.
#include "ui/grid/data/GrClasses.h"
#include "ui/grid/GrSharedDraw.h"

#include <QPoint>

class QImage;
class QPainter;

namespace tolvane {

class TCalcProvider
{
public:
    TCalcProvider() = delete;
    // False when one rectangle lies wholly left of, right of, above or below the other;
    // touching edges overlap.
    static bool RectsOverlap(const TRect &a, const TRect &b);
    // Where a width × height box goes inside the rectangle, margin pixels from the sides it
    // is aligned to; centring halves toward zero.
    static QPoint PlaceInRect(int width, int height, TVerticalAlignment verticalAlignment,
                              TAlignment alignment, const TRect &rect, int margin);
    static TRect ResizeRect(const TRect &rect, int dLeft, int dTop, int dRight, int dBottom);
};

class TGraphicsProvider
{
public:
    TGraphicsProvider() = delete;
    static constexpr auto BlendColor = &tolvane::BlendColor;
    static constexpr auto MixColors = &tolvane::MixColors;
    static constexpr auto SetClipRect = &tolvane::SetClipRect;
    // A button face: the inside filled with clBtnFace, a one-pixel frame in clBtnHighlight at
    // the top and left and clWindowFrame (dark) or clBtnShadow at the bottom and right.
    static void DrawRaisedFace(QPainter &painter, const TRect &rect, bool dark);
    // A one-pixel focus frame: solid in clHighlight, or dotted in black on white.
    static void DrawFocus(QPainter &painter, const TRect &rect, bool solid);
    // One line of text, vertically centred, cut with an ellipsis when too long; alignment
    // 0 left, 1 right, 2 centre.
    static void DrawTextLine(QPainter &painter, const TRect &rect, bool rightToLeft,
                             const QString &text, TAlignment alignment);
    // Text in a rectangle, wrapped at words or on one line, aligned both ways.
    static void DrawTextBlock(QPainter &painter, const TRect &rect, bool rightToLeft,
                              const QString &text, bool wordWrap,
                              TVerticalAlignment verticalAlignment, TAlignment alignment);
};

class TMaskProvider
{
public:
    TMaskProvider() = delete;
    static constexpr auto BlendColor = &tolvane::BlendColor;
    static constexpr auto AlphaDrawMasked = &tolvane::AlphaDrawMasked;
};

class TDrawProvider
{
public:
    TDrawProvider() = delete;
    // A picture with an alpha channel is blended per channel as alpha × source / 255 plus
    // (1 - alpha / 255) × background, each rounded; others are drawn as they are.
    static void DrawBitmapAlpha(QPainter &painter, int x, int y, const QImage &picture);
};

// Text turned by 90 degrees, reading upwards from the bottom of the rectangle; with multiLine a
// text with carriage returns is drawn line by line, each next line one text height further
// right.
void DrawVerticalText(QPainter &painter, const TRect &rect, const QString &text, bool multiLine);

// The point lies more than tolerance pixels away from the origin in x or in y.
inline bool MovedBeyond(QPoint point, QPoint origin, int tolerance)
{
    return qAbs(point.x() - origin.x()) > tolerance || qAbs(point.y() - origin.y()) > tolerance;
}

} // namespace tolvane
