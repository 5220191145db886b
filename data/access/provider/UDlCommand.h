#pragma once
// The provider command: one statement as the user wrote it and as it is sent (named parameters
// turned into "?" markers), the parameter descriptors that carry its values, the parsed kind
// of the statement, and the batch run of one statement over many rows of values.
#include "data/access/provider/UDlAccess.h"
#include "data/access/provider/UDlTypeMap.h"
#include "data/access/provider/USQLInfo.h"

#include <QString>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tolvane {

class TDlCursor;
class TBlob;
class TSharedObject;
class TDlCommand;

// An index outside a parameter's values.
class ERangeError : public Exception
{
public:
    using Exception::Exception;
};

// A value that does not fit where it goes: out of range, not convertible, or cut.
class EDataMappingError : public EDataTypeMappingError
{
public:
    using EDataTypeMappingError::EDataTypeMappingError;
};

enum TParamDirection : std::uint8_t {
    pdUnknown = 0,
    pdInput = 1,
    pdOutput = 2,
    pdInputOutput = 3,
    pdResult = 4
};

// The parsed kind of a statement; kinds 4 to 8 may run as a batch.
enum TParsedSQLType : std::uint8_t {
    qtUnparsed = 0,
    qtUnknown = 1,
    qtSelect = 2,
    qtCursor = 3,
    qtInsert = 4,
    qtUpdate = 5,
    qtDelete = 6,
    qtInsertReturning = 7,
    qtUpdateReturning = 8,
    qtSelectProc = 12,
    qtSelectInto = 13
};

// Whether the statement returns rows, as the provider found after describing it.
enum TCommandType : std::uint8_t { ctUnknown = 0, ctStatement = 1, ctCursor = 2 };

// Cursor states the base uses; providers keep higher ones while a cursor is open.
constexpr std::uint8_t csInactive = 0;
constexpr std::uint8_t csPrepared = 3;

// One parameter: its name, types, direction, size and value, or one value per row of an
// array execution. An object value (a BLOB) is held with a reference of its own.
class TParamDesc
{
public:
    TParamDesc();
    virtual ~TParamDesc();
    TParamDesc(const TParamDesc &) = delete;
    TParamDesc &operator=(const TParamDesc &) = delete;

    virtual void AllocBuffer() {}
    virtual void FreeBuffer() {}
    virtual bool GetItemNull(int index) const;
    virtual void SetItemNull(int index, bool value);
    virtual TSharedObject *GetItemObject(int index) const;
    virtual void SetItemObject(int index, TSharedObject *object);
    virtual Variant GetItemValue(int index) const;
    virtual void SetItemValue(int index, const Variant &value);
    virtual void Assign(const TParamDesc &source);
    virtual void ClearValue();
    virtual int GetMaxStringSize(TDlConnection *connection) const;
    virtual void SetDataType(std::uint16_t dataType);
    virtual void SetSubDataType(std::uint16_t subDataType) { FSubDataType = subDataType; }
    virtual void SetParamType(TParamDirection direction) { FParamType = direction; }
    virtual void SetArraySize(int count);
    virtual void SetSize(int size);
    virtual Variant GetValue() const { return FValue; }
    // A Variant array gives one value per row; any other value is the one value.
    virtual void SetValue(const Variant &value);
    virtual bool IsObjectDataType() const;
    virtual TSharedObject *GetObject() const;
    virtual void SetObject(TSharedObject *object);
    virtual bool GetNull() const { return FIsNull; }
    virtual void SetNull(bool value);
    virtual void SetIsBound(bool value) { FIsBound = value; }
    virtual bool GetNational() const { return FNational; }
    virtual void SetNational(bool value) { FNational = value; }
    // Whether the single value is the one its component parameter holds, as the component wrote
    // it: the component marks it after writing, and any other change of the value unmarks it.
    bool HoldsWrittenValue() const { return FHoldsWrittenValue; }
    // An encrypted value is no longer the parameter's own.
    void MarkWrittenValue() { FHoldsWrittenValue = FArraySize == 1 && !FEncryptor; }

