/*
 * Opens an edit's drop-down window beside it, grabs the mouse while it is open and turns each
 * release into a choice or a close. Popup places the window and starts the grab; the first release
 * arms it, and later releases go to Choose when inside and to Hide when outside. The list maps
 * pointer heights to item indexes through the row height and the bar's position, and hands the
 * chosen text to the value handler. FClosed decides whether there is a grab to release. The caller
 * sizes the list before Popup, because bar, thumb and placement follow from that size.
 */
#include "ui/grid/GrPopupControl.h"

#include "ui/base/UGuard.h"
#include "ui/grid/GrSharedCommon.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace tolvane {

// ---- TGrPopupControl ----

TGrPopupControl::TGrPopupControl(QWidget *owner) : TGrControl(owner), FOwner(owner)
{
    // The popup never takes the keyboard focus, so typing still goes to the edit.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    VertBar().SetLargeChange(10);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                Guarded([&] { ApplicationStateChanged(state); });
            });
    QWidget::hide();
}

TGrPopupControl::~TGrPopupControl()
{
    // An open popup still holds the mouse grab. The close handler is not called from here.
    if (!FClosed)
        viewport()->releaseMouse();
}

void TGrPopupControl::ApplicationStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive && !FClosed)
        Hide();
}

void TGrPopupControl::Popup(int x, int y)
{
    const QRect wanted(x, y, width(), height());
    // The screen is picked by the popup's centre, so a popup straddling two screens goes to the
    // one that holds its middle.
    const QScreen *screen = QGuiApplication::screenAt(wanted.center());
    if (!screen)
        screen = FOwner && FOwner->screen() ? FOwner->screen() : QGuiApplication::primaryScreen();
    const TRect work = TRect::FromQRect(screen->availableGeometry());
    int left = x;
    if (x + width() > work.Right)
        left = work.Right - width();
    else if (x < work.Left)
        left = work.Left;
    int top = y;
    if (y + height() > work.Bottom)
        top = work.Bottom - height();
    else if (y < work.Top)
        top = work.Top;
    // Moved up so that it would cover the edit (whose bottom is y): it opens above the edit
    // instead. That is also so when the edit ends less than its own height above the bottom.
    const int ownerHeight = FOwner ? FOwner->height() : 0;
    // With y 1000, a height of 200, an edit 24 high and a work area ending at 1080, top was moved
    // to 880 and now becomes 776. The popup then ends at 976, the edit's top.
    if (top < y)
        top = y - height() - ownerHeight;
    move(left, top);
    show();
    FClosed = false;
    FArmed = false;
    viewport()->update();
    viewport()->grabMouse();
}

// The close handler runs on every call, also when the popup was closed already.
void TGrPopupControl::Hide()
{
    FArmed = false;
    if (!FClosed) {
        // Set before the window hides, so that a nested call does not release the grab a second
        // time.
        FClosed = true;
        viewport()->releaseMouse();
        QWidget::hide();
    }
    if (FOnClose)
        FOnClose();
}

void TGrPopupControl::Choose(int, int)
{
}

void TGrPopupControl::UpdateRange()
{
}

void TGrPopupControl::ChooseValue(const QString &value)
{
    if (FOnValue)
        FOnValue(value);
}

void TGrPopupControl::mouseReleaseEvent(QMouseEvent *event)
{
    TGrControl::mouseReleaseEvent(event);
    Guarded([&] {
        const QPoint point = event->position().toPoint();
        if (!FArmed) {
            // The release that ends the click which opened the popup chooses nothing.
            FArmed = true;
            viewport()->grabMouse();
        } else if (viewport()->rect().contains(point)) {
            Choose(point.x(), point.y());
        } else if (!FClosed) {
            Hide();
        }
    });
}

// ---- TGrPopupList ----

TGrPopupList::TGrPopupList(QWidget *owner) : TGrPopupControl(owner)
{
    resize(80, 50);
    VertBar().SetVisible(false);
}

void TGrPopupList::SetItemHeight(int value)
{
    // The height is a divisor in VisibleCount and Choose, so it must not be zero.
    FItemHeight = value < 1 ? 1 : value;
}

int TGrPopupList::VisibleCount() const
{
    // Counts whole rows: a list 130 high has 126 pixels inside, which is 7 rows of 16.
    return InnerHeight() / FItemHeight;
}

int TGrPopupList::ItemCount() const
{
    return FItems ? FItems->Count() : 0;
}

int TGrPopupList::MaxScroll() const
{
    // Negative when all items fit; SetMax turns that into 0.
    return ItemCount() - VisibleCount();
}

int TGrPopupList::VertScrollOffset(int oldPos, int newPos)
{
    // Going from position 3 to 5 with rows of 16 gives -32, which moves the rows up.
    return (oldPos - newPos) * FItemHeight;
}

void TGrPopupList::UpdateRange()
{
    VertBar().SetMax(MaxScroll());
}

TRect TGrPopupList::RowRect(int row) const
{
    const int top = (row - VertBar().Position()) * FItemHeight + 2;
    return {2, top, InnerWidth() + 2, top + FItemHeight};
}

void TGrPopupList::SetHot(int index)
{
    const int previous = FHotIndex;
    FHotIndex = index;
    if (previous == index)
        return;
    viewport()->update(RowRect(previous).ToQRect());
    viewport()->update(RowRect(index).ToQRect());
}

