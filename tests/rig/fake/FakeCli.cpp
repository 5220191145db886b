// A recording stand-in for the CLI library. It exports the CLI entry points, records every call
// with its arguments as one line of text, and plays scripted results: return codes with
// SQLSTATEs, rows of one-column results and driver facts. Tests load it as the CLI library
// and steer it through the fakecli_* functions at the end of this file.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// One diagnostic record as SQLGetDiagRecW hands it out. State is the five-character SQLSTATE,
// which a test compares as text; Native is passed through unchanged.
struct TDiag
{
    std::string State;
    int Native = 0;
    std::string Message;
};

// A parameter as the caller bound it.
struct TBoundParam
{
    SQLSMALLINT CType = 0;
    SQLPOINTER Value = nullptr;
    // Doubles as the stride of a parameter array: the value of row r lies at Value + r *
    // BufferLength, so a caller that sends several rows must bind the distance between them here.
    SQLLEN BufferLength = 0;
    // Points to one entry per row of the parameter set. When it is null, Snapshot treats the value
    // as zero-terminated and Run never asks for it at execution.
    SQLLEN *Indicator = nullptr;
};

// A column of a scripted result of several columns: its name, SQL type, size and digits.
struct TResultColumn
{
    std::string Name;
    int Type = 0;
    SQLULEN Size = 0;
    SQLSMALLINT Digits = 0;
};

// A scripted result of several columns: the columns and the rows of cells.
using TTable = std::pair<std::vector<TResultColumn>, std::vector<std::vector<std::string>>>;

// A result column as the caller bound it.
struct TBoundColumn
{
    // Decides both how SQLFetch converts the cell and, through FixedCTypeSize, how far apart the
    // values of consecutive rows lie when the binding is by column.
    SQLSMALLINT CType = 0;
    char *Value = nullptr;
    SQLLEN BufferLength = 0;
    SQLLEN *Indicator = nullptr;
};

// One struct serves every handle type, and its address is the handle the caller holds. The fields
// from Sql on matter for statements only. State owns the object, either as a live handle or as a
// freed one kept for reuse.
struct THandle
{
    SQLSMALLINT Type = 0;
    // The label that stands for the handle in the log, a letter and a counter such as "S3", so
    // that expected logs do not depend on addresses.
    std::string Name;
    // The handle this one was allocated from, or null when the input handle was null or unknown.
    // SQLDisconnect uses it to find what belongs to a connection.
    THandle *Parent = nullptr;
    std::vector<TDiag> Diags;
    // Kept without the quotes that Utf8 adds, because it is the key for looking up Results and
    // TypedResults.
    std::string Sql;
    // The one-column form of a result. It counts only while ResultColumns is empty; otherwise
    // Cells holds the rows.
    std::vector<std::string> Rows;
    bool HasResult = false;
    // Index of the current row, -1 before the first fetch. After a block fetch it stands on the
    // last row of the block.
    int Row = -1;
    size_t DataOffset = 0; // of the value being read in pieces; npos when read
    std::map<int, TBoundParam> Params;
    SQLULEN ParamSetSize = 1;
    // Where an execution reports its parameter rows: a status per row, and the rows processed.
    SQLUSMALLINT *ParamStatus = nullptr;
    SQLULEN *ParamsProcessed = nullptr;
    // Data at execution: the (parameter, row) pairs still to ask for, and the one being sent.
    std::vector<std::pair<int, int>> Pending;
    // A row of -1 means that no value is being sent, and SQLPutData then drops its data.
    std::pair<int, int> Sending{0, -1};
    // The text gathered so far for each (parameter, row) pair. A value sent in several pieces
    // grows here, and Snapshot reads it when the execution ends.
    std::map<std::pair<int, int>, std::string> PutData;
    // Block fetch: the bound columns, rows per fetch, bind type (0 by column, else the row
    // stride) and where the count of rows fetched goes.
    std::map<int, TBoundColumn> Columns;
    // A result of several columns: its columns, and rows of cells.
    std::vector<TResultColumn> ResultColumns;
    std::vector<std::vector<std::string>> Cells;
    SQLULEN RowArraySize = 1;
    SQLLEN RowBindType = 0;
    SQLULEN *RowsFetched = nullptr;
};

// One scripted answer. Call compares Function and Occurrence with each recorded call, and the
// script stays in force after it has matched until fakecli_reset drops it.
struct TScript
{
    std::string Function;
    int Occurrence = 0; // 0: every call
    SQLRETURN Rc = SQL_ERROR;
    // When false, a match still clears the handle's earlier records but adds none.
    bool HasDiag = true;
    TDiag Diag;
};

// Everything the fake remembers between calls. The CLI entry points write the log and read the
// scripted answers, and the fakecli_* functions do the reverse, so the two halves meet only here.
struct TState
{
    std::vector<std::string> Log;
    // Backs the pointer that fakecli_log returns, so it has to outlive that call.
    std::string LogText;
    // Calls per function name since the last reset or log clearing; the number that
    // TScript::Occurrence is compared with.
    std::map<std::string, int> Calls;
    std::vector<TScript> Scripts;
    // The live handles. A pointer from the caller is looked up here before it is dereferenced,
    // which is how stale and foreign handles are told from good ones.
    std::set<THandle *> Handles;
    // Freed handles, handed out again last first: a driver reuses the handles it freed, so a
    // stale handle may name a live one.
    std::vector<THandle *> Freed;
    // Allocations per handle type since the reset, which number the handle names.
    std::map<SQLSMALLINT, int> Counters;
    std::map<int, std::string> InfoTexts;
    std::map<int, unsigned> InfoNumbers;
    std::map<std::string, std::vector<std::string>> Results;
    // Results of several columns: of catalog functions by function, of statements by text.
    std::map<std::string, TTable> CatalogResults;
    std::map<std::string, TTable> TypedResults;
    // Records that an environment handle shows when it has none of its own.
    std::vector<TDiag> EnvDiags;
    // What the last execution sent: per row, per parameter number, the value as text.
    std::map<std::pair<int, int>, std::string> Sent;
    // Backs the pointer that fakecli_sent returns.
    std::string SentText;
    bool ReverseDataRequests = false;
    // SQLGetData gives no total length: a full buffer says "more may follow" even when nothing
    // does, and the next call answers "no data".
    bool NoTotalLength = false;
    bool RefuseRowArrays = false;
    long long RowCount = 0;
    // The data source names the driver manager lists, and the next one to hand out.
    std::vector<std::string> DataSources;
    size_t NextDataSource = 0;

    // A handle is in Handles or in Freed but not in both: Release moves it to Freed and
    // SQLAllocHandle takes it back out. That is why deleting both lists deletes each handle once.
    ~TState()
    {
        for (THandle *handle : Handles)
            delete handle;
        for (THandle *handle : Freed)
            delete handle;
    }
};

// Runs for the first use of the state and again from fakecli_reset, so a new switch or fact needs
// its starting value here to keep one test from affecting the next. Handles are left alone, since
// the caller may still hold them.
void Defaults(TState &s)
{
    s.ReverseDataRequests = false;
    s.NoTotalLength = false;
    s.RefuseRowArrays = false;
    s.RowCount = 0;
    s.DataSources.clear();
    s.Sent.clear();
    // Assigning the whole map also removes facts a test added under other types, not just changed
    // values of these four.
    s.InfoTexts = {{SQL_DRIVER_ODBC_VER, "03.80"},
                   {SQL_DBMS_NAME, "FAKE"},
                   {SQL_DBMS_VER, "11.05.0000"},
                   {SQL_DRIVER_VER, "11.05.0001"}};
    s.InfoNumbers = {{SQL_IDENTIFIER_CASE, SQL_IC_UPPER}};
}

// Lives as long as the library is loaded; handles the caller did not free go with it.
TState &State()
{
    // Built on first use, so it does not depend on the order in which static objects are set up.
    // After that nothing locks it, and callers have to keep to one thread at a time.
    static TState state = [] {
        TState s;
        Defaults(s);
        return s;
    }();
    return state;
}


// Turns UTF-16 text into UTF-8 within double quotes. A null pointer gives the word null without
// quotes, so the log tells a missing argument from an empty text, which shows as "". The length
// counts UTF-16 units, not bytes. Callers that need the bare text, such as TakeStatement and
// Value, cut the quotes off again.
std::string Utf8(const SQLWCHAR *text, long length)
{
    if (!text)
        return "null";
    std::u16string wide;
    // SQL_NTS is itself negative, so in effect a negative length means that the text runs to its
    // terminating zero.
    if (length == SQL_NTS || length < 0) {
        for (long i = 0; text[i]; ++i)
            wide += static_cast<char16_t>(text[i]);
    } else {
        for (long i = 0; i < length; ++i)
            wide += static_cast<char16_t>(text[i]);
    }
    std::string out;
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        // Two units of a surrogate pair make one character, and ++i consumes the second. For D83D
        // DE00 this gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The bounds check keeps a
        // leading unit at the very end from reading past the text.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two bytes, five bits and then six: U+00E9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes, four bits and then twice six: U+20AC becomes E2 82 AC.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Four bytes, reached only by characters joined from a surrogate pair: U+1F600 becomes
            // F0 9F 98 80.
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return "\"" + out + "\"";
}

