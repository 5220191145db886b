#pragma once
// The provider record set: the in-memory record list filled block by block from one provider
// command, with the settings a dataset gives it, the user's type mapping rules, and what
// updating needs to know of its fields: the tables they come from, the updating table, the key
// and data fields.
#include "data/access/provider/UDlCommand.h"
#include "data/access/provider/UDlSmartFetch.h"
#include "data/access/provider/UDlTypeMap.h"
#include "data/access/provider/USQLInfo.h"
#include "data/memory/UMemData.h"
#include "data/memory/crypto/UDlEncryption.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace tolvane {

class TDlConnection;
class TDlTransaction;

// Cursor states of a provider command beyond the prepared one.
constexpr std::uint8_t csExecuted = 7;
constexpr std::uint8_t csFetching = 8;
constexpr std::uint8_t csFetchingAll = 9;
constexpr std::uint8_t csFetched = 10;

// Which columns get their table and column of origin described.
enum TFieldOrigins { foNone = 0, foField = 1, foTableAndField = 2, foTableAliasAndField = 3 };

// A column of a provider record set: the database type the driver reported, the user rule that
// maps it, and the table of the statement it belongs to.
class TDlFieldDesc : public TFieldDesc
{
public:
    using TFieldDesc::TFieldDesc;
    void Assign(const TFieldDesc &source) override;
    // A field a rule maps through a converter shows the converter's type and the mapped length
    // and scale.
    quint16 GetDataType() const override
    {
        return Converter ? Converter->DestDataType : StoredDataType();
    }
    int ShownLength() const override { return Converter ? MapLength : Length; }
    int ShownScale() const override { return Converter ? MapScale : Scale; }

    // The actual name, quoted when it needs quotes (or always); cached per choice.
    QString GetActualNameQuoted(const TSQLInfo &info, bool alwaysQuote) const;

    std::uint16_t DBType = 0;
    int DBLength = 0;
    int DBScale = 0;
    const TDlMapRule *MapRule = nullptr;
    int MapLength = -1;
    int MapScale = -1;
    const TOnDemandConverter *Converter = nullptr;
    TDlTableInfo *TableInfo = nullptr;
    // The select-list expression the column came from, and its default from the catalog.
    QString Expression;
    QString DefaultExpr;
    bool Prefetched = false;
    // An encrypted field: the encryptor's operations, and its bit among the record's encryption
    // state bytes (the mask in the low byte, the byte's index above it); -1 when not encrypted.
    TDlEncryptProc Encryptor;
    TDlDecryptProc Decryptor;
    int EncryptionState = -1;

private:
    mutable QString FQuotedName[2];
};

// A cursor value held by a field or parameter; providers that return cursors derive from it.
class TMappedValue;

class TDlCursor : public TSharedObject
{
public:
    virtual void FreeCursor() = 0;
};

class TDlRecordSet : public TMemData
{
public:
    ~TDlRecordSet() override;

    // Made by MakeRecordSet: the command and what depends on its classes come after
    // construction, from the provider's overrides.
    template<class T, class Result = T>
    static std::unique_ptr<Result> Make()
    {
        auto recordSet = std::make_unique<T>();
        recordSet->Setup();
        return recordSet;
    }

    // Callbacks (each may be unset).
    std::function<void(bool success)> OnAfterExecFetch;
    // Every row of the statement has been fetched.
    std::function<void()> OnAfterFetchAll;
    std::function<void()> OnReopen;
    std::function<void(bool &cancel)> OnBeforeFetch;
    std::function<void()> OnAfterFetch;
    // The key columns of a table as a list of names separated by ";".
    std::function<QString(const QString &tableName)> OnGetDBKeyList;
    std::function<void()> OnFillExtFieldsInfo;
    std::function<void()> OnDataChanged;
    // Smart fetch: the dataset's own statement of the key values (empty: generated), and the
    // connection held around each fetch by key.
    std::function<QString()> OnGetKeyValuesSQL;
    std::function<void()> OnConnectRequest;
    std::function<void()> OnDisconnectRequest;

