/*
 * Brings the settings of a DB2 connection to the server in two stages. What is needed to log in
 * goes into the connection string; the schema and function path follow as SET statements, sent by
 * AfterConnect or at once when changed on an open connection. FSchema keeps the setting as it was
 * given, while GetCachedSchema resolves it to the name the server uses and keeps the result until
 * SetSchema clears it. The class getters give the ODBC base the DB2 types to create.
 */
#include "data/access/providers/UDB2Classes.h"

#include "data/access/provider/UDataHelper.h"
#include "data/access/providers/UODBCLoader.h"


namespace tolvane {

namespace {

// Whether the text is one item in the given quote marks (a delimited name or a string
// constant): a quote mark inside it is doubled.
bool IsQuoted(const QString &text, QChar quote)
{
    // At least one character must stand between the marks. The size test also stops a lone quote
    // mark, which both starts and ends with itself.
    if (text.size() < 3 || !text.startsWith(quote) || !text.endsWith(quote))
        return false;
    QString inner = text.mid(1, text.size() - 2);
    // Removing the doubled marks leaves only single ones to find: "A""B" has the inner text A""B,
    // which becomes AB and passes, while the inner text A"B keeps its mark and fails.
    return !inner.remove(QString(2, quote)).contains(quote);
}

// Expects text that IsQuoted has accepted, since it cuts off the first and last characters without
// looking at them. "A""B" becomes A"B.
QString Unquoted(const QString &text, QChar quote)
{
    return text.mid(1, text.size() - 2).replace(QString(2, quote), QString(quote));
}

bool IsIdentifierStart(QChar c)
{
    return c.isLetter() || c == u'@' || c == u'#' || c == u'$';
}

// An ordinary name that the server folds, as opposed to the special registers that
// SET SCHEMA also takes in the place of a name.
bool IsOrdinaryName(const QString &text)
{
    static const QStringList registers = {
        QStringLiteral("USER"), QStringLiteral("SESSION_USER"), QStringLiteral("SYSTEM_USER"),
        QStringLiteral("CURRENT_USER"), QStringLiteral("CURRENT_SCHEMA")};
    if (text.isEmpty() || !IsIdentifierStart(text.front()))
        return false;
    for (const QChar c : text) {
        // Digits and the underscore are accepted here but not as the first character. A space
        // fails, so CURRENT SCHEMA written as two words is no ordinary name even though the list
        // below lacks it.
        if (!IsIdentifierStart(c) && !c.isDigit() && c != u'_')
            return false;
    }
    return !registers.contains(text, Qt::CaseInsensitive);
}

const QString ClosedMessage =
    QStringLiteral("Operation is not allowed when the connection is closed");

} // namespace

// --- TDB2Connection -----------------------------------------------------------------------

std::shared_ptr<TODBCEnvironment> TDB2Connection::GetEnvironment()
{
    return GetDB2Environment();
}

TDlLoaderClass TDB2Connection::GetLoaderClass() const
{
    return &NewDB2Loader;
}

TDlCommandClass TDB2Connection::GetCommandClass() const
{
    return &NewInstance<TDB2Command, TDlCommand>;
}

TDlRecordSetClass TDB2Connection::GetRecordSetClass() const
{
    return &TDlRecordSet::Make<TDB2RecordSet, TDlRecordSet>;
}

TDlTransactionClass TDB2Connection::GetTransactionClass() const
{
    return &NewInstance<TDB2Transaction, TDlTransaction>;
}

void TDB2Connection::Assign(const TDlConnection &source)
{
    TODBCConnection::Assign(source);
    // A source of another connection type passes on only what the base class copies.
    if (const auto *other = dynamic_cast<const TDB2Connection *>(&source)) {
        FDatabase = other->FDatabase;
        FPort = other->FPort;
        FSchema = other->FSchema;
        FFunctionPath = other->FFunctionPath;
    }
}

QString TDB2Connection::BuildConnectionString()
{
    const QString database = FDatabase.trimmed();
    // Refuses a blank name before the driver is involved.
    if (database.isEmpty())
        throw Exception(QStringLiteral("Database is not specified"));
    QString text = QStringLiteral("driver={IBM DB2 ODBC DRIVER};database=") +
                   ConnectionStringValue(QStringLiteral("database"), database);
    // Without a server the host, port and protocol are left out, and the driver finds the database
    // by its alias in its own catalogue. With one, a port of 0 becomes 50000.
    if (!FServer.isEmpty())
        text += QStringLiteral(";hostname=") + ConnectionStringValue(QStringLiteral("hostname"), FServer) +
                QStringLiteral(";port=") + QString::number(FPort == 0 ? 50000 : FPort) +
                QStringLiteral(";protocol=TCPIP");
    text += QStringLiteral(";uid=") + ConnectionStringValue(QStringLiteral("uid"), FUsername) +
            QStringLiteral(";pwd=") + ConnectionStringValue(QStringLiteral("pwd"), FPassword);
    return text;
}

void TDB2Connection::AfterConnect()
{
    // An empty setting sends nothing, which leaves the server's default in force; SetSchema with
    // an empty name would switch to the user name instead. FConnected must already be true at this
    // point, or CheckConnected throws.
    if (!FSchema.isEmpty())
        SetSchema(FSchema);
    if (!FFunctionPath.isEmpty())
        SetFunctionPath(FFunctionPath);
}

void TDB2Connection::CheckConnected() const
{
    if (!FConnected)
        throw Exception(ClosedMessage);
}

void TDB2Connection::SetSchema(const QString &name)
{
    CheckConnected();
    // The name enters the statement as it stands, so a delimited name brings its own quote marks.
    const QString schema = name.isEmpty() ? FUsername : name;
    ExecuteSQL(QStringLiteral("SET SCHEMA ") + schema);
    // Reached only if the statement did not throw, so a refused schema leaves the old setting and
    // the cached name in place. An empty name is stored as empty, not as the user name it stood
    // for.
    FSchema = name;
    FCachedSchema.clear();
}

void TDB2Connection::SetFunctionPath(const QString &path)
{
    CheckConnected();
    // An empty path returns the session to the system path followed by the user's schema, and is
    // itself stored as empty.
    const QString value = path.isEmpty() ? QStringLiteral("SYSTEM PATH, USER") : path;
    ExecuteSQL(QStringLiteral("SET PATH ") + value);
    FFunctionPath = path;
}

QString TDB2Connection::GetCurrentSchema()
{
    CheckConnected();
    auto recordSet = OpenSQL(QStringLiteral("VALUES (CURRENT SCHEMA)"));
    QString schema;
    // Without a record set or a row the result stays empty, which GetCachedSchema treats as not
    // yet known.
    if (recordSet && recordSet->FirstItem()) {
        TDataHelper row(*recordSet);
        if (row.NextRecord())
            schema = row.GetFieldValue(1).AsString().trimmed();
    }
    ReleaseInternalRecordSet(recordSet);
    return schema;
}

QString TDB2Connection::GetCachedSchema()
{
    // Asks the server at most once for a schema, unless the answer is empty; then the next call
    // tries again.
    if (FCachedSchema.isEmpty())
        FCachedSchema = SchemaInUse();
    return FCachedSchema;
}

QString TDB2Connection::SchemaInUse()
{
    // The schema as the server keeps it: delimited names lose their quotes, ordinary ones
    // fold like the server folds them, and a string constant names the schema it holds as
    // written. Anything else SET SCHEMA takes (a special register such as USER or CURRENT
    // SCHEMA, a host variable) only the server can resolve.
    const QString schema = FSchema.trimmed();
    for (const QChar quote : {u'"', u'\''}) {
        if (IsQuoted(schema, quote))
            return Unquoted(schema, quote);
    }
    // Takes in the empty setting too, as IsOrdinaryName refuses empty text, so the server's
    // default schema is found by asking.
    if (!IsOrdinaryName(schema))
        return GetCurrentSchema();
    // With icUpper, sales becomes SALES. For an identifier case other than upper or lower the name
    // is returned as written.
    if (FIdentCase == icUpper)
        return schema.toUpper();
    if (FIdentCase == icLower)
        return schema.toLower();
    return schema;
}

bool TDB2Connection::SetProp(int prop, const Variant &value)
{
    switch (prop) {
    case prDatabase:
        FDatabase = value.AsString();
        return true;
    case prPort:
        FPort = value.AsInteger();
        return true;
    case prSchema: {
        const QString schema = value.AsString();
        // An unchanged value costs no statement. On an open connection SetSchema runs first, so if
        // it throws the old setting remains; on a closed one the value waits for AfterConnect.
        if (schema != FSchema) {
            if (FConnected)
                SetSchema(schema);
            FSchema = schema;
        }
        return true;
    }
    case prFunctionPath: {
        const QString path = value.AsString();
        if (path != FFunctionPath) {
            if (FConnected)
                SetFunctionPath(path);
            FFunctionPath = path;
        }
        return true;
    }
    default:
        return TODBCConnection::SetProp(prop, value);
    }
}

bool TDB2Connection::GetProp(int prop, Variant &value)
{
    // Clears what the caller passed in, so no earlier value survives a code that is not handled.
    value = Variant();
    switch (prop) {
    case prDatabase:
        value = FDatabase;
        return true;
    case prPort:
        value = FPort;
        return true;
    case prSchema:
        value = FSchema;
        return true;
    case prFunctionPath:
        value = FFunctionPath;
        return true;
    default:
        return TODBCConnection::GetProp(prop, value);
    }
}

// --- TDB2Transaction ----------------------------------------------------------------------

void TDB2Transaction::Savepoint(const QString &name)
{
    // The savepoint is set on the first connection alone. The name is sent as given, and the
    // cursor clause is a part DB2 requires in this statement.
    CheckActive();
    FirstConnection().ExecuteSQL(QStringLiteral("SAVEPOINT ") + name +
                                 QStringLiteral(" ON ROLLBACK RETAIN CURSORS"));
}

} // namespace tolvane