// Widens byte by byte without decoding UTF-8, so scripted names and values should be ASCII. The
// buffer size counts characters including the terminating zero. Text that does not fit is cut
// silently; callers report the full length themselves. A null buffer or a size of zero or less
// writes nothing, so optional outputs can be passed straight in.
void PutWide(const std::string &text, SQLWCHAR *buffer, long bufferChars)
{
    if (!buffer || bufferChars <= 0)
        return;
    long i = 0;
    // One place stays free for the terminator: a buffer of 6 takes the five characters of "HY000"
    // and the zero at index 5. The cast to unsigned char keeps bytes above 0x7F from being
    // sign-extended.
    for (; i < static_cast<long>(text.size()) && i < bufferChars - 1; ++i)
        buffer[i] = static_cast<unsigned char>(text[i]);
    buffer[i] = 0;
}

// Compares the pointer with the live handles and does not look behind it, so even a freed or
// arbitrary value can be asked about. Entry points must go through here before they use a handle's
// fields.
THandle *Find(SQLHANDLE handle)
{
    auto *h = static_cast<THandle *>(handle);
    return State().Handles.count(h) ? h : nullptr;
}

// The text for a handle in the log: its label, "null" for a null handle, or "invalid" for one that
// is not alive. Callers evaluate it before the call takes effect, so SQLFreeHandle still logs the
// label of the handle it frees.
std::string Name(SQLHANDLE handle)
{
    if (!handle)
        return "null";
    THandle *h = Find(handle);
    return h ? h->Name : "invalid";
}

// Any type other than the first three reads as DESC, including values that name no handle type.
const char *TypeName(SQLSMALLINT type)
{
    switch (type) {
    case SQL_HANDLE_ENV: return "ENV";
    case SQL_HANDLE_DBC: return "DBC";
    case SQL_HANDLE_STMT: return "STMT";
    default: return "DESC";
    }
}

// Records the call and answers the scripted return code for it (SQL_SUCCESS by default); a
// scripted failure leaves its diagnostic on the handle.
SQLRETURN Call(const std::string &function, const std::string &arguments, SQLHANDLE handle)
{
    TState &s = State();
    // Counted before the scripts are searched, so the first call is occurrence 1. Calls on invalid
    // handles count too.
    const int occurrence = ++s.Calls[function];
    SQLRETURN rc = SQL_SUCCESS;
    const TScript *hit = nullptr;
    // The search does not stop at the first match, so the script added last wins. With "every call
    // fails" first and "call 2 succeeds" after it, calls 1 and 3 fail and call 2 succeeds.
    for (const TScript &script : s.Scripts)
        if (script.Function == function &&
            (script.Occurrence == 0 || script.Occurrence == occurrence))
            hit = &script;
    if (hit) {
        rc = hit->Rc;
        // Records change only when a script matches; an unscripted call leaves those of an earlier
        // call in place. With a null or unknown handle the scripted code is still returned, but
        // its diagnostic has nowhere to go.
        if (THandle *h = Find(handle)) {
            h->Diags.clear();
            if (hit->HasDiag)
                h->Diags.push_back(hit->Diag);
        }
    }
    // A plain success shows no code; anything else is appended, as in "SQLExecute(S1) = -1" for
    // SQL_ERROR. Only the scripted code appears: a result that the entry point decides on
    // afterwards, such as SQL_NO_DATA or SQL_NEED_DATA, is not in the line.
    std::string line = function + "(" + arguments + ")";
    if (rc != SQL_SUCCESS)
        line += " = " + std::to_string(rc);
    // The line has to be the newest in the log when Call returns, because SQLAllocHandle and
    // SQLParamData append " -> ..." to the last line.
    s.Log.push_back(line);
    return rc;
}

// Widens every integer type to one signature, so that SQLSMALLINT or SQLUSMALLINT arguments print
// as numbers and not as characters.
std::string Num(long long value) { return std::to_string(value); }

// Retires a handle without deleting it. The memory stays allocated, so a stale pointer keeps
// pointing at an object until the address is handed out again, and State's destructor frees it at
// the end.
void Release(THandle *h)
{
    State().Handles.erase(h);
    State().Freed.push_back(h);
}

// An attribute setter's call; an integer attribute travels in the pointer itself.
SQLRETURN SetAttr(const char *function, SQLHANDLE handle, SQLINTEGER attribute,
                  SQLPOINTER value, SQLINTEGER length)
{
    // The value is printed as the number in the pointer: setting attribute 200 to 3 on the first
    // environment logs "SQLSetEnvAttr(E1, 200, 3, 0)". For an attribute that takes an address or a
    // text, the number is that address and differs between runs.
    return Call(function,
                Name(handle) + ", " + Num(attribute) + ", " +
                    Num(reinterpret_cast<SQLLEN>(value)) + ", " + Num(length),
                handle);
}

// The rows of a statement's result, and the text of one cell (columns from 1).
size_t ResultRows(const THandle &h)
{
    // Described columns decide which form of result is in use. Cell makes the same choice, and the
    // two must agree or a row index could run past the end of the rows.
    return h.ResultColumns.empty() ? h.Rows.size() : h.Cells.size();
}

// Returns a reference, so the text for NULL is a static that outlives the call. The caller must
// pass a row below ResultRows and a column of at least 1.
const std::string &Cell(const THandle &h, size_t row, int column)
{
    static const std::string null = "<null>";
    if (h.ResultColumns.empty())
        return column == 1 ? h.Rows[row] : null;
    const auto &cells = h.Cells[row];
    // A row may have fewer cells than there are columns: with three columns, the line "A|B" reads
    // as NULL in column 3.
    return size_t(column) <= cells.size() ? cells[size_t(column) - 1] : null;
}

// A catalog call answers the result scripted for its function, if any.
SQLRETURN CatalogCall(const char *function, const std::string &arguments, SQLHSTMT stmt)
{
    const SQLRETURN rc = Call(function, arguments, stmt);
    THandle *h = Find(stmt);
    // Only a plain success replaces the statement's result; after any other code it keeps the one
    // it had.
    if (!h || rc != SQL_SUCCESS)
        return rc;
    auto result = State().CatalogResults.find(function);
    h->Row = -1;
    h->Rows.clear();
    // Without a scripted result the statement has none at all: SQLNumResultCols answers 0 and the
    // first SQLFetch answers SQL_NO_DATA.
    h->HasResult = result != State().CatalogResults.end();
    // The columns, and the cells below, are copied into the handle, so scripting the function anew
    // does not disturb a statement that is still being read.
    h->ResultColumns = h->HasResult ? result->second.first : std::vector<TResultColumn>();
    h->Cells = h->HasResult ? result->second.second : std::vector<std::vector<std::string>>();
    return rc;
}

SQLRETURN GetAttr(const char *function, SQLHANDLE handle, SQLINTEGER attribute)
{
    // Records the question only. The caller's value buffer is not even passed in, so it keeps
    // whatever it held before the call.
    return Call(function, Name(handle) + ", " + Num(attribute), handle);
}

