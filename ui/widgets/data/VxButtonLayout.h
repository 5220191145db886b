#pragma once
// The geometry and colour rules of the speed button and its glyph painter, without widgets:
// where glyph, caption and drop-down mark go inside the button, where the drop-down menu
// opens, the grey look of an inactive glyph and the rings of the classic frame.
#include "ui/base/data/UColors.h"

#include <QFontMetrics>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

namespace tolvane {

enum TVxButtonState { rbsUp, rbsDisabled, rbsDown, rbsExclusive, rbsInactive };
constexpr int ButtonStateCount = 5;
// The number of equal-width glyph images side by side in one bitmap.
using TVxNumGlyphs = int;
constexpr TVxNumGlyphs MaxNumGlyphs = 5;
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TButtonStyle { bsAutoDetect, bsWin31, bsNew };
enum TVxDropDownMenuPos { dmpBottom, dmpRight };
enum TPopupAlignment { paLeft, paRight, paCenter };

// The width the drop-down mark takes beside the caption.
constexpr int PopupMarkWidth = 9;

struct TVxGlyphLayout
{
    QPoint GlyphPos;
    QRect TextBounds;
    QString Caption; // as fitted to the room left
};

struct TVxGlyphLayoutParams
{
    QRect Client;
    QPoint Offset;
    QString Caption;
    TButtonLayout Layout = blGlyphLeft;
    int Margin = -1;  // -1: centred with the spacing
    int Spacing = -1; // -1: shared with the margin
    bool PopupMark = false;
    QSize GlyphSize;  // (0, 0) without a glyph
    Qt::Alignment Alignment = Qt::AlignHCenter; // of the caption, already mirrored
    bool WordWrap = false;
};

// Places glyph and caption in the client rectangle; the caption is measured as FitCaption
// leaves it.
TVxGlyphLayout ComputeGlyphLayout(const TVxGlyphLayoutParams &params, const QFontMetrics &metrics);
// Without word wrap each line is cut with an ellipsis to the width; trailing line breaks go.
QString FitCaption(const QString &caption, const QFontMetrics &metrics, int width, bool wordWrap);
// The text flags a caption is measured and drawn with.
int CaptionTextFlags(Qt::Alignment alignment, bool wordWrap);
// Where the drop-down mark goes: right of the glyph unless the glyph is at the left, else right
// of the caption, or in the middle of an empty button.
QPoint PopupMarkPosition(const QRect &client, TButtonLayout layout, const QPoint &glyphPos,
                         const QSize &drawnGlyphSize, const QRect &textBounds, bool hasCaption);
// The pixel rows of the drop-down mark at (x, y): 7, 5, 3 and 1 pixels wide.
std::vector<QRect> PopupMarkRows(int x, int y);

// The inactive look of a glyph pixel: grey of the same brightness; the transparent colour and
// the button face stay.
TColor GrayedColor(TColor color, TColor transparentColor, TColor btnFace);

// Where the drop-down menu opens, in the button's coordinates.
QPoint DropDownMenuPoint(TVxDropDownMenuPos position, TPopupAlignment alignment, QSize button);

TColor LightenBy64(TColor color);
TColor DarkenBy64(TColor color);

// One one-pixel 3-D ring of the classic frame.
struct TVxFrameRing
{
    TColor TopLeft;
    TColor BottomRight;
};
struct TVxFrameLook
{
    std::vector<TVxFrameRing> Rings; // outer first
    bool ShadowPolyline = false;     // the pressed old-style edge inside the ring
};
// The classic frame of a button of the face colour (a plain colour).
TVxFrameLook SpeedButtonFrame(bool pressed, TButtonStyle style, bool flat, TColor face);

} // namespace tolvane
