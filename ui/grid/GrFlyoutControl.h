#pragma once
// Windows that float above the form without frame or caption and never take the focus: the
// base of the column drag box and its arrows, and the roll shadow, the arrow-and-dot marker
// shown at the press point while the middle button rolls a grid.
#include <QPoint>
#include <QWidget>

namespace tolvane {

class TGrFlyoutControl : public QWidget
{
    Q_OBJECT

public:
    explicit TGrFlyoutControl(QWidget *owner);
};

class TRollShadow : public TGrFlyoutControl
{
    Q_OBJECT

public:
    explicit TRollShadow(QWidget *owner);
    // Shows the marker centred on a point in screen coordinates.
    void ShowAt(QPoint screenPoint);
    QPoint Point() const { return FPoint; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The window's shape: an upward arrow head, a downward one and a dot between them.
    void SetShape();

    QPoint FPoint;
};

} // namespace tolvane