// A bound value as text: texts as UTF-8, numbers in decimal, dates and times in ISO form,
// bytes in hexadecimal.
std::string Value(SQLSMALLINT cType, const char *data, SQLLEN length)
{
    // Scratch space for the formatted cases; the longest is a timestamp with nine fraction digits,
    // well within 64 characters.
    char text[64];
    switch (cType) {
    case SQL_C_CHAR:
        // Needs a real byte count. Indicator codes such as SQL_NTS have to be resolved before the
        // call, as Snapshot does.
        return std::string(data, static_cast<size_t>(length));
    case SQL_C_WCHAR: {
        // The length is in bytes and Utf8 wants units of two bytes, hence the division. The quotes
        // that Utf8 adds are cut off again.
        std::string quoted = Utf8(reinterpret_cast<const SQLWCHAR *>(data), long(length / 2));
        return quoted.substr(1, quoted.size() - 2);
    }
    case SQL_C_STINYINT: return Num(*reinterpret_cast<const signed char *>(data));
    case SQL_C_UTINYINT: return Num(*reinterpret_cast<const unsigned char *>(data));
    // The wider types are copied out with memcpy because the caller's address need not be aligned
    // for them. The length is ignored for types of fixed size.
    case SQL_C_SSHORT: { short v; memcpy(&v, data, 2); return Num(v); }
    case SQL_C_USHORT: { unsigned short v; memcpy(&v, data, 2); return Num(v); }
    case SQL_C_SLONG: { int v; memcpy(&v, data, 4); return Num(v); }
    case SQL_C_ULONG: { unsigned v; memcpy(&v, data, 4); return Num(v); }
    case SQL_C_SBIGINT: { long long v; memcpy(&v, data, 8); return Num(v); }
    // Num takes a signed number and would turn the largest value, 18446744073709551615, into -1.
    case SQL_C_UBIGINT: { unsigned long long v; memcpy(&v, data, 8); return std::to_string(v); }
    case SQL_C_DOUBLE: {
        double v;
        memcpy(&v, data, 8);
        // Seventeen significant digits identify a double exactly, at the price of printing 0.1 as
        // 0.10000000000000001. Expected values in tests have to be written in that form.
        snprintf(text, sizeof text, "%.17g", v);
        return text;
    }
    case SQL_C_TYPE_DATE: {
        SQL_DATE_STRUCT v; memcpy(&v, data, sizeof v);
        snprintf(text, sizeof text, "%04d-%02u-%02u", v.year, v.month, v.day);
        return text;
    }
    case SQL_C_TYPE_TIME: {
        SQL_TIME_STRUCT v; memcpy(&v, data, sizeof v);
        snprintf(text, sizeof text, "%02u:%02u:%02u", v.hour, v.minute, v.second);
        return text;
    }
    case SQL_C_TYPE_TIMESTAMP: {
        SQL_TIMESTAMP_STRUCT v; memcpy(&v, data, sizeof v);
        // The fraction counts nanoseconds and is padded on the left to nine digits: 500000000
        // prints as ".500000000" and 5 as ".000000005".
        snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u.%09u", v.year, v.month,
                 v.day, v.hour, v.minute, v.second, v.fraction);
        return text;
    }
    // Two upper-case digits per byte without separators, so the bytes 0A FF become "0AFF".
    default: {
        std::string hex;
        for (SQLLEN i = 0; i < length; ++i) {
            snprintf(text, sizeof text, "%02X", static_cast<unsigned char>(data[i]));
            hex += text;
        }
        return hex;
    }
    }
}

// Keeps what the execution sent, row by row, as the values the tests read back.
void Snapshot(THandle &h)
{
    TState &s = State();
    // Only the latest execution can be read back; values of an earlier one disappear here even if
    // they belonged to another statement.
    s.Sent.clear();
    for (SQLULEN row = 0; row < h.ParamSetSize; ++row) {
        for (const auto &[number, param] : h.Params) {
            // The key is (parameter, row), the order used by Pending and PutData. Sent is keyed
            // the other way round, (row, parameter), so the two keys must not be swapped.
            const std::pair<int, int> key{number, static_cast<int>(row)};
            const SQLLEN indicator = param.Indicator ? param.Indicator[row] : SQL_NTS;
            std::string value;
            if (indicator == SQL_NULL_DATA) {
                value = "<null>";
            } else if (indicator == SQL_DATA_AT_EXEC) {
                // A value that was asked for but got no data through SQLPutData is recorded as an
                // empty text.
                value = h.PutData[key];
            } else {
                const char *data =
                    static_cast<const char *>(param.Value) + row * param.BufferLength;
                // Any indicator that is not one of the special codes is the length of the value in
                // bytes. SQL_NTS is measured here instead: wide text counts units and doubles
                // them, so "AB" has a length of 4.
                SQLLEN length = indicator;
                if (indicator == SQL_NTS)
                    length = param.CType == SQL_C_WCHAR
                                 ? SQLLEN(std::char_traits<char16_t>::length(
                                       reinterpret_cast<const char16_t *>(data)) * 2)
                                 : SQLLEN(strlen(data));
                value = Value(param.CType, data, length);
            }
            s.Sent[{static_cast<int>(row), number}] = value;
        }
    }
}

// An execution that ran to its end: what it sent is kept, and every row of the parameter set
// is reported processed with success where the caller asked.
void Finish(THandle &h)
{
    // Taken at the end of the execution and not at its start, because data-at-execution values are
    // complete only then. Run comes here directly, or SQLParamData does after the last value.
    Snapshot(h);
    // The status array is optional; the loop ends at once when the caller set none.
    for (SQLULEN row = 0; h.ParamStatus && row < h.ParamSetSize; ++row)
        h.ParamStatus[row] = SQL_PARAM_SUCCESS;
    if (h.ParamsProcessed)
        *h.ParamsProcessed = h.ParamSetSize;
}

// The lines of a text separated by "\n"; none for an empty text.
std::vector<std::string> SplitLines(const std::string &text)
{
    std::vector<std::string> list;
    size_t start = 0;
    // The comparison includes the end of the text, so a trailing "\n" yields one more, empty line:
    // "a\n" gives "a" and "". Rows given to fakecli_result should therefore not end in a newline
    // unless an empty last row is wanted.
    while (!text.empty() && start <= text.size()) {
        const size_t end = text.find('\n', start);
        list.push_back(text.substr(start, end == std::string::npos ? std::string::npos
                                                                   : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return list;
}

// Columns "NAME:sqltype[:size[:digits]],..." (a size of 128 for wide texts and 10 for the
// others unless given) and rows of cells separated by "|", one row per line.
TTable ParseTable(const std::string &columns, const std::string &rows)
{
    TTable table;
    size_t start = 0;
    // The commas are split first, so a column name can contain neither a comma nor a colon.
    while (start < columns.size()) {
        size_t end = columns.find(',', start);
        if (end == std::string::npos)
            end = columns.size();
        const std::string item = columns.substr(start, end - start);
        TResultColumn column;
        column.Name = item.substr(0, item.find(':'));
        long size = -1, digits = 0;
        // Starts after the name and its colon; the minimum keeps the start within the item when
        // there is no colon. Parts that are left out keep their starting values: "PRICE:3:9:2"
        // gives type 3, size 9 and digits 2, while "ID:4" leaves the size at -1.
        std::sscanf(item.c_str() + std::min(item.size(), column.Name.size() + 1), "%d:%ld:%ld",
                    &column.Type, &size, &digits);
        // The -1 marks a size that was not given, so an explicit size of 0 is kept.
        column.Size = size >= 0 ? SQLULEN(size) : column.Type == SQL_WVARCHAR ? 128 : 10;
        column.Digits = SQLSMALLINT(digits);
        table.first.push_back(column);
        start = end + 1;
    }
    // Unlike SplitLines, this loop stops at the end of the text, so a trailing newline adds no
    // row. An empty line in between does make a row, with one empty cell.
    for (start = 0; start < rows.size();) {
        size_t end = rows.find('\n', start);
        if (end == std::string::npos)
            end = rows.size();
        const std::string line = rows.substr(start, end - start);
        start = end + 1;
        std::vector<std::string> row;
        size_t at = 0;
        for (;;) {
            // Each bar starts a new cell, so "A||B" has three cells with an empty one in the
            // middle. A NULL has to be written as "<null>".
            const size_t bar = line.find('|', at);
            row.push_back(line.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
            if (bar == std::string::npos)
                break;
            at = bar + 1;
        }
        table.second.push_back(row);
    }
    return table;
}

// A cell "yyyy-mm-dd[ hh:mm:ss[.fraction]]" as the driver's timestamp (fraction in
// nanoseconds).
SQL_TIMESTAMP_STRUCT TimeStamp(const std::string &text)
{
    // Zeroed first, because the scan fills only the parts it finds: a cell with just a date leaves
    // the time at midnight.
    SQL_TIMESTAMP_STRUCT stamp{};
    char fraction[10] = {};
    // The width of 9 in the last conversion leaves room for the terminator in the ten characters
    // of the fraction; further digits are ignored.
    std::sscanf(text.c_str(), "%hd-%hu-%hu %hu:%hu:%hu.%9[0-9]", &stamp.year, &stamp.month,
                &stamp.day, &stamp.hour, &stamp.minute, &stamp.second, fraction);
    std::string digits = fraction;
    // Padding on the right turns the digits into nanoseconds: ".5" becomes 500000000 and ".123"
    // becomes 123000000.
    digits.resize(9, '0');
    stamp.fraction = SQLUINTEGER(std::strtoul(digits.c_str(), nullptr, 10));
    return stamp;
}

// The statement's text and the scripted rows it will return.
void TakeStatement(SQLHSTMT stmt, const std::string &sql)
{
    if (THandle *h = Find(stmt)) {
        // Drops the quotes that Utf8 put around the text, so that it matches the bare text under
        // which tests script their results.
        h->Sql = sql.size() >= 2 ? sql.substr(1, sql.size() - 2) : sql;
        // The lookup is by the exact text, spaces and case included. It happens when the statement
        // is prepared or run directly, and not in SQLExecute, so a result must be scripted before
        // the prepare.
        auto result = State().Results.find(h->Sql);
        h->HasResult = result != State().Results.end();
        h->Rows = h->HasResult ? result->second : std::vector<std::string>();
        // The columns of an earlier result must go, since non-empty ResultColumns would hide the
        // new one-column rows.
        h->ResultColumns.clear();
        h->Cells.clear();
        h->Row = -1;
        // A result of several columns wins over a one-column result scripted for the same text,
        // because filled ResultColumns make ResultRows and Cell ignore Rows.
        if (auto typed = State().TypedResults.find(h->Sql); typed != State().TypedResults.end()) {
            h->HasResult = true;
            h->ResultColumns = typed->second.first;
            h->Cells = typed->second.second;
        }
    }
}

// Runs the statement's text: values at execution are asked for, else what was sent is kept.
SQLRETURN Run(SQLHSTMT stmt, SQLRETURN rc)
{
    THandle *h = Find(stmt);
    // Any other code means that the statement did not run: the code goes back unchanged and the
    // previous record of what was sent stays readable.
    if (!h || (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO))
        return rc;
    h->Row = -1; // each execution returns the rows from the first
    // An execution abandoned between SQLParamData calls may have left requests and pieces behind;
    // without clearing them they would mix into this one.
    h->Pending.clear();
    h->PutData.clear();
    // Rows are the outer loop and the parameter map is ordered by number. With parameters 1 and 3
    // sent at execution for two rows, the requests are (1,0), (3,0), (1,1), (3,1).
    for (SQLULEN row = 0; row < h->ParamSetSize; ++row)
        for (const auto &[number, param] : h->Params)
            if (param.Indicator && param.Indicator[row] == SQL_DATA_AT_EXEC)
                h->Pending.emplace_back(number, static_cast<int>(row));
    if (State().ReverseDataRequests)
        std::reverse(h->Pending.begin(), h->Pending.end());
    // The execution is not over yet. The caller now alternates SQLParamData and SQLPutData, and
    // SQLParamData calls Finish once nothing is pending.
    if (!h->Pending.empty())
        return SQL_NEED_DATA;
    Finish(*h);
    return rc;
}

} // namespace

extern "C" {

// --- Handles, attributes and diagnostics ---------------------------------------------------

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE *output)
{
    TState &s = State();
    const std::string args = std::string(TypeName(type)) + ", " + Name(input);
    // The input handle is passed along so that a scripted failure leaves its record there: no new
    // handle exists that could carry it.
    const SQLRETURN rc = Call("SQLAllocHandle", args, input);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
        if (output)
            *output = nullptr;
        return rc;
    }
    THandle *h = new THandle;
    // Prefers the address freed last, so that a caller who wrongly keeps a freed handle meets a
    // live one, as described at TState::Freed. Resetting the object wipes the name, bindings and
    // result of its former life.
    if (!s.Freed.empty()) {
        delete h;
        h = s.Freed.back();
        s.Freed.pop_back();
        *h = THandle();
    }
    h->Type = type;
    h->Parent = Find(input);
    // Indexed by the handle type: 1 environment, 2 connection, 3 statement, 4 descriptor. The
    // question mark takes any other value, which keeps the index in range.
    static const char prefix[] = {'?', 'E', 'D', 'S', 'X'};
    h->Name = std::string(1, prefix[type >= 1 && type <= 4 ? type : 0]) +
              std::to_string(++s.Counters[type]);
    s.Handles.insert(h);
    *output = h;
    // Completes the line written by Call, giving for example "SQLAllocHandle(STMT, D1) -> S1". The
    // name was not known when Call ran.
    s.Log.back() += " -> " + h->Name;
    return rc;
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle)
{
    const SQLRETURN rc =
        Call("SQLFreeHandle", std::string(TypeName(type)) + ", " + Name(handle), handle);
    if (THandle *h = Find(handle)) {
        Release(h);
    } else {
        // A handle that is not alive, for example one freed twice, gets this answer whatever a
        // script says. In the log such a call shows up by the name "invalid".
        return SQL_INVALID_HANDLE;
    }
    return rc;
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value,
                                SQLINTEGER length)
{
    return SetAttr("SQLSetEnvAttr", env, attribute, value, length);
}

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER, SQLINTEGER,
                                SQLINTEGER *)
{
    return GetAttr("SQLGetEnvAttr", env, attribute);
}

SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value,
                                     SQLINTEGER length)
{
    return SetAttr("SQLSetConnectAttrW", dbc, attribute, value, length);
}

