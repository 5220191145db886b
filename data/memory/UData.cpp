/*
 * Implements the shared part of an in-memory record set: opening and closing, the layout of a
 * record buffer, null flags, values kept outside the buffer, and the edit cycle. A record is one
 * flat block holding the plain fields, then the calculated ones; strings, BLOBs and variants are
 * slots with a pointer to a counted value. The field descriptions must therefore be laid out
 * before a buffer is allocated, and the slots released before it is freed. EditRecord, PostRecord
 * and CancelRecord depend on each other for who owns those values. Storage and navigation go
 * through methods such as GetRecord, PutRecord and SetRecordNo.
 */
#include "data/memory/UData.h"

#include "data/memory/UCondition.h"
#include "data/memory/UDataSupport.h"
#include "data/memory/UMemUtils.h"
#include "data/memory/URecordSlot.h"
#include "platform/UException.h"
#include "platform/UScopeGuard.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace tolvane {

// Life cycle -------------------------------------------------------------------------------------

TData::TData() : FStringHeap(std::make_unique<TStringHeap>()) {}

// Destroys the members only; Close is not called from here.
TData::~TData() = default;

// Does nothing when the data is already open. FActive is set as the last step, so a failure on the
// way leaves it false and undoOpen takes back what was set up.
void TData::Open()
{
    if (FActive)
        return;
    // True only while the filter is parsed, when InternalOpen has completed and needs
    // InternalClose to undo it. If InternalOpen itself raises, the flag is still false and
    // InternalClose is skipped.
    bool filterFailed = false;
    TScopeFail undoOpen([&] {
        if (filterFailed)
            InternalClose();
        FreeData();
        if (FFilter)
            FFilter->ClearExpression();
    });
    InitData();
    InternalOpen(false);
    // The filter is parsed after InternalOpen because that call describes the fields. A text of
    // blanks only counts as no filter.
    if (FFilter && !FFilter->Text().trimmed().isEmpty()) {
        filterFailed = true;
        FFilter->Parse();
        filterFailed = false;
    }
    FActive = true;
}

// Also works on data that is not open: InternalClose is skipped, but the cleanup still runs.
void TData::Close()
{
    auto cleanUp = [this] {
        FActive = false;
        FreeData();
        // Prepared data keeps its field descriptions across a close, so it can be opened again
        // with them; UnPrepare clears them later.
        if (AutoInitFields && !FPrepared)
            ClearFields();
        if (FFilter)
            FFilter->ClearExpression();
    };
    {
        // A failing close still leaves the data closed. Only on the error path is a failing
        // cleanup logged; on the normal path its error is the caller's.
        TScopeFail cleanUpAfterError(cleanUp);
        if (FActive)
            InternalClose();
    }
    cleanUp();
}

void TData::InternalOpen(bool disableInitFields)
{
    // Passing true keeps the present field descriptions and offsets; Open passes false and has
    // them built anew.
    if (!disableInitFields)
        InitFields();
}

void TData::InitData()
{
    // Being at the beginning and at the end at once is the state of an empty record set.
    FBOF = FEOF = true;
    FRecordCount = 0;
    FRecordNoOffset = 0;
}

void TData::Prepare()
{
    // The flag is set only after InternalPrepare returns, so a failing prepare leaves the data
    // unprepared.
    InternalPrepare();
    FPrepared = true;
}

void TData::UnPrepare()
{
    if (!FPrepared)
        return;
    // The flag goes down first, so the data counts as unprepared even when InternalUnPrepare
    // raises.
    FPrepared = false;
    if (AutoInitFields)
        ClearFields();
    InternalUnPrepare();
}

void TData::Reopen()
{
    Close();
    Open();
}

TFieldDesc *TData::CreateFieldDesc() const { return GetFieldDescClass()(*this).release(); }

