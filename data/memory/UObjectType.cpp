/*
 * Keeps the attribute list of a structured type, holding one counted reference on each nested type
 * from AddAttribute until the destructor gives it back.
 */
#include "data/memory/UObjectType.h"

namespace tolvane {

TObjectType::TObjectType(QString name, quint16 dataType, int size)
    : Name(std::move(name)), DataType(dataType), Size(size)
{
}

TObjectType::~TObjectType()
{
    for (const TAttribute &attribute : FAttributes)
        ReleaseShared(attribute.ObjectType);
}

void TObjectType::AddAttribute(QString name, quint16 dataType, TObjectType *objectType)
{
    if (objectType)
        objectType->AddRef();
    FAttributes.push_back(TAttribute{std::move(name), dataType, objectType});
}

} // namespace tolvane
