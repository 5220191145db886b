/*
 * Works out where a balloon's parts and stem go, first in the balloon's own coordinates and then
 * against the work area. Layout builds the body at the origin with the stem below it and returns
 * the whole rectangle relative to the anchor point; once moved to the anchor, that rectangle goes
 * to FitToWorkArea. This second step settles Position and shifts the stored parts to match, so it
 * runs once after each Layout, as a repeat could shift them again. StemTriangle then reads the
 * settled state.
 */
#include "ui/widgets/data/UVxBalloonGeometry.h"

#include <algorithm>

namespace tolvane {

namespace {

bool IsLineBreak(QChar c)
{
    return c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == QChar(0x2028)
           || c == QChar(0x2029);
}

// Stem sizes without a theme by layout kind: no header; header and one line; header and more.
constexpr int StemSizes[3] = {12, 19, 21};
// Distance from the stem tip to the nearer side edge of the balloon.
constexpr int StemDelta = 16;

} // namespace

bool IsMultiLineMessage(const QString &text)
{
    // The first break decides, whatever follows later. The four characters a, CR, LF, b continue
    // at index 3 and count as multi-line; without the b, index 3 is the end and the text is
    // single-line.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!IsLineBreak(text.at(i)))
            continue;
        qsizetype next = i + 1;
        if (text.at(i) == u'\r' && next < text.size() && text.at(next) == u'\n')
            ++next;
        return next < text.size();
    }
    return false;
}

QRect KeepInsideRect(QRect rect, const QRect &area)
{
    // The right and bottom edges are handled last and win when the rectangle is larger than the
    // area: 120 wide in an area from 0 to 100 ends up at x = -20. Edges are computed as position
    // plus size because QRect::right() is one less than that.
    if (rect.left() < area.left())
        rect.moveLeft(area.left());
    if (rect.top() < area.top())
        rect.moveTop(area.top());
    if (rect.left() + rect.width() > area.left() + area.width())
        rect.moveLeft(area.left() + area.width() - rect.width());
    if (rect.top() + rect.height() > area.top() + area.height())
        rect.moveTop(area.top() + area.height() - rect.height());
    return rect;
}

