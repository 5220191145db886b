/*
 * Passes a dataset's events through a data source to the links that show it, and keeps each link's
 * window of records over the dataset's buffers. The source mirrors the dataset's state, reports
 * dsInactive while disabled, and tells its links only when that state changes. Links derive their
 * active and editing flags from it and drop other events while inactive. Attaching and detaching
 * run through SetDataSource, which keeps the link's pointer and the source's list in step.
 */
#include "platform/dataset/UDataSource.h"

#include "platform/UScopeGuard.h"
#include "platform/dataset/UDataSet.h"

#include <algorithm>

namespace tolvane {

// Data source -----------------------------------------------------------------------------------

TDataSource::TDataSource(TDataSet *dataSet)
{
    SetDataSet(dataSet);
}

TDataSource::~TDataSource()
{
    // The loop runs over a copy, since each detaching link erases itself from FDataLinks.
    for (TDataLink *link : std::vector<TDataLink *>(FDataLinks))
        link->SetDataSource(nullptr);
    SetDataSet(nullptr);
}

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (dataSet == FDataSet)
        return;
    // Checked before anything changes, so a refused dataset leaves the present connection as it
    // was.
    if (dataSet && dataSet->IsLinkedTo(this))
        DatabaseError(QStringLiteral("Circular datalinks are not allowed"), dataSet->Name);
    if (FDataSet)
        FDataSet->RemoveDataSource(this);
    FDataSet = dataSet;
    if (FDataSet)
        FDataSet->AddDataSource(this);
    DataEvent(deUpdateState, 0);
}

void TDataSource::SetEnabled(bool value)
{
    FEnabled = value;
    DataEvent(deUpdateState, 0);
}

bool TDataSource::IsLinkedTo(TDataSet *dataSet) const
{
    return dataSet && dataSet->IsLinkedTo(const_cast<TDataSource *>(this));
}

void TDataSource::AddDataLink(TDataLink *link)
{
    FDataLinks.push_back(link);
    // Starting from inactive makes UpdateState see a change if the source is active, so that the
    // link places its window and calls ActiveChanged.
    link->FActive = false;
    if (FDataSet)
        FDataSet->UpdateBufferCount();
    link->UpdateState();
}

void TDataSource::RemoveDataLink(TDataLink *link)
{
    std::erase(FDataLinks, link);
    if (FDataSet)
        FDataSet->UpdateBufferCount();
}

// State updates are handled apart from all other events, as they must get through even while the
// source is inactive; otherwise it could never become active again.
void TDataSource::DataEvent(TDataEvent event, std::intptr_t info)
{
    if (event == deUpdateState) {
        TDataSetState state = FEnabled && FDataSet ? FDataSet->State() : dsInactive;
        // An opening dataset has no records yet: its links become active once it browses.
        if (state == dsOpening)
            state = dsInactive;
        if (state != FState) {
            FState = state;
            NotifyLinks(deUpdateState, 0);
            if (OnStateChange)
                OnStateChange(*this);
        }
        return;
    }
    if (!FEnabled || FState == dsInactive)
        return;
    NotifyLinks(event, info);
    if (OnDataChange && (event == deFieldChange || event == deRecordChange
                         || event == deDataSetChange || event == deDataSetScroll))
        OnDataChange(*this, event == deFieldChange ? reinterpret_cast<TField *>(info) : nullptr);
}

void TDataSource::NotifyLinks(TDataEvent event, std::intptr_t info)
{
    // Works on a copy, because a link's handler may attach or detach links and so change the list.
    for (TDataLink *link : std::vector<TDataLink *>(FDataLinks))
        link->DataEvent(event, info);
}

// Data link -------------------------------------------------------------------------------------

TDataLink::TDataLink() = default;

TDataLink::~TDataLink()
{
    if (FDataSource)
        FDataSource->RemoveDataLink(this);
}

void TDataLink::SetDataSource(TDataSource *source)
{
    if (source == FDataSource)
        return;
    if (FDataSource) {
        // Done while the old source is still set, so ActiveChanged can still reach it and its
        // dataset.
        SetActive(false);
        FDataSource->RemoveDataLink(this);
    }
    FDataSource = source;
    if (FDataSource)
        FDataSource->AddDataLink(this);
}

TDataSet *TDataLink::DataSet() const
{
    return FDataSource ? FDataSource->DataSet() : nullptr;
}

void TDataLink::SetBufferCount(int value)
{
    if (value < 1 || value == FBufferCount)
        return;
    FBufferCount = value;
    if (TDataSet *dataSet = DataSet()) {
        dataSet->UpdateBufferCount();
        if (FActive)
            UpdateRange();
    }
}