// Returns a zeroed block for the record and its calculated fields. Zeroing makes the value slots
// null pointers, which FreeComplexField and AddRefComplexFields rely on to skip them. The minimum
// of one byte matters because calloc may return null for a size of zero, which would look like a
// lack of memory.
void *TData::AllocRecBuf() const
{
    void *record = std::calloc(1, size_t(std::max(FRecordSize + FCalcRecordSize, 1)));
    if (!record)
        throw std::bad_alloc();
    return record;
}

// Frees the block only. Strings, BLOBs and variants that its slots point to must have been
// released or handed over before.
void TData::FreeRecBuf(void *record) const { std::free(record); }

// Fields and layout ------------------------------------------------------------------------------

void TData::InitFields()
{
    // The order is fixed: the record size is computed from the descriptions, and the calculated
    // fields are placed behind that size. The handler is told last, when the offsets are valid.
    RebuildFieldDescs();
    InitRecordSize();
    LayoutCalcFields();
    if (OnFieldsChanged)
        OnFieldsChanged();
}

void TData::ClearFields()
{
    FFields.Clear();
    if (OnFieldsChanged && !FHoldFieldsChanged)
        OnFieldsChanged();
}

void TData::RebuildFieldDescs()
{
    // Without AutoInitFields the existing descriptions stay, and only the two summary flags below
    // are computed again.
    if (AutoInitFields) {
        {
            // Announced once, when the fields are described again.
            FHoldFieldsChanged = true;
            TScopeExit release([this] { FHoldFieldsChanged = false; });
            ClearFields();
        }
        DescribeFields();
        if (OnGetCachedFields)
            OnGetCachedFields();
        MakeFieldNamesUnique();
    }
    UpdateHasBlobFields();
    UpdateHasComplexFields();
}

// Calculated fields do not count, as PostRecord and CancelRecord, which test this flag, leave them
// out too.
void TData::UpdateHasBlobFields()
{
    FHasBlobFields = false;
    for (const auto &f : FFields)
        if (f->IsBlob && f->FieldDescKind != TFieldDesc::fkCalculatedArea)
            FHasBlobFields = true;
}

// This flag lets the methods that handle value slots return at once for records without any, so it
// must be updated whenever the field list changes.
void TData::UpdateHasComplexFields()
{
    FHasComplexFields = false;
    for (const auto &f : FFields)
        if (f->IsComplex && f->FieldDescKind != TFieldDesc::fkCalculatedArea)
            FHasComplexFields = true;
}

// Renames top-level fields that share a name or have none. The first of a group keeps its name and
// the others get a number: A, A, A become A, A_1, A_2. A field without a name starts at _0. Child
// fields are left out.
void TData::MakeFieldNamesUnique()
{
    std::vector<TFieldDesc *> sorted;
    for (const auto &f : FFields) {
        f->HasDuplicateName = false;
        if (!f->ParentField)
            sorted.push_back(f.get());
    }
    std::sort(sorted.begin(), sorted.end(), [](TFieldDesc *a, TFieldDesc *b) {
        return CompareFieldDescsByName(a, b) < 0;
    });
    // std::sort may skip comparing equal neighbours; mark them here as the comparer does.
    for (size_t i = 1; i < sorted.size(); ++i)
        CompareFieldDescsByName(sorted[i - 1], sorted[i]);
    int counter = 0;
    QString previousBase;
    for (size_t i = 0; i < sorted.size(); ++i) {
        TFieldDesc *field = sorted[i];
        // A name that occurs once stays as it is and starts the numbering afresh for the next
        // group.
        if (!field->HasDuplicateName && !field->Name.isEmpty()) {
            counter = 0;
            continue;
        }
        // Two groups can follow each other directly. After A, A the counter is 2, and when B comes
        // next it returns to 0 so that the first B keeps its name.
        if (counter > 1 && i > 0 && LocaleCompareTextW(previousBase, field->Name) != 0)
            counter = 0;
        if (!(counter == 0 && !field->Name.isEmpty())) {
            const QString base = field->Name;
            QString name;
            // A number already used by another field is passed over: if A_1 exists, the second A
            // becomes A_2. Each new name is stored at once, so later searches see it.
            do {
                name = base + u'_' + QString::number(counter);
                if (FFields.FindField(name) == nullptr)
                    break;
                ++counter;
            } while (true);
            previousBase = base;
            field->Name = name;
        } else {
            previousBase = field->Name;
        }
        ++counter;
    }
}

