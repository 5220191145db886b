#include "data/memory/UVirtualTable.h"

#include "data/memory/UFieldTypeMap.h"
#include "platform/UScopeGuard.h"
#include "platform/dataset/UDatabaseError.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace tolvane {

namespace {

const QString UnsupportedFieldType = QStringLiteral(
    "Field type is not supported by TVirtualTable. \rValid types is String, WideString, Smallint, "
    "Integer, Word, Boolean, Largeint, Float, ftSingle, ftExtended, Currency, Date, Time, "
    "DateTime, SQLTimeStamp, Blob, Memo, Guid, Bcd, FmtBcd, Bytes, VarBytes, Variant");

// The type a column of another data set is held as here: another server's kinds of large and
// time stamp columns come in as the table's own.
TFieldType OwnTypeOf(TFieldType type)
{
    if (type == ftOraBlob)
        return ftBlob;
    if (type == ftOraClob)
        return ftMemo;
    if (type == ftOraTimeStamp)
        return ftTimeStamp;
    return type;
}

} // namespace

// --- TVirtualTableData -------------------------------------------------------------------------

void TVirtualTableData::DescribeFields()
{
    // The definitions describe the columns unless persistent fields say more, or the
    // definitions were only made from those fields.
    FLaidOutDefs.clear();
    FLaidOutFromDefs = FTable.DefsDescribeColumns();
    if (FLaidOutFromDefs) {
        for (const auto &def : FTable.FieldDefs()) {
            const bool described =
                AddDescriptor(def->Name, def->DataType, def->Size, def->Precision,
                              (def->Attributes & faRequired) != 0 || def->Required,
                              (def->Attributes & faFixed) != 0);
            FLaidOutDefs.push_back({def->Serial, def->Name, def->DataType, def->Size,
                                    def->Precision, def->Required, def->Attributes, def->FieldNo,
                                    described ? int(Fields().Count()) : 0});
        }
        return;
    }
    for (const auto &field : FTable.Fields()) {
        if (field->FieldKind != fkData)
            continue;
        const TFieldType type = field->DataType();
        const bool floating = type == ftFloat || type == ftExtended || type == ftSingle;
        AddDescriptor(field->FieldName, type, field->Size(), floating ? field->Precision : 0,
                      false, false);
    }
}

bool TVirtualTableData::TypeBack(TFieldDef &def) const
{
    const TLaidOutDef *laidOut = LaidOutDef(def);
    if (!laidOut)
        return false;
    def.DataType = laidOut->DataType;
    def.Size = laidOut->Size;
    return true;
}

const TVirtualTableData::TLaidOutDef *TVirtualTableData::LaidOutDef(const TFieldDef &def) const
{
    const auto found = std::find_if(FLaidOutDefs.begin(), FLaidOutDefs.end(),
                                    [&def](const TLaidOutDef &item) {
                                        return item.Serial == def.Serial;
                                    });
    return found == FLaidOutDefs.end() ? nullptr : &*found;
}

TFieldDesc *TVirtualTableData::ColumnOf(const TFieldDef &def) const
{
    const TLaidOutDef *laidOut = LaidOutDef(def);
    if (!laidOut || laidOut->Column == 0)
        return nullptr;
    for (const auto &desc : Fields())
        if (desc->FieldNo == laidOut->Column && desc->FieldDescKind == TFieldDesc::fkData)
            return desc.get();
    return nullptr;
}

TVirtualTableData::TLayout TVirtualTableData::Layout() const
{
    TLayout layout{FLaidOutFromDefs, FLaidOutDefs, {}};
    for (const auto &desc : Fields())
        if (desc->FieldDescKind == TFieldDesc::fkData)
            layout.Columns.push_back(desc->Name);
    return layout;
}

void TVirtualTableData::KeepDefsOfColumns()
{
    if (FLaidOutFromDefs || !Active())
        return;
    FLaidOutDefs.clear();
    for (const auto &def : FTable.FieldDefs()) {
        const TFieldDesc *desc = FindField(def->Name);
        const bool column = desc && desc->FieldDescKind == TFieldDesc::fkData;
        FLaidOutDefs.push_back({def->Serial, def->Name, def->DataType, def->Size, def->Precision,
                                def->Required, def->Attributes, def->FieldNo,
                                column ? int(desc->FieldNo) : 0});
    }
}

