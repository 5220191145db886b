#pragma once
// The floating copy of a column header that follows the mouse while the header is dragged to a
// new place, and the two red arrows that mark where the column would land. The grid creates one
// box and two arrows, hidden, and drives them through the box's callbacks.
#include "ui/grid/GrFlyoutControl.h"

#include <functional>
#include <memory>

namespace tolvane {

class TGrCustomColumn;
class TDefaultStyleDisplay;

class TColumnDragBox : public TGrFlyoutControl
{
    Q_OBJECT

public:
    explicit TColumnDragBox(QWidget *grid);
    ~TColumnDragBox() override;

    // Callbacks with the mouse's screen point.
    using TDragEvent = std::function<void(TColumnDragBox &box, int x, int y)>;
    void SetOnDrop(TDragEvent value) { FOnDrop = std::move(value); }
    void SetOnMove(TDragEvent value) { FOnMove = std::move(value); }

    // Starts following the mouse with the column; the grid has placed the box over the header.
    void BeginDrag(int screenX, int screenY, bool hidden, TGrCustomColumn *column);
    TGrCustomColumn *Column() const { return FColumn; }
    QPoint PressPoint() const { return FPressPoint; }
    // The display that paints the copy of the header; the grid gives it its own look.
    TDefaultStyleDisplay &Display() { return *FDisplay; }

    void DoMove(int x, int y);
    void DoDrop(int x, int y);
    // The mouse moved to or the left button was released at a screen point: the box's own
    // mouse handlers call these, and so does the grid when the box could not take the mouse.
    void MouseMovedTo(QPoint screen);
    void LeftReleasedAt(QPoint screen);
    // Ends a drag without a drop: the box lets the mouse go and hides.
    void Cancel();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *FGrid;
    TGrCustomColumn *FColumn = nullptr;
    QPoint FPressPoint;
    std::unique_ptr<TDefaultStyleDisplay> FDisplay;
    TDragEvent FOnDrop;
    TDragEvent FOnMove;
};

// A 9 × 9 red arrow: orientation 1 points up, 2 down, 0 has no shape of its own.
class TDragArrow : public TGrFlyoutControl
{
    Q_OBJECT

public:
    explicit TDragArrow(QWidget *owner);
    int Orientation() const { return FOrientation; }
    void SetOrientation(int value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int FOrientation = 0;
};

} // namespace tolvane
