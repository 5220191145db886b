/*
 * Turns a source type and a part category into a new page part: the factory gives the class
 * registered for the pair, its name is qualified, and the object is created by that name as the
 * base type asked for.
 */
#include "ui/workbench/pages/source/data/USourcePartCreator.h"

#include "core/app/UConvertSessionObjectFactory.h"
#include "core/base/URttiUtil.h"
#include "ui/workbench/pages/source/data/USourceController.h"
#include "ui/workbench/pages/source/data/USourceUIPackage.h"

namespace tolvane {

namespace {

// The public functions differ only in T and the category string, so another kind of part needs
// just another such pair.
template <class T>
std::unique_ptr<T> NewRegistered(const TConvertSessionObjectFactory &factory, const QString &type,
                                 const char *category)
{
    return TRttiUtil::CreateTyped<T>(TConvertSessionObjectFactory::GetQualifiedClassName(
        factory.GetSourceTypeClass(type, QLatin1String(category))));
}

} // namespace

std::unique_ptr<TSourceController> NewSourceController(const TConvertSessionObjectFactory &factory,
                                                       const QString &sourceType)
{
    return NewRegistered<TSourceController>(factory, sourceType, "SourceController");
}

std::unique_ptr<TSourceUIPackage> NewSourceUIPackage(const TConvertSessionObjectFactory &factory,
                                                     const QString &sourceType)
{
    return NewRegistered<TSourceUIPackage>(factory, sourceType, "SourceUIPackage");
}

std::unique_ptr<TDataConvertController>
NewSourceSetChoiceController(const TConvertSessionObjectFactory &factory, const QString &itemType)
{
    // A set's choice part is looked up by the item type and handed out only as the general
    // controller type.
    return NewRegistered<TDataConvertController>(factory, itemType, "SourceSetChoiceController");
}

std::unique_ptr<TPartUIPackage>
NewSourceSetChoiceUIPackage(const TConvertSessionObjectFactory &factory, const QString &itemType)
{
    return NewRegistered<TPartUIPackage>(factory, itemType, "SourceSetChoiceUIPackage");
}

} // namespace tolvane
