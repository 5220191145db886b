#include "data/memory/UVirtualTable.h"

#include "data/memory/UFieldTypeMap.h"
#include "platform/dataset/UDatabaseError.h"

namespace tolvane {

namespace {

const QString UnsupportedFieldType = QStringLiteral(
    "Field type is not supported by TVirtualTable. \rValid types is String, WideString, Smallint, "
    "Integer, Word, Boolean, Largeint, Float, ftSingle, ftExtended, Currency, Date, Time, "
    "DateTime, SQLTimeStamp, Blob, Memo, Guid, Bcd, FmtBcd, Bytes, VarBytes, Variant");

} // namespace

// --- TVirtualTableData -------------------------------------------------------------------------

void TVirtualTableData::DescribeFields()
{
    // The definitions describe the columns unless persistent fields say more.
    int dataFields = 0;
    for (const auto &field : FTable.Fields())
        if (field->FieldKind == fkData)
            ++dataFields;
    if (FTable.Fields().Count() == 0 || FTable.FieldDefs().Count() >= dataFields) {
        for (const auto &def : FTable.FieldDefs())
            AddDescriptor(def->Name, def->DataType, def->Size, def->Precision,
                          (def->Attributes & faRequired) != 0 || def->Required,
                          (def->Attributes & faFixed) != 0);
        return;
    }
    for (const auto &field : FTable.Fields()) {
        if (field->FieldKind != fkData)
            continue;
        AddDescriptor(field->FieldName, field->DataType(), field->Size(), 0, false, false);
    }
}

bool TVirtualTableData::AddDescriptor(const QString &name, TFieldType type, int size,
                                      int precision, bool required, bool fixed)
{
    if (!TVirtualTable::IsSupportedFieldType(type))
        return false;
    std::unique_ptr<TFieldDesc> desc(CreateFieldDesc());
    quint16 dataType = TFieldTypeMap::Instance().GetDataType(type, 0);
    int length = 0;
    int scale = 0;
    switch (type) {
    case ftString: case ftWideString: case ftGuid: case ftBytes: case ftVarBytes:
        length = size;
        break;
    case ftSmallint: case ftShortint:
        if (precision >= 1 && precision <= 4) {
            length = precision;
            dataType = dtInt8;
        }
        break;
    case ftLargeint: case ftLongWord:
        if (precision >= 1 && precision <= 10) {
            length = precision;
            dataType = dtUInt32;
        }
        break;
    case ftBCD: case ftFMTBcd:
        length = precision;
        scale = size;
        break;
    case ftFloat: case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
    case ftExtended: case ftSingle:
        length = precision;
        break;
    default:
        break;
    }
    desc->Name = name;
    desc->SetDataType(dataType);
    desc->Length = quint16(length);
    desc->Scale = quint16(scale);
    desc->Size = GetBufferSize(dataType, length);
    desc->Required = required;
    desc->Fixed = fixed;
    desc->FieldNo = quint16(Fields().Count() + 1);
    Fields().Add(std::move(desc));
    return true;
}

// --- TVirtualTable -----------------------------------------------------------------------------

TVirtualTable::TVirtualTable(QString name) : TMemDataSet(std::move(name))
{
    SetRecordSet(std::make_unique<TVirtualTableData>(*this));
}

TVirtualTable::~TVirtualTable()
{
    try {
        Close();
        RecordSet()->Close();
    } catch (const std::exception &) {
        // Closing while destroyed reports nothing.
    }
}

bool TVirtualTable::IsSupportedFieldType(TFieldType type)
{
    switch (type) {
    case ftString: case ftSmallint: case ftInteger: case ftWord: case ftBoolean: case ftFloat:
    case ftCurrency: case ftBCD: case ftDate: case ftTime: case ftDateTime: case ftBytes:
    case ftVarBytes: case ftAutoInc: case ftBlob: case ftMemo: case ftWideString:
    case ftLargeint: case ftVariant: case ftGuid: case ftTimeStamp: case ftFMTBcd:
    case ftWideMemo: case ftLongWord: case ftShortint: case ftByte: case ftExtended:
    case ftSingle:
        return true;
    default:
        return false;
    }
}

void TVirtualTable::SetOptions(int options)
{
    FOptions = options;
    RecordSet()->EmptyStrToNull = (options & voSetEmptyStrToNull) != 0;
}

void TVirtualTable::AddField(const QString &name, TFieldType type, int size, bool required)
{
    if (!IsSupportedFieldType(type))
        DatabaseError(UnsupportedFieldType);
    FieldDefs().Add(name, type, size, required);
}

void TVirtualTable::Clear()
{
    if (State() == dsEdit || State() == dsInsert)
        Cancel();
    RecordSet()->Close();
    if (!Active())
        return;
    RecordSet()->Open();
    Resync(0);
}

void TVirtualTable::DeleteFields()
{
    Clear();
    Close();
    FieldDefs().Clear();
    Fields().Clear();
}

bool TVirtualTable::CreateFieldDefs()
{
    // Default fields come from the program's own definitions, which stay as they were given.
    if (DefaultFields())
        return true;
    return TMemDataSet::CreateFieldDefs();
}

void TVirtualTable::InternalOpen()
{
    TMemDataSet::InternalOpen();
    FActive = true;
}

void TVirtualTable::InternalClose()
{
    FActive = false;
    if (!(FOptions & voPersistentData)) {
        TMemDataSet::InternalClose();
        return;
    }
    // The records stay for the next open.
    BindFields(false);
    if (DefaultFields())
        DestroyFields();
    RecordSet()->SetToBegin();
    DeactivateFilters();
}

} // namespace tolvane
