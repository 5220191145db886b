/*
 * Keeps a sliding window of record buffers over a cursor that a subclass drives through GetRecord
 * and the Internal methods. The first FRecordCount entries of FBuffers are the window,
 * FActiveRecord is the active row, and FCurrentRecord is the row the cursor stands on, or -1 when
 * unknown. Navigation moves inside the window or fetches at its edges; posting, cancelling and
 * deleting call the subclass and rebuild the window with Resync. Changes reach the data sources
 * through DataEvent, unless DisableControls holds them back.
 */
#include "platform/dataset/UDataSet.h"

#include "platform/UCleanupLog.h"
#include "platform/UScopeGuard.h"

#include <algorithm>
#include <cstring>

namespace tolvane {

namespace {

const QString SNotEditing = QStringLiteral("Dataset not in edit or insert mode");

bool IsWriteState(TDataSetState state)
{
    switch (state) {
    case dsEdit: case dsInsert: case dsSetKey: case dsCalcFields: case dsFilter:
    case dsNewValue: case dsInternalCalc:
        return true;
    default:
        return false;
    }
}

} // namespace

TDataSet::TDataSet(QString name) : Name(std::move(name)), FFields(this), FFieldDefs(this)
{
    FFieldDefs.OnChange = [this] { FieldDefsChanged(); };
}

TDataSet::~TDataSet()
{
    // A subclass closes in its own destructor; here the data sources only let go of the
    // dataset. Nothing may ask this half-destroyed object about its buffers any more.
    const std::vector<TDataSource *> sources = std::move(FDataSources);
    FDataSources.clear();
    for (TDataSource *source : sources) {
        // The pointer goes before the event is sent, so a source that reacts by looking for its
        // dataset finds none.
        source->FDataSet = nullptr;
        source->DataEvent(deUpdateState, 0);
    }
}

// Opening and closing ----------------------------------------------------------------------------

void TDataSet::SetActive(bool value)
{
    if (value == Active())
        return;
    if (value) {
        Notify(BeforeOpen);
        try {
            SetState(dsOpening);
            OpenCursor(false);
            SetState(dsBrowse);
        } catch (...) {
            // The state turns inactive before the buffers are freed, so listeners stop treating
            // the dataset as open while its buffers still exist. AfterOpen runs outside this try:
            // an exception from it leaves the dataset open.
            SetState(dsInactive);
            CloseCursor();
            throw;
        }
        DoAfterOpen();
    } else {
        Notify(BeforeClose);
        SetState(dsInactive);
        CloseCursor();
        Notify(AfterClose);
    }
}

void TDataSet::OpenCursor(bool infoQuery)
{
    if (infoQuery) {
        InternalInitFieldDefs();
        return;
    }
    // Recorded before InternalOpen runs, so that it tells whether fields existed beforehand.
    FDefaultFields = FFields.Count() == 0;
    InternalOpen();
    UpdateBufferCount();
    ClearBuffers();
    InternalFirst();
    GetNextRecords();
    // Fetching the first record clears FBOF through ActivateBuffers, so it is set again here.
    FBOF = true;
}

void TDataSet::CloseCursor()
{
    FModified = false;
    // The check lets this run after an open that failed halfway. The buffers are freed after
    // InternalClose, so FreeRecordBuffer must work on a closed cursor.
    if (IsCursorOpen())
        InternalClose();
    SetBufListSize(0);
    ClearBuffers();
}

void TDataSet::DoAfterOpen()
{
    Notify(AfterOpen);
    if (!IsEmpty())
        DoAfterScroll();
}

void TDataSet::CheckActive() const
{
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"), Name);
}

void TDataSet::CheckInactive() const
{
    if (Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"), Name);
}

bool TDataSet::IsEmpty() const
{
    return !Active() || (FRecordCount == 0 && FState != dsInsert);
}

void TDataSet::SetState(TDataSetState value)
{
    if (FState == value)
        return;
    FState = value;
    FModified = false;
    DataEvent(deUpdateState, 0);
}

// Changes the state without any event and without touching FModified. The caller keeps the
// returned state and hands it to RestoreState.
TDataSetState TDataSet::SetTempState(TDataSetState value)
{
    const TDataSetState previous = FState;
    FState = value;
    return previous;
}

void TDataSet::RestoreState(TDataSetState value)
{
    FState = value;
}

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    DataEvent(deCheckBrowseMode, 0);
    switch (FState) {
    case dsEdit:
    case dsInsert:
        // UpdateRecord comes first because the data sources may write pending input into fields,
        // which sets FModified. Only then is it known whether the record is posted or, being
        // untouched, cancelled.
        UpdateRecord();
        if (FModified)
            Post();
        else
            Cancel();
        break;
    case dsSetKey:
        Post();
        break;
    default:
        break;
    }
}

void TDataSet::UpdateRecord()
{
    if (!IsWriteState(FState))
        DatabaseError(SNotEditing, Name);
    DataEvent(deUpdateRecord, 0);
}

// Buffers ---------------------------------------------------------------------------------------

// The buffer list holds BufferCount record buffers, the one a new record is read into, and a
// scratch buffer.
void TDataSet::SetBufListSize(int count)
{
    // A count of 4 needs 6 buffers; a count of 0 frees all of them.
    const size_t wanted = count > 0 ? size_t(count) + 2 : 0;
    while (FBuffers.size() > wanted) {
        char *buffer = FBuffers.back();
        FBuffers.pop_back();
        FreeRecordBuffer(buffer);
    }
    // The last two buffers keep their roles: grow in front of them.
    while (FBuffers.size() < wanted)
        FBuffers.insert(FBuffers.begin() + std::min<std::ptrdiff_t>(FBufferCount, std::ptrdiff_t(FBuffers.size())),
                        AllocRecordBuffer());
    // Set last, because the loop above inserts at the old count. Growing from 1 to 3 inserts two
    // buffers at index 1, and the two at the end move back.
    FBufferCount = count;
}

void TDataSet::UpdateBufferCount()
{
    if (!IsCursorOpen())
        return;
    // The window is as large as the most demanding link asks, and never smaller than one record.
    int count = 1;
    for (TDataSource *source : FDataSources)
        for (TDataLink *link : source->FDataLinks)
            count = std::max(count, link->BufferCount());
    if (count == FBufferCount)
        return;
    if (count < FBufferCount && FRecordCount > 0) {
        // Keep the active record inside the smaller window.
        UpdateCursorPos();
        // Going from 10 rows to 4 with row 7 active drops 7 - 3 = 4 rows from the front. The
        // active row becomes 3 and min(10 - 4, 4) = 4 records remain.
        const int drop = std::max(0, FActiveRecord - (count - 1));
        if (drop > 0)
            std::rotate(FBuffers.begin(), FBuffers.begin() + drop, FBuffers.begin() + FRecordCount);
        FActiveRecord -= drop;
        FRecordCount = std::min(FRecordCount - drop, count);
        for (TDataSource *source : FDataSources)
            for (TDataLink *link : source->FDataLinks)
                link->FFirstRecord = std::max(0, link->FFirstRecord - drop);
        CursorPosChanged();
    }
    SetBufListSize(count);
    // Skipped while the window is empty, as during opening, where OpenCursor positions the cursor
    // and fetches by itself.
    if (FRecordCount > 0)
        GetNextRecords();
}

// Null when there is no record, except during an insert.
char *TDataSet::ActiveBuffer() const
{
    return FRecordCount > 0 || FState == dsInsert ? FBuffers[size_t(FActiveRecord)] : nullptr;
}

char *TDataSet::TempBuffer() const
{
    return FBuffers.empty() ? nullptr : FBuffers.back();
}

void TDataSet::ClearBuffers()
{
    FRecordCount = 0;
    FActiveRecord = 0;
    FCurrentRecord = -1;
    FBOF = true;
    FEOF = true;
}

// Makes buffer 0 the whole window, so the caller must already have a record there.
void TDataSet::ActivateBuffers()
{
    FRecordCount = 1;
    FActiveRecord = 0;
    FCurrentRecord = 0;
    FBOF = false;
    FEOF = false;
}

void TDataSet::SetCurrentRecord(int index)
{
    if (FCurrentRecord == index)
        return;
    char *buffer = FBuffers[size_t(index)];
    // The flag tells how to find the row's place. A record being added to an empty dataset is
    // marked bfBOF and an appended one bfEOF; neither has a stored position, so the cursor goes to
    // that end instead.
    switch (GetBookmarkFlag(buffer)) {
    case bfCurrent:
    case bfInserted:
        InternalSetToRecord(buffer);
        break;
    case bfBOF:
        InternalFirst();
        break;
    case bfEOF:
        InternalLast();
        break;
    }
    FCurrentRecord = index;
}

void TDataSet::UpdateCursorPos()
{
    if (FRecordCount > 0)
        SetCurrentRecord(FActiveRecord);
}

bool TDataSet::GetNextRecord()
{
    // The cursor must stand on the last row of the window, or gmNext would read the successor of
    // some other record.
    if (FRecordCount > 0)
        SetCurrentRecord(FRecordCount - 1);
    // The record is read into the spare buffer behind the window, so a failed read leaves the rows
    // as they were.
    if (GetRecord(FBuffers[size_t(FRecordCount)], gmNext, true) != grOK) {
        CursorPosChanged();
        return false;
    }
    if (FRecordCount == 0) {
        ActivateBuffers();
    } else if (FRecordCount < FBufferCount) {
        ++FRecordCount;
    } else {
        // The ring is full: the first record leaves the window, the new one takes the end.
        std::rotate(FBuffers.begin(), FBuffers.begin() + 1, FBuffers.begin() + FRecordCount + 1);
    }
    FCurrentRecord = FRecordCount - 1;
    return true;
}

bool TDataSet::GetPriorRecord()
{
    // Mirrors GetNextRecord: the cursor goes to the first row, and the record before it is read
    // into the spare buffer and then rotated to the front.
    if (FRecordCount > 0)
        SetCurrentRecord(0);
    if (GetRecord(FBuffers[size_t(FRecordCount)], gmPrior, true) != grOK) {
        CursorPosChanged();
        return false;
    }
    if (FRecordCount == 0) {
        ActivateBuffers();
    } else {
        std::rotate(FBuffers.begin(), FBuffers.begin() + FRecordCount,
                    FBuffers.begin() + FRecordCount + 1);
        // With room left, the active index moves along with its record. In a full window the last
        // row drops out and the index stays, so the caller has to correct it, as MoveBy does.
        if (FRecordCount < FBufferCount) {
            ++FRecordCount;
            ++FActiveRecord;
        }
    }
    FCurrentRecord = 0;
    return true;
}

int TDataSet::GetNextRecords()
{
    int count = 0;
    while (FRecordCount < FBufferCount && GetNextRecord())
        ++count;
    return count;
}

int TDataSet::GetPriorRecords()
{
    int count = 0;
    while (FRecordCount < FBufferCount && GetPriorRecord())
        ++count;
    return count;
}

void TDataSet::InitRecord(char *buffer)
{
    InitRecordBuffer(buffer);
    ClearCalcFields(buffer);
    // Marks the buffer bfInserted. Insert and Append set their own flags afterwards, so they must
    // call InitRecord first.
    InitNewRecord(buffer);
}

void TDataSet::InitNewRecord(char *buffer)
{
    SetBookmarkFlag(buffer, bfInserted);
}

// Navigation ------------------------------------------------------------------------------------

void TDataSet::DoBeforeScroll()
{
    Notify(BeforeScroll);
}

void TDataSet::DoAfterScroll()
{
    Notify(AfterScroll);
}

void TDataSet::First()
{
    CheckBrowseMode();
    DoBeforeScroll();
    ClearBuffers();
    // The window is already empty here, so the data sources must be told even when reading fails.
    TScopeFail done([&] {
        FBOF = true;
        DataEvent(deDataSetChange, 0);
    });
    // InternalFirst has to leave the cursor before the first record, since the gmNext read that
    // follows must return that record.
    InternalFirst();
    GetNextRecord();
    GetNextRecords();
    FBOF = true;
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
}

void TDataSet::Last()
{
    CheckBrowseMode();
    DoBeforeScroll();
    ClearBuffers();
    TScopeFail done([&] {
        FEOF = true;
        DataEvent(deDataSetChange, 0);
    });
    InternalLast();
    // Each further prior record pushes the active index up by one, so the last record stays
    // active. With three rows it ends at index 2.
    GetPriorRecord();
    GetPriorRecords();
    FEOF = true;
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
}

int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    // Counts the steps really taken, negative when moving back, so it falls short of the request
    // when an end is reached.
    int result = 0;
    DoBeforeScroll();
    if ((distance > 0 && !FEOF) || (distance < 0 && !FBOF)) {
        FBOF = false;
        FEOF = false;
        int scrolled = 0;
        // Runs when this block ends, before AfterScroll, and also on an exception. Once the window
        // has moved by its full size no old row remains, so a full change is sent; otherwise the
        // sources get the number of rows scrolled, which may be 0.
        TScopeExit notify([&] {
            if (scrolled >= FBufferCount || -scrolled >= FBufferCount)
                DataEvent(deDataSetChange, 0);
            else
                DataEvent(deDataSetScroll, scrolled);
        });
        while (distance > 0) {
            if (FActiveRecord < FRecordCount - 1) {
                ++FActiveRecord;
            } else {
                // Only a full window shifts its rows. With 10 rows and row 8 active, MoveBy(3)
                // takes one step inside and fetches two records, so scrolled is 2 and the result
                // 3.
                const bool full = FRecordCount == FBufferCount;
                if (!GetNextRecord()) {
                    // Set only when a step past the last record fails; landing on that record
                    // leaves it false.
                    FEOF = true;
                    break;
                }
                if (full)
                    ++scrolled;
                FActiveRecord = FRecordCount - 1;
            }
            --distance;
            ++result;
        }
        while (distance < 0) {
            if (FActiveRecord > 0) {
                --FActiveRecord;
            } else {
                if (!GetPriorRecord()) {
                    FBOF = true;
                    break;
                }
                // A record put in front shifts the rows whether or not the window was full, so
                // this counts every fetch.
                --scrolled;
                FActiveRecord = 0;
            }
            ++distance;
            --result;
        }
    }
    DoAfterScroll();
    return result;
}

