#pragma once
// The look the forms give a label that acts as a link: blue underlined text under a hand cursor.
#include <QFont>

class QWidget;

namespace tolvane {

class TSmAALinkLabel;

// Shows the label's text in the font, underlined and blue, under a hand cursor.
void ShowAsLink(QWidget &label, QFont font);
// The same for a smoothed link label, whose hot look then keeps the form's ground around its
// text instead of a box in the button colour.
void ShowAsLink(TSmAALinkLabel &link, const QFont &font);

} // namespace tolvane
