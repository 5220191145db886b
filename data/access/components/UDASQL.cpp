/*
 * Keeps a statement's text, macros and parameters in step with one provider command and runs it. A
 * change of text or macro goes through SQLChanged, which unprepares, assembles the final SQL into
 * the command and rebuilds the parameter list from the descriptors the command then holds. An
 * execution acquires the connection, copies parameters into descriptors, runs the command and ends
 * in DoAfterExecute, which reads outputs back and releases the connection. Acquire and release
 * calls must balance, also when an exception is thrown. When FDataSet is set, the dataset supplies
 * the command and handles statement changes, preparing and disconnects itself.
 */
#include "data/access/components/UDASQL.h"

#include "data/access/components/UDAConnection.h"
#include "data/access/components/UDADataSet.h"
#include "data/access/components/UDAMapRules.h"
#include "data/access/components/UDAParamValue.h"
#include "data/access/components/UDASQLMonitor.h"
#include "data/access/components/UDATransaction.h"
#include "data/access/components/UDBAccessUtils.h"
#include "data/access/provider/UDlCommand.h"
#include "data/access/provider/UDlProps.h"
#include "data/memory/UBlob.h"
#include "data/memory/UDataSupport.h"
#include "platform/UScopeGuard.h"
#include "platform/dataset/UDatabaseError.h"

#include <algorithm>
#include <cmath>

namespace tolvane {

namespace {

// The types whose missing size AssignParamDesc measures from the value. The two byte types belong
// here because their size is likewise a length of data, counted in bytes instead of encoded
// characters.
bool IsStringParamType(TFieldType type)
{
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftBytes:
    case ftVarBytes:
        return true;
    default:
        return false;
    }
}

bool IsMemoParamType(TFieldType type)
{
    return type == ftMemo || type == ftFmtMemo || type == ftOraClob || type == ftWideMemo;
}

// For an output or result parameter of these types AssignParamValue empties the BLOB before the
// execution.
bool IsLargeObjectParamType(TFieldType type)
{
    return IsMemoParamType(type) || type == ftBlob || type == ftGraphic || type == ftOraBlob;
}

// The text's length in the local 8-bit encoding. Asked for each text value at each execution:
// ASCII text, the usual value, is counted without the conversion.
qsizetype Local8BitLength(const QString &text)
{
    // One character from 0x80 up sends the whole text through the conversion, because its byte
    // count depends on the encoding: "é" is one QChar but two bytes in UTF-8.
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return text.toLocal8Bit().size();
    return text.size();
}

// Text with blanks (characters below 33) cut from both ends.
QString TrimBlanks(const QString &text)
{
    // The second loop stops at start, so text of blanks alone gives a length of 0 and an empty
    // result. For two spaces, "a" and a line feed, start is 2 and end is 3, which leaves "a".
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start].unicode() < 33)
        ++start;
    while (end > start && text[end - 1].unicode() < 33)
        --end;
    return text.mid(start, end - start);
}

} // namespace

// Answers a reference to a function-local static, so a host installs its hook by assigning to the
// result, and the variable exists before its first use whatever the order of static
// initialisation.
TChangeCursorHook &ChangeCursorHook()
{
    static TChangeCursorHook hook = nullptr;
    return hook;
}

void ChangeCursor(int cursor)
{
    // Without a hook the call does nothing, so code here may ask for a cursor in a program that
    // has no user interface.
    if (TChangeCursorHook hook = ChangeCursorHook())
        hook(cursor);
}

TCustomDASQL::TCustomDASQL()
{
    // The callbacks capture this, so the object must stay at its address while they are set. Edits
    // of the text reach SQLChanged directly; those of a macro get there through MacroChanged.
    FSQL.OnChange = [this] { SQLChanged(); };
    FMacros.OnChanged = [this](TMacro *macro) { MacroChanged(macro); };
    // A command has no name of its own; the macros of a dataset's statement are the dataset's.
    FMacros.OwnerName = [this] { return FDataSet ? FDataSet->Name : QString(); };
}

TCustomDASQL::~TCustomDASQL()
{
    // Ends the free notification first, since its callback captures this and must not outlive the
    // object.
    SetTransaction(nullptr);
    // A dataset served unprepares its own record set.
    if (FDataSet)
        return;
    try {
        UnPrepare();
    } catch (...) {
        // A failing unprepare must not stop the component from going away.
    }
    if (!FConnection)
        return;
    FConnection->UnRegisterClient(this);
    try {
        TCustomDASQLMonitor::TraceObjectDestroyed(this, FClassName);
    } catch (...) {
        // A monitor's failure must not stop the component from going away.
    }
}

// The component's own connection wins over that of the dataset it serves. The result is null when
// neither has one, which callers have to handle.
TCustomDAConnection *TCustomDASQL::UsedConnection() const
{
    if (FConnection)
        return FConnection;
    return FDataSet ? FDataSet->Connection() : nullptr;
}

TDAParams &TCustomDASQL::Params()
{
    // Made on first use: the list is of the most derived class, which a constructor cannot
    // ask for.
    if (!FParams) {
        FParams = CreateParamsObject();
        FParams->ArrayTypeAllowed = [this](TFieldType type) { return ArrayTypeAllowed(type); };
    }
    return *FParams;
}