    // Record store operations.
    void SetTrimFixedChar(bool value) override;
    void InternalPrepare() override;
    void InternalUnPrepare() override;
    void InternalOpen(bool disableInitFields = false) override;
    void InternalClose() override;
    void FreeData() override;
    void InitFields() override;
    void CheckRecordFetched(void *record, const TFieldDesc *field) override;
    // A dataset buffer that shows a record fetched by key holds its values while it shows it.
    void AddRefRecordData(void *record) override;
    void ReleaseRecordData(void *record) override;
    void Prepare() override;
    void UnPrepare() override;
    bool UseGenericReopen() const override { return FSmartFetchState != sfNone; }
    void Reopen() override;
    bool NeedConvertEOL() const override;
    TFieldDescClass GetFieldDescClass() const override
    {
        return &NewInstance<TDlFieldDesc, TFieldDesc, const TRecordSetClass &>;
    }
    void ClearFields() override;
    // The next execution describes the fields again, also of a prepared statement.
    void ForceInitFields() { FForceInitFields = true; }
    bool GetNull(const TFieldDesc *field, void *record) override;
    void SetNull(const TFieldDesc *field, void *record, bool isNull) override;
    void RebuildFieldDescs() override;
    void GetExternalValue(const TFieldDesc *field, const void *value, bool native,
                          void *target) override;
    void PutFieldAsVariant(TFieldDesc *field, void *record, const Variant &value,
                           bool exact = false) override;
    int CompareRecordFields(const TFieldDesc *field, void *a, void *b, int options) override;
    void PutExternalValue(const TFieldDesc *field, void *value, bool exact, bool native,
                          const void *source) override;
    const void *GetFieldBuf(void *record, const TFieldDesc *field, bool &isNull,
                            quint16 &dataType) override;
    bool GetChanged(const TFieldDesc *field, const void *record) const override;
    void SetChanged(const TFieldDesc *field, void *record, bool value) override;
    void InitRecordSize() override;
    void InitRecord(void *record) override;
    void GetNextRecord(void *record) override;
    void GetPriorRecord(void *record) override;
    void DeleteRecord() override;
    void RemoveItem(TItemHeader *item) override;
    bool FilterUpdated() override;
    void InitSortColumn(TSortColumn &column) override;
    bool Fetch(bool backwards = false) override;
    void SortItems() override;

