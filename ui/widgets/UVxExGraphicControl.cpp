/*
 * Forwards the parent to TVxExControl, with nothing further to set up or release.
 */
#include "ui/widgets/UVxExGraphicControl.h"

namespace tolvane {

TVxExGraphicControl::TVxExGraphicControl(QWidget *parent) : TVxExControl(parent) {}

TVxExGraphicControl::~TVxExGraphicControl() = default;

} // namespace tolvane