// May create the provider command as a side effect, since the answer comes from the command. While
// there is no connection or no command, every type is allowed.
bool TCustomDASQL::ArrayTypeAllowed(TFieldType type)
{
    if (!UsedConnection())
        return true;
    CheckCommand();
    return !FCommand || FCommand->IsAllowedArrayType(GetFieldTypeMapClass().GetDataType(type, 0));
}

std::unique_ptr<TDAParams> TCustomDASQL::CreateParamsObject()
{
    return std::make_unique<TDAParams>();
}

void TCustomDASQL::SetSQL(const QString &text)
{
    TStringList lines;
    lines.SetText(text);
    // The new text is compared after going through a string list too, so both sides have the same
    // line-end form. Equal text leaves FSQL alone: no change event, and thus no unprepare, no
    // rebuilt parameters and no cleared procedure name.
    if (FSQL.Text() != lines.Text())
        FSQL.SetText(text);
}

TDAParam *TCustomDASQL::ParamByName(const QString &name)
{
    return Params().ParamByName(name);
}

TDAParam *TCustomDASQL::FindResultParam()
{
    TDAParams &params = Params();
    // Searches from the end, so with several result parameters the last one is answered.
    for (int i = params.Count() - 1; i >= 0; --i)
        if (params.Items(i)->ParamType == ptResult)
            return params.Items(i);
    return nullptr;
}

void TCustomDASQL::SetParamCheck(bool value)
{
    FParamCheck = value;
    if (FCommand)
        FCommand->SetProp(prParamCheck, value);
    // Switching the check on parses the present text at once, so the list matches it. Switching it
    // off leaves the list as it stands.
    if (value)
        SQLParamsChanged();
}

void TCustomDASQL::SetAutoCommit(bool value)
{
    FAutoCommit = value;
    if (FCommand)
        FCommand->SetProp(prAutoCommit, value);
}

void TCustomDASQL::SetNonBlocking(bool value)
{
    if (value == FNonBlocking)
        return;
    FNonBlocking = value;
    if (FCommand)
        FCommand->SetProp(prNonBlocking, value);
}

void TCustomDASQL::SetConnection(TCustomDAConnection *connection)
{
    if (connection == FConnection)
        return;
    if (FConnection) {
        // Done while FConnection still holds the old connection: the unprepare releases its use
        // through UsedConnection, which would otherwise find the new one or none.
        HandleDisconnect();
        FConnection->UnRegisterClient(this);
    }
    FConnection = connection;
    // FCommand is a plain pointer, here into FOwnCommand, so it is cleared before the owner
    // destroys the command.
    FCommand = nullptr;
    FOwnCommand.reset();
    if (FConnection) {
        // Stored now for the trace in the destructor: there the derived part of the object is
        // already gone and its dynamic type is the base class.
        FClassName = ClassNameOf(this);
        FConnection->RegisterClient(this, [this](bool connecting) {
            if (!connecting)
                HandleDisconnect();
        });
    }
    // Text entered before there was a connection has not been parsed yet; this creates the command
    // and, with ParamCheck on, the parameters.
    if (FConnection && FSQL.Count() > 0)
        SQLParamsChanged();
}

bool TCustomDASQL::GetPrepared() const
{
    return FCommand && FCommand->GetPrepared();
}

void TCustomDASQL::SetPrepared(bool value)
{
    if (value)
        Prepare();
    else
        UnPrepare();
}

bool TCustomDASQL::Executing() const
{
    return FCommand && FCommand->GetExecuting();
}

int TCustomDASQL::RowsAffected() const
{
    // A statement that has no command yet reports 0 rows instead of failing.
    if (!FCommand)
        return 0;
    Variant value;
    FCommand->GetProp(prRowsProcessed, value);
    return value.AsInteger();
}

// The order matters. ParamCheck comes before the text because it decides whether the new text
// rebuilds the list. Macros and parameters follow the text, whose scan and rebuild would otherwise
// work over the copied values. The procedure name follows too, since SQLChanged clears it.
void TCustomDASQL::AssignTo(TCustomDASQL &dest) const
{
    dest.SetConnection(FConnection);
    dest.SetParamCheck(FParamCheck);
    dest.SetSQL(FSQL.Text());
    dest.SetMacros(FMacros);
    if (FParams)
        dest.Params().Assign(*FParams);
    dest.Debug = Debug;
    dest.SetAutoCommit(FAutoCommit);
    dest.SetNonBlocking(FNonBlocking);
    dest.SetStoredProcName(FStoredProcName);
    dest.FStoredProcIsQuery = FStoredProcIsQuery;
}

void TCustomDASQL::DefineProperties(TFiler &filer)
{
    DefineProperties(filer, dynamic_cast<const TCustomDASQL *>(filer.Ancestor()));
}

