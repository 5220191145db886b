// Describing, binding and fetching the result columns of a CLI statement.
#include "data/access/providers/UODBCRecordSet.h"

#include "data/access/providers/UODBCClasses.h"
#include "data/access/providers/UODBCCommand.h"
#include "data/memory/UDataValues.h"
#include "data/memory/URecordSlot.h"
#include "platform/UBcd.h"
#include "platform/UScopeGuard.h"

#include <algorithm>
#include <cstring>

namespace tolvane {

namespace {

// Width of one length/null indicator as the CLI driver writes it. It also serves as the alignment
// unit for values in the fetch buffer, so that any number placed next to an indicator is aligned
// too.
constexpr size_t IndicatorSize = sizeof(SQLLEN);

// Rounds up to the next multiple by integer division, leaving exact multiples as they are: with
// alignment 8, 13 gives 20 / 8 * 8 = 16, and 16 gives 23 / 8 * 8 = 16. The alignment must not be
// zero.
size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// The size of a value of a fixed-size C type, 0 for texts and bytes. In a column-wise array the
// driver places values of a fixed-size type at this size, whatever buffer length was bound.
size_t FixedCTypeSize(SQLSMALLINT cType)
{
    // LayOutBindings takes this size as the distance between rows of a column-wise array. BindSize
    // would not do there: it is rounded up to an even number, so a one-byte integer has BindSize 2
    // while the driver steps by 1.
    switch (cType) {
    case -26: case -28: return 1; // tiny integers
    case -15: case -17: return 2; // short integers
    case -16: case -18: return 4; // long integers
    case -25: case -27: case 8: return 8; // big integers, double
    case 91: return sizeof(SQL_DATE_STRUCT);
    case 92: return sizeof(SQL_TIME_STRUCT);
    case 93: return sizeof(SQL_TIMESTAMP_STRUCT);
    default: return 0;
    }
}

// The CLI passes integer attributes in a pointer parameter. The value is carried in the pointer's
// bits and must not be dereferenced.
SQLPOINTER AttrValue(SQLLEN value)
{
    return reinterpret_cast<SQLPOINTER>(value);
}

// The terminating zero the driver writes after a text value in a bound buffer.
int TerminatorSize(quint16 dataType)
{
    // Sizes are in bytes, so wide texts need 2. Types that yield 0 are measured by their full
    // BindSize in BufferedBytes and CheckWhole.
    switch (dataType) {
    case dtString: case dtExtString: case dtMemo: case 5: case dtBCD: case dtFMTBCD: case dtGuid:
        return 1;
    case dtWideString: case dtExtWideString: case dtWideMemo: case 6:
        return 2;
    default:
        return 0;
    }
}

// The bytes of a value in a buffer of bindSize bytes: the indicator, or the buffer without its
// terminator when the driver had more (or did not say how much).
qsizetype BufferedBytes(SQLLEN indicator, int bindSize, int terminator)
{
    // With bindSize 12 and a one-byte terminator the room is 11: an indicator of 30 or
    // SQL_NO_TOTAL gives 11, and an indicator of 5 gives 5. The lower bound of 0 keeps other
    // negative indicators from becoming a length.
    const qsizetype room = std::max(bindSize - terminator, 0);
    if (indicator == SQL_NO_TOTAL || indicator > room)
        return room;
    return std::max<qsizetype>(indicator, 0);
}

// Values whose whole length the bound buffer must hold.
bool IsCutCandidate(quint16 dataType)
{
    switch (dataType) {
    case dtString: case dtExtString: case 5: case dtWideString: case dtExtWideString: case 6:
    case dtBytes: case dtVarBytes: case dtExtVarBytes: case dtBlob: case dtMemo: case dtWideMemo:
        return true;
    default:
        return false;
    }
}

} // namespace

// --- TODBCFieldDesc ------------------------------------------------------------------------

void TODBCFieldDesc::SetDataType(quint16 dataType)
{
    // The flags below are derived from the type once, since the fetch loops consult them for each
    // value. A type set in any other way would leave them stale. The range test for Converted
    // depends on the numeric order of the data type constants, so a type inserted between dtBCD
    // and dtDateTime becomes a converted one. Converted values pass through the fetch buffer and
    // ReadFetchedValue instead of being written by the driver straight into the record.
    TDlFieldDesc::SetDataType(dataType);
    Converted = (dataType >= dtBCD && dataType <= dtDateTime) || dataType == dtVarBytes
             || dataType == dtGuid;
    Terminator = TerminatorSize(dataType);
    CutCandidate = IsCutCandidate(dataType);
}

// --- TODBCRecordSet: set-up ----------------------------------------------------------------

TODBCRecordSet::TODBCRecordSet()
{
    // By default the whole result is read, in blocks of 25 rows. A block size of 1 makes
    // AllocFetchBuffer choose row-by-row fetching.
    FFetchAll = true;
    FFetchRows = 25;
}

void TODBCRecordSet::CreateCommand()
{
    SetCommand(std::make_unique<TODBCCommand>());
}

void TDB2RecordSet::CreateCommand()
{
    SetCommand(std::make_unique<TDB2Command>());
}

// The cast is not checked at run time: whatever CreateCommand installs must be a TODBCCommand or a
// descendant, and it must be installed before the first call.
TODBCCommand &TODBCRecordSet::Command() const
{
    return static_cast<TODBCCommand &>(*FCommand);
}

// Most CLI calls here go through this accessor, so a record set without a connection fails with
// this exception instead of a null dereference.
TODBCConnection &TODBCRecordSet::Connection() const
{
    if (!FConnection)
        throw Exception(QStringLiteral("Connection is not defined"));
    return static_cast<TODBCConnection &>(*FConnection);
}

// Reports a failed statement call through the connection, with this statement's handle so that its
// diagnostics can be read. Callers for which SQL_NO_DATA is a normal outcome test for it before
// they come here.
void TODBCRecordSet::Check(SQLRETURN rc)
{
    if (IsCliError(rc))
        Connection().ProcessError(SQL_HANDLE_STMT, Command().Handle(), GetComponent(),
                                  rc);
}

void TODBCRecordSet::InternalPrepare()
{
    TDlRecordSet::InternalPrepare();
    if (!Connection().DetectFieldsOnPrepare())
        return;
    // The guard is set only after the inherited prepare has succeeded. If detecting the command
    // type then throws, the prepare is undone and the record set isn't left half prepared.
    const TScopeFail undo([this] { InternalUnPrepare(); });
    Command().DetectCommandType();
}

void TODBCRecordSet::InternalUnPrepare()
{
    // While the dataset reopens on the next result, the statement must survive, because that
    // result lives on its handle. The same test guards InternalClose.
    if (FReopenInProgress)
        return;
    FMoreResultsPending = false;
    TDlRecordSet::InternalUnPrepare();
    // Forgetting the type makes DescribeFields detect it again, as the next prepare may be for
    // another kind of statement.
    Command().SetCommandType(ctUnknown);
}

void TODBCRecordSet::InternalClose()
{
    if (FReopenInProgress)
        return;
    // The command closes its cursor first, then the state falls back to csPrepared at most; a
    // lower state is left alone. The comparison relies on the order of the cursor state constants.
    Command().Close();
    FMoreResultsPending = false;
    if (Command().GetCursorState() > csPrepared)
        Command().SetCursorState(csPrepared);
    TDlRecordSet::InternalClose();
    // Row-by-row mode may have been forced by a refusal of the driver during this result. Clearing
    // it lets the next opening try block fetches again.
    FRowByRow = false;
    // A statement prepared only for this opening is released with it, while one the user prepared
    // stays ready for another run.
    if (!FPrepared)
        InternalUnPrepare();
}

void TODBCRecordSet::ExecCommand(int iterations, int offset)
{
    TODBCCommand &command = Command();
    // The next result of a statement that its dataset reopens is there already.
    if (FReopenInProgress && command.GetCursorState() == csExecuted)
        return;
    // Remembered before anything changes the command, because it decides both how the statement is
    // run and whether this method has to undo the preparation afterwards.
    const bool wasPrepared = command.GetPrepared();
    // Marks the execution as coming from the record set. Both the normal and the failing path
    // below clear the mark before they call NotifyExecuted.
    command.SetExecutedByRecordSet(true);
    FMoreResultsPending = false;
    // Columns bound to the fetch buffer were bound on the statement of the last run, which may
    // be gone (each fetch by key runs on a statement of its own): the new result binds them.
    FBoundInBuffer = false;
    try {
        // A statement that runs once goes to the driver with its execution: a prepared form
        // would only cost the driver time and memory for the whole result.
        if (!wasPrepared && iterations == 1 && offset == 0)
            command.AllocStatement();
        else if (!wasPrepared)
            command.Prepare();
        TDlRecordSet::ExecCommand(iterations, offset);
        // A cursor keeps its statement, since its rows are still to be fetched. For other
        // statements the work is done, so a preparation made here is released at once.
        if (command.CommandType() == ctCursor)
            command.SetCursorState(csExecuted);
        else if (!wasPrepared)
            command.Unprepare();
    } catch (...) {
        // The statement is released and listeners are told of the failure before the exception
        // goes on to the caller, so a failed run leaves neither a temporary preparation nor the
        // record set mark behind.
        if (!wasPrepared)
            command.Unprepare();
        command.SetExecutedByRecordSet(false);
        command.NotifyExecuted(false);
        throw;
    }
    command.SetExecutedByRecordSet(false);
    command.NotifyExecuted(true);
}

bool TODBCRecordSet::NeedUnPrepareAfterFetch() const
{
    // With another result pending, unpreparing would drop the statement that OpenNext still has to
    // read from.
    return !FPrepared && !FMoreResultsPending;
}

void TODBCRecordSet::SetToEnd()
{
    // The last record is known only when all rows are in memory, so the rest of the result is
    // fetched before the inherited move.
    FetchAllRows();
    TDlRecordSet::SetToEnd();
}

bool TODBCRecordSet::SetProp(int prop, const Variant &value)
{
    // The describe options are read by DescribeColumn, so changing them affects fields only when
    // they are described again. The timeout is kept by the command itself.
    switch (prop) {
    case prFieldsAsString: FFieldsAsString = value.AsBoolean(); return true;
    case prUnknownAsString: FUnknownAsString = value.AsBoolean(); return true;
    case prReopenInProgress: FReopenInProgress = value.AsBoolean(); return true;
    case prCommandTimeout: return FCommand->SetProp(prop, value);
    default: return TDlRecordSet::SetProp(prop, value);
    }
}

bool TODBCRecordSet::GetProp(int prop, Variant &value)
{
    switch (prop) {
    case prFieldsAsString: value = Variant(FFieldsAsString); return true;
    case prUnknownAsString: value = Variant(FUnknownAsString); return true;
    case prReopenInProgress: value = Variant(FReopenInProgress); return true;
    case prCommandTimeout: return FCommand->GetProp(prop, value);
    default: return TDlRecordSet::GetProp(prop, value);
    }
}

// --- Record layout -------------------------------------------------------------------------

int TODBCRecordSet::GetBufferSize(quint16 dataType, int length) const
{
    // A dtBytes value takes exactly its length, as no terminator follows it. ReadFetchedValue
    // copies field.Size bytes for types it has no case for, so the sizes here also set how much is
    // copied.
    switch (dataType) {
    case dtInt8: case dtUInt8: return 1;
    case dtBytes: return length;
    default: return TDlRecordSet::GetBufferSize(dataType, length);
    }
}

void TODBCRecordSet::InitRecordSize()
{
    // The inherited method must run first, as it computes the offsets corrected below. Since the
    // areas behind the data start after it, each moves by the same padding: a data size of 45
    // becomes 48, and the record size and the three offsets grow by 3.
    TDlRecordSet::InitRecordSize();
    // The driver writes the indicators of fields bound into the records: keep them aligned.
    const int aligned = int(AlignUp(size_t(FDataSize), IndicatorSize));
    if (aligned != FDataSize) {
        FRecordSize += aligned - FDataSize;
        FChangedOffset += aligned - FDataSize;
        FEncryptionOffset += aligned - FDataSize;
        FSmartFetchOffset += aligned - FDataSize;
        FDataSize = aligned;
    }
}

bool TODBCRecordSet::ReadNullFlag(void *record, const TFieldDesc *field) const
{
    // Calculated fields aren't bound to the driver and keep the inherited flag format. For the
    // other fields the slot holds a whole CLI indicator: any value but SQL_NULL_DATA, be it a
    // length or 0, means that there is a value.
    if (field->FieldDescKind == TFieldDesc::fkCalculatedArea)
        return TDlRecordSet::ReadNullFlag(record, field);
    return Load<SQLLEN>(NullPtr(record, field)) == SQL_NULL_DATA;
}

void TODBCRecordSet::WriteNullFlag(void *record, const TFieldDesc *field, bool isNull) const
{
    if (field->FieldDescKind == TFieldDesc::fkCalculatedArea) {
        TDlRecordSet::WriteNullFlag(record, field, isNull);
        return;
    }
    // The slot must be written at the full width of an indicator, in the form ReadNullFlag tests
    // and the driver itself uses. Zero stands for "not null" and says nothing about the length.
    Store<SQLLEN>(NullPtr(record, field), isNull ? SQL_NULL_DATA : 0);
}

// --- Describing ----------------------------------------------------------------------------

void TODBCRecordSet::DescribeFields()
{
    TODBCCommand &command = Command();
    const bool wasPrepared = command.GetPrepared();
    if (!wasPrepared)
        command.Prepare();
    // Undoes a preparation made only for describing, also when a check below throws. A statement
    // that was prepared already is left as it was.
    const TScopeExit unprepare([&] {
        if (!wasPrepared)
            command.Unprepare();
    });
    if (command.CommandType() == ctUnknown)
        command.DetectCommandType();
    if (command.CommandType() != ctCursor)
        throw Exception(QStringLiteral("SQL statement doesn't return rows"));
    // The results of a smart fetch by key describe the statement's own columns: the tables
    // the dataset's fields point to stay.
    if (SmartFetchState() < sfKeyOnly) {
        FTablesInfo->Clear();
        FTablesInfo->SetCaseSensitive(SQLInfo().IdentCase() != sicMixed);
        SQLInfo().ParseTablesInfo(command.SQL(), *FTablesInfo);
    }
    SQLSMALLINT count = 0;
    Check(Connection().Cli().SQLNumResultCols(command.Handle(), &count));
    // The count is signed and the column number is not: without the lower bound a negative count
    // would turn into a huge limit. Columns count from 1, as the CLI numbers them.
    for (SQLUSMALLINT column = 1; column <= SQLUSMALLINT(std::max<SQLSMALLINT>(count, 0));
         ++column) {
        // The cast requires CreateFieldDesc to build TODBCFieldDesc objects. The field joins
        // FFields only after it is fully described; if DescribeColumn throws, the pointer frees
        // it.
        auto field = std::unique_ptr<TODBCFieldDesc>(
            static_cast<TODBCFieldDesc *>(CreateFieldDesc()));
        DescribeColumn(*field, column);
        FFields.Add(std::move(field));
    }
}

// Fills one field in dependent steps: the driver's attributes, then the data type with its length
// and scale, then the LongColumn mark, and last the sizes computed from all of these.
// LayOutBindings and BindColumns rely on the sizes, so a change to type or length after this point
// would need them computed again.
void TODBCRecordSet::DescribeColumn(TODBCFieldDesc &field, SQLUSMALLINT column)
{
    TODBCConnection &connection = Connection();
    auto &cli = connection.Cli();
    const SQLHSTMT handle = Command().Handle();
    field.FieldNo = column;
    field.ActualFieldNo = column;
    SQLWCHAR name[256] = {};
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT sqlType = 0;
    SQLULEN columnSize = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
    Check(cli.SQLDescribeColW(handle, column, name, 256, &nameLength, &sqlType, &columnSize,
                              &digits, &nullable));
    // Kept apart from columnSize because the connection's options may replace the driver's length
    // with 0. A dtBlob field whose Length ends up as 0 gets no bind buffer and is read piecewise
    // after the fetch.
    SQLULEN dbLength = columnSize;
    if ((sqlType == -3 && connection.VarBinaryAsBlob())
        || (sqlType == -4 && connection.LongVarBinaryAsBlob()))
        dbLength = 0;
    // The driver reports the full length of the name even when it had to cut it. With 256
    // characters of buffer, at most 255 precede the terminator, so a reported 300 is limited to
    // 255 and nothing is read past the array.
    field.Name = CliText(name, std::clamp<SQLSMALLINT>(nameLength, 0, 255));
    field.ActualName = field.Name;
    // Only a definite "no nulls" makes the field required; a driver that doesn't know leaves it
    // optional.
    field.Required = nullable == 0;
    SQLLEN attribute = 0;
    Check(cli.SQLColAttributeW(handle, column, SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr,
                               &attribute));
    // The database fills such a column itself, so the user must be able to leave it empty even
    // though it admits no nulls.
    if (attribute == 1) {
        field.IsAutoIncrement = true;
        field.Required = false;
    }
    // Preset to 1 because only a 0 marks the field read-only: a driver that succeeds without
    // writing the attribute leaves the field editable. The variable is shared by the three
    // queries, hence the reset before each.
    attribute = 1;
    Check(cli.SQLColAttributeW(handle, column, SQL_DESC_UPDATABLE, nullptr, 0, nullptr,
                               &attribute));
    if (attribute == 0)
        field.ReadOnly = true;
    attribute = 0;
    Check(cli.SQLColAttributeW(handle, column, SQL_DESC_UNSIGNED, nullptr, 0, nullptr,
                               &attribute));
    const bool isUnsigned = attribute == SQL_TRUE;

    const auto *manager =
        static_cast<const TODBCConverterManager *>(FDataTypeMap->GetConverterManager());
    // Without a converter manager the type is recorded as 0.
    field.DBType = manager ? manager->GetDBType(sqlType, isUnsigned) : 0;
    // The driver's length is unsigned and can exceed an int: 4294967295 is stored as 2147483647
    // instead of wrapping to a negative number.
    field.DBLength = int(std::min<SQLULEN>(dbLength, SQLULEN(std::numeric_limits<int>::max())));
    field.DBScale = digits;

    TODBCDescribeOptions options;
    options.UnknownAsString = FUnknownAsString;
    options.FieldsAsString = FFieldsAsString;
    options.FlatBuffers = FFlatBuffers;
    options.LongStrings = FLongStrings;
    SetColumnType(field, Command().DescribeFieldType(sqlType, dbLength, digits, isUnsigned,
                                                     options));
    // A ruled column is fetched in its own type and converted on demand; only when no converter
    // joins the two types does the driver hand it over in the rule's type.
    const TDlMapRule *rule = nullptr;
    if (!GetColumnConverter(field, rule) && rule) {
        options.RuleDataType = rule->DataType;
        SetColumnType(field, Command().DescribeFieldType(sqlType, dbLength, digits, isUnsigned,
                                                         options));
        // A negative length or scale in the rule means that it sets none, and the described one
        // stays.
        if (rule->FieldLength >= 0)
            field.Length = quint16(rule->FieldLength);
        if (rule->FieldScale >= 0)
            field.Scale = quint16(rule->FieldScale);
    }
    // Must precede the size calls below: LongColumn together with IsBlob makes GetFieldBindSize
    // return 0 and GetFieldBufferLength return -1, which leaves the column unbound.
    switch (sqlType) {
    case -1: case -4: case -10: case -98: case -99: case -152: case -350: case -370:
        field.LongColumn = true;
        break;
    default:
        break;
    }
    // Size comes before BindSize, whose default case is taken from it. All three use the stored
    // type, the form in which the value lies in the record.
    field.Size = GetBufferSize(field.StoredDataType(), field.Length);
    field.BindSize = GetFieldBindSize(field);
    field.BufferLength = GetFieldBufferLength(field);
}

// Runs a second time when a mapping rule changes the type, so it overwrites everything the first
// description set. Going through SetDataType also renews the Converted, Terminator and
// CutCandidate flags. A length of 100000 is limited to 65535, where a plain cast would wrap it to
// 34464.
void TODBCRecordSet::SetColumnType(TODBCFieldDesc &field, const TODBCFieldType &type)
{
    field.SetDataType(type.DataType);
    field.SetSubDataType(type.SubDataType);
    field.Length = quint16(std::clamp(type.Length, 0, 65535));
    field.Scale = quint16(std::max(type.Scale, 0));
    field.Fixed = type.Fixed;
}

// Bytes reserved for one value, terminator included and rounded up to an even number. A dtString
// of length 10 needs 11 and gets 12; a dtWideString of length 10 needs 22 and keeps 22. Zero means
// that no room is reserved, as for a long blob or a memo of length 0.
int TODBCRecordSet::GetFieldBindSize(const TODBCFieldDesc &field) const
{
    const int length = field.Length;
    if (field.LongColumn && field.IsBlob)
        return 0;
    int size;
    switch (field.StoredDataType()) {
    case dtString: case dtExtString: case 5: size = length + 1; break;
    case dtWideString: case dtExtWideString: case 6: size = 2 * length + 2; break;
    // Decimals arrive as text and are parsed in ReadFetchedValue, so the room is for characters
    // and doesn't depend on the field's precision.
    case dtBCD: case dtFMTBCD: size = 256; break;
    case dtDate: case dtTime: size = 6; break;
    case dtDateTime: size = 16; break;
    case dtBytes: case dtVarBytes: case dtExtVarBytes: case dtBlob: size = length; break;
    case dtMemo: size = length == 0 ? 0 : length + 1; break;
    case dtWideMemo: size = length == 0 ? 0 : 2 * length + 2; break;
    case dtGuid: size = 40; break;
    default: size = field.Size; break;
    }
    return size + size % 2;
}

// The length told to the driver. It must not exceed GetFieldBindSize for the same type, so change
// the two together. A result of -1 marks a column that isn't bound at all: BindColumns passes it
// over, AllocFetchBuffer switches to single rows and ReadFetchedValue reads it with ReadBlob. Zero
// is for types whose size follows from the C type.
SQLLEN TODBCRecordSet::GetFieldBufferLength(const TODBCFieldDesc &field) const
{
    const int length = field.Length;
    if (field.LongColumn && field.IsBlob)
        return -1;
    switch (field.StoredDataType()) {
    case dtString: case dtExtString: case 5: return length + 1;
    case dtWideString: case dtExtWideString: case 6: return 2 * length + 2;
    case dtBCD: case dtFMTBCD: return 256;
    case dtBytes: case dtVarBytes: case dtExtVarBytes: return length;
    case dtBlob: return length == 0 ? -1 : length;
    case dtMemo: return length == 0 ? -1 : length + 1;
    case dtWideMemo: return length == 0 ? -1 : 2 * length + 2;
    // Room for 38 characters, a GUID in braces, and the terminator. GetFieldBindSize rounds this
    // to 40.
    case dtGuid: return 39;
    default: return 0;
    }
}

// --- Fetch buffer --------------------------------------------------------------------------

// The fields the result has a column for: all of them, but for the key-only result of a smart
// fetch.
std::vector<TODBCFieldDesc *> TODBCRecordSet::BoundFields() const
{
    std::vector<TODBCFieldDesc *> fields;
    // Child fields and calculated ones have no result column of their own. Data fields with
    // ActualFieldNo of 0 or less are skipped here and picked up by FieldsWithoutColumn, which uses
    // the opposite test.
    for (const auto &f : FFields)
        if (!f->HasParent && f->ActualFieldNo > 0 && f->FieldDescKind == TFieldDesc::fkData)
            fields.push_back(static_cast<TODBCFieldDesc *>(f.get()));
    return fields;
}

// Chooses the fetch mode and then lays out the buffer for it. The flags have to be final before
// LayOutBindings runs, since it branches on them.
void TODBCRecordSet::AllocFetchBuffer()
{
    TODBCConnection &connection = Connection();
    const std::vector<TODBCFieldDesc *> fields = BoundFields();
    FHasConvertedFields = std::any_of(fields.begin(), fields.end(),
                                      [](const TODBCFieldDesc *f) { return f->Converted; });
    FHasUnboundFields = std::any_of(fields.begin(), fields.end(),
                                    [](const TODBCFieldDesc *f) { return f->BufferLength == -1; });
    FFieldsWithoutColumn = FieldsWithoutColumn();
    // When no field needs conversion or an object of its own, the driver can write straight into
    // the records and no copy is made, unless binding is column-wise.
    FSeparateBuffer = FHasComplexFields || FHasConvertedFields;
    // An earlier true is kept, so a mode forced by the driver lasts for the rest of the result.
    // Unbound columns force it too, because their values are read after the fetch for the one
    // current row.
    FRowByRow = FRowByRow || FFetchRows == 1 || !connection.IsBlockFetchAllowed()
             || FHasUnboundFields;
    FColumnWise = connection.ColumnWiseBinding();
    LayOutBindings();
    FBindingsReady = true;
}

void TODBCRecordSet::FreeFetchBuffer()
{
    TDlRecordSet::FreeFetchBuffer();
    // Makes the next FetchRowsIntoBlock lay out the buffer anew. OpenNext depends on this, as the
    // next result has other columns.
    FBindingsReady = false;
    FBoundInBuffer = false;
}

void TODBCRecordSet::LayOutBindings()
{
    FBindings.clear();
    // The buffer may move when it is resized at the end, so addresses bound earlier no longer
    // count and the next block fetch has to bind again.
    FBoundInBuffer = false;
    FTotalBindSize = 0;
    FBoundRowSize = 0;
    const std::vector<TODBCFieldDesc *> fields = BoundFields();
    // Values are placed on 8-byte boundaries so that every number the driver writes is aligned.
    size_t total = 0;
    // In the row-wise layout the values come first and the indicators follow from this offset.
    // Field sizes 12 and 4 take 16 + 8 = 24 bytes with 8-byte indicators.
    for (TODBCFieldDesc *field : fields)
        total += AlignUp(size_t(std::max(field->BindSize, 0)), IndicatorSize);
    FTotalBindSize = int(total);
    size_t bufferSize = 0;
    size_t at = 0;
    const size_t rows = size_t(FFetchRows);
    for (size_t i = 0; i < fields.size(); ++i) {
        TODBCFieldDesc *field = fields[i];
        const size_t bind = AlignUp(size_t(std::max(field->BindSize, 0)), IndicatorSize);
        // Starts as a binding straight into the record: a field that no branch below changes has
        // its value at its record offset and its indicator in the null slot.
        TBinding binding{field, false, false, 0, 0, 0, 0, size_t(NullOffset(field))};
        // The buffer holds a single row here and is reused for each record. Indicators stay in the
        // record's own null slots, which is how FetchRowByRow recognises a layout made for blocks.
        if (FRowByRow) {
            // Converted and complex values go through the buffer, one row at a time.
            binding.InBuffer = field->Converted || field->IsComplex;
            if (binding.InBuffer) {
                binding.ValueAt = at;
                at += bind;
            }
        } else if (FColumnWise) {
            // Each column gets an array of its own with one element per row. The stride must equal
            // the step the driver takes: the C type's size for fixed types, otherwise the bound
            // length, which BindColumns rounds to even to match BindSize.
            binding.InBuffer = binding.IndicatorInBuffer = true;
            binding.ValueAt = at;
            const size_t fixedSize =
                FixedCTypeSize(Command().GetCDataType(field->StoredDataType()));
            binding.ValueStride = fixedSize > 0 ? fixedSize : size_t(field->BindSize);
            at += AlignUp(binding.ValueStride * rows, IndicatorSize);
        } else if (FSeparateBuffer) {
            binding.InBuffer = binding.IndicatorInBuffer = true;
            binding.ValueAt = at;
            binding.IndicatorAt = total + i * IndicatorSize;
            at += bind;
        }
        FBindings.push_back(binding);
    }
    if (FRowByRow) {
        bufferSize = at;
    } else if (FColumnWise) {
        // The indicator arrays follow all the value arrays, so they can be placed only now that
        // the end of the values is known. For 25 rows of strides 12 and 4 the values take 304 +
        // 104 = 408 bytes; with 8-byte indicators their arrays start at 408 and 608, and the
        // buffer is 808 bytes.
        for (size_t i = 0; i < FBindings.size(); ++i) {
            FBindings[i].IndicatorAt = at + i * rows * IndicatorSize;
            FBindings[i].IndicatorStride = IndicatorSize;
        }
        bufferSize = at + FBindings.size() * rows * IndicatorSize;
    } else if (FSeparateBuffer) {
        // One buffered row holds all values and then all indicators. Continuing the example of
        // sizes 12 and 4, the indicators lie at 24 and 32, a row takes 40 bytes and 25 rows take
        // 1000. FetchBlockRows gives the driver this same row size as its bind type.
        FBoundRowSize = int(total + fields.size() * IndicatorSize);
        for (TBinding &binding : FBindings)
            binding.ValueStride = binding.IndicatorStride = size_t(FBoundRowSize);
        bufferSize = size_t(FBoundRowSize) * rows;
    }
    FFetchBuffer.assign(bufferSize, 0);
}

void TODBCRecordSet::InitFetchedBlock(TBlockHeader *block)
{
    // The complex fields are created for all records of the block at once, after the inherited
    // set-up and on records that are still zeroed. ReadFetchedValue then usually finds its blob
    // object in place.
    TDlRecordSet::InitFetchedBlock(block);
    const TBlockManager &blocks = BlockManager();
    CreateComplexFieldsOfZeroed(TBlockManager::GetRecordPtr(blocks.BlockItem(block, 0)),
                                block->ItemCount, size_t(blocks.ItemStride()));
}

// --- Fetching ------------------------------------------------------------------------------

void TODBCRecordSet::BindColumns(char *firstRecord)
{
    auto &cli = Connection().Cli();
    const SQLHSTMT handle = Command().Handle();
    char *buffer = FFetchBuffer.data();
    FBoundInBuffer = false;
    for (const TBinding &binding : FBindings) {
        TODBCFieldDesc &field = *binding.Field;
        if (field.BufferLength == -1) {
            // Read with SQLGetData after the fetch; only row by row.
            if (!FRowByRow)
                throw EAssertionFailed(QStringLiteral("Invalid fetch mode."));
            // The driver writes no indicator for an unbound column. Zero makes FetchRowByRow go on
            // to read the value, where a leftover SQL_NULL_DATA would make it skip the field.
            Store<SQLLEN>(NullPtr(firstRecord, &field), 0);
            continue;
        }
        char *value = binding.InBuffer ? buffer + binding.ValueAt
                                       : firstRecord + field.Offset;
        char *indicator = binding.IndicatorInBuffer ? buffer + binding.IndicatorAt
                                                    : NullPtr(firstRecord, &field);
        SQLLEN length = field.BufferLength;
        // In a column-wise array the driver steps by the length given here, so it must equal the
        // stride from LayOutBindings: a dtString of length 10 has 11 here, rounded to 12, the same
        // as its BindSize.
        if (FColumnWise && !FRowByRow && length > 0)
            length += length % 2;
        Check(cli.SQLBindCol(handle, SQLUSMALLINT(field.ActualFieldNo),
                             Command().GetCDataType(field.StoredDataType()), value, length,
                             reinterpret_cast<SQLLEN *>(indicator)));
    }
}

// Fetches up to FFetchRows rows, by block when possible and otherwise one by one, and returns how
// many came. The layout is made on the first call for a result.
int TODBCRecordSet::FetchRowsIntoBlock(TBlockHeader *block, bool)
{
    if (!FBindingsReady)
        AllocFetchBuffer();
    // A negative count means that no block was fetched, either because row mode was chosen already
    // or because the driver has just refused the block set-up. Both cases lead to FetchRowByRow,
    // while 0 is a true end of the result.
    int rows = -1;
    if (!FRowByRow)
        rows = FetchBlockRows(block);
    if (rows < 0)
        rows = FetchRowByRow(block);
    if (!FFieldsWithoutColumn.empty())
        NullFieldsWithoutColumn(block, rows);
    // Fewer rows than asked for mean the end: 7 of 25 finish the result at once. A result of
    // exactly 25 rows is found to be finished only by the next call, which gets 0.
    if (rows < FFetchRows) {
        Command().SetCursorState(csFetched);
        MoreResultsAfterEnd();
    } else if (DataByKeyFetching()) {
        Command().SetCursorState(csFetched); // the rows of at most one block were asked for
    }
    return rows;
}

// Fetches one rowset with a single SQLFetch. Returns -1 when the driver won't take the block
// attributes, having set FRowByRow so that later calls don't try again, and 0 at the end of the
// data.
int TODBCRecordSet::FetchBlockRows(TBlockHeader *block)
{
    auto &cli = Connection().Cli();
    const SQLHSTMT handle = Command().Handle();
    const size_t recordStride = size_t(BlockManager().ItemStride());
    // Tells the driver how to get from one row to the next: by column arrays, by the size of a
    // buffered row, or by the distance between records when it writes into them directly.
    const SQLLEN bindType = FColumnWise ? SQL_BIND_BY_COLUMN
                          : FSeparateBuffer ? SQLLEN(FBoundRowSize)
                                            : SQLLEN(recordStride);
    if (IsCliError(cli.SQLSetStmtAttrW(handle, SQL_ATTR_ROW_BIND_TYPE, AttrValue(bindType), 0))
        || IsCliError(cli.SQLSetStmtAttrW(handle, SQL_ATTR_ROWS_FETCHED_PTR,
                                          &FRowsFetchedCount, 0))) {
        FRowByRow = true;
        return -1;
    }
    const SQLRETURN rc =
        cli.SQLSetStmtAttrW(handle, SQL_ATTR_ROW_ARRAY_SIZE, AttrValue(FFetchRows), 0);
    if (rc == SQL_SUCCESS_WITH_INFO) {
        // The driver changed the size: fetch one row at a time instead.
        FRowByRow = true;
        return -1;
    }
    Check(rc);
    char *first = TBlockManager::GetRecordPtr(BlockManager().BlockItem(block, 0));
    // Bound into the records, the columns follow each new block; bound to the fetch buffer,
    // they stay bound for the rest of the result.
    if (!FBoundInBuffer) {
        BindColumns(first);
        FBoundInBuffer = FSeparateBuffer || FColumnWise;
    }
    // Cleared first, because the driver writes to this member by the address given above and a
    // count from the previous block must not be taken for this one.
    FRowsFetchedCount = 0;
    // The lambda limits the life of the running mark to the SQLFetch call, so it is gone before
    // the return code is examined and errors are raised.
    const SQLRETURN fetched = [&] {
        const TRunningStatement running(Connection(), handle);
        return cli.SQLFetch(handle);
    }();
    if (fetched == SQL_NO_DATA)
        return 0;
    Check(fetched);
    // Limits the driver's count to the records the block really has, which bounds the loops over
    // rows that follow.
    const int rows = int(std::min<SQLULEN>(FRowsFetchedCount, SQLULEN(block->ItemCount)));
    // Values written in place have no later step that looks at their length, so they are checked
    // here. Buffered ones are checked in ReadFetchedValue.
    if (!FSeparateBuffer && !FColumnWise)
        CheckBoundValues(first, rows, recordStride);
    MoveRowsIntoRecords(block, rows);
    return rows;
}

int TODBCRecordSet::FetchRowByRow(TBlockHeader *block)
{
    auto &cli = Connection().Cli();
    const SQLHSTMT handle = Command().Handle();
    if (!FBindings.empty() && FBindings.front().IndicatorInBuffer)
        LayOutBindings(); // laid out for blocks before the driver refused them
    // A block attempt may have set a larger array size on this statement; left so, one SQLFetch
    // would write several rows over a single record.
    Check(cli.SQLSetStmtAttrW(handle, SQL_ATTR_ROW_ARRAY_SIZE, AttrValue(1), 0));
    int rows = 0;
    for (; rows < FFetchRows && rows < block->ItemCount; ++rows) {
        char *record = TBlockManager::GetRecordPtr(BlockManager().BlockItem(block, rows));
        // Bound anew for each row, since null slots and unconverted values are written into the
        // record itself and its address changes.
        BindColumns(record);
        const SQLRETURN rc = cli.SQLFetch(handle);
        if (rc == SQL_NO_DATA)
            break;
        Check(rc);
        CheckBoundValues(record, 1, 0);
        for (const TBinding &binding : FBindings) {
            TODBCFieldDesc &field = *binding.Field;
            const bool unbound = field.BufferLength == -1;
            // The driver has already put these values in the record. Only buffered and unbound
            // ones are still to be read.
            if (!binding.InBuffer && !unbound)
                continue;
            const SQLLEN indicator = Load<SQLLEN>(NullPtr(record, &field));
            if (indicator == SQL_NULL_DATA)
                continue;
            const char *source = unbound ? nullptr : FFetchBuffer.data() + binding.ValueAt;
            // A value that turns out to be absent, such as a decimal sent as blank text, becomes
            // null although the driver's indicator said otherwise.
            if (!ReadFetchedValue(field, source, indicator, record))
                Store<SQLLEN>(NullPtr(record, &field), SQL_NULL_DATA);
        }
    }
    return rows;
}

// Distributes a fetched block from the buffer to its records, converting on the way. Each
// indicator goes to the record's null slot, also for nulls, whose value is left untouched.
void TODBCRecordSet::MoveRowsIntoRecords(TBlockHeader *block, int rows)
{
    if (!FSeparateBuffer && !FColumnWise)
        return; // the driver wrote every value and indicator in place
    const char *buffer = FFetchBuffer.data();
    for (int row = 0; row < rows; ++row) {
        char *record = TBlockManager::GetRecordPtr(BlockManager().BlockItem(block, row));
        for (const TBinding &binding : FBindings) {
            TODBCFieldDesc &field = *binding.Field;
            SQLLEN indicator =
                Load<SQLLEN>(buffer + binding.IndicatorAt + size_t(row) * binding.IndicatorStride);
            if (indicator != SQL_NULL_DATA) {
                // In the row-wise example with 40-byte rows, the second field at offset 16 is
                // found for row 2 at 16 + 2 * 40 = 96.
                const char *source = buffer + binding.ValueAt + size_t(row) * binding.ValueStride;
                if (!ReadFetchedValue(field, source, indicator, record))
                    indicator = SQL_NULL_DATA;
            }
            Store<SQLLEN>(record + binding.RecordNullAt, indicator);
        }
    }
}

std::vector<TFieldDesc *> TODBCRecordSet::FieldsWithoutColumn() const
{
    std::vector<TFieldDesc *> fields;
    for (const auto &f : FFields)
        if (!f->HasParent && f->ActualFieldNo <= 0 && f->FieldDescKind == TFieldDesc::fkData)
            fields.push_back(f.get());
    return fields;
}

// The fields were listed when the bindings were laid out: a catalog block of many rows need not
// walk every field of every row.
void TODBCRecordSet::NullFieldsWithoutColumn(TBlockHeader *block, int rows)
{
    // No binding covers these fields, so nothing else in the fetch writes their slots, and a slot
    // of zero would read as a value that is there.
    for (int row = 0; row < rows; ++row) {
        char *record = TBlockManager::GetRecordPtr(BlockManager().BlockItem(block, row));
        for (TFieldDesc *field : FFieldsWithoutColumn)
            WriteNullFlag(record, field, true);
    }
}

void TODBCRecordSet::MoreResultsAfterEnd()
{
    auto &cli = Connection().Cli();
    const SQLHSTMT handle = Command().Handle();
    // The columns are released before the statement moves on, so the next result isn't tied to
    // buffers laid out for this one.
    cli.SQLFreeStmt(handle, SQL_UNBIND);
    FBoundInBuffer = false;
    const SQLRETURN rc = cli.SQLMoreResults(handle);
    if (rc != SQL_NO_DATA)
        Check(rc);
    // SQLMoreResults has already put the statement on the next result. The flag records this so
    // that OpenNext doesn't advance a second time and skip a result, and so that the statement
    // isn't unprepared meanwhile.
    FMoreResultsPending = rc != SQL_NO_DATA;
}

// --- Values --------------------------------------------------------------------------------

void TODBCRecordSet::CheckWhole(const TODBCFieldDesc &field, SQLLEN indicator) const
{
    if (!field.CutCandidate || indicator == SQL_NULL_DATA)
        return;
    const int room = std::max(field.BindSize - field.Terminator, 0);
    if (indicator == SQL_NO_TOTAL || indicator > room)
        throw EDataMappingError(QStringLiteral("Field: ") + field.Name + u'\n'
                                + QStringLiteral("Value is out of range: %1")
                                      .arg(QStringLiteral("%1 bytes").arg(indicator)));
}

void TODBCRecordSet::CheckBoundValues(char *firstRecord, int rows, size_t stride) const
{
    for (const TBinding &binding : FBindings) {
        // Buffered values are checked when they are read and unbound ones have no buffer to
        // overflow, which leaves those written into the records. For a single record the caller
        // may pass a stride of 0.
        if (binding.InBuffer || binding.Field->BufferLength == -1
            || !binding.Field->CutCandidate)
            continue;
        for (int row = 0; row < rows; ++row) {
            char *record = firstRecord + size_t(row) * stride;
            CheckWhole(*binding.Field, Load<SQLLEN>(NullPtr(record, binding.Field)));
        }
    }
}

// Puts one non-null value into the record in its stored form. A false result tells the caller to
// mark the field null. The source is null for an unbound column, which only the blob types may be;
// they read from the statement instead.
bool TODBCRecordSet::ReadFetchedValue(TODBCFieldDesc &field, const char *source,
                                      SQLLEN indicator, void *record)
{
    char *target = FieldPtr(record, &field);
    const quint16 type = field.StoredDataType();
    if (field.BufferLength != -1)
        CheckWhole(field, indicator);
    const qsizetype bytes = BufferedBytes(indicator, field.BindSize, field.Terminator);
    auto mappingError = [&](const QString &reason, const QString &value) {
        return EDataMappingError(QStringLiteral("Field: ") + field.Name + u'\n'
                                 + reason.arg(value));
    };
    switch (type) {
    case dtString: case 5: {
        const qsizetype n = std::min<qsizetype>(bytes, field.Length);
        if (source != target)
            std::memmove(target, source, size_t(n));
        // Clears the rest of the field up to and including its terminator: "AB" in a field of
        // length 5 is followed by 4 zeros, so no bytes of an earlier value remain.
        std::memset(target + n, 0, size_t(field.Length + 1 - n));
        return true;
    }
    case dtWideString: case 6: {
        // The indicator counts bytes and the field length counts UTF-16 units, hence the halving
        // here and the doubling in the copy.
        const qsizetype n = std::min<qsizetype>(bytes / 2, field.Length);
        if (source != target)
            std::memmove(target, source, size_t(n) * 2);
        std::memset(target + n * 2, 0, size_t(field.Length + 1 - n) * 2);
        return true;
    }
    case dtExtString:
        // The record holds only a pointer to the text in the string heap. Trailing blanks are
        // trimmed only for fixed-length columns, and only if the record set asks for it.
        StorePtr(target, StringHeap().AllocStr(source, field.Fixed && FTrimFixedChar, bytes));
        return true;
    case dtExtWideString:
        StorePtr(target, StringHeap().AllocWideStr(reinterpret_cast<const char16_t *>(source),
                                                   field.Fixed && FTrimFixedChar, bytes / 2));
        return true;
    case dtBCD: case dtFMTBCD: {
        QString text = QString::fromLatin1(source, bytes).trimmed();
        if (text.isEmpty())
            return false;
        // Applied only when there is no point: "12,5" becomes "12.5", while a text that has a
        // point keeps its commas and is left to the parser.
        if (!text.contains(u'.'))
            text.replace(u',', u'.'); // a driver that wrote the locale's separator
        TBcd value;
        if (!TryStrToBcd(text, value, CliDecimalSettings()))
            throw mappingError(QStringLiteral("Value cannot be converted: %1"), text);
        if (type == dtBCD) {
            Currency currency;
            // A decimal can be valid and still too large for Currency. The conversion's exception
            // is replaced by one that names the field and the value.
            try {
                currency = BcdToCurr(value);
            } catch (const Exception &) {
                throw mappingError(QStringLiteral("Value is out of range: %1"), text);
            }
            Store<qint64>(target, currency.Value);
        } else {
            Store<TBcd>(target, value);
        }
        return true;
    }
    case dtDate: {
        const auto date = Load<SQL_DATE_STRUCT>(source);
        TDateTime value = 0;
        // A date the encoder refuses, such as one with month 0, is stored as 0. The field still
        // counts as having a value, and the same goes for times and timestamps.
        if (!TryEncodeDateValue(date.year, date.month, date.day, value))
            value = 0;
        Store<double>(target, value);
        return true;
    }
    case dtTime: {
        const auto time = Load<SQL_TIME_STRUCT>(source);
        TDateTime value = 0;
        if (!TryEncodeTimeValue(time.hour, time.minute, time.second, 0, value))
            value = 0;
        Store<double>(target, value);
        return true;
    }
    case dtDateTime: {
        const auto stamp = Load<SQL_TIMESTAMP_STRUCT>(source);
        TDateTime value = 0;
        // The fraction is in nanoseconds and the encoder takes milliseconds: 123456789 becomes
        // 123, the rest being dropped.
        if (!TryEncodeDateTimeValue(stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute,
                                    stamp.second, int(stamp.fraction / 1000000), value))
            value = 0;
        Store<double>(target, value);
        return true;
    }
    case dtVarBytes: {
        // The record keeps the length in the first two bytes and the data after it, so the count
        // is limited to the field's length before it is narrowed.
        const quint16 n = quint16(std::min<qsizetype>(bytes, field.Length));
        Store<quint16>(target, n);
        std::memmove(target + 2, source, n);
        return true;
    }
    case dtExtVarBytes: {
        // Same form as dtVarBytes, but in the string heap. The two-byte prefix can't express more
        // than 65535, which is therefore the limit.
        const quint16 n = quint16(std::min<qsizetype>(bytes, 65535));
        char *value = StringHeap().NewBuf(qsizetype(n) + 2);
        Store<quint16>(value, n);
        std::memcpy(value + 2, source, n);
        StorePtr(target, value);
        return true;
    }
    case dtBlob: case dtMemo: case dtWideMemo: {
        TBlob *blob = GetBlob(&field, record);
        if (!blob) {
            CreateComplexField(record, &field);
            blob = GetBlob(&field, record);
        }
        // Reads the column from the statement in pieces, which works only while it stands on this
        // row. The result is passed on, so a false from ReadBlob ends up as a null field.
        if (field.BufferLength == -1)
            return Command().ReadBlob(*blob, SQLUSMALLINT(field.ActualFieldNo),
                                      Command().GetCDataType(field.StoredDataType()));
        // An empty value adds no piece: the field then has an empty blob and isn't null.
        if (bytes > 0) {
            TBlobPiece *piece = TBlob::AllocPiece(bytes);
            std::memcpy(PieceData(piece), source, size_t(bytes));
            piece->Used = qint32(bytes);
            blob->AppendPiece(piece);
        }
        return true;
    }
    case dtGuid: {
        QString text = QString::fromLatin1(source, bytes);
        // Drivers may send the 36 characters without braces. With them the text has 38, which is
        // the limit of the copy, and the terminator goes directly behind it.
        if (!text.startsWith(u'{'))
            text = u'{' + text + u'}';
        const QByteArray latin = text.left(38).toLatin1();
        std::memcpy(target, latin.constData(), size_t(latin.size()));
        target[latin.size()] = 0;
        return true;
    }
    default:
        if (source != target)
            std::memcpy(target, source, size_t(field.Size));
        return true;
    }
}

// --- Further result sets -------------------------------------------------------------------

bool TODBCRecordSet::OpenNext()
{
    TODBCCommand &command = Command();
    auto closeWithout = [this] {
        // Must be cleared first: InternalClose and InternalUnPrepare return at once while it is
        // set, and the statement would stay open.
        FReopenInProgress = false;
        // Closed by its dataset already, the record set still holds the statement's cursor.
        if (Active())
            Close();
        else
            InternalClose();
        return false;
    };
    if (!command.Handle())
        return closeWithout();
    // When the end of the previous result was reached, MoreResultsAfterEnd has already advanced
    // the statement. Only a result left before its end still needs SQLMoreResults here.
    if (!FMoreResultsPending) {
        auto &cli = Connection().Cli();
        cli.SQLFreeStmt(command.Handle(), SQL_UNBIND);
        FBoundInBuffer = false;
        const SQLRETURN rc = cli.SQLMoreResults(command.Handle());
        if (rc == SQL_NO_DATA)
            return closeWithout();
        Check(rc);
    }
    FMoreResultsPending = false;
    command.DetectCommandType();
    if (command.CommandType() != ctCursor)
        return closeWithout();
    // In this state ExecCommand, called during a reopening, returns without running the statement
    // again.
    command.SetCursorState(csExecuted);
    // Reopened by its dataset, the record set describes and fetches the result as it opens.
    if (FReopenInProgress)
        return true;
    // The new result has columns of its own.
    FreeData();
    InitData();
    FreeFetchBuffer();
    FRowByRow = false;
    InitFields();
    FEOF = false;
    if (FFetchAll)
        FetchAllRows();
    else
        Fetch(false);
    return true;
}

} // namespace tolvane
