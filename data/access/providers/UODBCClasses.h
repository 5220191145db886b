#pragma once
// The provider connection and transaction of the CLI provider: one CLI connection handle,
// the driver connection string, the driver facts read after connecting, and the rule that
// turns a failed call into an error through the reconnect loop.
#include "data/access/provider/UDlAccess.h"
#include "data/access/providers/UODBCCall.h"
#include "data/access/providers/UODBCCommand.h"
#include "data/access/providers/UODBCRecordSet.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tolvane {

enum TDSNType { ntAuto = 0, ntName = 1, ntFile = 2, ntConnectionString = 3 };

// How the server folds identifiers that are not quoted.
enum TIdentCase { icUpper = 0, icLower = 1, icMixed = 2, icSensitive = 3 };

// A value for a "keyword=value" pair of a driver connection string: as written when plain; in
// braces, with each "}" doubled, when it holds ";", "{", "}", "=" or blanks at either end, so it
// cannot add or change keywords. A NUL raises with a message that names the keyword, never the
// value.
QString ConnectionStringValue(const QString &keyword, const QString &value);
// The connection string with every password value replaced, for logs: the values of "PWD",
// "NEWPWD" and of every keyword that contains "PASSWORD", in any case.
QString MaskConnectionStringPassword(const QString &connectionString);
// Where the connection traces what it does (never a secret); none by default. Any thread may set
// it, also while connections in other threads trace; the previous hook may still finish a call
// after it was replaced.
void SetCliTraceHook(std::function<void(const QString &)> hook);
// Hands a line to the trace hook, when one is set.
void CliTrace(const QString &text);

class TODBCMetaDataRecordSet;

class TODBCConnection : public TDlConnection
{
public:
    TODBCConnection() = default;
    ~TODBCConnection() override;

    void Connect(const QString &connectString) override;
    void Disconnect() override;
    void CheckIsValid() override;
    void Assign(const TDlConnection &source) override;
    void AssignConnect(TDlConnection *source) override;
    bool GetCapability() const override { return true; }
    bool CanChangeDatabase() const override { return false; }
    QString GetServerVersion() override;
    QString GetServerVersionFull() override;
    QString GetClientVersion() override;
    bool SetProp(int prop, const Variant &value) override;
    bool GetProp(int prop, Variant &value) override;
    TDlCommandClass GetCommandClass() const override;
    TDlMetaDataClass GetMetaDataClass() const override;
    TDlLoaderClass GetLoaderClass() const override;

    virtual std::shared_ptr<TODBCEnvironment> GetEnvironment();
    // A record set over catalog results, bound to this connection, that reads the catalog's
    // columns as the driver describes them.
    virtual std::unique_ptr<TODBCMetaDataRecordSet> CreateMetaDataRecordSet();
    virtual QString BuildConnectionString();
    virtual void AfterConnect() {}
    virtual bool IsCommentAllowed() const { return true; }
    virtual bool IsEmptyStringAllowed() const { return true; }
    virtual bool IsBlockFetchAllowed() const { return FDriverODBCVersion >= 0x0300; }
    virtual bool IsReturnValueAllowed() const { return true; }
    virtual bool IsOutParamInOut() const { return false; }
    // Builds the error of a failed call from the handle's diagnostics and passes it through
    // the reconnect loop; raises it, or aborts silently when the error hook says so.
    [[noreturn]] virtual void ProcessError(SQLSMALLINT handleType, SQLHANDLE handle,
                                           void *component, SQLRETURN rc);
    // ProcessError when rc is an error.
    void Check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, void *component);
    virtual QString GetCurrentCatalog() { return QString(); }
    QString GetCachedCatalog();
    virtual QString GetCurrentSchema() { return QString(); }
    virtual QString GetCachedSchema();

    TODBCCliAPI &Cli() const;
    // SQLCancel on the statement whose execution or fetch runs now (TRunningStatement); true
    // only when the driver took the cancel.
    bool CancelRunningStatement() override;
    SQLHDBC Handle() const { return FHandle; }
    // Counts the handles the connection has taken. A driver may give a new handle the value of
    // one it freed, so this, not the value, tells whether the handle is still the same.
    std::uint64_t HandleSerial() const { return FHandleSerial; }
    std::uint16_t DriverODBCVersion() const { return FDriverODBCVersion; }
    TIdentCase IdentCase() const { return FIdentCase; }
    bool UseUnicode() const { return FUseUnicode; }
    bool DetectFieldsOnPrepare() const { return FDetectFieldsOnPrepare; }
    bool VarBinaryAsBlob() const { return FVarBinaryAsBlob; }
    bool LongVarBinaryAsBlob() const { return FLongVarBinaryAsBlob; }
    bool ColumnWiseBinding() const { return FColumnWiseBinding; }
    // The character that makes "_" and "%" literal in the catalog's search patterns; empty
    // when the driver has none.
    QString SearchPatternEscape();

protected:
    TDlRecordSetClass GetRecordSetClass() const override;
    TDlTransactionClass GetTransactionClass() const override;
    QString GetInfoText(SQLUSMALLINT infoType);
    // A new connection handle connected by the driver; freed again when any step fails.
    SQLHDBC DriverConnect(const QString &connectString);
    void ReadDriverFacts();
    void FreeHandle(SQLHDBC handle);
    void TakeHandle(SQLHDBC handle);

    std::shared_ptr<TODBCEnvironment> FEnvironment;
    SQLHDBC FHandle = nullptr;
    std::uint64_t FHandleSerial = 0;
    bool FUseUnicode = false;
    int FConnectionTimeout = 0;
    TDSNType FDSNType = ntAuto;
    std::uint16_t FDriverODBCVersion = 0;
    TIdentCase FIdentCase = icMixed;
    bool FDetectFieldsOnPrepare = true;
    bool FVarBinaryAsBlob = false;
    bool FLongVarBinaryAsBlob = false;
    bool FColumnWiseBinding = false;
    QString FCachedCatalog;
    QString FCachedSchema;
    QString FSearchPatternEscape;
    bool FSearchPatternEscapeRead = false;

private:
    friend class TRunningStatement;
    // The statement a blocking call runs on; the lock keeps it from being freed while another
    // thread cancels it.
    std::mutex FRunningLock;
    SQLHSTMT FRunningStatement = nullptr;
    // A cancel was sent to the running statement.
    bool FRunningCancelled = false;
};

// Marks a statement as running on its connection for the time of one blocking CLI call
// (execution, fetch), so that another thread can cancel it. At its end, cancelled (when given)
// tells whether a cancel was sent meanwhile.
class TRunningStatement
{
public:
    TRunningStatement(TODBCConnection &connection, SQLHSTMT statement,
                      bool *cancelled = nullptr);
    ~TRunningStatement();
    TRunningStatement(const TRunningStatement &) = delete;
    TRunningStatement &operator=(const TRunningStatement &) = delete;

private:
    TODBCConnection &FConnection;
    bool *FCancelled;
};

// Starts a transaction by switching autocommit off and ends it with a CLI commit or
// rollback; savepoints are statements.
class TODBCTransaction : public TDlTransaction
{
public:
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    void Savepoint(const QString &name) override;
    void ReleaseSavepoint(const QString &name) override;
    void RollbackToSavepoint(const QString &name) override;

protected:
    TODBCConnection &FirstConnection() const;
    void EndTransaction(SQLSMALLINT completion);
};

} // namespace tolvane