    // Own operations.
    virtual void CreateCommand() = 0;
    virtual void SetCommand(std::unique_ptr<TDlCommand> command);
    virtual bool SkipSQLFieldAnalysis() const { return true; }
    // Whether the key fields of refresh statements are a list of their own; otherwise they
    // are the key fields of every other use.
    virtual bool UseRefreshKeyFields() const { return false; }
    virtual bool IsIdentityFieldUpdatable() const { return false; }
    virtual TFieldDescArray GetKeyFieldsFromDB();
    virtual TFieldDescArray GetDataFields(bool allTables);
    virtual int FindTableInfoIndex(const QString &) const { return -1; }
    virtual void AssignFieldsTableInfo(TDlColumnsInfo &columns, bool requireTable,
                                       int defaultIndex);
    // Reads the server's column metadata of the statement's tables (origins and defaults).
    virtual void FillExtFieldsInfo(const std::vector<std::array<QString, 4>> &, TDlColumnsInfo &)
    {
    }
    virtual bool NeedInitFieldsOnPrepare() const;
    virtual void AllocFetchBuffer() {}
    virtual void FreeFetchBuffer();
    // Fills the free records of a block; answers the rows obtained.
    virtual int FetchRowsIntoBlock(TBlockHeader *block, bool backwards) = 0;
    virtual void AfterBlockFetched(TBlockHeader *, bool) {}
    virtual void AfterNoRowsFetched(bool) {}
    virtual bool ProcessFetchException(const std::exception &) { return false; }
    virtual bool CanFetch(bool) const { return true; }
    virtual bool FetchBlock(bool backwards);
    virtual void InitFetchedBlock(TBlockHeader *block);
    virtual bool CanFetchBackward() const { return false; }
    virtual void CountFetchedRows(int count, bool backwards);
    virtual void DoBeforeFetch(bool &cancel);
    virtual void DoAfterFetch();
    virtual bool NeedInitFieldsOnFetch() const;
    virtual bool NeedUnPrepareAfterFetch() const { return false; }
    virtual bool NeedInitFieldsOnReexecute() const { return false; }
    virtual void ForceUnPrepare();
    virtual void ExecCommand(int iterations, int offset);
    virtual void DetectIdentityField();
    virtual void DetectKeyGeneratorField();
    virtual void ExecFetch(bool reexecute);
    virtual void FetchAllRows();
    virtual void BreakFetch() { FFetchBreak = true; }
    virtual bool IsAllFetched() const;
    virtual bool IsQuery() const;
    virtual void SetConnection(TDlConnection *connection);
    virtual void SetTransaction(TDlTransaction *transaction);
    virtual void SetSQL(const QString &sql);
    virtual bool SetProp(int prop, const Variant &value);
    virtual bool GetProp(int prop, Variant &value);
    virtual bool IsCaseSensitiveFieldNames() const { return true; }
    virtual bool IsEncryptableDataType(std::uint16_t dataType) const;
    virtual std::uint16_t GetEncryptionDataType(std::uint16_t dataType) const { return dataType; }
    // The user rule that maps a column, looked up in this record set's rules, then the
    // connection's: by name first, then by database type, length and scale.
    virtual const TDlMapRule *GetColumnRule(const QString &name, std::uint16_t dbType,
                                            int length, int scale) const;
    // The converter that shows a column (described with its name, its own data type, length
    // and scale, and its database type, length and scale) as its rule asks, and that rule.
    // Both none without a rule or when the rule asks for the column's own type and size; a
    // rule with no converter for the pair comes without one, and a provider then fetches the
    // column in the rule's type.
    virtual const TOnDemandConverter *GetConverter(const TDlFieldDesc &column,
                                                   const TDlMapRule *&rule) const;
    // The converter and rule of a described field, as the fields are mapped.
    virtual const TOnDemandConverter *GetFieldConverter(const TDlFieldDesc &field,
                                                        const TDlMapRule *&rule) const
    {
        return GetConverter(field, rule);
    }
    // The converter and rule of a column the provider is describing, before the fields are
    // mapped: it may fetch the column in the rule's type instead. An encrypted column has
    // neither: it is fetched in the form it is stored and decrypted in.
    const TOnDemandConverter *GetColumnConverter(const TDlFieldDesc &column,
                                                 const TDlMapRule *&rule) const;

    TDlCommand *GetCommand() const { return FCommand.get(); }
    // The component on whose behalf the command runs; it is named by the command's errors.
    void *GetComponent() const { return FCommand->OwnerComponent(); }
    TDlConnection *GetConnection() const { return FConnection; }
    TDlTablesInfo &TablesInfo() const { return *FTablesInfo; }
    TDlMapRules &DataTypeMap() const { return *FDataTypeMap; }
    // The connection's rules, looked up after the record set's own.
    void SetConnectionMapRules(const TDlMapRules *rules) { FConnectionMapRules = rules; }
    // Smart fetch: the dataset sets sfMetaInfo before opening, and gives its SQL generator.
    void SetSmartFetchState(TSmartFetchState state) { FSmartFetchState = state; }
    TSmartFetchState SmartFetchState() const { return FSmartFetchState; }
    void SetSQLGenerator(TSQLGenerator *generator) { FSQLGenerator = generator; }
    // Whether a record holds all its values (else only its key and prefetched ones).
    bool IsRecordComplete(const void *record) const;
    // Marks the dataset's fields that the key-only result holds, or matches the fields of a
    // result fetched by key with the dataset's; ESmartFetchError when they do not match.
    void CheckKeyFields(const TFieldDescs &result);
    void CheckDataFields(const TFieldDescs &result);
    // The dataset's encryptor of the fields that prEncryptedFields lists; not owned.
    void SetEncryptor(TDlEncryptor *encryptor) { FEncryptor = encryptor; }
    // Whether the field's value was decrypted when fetched (or set since).
    bool IsEncrypted(const TDlFieldDesc &field, const void *record) const;
    int FetchRows() const { return FFetchRows; }
    bool UniDirectional() const { return FUniDirectional; }
    bool FetchAll() const { return FFetchAll; }
    bool FlatBuffers() const { return FFlatBuffers; }
    bool LongStrings() const { return FLongStrings; }
    bool NoCountData() const { return FNoCountData; }
    bool ReadOnly() const { return FReadOnly; }
    bool FullRefresh() const { return FFullRefresh; }

