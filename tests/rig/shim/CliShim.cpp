// The CLI library of the database test rig: every entry point forwards to the unixODBC driver
// manager, which reaches PostgreSQL through the psqlodbc driver registered under the DB2
// driver's name. Only what PostgreSQL refuses is rewritten here: the DB2 connection keywords,
// SET SCHEMA, SET PATH, VALUES (CURRENT SCHEMA), NEXT VALUE FOR, the savepoint suffix and BLOB
// columns. It answers the identifier case "upper", as DB2 does.
//
// Names: DB2 folds an ordinary name to upper case where PostgreSQL folds it to lower case. The
// rig keeps every name with the case of its ASCII letters swapped, so that DB2's ORDERS, written
// bare or as "ORDERS", is the cluster's orders, and DB2's "orders" is the cluster's ORDERS. The
// shim swaps the case of delimited names in statements and of the names of catalog calls, and
// swaps it back in the names it returns; the catalog views of db2compat.sql show the names
// swapped back. So every name the program reads from the catalog can be used as it is shown.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

void *DriverManager()
{
    // Loaded once and kept: the driver manager holds the driver for the whole process.
    static void *library = [] {
        const char *name = getenv("TOLVANE_RIG_DRIVER_MANAGER");
        return dlopen(name && *name ? name : "libodbc.so.2", RTLD_NOW | RTLD_LOCAL);
    }();
    return library;
}

void *Target(const char *name)
{
    void *library = DriverManager();
    return library ? dlsym(library, name) : nullptr;
}

QString FromWide(const SQLWCHAR *text, long length)
{
    if (!text)
        return QString();
    if (length == SQL_NTS || length < 0) {
        length = 0;
        while (text[length])
            ++length;
    }
    return QString(reinterpret_cast<const QChar *>(text), length);
}

// The "keyword=value" pairs of a connection string; a value in braces may hold ";" and a
// doubled "}".
QStringList SplitPairs(const QString &text)
{
    QStringList pairs;
    QString current;
    bool braced = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (braced && c == QLatin1Char('}')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('}')) {
                current += QLatin1String("}}");
                ++i;
                continue;
            }
            braced = false;
        } else if (!braced && c == QLatin1Char('{')) {
            braced = true;
        } else if (!braced && c == QLatin1Char(';')) {
            if (!current.isEmpty())
                pairs << current;
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.isEmpty())
        pairs << current;
    return pairs;
}

// Keywords as psqlodbc knows them. A connection without a host names a catalogued
// database, which on the rig is the local cluster.
QString RewriteConnectionString(const QString &text)
{
    QStringList pairs;
    bool hasHost = false;
    for (const QString &pair : SplitPairs(text)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        const QString key = pair.left(equals).trimmed().toLower();
        const QString value = equals < 0 ? QString() : pair.mid(equals + 1);
        if (key == QLatin1String("protocol"))
            continue;
        if (key == QLatin1String("hostname")) {
            pairs << QStringLiteral("server=") + value;
            hasHost = true;
            continue;
        }
        pairs << pair;
    }
    if (!hasHost) {
        const QString port = qEnvironmentVariable("TOLVANE_RIG_PORT", QStringLiteral("50000"));
        pairs << QStringLiteral("server=127.0.0.1") << QStringLiteral("port=") + port;
    }
    // The driver's own statement rollback keeps a savepoint open until the next statement,
    // and releasing it drops the savepoints the program set meanwhile. The shim rolls back
    // failed statements itself (see Execute below).
    pairs << QStringLiteral("Protocol=7.4-0");
    // DB2 takes a long binary parameter for a BLOB column; the driver would otherwise look for
    // a large object where the column holds the bytes themselves.
    pairs << QStringLiteral("ByteaAsLongVarBinary=1");
    return pairs.join(QLatin1Char(';'));
}

