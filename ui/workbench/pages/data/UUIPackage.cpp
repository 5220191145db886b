/*
 * Gives packages that bind no controls an empty default.
 */
#include "ui/workbench/pages/data/UUIPackage.h"

namespace tolvane {

void TUIPackage::Bind(QObject *)
{
}

} // namespace tolvane