SQLRETURN SQL_API SQLGetConnectAttrW(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER, SQLINTEGER,
                                     SQLINTEGER *)
{
    return GetAttr("SQLGetConnectAttrW", dbc, attribute);
}

SQLRETURN SQL_API SQLSetStmtAttrW(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value,
                                  SQLINTEGER length)
{
    // The call is logged and scripted first; the attribute takes effect on the handle only after a
    // plain success.
    SQLRETURN rc = SetAttr("SQLSetStmtAttrW", stmt, attribute, value, length);
    THandle *h = Find(stmt);
    if (!h || rc != SQL_SUCCESS)
        return rc;
    const SQLLEN number = reinterpret_cast<SQLLEN>(value);
    switch (attribute) {
    // Read at each execution, where it sets how many rows of every parameter array are looked at.
    // Indicator arrays must have at least this many entries.
    case SQL_ATTR_PARAMSET_SIZE: h->ParamSetSize = static_cast<SQLULEN>(number); break;
    case SQL_ATTR_PARAM_STATUS_PTR: h->ParamStatus = static_cast<SQLUSMALLINT *>(value); break;
    case SQL_ATTR_PARAMS_PROCESSED_PTR: h->ParamsProcessed = static_cast<SQLULEN *>(value); break;
    case 5: h->RowBindType = number; break;                                 // row bind type
    case 26: h->RowsFetched = static_cast<SQLULEN *>(value); break;         // rows fetched
    case 27:                                                                // row array size
        // A driver that keeps to one row says so with "success with information".
        if (State().RefuseRowArrays && number > 1) {
            // Decided after Call has written its line, so the log shows the size that was asked
            // for and no return code; the caller learns of the change from the code it gets back.
            h->RowArraySize = 1;
            rc = SQL_SUCCESS_WITH_INFO;
        } else {
            h->RowArraySize = static_cast<SQLULEN>(number);
        }
        break;
    default: break;
    }
    return rc;
}

SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER, SQLINTEGER,
                                 SQLINTEGER *)
{
    return GetAttr("SQLGetStmtAttr", stmt, attribute);
}

SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record,
                                 SQLWCHAR *state, SQLINTEGER *native, SQLWCHAR *message,
                                 SQLSMALLINT bufferChars, SQLSMALLINT *textLength)
{
    TState &s = State();
    // Passes a null handle to Call on purpose: with the real one, a script for this function would
    // clear the very records that the caller is trying to read.
    const SQLRETURN scripted = Call(
        "SQLGetDiagRecW", std::string(TypeName(type)) + ", " + Name(handle) + ", " + Num(record),
        nullptr);
    if (scripted != SQL_SUCCESS)
        return scripted;
    THandle *h = Find(handle);
    if (!h)
        return SQL_INVALID_HANDLE;
    // Records on the environment handle itself come first; those set through fakecli_env_diag show
    // only while it has none.
    const std::vector<TDiag> &diags =
        type == SQL_HANDLE_ENV && h->Diags.empty() ? s.EnvDiags : h->Diags;
    // Records are numbered from 1. SQL_NO_DATA past the last one is what ends a caller's loop over
    // the records.
    if (record < 1 || record > static_cast<SQLSMALLINT>(diags.size()))
        return SQL_NO_DATA;
    const TDiag &diag = diags[record - 1];
    // Room for five characters and the terminating zero, the buffer size that the interface
    // prescribes for a state.
    PutWide(diag.State, state, 6);
    if (native)
        *native = diag.Native;
    PutWide(diag.Message, message, bufferChars);
    // The length of the whole message in characters, even when the buffer held only part of it, so
    // a caller can see that text was cut.
    if (textLength)
        *textLength = static_cast<SQLSMALLINT>(diag.Message.size());
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetDiagFieldW(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record,
                                   SQLSMALLINT field, SQLPOINTER, SQLSMALLINT, SQLSMALLINT *)
{
    // Only recorded; the caller's field buffer is not written.
    return Call("SQLGetDiagFieldW",
                std::string(TypeName(type)) + ", " + Name(handle) + ", " + Num(record) + ", " +
                    Num(field),
                handle);
}

// --- Connections --------------------------------------------------------------------------

SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC dbc, SQLHWND window, SQLWCHAR *in,
                                    SQLSMALLINT inLength, SQLWCHAR *out, SQLSMALLINT outMax,
                                    SQLSMALLINT *outLength, SQLUSMALLINT completion)
{
    // No completed connection string is produced: the length is reported as 0 and the output
    // buffer is left as it was, even when the connection succeeds.
    if (outLength)
        *outLength = 0;
    return Call("SQLDriverConnectW",
                Name(dbc) + ", " + (window ? "window" : "null") + ", " + Utf8(in, inLength) +
                    ", " + (out ? "buffer" : "null") + ", " + Num(outMax) + ", " +
                    Num(completion),
                dbc);
}

