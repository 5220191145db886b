/*
 * Wraps the one UI part that the page needs for a set of destinations, the container's.
 * SetPartTypes must create it before Bind or ContainPart is used.
 */
#include "ui/workbench/pages/other/data/UNItemDestSetUIPackage.h"

#include "ui/workbench/pages/wizard/data/USessionWindowFactory.h"

namespace tolvane {

TNItemDestSetUIPackage::TNItemDestSetUIPackage() = default;

TNItemDestSetUIPackage::~TNItemDestSetUIPackage() = default;

void TNItemDestSetUIPackage::SetPartTypes(const TSessionWindowFactory &factory,
                                          const QString &destType, const QString &)
{
    FContainPart = factory.NewDestSetContainUIPackage(destType);
}

void TNItemDestSetUIPackage::Bind(QObject *owner)
{
    FContainPart->Bind(owner);
}

} // namespace tolvane