int TDataLink::ActiveRecord() const
{
    TDataSet *dataSet = DataSet();
    if (!dataSet || dataSet->State() == dsSetKey)
        return 0;
    // Counted from the top of the window: dataset record 7 with the window starting at 5 gives 2.
    return dataSet->ActiveRecord() - FFirstRecord;
}

void TDataLink::SetActiveRecord(int value)
{
    if (TDataSet *dataSet = DataSet())
        dataSet->SetActiveRecord(value + FFirstRecord);
}

int TDataLink::RecordCount() const
{
    TDataSet *dataSet = DataSet();
    if (!dataSet)
        return 0;
    if (dataSet->State() == dsSetKey)
        return 1;
    // With 8 buffered records, a window of 10 starting at 5 shows min(10, 3) = 3.
    return std::min(FBufferCount, std::max(0, dataSet->RecordBufferCount() - FFirstRecord));
}

void TDataLink::UpdateState()
{
    SetActive(FDataSource && FDataSource->State() != dsInactive);
    SetEditing(FDataSource && (FDataSource->State() == dsEdit
                               || FDataSource->State() == dsInsert
                               || FDataSource->State() == dsSetKey));
}

void TDataLink::SetActive(bool value)
{
    if (value == FActive)
        return;
    FActive = value;
    if (value)
        UpdateRange();
    else
        FFirstRecord = 0;
    // Called last, so the handler finds the window already placed or reset.
    ActiveChanged();
}

void TDataLink::SetEditing(bool value)
{
    if (value == FEditing)
        return;
    FEditing = value;
    EditingChanged();
}

// Keeps the dataset's active record inside the link's window.
void TDataLink::UpdateRange()
{
    TDataSet *dataSet = DataSet();
    if (!dataSet)
        return;
    const int active = dataSet->ActiveRecord();
    int first = std::max(0, FFirstRecord);
    // The window moves no further than needed. With 5 records starting at 0, active record 7 moves
    // the start to 3, showing 3 to 7; active record 2 then moves it to 2.
    if (active > first + FBufferCount - 1)
        first = active - FBufferCount + 1;
    if (active < first)
        first = active;
    FFirstRecord = std::max(0, first);
}

void TDataLink::DataEvent(TDataEvent event, std::intptr_t info)
{
    if (event == deUpdateState) {
        UpdateState();
        return;
    }
    if (!FActive)
        return;
    switch (event) {
    case deFieldChange:
    case deRecordChange:
        // Changes that UpdateData itself causes during UpdateRecord are not reported back to the
        // link.
        if (!FUpdating)
            RecordChanged(reinterpret_cast<TField *>(info));
        break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
        const int before = FFirstRecord;
        // A scroll shifts the start against info, and the link is told the movement that remains.
        // From start 4 with info 1 the start becomes 3: if UpdateRange leaves it, the link gets 3
        // - 4 + 1 = 0, and if it returns to 4, the link gets 1. After a dataset change the start
        // is lowered so that the window stays filled where possible: 6 buffers and a window of 4
        // allow at most 2.
        if (event == deDataSetScroll)
            FFirstRecord = std::max(0, FFirstRecord - int(info));
        else if (event == deDataSetChange)
            FFirstRecord = std::min(FFirstRecord, std::max(0, DataSet()->RecordBufferCount() - FBufferCount));
        UpdateRange();
        if (event == deDataSetScroll)
            DataSetScrolled(FFirstRecord - before + int(info));
        else if (event == deDataSetChange)
            DataSetChanged();
        else
            LayoutChanged();
        break;
    }
    case deUpdateRecord:
        UpdateRecord();
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    case deFocusControl:
        FocusControl(reinterpret_cast<TField *>(info));
        break;
    default:
        break;
    }
}

// The answer is the link's own editing flag, so it is also true when the dataset was being edited
// already, and false when AutoEdit is off for a browsed one.
bool TDataLink::Edit()
{
    TDataSet *dataSet = DataSet();
    if (FDataSource && FDataSource->AutoEdit && FDataSource->State() == dsBrowse && dataSet)
        dataSet->Edit();
    return FEditing;
}

void TDataLink::UpdateRecord()
{
    FUpdating = true;
    // Clears the flag even if UpdateData throws; left set, it would silence RecordChanged for
    // good.
    TScopeExit done([&] { FUpdating = false; });
    UpdateData();
}

} // namespace tolvane
