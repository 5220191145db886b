#pragma once
#include "platform/UObject.h"
#include "platform/dataset/UDataSetTypes.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace tolvane {

class TDataSet;
class TDataLink;
class TField;

// Connects a dataset with the data links that show it, and passes its data events on.
class TDataSource : public TObject
{
public:
    explicit TDataSource(TDataSet *dataSet = nullptr);
    ~TDataSource() override;
    TDataSet *DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet *dataSet);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    // Whether a data link that asks to edit puts a browsed dataset in edit mode.
    bool AutoEdit = true;
    TDataSetState State() const { return FState; }
    bool IsLinkedTo(TDataSet *dataSet) const;
    std::function<void(TDataSource &)> OnStateChange;
    std::function<void(TDataSource &, TField *)> OnDataChange;

private:
    friend class TDataSet;
    friend class TDataLink;
    void AddDataLink(TDataLink *link);
    void RemoveDataLink(TDataLink *link);
    void DataEvent(TDataEvent event, std::intptr_t info);
    void NotifyLinks(TDataEvent event, std::intptr_t info);

    TDataSet *FDataSet = nullptr;
    bool FEnabled = true;
    TDataSetState FState = dsInactive;
    std::vector<TDataLink *> FDataLinks;
};

// Something that shows a dataset through a data source: a window of BufferCount records and
// notifications when the dataset changes.
class TDataLink : public TObject
{
public:
    TDataLink();
    ~TDataLink() override;
    TDataSource *DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const;
    bool Active() const { return FActive; }
    bool Editing() const { return FEditing; }
    int BufferCount() const { return FBufferCount; }
    void SetBufferCount(int value);
    // The link's window over the dataset's buffers: the active record within it, and the
    // number of records it shows.
    int ActiveRecord() const;
    void SetActiveRecord(int value);
    int RecordCount() const;
    int FirstRecord() const { return FFirstRecord; }
    bool Edit();
    void UpdateRecord();
    virtual TDataSet *GetDetailDataSet() { return nullptr; }

protected:
    virtual void ActiveChanged() {}
    virtual void CheckBrowseMode() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int) { DataSetChanged(); }
    virtual void EditingChanged() {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField *) {}
    virtual void UpdateData() {}
    virtual void FocusControl(TField *) {}

private:
    friend class TDataSource;
    friend class TDataSet;
    void DataEvent(TDataEvent event, std::intptr_t info);
    void UpdateState();
    void SetActive(bool value);
    void SetEditing(bool value);
    void UpdateRange();

    TDataSource *FDataSource = nullptr;
    int FBufferCount = 1;
    int FFirstRecord = 0;
    bool FActive = false;
    bool FEditing = false;
    bool FUpdating = false;
};

// The link of a detail dataset to its master's data source.
class TDetailDataLink : public TDataLink
{
public:
    TDataSet *GetDetailDataSet() override { return nullptr; }
};

} // namespace tolvane
