#pragma once
#include "data/memory/UBlob.h"
#include "data/memory/UBlockManager.h"
#include "data/memory/UFieldDesc.h"
#include "platform/UVariant.h"
#include "platform/dataset/UDataSetTypes.h"

#include <QString>
#include <functional>
#include <memory>

namespace tolvane {

class TFilter;
class TConstraint;
class TFieldConstraint;
class TExpressionNode;
class TBoolParser;

// A bookmark: the refresh iteration, the item and the record number of a record.
struct TRecBookmark
{
    qint32 RefreshIteration = -1;
    TItemHeader *Item = nullptr;
    qint32 Order = -1;
};
constexpr int BookmarkSize = int(sizeof(TRecBookmark));

// Compare options.
constexpr int coCaseInsensitive = 1;
constexpr int coPartialKey = 2;
constexpr int coPartialCompare = 4;
constexpr int coOrdinalCompare = 8;
constexpr int coNullsLast = 16;

// Native forms of dates in the dataset's buffers.
constexpr int dkDateTime = 0;
constexpr int dkCopy = 1;
constexpr int dkTime = 2;
constexpr int dkDate = 3;

// Item update status and apply results.
// Item update statuses are the dataset framework's TUpdateStatus.
constexpr quint8 urFail = 0, urAbort = 1, urSkip = 2, urRetry = 3, urApplied = 4, urNone = 5,
                 urSuspended = 6;
// Update kinds of an apply run (bit set) and of the hook: the framework's TUpdateKind.
constexpr int ukUpdate = ukModify;

enum TSortType { stCaseSensitive, stCaseInsensitive, stBinary };
// Where large values are kept compressed.
enum TCompressBlobMode { cbNone, cbClient, cbServer, cbClientServer };

// One column of IndexFieldNames.
struct TSortColumn
{
    TFieldDesc *Field = nullptr;
    bool Descending = false;
    TSortType SortType = stCaseSensitive;
};

// Dates equal within about a millisecond.
constexpr double DateTolerance = 1.15e-08;

// Rounds half away from zero to the scale, unless the value is 0 or of magnitude 2^50 or more.
double RoundToScale(double value, int scale);

// Line breaks: expanding turns lone LF into CR LF (stopping at a zero or a full target) and
// zero-terminates; collapsing turns CR LF into LF. Both answer the characters written.
qsizetype ExpandLineBreaksA(const char *source, qsizetype sourceLength, char *target,
                            qsizetype targetLength);
qsizetype ExpandLineBreaksW(const char16_t *source, qsizetype sourceLength, char16_t *target,
                            qsizetype targetLength);
qsizetype CollapseLineBreaksA(const char *source, qsizetype sourceLength, char *target,
                              qsizetype targetLength);
qsizetype CollapseLineBreaksW(const char16_t *source, qsizetype sourceLength, char16_t *target,
                              qsizetype targetLength);

// The record store under every dataset: field descriptors, record layout, field values with
// their null flags, out-of-line values, filters and constraints. TMemData keeps the records.
class TData : public TRecordSetClass
{
public:
    TData();
    ~TData() override;
    TData(const TData &) = delete;
    TData &operator=(const TData &) = delete;

    // Hooks (each may be unset).
    std::function<void(void *record)> OnAppend;
    std::function<void()> OnDelete;
    std::function<void(void *record)> OnUpdate;
    std::function<void(int updateKind, int &action, bool last)> OnApplyRecord;
    std::function<void()> OnCacheChanged, OnCacheApplied, OnCacheCanceled, OnAfterApplyUpdates;
    std::function<void()> OnFieldsChanged;
    std::function<void()> OnGetCachedFields;
    std::function<void(void *record)> OnCalcFields;
    std::function<bool(void *record)> FilterFunc, FilterMDFunc, FilterRangeFunc;

    bool AutoInitFields = true;
    bool FilterCaseInsensitive = false;
    bool FilterNoPartialCompare = false;
    bool EmptyStrToNull = false;
    bool LocalUpdate = false;
    // An array column is described by its first element only; the dataset over the store
    // passes its own setting, which its field definitions follow.
    bool SparseArrays = false;

