#pragma once
#include "ui/grid/data/GrClasses.h"

#include <QString>

class QWidget;

namespace tolvane {

// The grid's hints (header, footer, cell and text-fit hints) are tool tips of the control.
// ShowHintAt shows the text at the point; the hint stays while the mouse is within area, the
// part of the control it belongs to (control coordinates). ReleaseHint hides it.
void ShowHintAt(QWidget *control, QPoint at, const QString &text, const TRect &area);
void ReleaseHint();
// The text broken into lines so that its hint window is at most maxWidth wide.
QString WrapHintText(const QString &text, int maxWidth);

// The control's window is the active window.
bool IsParentFormActive(const QWidget *control);

} // namespace tolvane