void TCustomDASQL::DefineProperties(TFiler &filer, const TCustomDASQL *ancestor)
{
    // Reads FParams directly, as Params() would create the list of an object that is merely being
    // compared or written. A list not yet made counts as an empty array, equal to that of an
    // ancestor without parameters.
    const auto storedParams = [](const TCustomDASQL &sql) {
        return sql.FParams ? sql.FParams->WriteData() : Variant::ArrayOf({});
    };
    filer.DefineProperty(
        QStringLiteral("ParamData"), [this](const Variant &value) { Params().ReadData(value); },
        [this, storedParams] { return storedParams(*this); },
        ancestor ? !SameStoredValue(storedParams(*this), storedParams(*ancestor))
                 : ParamCount() > 0);
    filer.DefineProperty(
        QStringLiteral("MacroData"), [this](const Variant &value) { FMacros.ReadData(value); },
        [this] { return FMacros.WriteData(); },
        ancestor ? !FMacros.IsEqual(ancestor->FMacros) : FMacros.Count() > 0);
    filer.DefineProperty(
        QStringLiteral("CommandStoredProcName"),
        [this](const Variant &value) { SetStoredProcName(value.AsString()); },
        [this] { return Variant(FStoredProcName); }, !FStoredProcName.isEmpty());
    // Written only when the flag is set, which is why the writer can answer a constant true.
    filer.DefineProperty(
        QStringLiteral("StoredProcIsQuery"),
        [this](const Variant &value) { FStoredProcIsQuery = value.AsBoolean(); },
        [] { return Variant(true); }, FStoredProcIsQuery);
}

// --- the provider command ---------------------------------------------------------------------

const TDAFieldTypeMap &TCustomDASQL::GetFieldTypeMapClass() const
{
    return TDAFieldTypeMap::Instance();
}

// Makes FCommand match the connection in use, keeping the present command while the provider's
// command class is the same. Without a connection and a dataset, FCommand is null afterwards, so
// callers test it or make sure of a connection first.
void TCustomDASQL::CheckCommand()
{
    if (FDataSet) {
        FDataSet->CheckRecordSet();
        return;
    }
    // Another provider of the connection brings another command class.
    TCustomDAConnection *connection = UsedConnection();
    if (!connection || !FCommand || FCommandClass != connection->GetICommandClass())
        CreateCommand();
}

void TCustomDASQL::CreateCommand()
{
    TCustomDAConnection *connection = UsedConnection();
    FCommandClass = connection ? connection->GetICommandClass() : nullptr;
    // Assigning the new command destroys the former one while FCommand still points to it;
    // SetCommand must follow before anything uses FCommand.
    FOwnCommand = connection ? connection->CreateICommand() : nullptr;
    SetCommand(FOwnCommand.get());
}

void TCustomDASQL::SetCommand(TDlCommand *command)
{
    FCommand = command;
    if (!FCommand)
        return;
    // The dataset served binds its record set's command to the connection, the transaction
    // and its own end-of-execution handling.
    if (!FDataSet) {
        TCustomDAConnection *connection = UsedConnection();
        FCommand->SetConnection(connection ? connection->GetIConnection() : nullptr);
        FCommand->SetTransaction(FTransaction ? FTransaction->ProviderTransaction() : nullptr);
        FCommand->SetProp(prAutoCommit, FAutoCommit);
        FCommand->SetAfterExecute([this](bool result) { DoAfterExecute(result); });
    }
    FCommand->SetOwnerComponent(FDataSet ? static_cast<void *>(FDataSet) : this);
    // The setters pass a property on only when a command exists. Values set earlier live in the
    // fields alone, so a new command receives them all here.
    FCommand->SetProp(prParamCheck, FParamCheck);
    FCommand->SetProp(prIsStoredProc, !FStoredProcName.isEmpty());
    FCommand->SetProp(prNonBlocking, FNonBlocking);
    FCommand->SetReadOutParams([this] { ReadOutParams(); });
    // Precedes AssembleSQL, which expands the macros and should do so with this command's parser.
    FMacros.SetParserClass(FCommand->GetParserClass());
    AssembleSQL();
}

void TCustomDASQL::AssembleSQL()
{
    QString text;
    if (FSQL.Count() > 0)
        text = FDataSet ? FDataSet->GetFinalSQL() : FinalSQL();
    if (FLockScanParams) {
        // The parameters stay those of the text before: the command must not describe others.
        FCommand->SetProp(prDisableParamScan, true);
        TScopeExit rescan([this] { FCommand->SetProp(prDisableParamScan, false); });
        FCommand->SetSQL(text);
    } else {
        FCommand->SetSQL(text);
    }
    // Reached only when the command took the text. If SetSQL throws, a text marked as modified
    // stays so, and the next AssembleIfModified tries again.
    FSQLModified = false;
}

void TCustomDASQL::AssembleIfModified()
{
    if (FSQLModified)
        AssembleSQL();
}

QString TCustomDASQL::FinalSQL()
{
    // Trimming comes before the expansion, so blanks that a macro value puts at either end of the
    // statement are kept.
    QString text = TrimBlanks(FSQL.Text());
    if (FMacros.Count() > 0)
        text = FMacros.Expand(text);
    return text;
}

