/*
 * Fixes the binary contract with an ODBC or DB2 CLI driver: handles are opaque pointers, entry
 * points answer with an SQLRETURN, and results come back through buffers the caller supplies. A
 * typical session allocates an environment, a connection and a statement in that order, sets
 * attributes, binds buffers, executes, fetches, and frees the handles in reverse. A number has
 * meaning only in the argument it is passed to: 2 is SQL_FETCH_FIRST, SQL_HANDLE_DBC and
 * SQL_DIAG_ROW_COUNT alike. The handle aliases are all void *, so the compiler does not notice a
 * statement passed where a connection is expected.
 */
#pragma once
// The scalar types, constants and entry-point types of the CLI driver interface, declared here
// so that product code needs no driver header. Layouts follow the 64-bit driver ABI: SQLLEN and
// SQLULEN are 8 bytes, SQLWCHAR is one UTF-16 code unit. Each type is the one the driver's C
// declarations use (SQLWCHAR is unsigned short, not char16_t): an entry point called through a
// pointer of another type is undefined behaviour, even where the layout is the same.
#include <cstdint>

namespace tolvane {

using SQLCHAR = unsigned char;
using SQLSCHAR = signed char;
using SQLSMALLINT = std::int16_t;
using SQLUSMALLINT = std::uint16_t;
using SQLINTEGER = std::int32_t;
using SQLUINTEGER = std::uint32_t;
using SQLLEN = std::int64_t;
using SQLULEN = std::uint64_t;
using SQLRETURN = SQLSMALLINT;
using SQLWCHAR = unsigned short;
using SQLPOINTER = void *;
using SQLHANDLE = void *;
using SQLHENV = SQLHANDLE;
using SQLHDBC = SQLHANDLE;
using SQLHSTMT = SQLHANDLE;
using SQLHDESC = SQLHANDLE;
using SQLHWND = void *;

// Stops the build if an alias loses its width. The driver writes lengths and counts through SQLLEN
// * and SQLULEN *, so a narrower type would let it write past the caller's variable.
static_assert(sizeof(SQLLEN) == 8 && sizeof(SQLULEN) == 8 && sizeof(SQLWCHAR) == 2);

// Return codes.
constexpr SQLRETURN SQL_SUCCESS = 0;
// Also a success: the work is done and diagnostic records wait on the handle, for example because
// text was cut to fit its buffer. A test for SQL_SUCCESS alone would take it for a failure.
constexpr SQLRETURN SQL_SUCCESS_WITH_INFO = 1;
// Execution has paused for parameters bound with SQL_DATA_AT_EXEC. The caller answers with
// SQLParamData and SQLPutData until the former returns another code.
constexpr SQLRETURN SQL_NEED_DATA = 99;
// Not an error, though not a success either: the rows are used up, or a searched update or delete
// touched none.
constexpr SQLRETURN SQL_NO_DATA = 100;
// Failures are negative. After this one the diagnostics can be read from the handle that was used.
constexpr SQLRETURN SQL_ERROR = -1;
// The handle itself was not valid, so there are no diagnostics to read from it.
constexpr SQLRETURN SQL_INVALID_HANDLE = -2;

// Directions of the driver manager's lists (data sources, drivers).
constexpr SQLUSMALLINT SQL_FETCH_NEXT = 1;
// Starts the list again from its first entry, while SQL_FETCH_NEXT goes on from the last one. Both
// go into the SQLUSMALLINT direction of TSQLListW.
constexpr SQLUSMALLINT SQL_FETCH_FIRST = 2;

// Handle types.
constexpr SQLSMALLINT SQL_HANDLE_ENV = 1;
// Allocated from an environment, and freed after its statements but before that environment.
constexpr SQLSMALLINT SQL_HANDLE_DBC = 2;
constexpr SQLSMALLINT SQL_HANDLE_STMT = 3;
// The diagnostics' header field of the rows a statement affected.
constexpr SQLSMALLINT SQL_DIAG_ROW_COUNT = 2;
// Descriptors belong to a connection, like statements, and are read and written field by field
// through TSQLGetDescFieldW and TSQLSetDescFieldW.
constexpr SQLSMALLINT SQL_HANDLE_DESC = 4;

// Environment, connection and statement attributes.
constexpr SQLINTEGER SQL_ATTR_ODBC_VERSION = 200;
// Value for SQL_ATTR_ODBC_VERSION. It has to be set on the environment before a connection is
// allocated from it. Integer attributes like this one travel in the SQLPOINTER argument itself,
// cast to a pointer, not as the address of a variable.
constexpr SQLINTEGER SQL_OV_ODBC3 = 3;
// Turning this back on while a transaction is open commits that transaction.
constexpr SQLINTEGER SQL_ATTR_AUTOCOMMIT = 102;
// In seconds, and read while connecting, so it has to be set before the connect call. 0 waits
// without limit.
constexpr SQLINTEGER SQL_ATTR_LOGIN_TIMEOUT = 103;
// Takes one of the isolation levels below, and cannot be changed while a transaction is open.
constexpr SQLINTEGER SQL_ATTR_TXN_ISOLATION = 108;
constexpr SQLINTEGER SQL_AUTOCOMMIT_OFF = 0;
constexpr SQLINTEGER SQL_AUTOCOMMIT_ON = 1;
// A statement attribute in seconds, where the value 0 means no limit. The attribute number is
// itself 0, so 0 cannot serve as a mark for "no attribute".
constexpr SQLINTEGER SQL_ATTR_QUERY_TIMEOUT = 0;

// Isolation levels.
constexpr SQLINTEGER SQL_TXN_READ_UNCOMMITTED = 1;
// The levels are separate bits (1, 2, 4, 8), so that a driver can report the supported ones as one
// mask. Only a single level is set at a time.
constexpr SQLINTEGER SQL_TXN_READ_COMMITTED = 2;
constexpr SQLINTEGER SQL_TXN_REPEATABLE_READ = 4;
constexpr SQLINTEGER SQL_TXN_SERIALIZABLE = 8;

// Parameter arrays: column-wise binding, the set size, and where the driver reports per row.
constexpr SQLINTEGER SQL_ATTR_PARAM_BIND_TYPE = 18;
// Each parameter has arrays of its own. For row i the driver reads the value at the buffer plus i
// times the buffer length, and the indicator at its array plus i times 8 bytes.
constexpr SQLINTEGER SQL_PARAM_BIND_BY_COLUMN = 0;
// Address of an SQLUSMALLINT array with at least as many elements as the parameter set. The driver
// keeps the address and writes during execution, so the array must live until then.
constexpr SQLINTEGER SQL_ATTR_PARAM_STATUS_PTR = 20;
// Address of an SQLULEN, 8 bytes wide, that receives the number of parameter sets handled so far,
// those in error included.
constexpr SQLINTEGER SQL_ATTR_PARAMS_PROCESSED_PTR = 21;
// Stays on the statement until it is changed. A later execution with single values must set it
// back to 1, or the driver reads past them.
constexpr SQLINTEGER SQL_ATTR_PARAMSET_SIZE = 22;
// As this is 0, a status array filled with zeros reads as success. Entries are meaningful only up
// to the processed count.
constexpr SQLUSMALLINT SQL_PARAM_SUCCESS = 0;
// Asks SQLGetInfo how affected rows are counted for parameter arrays: SQL_PARC_BATCH gives a count
// for each parameter set, SQL_PARC_NO_BATCH one total for them together.
constexpr SQLUSMALLINT SQL_PARAM_ARRAY_ROW_COUNTS = 153;
constexpr SQLUINTEGER SQL_PARC_BATCH = 1;
constexpr SQLUINTEGER SQL_PARC_NO_BATCH = 2;

// Parameter directions.
constexpr SQLSMALLINT SQL_PARAM_INPUT = 1;
constexpr SQLSMALLINT SQL_PARAM_INPUT_OUTPUT = 2;
// Output values may arrive only after the statement's result sets have been read to the end.
constexpr SQLSMALLINT SQL_PARAM_OUTPUT = 4;

// Transaction completion.
constexpr SQLSMALLINT SQL_COMMIT = 0;
// Given an environment handle instead of a connection, SQLEndTran completes the transactions of
// all connections in that environment.
constexpr SQLSMALLINT SQL_ROLLBACK = 1;

// Information types.
constexpr SQLUSMALLINT SQL_DRIVER_VER = 7;
constexpr SQLUSMALLINT SQL_DBMS_NAME = 17;
constexpr SQLUSMALLINT SQL_DBMS_VER = 18;
// Gives the character that makes _ and % literal in catalogue patterns. If it is a backslash,
// table A_B is asked for as A\_B; plain A_B would match AXB too.
constexpr SQLUSMALLINT SQL_SEARCH_PATTERN_ESCAPE = 14;
constexpr SQLUSMALLINT SQL_IDENTIFIER_CASE = 28;
constexpr SQLUSMALLINT SQL_DRIVER_ODBC_VER = 77;
// One of the answers to SQL_IDENTIFIER_CASE: unquoted names ignore case and are stored in upper
// case, so MyTable is found in the catalogue as MYTABLE.
constexpr SQLUSMALLINT SQL_IC_UPPER = 1;
constexpr SQLUSMALLINT SQL_IC_LOWER = 2;
// Unquoted names keep their case and differ by it. With SQL_IC_MIXED they also keep it, but
// compare without regard to it.
constexpr SQLUSMALLINT SQL_IC_SENSITIVE = 3;
constexpr SQLUSMALLINT SQL_IC_MIXED = 4;

// Driver completion and statement freeing.
constexpr SQLUSMALLINT SQL_DRIVER_NOPROMPT = 0;
// Closes the cursor and drops its unread rows, while the prepared statement and the bindings stay
// for the next execution. The next two constants release bindings and leave the cursor open.
constexpr SQLUSMALLINT SQL_CLOSE = 0;
constexpr SQLUSMALLINT SQL_UNBIND = 2;
constexpr SQLUSMALLINT SQL_RESET_PARAMS = 3;

// C data types and lengths.
constexpr SQLSMALLINT SQL_C_WCHAR = -8;
// Buffer lengths for bound data count bytes for both character types: 10 characters and a
// terminator need 11 bytes here, but 22 as SQL_C_WCHAR.
constexpr SQLSMALLINT SQL_C_CHAR = 1;
// Stored in the length indicator for a null. The data buffer is then not filled, so the indicator
// has to be looked at first.
constexpr SQLLEN SQL_NULL_DATA = -1;
// Set in a parameter's indicator before execution to send its value afterwards in pieces, which
// makes the execute call return SQL_NEED_DATA.
constexpr SQLLEN SQL_DATA_AT_EXEC = -2;
// The driver cannot tell how much data is left. Being negative, it must be caught before an
// indicator is used as a size.
constexpr SQLLEN SQL_NO_TOTAL = -4;

// Fetching blocks of rows.
constexpr SQLINTEGER SQL_ATTR_ROW_BIND_TYPE = 5;
// Address of an SQLULEN that receives the rows in the current block. With 250 rows and an array
// size of 100, successive fetches give 100, 100 and 50, and the next returns SQL_NO_DATA.
constexpr SQLINTEGER SQL_ATTR_ROWS_FETCHED_PTR = 26;
// Bound column buffers and indicator arrays need room for this many rows before the fetch.
constexpr SQLINTEGER SQL_ATTR_ROW_ARRAY_SIZE = 27;
constexpr SQLLEN SQL_BIND_BY_COLUMN = 0;

// Column attributes.
constexpr SQLUSMALLINT SQL_DESC_UNSIGNED = 8;
// Answers with three states, not a truth value: read-only, writable or unknown. Comparing with
// SQL_TRUE therefore leaves out the unknown case.
constexpr SQLUSMALLINT SQL_DESC_UPDATABLE = 10;
constexpr SQLUSMALLINT SQL_DESC_AUTO_UNIQUE_VALUE = 11;
// An SQLLEN because numeric attributes come back through the last argument of TSQLColAttributeW.
// SQL_DESC_UNSIGNED gives it for columns that are not numeric as well, so check the column's type
// first.
constexpr SQLLEN SQL_TRUE = 1;

// The C structures of dates, times and timestamps.
struct SQL_DATE_STRUCT
{
    // The only signed field here; the month and day count from 1.
    SQLSMALLINT year;
    SQLUSMALLINT month;
    SQLUSMALLINT day;
};
struct SQL_TIME_STRUCT
{
    SQLUSMALLINT hour;
    SQLUSMALLINT minute;
    SQLUSMALLINT second;
};
struct SQL_TIMESTAMP_STRUCT
{
    SQLSMALLINT year;
    SQLUSMALLINT month;
    SQLUSMALLINT day;
    SQLUSMALLINT hour;
    SQLUSMALLINT minute;
    SQLUSMALLINT second;
    // In nanoseconds: half a second is 500000000. The six 16-bit fields before it take 12 bytes,
    // so it is aligned without padding and the structure ends at 16.
    SQLUINTEGER fraction;
};
// The driver fills these structures directly, and in a block of rows steps by their size, so
// padding would shift the fields of later rows.
static_assert(sizeof(SQL_DATE_STRUCT) == 6 && sizeof(SQL_TIMESTAMP_STRUCT) == 16);
// Passed in place of a text length when the text ends with a null character. It fits both the
// SQLSMALLINT and the SQLINTEGER length arguments.
constexpr SQLINTEGER SQL_NTS = -3;

// Entry points. The wide forms take and give text as UTF-16.
using TSQLAllocHandle = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLHANDLE *);
using TSQLFreeHandle = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE);
using TSQLSetEnvAttr = SQLRETURN (*)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER);
using TSQLGetEnvAttr = SQLRETURN (*)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER *);
using TSQLBindCol = SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN,
                                  SQLLEN *);
