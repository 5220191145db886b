// The memory dataset's filters, sort order and local master/detail links.
#include "data/memory/UMemDS.h"

#include "data/memory/UMemData.h"
#include "platform/UScopeGuard.h"

#include <algorithm>

namespace tolvane {

// Filters ---------------------------------------------------------------------------------------

void TMemDataSet::ActivateFilters()
{
    if (!FIRecordSet)
        return;
    // Clears first, so that a function or text set earlier does not stay when the dataset now has
    // none.
    DeactivateFilters();
    TData &data = *FIRecordSet;
    if (OnFilterRecord())
        data.FilterFunc = [this](void *record) { return RecordFilter(record); };
    // A filter text that does not read leaves no filter behind: an unfiltered dataset would
    // hide records, or fail every refresh, by a filter it does not show.
    try {
        if (!Filter().trimmed().isEmpty())
            data.SetFilterText(Filter());
    } catch (...) {
        DeactivateFilters();
        throw;
    }
    data.FilterCaseInsensitive = FilterOptions() & foCaseInsensitive;
    data.FilterNoPartialCompare = FilterOptions() & foNoPartialCompare;
}

void TMemDataSet::DeactivateFilters()
{
    // FilterMDFunc is left alone: the master/detail filter goes on working when the dataset's own
    // filters are removed.
    if (!FIRecordSet)
        return;
    FIRecordSet->FilterFunc = nullptr;
    FIRecordSet->SetFilterText(QString());
}

bool TMemDataSet::RecordFilter(void *record)
{
    // While the handler runs, the dataset is in dsFilter state with FFilterBuffer set to the
    // record under test. The guard puts both back to their earlier values, not to fixed ones, so a
    // nested call does not disturb the outer one.
    const TDataSetState previous = SetTempState(dsFilter);
    char *previousBuffer = FFilterBuffer;
    FFilterBuffer = static_cast<char *>(record);
    TScopeExit restore([&] {
        FFilterBuffer = previousBuffer;
        RestoreState(previous);
    });
    // A handler that sets nothing accepts the record. If it throws and InternalHandleException
    // returns, the record is judged by what the handler had set up to then.
    bool accept = true;
    try {
        OnFilterRecord()(*this, accept);
    } catch (const std::exception &) {
        InternalHandleException();
    }
    return accept;
}

void TMemDataSet::ChangeFiltered(bool value)
{
    CheckFilterBrowseMode();
    if (value == Filtered())
        return;
    // ActivateFilters throws on a text that does not read, and it runs before the flag changes, so
    // Filtered() keeps its old value then.
    if (value)
        ActivateFilters();
    else
        DeactivateFilters();
    TDataSet::ChangeFiltered(value);
    if (Active()) {
        // The store applies the filter anew first, then the buffers are read again, and then the
        // dataset goes to its first record; reading earlier would show records by the old filter.
        FIRecordSet->FilterUpdated();
        Resync(0);
        First();
    }
}

// An open edit is posted before any filter setting, even one that changes nothing.
void TMemDataSet::CheckFilterBrowseMode()
{
    if (Active()) {
        CheckBrowseMode();
        UpdateCursorPos();
    }
}

void TMemDataSet::ChangeFilterText(const QString &text)
{
    ChangeFilterData(text, FilterOptions());
}

void TMemDataSet::ChangeFilterOptions(int options)
{
    ChangeFilterData(Filter(), options);
}

// Both setters meet here, each handing in the other's current value. The record store takes the
// new text first and the dataset records it afterwards, so an unreadable text changes neither.
void TMemDataSet::ChangeFilterData(const QString &text, int options)
{
    CheckFilterBrowseMode();
    if (text == Filter() && options == FilterOptions())
        return;
    if (FIRecordSet) {
        TData &data = *FIRecordSet;
        // A text that does not read leaves the filter in force that the dataset shows.
        const QString previous = data.GetFilterText();
        try {
            data.SetFilterText(Filtered() && !text.trimmed().isEmpty() ? text : QString());
        } catch (...) {
            data.SetFilterText(previous);
            throw;
        }
        data.FilterCaseInsensitive = options & foCaseInsensitive;
        data.FilterNoPartialCompare = options & foNoPartialCompare;
    }
    TDataSet::ChangeFilterText(text);
    TDataSet::ChangeFilterOptions(options);
    if (Active() && Filtered()) {
        FIRecordSet->FilterUpdated();
        Resync(0);
        First();
    }
}

void TMemDataSet::ChangeOnFilterRecord(TFilterRecordEvent event)
{
    CheckFilterBrowseMode();
    // The new handler must be in place before the test below, which asks OnFilterRecord() whether
    // there is one. While the dataset is not filtered the store gets no function; FindRecord sets
    // it for the length of a search.
    TDataSet::ChangeOnFilterRecord(std::move(event));
    if (FIRecordSet) {
        if (Filtered() && OnFilterRecord())
            FIRecordSet->FilterFunc = [this](void *record) { return RecordFilter(record); };
        else
            FIRecordSet->FilterFunc = nullptr;
    }
    if (Active()) {
        FIRecordSet->FilterUpdated();
        Resync(0);
        First();
    }
}

// Moves to the first, last, next or prior record that passes the filter, and returns whether there
// was one. With restart the cursor goes to the beginning or the end, so that the step which
// follows lands on the first or last match; without it the search goes on from the current record,
// where UpdateCursorPos has put the cursor.
bool TMemDataSet::FindRecord(bool restart, bool goForward)
{
    CheckBrowseMode();
    DoBeforeScroll();
    bool found = false;
    UpdateCursorPos();
    CursorPosChanged();
    TData &data = *FIRecordSet;
    TMemData *memData = MemData();
    {
        // An unfiltered dataset uses its filter for this search only.
        const bool temporary = !Filtered();
        if (temporary) {
            // If this throws, it has already removed what it set, so the guard can be created
            // after it. The filter results are reset on both sides of the search, or records would
            // be judged by a filter no longer in force.
            ActivateFilters();
            if (memData)
                memData->ResetFilterResults();
        }
        TScopeExit removeFilters([&] {
            if (!temporary)
                return;
            DeactivateFilters();
            if (memData)
                memData->ResetFilterResults();
        });
        if (goForward) {
            if (restart)
                data.SetToBegin();
            data.GetNextRecord(nullptr);
        } else {
            if (restart)
                data.SetToEnd();
            data.GetPriorRecord(nullptr);
        }
    }
    // The temporary filter is gone by now, so Resync fills the buffers around the match with
    // records that need not pass it. Standing at either end means that no record matched; then the
    // buffers are not read again and DoAfterScroll is not called, though DoBeforeScroll was.
    if (!data.GetBOF() && !data.GetEOF()) {
        Resync(rmExact | rmCenter);
        found = true;
    }
    SetFound(found);
    if (found)
        DoAfterScroll();
    return found;
}

// Sorting ---------------------------------------------------------------------------------------

void TMemDataSet::ChangeIndexFieldNames(const QString &value)
{
    if (value == FIndexFieldNames)
        return;
    if (Active()) {
        CheckBrowseMode();
        UpdateCursorPos();
    }
    if (TMemData *data = MemData()) {
        // The store takes the new order first; if it throws, FIndexFieldNames still names the old
        // one.
        data->SetIndexFieldNames(value);
        if (Active() && !UseLocalMasterDetail())
            Resync(0);
    }
    FIndexFieldNames = value;
}

// Master/detail ---------------------------------------------------------------------------------

TDataSource *TMemDataSet::MasterSource() const
{
    return FDataLink ? FDataLink->DataSource() : nullptr;
}

bool TMemDataSet::IsMasterActive() const
{
    TDataSource *source = MasterSource();
    return source && source->DataSet() && source->DataSet()->Active();
}

bool TMemDataSet::IsMasterDetailSet() const
{
    return MasterSource() && !FMasterFields.isEmpty() && !FDetailFields.isEmpty();
}

void TMemDataSet::ChangeMasterSource(TDataSource *source)
{
    if (source == MasterSource())
        return;
    if (source && IsLinkedTo(source))
        DatabaseError(QStringLiteral("Circular datalinks are not allowed"), Name);
    // Remembered before the change, because taking a link away needs a refresh just as setting one
    // does: the records the old link hid must come back. SetMasterDetailFilter runs before that
    // refresh, so the store filters with the new function or with none.
    const bool wasSet = IsMasterDetailSet();
    FDataLink->SetDataSource(source);
    SetMasterDetailFilter();
    if (wasSet || IsMasterDetailSet())
        MDPropertiesChanged();
}

void TMemDataSet::SetMasterFields(const QString &value)
{
    if (value == FMasterFields)
        return;
    const bool wasSet = IsMasterDetailSet();
    FMasterFields = value;
    SetMasterDetailFilter();
    if (wasSet || IsMasterDetailSet())
        MDPropertiesChanged();
}

void TMemDataSet::SetDetailFields(const QString &value)
{
    if (value == FDetailFields)
        return;
    const bool wasSet = IsMasterDetailSet();
    FDetailFields = value;
    SetMasterDetailFilter();
    if (wasSet || IsMasterDetailSet())
        MDPropertiesChanged();
}

void TMemDataSet::SetDetailDelay(int milliseconds)
{
    if (milliseconds == FDetailDelay)
        return;
    FDetailDelay = milliseconds;
    // The timer is made at the first change of the delay and kept for later ones. It starts
    // disabled; MasterChanged starts it and RefreshDetail stops it, so each start gives one
    // refresh. A negative delay becomes 0, which MasterChanged takes as no delay.
    if (!FDetailDelayTimer) {
        FDetailDelayTimer = std::make_unique<TDlTimer>();
        FDetailDelayTimer->SetEnabled(false);
        FDetailDelayTimer->SetOnTimer([this](TDlTimer &) { RefreshDetail(); });
    }
    FDetailDelayTimer->SetInterval(quint32(std::max(milliseconds, 0)));
}

void TMemDataSet::SetMasterDetailFilter()
{
    if (!FIRecordSet)
        return;
    if (UseLocalMasterDetail())
        FIRecordSet->FilterMDFunc = [this](void *record) { return MasterDetailFilter(record); };
    else
        FIRecordSet->FilterMDFunc = nullptr;
}

bool TMemDataSet::MasterDetailFilter(void *record)
{
    TDataSet *master = MasterSource() ? MasterSource()->DataSet() : nullptr;
    // An open master without records has no details, whatever the links still hold from its last
    // record.
    if (master && master->Active() && master->IsEmpty())
        return false;
    TData &data = *FIRecordSet;
    for (const TLocalMDLink &link : FLocalMDLinks) {
        TFieldDesc *desc = GetFieldDescByNo(link.FieldNo);
        if (!desc)
            continue;
        const bool detailNull = data.GetNull(desc, record);
        // Null matches null and nothing else: two nulls go on to the next link, one null rejects
        // the record. The comparison below thus gets two real values.
        if (link.IsNull || !link.Buffer || detailNull) {
            if (!((link.IsNull || !link.Buffer) && detailNull))
                return false;
            continue;
        }
        if (data.CompareFieldWithValue(link.Buffer, link.DataType, 0, record, desc) != 0)
            return false;
    }
    return true;
}

QString TMemDataSet::ExtractFieldName(const QString &fields, int &position) const
{
    // For "ID; CODE" and position 0 this gives "ID" and position 3, then "CODE" and position 8,
    // the end. The position grows on each call made before the end, even for an empty name, so
    // loops over the list finish.
    int end = position;
    while (end < fields.size() && fields[end] != QLatin1Char(';'))
        ++end;
    const QString name = fields.mid(position, end - position).trimmed();
    position = end < fields.size() ? end + 1 : end;
    return name;
}

void TMemDataSet::FreeLocalMDLinks(size_t first)
{
    for (size_t i = first; i < FLocalMDLinks.size(); ++i)
        if (FLocalMDLinks[i].OwnsBuffer)
            FreeLocateValue(FLocalMDLinks[i].Buffer);
    FLocalMDLinks.resize(std::min(first, FLocalMDLinks.size()));
}

namespace {

// Master and detail hold a key in the same form: same data type code, same length for fixed
// bytes, and no BLOB.
bool HoldSameForm(const TFieldDesc &master, const TFieldDesc &detail)
{
    return master.GetDataType() == detail.GetDataType()
        && (detail.GetDataType() != dtBytes || master.Length == detail.Length) && !master.IsBlob
        && !detail.IsBlob;
}

} // namespace

// The links keep the master's values converted into this dataset's form, in buffers of their
// own: the master's record buffers change and go away as it moves and closes. A link counts as
// changed whenever its master value is null or held in another form than the detail's, so the
// detail is refreshed on every master move then; otherwise only when the value differs. The
// links follow the field lists: a pair no longer listed drops its link.
bool TMemDataSet::BuildLocalMDLinks(TField *changedField)
{
    if (!IsMasterDetailSet() || !IsMasterActive())
        return false;
    auto *master = dynamic_cast<TMemDataSet *>(MasterSource()->DataSet());
    if (!master)
        throw EDatabaseError(QStringLiteral("Master dataset must be inherited from TMemDataSet"));
    bool changed = false;
    int masterPosition = 0, detailPosition = 0;
    size_t index = 0;
    for (;;) {
        if (masterPosition >= FMasterFields.size() || detailPosition >= FDetailFields.size())
            break;
        const QString masterName = ExtractFieldName(FMasterFields, masterPosition);
        const QString detailName = ExtractFieldName(FDetailFields, detailPosition);
        TField *masterField = master->FindField(masterName);
        TField *detailField = FindField(detailName);
        // Both names are already taken, so the pairs stay in step; index has not moved, so a
        // skipped pair leaves no empty link.
        if (!masterField || !detailField)
            continue;
        if (index >= FLocalMDLinks.size())
            FLocalMDLinks.emplace_back();
        TLocalMDLink &link = FLocalMDLinks[index++];
        TFieldDesc *detailDesc = FIRecordSet->FindField(detailField->FieldName);
        if (!detailDesc)
            DatabaseError(QStringLiteral("Field %1 not found").arg(detailField->FieldName), Name);
        const TFieldDesc *masterDesc = master->GetFieldDesc(masterField);
        if (!masterDesc)
            DatabaseError(QStringLiteral("Field %1 not found").arg(masterField->FieldName),
                          master->Name);
        const Variant value = masterField->GetAsVariant();
        const bool isNull = value.IsNull();
        // Equal Variants of the same form stand for equal raw values.
        const bool same = link.Assigned && link.FieldNo == detailDesc->FieldNo && !isNull
                       && !link.IsNull && HoldSameForm(*masterDesc, *detailDesc)
                       && link.Value.VarType() == value.VarType() && link.Value == value;
        // The field reported as changed gets its link built anew even when its value compares
        // equal.
        if (same && masterField != changedField)
            continue;
        if (link.OwnsBuffer)
            FreeLocateValue(link.Buffer);
        link.FieldNo = detailDesc->FieldNo;
        // Cleared before the conversion, so that an exception there leaves no pointer to the
        // released buffer.
        link.Buffer = nullptr;
        link.OwnsBuffer = false;
        link.DataType = detailDesc->GetDataType();
        if (!isNull) {
            ConvertLocateValue(value, link.Buffer, true, detailDesc->GetDataType(), link.DataType);
            link.OwnsBuffer = true;
        }
        link.IsNull = isNull;
        link.Value = value;
        link.Assigned = true;
        changed = true;
    }
    // Going from three pairs to one leaves index at 1, so links 1 and 2 are released. That alone
    // counts as a change, since fewer conditions can let more records through.
    if (index < FLocalMDLinks.size()) {
        FreeLocalMDLinks(index);
        changed = true;
    }
    return changed;
}

void TMemDataSet::MasterChanged(TField *field)
{
    ReleaseAllBuffers();
    TDataSource *source = MasterSource();
    // In dsSetKey the master's fields hold search values, not a record to follow.
    if (!source || !source->DataSet() || !source->DataSet()->Active()
        || source->DataSet()->State() == dsSetKey)
        return;
    if (!RefreshLocalMDLinks(field))
        return;
    if (FDetailDelayTimer && FDetailDelayTimer->Interval() != 0) {
        // A burst of master moves ends in one refresh after the last of them.
        FDetailDelayTimer->SetEnabled(false);
        // Off and on starts the interval again: with 300 ms and moves at 0, 100 and 200 ms, the
        // refresh comes at about 500 ms. The links are brought up to date before the wait, not
        // after it.
        FDetailDelayTimer->SetEnabled(true);
    } else {
        RefreshDetail();
    }
}

void TMemDataSet::RefreshDetail()
{
    // Stops the timer, which makes it fire once per start. The dataset may have closed during the
    // delay, so Active() is asked again below.
    if (FDetailDelayTimer)
        FDetailDelayTimer->SetEnabled(false);
    if (Active() && UseLocalMasterDetail()) {
        FIRecordSet->FilterUpdated();
        Resync(0);
        First();
    }
}

void TMemDataSet::MDPropertiesChanged()
{
    if (!Active())
        return;
    // The answer is not used: the field lists or the source have changed, so the records are
    // filtered again even when the links come out the same. No delay applies, and the dataset is
    // not sent to its first record as in RefreshDetail.
    RefreshLocalMDLinks(nullptr);
    FIRecordSet->FilterUpdated();
    Resync(0);
}

void TMemDataSet::SetDetailValues()
{
    TDataSet *master = MasterSource()->DataSet();
    int masterPosition = 0, detailPosition = 0;
    while (masterPosition < FMasterFields.size() && detailPosition < FDetailFields.size()) {
        TField *masterField = master->FindField(ExtractFieldName(FMasterFields, masterPosition));
        TField *detailField = FindField(ExtractFieldName(FDetailFields, detailPosition));
        if (!masterField || !detailField || detailField->ReadOnly)
            continue;
        // A null master value goes through Assign, which leaves this branch with real numbers to
        // carry over as 64-bit integers.
        if (dynamic_cast<TLargeintField *>(detailField) && !masterField->IsNull())
            detailField->SetAsLargeInt(masterField->GetAsVariant().AsInt64());
        else
            detailField->Assign(*masterField);
    }
}

void TMemDataSet::GetDetailLinkFields(std::vector<TField *> &masterFields,
                                      std::vector<TField *> &detailFields)
{
    masterFields.clear();
    detailFields.clear();
    if (!IsMasterActive() || FMasterFields.isEmpty() || FDetailFields.isEmpty())
        return;
    TDataSet *master = MasterSource()->DataSet();
    int masterPosition = 0, detailPosition = 0;
    while (masterPosition < FMasterFields.size() && detailPosition < FDetailFields.size()) {
        const QString masterName = ExtractFieldName(FMasterFields, masterPosition);
        const QString detailName = ExtractFieldName(FDetailFields, detailPosition);
        TField *masterField = master->FindField(masterName);
        if (!masterField)
            continue;
        masterFields.push_back(masterField);
        if (TField *detailField = FindField(detailName))
            detailFields.push_back(detailField);
    }
}

// The detail link -------------------------------------------------------------------------------

TDataSet *TDADetailDataLink::GetDetailDataSet()
{
    return FDataSet;
}

void TDADetailDataLink::ActiveChanged()
{
    if (FDataSet->Active() && !FDataSet->FDestroying && Active())
        FDataSet->MasterChanged(nullptr);
}

void TDADetailDataLink::RecordChanged(TField *field)
{
    if ((field && field->DataSet() != DataSet()) || !FDataSet->Active())
        return;
    const TDataSetState detail = FDataSet->State();
    // A null field, which stands for the whole record, goes through in any state. A change to one
    // field is held back while the detail is in edit or insert or the master in insert, as a
    // refresh would read the detail's buffers again under an open edit.
    if (!field
        || (detail != dsEdit && detail != dsInsert && DataSet()->State() != dsInsert))
        FDataSet->MasterChanged(field);
}

void TDADetailDataLink::CheckBrowseMode()
{
    if (!FDataSet->Active())
        return;
    const TDataSetState detail = FDataSet->State();
    // A detail edited while its master is still being inserted stays open; otherwise
    // CheckBrowseMode ends the detail's edit.
    if (DataSet()->State() == dsInsert && (detail == dsEdit || detail == dsInsert))
        return;
    FDataSet->CheckBrowseMode();
}

} // namespace tolvane