void TDataSet::Resync(int mode)
{
    // Uses the spare buffer, so the buffers must be allocated. Without rmExact the record at the
    // cursor, the next and the prior one are tried in turn, and if none can be read the window
    // becomes empty.
    char *incoming = FBuffers[size_t(FRecordCount)];
    if (mode & rmExact) {
        CursorPosChanged();
        if (GetRecord(incoming, gmCurrent, true) != grOK)
            DatabaseError(QStringLiteral("Record not found"), Name);
    } else if (GetRecord(incoming, gmCurrent, false) != grOK
               && GetRecord(incoming, gmNext, false) != grOK
               && GetRecord(incoming, gmPrior, false) != grOK) {
        ClearBuffers();
        DataEvent(deDataSetChange, 0);
        return;
    }
    // The number of rows to place above the record: (10 - 1) / 2 = 4 when centering ten rows,
    // otherwise the present row index. It is read before ActivateBuffers resets that index.
    int count = (mode & rmCenter) ? (FBufferCount - 1) / 2 : FActiveRecord;
    // The record just read becomes the first buffer of a fresh window around it.
    std::swap(FBuffers[0], FBuffers[size_t(FRecordCount)]);
    ActivateBuffers();
    TScopeExit done([&] { DataEvent(deDataSetChange, 0); });
    while (count > 0 && GetPriorRecord())
        --count;
    // Fills the rows below, then uses any space left near the end of the data for more rows above.
    GetNextRecords();
    GetPriorRecords();
}