using TSQLBindParameter = SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT,
                                        SQLSMALLINT, SQLULEN, SQLSMALLINT, SQLPOINTER, SQLLEN,
                                        SQLLEN *);
using TSQLHandleOnly = SQLRETURN (*)(SQLHANDLE);
using TSQLEndTran = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT);
using TSQLFetchScroll = SQLRETURN (*)(SQLHSTMT, SQLSMALLINT, SQLLEN);
using TSQLFreeStmt = SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT);
using TSQLGetData = SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN,
                                  SQLLEN *);
using TSQLNumResultCols = SQLRETURN (*)(SQLHSTMT, SQLSMALLINT *);
using TSQLGetTypeInfo = SQLRETURN (*)(SQLHSTMT, SQLSMALLINT);
using TSQLParamData = SQLRETURN (*)(SQLHSTMT, SQLPOINTER *);
using TSQLPutData = SQLRETURN (*)(SQLHSTMT, SQLPOINTER, SQLLEN);
using TSQLRowCount = SQLRETURN (*)(SQLHSTMT, SQLLEN *);
using TSQLSetPos = SQLRETURN (*)(SQLHSTMT, SQLULEN, SQLUSMALLINT, SQLUSMALLINT);
using TSQLBulkOperations = SQLRETURN (*)(SQLHSTMT, SQLSMALLINT);