// Places the stored fields one after another and adds room for the null indicators. Child and
// calculated fields take no space here.
void TData::InitRecordSize()
{
    FDataSize = 0;
    for (const auto &f : FFields) {
        if (f->FieldDescKind == TFieldDesc::fkCalculatedArea || f->HasParent)
            continue;
        // UTF-16 text has to start at an even offset: after a field of 3 bytes at offset 0, a wide
        // string goes to 4, not 3.
        if (f->StoredDataType() == dtWideString && FDataSize % 2 == 1)
            ++FDataSize;
        f->Offset = FDataSize;
        FDataSize += f->Size;
    }
    FRecordSize = FDataSize + GetIndicatorSize();
    // The size is rounded up to even, so 7 data bytes with 2 indicator bytes give 10.
    // LayoutCalcFields needs this, because it tests evenness relative to the record's end.
    FRecordSize += FRecordSize % 2;
}

void TData::LayoutCalcFields()
{
    FCalcDataSize = 0;
    int count = 0;
    for (const auto &f : FFields) {
        if (f->FieldDescKind != TFieldDesc::fkCalculatedArea)
            continue;
        if (f->StoredDataType() == dtWideString && FCalcDataSize % 2 == 1)
            ++FCalcDataSize;
        // Offsets count from the start of the whole buffer, so a calculated field is reached in
        // the same way as a stored one.
        f->Offset = FRecordSize + FCalcDataSize;
        f->ActualFieldNo = ++count;
        FCalcDataSize += f->Size;
    }
    // Besides the data there is one extra byte for each calculated field. With 2 fields of 4 and 5
    // bytes that makes 11, rounded up to 12.
    FCalcRecordSize = count + FCalcDataSize;
    if (FCalcRecordSize > 0)
        FCalcRecordSize += FCalcRecordSize % 2;
}

// Null flags -------------------------------------------------------------------------------------

bool TData::ReadNullFlag(void *record, const TFieldDesc *field) const
{
    return *NullPtr(record, field) != 0;
}

void TData::WriteNullFlag(void *record, const TFieldDesc *field, bool isNull) const
{
    *NullPtr(record, field) = isNull ? 1 : 0;
}

// Can change the record: a BLOB flagged as null that does hold data has its flag corrected on the
// way.
bool TData::GetNull(const TFieldDesc *field, void *record)
{
    if (field->HasParent)
        return GetChildFieldIsNull(field, record);
    const bool isNull = ReadNullFlag(record, field);
    if (isNull && field->IsBlob)
        return GetNullByBlob(field, record);
    return isNull;
}

bool TData::GetNullByBlob(const TFieldDesc *field, void *record)
{
    // Data may have reached the BLOB object without the flag being touched, so the content
    // decides. A missing or empty BLOB remains null.
    TBlob *blob = static_cast<TBlob *>(GetSharedObject(FieldPtr(record, field)));
    if (blob && blob->GetSize() > 0) {
        WriteNullFlag(record, field, false);
        return false;
    }
    return true;
}

void TData::SetNull(const TFieldDesc *field, void *record, bool isNull)
{
    // A child field has no flag of its own here. Setting it to null goes through PutChildField,
    // while clearing null does nothing until a value is put.
    if (field->HasParent) {
        if (isNull)
            PutChildField(const_cast<TFieldDesc *>(field), record, nullptr);
        return;
    }
    WriteNullFlag(record, field, isNull);
    // The content has to go as well; otherwise the next GetNull would find data in the BLOB and
    // turn the flag back.
    if (isNull && field->IsBlob)
        if (TBlob *blob = static_cast<TBlob *>(GetSharedObject(FieldPtr(record, field))))
            blob->Clear();
}