// The password parameter has no name and so does not reach the log, unlike the server and the
// user.
SQLRETURN SQL_API SQLConnectW(SQLHDBC dbc, SQLWCHAR *server, SQLSMALLINT serverLength,
                              SQLWCHAR *user, SQLSMALLINT userLength, SQLWCHAR *, SQLSMALLINT)
{
    return Call("SQLConnectW",
                Name(dbc) + ", " + Utf8(server, serverLength) + ", " + Utf8(user, userLength),
                dbc);
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC dbc)
{
    const SQLRETURN rc = Call("SQLDisconnect", Name(dbc), dbc);
    // As with a real driver, the connection's statements go with it.
    if (rc == SQL_SUCCESS) {
        // Collected in a list first, because Release erases from Handles and would invalidate the
        // iterator of a loop running over it. The connection handle itself stays alive until
        // SQLFreeHandle.
        std::vector<THandle *> statements;
        for (THandle *h : State().Handles)
            if (h->Parent == dbc)
                statements.push_back(h);
        for (THandle *h : statements)
            Release(h);
    }
    return rc;
}

SQLRETURN SQL_API SQLEndTran(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT completion)
{
    return Call("SQLEndTran",
                std::string(TypeName(type)) + ", " + Name(handle) + ", " + Num(completion),
                handle);
}

SQLRETURN SQL_API SQLGetInfoW(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value,
                              SQLSMALLINT bufferLength, SQLSMALLINT *length)
{
    TState &s = State();
    const SQLRETURN rc = Call("SQLGetInfoW", Name(dbc) + ", " + Num(type), dbc);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
        return rc;
    // Texts are searched before numbers, so a type present in both maps answers as text. A type in
    // neither map leaves the buffer untouched and still returns the code from Call.
    auto text = s.InfoTexts.find(type);
    if (text != s.InfoTexts.end()) {
        // The interface gives this buffer in bytes, while PutWide counts characters.
        PutWide(text->second, static_cast<SQLWCHAR *>(value), bufferLength / 2);
        // In bytes without the terminator, so "FAKE" reports 8.
        if (length)
            *length = static_cast<SQLSMALLINT>(text->second.size() * 2);
        return rc;
    }
    auto number = s.InfoNumbers.find(type);
    if (number != s.InfoNumbers.end() && value) {
        // The buffer length tells the width of the number: 2 writes 16 bits, anything else writes
        // 32. A caller that passes a 16-bit variable must therefore give the length 2.
        if (bufferLength == 2) {
            *static_cast<SQLUSMALLINT *>(value) = static_cast<SQLUSMALLINT>(number->second);
        } else {
            *static_cast<SQLUINTEGER *>(value) = number->second;
        }
    }
    return rc;
}

SQLRETURN SQL_API SQLDataSourcesW(SQLHENV env, SQLUSMALLINT direction, SQLWCHAR *name,
                                  SQLSMALLINT nameMax, SQLSMALLINT *nameLength, SQLWCHAR *,
                                  SQLSMALLINT, SQLSMALLINT *)
{
    const SQLRETURN rc = Call("SQLDataSourcesW", Name(env) + ", " + Num(direction), env);
    if (rc != SQL_SUCCESS)
        return rc;
    TState &s = State();
    // Any direction other than SQL_FETCH_FIRST moves on by one. The position belongs to the whole
    // fake, not to an environment handle, so two interleaved listings would share it.
    s.NextDataSource = direction == SQL_FETCH_FIRST ? 0 : s.NextDataSource + 1;
    if (s.NextDataSource >= s.DataSources.size())
        return SQL_NO_DATA;
    const std::string &source = s.DataSources[s.NextDataSource];
    PutWide(source, name, nameMax);
    // Counted in characters here, unlike the byte count of SQLGetInfoW.
    if (nameLength)
        *nameLength = static_cast<SQLSMALLINT>(source.size());
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDriversW(SQLHENV env, SQLUSMALLINT direction, SQLWCHAR *, SQLSMALLINT,
                              SQLSMALLINT *, SQLWCHAR *, SQLSMALLINT, SQLSMALLINT *)
{
    const SQLRETURN rc = Call("SQLDriversW", Name(env) + ", " + Num(direction), env);
    // Behaves as if no drivers were installed: a successful call ends the listing at once.
    return rc == SQL_SUCCESS ? SQL_NO_DATA : rc;
}

// --- Statements ---------------------------------------------------------------------------

SQLRETURN SQL_API SQLPrepareW(SQLHSTMT stmt, SQLWCHAR *text, SQLINTEGER length)
{
    // The same quoted text goes to the log and to TakeStatement, which takes the quotes off again.
    const std::string sql = Utf8(text, length);
    const SQLRETURN rc = Call("SQLPrepareW", Name(stmt) + ", " + sql, stmt);
    TakeStatement(stmt, sql);
    return rc;
}

SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT stmt, SQLWCHAR *text, SQLINTEGER length)
{
    const std::string sql = Utf8(text, length);
    const SQLRETURN rc = Call("SQLExecDirectW", Name(stmt) + ", " + sql, stmt);
    TakeStatement(stmt, sql);
    // Run comes last because it may already end the execution; from a scripted failure it returns
    // without recording any values.
    return Run(stmt, rc);
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT stmt)
{
    // The result found when the text was prepared is used again, and Run moves it back to before
    // its first row.
    return Run(stmt, Call("SQLExecute", Name(stmt), stmt));
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT stmt, SQLSMALLINT *count)
{
    const SQLRETURN rc = Call("SQLNumResultCols", Name(stmt), stmt);
    THandle *h = Find(stmt);
    // A statement without a result has 0 columns, which is how a caller tells an update from a
    // query. A one-column result has no described columns and counts as 1.
    if (count)
        *count = !h || !h->HasResult        ? 0
               : h->ResultColumns.empty() ? 1
                                          : SQLSMALLINT(h->ResultColumns.size());
    return rc;
}