using TSQLColAttributeW = SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLUSMALLINT, SQLPOINTER,
                                        SQLSMALLINT, SQLSMALLINT *, SQLLEN *);
using TSQLCatalog3W = SQLRETURN (*)(SQLHSTMT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT,
                                    SQLWCHAR *, SQLSMALLINT);
using TSQLCatalog4W = SQLRETURN (*)(SQLHSTMT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT,
                                    SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT);
using TSQLConnectW = SQLRETURN (*)(SQLHDBC, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT,
                                   SQLWCHAR *, SQLSMALLINT);
using TSQLListW = SQLRETURN (*)(SQLHENV, SQLUSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLSMALLINT *,
                                SQLWCHAR *, SQLSMALLINT, SQLSMALLINT *);
using TSQLDescribeColW = SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLWCHAR *, SQLSMALLINT,
                                       SQLSMALLINT *, SQLSMALLINT *, SQLULEN *, SQLSMALLINT *,
                                       SQLSMALLINT *);
using TSQLDriverConnectW = SQLRETURN (*)(SQLHDBC, SQLHWND, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *,
                                         SQLSMALLINT, SQLSMALLINT *, SQLUSMALLINT);
using TSQLTextW = SQLRETURN (*)(SQLHSTMT, SQLWCHAR *, SQLINTEGER);
using TSQLGetAttrW = SQLRETURN (*)(SQLHANDLE, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER *);
using TSQLSetAttrW = SQLRETURN (*)(SQLHANDLE, SQLINTEGER, SQLPOINTER, SQLINTEGER);
using TSQLGetCursorNameW = SQLRETURN (*)(SQLHSTMT, SQLWCHAR *, SQLSMALLINT, SQLSMALLINT *);
using TSQLSetCursorNameW = SQLRETURN (*)(SQLHSTMT, SQLWCHAR *, SQLSMALLINT);
using TSQLGetDescFieldW = SQLRETURN (*)(SQLHDESC, SQLSMALLINT, SQLSMALLINT, SQLPOINTER,
                                        SQLINTEGER, SQLINTEGER *);
