#pragma once
// The description of a structured column type that a provider hangs on a column descriptor
// (TFieldDesc::ObjectType): an object type lists its attributes; an array type has one
// attribute, its element, repeated up to Size times.
#include "data/memory/UBlob.h"

#include <QString>
#include <vector>

namespace tolvane {

class TObjectType;

struct TAttribute
{
    QString Name;
    quint16 DataType = 0;
    TObjectType *ObjectType = nullptr; // of an object or array attribute; one reference held
};

class TObjectType : public TSharedObject
{
public:
    // dataType: the object or array code of the columns of this type.
    TObjectType(QString name, quint16 dataType, int size = 0);
    ~TObjectType() override;

    QString Name;
    quint16 DataType;
    int Size; // the element count of an array type

    // Appends an attribute; an object type given takes one more reference.
    void AddAttribute(QString name, quint16 dataType, TObjectType *objectType = nullptr);
    const std::vector<TAttribute> &Attributes() const { return FAttributes; }

private:
    std::vector<TAttribute> FAttributes;
};

} // namespace tolvane
