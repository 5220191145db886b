/*
 * Runs a statement through an internal SQL command and shows its rows from a provider record set,
 * both working on the same provider command. Settings are kept in the dataset and pushed again
 * whenever a record set is made, so they outlive a change of provider. Prepare, execute, open and
 * refresh borrow the connection with AcquireConnection and give it back with ReleaseConnection;
 * FPreparedUse, FExecuteUse and FFetchUse mark uses that can outlast the call which took them.
 * Callbacks from the provider end such uses, read output parameters and fire events. Execute, open
 * and refresh run inside RunWithFailOver, which repeats them after a restored connection.
 */
#include "data/access/components/UDADataSet.h"

#include "data/access/components/UDAConnection.h"
#include "data/access/components/UDADataSetUpdater.h"
#include "data/access/components/UDAMapRules.h"
#include "data/access/components/UDASQL.h"
#include "data/access/components/UDASQLGenerator.h"
#include "data/access/components/UDASQLMonitor.h"
#include "data/access/components/UDATransaction.h"
#include "data/access/components/UDAUpdateSQL.h"
#include "data/access/components/UDBAccessUtils.h"
#include "data/access/provider/UDlCommand.h"
#include "data/access/provider/UDlProps.h"
#include "data/access/provider/UDlRecordSet.h"
#include "data/access/provider/USQLInfo.h"
#include "data/memory/UDataSetService.h"
#include "data/memory/UDataSupport.h"
#include "data/memory/UDlAssert.h"
#include "data/memory/UMemData.h"
#include "data/memory/USqlClauses.h"
#include "data/memory/UDlParser.h"
#include "platform/UFormatSettings.h"
#include "platform/UScopeGuard.h"
#include "platform/dataset/UFields.h"
#include "platform/dataset/UDatabaseError.h"

#include <utility>

namespace tolvane {

// The options' view of the dataset. The dataset framework's Name, Active and Open are
// members of the dataset already, so the options reach them through this link.
class TCustomDADataSet::TOptionsLink : public IDataSetOptionsOwner
{
public:
    explicit TOptionsLink(TCustomDADataSet &dataSet) : FDataSet(dataSet) {}

    bool Active() const override { return FDataSet.Active(); }
    void CheckInactive() const override { FDataSet.CheckInactive(); }
    void SetRecordSetProp(int prop, const Variant &value) override
    {
        FDataSet.SetRecordSetProp(prop, value);
    }
    void SetCommandProp(int prop, const Variant &value) override
    {
        FDataSet.SetCommandProp(prop, value);
    }
    void FieldDefsChanged(bool updateWhenActive) override
    {
        // Marks the definitions as out of date, so they are made again when next needed. An open
        // dataset gets them at once only if the option asks for it.
        FDataSet.FieldDefs().SetUpdated(false);
        if (updateWhenActive && FDataSet.Active())
            FDataSet.CreateFieldDefs();
    }
    void SetRequiredFromDescriptors(bool value) override { FDataSet.RequiredFields = value; }
    void SetNumberRange(bool value) override { FDataSet.NumberRange = value; }
    void SetTrimFixedChar(bool value) override
    {
        // Without a record set there is nothing to change yet: PushSettings reads the option when
        // one is made.
        if (TData *data = FDataSet.RecordSet())
            data->SetTrimFixedChar(value);
    }
    void SetTrimVarChar(bool value) override
    {
        if (TData *data = FDataSet.RecordSet())
            data->SetTrimVarChar(value);
    }
    void SetEmptyStrToNull(bool value) override
    {
        if (TData *data = FDataSet.RecordSet())
            data->EmptyStrToNull = value;
    }
    void UnPrepare() override { FDataSet.UnPrepare(); }
    // Both change the statement's master/detail condition: it is made again at the next open.
    void QuoteNamesChanged() override { RemakeStatement(); }
    void SetDetailDelay(int value) override { FDataSet.SetDetailDelay(value); }
    void SetLocalMasterDetail(bool) override
    {
        // The local filter is set or dropped first, because RemakeStatement may open the dataset
        // again and that open must already work with it.
        FDataSet.SetMasterDetailFilter();
        RemakeStatement();
    }
    void SetCacheCalcFields(bool value) override { FDataSet.CacheCalcFields = value; }
    // Nullable links change the statement's master/detail condition; a local link has none.
    void RefreshMasterParams() override
    {
        if (!FDataSet.UseLocalMasterDetail())
            RemakeStatement();
    }
    QString IndexFieldNames() const override { return FDataSet.IndexFieldNames(); }
    void SetSmartFetchEnabled(bool) override
    {
        // The prepared statement belongs to the old mode, so it is dropped before the record set
        // learns the new one.
        FDataSet.UnPrepare();
        FDataSet.PushSmartFetchEnabled();
    }
    void EncryptorChanged(TDlEncryptor *encryptor) override
    {
        // Closes and unprepares first, so rows read with the former encryptor do not stay in the
        // dataset beside the new one.
        FDataSet.HandleDisconnect(true);
        if (TDlRecordSet *provider = FDataSet.GetIRecordSet())
            provider->SetEncryptor(encryptor);
    }
    QString Name() const override { return FDataSet.Name; }
    QString SQLText() const override { return FDataSet.SQL().Text(); }
    void SetSQLText(const QString &sql) override { FDataSet.SQL().SetText(sql); }
    void AddWhere(const QString &condition) override { FDataSet.AddWhere(condition); }
    TDAParams &Params() override { return FDataSet.Params(); }
    void Open() override { FDataSet.Open(); }
    void EncryptAll(bool commitAfter) override { FDataSet.EncryptAllRecords(commitAfter); }

private:
    // Close, unprepare, mark the statement to be made again, and open again when it was open.
    void RemakeStatement()
    {
        // Noted before Close, as it is the only record that the dataset was open. SQLModified has
        // to come before the reopening, or the statement would run with its old condition.
        const bool active = FDataSet.Active();
        FDataSet.Close();
        FDataSet.UnPrepare();
        FDataSet.SQLModified();
        if (active)
            FDataSet.Open();
    }