void TVirtualTableData::PutBack(TLayout layout)
{
    FLaidOutFromDefs = layout.FromDefs;
    FLaidOutDefs = std::move(layout.Defs);
    if (!FLaidOutFromDefs)
        RemoveFieldsAddedSince(layout.Columns);
    PutBackDefs();
}

void TVirtualTableData::RemoveFieldsAddedSince(const std::vector<QString> &columns)
{
    std::vector<TField *> added;
    for (const auto &field : FTable.Fields()) {
        const bool laidOut =
            std::any_of(columns.begin(), columns.end(), [&](const QString &name) {
                return name.compare(field->FieldName, Qt::CaseInsensitive) == 0;
            });
        if (field->FieldKind == fkData && !laidOut)
            added.push_back(field.get());
    }
    for (TField *field : added)
        FTable.Fields().Remove(field);
}

void TVirtualTableData::PutBackDefs()
{
    TFieldDefs &defs = FTable.FieldDefs();
    TFieldDefs::TItems current = defs.TakeAll();
    TFieldDefs::TItems restored;
    for (TLaidOutDef &laidOut : FLaidOutDefs) {
        const auto kept = std::find_if(current.begin(), current.end(), [&](const auto &def) {
            return def && def->Serial == laidOut.Serial;
        });
        std::unique_ptr<TFieldDef> def =
            kept != current.end() ? std::move(*kept)
                                  : std::make_unique<TFieldDef>(defs, laidOut.Name,
                                                                laidOut.DataType, laidOut.Size,
                                                                laidOut.Required, laidOut.FieldNo);
        def->Name = laidOut.Name;
        def->DataType = laidOut.DataType;
        def->Size = laidOut.Size;
        def->Precision = laidOut.Precision;
        def->Required = laidOut.Required;
        def->Attributes = laidOut.Attributes;
        def->FieldNo = laidOut.FieldNo;
        // A definition made again stands for its column from now on.
        laidOut.Serial = def->Serial;
        restored.push_back(std::move(def));
    }
    defs.PutBack(std::move(restored));
}

