#pragma once
#include "platform/UObject.h"
#include "platform/UVariant.h"
#include "platform/dataset/UDataSetTypes.h"
#include "platform/dataset/UDatabaseError.h"
#include "platform/dataset/UFieldDefs.h"
#include "platform/dataset/UFields.h"
#include "platform/dataset/UDataSource.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

namespace tolvane {

class TDataSource;
class TDataLink;

// A record check of a dataset: an expression every posted record must satisfy, with the
// message raised when it does not.
struct TCheckConstraint
{
    QString CustomConstraint;
    QString ErrorMessage;
    QString ImportedConstraint;
    bool FromDictionary = false;
};
using TCheckConstraints = std::vector<TCheckConstraint>;

// A set of records seen one at a time through its fields: the state machine (browse, edit,
// insert and the internal states), a window of record buffers around the active record,
// bookmarks, navigation, editing with events, and data events to the linked data sources.
//
// A subclass supplies the records through the buffer protocol: it allocates buffers, fills one
// with the current, next or prior record (GetRecord), tells bookmarks and flags, positions its
// cursor (InternalFirst, InternalLast, InternalGotoBookmark, InternalSetToRecord) and stores
// records (InternalPost, InternalDelete, InternalAddRecord). Field values live in the buffers;
// the subclass reads and writes them with GetFieldData and SetFieldData.
class TDataSet : public TObject
{
public:
    explicit TDataSet(QString name = {});
    ~TDataSet() override;
    TDataSet(const TDataSet &) = delete;
    TDataSet &operator=(const TDataSet &) = delete;

    QString Name;

    // Events.
    using TDataSetNotifyEvent = std::function<void(TDataSet &)>;
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeInsert,
        AfterInsert, BeforeEdit, AfterEdit, BeforePost, AfterPost, BeforeCancel, AfterCancel,
        BeforeDelete, AfterDelete, BeforeScroll, AfterScroll, BeforeRefresh, AfterRefresh,
        OnNewRecord, OnCalcFields;
    using TFilterRecordEvent = std::function<void(TDataSet &, bool &accept)>;

    bool AutoCalcFields = true;
    bool ObjectView = false;
    bool SparseArrays = false;

    // Opening and state ------------------------------------------------------------------------
    bool Active() const { return FState != dsInactive && FState != dsOpening; }
    // Open and Close come here too: a subclass may hold an activation back (a component still
    // being read opens once it is complete).
    virtual void SetActive(bool value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return FState; }
    bool Bof() const { return FBOF; }
    bool Eof() const { return FEOF; }
    bool Modified() const { return FModified; }
    bool IsEmpty() const;
    virtual bool GetCanModify() const { return !ReadOnly; }
    bool ReadOnly = false;
    bool DefaultFields() const { return FDefaultFields; }
    void CheckActive() const;
    void CheckInactive() const;
    void CheckBrowseMode();
    // Raises "Dataset not in edit or insert mode" unless the state writes values.
    void UpdateRecord();

    // Fields -------------------------------------------------------------------------------------
    TFields &Fields() { return FFields; }
    const TFields &Fields() const { return FFields; }
    TFieldDefs &FieldDefs() { return FFieldDefs; }
    const TFieldDefs &FieldDefs() const { return FFieldDefs; }
    // Describes the columns of a closed dataset without opening it.
    void UpdateFieldDefs() { OpenCursor(true); }
    TCheckConstraints &Constraints() { return FConstraints; }
    // By name in the dataset's list, else by full name ("Parent.Child") at any depth;
    // case-insensitive.
    TField *FindField(const QString &name) const;
    // Raises "Field '%s' not found" naming the dataset.
    TField *FieldByName(const QString &name) const;
    // Every field at any depth, parents before their children.
    std::vector<TField *> FieldList() const;
    // Creates a persistent field of a class and gives it to this dataset.
    template<class T>
    T *AddField(const QString &name, int size = 0, TFieldKind kind = fkData)
    {
        auto field = std::make_unique<T>();
        T *result = field.get();
        result->FieldName = name;
        result->FieldKind = kind;
        if (size)
            result->SetSize(size);
        FFields.Add(std::move(field));
        return result;
    }
    // The fields named in a list separated by ";"; raises for an unknown name.
    std::vector<TField *> GetFieldList(const QString &fieldNames) const;
    // Values of the named fields: one value, or a Variant array for several names.
    Variant GetFieldValues(const QString &fieldNames) const;
    void SetFieldValues(const QString &fieldNames, const Variant &values);
    int CalcFieldsSize() const { return FCalcFieldsSize; }

