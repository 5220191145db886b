/*
 * Holds a statement's parameters and text, turns named markers into positional ones, and runs a
 * statement over many parameter rows as one batch. SetSQL passes the user's text through ParseSQL,
 * which replaces each :name with a question mark, fills the parameter list and often learns the
 * statement kind on the way. ExecuteBatch checks that kind and the row count, then hands the
 * prepared text to a second, internal command inside a transaction or savepoint. A parameter keeps
 * either one value or an array of rows, and counts a reference for each shared object its value
 * points to. The connection must be set before a batch runs.
 */
#include "data/access/provider/UDlCommand.h"

#include "data/access/provider/UDlProps.h"
#include "data/memory/UBlob.h"
#include "data/memory/UDlAssert.h"
#include "data/memory/UFieldDesc.h"
#include "platform/UCleanupLog.h"
#include "platform/UScopeGuard.h"

#include <atomic>

namespace tolvane {

namespace {

const QString NotSupported = QStringLiteral("Operation is not supported by the database");

// Raises for a property code the command does not handle, with the number as the text. Being
// noreturn, it lets the default branches of SetProp and GetProp end without a result.
[[noreturn]] void UnknownProp(int prop)
{
    throw EAssertionFailed(QString::number(prop));
}

bool IsVariantArray(const Variant &value)
{
    return value.VarType() == (varArray | varVariant);
}

// Every command gets its own number for the life of the process; the batch savepoint is named
// after it, so two commands never share a savepoint even when one reuses the other's memory.
std::uint64_t NextCommandSerial()
{
    static std::atomic<std::uint64_t> serial{0};
    return ++serial;
}

} // namespace

// --- TParamDesc ---------------------------------------------------------------------------

TParamDesc::TParamDesc() = default;

TParamDesc::~TParamDesc()
{
    ReleaseObjects();
}

// Index 0 passes even when the parameter holds a single value, so callers can treat a plain
// parameter as row 0. With an array size of 3, indexes 0 to 2 pass and 3 raises; with a size of 1,
// index 1 already raises.
void TParamDesc::CheckIndex(int index) const
{
    if (index < 0 || (index > 0 && index >= FArraySize))
        throw ERangeError(QStringLiteral("Array index out of range"));
}

Variant TParamDesc::Encrypted(const Variant &value) const
{
    return FEncryptor ? FEncryptor(value, FDataType) : value;
}

// Keeps at most one counted reference per slot: the row index for an array, -1 for a single value.
// Passing null only drops the reference held there. Setting the object already held returns early,
// because releasing it first could destroy it before the new reference is taken.
void TParamDesc::HoldObject(int index, TSharedObject *object)
{
    auto it = FObjects.find(index);
    if (it != FObjects.end()) {
        if (it->second == object)
            return;
        // The entry leaves the map before the release, so the map never points to an object that
        // the release may have destroyed.
        TSharedObject *previous = it->second;
        FObjects.erase(it);
        ReleaseShared(previous);
    }
    if (object) {
        object->AddRef();
        FObjects.emplace(index, object);
    }
}

void TParamDesc::ReleaseObjects()
{
    // Asked at each value written: most descriptors hold no object.
    if (FObjects.empty())
        return;
    // The map is emptied before the first release, so whatever a release sets off finds no stale
    // entries here. The explicit clear is needed because a moved-from map has no guaranteed
    // content.
    auto objects = std::move(FObjects);
    FObjects.clear();
    for (auto &[index, object] : objects)
        ReleaseShared(object);
}

// A single value answers from the null flag. In an array each row answers for itself: an object
// row is null when it has no object or its BLOB is null, another row when its element is empty or
// Null.
bool TParamDesc::GetItemNull(int index) const
{
    if (FArraySize < 2)
        return FIsNull;
    const Variant element = FValue.GetElement(index);
    if (IsObjectDataType()) {
        TSharedObject *object = TSharedObject::FromVariant(element);
        auto *blob = dynamic_cast<TBlob *>(object);
        return !object || (blob && blob->IsNull());
    }
    return element.IsEmpty() || element.IsNull();
}

// Only setting to null changes the value; clearing the null state is left to the write that
// follows and just drops the written-value mark.
void TParamDesc::SetItemNull(int index, bool value)
{
    FHoldsWrittenValue = false;
    if (!value)
        return;
    if (FArraySize < 2) {
        SetNull(true);
        return;
    }
    CheckIndex(index);
    if (IsObjectDataType()) {
        // The row keeps its BLOB object and only the content is cleared, so whoever shares that
        // object sees it emptied. An object of another kind is left as it is.
        if (auto *blob = dynamic_cast<TBlob *>(GetItemObject(index)))
            blob->Clear();
        return;
    }
    FValue.PutElement(index, Variant());
}

TSharedObject *TParamDesc::GetItemObject(int index) const
{
    return TSharedObject::FromVariant(GetItemValue(index));
}

void TParamDesc::SetItemObject(int index, TSharedObject *object)
{
    FHoldsWrittenValue = false;
    CheckIndex(index);
    if (FArraySize < 2) {
        SetObject(object);
        return;
    }
    // Compares against the element before touching the reference, so writing the same object back
    // costs nothing.
    if (GetItemObject(index) == object)
        return;
    HoldObject(index, object);
    FValue.PutElement(index, object ? object->ToVariant() : Variant::Null());
}

// Below two rows the whole value is returned, so index 0 reads a plain parameter.
Variant TParamDesc::GetItemValue(int index) const
{
    CheckIndex(index);
    return FArraySize < 2 ? FValue : FValue.GetElement(index);
}

void TParamDesc::SetItemValue(int index, const Variant &value)
{
    FHoldsWrittenValue = false;
    CheckIndex(index);
    if (FArraySize < 2) {
        // Slot -1 is where SetObject keeps the reference of a single value; a plain value replaces
        // that object, so its reference goes too.
        HoldObject(-1, nullptr);
        FValue = Encrypted(value);
        // Null is judged on the caller's value, not on what the encryptor made of it.
        FIsNull = value.IsEmpty() || value.IsNull();
        return;
    }
    HoldObject(index, nullptr);
    FValue.PutElement(index, Encrypted(value));
}

// Copies the description: name, types, direction, size and flags, the null flag among them. The
// value itself, the row count and the held objects are not copied. Type and size go through their
// setters, which free a buffer of several values when either one changes.
void TParamDesc::Assign(const TParamDesc &source)
{
    FName = source.FName;
    SetDataType(source.FDataType);
    FSubDataType = source.FSubDataType;
    SetParamType(source.FParamType);
    SetSize(source.FSize);
    FIsNull = source.FIsNull;
    FIsBound = source.FIsBound;
    FConvertEOL = source.FConvertEOL;
    FNational = source.FNational;
}

// An array shrinks to a single null value. A single BLOB is emptied in place and stays attached;
// any other single value is left untouched. After the array branch the value is empty, so the BLOB
// step finds no object.
void TParamDesc::ClearValue()
{
    FHoldsWrittenValue = false;
    if (FArraySize > 1) {
        FArraySize = 1;
        ReleaseObjects();
        FValue = Variant();
        FIsNull = true;
    }
    if (auto *blob = dynamic_cast<TBlob *>(GetObject()))
        blob->Clear();
}

int TParamDesc::GetMaxStringSize(TDlConnection *connection) const
{
    Variant value;
    connection->GetProp(prMaxStringSize, value);
    return value.AsInteger();
}

// A buffer of several values belongs to the type it was filled for, so a real change of type frees
// it. Setting the same type again keeps the rows.
void TParamDesc::SetDataType(std::uint16_t dataType)
{
    if (dataType == FDataType)
        return;
    if (HasSeveralValues())
        FreeBuffer();
    FDataType = dataType;
}

// Setting the current count again keeps the rows already written; any other count frees them, so
// the size has to be set before the rows are filled.
void TParamDesc::SetArraySize(int count)
{
    FHoldsWrittenValue = false;
    if (count == FArraySize)
        return;
    FreeBuffer();
    FArraySize = count;
}

void TParamDesc::SetSize(int size)
{
    if (size == FSize)
        return;
    if (HasSeveralValues())
        FreeBuffer();
    FSize = size;
}

// Accepts one value or a variant array. An array sets the row count by itself, and a plain value
// turns an array parameter back into a single one.
void TParamDesc::SetValue(const Variant &value)
{
    FHoldsWrittenValue = false;
    ReleaseObjects();
    if (IsVariantArray(value)) {
        // One value per row; the array's own bounds give the row count.
        const int count = value.ArrayHighBound() - value.ArrayLowBound() + 1;
        // Rows are stored from index 0 whatever the bounds of the source. An array with bounds 1
        // to 3 gives a count of 3, and its elements 1, 2 and 3 become rows 0, 1 and 2.
        Variant rows = Variant::CreateArray(0, count - 1);
        for (int i = 0; i < count; ++i)
            rows.PutElement(i, value.GetElement(value.ArrayLowBound() + i));
        if (count != FArraySize)
            FreeBuffer();
        FArraySize = count;
        FValue = rows;
        // The flag speaks for the array as a whole; with two or more rows GetItemNull looks at the
        // elements instead.
        FIsNull = false;
        return;
    }
    if (FArraySize > 1) {
        FreeBuffer();
        FArraySize = 1;
    }
    FValue = Encrypted(value);
    FIsNull = value.IsEmpty() || value.IsNull();
}

// For these type codes a row carries a shared object rather than a plain value, which changes how
// its null state is read and set. Code 33 lies between them but is not one of them.
bool TParamDesc::IsObjectDataType() const
{
    return (FDataType >= 30 && FDataType <= 32) || FDataType == 34;
}

TSharedObject *TParamDesc::GetObject() const
{
    if (FArraySize > 1 || FValue.IsEmpty() || FValue.IsNull())
        return nullptr;
    // Only a by-reference value is handed on as an object, so a plain number or text is never read
    // as one.
    if (!FValue.IsByRef())
        return nullptr;
    return TSharedObject::FromVariant(FValue);
}

// Stores an object as the single value, dropping any rows. HoldObject takes its own reference, so
// the caller keeps the one it has. With an encryptor set, a BLOB that is not null is replaced by
// an encrypted copy, and the caller's BLOB stays unchanged.
void TParamDesc::SetObject(TSharedObject *object)
{
    FHoldsWrittenValue = false;
    if (FArraySize > 1) {
        FreeBuffer();
        FArraySize = 1;
    }
    ReleaseObjects();
    // A null BLOB stays null: its empty content is no value to encrypt.
    auto *blob = FEncryptor ? dynamic_cast<TBlob *>(object) : nullptr;
    if (blob && !blob->IsNull()) {
        // The descriptor holds the only reference to the encrypted copy.
        object = EncryptedCopy(*blob);
        HoldObject(-1, object);
        // Gives up the reference the copy was created with; the one HoldObject just took keeps it
        // alive.
        object->Release();
    } else {
        HoldObject(-1, object);
    }
    FValue = object ? object->ToVariant() : Variant::Null();
    FIsNull = object == nullptr;
}

// A BLOB is encrypted as bytes, a memo as text of its width; the copy keeps the width.
TBlob *TParamDesc::EncryptedCopy(TBlob &blob) const
{
    const std::uint16_t passedType =
        blob.IsUnicode() ? dtWideMemo : (FDataType == dtBlob ? dtBytes : dtMemo);
    const Variant encrypted = FEncryptor(Variant::FromBytes(blob.GetAsBytes()), passedType);
    auto *copy = new TBlob(blob.IsUnicode());
    // The encryptor may answer with bytes or with text; bytes are stored as they come, and
    // anything else is taken as an ANSI string.
    copy->SetAsBytes(encrypted.IsByteArray() ? encrypted.Bytes() : encrypted.AsAnsiString());
    return copy;
}

// Either way a single value is lost: true leaves Null behind, false an empty variant with the flag
// cleared. For an array of rows only the flag changes.
void TParamDesc::SetNull(bool value)
{
    FHoldsWrittenValue = false;
    FIsNull = value;
    // A byte array is one value; only an array of rows is left alone.
    if (FArraySize == 1 && !IsVariantArray(FValue)) {
        ReleaseObjects();
        FValue = value ? Variant::Null() : Variant();
    }
}

// --- TParamDescs --------------------------------------------------------------------------

TParamDesc *TParamDescs::FindParam(const QString &name) const
{
    // Case is ignored and the first match wins, which matters because a marker repeated in the
    // text gives several parameters of one name.
    for (const auto &param : FItems)
        if (param->GetName().compare(name, Qt::CaseInsensitive) == 0)
            return param.get();
    return nullptr;
}

TParamDesc *TParamDescs::ParamByName(const QString &name) const
{
    TParamDesc *param = FindParam(name);
    if (!param)
        throw EAssertionFailed(QStringLiteral("DlAccess"));
    return param;
}

// --- TDlCommand ---------------------------------------------------------------------------

TDlCommand::TDlCommand() : FSerial(NextCommandSerial()) {}

TDlCommand::~TDlCommand() = default;

std::unique_ptr<TSQLInfo> TDlCommand::CreateSQLInfo() const
{
    return GetSQLInfoClass()(GetParserClass(), FConnection);
}

TDlTableInfoClass TDlCommand::GetTableInfoClass() const
{
    return &NewInstance<TDlTableInfo, TDlTableInfo, TDlTablesInfo *>;
}

namespace {

std::unique_ptr<TSQLInfo> NewSQLInfo(TSQLParserClass parserClass, const TDlConnection *)
{
    return std::make_unique<TSQLInfo>(parserClass);
}

} // namespace

TSQLInfoClass TDlCommand::GetSQLInfoClass() const
{
    return &NewSQLInfo;
}

// The base has no parser to offer, so a provider has to supply one: ParseSQL, ParseSQLType and
// CreateSQLInfo all ask for it.
TSQLParserClass TDlCommand::GetParserClass() const
{
    throw EAssertionFailed(QStringLiteral("Must be overrided"));
}

TParamDescClass TDlCommand::GetParamDescClass() const
{
    return &NewInstance<TParamDesc, TParamDesc>;
}

TDlMapRulesClass TDlCommand::GetMapRulesClass() const
{
    return &NewInstance<TDlMapRules, TDlMapRules>;
}

// A bound command shares the connection's naming rules. An unbound one makes its own on first use
// and keeps them, though they are passed over once a connection is set.
const TSQLInfo &TDlCommand::GetSQLInfo()
{
    if (FConnection)
        return FConnection->GetSQLInfo();
    if (!FSQLInfo)
        FSQLInfo = CreateSQLInfo();
    return *FSQLInfo;
}

// The list owns the new parameter; the returned pointer is good only until the list is cleared or
// truncated past it.
TParamDesc *TDlCommand::AddParam()
{
    auto param = GetParamDescClass()();
    param->FCommand = this;
    TParamDesc *result = param.get();
    FParams.Add(std::move(param));
    return result;
}

void TDlCommand::AddParamInfo(const QString &name, int start, TParamDesc *param, int end)
{
    TDAParamInfo info;
    info.ParamName = name;
    info.ParamRef = param;
    info.StartPosition = start;
    info.EndPosition = end;
    FParamsInfo.push_back(info);
}

// The marker entries point into the list, so those of the parameters about to go are set to null
// before Truncate destroys them. The entries themselves stay, since their markers are still in the
// text.
void TDlCommand::TruncateParams(int count)
{
    for (int i = count; i < FParams.Count(); ++i)
        for (TDAParamInfo &info : FParamsInfo)
            if (info.ParamRef == FParams.Items(i))
                info.ParamRef = nullptr;
    FParams.Truncate(count);
}

// Starts from the user's text because FSQL already has its names replaced by question marks.
void TDlCommand::ReparseSQL()
{
    FSQL = ParseSQL(FUserSQL, &FParams);
}

void TDlCommand::Unprepare()
{
    SetCursorState(csInactive);
    if (FBatchCommand && FBatchCommand->GetPrepared())
        FBatchCommand->Unprepare();
}

// Resets the kind before parsing, since ParseSQL may set it, and puts the batch settings back to a
// single run. With scanning disabled the text is used as it is and the existing parameters stay.
void TDlCommand::SetSQL(const QString &sql)
{
    FParsedSQLType = qtUnparsed;
    FBatchIters = 1;
    FBatchOffset = 0;
    FUserSQL = sql;
    FSQL = FDisableParamScan ? sql : ParseSQL(sql, &FParams);
}

// Copies the text, replacing each parameter marker. With a parameter list every marker becomes a
// question mark and gets a position entry; without one, the colon and name become the prefix and
// name, so prefix ":p_" turns ":id" into ":p_id". Text between markers, comments and literals
// included, is carried over unchanged.
QString TDlCommand::ParseSQL(const QString &sql, TParamDescs *params, const QString &renamePrefix)
{
    FParamsInfo.clear();
    if (FParamCheck && params)
        params->Clear();
    // Text without a colon cannot hold a marker, so the scan is skipped. The kind is then not set
    // here, and IsValidBatchSQL has it detected when it is needed.
    if (!sql.contains(QLatin1Char(':')))
        return sql;
    FParsedSQLType = qtUnknown;

    const TSQLInfo &info = GetSQLInfo();
    auto parser = GetParserClass()(sql);
    // Blanks must come through as tokens, so that a colon followed by a blank is seen not to start
    // a name.
    parser->SkipBlanks = false;
    const QChar left = info.LeftQuote();
    const QChar right = info.RightQuote();
    QString result;
    result.reserve(sql.size() * 3 / 2);
    // Everything in the source before this position has been dealt with; text is copied only when
    // a marker is found and once more at the end.
    qsizetype copied = 0;
    int previous = 0;
    int markersSeen = 0;
    for (int code = parser->GetNextCode(); code != lcEnd; code = parser->GetNextCode()) {
        if (code != lxColon) {
            if (code != lcBlank && code != lcComment) {
                // Until a keyword tells the kind, each word may: a MERGE is known by the
                // UPDATE or INSERT of its clauses.
                if (FParsedSQLType == qtUnknown && (code >= 100 || code == lcIdent)) {
                    if (code == lxDELETE)
                        FParsedSQLType = qtDelete;
                    else if (code == lxINSERT)
                        FParsedSQLType = qtInsert;
                    else if (code == lxSELECT || code == lxWITH)
                        FParsedSQLType = qtSelect;
                    else if (code == lxUPDATE)
                        FParsedSQLType = qtUpdate;
                    else if (info.IsCursorSQLType(code))
                        FParsedSQLType = qtCursor;
                } else if (code == lxRETURNING && info.DetectReturning()) {
                    // Reached only once the kind is known: in "insert into t values (:a) returning
                    // id" INSERT sets the kind and RETURNING then refines it. Other kinds keep
                    // what they have.
                    if (FParsedSQLType == qtInsert)
                        FParsedSQLType = qtInsertReturning;
                    else if (FParsedSQLType == qtUpdate)
                        FParsedSQLType = qtUpdateReturning;
                }
                previous = code;
            }
            continue;
        }
        const qsizetype colonStart = parser->TokenStart();
        const int beforeColon = previous;
        previous = code;
        int next = parser->GetNextCode();
        QString name;
        // An at sign directly after the colon becomes part of the name, so ":@id" gives "@id".
        // With a blank between them it does not count.
        if (next == lxAt && parser->TokenStart() == colonStart + 1) {
            name = QStringLiteral("@");
            next = parser->GetNextCode();
        }
        // Word codes from 100 up are accepted too, so a parameter may be named like a keyword.
        const bool nameToken = next == lcIdent || next == lcNumber || next >= 100;
        // The token after the colon is consumed as well. In "a::int" both colons are therefore
        // gone before int is read, and int is not taken for a parameter.
        if (!nameToken || IsParamMarkerExcluded(next, beforeColon)) {
            // Not a parameter (":=", "::", a blank): the text stays as written.
            if (next != lcEnd)
                previous = next;
            continue;
        }
        QString token = parser->Token();
        if (next == lcNumber) {
            // A name that starts with digits arrives as two tokens. ":1abc" is joined to "1abc"
            // because the word begins where the number ends; in ":1 abc" the next token is given
            // back and the name stays "1".
            const qint64 numberEnd = parser->CurrentPosition();
            if (parser->GetNextCode() == lcIdent && parser->TokenStart() == numberEnd)
                token += parser->Token();
            else
                parser->Back();
        }
        // Quotes are not part of the name. The length check keeps a lone quote character from
        // counting as both the opening and the closing one.
        if (token.size() >= 2 && token.front() == left && token.back() == right)
            token = token.mid(1, token.size() - 2);
        name += token;
        result += sql.mid(copied, colonStart - copied);
        copied = parser->CurrentPosition();
        previous = next;

        if (!params) {
            result += renamePrefix + name;
            continue;
        }
        TParamDesc *param = nullptr;
        // With parameter checking on, every marker gets a new parameter, so ":a + :a" yields two
        // named a. With it off, the caller's list is kept and searched by name, and a name not in
        // it raises. Once as many markers as parameters have been seen, further markers get none.
        if (FParamCheck) {
            param = AddParam();
            param->SetName(name);
        } else if (markersSeen < params->Count()) {
            param = params->ParamByName(name);
        }
        ++markersSeen;
        // Positions count from 1 in the rewritten text. For "where a = :id" ten characters precede
        // the marker, so it starts at 11 and its end, just past the question mark, is 12.
        const int start = static_cast<int>(result.size()) + 1;
        result += QLatin1Char('?');
        AddParamInfo(name, start, param, start + 1);
        AfterParamFound(result, *parser, param);
    }
    result += sql.mid(copied);
    return result;
}

// Judges the kind by the first token, looking further only for RETURNING and, in a SELECT, for
// FROM or INTO. Unlike ParseSQL it touches neither the parameters nor the text.
void TDlCommand::ParseSQLType(const QString &sql)
{
    FParsedSQLType = qtUnknown;
    const TSQLInfo &info = GetSQLInfo();
    auto parser = GetParserClass()(sql);
    // A comment in front of the statement would otherwise be taken for its first token.
    parser->SkipComments = true;
    const int code = parser->GetNextCode();
    switch (code) {
    case lxDELETE:
        FParsedSQLType = qtDelete;
        break;
    case lxINSERT:
    case lxUPDATE: {
        const bool returning =
            info.DetectReturning() && parser->ContainsLexem(QStringLiteral("RETURNING"));
        if (code == lxINSERT)
            FParsedSQLType = returning ? qtInsertReturning : qtInsert;
        else
            FParsedSQLType = returning ? qtUpdateReturning : qtUpdate;
        break;
    }
    case lxWITH:
        FParsedSQLType = qtSelect;
        break;
    case lxSELECT: {
        // "select a into b from t" stops at INTO and counts as select-into. "select f(1)" has
        // neither word and is treated as a procedure call.
        const int found = parser->ToLexems({lxFROM, lxINTO});
        FParsedSQLType = found == lxINTO ? qtSelectInto
                         : found == lxFROM ? qtSelect
                                           : qtSelectProc;
        break;
    }
    default:
        if (info.IsCursorSQLType(code))
            FParsedSQLType = qtCursor;
        break;
    }
}

// Detection runs only while the kind is unparsed; an unknown kind left by ParseSQL is a final
// answer. The test relies on the order of the enumeration, so a kind placed between qtInsert and
// qtUpdateReturning becomes allowed in batches.
bool TDlCommand::IsValidBatchSQL()
{
    if (FParsedSQLType == qtUnparsed)
        DetectSQLType();
    return FParsedSQLType >= qtInsert && FParsedSQLType <= qtUpdateReturning;
}

void TDlCommand::CommandReservedC()
{
    throw Exception(NotSupported);
}

void TDlCommand::SetCursor(TDlCursor *)
{
    throw Exception(NotSupported);
}

// Made at the first batch and reused by later ones, so settings copied here are those of that
// moment.
void TDlCommand::CreateBatchCommand()
{
    if (FBatchCommand)
        return;
    Q_ASSERT(FConnection);
    FBatchCommand = FConnection->CreateCommand();
    FBatchCommand->FBatchOwner = this;
    FBatchCommand->SetConnection(FConnection);
    // The text from GetBatchSQL already has its markers replaced, so a colon left in it must not
    // be scanned for parameters again.
    FBatchCommand->SetProp(prDisableParamScan, true);
    FBatchCommand->FTrimFixedChar = FTrimFixedChar;
}

QString TDlCommand::GetBatchSQL(int, int)
{
    return FSQL;
}

// The serial is written as at least eight hexadecimal digits in capitals: command 26 gives
// SAVEPOINT_BU_0000001A.
QString TDlCommand::BatchSavepointName() const
{
    return QStringLiteral("SAVEPOINT_BU_%1").arg(FSerial, 8, 16, QLatin1Char('0')).toUpper();
}

// Runs the statement for the given number of rows, starting at the offset. The checks come first,
// so a refused batch has touched neither the transaction nor the internal command.
void TDlCommand::ExecuteBatch(int iterations, int offset)
{
    if (!IsValidBatchSQL())
        throw Exception(
            QStringLiteral("The SQL statement is not allowable for a bulk operation"));
    // The first parameter's row count stands for all of them: 10 iterations from offset 5 need at
    // least 15 rows.
    if (FParams.Count() > 0 && FParams.Items(0)->GetArraySize() < iterations + offset)
        throw Exception(QStringLiteral("Invalid batch parameters count"));
    if (!FConnection)
        throw Exception(QStringLiteral("Connection is not defined"));
    CreateBatchCommand();
    TDlTransaction *transaction = FConnection->GetInternalTransaction();
    // Held for the whole batch, so no other thread that takes this lock can start or end the
    // transaction in between. The guard below releases it when an error leaves the method too.
    transaction->Lock();
    const TScopeExit unlock([transaction] { transaction->Unlock(); });

    const bool needTransaction = NeedBatchTransaction();
    const bool needSavepoint = NeedBatchSavepoint();
    QString savepoint;
    bool started = false;
    try {
        // Inside a running transaction a savepoint limits the undo to this batch and leaves the
        // commit to whoever started it. Otherwise the batch opens a transaction of its own and
        // commits it. A batch that wants only a savepoint gets one just when a transaction is
        // running.
        if (needTransaction) {
            if (transaction->GetInTransaction()) {
                savepoint = BatchSavepointName();
                transaction->Savepoint(savepoint);
            } else {
                transaction->StartTransaction();
                started = true;
            }
        } else if (needSavepoint && transaction->GetInTransaction()) {
            savepoint = BatchSavepointName();
            transaction->Savepoint(savepoint);
        }
        InternalExecuteBatch(iterations, offset);
        // Stands inside the try block so that a failed commit is undone and reported like a failed
        // statement.
        if (started)
            transaction->Commit();
    } catch (...) {
        if (needTransaction || needSavepoint) {
            // An error while undoing is only logged; letting it out would replace the error that
            // made the batch fail, which is the one the caller needs.
            try {
                if (!savepoint.isEmpty())
                    transaction->RollbackToSavepoint(savepoint);
                else if (transaction->GetInTransaction())
                    transaction->Rollback();
            } catch (...) {
                LogCleanupFailure(QStringLiteral("Undoing a failed batch"));
            }
        }
        NotifyAfterExecute(false);
        throw;
    }
    // Comes after the try block, so an error raised by the notification does not roll back a batch
    // that has succeeded.
    NotifyAfterExecute(true);
}

void TDlCommand::InternalExecuteBatch(int iterations, int offset)
{
    Q_ASSERT(FBatchCommand);
    TDlCommand &batch = *FBatchCommand;
    // Must come first: SetSQL puts the iterations back to 1 and the offset to 0, which would wipe
    // out the values set below.
    batch.SetSQL(GetBatchSQL(iterations, offset));
    batch.FBatchIters = iterations;
    batch.FBatchOffset = offset;
    batch.FBatchRowsProcessed = 0;
    batch.Execute();
}

// Returns true for every code it knows and raises for the others.
bool TDlCommand::SetProp(int prop, const Variant &value)
{
    switch (prop) {
    case prAutoCommit:
        FAutoCommit = value.AsBoolean();
        return true;
    case prParamCheck: {
        const bool check = value.AsBoolean();
        // Only switching the check from off to on with a text present parses again, which rebuilds
        // the parameter list and discards the values in it. The flag is stored before the parse
        // because ParseSQL reads it.
        const bool reparse = check && !FParamCheck && !FUserSQL.isEmpty();
        FParamCheck = check;
        if (reparse)
            ReparseSQL();
        return true;
    }
    case prCompressBlobMode:
        FCompressBlobMode = value.AsInteger();
        return true;
    case prDisableParamScan:
        FDisableParamScan = value.AsBoolean();
        return true;
    case prQuoteNames:
        FQuoteNames = value.AsBoolean();
        return true;
    case prEnableBCD:
        FEnableBCD = value.AsBoolean();
        return true;
    case prEnableFMTBCD:
        FEnableFMTBCD = value.AsBoolean();
        return true;
    case prBatchIters:
        FBatchIters = value.AsInteger();
        return true;
    case prBatchOffset:
        FBatchOffset = value.AsInteger();
        return true;
    // These codes are accepted without effect, so setting them here does not raise.
    case prOutParamsPending:
    case prIsStoredProc:
    case prBatchRowsProcessed:
    case prCommandTimeout:
    case prNonBlocking:
        return true;
    default:
        UnknownProp(prop);
    }
}

// Not every code that can be set can be read: prAutoCommit, prBatchIters and prBatchOffset, for
// example, raise here. Several others give a fixed answer, such as 0 for prCommandTimeout whatever
// was set.
bool TDlCommand::GetProp(int prop, Variant &value)
{
    value = Variant();
    switch (prop) {
    case prParamCheck:
        value = FParamCheck;
        return true;
    case prDisableParamScan:
        value = FDisableParamScan;
        return true;
    case prQuoteNames:
        value = FQuoteNames;
        return true;
    case prOutParamsPending:
        value = true;
        return true;
    case prCommandValue32:
    case prIsParamsDescribed:
    case prNonBlocking:
        value = false;
        return true;
    case prBatchRowsProcessed:
        value = FBatchRowsProcessed;
        return true;
    case prCommandTimeout:
        value = 0;
        return true;
    default:
        UnknownProp(prop);
    }
}

} // namespace tolvane