    // A plain reference is enough, because the dataset owns the link and so outlives it.
    TCustomDADataSet &FDataSet;
};

// Passes the standard factories on. A derived class hands its own to the other constructor, since
// a virtual call made during construction would not reach the derived class.
TCustomDADataSet::TCustomDADataSet(QString name)
    : TCustomDADataSet(
          std::move(name), &CreateInternalSQL,
          [](IDataSetOptionsOwner &owner) { return std::make_unique<TDADataSetOptions>(owner); },
          &CreateEncryption)
{
}

// The options, smart fetch, encryption and conditions objects all take *FOptionsLink, so the link
// must be initialised before them. Members are initialised in the order of their declaration,
// which therefore has to keep the link first.
TCustomDADataSet::TCustomDADataSet(QString name, TInternalSQLClass internalSQLClass,
                                   TOptionsClass optionsClass,
                                   TEncryptionClass encryptionClass)
    : TMemDataSet(std::move(name)), FInternalSQL(internalSQLClass()),
      FOptionsLink(std::make_unique<TOptionsLink>(*this)),
      FOptions(optionsClass(*FOptionsLink)),
      FSmartFetch(std::make_unique<TSmartFetchOptions>(*FOptionsLink)),
      FEncryption(encryptionClass(*FOptionsLink)),
      FConditions(std::make_unique<TDAConditions>(*FOptionsLink))
{
    FInternalSQL->ServeDataSet(*this);
    const TStatementTypes supported = GetSupportedStatementTypes();
    for (int type = 0; type < StatementTypeCount; ++type) {
        // A type that is not supported keeps a null list, which FindStatementSQL passes on;
        // callers use that to tell whether the type exists.
        if (!(supported & StatementTypeBit(TStatementType(type))))
            continue;
        FStatementSQL[type] = std::make_unique<TStringList>();
        // Editing any of these statements scans the macros again, as a macro may occur in an
        // update statement alone.
        FStatementSQL[type]->OnChange = [this] { SQLListChanged(); };
    }
}

std::unique_ptr<TCustomDASQL> TCustomDADataSet::CreateInternalSQL()
{
    return std::make_unique<TCustomDASQL>();
}

std::unique_ptr<TDAEncryption> TCustomDADataSet::CreateEncryption(IDataSetOptionsOwner &owner)
{
    return std::make_unique<TDAEncryption>(owner);
}

// Errors of closing are swallowed, since an exception leaving a destructor would end the program.
// The update object and both transactions are let go while the members are still whole, so they
// keep no link to a dataset that is gone.
TCustomDADataSet::~TCustomDADataSet()
{
    try {
        Close();
        UnPrepare();
    } catch (const std::exception &) {
        // Closing while destroyed reports nothing.
    }
    SetUpdateObject(nullptr);
    // The call names its class, which makes it plain that no derived override runs while the
    // object is being destroyed.
    TCustomDADataSet::SetTransaction(nullptr);
    SetUpdateTransaction(nullptr);
    if (!FConnection)
        return;
    FConnection->UnRegisterClient(this);
    // Datasets marked internal are kept out of the monitor here, as they are in Traced.
    if (FInternal)
        return;
    try {
        // Uses the class name stored by SetConnection: in this destructor the object's dynamic
        // type is already the base class, and asking for the name now would give the wrong one.
        TCustomDASQLMonitor::TraceObjectDestroyed(this, FClassName);
    } catch (...) {
        // A monitor's failure must not stop the component from going away.
    }
}

// --- statement and parameters -----------------------------------------------------------------

TStringList &TCustomDADataSet::SQL()
{
    // Statement, parameters and macros live in the internal command. The dataset holds no second
    // copy that would have to be kept in step.
    return FInternalSQL->SQL();
}

const TStringList &TCustomDADataSet::SQL() const
{
    return FInternalSQL->SQL();
}

TDAParams &TCustomDADataSet::Params()
{
    return FInternalSQL->Params();
}

TMacros &TCustomDADataSet::Macros() const
{
    return FInternalSQL->Macros();
}

TDAParam *TCustomDADataSet::FindParam(const QString &name) const
{
    return FInternalSQL->Params().FindParam(name);
}

TDAParam *TCustomDADataSet::ParamByName(const QString &name)
{
    return FInternalSQL->ParamByName(name);
}

bool TCustomDADataSet::ParamCheck() const
{
    return FInternalSQL->ParamCheck();
}

void TCustomDADataSet::SetParamCheck(bool value)
{
    FInternalSQL->SetParamCheck(value);
}

// A new statement makes all that was learned from the old one void: the base text, the table name,
// the provider's key fields, the cursor and the field definitions.
void TCustomDADataSet::StatementChanged()
{
    FBaseSQL.clear();
    FTableName.clear();
    FProviderKeyFields.clear();
    Close();
    UnPrepare();
    FieldDefs().SetUpdated(false);
}

void TCustomDADataSet::HandleDataEvent(TDataEvent event, std::intptr_t info)
{
    // Looks at the last field only, as the one a change of the list has just added. If the record
    // set has no description of it, the record set's fields are set up again before the base class
    // handles the event.
    if (event == deFieldListChange && Prepared() && Fields().Count() > 0) {
        TDlRecordSet *recordSet = GetIRecordSet();
        if (recordSet && !recordSet->FindField(Fields()[Fields().Count() - 1]->FieldName))
            recordSet->ForceInitFields();
    }
    TMemDataSet::HandleDataEvent(event, info);
}

QString TCustomDADataSet::MacroScanText() const
{
    // The texts of the main statement and of every update statement are joined, so a macro used in
    // just one of them is still found.
    QString text = SQL().Text();
    for (const auto &list : FStatementSQL)
        if (list)
            text += list->Text();
    return text;
}

TStatementTypes TCustomDADataSet::GetSupportedStatementTypes() const
{
    return StatementTypeBit(stInsert) | StatementTypeBit(stUpdate) | StatementTypeBit(stDelete)
           | StatementTypeBit(stLock) | StatementTypeBit(stRefresh)
           | StatementTypeBit(stRecCount);
}

TStringList *TCustomDADataSet::FindStatementSQL(TStatementType type) const
{
    return FStatementSQL[type].get();
}

void TCustomDADataSet::SQLListChanged()
{
    Macros().Scan(MacroScanText());
}

QString TCustomDADataSet::GetBaseSQL() const
{
    // Without a kept base the command's own final text serves. A kept base is expanded here,
    // because the macros may have changed since it was stored.
    if (FBaseSQL.isEmpty())
        return FInternalSQL->FinalSQL();
    const QString base = FBaseSQL.trimmed();
    return Macros().Count() > 0 ? Macros().Expand(base) : base;
}

void TCustomDADataSet::SetSQLKeepBase(const QString &text)
{
    // An unchanged text is left alone, since setting it would needlessly start the work of a
    // statement change.
    if (text == SQL().Text().trimmed())
        return;
    // The base is taken before SetText and stored after it, because a statement change empties
    // FBaseSQL. Starting from SELECT * FROM T, two AddWhere calls both keep that first text as the
    // base, the second because FBaseSQL is no longer empty.
    const QString base = FBaseSQL.isEmpty() ? SQL().Text() : FBaseSQL;
    SQL().SetText(text);
    FBaseSQL = base;
}

void TCustomDADataSet::AddWhere(const QString &condition)
{
    BeforeSQLChange();
    SetSQLKeepBase(SQLAddWhere(SQL().Text().trimmed(), condition));
}

TSQLParserClass TCustomDADataSet::GetParserClass() const
{
    return CreateSQLParser;
}

QString TCustomDADataSet::SQLGetFrom(const QString &sql) const
{
    return ExtractSqlFrom(sql, GetParserClass(), false, MacroChar);
}

QString TCustomDADataSet::SQLGetWhere(const QString &sql) const
{
    return ExtractSqlWhere(sql, GetParserClass(), false, MacroChar);
}

QString TCustomDADataSet::SQLGetOrderBy(const QString &sql) const
{
    return ExtractSqlOrderBy(sql, GetParserClass());
}

QString TCustomDADataSet::SQLAddWhere(const QString &sql, const QString &condition) const
{
    return AddSqlWhereCondition(sql, condition, GetParserClass(), MacroChar);
}

QString TCustomDADataSet::SQLDeleteWhere(const QString &sql) const
{
    // An empty condition takes the WHERE clause out; the rest of the statement goes through the
    // same parser as in the other helpers.
    return SetSqlWhere(sql, QString(), GetParserClass());
}

QString TCustomDADataSet::SQLSetOrderBy(const QString &sql, const QString &fields) const
{
    return SetSqlOrderBy(sql, fields, GetParserClass());
}

QString TCustomDADataSet::GetOrderBy() const
{
    BeforeSQLChange();
    return SQLGetOrderBy(SQL().Text().trimmed());
}

// Marks the text to be assembled again and drops the prepared statement, but does not close the
// dataset. Callers that may have it open close it first.
void TCustomDADataSet::SQLModified()
{
    FInternalSQL->FSQLModified = true;
    FInternalSQL->SQLParamsChanged();
    UnPrepare();
}

// With abort the rows go as well; without it, as in disconnected mode, they stay on show. The
// objects held by parameters belong to the connection and are released in both cases.
void TCustomDADataSet::HandleDisconnect(bool abort)
{
    if (abort) {
        Close();
        UnPrepare();
        FieldDefs().SetUpdated(false);
    }
    Params().DisconnectObjects();
    // A described procedure call is kept in disconnected mode, where the connection closes between
    // uses and the same call goes on being used.
    if (!FConnection || !FConnection->Options().DisconnectedMode())
        FInternalSQL->ForgetProcCall();
}

void TCustomDADataSet::WriteParams(bool withValues)
{
    // The statement is assembled first, so the values are written for the parameters it has now
    // and not for those of an older text.
    FInternalSQL->AssembleIfModified();
    FInternalSQL->WriteParams(withValues);
}

// --- connection -------------------------------------------------------------------------------

void TCustomDADataSet::SetActive(bool value)
{
    if (FReading) {
        // Only Active read as True counts (False is never stored): a close on the way, as when
        // the stored macros change the statement, keeps it. A connection that keeps no design
        // connections leaves stored datasets closed.
        if (value)
            FStreamedActive = !FConnection || FConnection->Options().KeepDesignConnected;
        return;
    }
    TMemDataSet::SetActive(value);
}

void TCustomDADataSet::Loaded()
{
    // Reading ends before SetActive is called, or the call would only store the value again. The
    // exchange clears the stored flag, so a second Loaded does not open the dataset once more.
    FReading = false;
    if (std::exchange(FStreamedActive, false))
        SetActive(true);
}

void TCustomDADataSet::DefineProperties(TFiler &filer)
{
    const auto *ancestor = dynamic_cast<const TCustomDADataSet *>(filer.Ancestor());
    FInternalSQL->DefineProperties(filer, ancestor ? ancestor->FInternalSQL.get() : nullptr);
    // The last argument keeps an empty list of conditions out of the stored form.
    filer.DefineProperty(
        QStringLiteral("Conditions"),
        [this](const Variant &value) { FConditions->ReadData(value); },
        [this] { return FConditions->WriteData(); }, FConditions->Count() > 0);
}

void TCustomDADataSet::SetConnection(TCustomDAConnection *connection)
{
    if (connection == FConnection)
        return;
    // Closing and unpreparing can call ReleaseConnection, which works on FConnection, so this has
    // to happen while the old connection is still set.
    HandleDisconnect(true);
    if (FConnection)
        FConnection->UnRegisterClient(this);
    FConnection = connection;
    if (FConnection) {
        // Kept for the destructor, where the real class can no longer be asked for.
        FClassName = ClassNameOf(this);
        FConnection->RegisterClient(this, [this](bool connecting) {
            // In disconnected mode the connection closes between uses; the rows stay.
            if (!connecting)
                HandleDisconnect(!FConnection->Options().DisconnectedMode());
        });
    }
    // The record set is of the old provider's class. The next AcquireConnection makes a fitting
    // one through CheckRecordSet.
    FreeRecordSet();
    // The parameters of a statement set before the connection come from the new provider.
    if (FConnection && SQL().Count() > 0)
        SQLModified();
    DataEvent(dePropertyChange, 0);
}

// An implicit use is counted and must be matched by one ReleaseConnection. An explicit one opens
// the connection and starts the transaction if needed, and is not counted.
void TCustomDADataSet::AcquireConnection(bool implicit)
{
    if (!FConnection)
        DatabaseError(QStringLiteral("Connection is not defined"));
    if (!FConnection->Connected() && !FConnection->Options().AllowImplicitConnect)
        throw Exception(QStringLiteral("Connection is not connected"));
    // Held until the method ends, so the check for a closing connection and the use taken after it
    // are one step. The mutex is recursive: the same thread may lock it again further down.
    std::lock_guard<std::recursive_mutex> guard(FConnection->ClientsLock());
    // A connection that is telling its clients it closes is going away, however it looks now.
    if (FConnection->Disconnecting())
        throw Exception(QStringLiteral("Connection is not connected"));
    if (implicit)
        FConnection->InternalConnect();
    else if (!FConnection->Connected())
        FConnection->Connect();
    try {
        CheckRecordSet();
        // Resolved even where multiple transactions are not supported; the block is then passed
        // over and the provider gets no transaction from here.
        if (TDATransaction *transaction = ResolveTransaction();
            FConnection->IsMultipleTransactionsSupported()) {
            if (!transaction)
                DatabaseError(QStringLiteral("Transaction not assigned"));
            // Only a use that ReleaseConnection ends is counted.
            if (implicit)
                transaction->AcquireForUse();
            else if (!transaction->GetActive())
                transaction->StartTransaction();
            GetIRecordSet()->SetTransaction(transaction->ProviderTransaction());
        }
    } catch (...) {
        // Gives back just what this call took. An explicit connect is left open, since it was
        // asked for in its own right.
        if (implicit)
            FConnection->InternalDisconnect();
        throw;
    }
}

void TCustomDADataSet::ReleaseConnection()
{
    if (!FConnection)
        return;
    // Takes back the steps of AcquireConnection in reverse: first the use of the transaction, then
    // that of the connection. Calling it without a matching implicit acquire would end a use held
    // by someone else.
    if (FConnection->IsMultipleTransactionsSupported())
        if (TDATransaction *transaction = ResolveTransaction())
            transaction->ReleaseAfterUse();
    FConnection->InternalDisconnect();
}

TDATransaction *TCustomDADataSet::ResolveUpdateTransaction() const
{
    // A separate update transaction counts only if the connection can hold several at once;
    // otherwise updates go through the transaction used for reading.
    if (FUpdateTransaction && FConnection && FConnection->IsMultipleTransactionsSupported())
        return FUpdateTransaction;
    return ResolveTransaction();
}

TDATransaction *TCustomDADataSet::ResolveTransaction() const
{
    if (!FConnection)
        return nullptr;
    // The dataset's own transaction has the same condition. In the other cases the connection's
    // transaction is used, whatever was assigned here.
    if (TDATransaction *transaction = GetTransaction();
        transaction && FConnection->IsMultipleTransactionsSupported())
        return transaction;
    return FConnection->UsedTransaction();
}

void TCustomDADataSet::SetTransaction(TDATransaction *transaction)
{
    // The registration is keyed by the dataset itself, and that of the update transaction by the
    // address of its field. One transaction serving both roles thus has two registrations, and
    // dropping one role does not drop the other.
    TFreeNotifier::MoveFreeNotification(FTransaction, transaction, this,
                                        [this, transaction] { DetachTransaction(*transaction); });
    FTransaction = transaction;
}

void TCustomDADataSet::SetUpdateTransaction(TDATransaction *transaction)
{
    TFreeNotifier::MoveFreeNotification(FUpdateTransaction, transaction, &FUpdateTransaction,
                                        [this, transaction] { DetachTransaction(*transaction); });
    FUpdateTransaction = transaction;
}

void TCustomDADataSet::DetachTransaction(const TDATransaction &transaction)
{
    // The same transaction may fill both roles, so both are tested and not just the first that
    // fits.
    if (FTransaction == &transaction)
        SetTransaction(nullptr);
    if (FUpdateTransaction == &transaction)
        SetUpdateTransaction(nullptr);
}

void TCustomDADataSet::CheckRecordSet()
{
    if (!FConnection)
        return;
    // Another provider of the connection reads through a record set, and serves the dataset
    // through a service, of its own classes.
    if (!GetIRecordSet() || FRecordSetClass != FConnection->GetIRecordSetClass())
        CreateRecordSet();
    // Set at every use and not just when the record set is made, so the record set follows when
    // the connection gets a new provider connection.
    GetIRecordSet()->SetConnection(FConnection->GetIConnection());
    if (DataSetService()) {
        CheckDataSetService();
        BindSQLGenerator();
    }
}

TDlRecordSet *TCustomDADataSet::GetIRecordSet() const
{
    // No check is needed at run time here, because SetRecordSet refuses a record set of another
    // class. A null stays null.
    return static_cast<TDlRecordSet *>(RecordSet());
}

TDlCommand *TCustomDADataSet::ProviderCommand() const
{
    return GetIRecordSet() ? GetIRecordSet()->GetCommand() : nullptr;
}

void TCustomDADataSet::CreateRecordSet()
{
    // Remembered so that CheckRecordSet can tell later that the connection has turned to another
    // provider.
    FRecordSetClass = FConnection ? FConnection->GetIRecordSetClass() : nullptr;
    SetRecordSet(FConnection ? FConnection->CreateIRecordSet() : nullptr);
}

void TCustomDADataSet::FreeRecordSet()
{
    SetRecordSet(nullptr);
}

// Every change of the record set goes through here, including its removal. A new one first gets
// the settings, then the callbacks, and last its command is bound to the SQL command.
void TCustomDADataSet::SetRecordSet(std::unique_ptr<TData> recordSet)
{
    if (recordSet && !dynamic_cast<TDlRecordSet *>(recordSet.get()))
        throw EAssertionFailed(QStringLiteral("Assertion failure (DBAccess)"));
    TMemDataSet::SetRecordSet(std::move(recordSet));
    if (TDlRecordSet *provider = GetIRecordSet()) {
        PushSettings();
        provider->OnAfterExecFetch = [this](bool result) { AfterExecFetch(result); };
        provider->OnAfterFetchAll = [this] { AfterFetchAll(); };
        provider->OnBeforeFetch = [this](bool &cancel) { DoBeforeFetch(cancel); };
        provider->OnAfterFetch = [this] { DoAfterFetch(); };
        provider->OnGetDBKeyList = [this](const QString &tableName) {
            // The record set can ask for keys before the service exists, so the service is made
            // first.
            CheckDataSetService();
            return Service()->GetKeyFieldsFromIndex(tableName, QString());
        };
        provider->OnGetKeyValuesSQL = [this] { return FSmartFetch->SQLGetKeyValues.join(u'\n'); };
        // Smart fetch describes the fields from the full statement: the updating table and the
        // fields' tables must come from it, not from the key statement that runs later.
        provider->OnFillExtFieldsInfo = [provider] { provider->InitExtFieldsInfo(); };
        // A fetch by key runs while the dataset is open: it holds the connection meanwhile.
        provider->OnConnectRequest = [this] { AcquireConnection(true); };
        // The partner of the connect request above: each use that a fetch by key takes is given
        // back here.
        provider->OnDisconnectRequest = [this] { ReleaseConnection(); };
        BindSQLGenerator();
    }
    // Also done when there is no record set any more, so that the SQL command lets go of the
    // command of the one just freed.
    BindCommand();
}

// The record set writes its smart-fetch statements with the service's generator.
void TCustomDADataSet::BindSQLGenerator()
{
    TDlRecordSet *provider = GetIRecordSet();
    if (provider && Service())
        provider->SetSQLGenerator(&Service()->SQLGenerator());
}

// The SQL command writes into the record set's command, whose executions end here.
void TCustomDADataSet::BindCommand()
{
    TDlCommand *command = ProviderCommand();
    FInternalSQL->SetCommand(command);
    if (!command)
        return;
    command->SetProp(prAutoCommit, Variant(FAutoCommit));
    command->SetAfterExecute([this](bool result) { DoAfterExecute(result); });
}

// Needs a record set, as RecordSet() is dereferenced below; SetRecordSet calls it only after
// testing for one. A setting that is added with a setter must be pushed here too, or a new record
// set would start without it.
void TCustomDADataSet::PushSettings()
{
    SetRecordSetProp(prUniDirectional, Variant(FUniDirectional));
    SetRecordSetProp(prFetchRows, Variant(FFetchRows));
    SetRecordSetProp(prFetchAll, Variant(FFetchAll));
    SetRecordSetProp(prReadOnly, Variant(FReadOnly));
    SetRecordSetProp(prKeyFields, Variant(FKeyFields));
    SetRecordSetProp(prUpdatingTable, Variant(FUpdatingTable));
    // The provider gets one yes or no taken from the options: whether records are read again after
    // an update. The other bits stay in the dataset.
    SetRecordSetProp(prRefreshOptions, Variant((FRefreshOptions & roAfterUpdate) != 0));
    TDADataSetOptions &options = *FOptions;
    TData &data = *RecordSet();
    data.SetTrimFixedChar(options.TrimFixedChar());
    data.SetTrimVarChar(options.TrimVarChar());
    data.EmptyStrToNull = options.SetEmptyStrToNull();
    SetRecordSetProp(prLongStrings, Variant(options.LongStrings()));
    SetRecordSetProp(prFlatBuffers, Variant(options.FlatBuffers()));
    SetCommandProp(prQuoteNames, Variant(options.QuoteNames()));
    SetRecordSetProp(prCompressBlobMode, Variant(int(options.CompressBlobMode())));
    SetRecordSetProp(prDefaultValues, Variant(options.DefaultValues()));
    SetRecordSetProp(prFieldOrigins, Variant(int(options.FieldOrigins())));
    SetRecordSetProp(prFullRefresh, Variant(options.FullRefresh()));
    SetRecordSetProp(prSetFieldsReadOnly, Variant(options.SetFieldsReadOnly()));
    SetRecordSetProp(prExtendedFieldsInfo, Variant(options.ExtendedFieldsInfo()));
    SetRecordSetProp(prInsertAllSetFields, Variant(options.InsertAllSetFields()));
    SetCommandProp(prEnableBCD, Variant(options.EnableBCD()));
    SetCommandProp(prEnableFMTBCD, Variant(options.EnableFMTBCD()));
    SetCommandProp(prAutoCommit, Variant(FAutoCommit));
    SetCommandProp(prNonBlocking, Variant(FNonBlocking));
    SetRecordSetProp(prEncryptedFields, Variant(FEncryption->Fields()));
    if (TDlRecordSet *provider = GetIRecordSet())
        provider->SetEncryptor(FEncryption->Encryptor());
    PushSmartFetchEnabled();
    SetRecordSetProp(prPrefetchedFields, Variant(FSmartFetch->PrefetchedFields()));
    SetRecordSetProp(prLiveBlock, Variant(FSmartFetch->LiveBlock()));
}

void TCustomDADataSet::PushSmartFetchEnabled()
{
    // Enabled smart fetch starts at the stage of learning the fields, not at fetching rows.
    if (TDlRecordSet *provider = GetIRecordSet())
        provider->SetSmartFetchState(FSmartFetch->Enabled() ? sfMetaInfo : sfNone);
}

void TCustomDADataSet::SetUpdateObject(TCustomDAUpdateSQL *updateObject)
{
    if (updateObject == FUpdateObject)
        return;
    // The new object is checked before anything is detached, so a refusal leaves the present
    // assignment as it was.
    if (updateObject)
        for (TStatementType type : {stUpdate, stInsert, stDelete, stRefresh})
            updateObject->CheckObject(updateObject->StatementObject(type), this);
    if (FUpdateObject && FUpdateObject->GetDataSet() == this)
        FUpdateObject->SetDataSet(nullptr);
    // An update object serves one dataset. The former owner is told through its own setter, which
    // clears both ends of the link before this dataset takes the object.
    if (updateObject && updateObject->GetDataSet() && updateObject->GetDataSet() != this)
        updateObject->GetDataSet()->SetUpdateObject(nullptr);
    FUpdateObject = updateObject;
    if (FUpdateObject)
        FUpdateObject->SetDataSet(this);
}

void TCustomDADataSet::SetAutoCommit(bool value)
{
    FAutoCommit = value;
    SetCommandProp(prAutoCommit, Variant(value));
}

void TCustomDADataSet::SetRefreshOptions(TRefreshOptions value)
{
    FRefreshOptions = value;
    SetRecordSetProp(prRefreshOptions, Variant((value & roAfterUpdate) != 0));
}

void TCustomDADataSet::SetCheckMode(TCheckMode value)
{
    FCheckMode = value;
    if (TDADataSetUpdater *updater = Updater())
        updater->CheckMode = value;
}

void TCustomDADataSet::SetDMLRefresh(bool value)
{
    FDMLRefresh = value;
    if (IDADataSetService *service = Service())
        service->SQLGenerator().DMLRefresh = value;
}

TDADataSetMapRules &TCustomDADataSet::DataTypeMap()
{
    // Made at the first call, so even looking at the map creates one. AssignTo therefore tests the
    // pointer and does not call this method on the source.
    if (!FDataTypeMap)
        FDataTypeMap = std::make_unique<TDADataSetMapRules>(
            [this]() -> const TDAFieldTypeMap & { return GetFieldTypeMapClass(); },
            [this] { Close(); });
    return *FDataTypeMap;
}

const TDAFieldTypeMap &TCustomDADataSet::GetFieldTypeMapClass() const
{
    return FInternalSQL->GetFieldTypeMapClass();
}

void TCustomDADataSet::ApplyDataTypeMap()
{
    // Prepare and OpenCursorOnce call this right before their work, so rules changed since the
    // last open take effect.
    if (TDlRecordSet *provider = GetIRecordSet())
        DataTypeMap().WriteToDlMapRules(provider->DataTypeMap());
}

void TCustomDADataSet::SetRecordSetProp(int prop, const Variant &value)
{
    // Does nothing without a record set. That loses no setting which the dataset also keeps in a
    // field, because PushSettings sends it later.
    if (TDlRecordSet *provider = GetIRecordSet())
        provider->SetProp(prop, value);
}

void TCustomDADataSet::SetCommandProp(int prop, const Variant &value)
{
    if (TDlCommand *command = ProviderCommand())
        command->SetProp(prop, value);
}

// --- settings ---------------------------------------------------------------------------------

void TCustomDADataSet::SetFetchRows(int value)
{
    // The same value returns before CheckInactive, so setting it again is allowed on an open
    // dataset. A real change needs a closed one, and 0 or 65536 is refused.
    if (value == FFetchRows)
        return;
    CheckInactive();
    if (value < 1 || value > 65535)
        DatabaseError(QStringLiteral("FetchRows must be 1..65535"));
    FFetchRows = value;
    SetRecordSetProp(prFetchRows, Variant(value));
}

void TCustomDADataSet::SetUniDirectional(bool value)
{
    if (value == FUniDirectional)
        return;
    CheckInactive();
    FUniDirectional = value;
    SetRecordSetProp(prUniDirectional, Variant(value));
    // One-way reading and fetching everything exclude each other. The two setters call one
    // another, which ends because each calls on only when it is switched on, and it is then
    // switching the other off.
    if (value)
        SetFetchAll(false);
}

void TCustomDADataSet::SetFetchAll(bool value)
{
    if (value == FFetchAll)
        return;
    // If the dataset reads one way, this needs it closed, so on an open one the call fails before
    // FFetchAll has changed.
    if (value)
        SetUniDirectional(false);
    FFetchAll = value;
    SetRecordSetProp(prFetchAll, Variant(value));
    // An open dataset catches up at once: the remaining rows are fetched, and the shown buffers
    // are lined up with them.
    if (value && Active()) {
        GetIRecordSet()->FetchAllRows();
        Resync(0);
    }
}

void TCustomDADataSet::SetNonBlocking(bool value)
{
    FNonBlocking = value;
    SetCommandProp(prNonBlocking, Variant(value));
}

bool TCustomDADataSet::IsExecuting() const
{
    // Work can run in the service's commands or in the dataset's own, and either one counts.
    if (Service() && Service()->GetExecuting())
        return true;
    const TDlCommand *command = ProviderCommand();
    return command && command->GetExecuting();
}

bool TCustomDADataSet::InBackground() const
{
    TDlCommand *command = ProviderCommand();
    Variant value;
    // The setting alone is not enough: the command must exist and report non-blocking mode itself.
    return GetNonBlocking() && command && command->GetProp(prNonBlocking, value)
           && value.AsBoolean();
}

void TCustomDADataSet::DisableControlsInBackground()
{
    ChangeCursor(crSQLBackground);
    // The flag makes repeated calls disable the controls once, so the single EnableControls in
    // EndBackgroundWork balances it.
    if (FBackgroundControls)
        return;
    DisableControls();
    FBackgroundControls = true;
}

void TCustomDADataSet::EndBackgroundWork(bool stopWait)
{
    if (stopWait)
        StopWait();
    // Only what this dataset disabled is enabled again.
    if (FBackgroundControls) {
        // Cleared before the controls are enabled, so that code run by enabling them finds the
        // background work already ended.
        FBackgroundControls = false;
        EnableControls();
    }
}

void TCustomDADataSet::BreakExec()
{
    // A stop can meet work in two places, the commands of the service and the running fetch, so
    // both are told.
    if (IDADataSetService *service = Service())
        service->BreakExec();
    if (TDlRecordSet *recordSet = GetIRecordSet())
        recordSet->BreakFetch();
}

void TCustomDADataSet::SetReadOnly(bool value)
{
    FReadOnly = value;
    SetRecordSetProp(prReadOnly, Variant(value));
}

void TCustomDADataSet::SetKeyFields(const QString &value)
{
    if (value == FKeyFields)
        return;
    FKeyFields = value;
    SetRecordSetProp(prKeyFields, Variant(value));
}

void TCustomDADataSet::SetUpdatingTable(const QString &value)
{
    if (value == FUpdatingTable)
        return;
    FUpdatingTable = value;
    SetRecordSetProp(prUpdatingTable, Variant(value));
    // On an open dataset the service already works with the former table and has to be told; a
    // closed one picks the new name up when it opens.
    if (Active() && Service())
        Service()->UpdatingTableChanged();
}

// Works on the assembled text in a fixed order: first the filter, then the master/detail link.
// With the filter A = 1 and the link ID = :ID both conditions end up in the statement, while the
// SQL property keeps the user's text.
QString TCustomDADataSet::GetFinalSQL() const
{
    QString sql = FInternalSQL->FinalSQL();
    if (!FFilterSQL.isEmpty())
        sql = SQLAddWhere(sql, FFilterSQL);
    const QString link = MasterDetailCondition();
    return link.isEmpty() ? sql : SQLAddWhere(sql, link);
}

void TCustomDADataSet::SetFilterSQL(const QString &value)
{
    const QString trimmed = value.trimmed();
    // The trimmed text is compared, so a value that differs just by spaces at its ends does not
    // close and reopen the dataset.
    if (trimmed == FFilterSQL)
        return;
    const QString old = FFilterSQL;
    const bool active = Active();
    Close();
    UnPrepare();
    FFilterSQL = trimmed;
    SQLModified();
    if (!active)
        return;
    try {
        Open();
    } catch (...) {
        // When the new filter makes the open fail, the old one is put back and the error goes on.
        // The dataset stays closed in that case.
        FFilterSQL = old;
        SQLModified();
        throw;
    }
}

int TCustomDADataSet::GetDataType(const QString &fieldName) const
{
    // A missing record set is treated like an unknown field: both lead to the same error.
    const TFieldDesc *desc = RecordSet() ? RecordSet()->FindField(fieldName) : nullptr;
    if (!desc)
        DatabaseError(QStringLiteral("Field %1 not found").arg(fieldName));
    return desc->GetDataType();
}

void TCustomDADataSet::AssignTo(TCustomDADataSet &dest) const
{
    dest.SetConnection(FConnection);
    dest.SetTransaction(FTransaction);
    dest.SetParamCheck(ParamCheck());
    // The text is set before macros and parameters are copied, because setting it builds those
    // lists anew. ParamCheck goes before the text, as it governs that building.
    dest.SQL().SetText(SQL().Text());
    dest.SetFilterSQL(FFilterSQL);
    dest.Macros().Assign(FInternalSQL->Macros());
    dest.Params().Assign(FInternalSQL->Params());
    dest.SetFetchRows(FFetchRows);
    dest.SetUniDirectional(FUniDirectional);
    dest.SetAutoCommit(FAutoCommit);
    dest.Debug = Debug;
    dest.SetUpdatingTable(FUpdatingTable);
    dest.SetKeyFields(FKeyFields);
    dest.SetUpdateTransaction(FUpdateTransaction);
    for (int type = 0; type < StatementTypeCount; ++type)
        if (const TStringList *list = FindStatementSQL(TStatementType(type)))
            dest.FindStatementSQL(TStatementType(type))->SetText(list->Text());
    dest.SetRefreshOptions(FRefreshOptions);
    dest.LockMode = LockMode;
    dest.SetDMLRefresh(FDMLRefresh);
    dest.FOptions->Assign(*FOptions);
    dest.FSmartFetch->Assign(*FSmartFetch);
    dest.FEncryption->Assign(*FEncryption);
    dest.FConditions->Assign(*FConditions);
    // A map not made yet holds no rules: the copy has none either.
    if (FDataTypeMap)
        FDataTypeMap->AssignTo(dest.DataTypeMap());
    else if (dest.FDataTypeMap)
        dest.FDataTypeMap->Clear();
    dest.FInternalSQL->FStoredProcName = FInternalSQL->FStoredProcName;
    dest.FInternalSQL->FStoredProcIsQuery = FInternalSQL->FStoredProcIsQuery;
}

// --- default values ---------------------------------------------------------------------------

bool TCustomDADataSet::ParseDefaultExpression(const QString &expression, bool numericField,
                                              QString &value)
{
    // Accepts one constant, with any number of brackets around it. For ((0)) it counts two
    // brackets, takes 0, wants two closing ones and then the end. For (1+2) the token after 1 is
    // no closing bracket, so the answer is false and the expression is left to be computed.
    TSQLParser parser(expression);
    QString token;
    int code = parser.GetNext(token);
    int brackets = 0;
    for (; code == lxLeftBracket; code = parser.GetNext(token))
        ++brackets;
    const bool number = code == lcNumber;
    const bool constant =
        number || code == lcString
        || (code == lcIdent
            && (token.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                || token.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0));
    if (!constant)
        return false;
    QString closing;
    for (int i = 0; i < brackets; ++i)
        if (parser.GetNext(closing) != lxRightBracket)
            return false;
    // Text after the constant makes it an expression, so it is refused even though it starts with
    // a constant.
    if (parser.GetNext(closing) != lcEnd)
        return false;
    value = token;
    const QChar separator = FormatSettings().DecimalSeparator;
    // The value is later read in the local number format: with a comma as the separator, 1.5
    // becomes 1,5. A text constant for a numeric field needs this too, whereas a text for a text
    // field keeps its point.
    if ((number || numericField) && separator != QLatin1Char('.')) {
        const qsizetype point = value.indexOf(QLatin1Char('.'));
        if (point >= 0)
            value[point] = separator;
    }
    return true;
}

static bool IsNumericField(const TField &field)
{
    // Decides two things for a default value: whether its decimal point is changed to the local
    // one, and whether the constant is set through SetAsString.
    switch (field.DataType()) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD:
    case ftAutoInc: case ftLargeint: case ftFMTBcd: case ftLongWord: case ftShortint:
    case ftByte: case ftExtended: case ftSingle:
        return true;
    default:
        return false;
    }
}

