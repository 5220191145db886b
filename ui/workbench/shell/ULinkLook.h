#pragma once
// The look the forms give a label that acts as a link: blue underlined text under a hand cursor.
#include <QFont>

class QWidget;

namespace tolvane {

// Shows the label's text in the font, underlined and blue, under a hand cursor. (A smoothed link
// label keeps its own hot look.)
void ShowAsLink(QWidget &label, QFont font);

} // namespace tolvane
