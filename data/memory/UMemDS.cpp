// The memory dataset: record set, record buffers, opening and closing, navigation, bookmarks,
// editing and posting, calculated fields.
#include "data/memory/UMemDS.h"

#include "data/memory/UCondition.h"
#include "data/memory/UDataSetService.h"
#include "data/memory/UDlAssert.h"
#include "data/memory/UDlClasses.h"
#include "data/memory/UMemData.h"
#include "data/memory/UObjectType.h"
#include "platform/UScopeGuard.h"

#include <cstdlib>
#include <cstring>

namespace tolvane {

namespace {

// Throws instead of aborting and, unlike the assert macro, stays active in every build.
void Check(bool condition, const char *message)
{
    if (!condition)
        throw EAssertionFailed(QString::fromLatin1(message));
}

} // namespace

// Updater ---------------------------------------------------------------------------------------

TDataSetUpdater::TDataSetUpdater(TDataSetService *service)
    : FService(service), FDataSet(service ? service->DataSet() : nullptr)
{
    // The initialiser list has already run by now, which is why it tests the service for null
    // itself.
    Check(service != nullptr, "Service cannot be nil");
}

TDataSetUpdater::~TDataSetUpdater() = default;

// Construction ----------------------------------------------------------------------------------

TMemDataSet::TMemDataSet(QString name)
    : TDataSet(std::move(name)), FDataLink(std::make_unique<TDADetailDataLink>(this))
{
}

// Teardown runs from the outside in: the timer and the master link go first so that neither can
// act on a half-destroyed dataset, then the data is closed, then the owned objects are dropped.
TMemDataSet::~TMemDataSet()
{
    FDestroying = true;
    FDetailDelayTimer.reset();
    FDataLink.reset();
    try {
        UnPrepare();
    } catch (const std::exception &) {
        // Closing while destroyed reports nothing; the record set goes with the dataset.
    }
    // UnPrepare closes an active dataset itself, so this second attempt matters only when it threw
    // before the close was complete. An exception must not leave a destructor.
    if (Active()) {
        try {
            Close();
        } catch (const std::exception &) {
        }
    }
    // The record set's hooks reach the service through this dataset, so the record set is
    // destroyed while the service still exists.
    FIRecordSet.reset();
    FDataSetService.reset();
}

void TMemDataSet::CreateRecordSet()
{
    SetRecordSet(std::make_unique<TMemData>());
}

// Answers null both when there is no record set and when it is of another class, so callers test
// the result before using memory-only features such as sorting.
TMemData *TMemDataSet::MemData() const
{
    return dynamic_cast<TMemData *>(FIRecordSet.get());
}

// The dataset keeps its own copy of these settings, so a replaced record set starts with the same
// cached-update mode, filters and index as the one before. Passing null just drops the current
// one.
void TMemDataSet::SetRecordSet(std::unique_ptr<TData> recordSet)
{
    FIRecordSet = std::move(recordSet);
    if (!FIRecordSet)
        return;
    FIRecordSet->SetCachedUpdates(FCachedUpdates);
    FIRecordSet->LocalUpdate = FLocalUpdate;
    FIRecordSet->SparseArrays = SparseArrays;
    FIRecordSet->SetStatusFilter(StatusFilterOf(FUpdateStatusFilter));
    if (TMemData *data = MemData(); data && !FIndexFieldNames.isEmpty())
        data->SetIndexFieldNames(FIndexFieldNames);
    InstallHooks();
    SetMasterDetailFilter();
}

// The hooks capture this dataset by pointer, so the record set must not outlive it. They look up
// the service and updater at each call, which lets either be replaced without installing the hooks
// again.
void TMemDataSet::InstallHooks()
{
    TData &data = *FIRecordSet;
    data.OnAppend = [this](void *) { CallUpdater(&TDataSetUpdater::PerformAppend); };
    data.OnDelete = [this] { CallUpdater(&TDataSetUpdater::PerformDelete); };
    data.OnUpdate = [this](void *) { CallUpdater(&TDataSetUpdater::PerformUpdate); };
    data.OnApplyRecord = [this](int kind, int &action, bool last) {
        ApplyRecord(kind, action, last);
    };
    // Builds a hook from a member function of the updater. Unlike CallUpdater, these notifications
    // also run in local-update mode and do not restore the modified flag.
    auto cacheHook = [this](bool (TDataSetUpdater::*perform)()) {
        return [this, perform] {
            if (FDataSetService && FDataSetService->Updater())
                (FDataSetService->Updater()->*perform)();
        };
    };
    data.OnCacheChanged = cacheHook(&TDataSetUpdater::CacheChanged);
    data.OnCacheApplied = cacheHook(&TDataSetUpdater::CacheApplied);
    data.OnCacheCanceled = cacheHook(&TDataSetUpdater::CacheCanceled);
    data.OnAfterApplyUpdates = [this] {
        if (FDataSetService && FDataSetService->Updater()
            && FDataSetService->Updater()->IsBatchUpdate())
            FDataSetService->Updater()->FlushBatch();
    };
    if (CalcFieldsInRecordSet) {
        data.OnGetCachedFields = [this] { DescribeCalcFields(); };
        data.OnCalcFields = [this](void *record) { ComputeCalcFields(record); };
    } else {
        data.OnGetCachedFields = nullptr;
        data.OnCalcFields = nullptr;
    }
}

// The append, delete and update hooks: the updater writes the change unless it stays local;
// the dataset's modified flag survives the call.
void TMemDataSet::CallUpdater(bool (TDataSetUpdater::*perform)())
{
    if (!FDataSetService || !FDataSetService->Updater() || FLocalUpdate)
        return;
    const bool modified = Modified();
    // The guard puts the flag back even when the updater throws.
    TScopeExit restore([&] { SetModified(modified); });
    (FDataSetService->Updater()->*perform)();
}

// The result is a plain factory function pointer, so CheckDataSetService can compare it to tell
// whether the existing service is still of the right class.
TMemDataSet::TDataSetServiceClass TMemDataSet::GetDataSetServiceClass() const
{
    return &NewInstance<TDataSetService, TDataSetService, TMemDataSet *>;
}

std::unique_ptr<TDataSetService> TMemDataSet::CreateDataSetService()
{
    return GetDataSetServiceClass()(this);
}

void TMemDataSet::SetDataSetService(std::unique_ptr<TDataSetService> service)
{
    FreeDataSetService();
    FDataSetService = std::move(service);
}

void TMemDataSet::FreeDataSetService()
{
    FDataSetService.reset();
    FDataSetServiceClass = nullptr;
}

// Keeps the current service as long as its class matches; otherwise builds a new one with its
// default updater.
void TMemDataSet::CheckDataSetService()
{
    const TDataSetServiceClass serviceClass = GetDataSetServiceClass();
    if (FDataSetService && FDataSetServiceClass == serviceClass)
        return;
    // The new service is complete before the old one is freed, so an exception here leaves the old
    // one in place.
    std::unique_ptr<TDataSetService> service = CreateDataSetService();
    service->CreateDefaultUpdater();
    SetDataSetService(std::move(service));
    // Set last, because SetDataSetService clears the remembered class by way of
    // FreeDataSetService.
    FDataSetServiceClass = serviceClass;
}

// Copies only the update mode and the master/detail settings; the record set and the index field
// names stay behind.
void TMemDataSet::CopySettingsTo(TDataSet &destination) const
{
    auto *target = dynamic_cast<TMemDataSet *>(&destination);
    if (!target)
        DatabaseError(QStringLiteral("Cannot assign to a dataset of another class"), Name);
    target->SetCachedUpdates(FCachedUpdates);
    target->RequiredFields = RequiredFields;
    target->SetLocalUpdate(FLocalUpdate);
    target->SetMasterSource(MasterSource());
    target->SetMasterFields(FMasterFields);
    target->SetDetailFields(FDetailFields);
    target->SetDetailDelay(FDetailDelay);
}

// Preparation -----------------------------------------------------------------------------------

void TMemDataSet::Prepare()
{
    if (Prepared() || !FIRecordSet)
        return;
    // The fields made on open will be the record set's own, so every column can be updated.
    if (Fields().Count() == 0)
        SetDefaultFields(true);
    // The order matters: the record set must know its columns before the service marks which can
    // be updated, and the field definitions are made from the result.
    FIRecordSet->Prepare();
    CheckDataSetService();
    FDataSetService->SetFieldsUpdateable();
    CreateFieldDefs();
}

void TMemDataSet::UnPrepare()
{
    if (Active())
        Close();
    if (FIRecordSet)
        FIRecordSet->UnPrepare();
    // Marking the definitions as outdated makes a later open describe the columns again; a dataset
    // being destroyed has no later open.
    if (!FDestroying)
        FieldDefs().SetUpdated(false);
}

bool TMemDataSet::Prepared() const
{
    return FIRecordSet && FIRecordSet->Prepared();
}

// Buffers ---------------------------------------------------------------------------------------

TMemDataSet::TRecInfo &TMemDataSet::RecInfo(char *buffer) const
{
    // The offset comes from InternalOpen, so a buffer may only be read under the layout it was
    // allocated for.
    return *reinterpret_cast<TRecInfo *>(buffer + FRecInfoOffset);
}

const TMemDataSet::TRecInfo &TMemDataSet::RecInfo(const char *buffer) const
{
    return *reinterpret_cast<const TRecInfo *>(buffer + FRecInfoOffset);
}

// The memory is zeroed, so RefComplexFields starts at 0 and releasing a fresh buffer does nothing.
// Before the first open FRecBufSize may be 0, and the buffer then has 8 + 8 = 16 bytes.
char *TMemDataSet::AllocRecordBuffer()
{
    // Eight-byte aligned, so that the record information can be read in place.
    auto *buffer = static_cast<char *>(std::calloc(1, size_t(std::max(FRecBufSize, 8)) + 8));
    if (!buffer)
        throw std::bad_alloc();
    return buffer;
}

// Gives back the record's references before the memory, and clears the caller's pointer so that a
// repeated call does nothing.
void TMemDataSet::FreeRecordBuffer(char *&buffer)
{
    if (!buffer)
        return;
    ReleaseReference(buffer);
    std::free(buffer);
    buffer = nullptr;
}

int TMemDataSet::GetRecordBufferSize() const
{
    Check(FIRecordSet != nullptr, "MemDS");
    return FIRecordSet->RecordSize();
}

// Marks the buffer as holding references to its out-of-line values. ReleaseReference looks at this
// mark, so each buffer gives back only what it took.
void TMemDataSet::TakeReference(char *buffer)
{
    if (!BufferReferences || !buffer)
        return;
    RecInfo(buffer).RefComplexFields = 1;
    FIRecordSet->AddRefRecordData(buffer);
}

void TMemDataSet::ReleaseReference(char *buffer)
{
    // With FRecBufSize at 0 no layout exists yet and the record information cannot be located, so
    // that test has to come before RecInfo is read.
    if (!BufferReferences || !buffer || FRecBufSize == 0 || RecInfo(buffer).RefComplexFields == 0)
        return;
    FIRecordSet->ReleaseRecordData(buffer);
    RecInfo(buffer).RefComplexFields = 0;
}

// Only the references go; the buffers stay allocated and can be filled again.
void TMemDataSet::ReleaseAllBuffers()
{
    if (!BufferReferences)
        return;
    for (int i = 0; i < BufferListSize(); ++i)
        ReleaseReference(Buffer(i));
}

// The old references are released before InitRecord overwrites the pointers to them; the other way
// round they would be lost.
void TMemDataSet::InitRecordBuffer(char *buffer)
{
    ReleaseReference(buffer);
    FIRecordSet->InitRecord(buffer);
    if (FIRecordSet->HasComplexFields())
        FIRecordSet->CreateComplexFields(buffer, true);
}

void TMemDataSet::InitNewRecord(char *buffer)
{
    TDataSet::InitNewRecord(buffer);
    TRecInfo &info = RecInfo(buffer);
    // A new record has no place in the record set yet, hence the number -1.
    info.RecordNumber = -1;
    info.UpdateStatus = usInserted;
    info.BookmarkFlag = bfInserted;
    if (FOldValueBuffer)
        FIRecordSet->InitRecord(FOldValueBuffer);
}

// Moves the record set's cursor as the mode asks and fills the buffer. At either end it returns
// early, leaving the buffer without references and its record information and bookmark unchanged.
TGetResult TMemDataSet::GetRecord(char *buffer, TGetMode mode, bool)
{
    Check(FIRecordSet != nullptr, "MemDS");
    // The buffer is about to be overwritten, so the references of the record it showed before must
    // go first.
    ReleaseReference(buffer);
    TData &data = *FIRecordSet;
    switch (mode) {
    case gmCurrent: data.GetRecord(buffer); break;
    case gmNext: data.GetNextRecord(buffer); break;
    case gmPrior: data.GetPriorRecord(buffer); break;
    }
    if (data.GetBOF())
        return grBOF;
    if (data.GetEOF())
        return grEOF;
    TRecInfo &info = RecInfo(buffer);
    info.RecordNumber = data.GetRecordNo();
    info.UpdateStatus = data.GetUpdateStatus();
    info.BookmarkFlag = bfCurrent;
    TakeReference(buffer);
    // Unless calculated values are cached, they are worked out anew on each fetch.
    if (!CacheCalcFields)
        GetCalcFields(buffer);
    // The bookmark travels in the tail of the buffer; InternalSetToRecord uses it to bring the
    // cursor back to this record.
    TRecBookmark bookmark;
    data.GetBookmark(bookmark);
    std::memcpy(buffer + FBookmarkOffset, &bookmark, sizeof bookmark);
    return grOK;
}

void TMemDataSet::GetBookmarkData(const char *buffer, TBookmark &data) const
{
    data = QByteArray(buffer + FBookmarkOffset, BookmarkSize);
}

// Data of any other size is ignored, and the buffer keeps the bookmark it had.
void TMemDataSet::SetBookmarkData(char *buffer, const TBookmark &data)
{
    if (data.size() == BookmarkSize)
        std::memcpy(buffer + FBookmarkOffset, data.constData(), size_t(BookmarkSize));
}

TBookmarkFlag TMemDataSet::GetBookmarkFlag(const char *buffer) const
{
    return TBookmarkFlag(RecInfo(buffer).BookmarkFlag);
}

void TMemDataSet::SetBookmarkFlag(char *buffer, TBookmarkFlag value)
{
    RecInfo(buffer).BookmarkFlag = value;
}

// A bookmark of the wrong size, an empty one included, becomes a default-constructed one;
// BookmarkValid therefore checks the size before converting.
static TRecBookmark ToRecBookmark(const TBookmark &bookmark)
{
    TRecBookmark result;
    if (bookmark.size() == BookmarkSize)
        std::memcpy(&result, bookmark.constData(), sizeof result);
    return result;
}

void TMemDataSet::InternalFirst()
{
    Check(FIRecordSet != nullptr, "MemDS");
    FIRecordSet->SetToBegin();
}

void TMemDataSet::InternalLast()
{
    Check(FIRecordSet != nullptr, "MemDS");
    FIRecordSet->SetToEnd();
}

void TMemDataSet::InternalGotoBookmark(const TBookmark &bookmark)
{
    Check(FIRecordSet != nullptr, "MemDS");
    FIRecordSet->SetToBookmark(ToRecBookmark(bookmark));
}

void TMemDataSet::InternalSetToRecord(char *buffer)
{
    TBookmark bookmark;
    GetBookmarkData(buffer, bookmark);
    InternalGotoBookmark(bookmark);
    // Positioning alone leaves the buffer as it was, so it is read again when the record set asks
    // for it. A record marked as inserted is left out, since reading would overwrite what the
    // buffer holds.
    if (FIRecordSet->IsRecordRefreshNeeded() && GetBookmarkFlag(buffer) != bfInserted)
        GetRecord(buffer, gmCurrent, false);
}

bool TMemDataSet::BookmarkValid(const TBookmark &bookmark) const
{
    if (!FIRecordSet || bookmark.size() != BookmarkSize)
        return false;
    const TRecBookmark value = ToRecBookmark(bookmark);
    return FIRecordSet->BookmarkValid(&value);
}

int TMemDataSet::CompareBookmarks(const TBookmark &a, const TBookmark &b) const
{
    if (!FIRecordSet)
        return 0;
    // An empty bookmark sorts before a filled one and two empty ones are equal: empty against
    // filled gives -1, filled against empty gives 1.
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() == b.isEmpty() ? 0 : (a.isEmpty() ? -1 : 1);
    const TRecBookmark x = ToRecBookmark(a), y = ToRecBookmark(b);
    return FIRecordSet->CompareBookmarks(&x, &y);
}

int TMemDataSet::CountRecords() const
{
    return Active() && FIRecordSet ? FIRecordSet->GetRecordCount() : 0;
}

int TMemDataSet::GetRecordNumber() const
{
    char *buffer = nullptr;
    // The cast is needed because finding the active buffer can move the cursor and read old
    // values. With no active record the number is 0.
    if (!const_cast<TMemDataSet *>(this)->GetActiveRecBuf(buffer))
        return 0;
    return RecInfo(buffer).RecordNumber;
}

void TMemDataSet::GoToRecordNumber(int value)
{
    CheckBrowseMode();
    DoBeforeScroll();
    FIRecordSet->SetRecordNo(value);
    Resync(0);
    DoAfterScroll();
}

// Going to a positive size, or to one below -1, first puts the record set on the active record, so
// that block reading starts there. Sizes 0 and -1 skip this step.
void TMemDataSet::ChangeBlockReadSize(int value)
{
    if (value != BlockReadSize() && (value > 0 || value < -1))
        UpdateCursorPos();
    TDataSet::ChangeBlockReadSize(value);
}

void TMemDataSet::Resync(int mode)
{
    if (!Active())
        return;
    // The flag is lowered by the guard even when the base class throws.
    FInResync = true;
    TScopeExit done([&] { FInResync = false; });
    TDataSet::Resync(mode);
}

// Chooses the buffer that field values are read from and written to in the present state. False
// comes with a null buffer and means there is no record to work on, as in an empty dataset while
// browsing.
bool TMemDataSet::GetActiveRecBuf(char *&buffer)
{
    buffer = nullptr;
    switch (State()) {
    case dsBrowse:
        if (IsInCacheProcessing())
            buffer = FNewCacheRecBuf;
        else if (FActiveRecord < FRecordCount && IsCursorOpen() && !IsEmpty())
            buffer = ActiveBuffer();
        break;
    case dsEdit:
    case dsInsert:
        // While the cache is applied the updater reads the entry being applied, not an edit
        // that is still in progress (a commit does not post it).
        buffer = IsInCacheProcessing() ? FNewCacheRecBuf : ActiveBuffer();
        break;
    case dsCalcFields:
        buffer = CalcBuffer();
        break;
    case dsFilter:
        buffer = FFilterBuffer;
        break;
    case dsNewValue:
        buffer = GetNewRecBuf();
        break;
    case dsOldValue:
        buffer = GetOldRecBuf();
        break;
    case dsBlockRead:
        if (FActiveRecord < FRecordCount)
            buffer = ActiveBuffer();
        break;
    default:
        break;
    }
    return buffer != nullptr;
}

char *TMemDataSet::GetNewRecBuf()
{
    return IsInCacheProcessing() ? FNewCacheRecBuf : ActiveBuffer();
}

// Outside cache processing one shared buffer is filled again at each call, so a caller must not
// hold on to old values across calls.
char *TMemDataSet::GetOldRecBuf()
{
    if (IsInCacheProcessing())
        return FOldCacheRecBuf;
    if (!FOldValueBuffer)
        return nullptr;
    // The record set's cursor may stand on another record than the active one, and GetOldRecord
    // takes no position of its own.
    UpdateCursorPos();
    FIRecordSet->GetOldRecord(FOldValueBuffer);
    return FOldValueBuffer;
}

// Open and close --------------------------------------------------------------------------------

bool TMemDataSet::IsCursorOpen() const
{
    return FIRecordSet && FIRecordSet->Active();
}

void TMemDataSet::OpenCursor(bool infoQuery)
{
    TDataSet::OpenCursor(infoQuery);
    if (infoQuery)
        return;
    // These buffers are sized from FRecBufSize, which InternalOpen sets, so they are made after
    // the base class has opened. Each old one is freed first, which keeps a repeated open from
    // leaking.
    for (char **buffer : {&FOldValueBuffer, &FRangeStartBuffer, &FRangeEndBuffer}) {
        FreeRecordBuffer(*buffer);
        *buffer = AllocRecordBuffer();
    }
}

// Opens the record set, then builds on it step by step: field definitions, fields, buffer layout,
// sort order, constraints and last the filters. Each step relies on the ones before it.
void TMemDataSet::InternalOpen()
{
    Check(FIRecordSet != nullptr, "MemDS");
    TData &data = *FIRecordSet;
    // The mapping holds raw pointers to the fields and descriptors of the last opening, so it is
    // emptied before the record set opens again.
    FCalcFieldsMapping.clear();
    data.Open();
    CheckDataSetService();
    FDataSetService->SetFieldsUpdateable();
    CreateFieldDefs();
    if (DefaultFields()) {
        CreateFields();
    } else {
        // Persistent text fields follow the width of the data.
        for (const auto &def : FieldDefs()) {
            if (def->DataType != ftString)
                continue;
            TField *field = FindField(def->Name);
            if (field && field->FieldKind == fkData) {
                CheckFieldCompatibility(field, *def);
                SetFieldSizeOnOpen(field, def->Size);
            }
        }
    }
    if (NumberRange && FDataSetService)
        for (const auto &def : FieldDefs())
            FDataSetService->SetNumberRange(*def);
    BindFields(true);
    // DescribeCalcFields adds its descriptors behind the data columns, so looking at the last one
    // is enough to tell whether there are cached calculated fields to fill.
    TMemData *memData = MemData();
    if (memData && data.Fields().Count() > 0
        && data.Fields()[data.Fields().Count() - 1]->FieldDescKind == TFieldDesc::fkCalculated)
        memData->FillCachedBuffers();
    if (ObjectView)
        SetObjectTypeNames(Fields());
    // Buffer layout: record data, record information, bookmark.
    if (!CalcFieldsInRecordSet)
        FRecordDataSize = data.RecordSize() + CalcFieldsSize();
    else if (CacheCalcFields)
        FRecordDataSize = data.RecordSize();
    else
        FRecordDataSize = data.RecordSize() + data.CalcRecordSize();
    // Rounded up to a multiple of 8 so that the record information can be read in place. With 21
    // bytes of data, (21 + 7) / 8 * 8 gives 24: the information starts at 24 and the bookmark at
    // 32.
    FRecordDataSize = (FRecordDataSize + 7) / 8 * 8;
    FRecInfoOffset = FRecordDataSize;
    FBookmarkOffset = FRecordDataSize + 8;
    FRecBufSize = FBookmarkOffset + BookmarkSize;
    if (memData && memData->IndexFields().Count() > 0)
        memData->SortItems();
    RebuildConstraints();
    // Cached updates, an active filter and a local master link can each hide records, so the
    // filter pass runs once, after all of them are set up.
    bool refilter = FCachedUpdates;
    if (Filtered()) {
        ActivateFilters();
        refilter = true;
    }
    if (IsMasterActive() && UseLocalMasterDetail()) {
        RefreshLocalMDLinks(nullptr);
        refilter = true;
    }
    if (refilter)
        data.FilterUpdated();
}

// Calls itself for the fields inside each object field, so nested types are named at any depth. A
// field without a descriptor or object type keeps its name, and its children are still visited.
void TMemDataSet::SetObjectTypeNames(const TFields &fields) const
{
    for (const auto &field : fields) {
        auto *object = dynamic_cast<TObjectField *>(field.get());
        if (!object)
            continue;
        const TFieldDesc *desc = GetFieldDesc(object);
        if (const auto *type = desc ? dynamic_cast<const TObjectType *>(desc->ObjectType) : nullptr)
            object->ObjectType = type->Name;
        SetObjectTypeNames(object->Fields());
    }
}

void TMemDataSet::InternalClose()
{
    // The guard frees the links last, even when a step below throws.
    TScopeExit freeLinks([&] { FreeLocalMDLinks(); });
    BindFields(false);
    if (DefaultFields())
        DestroyFields();
    if (FIRecordSet) {
        FIRecordSet->Close();
        DeactivateFilters();
    }
}

void TMemDataSet::CloseCursor()
{
    // Stopped first so that a pending delay does not run out on a closed cursor.
    if (FDetailDelayTimer)
        FDetailDelayTimer->SetEnabled(false);
    if (FIRecordSet && FIRecordSet->HasComplexFields() && (FInserting || FEditing)
        && ActiveBuffer()) {
        // The reference taken for display is dropped before the values of the unfinished edit are
        // freed.
        ReleaseReference(ActiveBuffer());
        FIRecordSet->FreeComplexFields(ActiveBuffer(), FInserting); // an edit's BLOBs are the record's
    }
    FInserting = false;
    FEditing = false;
    // Freeing a buffer may call the record set to release references, so this comes before the
    // base class closes the cursor.
    for (char **buffer : {&FOldValueBuffer, &FRangeStartBuffer, &FRangeEndBuffer})
        FreeRecordBuffer(*buffer);
    TDataSet::CloseCursor();
}

// Describes the columns without opening, and rebuilds the definitions only when the column names
// or their order have changed. With ID and NAME before and ID and TITLE now, the second name
// differs and the definitions are marked as outdated.
void TMemDataSet::InternalInitFieldDefs()
{
    Check(FIRecordSet != nullptr, "MemDS");
    if (FIRecordSet->Active())
        return;
    QStringList names;
    if (FieldDefs().Updated())
        for (const auto &desc : FIRecordSet->Fields())
            names << desc->Name;
    FIRecordSet->ExplicitInitFields();
    const TFieldDescs &descs = FIRecordSet->Fields();
    // If the definitions were not up to date, no names were collected, so having any column at all
    // counts as a change.
    bool changed = descs.Count() != names.size();
    for (int i = 0; !changed && i < names.size(); ++i)
        changed = descs[i]->Name != names[i];
    if (changed)
        FieldDefs().SetUpdated(false);
    CheckDataSetService();
    FDataSetService->SetFieldsUpdateable();
    CreateFieldDefs();
}

void TMemDataSet::DoAfterOpen()
{
    TDataSet::DoAfterOpen();
    DataEvent(deDataSetChange, 0);
}

void TMemDataSet::InternalRefresh()
{
    // Reopening replaces the records, so the buffers give up their references to the old ones
    // first.
    ReleaseAllBuffers();
    RefreshRecordSet();
    if (TMemData *data = MemData(); data && data->IndexFields().Count() > 0)
        data->SortItems();
    RebuildConstraints();
}

void TMemDataSet::RefreshRecordSet()
{
    Check(FIRecordSet != nullptr, "MemDS");
    FIRecordSet->Reopen();
}

// Record constraints are thrown away and made anew. Field constraints are updated in place,
// because descriptors point to objects that the record set's list owns.
void TMemDataSet::RebuildConstraints()
{
    if (!FIRecordSet || !FIRecordSet->Active())
        return;
    TData &data = *FIRecordSet;
    data.RecordConstraints().Clear();
    for (const TCheckConstraint &constraint : Constraints())
        if (!constraint.CustomConstraint.isEmpty())
            data.RecordConstraints().Add(std::make_unique<TConstraint>(
                &data, true, constraint.ErrorMessage, constraint.CustomConstraint));
    for (TField *field : FieldList()) {
        // Field numbers start at 1, so field 3 belongs to descriptor 2. Fields without a column in
        // the record set are skipped.
        if (field->FieldNo() < 1 || field->FieldNo() > data.Fields().Count())
            continue;
        TFieldDesc *desc = data.Fields()[field->FieldNo() - 1];
        if (!field->CustomConstraint.isEmpty()) {
            if (desc->CustomConstraint) {
                desc->CustomConstraint->SetFieldConstraint(
                    field->CustomConstraint, field->ConstraintErrorMessage, desc);
            } else {
                auto constraint = std::make_unique<TFieldConstraint>(
                    &data, true, desc, field->ConstraintErrorMessage, field->CustomConstraint);
                desc->CustomConstraint = constraint.get();
                data.FieldConstraints().Add(std::move(constraint));
            }
        } else if (desc->CustomConstraint) {
            // A constraint whose text was removed is emptied but not deleted, so the descriptor's
            // pointer stays valid and can be used again.
            desc->CustomConstraint->Clear();
        }
    }
}

// Editing ---------------------------------------------------------------------------------------

void TMemDataSet::InternalInsert()
{
    FInserting = true;
}

void TMemDataSet::InternalEdit()
{
    FEditing = true;
    // EditRecord takes the buffer over, so the references held for browsing are given back
    // beforehand.
    ReleaseReference(ActiveBuffer());
    FIRecordSet->EditRecord(ActiveBuffer());
}

void TMemDataSet::InternalDelete()
{
    if (!GetCanModify())
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"), Name);
    ReleaseReference(ActiveBuffer());
    FIRecordSet->DeleteRecord();
    FInserting = false;
    FEditing = false;
}

void TMemDataSet::InternalAddRecord(char *buffer, bool append)
{
    if (append)
        FIRecordSet->AppendRecord(buffer);
    else
        FIRecordSet->InsertRecord(buffer);
}

// Checks the constraints before anything is written. If a check or the write throws, FInserting
// and FEditing stay set and the edit can go on.
void TMemDataSet::InternalPost()
{
    Check(FIRecordSet != nullptr, "MemDS");
    if (State() == dsBrowse || (!FInserting && !FEditing))
        return;
    TDataSet::InternalPost();
    TData &data = *FIRecordSet;
    char *buffer = ActiveBuffer();
    data.CheckConstraints(buffer, data.RecordConstraints());
    data.CheckConstraints(buffer, data.FieldConstraints());
    // A BLOB can be changed through its own object without its field noticing. One that can be
    // rolled back counts as changed, and the mark is set before the write so that the update hooks
    // see it.
    for (TField *field : FieldList()) {
        if (!field->IsBlob())
            continue;
        TFieldDesc *desc = GetFieldDesc(field);
        if (desc && desc->IsBlob)
            if (TBlob *blob = data.GetBlob(desc, buffer); blob && blob->CanRollback())
                field->Modified = true;
    }
    if (State() == dsEdit)
        data.PostRecord(buffer);
    else
        data.InsertRecord(buffer);
    FInserting = false;
    FEditing = false;
}

// Ends key entry too: the state returns to browsing, with one notice to linked controls before the
// switch and one after it.
void TMemDataSet::Post()
{
    TDataSet::Post();
    if (State() == dsSetKey) {
        DataEvent(deCheckBrowseMode, 0);
        SetState(dsBrowse);
        DataEvent(deDataSetChange, 0);
    }
}

void TMemDataSet::Cancel()
{
    // Without an edit in progress or without out-of-line values there is nothing to keep alive,
    // and the plain cancel is enough.
    if (!FIRecordSet || (State() != dsEdit && State() != dsInsert)
        || !FIRecordSet->HasComplexFields()) {
        TDataSet::Cancel();
        return;
    }
    // The cancel releases the buffer's out-of-line values before the record is read again; a
    // copy holding references of its own keeps them alive until then, so whoever looks at the
    // buffer while the dataset switches to browsing still sees the whole record.
    TData &data = *FIRecordSet;
    void *kept = data.AllocRecBuf();
    // The raw copy duplicates pointers without counting them, so the references must be added
    // straight afterwards; otherwise freeing the copy would release values the copy never held.
    std::memcpy(kept, ActiveBuffer(), size_t(data.RecordSize()));
    data.AddRefComplexFields(kept);
    const TMemData *memData = MemData();
    // Remembered so that the guard can tell whether a refresh took place during the cancel.
    const int iteration = memData ? memData->GetRefreshIteration() : 0;
    TScopeExit release([&] {
        // A refresh meanwhile has dropped the heap that the copied texts lived in; the copy's
        // large values are its own to give back all the same.
        if (!memData || memData->GetRefreshIteration() == iteration)
            data.FreeComplexFields(kept, true);
        else
            data.ReleaseSharedObjectFields(kept);
        data.FreeRecBuf(kept);
    });
    TDataSet::Cancel();
}

// An edited record gets its former content back from the record set. An inserted one was never
// stored, so only the out-of-line values made for its buffer are freed.
void TMemDataSet::InternalCancel()
{
    const bool inserting = State() == dsInsert;
    FInserting = false;
    FEditing = false;
    if (State() == dsEdit)
        FIRecordSet->CancelRecord(ActiveBuffer());
    else if (inserting && FIRecordSet->HasComplexFields())
        FIRecordSet->FreeComplexFields(ActiveBuffer(), true);
}

void TMemDataSet::DoOnNewRecord()
{
    // The order decides who wins: default expressions come first, the new-record event can
    // override them, and the values from the master record are set last over both.
    SetDefaultExpressionValues();
    try {
        TDataSet::DoOnNewRecord();
    } catch (...) {
        // The insert has failed, so the values made for its buffer are freed before the exception
        // goes on.
        InternalCancel();
        throw;
    }
    if (IsMasterActive() && !FMasterFields.isEmpty() && !FDetailFields.isEmpty())
        SetDetailValues();
}

void TMemDataSet::SetDefaultExpressionValues()
{
    FSettingDefaults = true;
    TScopeExit done([&] { FSettingDefaults = false; });
    for (TField *field : FieldList()) {
        if (field->DefaultExpression.isEmpty())
            continue;
        // The expression is taken as literal text and not evaluated: 'it''s' in quotes is stored
        // as it's, and an unquoted 5 is converted from the string 5.
        QString text = field->DefaultExpression;
        // A quoted text loses its apostrophes; doubled ones inside become one.
        if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\'')))
            text = text.mid(1, text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        field->SetAsString(text);
    }
}

