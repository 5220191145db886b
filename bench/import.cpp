// Import benchmark driver, run by import.sh against the database rig.
//   import gen <rows> <file> [<name type>]
//                              writes the XML file of <rows> order lines and creates the table,
//                              its NAME column of the type given (default VARCHAR(40))
//   import truncate            empties the table
//   import raw <rows>          inserts the same rows through a plain ODBC loop: the INSERT the
//                              session prepares (the date through TIMESTAMP_FORMAT, as the
//                              program sends it), values bound by type, a commit every 1000 rows
//   import count               prints the table's row count
// The rows: ID 1..n, NAME "customer <i mod 997>", QTY i mod 50, PRICE_CENTS i * 7 mod 100000,
// ORDERED 2024-01-01 + (i mod 365) days.
// The driver links the CLI library the program loads (the rig's), so that both pay the same for
// what the library does per statement.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>

namespace {

// Creates, fills, empties and counts the table BENCH_IMPORT, one task per process, each over a
// TConnection of its own. The file and the direct inserts have to carry the same rows: names and
// dates come from the shared Name and Ordered, while quantity and cents are written out in both
// Generate and Raw and must be changed together. Generate creates the table, so it runs first; the
// IDs are a primary key starting at 1, so Raw needs the table empty.
QString Env(const char *name)
{
    return qEnvironmentVariable(name);
}

// The CLI library speaks UTF-16.
SQLWCHAR *Wide(const std::u16string &text)
{
    // The pointer leads into text, so the string has to live until the ODBC call returns; callers
    // keep it in a named variable.
    return reinterpret_cast<SQLWCHAR *>(const_cast<char16_t *>(text.c_str()));
}

// The W call counts the message buffer in characters, hence 512 and not its size in bytes. Leaving
// through exit skips the destructor of a local TConnection.
[[noreturn]] void Fail(SQLSMALLINT type, SQLHANDLE handle)
{
    SQLWCHAR state[6] = {}, text[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRecW(type, handle, 1, state, &native, text, 512, &length);
    std::fprintf(stderr, "ODBC error %s: %s\n",
                 qPrintable(QString::fromUtf16(reinterpret_cast<const char16_t *>(state))),
                 qPrintable(QString::fromUtf16(reinterpret_cast<const char16_t *>(text), length)));
    std::exit(1);
}

// SQL_NO_DATA counts as a failure too. Count can live with that, since COUNT(*) yields a row even
// for an empty table.
void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle)
{
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
        Fail(type, handle);
}

// Owns both handles; a constructed object is connected, because a failed logon ends the process in
// Check. Statements allocated on Dbc must be freed before this object goes.
struct TConnection
{
    SQLHENV Env = nullptr;
    SQLHDBC Dbc = nullptr;

    TConnection()
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &Env);
        // ODBC wants the version declared before a connection handle is allocated on the
        // environment.
        SQLSetEnvAttr(Env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, Env, &Dbc);
        // Inside the struct, Env names the handle, so ::Env is needed to reach the function. The
        // braces keep a semicolon in the password from ending its value.
        const std::u16string text =
            (QStringLiteral("DRIVER={IBM DB2 ODBC DRIVER};Protocol=TCPIP;Hostname=")
             + ::Env("TOLVANE_RIG_SERVER") + QStringLiteral(";Port=") + ::Env("TOLVANE_RIG_PORT")
             + QStringLiteral(";Database=") + ::Env("TOLVANE_RIG_DATABASE")
             + QStringLiteral(";Uid=") + ::Env("TOLVANE_RIG_USER") + QStringLiteral(";Pwd={")
             + ::Env("TOLVANE_RIG_PASSWORD") + u'}')
                .toStdU16String();
        Check(SQLDriverConnectW(Dbc, nullptr, Wide(text), SQL_NTS, nullptr, 0, nullptr,
                                SQL_DRIVER_NOPROMPT),
              SQL_HANDLE_DBC, Dbc);
    }
    ~TConnection()
    {
        SQLDisconnect(Dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, Dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, Env);
    }
    void Execute(const char *sql)
    {
        SQLHSTMT stmt = nullptr;
        Check(SQLAllocHandle(SQL_HANDLE_STMT, Dbc, &stmt), SQL_HANDLE_DBC, Dbc);
        const std::u16string text = QString::fromUtf8(sql).toStdU16String();
        Check(SQLExecDirectW(stmt, Wide(text), SQL_NTS), SQL_HANDLE_STMT, stmt);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    }
};

// Names repeat every 997 rows: row 1000 gives customer 3. At most 12 characters long and plain
// ASCII, they need no escaping in the XML and fit the buffer Raw binds.
QByteArray Name(int i)
{
    return "customer " + QByteArray::number(i % 997);
}

// The largest offset is 364, which in the leap year 2024 is December 30, so the dates stay within
// that year.
QDate Ordered(int i)
{
    return QDate(2024, 1, 1).addDays(i % 365);
}