    // Key fields, data fields, the updating table and the fields' tables of origin.
    TFieldDescArray GetKeyFields(bool forRefresh = false);
    TFieldDescArray GetCachedDataFields(bool allTables);
    TDlTableInfo *GetUpdatingTableInfo() const;
    int UpdatingTableIndex() const { return FUpdatingTableIndex; }
    bool UpdatingTableIsArtificial() const { return FUpdatingTableArtificial; }
    TDlFieldDesc *IdentityField() const { return FIdentityField; }
    TFieldDesc *KeyGeneratorField() const { return FKeyGeneratorField; }
    // Without a key sequence no field takes its values.
    void ClearKeyGeneratorField() { FKeyGeneratorField = nullptr; }
    void ResolveUpdatingTable();
    void InitExtFieldsInfo();
    void AnalyseFields();
    void ApplySetFieldsReadOnly();
    void ClearCachedKeyFields();
    void ClearCachedFields();
    TFieldDescArray FieldsByNames(const QString &names, bool mustExist) const;
    // The field of the result that is the table's own column of that name, none when the
    // column of that name comes from another table or is computed.
    TDlFieldDesc *OwnColumn(const TDlTableInfo &table, const QString &name) const;

protected:
    TDlRecordSet();
    void Setup();
    const TSQLInfo &SQLInfo() const;
    // Releases what the records of a block own.
    void ReleaseBlockRecords(TBlockHeader *block, int count);
    void LinkBlock(TBlockHeader *block, int count, bool backwards);
    // A unidirectional or backward-scrolling record set holds one block at a time.
    bool HoldsOneBlock() const;
    // Lets the rows read so far go before a record set that holds one block fetches the next:
    // the order number that the new rows follow (forward) or precede (backwards) is kept.
    void ReleaseRows(bool backwards);
    void BindEncryptedFields();
    // Whether a field name is among the encrypted field list's names (as SQL info splits and
    // normalises them).
    bool IsListedForEncryption(const QStringList &names, const QString &name) const;
    // Gives each field the rule that maps it and, when the rule asks for another type, the
    // converter of the pair with the mapped length and scale.
    void MapFields();
    bool HasMapRules() const;
    // Converts a value between a field's stored form and its mapped form; a problem the rule
    // does not ignore raises the converter's message naming the field.
    void ConvertMappedValue(const TDlFieldDesc &field, bool forward, const void *source,
                            void *target);
    // A stored or mapped value of the field as the text of a mapping error.
    QString MappedValueText(const TDlFieldDesc &field, const void *value, quint16 dataType,
                            int length);
    std::unique_ptr<TFieldDesc> MappedView(const TDlFieldDesc &field) const;
    void DecryptRecord(void *record);
    void DecryptField(TDlFieldDesc &field, void *record);
    void SetEncryptionBit(const TDlFieldDesc &field, void *record, bool value) const;
    // Smart fetch.
    void OpenSmartFetch();
    void PrepareSmartFetchSQL(TItemHeader *first, int count);
    void SetCommandSQL(const QString &sql);
    void RestoreUserSQL();
    void RemoveAddedParams();
    // The fields of the command's result, described apart from the dataset's.
    TFieldDescs DescribeResult();
    bool DataByKeyFetching() const { return FSmartFetchState == sfDataByKey && FFetchingByKey; }
    TBlockHeader *SmartFetchBlock();
    void InitSmartFetchRecord(TItemHeader *item, std::uint8_t state, qint32 refIndex = -1);
    TItemHeader *FetchByKey(TItemHeader *item);
    std::vector<TItemHeader *> TakeKeyOnlyItems(TItemHeader *item);
    void ReleaseLiveBlock();
    void MergeFetchedByKey(const std::vector<TItemHeader *> &items, int rows);
    // Moves a row fetched by key into a key-only record.
    void AdoptFetchedRow(char *record, char *row);
    bool SameKey(void *record, void *row);
    // The values a fetch by key brings besides the key and prefetched ones: released, or only
    // forgotten by a record whose values a buffer still holds.
    bool IsFetchedValue(const TFieldDesc &field) const;
    void FreeFetchedValues(void *record);
    void ForgetFetchedValues(void *record);
    // The holders of the values of records fetched by key: the record itself until it leaves
    // the live block, and each dataset buffer that shows it.
    qint32 RefIndex(const void *record) const;
    TItemRefCount *RefCount(const void *record);
    qint32 NewRefIndex();
    void DropItemHold(TItemHeader *item, bool removing);

