#include "ui/widgets/UVxExRadioGroup.h"

namespace tolvane {

TVxExRadioGroup::TVxExRadioGroup(QWidget *parent) : TVxExWinControl(parent) {}

TVxExRadioGroup::~TVxExRadioGroup() = default;

} // namespace tolvane
