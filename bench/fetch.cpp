// Fetch benchmark driver, run by fetch.sh against the database rig.
//   fetch gen <rows>          creates the table bench_fetch with that many rows (once)
//   fetch ours <rowset>       fetches it through the CLI record set into the record store
//   fetch raw <rowset>        fetches it through a plain ODBC loop with bound columns
//   fetch raw-prepared <rowset>  the same loop with the statement prepared, then executed, as
//                             the record set runs it
// Each fetch prints "rows=<n> seconds=<wall seconds of the fetch>".
#include "data/access/provider/UDataHelper.h"
#include "data/access/providers/UDB2Classes.h"
#include "data/access/providers/UODBCRecordSet.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using tolvane::Exception;
using tolvane::TDataHelper;
using tolvane::TDB2Connection;
using tolvane::TDB2RecordSet;
using tolvane::TDlRecordSet;
using tolvane::Variant;
using tolvane::prDatabase;
using tolvane::prFetchAll;
using tolvane::prFetchRows;
using tolvane::prPort;

// Times one ten-column query along two paths, the program's own record set and bare ODBC calls,
// over a table that Generate has to create beforehand. Ours and Raw send the same Select text, and
// Raw's row layout and column bindings follow its order, so a changed column list also means
// changes in Raw and in the table. Both paths take the server and logon from the same environment
// variables and connect before the clock starts.
const char *const Select = "SELECT id, big, amount, rate, ratio, code, label, day, stamp, "
                           "changed FROM bench_fetch";

QString Env(const char *name)
{
    return qEnvironmentVariable(name);
}

// An unset variable arrives as an empty string, and an unset port as 0. The caller owns the
// connection; Ours declares it before the record set, so that the record set is destroyed first.
std::unique_ptr<TDB2Connection> Connect()
{
    auto connection = std::make_unique<TDB2Connection>();
    connection->SetServer(Env("TOLVANE_RIG_SERVER"));
    connection->SetProp(prDatabase, Variant(Env("TOLVANE_RIG_DATABASE")));
    connection->SetProp(prPort, Variant(Env("TOLVANE_RIG_PORT").toInt()));
    connection->SetUsername(Env("TOLVANE_RIG_USER"));
    connection->SetPassword(Env("TOLVANE_RIG_PASSWORD"));
    connection->Connect(QString());
    return connection;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The existence test looks at the name only, not at the size: asking for 2,000 rows when the table
// holds 1,000 changes nothing and still returns 0. For another size the table must be dropped
// first.
int Generate(int rows)
{
    auto connection = Connect();
    auto count = connection->OpenSQL(QStringLiteral(
        "SELECT COUNT(*) FROM information_schema.tables WHERE table_name = 'bench_fetch'"));
    TDataHelper row(*count);
    row.NextRecord();
    const bool exists = row.GetFieldValue(1).AsInteger() > 0;
    connection->ReleaseInternalRecordSet(count);
    if (exists)
        return 0;
    connection->ExecuteSQL(QStringLiteral(
        "CREATE TABLE bench_fetch (id INTEGER, big BIGINT, amount DECIMAL(15,2), "
        "rate DECIMAL(9,4), ratio DOUBLE, code VARCHAR(12), label VARCHAR(40), day DATE, "
        "stamp TIMESTAMP, changed TIMESTAMP)"));
    // Each value derives from the row number g, so equal counts give equal data. The cast makes
    // the product 64 bits wide: from g = 2148 on, g * 1000003 no longer fits 32 bits.
    connection->ExecuteSQL(
        QStringLiteral("INSERT INTO bench_fetch SELECT g, g * 1000003::bigint, g / 7.0, "
                       "(g % 10000) / 3.0, g / 11.0, 'C' || (g % 1000), 'label number ' || g, "
                       "DATE '2020-01-01' + (g % 3000), TIMESTAMP '2020-01-01 00:00:00' + "
                       "g * INTERVAL '1 second', TIMESTAMP '2021-06-01 12:00:00.125' + "
                       "(g % 500) * INTERVAL '1 minute' FROM generate_series(1, %1) g")
            .arg(rows));
    return 0;
}

int Ours(int rowset)
{
    auto connection = Connect();
    auto recordSet = TDlRecordSet::Make<TDB2RecordSet>();
    recordSet->SetConnection(connection.get());
    recordSet->SetProp(prFetchRows, Variant(rowset));
    recordSet->SetProp(prFetchAll, Variant(true));
    recordSet->SetSQL(QString::fromLatin1(Select));
    const auto start = std::chrono::steady_clock::now();
    recordSet->Open();
    const double seconds = Seconds(start);
    std::printf("rows=%d seconds=%.3f record-bytes=%d\n", recordSet->GetRecordCount(), seconds,
                recordSet->RecordSize());
    return 0;
}

// The handle has to be the one that holds the diagnostics: a failed statement allocation, for
// example, is looked up on the connection. Warnings pass; any other code, SQL_NO_DATA included,
// prints the first record and ends the process with 1.
void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle)
{
    if (SQL_SUCCEEDED(rc))
        return;
    SQLCHAR state[6] = {};
    SQLCHAR message[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length);
    std::fprintf(stderr, "ODBC error %s: %s\n", state, message);
    std::exit(1);
}