// ASCII letters only, as PostgreSQL folds them in a name.
template<class TChar>
TChar SwapAsciiCase(TChar c)
{
    if (c >= 'a' && c <= 'z')
        return TChar(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z')
        return TChar(c - 'A' + 'a');
    return c;
}

QString SwapCase(QString name)
{
    for (QChar &c : name)
        c = QChar(SwapAsciiCase(c.unicode()));
    return name;
}

// The statement with the case of its delimited names swapped; string literals and comments are
// kept as they are.
QString SwapDelimitedNames(const QString &sql)
{
    QString text = sql;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"') {
            // A doubled quote stands for itself inside the literal or the name.
            for (++i; i < size; ++i) {
                if (text[i] == c) {
                    if (i + 1 < size && text[i + 1] == c)
                        ++i;
                    else
                        break;
                } else if (c == u'"') {
                    text[i] = QChar(SwapAsciiCase(text[i].unicode()));
                }
            }
        } else if (c == u'-' && i + 1 < size && text[i + 1] == u'-') {
            while (i < size && text[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < size && text[i + 1] == u'*') {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? size : end + 1;
        }
    }
    return text;
}

QString Quoted(const QString &text)
{
    QString doubled = text;
    doubled.replace(QLatin1String("'"), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString RewriteStatement(const QString &statement)
{
    static const QRegularExpression setSchema(
        QStringLiteral("^\\s*SET\\s+(?:CURRENT\\s+)?SCHEMA\\s*=?\\s*(.+?)\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression setPath(
        QStringLiteral("^\\s*SET\\s+(?:CURRENT\\s+)?(?:FUNCTION\\s+)?PATH\\s*=?\\s*(.+?)\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression currentSchema(QStringLiteral("\\bCURRENT\\s+SCHEMA\\b"),
                                                  QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression retainCursors(
        QStringLiteral("^(\\s*SAVEPOINT\\s+.*?)\\s+ON\\s+ROLLBACK\\s+RETAIN\\s+CURSORS\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);

    const QString sql = SwapDelimitedNames(statement);
    QRegularExpressionMatch match = setSchema.match(sql);
    if (match.hasMatch()) // functions and DB2 type names resolve through sysibm, as on DB2
        return QStringLiteral("SET search_path TO ") + match.captured(1) +
               QStringLiteral(", sysibm");
    match = setPath.match(sql);
    if (match.hasMatch()) // PostgreSQL has no function path: keep it where tests can read it
        return QStringLiteral("SET tolvane.function_path TO ") + Quoted(match.captured(1));
    match = retainCursors.match(sql);
    if (match.hasMatch())
        return match.captured(1);
    // BLOB and (VAR)BINARY columns are bytea itself, not a domain over it: the driver describes
    // a parameter by the column's type and sends bytes only for bytea (or a large object).
    static const QRegularExpression tableDefinition(QStringLiteral("^\\s*(CREATE|ALTER)\\s"),
                                                    QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blobType(
        QStringLiteral("\\b(?:BLOB|VARBINARY|BINARY)\\b(\\s*\\(\\s*\\d+\\s*[KMG]?\\s*\\))?"),
        QRegularExpression::CaseInsensitiveOption);
    QString text = sql;
    if (tableDefinition.match(text).hasMatch())
        text.replace(blobType, QStringLiteral("BYTEA"));
    // DB2's MERGE may qualify the columns its update sets with the target's alias; PostgreSQL
    // names them bare.
    static const QRegularExpression mergeTarget(
        QStringLiteral("^\\s*MERGE\\s+INTO\\s+\\S+\\s+(?:AS\\s+)?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    match = mergeTarget.match(text);
    if (match.hasMatch()) {
        const QRegularExpression setTarget(
            QStringLiteral("(\\bSET\\s+|,\\s*)") + QRegularExpression::escape(match.captured(1))
                + QStringLiteral("\\.(\"(?:[^\"]|\"\")*\"|\\w+)\\s*="),
            QRegularExpression::CaseInsensitiveOption);
        text.replace(setTarget, QStringLiteral("\\1\\2="));
    }
    // DB2 takes a row of one value without its parentheses: "(values 1)".
    static const QRegularExpression bareValuesRow(
        QStringLiteral("\\(\\s*VALUES\\s+([^(),\\s]+)\\s*\\)"),
        QRegularExpression::CaseInsensitiveOption);
    text.replace(bareValuesRow, QStringLiteral("(VALUES (\\1))"));
    // DB2's sequence expression; PostgreSQL folds the name in nextval's text as in a statement.
    static const QRegularExpression nextValue(
        QStringLiteral("\\bNEXT\\s+VALUE\\s+FOR\\s+(\"(?:[^\"]|\"\")*\"|[\\w.$#@]+)"),
        QRegularExpression::CaseInsensitiveOption);
    for (QRegularExpressionMatch next = nextValue.match(text); next.hasMatch();
         next = nextValue.match(text, next.capturedStart() + 1)) {
        const QString call = QStringLiteral("nextval(") + Quoted(next.captured(1)) + u')';
        text.replace(next.capturedStart(), next.capturedLength(), call);
    }
    // DB2's special registers are written with a blank: "current time".
    static const QRegularExpression currentRegister(
        QStringLiteral("\\bCURRENT\\s+(TIMESTAMP|TIME|DATE)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    text.replace(currentRegister, QStringLiteral("CURRENT_\\1"));
    // DB2 answers the name as it keeps it.
    return text.replace(currentSchema, QStringLiteral("sysibm.db2_name(CURRENT_SCHEMA)"));
}

// Connections in manual-commit mode, and the connection of each statement.
struct TSessions
{
    std::mutex Lock;
    std::map<SQLHDBC, bool> ManualCommit;
    std::map<SQLHSTMT, SQLHDBC> Owner;
    std::map<SQLHSTMT, bool> TransactionControl;
    // Prepared MERGE statements and their text. PostgreSQL cannot prepare one whose VALUES
    // list holds markers without types, where DB2 takes them from their use: the shim answers
    // that a MERGE returns no rows, and runs it directly, typed by the parameters bound.
    std::map<SQLHSTMT, std::u16string> Merge;
    // Statements that wait for values sent at execution, with the connection whose statement
    // savepoint they hold until the driver has run them.
    std::map<SQLHSTMT, SQLHDBC> AwaitingData;
};

bool IsMerge(const QString &sql)
{
    static const QRegularExpression merge(QStringLiteral("^\\s*MERGE\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    return merge.match(sql).hasMatch();
}

// Statements that end a transaction or handle savepoints run without the shim's savepoint.
bool IsTransactionControl(const QString &sql)
{
    static const QRegularExpression control(
        QStringLiteral("^\\s*(SAVEPOINT|RELEASE|ROLLBACK|COMMIT)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return control.match(sql).hasMatch();
}

TSessions &Sessions()
{
    static TSessions sessions;
    return sessions;
}

SQLHDBC ManualCommitOwner(SQLHSTMT stmt)
{
    TSessions &sessions = Sessions();
    std::lock_guard<std::mutex> guard(sessions.Lock);
    auto owner = sessions.Owner.find(stmt);
    if (owner == sessions.Owner.end())
        return nullptr;
    auto manual = sessions.ManualCommit.find(owner->second);
    return manual != sessions.ManualCommit.end() && manual->second ? owner->second : nullptr;
}

// Runs one of the shim's own statements on a fresh statement handle of the connection.
void RunOwn(SQLHDBC dbc, const char16_t *sql)
{
    static auto alloc = reinterpret_cast<decltype(&::SQLAllocHandle)>(Target("SQLAllocHandle"));
    static auto execDirect = reinterpret_cast<decltype(&::SQLExecDirectW)>(
        Target("SQLExecDirectW"));
    static auto freeHandle = reinterpret_cast<decltype(&::SQLFreeHandle)>(Target("SQLFreeHandle"));
    SQLHANDLE stmt = nullptr;
    if (!alloc || !SQL_SUCCEEDED(alloc(SQL_HANDLE_STMT, dbc, &stmt)))
        return;
    std::u16string text(sql);
    execDirect(stmt, reinterpret_cast<SQLWCHAR *>(text.data()), SQL_NTS);
    freeHandle(SQL_HANDLE_STMT, stmt);
}

// Ends the statement savepoint: a statement that failed, or never ran, is undone.
void EndSavepoint(SQLHDBC dbc, bool undo)
{
    if (undo)
        RunOwn(dbc, u"ROLLBACK TO SAVEPOINT tolvane_rig_statement");
    RunOwn(dbc, u"RELEASE SAVEPOINT tolvane_rig_statement");
}

// The savepoint a statement that waited for values sent at execution held; none when it held
// none.
SQLHDBC TakeAwaitingData(SQLHSTMT stmt)
{
    std::lock_guard<std::mutex> guard(Sessions().Lock);
    const auto at = Sessions().AwaitingData.find(stmt);
    if (at == Sessions().AwaitingData.end())
        return nullptr;
    const SQLHDBC dbc = at->second;
    Sessions().AwaitingData.erase(at);
    return dbc;
}

// Inside a transaction, DB2 undoes only the failed statement; PostgreSQL would abort the
// whole transaction. Each statement runs under a savepoint of its own that is released as
// soon as the statement has run, before the program can set savepoints of its own. A
// statement whose long values go at execution runs only when the last of them is sent: its
// savepoint is ended then (SQLParamData below).
template <typename F>
SQLRETURN Execute(SQLHSTMT stmt, bool transactionControl, F run)
{
    SQLHDBC dbc = ManualCommitOwner(stmt);
    if (!dbc || transactionControl)
        return run();
    RunOwn(dbc, u"SAVEPOINT tolvane_rig_statement");
    const SQLRETURN rc = run();
    if (rc == SQL_NEED_DATA) {
        std::lock_guard<std::mutex> guard(Sessions().Lock);
        Sessions().AwaitingData[stmt] = dbc;
        return rc;
    }
    EndSavepoint(dbc, rc == SQL_ERROR);
    return rc;
}


// A name or pattern of a catalog call, with its case swapped as the cluster keeps it.
class TFoldedName
{
public:
    TFoldedName(SQLWCHAR *text, SQLSMALLINT length)
    {
        if (!text)
            return;
        QString name = length == SQL_NTS ? QString::fromUtf16(reinterpret_cast<const char16_t *>(text))
                                         : QString(reinterpret_cast<const QChar *>(text), length);
        name = SwapCase(name);
        FBuffer.assign(name.utf16(), name.utf16() + name.size());
        FBuffer.push_back(0);
        FLength = SQLSMALLINT(name.size());
        FNull = false;
    }
    SQLWCHAR *Data() { return FNull ? nullptr : FBuffer.data(); }
    SQLSMALLINT Length() const { return FLength; }

private:
    std::vector<SQLWCHAR> FBuffer;
    SQLSMALLINT FLength = 0;
    bool FNull = true;
};


// Catalog results name objects as DB2 keeps them: the names the cluster returns have their case
// swapped back as they are fetched into bound columns.
struct TBoundText
{
    SQLSMALLINT CType;
    char *Value;
    SQLLEN BufferLength;
    SQLLEN *Indicator;
    bool IsName;
};

struct TStatementState
{
    bool Catalog = false;
    // The text last prepared or run on the statement, as the program gave it.
    std::u16string Text;
    SQLLEN RowBindType = 0;
    SQLULEN *RowsFetched = nullptr;
    std::map<SQLUSMALLINT, TBoundText> Columns;
};

struct TStatements
{
    std::mutex Lock;
    std::map<SQLHSTMT, TStatementState> States;
};

TStatements &Statements()
{
    static TStatements statements;
    return statements;
}

void SetCatalog(SQLHSTMT stmt, bool catalog)
{
    std::lock_guard<std::mutex> guard(Statements().Lock);
    Statements().States[stmt].Catalog = catalog;
}

bool IsCatalog(SQLHSTMT stmt)
{
    std::lock_guard<std::mutex> guard(Statements().Lock);
    const auto at = Statements().States.find(stmt);
    return at != Statements().States.end() && at->second.Catalog;
}

// Asked on every bind, so without allocating: a record set binds its columns for each block.
bool IsNameColumn(SQLHSTMT stmt, SQLUSMALLINT column)
{
    static auto describe = reinterpret_cast<decltype(&::SQLDescribeColW)>(Target("SQLDescribeColW"));
    SQLWCHAR name[128] = {};
    SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    if (!describe || !SQL_SUCCEEDED(describe(stmt, column, name, 128, &length, &type, &size,
                                             &digits, &nullable)))
        return false;
    // Other characters than ASCII are no part of the names looked for.
    char upper[128];
    size_t n = 0;
    for (; n + 1 < std::size(name) && name[n]; ++n)
        upper[n] = name[n] < 128 ? char(QChar(char16_t(name[n])).toUpper().unicode()) : '\x7f';
    const std::string_view text(upper, n);
    return text.ends_with("_CAT") || text.ends_with("_SCHEM")
        || (text.ends_with("_NAME") && text != "TYPE_NAME" && text != "LOCAL_TYPE_NAME");
}

void SwapCaseOfNames(SQLHSTMT stmt)
{
    std::lock_guard<std::mutex> guard(Statements().Lock);
    auto at = Statements().States.find(stmt);
    if (at == Statements().States.end() || !at->second.Catalog)
        return;
    const TStatementState &state = at->second;
    const SQLULEN rows = state.RowsFetched ? *state.RowsFetched : 1;
    for (const auto &[column, bound] : state.Columns) {
        if (!bound.IsName || !bound.Value)
            continue;
        for (SQLULEN row = 0; row < rows; ++row) {
            const SQLLEN valueStride = state.RowBindType ? state.RowBindType : bound.BufferLength;
            const SQLLEN indicatorStride =
                state.RowBindType ? state.RowBindType : SQLLEN(sizeof(SQLLEN));
            char *value = bound.Value + valueStride * SQLLEN(row);
            SQLLEN indicator = SQL_NTS;
            if (bound.Indicator)
                std::memcpy(&indicator, reinterpret_cast<char *>(bound.Indicator)
                                            + indicatorStride * SQLLEN(row),
                            sizeof indicator);
            if (indicator == SQL_NULL_DATA)
                continue;
            if (bound.CType == SQL_C_WCHAR) {
                auto *text = reinterpret_cast<char16_t *>(value);
                for (SQLLEN i = 0; i + 1 < bound.BufferLength / 2 && text[i]; ++i)
                    text[i] = SwapAsciiCase(text[i]);
            } else if (bound.CType == SQL_C_CHAR) {
                for (SQLLEN i = 0; i + 1 < bound.BufferLength && value[i]; ++i)
                    value[i] = SwapAsciiCase(value[i]);
            }
        }
    }
}

void SetText(SQLHSTMT stmt, SQLWCHAR *in, SQLINTEGER length)
{
    const QString text = FromWide(in, length);
    std::lock_guard<std::mutex> guard(Statements().Lock);
    Statements().States[stmt].Text = text.toStdU16String();
}

// The test's hook on the calls that run a statement or fetch its rows (TolvaneRigSetCallHook).
struct TCallHook
{
    std::mutex Lock;
    void (*Hook)(void *, const char *, const char16_t *, bool) = nullptr;
    void *Context = nullptr;
};

TCallHook &CallHook()
{
    static TCallHook hook;
    return hook;
}

void Watch(SQLHSTMT stmt, const char *call, bool answered)
{
    std::unique_lock<std::mutex> guard(CallHook().Lock);
    const auto hook = CallHook().Hook;
    void *const context = CallHook().Context;
    guard.unlock();
    if (!hook)
        return;
    std::u16string text;
    {
        std::lock_guard<std::mutex> statements(Statements().Lock);
        text = Statements().States[stmt].Text;
    }
    hook(context, call, text.c_str(), answered);
}

// Watches the call around the driver manager's answer.
template <typename F>
SQLRETURN Watched(SQLHSTMT stmt, const char *call, F run)
{
    Watch(stmt, call, false);
    const SQLRETURN rc = run();
    Watch(stmt, call, true);
    return rc;
}

} // namespace

#define SHIM_FORWARD(name, params, args)                                                        \
    SQLRETURN SQL_API name params                                                               \
    {                                                                                           \
        static auto target = reinterpret_cast<decltype(&::name)>(Target(#name));                \
        return target ? target args : SQL_ERROR;                                                \
    }

extern "C" {

// For tests of what a program does at a given moment of a statement's life: the hook runs on
// the calling thread as SQLExecute, SQLExecDirectW or SQLFetch begins (answered false) and once
// the driver manager has answered, before the caller learns the answer (answered true), with
// the statement's text as the program gave it. A null hook ends the watch.
void TolvaneRigSetCallHook(void (*hook)(void *context, const char *call, const char16_t *text,
                                        bool answered),
                           void *context)
{
    std::lock_guard<std::mutex> guard(CallHook().Lock);
    CallHook().Hook = hook;
    CallHook().Context = context;
}

SHIM_FORWARD(SQLSetEnvAttr, (SQLHENV a, SQLINTEGER b, SQLPOINTER c, SQLINTEGER d), (a, b, c, d))
SHIM_FORWARD(SQLGetEnvAttr, (SQLHENV a, SQLINTEGER b, SQLPOINTER c, SQLINTEGER d, SQLINTEGER *e),
             (a, b, c, d, e))
SHIM_FORWARD(SQLGetConnectAttrW,
             (SQLHDBC a, SQLINTEGER b, SQLPOINTER c, SQLINTEGER d, SQLINTEGER *e), (a, b, c, d, e))
SHIM_FORWARD(SQLGetStmtAttr, (SQLHSTMT a, SQLINTEGER b, SQLPOINTER c, SQLINTEGER d, SQLINTEGER *e),
             (a, b, c, d, e))
SHIM_FORWARD(SQLGetDiagFieldW,
             (SQLSMALLINT a, SQLHANDLE b, SQLSMALLINT c, SQLSMALLINT d, SQLPOINTER e,
              SQLSMALLINT f, SQLSMALLINT *g),
             (a, b, c, d, e, f, g))
SHIM_FORWARD(SQLConnectW,
             (SQLHDBC a, SQLWCHAR *b, SQLSMALLINT c, SQLWCHAR *d, SQLSMALLINT e, SQLWCHAR *f,
              SQLSMALLINT g),
             (a, b, c, d, e, f, g))
SHIM_FORWARD(SQLDisconnect, (SQLHDBC a), (a))
SHIM_FORWARD(SQLDataSourcesW,
             (SQLHENV a, SQLUSMALLINT b, SQLWCHAR *c, SQLSMALLINT d, SQLSMALLINT *e, SQLWCHAR *f,
              SQLSMALLINT g, SQLSMALLINT *h),
             (a, b, c, d, e, f, g, h))
SHIM_FORWARD(SQLDriversW,
             (SQLHENV a, SQLUSMALLINT b, SQLWCHAR *c, SQLSMALLINT d, SQLSMALLINT *e, SQLWCHAR *f,
              SQLSMALLINT g, SQLSMALLINT *h),
             (a, b, c, d, e, f, g, h))
SHIM_FORWARD(SQLFetchScroll, (SQLHSTMT a, SQLSMALLINT b, SQLLEN c), (a, b, c))
SHIM_FORWARD(SQLGetData,
             (SQLHSTMT a, SQLUSMALLINT b, SQLSMALLINT c, SQLPOINTER d, SQLLEN e, SQLLEN *f),
             (a, b, c, d, e, f))
SHIM_FORWARD(SQLBindParameter,
             (SQLHSTMT a, SQLUSMALLINT b, SQLSMALLINT c, SQLSMALLINT d, SQLSMALLINT e, SQLULEN f,
              SQLSMALLINT g, SQLPOINTER h, SQLLEN i, SQLLEN *j),
             (a, b, c, d, e, f, g, h, i, j))
SHIM_FORWARD(SQLPutData, (SQLHSTMT a, SQLPOINTER b, SQLLEN c), (a, b, c))
SHIM_FORWARD(SQLRowCount, (SQLHSTMT a, SQLLEN *b), (a, b))
SHIM_FORWARD(SQLMoreResults, (SQLHSTMT a), (a))
SHIM_FORWARD(SQLCloseCursor, (SQLHSTMT a), (a))
SHIM_FORWARD(SQLCancel, (SQLHSTMT a), (a))
SHIM_FORWARD(SQLColAttributeW,
             (SQLHSTMT a, SQLUSMALLINT b, SQLUSMALLINT c, SQLPOINTER d, SQLSMALLINT e,
              SQLSMALLINT *f, SQLLEN *g),
             (a, b, c, d, e, f, g))
SHIM_FORWARD(SQLGetCursorNameW, (SQLHSTMT a, SQLWCHAR *b, SQLSMALLINT c, SQLSMALLINT *d),
             (a, b, c, d))
SHIM_FORWARD(SQLSetCursorNameW, (SQLHSTMT a, SQLWCHAR *b, SQLSMALLINT c), (a, b, c))
SHIM_FORWARD(SQLGetDescFieldW,
             (SQLHDESC a, SQLSMALLINT b, SQLSMALLINT c, SQLPOINTER d, SQLINTEGER e, SQLINTEGER *f),
             (a, b, c, d, e, f))
SHIM_FORWARD(SQLSetDescFieldW,
             (SQLHDESC a, SQLSMALLINT b, SQLSMALLINT c, SQLPOINTER d, SQLINTEGER e),
             (a, b, c, d, e))
SHIM_FORWARD(SQLGetTypeInfo, (SQLHSTMT a, SQLSMALLINT b), (a, b))
SHIM_FORWARD(SQLSetPos, (SQLHSTMT a, SQLSETPOSIROW b, SQLUSMALLINT c, SQLUSMALLINT d),
             (a, b, c, d))
SHIM_FORWARD(SQLBulkOperations, (SQLHSTMT a, SQLSMALLINT b), (a, b))
SHIM_FORWARD(SQLColumnPrivilegesW,
             (SQLHSTMT a, SQLWCHAR *b, SQLSMALLINT c, SQLWCHAR *d, SQLSMALLINT e, SQLWCHAR *f,
              SQLSMALLINT g, SQLWCHAR *h, SQLSMALLINT i),
             (a, b, c, d, e, f, g, h, i))
SHIM_FORWARD(SQLTablePrivilegesW,
             (SQLHSTMT a, SQLWCHAR *b, SQLSMALLINT c, SQLWCHAR *d, SQLSMALLINT e, SQLWCHAR *f,
              SQLSMALLINT g),
             (a, b, c, d, e, f, g))

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE *output)
{
    static auto target = reinterpret_cast<decltype(&::SQLAllocHandle)>(Target("SQLAllocHandle"));
    if (!target)
        return SQL_ERROR;
    const SQLRETURN rc = target(type, input, output);
    if (type == SQL_HANDLE_STMT && SQL_SUCCEEDED(rc)) {
        std::lock_guard<std::mutex> guard(Sessions().Lock);
        Sessions().Owner[*output] = input;
    }
    return rc;
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle)
{
    static auto target = reinterpret_cast<decltype(&::SQLFreeHandle)>(Target("SQLFreeHandle"));
    if (!target)
        return SQL_ERROR;
    if (type == SQL_HANDLE_STMT) {
        std::lock_guard<std::mutex> guard(Statements().Lock);
        Statements().States.erase(handle);
    }
    // A statement let go while it waited for its long values never ran.
    const SQLHDBC awaiting = type == SQL_HANDLE_STMT ? TakeAwaitingData(handle) : nullptr;
    {
        std::lock_guard<std::mutex> guard(Sessions().Lock);
        if (type == SQL_HANDLE_STMT) {
            Sessions().Owner.erase(handle);
            Sessions().TransactionControl.erase(handle);
            Sessions().Merge.erase(handle);
        }
        if (type == SQL_HANDLE_DBC) {
            Sessions().ManualCommit.erase(handle);
            for (auto it = Sessions().Owner.begin(); it != Sessions().Owner.end();) {
                if (it->second == handle) {
                    Sessions().TransactionControl.erase(it->first);
                    Sessions().Merge.erase(it->first);
                    Sessions().AwaitingData.erase(it->first);
                    it = Sessions().Owner.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
    const SQLRETURN rc = target(type, handle);
    if (awaiting)
        EndSavepoint(awaiting, true);
    return rc;
}

SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value,
                                     SQLINTEGER length)
{
    static auto target = reinterpret_cast<decltype(&::SQLSetConnectAttrW)>(
        Target("SQLSetConnectAttrW"));
    if (!target)
        return SQL_ERROR;
    const SQLRETURN rc = target(dbc, attribute, value, length);
    if (attribute == SQL_ATTR_AUTOCOMMIT && SQL_SUCCEEDED(rc)) {
        std::lock_guard<std::mutex> guard(Sessions().Lock);
        Sessions().ManualCommit[dbc] =
            reinterpret_cast<SQLULEN>(value) == SQL_AUTOCOMMIT_OFF;
    }
    return rc;
}

SQLRETURN SQL_API SQLEndTran(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT completion)
{
    static auto target = reinterpret_cast<decltype(&::SQLEndTran)>(Target("SQLEndTran"));
    return target ? target(type, handle, completion) : SQL_ERROR;
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT stmt)
{
    static auto target = reinterpret_cast<decltype(&::SQLExecute)>(Target("SQLExecute"));
    if (!target)
        return SQL_ERROR;
    static auto execDirect =
        reinterpret_cast<decltype(&::SQLExecDirectW)>(Target("SQLExecDirectW"));
    bool control = false;
    std::u16string merge;
    {
        std::lock_guard<std::mutex> guard(Sessions().Lock);
        control = Sessions().TransactionControl[stmt];
        if (auto it = Sessions().Merge.find(stmt); it != Sessions().Merge.end())
            merge = it->second;
    }
    return Watched(stmt, "SQLExecute", [&] {
        if (!merge.empty())
            return Execute(stmt, control, [&] {
                return execDirect(stmt, reinterpret_cast<SQLWCHAR *>(merge.data()),
                                  static_cast<SQLINTEGER>(merge.size()));
            });
        return Execute(stmt, control, [&] { return target(stmt); });
    });
}

// The last value a statement sends at execution runs it: its savepoint ends with that run.
SQLRETURN SQL_API SQLParamData(SQLHSTMT stmt, SQLPOINTER *token)
{
    static auto target = reinterpret_cast<decltype(&::SQLParamData)>(Target("SQLParamData"));
    if (!target)
        return SQL_ERROR;
    const SQLRETURN rc = target(stmt, token);
    if (rc == SQL_NEED_DATA)
        return rc;
    if (const SQLHDBC dbc = TakeAwaitingData(stmt))
        EndSavepoint(dbc, rc == SQL_ERROR);
    return rc;
}

SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC dbc, SQLHWND window, SQLWCHAR *in,
                                    SQLSMALLINT inLength, SQLWCHAR *out, SQLSMALLINT outMax,
                                    SQLSMALLINT *outLength, SQLUSMALLINT completion)
{
    static auto target = reinterpret_cast<decltype(&::SQLDriverConnectW)>(
        Target("SQLDriverConnectW"));
    if (!target)
        return SQL_ERROR;
    std::u16string text = RewriteConnectionString(FromWide(in, inLength)).toStdU16String();
    return target(dbc, window, reinterpret_cast<SQLWCHAR *>(text.data()),
                  static_cast<SQLSMALLINT>(text.size()), out, outMax, outLength, completion);
}

SQLRETURN SQL_API SQLPrepareW(SQLHSTMT stmt, SQLWCHAR *in, SQLINTEGER length)
{
    static auto target = reinterpret_cast<decltype(&::SQLPrepareW)>(Target("SQLPrepareW"));
    if (!target)
        return SQL_ERROR;
    SetCatalog(stmt, false);
    SetText(stmt, in, length);
    const QString sql = RewriteStatement(FromWide(in, length));
    {
        std::lock_guard<std::mutex> guard(Sessions().Lock);
        Sessions().TransactionControl[stmt] = IsTransactionControl(sql);
        if (IsMerge(sql)) {
            Sessions().Merge[stmt] = sql.toStdU16String();
            return SQL_SUCCESS;
        }
        Sessions().Merge.erase(stmt);
    }
    std::u16string text = sql.toStdU16String();
    return target(stmt, reinterpret_cast<SQLWCHAR *>(text.data()),
                  static_cast<SQLINTEGER>(text.size()));
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT stmt, SQLSMALLINT *count)
{
    static auto target =
        reinterpret_cast<decltype(&::SQLNumResultCols)>(Target("SQLNumResultCols"));
    {
        std::lock_guard<std::mutex> guard(Sessions().Lock);
        if (Sessions().Merge.count(stmt) != 0) {
            *count = 0;
            return SQL_SUCCESS;
        }
    }
    return target ? target(stmt, count) : SQL_ERROR;
}

SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT stmt, SQLWCHAR *in, SQLINTEGER length)
{
    static auto target = reinterpret_cast<decltype(&::SQLExecDirectW)>(Target("SQLExecDirectW"));
    if (!target)
        return SQL_ERROR;
    SetCatalog(stmt, false);
    SetText(stmt, in, length);
    const QString sql = RewriteStatement(FromWide(in, length));
    std::u16string text = sql.toStdU16String();
    return Watched(stmt, "SQLExecDirectW", [&] {
        return Execute(stmt, IsTransactionControl(sql), [&] {
            return target(stmt, reinterpret_cast<SQLWCHAR *>(text.data()),
                          static_cast<SQLINTEGER>(text.size()));
        });
    });
}

// The driver reports a session the server ended with the general SQLSTATE HY000; DB2 reports
// a lost connection as class 08.
SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record,
                                 SQLWCHAR *state, SQLINTEGER *native, SQLWCHAR *message,
                                 SQLSMALLINT bufferChars, SQLSMALLINT *textLength)
{
    static auto target = reinterpret_cast<decltype(&::SQLGetDiagRecW)>(Target("SQLGetDiagRecW"));
    if (!target)
        return SQL_ERROR;
    const SQLRETURN rc =
        target(type, handle, record, state, native, message, bufferChars, textLength);
    if (SQL_SUCCEEDED(rc) && state && message) {
        const QString text = FromWide(message, SQL_NTS);
        if (FromWide(state, SQL_NTS) == QLatin1String("HY000") &&
            (text.startsWith(QLatin1String("FATAL:")) ||
             text.contains(QLatin1String("server closed the connection")) ||
             text.contains(QLatin1String("no connection to the server")))) {
            const char16_t lost[] = u"08S01";
            for (int i = 0; i < 6; ++i)
                state[i] = lost[i];
        }
    }
    return rc;
}

// Catalog calls with their names folded as the cluster keeps them.
#define SHIM_TARGET(name) static auto target = reinterpret_cast<decltype(&::name)>(Target(#name)); \
    if (!target)                                                                              \
        return SQL_ERROR

SQLRETURN SQL_API SQLTablesW(SQLHSTMT s, SQLWCHAR *a, SQLSMALLINT al, SQLWCHAR *b, SQLSMALLINT bl,
                             SQLWCHAR *c, SQLSMALLINT cl, SQLWCHAR *d, SQLSMALLINT dl)
{
    SHIM_TARGET(SQLTablesW);
    TFoldedName fa(a, al), fb(b, bl), fc(c, cl);
    SetCatalog(s, true);
    return target(s, fa.Data(), fa.Length(), fb.Data(), fb.Length(), fc.Data(), fc.Length(), d,
                  dl);
}

SQLRETURN SQL_API SQLColumnsW(SQLHSTMT s, SQLWCHAR *a, SQLSMALLINT al, SQLWCHAR *b,
                              SQLSMALLINT bl, SQLWCHAR *c, SQLSMALLINT cl, SQLWCHAR *d,
                              SQLSMALLINT dl)
{
    SHIM_TARGET(SQLColumnsW);
    TFoldedName fa(a, al), fb(b, bl), fc(c, cl), fd(d, dl);
    SetCatalog(s, true);
    return target(s, fa.Data(), fa.Length(), fb.Data(), fb.Length(), fc.Data(), fc.Length(),
                  fd.Data(), fd.Length());
}

SQLRETURN SQL_API SQLProcedureColumnsW(SQLHSTMT s, SQLWCHAR *a, SQLSMALLINT al, SQLWCHAR *b,
                                       SQLSMALLINT bl, SQLWCHAR *c, SQLSMALLINT cl, SQLWCHAR *d,
                                       SQLSMALLINT dl)
{
    SHIM_TARGET(SQLProcedureColumnsW);
    TFoldedName fa(a, al), fb(b, bl), fc(c, cl), fd(d, dl);
    SetCatalog(s, true);
    return target(s, fa.Data(), fa.Length(), fb.Data(), fb.Length(), fc.Data(), fc.Length(),
                  fd.Data(), fd.Length());
}

SQLRETURN SQL_API SQLProceduresW(SQLHSTMT s, SQLWCHAR *a, SQLSMALLINT al, SQLWCHAR *b,
                                 SQLSMALLINT bl, SQLWCHAR *c, SQLSMALLINT cl)
{
    SHIM_TARGET(SQLProceduresW);
    TFoldedName fa(a, al), fb(b, bl), fc(c, cl);
    SetCatalog(s, true);
    return target(s, fa.Data(), fa.Length(), fb.Data(), fb.Length(), fc.Data(), fc.Length());
}

SQLRETURN SQL_API SQLPrimaryKeysW(SQLHSTMT s, SQLWCHAR *a, SQLSMALLINT al, SQLWCHAR *b,
                                  SQLSMALLINT bl, SQLWCHAR *c, SQLSMALLINT cl)
{
    SHIM_TARGET(SQLPrimaryKeysW);
    TFoldedName fa(a, al), fb(b, bl), fc(c, cl);
    SetCatalog(s, true);
    return target(s, fa.Data(), fa.Length(), fb.Data(), fb.Length(), fc.Data(), fc.Length());
}

SQLRETURN SQL_API SQLSpecialColumnsW(SQLHSTMT s, SQLUSMALLINT type, SQLWCHAR *a, SQLSMALLINT al,
                                     SQLWCHAR *b, SQLSMALLINT bl, SQLWCHAR *c, SQLSMALLINT cl,
                                     SQLUSMALLINT scope, SQLUSMALLINT nullable)
{
    SHIM_TARGET(SQLSpecialColumnsW);
    TFoldedName fa(a, al), fb(b, bl), fc(c, cl);
    SetCatalog(s, true);
    return target(s, type, fa.Data(), fa.Length(), fb.Data(), fb.Length(), fc.Data(),
                  fc.Length(), scope, nullable);
}

SQLRETURN SQL_API SQLStatisticsW(SQLHSTMT s, SQLWCHAR *a, SQLSMALLINT al, SQLWCHAR *b,
                                 SQLSMALLINT bl, SQLWCHAR *c, SQLSMALLINT cl, SQLUSMALLINT unique,
                                 SQLUSMALLINT accuracy)
{
    SHIM_TARGET(SQLStatisticsW);
    TFoldedName fa(a, al), fb(b, bl), fc(c, cl);
    SetCatalog(s, true);
    return target(s, fa.Data(), fa.Length(), fb.Data(), fb.Length(), fc.Data(), fc.Length(),
                  unique, accuracy);
}

SQLRETURN SQL_API SQLForeignKeysW(SQLHSTMT s, SQLWCHAR *a, SQLSMALLINT al, SQLWCHAR *b,
                                  SQLSMALLINT bl, SQLWCHAR *c, SQLSMALLINT cl, SQLWCHAR *d,
                                  SQLSMALLINT dl, SQLWCHAR *e, SQLSMALLINT el, SQLWCHAR *f,
                                  SQLSMALLINT fl)
{
    SHIM_TARGET(SQLForeignKeysW);
    TFoldedName fa(a, al), fb(b, bl), fc(c, cl), fd(d, dl), fe(e, el), ff(f, fl);
    SetCatalog(s, true);
    return target(s, fa.Data(), fa.Length(), fb.Data(), fb.Length(), fc.Data(), fc.Length(),
                  fd.Data(), fd.Length(), fe.Data(), fe.Length(), ff.Data(), ff.Length());
}


SQLRETURN SQL_API SQLSetStmtAttrW(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value,
                                  SQLINTEGER length)
{
    SHIM_TARGET(SQLSetStmtAttrW);
    const SQLRETURN rc = target(stmt, attribute, value, length);
    if (SQL_SUCCEEDED(rc) && (attribute == SQL_ATTR_ROW_BIND_TYPE
                              || attribute == SQL_ATTR_ROWS_FETCHED_PTR)) {
        std::lock_guard<std::mutex> guard(Statements().Lock);
        TStatementState &state = Statements().States[stmt];
        if (attribute == SQL_ATTR_ROW_BIND_TYPE)
            state.RowBindType = reinterpret_cast<SQLLEN>(value);
        else
            state.RowsFetched = static_cast<SQLULEN *>(value);
    }
    return rc;
}

SQLRETURN SQL_API SQLBindCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT type,
                             SQLPOINTER value, SQLLEN length, SQLLEN *indicator)
{
    SHIM_TARGET(SQLBindCol);
    const SQLRETURN rc = target(stmt, column, type, value, length, indicator);
    if (SQL_SUCCEEDED(rc)) {
        const bool isName = IsNameColumn(stmt, column);
        std::lock_guard<std::mutex> guard(Statements().Lock);
        Statements().States[stmt].Columns[column] = {type, static_cast<char *>(value), length,
                                                     indicator, isName};
    }
    return rc;
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT stmt, SQLUSMALLINT option)
{
    SHIM_TARGET(SQLFreeStmt);
    const SQLRETURN rc = target(stmt, option);
    if (SQL_SUCCEEDED(rc) && option == SQL_UNBIND) {
        std::lock_guard<std::mutex> guard(Statements().Lock);
        Statements().States[stmt].Columns.clear();
    }
    return rc;
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT stmt)
{
    SHIM_TARGET(SQLFetch);
    const SQLRETURN rc = Watched(stmt, "SQLFetch", [&] { return target(stmt); });
    if (SQL_SUCCEEDED(rc))
        SwapCaseOfNames(stmt);
    return rc;
}

// Result columns are named as DB2 keeps their names; those of a catalog call keep the driver's
// names (TABLE_SCHEM ...), which are DB2's already.
SQLRETURN SQL_API SQLDescribeColW(SQLHSTMT s, SQLUSMALLINT column, SQLWCHAR *name,
                                  SQLSMALLINT nameMax, SQLSMALLINT *nameLength, SQLSMALLINT *type,
                                  SQLULEN *size, SQLSMALLINT *digits, SQLSMALLINT *nullable)
{
    SHIM_TARGET(SQLDescribeColW);
    const SQLRETURN rc = target(s, column, name, nameMax, nameLength, type, size, digits,
                                nullable);
    if (SQL_SUCCEEDED(rc) && name && !IsCatalog(s))
        for (SQLSMALLINT i = 0; i + 1 < nameMax && name[i]; ++i)
            name[i] = SwapAsciiCase(name[i]);
    return rc;
}

SQLRETURN SQL_API SQLGetInfoW(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value,
                              SQLSMALLINT bufferLength, SQLSMALLINT *length)
{
    static auto target = reinterpret_cast<decltype(&::SQLGetInfoW)>(Target("SQLGetInfoW"));
    if (!target)
        return SQL_ERROR;
    const SQLRETURN rc = target(dbc, type, value, bufferLength, length);
    if (type == SQL_IDENTIFIER_CASE && SQL_SUCCEEDED(rc) && value)
        *static_cast<SQLUSMALLINT *>(value) = SQL_IC_UPPER;
    return rc;
}

} // extern "C"