void TCustomDADataSet::SetDefaultExpressionValues()
{
    // Marks the time in which defaults are being set. The guard clears the mark on an error as
    // well, so it cannot stay on.
    FSettingDefaults = true;
    TScopeExit done([&] { FSettingDefaults = false; });
    CheckDataSetService();
    TDADataSetUpdater &updater = *Updater();
    std::vector<TField *> waiting;
    QStringList expressions;
    for (const auto &field : Fields()) {
        const QString &expression = field->DefaultExpression;
        if (expression.isEmpty())
            continue;
        const bool numeric = IsNumericField(*field);
        QString constant;
        Variant computed;
        // Tries the cheapest way first: a constant is set directly, then the updater may compute
        // the value, and just what remains goes to the server.
        if (ParseDefaultExpression(expression, numeric, constant)) {
            if (numeric)
                field->SetAsString(constant);
            else
                field->SetValue(Variant(constant));
        } else if (updater.EvaluateDefaultExpression(*field, expression, computed)) {
            field->SetValue(computed);
        } else {
            // The two lists grow together, so place i in one belongs to place i in the other.
            // RunDefaultValuesQuery relies on this.
            waiting.push_back(field.get());
            expressions << expression;
        }
    }
    // One query fetches all remaining expressions as its columns, so the server is asked once for
    // the record and not once for each field.
    if (!waiting.empty())
        RunDefaultValuesQuery(
            Service()->SQLGenerator().GenerateSelectValues(expressions.join(QStringLiteral(", "))),
            waiting);
}