    // Navigation ---------------------------------------------------------------------------------
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance);
    int RecNo() const { return GetRecordNumber(); }
    void SetRecNo(int value) { GoToRecordNumber(value); }
    int RecordCount() const { return CountRecords(); }
    virtual bool IsSequenced() const { return false; }
    virtual void Resync(int mode);
    // Moves the subclass's cursor to the active record, and forgets where it stands.
    void UpdateCursorPos();
    void CursorPosChanged() { FCurrentRecord = -1; }

    // Bookmarks ----------------------------------------------------------------------------------
    TBookmark GetBookmark() const;
    void GotoBookmark(const TBookmark &bookmark);
    virtual bool BookmarkValid(const TBookmark &bookmark) const;
    virtual int CompareBookmarks(const TBookmark &a, const TBookmark &b) const;

    // Editing ------------------------------------------------------------------------------------
    void Append();
    void Insert();
    void Edit();
    virtual void Post();
    virtual void Cancel();
    void Delete();
    // Reads the records again and shows the active record's neighbourhood anew.
    void Refresh();
    // Appends or inserts a record with the given values (one per field in order).
    void AppendRecord(const std::vector<Variant> &values);
    void InsertRecord(const std::vector<Variant> &values);
    void ClearFields();

    // Searching ----------------------------------------------------------------------------------
    virtual bool Locate(const QString &keyFields, const Variant &keyValues, TLocateOptions options);
    virtual Variant Lookup(const QString &keyFields, const Variant &keyValues,
                           const QString &resultFields);
    bool FindFirst() { return FindRecord(true, true); }
    bool FindLast() { return FindRecord(true, false); }
    bool FindNext() { return FindRecord(false, true); }
    bool FindPrior() { return FindRecord(false, false); }

