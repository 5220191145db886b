#pragma once
// The parts shared by the edit boxes of the widget set. So far: the painting of a disabled edit's
// text, which the edit with an embedded button and the plain edit box both use.
#include "ui/base/data/UColors.h"

#include <QString>
#include <Qt>

class QLineEdit;
class QPainter;

namespace tolvane {

// What the shared painter needs of an edit besides the line edit itself.
struct TEditPaintInfo
{
    // Left, right or centre; mirrored for a right-to-left edit.
    Qt::Alignment Alignment = Qt::AlignLeft;
    // The text as shown: the edit's text, or as many password characters as it has characters.
    QString Text;
    // The client area is filled with BackColor and the text written in TextColor.
    TColor BackColor = clWindow;
    TColor TextColor = clGrayText;
    // A single border without a 3-D look is framed in clWindowFrame.
    bool FrameSingleBorder = false;
};

// Paints an edit's text in the shared way: the background filled, the text written transparently
// at the top of the edit's text rectangle, aligned within it and clipped to it. Declines (false,
// nothing painted) for a focused edit that is not painting a copy of itself, whose own painting
// then runs.
bool PaintEdit(QLineEdit &edit, QPainter &painter, const TEditPaintInfo &info);

} // namespace tolvane