// Bookmarks -------------------------------------------------------------------------------------

TBookmark TDataSet::GetBookmark() const
{
    if (!Active() || FRecordCount == 0)
        return {};
    const char *buffer = FBuffers[size_t(FActiveRecord)];
    // A row that is still being inserted has no bookmark of its own, so the result is empty.
    if (GetBookmarkFlag(buffer) != bfCurrent)
        return {};
    TBookmark bookmark;
    GetBookmarkData(buffer, bookmark);
    return bookmark;
}

void TDataSet::GotoBookmark(const TBookmark &bookmark)
{
    if (bookmark.isEmpty())
        return;
    CheckBrowseMode();
    DoBeforeScroll();
    InternalGotoBookmark(bookmark);
    // The exact mode raises if the bookmarked record can no longer be read, instead of settling on
    // a neighbour.
    Resync(rmExact | rmCenter);
    DoAfterScroll();
}

bool TDataSet::BookmarkValid(const TBookmark &) const
{
    return false;
}

int TDataSet::CompareBookmarks(const TBookmark &, const TBookmark &) const
{
    return 0;
}

// Editing ---------------------------------------------------------------------------------------

void TDataSet::BeginInsertAppend()
{
    CheckBrowseMode();
    if (!GetCanModify())
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"), Name);
    // The events run before any buffer changes, so an exception from a handler leaves the window
    // as it was.
    Notify(BeforeInsert);
    DoBeforeScroll();
}

