#pragma once
#include "data/memory/UData.h"
#include "data/memory/UDlTimer.h"
#include "data/memory/UFieldTypeMap.h"
#include "platform/UStream.h"
#include "platform/dataset/UDataSet.h"

#include <functional>
#include <memory>
#include <vector>

namespace tolvane {

class TMemDataSet;
class TMemData;
class TDataSetService;
class TObjectType;

// The hook object through which a memory dataset's record store reaches the code that writes
// changes to their source. The base writes nothing and answers true.
class TDataSetUpdater : public TObject
{
public:
    explicit TDataSetUpdater(TDataSetService *service);
    ~TDataSetUpdater() override;
    TDataSetService *Service() const { return FService; }
    TMemDataSet *DataSet() const { return FDataSet; }

    virtual bool PerformAppend() { return true; }
    virtual bool PerformDelete() { return true; }
    virtual bool PerformUpdate() { return true; }
    virtual bool CacheChanged() { return true; }
    virtual bool CacheApplied() { return true; }
    virtual bool CacheCanceled() { return true; }
    virtual bool IsBatchUpdate() { return false; }
    virtual bool CanFlushBatch() { return false; }
    virtual void FlushBatch() {}

private:
    TDataSetService *FService;
    TMemDataSet *FDataSet;
};

// The link of a detail memory dataset to its master's data source.
class TDADetailDataLink : public TDetailDataLink
{
public:
    explicit TDADetailDataLink(TMemDataSet *dataSet) : FDataSet(dataSet) {}
    TDataSet *GetDetailDataSet() override;

protected:
    void ActiveChanged() override;
    void CheckBrowseMode() override;
    void RecordChanged(TField *field) override;

private:
    TMemDataSet *FDataSet;
};

// One pair of master and detail field of a local master/detail link.
struct TLocalMDLink
{
    int FieldNo = 0;
    bool IsNull = true;
    quint16 DataType = 0;
    void *Buffer = nullptr; // the master's value in the record store's form
    bool OwnsBuffer = false;
    Variant Value;
    bool Assigned = false;
};
using TLocalMDLinks = std::vector<TLocalMDLink>;

struct TCalcFieldDescMapping
{
    TField *Field;
    TFieldDesc *FieldDesc;
};

// A dataset over a record store (a TMemData by default): record buffers, navigation,
// bookmarks, editing, field definitions and values, locate and lookup, filters, sorting,
// local master/detail and cached updates.
class TMemDataSet : public TDataSet
{
public:
    explicit TMemDataSet(QString name = {});
    ~TMemDataSet() override;

    using TUpdateRecordEvent = std::function<void(TDataSet &, TUpdateKind, int &action)>;
    using TUpdateErrorEvent =
        std::function<void(TDataSet &, const EDatabaseError &, TUpdateKind, int &action)>;
    TUpdateRecordEvent OnUpdateRecord;
    TUpdateErrorEvent OnUpdateError;

    TData *RecordSet() const { return FIRecordSet.get(); }
    // The records held here, whatever count of the server's the dataset answers.
    int HeldRecordCount() const { return TMemDataSet::CountRecords(); }
    // The record store's descriptors, for tests and descendants.
    TDataSetService *DataSetService() const { return FDataSetService.get(); }
    // A service class makes the service of a dataset.
    using TDataSetServiceClass = std::unique_ptr<TDataSetService> (*)(TMemDataSet *);
    // The class of this dataset's service; TDataSetService here.
    virtual TDataSetServiceClass GetDataSetServiceClass() const;
    // Makes the service when there is none, or anew when GetDataSetServiceClass has changed
    // since it was made (a provider of another connection).
    void CheckDataSetService();