// The size of a value of a fixed-size C type, 0 for texts and bytes: the stride of such a
// column in a column-wise array, whatever buffer length was bound.
SQLLEN FixedCTypeSize(SQLSMALLINT cType)
{
    switch (cType) {
    case SQL_C_STINYINT: case SQL_C_UTINYINT: return 1;
    case SQL_C_SSHORT: case SQL_C_USHORT: return 2;
    case SQL_C_SLONG: case SQL_C_ULONG: return 4;
    case SQL_C_SBIGINT: case SQL_C_UBIGINT: case SQL_C_DOUBLE: return 8;
    case SQL_C_TYPE_DATE: return sizeof(SQL_DATE_STRUCT);
    case SQL_C_TYPE_TIME: return sizeof(SQL_TIME_STRUCT);
    case SQL_C_TYPE_TIMESTAMP: return sizeof(SQL_TIMESTAMP_STRUCT);
    default: return 0;
    }
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT stmt)
{
    const SQLRETURN rc = Call("SQLFetch", Name(stmt), stmt);
    if (rc != SQL_SUCCESS)
        return rc;
    THandle *h = Find(stmt);
    if (!h)
        return SQL_INVALID_HANDLE;
    const int rows = static_cast<int>(ResultRows(*h));
    // At the end the position stays on the last row, so further fetches keep answering
    // SQL_NO_DATA. The count is set to 0 so that a caller who looks only at it stops as well.
    if (h->Row + 1 >= rows) {
        if (h->RowsFetched)
            *h->RowsFetched = 0;
        return SQL_NO_DATA;
    }
    // The bound columns of up to the row array size rows.
    SQLULEN count = 0;
    // Five rows with an array size of 2 are fetched as 2, 2 and 1, and the fourth call finds no
    // data. Array entries beyond the count keep their old content.
    for (; count < h->RowArraySize && h->Row + 1 < rows; ++count) {
        ++h->Row;
        for (const auto &[number, column] : h->Columns) {
            // Bound by column, values lie their own size apart and indicators lie sizeof(SQLLEN)
            // apart: row 3 of an SQL_C_SLONG column is 12 bytes in. Bound by row, both move by the
            // row stride, since value and indicator sit in the same structure.
            const SQLLEN stride = h->RowBindType;
            const SQLLEN fixedSize = FixedCTypeSize(column.CType);
            const SQLLEN valueStride = stride ? stride
                                     : fixedSize ? fixedSize
                                                 : column.BufferLength;
            char *value = column.Value + valueStride * SQLLEN(count);
            auto *indicator = reinterpret_cast<SQLLEN *>(
                reinterpret_cast<char *>(column.Indicator)
                + (stride ? stride : SQLLEN(sizeof(SQLLEN))) * SQLLEN(count));
            const std::string &text = Cell(*h, size_t(h->Row), number);
            if (text == "<null>") {
                *indicator = SQL_NULL_DATA;
            } else if (column.CType == SQL_C_WCHAR) {
                // The bound length is in bytes and PutWide wants characters. The indicator below
                // gets the full length in bytes even when the text was cut.
                PutWide(text, reinterpret_cast<SQLWCHAR *>(value), column.BufferLength / 2);
                *indicator = SQLLEN(text.size() * 2);
            } else if (column.CType == SQL_C_STINYINT) {
                // Scripted cells are text and are converted on each fetch. Text that is no number
                // gives 0, and memcpy allows for targets that are not aligned within a row
                // structure.
                const signed char number8 = static_cast<signed char>(std::atoi(text.c_str()));
                std::memcpy(value, &number8, sizeof number8);
                *indicator = sizeof number8;
            } else if (column.CType == SQL_C_SSHORT) {
                const short number16 = short(std::atoi(text.c_str()));
                std::memcpy(value, &number16, sizeof number16);
                *indicator = sizeof number16;
            } else if (column.CType == SQL_C_SLONG) {
                const int number32 = std::atoi(text.c_str());
                std::memcpy(value, &number32, sizeof number32);
                *indicator = sizeof number32;
            } else if (column.CType == SQL_C_SBIGINT) {
                const long long number64 = std::atoll(text.c_str());
                std::memcpy(value, &number64, sizeof number64);
                *indicator = sizeof number64;
            } else if (column.CType == SQL_C_DOUBLE) {
                const double real = std::strtod(text.c_str(), nullptr);
                std::memcpy(value, &real, sizeof real);
                *indicator = sizeof real;
            } else if (column.CType == SQL_C_TYPE_DATE) {
                const SQL_TIMESTAMP_STRUCT stamp = TimeStamp(text);
                // Keeps the date part only; a time in the cell is dropped.
                const SQL_DATE_STRUCT date{stamp.year, stamp.month, stamp.day};
                std::memcpy(value, &date, sizeof date);
                *indicator = sizeof date;
            } else if (column.CType == SQL_C_TYPE_TIMESTAMP) {
                const SQL_TIMESTAMP_STRUCT stamp = TimeStamp(text);
                std::memcpy(value, &stamp, sizeof stamp);
                *indicator = sizeof stamp;
            } else {
                // One byte is set aside for the terminating zero, so the bound length has to be at
                // least 1. The indicator reports the full length, which lets the caller notice a
                // cut.
                const size_t n = std::min<size_t>(text.size(), size_t(column.BufferLength - 1));
                std::memcpy(value, text.data(), n);
                value[n] = 0;
                *indicator = SQLLEN(text.size());
            }
        }
    }
    // The last block may be shorter than the array; this count tells the caller how many entries
    // are valid.
    if (h->RowsFetched)
        *h->RowsFetched = count;
    // A new row has been reached, so SQLGetData starts again at the beginning of its value.
    h->DataOffset = 0;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT stmt, SQLSMALLINT orientation, SQLLEN offset)
{
    // Only recorded: the position does not move and no bound column is filled. Code that has to
    // read rows goes through SQLFetch.
    return Call("SQLFetchScroll", Name(stmt) + ", " + Num(orientation) + ", " + Num(offset),
                stmt);
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT type,
                             SQLPOINTER buffer, SQLLEN bufferLength, SQLLEN *indicator)
{
    const SQLRETURN rc = Call("SQLGetData",
                              Name(stmt) + ", " + Num(column) + ", " + Num(type) + ", " +
                                  Num(bufferLength),
                              stmt);
    if (rc != SQL_SUCCESS)
        return rc;
    THandle *h = Find(stmt);
    // Values come from the one-column rows, and the column number is only logged. Asking before
    // the first SQLFetch is an error.
    if (!h || h->Row < 0 || h->Row >= static_cast<int>(h->Rows.size()))
        return SQL_ERROR;
    // The value has been read completely, or was NULL. Only the next SQLFetch makes data available
    // again.
    if (h->DataOffset == std::string::npos)
        return SQL_NO_DATA;
    const std::string &value = h->Rows[h->Row];
    if (value == "<null>") {
        h->DataOffset = std::string::npos;
        *indicator = SQL_NULL_DATA;
        return SQL_SUCCESS;
    }
    // As a driver does: as much as fits before the terminating zero, the length of all that is
    // left, and "with information" while more follows.
    const size_t room = bufferLength >= 4 ? static_cast<size_t>(bufferLength / 2 - 1) : 0;
    // Ten characters read through a 10-byte buffer have room for 10 / 2 - 1 = 4 at a time. The
    // calls deliver 4, 4 and 2 characters with indicators 20, 12 and 4; the first two answer "with
    // information", the third success, and a fourth SQL_NO_DATA.
    const size_t left = value.size() - h->DataOffset;
    // The call after a buffer that was filled exactly finds nothing left. The check on the offset
    // keeps an empty value, where nothing is left from the start, from being taken for that case.
    if (State().NoTotalLength && left == 0 && h->DataOffset > 0) {
        h->DataOffset = std::string::npos;
        return SQL_NO_DATA;
    }
    // The offset cannot pass the end of the value, because it advances by the room only when at
    // least that much was left; substr would throw otherwise.
    PutWide(value.substr(h->DataOffset, room), static_cast<SQLWCHAR *>(buffer), bufferLength / 2);
    *indicator = static_cast<SQLLEN>(left * 2);
    // Here an exact fit counts as "more may follow": 8 characters with room for 4 give two calls
    // "with information" and then SQL_NO_DATA. In the ordinary mode below, the second call would
    // already be a plain success.
    if (State().NoTotalLength && left >= room) {
        *indicator = SQL_NO_TOTAL;
        h->DataOffset += room;
        return SQL_SUCCESS_WITH_INFO;
    }
    if (left > room) {
        h->DataOffset += room;
        return SQL_SUCCESS_WITH_INFO;
    }
    h->DataOffset = std::string::npos;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLBindCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT type,
                             SQLPOINTER value, SQLLEN bufferLength, SQLLEN *indicator)
{
    const SQLRETURN rc = Call("SQLBindCol", Name(stmt) + ", " + Num(column) + ", " + Num(type) +
                                                ", " + Num(bufferLength),
                              stmt);
    // Keeps the caller's addresses, not copies, so the buffers must stay in place until the column
    // is unbound or the last fetch is done. Binding a column again replaces its entry, and a
    // scripted failure leaves the old one.
    if (THandle *h = Find(stmt); h && rc == SQL_SUCCESS)
        h->Columns[column] = {type, static_cast<char *>(value), bufferLength, indicator};
    return rc;
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT direction,
                                   SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN size,
                                   SQLSMALLINT digits, SQLPOINTER value, SQLLEN bufferLength,
                                   SQLLEN *indicator)
{
    const SQLRETURN rc = Call("SQLBindParameter",
                              Name(stmt) + ", " + Num(number) + ", " + Num(direction) + ", " +
                                  Num(cType) + ", " + Num(sqlType) + ", " +
                                  Num(static_cast<long long>(size)) + ", " + Num(digits) + ", " +
                                  Num(bufferLength),
                              stmt);
    // Only the addresses are stored. Run looks at the indicators and Snapshot reads the values at
    // execution, so a caller may bind once and change the values between executions. Direction,
    // SQL type, size and digits go to the log alone.
    if (THandle *h = Find(stmt); h && rc == SQL_SUCCESS)
        h->Params[number] = TBoundParam{cType, value, bufferLength, indicator};
    return rc;
}

// Asks for the pending values one by one; the token is what the caller bound as the value.
SQLRETURN SQL_API SQLParamData(SQLHSTMT stmt, SQLPOINTER *token)
{
    // Cleared before anything can fail, so an old token is not mistaken for a new request.
    if (token)
        *token = nullptr;
    const SQLRETURN rc = Call("SQLParamData", Name(stmt), stmt);
    THandle *h = Find(stmt);
    if (!h || rc != SQL_SUCCESS)
        return rc;
    // This call also confirms that the value asked for last is complete. With one pending value
    // the order is: first call asks for it, SQLPutData sends it, second call arrives here and ends
    // the execution.
    if (h->Pending.empty()) {
        h->Sending = {0, -1};
        Finish(*h);
        return SQL_SUCCESS;
    }
    // Noted before the request leaves the list, because SQLPutData needs the pair to know where
    // its pieces belong.
    h->Sending = h->Pending.front();
    h->Pending.erase(h->Pending.begin());
    const TBoundParam &param = h->Params[h->Sending.first];
    // Moves on by one bound length per row, so the caller can tell rows apart: with a length of 8,
    // row 2 is asked for with the bound address plus 16. The caller must compare or use the token
    // accordingly.
    if (token)
        *token = static_cast<char *>(param.Value) + h->Sending.second * param.BufferLength;
    // Adds the parameter number to the logged line, as in "SQLParamData(S1) -> 2", so tests can
    // check the order of the requests.
    State().Log.back() += " -> " + Num(h->Sending.first);
    return SQL_NEED_DATA;
}