// The old statement is unprepared first, while the command still holds it. Macros are scanned
// before the assembly, because the final text is expanded from them.
void TCustomDASQL::SQLChanged()
{
    if (FDataSet)
        FDataSet->StatementChanged();
    else
        UnPrepare();
    if (!FLockMacroScan)
        ScanMacros();
    // Text set by SetSQLAsBuilt stops here: the command already holds the call in the driver's
    // form, and the parameters and the procedure name belong to that call.
    if (FLockAssemble)
        return;
    // Stays set when there is no connection to assemble for; the first prepare or execution then
    // does it.
    FSQLModified = true;
    SQLParamsChanged();
    // New text written by hand ends any stored procedure call, so the name and the command's
    // procedure flag are cleared.
    SetStoredProcName(QString());
}

void TCustomDASQL::ScanMacros()
{
    // The change the scan reports is this one.
    FLockMacroScan = true;
    TScopeExit unlock([this] { FLockMacroScan = false; });
    FMacros.Scan(FDataSet ? FDataSet->MacroScanText() : FSQL.Text());
}

void TCustomDASQL::CreateProcCall(const QString &name, bool describe, bool isQuery)
{
    if (name.isEmpty())
        DatabaseError(QStringLiteral("StoredProcName must be defined"));
    SetStoredProcName(name);
    // Also makes sure that FCommand exists, which the lines below rely on.
    AcquireConnection(true);
    TScopeExit release([this] { ReleaseConnection(); });
    QString text;
    // With describe the command finds out the procedure's parameters and the list is rebuilt from
    // them. Otherwise the existing list is written to the descriptors first, without values, and
    // the call is built from those.
    if (describe) {
        text = FCommand->CreateProcCall(name, true);
        CreateParams();
    } else {
        WriteParams(false);
        text = FCommand->CreateProcCall(name, false);
    }
    SetSQLAsBuilt(text);
    FStoredProcIsQuery = isQuery;
    // Set last, because SetStoredProcName above resets it.
    FCallBuilt = true;
}

void TCustomDASQL::SetStoredProcName(const QString &name)
{
    FStoredProcName = name;
    if (FCommand)
        FCommand->SetProp(prIsStoredProc, !name.isEmpty());
    FCallBuilt = false;
}

void TCustomDASQL::SetSQLAsBuilt(const QString &text)
{
    // The command holds the call as the driver reads it; the text shows it with names.
    FLockAssemble = true;
    TScopeExit unlock([this] { FLockAssemble = false; });
    SetSQL(text);
}

// Rebuilds a stored procedure call before a single execution when the present parameters need
// another form of it. ExecuteBatch calls it after WriteParams, as the call is built from the
// descriptors.
void TCustomDASQL::CheckProcCall(int iterations)
{
    AssembleIfModified();
    if (iterations != 1 || FStoredProcName.isEmpty() || !NeedRecreateProcCall())
        return;
    const QString before = FCommand->SQL();
    // Noted before the unprepare below, which would make the answer false; it decides whether the
    // new call is prepared again.
    const bool wasPrepared = GetPrepared();
    const QString text =
        FCommand->CreateProcCall(FStoredProcName, FSQL.Text().trimmed().isEmpty());
    // An unchanged call keeps its prepared statement, sparing a second prepare on the server.
    if (FCommand->SQL() == before)
        return;
    if (FDataSet)
        FDataSet->UnPrepare();
    else
        UnPrepare();
    if (!text.isEmpty())
        SetSQLAsBuilt(text);
    if (!wasPrepared)
        return;
    if (FDataSet)
        FDataSet->Prepare();
    else
        Prepare();
}

void TCustomDASQL::MacroChanged(TMacro *macro)
{
    // A change reported by a scan or by this method's own work is ignored; without this test the
    // two would call each other.
    if (FLockMacroScan)
        return;
    // An open dataset is assembled again only when its text refers to the macro.
    if (FDataSet && FDataSet->Active() && macro
        && !FDataSet->SQL().Text().contains(MacroChar + macro->Name))
        return;
    // With the lock held SQLChanged skips its macro scan, since a new value does not alter which
    // macros the text names.
    FLockMacroScan = true;
    TScopeExit unlock([this] { FLockMacroScan = false; });
    // A macro value is no new statement: the base that AddWhere or SetOrderBy saved stays the
    // text that a full refresh and the record count start from.
    const QString base = FDataSet ? FDataSet->FBaseSQL : QString();
    SQLChanged();
    if (FDataSet)
        FDataSet->FBaseSQL = base;
}

void TCustomDASQL::SQLParamsChanged()
{
    // Without a connection the text waits for the command that the first use creates.
    if (!UsedConnection())
        return;
    const TDlCommand *before = FCommand;
    CheckCommand();
    // A command created just now was given its text by SetCommand. Only one that was there before
    // still has to be assembled.
    if (FCommand == before && FCommand)
        AssembleSQL();
    if (!FParamCheck || FLockScanParams || !FCommand)
        return;
    // CreateParams clears the list, so the parameters are copied aside and their values put back
    // on the new ones. Editing a statement thus need not lose values already set.
    TDAParams kept;
    kept.Assign(Params());
    CreateParams();
    Params().AssignValues(kept);
}

// --- connection and transaction ---------------------------------------------------------------

