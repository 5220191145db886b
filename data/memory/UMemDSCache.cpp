// The memory dataset's cached updates and the hook through which the record store reaches the
// updater while it applies its cache.
#include "data/memory/UMemDS.h"

#include "data/memory/UDataSetService.h"
#include "data/memory/UDlAssert.h"
#include "data/memory/UMemData.h"
#include "platform/UScopeGuard.h"

namespace tolvane {

namespace {

// The update action by which an update-record handler asks for the default update.
constexpr int uaDefault = 10;

void CheckRecordSet(const TData *data)
{
    if (!data)
        throw EAssertionFailed(QStringLiteral("MemDS"));
}

} // namespace

// The record store orders its status filter unmodified, modified, inserted, deleted; the
// dataset's set is modified, inserted, deleted, unmodified.
quint8 TMemDataSet::StatusFilterOf(int set) const
{
    return quint8(((set << 1) & 15) | ((set >> 3) & 1));
}

void TMemDataSet::ChangeCachedUpdates(bool value)
{
    if (value == FCachedUpdates)
        return;
    CheckInactive();
    FCachedUpdates = value;
    FUpdateStatusFilter = 11;
    if (FIRecordSet) {
        FIRecordSet->SetCachedUpdates(value);
        FIRecordSet->SetStatusFilter(StatusFilterOf(FUpdateStatusFilter));
    }
}

void TMemDataSet::ChangeLocalUpdate(bool value)
{
    FLocalUpdate = value;
    if (FIRecordSet)
        FIRecordSet->LocalUpdate = value;
}

void TMemDataSet::CheckCachedUpdates() const
{
    if (!FCachedUpdates)
        DatabaseError(QStringLiteral("Not in cached update mode"), Name);
}

int TMemDataSet::UpdateStatus() const
{
    if (!FCachedUpdates || !Active())
        return usUnmodified;
    const char *buffer = State() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
    return buffer ? int(RecInfo(buffer).UpdateStatus) : int(usUnmodified);
}

bool TMemDataSet::UpdatesPending() const
{
    return FIRecordSet && FIRecordSet->GetUpdatesPending();
}

int TMemDataSet::GetUpdateResult()
{
    UpdateCursorPos();
    CheckRecordSet(FIRecordSet.get());
    return FIRecordSet->GetUpdateResult();
}

bool TMemDataSet::IsInCacheProcessing() const
{
    CheckRecordSet(FIRecordSet.get());
    return FIRecordSet->InCacheProcessing();
}

char *TMemDataSet::AllocApplyBuffers()
{
    FNewCacheRecBuf = AllocRecordBuffer();
    FOldCacheRecBuf = AllocRecordBuffer();
    FIRecordSet->SetCacheRecBuf(FNewCacheRecBuf, FOldCacheRecBuf);
    return FNewCacheRecBuf;
}

void TMemDataSet::FreeApplyBuffers()
{
    if (FIRecordSet)
        FIRecordSet->SetCacheRecBuf(nullptr, nullptr);
    FreeRecordBuffer(FNewCacheRecBuf);
    FreeRecordBuffer(FOldCacheRecBuf);
}

void TMemDataSet::ApplyUpdatesKinds(int kinds)
{
    CheckActive();
    ReleaseAllBuffers();
    if (State() != dsBrowse)
        Post();
    CheckCachedUpdates();
    UpdateCursorPos();
    CheckRecordSet(FIRecordSet.get());
    AllocApplyBuffers();
    {
        TScopeFail undo([&] {
            FreeApplyBuffers();
            Resync(0);
        });
        FIRecordSet->ApplyUpdates(kinds);
    }
    FreeApplyBuffers();
    Resync(0);
}

void TMemDataSet::CommitUpdates()
{
    CheckActive();
    CheckCachedUpdates();
    ReleaseAllBuffers();
    UpdateCursorPos();
    CheckRecordSet(FIRecordSet.get());
    AllocApplyBuffers();
    {
        TScopeFail undo([&] { FreeApplyBuffers(); });
        FIRecordSet->CommitUpdates();
    }
    FreeApplyBuffers();
    // A pending edit or insert is not posted here, and reading the buffers again would replace
    // it with the stored record: its values would be lost, or posted as a copy of another
    // record. The buffers are read again once it is posted or cancelled.
    if (State() != dsEdit && State() != dsInsert)
        Resync(0);
}

void TMemDataSet::CancelUpdates()
{
    CheckActive();
    ReleaseAllBuffers();
    Cancel();
    CheckCachedUpdates();
    UpdateCursorPos();
    CheckRecordSet(FIRecordSet.get());
    FIRecordSet->CancelUpdates();
    Resync(0);
}

void TMemDataSet::RevertRecord()
{
    CheckActive();
    ReleaseReference(ActiveBuffer());
    if (State() == dsEdit || State() == dsInsert || State() == dsSetKey)
        Cancel();
    CheckCachedUpdates();
    UpdateCursorPos();
    CheckRecordSet(FIRecordSet.get());
    FIRecordSet->RevertRecord();
    Resync(0);
}

void TMemDataSet::PerformPost()
{
    CallUpdater(State() == dsEdit ? &TDataSetUpdater::PerformUpdate
                                  : &TDataSetUpdater::PerformAppend);
}

// The apply-record hook: the update-record handler or the updater sends one cached change.
void TMemDataSet::ApplyRecord(int kind, int &action, bool last)
{
    const bool modified = Modified();
    TScopeExit restore([&] { SetModified(modified); });
    action = uaFail;
    TDataSetUpdater *updater = FDataSetService ? FDataSetService->Updater() : nullptr;
    try {
        if (OnUpdateRecord) {
            OnUpdateRecord(*this, TUpdateKind(kind), action);
            if (action == uaFail)
                DatabaseError(QStringLiteral("Update failed"));
            if (action == uaAbort)
                Abort();
            if (action != uaDefault)
                return;
        }
        if (updater) {
            switch (kind) {
            case ukModify: updater->PerformUpdate(); break;
            case ukInsert: updater->PerformAppend(); break;
            case ukDelete: updater->PerformDelete(); break;
            default: break;
            }
            if (updater->IsBatchUpdate()) {
                if (!last && !updater->CanFlushBatch()) {
                    action = urSuspended;
                    return;
                }
                updater->FlushBatch();
            }
        }
        action = uaApplied;
    } catch (const EDatabaseError &error) {
        if (!OnUpdateError)
            throw;
        const bool processing = FIRecordSet->InCacheProcessing();
        FIRecordSet->SetInCacheProcessing(false);
        {
            TScopeExit back([&] { FIRecordSet->SetInCacheProcessing(processing); });
            OnUpdateError(*this, error, TUpdateKind(kind), action);
        }
        if (action == uaFail)
            throw;
        if (action == uaAbort)
            Abort();
    }
}

} // namespace tolvane