void TCustomDADataSet::RunDefaultValuesQuery(const QString &sql,
                                             const std::vector<TField *> &fields)
{
    // The callback holds the field list by reference, so it has to run before this call returns.
    Updater()->RunCustomQuery(
        QStringLiteral("Select default values"), sql, nullptr, [&fields](TCustomDADataSet &command) {
            // Without a row the fields keep what they have; a missing default is no error here.
            if (!command.Active() || command.Eof())
                return;
            // Column i goes to field i, and the smaller count ends the loop if the query answers a
            // different number of columns.
            const int count = std::min(int(fields.size()), command.Fields().Count());
            for (int i = 0; i < count; ++i)
                fields[size_t(i)]->SetValue(command.Fields()[i]->Value());
        });
}

// --- prepare and execute ----------------------------------------------------------------------

void TCustomDADataSet::Prepare()
{
    // Refused before the test for a prepared statement, so the call fails in this mode whatever
    // the state.
    if (FSmartFetch->Enabled())
        DatabaseError(QStringLiteral("%1 cannot be called in the SmartFetch mode")
                          .arg(QStringLiteral("Prepare")));
    if (Prepared() || Active())
        return;
    // On success this use is not given back here: FPreparedUse records it, and UnPrepare ends it.
    // A failure returns it in the handler, before the flag is set.
    AcquireConnection(true);
    const bool trace = Traced();
    std::int32_t messageId = 0;
    try {
        // The master's values are put into the parameters before the trace shows them and before
        // WriteParams sends them.
        SetServerMasterParams();
        if (trace)
            TCustomDASQLMonitor::TracePrepare(this, GetFinalSQL(), &Params(), messageId, true);
        CheckDataSetService();
        WriteParams(Service()->NeedParamValuesOnPrepare());
        ApplyDataTypeMap();
        TMemDataSet::Prepare();
        Variant described;
        // Where the server has described the parameters, its description is copied back to the
        // dataset's own list.
        if (ProviderCommand()->GetProp(prIsParamsDescribed, described) && described.AsBoolean())
            FInternalSQL->UpdateParamsFromCommand();
    } catch (...) {
        ReleaseConnection();
        throw;
    }
    FPreparedUse = true;
    if (trace)
        TCustomDASQLMonitor::TracePrepare(this, GetFinalSQL(), &Params(), messageId, false);
}