TDATransaction *TCustomDASQL::ResolveTransaction()
{
    TCustomDAConnection *connection = UsedConnection();
    if (!connection)
        return nullptr;
    TDATransaction *transaction = nullptr;
    // The order of choice is the component's own transaction, the dataset's, then the
    // connection's. A connection limited to one transaction goes straight to its own. The result
    // may be null.
    if (connection->IsMultipleTransactionsSupported()) {
        transaction = GetTransaction();
        if (!transaction && FDataSet)
            transaction = FDataSet->GetTransaction();
    }
    return transaction ? transaction : connection->UsedTransaction();
}

void TCustomDASQL::SetTransaction(TDATransaction *transaction)
{
    // The callback remembers the transaction it was made for, and DetachTransaction compares it
    // with the current one, so a late call for a former transaction changes nothing.
    TFreeNotifier::MoveFreeNotification(FTransaction, transaction, this,
                                        [this, transaction] { DetachTransaction(*transaction); });
    FTransaction = transaction;
}

void TCustomDASQL::DetachTransaction(const TDATransaction &transaction)
{
    if (FTransaction == &transaction)
        SetTransaction(nullptr);
}

// Opens the connection and, where several transactions are supported, the transaction, then binds
// the command to both. A counted call must be matched by one ReleaseConnection; an uncounted one
// opens what is closed and leaves it open.
void TCustomDASQL::AcquireConnection(bool counted)
{
    TCustomDAConnection *connection = UsedConnection();
    if (!connection)
        DatabaseError(QStringLiteral("Connection is not defined"));
    if (counted)
        connection->InternalConnect();
    else if (!connection->Connected())
        connection->Connect();
    // Follows the connect and precedes the binding below, which needs a command of the
    // connection's present provider.
    CheckCommand();
    if (connection->IsMultipleTransactionsSupported()) {
        TDATransaction *transaction = ResolveTransaction();
        if (!transaction)
            DatabaseError(QStringLiteral("Transaction not assigned"));
        if (counted)
            transaction->AcquireForUse();
        else if (!transaction->GetActive())
            transaction->StartTransaction();
        FCommand->SetTransaction(transaction->ProviderTransaction());
    }
    FCommand->SetConnection(connection->GetIConnection());
}

void TCustomDASQL::ReleaseConnection()
{
    TCustomDAConnection *connection = UsedConnection();
    if (!connection)
        return;
    // Undoes a counted acquire in reverse, the transaction before the connection. The transaction
    // is resolved afresh, so the choice must not change between acquire and release.
    if (connection->IsMultipleTransactionsSupported())
        if (TDATransaction *transaction = ResolveTransaction())
            transaction->ReleaseAfterUse();
    connection->InternalDisconnect();
}

void TCustomDASQL::HandleDisconnect()
{
    if (FDataSet) {
        FDataSet->HandleDisconnect(true);
        return;
    }
    UnPrepare();
    // The parameters themselves stay; their large objects drop the state tied to the session that
    // is ending.
    Params().DisconnectObjects();
    if (UsedConnection() && UsedConnection()->Options().DisconnectedMode())
        FCallBuilt = false;
}

// --- prepare and execute ----------------------------------------------------------------------

void TCustomDASQL::Prepare()
{
    if (GetPrepared())
        return;
    // This use of the connection is kept while the statement is prepared and is given back by
    // UnPrepare, or below when preparing fails. Preparing twice returns early, so it is not
    // counted twice.
    AcquireConnection(true);
    const bool trace = Traced();
    std::int32_t messageId = 0;
    try {
        if (trace)
            TCustomDASQLMonitor::TracePrepare(this, FinalSQL(), &Params(), messageId, true);
        InternalPrepare();
        Variant described;
        // When the command has learnt the parameters from the server, their names, types,
        // directions and sizes replace those set here.
        if (FCommand->GetProp(prIsParamsDescribed, described) && described.AsBoolean())
            UpdateParamsFromCommand();
    } catch (...) {
        ReleaseConnection();
        throw;
    }
    if (trace)
        TCustomDASQLMonitor::TracePrepare(this, FinalSQL(), &Params(), messageId, false);
}

bool TCustomDASQL::Traced() const
{
    // FLockMonitor silences tracing even when Debug is on.
    return !FLockMonitor && (TCustomDASQLMonitor::IsMonitorActive() || Debug);
}

void TCustomDASQL::InternalPrepare()
{
    // The text goes first because setting it can change the descriptors that WriteParams fills.
    // Values are left out, as preparing needs only the description.
    AssembleIfModified();
    WriteParams(false);
    FCommand->Prepare();
}

void TCustomDASQL::UnPrepare()
{
    // A statement that is not prepared holds no use of the connection, so nothing may be released
    // for it.
    if (!GetPrepared())
        return;
    try {
        InternalUnPrepare();
    } catch (...) {
        ReleaseConnection();
        throw;
    }
    ReleaseConnection();
}

void TCustomDASQL::InternalUnPrepare()
{
    FCommand->Unprepare();
}