void TDataSet::EndInsertAppend()
{
    // The insert state comes first so that OnNewRecord can fill fields. If it throws, the new
    // record is dropped and the window is read again.
    SetState(dsInsert);
    try {
        DoOnNewRecord();
    } catch (...) {
        UpdateCursorPos();
        SetState(dsBrowse);
        Resync(0);
        throw;
    }
    // Values set by OnNewRecord do not count as a change, so CheckBrowseMode cancels a new record
    // that was not edited further.
    FModified = false;
    DataEvent(deDataSetChange, 0);
    Notify(AfterInsert);
    DoAfterScroll();
}

void TDataSet::DoOnNewRecord()
{
    Notify(OnNewRecord);
}

void TDataSet::Insert()
{
    BeginInsertAppend();
    // Taken before the rotation below, which puts the new buffer in the active place. With A B C,
    // spare S and B active, the order becomes A S B C.
    const TBookmark current = GetBookmark();
    const bool hadRecords = FRecordCount > 0;
    // The new buffer takes the active place; the records from there on move one down.
    std::rotate(FBuffers.begin() + FActiveRecord, FBuffers.begin() + FRecordCount,
                FBuffers.begin() + FRecordCount + 1);
    char *buffer = FBuffers[size_t(FActiveRecord)];
    InitRecord(buffer);
    // InitRecord left the flag at bfInserted. With records present it stays so, and the buffer
    // carries the bookmark of the record it is inserted before.
    if (!hadRecords)
        SetBookmarkFlag(buffer, bfBOF);
    else if (!current.isEmpty())
        SetBookmarkData(buffer, current);
    if (FRecordCount < FBufferCount)
        ++FRecordCount;
    CursorPosChanged();
    InternalInsert();
    EndInsertAppend();
}