SQLRETURN SQL_API SQLPutData(SQLHSTMT stmt, SQLPOINTER data, SQLLEN length)
{
    const SQLRETURN rc = Call("SQLPutData", Name(stmt) + ", " + Num(length), stmt);
    THandle *h = Find(stmt);
    // Pieces are converted one by one and appended to what came before. The length must be a byte
    // count: zero and the negative codes add nothing, and so does data sent while no value is
    // asked for.
    if (h && rc == SQL_SUCCESS && h->Sending.second >= 0 && data && length > 0)
        h->PutData[h->Sending] += Value(h->Params[h->Sending.first].CType,
                                        static_cast<const char *>(data), length);
    return rc;
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT stmt, SQLLEN *rows)
{
    // One number serves all statements, and it is filled in even when a script makes the call
    // fail.
    if (rows)
        *rows = static_cast<SQLLEN>(State().RowCount);
    return Call("SQLRowCount", Name(stmt), stmt);
}

SQLRETURN SQL_API SQLCancel(SQLHSTMT stmt)
{
    // Only recorded; values still being asked for stay pending until the next execution clears
    // them.
    return Call("SQLCancel", Name(stmt), stmt);
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT stmt)
{
    const SQLRETURN rc = Call("SQLMoreResults", Name(stmt), stmt);
    // Each execution has a single result, so a successful call reports that there is no further
    // one.
    return rc == SQL_SUCCESS ? SQL_NO_DATA : rc;
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT stmt)
{
    // Leaves the result and the position as they are; the next execution goes back to the first
    // row by itself.
    return Call("SQLCloseCursor", Name(stmt), stmt);
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT stmt, SQLUSMALLINT option)
{
    const SQLRETURN rc = Call("SQLFreeStmt", Name(stmt) + ", " + Num(option), stmt);
    if (THandle *h = Find(stmt); h && rc == SQL_SUCCESS) {
        // The two options drop one kind of binding each. Any other option, such as SQL_CLOSE, is
        // only recorded and leaves the bindings usable for the next execution.
        if (option == SQL_UNBIND)
            h->Columns.clear();
        else if (option == SQL_RESET_PARAMS)
            h->Params.clear();
    }
    return rc;
}

SQLRETURN SQL_API SQLDescribeColW(SQLHSTMT stmt, SQLUSMALLINT column, SQLWCHAR *name,
                                  SQLSMALLINT nameMax, SQLSMALLINT *nameLength,
                                  SQLSMALLINT *type, SQLULEN *size, SQLSMALLINT *digits,
                                  SQLSMALLINT *nullable)
{
    // Filled in as for a one-column result, whose only column is called C1; a described column
    // overwrites it below. All outputs are set before Call, so they hold values even when a script
    // makes the call fail.
    PutWide("C1", name, nameMax);
    if (nameLength)
        *nameLength = 2;
    // A result with a value longer than 254 characters has a long column.
    bool isLong = false;
    THandle *h = Find(stmt);
    if (h)
        for (const std::string &row : h->Rows)
            isLong = isLong || row.size() > 254;
    // A number outside the described columns falls through to the one-column answer.
    if (h && column >= 1 && size_t(column) <= h->ResultColumns.size()) {
        const TResultColumn &described = h->ResultColumns[size_t(column) - 1];
        PutWide(described.Name, name, nameMax);
        if (nameLength)
            *nameLength = SQLSMALLINT(described.Name.size());
        if (type)
            *type = SQLSMALLINT(described.Type);
        if (size)
            *size = described.Size;
        if (digits)
            *digits = described.Digits;
        if (nullable)
            *nullable = SQL_NULLABLE;
        return Call("SQLDescribeColW", Name(stmt) + ", " + Num(column), stmt);
    }
    if (type)
        *type = isLong ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
    // A size of 0 stands for an unknown length and pushes the caller towards reading the value in
    // pieces. A row of exactly 254 characters still counts as an ordinary column.
    if (size)
        *size = isLong ? 0 : 254;
    if (digits)
        *digits = 0;
    if (nullable)
        *nullable = SQL_NULLABLE;
    return Call("SQLDescribeColW", Name(stmt) + ", " + Num(column), stmt);
}

SQLRETURN SQL_API SQLColAttributeW(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field,
                                   SQLPOINTER, SQLSMALLINT, SQLSMALLINT *, SQLLEN *number)
{
    // Whether a column can be written is not known, as DB2 answers for most result columns.
    if (number)
        *number = field == SQL_DESC_UPDATABLE ? SQL_ATTR_READWRITE_UNKNOWN : 0;
    // Fields other than the updatable one answer 0, and the text buffer is not touched.
    return Call("SQLColAttributeW", Name(stmt) + ", " + Num(column) + ", " + Num(field), stmt);
}

SQLRETURN SQL_API SQLGetCursorNameW(SQLHSTMT stmt, SQLWCHAR *, SQLSMALLINT, SQLSMALLINT *)
{
    // No name is written to the caller's buffer, not even one set before through
    // SQLSetCursorNameW.
    return Call("SQLGetCursorNameW", Name(stmt), stmt);
}

SQLRETURN SQL_API SQLSetCursorNameW(SQLHSTMT stmt, SQLWCHAR *name, SQLSMALLINT length)
{
    return Call("SQLSetCursorNameW", Name(stmt) + ", " + Utf8(name, length), stmt);
}

SQLRETURN SQL_API SQLGetDescFieldW(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT field,
                                   SQLPOINTER, SQLINTEGER, SQLINTEGER *)
{
    return Call("SQLGetDescFieldW", Name(desc) + ", " + Num(record) + ", " + Num(field), desc);
}

SQLRETURN SQL_API SQLSetDescFieldW(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT field,
                                   SQLPOINTER, SQLINTEGER)
{
    // The value being set has no part in the log, only the record and field numbers.
    return Call("SQLSetDescFieldW", Name(desc) + ", " + Num(record) + ", " + Num(field), desc);
}

SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT stmt, SQLSMALLINT type)
{
    // Goes through Call and leaves the statement's current result as it was.
    return Call("SQLGetTypeInfo", Name(stmt) + ", " + Num(type), stmt);
}

SQLRETURN SQL_API SQLSetPos(SQLHSTMT stmt, SQLSETPOSIROW row, SQLUSMALLINT operation,
                            SQLUSMALLINT lock)
{
    return Call("SQLSetPos",
                Name(stmt) + ", " + Num(static_cast<long long>(row)) + ", " + Num(operation) +
                    ", " + Num(lock),
                stmt);
}

#ifndef FAKE_CLI_PARTIAL
// Left out of the partial build, which stands for a driver without the optional functions.
SQLRETURN SQL_API SQLBulkOperations(SQLHSTMT stmt, SQLSMALLINT operation)
{
    return Call("SQLBulkOperations", Name(stmt) + ", " + Num(operation), stmt);
}

SQLRETURN SQL_API SQLGetLength(SQLHSTMT stmt, SQLSMALLINT type, SQLINTEGER locator,
                               SQLINTEGER *length, SQLINTEGER *indicator)
{
    // Reports an empty value, so a caller that goes by the length has nothing to fetch.
    if (length)
        *length = 0;
    if (indicator)
        *indicator = 0;
    return Call("SQLGetLength", Name(stmt) + ", " + Num(type) + ", " + Num(locator), stmt);
}

SQLRETURN SQL_API SQLGetSubString(SQLHSTMT stmt, SQLSMALLINT type, SQLINTEGER locator,
                                  SQLUINTEGER position, SQLUINTEGER length, SQLSMALLINT, SQLPOINTER,
                                  SQLINTEGER, SQLINTEGER *, SQLINTEGER *)
{
    // Records what was asked for; no data, length or indicator is written back.
    return Call("SQLGetSubString",
                Name(stmt) + ", " + Num(type) + ", " + Num(locator) + ", " + Num(position) +
                    ", " + Num(length),
                stmt);
}
#endif

// --- Catalog functions --------------------------------------------------------------------

#define FAKE_CATALOG3(name)                                                                     \
    SQLRETURN SQL_API name(SQLHSTMT stmt, SQLWCHAR *a, SQLSMALLINT al, SQLWCHAR *b,            \
                           SQLSMALLINT bl, SQLWCHAR *c, SQLSMALLINT cl)                         \
    {                                                                                           \
        return CatalogCall(#name, Name(stmt) + ", " + Utf8(a, al) + ", " + Utf8(b, bl) + ", " +  \
                                      Utf8(c, cl),                                              \
                           stmt);                                                               \
    }