// The same rows through the driver alone: ten columns bound row-wise into a rowset of the same
// size, in the C types the record set binds them with.
int Raw(int rowset, bool prepared)
{
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    SQLHSTMT stmt = nullptr;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    const std::string text =
        "DRIVER={IBM DB2 ODBC DRIVER};server=" + Env("TOLVANE_RIG_SERVER").toStdString()
        + ";port=" + Env("TOLVANE_RIG_PORT").toStdString() + ";database="
        + Env("TOLVANE_RIG_DATABASE").toStdString() + ";uid="
        + Env("TOLVANE_RIG_USER").toStdString() + ";pwd={"
        + Env("TOLVANE_RIG_PASSWORD").toStdString() + "};Protocol=7.4-0;ByteaAsLongVarBinary=1";
    Check(SQLDriverConnect(dbc, nullptr, (SQLCHAR *)text.c_str(), SQL_NTS, nullptr, 0, nullptr,
                           SQL_DRIVER_NOPROMPT),
          SQL_HANDLE_DBC, dbc);
    Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_HANDLE_DBC, dbc);
    struct TRow
    {
        SQLINTEGER id;
        SQLBIGINT big;
        double amount, rate, ratio;
        SQLWCHAR code[13], label[41];
        DATE_STRUCT day;
        TIMESTAMP_STRUCT stamp, changed;
        SQLLEN ind[10];
    };
    std::vector<TRow> rows(static_cast<size_t>(rowset));
    SQLULEN fetched = 0;
    // The time includes executing the statement and binding the columns, not just the fetch calls.
    const auto start = std::chrono::steady_clock::now();
    if (prepared) {
        Check(SQLPrepare(stmt, (SQLCHAR *)Select, SQL_NTS), SQL_HANDLE_STMT, stmt);
        Check(SQLExecute(stmt), SQL_HANDLE_STMT, stmt);
    } else {
        Check(SQLExecDirect(stmt, (SQLCHAR *)Select, SQL_NTS), SQL_HANDLE_STMT, stmt);
    }
    // With row-wise binding the driver moves each bound address on by sizeof(TRow) per row, so the
    // third row has its big at &r.big plus 2 * sizeof(TRow) bytes. The addresses bound below
    // therefore belong to rows[0], and the vector must neither be empty nor change size before the
    // last fetch.
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(sizeof(TRow)), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(rowset)),
                   0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    TRow &r = rows[0];
    SQLBindCol(stmt, 1, SQL_C_SLONG, &r.id, 0, &r.ind[0]);
    SQLBindCol(stmt, 2, SQL_C_SBIGINT, &r.big, 0, &r.ind[1]);
    SQLBindCol(stmt, 3, SQL_C_DOUBLE, &r.amount, 0, &r.ind[2]);
    SQLBindCol(stmt, 4, SQL_C_DOUBLE, &r.rate, 0, &r.ind[3]);
    SQLBindCol(stmt, 5, SQL_C_DOUBLE, &r.ratio, 0, &r.ind[4]);
    // The size of a text buffer counts bytes, not characters, hence sizeof; the arrays have one
    // place more than the column for the terminator.
    SQLBindCol(stmt, 6, SQL_C_WCHAR, r.code, sizeof r.code, &r.ind[5]);
    SQLBindCol(stmt, 7, SQL_C_WCHAR, r.label, sizeof r.label, &r.ind[6]);
    SQLBindCol(stmt, 8, SQL_C_TYPE_DATE, &r.day, 0, &r.ind[7]);
    SQLBindCol(stmt, 9, SQL_C_TYPE_TIMESTAMP, &r.stamp, 0, &r.ind[8]);
    SQLBindCol(stmt, 10, SQL_C_TYPE_TIMESTAMP, &r.changed, 0, &r.ind[9]);
    long long total = 0;
    long long checksum = 0;
    for (;;) {
        // Each call fills up to rowset rows and puts their number in fetched: 2,500 rows with a
        // rowset of 1,000 give 1,000, 1,000 and 500, then SQL_NO_DATA. That code must be caught
        // before Check, which would end the process on it.
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA)
            break;
        Check(rc, SQL_HANDLE_STMT, stmt);
        total += SQLLEN(fetched);
        // Only the first id of each rowset is added, so the sum depends on the rowset size and on
        // the order of the rows.
        checksum += rows[0].id;
    }
    const double seconds = Seconds(start);
    std::printf("rows=%lld seconds=%.3f checksum=%lld\n", total, seconds, checksum);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return 0;
}

} // namespace

// The number is the row count for gen and the rowset size for the fetches. Exceptions end in the
// handler below with 1, while ODBC errors in Raw leave through Check.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: fetch gen|ours|raw|raw-prepared <number>\n");
        return 2;
    }
    const std::string mode = argv[1];
    const int number = std::atoi(argv[2]);
    try {
        if (mode == "gen")
            return Generate(number);
        if (mode == "ours")
            return Ours(number);
        if (mode == "raw")
            return Raw(number, false);
        if (mode == "raw-prepared")
            return Raw(number, true);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 2;
}
