/*
 * Runs the statements that write a dataset's records, lock them and read them again. PerformSQL is
 * the hub: CheckUpdateSQL picks the command and its text, SetUpdateParams fills the parameters,
 * and the statement is then executed and checked, or collected into a batch that FlushBatch runs.
 * FCommand, FParamsInfo and the batch fields carry state from one step to the next, so the steps
 * must keep their order. Locks are tracked in FLockTransaction and FLockState, which tell the
 * later unlock or commit whether the transaction was started here or belongs to the caller.
 */
#include "data/access/components/UDADataSetUpdater.h"

#include "data/access/components/UDAConnection.h"
#include "data/access/components/UDADataSetService.h"
#include "data/access/components/UDASQL.h"
#include "data/access/components/UDASQLMonitor.h"
#include "data/access/components/UDATransaction.h"
#include "data/access/components/UDAUpdateSQL.h"
#include "data/access/provider/UDlRecordSet.h"
#include "data/memory/UBlob.h"
#include "data/memory/UDlAssert.h"
#include "data/memory/UMemData.h"
#include "platform/UScopeGuard.h"
#include "platform/dataset/UDataSource.h"
#include "platform/dataset/UDatabaseError.h"
#include "platform/dataset/UFields.h"

#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <utility>

namespace tolvane {

namespace {

// For these types a parameter without a field takes the value of the dataset's own parameter
// before that of a record column, see AssignUnfieldedParam.
constexpr TStatementTypes RefreshTypes =
    StatementTypeBit(stRefresh) | StatementTypeBit(stRefreshQuick)
    | StatementTypeBit(stRefreshCheckDeleted);

bool Has(TStatementTypes types, TStatementType type)
{
    return (types & StatementTypeBit(type)) != 0;
}

// The one statement a set of types runs: its single type, else a custom one. A lock that
// comes with a refresh carries the refresh.
TStatementType KindOf(TStatementTypes types)
{
    // Lock with Refresh loses the Refresh bit, and the loop then finds stLock. Insert with Update
    // equals no single bit and ends as stCustom, as does an empty set.
    if (Has(types, stLock))
        types &= TStatementTypes(~StatementTypeBit(stRefresh));
    for (int type = 0; type < StatementTypeCount; ++type)
        if (types == StatementTypeBit(TStatementType(type)))
            return TStatementType(type);
    return stCustom;
}

// Clears the values of a statement's parameters. A BLOB that a parameter shares with a record
// keeps its content: the parameter takes an empty BLOB of its own instead.
void ClearParamValues(TDAParams &params)
{
    for (int i = 0; i < params.Count(); ++i) {
        TDAParam &param = *params.Items(i);
        // Only a parameter with a single value gets a BLOB of its own; one that holds an array of
        // values is just cleared.
        if (param.IsBlobDataType() && param.GetValueCount() == 1) {
            TSharedObject *own = param.CreateObject();
            param.SetParamObject(own);
            // Drops the creator's reference, which leaves the parameter as the holder of the empty
            // BLOB.
            ReleaseShared(own);
        }
        param.Clear();
    }
}

// Whether a text begins with the word, in any case.
bool BeginsWithWord(const QString &text, QLatin1String word)
{
    // The character after the word must not continue it: "FOR UPDATE" and a lone "for" match FOR,
    // while "FORMAT" does not.
    return text.startsWith(word, Qt::CaseInsensitive)
           && (text.size() == word.size() || !text.at(word.size()).isLetterOrNumber());
}

} // namespace

// --- the command of a statement ---------------------------------------------------------------

TDAParams &TDADataSetUpdater::TUpdateCommand::Params() const
{
    // A command wraps either a dataset or a plain SQL object, and the dataset wins when it is set.
    // The methods below rely on one of the two pointers being there.
    return DataSet ? DataSet->Params() : SQL->Params();
}

QString TDADataSetUpdater::TUpdateCommand::Text() const
{
    return DataSet ? DataSet->SQL().Text() : SQL->SQL().Text();
}

void TDADataSetUpdater::TUpdateCommand::Execute() const
{
    if (DataSet)
        DataSet->Execute();
    else
        SQL->Execute();
}

bool TDADataSetUpdater::TUpdateCommand::ReturnedRows() const
{
    // A plain SQL object has no result set, so it reports none whatever its statement was. Its
    // returned values can arrive through parameters only.
    return DataSet && DataSet->Active();
}

int TDADataSetUpdater::TUpdateCommand::RowsAffected() const
{
    return DataSet ? DataSet->GetRowsAffected() : SQL->RowsAffected();
}

std::int64_t TDADataSetUpdater::TUpdateCommand::LastInsertId() const
{
    return DataSet ? DataSet->LastInsertId() : SQL->LastInsertId();
}

void TDADataSetUpdater::TUpdateCommand::Close() const
{
    if (DataSet)
        DataSet->Close();
}

TDADataSetUpdater::TDADataSetUpdater(TDADataSetService *service)
    : TDataSetUpdater(service), FService(*service), FDataSet(service->DataSet())
{
}

TDADataSetUpdater::~TDADataSetUpdater() = default;

template <typename Cleanup>
void TDADataSetUpdater::Quietly(Cleanup cleanup)
{
    // Meant for cleanup inside scope guards and catch blocks, where a second exception would hide
    // the first or end the program. Only exceptions derived from std::exception are swallowed.
    try {
        cleanup();
    } catch (const std::exception &) {
        // The error being handled is the one to report.
    }
}

bool TDADataSetUpdater::NeedReturnParams() const
{
    return FDataSet.Options().ReturnParams || FDataSet.DMLRefresh();
}

bool TDADataSetUpdater::CanRefreshAfterInsert() const
{
    // With DMLRefresh the insert itself brings the values back, so a separate refresh is worth its
    // round trip only when a full refresh is asked for.
    return !FDataSet.DMLRefresh() || FDataSet.Options().FullRefresh();
}

bool TDADataSetUpdater::EditHoldsConnection() const
{
    return (FDataSet.State() == dsEdit && NeedConnectionForEdit())
           || (FDataSet.State() == dsInsert && NeedConnectionForInsert());
}

bool TDADataSetUpdater::CanLockWithRefresh() const
{
    // GetUserSQL puts a user's FOR clause behind the user's refresh text. The result therefore
    // begins with FOR only when there is no such text; with one it begins with that statement, and
    // the lock counts as the user's own.
    const QString lock = GetUserSQL(stLock).trimmed();
    // One statement can do both jobs only if the lock is generated or a mere FOR clause. A refresh
    // before edit with its own text or with full refresh has to run separately.
    return SupportsRefreshLock()
           && (lock.isEmpty() || BeginsWithWord(lock, QLatin1String("FOR")))
           && !((FDataSet.RefreshOptions() & roBeforeEdit)
                && (!GetUserSQL(stRefresh).isEmpty() || FDataSet.Options().FullRefresh()));
}

// --- statements -------------------------------------------------------------------------------

QString TDADataSetUpdater::GetUserSQL(TStatementType kind) const
{
    const TStringList *list = FDataSet.FindStatementSQL(kind);
    if (!list)
        return {};
    QString text = list->Text().trimmed();
    // A refresh text "WHERE ID = :ID" is only a condition: the five letters are cut off and "ID =
    // :ID" is added to the dataset's final SQL.
    if (kind == stRefresh && BeginsWithWord(text, QLatin1String("WHERE")))
        return FDataSet.SQLAddWhere(FDataSet.GetFinalSQL(), text.mid(5).trimmed());
    // A lock text that is only a FOR clause is appended, on a new line, to the refresh statement
    // it locks.
    if (kind == stLock && BeginsWithWord(text, QLatin1String("FOR"))) {
        QString refresh = GetUserSQL(stRefresh);
        return refresh + QStringLiteral("\r\n") + text;
    }
    // The trimmed copy served the tests above; a complete statement is returned exactly as the
    // user wrote it.
    return list->Text();
}

TDATransaction *TDADataSetUpdater::UpdateTransaction(TStatementType kind) const
{
    // While a lock is held, each statement must run in the transaction that holds it; in another
    // one it could wait for that very lock.
    if (FLockTransaction)
        return FLockTransaction;
    TDATransaction *update = FDataSet.UpdateTransaction();
    // Reads go to the dataset's own transaction unless the update transaction is already active.
    // Then they run inside it and see what it has written but not yet committed.
    if ((kind == stRefresh || kind == stCustom) && !(update && update->GetActive()))
        return FDataSet.ResolveTransaction();
    return FDataSet.ResolveUpdateTransaction();
}

void TDADataSetUpdater::CheckUpdateQuery(TStatementType kind)
{
    // One command is kept for each kind of statement and reused, so that a prepared statement can
    // serve the next record. Its settings are copied again at each use because the dataset's may
    // have changed since.
    std::unique_ptr<TCustomDADataSet> &slot = FUpdateQuery[kind];
    if (!slot) {
        slot = FDataSet.CreateUpdateDataSet();
        // Its statements are traced as the dataset's, under the dataset's name.
        slot->FInternal = true;
    }
    TCustomDADataSet &command = *slot;
    command.SetConnection(FDataSet.Connection());
    command.CheckRecordSet();
    // Closes what the last run left open before the command is given another transaction and other
    // options.
    command.Close();
    command.SetTransaction(UpdateTransaction(kind));
    command.SetReadOnly(true);
    command.Encryption().Assign(FDataSet.Encryption());
    TDADataSetOptions &own = command.Options();
    const TDADataSetOptions &options = FDataSet.Options();
    own.SetNumberRange(false);
    own.SetFlatBuffers(true);
    own.SetInsertAllSetFields(options.InsertAllSetFields());
    own.SetCompressBlobMode(options.CompressBlobMode());
    own.SetTrimFixedChar(options.TrimFixedChar());
    own.SetTrimVarChar(options.TrimVarChar());
    own.SetSetEmptyStrToNull(options.SetEmptyStrToNull());
    own.SetFullRefresh(options.FullRefresh());
    own.SetEnableBCD(options.EnableBCD());
    own.SetEnableFMTBCD(options.EnableFMTBCD());
    // Only the refresh kinds take over LongStrings, since the values they read end up in the
    // dataset's records.
    if (kind == stRefresh || kind == stRefreshQuick || kind == stRefreshCheckDeleted)
        own.SetLongStrings(options.LongStrings());
    // A batch carries the markers of every statement in it: its values come from the batch.
    if (kind == stBatchUpdate) {
        command.SetParamCheck(false);
        command.Params().Clear();
    }
    // FCommand is the current command for the steps that follow and is overwritten by the next
    // statement. Code that runs other statements in between has to keep its own copy.
    FCommand = {&command, nullptr};
    // The provider's hook comes last, so what it sets wins over the options copied above.
    SetUpdateQueryOptions(kind);
}

TCustomDADataSet &TDADataSetUpdater::CustomCommand()
{
    // Moves FCommand to the custom command, so this must not be called between the steps of
    // another statement that still reads FCommand.
    CheckUpdateQuery(stCustom);
    return *FCommand.DataSet;
}

void TDADataSetUpdater::RunCustomQuery(const QString &label, const QString &sqlText,
                                       const TDAParams *values,
                                       const std::function<void(TCustomDADataSet &)> &read)
{
    TCustomDADataSet &command = CustomCommand();
    command.SQL().SetText(sqlText);
    // The values come after the text, because the parameters they are matched to come from the
    // text.
    if (values)
        command.Params().AssignValues(*values);
    FDataSet.AcquireConnection(true);
    TScopeExit release([&] {
        // The result is closed while the connection is still held, and quietly, since this also
        // runs when the statement or the callback has failed.
        Quietly([&command] { command.Close(); });
        FDataSet.ReleaseConnection();
    });
    // The command itself is internal: the statement is traced as the dataset's, by its label.
    const bool trace = FDataSet.Traced();
    // The first trace call fills the number and the second passes it back, which ties the end of
    // the statement to its start.
    std::int32_t messageId = 0;
    if (trace)
        TCustomDASQLMonitor::TraceExecute(&FDataSet, sqlText, &command.Params(), messageId, true,
                                          label);
    command.Execute();
    if (trace)
        TCustomDASQLMonitor::TraceExecute(&FDataSet, sqlText, &command.Params(), messageId,
                                          false, label);
    // The callback has to copy what it needs: the guard closes the command as soon as this
    // returns.
    read(command);
}

Variant TDADataSetUpdater::GetSQLValue(const QString &label, const QString &sqlText)
{
    // Stays Null when the statement returns no rows or no result set; otherwise the first column
    // of the first row is taken and the rest is ignored.
    Variant value = Variant::Null();
    RunCustomQuery(label, sqlText, nullptr, [&value](TCustomDADataSet &command) {
        if (command.Active() && !command.Eof())
            value = command.Fields()[0]->Value();
    });
    return value;
}

bool TDADataSetUpdater::TakeUserObject(TStatementType kind)
{
    const TCustomDAUpdateSQL *updateObject = FDataSet.UpdateObject();
    TObject *object = updateObject ? updateObject->StatementObject(kind) : nullptr;
    if (!object)
        return false;
    // The object must be one of the two classes, since the checks below read through whichever
    // cast succeeded.
    FCommand = {dynamic_cast<TCustomDADataSet *>(object), dynamic_cast<TCustomDASQL *>(object)};
    // Some datasets run without an SQL text, so they leave before the test for an empty one.
    if (FCommand.DataSet && FCommand.DataSet->NoSQLRequired())
        return true;
    if (FCommand.Text().trimmed().isEmpty())
        DatabaseError(QStringLiteral("SQL property of InsertObject, ModifyObject, DeleteObject "
                                     "or RefreshObject cannot be empty"),
                      FDataSet.Name);
    return true;
}

void TDADataSetUpdater::CheckUpdateSQL(const QString &sqlText, TStatementTypes types,
                                       bool generate)
{
    // The state of the previous statement is dropped before a user's object can return early.
    // Parameter records left behind would be paired by position with the parameters of the wrong
    // statement.
    FParamsInfo.clear();
    FRefreshByFieldIndex = false;
    FInBatch = false;
    const TStatementType kind = KindOf(types);
    // A user's object runs as it is.
    if (TakeUserObject(kind))
        return;
    CheckUpdateQuery(kind);
    TCustomDADataSet &command = *FCommand.DataSet;
    const bool writes = Has(types, stInsert) || Has(types, stUpdate) || Has(types, stDelete)
                        || Has(types, stBatchUpdate);
    // Auto-commit is given to writing statements only. A lock or refresh that committed by itself
    // would end the transaction and release the lock with it.
    command.SetAutoCommit(writes && FDataSet.AutoCommit());

    const bool batch = IsBatchUpdate();
    // The sources are tried in order, each only when the one before is empty: the text passed in,
    // the collected batch, the update object, the dataset's own statement with its macros
    // expanded, and last the generator.
    QString text = sqlText;
    if (text.isEmpty() && kind == stBatchUpdate)
        text = GetBatchSQL(FBatchSQL);
    if (text.isEmpty() && FDataSet.UpdateObject())
        text = FDataSet.UpdateObject()->SQL(kind);
    if (text.isEmpty()) {
        text = GetUserSQL(kind);
        if (FDataSet.Macros().Count() > 0)
            text = FDataSet.Macros().Expand(text);
    }
    bool generated = false;
    bool positional = false;
    if (text.trimmed().isEmpty() && generate) {
        TDASQLGenerator &generator = FService.SQLGenerator();
        const bool modifiedOnly = !FDataSet.Options().UpdateAllFields;
        // A statement made from the dataset's own text may hold its parameters: then every
        // marker is named, and all of them are bound by name.
        positional = kind != stRefreshQuick && kind != stRefreshCheckDeleted
                     && !(kind == stRefresh
                          && (FDataSet.Params().Count() > 0 || FDataSet.Options().FullRefresh()));
        generator.PositionalMarkers = positional;
        // The generator is shared by all statements of the dataset, so it goes back to positional
        // markers even when generating fails.
        TScopeExit restore([&generator] { generator.PositionalMarkers = true; });
        // In a batch the generator gets the number of statements collected so far, to make the
        // marker names unique; -1 stands for a statement of its own.
        text = generator.GenerateSQL(FParamsInfo, kind, batch ? FBatchCount : -1, modifiedOnly);
        // Named markers are resolved by name. Records kept here would make SetUpdateParams bind
        // them by position instead.
        if (!positional)
            FParamsInfo.clear();
        FRefreshByFieldIndex = generator.RefreshByFieldIndex();
        generated = true;
        // A generated select names its columns by alias: the encrypted ones are the
        // generator's. A full refresh reads the dataset's own columns.
        if (!(kind == stRefresh && FDataSet.Options().FullRefresh()))
            command.Encryption().SetFields(generator.RefreshedEncryptedFields());
    }
    // A generated statement marks its parameters by position and names them after the
    // fields it records; a user's statement names them itself. A batch's markers are set.
    if (kind != stBatchUpdate)
        command.SetParamCheck(!positional);
    // ParamCheck has to be settled before this line, because setting the text is what creates
    // parameters from the markers.
    command.FInternalSQL->SetSQL(text);
    // One parameter is made for each recorded field, in the same order, so that index i in
    // SetUpdateParams means the same marker in both lists.
    if (positional) {
        TDAParams &params = command.Params();
        params.Clear();
        for (const TDAParamInfo &info : FParamsInfo)
            params.CreateParam(ftUnknown, info.ParamName, ptInput);
    }
    // Locks and refreshes are left out of the collection, and the batch statement itself must not
    // be added to the batch it runs.
    FInBatch = batch && kind != stBatchUpdate && kind != stLock && kind != stRefresh;
    if (FInBatch)
        AddToBatch(text, generated);
    // A statement the next record runs again stays prepared; the statements of a batch and
    // of disconnected mode are sent once.
    command.Options().SetAutoPrepare(FDataSet.Options().PrepareUpdateSQL && !batch
                                     && !FDataSet.Connection()->Options().DisconnectedMode());
}

void TDADataSetUpdater::AddToBatch(const QString &text, bool generated)
{
    // The generator names the markers of a batch's statements itself; a user's statement
    // gets the names of its place in the batch, so that equal names of two statements differ.
    FBatchParamPrefix = generated ? QString() : QStringLiteral("P_%1_").arg(FBatchCount);
    QString statement = text.trimmed();
    if (!generated) {
        // Parsing for the batch must not change what the command knows of its own markers.
        TDlCommand &command = *FCommand.DataSet->ProviderCommand();
        // A copy, since ParseSQL writes its findings into the command; the saved markers are put
        // back right after.
        const TDAParamsInfo markers = command.ParamsInfo();
        statement = command.ParseSQL(statement, nullptr, u':' + FBatchParamPrefix);
        command.ParamsInfo() = markers;
    }
    if (!FBatchSQL.isEmpty())
        FBatchSQL += QStringLiteral("\r\n");
    // Each statement ends with the separator, the last one too. The count goes up only afterwards,
    // so the number in the prefix starts at zero.
    FBatchSQL += statement + GetBatchSeparator();
    ++FBatchCount;
}

bool TDADataSetUpdater::IsBatchUpdate()
{
    const TData *data = FDataSet.RecordSet();
    // Batching applies only while the cache is being applied. A batch size of 1 means no batching,
    // and an update object rules it out because its statements run as they are.
    return SupportsBatch() && data && data->InCacheProcessing()
           && FDataSet.Options().UpdateBatchSize > 1 && !FDataSet.UpdateObject();
}

bool TDADataSetUpdater::CanFlushBatch()
{
    // Reports only a full batch. With a size of 10 and 25 collected statements it is true at 10
    // and at 20; the last 5 go out only when FlushBatch is called directly.
    return IsBatchUpdate() && FBatchCount > 0
           && FBatchCount >= FDataSet.Options().UpdateBatchSize;
}

void TDADataSetUpdater::FlushBatch()
{
    if (FBatchCount == 0)
        return;
    // Clears the batch also when it fails, so its statements are not sent a second time.
    TScopeExit clear([this] { ClearBatch(); });
    // The empty text makes CheckUpdateSQL take the collected FBatchSQL, and the type makes
    // PerformSQL bind FBatchParams.
    PerformSQL({}, StatementTypeBit(stBatchUpdate));
}

void TDADataSetUpdater::ClearBatch()
{
    FBatchSQL.clear();
    // The list itself is kept and refilled by the next batch.
    if (FBatchParams)
        FBatchParams->Clear();
    FBatchCount = 0;
}

TField *TDADataSetUpdater::FindParamField(const QString &name, bool &old, bool &master) const
{
    old = false;
    master = false;
    // The whole name is tried first, so a field really called OLD_PRICE wins over the old value of
    // PRICE.
    if (TField *field = FDataSet.FindField(name))
        return field;
    QString rest = name;
    if (name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive)) {
        old = true;
        rest = name.mid(4);
    } else if (name.startsWith(QLatin1String("MAS_"), Qt::CaseInsensitive)) {
        TDataSource *source = FDataSet.MasterSource();
        TDataSet *masterSet = source ? source->DataSet() : nullptr;
        // With an active master the search ends there, even when it finds nothing. Without one the
        // full name goes on to the lookups below.
        if (masterSet && masterSet->Active()) {
            master = true;
            return masterSet->FindField(name.mid(4));
        }
    }
    bool number = false;
    // A number is a field position counted from 1: "OLD_3" means the old value of the third field.
    // A number out of range is tried as a name.
    const int fieldNo = rest.toInt(&number);
    if (number && fieldNo >= 1 && fieldNo <= FDataSet.Fields().Count())
        return FDataSet.Fields()[fieldNo - 1];
    return FDataSet.FindField(rest);
}