void TDataSet::Append()
{
    BeginInsertAppend();
    ClearBuffers();
    char *buffer = FBuffers[0];
    InitRecord(buffer);
    // The flag makes GetPriorRecords start from InternalLast, so the rows above the new record are
    // the last ones of the data.
    SetBookmarkFlag(buffer, bfEOF);
    FRecordCount = 1;
    FBOF = false;
    GetPriorRecords();
    InternalInsert();
    EndInsertAppend();
}

void TDataSet::Edit()
{
    if (FState == dsEdit || FState == dsInsert)
        return;
    // With no record to edit, editing turns into inserting one.
    if (FRecordCount == 0) {
        Insert();
        return;
    }
    CheckBrowseMode();
    if (!GetCanModify())
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"), Name);
    Notify(BeforeEdit);
    // InternalEdit works on the record under the cursor, so the cursor must first be brought to
    // the active row.
    UpdateCursorPos();
    InternalEdit();
    GetCalcFields(ActiveBuffer());
    SetState(dsEdit);
    DataEvent(deRecordChange, 0);
    Notify(AfterEdit);
}

void TDataSet::InternalPost()
{
    // Rejects the record when a writable required data field is Null. Calculated and read-only
    // fields are passed over, since the user cannot fill them.
    for (TField *field : FieldList())
        if (field->Required && !field->ReadOnly && field->FieldKind == fkData
            && field->IsNull())
            DatabaseError(QStringLiteral("Field '%1' must have a value")
                              .arg(field->DisplayName()),
                          Name);
}