QRect TVxBalloonGeometry::Layout(const TVxBalloonContent &content,
                                 const TVxBalloonPlatform &platform)
{
    const bool modern = platform.Vista && platform.CC6;
    const bool showIcon = content.ShowIcon;
    if (showIcon)
        IconPos = modern ? QPoint(12, 12) : QPoint(12, 9);

    HeaderRect = QRect(QPoint(0, 0), content.Header);
    if (!HeaderRect.isEmpty())
        HeaderRect.translate(modern ? QPoint(12, 9) : QPoint(12, 10));
    const int headerBottom = HeaderRect.isEmpty() ? 0 : HeaderRect.y() + HeaderRect.height();
    const int iconHeight = showIcon ? content.Icon.height() : 0;

    // In the plain looks the message must clear the icon as well as the header, as it starts below
    // both. In the modern look it stands beside the icon, so only the header counts: a header 20
    // high at y 9 ends at 29, which puts the message at 29 when styled and at 32 otherwise.
    MsgRect = QRect(QPoint(0, 0), content.Message);
    if (!MsgRect.isEmpty()) {
        int top;
        if (platform.Vista && platform.Styled)
            top = std::max(9, headerBottom);
        else if (platform.Vista && platform.CC6)
            top = headerBottom + 3;
        else if (platform.Vista)
            top = showIcon ? std::max(IconPos.y() + iconHeight + 6, headerBottom + 5)
                           : std::max(9, headerBottom + 5);
        else
            top = showIcon ? std::max(IconPos.y() + iconHeight + 5, headerBottom + 4)
                           : std::max(9, headerBottom + 4);
        MsgRect.moveTopLeft(QPoint(12, top));
    }
    if (showIcon) {
        HeaderRect.translate(content.Icon.width() + (modern ? 5 : 8), 0);
        if (modern)
            MsgRect.translate(content.Icon.width() + 5, 0);
    }

    // Themed stems are not available here; the table applies.
    const int kind = HeaderRect.isEmpty() ? 0 : content.MultiLineMsg ? 2 : 1;
    TipHeight = TipWidth = StemSizes[kind];
    TipDelta = StemDelta;
    StemRect = QRect(0, 0, TipWidth, TipHeight);

    const int buttonWidth = content.ShowCloseBtn ? content.CloseButton.width() : 0;
    CloseBtnRect = content.ShowCloseBtn ? QRect(QPoint(0, 0), content.CloseButton) : QRect();
    // Widening both texts reserves a column for the button. A message at x 12, 100 wide, with a
    // button of 16 ends at 128, so the modern body is 141 wide and the button starts at 119, right
    // of the text's end at 112.
    if (content.ShowCloseBtn) {
        HeaderRect.setWidth(HeaderRect.width() + buttonWidth);
        MsgRect.setWidth(MsgRect.width() + buttonWidth);
    }

    const int right = std::max(MsgRect.x() + MsgRect.width(), HeaderRect.x() + HeaderRect.width());
    const int bottom = std::max(MsgRect.y() + MsgRect.height(),
                                HeaderRect.y() + HeaderRect.height());
    const int w = right + (modern ? 13 : 14);
    const int h = bottom + (modern ? 10 : 11);
    RoundRect = QRect(0, 0, w, h);
    // Sharing a row leaves no gap between stem and body: a body 60 high with a stem of 19 gives a
    // whole height of 78, not 79.
    StemRect.translate(TipDelta, h - 1); // overlaps the body's last row
    const QRect whole = RoundRect.united(StemRect);
    if (content.ShowCloseBtn)
        CloseBtnRect.moveTopLeft(QPoint(w - buttonWidth - 6, 6));
    return whole.translated(StemOffset(Position, whole.size()));
}

// For a size of 200 x 78, TipDelta 16 and SwitchHeight 20, bpLeftUp gives (-184, -98), so the
// balloon's bottom edge lies 20 above the anchor point. bpAuto counts as bpLeftDown here, in
// StemPoint and in Replace.
QPoint TVxBalloonGeometry::StemOffset(TVxBalloonPosition position, const QSize &size) const
{
    switch (position) {
    case bpRightDown:
        return {-TipDelta, 0};
    case bpLeftUp:
        return {-(size.width() - TipDelta), -size.height() - SwitchHeight};
    case bpRightUp:
        return {-TipDelta, -size.height() - SwitchHeight};
    case bpAuto:
    case bpLeftDown:
        break;
    }
    return {-(size.width() - TipDelta), 0};
}

QPoint TVxBalloonGeometry::StemPoint(const QRect &rect) const
{
    const int right = rect.x() + rect.width();
    const int bottom = rect.y() + rect.height();
    switch (Position) {
    case bpRightDown:
        return {rect.x() + TipDelta, rect.y()};
    case bpLeftUp:
        return {right - TipDelta, bottom};
    case bpRightUp:
        return {rect.x() + TipDelta, bottom};
    case bpAuto:
    case bpLeftDown:
        break;
    }
    return {right - TipDelta, rect.y()};
}

QRect TVxBalloonGeometry::Replace(const QRect &rect, TVxBalloonPosition from,
                                  TVxBalloonPosition to) const
{
    // Subtracting the old offset recovers the anchor point, so the rectangle must really have been
    // placed for the old position with the same TipDelta and SwitchHeight. At width 200, going
    // from bpLeftDown to bpRightDown moves it right by 168.
    return rect.translated(StemOffset(to, rect.size()) - StemOffset(from, rect.size()));
}

