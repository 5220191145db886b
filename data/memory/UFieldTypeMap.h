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
    // The data type code of a field type, refined by a preferred sub type (0 for none): a
    // 16-bit integer, 64-bit integer or double column becomes the sub type when that is 7, 11,
    // 13 or 15, by value alone (a double asked for 13 gives 13).
    virtual quint16 GetDataType(int fieldType, quint16 subType) const;

    static const TFieldTypeMap &Instance();
};

} // namespace tolvane