void TDADataSetUpdater::AddBatchParams()
{
    if (!FBatchParams)
        FBatchParams = std::make_unique<TDAParams>();
    const TDAParams &own = FCommand.Params();
    // The batch binds its values by position: a user's statement that uses a name at several
    // markers gets the value once for each, under the name of the statement's place.
    std::vector<const TDAParam *> markers;
    if (FBatchParamPrefix.isEmpty()) {
        for (int i = 0; i < own.Count(); ++i)
            markers.push_back(own.Items(i));
    } else {
        // The provider's list has an entry for each marker, so "ID, NAME, ID" yields three values
        // although the command has only two parameters.
        const TParamDescs &descs = FCommand.DataSet->ProviderCommand()->Params();
        for (int i = 0; i < descs.Count(); ++i) {
            const TDAParam *param = own.FindParam(descs.Items(i)->GetName());
            if (!param)
                throw EAssertionFailed(QStringLiteral("Assertion failure (DBAccess)"));
            markers.push_back(param);
        }
    }
    for (const TDAParam *source : markers) {
        TDAParam *param = FBatchParams->CreateParam(ftUnknown, QString(), ptUnknown);
        param->Assign(*source);
        // The name is set after Assign, which may bring the source's name along.
        param->Name = FBatchParamPrefix + source->Name;
    }
}