    std::unique_ptr<TDlCommand> FCommand;
    std::unique_ptr<TDlTablesInfo> FTablesInfo;
    std::unique_ptr<TDlMapRules> FDataTypeMap;
    // The converted value GetFieldBuf last handed out.
    std::unique_ptr<TMappedValue> FMappedValue;
    const TDlMapRules *FConnectionMapRules = nullptr;
    TDlConnection *FConnection = nullptr;
    std::vector<char> FFetchBuffer;
    bool FFetchBreak = false;
    bool FNoCountData = false;
    int FLastRowsObtained = 0;
    bool FInFetching = false;
    bool FForceInitFields = false;
    int FChangedOffset = 0;
    TDlEncryptor *FEncryptor = nullptr;
    TSmartFetchState FSmartFetchState = sfNone;
    TSQLGenerator *FSQLGenerator = nullptr;
    std::unique_ptr<TSmartFetchInfo> FSmartFetchInfo;
    QString FKeptSQL;
    int FKeptParamCount = 0;
    bool FDataFieldsSynchronized = false;
    bool FFetchingByKey = false;
    bool FByKeyBlockFilled = false; // the last fetch by key filled the smart-fetch block
    TItemHeader *FFirstFetchedItem = nullptr;
    TBlockHeader *FSmartFetchBlock = nullptr;
    TItemRefCountArr FRefCounts;
    int FLastRefIndex = 0;
    int FSmartFetchOffset = 0;
    int FEncryptedCount = 0;
    int FEncryptionOffset = 0;
    // A record set that holds one block: the order number before its first row, which the rows
    // of the next block follow once the rows read before are let go.
    int FOrderBefore = 0;

    bool FUniDirectional = false;
    int FFetchRows = 25;
    bool FFetchAll = false;
    bool FLockFetchAll = false;
    bool FLongStrings = true;
    bool FFlatBuffers = true;
    bool FReadOnly = false;
    bool FExtendedFieldsInfo = false;
    bool FDefaultValues = false;
    int FFieldOrigins = foNone;
    QString FEncryptedFields;
    bool FFullRefresh = false;
    bool FSetFieldsReadOnly = false;
    QString FKeyFields;
    QString FUpdatingTable;
    QString FPrefetchedFields;
    bool FLiveBlock = true;
    bool FInsertAllSetFields = false;

    // The key fields of every use and those of refresh statements.
    bool FKeyFieldsCached[2] = {false, false};
    TFieldDescArray FCachedKeyFields[2];
    bool FDataFieldsCached[2] = {false, false};
    TFieldDescArray FCachedDataFields[2];
    int FUpdatingTableIndex = -1;
    bool FUpdatingTableArtificial = false;
    TDlFieldDesc *FIdentityField = nullptr;
    TFieldDesc *FKeyGeneratorField = nullptr;
    bool FExtFieldsInfoDone = false;
};

} // namespace tolvane