// The file is opened before the connection is made, so a file that cannot be opened returns 1 and
// leaves the table as it was.
int Generate(int rows, const char *fileName, const char *nameType)
{
    QFile file(QString::fromLocal8Bit(fileName));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<orders>\n");
    for (int i = 1; i <= rows; ++i)
        file.write("  <line id=\"" + QByteArray::number(i) + "\" qty=\"" + QByteArray::number(i % 50)
                   + "\" cents=\"" + QByteArray::number(i * 7 % 100000) + "\"><name>" + Name(i)
                   + "</name><ordered>" + Ordered(i).toString(Qt::ISODate).toLatin1()
                   + "</ordered></line>\n");
    file.write("</orders>\n");
    TConnection connection;
    connection.Execute("DROP TABLE IF EXISTS \"BENCH_IMPORT\"");
    const QByteArray create = "CREATE TABLE \"BENCH_IMPORT\" (\"ID\" INTEGER PRIMARY KEY, "
                              "\"NAME\" " + QByteArray(nameType) + ", \"QTY\" INTEGER, "
                              "\"PRICE_CENTS\" INTEGER, \"ORDERED\" DATE)";
    connection.Execute(create.constData());
    return 0;
}

int Raw(int rows)
{
    TConnection connection;
    // With autocommit on, every insert would be a transaction of its own and the commits below
    // would group nothing.
    SQLSetConnectAttrW(connection.Dbc, SQL_ATTR_AUTOCOMMIT,
                       reinterpret_cast<SQLPOINTER>(SQLLEN(SQL_AUTOCOMMIT_OFF)), 0);
    SQLHSTMT stmt = nullptr;
    Check(SQLAllocHandle(SQL_HANDLE_STMT, connection.Dbc, &stmt), SQL_HANDLE_DBC, connection.Dbc);
    const std::u16string insert =
        u"insert into \"BENCH_IMPORT\" (\"ID\",\"QTY\",\"PRICE_CENTS\",\"NAME\",\"ORDERED\") "
        u"values (?,?,?,?,TIMESTAMP_FORMAT(?,'YYYY-MM-DD'))";
    Check(SQLPrepareW(stmt, Wide(insert), SQL_NTS), SQL_HANDLE_STMT, stmt);
    // The statement is bound to these variables by address and reads them anew at each SQLExecute,
    // so the loop only overwrites them. The parameter numbers follow the column list of the
    // INSERT, where NAME comes fourth, not the table's order.
    SQLINTEGER id = 0, qty = 0, cents = 0;
    SQLWCHAR name[41] = {}, day[11] = {};
    SQLLEN nameLength = 0, dayLength = 0;
    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, nullptr);
    SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &qty, 0, nullptr);
    SQLBindParameter(stmt, 3, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &cents, 0, nullptr);
    SQLBindParameter(stmt, 4, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 40, 0, name, sizeof name,
                     &nameLength);
    SQLBindParameter(stmt, 5, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 10, 0, day, sizeof day,
                     &dayLength);
    for (int i = 1; i <= rows; ++i) {
        id = i;
        qty = i % 50;
        cents = i * 7 % 100000;
        const QString text = QString::fromLatin1(Name(i));
        // No terminator is copied, so the end of a longer earlier name stays behind: row 997
        // writes customer 0 over customer 996 and leaves customer 096 in the buffer. The length of
        // 20 bytes is what ends the text.
        std::memcpy(name, text.utf16(), size_t(text.size()) * sizeof(SQLWCHAR));
        nameLength = SQLLEN(text.size() * sizeof(SQLWCHAR));
        const QString date = Ordered(i).toString(Qt::ISODate);
        std::memcpy(day, date.utf16(), size_t(date.size()) * sizeof(SQLWCHAR));
        dayLength = SQLLEN(date.size() * sizeof(SQLWCHAR));
        Check(SQLExecute(stmt), SQL_HANDLE_STMT, stmt);
        // Of 2,500 rows, 2,000 are committed here in two steps and the last 500 by the call after
        // the loop. The prepared statement has to stay usable after each commit, as it is not
        // prepared again.
        if (i % 1000 == 0)
            Check(SQLEndTran(SQL_HANDLE_DBC, connection.Dbc, SQL_COMMIT), SQL_HANDLE_DBC,
                  connection.Dbc);
    }
    Check(SQLEndTran(SQL_HANDLE_DBC, connection.Dbc, SQL_COMMIT), SQL_HANDLE_DBC, connection.Dbc);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return 0;
}

int Count()
{
    TConnection connection;
    SQLHSTMT stmt = nullptr;
    Check(SQLAllocHandle(SQL_HANDLE_STMT, connection.Dbc, &stmt), SQL_HANDLE_DBC, connection.Dbc);
    const std::u16string count16 = u"SELECT COUNT(*) FROM \"BENCH_IMPORT\"";
    Check(SQLExecDirectW(stmt, Wide(count16), SQL_NTS), SQL_HANDLE_STMT, stmt);
    SQLINTEGER count = 0;
    SQLBindCol(stmt, 1, SQL_C_SLONG, &count, 0, nullptr);
    Check(SQLFetch(stmt), SQL_HANDLE_STMT, stmt);
    std::printf("%d\n", int(count));
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return 0;
}

} // namespace

// The modes gen and raw check their number of arguments; a wrong number falls through to the usage
// text and returns 2.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "gen" && (argc == 4 || argc == 5))
        return Generate(std::atoi(argv[2]), argv[3], argc == 5 ? argv[4] : "VARCHAR(40)");
    if (mode == "truncate") {
        TConnection connection;
        connection.Execute("TRUNCATE TABLE \"BENCH_IMPORT\"");
        return 0;
    }
    if (mode == "raw" && argc == 3)
        return Raw(std::atoi(argv[2]));
    if (mode == "count")
        return Count();
    std::fprintf(stderr, "usage: import gen <rows> <file> [<name type>]|truncate|raw <rows>|count\n");
    return 2;
}