void TGrPopupList::SelectIndex(int index)
{
    FSelectedIndex = index;
    TGrVertScrollBar &bar = VertBar();
    // Row 9 with 7 visible rows at position 0 moves by 3, so that rows 3 to 9 show.
    if (index >= VisibleCount() + bar.Position())
        bar.MoveBy(index - VisibleCount() + 1 - bar.Position());
    else if (index < bar.Position())
        bar.MoveBy(index - bar.Position());
    // Comes after the scrolling, because RowRect depends on the bar's position.
    SetHot(index);
}

void TGrPopupList::Choose(int x, int y)
{
    // The inner rectangle leaves out the scroll bar, so a release there chooses nothing.
    if (!InnerRect().Contains(QPoint(x, y)))
        return;
    // At y 40 with rows of 16 and position 3 this is 2 + 3, item 5.
    FSelectedIndex = (y - 2) / FItemHeight + VertBar().Position();
    if (FSelectedIndex >= 0 && FSelectedIndex < ItemCount())
        ChooseValue((*FItems)[FSelectedIndex]);
}

void TGrPopupList::Popup(int x, int y)
{
    TGrVertScrollBar &bar = VertBar();
    bar.SetMax(MaxScroll());
    // Must follow SetMax, which sets the visibility by its own rule.
    bar.SetVisible(FDropDownCount < ItemCount());
    bar.SetPageSize(1);
    if (ItemCount() > 0) {
        const QSize client = size();
        bar.SetBounds(client.width() - bar.ButtonSize() - 2, 2, client.height() - 4,
                      bar.ButtonSize());
        // The bar's page size is the thumb's height in pixels: 7 visible rows of 20 on a track of
        // 100 give 35.
        const double share = double(VisibleCount()) / ItemCount() * 100;
        bar.SetPageSize(static_cast<int>(std::lround(bar.TrackLength() * share / 100)));
    }
    TGrPopupControl::Popup(x, y);
}

void TGrPopupList::mouseMoveEvent(QMouseEvent *event)
{
    TGrControl::mouseMoveEvent(event);
    Guarded([&] {
        const QPoint point = event->position().toPoint();
        // While the thumb is dragged the pointer may stray over the rows, and the hot row then
        // stays.
        if (InnerRect().Contains(point) && !(VertBar().ThumbState() & TGrVertScrollBar::stPressed))
            SetHot((point.y() - 2) / FItemHeight + VertBar().Position());
    });
}

void TGrPopupList::Paint(QPainter &painter)
{
    TGrControl::Paint(painter);
    painter.setFont(font());
    const TRect inner = InnerRect();
    // Limits the pixel scrolling to the rows, leaving border and bar in place.
    SetVertScrollArea(inner);
    int y = inner.Top;
    for (int index = VertBar().Position(); index < ItemCount(); ++index) {
        const TRect row{inner.Left, y, inner.Left + InnerWidth(), y + FItemHeight};
        const bool hot = index == FHotIndex;
        const QColor background = ToQColor(hot ? FSelectionColor : FListColor, palette());
        painter.setPen(ToQColor(hot ? FHighlightTextColor : clWindowText, palette()));
        // The hot row is the list's selected item.
        const TGrItemState state = hot ? isSelected : 0;
        // With doCustomOnly the handler has to paint the background too.
        if (FDrawingOptions != doCustomOnly)
            painter.fillRect(row.ToQRect(), background);
        if (FDrawingOptions == doNormal || FDrawingOptions == doCustom)
            DrawListItem(painter, index, row);
        if (FDrawingOptions != doNormal && FOnDrawItem)
            FOnDrawItem(painter, index, row, state);
        y += FItemHeight;
        if (y > InnerHeight())
            break; // a partly visible last row is drawn
    }
    // The viewport is not cleared before painting, so the strip below the last row is filled here.
    if (y < inner.Bottom)
        painter.fillRect(TRect{inner.Left, y, inner.Right, inner.Bottom}.ToQRect(),
                         ToQColor(FListColor, palette()));
}

void TGrPopupList::DrawListItem(QPainter &painter, int index, const TRect &rect)
{
    int x = rect.Left + 2;
    if (FShowImages && FImages && !FImages->isEmpty()) {
        const QPixmap &first = FImages->first();
        if (index < FImages->size()) {
            const QPixmap &image = FImages->at(index);
            painter.drawPixmap(x, rect.Top + (FItemHeight / 2 - image.height() / 2), image);
        }
        // Rows without an image of their own are shifted as well, so that all texts line up.
        x = rect.Left + first.width() + 5;
    }
    const QString &line = (*FItems)[index];
    QString text = line;
    switch (FDisplayMode) {
    case dmNameList:
        text = ItemName(line);
        break;
    case dmValueList:
        text = ItemValue(*FItems, index);
        break;
    case dmIndentList:
        text = ItemValue(*FItems, index);
        // The name part is a depth: 2 shifts the text by 20 pixels, and a name that is no number
        // by none.
        x += ItemName(line).toInt() * 10;
        break;
    default:
        break;
    }
    TGraphicsProvider::DrawTextLine(painter, {x, rect.Top, rect.Right, rect.Bottom}, false, text,
                                    taLeftJustify);
}

} // namespace tolvane