namespace {

// "P_3_Old_ID" names the old ID of the fourth statement of a batch; a generated refresh names
// its markers "P_1_" and the field when the dataset has a parameter of the field's name.
QString WithoutBatchPrefix(const QString &name)
{
    // Digits are required between the underscores, so a name such as "P_ID" is left whole. The
    // expression is static to be compiled only once.
    static const QRegularExpression prefix(QStringLiteral("^P_\\d+_"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = prefix.match(name);
    return match.hasMatch() ? name.mid(match.capturedLength()) : name;
}

} // namespace

QString TDADataSetUpdater::ParamFieldName(const QString &name) const
{
    const TData *data = FDataSet.RecordSet();
    // The full name is checked first, so a column whose real name looks like a batch prefix is not
    // cut.
    if (FDataSet.FindField(name) || (data && data->FindField(name)))
        return name;
    return WithoutBatchPrefix(name);
}

void TDADataSetUpdater::SetUpdateParams(TStatementTypes types)
{
    // A record being inserted has no old values, so a marker that asks for one gets the current
    // value instead.
    const bool inserting = FDataSet.State() == dsInsert;
    const TSQLInfo &info = FDataSet.ProviderCommand()->GetSQLInfo();
    // A detail bound to its master by parameters refreshes with the values it was opened with.
    const bool detailByParams = FDataSet.MasterSource() && FDataSet.MasterFields().isEmpty()
                                && FDataSet.DetailFields().isEmpty()
                                && FDataSet.Params().Count() > 0 && Has(types, stRefresh);
    TDAParams &params = FCommand.Params();
    for (int i = 0; i < params.Count(); ++i) {
        TDAParam &param = *params.Items(i);
        // Parameters covered by FParamsInfo are bound by position to the recorded descriptor. Any
        // beyond it, or all when the list is empty, are resolved by name.
        if (size_t(i) < FParamsInfo.size()) {
            const TDAParamInfo &item = FParamsInfo[size_t(i)];
            FDataSet.AssignFieldDescValue(param, *static_cast<TFieldDesc *>(item.Field),
                                          item.Old && !inserting);
        } else {
            const QString name = ParamFieldName(info.UnQuote(param.Name));
            TDAParam *own = FDataSet.FindParam(name);
            bool old = false;
            bool master = false;
            // The dataset's own parameter goes before a field of the same name here, because that
            // parameter and not the field selects the detail's rows.
            if (detailByParams && own) {
                param.Assign(*own);
            } else if (TField *field = FindParamField(name, old, master)) {
                if (IsReturnParam(param)
                    && (param.ParamType == ptOutput || param.ParamType == ptResult)) {
                    // Only its type goes: the statement gives the value.
                    param.SetDataType(field->DataType());
                    param.Clear();
                } else if (master)
                    param.AssignFieldValue(*field, field->Value());
                else
                    FDataSet.AssignFieldValue(param, *field, old && !inserting);
            } else {
                AssignUnfieldedParam(param, name, own, types, inserting);
            }
        }
        // Whatever no step above gave a direction is sent as input.
        if (param.ParamType == ptUnknown)
            param.ParamType = ptInput;
    }
    // The quick refreshes run the dataset's own statement: its master's parameters take the
    // master's values, not those of the detail's fields of the same names.
    const bool ownStatement = Has(types, stRefreshQuick) || Has(types, stRefreshCheckDeleted);
    // Runs after the loop so that it overwrites what the loop bound from the detail's fields.
    if (ownStatement && FDataSet.IsMasterActive() && !FDataSet.UseLocalMasterDetail())
        FDataSet.SetMasterParams(params);
}

TFieldDesc *TDADataSetUpdater::FindParamFieldDesc(const QString &name, bool &old) const
{
    old = false;
    TData *data = FDataSet.RecordSet();
    if (!data)
        return nullptr;
    // Same rules as FindParamField, but over the record set's descriptors, so a column that no
    // field shows can still supply a value. Here a number out of range gives null at once.
    if (TFieldDesc *desc = data->FindField(name))
        return desc;
    QString rest = name;
    if (name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive)) {
        old = true;
        rest = name.mid(4);
    }
    bool number = false;
    const int fieldNo = rest.toInt(&number);
    if (number)
        return fieldNo >= 1 && fieldNo <= data->Fields().Count() ? data->Fields()[fieldNo - 1]
                                                                : nullptr;
    return data->FindField(rest);
}

void TDADataSetUpdater::AssignUnfieldedParam(TDAParam &param, const QString &name,
                                             const TDAParam *own, TStatementTypes types,
                                             bool inserting)
{
    bool old = false;
    TFieldDesc *desc = FindParamFieldDesc(name, old);
    const quint16 type = desc ? desc->GetDataType() : 0;
    // Object, array and table values are bound from the current record, whatever the OLD_ prefix
    // says.
    if (type == dtObject || type == dtArray || type == dtTable)
        FDataSet.AssignFieldDescValue(param, *desc, false);
    else if (own && ((types & RefreshTypes) || own->ParamType == ptResult))
        param.Assign(*own);
    else if (desc)
        FDataSet.AssignFieldDescValue(param, *desc, old && !inserting);
    else if (!FDataSet.HasBeforeUpdateExecute() && param.ParamType != ptOutput
             && param.ParamType != ptResult)
        DatabaseError(QStringLiteral("Not found field corresponding parameter %1").arg(param.Name),
                      FDataSet.Name);
}

namespace {

// The statement types of a set by name, such as "Lock,Refresh".
QString StatementTypesLabel(TStatementTypes types)
{
    // Indexed by the value of TStatementType, so a new type needs its name at the same position.
    static const char *const Names[StatementTypeCount] = {
        "Query", "Insert", "Update", "Delete", "Lock", "Refresh", "Custom", "RefreshQuick",
        "RefreshCheckDeleted", "BatchUpdate", "RecCount"};
    QStringList names;
    for (int type = 0; type < StatementTypeCount; ++type)
        if (types & StatementTypeBit(TStatementType(type)))
            names << QString::fromLatin1(Names[type]);
    return names.join(u',');
}

} // namespace

void TDADataSetUpdater::UpdateExecute(TStatementTypes types)
{
    const bool trace = FDataSet.Traced();
    // The label is put together only when someone is tracing, since this runs for each statement.
    const QString label = trace ? StatementTypesLabel(types) : QString();
    std::int32_t messageId = 0;
    if (trace)
        TCustomDASQLMonitor::TraceExecute(&FDataSet, FCommand.Text(), &FCommand.Params(),
                                          messageId, true, label);
    FCommand.Execute();
    if (trace)
        TCustomDASQLMonitor::TraceExecute(&FDataSet, FCommand.Text(), &FCommand.Params(),
                                          messageId, false, label);
}

// --- running a statement ----------------------------------------------------------------------

bool TDADataSetUpdater::PerformSQL(const QString &sqlText, TStatementTypes types)
{
    FDataSet.AcquireConnection(true);
    // Declared before the other guards, so it runs last: the command is closed and its parameters
    // cleared while the connection is still held.
    TScopeExit release([this] { FDataSet.ReleaseConnection(); });
    // A failed apply leaves its records pending: the next one collects their statements
    // again, so none collected so far may stay behind.
    TScopeFail discard([this] {
        if (IsBatchUpdate())
            ClearBatch();
    });
    CheckUpdateSQL(sqlText, types, true);
    // A copy, because event handlers and nested statements can move FCommand; the cleanup has to
    // reach the command that was run here.
    const TUpdateCommand command = FCommand;
    // False means there is nothing to run, which is not an error at this level; PerformAppend, for
    // one, turns it into an error under StrictUpdate.
    if (command.Text().trimmed().isEmpty())
        return false;
    TScopeExit clean([&command] {
        Quietly([&command] { command.Close(); });
        // The command is kept for reuse, so its parameters must not go on holding the record's
        // values.
        ClearParamValues(command.Params());
    });
    const bool batchRun = Has(types, stBatchUpdate);
    // A batch takes the values collected with its statements. Its own record buffers would give
    // only those of the last record.
    if (batchRun && FBatchParams)
        command.Params().Assign(*FBatchParams);
    else
        SetUpdateParams(types);
    if (FInBatch)
        AddBatchParams();
    // In a batch the statements of the records are only collected; the batch runs them.
    const bool execute = batchRun || !IsBatchUpdate();
    if (execute) {
        if (FDataSet.HasBeforeUpdateExecute()) {
            FDataSet.DoBeforeUpdateExecute(types, command.Params());
            TDAParams &params = command.Params();
            for (int i = 0; i < params.Count(); ++i) {
                // The handler may have been expected to supply values. A parameter still without a
                // type is refused here by name, before the server sees it.
                const TDAParam &param = *params.Items(i);
                if (param.GetDataType() == ftUnknown && param.ParamType != ptResult)
                    DatabaseError(
                        QStringLiteral("Unknown data type of parameter %1").arg(param.Name),
                        FDataSet.Name);
            }
        }
        // Inside this branch a batch update means the batch itself, whose count covers many
        // records and cannot be checked against one.
        if (IsBatchUpdate())
            UpdateExecute(types);
        else
            ExecuteAndCheckRowsAffected(types);
        // A lock changes nothing: the transaction has no more to commit for it.
        if (Has(types, stLock) && FLockTransaction && !command.ReturnedRows()
            && FDataSet.Connection()->IsMultipleTransactionsSupported())
            FLockTransaction->UnaccountStatement();
    }
    // The changed marks are reset on the new buffer once the statement is run or collected, since
    // InsertAllSetFields relies on them.
    if (auto *recordSet = FDataSet.GetIRecordSet();
        recordSet && FDataSet.Options().InsertAllSetFields())
        for (const auto &desc : recordSet->Fields())
            recordSet->SetChanged(desc.get(), FDataSet.GetNewRecBuf(), false);
    // A statement that was only collected has not run yet, so its handler is not called; the
    // method returns true all the same.
    if (execute)
        FDataSet.DoAfterUpdateExecute(types, command.Params());
    return true;
}

void TDADataSetUpdater::ExecuteAndCheckRowsAffected(TStatementTypes types)
{
    const TStatementType kind = KindOf(types);
    // Stays null unless StrictUpdate has to check an update or delete, because only those may need
    // undoing when they hit too many records.
    TDATransaction *transaction =
        FDataSet.Options().StrictUpdate && (kind == stUpdate || kind == stDelete)
            ? UpdateTransaction(kind)
            : nullptr;
    const bool own = transaction && !transaction->GetActive();
    // No undo is possible or wanted: either nothing is checked, or the caller's transaction is
    // active and has no savepoints. The count is then still checked, but a wrong statement stays
    // for the caller to roll back.
    if (!own && !(transaction && SupportsSavepoints())) {
        UpdateExecute(types);
        CheckRowsAffected(types, nullptr);
        return;
    }
    // Inside the caller's transaction only this statement is undone.
    const QString savepoint = (QStringLiteral("COUNT_") + FDataSet.Name).left(30);
    if (own)
        transaction->StartTransaction();
    else
        transaction->Savepoint(savepoint);
    bool undone = false;
    const std::function<void()> undo = [&] {
        // Set before the rollback is tried, so that the guard below does not repeat an undo that
        // CheckRowsAffected has already begun.
        undone = true;
        if (own)
            transaction->Rollback();
        else
            transaction->RollbackToSavepoint(savepoint);
    };
    TScopeFail rollback([&] {
        if (!undone)
            Quietly(undo);
    });
    UpdateExecute(types);
    CheckRowsAffected(types, undo);
    // Reached only when the count was accepted. A transaction started here is committed; in the
    // caller's one only the savepoint goes.
    if (own)
        transaction->Commit();
    else
        transaction->ReleaseSavepoint(savepoint);
}

void TDADataSetUpdater::CheckRowsAffected(TStatementTypes types, const std::function<void()> &undo)
{
    const TStatementType kind = KindOf(types);
    // The two quick refreshes read many rows or none, so they branch off before the strict check
    // that expects exactly one.
    if (kind == stRefreshCheckDeleted) {
        RefreshCheckDeleted();
        return;
    }
    if (kind == stRefreshQuick) {
        RefreshQuickMerge();
        return;
    }
    const bool strict = FDataSet.Options().StrictUpdate;
    if (FCommand.ReturnedRows()) {
        // The rows returned are what is counted: with StrictUpdate both 0 and 2 rows are refused,
        // without it the first row is used.
        const int count = FCommand.DataSet->RecordCount();
        FDataSet.FRowsAffected = count;
        if (strict && count != 1)
            DatabaseError(QStringLiteral("Refresh failed. Found %1 records").arg(count),
                          FDataSet.Name);
        const bool checkedLock = kind == stLock && CheckMode != cmNone
                                 && !(FDataSet.RefreshOptions() & roBeforeEdit);
        // A lock that carries the refresh before an edit reads the record's values too.
        if (Has(types, stRefresh) || checkedLock)
            RefreshFromUpdateCommand(types);
        return;
    }
    const int count = FCommand.RowsAffected();
    FDataSet.FRowsAffected = count;
    // Both 0 and 2 are refused, while a negative count passes as it meets neither test.
    if (strict && (count == 0 || count > 1)) {
        if (kind == stLock)
            DatabaseError(QStringLiteral("Record was changed by another user"), FDataSet.Name);
        // More than one record: the statement is undone where it can be, then refused.
        if (count > 1 && undo)
            undo();
        DatabaseError(QStringLiteral("Update failed. Found %1 records").arg(count),
                      FDataSet.Name);
    }
    if (!NeedReturnParams() && !Has(types, stRefresh))
        return;
    // The values come back either as rows of the command or in its parameters, depending on the
    // provider.
    if (UsesReturnedResultSet())
        RefreshFromUpdateCommand(types);
    else
        CopyReturnedParams();
}

namespace {

// A returned value goes into the field as its new value, through the field, whose checks and
// events see it, even a read-only one's; a value the field holds already is not written again.
void AssignReturnedValue(TDAParam &param, TField &field)
{
    const bool readOnly = std::exchange(field.ReadOnly, false);
    TScopeExit restore([&] { field.ReadOnly = readOnly; });
    if (param.GetIsNull()) {
        field.SetNewValue(Variant::Null());
        return;
    }
    const Variant value = param.GetValue();
    // Null is written above without this comparison; any other value is written only when it
    // differs from the field's new value.
    if (!(field.NewValue() == value))
        field.SetNewValue(value);
}

} // namespace

void TDADataSetUpdater::CopyReturnedParams()
{
    TDAParams &params = FCommand.Params();
    for (int i = 0; i < params.Count(); ++i) {
        TDAParam &param = *params.Items(i);
        // Plain inputs carry nothing back. A parameter of unknown direction is read only if the
        // provider recognizes it as a returned one.
        if ((param.ParamType == ptInput || param.ParamType == ptUnknown) && !IsReturnParam(param))
            continue;
        bool old = false;
        bool master = false;
        TField *field = FindParamField(param.Name, old, master);
        // Old values and the master's fields are not this record's to change, and the dataset may
        // refuse a field as well.
        if (!field || old || master || !FDataSet.AcceptsReturnedValue(*field))
            continue;
        // A BLOB is tried first, as its content can be handed over directly; false means it has to
        // go the ordinary way.
        if (!ShareReturnedBlob(param, *field))
            AssignReturnedValue(param, *field);
    }
}

bool TDADataSetUpdater::ShareReturnedBlob(TDAParam &param, const TField &field)
{
    TBlob *returned = FCommand.DataSet ? param.GetAsBlobRef() : nullptr;
    TFieldDesc *desc = returned ? FDataSet.GetFieldDesc(&field) : nullptr;
    if (!desc || !desc->IsBlob)
        return false;
    TData &data = *FDataSet.RecordSet();
    char *buffer = FDataSet.GetNewRecBuf();
    TBlob *blob = data.GetBlob(desc, buffer);
    // Content in another character form cannot be taken over as it stands, so the caller assigns
    // it as a value.
    if (!blob || blob->IsUnicode() != returned->IsUnicode())
        return false;
    const bool editing = FDataSet.State() == dsEdit || FDataSet.State() == dsInsert;
    if (editing)
        blob->EnableRollback();
    // A parameter that carried the record's own BLOB got the value in it already.
    if (blob->GetData() != returned->GetData()) {
        // The content before stays as the roll-back copy of the edit, which a cancel brings
        // back.
        if (editing && !blob->CanRollback())
            blob->SaveToRollback();
        blob->AssignData(*returned);
    }
    // The null flag in the record buffer is kept apart from the BLOB, so it has to follow the new
    // content.
    data.SetNull(desc, buffer, blob->IsNull());
    return true;
}

bool TDADataSetUpdater::RefreshFromUpdateCommand(TStatementTypes types)
{
    TCustomDADataSet &command = *FCommand.DataSet;
    if (command.Eof())
        return false;
    bool changed = false;
    TData &data = *FDataSet.RecordSet();
    char *buffer = FDataSet.GetNewRecBuf();
    // A lock checked with cmException compares instead of copying.
    const bool compareOnly = Has(types, stLock) && !Has(types, stRefresh)
                             && CheckMode == cmException
                             && !(FDataSet.RefreshOptions() & roBeforeEdit);
    const TDASQLGenerator &generator = FService.SQLGenerator();
    for (const auto &source : command.Fields()) {
        TFieldDesc *target = nullptr;
        // A generated refresh may name its columns after field indexes; when that gives no target,
        // the column's own name is tried.
        if (FRefreshByFieldIndex) {
            const int index = generator.ParamNameToIndex(source->FieldName);
            if (index >= 0 && index < data.Fields().Count())
                target = data.Fields()[index];
        }
        if (!target)
            target = data.FindField(source->FieldName);
        if (!target || target->ParentField)
            continue;
        const Variant value = source->Value();
        if (compareOnly) {
            // The comparison uses the old buffer when there is one, since the new one may already
            // hold the user's edits.
            if (!CompareValues(value, data.GetFieldAsVariant(target, FDataSet.GetOldRecBuf()
                                                                          ? FDataSet.GetOldRecBuf()
                                                                          : buffer)))
                DatabaseError(QStringLiteral("Record was changed by another user"),
                              FDataSet.Name);
            continue;
        }
        // Compared before the value is stored, as afterwards both would be equal. Only columns
        // that track changes for the quick refresh count.
        if (IsRefreshQuickField(*target)
            && !CompareValues(value, data.GetFieldAsVariant(target, buffer)))
            changed = true;
        data.PutFieldAsVariant(target, buffer, value);
    }
    auto *memData = dynamic_cast<TMemData *>(&data);
    // Done after the loop, so that what is derived from the buffer sees the complete record.
    if (memData)
        memData->FillCachedBuffer(buffer);
    // A record read again outside an edit is as the server holds it: unmodified.
    if (memData && !compareOnly && !data.InCacheProcessing() && !FRefreshInUpdate
        && FDataSet.State() == dsBrowse)
        memData->PutRecordUnchanged(buffer);
    return changed;
}

// --- provider updates -------------------------------------------------------------------------

bool TDADataSetUpdater::PerformProviderUpdate(TUpdateKind kind, TDataSet &delta)
{
    const TStatementType type =
        kind == ukModify ? stUpdate : kind == ukInsert ? stInsert : stDelete;
    // Generating is switched off: an empty text is the sign that the caller has to resolve the
    // change itself.
    CheckUpdateSQL({}, StatementTypeBit(type), false);
    if (FCommand.Text().trimmed().isEmpty()) {
        // Changes and deletes must find an existing record, so the key fields are looked up when
        // none are known yet; an insert needs none.
        if (FDataSet.ProviderKeyFields().isEmpty() && kind != ukInsert)
            FDataSet.DiscoverProviderKeyFields(delta);
        return false;
    }
    TDAParams &params = FCommand.Params();
    for (int i = 0; i < params.Count(); ++i) {
        TDAParam &param = *params.Items(i);
        Variant value;
        if (param.Name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive)) {
            value = delta.FieldByName(param.Name.mid(4))->OldValue();
        } else {
            const TField *field = delta.FieldByName(param.Name);
            value = field->NewValue();
            // A field that was not changed has an empty new value, so the old one is taken. When
            // only NAME changes, :NAME gets the new text and :ID the old key.
            if (value.IsEmpty())
                value = field->OldValue();
        }
        if (value.IsNull() || value.IsEmpty())
            param.Clear();
        else
            param.SetValue(value);
    }
    // Executed directly, so the affected rows are not checked and the update-execute handlers are
    // not called.
    UpdateExecute(StatementTypeBit(type));
    return true;
}