void TVirtualTableData::InitSortColumn(TSortColumn &column)
{
    TMemData::InitSortColumn(column);
    column.SortType = FTable.DefaultSortType;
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
        // A Smallint column stays 16-bit whatever its precision: four digits need more than 8
        // bits (999 would wrap and sort before 5).
        if (precision >= 1 && precision <= 4) {
            length = precision;
            if (type == ftShortint)
                dataType = dtInt8;
        }
        break;
    case ftLargeint: case ftLongWord:
        // A signed column stays 64-bit whatever its precision: ten digits need more than 32
        // bits, and an unsigned slot would turn a negative value into a large positive one.
        if (precision >= 1 && precision <= 10) {
            length = precision;
            if (type == ftLongWord)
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
    // A fixed-length byte column holds exactly its bytes: no terminator follows them, so the
    // binary stream carries S bytes per value.
    desc->Size = type == ftBytes ? length : GetBufferSize(dataType, length);
    desc->Required = required;
    desc->Fixed = fixed;
    desc->FieldNo = quint16(Fields().Count() + 1);
    Fields().Add(std::move(desc));
    return true;
}

// --- TVirtualAutoIncField ---------------------------------------------------------------------

void TVirtualAutoIncField::SetInitialValue(int value)
{
    if (value == FInitialValue)
        return;
    FInitialValue = value;
    Counter = value == -1 ? 1 : value;
}

namespace {

std::unique_ptr<TField> NewVirtualAutoIncField()
{
    return std::make_unique<TVirtualAutoIncField>();
}

} // namespace

// --- TVirtualTable -----------------------------------------------------------------------------

TVirtualTable::TOwnRecordsBack::TOwnRecordsBack(TVirtualTable &table)
    : FTable(table), FReadOnly(table.ReadOnly), FOwnRecords(table.FOwnRecords)
{
    FTable.ReadOnly = false;
    FTable.FOwnRecords = true;
}

TVirtualTable::TOwnRecordsBack::~TOwnRecordsBack()
{
    FTable.ReadOnly = FReadOnly;
    FTable.FOwnRecords = FOwnRecords;
}

TVirtualTable::TFieldChecksLifted::TFieldChecksLifted(TFields &fields)
{
    for (const auto &field : fields) {
        FChecks.push_back({field.get(), field->ReadOnly, field->Required});
        field->ReadOnly = false;
        field->Required = false;
    }
}

TVirtualTable::TFieldChecksLifted::~TFieldChecksLifted()
{
    for (const TChecks &checks : FChecks) {
        checks.Field->ReadOnly = checks.ReadOnly;
        checks.Field->Required = checks.Required;
    }
}

TVirtualTable::TTableEventsHeld::TTableEventsHeld(TDataSet &table) : FTable(table)
{
    for (size_t i = 0; i < std::size(Events); ++i)
        FHeld[i] = std::exchange(FTable.*Events[i], {});
}

TVirtualTable::TTableEventsHeld::~TTableEventsHeld()
{
    for (size_t i = 0; i < std::size(Events); ++i)
        FTable.*Events[i] = std::move(FHeld[i]);
}

TVirtualTable::TFieldEventsHeld::TFieldEventsHeld(TDataSet &table) : FFields(table.Fields())
{
    if (table.DefaultFields())
        return;
    for (const auto &field : FFields)
        FHeld.push_back({field.get(), std::exchange(field->OnValidate, {}),
                         std::exchange(field->OnChange, {})});
}

TVirtualTable::TFieldEventsHeld::~TFieldEventsHeld()
{
    // A field added since may have gone again: only the fields listed now are looked at.
    for (const auto &field : FFields) {
        const auto held = std::find_if(FHeld.begin(), FHeld.end(),
                                       [&](const THeld &item) { return item.Field == field.get(); });
        if (held == FHeld.end())
            continue;
        field->OnValidate = std::move(held->OnValidate);
        field->OnChange = std::move(held->OnChange);
    }
}

TVirtualTable::TVirtualTable(QString name) : TMemDataSet(std::move(name))
{
    // Calculated values stay in the dataset's buffers: the record store holds only the columns
    // the table saves and loads.
    CalcFieldsInRecordSet = false;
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

QString TVirtualTable::WhyCannotHold(const QString &name, TFieldType type, int size)
{
    if (!IsSupportedFieldType(type))
        return UnsupportedFieldType;
    // A column's length is 16 bits wide: a larger size would be cut, and its values with it.
    const bool sized = type == ftString || type == ftWideString || type == ftBytes
        || type == ftVarBytes;
    if (sized && (size < 0 || size > std::numeric_limits<quint16>::max()))
        return QStringLiteral("Size %1 of field '%2' is out of range: a column holds 0 to 65535 "
                              "characters or bytes")
            .arg(size)
            .arg(name);
    return {};
}

void TVirtualTable::CheckCanHold(const QString &name, TFieldType type, int size)
{
    if (const QString why = WhyCannotHold(name, type, size); !why.isEmpty())
        DatabaseError(why);
}

void TVirtualTable::SetActive(bool value)
{
    // A table being read opens once it is complete: at Loaded.
    if (FReading && value) {
        FActivationRequested = true;
        return;
    }
    TMemDataSet::SetActive(value);
}

void TVirtualTable::SetOptions(TVirtualTableOptions options)
{
    FOptions = options;
    RecordSet()->EmptyStrToNull = (options & voSetEmptyStrToNull) != 0;
}

void TVirtualTable::AddField(const QString &name, TFieldType type, int size, bool required)
{
    CheckCanHold(name, type, size);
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
    Data().KeepDefsOfColumns();
    Resync(0);
}

void TVirtualTable::DeleteFields()
{
    Clear();
    Close();
    FieldDefs().Clear();
    Fields().Clear();
    FAutoIncSettings.clear();
}

void TVirtualTable::LoadFromDataSet(TDataSet &source)
{
    // The table would give up its columns and records before reading them.
    if (&source == this)
        DatabaseError(QStringLiteral("A table cannot be loaded from itself"), Name);
    // A read-only table refuses the copy before it gives up what it holds.
    if (ReadOnly && source.Active() && !source.IsEmpty())
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"), Name);
    CheckCanHoldFieldsOf(source);
    const bool wasActive = Active();
    DeleteFields();
    DefineFieldsOf(source);
    if (source.Active())
        CopyRecordsOf(source);
    // With voPersistentData a closed table keeps what it took.
    SetActive(wasActive);
}

void TVirtualTable::CheckCanHoldFieldsOf(const TDataSet &source) const
{
    for (const auto &field : source.Fields()) {
        const TFieldType type = OwnTypeOf(field->DataType());
        if (IsSupportedFieldType(type) || !(FOptions & voSkipUnSupportedFieldTypes))
            CheckCanHold(field->FieldName, type, field->Size());
    }
}

void TVirtualTable::DefineFieldsOf(TDataSet &source)
{
    // The table lays itself out once, for all the definitions; a refusal of them is raised.
    FieldDefs().BeginUpdate();
    {
        TScopeFail endUpdate([this] { FieldDefs().EndUpdate(); });
        for (const auto &field : source.Fields())
            DefineFieldOf(source, *field);
    }
    FieldDefs().EndUpdate();
}

void TVirtualTable::DefineFieldOf(const TDataSet &source, const TField &field)
{
    const TFieldType type = OwnTypeOf(field.DataType());
    // Refused before anything was given up, unless skipped.
    if (!IsSupportedFieldType(type))
        return;
    TFieldDef *def = FieldDefs().Add(field.FieldName, type, field.Size(), field.Required);
    def->Attributes = field.Required ? faRequired : 0;
    if (ReadOnly)
        def->Attributes |= faReadonly;
    if (const TFieldDef *sourceDef = source.FieldDefs().Find(field.FieldName))
        def->Attributes |= sourceDef->Attributes & faFixed;
    if (dynamic_cast<const TBCDField *>(&field))
        def->Precision = field.Precision;
}

void TVirtualTable::CopyRecordsOf(TDataSet &source)
{
    // Each step of the way back is a guard of its own, so that one that fails (the record a
    // failed copy left half done) does not keep the others from running; guards run in the
    // reverse order of their making.
    DisableControls();
    TScopeExit enable([this] { EnableControls(); });
    source.DisableControls();
    TScopeExit enableSource([&source] { source.EnableControls(); });
    const TBookmark bookmark = source.GetBookmark();
    TScopeExit returnSource([&] {
        if (!source.IsEmpty() && !bookmark.isEmpty() && source.BookmarkValid(bookmark))
            source.GotoBookmark(bookmark);
    });
    struct TPair
    {
        TField *Target;
        TField *Source;
    };
    std::vector<TPair> pairs;
    std::optional<TFieldChecksLifted> lifted;
    TScopeExit toFirst([this] {
        if (!Active())
            return;
        // The record a failed copy left unposted is dropped, not posted again on the move.
        Cancel();
        First();
    });
    source.First();
    Open();
    lifted.emplace(Fields());
    for (const auto &field : Fields())
        pairs.push_back({field.get(), source.FieldByName(field->FieldName)});
    for (; !source.Eof(); source.Next()) {
        Append();
        for (const TPair &pair : pairs) {
            if (pair.Source->IsNull())
                continue;
            if (pair.Source->DataType() == ftLargeint)
                pair.Target->SetAsLargeInt(pair.Source->AsLargeInt());
            else
                pair.Target->SetValue(pair.Source->Value());
        }
        Post();
    }
}

TFieldClass TVirtualTable::GetFieldClassForType(TFieldType type, quint16 dataType) const
{
    return type == ftAutoInc ? &NewVirtualAutoIncField
                             : TMemDataSet::GetFieldClassForType(type, dataType);
}

void TVirtualTable::DoOnNewRecord()
{
    // Records being loaded or laid out anew bring their own values: neither a counter value, a
    // default nor the master's key takes the place of a null they hold.
    if (FLoading)
        return;
    for (const auto &field : Fields()) {
        auto *autoInc = dynamic_cast<TVirtualAutoIncField *>(field.get());
        if (!autoInc || autoInc->AutoGenerateValue != arAutoInc)
            continue;
        // Past the largest integer there is no value left that was not given or written.
        if (autoInc->Exhausted)
            DatabaseError(QStringLiteral("Field '%1' has no auto-increment value left")
                              .arg(autoInc->FieldName));
        const int value = autoInc->Counter;
        if (__builtin_add_overflow(value, autoInc->Increment, &autoInc->Counter)) {
            autoInc->Counter = value;
            autoInc->Exhausted = true;
        }
        autoInc->SetAsInteger(value);
    }
    TMemDataSet::DoOnNewRecord();
}

void TVirtualTable::SetFieldData(TField *field, const void *buffer)
{
    TMemDataSet::SetFieldData(field, buffer);
    CountPast(field);
}

void TVirtualTable::CountPast(TField *field)
{
    auto *autoInc = dynamic_cast<TVirtualAutoIncField *>(field);
    if (!autoInc || autoInc->InitialValue() != -1 || autoInc->IsNull() || autoInc->Increment <= 0)
        return;
    const int value = autoInc->AsInteger();
    if (autoInc->Counter > value)
        return;
    // The first step of the counter past the value, in one calculation: a large value written
    // would take as many steps as it is large, and a step past the largest integer would wrap.
    const qint64 steps = (qint64(value) - autoInc->Counter) / autoInc->Increment + 1;
    const qint64 next = autoInc->Counter + steps * autoInc->Increment;
    if (next > std::numeric_limits<int>::max())
        autoInc->Exhausted = true;
    else
        autoInc->Counter = int(next);
}

void TVirtualTable::KeepAutoIncSettings()
{
    for (const auto &field : Fields())
        if (const auto *autoInc = dynamic_cast<const TVirtualAutoIncField *>(field.get()))
            FAutoIncSettings[autoInc->FieldName] = {autoInc->AutoGenerateValue, autoInc->Counter,
                                                    autoInc->InitialValue(), autoInc->Increment,
                                                    autoInc->Exhausted};
}

void TVirtualTable::RestoreAutoIncSettings()
{
    for (const auto &field : Fields()) {
        auto *autoInc = dynamic_cast<TVirtualAutoIncField *>(field.get());
        const auto kept = autoInc ? FAutoIncSettings.find(autoInc->FieldName)
                                  : FAutoIncSettings.end();
        if (kept == FAutoIncSettings.end())
            continue;
        autoInc->AutoGenerateValue = kept->second.AutoGenerateValue;
        autoInc->SetInitialValue(kept->second.InitialValue);
        autoInc->Counter = kept->second.Counter;
        autoInc->Increment = kept->second.Increment;
        autoInc->Exhausted = kept->second.Exhausted;
    }
}

int TVirtualTable::DataFieldCount() const
{
    int count = 0;
    for (const auto &field : Fields())
        if (field->FieldKind == fkData)
            ++count;
    return count;
}

bool TVirtualTable::DefsDescribeColumns() const
{
    return DefaultFields() || Fields().Count() == 0
        || (FieldDefs().Count() >= DataFieldCount() && !FDefsFromFields);
}

bool TVirtualTable::CreateFieldDefs()
{
    // Definitions the program gave stay as they were given; they are made from the descriptors
    // only when the persistent fields describe the columns.
    if (DefaultFields())
        return true;
    const int dataFields = DataFieldCount();
    const int defsBefore = FieldDefs().Count();
    bool updated = false;
    if (defsBefore >= dataFields && !FDefsFromFields) {
        updated = FieldDefs().Updated();
    } else {
        {
            TNested nested(*this);
            updated = TMemDataSet::CreateFieldDefs();
        }
        FDefsMadeFromFields.clear();
        for (const auto &def : FieldDefs())
            FDefsMadeFromFields.push_back(def->Serial);
        const int defsAfter = FieldDefs().Count();
        FDefsFromFields =
            FDefsFromFields ? dataFields == defsAfter : defsBefore == 0 && defsAfter > 0;
    }
    Data().KeepDefsOfColumns();
    return updated;
}

void TVirtualTable::OpenCursor(bool infoQuery)
{
    TNested nested(*this);
    TMemDataSet::OpenCursor(infoQuery);
}

void TVirtualTable::InternalOpen()
{
    try {
        TMemDataSet::InternalOpen();
    } catch (...) {
        // The cursor of a failed open does not count as open, so it is not closed again: the
        // fields it made and the filters it set go here, or the next open would take them for
        // persistent fields.
        TNested nested(*this);
        ReleaseCursor();
        throw;
    }
    // Records kept over a close show afresh: a filter or master link switched off meanwhile
    // hides none of them.
    RecordSet()->FilterUpdated();
    if (DefaultFields())
        RestoreAutoIncSettings();
    FActive = true;
}

void TVirtualTable::InternalClose()
{
    TNested nested(*this);
    FActive = false;
    if (DefaultFields())
        KeepAutoIncSettings();
    ReleaseCursor();
}

void TVirtualTable::ReleaseCursor()
{
    if (!(FOptions & voPersistentData)) {
        TMemDataSet::InternalClose();
        return;
    }
    // The records stay for the next open; the master/detail keys are made again when needed.
    TScopeExit freeLinks([this] { FreeLocalMDLinks(); });
    BindFields(false);
    if (DefaultFields())
        DestroyFields();
    RecordSet()->SetToBegin();
    DeactivateFilters();
}

void TVirtualTable::FieldDefsChanged()
{
    // Definitions changed on an open table are the program's own: they describe the columns
    // from now on, not the persistent fields.
    const bool defsFromFields = FDefsFromFields;
    if (Active())
        FDefsFromFields = false;
    // Changed in place, which tells nothing more.
    ReplaceDefsMadeFromFields();
    for (const auto &def : FieldDefs()) {
        if (def->DataType == ftUnknown) {
            def->DataType = ftString;
            def->Size = 20;
        } else if (def->DataType == ftGuid) {
            def->Size = 38;
        }
    }
    RefuseDefsItCannotHold();
    if (FNesting == 0)
        RebuildKeepingData(defsFromFields);
}

void TVirtualTable::RefuseDefsItCannotHold()
{
    const auto why = [](const TFieldDef &def) {
        return WhyCannotHold(def.Name, def.DataType, def.Size);
    };
    const auto refused = std::find_if(FieldDefs().begin(), FieldDefs().end(),
                                      [&](const auto &def) { return !why(*def).isEmpty(); });
    if (refused == FieldDefs().end())
        return;
    const QString refusal = why(**refused);
    // A definition given just now goes again; one the columns were laid out from keeps what it
    // was laid out as.
    TFieldDefs::TItems kept;
    for (auto &def : FieldDefs().TakeAll())
        if (why(*def).isEmpty() || Data().TypeBack(*def))
            kept.push_back(std::move(def));
    FieldDefs().PutBack(std::move(kept));
    DatabaseError(refusal);
}

void TVirtualTable::ReplaceDefsMadeFromFields()
{
    const auto made = [this](const std::unique_ptr<TFieldDef> &def) {
        return std::find(FDefsMadeFromFields.begin(), FDefsMadeFromFields.end(), def->Serial)
            != FDefsMadeFromFields.end();
    };
    TFieldDefs::TItems defs = FieldDefs().TakeAll();
    for (size_t i = 0; i < defs.size(); ++i) {
        if (!made(defs[i]))
            continue;
        const auto given = std::find_if(defs.begin() + qsizetype(i) + 1, defs.end(),
                                        [&](const auto &other) {
                                            return !made(other)
                                                && other->Name.compare(defs[i]->Name,
                                                                       Qt::CaseInsensitive) == 0;
                                        });
        if (given == defs.end())
            continue;
        (*given)->FieldNo = defs[i]->FieldNo;
        defs[i] = std::move(*given);
        defs.erase(given);
    }
    FieldDefs().PutBack(std::move(defs));
}

void TVirtualTable::HandleDataEvent(TDataEvent event, std::intptr_t info)
{
    if (event == deFieldListChange && FDefsFromFields && FNesting == 0) {
        FieldDefs().SetUpdated(false);
        if (RecordSet()->Active())
            RebuildKeepingData(FDefsFromFields);
    }
    TMemDataSet::HandleDataEvent(event, info);
}

} // namespace tolvane