void TCustomDASQL::ExecuteBatch(int iterations, int offset)
{
    if (Executing())
        return;
    // Remembered because the end of the execution, which may come later, reads back only this
    // range of array elements.
    SetBatch(iterations, offset);
    AcquireConnection(true);
    const bool trace = Traced();
    std::int32_t messageId = 0;
    try {
        if (trace)
            TCustomDASQLMonitor::TraceExecute(this, FinalSQL(), &Params(), messageId, true);
        // A blocking execution's wait ends when the host goes idle again; a background one
        // ends its wait when the command reports the end.
        if (FNonBlocking)
            ChangeCursor(crSQLBackground);
        else
            StartWait();
        // Runs before the text is assembled and the parameters are written, so a handler can still
        // change both for this execution.
        if (BeforeExecute)
            BeforeExecute(*this);
        AssembleIfModified();
        WriteParams(true);
        CheckProcCall(iterations);
    } catch (...) {
        ReleaseConnection();
        throw;
    }
    // From here the command's end-of-execution callback releases the connection; a command
    // that refuses the execution before it starts does not call it.
    FExecutionEnded = false;
    try {
        InternalExecute(iterations, offset);
    } catch (...) {
        // If the end callback ran before the exception, it has already released the connection,
        // and a second call would release it twice. If the command refused to start, the clean-up
        // is done here.
        if (!FExecutionEnded)
            DoAfterExecute(false);
        throw;
    }
    if (trace)
        TCustomDASQLMonitor::TraceExecute(this, FinalSQL(), &Params(), messageId, false);
}

void TCustomDASQL::InternalExecute(int iterations, int offset)
{
    TCustomDAConnection *connection = UsedConnection();
    connection->PushOperation(clExecute, true);
    // Takes the operation off the connection's stack on every way out, the exceptions included.
    struct TPop
    {
        TCustomDAConnection *Connection;
        ~TPop() { Connection->PopOperation(); }
    } pop{connection};
    for (;;) {
        try {
            // An array of two or more elements takes the batch path even for one iteration: with a
            // size of 3, iterations 1 and offset 0, the values sent are arrays and not single
            // ones.
            const bool single =
                iterations == 1 && offset == 0 &&
                (Params().Count() == 0 || Params().GetValueCount() < 2);
            if (single) {
                // The command is reused, so a range left by an earlier batch is reset.
                FCommand->SetProp(prBatchIters, 1);
                FCommand->SetProp(prBatchOffset, 0);
                FCommand->Execute();
            } else {
                FCommand->ExecuteBatch(iterations, offset);
            }
            return;
        } catch (EFailOver &failOver) {
            // Only a connection lost during the execution itself is restored and the statement run
            // again by the loop; one lost in another operation goes to the caller.
            if (failOver.LostCause() != clExecute)
                throw;
            connection->RestoreAfterFailOver();
        }
    }
}

// Ends an execution, failed or not. Outputs and the last insert id are read while the connection
// is still held, the transaction is told next, and the release follows. AfterExecute comes last,
// so its handler finds the statement finished and may run it again.
void TCustomDASQL::DoAfterExecute(bool result)
{
    FExecutionEnded = true;
    TCustomDAConnection *connection = UsedConnection();
    if (result) {
        ReadOutParams();
        Variant id;
        // A statement that yields no id leaves the former FLastInsertId in place.
        if (connection && connection->GetIConnection() &&
            connection->GetIConnection()->GetProp(prLastInsertId, id) && !id.IsNull() &&
            !id.IsEmpty())
            FLastInsertId = id.AsInt64();
    }
    if (FNonBlocking)
        StopWait();
    if (connection) {
        // Both the connection and this statement must have AutoCommit on for the statement to
        // count as committed.
        const bool commit = connection->AutoCommit() && FAutoCommit;
        if (connection->Options().DisconnectedMode() && connection->Connected())
            connection->DetectInTransaction(false);
        if (connection->IsMultipleTransactionsSupported())
            if (TDATransaction *transaction = ResolveTransaction())
                transaction->AccountStatement(commit);
    }
    ReleaseConnection();
    if (AfterExecute)
        AfterExecute(*this, result);
}

// --- parameters and descriptors ---------------------------------------------------------------

void TCustomDASQL::WriteParams(bool withValues)
{
    TParamDescs &descs = FCommand->Params();
    // A list changed by hand since it was armed is paired by name; otherwise by position.
    TDAParams &params = Params();
    // In a list changed from A, B to B, A, position would give B the descriptor of A. Pairing by
    // name avoids that, except for unnamed parameters, which still go by position. Surplus
    // descriptors are cut only when pairing by position, because a count says nothing about which
    // names are in use.
    const bool byName = params.ChangeMarker == pmChanged;
    for (int i = 0; i < params.Count(); ++i) {
        TDAParam &param = *params.Items(i);
        TParamDesc *desc = nullptr;
        if (byName && !param.Name.isEmpty())
            desc = descs.FindParam(param.Name);
        else if (i < descs.Count())
            desc = descs.Items(i);
        // A parameter without a counterpart gets a new descriptor, so none is left unsent.
        if (!desc)
            desc = FCommand->AddParam();
        AssignParamDesc(*desc, param);
        if (withValues)
            AssignParamValue(*desc, param);
    }
    // Surplus descriptors at the end go.
    if (!byName)
        FCommand->TruncateParams(params.Count());
    // The descriptors now reflect the list, so later transfers go by position until the marker is
    // armed and the list changes again.
    params.ChangeMarker = pmOff;
    // Markers whose descriptor was not known when the text was parsed, or went just now, find
    // it by name.
    for (TDAParamInfo &info : FCommand->ParamsInfo())
        if (!info.ParamRef && !info.ParamName.isEmpty())
            info.ParamRef = descs.FindParam(info.ParamName);
}