bool TCustomDADataSet::Traced() const
{
    // Nothing is reported from inside a running execution, which has its own trace events around
    // it, nor for internal datasets or while the monitor is locked.
    return !FRunningExecute && !FInternal && !FLockMonitor
           && (TCustomDASQLMonitor::IsMonitorActive() || Debug);
}

void TCustomDADataSet::UnPrepare()
{
    // Settled before the work, because afterwards the dataset is no longer prepared and the
    // closing event would be lost.
    const bool trace = Prepared() && Connection() && Connection()->Connected() && Traced();
    std::int32_t messageId = 0;
    if (trace)
        TCustomDASQLMonitor::TraceUnprepare(this, GetFinalSQL(), &Params(), messageId, true);
    {
        // The use taken by Prepare is returned even when unpreparing fails. The flag is cleared
        // before the release, as closing the connection can lead back into this method.
        TScopeExit release([this] {
            if (FPreparedUse) {
                FPreparedUse = false;
                ReleaseConnection();
            }
        });
        TMemDataSet::UnPrepare();
    }
    if (trace)
        TCustomDASQLMonitor::TraceUnprepare(this, GetFinalSQL(), &Params(), messageId, false);
}

bool TCustomDADataSet::IsQuery() const
{
    return GetIRecordSet() && GetIRecordSet()->IsQuery();
}

