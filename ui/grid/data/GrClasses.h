#pragma once
// What the whole grid library shares: rectangles in the controls' convention (right and bottom
// exclusive), the enumerations, text measuring and a few small tests. No widgets: the hints
// the grid shows are in GrHints.h.
#include "platform/UStringList.h"

#include <QFontMetrics>
#include <QPoint>
#include <QRect>
#include <QString>

class QPainter;

namespace tolvane {

// A rectangle as left, top, right and bottom; right and bottom lie just outside it, so the
// width is Right - Left. The grid's geometry is computed in this form and turned into a QRect
// only where Qt draws.
struct TRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(QPoint point) const
    {
        return point.x() >= Left && point.x() < Right && point.y() >= Top && point.y() < Bottom;
    }
    QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
    static TRect FromQRect(const QRect &rect)
    {
        return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
    }
    friend bool operator==(const TRect &, const TRect &) = default;
};

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TVerticalAlignment { taAlignTop, taAlignBottom, taVerticalCenter };

enum TDrawingOptions { doNormal, doBackgroundOnly, doCustom, doCustomOnly };
enum TItemsDisplayMode { dmDefault, dmNameList, dmValueList, dmIndentList };
enum TGrItemStateFlag { isSelected = 0x01, isFocused = 0x02 };
using TGrItemState = unsigned;
enum TWrapKind { wkNone, wkEllipsis, wkPathEllipsis, wkWordWrap };

// Text size in the font's metrics: the advance width of the whole text and the font's height.
QSize GetTextExtent(const QFontMetrics &metrics, const QString &text);
int TextWidthW(const QFontMetrics &metrics, const QString &text);
int TextHeightW(const QFontMetrics &metrics, const QString &text);
// The text with each line end (a carriage return, a line feed or both) as one line feed: a text
// of several lines breaks where the platform's text drawing breaks it, drawn and measured alike.
QString WithLineFeeds(const QString &text);
// The width the text takes when drawn: the widest of its lines.
int TextWidthByDrawText(const QFontMetrics &metrics, const QString &text);

// A cell coordinate (column, row) that names no cell.
inline bool IsNoCell(QPoint cell)
{
    return cell.x() == -1 || cell.y() == -1;
}
// The value part (after the first "=") of a line of name=value pairs; empty for an index
// outside the list.
QString ItemValue(const TStringList &list, int index);
// The name part (before the first "=") of a name=value line; the whole line without "=".
QString ItemName(const QString &line);

} // namespace tolvane