// --- quick refresh ----------------------------------------------------------------------------

void TDADataSetUpdater::RefreshQuick(bool checkDeleted)
{
    FDataSet.DoBeforeRefresh();
    FDataSet.AcquireConnection(true);
    TScopeExit release([this] { FDataSet.ReleaseConnection(); });
    TDlRecordSet &recordSet = *FDataSet.GetIRecordSet();
    const TFieldDescArray keys = recordSet.GetKeyFields();
    // Without a key, the rows read could not be matched to the records held here.
    if (keys.empty())
        DatabaseError(QStringLiteral("Unique key fields required"), FDataSet.Name);
    FDataSet.CheckBrowseMode();
    if (!recordSet.GetUpdatingTableInfo())
        return;
    TDADataSetOptions &options = FDataSet.Options();
    const bool strict = options.StrictUpdate;
    const bool filtered = FDataSet.Filtered();
    {
        FDataSet.DisableControls();
        // Settled before AfterRefresh is told, also when the refresh fails.
        TScopeExit restore([&] {
            options.StrictUpdate = strict;
            Quietly([&] { FDataSet.SetFiltered(filtered); });
            FDataSet.EnableControls();
        });
        // With the filter on, a record it hides would not be found by its key and the merge would
        // append it a second time.
        FDataSet.SetFiltered(false);
        options.StrictUpdate = false;
        TFieldDescArray currentKeyFields;
        Variant currentKey;
        // The key is remembered instead of the position, because removing and appending records
        // shifts positions.
        FDataSet.GetCurrentKey(currentKeyFields, currentKey);
        FDataSet.FRowsAffected = 0;
        if (checkDeleted && FDataSet.RecNo() < FDataSet.RecordCount()) {
            PerformSQL({}, StatementTypeBit(stRefreshCheckDeleted));
            // The quick refresh reads the record it stands on: the one the caller was on.
            FDataSet.LocateByKey(keys, currentKey);
        }
        PerformSQL({}, StatementTypeBit(stRefreshQuick));
        // The record may have been deleted on the server; then the cursor goes to the first one.
        if (!FDataSet.LocateByKey(keys, currentKey))
            FDataSet.First();
    }
    FDataSet.DoAfterRefresh();
}