// Calculated fields -----------------------------------------------------------------------------

// The record store's describe hook: every calculated and lookup field gets a descriptor of its
// own behind the data columns.
void TMemDataSet::DescribeCalcFields()
{
    FCalcFieldsMapping.clear();
    // With default fields and none created yet, there are no calculated fields to describe.
    if (DefaultFields() && Fields().Count() == 0)
        return;
    TData &data = *FIRecordSet;
    const TFieldTypeMap &map = GetFieldTypeMapClass();
    for (const auto &field : Fields()) {
        if (field->FieldKind != fkCalculated && field->FieldKind != fkLookup)
            continue;
        std::unique_ptr<TFieldDesc> desc(data.CreateFieldDesc());
        desc->Name = field->FullName();
        desc->ActualName = desc->Name;
        // Numbering goes on behind the columns present: with five descriptors the next one is
        // number 6.
        desc->FieldNo = quint16(data.Fields().Count() + 1);
        desc->SetDataType(map.GetDataType(field->DataType(), 0));
        // Adapts the field's own size to the record's storage. A date or time reporting 4 bytes
        // gets 8, and a wide string reporting 10 gets 22, as DataTypeBufferSize gives for these
        // codes.
        int size = field->DataSize();
        if (field->DataType() == ftDate || field->DataType() == ftTime)
            size *= 2;
        else if (field->DataType() == ftWideString)
            size = size * 2 + 2;
        desc->Size = size;
        desc->Length = quint16(field->Size());
        desc->FieldDescKind = CacheCalcFields ? TFieldDesc::fkCalculated
                                              : TFieldDesc::fkCalculatedArea;
        // The raw pointer stays valid after the move below, because only ownership passes to the
        // list while the descriptor keeps its address.
        FCalcFieldsMapping.push_back({field.get(), desc.get()});
        data.Fields().Add(std::move(desc));
    }
}

