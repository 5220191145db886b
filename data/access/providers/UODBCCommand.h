#pragma once
// The command of the CLI provider: one statement handle, prepared text, parameters bound to
// buffers of its own, single and array execution, long values sent at execution, rows affected
// and output parameters read back; and the rules that type the columns the driver describes.
#include "data/access/provider/UDlCommand.h"
#include "data/access/providers/UCliTypes.h"
#include "data/access/providers/UODBCDataTypes.h"

#include <QString>
#include <optional>
#include <vector>

namespace tolvane {

class TODBCConnection;
class TODBCCommand;
class TBlob;
struct TFormatSettings;

// Decimal texts cross the CLI with "." whatever the locale.
const TFormatSettings &CliDecimalSettings();

// One parameter with the value buffer and the length/indicator array it is bound to: one item
// per row of the execution.
class TODBCParamDesc : public TParamDesc
{
public:
    ~TODBCParamDesc() override;

    void FreeBuffer() override;
    void SetDataType(std::uint16_t dataType) override;
    void SetParamType(TParamDirection direction) override;

    // Makes sure the buffers hold rows items of at least itemSize bytes; existing buffers that
    // are too small are made again, larger ones are kept (a text's length changes row by row).
    void AllocBuffers(int rows, int itemSize);
    // The item size for the values of rows offset .. offset + rows - 1: from the data type, and
    // for texts and bytes from the declared size or, without one, the longest value.
    int NeededItemSize(int rows, int offset, int maxStringSize) const;
    struct TWriteResult
    {
        int Precision = 0;
        int Scale = 0;
        bool HasLongData = false;
    };
    // Fills rows 0 .. rows - 1 from the values offset .. offset + rows - 1.
    TWriteResult WriteValues(int rows, int offset, bool allowEmptyStrings, bool longDataAtExec);
    // Stores rows 0 .. rows - 1 back into the values offset .. offset + rows - 1.
    void ReadValues(int rows, int offset);
    // What is sent for a value that goes at execution: the bytes in the bound C type.
    QByteArray LongData(int index) const;
    // The data type the values of rows offset .. offset + rows - 1 cross as: a BLOB of memo sub
    // type holds text, which goes as wide text when its BLOB is Unicode and as text otherwise.
    std::uint16_t CliDataType(int rows, int offset) const;

    int ItemSize() const { return FItemSize; }
    int BufferRows() const { return FRows; }
    char *Buffer() { return FBuffer.empty() ? nullptr : FBuffer.data(); }
    SQLLEN *Indicators() { return FIndicators.empty() ? nullptr : FIndicators.data(); }
    bool SentAtExecution() const { return FSentAtExecution; }

private:
    void WriteValue(int row, const Variant &value, std::uint16_t cliDataType,
                    bool allowEmptyStrings, bool longDataAtExec, TWriteResult &result);
    Variant ReadValue(int row) const;
    void ReadBlobs(int rows, int offset);
    void WriteText(int row, const QByteArray &bytes);
    [[noreturn]] void RaiseTooLong(qsizetype length) const;
    [[noreturn]] void RaiseMapping(const QString &reason, const QString &value) const;

    std::vector<char> FBuffer;
    std::vector<SQLLEN> FIndicators;
    int FItemSize = -1;
    int FRows = 0;
    bool FSentAtExecution = false;
};

// The naming rules of a CLI connection: unquoted names fold as the driver says.
class TODBCSQLInfo : public TSQLInfo
{
public:
    // The connection, when there is one, is a CLI connection.
    TODBCSQLInfo(TSQLParserClass parserClass, const TDlConnection *connection);
    int IdentCase() const override;

private:
    const TODBCConnection *FConnection;
};

// The record store's typing of one column the driver describes.
struct TODBCFieldType
{
    std::uint16_t DataType = 0;
    std::uint16_t SubDataType = 0;
    int Length = 0;
    int Scale = 0;
    bool Fixed = false;
};

// The column-typing switches of a record set.
struct TODBCDescribeOptions
{
    bool UnknownAsString = false;
    bool FieldsAsString = false;
    bool FlatBuffers = false;
    bool LongStrings = true;
    // A user mapping rule's data type; 0: none.
    std::uint16_t RuleDataType = 0;
};

class TODBCCommand : public TDlCommand
{
public:
    TODBCCommand();
    ~TODBCCommand() override;

    void CreateBatchCommand() override {}
    bool NeedBatchTransaction() const override { return false; }
    void InternalExecuteBatch(int rows, int offset) override;
    TSQLInfoClass GetSQLInfoClass() const override;
    TSQLParserClass GetParserClass() const override;
    TParamDescClass GetParamDescClass() const override;
    TDlMapRulesClass GetMapRulesClass() const override;
    void Prepare() override;
    // Makes the statement handle without preparing the text: the one execution that follows
    // sends the text with it (SQLExecDirectW), which spares the driver a prepared form of a
    // statement that runs once.
    void AllocStatement();
    void Unprepare() override;
    bool GetPrepared() const override { return FStatement != nullptr; }
    void Execute() override;
    void Close() override;
    void SetConnection(TDlConnection *connection) override;
    // A new text unprepares the statement of the old one.
    void SetSQL(const QString &sql) override;
    std::uint8_t GetCursorState() const override { return FCursorState; }
    void SetCursorState(std::uint8_t state) override { FCursorState = state; }
    // The call text of a procedure from the parameters the command holds.
    QString CreateProcCall(const QString &name, bool describeParams) override;
    bool SetProp(int prop, const Variant &value) override;
    bool GetProp(int prop, Variant &value) override;

