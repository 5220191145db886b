#pragma once
// The geometry of a balloon: body with round corners, the triangular stem whose tip points at
// the anchor, header, icon, message and close button inside, and the placement that keeps the
// balloon on the work area by flipping it to another side of the stem tip.
#include <QPolygon>
#include <QRect>
#include <QString>

namespace tolvane {

enum TVxBalloonPosition { bpAuto, bpLeftDown, bpRightDown, bpLeftUp, bpRightUp };

// The system generation a layout follows (the plain look is the one before Vista, unstyled).
struct TVxBalloonPlatform
{
    bool Vista = false;
    bool CC6 = false;
    bool Styled = false;
};

// The measured parts; an empty size means the part is not shown.
struct TVxBalloonContent
{
    QSize Header;
    QSize Message;
    QSize Icon;
    QSize CloseButton;
    bool ShowIcon = false;
    bool ShowCloseBtn = false;
    bool MultiLineMsg = false;
};

// A text is multi-line when something follows its first line break (CR LF counts as one).
bool IsMultiLineMessage(const QString &text);
// Shifts the rectangle, keeping its size, so that it lies inside the area where it can.
QRect KeepInsideRect(QRect rect, const QRect &area);

class TVxBalloonGeometry
{
public:
    TVxBalloonPosition Position = bpAuto;
    // How far an upward balloon is lifted: the height of the anchor control.
    int SwitchHeight = 0;
    int TipHeight = 0;
    int TipWidth = 0;
    int TipDelta = 0;
    QPoint IconPos;
    QRect RoundRect;
    QRect StemRect;
    QRect MsgRect;
    QRect HeaderRect;
    QRect CloseBtnRect;

    // Lays the parts out; the balloon's rectangle relative to the stem tip.
    QRect Layout(const TVxBalloonContent &content, const TVxBalloonPlatform &platform);
    // Where a rectangle's top-left lies relative to the stem tip, for a position.
    QPoint StemOffset(TVxBalloonPosition position, const QSize &size) const;
    // The stem tip of a placed rectangle.
    QPoint StemPoint(const QRect &rect) const;
    // The rectangle placed for another position around the same stem tip.
    QRect Replace(const QRect &rect, TVxBalloonPosition from, TVxBalloonPosition to) const;
    // Chooses and flips the position so that the balloon fits the work area, re-placing the
    // rectangle, and puts the stem on the side the position gives.
    QRect FitToWorkArea(QRect rect, const QRect &workArea);
    // The stem triangle, tip first, in the balloon's own coordinates.
    QPolygon StemTriangle() const;
};

} // namespace tolvane