    // Filtering ----------------------------------------------------------------------------------
    const QString &Filter() const { return FFilterText; }
    void SetFilter(const QString &text) { ChangeFilterText(text); }
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool value) { ChangeFiltered(value); }
    int FilterOptions() const { return FFilterOptions; }
    void SetFilterOptions(int value) { ChangeFilterOptions(value); }
    const TFilterRecordEvent &OnFilterRecord() const { return FOnFilterRecord; }
    void SetOnFilterRecord(TFilterRecordEvent event) { ChangeOnFilterRecord(std::move(event)); }

    // Blocks of reading: no data events while BlockReadSize > 0.
    int BlockReadSize() const { return FBlockReadSize; }
    void SetBlockReadSize(int value) { ChangeBlockReadSize(value); }

    // Data links ---------------------------------------------------------------------------------
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }
    // Whether a data source leads back to this dataset through master links.
    bool IsLinkedTo(TDataSource *dataSource) const;
    // The program's handler of errors that an event of a dataset raised where nobody can catch
    // them (a record filter event): called inside the catch block. Without one, the error goes
    // to the cleanup log. Set on the main thread at start-up.
    static std::function<void()> ApplicationHandleException;

    // The data source this dataset follows as a detail, or null.
    virtual TDataSource *GetMasterDataSource() const { return nullptr; }

    // For the framework's own classes: the active buffer index and the buffer count.
    int ActiveRecord() const { return FActiveRecord; }
    void SetActiveRecord(int value) { FActiveRecord = value; }
    int BufferCount() const { return FBufferCount; }
    int RecordBufferCount() const { return FRecordCount; }
    // Recounts the buffers the data links ask for.
    void UpdateBufferCount();
    void DataEvent(TDataEvent event, std::intptr_t info);
    // The value a field has in a state (old value, new value).
    Variant GetStateFieldValue(TDataSetState state, TField *field);
    void SetStateFieldValue(TDataSetState state, TField *field, const Variant &value);

    // Field values, for the fields: the subclass reads and writes its buffers.
    virtual bool GetFieldData(TField *field, void *buffer) = 0;
    virtual bool GetFieldData(TField *field, void *buffer, bool nativeFormat);
    virtual bool GetFieldData(int fieldNo, void *buffer);
    virtual void SetFieldData(TField *field, const void *buffer) = 0;
    virtual void SetFieldDataNative(TField *field, const void *buffer, bool nativeFormat);
    // Converts a raw value between the native and the plain form (dates: TDateTime; nothing
    // else differs in this framework).
    virtual void DataConvert(TField *field, const void *source, void *destination,
                             bool toNative);
    // Large values of BLOB fields, whole.
    virtual QByteArray GetBlobData(TField *field);
    virtual void SetBlobData(TField *field, const QByteArray &data);
    virtual bool GetBlobIsNull(TField *field);
    // The field class for a field type and for a definition.
    virtual TFieldClass FieldClassOfType(TFieldType type) const;
    virtual TFieldClass FieldClassOfDef(const TFieldDef &def) const;
    // The default field class of a field type; null for the types without one.
    static TFieldClass DefaultFieldClass(TFieldType type);