void TData::InitRecord(void *record)
{
    // The slots must be null pointers before values are created in them. This overwrites pointers
    // without releasing them, so a used record needs its values freed first. The calculated area
    // is not touched.
    if (FHasComplexFields)
        std::memset(record, 0, size_t(FRecordSize));
    for (const auto &f : FFields)
        if (f->FieldDescKind != TFieldDesc::fkCalculatedArea && !f->HasParent)
            WriteNullFlag(record, f.get(), true);
}

// Object attributes: no record set of this system describes them; an attribute without an
// object is null.
void TData::GetChildField(const TFieldDesc *, const void *, bool &ownedByStore, bool &isNull,
                          const void *&value)
{
    ownedByStore = false;
    isNull = true;
    value = nullptr;
}

bool TData::GetChildFieldIsNull(const TFieldDesc *, const void *) { return true; }

void TData::PutChildField(TFieldDesc *, void *, const void *) {}

// Finds the top-level field above a nested one and builds the path below it. For X inside A inside
// the top field T the path is A.X and T is returned. An array adds no dot after its name. A
// top-level field returns itself with its own name as path.
TFieldDesc *TData::GetChildFieldInfo(const TFieldDesc *field, QString &path) const
{
    path = field->Name;
    TFieldDesc *top = const_cast<TFieldDesc *>(field);
    while (top->ParentField) {
        TFieldDesc *parent = top->ParentField;
        if (parent->ParentField)
            path = parent->Name + (parent->GetDataType() == dtArray ? QString() : QStringLiteral("."))
                 + path;
        top = parent;
    }
    return top;
}

// Complex fields ---------------------------------------------------------------------------------

TSharedObject *TData::GetSharedObject(const void *slot)
{
    return static_cast<TSharedObject *>(LoadPtr(slot));
}

void TData::SetSharedObject(void *slot, TSharedObject *object) { StorePtr(slot, object); }

// Raises for a field that is no BLOB, but may return null when the record's slot is empty.
TBlob *TData::GetBlob(const TFieldDesc *field, const void *record) const
{
    if (!field->IsBlob)
        throw Exception(QStringLiteral("Field is not BLOB"));
    return static_cast<TBlob *>(GetSharedObject(FieldPtr(record, field)));
}

// Stores the pointer as it is: a BLOB already in the slot is not released and the new one gets no
// further reference, so the caller's reference passes to the record.
void TData::SetBlob(const TFieldDesc *field, void *record, TBlob *blob) const
{
    if (!field->IsBlob)
        throw Exception(QStringLiteral("Field is not BLOB"));
    SetSharedObject(FieldPtr(record, field), blob);
}

// With withBlobs false, BLOBs stay out of a create, copy or free, as the edit cycle needs: there
// they are committed or cancelled in place instead.
static bool SkipsComplex(const TFieldDesc *f, bool withBlobs)
{
    return !f->IsComplex || f->FieldDescKind == TFieldDesc::fkCalculatedArea || f->HasParent
        || (f->IsBlob && !withBlobs);
}

// A complex type whose slot holds a string heap value (or nothing) rather than an object.
static bool IsHeapValue(quint16 type)
{
    return type == dtExtString || type == dtExtWideString || type == dtExtVarBytes;
}

// Overwrites the slots without looking at them, so values the record still owns must be released
// or held elsewhere.
void TData::CreateComplexFields(void *record, bool withBlobs)
{
    if (!FHasComplexFields)
        return;
    for (const auto &f : FFields)
        if (!SkipsComplex(f.get(), withBlobs))
            CreateComplexField(record, f.get());
}

// For a block of count records that lie stride bytes apart and are already zeroed. String slots
// are skipped because null is just what they would be given.
void TData::CreateComplexFieldsOfZeroed(char *firstRecord, int count, size_t stride)
{
    if (!FHasComplexFields)
        return;
    for (const auto &f : FFields) {
        if (SkipsComplex(f.get(), true) || IsHeapValue(f->StoredDataType()))
            continue;
        for (int i = 0; i < count; ++i)
            CreateComplexField(firstRecord + size_t(i) * stride, f.get());
    }
}

