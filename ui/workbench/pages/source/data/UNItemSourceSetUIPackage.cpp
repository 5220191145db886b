#include "ui/workbench/pages/source/data/UNItemSourceSetUIPackage.h"

#include "core/app/UConvertSessionObjectFactory.h"
#include "ui/workbench/pages/source/data/USourcePartCreator.h"
#include "ui/workbench/pages/source/data/USourceUIPackage.h"
#include "ui/workbench/pages/wizard/data/USessionWindowFactory.h"

namespace tolvane {

TNItemSourceSetUIPackage::TNItemSourceSetUIPackage() = default;

void TNItemSourceSetUIPackage::SetPartTypes(const TSessionWindowFactory &windowFactory,
                                            const QString &itemType, const QString &setType)
{
    const TConvertSessionObjectFactory &factory = windowFactory.ObjectFactory();
    FChoicePart = NewSourceSetChoiceUIPackage(factory, itemType);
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