    const QString &GetName() const { return FName; }
    void SetName(const QString &name) { FName = name; }
    std::uint16_t GetDataType() const { return FDataType; }
    std::uint16_t GetSubDataType() const { return FSubDataType; }
    TParamDirection GetParamType() const { return FParamType; }
    int GetArraySize() const { return FArraySize; }
    int GetSize() const { return FSize; }
    int GetPrecision() const { return FPrecision; }
    void SetPrecision(int precision) { FPrecision = precision; }
    bool GetConvertEOL() const { return FConvertEOL; }
    void SetConvertEOL(bool value) { FConvertEOL = value; }
    bool GetIsBound() const { return FIsBound; }
    void SetEncryptor(std::function<Variant(const Variant &, std::uint16_t)> encryptor)
    {
        FEncryptor = std::move(encryptor);
    }
    TDlCommand *GetCommand() const { return FCommand; }
    void CheckIndex(int index) const;

protected:
    friend class TDlCommand;
    // Whether the descriptor holds one value per row.
    bool HasSeveralValues() const { return FArraySize > 1; }
    Variant Encrypted(const Variant &value) const;
    TBlob *EncryptedCopy(TBlob &blob) const;
    // Takes a reference to the object for the value at index (-1: the single value).
    void HoldObject(int index, TSharedObject *object);
    void ReleaseObjects();

    TDlCommand *FCommand = nullptr;
    QString FName;
    std::uint16_t FDataType = 0;
    std::uint16_t FSubDataType = 0;
    TParamDirection FParamType = pdUnknown;
    int FSize = 0;
    int FPrecision = 0;
    Variant FValue;
    bool FIsNull = true;
    bool FIsBound = true;
    bool FConvertEOL = false;
    bool FNational = false;
    int FArraySize = 1;
    std::function<Variant(const Variant &, std::uint16_t)> FEncryptor;
    bool FHoldsWrittenValue = false;

private:
    std::map<int, TSharedObject *> FObjects;
};

// A parameter descriptor class: makes a new descriptor of it.
using TParamDescClass = std::unique_ptr<TParamDesc> (*)();

// The parameter descriptors of a command; they own their items.
class TParamDescs
{
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    TParamDesc *Items(int index) const { return FItems.at(index).get(); }
    void Add(std::unique_ptr<TParamDesc> param) { FItems.push_back(std::move(param)); }
    void Clear() { FItems.clear(); }
    // Puts the descriptor at index behind all others.
    void MoveToEnd(int index)
    {
        std::rotate(FItems.begin() + index, FItems.begin() + index + 1, FItems.end());
    }
    // Drops the descriptors from position count on.
    void Truncate(int count)
    {
        if (count < Count())
            FItems.resize(size_t(count));
    }
    TParamDesc *FindParam(const QString &name) const;
    TParamDesc *ParamByName(const QString &name) const;

private:
    std::vector<std::unique_ptr<TParamDesc>> FItems;
};

// One "?" marker of the sent text: the parameter's name, its descriptor and where it stands.
struct TDAParamInfo
{
    void *Field = nullptr; // the field descriptor of a generated statement
    bool Old = false;
    QString ParamName;
    TParamDirection ParamType = pdUnknown;
    TParamDesc *ParamRef = nullptr;
    void *SB = nullptr;
    int StartPosition = 0; // 1-based, of the marker
    int EndPosition = 0;   // 1-based, just after it
};

using TDAParamsInfo = std::vector<TDAParamInfo>;

class TDlCommand
{
public:
    using TAfterExecute = std::function<void(bool)>;

    TDlCommand();
    virtual ~TDlCommand();
    TDlCommand(const TDlCommand &) = delete;
    TDlCommand &operator=(const TDlCommand &) = delete;

    virtual std::unique_ptr<TSQLInfo> CreateSQLInfo() const;
    virtual void AfterParamFound(QString &, TSQLParser &, TParamDesc *) {}
    virtual bool IsParamMarkerExcluded(int, int) const { return false; }
    virtual void CreateBatchCommand();
    virtual QString GetBatchSQL(int iterations, int offset);
    virtual bool NeedBatchTransaction() const { return true; }
    virtual bool NeedBatchSavepoint() const { return false; }
    virtual void InternalExecuteBatch(int iterations, int offset);
    virtual TDlTableInfoClass GetTableInfoClass() const;
    virtual TSQLInfoClass GetSQLInfoClass() const;
    virtual TSQLParserClass GetParserClass() const;
    virtual TParamDescClass GetParamDescClass() const;
    virtual TDlMapRulesClass GetMapRulesClass() const;
    // Whether a parameter of the data type code may hold a DML array; the CLI command binds
    // any type as an array, or runs row by row where it cannot.
    virtual bool IsAllowedArrayType(quint16 /*dataType*/) const { return true; }
    virtual void Prepare() { SetCursorState(csPrepared); }
    virtual void Unprepare();
    virtual bool GetPrepared() const = 0;
    // Binds the parameters and runs the statement once, or for the block of rows given by the
    // batch iterations and offset.
    virtual void Execute() = 0;
    virtual void ExecuteBatch(int iterations, int offset);
    virtual void Close() {}
    // A cursor whose rows the command reads instead of running its text. A provider without
    // cursors has none and refuses one with "Operation is not supported by the database".
    virtual TDlCursor *GetCursor() const { return nullptr; }
    virtual void SetCursor(TDlCursor *cursor);
    virtual void SetConnection(TDlConnection *connection) { FConnection = connection; }
    virtual void SetTransaction(TDlTransaction *) {}
    virtual TDlTransaction *GetTransaction() const { return nullptr; }
    virtual std::uint8_t GetCursorState() const = 0;
    virtual void SetCursorState(std::uint8_t state) = 0;
    // Whether an execution started in the background still runs; a provider that executes
    // only on the caller's thread never has one.
    virtual bool GetExecuting() const { return false; }
    virtual void SetSQL(const QString &sql);
    // The text with parameters replaced; with params, their descriptors are made or found.
    virtual QString ParseSQL(const QString &sql, TParamDescs *params,
                             const QString &renamePrefix = QString());
    virtual void DetectSQLType() { ParseSQLType(FSQL); }
    virtual void ParseSQLType(const QString &sql);
    virtual bool IsValidBatchSQL();
    virtual QString CreateProcCall(const QString &name, bool describeParams) = 0;
    virtual int CommandReservedA() { return 0; }
    virtual bool IsBlankChar(QChar c) const { return c.unicode() < 33; }
    virtual TParamDesc *AddParam();
    virtual int CommandReservedB() { return 0; }
    virtual void CommandReservedC();
    virtual bool SetProp(int prop, const Variant &value);
    virtual bool GetProp(int prop, Variant &value);
    virtual void CommandReservedD() {}

