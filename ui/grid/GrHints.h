#pragma once
#include "ui/grid/data/GrClasses.h"

#include <QString>

class QWidget;

namespace tolvane {

// The grid's hints (header, footer, cell and text-fit hints) are tool tips of the control.
// ShowHintAt shows the text over the rectangle (control coordinates); ReleaseHint hides it.
void ShowHintAt(QWidget *control, const TRect &rect, const QString &text);
// The size a hint with the text takes, at most maxWidth wide before it wraps.
TRect CalcHintRectFor(int maxWidth, const QString &text);
void ReleaseHint();

// The control's window is the active window.
bool IsParentFormActive(const QWidget *control);

} // namespace tolvane
