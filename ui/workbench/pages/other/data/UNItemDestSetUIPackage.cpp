#include "ui/workbench/pages/other/data/UNItemDestSetUIPackage.h"

#include "ui/workbench/pages/other/data/UTypePartFactory.h"

namespace tolvane {

TNItemDestSetUIPackage::TNItemDestSetUIPackage() = default;

TNItemDestSetUIPackage::~TNItemDestSetUIPackage() = default;

void TNItemDestSetUIPackage::SetPartTypes(const TSessionWindowFactory &factory,
                                          const QString &destType, const QString &)
{
    FContainPart = NewTypePart<TPartUIPackage>(factory, TTypeSide::Dest, destType,
                                               QStringLiteral("DestSetContainUIPackage"));
}

void TNItemDestSetUIPackage::Bind(QObject *owner)
{
    FContainPart->Bind(owner);
}

} // namespace tolvane
