#pragma once
// The parts a page part of a type is made of, by the class registered for the type in the
// part's category ("FileExportController" for "Csv"). A part that takes a type is told it.
#include "core/app/UConvertSessionObjectFactory.h"
#include "core/base/URttiUtil.h"
#include "ui/workbench/pages/wizard/data/UPageControllerRoles.h"
#include "ui/workbench/pages/wizard/data/USessionWindowFactory.h"

#include <memory>

namespace tolvane {

enum class TTypeSide { Source, Dest };

template <class T>
std::unique_ptr<T> NewTypePart(const TSessionWindowFactory &factory, TTypeSide side,
                               const QString &type, const QString &category)
{
    const TConvertSessionObjectFactory &objects = factory.ObjectFactory();
    const QString name = side == TTypeSide::Source ? objects.GetSourceTypeClass(type, category)
                                                   : objects.GetDestTypeClass(type, category);
    auto part = TRttiUtil::CreateTyped<T>(TConvertSessionObjectFactory::GetQualifiedClassName(name));
    if (auto *typed = dynamic_cast<ITypedPart *>(static_cast<TObject *>(part.get())))
        typed->SetPartTypes(factory, type, QString());
    return part;
}

} // namespace tolvane