using TSQLSetDescFieldW = SQLRETURN (*)(SQLHDESC, SQLSMALLINT, SQLSMALLINT, SQLPOINTER,
                                        SQLINTEGER);
using TSQLGetDiagFieldW = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLSMALLINT,
                                        SQLPOINTER, SQLSMALLINT, SQLSMALLINT *);
using TSQLGetDiagRecW = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLWCHAR *,
                                      SQLINTEGER *, SQLWCHAR *, SQLSMALLINT, SQLSMALLINT *);
using TSQLGetInfoW = SQLRETURN (*)(SQLHDBC, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT,
                                   SQLSMALLINT *);
using TSQLSpecialColumnsW = SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLWCHAR *, SQLSMALLINT,
                                          SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT,
                                          SQLUSMALLINT, SQLUSMALLINT);
using TSQLStatisticsW = SQLRETURN (*)(SQLHSTMT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *,
                                      SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLUSMALLINT,
                                      SQLUSMALLINT);
using TSQLForeignKeysW = SQLRETURN (*)(SQLHSTMT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *,
                                       SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *,
                                       SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *,
                                       SQLSMALLINT);
using TSQLGetLength = SQLRETURN (*)(SQLHSTMT, SQLSMALLINT, SQLINTEGER, SQLINTEGER *,
                                    SQLINTEGER *);
using TSQLGetSubString = SQLRETURN (*)(SQLHSTMT, SQLSMALLINT, SQLINTEGER, SQLUINTEGER,
                                       SQLUINTEGER, SQLSMALLINT, SQLPOINTER, SQLINTEGER,
                                       SQLINTEGER *, SQLINTEGER *);

} // namespace tolvane