bool TCustomDADataSet::IsFetched() const
{
    const TDlCommand *command = ProviderCommand();
    if (!command)
        return false;
    const std::uint8_t state = command->GetCursorState();
    // A cursor state at or past csFetched settles it. Below that, an open dataset with nothing
    // running counts as fetched when its cursor is inactive; a closed or executing one does not.
    if (state >= csFetched)
        return true;
    if (IsExecuting() || !Active())
        return false;
    return state == csInactive;
}

void TCustomDADataSet::ExecuteIters(int iters, int offset)
{
    if (FSmartFetch->Enabled())
        DatabaseError(QStringLiteral("%1 cannot be called in the SmartFetch mode")
                          .arg(QStringLiteral("Execute")));
    // A second call during an execution returns quietly, without an error and without queuing
    // anything.
    if (IsExecuting())
        return;
    // Only a connection lost in the execution itself is handled here. A failover raised for
    // another cause, such as the open of the rows inside, goes on to the caller.
    RunWithFailOver(clExecute, true, true, [&] { ExecuteOnce(iters, offset); });
}

void TCustomDADataSet::ExecuteOnce(int iters, int offset)
{
    AcquireConnection(true);
    // From the execution on the command's end-of-execution report lets the connection go; a
    // command that refuses the execution before it starts sends none, and one that goes on in
    // the background sends it later.
    FExecuteUse = true;
    TScopeExit release([this] {
        // A background execution is still running at this point, so its use stays until
        // DoAfterExecute. ReleaseExecuteUse works once for each use, which lets this guard and the
        // callbacks both call it.
        if (!IsExecuting())
            ReleaseExecuteUse();
    });
    if (Active())
        Close();
    const bool background = InBackground();
    if (!background)
        StartWait();
    try {
        if (FOptions->AutoPrepare())
            Prepare();
        FInternalSQL->AssembleIfModified();
        // A statement already known to return rows is executed by opening it, and Open does its
        // own events and tracing. For others this is known only after the run, so the question is
        // asked again below.
        if (IsQuery()) {
            Open();
            return;
        }
        // The event comes before the parameters are written, so a value that its handler changes
        // still takes part in this execution.
        DoBeforeExecute();
        SetServerMasterParams();
        if (background)
            ChangeCursor(crSQLBackground);
        FInternalSQL->SetBatch(iters, offset);
        WriteParams(true);
        const bool trace = Traced();
        std::int32_t messageId = 0;
        if (trace)
            TCustomDASQLMonitor::TraceExecute(this, GetFinalSQL(), &Params(), messageId, true);
        {
            // Set just around the provider call. Traced and DoAfterExecute read it, the latter to
            // tell an execution from an open, and the guard resets it on errors too.
            FRunningExecute = true;
            TScopeExit done([this] { FRunningExecute = false; });
            InternalExecute(iters, offset);
        }
        if (trace)
            TCustomDASQLMonitor::TraceExecute(this, GetFinalSQL(), &Params(), messageId, false);
        if (IsQuery())
            Open();
    } catch (...) {
        if (background)
            StopWait();
        throw;
    }
}

void TCustomDADataSet::InternalExecute(int iters, int offset)
{
    GetIRecordSet()->ExecCommand(iters, offset);
}

void TCustomDADataSet::DoBeforeExecute()
{
    if (BeforeExecute)
        BeforeExecute(*this);
}