QString TDADataSetUpdater::KeyText(const TFieldDescArray &keys, const TDataSet &source)
{
    QStringList values;
    for (const TFieldDesc *key : keys) {
        // For keys 1 and null the parts are "=1" and an empty text, for 1 and an empty text "=1"
        // and "=". The zero character between them keeps "a", "bc" apart from "ab", "c".
        const TField *field = source.FindField(key->Name);
        // Null apart from every text, even an empty one.
        values << (field && !field->IsNull() ? u'=' + field->AsString() : QString());
    }
    return values.join(QChar(0));
}

void TDADataSetUpdater::RefreshQuickMerge()
{
    TCustomDADataSet &command = *FCommand.DataSet;
    if (!command.Active() || command.IsEmpty())
        return;
    TData &data = *FDataSet.RecordSet();
    auto *store = dynamic_cast<TMemData *>(&data);
    const TFieldDescArray keys = FDataSet.GetIRecordSet()->GetKeyFields();
    for (command.First(); !command.Eof(); command.Next()) {
        std::vector<Variant> values;
        for (TFieldDesc *key : keys)
            values.push_back(command.FieldByName(key->Name)->Value());
        // Runs for each row before it is merged, whether or not its values turn out to differ.
        for (const auto &source : command.Fields())
            if (TFieldDesc *field = data.FindField(source->FieldName);
                field && IsRefreshQuickField(*field))
                SaveRefreshQuickValue(source->Value());
        // A single key is passed as a plain value, several as an array in the order of the key
        // fields.
        if (FDataSet.LocateByKey(keys, keys.size() == 1 ? values.front()
                                                         : Variant::ArrayOf(values))) {
            // The cursor stands on the located record, so the refresh writes into that record's
            // buffer. A row that brought no tracked change is not counted.
            if (RefreshFromUpdateCommand(StatementTypeBit(stRefreshQuick)))
                ++FDataSet.FRowsAffected;
            continue;
        }
        // A row the dataset does not hold yet becomes a record of its own.
        void *record = data.AllocRecBuf();
        // The buffer is only lent to AppendRecord and is freed at the end of this pass, also when
        // filling it throws.
        TScopeExit free([&] { data.FreeRecBuf(record); });
        data.InitRecord(record);
        bool changed = false;
        for (const auto &source : command.Fields())
            if (TFieldDesc *target = data.FindField(source->FieldName);
                target && !target->ParentField) {
                data.PutFieldAsVariant(target, record, source->Value());
                changed = changed || IsRefreshQuickField(*target);
            }
        if (store)
            store->FillCachedBuffer(record);
        AppendAsUnmodified(data, record);
        if (changed)
            ++FDataSet.FRowsAffected;
    }
    // Refreshed values may move records in the order of IndexFieldNames.
    if (store)
        store->SortItems();
    FDataSet.Resync(0);
}