    TFieldDescs &Fields() { return FFields; }
    const TFieldDescs &Fields() const { return FFields; }
    bool Active() const { return FActive; }
    bool Prepared() const { return FPrepared; }
    bool CachedUpdates() const { return FCachedUpdates; }
    bool InCacheProcessing() const { return FInCacheProcessing; }
    // Switched off while an update-error handler runs, so that it sees the records as they are.
    void SetInCacheProcessing(bool value) { FInCacheProcessing = value; }
    int RecordSize() const { return FRecordSize; }
    int DataSize() const { return FDataSize; }
    int CalcRecordSize() const { return FCalcRecordSize; }
    int CalcDataSize() const { return FCalcDataSize; }
    bool HasBlobFields() const { return FHasBlobFields; }
    bool HasComplexFields() const { return FHasComplexFields; }
    bool TrimFixedChar() const { return FTrimFixedChar; }
    bool TrimVarChar() const { return FTrimVarChar; }
    quint8 StatusFilter() const { return FStatusFilter; }
    TStringHeap &StringHeap() { return *FStringHeap; }
    TDlObjectList<TConstraint> &RecordConstraints() { return FRecordConstraints; }
    TDlObjectList<TConstraint> &FieldConstraints() { return FFieldConstraints; }
    TFilter *Filter() const { return FFilter.get(); }
    void *FilterRecord() const { return FFilterRecBuf; }
    void SetFilterRecord(void *record) { FFilterRecBuf = record; }

    void Open();
    void Close();
    TFieldDesc *CreateFieldDesc() const;
    TFieldDesc *FindField(const QString &name) const { return FFields.FindField(name); }
    TFieldDesc *FieldByName(const QString &name) const { return FFields.FieldByName(name); }
    void *AllocRecBuf() const;
    void FreeRecBuf(void *record) const;

    void CreateComplexFields(void *record, bool withBlobs);
    // CreateComplexFields (with blobs) for count zeroed records stride bytes apart: a zeroed
    // text slot is already empty, so only the fields that hold an object are visited.
    void CreateComplexFieldsOfZeroed(char *firstRecord, int count, size_t stride);
    void FreeComplexFields(void *record, bool withBlobs);
    // Releases only the record's large values and other shared objects: for a copy whose heap
    // texts went with a refresh.
    void ReleaseSharedObjectFields(void *record);
    void CopyComplexFields(const void *source, void *target, bool withBlobs);
    void AddRefComplexFields(void *record, bool createMissing = false);
    TFieldDesc *GetChildFieldInfo(const TFieldDesc *field, QString &path) const;
    void PutChildField(TFieldDesc *field, void *record, const void *value);
    bool GetNullByBlob(const TFieldDesc *field, void *record);
    bool HasFilters() const;
    static TSharedObject *GetSharedObject(const void *slot);
    static void SetSharedObject(void *slot, TSharedObject *object);
    TBlob *GetBlob(const TFieldDesc *field, const void *record) const;
    void SetBlob(const TFieldDesc *field, void *record, TBlob *blob) const;

    qint64 ReadBlob(const TFieldDesc *field, const void *record, qint64 position, qint64 count,
                    void *target, bool wide, bool oldValue = false);
    void WriteBlob(const TFieldDesc *field, void *record, qint64 position, qint64 count,
                   const void *source, bool wide);
    void TruncateBlob(const TFieldDesc *field, void *record, qint64 size, bool wide);
    qint64 GetBlobSize(const TFieldDesc *field, void *record, bool wide, bool oldValue = false);
    void SetBlobSize(const TFieldDesc *field, void *record, qint64 size, bool wide,
                     bool oldValue = false);

    int CompareFieldWithValue(const void *value, quint16 valueType, int options,
                              const void *record, const TFieldDesc *field);
    // Compares the values of a field in two records as the field shows them.
    virtual int CompareRecordFields(const TFieldDesc *field, void *a, void *b, int options);
    void SetCachedUpdates(bool value);
    QString GetFilterText() const;
    bool CheckFieldConstraint(TFieldDesc *field, void *record, TFieldConstraint *constraint,
                              const void *value);
    void CheckConstraints(void *record, TDlObjectList<TConstraint> &constraints);
    bool EvaluateExpression(TExpressionNode *node, const TFieldDesc *field, const void *value);
    bool FieldTypesMatch(const TFieldDesc *a, const TFieldDesc *b) const;
    void DoAfterApplyUpdates();

    // Addresses of values and null bytes in a record.
    static char *FieldPtr(void *record, const TFieldDesc *field)
    {
        return static_cast<char *>(record) + field->Offset;
    }
    static const char *FieldPtr(const void *record, const TFieldDesc *field)
    {
        return static_cast<const char *>(record) + field->Offset;
    }
    char *NullPtr(void *record, const TFieldDesc *field) const
    {
        return static_cast<char *>(record) + NullOffset(field);
    }
    // Where a field's null flag lies in a record.
    int NullOffset(const TFieldDesc *field) const
    {
        if (field->FieldDescKind == TFieldDesc::fkCalculatedArea)
            return FRecordSize + FCalcDataSize + field->ActualFieldNo - 1;
        return FDataSize + (field->FieldNo - 1) * GetIndicatorItemSize();
    }
    // The null flag of a field as the record keeps it: one byte here; a provider that lets the
    // driver write its length/indicator values into the record reads and writes them whole.
    virtual bool ReadNullFlag(void *record, const TFieldDesc *field) const;
    virtual void WriteNullFlag(void *record, const TFieldDesc *field, bool isNull) const;

