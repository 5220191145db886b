/*
 * Makes the parts of an N-item source area through the window factory and binds them to one owner;
 * SetPartTypes must come before Bind, which uses the choice part unchecked.
 */
#include "ui/workbench/pages/source/data/UNItemSourceSetUIPackage.h"

#include "core/app/UConvertSessionObjectFactory.h"
#include "ui/workbench/pages/source/data/USourceUIPackage.h"
#include "ui/workbench/pages/wizard/data/USessionWindowFactory.h"

namespace tolvane {

TNItemSourceSetUIPackage::TNItemSourceSetUIPackage() = default;

void TNItemSourceSetUIPackage::SetPartTypes(const TSessionWindowFactory &factory,
                                            const QString &itemType, const QString &setType)
{
    FChoicePart = factory.NewSourceSetChoiceUIPackage(itemType);
    if (TConvertSessionObjectFactory::IsFileSourceType(itemType)) {
        FSourcePart = CastPart<TSourceUIPackage>(factory.NewSourceUIPackage(itemType));
        // Without this the package would keep its default, SetType1To1, and pass for the part of a
        // 1-to-1 session.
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
