/*
 * Implements connections and transactions over the CLI functions. Connect builds or takes a
 * connection string, opens a driver handle, reads facts about the driver and then runs the base
 * class's part; Disconnect lets go of the handle and frees it if it is owned. Failures go through
 * Check, which makes an EODBCError of the diagnostics and shows it to the error hook before
 * throwing. That hook may reconnect in the middle of a call, so handles are kept in locals and
 * FHandleSerial tells whether the current one was replaced. Connection strings are traced to a
 * process-wide hook with their passwords masked.
 */
#include "data/access/providers/UODBCClasses.h"

#include "data/access/providers/UODBCLoader.h"
#include "data/access/providers/UODBCMetaData.h"

#include "platform/UCleanupLog.h"
#include "platform/UScopeGuard.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <utility>

namespace tolvane {

namespace {

// Connections may be used from any thread while another one sets the hook.
struct TTraceHook
{
    std::mutex Lock;
    std::function<void(const QString &)> Hook;
};

TTraceHook &TraceHook()
{
    static TTraceHook hook;
    return hook;
}



// Where the value that starts at from ends: at the next ";" outside braces, else at the end.
// Blanks before an opening brace do not keep it from counting.
qsizetype ValueEnd(const QString &text, qsizetype from)
{
    // For "{a;b}};c};UID=u" and from 0 the scan passes the first ";", the doubled "}" and the
    // second ";", stops at the "}" after "c" and returns 9, the index of the ";" behind it.
    qsizetype pos = from;
    while (pos < text.size() && text[pos].isSpace())
        ++pos;
    if (pos < text.size() && text[pos] == QLatin1Char('{')) {
        for (++pos; pos < text.size(); ++pos) {
            if (text[pos] != QLatin1Char('}'))
                continue;
            if (pos + 1 < text.size() && text[pos + 1] == QLatin1Char('}'))
                ++pos; // a doubled "}" stands for one inside the value
            else
                break;
        }
    }
    // An unclosed brace leaves pos at the end, so the rest of the text counts as the value.
    const qsizetype end = text.indexOf(QLatin1Char(';'), pos);
    return end < 0 ? text.size() : end;
}

int VersionPart(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

QString ConnectionStringValue(const QString &keyword, const QString &value)
{
    if (value.contains(QChar(0)))
        throw Exception(QStringLiteral("The value of \"%1\" contains a NUL character, which "
                                       "cannot be passed in a connection string")
                            .arg(keyword));
    // A value that could end early or add keywords goes in braces, where a "}" is doubled.
    const bool needsBraces = value.contains(QLatin1Char(';')) ||
                             value.contains(QLatin1Char('{')) ||
                             value.contains(QLatin1Char('}')) ||
                             value.contains(QLatin1Char('=')) ||
                             (!value.isEmpty() && (value.front().isSpace() ||
                                                   value.back().isSpace()));
    if (!needsBraces)
        return value;
    // The value "a;b}c" becomes "{a;b}}c}"; ValueEnd reads it back by the same doubling rule.
    QString escaped = value;
    escaped.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

// "DSN=x;PWD={a;b};UID=u" comes out as "DSN=x;PWD=***;UID=u". Values are cut with ValueEnd, so a
// ";" inside braces does not leave half a password visible.
QString MaskConnectionStringPassword(const QString &connectionString)
{
    QString result;
    qsizetype pos = 0;
    while (pos < connectionString.size()) {
        const qsizetype equals = connectionString.indexOf(QLatin1Char('='), pos);
        if (equals < 0) {
            result += connectionString.mid(pos);
            break;
        }
        const qsizetype end = ValueEnd(connectionString, equals + 1);
        const QString key = connectionString.mid(pos, equals - pos);
        const QString name = key.trimmed().toLower();
        result += key + QLatin1Char('=');
        if (name == QLatin1String("pwd") || name == QLatin1String("newpwd")
            || name.contains(QLatin1String("password")))
            result += QLatin1String("***");
        else
            result += connectionString.mid(equals + 1, end - equals - 1);
        if (end < connectionString.size())
            result += QLatin1Char(';');
        pos = end + 1;
    }
    return result;
}

void CliTrace(const QString &text)
{
    std::function<void(const QString &)> hook;
    {
        TTraceHook &trace = TraceHook();
        const std::lock_guard<std::mutex> guard(trace.Lock);
        hook = trace.Hook;
    }
    // Called on a copy and outside the lock: the hook may be replaced meanwhile, or trace
    // through code that sets it.
    if (hook)
        hook(text);
}

void SetCliTraceHook(std::function<void(const QString &)> hook)
{
    TTraceHook &trace = TraceHook();
    const std::lock_guard<std::mutex> guard(trace.Lock);
    // Destroying the old hook may run code of its captured objects; under this non-recursive lock
    // a trace from there would deadlock.
    std::swap(trace.Hook, hook);
    // The previous hook goes when this function returns, outside the lock.
}

// --- TODBCConnection ----------------------------------------------------------------------

TODBCConnection::~TODBCConnection()
{
    // The error hook's owner may be going away too, and a reconnect now would open a session
    // that nothing closes: a failed disconnect here is logged, not retried. The handle is freed
    // whatever the driver answered.
    SetOnError(nullptr);
    try {
        Disconnect();
    } catch (...) {
        LogCleanupFailure(QStringLiteral("Disconnecting a connection that goes away"));
    }
}

std::shared_ptr<TODBCEnvironment> TODBCConnection::GetEnvironment()
{
    return GetODBCEnvironment();
}

TODBCCliAPI &TODBCConnection::Cli() const
{
    Q_ASSERT(FEnvironment);
    return FEnvironment->GetCliAPI();
}

bool TODBCConnection::CancelRunningStatement()
{
    // The lock stays held across SQLCancel: the thread that runs the statement has to wait in
    // ~TRunningStatement, so the handle cannot be withdrawn during the call.
    std::lock_guard lock(FRunningLock);
    if (!FRunningStatement)
        return false;
    try {
        // A cancel the driver refused leaves the statement running: its end is its own.
        if (IsCliError(Cli().SQLCancel(FRunningStatement)))
            return false;
        // The running call returns with the server's error for a cancelled statement.
        FRunningCancelled = true;
        // True means that the driver took the request, not that the statement has ended.
        return true;
    } catch (...) {
        // A library without SQLCancel: the statement runs to its end.
        LogCleanupFailure(QStringLiteral("Cancelling the running statement"));
        return false;
    }
}

// Registers a statement for the time its call runs, so that CancelRunningStatement on another
// thread can find it. The connection has one slot, so two registrations must not overlap.
TRunningStatement::TRunningStatement(TODBCConnection &connection, SQLHSTMT statement,
                                     bool *cancelled)
    : FConnection(connection), FCancelled(cancelled)
{
    std::lock_guard lock(FConnection.FRunningLock);
    FConnection.FRunningStatement = statement;
    // Cleared so that a cancel of an earlier statement is not credited to this one.
    FConnection.FRunningCancelled = false;
}

TRunningStatement::~TRunningStatement()
{
    // The flag is copied out under the lock, after which no cancel can reach this statement; its
    // target must outlive this object.
    std::lock_guard lock(FConnection.FRunningLock);
    FConnection.FRunningStatement = nullptr;
    if (FCancelled)
        *FCancelled = FConnection.FRunningCancelled;
}

// Reads the diagnostics at once, as a further call on the same handle would replace them.
// HandleError may clear fail; then Abort() ends the call in place of the error.
void TODBCConnection::ProcessError(SQLSMALLINT handleType, SQLHANDLE handle, void *component,
                                   SQLRETURN rc)
{
    EODBCError error = Cli().CreateError(handleType, handle, rc);
    error.SetComponent(component);
    bool fail = true;
    HandleError(error, fail);
    if (fail)
        throw error;
    Abort();
}

// SQL_NO_DATA and SQL_NEED_DATA raise here as well, so a caller for whom they are normal answers
// has to test rc first.
void TODBCConnection::Check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle,
                            void *component)
{
    if (IsCliError(rc))
        ProcessError(handleType, handle, component, rc);
}

// Does nothing without a handle or an environment, and ignores the driver's answer, as there is
// nothing left to do with a handle that is being given up.
void TODBCConnection::FreeHandle(SQLHDBC handle)
{
    if (handle && FEnvironment)
        Cli().SQLFreeHandle(SQL_HANDLE_DBC, handle);
}

// The serial counts takings, because the handle's value alone proves nothing: a driver may hand
// out the address of a freed handle again.
void TODBCConnection::TakeHandle(SQLHDBC handle)
{
    FHandle = handle;
    ++FHandleSerial;
}

// Returns a connected handle without storing it; the caller takes it over with TakeHandle. If a
// later step throws, the handle allocated here is freed.
SQLHDBC TODBCConnection::DriverConnect(const QString &connectString)
{
    if (!FEnvironment)
        FEnvironment = GetEnvironment();
    FEnvironment->AllocEnvironment();
    auto &cli = Cli();
    SQLHDBC handle = nullptr;
    // No connection handle exists if this fails, so the diagnostics are read from the environment.
    Check(cli.SQLAllocHandle(SQL_HANDLE_DBC, FEnvironment->GetEnvHandle(), &handle),
          SQL_HANDLE_ENV, FEnvironment->GetEnvHandle(), FOwnerComponent);
    // The handle stays ours until the driver has connected it: an error hook that reconnects
    // meanwhile works on a handle of its own.
    {
        const TScopeFail freeHandle([&] { FreeHandle(handle); });
        // A login timeout works only when set before connecting; 0 leaves the driver's own
        // default.
        if (FConnectionTimeout != 0)
            Check(cli.SQLSetConnectAttrW(handle, SQL_ATTR_LOGIN_TIMEOUT,
                                         reinterpret_cast<SQLPOINTER>(SQLLEN(FConnectionTimeout)),
                                         0),
                  SQL_HANDLE_DBC, handle, FOwnerComponent);
        const QString text = connectString.isEmpty() ? BuildConnectionString() : connectString;
        // The length is passed as a 16-bit number, so 32767 units are the limit; the cast below
        // would turn a larger size into a wrong one.
        if (text.size() > std::numeric_limits<SQLSMALLINT>::max())
            throw Exception(QStringLiteral("Connection string is too long"));
        CliTrace(QStringLiteral("Connect: ") + MaskConnectionStringPassword(text));
        std::vector<SQLWCHAR> wide = CliInputText(text);
        SQLSMALLINT outLength = 0;
        Check(cli.SQLDriverConnectW(handle, nullptr, wide.data(),
                                    static_cast<SQLSMALLINT>(text.size()), nullptr, 0,
                                    &outLength, SQL_DRIVER_NOPROMPT),
              SQL_HANDLE_DBC, handle, FOwnerComponent);
    }
    return handle;
}

void TODBCConnection::ReadDriverFacts()
{
    const QString version = GetInfoText(SQL_DRIVER_ODBC_VER);
    const qsizetype point = version.indexOf(QLatin1Char('.'));
    const int major = VersionPart(point < 0 ? version : version.left(point));
    const int minor = point < 0 ? 0 : VersionPart(version.mid(point + 1));
    // "03.52" gives major 3 and minor 52, stored as 3 * 256 + 52 = 820, so versions compare as
    // plain numbers.
    FDriverODBCVersion = static_cast<std::uint16_t>(major * 256 + minor);
    // A 16-bit answer in a zeroed 32-bit buffer: a driver that writes either size is read right.
    SQLUINTEGER identCase = 0;
    Check(Cli().SQLGetInfoW(FHandle, SQL_IDENTIFIER_CASE, &identCase, 4, nullptr),
          SQL_HANDLE_DBC, FHandle, FOwnerComponent);
    switch (static_cast<SQLUSMALLINT>(identCase)) {
    case SQL_IC_UPPER: FIdentCase = icUpper; break;
    case SQL_IC_LOWER: FIdentCase = icLower; break;
    case SQL_IC_SENSITIVE: FIdentCase = icSensitive; break;
    default: FIdentCase = icMixed; break;
    }
}

void TODBCConnection::Connect(const QString &connectString)
{
    // An open connection is kept as it is, and the given string is not looked at.
    if (FConnected)
        return;
    TakeHandle(DriverConnect(connectString));
    const std::uint64_t serial = FHandleSerial;
    // Set before the next steps: an error hook that calls Disconnect during them would otherwise
    // find nothing to close.
    FConnected = true;
    FOwnsNativeConnection = true;
    try {
        ReadDriverFacts();
        AfterConnect();
        TDlConnection::Connect(connectString);
    } catch (const EFailOver &) {
        // Passed on without cleaning up; this handler must stay ahead of the general one, which
        // would close the current handle.
        throw;
    } catch (...) {
        // A handle that reached the server is disconnected first: a driver refuses to free a
        // connected handle, and the server session would stay open. A reconnect run by the
        // error hook has already closed this handle and keeps its own, if it got one.
        if (FHandleSerial == serial && FHandle) {
            Cli().SQLDisconnect(FHandle);
            FreeHandle(FHandle);
            FHandle = nullptr;
            FConnected = false;
        }
        throw;
    }
}

void TODBCConnection::Disconnect()
{
    if (!FConnected)
        return;
    // The connection lets go of its handle before the driver is asked: an error hook that
    // reconnects then starts from a clean state, and its new handle is not the one freed here.
    FConnected = false;
    const SQLHDBC handle = std::exchange(FHandle, nullptr);
    // Reset to true for the next handle. A handle borrowed through AssignConnect is merely dropped
    // here, as it belongs to the source.
    const bool owned = std::exchange(FOwnsNativeConnection, true);
    FCachedCatalog.clear();
    FCachedSchema.clear();
    if (!owned || !handle)
        return;
    // The handle goes in every case, but only after its error has been read from it.
    {
        // Covers the throwing path; the call after the block frees the handle when the disconnect
        // succeeds.
        const TScopeFail freeHandle([&] { FreeHandle(handle); });
        Check(Cli().SQLDisconnect(handle), SQL_HANDLE_DBC, handle, FOwnerComponent);
    }
    FreeHandle(handle);
}

// Runs a throwaway command and judges only the SQLSTATE. A server that rejects the text with
// 42000, a syntax error, has answered, so the method returns normally; exceptions of other types
// pass through.
void TODBCConnection::CheckIsValid()
{
    TODBCCommand command;
    command.SetConnection(this);
    command.SetOwnerComponent(FOwnerComponent);
    command.SetSQL(QStringLiteral("SELECT 1"));
    try {
        command.Execute();
    } catch (const EODBCError &error) {
        // Any answer of the server means the connection lives; class 08 and 40003 mean it
        // was lost.
        if (error.State().startsWith(QLatin1String("08")) || error.State() == "40003")
            throw;
    }
}

// Copies settings, not the session: handle, environment and caches stay as they are. A source of
// another class gives only what the base class copies.
void TODBCConnection::Assign(const TDlConnection &source)
{
    TDlConnection::Assign(source);
    if (const auto *other = dynamic_cast<const TODBCConnection *>(&source)) {
        FUseUnicode = other->FUseUnicode;
        FConnectionTimeout = other->FConnectionTimeout;
        FDSNType = other->FDSNType;
        FVarBinaryAsBlob = other->FVarBinaryAsBlob;
        FLongVarBinaryAsBlob = other->FLongVarBinaryAsBlob;
        FColumnWiseBinding = other->FColumnWiseBinding;
    }
}

// Borrows the source's session instead of opening one. The source keeps ownership, so it has to
// stay connected for as long as this object uses the handle.
void TODBCConnection::AssignConnect(TDlConnection *source)
{
    // Without this test the Disconnect below would close the very session to be shared.
    if (source == this)
        return;
    Disconnect();
    auto *other = dynamic_cast<TODBCConnection *>(source);
    // A null source or one of another class leaves this connection disconnected.
    if (!other)
        return;
    Assign(*other);
    FEnvironment = other->FEnvironment;
    TakeHandle(other->FHandle);
    FDriverODBCVersion = other->FDriverODBCVersion;
    FIdentCase = other->FIdentCase;
    FCachedCatalog = other->FCachedCatalog;
    FCachedSchema = other->FCachedSchema;
    GetInternalTransaction()->AssignConnect(other->GetInternalTransaction());
    FConnected = FHandle != nullptr;
    FOwnsNativeConnection = false;
}

QString TODBCConnection::GetInfoText(SQLUSMALLINT infoType)
{
    // SQLGetInfoW counts in bytes: 256 bytes hold 128 UTF-16 units, and the buffer has one more
    // that stays zero. A longer answer is cut and returns success with information, which Check
    // lets through.
    constexpr SQLSMALLINT BufferBytes = 256;
    SQLWCHAR buffer[BufferBytes / 2 + 1] = {};
    SQLSMALLINT length = 0;
    Check(Cli().SQLGetInfoW(FHandle, infoType, buffer, BufferBytes, &length), SQL_HANDLE_DBC,
          FHandle, FOwnerComponent);
    return CliText(buffer, BufferBytes / 2);
}

QString TODBCConnection::SearchPatternEscape()
{
    // A flag of its own is needed because an empty text is a valid answer: the driver has no
    // escape character.
    if (!FSearchPatternEscapeRead) {
        FSearchPatternEscape = GetInfoText(SQL_SEARCH_PATTERN_ESCAPE);
        FSearchPatternEscapeRead = true;
    }
    return FSearchPatternEscape;
}

QString TODBCConnection::GetServerVersion()
{
    return GetInfoText(SQL_DBMS_VER);
}

QString TODBCConnection::GetServerVersionFull()
{
    return GetInfoText(SQL_DBMS_NAME) + QLatin1Char(' ') + GetInfoText(SQL_DBMS_VER);
}

QString TODBCConnection::GetClientVersion()
{
    return GetInfoText(SQL_DRIVER_VER);
}

// With ntAuto the server text decides, and the "=" test comes first: "FILEDSN=a.dsn" is a
// connection string, "a.dsn" a file, "SAMPLE" a source name. For "SAMPLE", user "joe" and password
// "a;b" the result is "DSN=SAMPLE;UID=joe;PWD={a;b}".
QString TODBCConnection::BuildConnectionString()
{
    TDSNType kind = FDSNType;
    if (kind == ntAuto) {
        if (FServer.contains(QLatin1Char('=')))
            kind = ntConnectionString;
        else if (FServer.contains(QLatin1String(".dsn")))
            kind = ntFile;
        else
            kind = ntName;
    }
    // Built before the kind is examined, so a NUL in the user name or password raises an error
    // whatever the kind.
    const QString logon = QStringLiteral(";UID=") + ConnectionStringValue("UID", FUsername) +
                          QStringLiteral(";PWD=") + ConnectionStringValue("PWD", FPassword);
    switch (kind) {
    case ntFile:
        return QStringLiteral("FILEDSN=") + ConnectionStringValue("FILEDSN", FServer) + logon;
    case ntConnectionString: {
        QString text = FServer;
        // A "UID=" already in the text wins over FUsername, and an empty name adds nothing; the
        // password below follows the same rule.
        if (!text.contains(QLatin1String("UID=")) && !FUsername.isEmpty())
            text += QStringLiteral(";UID=") + ConnectionStringValue("UID", FUsername);
        if (!text.contains(QLatin1String("PWD=")) && !FPassword.isEmpty())
            text += QStringLiteral(";PWD=") + ConnectionStringValue("PWD", FPassword);
        return text;
    }
    default:
        return QStringLiteral("DSN=") + ConnectionStringValue("DSN", FServer) + logon;
    }
}

// Empty means not read yet, so a server that reports an empty catalog is asked again on the next
// call. Disconnect clears the value, because it belongs to the session.
QString TODBCConnection::GetCachedCatalog()
{
    if (FCachedCatalog.isEmpty())
        FCachedCatalog = GetCurrentCatalog();
    return FCachedCatalog;
}

QString TODBCConnection::GetCachedSchema()
{
    if (FCachedSchema.isEmpty())
        FCachedSchema = GetCurrentSchema();
    return FCachedSchema;
}

// Returns true for a property handled here; others go to the base class. The connection timeout is
// only stored and takes effect at the next connect.
bool TODBCConnection::SetProp(int prop, const Variant &value)
{
    switch (prop) {
    case prConnectionTimeout:
        FConnectionTimeout = value.AsInteger();
        return true;
    case prUseUnicode:
        FUseUnicode = value.AsBoolean();
        return true;
    case prDSNType:
        FDSNType = static_cast<TDSNType>(value.AsInteger());
        return true;
    case prDetectFieldsOnPrepare:
        FDetectFieldsOnPrepare = value.AsBoolean();
        return true;
    case prVarBinaryAsBlob:
        FVarBinaryAsBlob = value.AsBoolean();
        return true;
    case prLongVarBinaryAsBlob:
        FLongVarBinaryAsBlob = value.AsBoolean();
        return true;
    case prColumnWiseBinding:
        FColumnWiseBinding = value.AsBoolean();
        return true;
    case prDriverManager:
        // Reaches beyond this connection: the name is process-wide and applies when the driver
        // manager is loaded the next time.
        SetODBCDriverManager(value.AsString());
        return true;
    default:
        return TDlConnection::SetProp(prop, value);
    }
}

bool TODBCConnection::GetProp(int prop, Variant &value)
{
    value = Variant();
    switch (prop) {
    case prConnectionTimeout:
        value = FConnectionTimeout;
        return true;
    case prUseUnicode:
        value = FUseUnicode;
        return true;
    case prDSNType:
        value = static_cast<int>(FDSNType);
        return true;
    case prDetectFieldsOnPrepare:
        value = FDetectFieldsOnPrepare;
        return true;
    case prVarBinaryAsBlob:
        value = FVarBinaryAsBlob;
        return true;
    case prLongVarBinaryAsBlob:
        value = FLongVarBinaryAsBlob;
        return true;
    case prColumnWiseBinding:
        value = FColumnWiseBinding;
        return true;
    case prDriverManager:
        value = GetODBCDriverManager();
        return true;
    case prMaxStringSize:
        // A fixed answer, for which SetProp has no case of its own.
        value = 4000;
        return true;
    default:
        return TDlConnection::GetProp(prop, value);
    }
}

// The result is the address of a factory function, which stands in for a class reference; the
// object is created by calling it.
TDlCommandClass TODBCConnection::GetCommandClass() const
{
    return &NewInstance<TODBCCommand, TDlCommand>;
}

TDlRecordSetClass TODBCConnection::GetRecordSetClass() const
{
    return &TDlRecordSet::Make<TODBCRecordSet, TDlRecordSet>;
}

namespace {

std::unique_ptr<TDlMetaData> NewODBCMetaData()
{
    return TDlMetaData::Make<TODBCMetaData>();
}

} // namespace

std::unique_ptr<TODBCMetaDataRecordSet> TODBCConnection::CreateMetaDataRecordSet()
{
    auto recordSet = TDlRecordSet::Make<TODBCMetaDataRecordSet>();
    recordSet->DataTypeMap().Enabled = false;
    recordSet->SetConnection(this);
    return recordSet;
}

TDlLoaderClass TODBCConnection::GetLoaderClass() const
{
    return &NewODBCLoader;
}

TDlMetaDataClass TODBCConnection::GetMetaDataClass() const
{
    // The DB2 connection reads its catalog the same way.
    return &NewODBCMetaData;
}

TDlTransactionClass TODBCConnection::GetTransactionClass() const
{
    return &NewInstance<TODBCTransaction, TDlTransaction>;
}

// --- TODBCTransaction ---------------------------------------------------------------------

TODBCConnection &TODBCTransaction::FirstConnection() const
{
    if (FConnections.empty())
        throw Exception(QStringLiteral("There are no connections in the transaction"));
    // Work on the transaction goes through this connection alone. The cast is unchecked, so the
    // list must hold connections of this class.
    return static_cast<TODBCConnection &>(*FConnections.front());
}

// CLI has no call that begins a transaction: with autocommit off, the next statement opens one.
void TODBCTransaction::StartTransaction()
{
    TODBCConnection &connection = FirstConnection();
    if (!connection.GetConnected())
        throw Exception(QStringLiteral("One of the connections in the transaction is not active"));
    SQLINTEGER level = 0;
    switch (FIsolationLevel) {
    case ilReadCommitted: level = SQL_TXN_READ_COMMITTED; break;
    case ilReadUnCommitted: level = SQL_TXN_READ_UNCOMMITTED; break;
    case ilRepeatableRead: level = SQL_TXN_REPEATABLE_READ; break;
    case ilIsolated:
    case ilSnapshot: level = SQL_TXN_SERIALIZABLE; break;
    default: throw Exception(QStringLiteral("Unsupported transaction isolation level"));
    }
    auto &cli = connection.Cli();
    SQLHDBC handle = connection.Handle();
    RunReported([&] {
        // The isolation level is set before autocommit goes off, since it cannot be changed inside
        // an open transaction.
        connection.Check(cli.SQLSetConnectAttrW(handle, SQL_ATTR_TXN_ISOLATION,
                                                reinterpret_cast<SQLPOINTER>(SQLLEN(level)), 0),
                         SQL_HANDLE_DBC, handle, connection.OwnerComponent());
        connection.Check(cli.SQLSetConnectAttrW(handle, SQL_ATTR_AUTOCOMMIT,
                                                reinterpret_cast<SQLPOINTER>(
                                                    SQLLEN(SQL_AUTOCOMMIT_OFF)),
                                                0),
                         SQL_HANDLE_DBC, handle, connection.OwnerComponent());
    });
    // Set last, so an exception above does not leave the transaction marked as active.
    FActive = true;
}

void TODBCTransaction::EndTransaction(SQLSMALLINT completion)
{
    CheckActive();
    if (FNative) {
        TODBCConnection &connection = FirstConnection();
        auto &cli = connection.Cli();
        SQLHDBC handle = connection.Handle();
        RunReported([&] {
            // Completing comes first: turning autocommit on commits an open transaction, so in the
            // reverse order a rollback would keep the changes.
            connection.Check(cli.SQLEndTran(SQL_HANDLE_DBC, handle, completion), SQL_HANDLE_DBC,
                             handle, connection.OwnerComponent());
            connection.Check(cli.SQLSetConnectAttrW(handle, SQL_ATTR_AUTOCOMMIT,
                                                    reinterpret_cast<SQLPOINTER>(
                                                        SQLLEN(SQL_AUTOCOMMIT_ON)),
                                                    0),
                             SQL_HANDLE_DBC, handle, connection.OwnerComponent());
        });
    }
    // An exception above skips this line, so the transaction still counts as active after a failed
    // end.
    FActive = false;
}

void TODBCTransaction::Commit()
{
    EndTransaction(SQL_COMMIT);
}

void TODBCTransaction::Rollback()
{
    EndTransaction(SQL_ROLLBACK);
}

// The name goes into the SQL text as it stands, so it must already be a valid identifier.
void TODBCTransaction::Savepoint(const QString &name)
{
    CheckActive();
    FirstConnection().ExecuteSQL(QStringLiteral("SAVEPOINT ") + name);
}

void TODBCTransaction::ReleaseSavepoint(const QString &name)
{
    CheckActive();
    FirstConnection().ExecuteSQL(QStringLiteral("RELEASE SAVEPOINT ") + name);
}

// Undoes only the work since the savepoint; FActive stays set, and the transaction still needs
// Commit or Rollback.
void TODBCTransaction::RollbackToSavepoint(const QString &name)
{
    CheckActive();
    FirstConnection().ExecuteSQL(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
}

} // namespace tolvane