QRect TVxBalloonGeometry::FitToWorkArea(QRect rect, const QRect &workArea)
{
    const int middleX = workArea.x() + workArea.width() / 2;
    const int middleY = workArea.y() + workArea.height() / 2;
    // An automatic rectangle was placed as bpLeftDown, hence the tip is measured from its right
    // edge. The choice is only a start; the checks below may still flip it.
    if (Position == bpAuto) {
        const QPoint tip(rect.x() + rect.width() - TipDelta, rect.y());
        const bool left = tip.x() < middleX;
        const TVxBalloonPosition chosen = tip.y() < middleY ? (left ? bpLeftUp : bpRightUp)
                                                            : (left ? bpLeftDown : bpRightDown);
        rect = Replace(rect, bpAuto, chosen);
        Position = chosen;
    }

    // All four checks look at the unmoved rectangle and pass the position along, so one move can
    // flip both ways: bpLeftDown beyond the bottom and the left becomes bpLeftUp, then bpRightUp.
    TVxBalloonPosition position = Position;
    if (rect.y() + rect.height() > workArea.y() + workArea.height())
        position = position == bpLeftDown ? bpLeftUp : position == bpRightDown ? bpRightUp : position;
    if (rect.x() + rect.width() > workArea.x() + workArea.width())
        position = position == bpRightDown ? bpLeftDown : position == bpRightUp ? bpLeftUp : position;
    if (rect.x() < workArea.x())
        position = position == bpLeftDown ? bpRightDown : position == bpLeftUp ? bpRightUp : position;
    if (rect.y() < workArea.y())
        position = position == bpLeftUp ? bpLeftDown : position == bpRightUp ? bpRightDown : position;
    if (position != Position) {
        rect = Replace(rect, Position, position);
        Position = position;
    }

    // The flip may itself have pushed the balloon out, so the moved rectangle is checked again at
    // the left and top. It may still reach past the right or bottom edge, since nothing here
    // shrinks or slides it.
    if (rect.x() < workArea.x() && (Position == bpLeftUp || Position == bpLeftDown)) {
        const TVxBalloonPosition twin = Position == bpLeftUp ? bpRightUp : bpRightDown;
        rect = Replace(rect, Position, twin);
        Position = twin;
    }
    if (rect.y() < workArea.y() && (Position == bpLeftUp || Position == bpRightUp)) {
        const TVxBalloonPosition twin = Position == bpLeftUp ? bpLeftDown : bpRightDown;
        rect = Replace(rect, Position, twin);
        Position = twin;
    }

    if (Position == bpLeftDown || Position == bpRightDown) {
        RoundRect.translate(0, TipHeight - 1);
        MsgRect.translate(0, TipHeight - 1);
        HeaderRect.translate(0, TipHeight - 1);
        IconPos += QPoint(0, TipHeight);
        CloseBtnRect.translate(0, TipHeight);
        StemRect.moveTop(0);
    }
    // Layout put the stem at the left. With a body 200 wide and a stem of 19 it goes from x 16 to
    // 165, and its right edge, 184, is again 16 from the side.
    if (Position == bpLeftDown || Position == bpLeftUp)
        StemRect.translate(RoundRect.width() - 2 * TipDelta - TipWidth, 0);
    return rect;
}

QPolygon TVxBalloonGeometry::StemTriangle() const
{
    const int l = StemRect.x();
    const int t = StemRect.y();
    const int r = l + StemRect.width();
    const int b = t + StemRect.height();
    // The second point is the right angle, below or above the tip. A bpLeftDown stem at (165, 0)
    // of size 19 gives (184, 0), (184, 19), (165, 19).
    switch (Position) {
    case bpLeftDown:
        return QPolygon({QPoint(r, t), QPoint(r, b), QPoint(l, b)});
    case bpLeftUp:
        return QPolygon({QPoint(r, b), QPoint(r, t), QPoint(l, t)});
    case bpRightUp:
        return QPolygon({QPoint(l, b), QPoint(l, t), QPoint(r, t)});
    case bpAuto:
    case bpRightDown:
        break;
    }
    return QPolygon({QPoint(l, t), QPoint(l, b), QPoint(r, b)});
}

} // namespace tolvane