void TDataSet::Post()
{
    // Lets the data sources write their input into the fields. It raises outside the write states,
    // so posting while browsing is an error and not a silent return.
    UpdateRecord();
    if (FState != dsEdit && FState != dsInsert)
        return;
    DataEvent(deCheckBrowseMode, 0);
    Notify(BeforePost);
    UpdateCursorPos();
    // An exception here leaves the state unchanged, so the record stays open for correction. After
    // success Resync reads the window again, because the record may have a new place.
    InternalPost();
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync(0);
    Notify(AfterPost);
}

void TDataSet::Cancel()
{
    if (FState != dsEdit && FState != dsInsert)
        return;
    DataEvent(deCheckBrowseMode, 0);
    Notify(BeforeCancel);
    // Remembered now because SetState below changes the state. Leaving an insert moves to another
    // record, so only then do the scroll events run.
    const bool scrolls = FState == dsInsert;
    if (scrolls)
        DoBeforeScroll();
    UpdateCursorPos();
    InternalCancel();
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync(0);
    Notify(AfterCancel);
    if (scrolls)
        DoAfterScroll();
}

void TDataSet::Delete()
{
    CheckActive();
    if (FState == dsInsert || FState == dsSetKey) {
        Cancel();
        return;
    }
    if (FRecordCount == 0)
        DatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"),
                      Name);
    DataEvent(deCheckBrowseMode, 0);
    Notify(BeforeDelete);
    DoBeforeScroll();
    UpdateCursorPos();
    InternalDelete();
    FreeFieldBuffers();
    SetState(dsBrowse);
    // The cursor stands where the record was, so the next readable record takes its row, or the
    // prior one after deleting at the end.
    Resync(0);
    Notify(AfterDelete);
    DoAfterScroll();
}

void TDataSet::Refresh()
{
    DoBeforeRefresh();
    CheckBrowseMode();
    UpdateCursorPos();
    InternalRefresh();
    Resync(0);
    DataEvent(deDataSetChange, 0);
    DoAfterRefresh();
}

void TDataSet::ClearFields()
{
    if (FState != dsEdit && FState != dsInsert)
        DatabaseError(SNotEditing, Name);
    for (const auto &field : FFields)
        if (field->FieldKind == fkData && !field->ReadOnly)
            field->Clear();
}

void TDataSet::AppendRecord(const std::vector<Variant> &values)
{
    Append();
    try {
        // Values go to fields by position and surplus ones are ignored. An Empty value skips its
        // field, which keeps what OnNewRecord put there, while Null is assigned.
        for (size_t i = 0; i < values.size() && int(i) < FFields.Count(); ++i)
            if (!values[i].IsEmpty())
                FFields[int(i)]->SetAsVariant(values[i]);
        Post();
    } catch (...) {
        // Drops the unfinished record. If the exception came from AfterPost the state is already
        // dsBrowse, and Cancel does nothing.
        Cancel();
        throw;
    }
}

void TDataSet::InsertRecord(const std::vector<Variant> &values)
{
    Insert();
    try {
        for (size_t i = 0; i < values.size() && int(i) < FFields.Count(); ++i)
            if (!values[i].IsEmpty())
                FFields[int(i)]->SetAsVariant(values[i]);
        Post();
    } catch (...) {
        Cancel();
        throw;
    }
}