void TDADataSetUpdater::AppendAsUnmodified(TData &data, void *record)
{
    // The row is the server's already: no insert runs for it, and the cache does not hold it.
    auto onAppend = std::exchange(data.OnAppend, nullptr);
    const bool localUpdate = std::exchange(data.LocalUpdate, true);
    TScopeExit restore([&] {
        data.OnAppend = std::move(onAppend);
        data.LocalUpdate = localUpdate;
    });
    data.AppendRecord(record);
}

void TDADataSetUpdater::RefreshCheckDeleted()
{
    TCustomDADataSet &command = *FCommand.DataSet;
    const TFieldDescArray keys = FDataSet.GetIRecordSet()->GetKeyFields();
    QSet<QString> present;
    if (command.Active())
        for (command.First(); !command.Eof(); command.Next())
            present.insert(KeyText(keys, command));
    // The keys are held in the set now, so the result can be closed before the records are walked.
    command.Close();
    auto &data = static_cast<TMemData &>(*FDataSet.RecordSet());
    FDataSet.First();
    while (!FDataSet.Eof()) {
        if (present.contains(KeyText(keys, FDataSet))) {
            FDataSet.Next();
            continue;
        }
        // RemoveRecord works on the record set's position, which has to be brought to the
        // dataset's current record first.
        FDataSet.UpdateCursorPos();
        data.RemoveRecord();
        ++FDataSet.FRowsAffected;
        // Next is not called after a removal: the following record has moved into this place, and
        // a step would leave it unchecked.
        FDataSet.Resync(0);
    }
    FDataSet.Resync(0);
}

