/*
 * Hands the parent to TVxExEditControl; construction and destruction do nothing more here.
 */
#include "ui/widgets/UVxExCustomEdit.h"

namespace tolvane {

TVxExCustomEdit::TVxExCustomEdit(QWidget *parent) : TVxExEditControl(parent) {}

TVxExCustomEdit::~TVxExCustomEdit() = default;

} // namespace tolvane