    // Settings.
    bool CachedUpdates() const { return FCachedUpdates; }
    void SetCachedUpdates(bool value) { ChangeCachedUpdates(value); }
    bool LocalUpdate() const { return FLocalUpdate; }
    void SetLocalUpdate(bool value) { ChangeLocalUpdate(value); }
    const QString &IndexFieldNames() const { return FIndexFieldNames; }
    void SetIndexFieldNames(const QString &value) { ChangeIndexFieldNames(value); }
    int UpdateStatusFilter() const { return FUpdateStatusFilter; }
    TDataSource *MasterSource() const;
    void SetMasterSource(TDataSource *source) { ChangeMasterSource(source); }
    const QString &MasterFields() const { return FMasterFields; }
    void SetMasterFields(const QString &value);
    const QString &DetailFields() const { return FDetailFields; }
    void SetDetailFields(const QString &value);
    int DetailDelay() const { return FDetailDelay; }
    void SetDetailDelay(int milliseconds);
    TDlTimer *DetailDelayTimer() const { return FDetailDelayTimer.get(); }
    bool RequiredFields = true;
    bool NumberRange = false;
    bool BufferReferences = false;
    bool CalcFieldsInRecordSet = true;
    bool CacheCalcFields = false;

    // Copies the settings another memory dataset takes over.
    void CopySettingsTo(TDataSet &destination) const;

    // Preparation.
    void Prepare();
    void UnPrepare();
    bool Prepared() const;

    // Records.
    bool IsSequenced() const override { return true; }
    void Resync(int mode) override;
    bool BookmarkValid(const TBookmark &bookmark) const override;
    int CompareBookmarks(const TBookmark &a, const TBookmark &b) const override;
    void Post() override;
    void Cancel() override;

    // Field values.
    bool GetFieldData(TField *field, void *buffer) override;
    bool GetFieldData(TField *field, void *buffer, bool nativeFormat) override;
    bool GetFieldData(int fieldNo, void *buffer) override;
    void SetFieldData(TField *field, const void *buffer) override;
    void SetFieldDataNative(TField *field, const void *buffer, bool nativeFormat) override;
    void DataConvert(TField *field, const void *source, void *destination,
                     bool toNative) override;
    QByteArray GetBlobData(TField *field) override;
    void SetBlobData(TField *field, const QByteArray &data) override;
    bool GetBlobIsNull(TField *field) override;
    // A stream over the current record's value of a BLOB, memo or wide-memo field.
    virtual std::unique_ptr<TStream> CreateBlobStream(TField *field, TBlobStreamMode mode);
    TFieldClass FieldClassOfType(TFieldType type) const override;
    TFieldClass FieldClassOfDef(const TFieldDef &def) const override;
    TFieldDesc *GetFieldDesc(const TField *field) const;
    TFieldDesc *GetFieldDescByNo(int fieldNo) const;
    TBlob *GetBlobByDesc(const TFieldDesc *desc);
    TBlob *GetBlobByField(const TField *field);
    TBlob *GetBlobByFieldName(const QString &name);
    // The buffer values are read from in the current state, or null.
    bool GetActiveRecBuf(char *&buffer);
    char *GetNewRecBuf();
    char *GetOldRecBuf();

    // Searching.
    bool Locate(const QString &keyFields, const Variant &keyValues,
                TLocateOptions options) override;
    bool LocateEx(const std::vector<TField *> &fields, const Variant &keyValues,
                  TLocateOptions options);
    Variant Lookup(const QString &keyFields, const Variant &keyValues,
                   const QString &resultFields) override;

    // Cached updates.
    bool UpdatesPending() const;
    int UpdateStatus() const;
    int GetUpdateResult();
    bool IsInCacheProcessing() const;
    void ApplyUpdates() { ApplyUpdatesKinds(7); }
    virtual void ApplyUpdatesKinds(int kinds);
    void CommitUpdates();
    void CancelUpdates();
    void RevertRecord();
    // Sends the current record to the updater at once.
    virtual void PerformPost();

    // Master/detail.
    bool IsMasterActive() const;
    bool IsMasterDetailSet() const;
    virtual bool UseLocalMasterDetail() const { return IsMasterDetailSet(); }
    TDataSource *GetMasterDataSource() const override { return MasterSource(); }
    // Called by the detail link when the master moved or changed a field (null: any).
    void MasterChanged(TField *field);
    virtual void RefreshDetail();
    const TLocalMDLinks &LocalMDLinks() const { return FLocalMDLinks; }
    virtual void GetDetailLinkFields(std::vector<TField *> &masterFields,
                                     std::vector<TField *> &detailFields);

    // Converts a key value into the record store's form: an owned buffer (null for a null key)
    // and the key's data type code. Raises EConvertError "Cannot convert type".
    virtual void ConvertLocateValue(const Variant &value, void *&buffer, bool convertStrings,
                                    quint16 dataType, quint16 &keyType);
    static void FreeLocateValue(void *buffer);