bool TDADataSetUpdater::CompareValues(const Variant &a, const Variant &b)
{
    if (a == b)
        return true;
    // Beyond plain equality, only values of the same type are compared with a tolerance.
    if (a.VarType() != b.VarType())
        return false;
    // The unit is a day: 1.15e-8 times 86,400,000 milliseconds is about 0.99 milliseconds.
    constexpr double DayTolerance = 1.15e-8; // just under a millisecond
    switch (a.VarType()) {
    case varDate:
        return std::abs(a.AsDouble() - b.AsDouble()) < DayTolerance;
    case varSQLTimeStamp:
        return std::abs(SQLTimeStampToDateTime(a.AsSQLTimeStamp())
                        - SQLTimeStampToDateTime(b.AsSQLTimeStamp()))
               < DayTolerance;
    case varDouble: {
        // Equal but for the last bits the server's text or binary form may round away.
        constexpr double Resolution = 1e-12;
        const double x = a.AsDouble();
        const double y = b.AsDouble();
        // The tolerance grows with the smaller value but has a floor: for values near 1,000,000 it
        // is 1e-6, and 0 against 1e-13 still counts as equal.
        const double epsilon =
            std::max(std::min(std::abs(x), std::abs(y)) * Resolution, Resolution);
        return std::abs(x - y) <= epsilon;
    }
    default:
        return false;
    }
}

// --- inserts, updates, deletes ----------------------------------------------------------------

bool TDADataSetUpdater::PerformAppend()
{
    if (!PerformSQL({}, StatementTypeBit(stInsert))) {
        if (FDataSet.Options().StrictUpdate)
            DatabaseError(QStringLiteral("Update failed. Found %1 records").arg(0),
                          FDataSet.Name);
        return false;
    }
    TDlRecordSet *recordSet = FDataSet.GetIRecordSet();
    Variant identity;
    // The identity goes into the buffer before the refresh below, which may need it to find the
    // new record.
    if (TDlFieldDesc *field = recordSet ? recordSet->IdentityField() : nullptr;
        field && GetIdentityFieldValue(identity))
        recordSet->PutFieldAsVariant(field, FDataSet.GetNewRecBuf(), identity);
    // Read before RefreshRecord, which moves FCommand to the refresh command.
    FDataSet.FLastInsertId = FCommand.LastInsertId();
    if ((FDataSet.RefreshOptions() & roAfterInsert) && CanRefreshAfterInsert())
        RefreshRecord();
    return true;
}

bool TDADataSetUpdater::PerformUpdate()
{
    return PerformUpdateDelete(stUpdate);
}

bool TDADataSetUpdater::PerformDelete()
{
    return PerformUpdateDelete(stDelete);
}

bool TDADataSetUpdater::PerformUpdateDelete(TStatementType kind)
{
    FDataSet.AcquireConnection(true);
    TScopeExit release([this] { FDataSet.ReleaseConnection(); });
    const bool cached = FDataSet.CachedUpdates();
    const bool optimistic = FDataSet.LockMode == lmOptimistic;
    // Optimistic locking takes its lock only now, at the write. A record whose change already
    // waits in the cache is not locked again.
    if (optimistic && !(cached && RecordChangePending())) {
        try {
            BeginCachedLock();
            Lock();
        } catch (...) {
            // Lock does not clean up after itself, so its transaction or savepoint is ended here
            // before the error goes on.
            Quietly([this] { UnLock(); });
            Quietly([this] { EndCachedLock(); });
            throw;
        }
    }
    try {
        const bool result = PerformSQL({}, StatementTypeBit(kind));
        // DMLRefresh has already returned the values with the update, so a refresh follows only
        // without it or for a full refresh.
        if (kind == stUpdate && result && (FDataSet.RefreshOptions() & roAfterUpdate)
            && (FDataSet.Options().FullRefresh() || !FDataSet.DMLRefresh()))
            RefreshRecord();
        AfterUpdate(result);
        return result;
    } catch (...) {
        if (cached && optimistic) {
            Quietly([this] { UnLock(); });
            Quietly([this] { EndCachedLock(); });
        } else if (!cached && FDataSet.LockMode != lmNone) {
            Quietly([this] { UnLock(); });
        }
        throw;
    }
}

void TDADataSetUpdater::AfterUpdate(bool result)
{
    // Nothing was written, so the lock is given back. UnLock clears FLockTransaction, and the test
    // below then leaves.
    if (!result && FDataSet.LockMode == lmOptimistic)
        UnLock();
    // States 1 and 2 mean that the lock itself started the transaction, so it may be finished
    // here. In states 0 and 3 it was already active and stays with its owner.
    if (!FLockTransaction || (FLockState != 1 && FLockState != 2) || !FDataSet.AutoCommit())
        return;
    TCustomDAConnection &connection = *FDataSet.Connection();
    if (connection.IsMultipleTransactionsSupported())
        FLockTransaction->AccountStatement(connection.AutoCommit());
    else
        FLockTransaction->Commit();
    FLockTransaction = nullptr;
    FLockState = 0;
}