void TCustomDADataSet::DoAfterExecute(bool result)
{
    TDlCommand &command = *ProviderCommand();
    const bool query = IsQuery();
    if (result) {
        FInternalSQL->ReadOutParams();
        Variant value;
        // When the provider cannot tell, the rows affected become -1, which differs from a true 0.
        // The count of processed parameter rows falls back to 0.
        FRowsAffected = command.GetProp(prRowsProcessed, value) ? value.AsInteger() : -1;
        FParamsProcessed = command.GetProp(prBatchRowsProcessed, value) ? value.AsInteger() : 0;
        // Only a successful statement without rows can change the last inserted id. If the
        // provider has none to offer, the id of an earlier statement stays.
        if (TDlConnection *connection = FConnection ? FConnection->GetIConnection() : nullptr;
            !query && connection && connection->GetProp(prLastInsertId, value) && !value.IsNull()
            && !value.IsEmpty())
            FLastInsertId = value.AsInt64();
    }
    if (InBackground())
        EndBackgroundWork(true);
    if (!query)
        AccountStatement();
    // After a success with rows the use is kept, since the open that follows still needs the
    // connection.
    if (!result || !query)
        ReleaseExecuteUse();
    // An opened statement reports its end, failed or not, once fetched, through
    // AfterExecFetch; so does an executed one that returned rows, as it is opened next.
    if (!GetIRecordSet()->OnAfterExecFetch || (FRunningExecute && (!result || !query)))
        if (AfterExecute)
            AfterExecute(*this, result);
}

void TCustomDADataSet::AfterExecFetch(bool result)
{
    if (result)
        FInternalSQL->ReadOutParams();
    // Rows that arrived in the background are shown by lining the buffers up again; a failed fetch
    // closes the dataset. A dataset that is already closed is left alone.
    if (InBackground()) {
        if (!result)
            Close();
        else if (State() != dsInactive)
            Resync(0);
        // With FetchAll the wait goes on until every row is there.
        EndBackgroundWork(!(result && GetFetchAll()));
    }
    // A failed fetch has no later step that would return the execution's use, so it is returned
    // here.
    if (!result) {
        ReleaseExecuteUse();
        if (!IsQuery() && FConnection && FConnection->IsMultipleTransactionsSupported())
            AccountStatement();
    }
    if (AfterExecute)
        AfterExecute(*this, result);
}

void TCustomDADataSet::AfterFetchAll()
{
    if (!InBackground())
        return;
    StopWait();
    // With a sort order the late rows may belong before those on show, so the buffers have to be
    // lined up again.
    if (!IndexFieldNames().trimmed().isEmpty() && State() != dsInactive)
        Resync(0);
}

void TCustomDADataSet::AccountStatement()
{
    if (!FConnection)
        return;
    // Both switches must be on for a commit. ApplyUpdates of the connection counts on this when it
    // turns the dataset's own off. The transaction hears of the statement in either case.
    const bool commit = FConnection->AutoCommit() && FAutoCommit;
    // In disconnected mode the connection closes between uses only outside a transaction.
    if (FConnection->Options().DisconnectedMode() && FConnection->Connected())
        FConnection->DetectInTransaction(false);
    if (FConnection->IsMultipleTransactionsSupported())
        if (TDATransaction *transaction = ResolveTransaction())
            transaction->AccountStatement(commit);
}

void TCustomDADataSet::ReleaseExecuteUse()
{
    if (!FExecuteUse)
        return;
    // Cleared before the release, so a call that comes back through the closing connection does
    // not release a second time.
    FExecuteUse = false;
    ReleaseConnection();
}

void TCustomDADataSet::DoBeforeFetch(bool &cancel)
{
    if (BeforeFetch)
        BeforeFetch(*this, cancel);
    // The handler's answer is remembered, because the buffers can be put right only after the
    // scroll that asked for the fetch.
    FFetchCancel = cancel;
}

void TCustomDADataSet::DoAfterScroll()
{
    if (FFetchCancel) {
        // Reset first, so a cancelled fetch leads to one correction and scrolling caused by the
        // Resync does not start another.
        FFetchCancel = false;
        Resync(0);
    }
    TMemDataSet::DoAfterScroll();
}

void TCustomDADataSet::DoAfterFetch()
{
    // With FetchAll the event comes once, after the last row; otherwise it comes after each
    // fetched block.
    if (AfterFetch && (!FFetchAll || GetIRecordSet()->IsAllFetched()))
        AfterFetch(*this);
    // Ends the use that OpenCursorOnce left open for an unfinished fetch. If the dataset is closed
    // earlier, CloseCursor ends it.
    if (FFetchUse && GetIRecordSet()->IsAllFetched()) {
        FFetchUse = false;
        ReleaseConnection();
    }
}

// --- open, close, refresh ---------------------------------------------------------------------

void TCustomDADataSet::RunWithFailOver(TConnLostCause cause, bool allowFailOver,
                                       bool sameCauseOnly, const std::function<void()> &operation)
{
    // Without a connection there is nothing to restore, so the operation runs once and its own
    // error reaches the caller.
    if (!FConnection) {
        operation();
        return;
    }
    TCustomDAConnection &connection = *FConnection;
    connection.PushOperation(cause, allowFailOver);
    TScopeExit pop([&connection] { connection.PopOperation(); });
    // The loop ends on success or on an error that is not a handled failover. The operation starts
    // again from its beginning each time, so it must leave no use or state of a broken pass
    // behind.
    for (;;) {
        try {
            operation();
            return;
        } catch (const EFailOver &failOver) {
            // A failover that belongs to an operation further inside is passed on if the caller
            // handles only its own cause.
            if (sameCauseOnly && failOver.LostCause() != cause)
                throw;
            connection.RestoreAfterFailOver();
        }
    }
}

void TCustomDADataSet::OpenCursor(bool infoQuery)
{
    // Key fields learned from the previous open may not fit the rows of this one.
    FProviderKeyFields.clear();
    RunWithFailOver(clOpen, FConnection && FConnection->IsFailOverAllowed(), false,
                    [&] { OpenCursorOnce(infoQuery); });
}

void TCustomDADataSet::OpenCursorOnce(bool infoQuery)
{
    AcquireConnection(true);
    // Says who gives the connection back: the guard while it is true, or the end of the fetch once
    // it is false.
    bool held = true;
    TScopeExit release([&] {
        if (held)
            ReleaseConnection();
    });
    // Asking an open dataset for its field definitions runs nothing again.
    if (Active())
        return;
    BeforeOpenCursor(infoQuery);
    SetServerMasterParams();
    // The server's count is taken before the rows arrive, so CountRecords can answer while just a
    // part of them has been fetched.
    QueryRecordCount();
    const bool background = InBackground();
    if (!background)
        StartWait();
    else if (!infoQuery)
        DisableControlsInBackground();
    try {
        // Every open of a prepared statement is an execution of it (AutoPrepare reopens
        // prepared), and so is one of a statement not known to return rows.
        if (!IsQuery() || Prepared())
            DoBeforeExecute();
        // Smart fetch has statements of its own written by the service's generator, so the service
        // and the binding must exist before the cursor opens.
        if (FSmartFetch->Enabled()) {
            CheckDataSetService();
            BindSQLGenerator();
        }
        ApplyDataTypeMap();
        TMemDataSet::OpenCursor(infoQuery);
    } catch (...) {
        if (background)
            EndBackgroundWork(true);
        throw;
    }
    // An opened statement has rows affected only where the command says it counts them.
    Variant value;
    TDlCommand &command = *ProviderCommand();
    FRowsAffected = command.GetProp(prCommandValue32, value) && value.AsBoolean()
                            && command.GetProp(prRowsProcessed, value)
                        ? value.AsInteger()
                        : -1;
    FParamsProcessed = 0;
    AfterOpenCursor(infoQuery);
    // An unfinished fetch keeps the connection until the last row or the close.
    if (!infoQuery && !GetIRecordSet()->IsAllFetched()) {
        // Hands the use over to the fetch. This is skipped for an information query and when all
        // rows are there already, and the guard then releases the connection on return.
        FFetchUse = true;
        held = false;
    }
}