void TData::FreeComplexFields(void *record, bool withBlobs)
{
    if (!FHasComplexFields)
        return;
    for (const auto &f : FFields)
        if (!SkipsComplex(f.get(), withBlobs))
            FreeComplexField(record, f.get());
}

// Leaves the string heap values alone, with their slots and reference counts unchanged.
void TData::ReleaseSharedObjectFields(void *record)
{
    if (!FHasComplexFields)
        return;
    for (const auto &f : FFields)
        if (!SkipsComplex(f.get(), true) && !IsHeapValue(f->StoredDataType()))
            FreeComplexField(record, f.get());
}

// The target's variants must have been created before, while its string slots are overwritten
// without being released.
void TData::CopyComplexFields(const void *source, void *target, bool withBlobs)
{
    if (!FHasComplexFields)
        return;
    for (const auto &f : FFields)
        if (!SkipsComplex(f.get(), withBlobs))
            CopyComplexField(source, target, f.get());
}

// Adds one reference to each value for a further holder of the same pointers; each such call needs
// its own release. With createMissing, empty slots get a fresh object, though string slots stay
// null.
void TData::AddRefComplexFields(void *record, bool createMissing)
{
    if (!FHasComplexFields)
        return;
    for (const auto &f : FFields) {
        if (SkipsComplex(f.get(), true))
            continue;
        char *slot = FieldPtr(record, f.get());
        void *value = LoadPtr(slot);
        if (!value) {
            if (createMissing)
                CreateComplexField(record, f.get());
            continue;
        }
        const quint16 t = f->StoredDataType();
        if (IsHeapValue(t))
            FStringHeap->AddRef(value);
        else
            static_cast<TSharedObject *>(value)->AddRef();
    }
}

void TData::CreateComplexField(void *record, const TFieldDesc *field)
{
    char *slot = FieldPtr(record, field);
    switch (field->StoredDataType()) {
    case dtExtString:
    case dtExtWideString:
    case dtExtVarBytes:
        StorePtr(slot, nullptr);
        break;
    case dtBlob:
    case dtMemo:
    case dtWideMemo: {
        auto *blob = new TCompressedBlob(field->StoredDataType() == dtWideMemo);
        // Rollback keeps the earlier content available, so that PostRecord can commit a change and
        // CancelRecord can take it back.
        blob->EnableRollback();
        SetBlob(field, record, blob);
        break;
    }
    case dtVariant:
        StorePtr(slot, static_cast<TSharedObject *>(new TVariantObject));
        break;
    default:
        break;
    }
}

void TData::FreeComplexField(void *record, const TFieldDesc *field)
{
    char *slot = FieldPtr(record, field);
    void *value = LoadPtr(slot);
    if (!value)
        return;
    const quint16 t = field->StoredDataType();
    if (IsHeapValue(t)) {
        // An empty heap holds no live strings, so the pointer in the slot must not be followed.
        if (FStringHeap->Empty())
            return;
        // The count is read before the release, as the value may be gone afterwards. The slot is
        // cleared only with the last reference; until then the pointer is still valid for the
        // other holders.
        const bool last = TStringHeap::RefCount(value) <= TStringHeap::RefOne;
        FStringHeap->DisposeBuf(value);
        if (last)
            StorePtr(slot, nullptr);
    } else {
        auto *object = static_cast<TSharedObject *>(value);
        const bool last = object->RefCount() <= 1;
        object->Release();
        if (last)
            StorePtr(slot, nullptr);
    }
}