// The record store's compute hook: calculates the fields of a record in a scratch buffer and
// keeps the results in the record.
void TMemDataSet::ComputeCalcFields(void *record)
{
    if (CalcFieldsSize() < 1)
        return;
    TData &data = *FIRecordSet;
    const size_t size = size_t(data.RecordSize() + data.CalcRecordSize());
    // The scratch buffer is at least as large as a dataset buffer, because GetCalcFields treats it
    // as one. While the dataset is still opening, FRecBufSize can be 0 and the record's own size
    // decides.
    std::vector<char> scratch(size_t(std::max(FRecBufSize, int(size))) + 8, 0);
    std::memcpy(scratch.data(), record, size);
    GetCalcFields(scratch.data());
    // Copies back the data and calculated areas together, so whatever the calculation changed in
    // either reaches the record.
    std::memcpy(record, scratch.data(), size);
}

// Calculated fields kept in the record set are set to null one by one through their descriptors.
// Otherwise they fill one block behind the record data, which is simply zeroed.
void TMemDataSet::ClearCalcFields(char *buffer)
{
    if (!FIRecordSet)
        return;
    if (CalcFieldsInRecordSet) {
        for (const auto &desc : FIRecordSet->Fields())
            if (desc->FieldDescKind != TFieldDesc::fkData)
                FIRecordSet->SetNull(desc.get(), buffer, true);
    } else {
        std::memset(buffer + FIRecordSet->RecordSize(), 0, size_t(CalcFieldsSize()));
    }
}

// Calculated fields are found through the mapping made while describing them; any other field
// falls back to its ordinary column descriptor.
TFieldDesc *TMemDataSet::CalcFieldDesc(const TField *field) const
{
    for (const TCalcFieldDescMapping &mapping : FCalcFieldsMapping)
        if (mapping.Field == field)
            return mapping.FieldDesc;
    return GetFieldDesc(field);
}

} // namespace tolvane
