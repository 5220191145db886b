#pragma once
// The binding to the CLI library: the table of entry points bound by name at load time, the
// process-wide CLI environment of each kind (the generic driver manager and the DB2 driver),
// and the error that a failed CLI call becomes.
#include "data/access/provider/UDlAccess.h"
#include "data/access/providers/UCliTypes.h"

#include <QString>
#include <memory>
#include <mutex>
#include <vector>

namespace tolvane {

// The entry points bound under their wide names (text crosses as UTF-16).
#define TOLVANE_CLI_WIDE_ENTRIES(X)                                                               \
    X(SQLColAttributeW, TSQLColAttributeW)                                                        \
    X(SQLColumnsW, TSQLCatalog4W)                                                                 \
    X(SQLConnectW, TSQLConnectW)                                                                  \
    X(SQLDataSourcesW, TSQLListW)                                                                 \
    X(SQLDescribeColW, TSQLDescribeColW)                                                          \
    X(SQLDriverConnectW, TSQLDriverConnectW)                                                      \
    X(SQLDriversW, TSQLListW)                                                                     \
    X(SQLExecDirectW, TSQLTextW)                                                                  \
    X(SQLGetConnectAttrW, TSQLGetAttrW)                                                           \
    X(SQLGetCursorNameW, TSQLGetCursorNameW)                                                      \
    X(SQLGetDescFieldW, TSQLGetDescFieldW)                                                        \
    X(SQLGetDiagFieldW, TSQLGetDiagFieldW)                                                        \
    X(SQLGetDiagRecW, TSQLGetDiagRecW)                                                            \
    X(SQLGetInfoW, TSQLGetInfoW)                                                                  \
    X(SQLGetStmtAttr, TSQLGetAttrW)                                                               \
    X(SQLPrepareW, TSQLTextW)                                                                     \
    X(SQLProcedureColumnsW, TSQLCatalog4W)                                                        \
    X(SQLProceduresW, TSQLCatalog3W)                                                              \
    X(SQLSetConnectAttrW, TSQLSetAttrW)                                                           \
    X(SQLSetCursorNameW, TSQLSetCursorNameW)                                                      \
    X(SQLSetDescFieldW, TSQLSetDescFieldW)                                                        \
    X(SQLSetStmtAttrW, TSQLSetAttrW)                                                              \
    X(SQLSpecialColumnsW, TSQLSpecialColumnsW)                                                    \
    X(SQLStatisticsW, TSQLStatisticsW)                                                            \
    X(SQLTablesW, TSQLCatalog4W)                                                                  \
    X(SQLPrimaryKeysW, TSQLCatalog3W)                                                             \
    X(SQLForeignKeysW, TSQLForeignKeysW)                                                          \
    X(SQLColumnPrivilegesW, TSQLCatalog4W)                                                        \
    X(SQLTablePrivilegesW, TSQLCatalog3W)

// The entry points that have no text arguments of their own.
#define TOLVANE_CLI_COMMON_ENTRIES(X)                                                             \
    X(SQLAllocHandle, TSQLAllocHandle)                                                            \
    X(SQLBindCol, TSQLBindCol)                                                                    \
    X(SQLBindParameter, TSQLBindParameter)                                                        \
    X(SQLCancel, TSQLHandleOnly)                                                                  \
    X(SQLCloseCursor, TSQLHandleOnly)                                                             \
    X(SQLDisconnect, TSQLHandleOnly)                                                              \
    X(SQLEndTran, TSQLEndTran)                                                                    \
    X(SQLExecute, TSQLHandleOnly)                                                                 \
    X(SQLFetch, TSQLHandleOnly)                                                                   \
    X(SQLFetchScroll, TSQLFetchScroll)                                                            \
    X(SQLFreeHandle, TSQLFreeHandle)                                                              \
    X(SQLFreeStmt, TSQLFreeStmt)                                                                  \
    X(SQLGetData, TSQLGetData)                                                                    \
    X(SQLGetEnvAttr, TSQLGetEnvAttr)                                                              \
    X(SQLMoreResults, TSQLHandleOnly)                                                             \
    X(SQLNumResultCols, TSQLNumResultCols)                                                        \
    X(SQLGetTypeInfo, TSQLGetTypeInfo)                                                            \
    X(SQLParamData, TSQLParamData)                                                                \
    X(SQLPutData, TSQLPutData)                                                                    \
    X(SQLRowCount, TSQLRowCount)                                                                  \
    X(SQLSetEnvAttr, TSQLSetEnvAttr)                                                              \
    X(SQLSetPos, TSQLSetPos)                                                                      \
    X(SQLBulkOperations, TSQLBulkOperations)

#define TOLVANE_CLI_DB2_ENTRIES(X)                                                                \
    X(SQLGetLength, TSQLGetLength)                                                                \
    X(SQLGetSubString, TSQLGetSubString)

class TODBCEnvironment;

// A CLI call failed: the driver's message, the return code as error code, the SQLSTATE and
// the driver's native error code.
class EODBCError : public EDAError
{
public:
    EODBCError(int errorCode, const QString &message, const QString &state, int nativeError)
        : EDAError(errorCode, message), FState(state), FNativeError(nativeError) {}
    const QString &State() const { return FState; }
    int NativeError() const { return FNativeError; }
    bool IsFatalError() const override { return false; }
    bool IsKeyViolation() const override { return FState.startsWith(QLatin1String("23")); }

private:
    QString FState;
    int FNativeError;
};

// The entry points of one loaded CLI library. An entry the library lacks calls a stub that
// raises "CLI function is not linked".
class TODBCCliAPI
{
public:
    explicit TODBCCliAPI(TODBCEnvironment &environment) : FEnvironment(environment) {}
    virtual ~TODBCCliAPI() = default;
    TODBCCliAPI(const TODBCCliAPI &) = delete;
    TODBCCliAPI &operator=(const TODBCCliAPI &) = delete;