    // Installs the master/detail record filter in the record store when the link is local,
    // else removes it; without a record store nothing.
    void SetMasterDetailFilter();

    // The field type map this dataset uses.
    virtual const TFieldTypeMap &GetFieldTypeMapClass() const { return TFieldTypeMap::Instance(); }
    // Whether the elements of an array column are named by their path ("ADDR.LINES[2]")
    // rather than by their index alone; no provider of this program names them so.
    virtual bool UseArrayElementPaths() const { return false; }
    // The name of element index of an array definition of that type: the index alone, or with
    // element paths the definition's path from its nearest array parent ("ADDR.LINES[2]").
    virtual QString GetArrayElementName(const TFieldDef &def, int index,
                                        const TObjectType &objectType) const;

protected:
    // Introduced operations.
    virtual void CreateRecordSet();
    virtual void SetRecordSet(std::unique_ptr<TData> recordSet);
    virtual void ChangeIndexFieldNames(const QString &value);
    virtual void ChangeCachedUpdates(bool value);
    virtual void ChangeLocalUpdate(bool value);
    virtual void ChangeMasterSource(TDataSource *source);
    // A service of the class GetDataSetServiceClass answers.
    virtual std::unique_ptr<TDataSetService> CreateDataSetService();
    virtual void RefreshRecordSet();
    virtual bool FieldDefsNeedUpdate() const;
    virtual TFieldDef *CreateFieldDef(TFieldDesc *desc);
    // The child definitions of an object or array definition from the descriptors that follow
    // its own, the first at position fieldNo; answers the position after the last one used.
    int CreateChildFieldDefs(const TObjectType &objectType, TFieldDef &parent, int fieldNo);
    virtual bool CreateFieldDefs();
    virtual int GetFieldDefSize(TFieldType type, int length) const;
    virtual TFieldType GetFieldType(quint16 dataType) const;
    virtual TFieldType GetFieldTypeInfo(const TFieldDesc *desc, int &size, int &scale,
                                        int &length) const;
    virtual bool ConvertFieldData(TField *field, const void *source, bool reading,
                                  void *destination);
    virtual TFieldClass GetFieldClassForType(TFieldType type, quint16 dataType) const;
    virtual void SetDefaultExpressionValues();
    virtual void ActivateFilters();
    virtual void DeactivateFilters();
    virtual bool LocateRecord(const std::vector<TFieldDesc *> &keyFields,
                              const Variant &keyValues, bool keepPosition, int options);
    virtual bool BuildLocalMDLinks(TField *changedField);
    virtual bool RefreshLocalMDLinks(TField *changedField) { return BuildLocalMDLinks(changedField); }
    virtual void MDPropertiesChanged();
    // The next name of a ';' list, from position on; position moves past it.
    virtual QString ExtractFieldName(const QString &fields, int &position) const;

    // Platform operations.
    char *AllocRecordBuffer() override;
    void FreeRecordBuffer(char *&buffer) override;
    TGetResult GetRecord(char *buffer, TGetMode mode, bool doCheck) override;
    void InitRecordBuffer(char *buffer) override;
    void InitNewRecord(char *buffer) override;
    int GetRecordBufferSize() const override;
    void GetBookmarkData(const char *buffer, TBookmark &data) const override;
    void SetBookmarkData(char *buffer, const TBookmark &data) override;
    TBookmarkFlag GetBookmarkFlag(const char *buffer) const override;
    void SetBookmarkFlag(char *buffer, TBookmarkFlag value) override;
    void InternalFirst() override;
    void InternalLast() override;
    void InternalGotoBookmark(const TBookmark &bookmark) override;
    void InternalSetToRecord(char *buffer) override;
    void InternalAddRecord(char *buffer, bool append) override;
    void InternalDelete() override;
    void InternalPost() override;
    void InternalCancel() override;
    void InternalEdit() override;
    void InternalInsert() override;
    void InternalRefresh() override;
    void InternalOpen() override;
    void InternalClose() override;
    void InternalInitFieldDefs() override;
    bool IsCursorOpen() const override;
    void OpenCursor(bool infoQuery) override;
    void CloseCursor() override;
    int GetRecordNumber() const override;
    void GoToRecordNumber(int value) override;
    int CountRecords() const override;
    bool FindRecord(bool restart, bool goForward) override;
    void ClearCalcFields(char *buffer) override;
    void DoOnNewRecord() override;
    void DoAfterOpen() override;
    void CheckFieldCompatibility(TField *field, const TFieldDef &def) override;
    void ChangeFiltered(bool value) override;
    void ChangeFilterText(const QString &text) override;
    void ChangeFilterOptions(int options) override;
    void ChangeOnFilterRecord(TFilterRecordEvent event) override;
    void ChangeBlockReadSize(int value) override;
    Variant ReadStateFieldValue(TDataSetState state, TField *field) override;