// Searching -------------------------------------------------------------------------------------

bool TDataSet::Locate(const QString &, const Variant &, TLocateOptions)
{
    return false;
}

Variant TDataSet::Lookup(const QString &, const Variant &, const QString &)
{
    return Variant::Null();
}

bool TDataSet::FindRecord(bool, bool)
{
    return false;
}

// One hook shared by all datasets; while it is empty, InternalHandleException falls back to
// ShowException.
std::function<void()> TDataSet::ApplicationHandleException;

void TDataSet::InternalHandleException()
{
    if (ApplicationHandleException)
        ApplicationHandleException();
    else
        ShowException(QStringLiteral("Event of dataset %1").arg(Name));
}

void TDataSet::ChangeBlockReadSize(int value)
{
    if (value > 0) {
        CheckActive();
        SetState(dsBlockRead);
    } else if (FState == dsBlockRead) {
        SetState(dsBrowse);
    }
    // While this is above 0, HandleDataEvent drops change and scroll events entirely.
    FBlockReadSize = value;
}

// Data events -----------------------------------------------------------------------------------

void TDataSet::DisableControls()
{
    // Calls nest: only the outermost one records the state and clears the pending change.
    if (FDisableCount++ == 0) {
        FDisableState = FState;
        FPendingChange = false;
    }
}

void TDataSet::EnableControls()
{
    if (FDisableCount == 0 || --FDisableCount > 0)
        return;
    // A state that changed and came back, such as browse, edit, browse, sends nothing. Any number
    // of held-back changes shrink to a single deDataSetChange.
    if (FDisableState != FState)
        NotifyDataSources(deUpdateState, 0);
    if (FState != dsInactive && FPendingChange)
        NotifyDataSources(deDataSetChange, 0);
}

void TDataSet::DataEvent(TDataEvent event, std::intptr_t info)
{
    HandleDataEvent(event, info);
}

void TDataSet::HandleDataEvent(TDataEvent event, std::intptr_t info)
{
    switch (event) {
    case deFieldChange: {
        // For this event info carries the field's address. Calculated fields are refreshed before
        // the data sources hear of the change, so they read current values.
        auto *field = reinterpret_cast<TField *>(info);
        if (field->FieldKind == fkData || field->FieldKind == fkInternalCalc)
            FModified = true;
        if (FState != dsSetKey && AutoCalcFields && FCalcFieldCount > 0 && ActiveBuffer())
            GetCalcFields(ActiveBuffer());
        break;
    }
    case deDataSetChange:
    case deDataSetScroll:
        if (FBlockReadSize > 0)
            return;
        break;
    default:
        break;
    }
    if (FDisableCount > 0) {
        // These events are remembered for EnableControls; others sent while controls are disabled
        // are lost, except that a changed state is noticed there.
        if (event == deDataSetChange || event == deDataSetScroll || event == deLayoutChange)
            FPendingChange = true;
        return;
    }
    NotifyDataSources(event, info);
}

void TDataSet::NotifyDataSources(TDataEvent event, std::intptr_t info)
{
    // Walks a copy, since a handler that adds or removes a source would invalidate the loop over
    // the live list.
    for (TDataSource *source : std::vector<TDataSource *>(FDataSources))
        source->DataEvent(event, info);
}

void TDataSet::AddDataSource(TDataSource *source)
{
    FDataSources.push_back(source);
    // The links of the new source may need more rows, so the window is measured again.
    UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource *source)
{
    std::erase(FDataSources, source);
    UpdateBufferCount();
}

bool TDataSet::IsLinkedTo(TDataSource *dataSource) const
{
    int guard = 0;
    // Follows the chain of master sources to see whether it leads back to this dataset. The guard
    // ends the walk after 999 sources, in case the chain loops without passing through here.
    while (dataSource && ++guard < 1000) {
        TDataSet *dataSet = dataSource->DataSet();
        if (!dataSet)
            break;
        if (dataSet == this)
            return true;
        dataSource = dataSet->GetMasterDataSource();
    }
    return false;
}

} // namespace tolvane