void TCustomDASQL::AssignParamDesc(TParamDesc &desc, TDAParam &param)
{
    desc.SetName(param.Name);
    desc.SetDataType(GetFieldTypeMapClass().GetDataType(param.GetDataType(), param.SubDataType));
    desc.SetSubDataType(param.SubDataType);
    desc.SetNational(param.National);
    desc.SetEncryptor(param.FieldEncryptor);
    // The cast relies on both enumerations using the same numbers for the same directions;
    // AssignParam casts the other way.
    desc.SetParamType(static_cast<TParamDirection>(param.ParamType));
    desc.SetIsBound(param.Bound);
    desc.SetArraySize(param.GetValueCount());
    desc.SetPrecision(param.Precision);
    int size = param.GetSize();
    // Whether the parameter is input only is asked last: for a parameter of unknown direction
    // it takes the provider's word.
    const auto input = [&] {
        return param.ParamType == ptInput ||
               (param.ParamType == ptUnknown && !UnknownParamsAreInOut());
    };
    // A declared size wins. Otherwise a single input value is measured: bytes with bounds 0 to 4
    // give 5, the text "abc" gives 3, and text never gives less than 1. A null value keeps 0, and
    // so does an output, whose size cannot be told from what it holds now.
    if (size == 0 && IsStringParamType(param.GetDataType()) && param.GetValueCount() <= 1 &&
        input()) {
        const Variant value = param.Value();
        if (value.IsByteArray())
            size = value.ArrayHighBound() - value.ArrayLowBound() + 1;
        else if (!value.IsNull() && !value.IsEmpty())
            size = std::max<int>(1, int(Local8BitLength(value.AsString())));
    }
    desc.SetSize(size);
}

void TCustomDASQL::AssignParamValue(TParamDesc &desc, TDAParam &param)
{
    // A DML array goes over whole, without the date, byte and line-end handling that single values
    // get below.
    if (param.GetValueCount() > 1) {
        desc.SetValue(param.GetValue());
        return;
    }
    const TFieldType type = param.GetDataType();
    const bool incoming =
        param.ParamType == ptUnknown || param.ParamType == ptInput ||
        param.ParamType == ptInputOutput;
    if (param.IsObjectDataType()) {
        TSharedObject *object = param.GetNativeParamObject();
        auto *blob = dynamic_cast<TBlob *>(object);
        if ((param.ParamType == ptOutput || param.ParamType == ptResult) && blob &&
            IsLargeObjectParamType(type)) {
            // Old content must not be mistaken for, or mixed with, what the server returns.
            blob->Clear();
        } else if (incoming && blob &&
                   (IsMemoParamType(type) || (type == ftBlob && BlobParamsAreText())) &&
                   UsedConnection() && UsedConnection()->ConvertEOL()) {
            // Line ends lose their CR on the way out; AssignParamDescValue adds it again for memo
            // types on the way back.
            blob->RemoveCRUnedited();
        }
        // A null input goes as NULL; an input-output one keeps its object for the answer and
        // goes as NULL through the BLOB's own null flag.
        if (incoming && param.GetIsNull() && param.ParamType != ptInputOutput)
            desc.SetNull(true);
        else
            desc.SetObject(object);
        return;
    }
    desc.SetConvertEOL(UsedConnection() && UsedConnection()->ConvertEOL());
    Variant value = param.Value();
    // Set when the descriptor receives something other than the parameter holds. Such a value is
    // not marked as written, so reading the outputs may bring it back into the parameter.
    bool converted = false;
    if (incoming && !value.IsNull() && !value.IsEmpty()) {
        if (type == ftDate) {
            // A date parameter sends whole days: 45292.75, a day at 18:00, becomes 45292. Text is
            // read as a date-time first and then cut the same way.
            const double days = value.IsStr()
                                    ? Variant::FromDateTime(value.AsDateTime()).AsDouble()
                                    : value.AsDouble();
            value = Variant(std::trunc(days));
            converted = true;
        } else if ((desc.GetDataType() == 27 || desc.GetDataType() == 28) &&
                   (value.IsStr())) {
            value = Variant::FromBytes(value.AsString().toLocal8Bit());
            converted = true;
        }
    }
    // The descriptor is reused between executions, so what it held before is dropped first.
    desc.ClearValue();
    desc.SetValue(value);
    // Reading such a value back would give the parameter nothing new: an empty value would
    // come back as NULL, and a parameter without a type or not yet bound would take both.
    if (!converted && !value.IsEmpty() && param.Bound && type != ftUnknown)
        desc.MarkWrittenValue();
}