    // Binds the entries from the given library handle.
    virtual void Bind(void *library);
    // The error described by the first diagnostic record of a handle, falling back to the
    // environment's first record when the handle's cannot be read.
    EODBCError CreateError(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN rc) const;

#define TOLVANE_CLI_DECLARE(name, type) type name = nullptr;
    TOLVANE_CLI_WIDE_ENTRIES(TOLVANE_CLI_DECLARE)
    TOLVANE_CLI_COMMON_ENTRIES(TOLVANE_CLI_DECLARE)

protected:
    TODBCEnvironment &FEnvironment;
};

class TDB2CliAPI : public TODBCCliAPI
{
public:
    using TODBCCliAPI::TODBCCliAPI;
    void Bind(void *library) override;

    TOLVANE_CLI_DB2_ENTRIES(TOLVANE_CLI_DECLARE)
#undef TOLVANE_CLI_DECLARE
};

// The process-wide CLI environment of one kind: it loads the library on first use and owns
// the environment handle. Shared by reference among the connections of the kind; the last
// reference frees the handle and unloads the library.
class TODBCEnvironment
{
public:
    TODBCEnvironment();
    virtual ~TODBCEnvironment();
    TODBCEnvironment(const TODBCEnvironment &) = delete;
    TODBCEnvironment &operator=(const TODBCEnvironment &) = delete;

    // Loads the library when needed and makes sure the environment handle exists.
    void AllocEnvironment();
    bool IsAllocated() const { return FEnvHandle != nullptr; }
    SQLHENV GetEnvHandle() const { return FEnvHandle; }
    // The entry points; the library must be loaded.
    TODBCCliAPI &GetCliAPI() const;

    void LoadCliLibrary();
    void UnloadCliLibrary();
    void FreeEnvironment();

protected:
    virtual std::unique_ptr<TODBCCliAPI> CreateCliAPI();
    virtual QString GetLibraryName() const;

private:
    struct TLibraryCloser
    {
        void operator()(void *library) const;
    };
    std::recursive_mutex FLock;
    std::unique_ptr<void, TLibraryCloser> FLibrary;
    std::unique_ptr<TODBCCliAPI> FCliAPI;
    SQLHENV FEnvHandle = nullptr;
};

class TDB2Environment : public TODBCEnvironment
{
public:
    TDB2CliAPI &GetDB2CliAPI() const { return static_cast<TDB2CliAPI &>(GetCliAPI()); }

protected:
    std::unique_ptr<TODBCCliAPI> CreateCliAPI() override;
    QString GetLibraryName() const override;
};

// True unless the return code is success or success with information; "need data" and
// "no data" count as errors here.
inline bool IsCliError(SQLRETURN rc)
{
    return rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO;
}

// The text a CLI call left in a buffer: up to its terminating zero, at most maxLength units.
QString CliText(const SQLWCHAR *text, qsizetype maxLength);
// A text for an input argument of a CLI call: its UTF-16 units and a terminating zero.
std::vector<SQLWCHAR> CliInputText(const QString &text);

// Counted references to the process-wide environment of each kind.
std::shared_ptr<TODBCEnvironment> GetODBCEnvironment();
std::shared_ptr<TDB2Environment> GetDB2Environment();

// The driver-manager library of the generic kind, the system's unixODBC unless set otherwise
// (also the default of the provider's option "DriverManager"); a change affects only its next
// load. Only an absolute path or a bare name loads.
inline constexpr char DefaultODBCDriverManager[] = "libodbc.so.2";
QString GetODBCDriverManager();
void SetODBCDriverManager(const QString &name);

// The CLI library of the DB2 kind. The environment variable TOLVANE_CLI_LIBRARY wins (a
// supported setting for one run; the test rig sets it); then the name a caller set; then
// "CliLibrary" of the section "DB2" in "config.ini" of the application-data folder, unless
// someone other than the user (or root) can write that file or its folder; then
// "libdb2o.so.1" in the "lib" folder of the saved CLI driver folder when it is there; else
// "libdb2o.so.1" from the library path. Whatever the source, a library is loaded only by an
// absolute path or by a bare name (which the system's loader looks up): a relative path fails
// to load.
void SetDB2CliLibrary(const QString &name);
// The folder is made absolute when it is set.
void SetDB2CliDriverFolder(const QString &folder);
QString DB2CliLibraryName();

} // namespace tolvane
