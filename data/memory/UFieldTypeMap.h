#pragma once
#include "platform/UFieldTypes.h"

#include <QtGlobal>

namespace tolvane {

// The field type that stands for a timestamp with a time-zone offset; it lies outside the field
// type enumeration.
constexpr int ftTimeStampOffsetField = 99;

// Translates between the record store's data type codes and the dataset's field types. A
// provider derives its own map and hands out its single instance; callers hold the map they
// were given.
class TFieldTypeMap
{
public:
    virtual ~TFieldTypeMap() = default;
    // The field type of a data type code; "Unknown data type" for codes without one.
    virtual int GetFieldType(quint16 dataType) const;
    // The data type code of a field type, refined by a preferred sub type (0 for none) within
    // the same family: a 16- or 64-bit integer may become an 8-bit or unsigned 32-bit one, a
    // double a single; never a float an integer or an integer a float.
    virtual quint16 GetDataType(int fieldType, quint16 subType) const;

    static const TFieldTypeMap &Instance();
};

} // namespace tolvane
