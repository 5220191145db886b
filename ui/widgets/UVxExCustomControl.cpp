/*
 * Passes the parent on to TVxExWinControl and adds no state of its own.
 */
#include "ui/widgets/UVxExCustomControl.h"

namespace tolvane {

TVxExCustomControl::TVxExCustomControl(QWidget *parent) : TVxExWinControl(parent) {}

TVxExCustomControl::~TVxExCustomControl() = default;

} // namespace tolvane