// Gives the target its own copy of a string or variant, so that a change to one record does not
// show in the other. Types not listed, BLOBs among them, are left as they are.
void TData::CopyComplexField(const void *source, void *target, const TFieldDesc *field)
{
    const char *from = FieldPtr(source, field);
    char *to = FieldPtr(target, field);
    const void *value = LoadPtr(from);
    switch (field->StoredDataType()) {
    case dtExtString:
        StorePtr(to, value ? FStringHeap->AllocStr(static_cast<const char *>(value)) : nullptr);
        break;
    case dtExtWideString:
        StorePtr(to, value ? FStringHeap->AllocWideStr(static_cast<const char16_t *>(value))
                           : nullptr);
        break;
    case dtExtVarBytes:
        if (value) {
            // The value begins with its length in two bytes, so a length of 5 means 7 bytes to
            // copy.
            const quint16 count = Load<quint16>(value);
            char *copy = FStringHeap->NewBuf(count + 2);
            std::memcpy(copy, value, size_t(count) + 2);
            StorePtr(to, copy);
        } else {
            StorePtr(to, nullptr);
        }
        break;
    case dtVariant: {
        auto *src = static_cast<TVariantObject *>(const_cast<void *>(value));
        auto *dst = static_cast<TVariantObject *>(LoadPtr(to));
        // Only the value is assigned, so both records need a variant object; if either is missing,
        // nothing is copied.
        if (src && dst)
            dst->Value = src->Value;
        break;
    }
    default:
        break;
    }
}

bool TData::HasFilters() const
{
    // Cached updates count as a filter even when none is set. A filter text counts only once it
    // has been parsed into an expression.
    return FCachedUpdates || FilterFunc || FilterMDFunc || (FFilter && FFilter->Expression());
}

// BLOB access ------------------------------------------------------------------------------------

qint64 TData::ReadBlob(const TFieldDesc *field, const void *record, qint64 position,
                       qint64 count, void *target, bool wide, bool oldValue)
{
    // Position and count are in bytes of the form the caller asks for, wide or not. With oldValue
    // the BLOB is switched to its rollback content for this read and switched back on every way
    // out, including an exception.
    TBlob *blob = GetBlob(field, record);
    const bool redirect = oldValue && blob->CanRollback() && !blob->GetReadsRollback();
    if (redirect)
        blob->SetReadsRollback(true);
    TScopeExit restore([&] {
        if (redirect)
            blob->SetReadsRollback(false);
    });
    qint64 read = 0;
    if (wide == blob->IsUnicode()) {
        read = blob->Read(position, count, target);
    } else {
        // The caller's mode differs: convert the text and read the range of that form.
        QByteArray converted;
        if (wide)
            converted = QByteArray(reinterpret_cast<const char *>(blob->GetAsWideString().utf16()),
                                   blob->GetAsWideString().size() * 2);
        else
            converted = blob->GetAsAnsiString();
        if (position >= 0 && position < converted.size()) {
            // A count of zero or less means the rest, so the target must have room for it. With 12
            // converted bytes, position 4 and count 20 give 8 bytes. A position outside the text
            // reads nothing and returns 0.
            if (count <= 0 || count > converted.size() - position)
                count = converted.size() - position;
            std::memcpy(target, converted.constData() + position, size_t(count));
            read = count;
        }
    }
    return read;
}

void TData::WriteBlob(const TFieldDesc *field, void *record, qint64 position, qint64 count,
                      const void *source, bool wide)
{
    // The record must already hold a BLOB object. When the caller's form differs from the BLOB's,
    // both the position and the data are converted.
    TBlob *blob = GetBlob(field, record);
    if (wide == blob->IsUnicode()) {
        blob->Write(position, count, source);
    } else if (wide) {
        // UTF-16 from the caller into an ANSI BLOB.
        const qint64 at = position == 0 ? 0 : blob->UniPosToAnsi(position);
        // The count is in bytes, so it is halved for UTF-16 units. The length can change: a euro
        // sign takes 2 bytes in UTF-16 but 3 in UTF-8, hence bytes.size() and not count.
        const QByteArray bytes =
            QString(reinterpret_cast<const QChar *>(source), count / 2).toUtf8();
        blob->Write(at, bytes.size(), bytes.constData());
    } else {
        const qint64 at = position == 0 ? 0 : blob->AnsiPosToUni(position);
        const QString text = QString::fromUtf8(static_cast<const char *>(source), count);
        blob->Write(at, text.size() * 2, text.utf16());
    }
    // Any write makes the field not null.
    WriteNullFlag(record, field, false);
}