void TCustomDADataSet::InternalOpen()
{
    if (FOptions->AutoPrepare())
        Prepare();
    const bool trace = Traced();
    std::int32_t messageId = 0;
    if (trace)
        TCustomDASQLMonitor::TraceExecute(this, GetFinalSQL(), &Params(), messageId, true);
    {
        // A second, nested use on top of that of OpenCursorOnce. The counts are separate, so
        // ending this one does not close the connection for the open in progress.
        AcquireConnection(true);
        TScopeExit release([&] { ReleaseConnection(); });
        WriteParams(true);
        TMemDataSet::InternalOpen();
        CheckDataSetService();
        // The service sets up the fields only now, as it needs the record set opened and its
        // fields known.
        Service()->InitFieldsAfterOpen();
    }
    if (trace)
        TCustomDASQLMonitor::TraceExecute(this, GetFinalSQL(), &Params(), messageId, false);
    // The record set may reuse the memory of records it fetched: the buffers then hold
    // references to what they show.
    BufferReferences = FUniDirectional || (FSmartFetch->Enabled() && FSmartFetch->LiveBlock());
}

void TCustomDADataSet::CloseCursor()
{
    TMemDataSet::CloseCursor();
    // The update commands were prepared for the rows of this open and are let go with them.
    if (TDADataSetUpdater *updater = Updater())
        updater->UnprepareUpdateCommands();
    // A prepared statement still describes the same fields, so its definitions stay valid; without
    // one they must be read anew.
    if (!Prepared())
        FieldDefs().SetUpdated(false);
    if (FFetchUse) {
        FFetchUse = false;
        ReleaseConnection();
    }
}

void TCustomDADataSet::InternalClose()
{
    // The guard runs after the base class has closed, also when that fails, so no table
    // information of the old rows remains for the next open.
    TScopeExit clear([&] {
        if (TDlRecordSet *provider = GetIRecordSet())
            provider->TablesInfo().Clear();
        if (IDADataSetService *service = Service())
            service->AfterDataSetClose();
    });
    TMemDataSet::InternalClose();
}

void TCustomDADataSet::InternalRefresh()
{
    std::vector<TFieldDesc *> keyFields;
    Variant key;
    // The key is read before the refresh, because afterwards the current record's buffer shows
    // other data.
    GetCurrentKey(keyFields, key);
    RunWithFailOver(clRefresh, true, false, [this] { RefreshOnce(); });
    // The record shown before stays current where the server still has it.
    if (keyFields.empty() || !LocateByKey(keyFields, key))
        First();
}

void TCustomDADataSet::RefreshOnce()
{
    AcquireConnection(true);
    TScopeExit release([&] { ReleaseConnection(); });
    SetServerMasterParams();
    QueryRecordCount();
    std::int32_t messageId = 0;
    TraceRefresh(messageId, true);
    // The event comes before WriteParams here as well, so a changed value takes part in the
    // refresh.
    DoBeforeExecute();
    WriteParams(true);
    TMemDataSet::InternalRefresh();
    TraceRefresh(messageId, false);
    FRowsAffected = -1;
}

void TCustomDADataSet::TraceRefresh(std::int32_t &messageId, bool beforeEvent)
{
    if (Traced())
        TCustomDASQLMonitor::TraceExecute(this, GetFinalSQL(), &Params(), messageId, beforeEvent,
                                          QStringLiteral("Refresh"));
}

bool TCustomDADataSet::LocateByKey(const std::vector<TFieldDesc *> &fields, const Variant &values)
{
    // The event before scrolling comes even if no record is found; the one after it comes only
    // when the position has moved.
    DoBeforeScroll();
    CheckActive();
    const bool found = LocateRecord(fields, values, false, 0);
    if (found) {
        Resync(rmExact | rmCenter);
        DoAfterScroll();
    }
    return found;
}

void TCustomDADataSet::GetCurrentKey(std::vector<TFieldDesc *> &keyFields, Variant &values)
{
    keyFields.clear();
    values = Variant();
    TDlRecordSet *recordSet = GetIRecordSet();
    // Leaves the key list empty when there is no current record. The callers read an empty list as
    // "nothing to return to".
    if (!Active() || !recordSet || IsEmpty())
        return;
    keyFields = recordSet->GetKeyFields();
    std::vector<Variant> current;
    for (TFieldDesc *key : keyFields)
        current.push_back(recordSet->GetFieldAsVariant(key, ActiveBuffer()));
    // One key field gives a plain value and several give an array: an ID of 7 is passed as 7, the
    // pair 7 and "A" as an array of both. LocateByKey takes either form.
    values = current.size() == 1 ? current.front() : Variant::ArrayOf(current);
}

void TCustomDADataSet::ChangeFiltered(bool value)
{
    std::vector<TFieldDesc *> keyFields;
    Variant key;
    GetCurrentKey(keyFields, key);
    TMemDataSet::ChangeFiltered(value);
    // Nothing is looked up without a key, or when the position lies beyond the rows that the new
    // filter leaves.
    if (keyFields.empty() || RecNo() > RecordCount())
        return;
    LocateByKey(keyFields, key);
}

void TCustomDADataSet::ChangeIndexFieldNames(const QString &value)
{
    // An empty order passes in every mode; only a real one is refused together with LiveBlock.
    if (!value.trimmed().isEmpty() && FSmartFetch->Enabled() && FSmartFetch->LiveBlock())
        DatabaseError(
            QStringLiteral("IndexFieldNames must be empty when LiveBlock is True in SmartFetch mode"),
            Name);
    TMemDataSet::ChangeIndexFieldNames(value);
}

void TCustomDADataSet::RefreshRecordSet()
{
    // Kept from before the refresh to see whether the record layout has changed.
    const int recordSize = RecordSet()->RecordSize();
    try {
        TMemDataSet::RefreshRecordSet();
    } catch (const EFailOver &) {
        // A failover leaves the dataset open, because RunWithFailOver repeats the refresh on it.
        // Other errors close it, as its rows can no longer be relied on.
        throw;
    } catch (...) {
        Close();
        throw;
    }
    // Buffers made for the old record size do not fit the new records, so the dataset is opened
    // afresh.
    if (RecordSet()->RecordSize() != recordSize) {
        Close();
        Open();
    } else if (RecordSet()->UseGenericReopen()) {
        DataSetService()->SetFieldsUpdateable();
    }
}

// --- record count -----------------------------------------------------------------------------

void TCustomDADataSet::QueryRecordCount()
{
    // Both values are reset first, so a count left from an earlier open cannot show up when no
    // query is made.
    FServerRecordCount = 0;
    FRecordCountFailed = false;
    // Rows fetched all at once are counted as they arrive; a background fetch of all of them
    // still needs the server's count meanwhile.
    if ((FFetchAll && !GetNonBlocking()) || !FOptions->QueryRecCount)
        return;
    CheckDataSetService();
    try {
        FServerRecordCount = Service()->GetRecCount();
    } catch (...) {
        // The error goes on to the caller; the flag keeps the failure known after the exception
        // has passed.
        FRecordCountFailed = true;
        throw;
    }
}

int TCustomDADataSet::CountRecords() const
{
    const auto *data = dynamic_cast<const TMemData *>(RecordSet());
    if (!data || !Active() || IsFetched() || !FOptions->QueryRecCount || FServerRecordCount == 0)
        return TMemDataSet::CountRecords();
    // Starts from the server's count and adds the difference made locally. With 100 on the server,
    // 25 rows fetched and 26 now held after an insert, the answer is 100 + 26 - 25 = 101.
    return FServerRecordCount + data->GetRecordCount() - data->RowsFetched;
}

// --- learning the fields of a statement --------------------------------------------------------

void TCustomDADataSet::QuickOpen(TQuickOpenState &state, bool force)
{
    // Saved before anything changes, in the order of the structure's members. If the dataset is
    // open and force is off, nothing else happens and the open rows serve as they are.
    state = {Active(), Debug, GetFetchAll(), FFetchRows};
    if (state.Active && !force)
        return;
    Debug = false;
    SetFetchAll(false);
    // Has to come before SetFetchRows, which refuses an open dataset. One row for each fetch is
    // enough, since only the fields are wanted.
    Close();
    try {
        SetFetchRows(1);
        Execute();
    } catch (const std::exception &) {
        // The fields stay unknown; the caller goes on without them.
        RestoreQuickOpen(state, true);
    }
}

void TCustomDADataSet::RestoreQuickOpen(const TQuickOpenState &state, bool restore)
{
    Debug = state.Debug;
    SetFetchAll(state.FetchAll);
    // Without restore the dataset stays as QuickOpen left it, with the small fetch size, so the
    // caller can still read the fields.
    if (!restore)
        return;
    // The fetch size can change only while closed, hence the Close. SetActive then brings back the
    // state from before.
    if (FFetchRows != state.FetchRows) {
        Close();
        SetFetchRows(state.FetchRows);
    }
    SetActive(state.Active);
}

} // namespace tolvane
