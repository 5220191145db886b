#include "ui/workbench/pages/source/data/UNItemSourceSetUIPackage.h"

#include "core/app/UConvertSessionObjectFactory.h"
#include "ui/workbench/pages/source/data/USourcePartCreator.h"
#include "ui/workbench/pages/source/data/USourceUIPackage.h"

namespace tolvane {

TNItemSourceSetUIPackage::TNItemSourceSetUIPackage(const TConvertSessionObjectFactory &factory,
                                                   const QString &itemType,
                                                   const QString &setType)
    : FChoicePart(NewSourceSetChoiceUIPackage(factory, itemType))
{
    if (TConvertSessionObjectFactory::IsFileSourceType(itemType)) {
        FSourcePart = NewSourceUIPackage(factory, itemType);
        FSourcePart->SetSetType(setType);
    }
}

TNItemSourceSetUIPackage::~TNItemSourceSetUIPackage() = default;

void TNItemSourceSetUIPackage::Bind(QObject *owner)
{
    FChoicePart->Bind(owner);
    if (FSourcePart)
        FSourcePart->Bind(owner);
}

} // namespace tolvane
