#pragma once
#include "ui/grid/data/GrClasses.h"

#include <QLabel>
#include <QString>

class QWidget;

namespace tolvane {

// The grid's hint window (header, footer, cell and text-fit hints): a tool-tip window that the
// control owns and places itself. It shows its text with its top-left corner exactly at the
// point given and lets every mouse event through to what lies below it, so a hint shown over a
// cell never takes the click meant for the cell. The control hides it.
class TGrHintWindow : public QLabel
{
public:
    explicit TGrHintWindow(QWidget *owner);

    // Shows text with the window's top-left corner at the point `at` of control.
    void ShowAt(const QWidget &control, QPoint at, const QString &text);

protected:
    // The style's tool-tip panel under the text.
    void paintEvent(QPaintEvent *event) override;
    // The style may shape the window, as it shapes tool tips.
    void resizeEvent(QResizeEvent *event) override;
};

// The text broken into lines so that its hint window is at most maxWidth wide.
QString WrapHintText(const QString &text, int maxWidth);

// The control's window is the active window.
bool IsParentFormActive(const QWidget *control);

} // namespace tolvane