// --- locks ------------------------------------------------------------------------------------

QString TDADataSetUpdater::SavepointName(bool cached) const
{
    // The two kinds of lock get different names, so each savepoint can be addressed on its own.
    // The result is cut to 30 characters, prefix included.
    const QString name = (cached ? QStringLiteral("LOCK_CU_") : QStringLiteral("LOCK_"))
                         + FDataSet.Name;
    return name.left(30);
}

void TDADataSetUpdater::BeginLockTransaction(bool cached)
{
    TDATransaction *transaction = FDataSet.ResolveUpdateTransaction();
    // In a transaction that is already active the lock sets a savepoint where it can, with state 3
    // for a cached lock and 0 for a record lock. One started here gives 2 or 1.
    if (transaction->GetActive()) {
        if (SupportsSavepoints())
            transaction->Savepoint(SavepointName(cached));
        FLockState = cached ? 3 : 0;
    } else {
        transaction->StartTransaction();
        FLockState = cached ? 2 : 1;
    }
    FLockTransaction = transaction;
}

void TDADataSetUpdater::EndLockTransaction(bool cached)
{
    if (!FLockTransaction)
        return;
    TDATransaction &transaction = *FLockTransaction;
    Quietly([&] {
        // The transaction was started for this lock, so it is rolled back as a whole.
        if ((!cached && FLockState == 1) || (cached && FLockState == 2)) {
            transaction.Rollback();
            FLockState = 0;
        } else if (!SupportsSavepoints()) {
            // Without savepoints there is no smaller step: whatever else the active transaction
            // has done is rolled back along with the lock.
            if (FDataSet.Connection()->IsMultipleTransactionsSupported())
                transaction.RollbackRetaining();
            else
                transaction.Rollback();
            FLockState = 0;
        } else {
            transaction.RollbackToSavepoint(SavepointName(cached));
            if (cached && FLockState == 3)
                FLockState = 0;
        }
    });
    // A record lock is forgotten in any case. A cached lock keeps its transaction until the state
    // is 0, so a rollback that failed above leaves it in place.
    if (!cached || FLockState == 0)
        FLockTransaction = nullptr;
}

bool TDADataSetUpdater::Lock()
{
    // No record, nothing to lock; this counts as success.
    if (FDataSet.IsEmpty())
        return true;
    FDataSet.UpdateCursorPos();
    // Opened before the statement, so that the savepoint lies ahead of the lock and rolling back
    // to it releases the lock. On failure the caller has to call UnLock.
    BeginLockTransaction(false);
    PerformSQL({}, StatementTypeBit(stLock));
    return true;
}

bool TDADataSetUpdater::UnLock()
{
    EndLockTransaction(false);
    return true;
}

bool TDADataSetUpdater::RecordChangePending() const
{
    // Without cached updates there is no waiting change, so the answer is false whatever the
    // status says.
    return FDataSet.CachedUpdates() && FDataSet.UpdateStatus() != usUnmodified;
}

bool TDADataSetUpdater::CachedLockWanted(bool pendingChange) const
{
    // An insert still in the cache holds no server record: it does not count.
    const TData *data = FDataSet.RecordSet();
    // The argument is compared, not just tested: false asks for a cache without changed or deleted
    // records, true for one that has some. Outside pessimistic locking with cached updates the
    // answer is false.
    return data && FDataSet.CachedUpdates() && FDataSet.LockMode == lmPessimistic
           && data->HasModifiedOrDeleted() == pendingChange;
}

void TDADataSetUpdater::BeginCachedLock()
{
    // The cached lock spans all changes in the cache, so it is opened only ahead of the first one.
    if (CachedLockWanted(false))
        BeginLockTransaction(true);
}

void TDADataSetUpdater::EndCachedLock()
{
    // Ends the lock once no changed or deleted record is left; with any still waiting it has to
    // stay.
    if (CachedLockWanted(false))
        EndLockTransaction(true);
}

bool TDADataSetUpdater::CacheChanged()
{
    EndCachedLock();
    return true;
}

void TDADataSetUpdater::ResetCachedLock()
{
    // Forgets the lock without a rollback, unlike EndCachedLock: at this point a rollback would
    // undo the changes just applied.
    if (CachedLockWanted(false)) {
        FLockTransaction = nullptr;
        FLockState = 0;
    }
}

void TDADataSetUpdater::EndCachedLockIfChanged()
{
    // Asks the opposite of EndCachedLock: the lock is rolled back while the cache still shows the
    // changes that are being canceled.
    if (CachedLockWanted(true))
        EndLockTransaction(true);
}

bool TDADataSetUpdater::CacheApplied()
{
    ResetCachedLock();
    return true;
}

bool TDADataSetUpdater::CacheCanceled()
{
    EndCachedLockIfChanged();
    return true;
}

// --- edit preparation -------------------------------------------------------------------------

void TDADataSetUpdater::PrepareUpdate()
{
    const bool pending = RecordChangePending();
    TStatementTypes types = 0;
    // A record inserted in the cache is not on the server yet, so there is nothing to read again.
    if ((FDataSet.RefreshOptions() & roBeforeEdit)
        && !(pending && FDataSet.UpdateStatus() == usInserted)) {
        // When the lock can carry the refresh, only the type is noted. Together with pessimistic
        // locking this becomes one Lock and Refresh statement; otherwise the refresh runs here,
        // ahead of the lock.
        if (CanLockWithRefresh())
            types |= StatementTypeBit(stRefresh);
        else
            PerformRefreshRecord();
    }
    const bool lock = FDataSet.LockMode == lmPessimistic && !pending;
    if (lock)
        types |= StatementTypeBit(stLock);
    if (!types)
        return;
    if (lock) {
        // The cached lock is opened first and the record's lock inside it; a failure ends them in
        // the reverse order.
        BeginCachedLock();
        BeginLockTransaction(false);
    }
    try {
        PerformSQL({}, types);
    } catch (...) {
        if (lock) {
            Quietly([this] { UnLock(); });
            Quietly([this] { EndCachedLock(); });
        }
        throw;
    }
}

void TDADataSetUpdater::PrepareDelete()
{
    // A record with a waiting change was locked when that change was made.
    if (FDataSet.LockMode != lmPessimistic || RecordChangePending())
        return;
    try {
        BeginCachedLock();
        Lock();
    } catch (...) {
        Quietly([this] { UnLock(); });
        Quietly([this] { EndCachedLock(); });
        throw;
    }
}

void TDADataSetUpdater::UnPrepareUpdate()
{
    // Mirrors the conditions of PrepareUpdate: where no lock was taken for this edit, none may be
    // ended.
    if (FDataSet.LockMode != lmPessimistic || FDataSet.State() == dsInsert
        || RecordChangePending())
        return;
    UnLock();
    EndCachedLock();
}

void TDADataSetUpdater::PerformRefreshRecord()
{
    PerformSQL({}, StatementTypeBit(stRefresh));
}

void TDADataSetUpdater::RefreshRecord()
{
    // Tells RefreshFromUpdateCommand that the read belongs to a write still in progress, so the
    // record is not stored as unmodified. PerformRefreshRecord leaves the flag off.
    FRefreshInUpdate = true;
    TScopeExit done([this] { FRefreshInUpdate = false; });
    PerformSQL({}, StatementTypeBit(stRefresh));
}

void TDADataSetUpdater::UnprepareUpdateCommands()
{
    for (const auto &command : FUpdateQuery) {
        // Commands are made on first use, so a kind that has not been run yet has an empty place.
        if (!command)
            continue;
        command->UnPrepare();
        ClearParamValues(command->Params());
    }
}

} // namespace tolvane