protected:
    // Opening the cursor sets it again from whether there are fields.
    void SetDefaultFields(bool value) { FDefaultFields = value; }
    // The buffer protocol.
    virtual char *AllocRecordBuffer() = 0;
    virtual void FreeRecordBuffer(char *&buffer) = 0;
    virtual TGetResult GetRecord(char *buffer, TGetMode mode, bool doCheck) = 0;
    virtual void InitRecordBuffer(char *buffer) = 0;
    virtual void InitNewRecord(char *buffer);
    virtual int GetRecordBufferSize() const = 0;
    virtual void GetBookmarkData(const char *buffer, TBookmark &data) const = 0;
    virtual void SetBookmarkData(char *buffer, const TBookmark &data) = 0;
    virtual TBookmarkFlag GetBookmarkFlag(const char *buffer) const = 0;
    virtual void SetBookmarkFlag(char *buffer, TBookmarkFlag value) = 0;
    virtual void InternalFirst() = 0;
    virtual void InternalLast() = 0;
    virtual void InternalGotoBookmark(const TBookmark &bookmark) = 0;
    virtual void InternalSetToRecord(char *buffer) = 0;
    virtual void InternalAddRecord(char *buffer, bool append) = 0;
    virtual void InternalDelete() = 0;
    virtual void InternalPost();
    virtual void InternalCancel() {}
    virtual void InternalEdit() {}
    virtual void InternalInsert() {}
    virtual void InternalRefresh() {}
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual void InternalInitFieldDefs() = 0;
    virtual bool IsCursorOpen() const = 0;
    virtual void InternalHandleException();
    virtual void OpenCursor(bool infoQuery);
    virtual void CloseCursor();
    virtual int GetRecordNumber() const { return -1; }
    virtual void GoToRecordNumber(int) {}
    virtual int CountRecords() const { return -1; }
    virtual bool FindRecord(bool restart, bool goForward);
    virtual void ClearCalcFields(char *) {}
    virtual void CalculateFields(char *buffer);
    virtual void DoOnNewRecord();
    virtual void DoAfterOpen();
    virtual void HandleDataEvent(TDataEvent event, std::intptr_t info);
    // The field definitions were added to, cleared or changed (once per update bracket).
    virtual void FieldDefsChanged() {}
    virtual void CheckFieldCompatibility(TField *field, const TFieldDef &def);
    virtual void ChangeFiltered(bool value) { FFiltered = value; }
    virtual void ChangeFilterText(const QString &text) { FFilterText = text; }
    virtual void ChangeFilterOptions(int options) { FFilterOptions = options; }
    virtual void ChangeOnFilterRecord(TFilterRecordEvent event)
    {
        FOnFilterRecord = std::move(event);
    }
    virtual void ChangeBlockReadSize(int value);
    virtual Variant ReadStateFieldValue(TDataSetState state, TField *field);

    // For subclasses.
    void SetState(TDataSetState value);
    TDataSetState SetTempState(TDataSetState value);
    void RestoreState(TDataSetState value);
    void SetModified(bool value) { FModified = value; }
    void CreateFields();
    void CreateFieldsOf(const TFieldDefs &defs, TObjectField *parent,
                        const std::map<const TFieldDef *, QString> &fullNames);
    // Sets a field's size while the dataset opens (a persistent field follows its column).
    static void SetFieldSizeOnOpen(TField *field, int size) { field->FSize = size; }
    void DestroyFields();
    void BindFields(bool binding);
    void InitFieldDefsFromFields();
    // Calculated fields of a buffer (OnCalcFields in the calculated-fields state).
    void GetCalcFields(char *buffer);
    void InitRecord(char *buffer);
    void ClearBuffers();
    void ActivateBuffers();
    bool GetNextRecord();
    bool GetPriorRecord();
    int GetNextRecords();
    int GetPriorRecords();
    void SetCurrentRecord(int index);
    void SetBufListSize(int count);
    char *ActiveBuffer() const;
    char *TempBuffer() const;
    char *CalcBuffer() const { return FCalcBuffer; }
    void SetCalcBuffer(char *buffer) { FCalcBuffer = buffer; }
    char *Buffer(int index) const { return FBuffers[size_t(index)]; }
    int BufferListSize() const { return int(FBuffers.size()); }
    void DoBeforeScroll();
    virtual void DoAfterScroll();
    void DoBeforeRefresh() { Notify(BeforeRefresh); }
    void DoAfterRefresh() { Notify(AfterRefresh); }
    void Notify(const TDataSetNotifyEvent &event) { if (event) event(*this); }
    void SetFound(bool value) { FFound = value; }
    bool InternalCalcFields() const { return FInternalCalcFields; }
    int CalcFieldCount() const { return FCalcFieldCount; }
    QString FFilterText;
    bool FFiltered = false;
    int FFilterOptions = 0;
    TFilterRecordEvent FOnFilterRecord;
    bool FBOF = true;
    bool FEOF = true;
    int FRecordCount = 0;
    int FActiveRecord = 0;
    int FCurrentRecord = -1;
    int FBufferCount = 0;
    bool FFound = false;

private:
    friend class TDataSource;
    void BeginInsertAppend();
    void EndInsertAppend();
    void AddDataSource(TDataSource *source);
    void RemoveDataSource(TDataSource *source);
    void NotifyDataSources(TDataEvent event, std::intptr_t info);
    void FreeFieldBuffers() {}

    TDataSetState FState = dsInactive;
    bool FModified = false;
    bool FDefaultFields = false;
    bool FInternalCalcFields = false;
    int FCalcFieldsSize = 0;
    int FCalcFieldCount = 0;
    TFields FFields;
    TFieldDefs FFieldDefs;
    TCheckConstraints FConstraints;
    std::vector<char *> FBuffers;
    char *FCalcBuffer = nullptr;
    std::vector<TDataSource *> FDataSources;
    int FDisableCount = 0;
    TDataSetState FDisableState = dsInactive;
    bool FPendingChange = false;
    int FBlockReadSize = 0;
};

} // namespace tolvane