    TDlConnection *GetConnection() const { return FConnection; }
    const TSQLInfo &GetSQLInfo();
    TDlCommand *GetBatchCommand() const { return FBatchCommand.get(); }
    void AddParamInfo(const QString &name, int start, TParamDesc *param, int end);
    void ReparseSQL();

    void SetOwnerComponent(void *component) { FOwnerComponent = component; }
    void *OwnerComponent() const { return FOwnerComponent; }
    const QString &SQL() const { return FSQL; }
    // The text sent to the driver, as given: a generated statement with its markers in place.
    void SetSentSQL(const QString &sql) { FSQL = sql; }
    const QString &UserSQL() const { return FUserSQL; }
    TParamDescs &Params() { return FParams; }
    // Drops the descriptors from position count on; a marker that was paired with one of them
    // is paired with none.
    void TruncateParams(int count);
    const TDAParamsInfo &ParamsInfo() const { return FParamsInfo; }
    TDAParamsInfo &ParamsInfo() { return FParamsInfo; }
    TParsedSQLType ParsedSQLType() const { return FParsedSQLType; }
    TCommandType CommandType() const { return FCommandType; }
    void SetCommandType(TCommandType type) { FCommandType = type; }
    void SetAfterExecute(TAfterExecute callback) { FAfterExecute = std::move(callback); }
    void SetReadOutParams(std::function<void()> callback) { FReadOutParams = std::move(callback); }
    bool TrimFixedChar() const { return FTrimFixedChar; }
    void SetTrimFixedChar(bool value) { FTrimFixedChar = value; }
    int BatchIters() const { return FBatchIters; }
    int BatchOffset() const { return FBatchOffset; }
    int BatchRowsProcessed() const { return FBatchRowsProcessed; }
    bool EnableBCD() const { return FEnableBCD; }
    bool EnableFMTBCD() const { return FEnableFMTBCD; }
    // The name of the savepoint a batch sets inside an active transaction: unique per command
    // object for the life of the process.
    QString BatchSavepointName() const;

protected:
    void NotifyAfterExecute(bool success)
    {
        if (FAfterExecute)
            FAfterExecute(success);
    }

    TDlConnection *FConnection = nullptr;
    void *FOwnerComponent = nullptr;
    QString FSQL;
    QString FUserSQL;
    TParsedSQLType FParsedSQLType = qtUnparsed;
    TParamDescs FParams;
    TDAParamsInfo FParamsInfo;
    std::unique_ptr<TSQLInfo> FSQLInfo;
    TAfterExecute FAfterExecute;
    std::function<void()> FReadOutParams;
    bool FParamCheck = true;
    bool FDisableParamScan = false;
    bool FQuoteNames = false;
    bool FTrimFixedChar = false;
    int FCompressBlobMode = 0;
    bool FEnableBCD = false;
    bool FEnableFMTBCD = false;
    bool FAutoCommit = false;
    TCommandType FCommandType = ctUnknown;
    TDlCommand *FBatchOwner = nullptr;
    std::unique_ptr<TDlCommand> FBatchCommand;
    int FBatchIters = 1;
    int FBatchOffset = 0;
    int FBatchRowsProcessed = 0;

private:
    std::uint64_t FSerial;
};

} // namespace tolvane