// Takes over the description only, not the value. A changed data type may release or create the
// parameter's object.
void TCustomDASQL::AssignParam(TDAParam &param, const TParamDesc &desc)
{
    param.Name = desc.GetName();
    param.SetDataType(static_cast<TFieldType>(GetFieldTypeMapClass().GetFieldType(desc.GetDataType())));
    param.ParamType = static_cast<TParamType>(desc.GetParamType());
    param.SetSize(desc.GetSize());
}

void TCustomDASQL::SetBatch(int iterations, int offset)
{
    FBatchIters = iterations;
    FBatchOffset = offset;
}

void TCustomDASQL::AssignParamDescValues(TDAParam &param, const TParamDesc &desc)
{
    const int count = desc.GetArraySize();
    // A parameter whose array is no longer the one sent only takes its size.
    if (param.GetValueCount() != count) {
        // Elements of arrays of different sizes cannot be matched, so no values are copied in this
        // case.
        param.SetValueCount(count);
        return;
    }
    if (param.IsObjectDataType()) {
        // The objects were sent by reference: only an element left without one takes the
        // descriptor's.
        const Variant elements = param.GetValue();
        for (int i = 0; i < count; ++i)
            if (!TSharedObject::FromVariant(elements.GetElement(i)))
                param.GetParamValue(i)->SetParamObject(desc.GetItemObject(i));
        return;
    }
    // Only elements that took part in the batch are read, within the array's bounds. With 4
    // elements, offset 2 and 3 iterations, end is min(4, 5) = 4, so elements 2 and 3 change and 0
    // and 1 keep their values.
    const int end = std::min(count, FBatchOffset + FBatchIters);
    for (int i = std::max(FBatchOffset, 0); i < end; ++i)
        param.GetParamValue(i)->SetValue(desc.GetItemNull(i) ? Variant::Null()
                                                              : desc.GetItemValue(i));
}

void TCustomDASQL::AssignParamDescValue(TDAParam &param, const TParamDesc &desc)
{
    if (desc.GetArraySize() > 1) {
        AssignParamDescValues(param, desc);
        return;
    }
    // The BLOB was handed to the descriptor by reference and already holds the answer, so at most
    // its line ends are restored. For another kind of object just the null state is carried over.
    if (param.IsObjectDataType()) {
        auto *blob = dynamic_cast<TBlob *>(param.GetParamObject());
        if (blob && IsMemoParamType(param.GetDataType()) && UsedConnection() &&
            UsedConnection()->ConvertEOL())
            blob->AddCR();
        if (!blob)
            param.SetIsNull(desc.GetNull());
        return;
    }
    param.SetValue(desc.GetNull() ? Variant::Null() : desc.GetValue());
}

void TCustomDASQL::CreateParamsFromDescs(TDAParams &list, const TParamDescs &descs)
{
    // The list follows the order of the descriptors, which is what lets WriteParams pair the two
    // by position.
    list.Clear();
    for (int i = 0; i < descs.Count(); ++i) {
        TDAParam *param = list.CreateParam(ftUnknown, QString(), ptUnknown);
        AssignParam(*param, *descs.Items(i));
    }
}

// Needs a command: SQLParamsChanged tests for one and CreateProcCall acquires the connection
// first.
void TCustomDASQL::CreateParams()
{
    CreateParamsFromDescs(Params(), FCommand->Params());
}

void TCustomDASQL::UpdateParamsFromCommand()
{
    const TParamDescs &descs = FCommand->Params();
    TDAParams &params = Params();
    // Existing parameters are updated in place instead of being rebuilt, so the list object and
    // its first items survive. With 2 parameters and 3 descriptors one is added; with 3 and 2 the
    // last is removed.
    for (int i = 0; i < descs.Count(); ++i) {
        TDAParam *param = i < params.Count()
                              ? params.Items(i)
                              : params.CreateParam(ftUnknown, QString(), ptUnknown);
        AssignParam(*param, *descs.Items(i));
        // A dataset that returns parameters takes their values from the server's description.
        if (FDataSet && FDataSet->Options().ReturnParams)
            AssignParamDescValue(*param, *descs.Items(i));
    }
    while (params.Count() > descs.Count())
        params.Remove(params.Items(params.Count() - 1));
}

bool TCustomDASQL::NeedsReadOut(const TDAParam &param, const TParamDesc &desc) const
{
    // The mark is asked first: the provider's word on unknown directions costs more.
    if (desc.HoldsWrittenValue() || param.ParamType == ptInput)
        return false;
    return param.ParamType != ptUnknown || UnknownParamsAreInOut();
}

void TCustomDASQL::ReadOutParams()
{
    Variant pending;
    // Both the command's read-out callback and DoAfterExecute come here; the flag lets the first
    // do the work and makes the second return at once.
    if (!FCommand->GetProp(prOutParamsPending, pending) || !pending.AsBoolean())
        return;
    const TParamDescs &descs = FCommand->Params();
    TDAParams &params = Params();
    for (int i = 0; i < params.Count() && i < descs.Count(); ++i)
        if (NeedsReadOut(*params.Items(i), *descs.Items(i)))
            AssignParamDescValue(*params.Items(i), *descs.Items(i));
    // Cleared after the copying, so a failure part way leaves the outputs pending for another
    // read.
    FCommand->SetProp(prOutParamsPending, false);
}

} // namespace tolvane