    virtual void DetectCommandType();
    virtual void InternalPrepare();
    virtual void InternalExecute();
    virtual SQLSMALLINT GetCDataType(std::uint16_t dataType) const;
    virtual SQLSMALLINT GetSQLType(std::uint16_t dataType, std::uint16_t subDataType) const;
    virtual void AdjustParamSize(TODBCParamDesc &, SQLULEN &, SQLSMALLINT &) {}
    virtual int GetBinaryLength(SQLULEN columnSize) const;
    virtual std::uint16_t GetDataTypeBySQLType(SQLSMALLINT sqlType, bool isUnsigned) const;
    virtual TODBCFieldType DescribeFieldType(SQLSMALLINT sqlType, SQLULEN columnSize,
                                             SQLSMALLINT decimalDigits, bool isUnsigned,
                                             const TODBCDescribeOptions &options) const;
    virtual SQLSMALLINT GetSQLTypeByName(const QString &typeName) const;

    SQLHSTMT Handle() const { return FStatement; }
    int RowsAffected() const { return FRowsAffected; }
    bool ArrayBindingUsed() const { return FArrayBindingUsed; }
    void SetExecutedByRecordSet(bool value) { FExecutedByRecordSet = value; }
    // The after-execute notification of an execution that a record set ran.
    void NotifyExecuted(bool success) { NotifyAfterExecute(success); }
    // Reads a long column of the fetched row into the BLOB in pieces; false when it is NULL.
    bool ReadBlob(TBlob &blob, SQLUSMALLINT column, SQLSMALLINT cType);

protected:
    // The arguments a parameter was bound with on the statement.
    struct TParamBinding
    {
        SQLSMALLINT Direction = 0;
        SQLSMALLINT CType = 0;
        SQLSMALLINT SqlType = 0;
        SQLULEN ColumnSize = 0;
        SQLSMALLINT Digits = 0;
        SQLPOINTER Value = nullptr;
        SQLLEN BufferLength = 0;
        SQLLEN *Indicators = nullptr;
        bool operator==(const TParamBinding &) const = default;
    };

    TODBCConnection &Connection() const;
    void Check(SQLRETURN rc);
    // Whether the statement is still one of the connection's: a statement of a connection
    // handle closed or made again meanwhile went with that handle, and its value may name
    // another statement now.
    bool HoldsLiveStatement() const;
    // A statement whose connection handle went (closed, or made again) is made anew; a closed
    // connection refuses that.
    void RenewStatementAfterReconnect();
    void BindParams();
    // Binds the parameter (from 0) unless the statement holds that binding already.
    void BindParam(int index, const TParamBinding &binding);
    // The text the driver receives: without comments when the connection does not allow them.
    QString StatementText() const;
    SQLRETURN ExecuteText();
    SQLRETURN SendLongData();
    // The value of the parameter the driver's token names, for the request counted from 0;
    // raises for a request the statement has no value for.
    QByteArray RequestedLongData(SQLPOINTER token, size_t requests) const;
    void ReadOutParams(int rows, int offset);
    void ExecuteRowByRow();
    bool HasLongDataParams() const;
    // After a run: whether it left a result set to read, unless the prepared statement is
    // known to leave none.
    void DetectResults();
    // The rows the statement affected by its diagnostics, for a statement the driver manager
    // closed once it had run; -1 when they do not tell.
    SQLLEN CountFromDiagnostics();
    // Takes the parameters of a procedure from the catalog.
    void DescribeProcParams(const QString &name);

    SQLHSTMT FStatement = nullptr;
    // The text was prepared on the statement; else each execution sends it.
    bool FTextPrepared = false;
    // The prepared text is one change of rows whose first run gave no result set: its later
    // runs give none either, and are not asked.
    bool FKnownWithoutResults = false;
    std::uint64_t FHandleSerial = 0;
    std::uint8_t FCursorState = csInactive;
    int FRowsAffected = 0;
    int FCommandTimeout = 0;
    bool FArrayBindingUsed = false;
    int FRowCountMode = 0;
    std::vector<SQLUSMALLINT> FStatusArray;
    SQLULEN FProcessedCount = 0;
    std::vector<int> FLongDataParams;
    bool FExecutingRowByRow = false;
    bool FExecutingBatch = false;
    bool FExecutedByRecordSet = false;
    // The bindings the statement holds, by parameter; none for a parameter whose bind failed.
    std::vector<std::optional<TParamBinding>> FBindings;
};

class TDB2Command : public TODBCCommand
{
public:
    TDlMapRulesClass GetMapRulesClass() const override;
};

} // namespace tolvane