    // Buffer areas.
    int RecInfoOffset() const { return FRecInfoOffset; }
    struct TRecInfo
    {
        qint32 RecordNumber;
        quint8 UpdateStatus;
        quint8 BookmarkFlag;
        quint8 RefComplexFields;
        quint8 Spare;
    };
    TRecInfo &RecInfo(char *buffer) const;
    const TRecInfo &RecInfo(const char *buffer) const;
    void TakeReference(char *buffer);
    void ReleaseReference(char *buffer);
    void ReleaseAllBuffers();
    void RebuildConstraints();
    void FreeDataSetService();
    // Gives every object field the name of its column's type, through nested object fields.
    void SetObjectTypeNames(const TFields &fields) const;

    std::unique_ptr<TData> FIRecordSet;
    std::unique_ptr<TDataSetService> FDataSetService;
    TDataSetServiceClass FDataSetServiceClass = nullptr; // the class the service was made for
    bool FInserting = false;
    bool FEditing = false;
    bool FLocating = false;
    bool FResyncRequested = false;
    bool FSettingDefaults = false;
    bool FInResync = false;

    // Frees the links from the given one on, with their value buffers.
    void FreeLocalMDLinks(size_t first = 0);

private:
    // Precision and size of a definition by its type, or the children of an object or array
    // definition numbered from fieldNo; answers the next free number.
    int SetPrecision(TFieldDef &def, const TFieldDesc *desc, int length, int scale, int fieldNo);
    friend class TDADetailDataLink;
    friend class TDataSetService; // checks fields against their definitions
    void SetDataSetService(std::unique_ptr<TDataSetService> service);
    TMemData *MemData() const;
    void InstallHooks();
    void CheckFilterBrowseMode();
    // The one setter behind Filter and FilterOptions.
    void ChangeFilterData(const QString &text, int options);
    bool MasterDetailFilter(void *record);
    bool RecordFilter(void *record);
    void DescribeCalcFields();
    void ComputeCalcFields(void *record);
    void SetDetailValues();
    void ApplyRecord(int kind, int &action, bool last);
    void CallUpdater(bool (TDataSetUpdater::*perform)());
    void CheckCachedUpdates() const;
    quint8 StatusFilterOf(int updateStatusFilter) const;
    char *AllocApplyBuffers();
    void FreeApplyBuffers();
    TFieldDesc *CalcFieldDesc(const TField *field) const;
    int CompareLocateKeys(const std::vector<TFieldDesc *> &keys,
                          const std::vector<void *> &values,
                          const std::vector<quint16> &types, int indexed, int flags,
                          const std::vector<int> &columnFlags);

    bool FCachedUpdates = false;
    bool FLocalUpdate = false;
    QString FIndexFieldNames;
    int FUpdateStatusFilter = 11;
    QString FMasterFields;
    QString FDetailFields;
    int FDetailDelay = 0;
    std::unique_ptr<TDADetailDataLink> FDataLink;
    std::unique_ptr<TDlTimer> FDetailDelayTimer;
    TLocalMDLinks FLocalMDLinks;
    std::vector<TCalcFieldDescMapping> FCalcFieldsMapping;
    int FRecordDataSize = 0;
    int FRecInfoOffset = 0;
    int FBookmarkOffset = 0;
    int FRecBufSize = 0;
    char *FOldValueBuffer = nullptr;
    char *FRangeStartBuffer = nullptr;
    char *FRangeEndBuffer = nullptr;
    char *FFilterBuffer = nullptr;
    char *FNewCacheRecBuf = nullptr;
    char *FOldCacheRecBuf = nullptr;
    bool FDestroying = false;
};

} // namespace tolvane
