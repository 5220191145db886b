#include "data/memory/UData.h"

#include "data/memory/UCondition.h"
#include "data/memory/UDataSupport.h"
#include "data/memory/UDataValues.h"
#include "data/memory/UMemUtils.h"
#include "platform/UException.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tolvane {

namespace {

template<typename T>
T Load(const void *at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template<typename T>
void Store(void *at, const T &value)
{
    std::memcpy(at, &value, sizeof value);
}

inline void *LoadPtr(const void *slot) { return Load<void *>(slot); }
inline void StorePtr(void *slot, const void *pointer) { Store<const void *>(slot, pointer); }

Exception CannotConvert() { return Exception(QStringLiteral("Cannot convert type")); }

bool IsTextType(quint16 t) { return t >= dtString && t <= dtExtWideString; }

int Sign(qint64 v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

template<typename T>
int CompareNumbers(T a, T b) { return a < b ? -1 : (a > b ? 1 : 0); }

int CompareDates(double a, double b)
{
    if (std::fabs(a - b) <= DateTolerance)
        return 0;
    return a < b ? -1 : 1;
}

// A heap value of code 29: a 16-bit count, then the bytes.
QByteArray CountedBytes(const char *value)
{
    if (!value)
        return {};
    return QByteArray(value + 2, Load<quint16>(value));
}

} // namespace

double RoundToScale(double value, int scale)
{
    if (scale <= 0 || value == 0 || std::fabs(value) >= 1125899906842624.0)
        return value;
    const double power = PowerOfTen(scale);
    const double product = value * power;
    if (product == std::trunc(product))
        return value;
    return std::trunc(product + (product > 0 ? 0.5 : -0.5)) / power;
}

template<typename Char>
static qsizetype ExpandLineBreaks(const Char *source, qsizetype sourceLength, Char *target,
                                  qsizetype targetLength)
{
    qsizetype out = 0;
    for (qsizetype i = 0; i < sourceLength && source[i] != 0; ++i) {
        const bool lone = source[i] == '\n' && (i == 0 || source[i - 1] != '\r');
        if (out + (lone ? 2 : 1) > targetLength - 1)
            break;
        if (lone)
            target[out++] = '\r';
        target[out++] = source[i];
    }
    if (targetLength > 0)
        target[out] = 0;
    return out;
}

template<typename Char>
static qsizetype CollapseLineBreaks(const Char *source, qsizetype sourceLength, Char *target,
                                    qsizetype targetLength)
{
    qsizetype out = 0;
    for (qsizetype i = 0; i < sourceLength && out < targetLength; ++i) {
        if (source[i] == '\r' && i + 1 < sourceLength && source[i + 1] == '\n')
            continue;
        target[out++] = source[i];
    }
    return out;
}

qsizetype ExpandLineBreaksA(const char *s, qsizetype n, char *t, qsizetype m)
{
    return ExpandLineBreaks(s, n, t, m);
}
qsizetype ExpandLineBreaksW(const char16_t *s, qsizetype n, char16_t *t, qsizetype m)
{
    return ExpandLineBreaks(s, n, t, m);
}
qsizetype CollapseLineBreaksA(const char *s, qsizetype n, char *t, qsizetype m)
{
    return CollapseLineBreaks(s, n, t, m);
}
qsizetype CollapseLineBreaksW(const char16_t *s, qsizetype n, char16_t *t, qsizetype m)
{
    return CollapseLineBreaks(s, n, t, m);
}

// Life cycle -------------------------------------------------------------------------------------

TData::TData() : FStringHeap(std::make_unique<TStringHeap>()) {}

TData::~TData() = default;

void TData::Open()
{
    if (FActive)
        return;
    bool filterFailed = false;
    try {
        InitData();
        InternalOpen(false);
        if (FFilter && !FFilter->Text().trimmed().isEmpty()) {
            filterFailed = true;
            FFilter->Parse();
            filterFailed = false;
        }
    } catch (...) {
        if (filterFailed)
            InternalClose();
        FreeData();
        if (FFilter)
            FFilter->ClearExpression();
        throw;
    }
    FActive = true;
}

void TData::Close()
{
    auto cleanUp = [this] {
        FActive = false;
        FreeData();
        if (AutoInitFields && !FPrepared)
            ClearFields();
        if (FFilter)
            FFilter->ClearExpression();
    };
    try {
        if (FActive)
            InternalClose();
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
}

void TData::InternalOpen(bool disableInitFields)
{
    if (!disableInitFields)
        InitFields();
}

void TData::InitData()
{
    FBOF = FEOF = true;
    FRecordCount = 0;
    FRecordNoOffset = 0;
}

void TData::Prepare()
{
    InternalPrepare();
    FPrepared = true;
}

void TData::UnPrepare()
{
    if (!FPrepared)
        return;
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

TFieldDesc *TData::CreateFieldDesc() const { return NewFieldDesc(); }

void *TData::AllocRecBuf() const
{
    void *record = std::calloc(1, size_t(std::max(FRecordSize + FCalcRecordSize, 1)));
    if (!record)
        throw std::bad_alloc();
    return record;
}

void TData::FreeRecBuf(void *record) const { std::free(record); }

// Fields and layout ------------------------------------------------------------------------------

void TData::InitFields()
{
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
    if (AutoInitFields) {
        FHoldFieldsChanged = true;
        try {
            ClearFields();
        } catch (...) {
            FHoldFieldsChanged = false;
            throw;
        }
        FHoldFieldsChanged = false;
        DescribeFields();
        if (OnGetCachedFields)
            OnGetCachedFields();
        MakeFieldNamesUnique();
    }
    UpdateHasBlobFields();
    UpdateHasComplexFields();
}

void TData::UpdateHasBlobFields()
{
    FHasBlobFields = false;
    for (const auto &f : FFields)
        if (f->IsBlob && f->FieldDescKind != TFieldDesc::fkCalculatedArea)
            FHasBlobFields = true;
}

void TData::UpdateHasComplexFields()
{
    FHasComplexFields = false;
    for (const auto &f : FFields)
        if (f->IsComplex && f->FieldDescKind != TFieldDesc::fkCalculatedArea)
            FHasComplexFields = true;
}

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
        if (!field->HasDuplicateName && !field->Name.isEmpty()) {
            counter = 0;
            continue;
        }
        if (counter > 1 && i > 0 && LocaleCompareTextW(previousBase, field->Name) != 0)
            counter = 0;
        if (!(counter == 0 && !field->Name.isEmpty())) {
            const QString base = field->Name;
            QString name;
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

void TData::InitRecordSize()
{
    FDataSize = 0;
    for (const auto &f : FFields) {
        if (f->FieldDescKind == TFieldDesc::fkCalculatedArea || f->HasParent)
            continue;
        if (f->GetDataType() == dtWideString && FDataSize % 2 == 1)
            ++FDataSize;
        f->Offset = FDataSize;
        FDataSize += f->Size;
    }
    FRecordSize = FDataSize + GetIndicatorSize();
    FRecordSize += FRecordSize % 2;
}

void TData::LayoutCalcFields()
{
    FCalcDataSize = 0;
    int count = 0;
    for (const auto &f : FFields) {
        if (f->FieldDescKind != TFieldDesc::fkCalculatedArea)
            continue;
        if (f->GetDataType() == dtWideString && FCalcDataSize % 2 == 1)
            ++FCalcDataSize;
        f->Offset = FRecordSize + FCalcDataSize;
        f->ActualFieldNo = ++count;
        FCalcDataSize += f->Size;
    }
    FCalcRecordSize = count + FCalcDataSize;
    if (FCalcRecordSize > 0)
        FCalcRecordSize += FCalcRecordSize % 2;
}

char *TData::NullPtr(void *record, const TFieldDesc *field) const
{
    auto *r = static_cast<char *>(record);
    if (field->FieldDescKind == TFieldDesc::fkCalculatedArea)
        return r + FRecordSize + FCalcDataSize + field->ActualFieldNo - 1;
    return r + FDataSize + (field->FieldNo - 1) * GetIndicatorItemSize();
}

// Null flags -------------------------------------------------------------------------------------

bool TData::GetNull(const TFieldDesc *field, void *record)
{
    if (field->HasParent)
        return GetChildFieldIsNull(field, record);
    const bool isNull = *NullPtr(record, field) != 0;
    if (isNull && field->IsBlob)
        return GetNullByBlob(field, record);
    return isNull;
}

bool TData::GetNullByBlob(const TFieldDesc *field, void *record)
{
    TBlob *blob = static_cast<TBlob *>(GetSharedObject(FieldPtr(record, field)));
    if (blob && blob->GetSize() > 0) {
        *NullPtr(record, field) = 0;
        return false;
    }
    return true;
}

void TData::SetNull(const TFieldDesc *field, void *record, bool isNull)
{
    if (field->HasParent) {
        if (isNull)
            PutChildField(const_cast<TFieldDesc *>(field), record, nullptr);
        return;
    }
    *NullPtr(record, field) = isNull ? 1 : 0;
    if (isNull && field->IsBlob)
        if (TBlob *blob = static_cast<TBlob *>(GetSharedObject(FieldPtr(record, field))))
            blob->Clear();
}

void TData::InitRecord(void *record)
{
    if (FHasComplexFields)
        std::memset(record, 0, size_t(FRecordSize));
    for (const auto &f : FFields)
        if (f->FieldDescKind != TFieldDesc::fkCalculatedArea && !f->HasParent)
            *NullPtr(record, f.get()) = 1;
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

TBlob *TData::GetBlob(const TFieldDesc *field, const void *record) const
{
    if (!field->IsBlob)
        throw Exception(QStringLiteral("Field is not BLOB"));
    return static_cast<TBlob *>(GetSharedObject(FieldPtr(record, field)));
}

void TData::SetBlob(const TFieldDesc *field, void *record, TBlob *blob) const
{
    if (!field->IsBlob)
        throw Exception(QStringLiteral("Field is not BLOB"));
    SetSharedObject(FieldPtr(record, field), blob);
}

static bool SkipsComplex(const TFieldDesc *f, bool withBlobs)
{
    return !f->IsComplex || f->FieldDescKind == TFieldDesc::fkCalculatedArea || f->HasParent
        || (f->IsBlob && !withBlobs);
}

void TData::CreateComplexFields(void *record, bool withBlobs)
{
    if (!FHasComplexFields)
        return;
    for (const auto &f : FFields)
        if (!SkipsComplex(f.get(), withBlobs))
            CreateComplexField(record, f.get());
}

void TData::FreeComplexFields(void *record, bool withBlobs)
{
    if (!FHasComplexFields)
        return;
    for (const auto &f : FFields)
        if (!SkipsComplex(f.get(), withBlobs))
            FreeComplexField(record, f.get());
}

void TData::CopyComplexFields(const void *source, void *target, bool withBlobs)
{
    if (!FHasComplexFields)
        return;
    for (const auto &f : FFields)
        if (!SkipsComplex(f.get(), withBlobs))
            CopyComplexField(source, target, f.get());
}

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
        const quint16 t = f->GetDataType();
        if (t == dtExtString || t == dtExtWideString || t == dtExtVarBytes)
            FStringHeap->AddRef(value);
        else
            static_cast<TSharedObject *>(value)->AddRef();
    }
}

void TData::CreateComplexField(void *record, const TFieldDesc *field)
{
    char *slot = FieldPtr(record, field);
    switch (field->GetDataType()) {
    case dtExtString:
    case dtExtWideString:
    case dtExtVarBytes:
        StorePtr(slot, nullptr);
        break;
    case dtBlob:
    case dtMemo:
    case dtWideMemo: {
        auto *blob = new TCompressedBlob(field->GetDataType() == dtWideMemo);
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
    const quint16 t = field->GetDataType();
    if (t == dtExtString || t == dtExtWideString || t == dtExtVarBytes) {
        if (FStringHeap->Empty())
            return;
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

void TData::CopyComplexField(const void *source, void *target, const TFieldDesc *field)
{
    const char *from = FieldPtr(source, field);
    char *to = FieldPtr(target, field);
    const void *value = LoadPtr(from);
    switch (field->GetDataType()) {
    case dtExtString:
        StorePtr(to, value ? FStringHeap->AllocStr(static_cast<const char *>(value)) : nullptr);
        break;
    case dtExtWideString:
        StorePtr(to, value ? FStringHeap->AllocWideStr(static_cast<const char16_t *>(value))
                           : nullptr);
        break;
    case dtExtVarBytes:
        if (value) {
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
    return FCachedUpdates || FilterFunc || FilterMDFunc || (FFilter && FFilter->Expression());
}

// BLOB access ------------------------------------------------------------------------------------

qint64 TData::ReadBlob(const TFieldDesc *field, const void *record, qint64 position,
                       qint64 count, void *target, bool wide, bool oldValue)
{
    TBlob *blob = GetBlob(field, record);
    const bool redirect = oldValue && blob->CanRollback() && !blob->GetReadsRollback();
    if (redirect)
        blob->SetReadsRollback(true);
    qint64 read = 0;
    try {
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
            if (position < converted.size()) {
                if (count <= 0 || count > converted.size() - position)
                    count = converted.size() - position;
                std::memcpy(target, converted.constData() + position, size_t(count));
                read = count;
            }
        }
    } catch (...) {
        if (redirect)
            blob->SetReadsRollback(false);
        throw;
    }
    if (redirect)
        blob->SetReadsRollback(false);
    return read;
}

void TData::WriteBlob(const TFieldDesc *field, void *record, qint64 position, qint64 count,
                      const void *source, bool wide)
{
    TBlob *blob = GetBlob(field, record);
    if (wide == blob->IsUnicode()) {
        blob->Write(position, count, source);
    } else if (wide) {
        // UTF-16 from the caller into an ANSI BLOB.
        const qint64 at = position == 0 ? 0 : blob->UniPosToAnsi(position);
        const QByteArray bytes =
            QString(reinterpret_cast<const QChar *>(source), count / 2).toUtf8();
        blob->Write(at, bytes.size(), bytes.constData());
    } else {
        const qint64 at = position == 0 ? 0 : blob->AnsiPosToUni(position);
        const QString text = QString::fromUtf8(static_cast<const char *>(source), count);
        blob->Write(at, text.size() * 2, text.utf16());
    }
    *NullPtr(record, field) = 0;
}

void TData::TruncateBlob(const TFieldDesc *field, void *record, qint64 size, bool wide)
{
    TBlob *blob = GetBlob(field, record);
    if (size > 0 && wide != blob->IsUnicode())
        size = wide ? blob->UniPosToAnsi(size) : blob->AnsiPosToUni(size);
    blob->Truncate(size);
    if (blob->GetSize() == 0)
        *NullPtr(record, field) = 1;
}

qint64 TData::GetBlobSize(const TFieldDesc *field, void *record, bool wide, bool oldValue)
{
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
    if (size > 0 && wide != blob->IsUnicode() && size < GetBlobSize(field, record, wide))
        size = wide ? blob->UniPosToAnsi(size) : blob->AnsiPosToUni(size);
    blob->SetSize(size);
}

// Editing ----------------------------------------------------------------------------------------

void TData::EditRecord(void *record)
{
    CheckRecordFetched(record, nullptr);
    void *scratch = AllocRecBuf();
    try {
        GetRecord(scratch);
        CreateComplexFields(scratch, false);
        CopyComplexFields(record, scratch, false);
        PutRecord(scratch);
    } catch (...) {
        FreeRecBuf(scratch);
        throw;
    }
    FreeRecBuf(scratch);
}

void TData::PostRecord(void *record)
{
    FPosting = true;
    void *scratch = AllocRecBuf();
    try {
        GetRecord(scratch);
        UpdateRecord(record);
        if (FHasBlobFields)
            for (const auto &f : FFields)
                if (f->IsBlob && f->FieldDescKind != TFieldDesc::fkCalculatedArea)
                    if (TBlob *blob = GetBlob(f.get(), record))
                        blob->Commit();
        FreeComplexFields(scratch, false);
    } catch (...) {
        FreeRecBuf(scratch);
        FPosting = false;
        throw;
    }
    FreeRecBuf(scratch);
    FPosting = false;
}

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
void TData::DoApplyRecord(int updateKind, int &action, bool last)
{
    if (OnApplyRecord)
        OnApplyRecord(updateKind, action, last);
}

void TData::SetCachedUpdates(bool value)
{
    if (value == FCachedUpdates)
        return;
    if (!value)
        CancelUpdates();
    FCachedUpdates = value;
    FStatusFilter = 7;
}

void TData::SetFilterText(const QString &text)
{
    if (!FFilter)
        FFilter = std::make_unique<TFilter>(this, QString());
    FFilter->SetText(text);
    if (FActive)
        FFilter->Parse();
}

QString TData::GetFilterText() const { return FFilter ? FFilter->Text() : QString(); }

bool TData::FieldTypesMatch(const TFieldDesc *a, const TFieldDesc *b) const
{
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
    FBOF = true;
    FEOF = false;
}

void TData::SetToEnd()
{
    FEOF = true;
    FBOF = false;
}

void TData::GetBookmark(TRecBookmark &bookmark) { bookmark.Order = GetRecordNo(); }

void TData::SetToBookmark(const TRecBookmark &bookmark)
{
    if (bookmark.Order != -1)
        SetRecordNo(bookmark.Order);
}

bool TData::BookmarkValid(const TRecBookmark *bookmark)
{
    return bookmark && bookmark->Order != -1;
}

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
    return CompareNumbers(a->Order, b->Order);
}

} // namespace tolvane

namespace tolvane {

// Dates ------------------------------------------------------------------------------------------

void TData::DateTimeToNative(const void *value, void *target, int kind) const
{
    const double dt = Load<double>(value);
    const double day = std::trunc(dt);
    const double time = std::fabs(dt - day);
    switch (kind) {
    case dkDateTime:
        Store(target, (day + DateDelta) * double(MSecsPerDay) + std::round(time * MSecsPerDay));
        break;
    case dkCopy:
        std::memcpy(target, value, sizeof(double));
        break;
    case dkTime:
        Store(target, qint32(std::round(time * MSecsPerDay)));
        break;
    case dkDate:
        Store(target, qint32(day) + DateDelta);
        break;
    default:
        break;
    }
}

void TData::NativeToDateTime(void *target, const void *native, int kind) const
{
    double result = 0;
    switch (kind) {
    case dkDateTime: {
        const double ms = std::round(Load<double>(native));
        const double days = std::floor(ms / double(MSecsPerDay));
        const double time = (ms - days * double(MSecsPerDay)) / double(MSecsPerDay);
        const double day = days - DateDelta;
        result = day >= 0 ? day + time : day - time;
        break;
    }
    case dkCopy:
        result = Load<double>(native);
        break;
    case dkTime:
        result = double(Load<qint32>(native)) / double(MSecsPerDay);
        break;
    case dkDate:
        result = double(Load<qint32>(native) - DateDelta);
        break;
    default:
        break;
    }
    Store(target, result);
}

// External form ----------------------------------------------------------------------------------

void TData::GetField(const TFieldDesc *field, void *record, bool &isNull, bool native,
                     void *target)
{
    isNull = GetNull(field, record);
    if (!target)
        return;
    const quint16 t = field->GetDataType();
    const bool heldInObject = field->IsComplex && t != dtExtString && t != dtExtWideString
                           && t != dtExtVarBytes && t != dtVariant;
    if (isNull && !heldInObject)
        return;
    const void *value = FieldPtr(record, field);
    if (field->HasParent) {
        bool owned = false, childNull = true;
        GetChildField(field, record, owned, childNull, value);
        if (!value)
            return;
    }
    GetExternalValue(field, value, native, target);
    if (isNull || !IsTextType(t))
        return;
    const bool trim = field->Fixed ? FTrimFixedChar : FTrimVarChar;
    if (!trim)
        return;
    if (t == dtString || t == dtExtString)
        TrimRightBufferA(static_cast<char *>(target), field->Fixed ? field->Length : -1);
    else
        TrimRightBufferW(static_cast<char16_t *>(target), -1);
}

void TData::GetExternalValue(const TFieldDesc *field, const void *value, bool, void *target)
{
    const quint16 t = field->GetDataType();
    switch (t) {
    case dtString:
    case dtExtString: {
        const char *text = t == dtString ? static_cast<const char *>(value)
                                         : static_cast<const char *>(LoadPtr(value));
        auto *out = static_cast<char *>(target);
        if (!text) {
            out[0] = 0;
            break;
        }
        const qsizetype length = qsizetype(strnlen(text, field->Length));
        if (NeedConvertEOL()) {
            ExpandLineBreaksA(text, length, out, field->Length + 1);
        } else {
            std::memcpy(out, text, size_t(length));
            out[length] = 0;
        }
        break;
    }
    case dtWideString:
    case dtExtWideString: {
        const auto *text = t == dtWideString ? static_cast<const char16_t *>(value)
                                             : static_cast<const char16_t *>(LoadPtr(value));
        auto *out = static_cast<char16_t *>(target);
        if (!text) {
            out[0] = 0;
            break;
        }
        qsizetype length = 0;
        while (length < field->Length && Load<char16_t>(text + length))
            ++length;
        if (NeedConvertEOL()) {
            ExpandLineBreaksW(text, length, out, field->Length + 1);
        } else {
            std::memcpy(out, text, size_t(length) * 2);
            out[length] = 0;
        }
        break;
    }
    case dtDate:
        DateTimeToNative(value, target, dkDate);
        break;
    case dtTime:
        DateTimeToNative(value, target, dkTime);
        break;
    case dtDateTime:
        DateTimeToNative(value, target, dkDateTime);
        break;
    case dtBytes:
        std::memcpy(target, value, field->Length);
        break;
    case dtVarBytes:
        std::memcpy(target, value, size_t(Load<quint16>(value)) + 2);
        break;
    case dtExtVarBytes: {
        const auto *buffer = static_cast<const char *>(LoadPtr(value));
        if (buffer)
            std::memcpy(target, buffer, size_t(Load<quint16>(buffer)) + 2);
        else
            Store(target, quint16(0));
        break;
    }
    case dtVariant: {
        auto *object = static_cast<TVariantObject *>(LoadPtr(value));
        *static_cast<Variant *>(target) = object ? object->Value : Variant();
        break;
    }
    default:
        std::memcpy(target, value, size_t(field->Size));
        break;
    }
}

const void *TData::GetFieldBuf(void *record, const TFieldDesc *field, bool &isNull,
                               quint16 &dataType)
{
    dataType = field->GetDataType();
    if (field->HasParent) {
        bool owned = false;
        const void *value = nullptr;
        GetChildField(field, record, owned, isNull, value);
        return value;
    }
    isNull = GetNull(field, record);
    return FieldPtr(record, field);
}

void TData::PutField(TFieldDesc *field, void *record, bool exact, bool native,
                     const void *source)
{
    if (field->CustomConstraint && !field->CustomConstraint->Complex())
        CheckFieldConstraint(field, record, field->CustomConstraint, source);
    if (!source) {
        SetNull(field, record, true);
        SetChanged(field, record, true);
        return;
    }
    if (field->HasParent) {
        PutChildField(field, record, source);
        return;
    }
    char *value = FieldPtr(record, field);
    PutExternalValue(field, value, exact, native, source);
    bool isNull = false;
    if (EmptyStrToNull) {
        switch (field->GetDataType()) {
        case dtString: isNull = value[0] == 0; break;
        case dtWideString: isNull = Load<char16_t>(value) == 0; break;
        case dtExtString:
        case dtExtWideString: {
            const auto *heap = static_cast<const char *>(LoadPtr(value));
            isNull = !heap || heap[0] == 0
                  || (field->GetDataType() == dtExtWideString && Load<char16_t>(heap) == 0);
            break;
        }
        default: break;
        }
    }
    *NullPtr(record, field) = isNull ? 1 : 0;
    SetChanged(field, record, true);
}

void TData::PutExternalValue(const TFieldDesc *field, void *value, bool exact, bool,
                             const void *source)
{
    const quint16 t = field->GetDataType();
    auto *slot = static_cast<char *>(value);
    switch (t) {
    case dtString: {
        const auto *text = static_cast<const char *>(source);
        const qsizetype length = qsizetype(strnlen(text, size_t(std::max(field->Size - 1, 0))));
        std::memcpy(slot, text, size_t(length));
        slot[length] = 0;
        break;
    }
    case dtExtString:
        FStringHeap->DisposeBuf(LoadPtr(slot));
        StorePtr(slot, FStringHeap->AllocStr(static_cast<const char *>(source)));
        break;
    case dtWideString: {
        const auto *text = static_cast<const char16_t *>(source);
        qsizetype length = 0;
        while (length < field->Length && text[length])
            ++length;
        std::memcpy(slot, text, size_t(length) * 2);
        Store(slot + length * 2, char16_t(0));
        break;
    }
    case dtExtWideString:
        FStringHeap->DisposeBuf(LoadPtr(slot));
        StorePtr(slot, FStringHeap->AllocWideStr(static_cast<const char16_t *>(source)));
        break;
    case dtFloat: {
        const double d = Load<double>(source);
        Store(slot, exact ? d : RoundToScale(d, field->Scale));
        break;
    }
    case dtDate:
        NativeToDateTime(slot, source, dkDate);
        break;
    case dtTime:
        NativeToDateTime(slot, source, dkTime);
        break;
    case dtDateTime:
        NativeToDateTime(slot, source, dkDateTime);
        break;
    case dtBytes:
        std::memcpy(slot, source, field->Length);
        break;
    case dtVarBytes: {
        const quint16 count = std::min<quint16>(Load<quint16>(source), field->Length);
        Store(slot, count);
        std::memcpy(slot + 2, static_cast<const char *>(source) + 2, count);
        break;
    }
    case dtExtVarBytes: {
        FStringHeap->DisposeBuf(LoadPtr(slot));
        char *buffer = nullptr;
        if (source) {
            const quint16 count = Load<quint16>(source);
            buffer = FStringHeap->NewBuf(count + 2);
            std::memcpy(buffer, source, size_t(count) + 2);
        }
        StorePtr(slot, buffer);
        break;
    }
    case dtVariant: {
        auto *object = static_cast<TVariantObject *>(LoadPtr(slot));
        if (!object) {
            object = new TVariantObject;
            StorePtr(slot, static_cast<TSharedObject *>(object));
        }
        object->Value = *static_cast<const Variant *>(source);
        break;
    }
    default:
        std::memcpy(slot, source, size_t(field->Size));
        break;
    }
}

// Variant form -----------------------------------------------------------------------------------

namespace {

bool IsIntegerVariant(TVarType t)
{
    switch (t & ~varByRef) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64: case varUInt64:
        return true;
    default:
        return false;
    }
}

bool IsFloatVariant(TVarType t)
{
    const TVarType base = t & ~varByRef;
    return base == varSingle || base == varDouble || base == varCurrency || base == varDate
        || base == varDecimal || base == varFMTBcd;
}

// Texts are parsed as 64-bit integers and checked against the range of the field.
qint64 ParseRanged(const Variant &v, qint64 low, qint64 high, TVarType target)
{
    const qint64 value = ParseInt64(v.AsString());
    if (value < low || value > high)
        throw EVariantOverflowError(v.VarType(), target);
    return value;
}

qint64 IntegerRanged(const Variant &v, qint64 low, qint64 high, TVarType target)
{
    const qint64 value = v.AsInt64();
    if (value < low || value > high)
        throw EVariantOverflowError(v.VarType(), target);
    return value;
}

} // namespace

Variant TData::GetDataAsVariant(const void *value, quint16 dataType, bool oldValue, bool fixed,
                                bool, int length, quint16)
{
    const bool trim = fixed ? FTrimFixedChar : FTrimVarChar;
    switch (dataType) {
    case dtString:
    case dtExtString: {
        const char *text = dataType == dtString ? static_cast<const char *>(value)
                                                : static_cast<const char *>(LoadPtr(value));
        if (!text)
            return Variant(QByteArray(""));
        QByteArray result(text, qsizetype(dataType == dtString && length > 0
                                              ? strnlen(text, size_t(length))
                                              : std::strlen(text)));
        if (trim) {
            QByteArray trimmed;
            TrimRightToStringA(result.constData(), result.size(), trimmed);
            result = trimmed;
        }
        return Variant(result);
    }
    case dtWideString:
    case dtExtWideString: {
        const void *text = dataType == dtWideString ? value : LoadPtr(value);
        if (!text)
            return Variant(QString());
        std::u16string copy;
        for (qsizetype i = 0;; ++i) {
            const char16_t c = Load<char16_t>(static_cast<const char16_t *>(text) + i);
            if (!c || (dataType == dtWideString && length > 0 && i >= length))
                break;
            copy += c;
        }
        QString result = QString::fromStdU16String(copy);
        if (trim) {
            QString trimmed;
            TrimRightToStringW(copy.data(), qsizetype(copy.size()), trimmed);
            result = trimmed;
        }
        return Variant(result);
    }
    case dtInt8: return Variant(Load<qint8>(value));
    case dtInt16: return Variant(Load<qint16>(value));
    case dtInt32: return Variant(Load<qint32>(value));
    case dtInt64: return Variant(Load<qint64>(value));
    case dtUInt8: return Variant(Load<quint8>(value));
    case dtUInt16: return Variant(Load<quint16>(value));
    case dtUInt32: return Variant(Load<quint32>(value));
    case dtUInt64: return Variant(Load<quint64>(value));
    case dtSingle: return Variant(Load<float>(value));
    case dtFloat:
    case dtCurrency: return Variant(Load<double>(value));
    case dtExtended: {
        long double x = 0;
        std::memcpy(&x, value, std::min<size_t>(ExtendedSize, sizeof x));
        return Variant(double(x));
    }
    case dtBCD: return Variant(Currency::FromScaled(Load<qint64>(value)));
    case dtFMTBCD: return Variant(Load<TBcd>(value));
    case dtDate: {
        qint32 day;
        DateTimeToNative(value, &day, dkDate);
        return Variant::FromDateTime(double(day - DateDelta));
    }
    case dtTime: {
        qint32 ms;
        DateTimeToNative(value, &ms, dkTime);
        return Variant::FromDateTime(double(ms) / double(MSecsPerDay));
    }
    case dtDateTime: {
        double ms, dt;
        DateTimeToNative(value, &ms, dkDateTime);
        NativeToDateTime(&dt, &ms, dkDateTime);
        return Variant::FromDateTime(dt);
    }
    case dtSQLTimeStamp: return Variant(Load<TSQLTimeStamp>(value));
    case dtSQLTimeStampOffset: return Variant(Load<TSQLTimeStampOffset>(value));
    case dtBoolean: return Variant(Load<quint16>(value) != 0);
    case dtBytes: return Variant::FromBytes(QByteArray(static_cast<const char *>(value), length));
    case dtVarBytes:
        return Variant::FromBytes(CountedBytes(static_cast<const char *>(value)));
    case dtExtVarBytes:
        return Variant::FromBytes(CountedBytes(static_cast<const char *>(LoadPtr(value))));
    case dtBlob:
    case dtMemo:
    case dtWideMemo: {
        auto *blob = static_cast<TBlob *>(LoadPtr(value));
        if (!blob)
            return Variant::Null();
        const bool redirect = oldValue && blob->CanRollback() && !blob->GetReadsRollback();
        if (redirect)
            blob->SetReadsRollback(true);
        Variant result;
        if (dataType == dtBlob)
            result = blob->IsNull() ? Variant::Null() : Variant::FromBytes(blob->GetAsBytes());
        else if (dataType == dtMemo)
            result = Variant(blob->GetAsAnsiString());
        else
            result = Variant(blob->GetAsWideString());
        if (redirect)
            blob->SetReadsRollback(false);
        return result;
    }
    case dtVariant: {
        auto *object = static_cast<TVariantObject *>(LoadPtr(value));
        return object ? object->Value : Variant();
    }
    case dtGuid: {
        const auto *text = static_cast<const char *>(value);
        const qsizetype n = qsizetype(strnlen(text, 38));
        if (n == 0)
            return Variant(QByteArray("{00000000-0000-0000-0000-000000000000}"));
        return Variant(QByteArray(text, n));
    }
    default:
        throw Exception(QStringLiteral("Cannot convert type %1").arg(dataType));
    }
}

Variant TData::GetFieldAsVariant(const TFieldDesc *field, void *record, bool oldValue)
{
    return GetMappedFieldAsVariant(field, record, false, oldValue);
}

Variant TData::GetMappedFieldAsVariant(const TFieldDesc *field, void *record, bool mapped,
                                       bool oldValue)
{
    bool isNull = false;
    quint16 dataType = 0;
    const void *value = GetFieldBuf(record, field, isNull, dataType);
    if (isNull || !value)
        return Variant::Null();
    if (mapped && (dataType == dtExtString || dataType == dtExtWideString
                   || dataType == dtExtVarBytes)) {
        // The heap value itself is laid out as the inline type.
        value = LoadPtr(value);
        dataType = dataType == dtExtString ? dtString
                 : dataType == dtExtWideString ? dtWideString : dtVarBytes;
        if (!value)
            return dataType == dtVarBytes ? Variant::FromBytes(QByteArray())
                 : dataType == dtString  ? Variant(QByteArray(""))
                                         : Variant(QString());
        return GetDataAsVariant(value, dataType, oldValue, field->Fixed, field->HasParent, 0,
                                field->SubDataType());
    }
    return GetDataAsVariant(value, dataType, oldValue, field->Fixed, field->HasParent,
                            field->Length, field->SubDataType());
}

void TData::PutDataAsVariant(void *value, quint16 dataType, bool exact, const Variant &v, bool,
                             int scale, int length, int size)
{
    auto *slot = static_cast<char *>(value);
    const TVarType vt = v.VarType();
    switch (dataType) {
    case dtString:
    case dtGuid: {
        const QByteArray text = v.AsAnsiString();
        const qsizetype n = std::min<qsizetype>(text.size(), std::max(size - 1, 0));
        std::memcpy(slot, text.constData(), size_t(n));
        slot[n] = 0;
        break;
    }
    case dtExtString:
        FStringHeap->DisposeBuf(LoadPtr(slot));
        StorePtr(slot, FStringHeap->AllocStr(v.AsAnsiString().constData()));
        break;
    case dtWideString: {
        const QString text = v.AsString();
        const qsizetype n = std::min<qsizetype>(text.size(), std::max(size / 2 - 1, 0));
        std::memcpy(slot, text.utf16(), size_t(n) * 2);
        Store(slot + n * 2, char16_t(0));
        break;
    }
    case dtExtWideString: {
        const QString text = v.AsString();
        FStringHeap->DisposeBuf(LoadPtr(slot));
        StorePtr(slot, FStringHeap->AllocWideStr(reinterpret_cast<const char16_t *>(text.utf16()),
                                                 false, text.size()));
        break;
    }
    case dtInt8:
    case dtUInt8: {
        const bool isSigned = dataType == dtInt8;
        const qint64 n = v.IsStr() ? ParseRanged(v, isSigned ? -128 : 0, isSigned ? 127 : 255,
                                                 isSigned ? varShortInt : varByte)
                                   : IntegerRanged(v, isSigned ? -128 : 0, isSigned ? 127 : 255,
                                                   isSigned ? varShortInt : varByte);
        if (size == 1)
            Store(slot, qint8(n));
        else
            Store(slot, qint16(n));
        break;
    }
    case dtInt16:
    case dtUInt16:
    case dtInt32: {
        qint64 low = INT32_MIN, high = INT32_MAX;
        TVarType target = varInteger;
        if (dataType == dtInt16) { low = INT16_MIN; high = INT16_MAX; target = varSmallint; }
        if (dataType == dtUInt16) { low = 0; high = UINT16_MAX; target = varWord; }
        qint64 n;
        if (IsIntegerVariant(vt) || (vt & ~varByRef) == varBoolean)
            n = IntegerRanged(v, low, high, target);
        else if (v.IsStr())
            n = ParseRanged(v, low, high, target);
        else
            throw CannotConvert();
        if (dataType == dtInt32)
            Store(slot, qint32(n));
        else
            Store(slot, qint16(n));
        break;
    }
    case dtInt64:
        if (IsIntegerVariant(vt))
            Store(slot, v.AsInt64());
        else if (v.IsStr())
            Store(slot, ParseInt64(v.AsString()));
        else
            throw CannotConvert();
        break;
    case dtUInt32:
        if (IsIntegerVariant(vt) || IsFloatVariant(vt))
            Store(slot, quint32(IntegerRanged(v, 0, UINT32_MAX, varLongWord)));
        else if (v.IsStr())
            Store(slot, quint32(ParseRanged(v, 0, UINT32_MAX, varLongWord)));
        else
            throw CannotConvert();
        break;
    case dtUInt64:
        if (IsIntegerVariant(vt))
            Store(slot, v.AsUInt64());
        else if (v.IsStr())
            Store(slot, quint64(ParseRanged(v, 0, INT64_MAX, varUInt64)));
        else
            throw CannotConvert();
        break;
    case dtSingle:
    case dtFloat:
    case dtCurrency:
    case dtExtended: {
        double d;
        if (IsIntegerVariant(vt))
            d = double(v.AsInt64());
        else if (IsFloatVariant(vt) || v.IsStr())
            d = exact ? v.AsDouble() : RoundToScale(v.AsDouble(), scale);
        else
            throw CannotConvert();
        if (dataType == dtSingle) {
            Store(slot, float(d));
        } else if (dataType == dtExtended) {
            const long double x = d;
            std::memcpy(slot, &x, std::min<size_t>(ExtendedSize, sizeof x));
        } else {
            Store(slot, d);
        }
        break;
    }
    case dtBCD:
        Store(slot, v.AsCurrency().Value);
        break;
    case dtFMTBCD:
        Store(slot, v.IsStr() ? StrToBcd(v.AsString()) : v.AsBcd());
        break;
    case dtDate:
    case dtTime:
    case dtDateTime: {
        const double dt = v.AsDateTime();
        NativeToDateTime(slot, &dt, dkCopy);
        break;
    }
    case dtSQLTimeStamp:
        Store(slot, v.AsSQLTimeStamp());
        break;
    case dtSQLTimeStampOffset:
        Store(slot, v.AsSQLTimeStampOffset());
        break;
    case dtBoolean:
        if (IsIntegerVariant(vt))
            Store(slot, quint16(v.AsInt64() != 0 ? v.AsInt64() : 0));
        else if ((vt & ~varByRef) == varBoolean || v.IsStr())
            Store(slot, quint16(v.AsBoolean() ? 1 : 0));
        else
            throw CannotConvert();
        break;
    case dtBytes:
        if (!v.IsByteArray() || v.Bytes().size() != length)
            throw CannotConvert();
        std::memcpy(slot, v.Bytes().constData(), size_t(length));
        break;
    case dtVarBytes:
        if (!v.IsByteArray() || v.Bytes().size() > length)
            throw CannotConvert();
        Store(slot, quint16(v.Bytes().size()));
        std::memcpy(slot + 2, v.Bytes().constData(), size_t(v.Bytes().size()));
        break;
    case dtExtVarBytes: {
        if (!v.IsByteArray() || v.Bytes().size() > UINT16_MAX)
            throw CannotConvert();
        FStringHeap->DisposeBuf(LoadPtr(slot));
        const QByteArray &bytes = v.Bytes();
        char *buffer = FStringHeap->NewBuf(bytes.size() + 2);
        Store(buffer, quint16(bytes.size()));
        std::memcpy(buffer + 2, bytes.constData(), size_t(bytes.size()));
        StorePtr(slot, buffer);
        break;
    }
    case dtBlob:
    case dtMemo:
    case dtWideMemo: {
        auto *blob = static_cast<TBlob *>(LoadPtr(slot));
        if (!blob)
            throw CannotConvert();
        if (dataType == dtWideMemo)
            blob->SetAsWideString(v.AsString());
        else if (v.IsByteArray())
            blob->SetAsBytes(v.Bytes());
        else
            blob->SetAsAnsiString(v.AsAnsiString());
        break;
    }
    case dtVariant: {
        auto *object = static_cast<TVariantObject *>(LoadPtr(slot));
        if (!object) {
            object = new TVariantObject;
            StorePtr(slot, static_cast<TSharedObject *>(object));
        }
        object->Value = v;
        break;
    }
    default:
        throw CannotConvert();
    }
}

void TData::PutFieldAsVariant(TFieldDesc *field, void *record, const Variant &value, bool exact)
{
    if (value.IsNull() || value.IsEmpty()) {
        SetNull(field, record, true);
        SetChanged(field, record, true);
        return;
    }
    PutDataAsVariant(FieldPtr(record, field), field->GetDataType(), exact, value,
                     field->HasParent, field->Scale, field->Length, field->Size);
    *NullPtr(record, field) = 0;
    SetChanged(field, record, true);
}

// Comparison -------------------------------------------------------------------------------------

namespace {

QString FloatText(double value)
{
    QString text = QString::number(value, 'g', 15);
    const QChar separator = FormatSettings().DecimalSeparator;
    if (separator != u'.')
        text.replace(u'.', separator);
    return text;
}

} // namespace

QString TData::StoredValueAsWide(const void *value, quint16 dataType, int length)
{
    switch (dataType) {
    case dtWideString:
    case dtExtWideString: {
        Variant v = GetDataAsVariant(value, dataType, false, false, false, length, 0);
        return v.AsString();
    }
    default:
        return QString::fromUtf8(StoredValueAsAnsi(value, dataType, length));
    }
}

QByteArray TData::StoredValueAsAnsi(const void *value, quint16 dataType, int length)
{
    switch (dataType) {
    case dtString:
    case dtGuid: {
        const auto *text = static_cast<const char *>(value);
        return QByteArray(text, qsizetype(strnlen(text, size_t(length > 0 ? length : 38))));
    }
    case dtExtString: {
        const auto *text = static_cast<const char *>(LoadPtr(value));
        return text ? QByteArray(text) : QByteArray();
    }
    case dtWideString:
    case dtExtWideString:
        return StoredValueAsWide(value, dataType, length).toUtf8();
    case dtInt8: case dtInt16: case dtInt32: case dtInt64: case dtUInt8: case dtUInt16:
    case dtUInt32:
        return QByteArray::number(
            GetDataAsVariant(value, dataType, false, false, false, length, 0).AsInt64());
    case dtUInt64:
        return QByteArray::number(Load<quint64>(value));
    case dtSingle:
        return FloatText(double(Load<float>(value))).toUtf8();
    case dtFloat:
    case dtCurrency:
        return FloatText(Load<double>(value)).toUtf8();
    case dtExtended:
        return FloatText(GetDataAsVariant(value, dataType, false, false, false, 0, 0).AsDouble())
            .toUtf8();
    case dtBCD:
        return CurrToStr(Currency::FromScaled(Load<qint64>(value))).toUtf8();
    case dtFMTBCD:
        return BcdToStr(Load<TBcd>(value)).toUtf8();
    case dtDate:
        return DateToStr(Load<double>(value)).toUtf8();
    case dtTime:
        return TimeToStr(Load<double>(value)).toUtf8();
    case dtDateTime:
        return DateTimeToStr(Load<double>(value)).toUtf8();
    case dtSQLTimeStamp: {
        const TSQLTimeStamp ts = Load<TSQLTimeStamp>(value);
        const TFormatSettings &settings = FormatSettings();
        QString format = settings.ShortDateFormat + u' ' + settings.LongTimeFormat;
        if (ts.Fractions != 0)
            format += u'"' + QString(settings.DecimalSeparator) + QStringLiteral("\"zzz");
        return SqlTimeStampToStr(format, ts, settings).toUtf8();
    }
    case dtVariant: {
        auto *object = static_cast<TVariantObject *>(LoadPtr(value));
        return object ? object->Value.AsAnsiString() : QByteArray();
    }
    case dtBlob:
    case dtMemo:
    case dtWideMemo: {
        auto *blob = static_cast<TBlob *>(LoadPtr(value));
        return blob ? blob->GetAsAnsiString() : QByteArray();
    }
    default:
        throw CannotConvert();
    }
}

int TData::CompareFieldWithValue(const void *value, quint16 valueType, int options,
                                 const void *record, const TFieldDesc *field)
{
    bool isNull = false;
    quint16 dataType = 0;
    const void *stored = GetFieldBuf(const_cast<void *>(record), field, isNull, dataType);
    return CompareFieldValue(value, valueType, options, field->Fixed, field->HasParent,
                             field->Length, dataType, stored);
}

int TData::CompareFieldValue(const void *valueA, quint16 typeA, int options, bool fixed,
                             bool hasParent, int length, quint16 typeB, const void *valueB)
{
    const bool trim = fixed ? FTrimFixedChar : FTrimVarChar;
    const bool partial = options & (coPartialKey | coPartialCompare);
    switch (typeA) {
    case dtString:
    case dtExtString:
    case dtGuid: {
        const char *a = typeA == dtExtString ? static_cast<const char *>(LoadPtr(valueA))
                                             : static_cast<const char *>(valueA);
        if ((typeB == dtString || typeB == dtExtString) && !partial && !trim) {
            const char *b = typeB == dtExtString ? static_cast<const char *>(LoadPtr(valueB))
                                                 : static_cast<const char *>(valueB);
            return ComparePCharA(a ? a : "", b ? b : "", options);
        }
        QByteArray textA = a ? QByteArray(a) : QByteArray();
        QByteArray textB = StoredValueAsAnsi(valueB, typeB, length);
        if (trim) {
            while (textA.endsWith(' ')) textA.chop(1);
            while (textB.endsWith(' ')) textB.chop(1);
        }
        if (typeB == dtBCD || typeB == dtFMTBCD || typeB == dtGuid || typeA == dtGuid)
            options |= coCaseInsensitive;
        return CompareAnsiStrPartial(textA, textB, options);
    }
    case dtWideString:
    case dtExtWideString: {
        QString a = StoredValueAsWide(valueA, typeA, 0);
        QString b = StoredValueAsWide(valueB, typeB, length);
        if (trim) {
            while (a.endsWith(u' ')) a.chop(1);
            while (b.endsWith(u' ')) b.chop(1);
        }
        if (typeB == dtBCD || typeB == dtFMTBCD || typeB == dtGuid)
            options |= coCaseInsensitive;
        return CompareWideStrPartial(a, b, options);
    }
    default:
        break;
    }
    if (typeA != typeB && !(typeA == dtFloat && typeB >= dtDate && typeB <= dtDateTime)
        && !(typeA == dtCurrency && typeB >= dtDate && typeB <= dtDateTime)
        && !(typeA >= dtBlob && typeA <= dtWideMemo)) {
        // Keys of another type than the field compare as values.
        return CompareVariants(GetDataAsVariant(valueA, typeA, false, fixed, hasParent, length, 0),
                               GetDataAsVariant(valueB, typeB, false, fixed, hasParent, length, 0),
                               options);
    }
    switch (typeA) {
    case dtInt8: return CompareNumbers(Load<qint8>(valueA), Load<qint8>(valueB));
    case dtInt16: return CompareNumbers(Load<qint16>(valueA), Load<qint16>(valueB));
    case dtInt32: return CompareNumbers(Load<qint32>(valueA), Load<qint32>(valueB));
    case dtInt64: return CompareNumbers(Load<qint64>(valueA), Load<qint64>(valueB));
    case dtUInt8: return CompareNumbers(Load<quint8>(valueA), Load<quint8>(valueB));
    case dtUInt16: return CompareNumbers(Load<quint16>(valueA), Load<quint16>(valueB));
    case dtUInt32: return CompareNumbers(Load<quint32>(valueA), Load<quint32>(valueB));
    case dtUInt64: return CompareNumbers(Load<quint64>(valueA), Load<quint64>(valueB));
    case dtSingle: return CompareNumbers(Load<float>(valueA), Load<float>(valueB));
    case dtFloat:
    case dtCurrency:
        if (typeB >= dtDate && typeB <= dtDateTime)
            return CompareDates(Load<double>(valueA), Load<double>(valueB));
        return CompareNumbers(Load<double>(valueA), Load<double>(valueB));
    case dtExtended:
        return CompareNumbers(
            GetDataAsVariant(valueA, typeA, false, false, false, 0, 0).AsDouble(),
            GetDataAsVariant(valueB, typeB, false, false, false, 0, 0).AsDouble());
    case dtBCD: return CompareNumbers(Load<qint64>(valueA), Load<qint64>(valueB));
    case dtFMTBCD: return Sign(BcdCompare(Load<TBcd>(valueA), Load<TBcd>(valueB)));
    case dtDate:
    case dtTime:
    case dtDateTime: return CompareDates(Load<double>(valueA), Load<double>(valueB));
    case dtSQLTimeStamp:
        return CompareSqlTimeStamps(Load<TSQLTimeStamp>(valueA), Load<TSQLTimeStamp>(valueB));
    case dtSQLTimeStampOffset:
        return Sign(CompareSqlTimeStampOffsets(Load<TSQLTimeStampOffset>(valueA),
                                               Load<TSQLTimeStampOffset>(valueB)));
    case dtBoolean:
        return CompareNumbers(Load<quint16>(valueA) != 0, Load<quint16>(valueB) != 0);
    case dtBytes: return CompareBinary(valueA, length, options, length, valueB);
    case dtVarBytes: {
        const auto *a = static_cast<const char *>(valueA);
        const auto *b = static_cast<const char *>(valueB);
        return CompareBinary(a + 2, Load<quint16>(a), options, Load<quint16>(b), b + 2);
    }
    case dtExtVarBytes: {
        const QByteArray a = CountedBytes(static_cast<const char *>(LoadPtr(valueA)));
        const QByteArray b = CountedBytes(static_cast<const char *>(LoadPtr(valueB)));
        return CompareBinary(a.constData(), int(a.size()), options, int(b.size()), b.constData());
    }
    case dtVariant: {
        auto *a = static_cast<TVariantObject *>(LoadPtr(valueA));
        auto *b = static_cast<TVariantObject *>(LoadPtr(valueB));
        return CompareVariants(a ? a->Value : Variant(), b ? b->Value : Variant(), options);
    }
    case dtBlob:
    case dtMemo:
    case dtWideMemo: {
        auto *blob = static_cast<TBlob *>(LoadPtr(valueA));
        const QByteArray a = blob ? blob->GetAsAnsiString() : QByteArray();
        return CompareAnsiStrPartial(a, StoredValueAsAnsi(valueB, typeB, length), options);
    }
    default:
        throw CannotConvert();
    }
}

int TData::CompareVariants(const Variant &a, const Variant &b, int options)
{
    if (a.IsByteArray() || b.IsByteArray()) {
        if (a.IsNull() || b.IsNull())
            return a.IsNull() == b.IsNull() ? 0 : (a.IsNull() ? -1 : 1);
        if (a.VarType() != b.VarType())
            return a.VarType() < b.VarType() ? -1 : 1;
        const QByteArray &x = a.Bytes();
        const QByteArray &y = b.Bytes();
        if (x.size() != y.size())
            return x.size() < y.size() ? -1 : 1;
        return CompareBinary(x.constData(), int(x.size()), 0, int(y.size()), y.constData());
    }
    if (a.IsNull() || b.IsNull() || a.IsEmpty() || b.IsEmpty()) {
        const int ra = a.IsEmpty() ? 0 : a.IsNull() ? 1 : 2;
        const int rb = b.IsEmpty() ? 0 : b.IsNull() ? 1 : 2;
        return CompareNumbers(ra, rb);
    }
    if (a.IsStr() || b.IsStr())
        return CompareAnsiStrPartial(a.AsAnsiString(), b.AsAnsiString(), options);
    try {
        switch (VarCompareValue(a, b)) {
        case vrEqual: return 0;
        case vrLessThan: return -1;
        case vrGreaterThan: return 1;
        default: break;
        }
    } catch (const Exception &) {
    }
    return a.VarType() < b.VarType() ? -1 : (a.VarType() > b.VarType() ? 1 : 0);
}

// String comparisons -----------------------------------------------------------------------------

int TData::CompareWideStr(const QString &a, const QString &b, int options) const
{
    if (options & coOrdinalCompare) {
        const int r = QString::compare(a, b, options & coCaseInsensitive ? Qt::CaseInsensitive
                                                                         : Qt::CaseSensitive);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    return options & coCaseInsensitive ? LocaleCompareTextW(a, b) : LocaleCompareStrW(a, b);
}

int TData::CompareWideStrLen(const QString &a, const QString &b, int options) const
{
    return CompareWideStr(a, b.left(a.size()), options);
}

int TData::CompareAnsiStr(const QByteArray &a, const QByteArray &b, int options) const
{
    if ((options & coOrdinalCompare) && !(options & coCaseInsensitive)) {
        const int r = std::memcmp(a.constData(), b.constData(),
                                  size_t(std::min(a.size(), b.size())));
        if (r != 0)
            return r < 0 ? -1 : 1;
        return CompareNumbers(a.size(), b.size());
    }
    return CompareWideStr(QString::fromUtf8(a), QString::fromUtf8(b), options);
}

int TData::ComparePCharA(const char *a, const char *b, int options) const
{
    return CompareAnsiStr(QByteArray::fromRawData(a, qsizetype(std::strlen(a))),
                          QByteArray::fromRawData(b, qsizetype(std::strlen(b))), options);
}

int TData::CompareWideStrPartial(const QString &a, const QString &b, int options) const
{
    if (options & coPartialCompare) {
        return b.contains(a, options & coCaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive)
                 ? 0
                 : 1;
    }
    if (options & coPartialKey) {
        if (b.size() < a.size())
            return 1;
        const QString head = a.isEmpty() ? b : b.left(a.size());
        return CompareWideStr(a, head, options) == 0 ? 0 : 1;
    }
    return CompareWideStr(a, b, options);
}

int TData::CompareAnsiStrPartial(const QByteArray &a, const QByteArray &b, int options) const
{
    if (options & (coPartialCompare | coPartialKey))
        return CompareWideStrPartial(QString::fromUtf8(a), QString::fromUtf8(b), options);
    return CompareAnsiStr(a, b, options);
}

int TData::CompareBinary(const void *a, int lengthA, int options, int lengthB,
                         const void *b) const
{
    const auto *x = static_cast<const unsigned char *>(a);
    const auto *y = static_cast<const unsigned char *>(b);
    if (options & coPartialCompare) {
        for (int at = 0; at + lengthA <= lengthB; ++at)
            if (std::memcmp(x, y + at, size_t(lengthA)) == 0)
                return 0;
        return 1;
    }
    if (options & coPartialKey) {
        if (lengthB < lengthA)
            return 1;
        return std::memcmp(x, y, size_t(lengthA)) == 0 ? 0 : 1;
    }
    const int r = std::memcmp(x, y, size_t(std::min(lengthA, lengthB)));
    if (r != 0)
        return r < 0 ? -1 : 1;
    return CompareNumbers(lengthA, lengthB);
}

} // namespace tolvane