void TData::TruncateBlob(const TFieldDesc *field, void *record, qint64 size, bool wide)
{
    TBlob *blob = GetBlob(field, record);
    // Zero is the same in both forms and needs no conversion.
    if (size > 0 && wide != blob->IsUnicode())
        size = wide ? blob->UniPosToAnsi(size) : blob->AnsiPosToUni(size);
    blob->Truncate(size);
    // A BLOB cut down to nothing becomes null.
    if (blob->GetSize() == 0)
        WriteNullFlag(record, field, true);
}

qint64 TData::GetBlobSize(const TFieldDesc *field, void *record, bool wide, bool oldValue)
{
    // A null field has size 0, and its slot is not read any further. GetNull may correct the flag
    // first, so data written straight to the BLOB is counted.
    if (GetNull(field, record))
        return 0;
    TBlob *blob = GetBlob(field, record);
    const bool redirect = oldValue && blob->CanRollback() && !blob->GetReadsRollback();
    if (redirect)
        blob->SetReadsRollback(true);
    qint64 size;
    if (wide == blob->IsUnicode())
        size = blob->GetSize();
    else
        size = wide ? blob->GetSizeUni() : blob->GetSizeAnsi();
    if (redirect)
        blob->SetReadsRollback(false);
    return size;
}

void TData::SetBlobSize(const TFieldDesc *field, void *record, qint64 size, bool wide, bool)
{
    TBlob *blob = GetBlob(field, record);
    // Only a smaller size marks a place in the existing text that can be converted. One at or
    // beyond the end has no matching position and is passed on as given.
    if (size > 0 && wide != blob->IsUnicode() && size < GetBlobSize(field, record, wide))
        size = wide ? blob->UniPosToAnsi(size) : blob->AnsiPosToUni(size);
    blob->SetSize(size);
}

// Editing ----------------------------------------------------------------------------------------

void TData::EditRecord(void *record)
{
    // Starts an edit by giving the stored record its own copies of the strings and variants, while
    // the caller's record keeps the values it had. The caller can then change or release them
    // without harming the store.
    CheckRecordFetched(record, nullptr);
    void *scratch = AllocRecBuf();
    // Only the block is freed; after PutRecord the copies made in it belong to the stored record.
    TScopeExit release([&] { FreeRecBuf(scratch); });
    GetRecord(scratch);
    CreateComplexFields(scratch, false);
    CopyComplexFields(record, scratch, false);
    PutRecord(scratch);
}

void TData::PostRecord(void *record)
{
    FPosting = true;
    TScopeExit posted([this] { FPosting = false; });
    void *scratch = AllocRecBuf();
    TScopeExit release([&] { FreeRecBuf(scratch); });
    // The stored version must be fetched before UpdateRecord replaces it, since it has the only
    // pointers to the copies made by EditRecord. They are released at the end, when the store no
    // longer uses them.
    GetRecord(scratch);
    UpdateRecord(record);
    if (FHasBlobFields)
        for (const auto &f : FFields)
            if (f->IsBlob && f->FieldDescKind != TFieldDesc::fkCalculatedArea)
                if (TBlob *blob = GetBlob(f.get(), record))
                    blob->Commit();
    FreeComplexFields(scratch, false);
}

// Ends an edit without storing it. BLOBs return to their earlier content, and the strings and
// variants of the edit buffer are released, while the stored record keeps the copies from
// EditRecord.
void TData::CancelRecord(void *record)
{
    if (FHasBlobFields)
        for (const auto &f : FFields)
            if (f->IsBlob && f->FieldDescKind != TFieldDesc::fkCalculatedArea)
                if (TBlob *blob = GetBlob(f.get(), record))
                    blob->Cancel();
    FreeComplexFields(record, false);
}

