/*
 * Holds the base rules for column types: how many bytes a value takes inside a record, and which
 * codes are kept as BLOBs, shared objects or other values that need special handling. A descriptor
 * puts these questions to its record-set class when its type is set and keeps the answers as
 * flags, so later readers of the flags make no virtual call. The descriptor list finds columns by
 * a linear, locale-aware name search, and its throwing lookup is built on the quiet one.
 */
#include "data/memory/UFieldDesc.h"

#include "data/memory/UBlob.h"
#include "data/memory/UMemUtils.h"
#include "platform/UException.h"

namespace tolvane {

// Text sizes include the terminator: a length of 10 gives 11 bytes as ANSI and 22 as UTF-16. The
// length is ignored for the fixed-size codes.
int DataTypeBufferSize(quint16 dataType, int length)
{
    switch (dataType) {
    case dtString: return length + 1;
    case dtWideString: return 2 * length + 2;
    case dtInt8: case dtInt16: case dtUInt8: case dtUInt16: case dtBoolean: return 2;
    case dtInt32: case dtUInt32: case dtSingle: return 4;
    case dtInt64: case dtUInt64: case dtFloat: case dtCurrency: case dtBCD:
    case dtDate: case dtTime: case dtDateTime: return 8;
    case dtExtended: return ExtendedSize;
    case dtFMTBCD: return FmtBcdSize;
    case dtSQLTimeStamp: return SqlTimeStampSize;
    case dtSQLTimeStampOffset: return SqlTimeStampOffsetSize;
    case dtBytes: return length + 1;
    case dtVarBytes: return length + 2;
    case dtGuid: return 39;
    case dtExtString: case dtExtWideString: case dtExtVarBytes: case dtBlob: case dtMemo:
    case dtWideMemo: case dtVariant: case dtObject: case dtReference: case dtArray: case dtTable:
    case dtCursor: return RefSize;
    default: return UntypedSlotSize;
    }
}

bool TRecordSetClass::IsBlobDataType(quint16 dataType) const
{
    return dataType == dtBlob || dataType == dtMemo || dataType == dtWideMemo;
}

bool TRecordSetClass::IsObjectDataType(quint16) const { return false; }

bool TRecordSetClass::IsSharedObjectDataType(quint16 dataType) const
{
    return IsBlobDataType(dataType) || IsObjectDataType(dataType);
}

bool TRecordSetClass::IsComplexDataType(quint16 dataType) const
{
    return dataType == dtExtString || dataType == dtExtWideString || dataType == dtExtVarBytes
        || dataType == dtVariant || IsSharedObjectDataType(dataType);
}

const TRecordSetClass &TRecordSetClass::Base()
{
    static const TRecordSetClass base;
    return base;
}

// Only the address is kept, so the record-set class must outlive the descriptor; Base() meets this
// with a function-local static.
TFieldDesc::TFieldDesc(const TRecordSetClass &recordSetClass) : RecordSetClass(&recordSetClass) {}

TFieldDesc::~TFieldDesc() { ReleaseShared(ObjectType); }

void TFieldDesc::SetDataType(quint16 dataType)
{
    FDataType = dataType;
    IsBlob = RecordSetClass->IsBlobDataType(dataType);
    IsObject = RecordSetClass->IsObjectDataType(dataType);
    IsSharedObject = RecordSetClass->IsSharedObjectDataType(dataType);
    IsComplex = RecordSetClass->IsComplexDataType(dataType);
}

void TFieldDesc::Assign(const TFieldDesc &source)
{
    Name = source.Name;
    ActualName = source.ActualName;
    // Going through the setter lets this descriptor's own record-set class work out the flags
    // again. The stored type is copied, since GetDataType may answer a mapped one.
    SetDataType(source.StoredDataType());
    SetSubDataType(source.SubDataType());
    Length = source.Length;
    Scale = source.Scale;
    Size = source.Size;
    Offset = source.Offset;
    Required = source.Required;
    FieldNo = source.FieldNo;
}

// Top-level names win: the second pass, over nested fields and actual names, runs only when no
// field without a parent has the name.
TFieldDesc *TFieldDescs::FindField(const QString &name) const
{
    for (const auto &field : *this)
        if (field && !field->ParentField && LocaleCompareTextW(field->Name, name) == 0)
            return field.get();
    for (const auto &field : *this)
        if (field
            && ((field->ParentField && LocaleCompareTextW(field->Name, name) == 0)
                || LocaleCompareTextW(field->ActualName, name) == 0))
            return field.get();
    return nullptr;
}

TFieldDesc *TFieldDescs::FieldByName(const QString &name) const
{
    TFieldDesc *field = FindField(name);
    if (!field)
        throw Exception(QStringLiteral("Field %1 not found").arg(name));
    return field;
}

} // namespace tolvane