// The function's name is turned into text for both the log and the lookup in CatalogResults, so
// the two cannot differ. Each name argument is followed by its length, and one that is null is
// logged as null, for example SQLTablesW(S1, null, "APP", "T%", null).
#define FAKE_CATALOG4(name)                                                                     \
    SQLRETURN SQL_API name(SQLHSTMT stmt, SQLWCHAR *a, SQLSMALLINT al, SQLWCHAR *b,            \
                           SQLSMALLINT bl, SQLWCHAR *c, SQLSMALLINT cl, SQLWCHAR *d,            \
                           SQLSMALLINT dl)                                                      \
    {                                                                                           \
        return CatalogCall(#name, Name(stmt) + ", " + Utf8(a, al) + ", " + Utf8(b, bl) + ", " +  \
                                      Utf8(c, cl) + ", " + Utf8(d, dl),                         \
                           stmt);                                                               \
    }

// Tests have to use these names with the W, both in fakecli_script and in fakecli_catalog_result.
FAKE_CATALOG4(SQLColumnsW)
FAKE_CATALOG4(SQLTablesW)
FAKE_CATALOG4(SQLProcedureColumnsW)
FAKE_CATALOG4(SQLColumnPrivilegesW)
FAKE_CATALOG3(SQLProceduresW)
FAKE_CATALOG3(SQLPrimaryKeysW)
FAKE_CATALOG3(SQLTablePrivilegesW)

SQLRETURN SQL_API SQLSpecialColumnsW(SQLHSTMT stmt, SQLUSMALLINT type, SQLWCHAR *a,
                                     SQLSMALLINT al, SQLWCHAR *b, SQLSMALLINT bl, SQLWCHAR *c,
                                     SQLSMALLINT cl, SQLUSMALLINT scope, SQLUSMALLINT nullable)
{
    // Written out because its numbers stand on both sides of the names. The text given here is
    // also the key of the scripted result.
    return CatalogCall("SQLSpecialColumnsW",
                       Name(stmt) + ", " + Num(type) + ", " + Utf8(a, al) + ", " + Utf8(b, bl) +
                           ", " + Utf8(c, cl) + ", " + Num(scope) + ", " + Num(nullable),
                       stmt);
}

SQLRETURN SQL_API SQLStatisticsW(SQLHSTMT stmt, SQLWCHAR *a, SQLSMALLINT al, SQLWCHAR *b,
                                 SQLSMALLINT bl, SQLWCHAR *c, SQLSMALLINT cl,
                                 SQLUSMALLINT unique, SQLUSMALLINT reserved)
{
    return CatalogCall("SQLStatisticsW",
                       Name(stmt) + ", " + Utf8(a, al) + ", " + Utf8(b, bl) + ", " +
                           Utf8(c, cl) + ", " + Num(unique) + ", " + Num(reserved),
                       stmt);
}

SQLRETURN SQL_API SQLForeignKeysW(SQLHSTMT stmt, SQLWCHAR *a, SQLSMALLINT al, SQLWCHAR *b,
                                  SQLSMALLINT bl, SQLWCHAR *c, SQLSMALLINT cl, SQLWCHAR *d,
                                  SQLSMALLINT dl, SQLWCHAR *e, SQLSMALLINT el, SQLWCHAR *f,
                                  SQLSMALLINT fl)
{
    // Three names for each of the two tables, logged in the order of the parameters. The
    // statement's current result is not changed.
    return Call("SQLForeignKeysW",
                Name(stmt) + ", " + Utf8(a, al) + ", " + Utf8(b, bl) + ", " + Utf8(c, cl) +
                    ", " + Utf8(d, dl) + ", " + Utf8(e, el) + ", " + Utf8(f, fl),
                stmt);
}

// --- Control of the fake ------------------------------------------------------------------

// Forgets the calls, the scripts, the results and the handles' counters; facts to defaults.
void fakecli_reset()
{
    // Handles are not freed: those a caller still holds stay valid with their bindings and
    // records. As the name counters start again, a handle allocated later can bear the same name
    // as one that survived.
    TState &s = State();
    s.Log.clear();
    s.Calls.clear();
    s.Scripts.clear();
    s.Counters.clear();
    s.Results.clear();
    s.CatalogResults.clear();
    s.TypedResults.clear();
    s.EnvDiags.clear();
    // Also forgets the values sent, the data sources and the switches, which are not listed above.
    Defaults(s);
}

// Forgets the calls so far; handles keep their names and counting goes on.
void fakecli_clear_log()
{
    // The call counts go as well, so the occurrence in a script counts from 1 again after this.
    // The scripts themselves stay in force.
    State().Log.clear();
    State().Calls.clear();
}

// The calls since the last reset, one line each.
const char *fakecli_log()
{
    TState &s = State();
    // Rebuilt on each call, so the pointer returned before is no longer valid; a test that
    // compares two logs has to copy the first.
    s.LogText.clear();
    for (const std::string &line : s.Log)
        s.LogText += line + "\n";
    return s.LogText.c_str();
}

// Makes the given call of a function (counted from 1 since the reset; 0 for every call) answer
// rc and leave a diagnostic record on its handle; a null state leaves none.
void fakecli_script(const char *function, int occurrence, int rc, const char *state, int native,
                    const char *message)
{
    TScript script;
    script.Function = function;
    script.Occurrence = occurrence;
    script.Rc = static_cast<SQLRETURN>(rc);
    // Even without a state the script clears the handle's earlier records when it matches, so a
    // caller then finds none.
    script.HasDiag = state != nullptr;
    // The texts are copied only when present, since a std::string cannot be built from a null
    // pointer.
    if (state) {
        script.Diag.State = state;
        script.Diag.Native = native;
        script.Diag.Message = message ? message : "";
    }
    // Added at the end, where it takes precedence over earlier scripts that match the same call. A
    // script with code 0 can thus exempt one call from a failure scripted for all.
    State().Scripts.push_back(script);
}

// The environment's first diagnostic record.
void fakecli_env_diag(const char *state, int native, const char *message)
{
    // Replaces the former record. Both texts must be given, as they are turned into strings
    // directly.
    State().EnvDiags = {TDiag{state, native, message}};
}

void fakecli_info_text(int type, const char *text)
{
    // Takes precedence over a number set for the same type, because SQLGetInfoW looks among the
    // texts first.
    State().InfoTexts[type] = text;
}

void fakecli_info_number(int type, unsigned value)
{
    // A text left under this type would be found first and hide the number.
    State().InfoTexts.erase(type);
    State().InfoNumbers[type] = value;
}

// What the last execution sent for a parameter (numbered from 1) of a row (from 0); null when
// it sent none.
const char *fakecli_sent(int row, int number)
{
    TState &s = State();
    auto it = s.Sent.find({row, number});
    // Null means that the parameter was not part of the execution; a NULL that was sent reads as
    // "<null>".
    if (it == s.Sent.end())
        return nullptr;
    // Copied so that the pointer survives a new execution, which clears Sent. It holds only until
    // the next successful call of this function.
    s.SentText = it->second;
    return s.SentText.c_str();
}

// The driver asks for data at execution in the reverse of the bound order.
void fakecli_reverse_data_requests(int on)
{
    // Has effect from the next execution, since Run puts the requests in order when it collects
    // them.
    State().ReverseDataRequests = on != 0;
}

// SQLGetData gives no total length.
void fakecli_no_total_length(int on)
{
    // Looked at by each SQLGetData call, so it even affects a value that is half read.
    State().NoTotalLength = on != 0;
}

// What SQLRowCount answers.
void fakecli_row_count(long long rows)
{
    State().RowCount = rows;
}

// What a catalog function answers: columns "NAME:sqltype,..." and rows of cells separated by
// "|", one row per line ("<null>" for NULL).
void fakecli_catalog_result(const char *function, const char *columns, const char *rows)
{
    // Applies from the next call of that function. Statements that already took the former result
    // keep their own copy.
    State().CatalogResults[function] = ParseTable(columns, rows);
}

// What a statement text returns: columns "NAME:sqltype[:size[:digits]],..." and rows of cells
// as for a catalog function.
void fakecli_typed_result(const char *sql, const char *columns, const char *rows)
{
    // Takes precedence over a fakecli_result for the same text. The text is given without quotes
    // and exactly as the caller will pass it.
    State().TypedResults[sql] = ParseTable(columns, rows);
}

// The driver keeps to one row per fetch: a larger row array size answers "with information".
void fakecli_refuse_row_arrays()
{
    // There is no way to switch it off except fakecli_reset, and a size set earlier on a statement
    // stays as it is.
    State().RefuseRowArrays = true;
}

// A statement text that returns one column; rows separated by "\n" ("<null>" for NULL).
void fakecli_result(const char *sql, const char *rows)
{
    // An empty text makes a query without rows: the statement has one column and its first fetch
    // finds no data. A statement that was never scripted has no column at all.
    State().Results[sql] = SplitLines(rows);
}

// The data source names, separated by "\n".
void fakecli_data_sources(const char *names)
{
    // The listing position is not moved; a caller starts over with SQL_FETCH_FIRST.
    State().DataSources = SplitLines(names);
}

} // extern "C"