// Hooks ------------------------------------------------------------------------------------------

void TData::DoAppend(void *record)
{
    if (OnAppend)
        OnAppend(record);
}
void TData::DoDelete()
{
    if (OnDelete)
        OnDelete();
}
void TData::DoUpdate(void *record)
{
    if (OnUpdate)
        OnUpdate(record);
}
void TData::DoCacheChanged()
{
    if (OnCacheChanged)
        OnCacheChanged();
}
void TData::DoCacheApplied()
{
    if (OnCacheApplied)
        OnCacheApplied();
}
void TData::DoCacheCanceled()
{
    if (OnCacheCanceled)
        OnCacheCanceled();
}
void TData::DoAfterApplyUpdates()
{
    if (OnAfterApplyUpdates)
        OnAfterApplyUpdates();
}
// Without a handler the action keeps the value the caller gave it.
void TData::DoApplyRecord(int updateKind, int &action, bool last)
{
    if (OnApplyRecord)
        OnApplyRecord(updateKind, action, last);
}

void TData::SetCachedUpdates(bool value)
{
    if (value == FCachedUpdates)
        return;
    // Switching off discards the pending changes. This happens while FCachedUpdates is still true,
    // so CancelUpdates runs in the mode the changes were made in.
    if (!value)
        CancelUpdates();
    FCachedUpdates = value;
    FStatusFilter = 7;
}

void TData::SetFilterText(const QString &text)
{
    // The filter object is made on first use. While the data is closed only the text is kept, and
    // Open parses it.
    if (!FFilter)
        FFilter = std::make_unique<TFilter>(this, QString());
    FFilter->SetText(text);
    if (FActive)
        FFilter->Parse();
}

QString TData::GetFilterText() const { return FFilter ? FFilter->Text() : QString(); }

bool TData::FieldTypesMatch(const TFieldDesc *a, const TFieldDesc *b) const
{
    // Byte fields must also agree in length, and BLOBs never match, not even with each other.
    return a->GetDataType() == b->GetDataType()
        && (a->GetDataType() != dtBytes || a->Length == b->Length) && !a->IsBlob;
}

int TData::GetSortOptions(const TSortColumn &column) const
{
    switch (column.SortType) {
    case stCaseInsensitive: return coCaseInsensitive;
    case stBinary: return coOrdinalCompare;
    default: return 0;
    }
}

// Navigation defaults ----------------------------------------------------------------------------

void TData::SetToBegin()
{
    // The two flags are exclusive after a move, unlike the state InitData sets.
    FBOF = true;
    FEOF = false;
}

void TData::SetToEnd()
{
    FEOF = true;
    FBOF = false;
}

// The bookmark is just the record number, and -1 stands for no position.
void TData::GetBookmark(TRecBookmark &bookmark) { bookmark.Order = GetRecordNo(); }

void TData::SetToBookmark(const TRecBookmark &bookmark)
{
    // A bookmark without a position leaves the current record where it is.
    if (bookmark.Order != -1)
        SetRecordNo(bookmark.Order);
}

bool TData::BookmarkValid(const TRecBookmark *bookmark)
{
    return bookmark && bookmark->Order != -1;
}

// A missing bookmark, null or with order -1, sorts after any valid one, and two missing ones are
// equal. Orders 3 and 7 give -1, while a missing one against 7 gives 1.
int TData::CompareBookmarks(const TRecBookmark *a, const TRecBookmark *b)
{
    const bool noA = !a || a->Order == -1;
    const bool noB = !b || b->Order == -1;
    if (noA && noB)
        return 0;
    if (noA)
        return 1;
    if (noB)
        return -1;
    return a->Order < b->Order ? -1 : (a->Order > b->Order ? 1 : 0);
}

} // namespace tolvane
