#pragma once
#include "data/memory/UDlClasses.h"
#include <QString>
#include <cstdint>

namespace tolvane {

// Data type codes of the record store: how a column's value is held in a record buffer. The
// numbers are fixed; other layers and the providers refer to them by number.
constexpr quint16 dtUnknown = 0;
constexpr quint16 dtString = 1;          // ANSI text inside the record, zero-terminated
constexpr quint16 dtExtString = 2;       // ANSI text in the string heap
constexpr quint16 dtWideString = 3;      // UTF-16 text inside the record, even offset
constexpr quint16 dtExtWideString = 4;   // UTF-16 text in the string heap
constexpr quint16 dtInt8 = 7;
constexpr quint16 dtInt16 = 8;
constexpr quint16 dtInt32 = 9;
constexpr quint16 dtInt64 = 10;
constexpr quint16 dtUInt8 = 11;
constexpr quint16 dtUInt16 = 12;
constexpr quint16 dtUInt32 = 13;
constexpr quint16 dtUInt64 = 14;
constexpr quint16 dtSingle = 15;
constexpr quint16 dtFloat = 16;
constexpr quint16 dtExtended = 17;
constexpr quint16 dtCurrency = 18;       // a double shown as currency
constexpr quint16 dtBCD = 19;            // int64 holding value x 10000
constexpr quint16 dtFMTBCD = 20;         // 34-byte decimal record
constexpr quint16 dtDate = 21;
constexpr quint16 dtTime = 22;
constexpr quint16 dtDateTime = 23;
constexpr quint16 dtSQLTimeStamp = 24;
constexpr quint16 dtSQLTimeStampOffset = 25;
constexpr quint16 dtBoolean = 26;
constexpr quint16 dtBytes = 27;
constexpr quint16 dtVarBytes = 28;
constexpr quint16 dtExtVarBytes = 29;    // counted bytes in the string heap
constexpr quint16 dtBlob = 30;
constexpr quint16 dtMemo = 31;
constexpr quint16 dtWideMemo = 32;
constexpr quint16 dtVariant = 33;
constexpr quint16 dtObject = 34;
constexpr quint16 dtReference = 35;
constexpr quint16 dtArray = 36;
constexpr quint16 dtTable = 37;
constexpr quint16 dtGuid = 38;
constexpr quint16 dtCursor = 39;

// A record slot that refers to something kept outside the record holds a pointer.
constexpr int RefSize = int(sizeof(void *));
// Size of an untyped slot (codes 0, 5 and 6).
constexpr int UntypedSlotSize = 4;
// Bytes of the decimal record of code 20 and of the timestamp records of codes 24 and 25.
constexpr int FmtBcdSize = 34;
constexpr int SqlTimeStampSize = 16;
constexpr int SqlTimeStampOffsetSize = 20;
constexpr int ExtendedSize = 10;

// Bytes a value of a code takes in a record buffer.
int DataTypeBufferSize(quint16 dataType, int length);

// The class-level questions a record store answers about a code; providers may widen them.
class TRecordSetClass
{
public:
    virtual ~TRecordSetClass() = default;
    virtual bool IsBlobDataType(quint16 dataType) const;
    virtual bool IsObjectDataType(quint16 dataType) const;
    virtual bool IsSharedObjectDataType(quint16 dataType) const;
    virtual bool IsComplexDataType(quint16 dataType) const;
    // The answers of the base record store.
    static const TRecordSetClass &Base();
};

class TFieldConstraint;
class TSharedObject;

// Column descriptor of a record store.
class TFieldDesc
{
public:
    explicit TFieldDesc(const TRecordSetClass &recordSetClass = TRecordSetClass::Base());
    virtual ~TFieldDesc();
    TFieldDesc(const TFieldDesc &) = delete;
    TFieldDesc &operator=(const TFieldDesc &) = delete;

    virtual quint16 GetDataType() const { return FDataType; }
    // The type the record holds the value in; a field that a mapping rule converts shows
    // another one through GetDataType.
    quint16 StoredDataType() const { return FDataType; }
    // The length and scale of the value as the field shows it: its own, or the mapped ones of
    // a field that a rule converts.
    virtual int ShownLength() const { return Length; }
    virtual int ShownScale() const { return Scale; }
    virtual void SetDataType(quint16 dataType);
    virtual void SetSubDataType(quint16 subType) { FSubDataType = subType; }
    virtual void Assign(const TFieldDesc &source);

    // Kind of a field: from the data source, cached calculated, calculated.
    static constexpr quint8 fkData = 0;
    static constexpr quint8 fkCalculated = 1;
    static constexpr quint8 fkCalculatedArea = 2;

    const TRecordSetClass *RecordSetClass;
    quint16 SubDataType() const { return FSubDataType; }
    TSharedObject *ObjectType = nullptr; // released with the descriptor
    TFieldDesc *ParentField = nullptr;
    bool Updateable = true;
    TFieldConstraint *CustomConstraint = nullptr; // owned by the store's constraint list
    QString Name;
    QString ActualName;
    quint16 Length = 0;
    quint16 Scale = 0;
    quint16 FieldNo = 0;
    qint32 ActualFieldNo = -1;
    int Size = 0;
    int Offset = 0;
    bool Required = false;
    bool ReadOnly = false;
    bool IsKey = false;
    bool Fixed = false;
    bool Hidden = false;
    bool HiddenObject = false;
    bool HasDuplicateName = false;
    quint8 FieldDescKind = fkData;
    bool IsAutoIncrement = false;
    bool IsBlob = false;
    bool IsObject = false;
    bool IsSharedObject = false;
    bool IsComplex = false;
    bool HasParent = false;

private:
    quint16 FDataType = dtUnknown;
    quint16 FSubDataType = 0;
};

// A field descriptor class: makes a new descriptor of it for a record store of that class.
using TFieldDescClass = std::unique_ptr<TFieldDesc> (*)(const TRecordSetClass &recordSetClass);

// The descriptors of a record store in field order; owns them.
class TFieldDescs : public TDlObjectList<TFieldDesc>
{
public:
    TFieldDesc *FindField(const QString &name) const;
    TFieldDesc *FieldByName(const QString &name) const;
};

} // namespace tolvane
