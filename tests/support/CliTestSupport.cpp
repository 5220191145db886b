/*
 * Drives a recording fake of the CLI library and prepares connections, tables and sample texts for
 * tests against it or a database rig. TFakeCli points an environment variable at the fake, loads
 * the library itself and looks up a C control function for each request, so scripted answers and
 * the call log live in the library and not in the object. The two fixtures work on the rig
 * instead: their open methods check for it, connect and build a table named after the process,
 * which TearDown drops. Record set helpers turn results into text or counts for comparison.
 */
#include "CliTestSupport.h"

#include <QCoreApplication>

#include "data/access/provider/UDataHelper.h"

#include <QCryptographicHash>
#include <dlfcn.h>

namespace tolvane::test {

namespace {

// The caller states the function's type as F and nothing checks it: a signature that differs from
// the one in the library compiles, yet calling through it is undefined. Change both sides
// together.
template <typename F>
F Control(void *library, const char *name)
{
    void *address = dlsym(library, name);
    // A missing name ends in an exception that gives it, rather than in a call through a null
    // pointer.
    if (!address)
        throw Exception(QStringLiteral("The fake CLI library lacks ") + QLatin1String(name));
    return reinterpret_cast<F>(address);
}

} // namespace

// The old value is read in the initialisers, before the body overwrites the variable. The variable
// belongs to the whole process, so nested overrides must end in reverse order to restore
// correctly.
TCliLibraryOverride::TCliLibraryOverride(const QByteArray &library)
    : FHadValue(qEnvironmentVariableIsSet("TOLVANE_CLI_LIBRARY")),
      FPrevious(qgetenv("TOLVANE_CLI_LIBRARY"))
{
    qputenv("TOLVANE_CLI_LIBRARY", library);
}

TCliLibraryOverride::~TCliLibraryOverride()
{
    // qgetenv gives an empty array both for an unset and for an empty variable; the flag keeps the
    // two apart, so a variable that was unset is removed again.
    if (FHadValue)
        qputenv("TOLVANE_CLI_LIBRARY", FPrevious);
    else
        qunsetenv("TOLVANE_CLI_LIBRARY");
}

// FOverride is declared before FLibrary, so the variable is set before the library loads, and it
// is restored after the destructor body has closed the handle.
TFakeCli::TFakeCli(const char *library)
    : FOverride(library), FLibrary(dlopen(library, RTLD_NOW | RTLD_LOCAL))
{
    // An exception here still destroys the finished FOverride, so the environment is restored
    // although the destructor of TFakeCli does not run.
    if (!FLibrary)
        throw Exception(QStringLiteral("Cannot load the fake CLI library: ") +
                        QString::fromUtf8(dlerror()));
    // dlopen returns the copy already loaded if something in the process still holds it, so
    // scripts and log lines of an earlier test could remain without this.
    Reset();
}

TFakeCli::~TFakeCli()
{
    dlclose(FLibrary);
}

void TFakeCli::Reset()
{
    Control<void (*)()>(FLibrary, "fakecli_reset")();
}

void TFakeCli::ClearLog()
{
    Control<void (*)()>(FLibrary, "fakecli_clear_log")();
}

QStringList TFakeCli::Log() const
{
    const char *text = Control<const char *(*)()>(FLibrary, "fakecli_log")();
    // Skipping empty parts makes an empty log an empty list, not a list of one empty line.
    return QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList TFakeCli::Calls(const QString &function) const
{
    QStringList calls;
    // The bracket belongs to the match: "SQLFetch" finds "SQLFetch(" but not "SQLFetchScroll(".
    for (const QString &line : Log())
        if (line.startsWith(function + QLatin1Char('(')))
            calls << line;
    return calls;
}

// State and message left at their defaults reach the fake as null pointers.
void TFakeCli::Script(const char *function, int occurrence, int rc, const char *state,
                      int native, const char *message)
{
    Control<void (*)(const char *, int, int, const char *, int, const char *)>(
        FLibrary, "fakecli_script")(function, occurrence, rc, state, native, message);
}

void TFakeCli::EnvDiag(const char *state, int native, const char *message)
{
    Control<void (*)(const char *, int, const char *)>(FLibrary, "fakecli_env_diag")(
        state, native, message);
}

void TFakeCli::InfoText(int type, const char *text)
{
    Control<void (*)(int, const char *)>(FLibrary, "fakecli_info_text")(type, text);
}

void TFakeCli::InfoNumber(int type, unsigned value)
{
    Control<void (*)(int, unsigned)>(FLibrary, "fakecli_info_number")(type, value);
}

void TFakeCli::Result(const char *sql, const char *rows)
{
    Control<void (*)(const char *, const char *)>(FLibrary, "fakecli_result")(sql, rows);
}

void TFakeCli::DataSources(const char *names)
{
    Control<void (*)(const char *)>(FLibrary, "fakecli_data_sources")(names);
}

std::optional<QString> TFakeCli::Sent(int row, int number) const
{
    const char *text =
        Control<const char *(*)(int, int)>(FLibrary, "fakecli_sent")(row, number);
    // A null pointer means nothing was bound, while an empty text is a value that was sent, so the
    // two must not be merged.
    if (!text)
        return std::nullopt;
    return QString::fromUtf8(text);
}

void TFakeCli::ReverseDataRequests(bool on)
{
    Control<void (*)(int)>(FLibrary, "fakecli_reverse_data_requests")(on ? 1 : 0);
}

void TFakeCli::NoTotalLength(bool on)
{
    Control<void (*)(int)>(FLibrary, "fakecli_no_total_length")(on ? 1 : 0);
}

void TFakeCli::RowCount(long long rows)
{
    Control<void (*)(long long)>(FLibrary, "fakecli_row_count")(rows);
}

void TFakeCli::RefuseRowArrays()
{
    Control<void (*)()>(FLibrary, "fakecli_refuse_row_arrays")();
}

void TFakeCli::TypedResult(const char *sql, const char *columns, const char *rows)
{
    Control<void (*)(const char *, const char *, const char *)>(
        FLibrary, "fakecli_typed_result")(sql, columns, rows);
}

void TFakeCli::CatalogResult(const char *function, const char *columns, const char *rows)
{
    Control<void (*)(const char *, const char *, const char *)>(
        FLibrary, "fakecli_catalog_result")(function, columns, rows);
}

// Rewinds and walks forward on each call, so a test may ask for records in any order.
QString FieldText(TDlRecordSet &recordSet, int record, int field)
{
    recordSet.FetchAllRows();
    TDataHelper row(recordSet);
    recordSet.SetToBegin();
    // Record 0 needs one step and record 2 needs three; running out of records on the way throws.
    for (int i = 0; i <= record; ++i)
        if (!row.NextRecord())
            throw Exception(QStringLiteral("No record %1").arg(record));
    // Fields count from 0 here but from 1 in GetFieldValue.
    const Variant value = row.GetFieldValue(field + 1);
    return value.IsNull() ? QStringLiteral("<null>") : value.AsString();
}

std::unique_ptr<TDlRecordSet> OpenAsText(TDlConnection &connection, const QString &sql)
{
    auto recordSet = connection.GetRecordSetClass()();
    recordSet->SetConnection(&connection);
    // Set before Open, so that the columns are already described as text when the query runs.
    recordSet->SetProp(prFieldsAsString, Variant(true));
    recordSet->SetSQL(sql);
    recordSet->Open();
    return recordSet;
}

int RecordCount(TDlRecordSet &recordSet)
{
    // Fetching everything first keeps the count from depending on how far the caller has read.
    recordSet.FetchAllRows();
    return recordSet.GetRecordCount();
}

std::unique_ptr<TDB2Connection> NewConnection(const QString &database, const QString &server,
                                              int port, const QString &user,
                                              const QString &password)
{
    auto connection = std::make_unique<TDB2Connection>();
    connection->SetProp(prDatabase, database);
    connection->SetProp(prServer, server);
    connection->SetProp(prPort, port);
    connection->SetProp(prUsername, user);
    connection->SetProp(prPassword, password);
    return connection;
}

std::unique_ptr<TDB2Connection> NewConnection(const TRigLogon &logon)
{
    return NewConnection(logon.Database, logon.Server, logon.Port, logon.User, logon.Password);
}

void SetFakeLogon(TUniConnection &connection)
{
    connection.LoginPrompt = false;
    connection.SetProviderName(QStringLiteral("DB2"));
    connection.SetDatabase(QStringLiteral("SAMPLE"));
}

void SetFakeUserLogon(TUniConnection &connection)
{
    SetFakeLogon(connection);
    connection.SetServer(QStringLiteral("dbhost"));
    connection.SetUsername(QStringLiteral("db2inst1"));
    connection.SetPassword(QStringLiteral("secret"));
}

std::unique_ptr<TUniConnection> NewUniConnection(const TRigLogon &logon)
{
    auto connection = std::make_unique<TUniConnection>();
    SetRigLogon(*connection, logon);
    return connection;
}

std::unique_ptr<TUniConnection> NewUnicodeConnection(const TRigLogon &logon)
{
    auto connection = NewUniConnection(logon);
    connection->SpecificOptions().SetValue(QStringLiteral("UseUnicode"), QStringLiteral("True"));
    return connection;
}

// GTEST_SKIP returns from this method alone. Called from SetUp it also keeps the test body from
// running; called from a body, the lines after the call would still run.
void TRigTableTest::OpenRigTable(const QString &prefix, const QString &create)
{
    TRigLogon logon;
    if (!RigLogon(logon))
        GTEST_SKIP() << RigAbsent;
    FConnection = NewUnicodeConnection(logon);
    FConnection->Connect();
    // Prefix "T" in process 4711 gives "T_4711", so test processes running side by side use
    // different tables. The name must be set before the first Run, which puts it into the
    // statement.
    FTable = QStringLiteral("%1_%2").arg(prefix).arg(QCoreApplication::applicationPid());
    // Process ids come round again, so a table left by an aborted run may have this name.
    Run(QStringLiteral("DROP TABLE IF EXISTS %1"));
    Run(create);
}

void TRigTableTest::TearDown()
{
    // The connection is null after a skipped test, and then there is nothing to drop.
    if (FConnection)
        Run(QStringLiteral("DROP TABLE IF EXISTS %1"));
}

void TRigTableTest::Run(const QString &text)
{
    // arg replaces each %1 in the text, so a statement can name the table more than once.
    FConnection->GetIConnection()->ExecuteSQL(text.arg(FTable));
}

QString TRigTableTest::Value(const QString &text)
{
    auto recordSet = OpenAsText(*FConnection->GetIConnection(), text.arg(FTable));
    // "<no row>" stays distinct from "<null>", which FieldText gives for a row whose value is
    // Null.
    if (!recordSet || RecordCount(*recordSet) == 0)
        return QStringLiteral("<no row>");
    return FieldText(*recordSet, 0, 0);
}

void TSixtyRowsRigTest::OpenSixtyRows(const QString &prefix)
{
    TRigLogon logon;
    if (!RigLogon(logon))
        GTEST_SKIP() << RigAbsent;
    FConnection = NewConnection(logon);
    FConnection->Connect(QString());
    FTable = QStringLiteral("%1_%2").arg(prefix).arg(QCoreApplication::applicationPid());
    FConnection->ExecuteSQL(QStringLiteral("DROP TABLE IF EXISTS ") + FTable);
    FConnection->ExecuteSQL(QStringLiteral("CREATE TABLE ") + FTable
                            + QStringLiteral(" (id INTEGER PRIMARY KEY, name VARCHAR(20), "
                                             "n INTEGER)"));
    // The server generates the rows in one statement; g = 7 becomes (7, 'name 7', 70).
    FConnection->ExecuteSQL(QStringLiteral("INSERT INTO ") + FTable
                            + QStringLiteral(" SELECT g, 'name ' || g, g * 10 FROM "
                                             "generate_series(1, 60) g"));
}

void TSixtyRowsRigTest::TearDown()
{
    if (FConnection)
        FConnection->ExecuteSQL(QStringLiteral("DROP TABLE IF EXISTS ") + FTable);
}

QStringList SampleTexts()
{
    QStringList texts;
    for (int length : {1, 3, 4, 255, 10000}) {
        texts << QString(length, QLatin1Char('k'));
        QString mixed(length, QLatin1Char('m'));
        mixed[0] = QChar(0x00E6);
        // With length 1 both assignments hit the same character and the euro sign stays. Length 3
        // gives "æm€", three characters but six bytes in UTF-8.
        mixed[length - 1] = QChar(0x20AC);
        texts << mixed;
    }
    return texts;
}

// The length counts UTF-16 units and the hash covers UTF-8 bytes. The length equals the number of
// characters as long as none needs a surrogate pair, which holds for SampleTexts.
QString LengthAndMd5(const QString &text)
{
    return QStringLiteral("%1 %2").arg(text.size()).arg(QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex()));
}

} // namespace tolvane::test