    // Virtual operations ------------------------------------------------------------------------
    virtual void SetTrimFixedChar(bool value) { FTrimFixedChar = value; }
    virtual void SetTrimVarChar(bool value) { FTrimVarChar = value; }
    virtual void InternalPrepare() {}
    virtual void InternalUnPrepare() {}
    virtual void InternalOpen(bool disableInitFields = false);
    virtual void InternalClose() {}
    virtual void InitData();
    virtual void FreeData() { InitData(); }
    virtual void CheckRecordFetched(void *, const TFieldDesc *) {}
    virtual void InitRecordSize();
    virtual void LayoutCalcFields();
    virtual void DescribeFields() {}
    virtual QString GetArrayFieldName(int index) const
    {
        return QStringLiteral("[%1]").arg(index);
    }
    virtual int CompareFieldValue(const void *valueA, quint16 typeA, int options, bool fixed,
                                  bool hasParent, int length, quint16 typeB,
                                  const void *valueB);
    virtual int GetIndicatorItemSize() const { return 1; }
    virtual int GetIndicatorSize() const { return GetIndicatorItemSize() * int(FFields.Count()); }
    virtual void GetChildField(const TFieldDesc *field, const void *record, bool &ownedByStore,
                               bool &isNull, const void *&value);
    virtual bool GetChildFieldIsNull(const TFieldDesc *field, const void *record);
    virtual bool GetEOF() const { return FEOF; }
    virtual bool GetBOF() const { return FBOF; }
    virtual int GetRecordCount() const { return FRecordCount; }
    virtual int GetRecordNo() const { return -1; }
    virtual void SetRecordNo(int) {}
    virtual void DoAppend(void *record);
    virtual void DoDelete();
    virtual void DoUpdate(void *record);
    virtual void SetFilterText(const QString &text);
    virtual int ComparePCharA(const char *a, const char *b, int options) const;
    virtual int CompareAnsiStr(const QByteArray &a, const QByteArray &b, int options) const;
    virtual int CompareWideStrLen(const QString &a, const QString &b, int options) const;
    virtual int CompareWideStr(const QString &a, const QString &b, int options) const;
    virtual int CompareAnsiStrPartial(const QByteArray &a, const QByteArray &b, int options) const;
    virtual int CompareWideStrPartial(const QString &a, const QString &b, int options) const;
    virtual int CompareBinary(const void *a, int lengthA, int options, int lengthB,
                              const void *b) const;
    virtual void DoCacheChanged();
    virtual void DoCacheApplied();
    virtual void DoCacheCanceled();
    virtual bool GetUpdatesPending() const { return false; }
    virtual void SetStatusFilter(quint8 value) { FStatusFilter = value; }
    virtual void Prepare();
    virtual void UnPrepare();
    virtual bool UseGenericReopen() const { return true; }
    virtual void Reopen();
    virtual bool NeedConvertEOL() const { return false; }
    virtual int GetBufferSize(quint16 dataType, int length) const
    {
        return DataTypeBufferSize(dataType, length);
    }
    virtual TFieldDescClass GetFieldDescClass() const
    {
        return &NewInstance<TFieldDesc, TFieldDesc, const TRecordSetClass &>;
    }
    virtual void InitFields();
    virtual void ExplicitInitFields() { InitFields(); }
    virtual void ClearFields();
    virtual void RebuildFieldDescs();
    virtual void GetField(const TFieldDesc *field, void *record, bool &isNull, bool native,
                          void *target);
    virtual void GetExternalValue(const TFieldDesc *field, const void *value, bool native,
                                  void *target);
    virtual const void *GetFieldBuf(void *record, const TFieldDesc *field, bool &isNull,
                                    quint16 &dataType);
    virtual void PutField(TFieldDesc *field, void *record, bool exact, bool native,
                          const void *source);
    virtual void PutExternalValue(const TFieldDesc *field, void *value, bool exact, bool native,
                                  const void *source);
    virtual bool GetNull(const TFieldDesc *field, void *record);
    virtual void SetNull(const TFieldDesc *field, void *record, bool isNull);
    virtual bool GetChanged(const TFieldDesc *, const void *) const { return false; }
    virtual void SetChanged(const TFieldDesc *, void *, bool) {}
    virtual Variant GetDataAsVariant(const void *value, quint16 dataType, bool oldValue,
                                     bool fixed, bool hasParent, int length, quint16 subType);
    virtual Variant GetFieldAsVariant(const TFieldDesc *field, void *record, bool oldValue = false);
    virtual Variant GetMappedFieldAsVariant(const TFieldDesc *field, void *record, bool mapped,
                                            bool oldValue = false);
    virtual void PutDataAsVariant(void *value, quint16 dataType, bool exact, const Variant &v,
                                  bool hasParent, int scale, int length, int size);
    virtual void PutFieldAsVariant(TFieldDesc *field, void *record, const Variant &value,
                                   bool exact = false);
    virtual void DateTimeToNative(const void *value, void *target, int kind) const;
    virtual void NativeToDateTime(void *target, const void *native, int kind) const;
    virtual bool IsFieldDescsChanged() const { return false; }
    virtual void InitRecord(void *record);
    virtual void GetRecord(void *record) = 0;
    virtual void GetNextRecord(void *record) = 0;
    virtual void GetPriorRecord(void *record) = 0;
    virtual void PutRecord(void *record) = 0;
    virtual void AppendRecord(void *record) = 0;
    virtual void InsertRecord(void *record) = 0;
    virtual void UpdateRecord(void *record) = 0;
    virtual void DeleteRecord() = 0;
    virtual void EditRecord(void *record);
    virtual void PostRecord(void *record);
    virtual void CancelRecord(void *record);
    virtual void CreateComplexField(void *record, const TFieldDesc *field);
    virtual void FreeComplexField(void *record, const TFieldDesc *field);
    virtual void CopyComplexField(const void *source, void *target, const TFieldDesc *field);
    virtual void AddRefRecordData(void *) {}
    virtual void ReleaseRecordData(void *) {}
    virtual void SetToBegin();
    virtual void SetToEnd();
    virtual void GetBookmark(TRecBookmark &bookmark);
    virtual void SetToBookmark(const TRecBookmark &bookmark);
    virtual bool BookmarkValid(const TRecBookmark *bookmark);
    virtual int CompareBookmarks(const TRecBookmark *a, const TRecBookmark *b);
    virtual bool IsRecordRefreshNeeded() const { return false; }
    virtual quint8 GetUpdateStatus() const { return usUnmodified; }
    virtual quint8 GetUpdateResult() const { return urNone; }
    virtual bool HasModifiedOrDeleted() const { return false; }
    virtual void SetCacheRecBuf(void *, void *) {}
    virtual void ApplyUpdates(int) {}
    virtual void CommitUpdates() {}
    virtual void CancelUpdates() {}
    virtual void RestoreUpdates() {}
    virtual void RevertRecord() {}
    virtual void DoApplyRecord(int updateKind, int &action, bool last);
    virtual void GetOldRecord(void *) {}
    virtual bool FilterUpdated() { return false; }
    virtual int GetSortOptions(const TSortColumn &column) const;

protected:
    void MakeFieldNamesUnique();
    void UpdateHasBlobFields();
    void UpdateHasComplexFields();
    // A stored value as ANSI text for comparing with a text key; "Cannot convert type" when it
    // has no text form.
    QByteArray StoredValueAsAnsi(const void *value, quint16 dataType, int length);
    QString StoredValueAsWide(const void *value, quint16 dataType, int length);
    int CompareVariants(const Variant &a, const Variant &b, int options);

    TFieldDescs FFields;
    bool FActive = false;
    bool FPrepared = false;
    bool FCachedUpdates = false;
    bool FInCacheProcessing = false;
    void *FNewCacheRecBuf = nullptr;
    void *FOldCacheRecBuf = nullptr;
    bool FTrimFixedChar = false;
    bool FTrimVarChar = false;
    quint8 FStatusFilter = 0;
    bool FPosting = false;
    std::unique_ptr<TFilter> FFilter;
    TDlObjectList<TConstraint> FRecordConstraints;
    TDlObjectList<TConstraint> FFieldConstraints;
    bool FHasBlobFields = false;
    bool FHasComplexFields = false;
    int FDataSize = 0;
    int FRecordSize = 0;
    int FCalcDataSize = 0;
    int FCalcRecordSize = 0;
    void *FFilterRecBuf = nullptr;
    std::unique_ptr<TStringHeap> FStringHeap;
    int FRecordNoOffset = 0;
    int FRecordCount = 0;
    bool FBOF = true;
    bool FEOF = true;
    bool FHoldFieldsChanged = false;
};

} // namespace tolvane
