/*
 * Fits the base SQL command to whatever provider the connection names. FinalSQL expands the
 * connection's macros in the text, and a recorded generation number tells the next prepare or
 * execute whether that expansion is out of date. Parameters are kept once per name while FCommand
 * may hold several descriptors of one name; FDescParamMap joins the two for writing values and
 * reading them back. The transaction resolved at the first acquire stays in FFixedTransaction
 * until the command is released unprepared or that transaction is detached.
 */
#include "data/access/universal/UUniSQL.h"

#include "data/access/components/UDADataSet.h"
#include "data/access/provider/UDlCommand.h"
#include "data/access/provider/UDlProps.h"
#include "data/access/universal/UUniConnection.h"
#include "data/memory/UDlParser.h"
#include "platform/UScopeGuard.h"
#include "platform/dataset/UDatabaseError.h"

namespace tolvane {

// The options holder gets a callback instead of a provider, because the provider depends on a
// connection that is set later and may change.
TUniSQL::TUniSQL()
    : FSpecificOptions(okSQL, [this]() -> TUniProvider & { return GetProvider(); })
{
    SetAutoCommit(true);
}

TUniSQL::~TUniSQL()
{
    try {
        // Called while the object is still a TUniSQL, so the overrides of this class take part; an
        // exception that left the destructor would end the program.
        UnPrepare();
    } catch (...) {
        // Going away regardless.
    }
}

std::unique_ptr<TDAParams> TUniSQL::CreateParamsObject()
{
    auto params = std::make_unique<TUniParams>(this);
    // A parameter added or removed by hand leaves the map of the descriptors' parameters.
    params->OnUpdate = [this](TParam *) {
        // The map holds bare pointers into the list, so an entry could outlive its parameter. With
        // the map empty, ParamOfDesc falls back to names.
        if (!FMapRebuilding)
            FDescParamMap.clear();
    };
    return params;
}

TUniConnection *TUniSQL::Connection() const
{
    return static_cast<TUniConnection *>(TCustomDASQL::Connection());
}

void TUniSQL::SetConnection(TUniConnection *connection)
{
    TCustomDASQL::SetConnection(connection);
}

TUniConnection *TUniSQL::UsedUniConnection() const
{
    return static_cast<TUniConnection *>(UsedConnection());
}

TUniProvider &TUniSQL::GetProvider() const
{
    if (!UsedUniConnection())
        DatabaseError(QStringLiteral("Connection is not defined"));
    return UsedUniConnection()->EnsureProvider();
}

QString TUniSQL::NormalizeParamName(const QString &name) const
{
    return UsedConnection() ? GetProvider().NormalizeParamName(name) : name;
}

TDAParam *TUniSQL::FindParam(const QString &name)
{
    return Params().FindParam(NormalizeParamName(name));
}

TDAParam *TUniSQL::ParamByName(const QString &name)
{
    return Params().ParamByName(NormalizeParamName(name));
}

TDAParam *TUniSQL::FindResultParam()
{
    TDAParam *result = TCustomDASQL::FindResultParam();
    if (!result)
        result = FindParam(QStringLiteral("Result"));
    if (result && result->GetDataType() == ftUnknown)
        result->SetDataType(ftInteger);
    return result;
}

const TDAFieldTypeMap &TUniSQL::GetFieldTypeMapClass() const
{
    TUniProvider *provider = UsedUniConnection() ? UsedUniConnection()->Provider() : nullptr;
    return provider ? provider->GetFieldTypeMapClass() : TCustomDASQL::GetFieldTypeMapClass();
}

void TUniSQL::SetCommand(TDlCommand *command)
{
    TCustomDASQL::SetCommand(command);
    if (FCommand) {
        // The option lines go to every command installed, once the base has taken it; clearing
        // PendingApply keeps AcquireConnection from sending the same lines again.
        GetProvider().SetObjectProps(*FCommand, SpecificOptions().Lines());
        FSpecificOptions.PendingApply = false;
    }
}

void TUniSQL::AcquireConnection(bool counted)
{
    TCustomDASQL::AcquireConnection(counted);
    if (FSpecificOptions.PendingApply && FCommand) {
        GetProvider().SetObjectProps(*FCommand, SpecificOptions().Lines());
        FSpecificOptions.PendingApply = false;
    }
    // Later acquires keep the first answer, so a change of the default transaction cannot move a
    // running statement to another one.
    if (!FFixedTransaction)
        FFixedTransaction = TCustomDASQL::ResolveTransaction();
}

void TUniSQL::ReleaseConnection()
{
    TCustomDASQL::ReleaseConnection();
    // A prepared statement keeps its transaction between executions; an unprepared one resolves it
    // afresh at the next acquire.
    if (!GetPrepared())
        FFixedTransaction = nullptr;
}

TDATransaction *TUniSQL::ResolveTransaction()
{
    return FFixedTransaction ? FFixedTransaction : TCustomDASQL::ResolveTransaction();
}

void TUniSQL::DetachTransaction(const TDATransaction &transaction)
{
    TCustomDASQL::DetachTransaction(transaction);
    if (FFixedTransaction == &transaction)
        FFixedTransaction = nullptr;
}

TDATransaction *TUniSQL::GetTransaction() const
{
    TDATransaction *transaction = TCustomDASQL::GetTransaction();
    if (!transaction && DataSet())
        transaction = DataSet()->GetTransaction();
    if (!transaction && UsedUniConnection())
        transaction = UsedUniConnection()->GetDefaultTransaction();
    return transaction;
}

void TUniSQL::CreateProcCall(const QString &name, bool describe, bool isQuery)
{
    // Holds for the base call only, and the guard clears it on an exception too. Meanwhile
    // WriteParams, unless the list is marked pmChanged, and ReadOutParams leave the work to the
    // base.
    FPositionalWrite = !describe;
    TScopeExit reset([this] { FPositionalWrite = false; });
    TCustomDASQL::CreateProcCall(name, describe, isQuery);
    ExpandStatements = false;
}

void TUniSQL::Prepare()
{
    RunWithUniErrors([this] { TCustomDASQL::Prepare(); });
}

void TUniSQL::UnPrepare()
{
    RunWithUniErrors([this] { TCustomDASQL::UnPrepare(); });
}

void TUniSQL::ExecuteBatch(int iterations, int offset)
{
    RunWithUniErrors([&] { TCustomDASQL::ExecuteBatch(iterations, offset); });
}

void TUniSQL::InternalPrepare()
{
    CheckMacroGeneration();
    TCustomDASQL::InternalPrepare();
}

void TUniSQL::InternalExecute(int iterations, int offset)
{
    CheckMacroGeneration();
    TCustomDASQL::InternalExecute(iterations, offset);
}

void TUniSQL::CheckMacroGeneration()
{
    TUniConnection *connection = UsedUniConnection();
    // Text built at generation 3 is left alone while the connection is at 3; at 4 it is assembled
    // again and the parameters are written anew with their values. Without a command only the
    // number is brought up to date.
    if (!connection || FMacroGeneration >= connection->MacroGeneration())
        return;
    if (FCommand) {
        AssembleSQL();
        WriteParams(true);
    }
    FMacroGeneration = connection->MacroGeneration();
}

QString TUniSQL::FinalSQL()
{
    QString text = TCustomDASQL::FinalSQL();
    if (TUniConnection *connection = UsedUniConnection()) {
        if (ExpandStatements)
            connection->ExpandMacros(text);
        // Recorded even when expansion is off; CheckMacroGeneration then does nothing until the
        // connection's macros change again.
        FMacroGeneration = connection->MacroGeneration();
    }
    return text;
}

void TUniSQL::SQLParamsChanged()
{
    if (UsedConnection()) {
        TCustomDASQL::SQLParamsChanged();
        return;
    }
    if (!ParamCheck() || ParamScanLocked())
        return;
    TDAParams kept;
    kept.Assign(Params());
    Params().Clear();
    ParseSQLParams(DataSet() ? DataSet()->GetFinalSQL() : FinalSQL(), Params());
    Params().AssignValues(kept);
}

void TUniSQL::ParseSQLParams(const QString &text, TDAParams &params)
{
    auto parser = CreateSQLParser(text);
    // Blanks are tokens, so a name must touch its colon.
    parser->SkipBlanks = false;
    parser->SkipComments = true;
    for (int code = parser->GetNextCode(); code != lcEnd; code = parser->GetNextCode()) {
        if (code != lxColon)
            continue;
        // The token after a colon is consumed whatever it is, so in "a::b" the second colon is
        // taken here and b is not read as a parameter.
        int next = parser->GetNextCode();
        QString name;
        if (next == lxAt) {
            name = QStringLiteral("@");
            next = parser->GetNextCode();
        }
        if (next != lcIdent && next != lcNumber && next < 100)
            continue;
        QString token = parser->Token();
        // A quoted name loses its quotes, so :"a" and :a name the same parameter.
        if (token.size() >= 2 && token.front() == u'"' && token.back() == u'"')
            token = token.mid(1, token.size() - 2);
        name += token;
        if (!params.FindParam(name))
            params.CreateParam(ftUnknown, name, ptUnknown);
    }
}

bool TUniSQL::UnknownParamsAreInOut() const
{
    return UsedConnection() ? GetProvider().UnknownParamsAreInOut() : true;
}

bool TUniSQL::NeedRecreateProcCall() const
{
    TUniProvider *provider = UsedUniConnection() ? UsedUniConnection()->Provider() : nullptr;
    return provider ? provider->NeedRecreateProcCall() : TCustomDASQL::NeedRecreateProcCall();
}

// For descriptors a, b, a the list gets two parameters and the map three entries: a, b, a. Each
// unnamed descriptor gets a parameter of its own. FMapRebuilding must be set first, or the list's
// update handler would empty the map while it fills.
void TUniSQL::CreateParams()
{
    // Descriptors of the same name share the parameter made from the first of them.
    FMapRebuilding = true;
    TScopeExit rebuilt([this] { FMapRebuilding = false; });
    TDAParams &params = Params();
    params.Clear();
    FDescParamMap.clear();
    const TParamDescs &descs = FCommand->Params();
    for (int i = 0; i < descs.Count(); ++i) {
        const TParamDesc &desc = *descs.Items(i);
        TDAParam *param = desc.GetName().isEmpty() ? nullptr : params.FindParam(desc.GetName());
        if (!param) {
            param = params.CreateParam(ftUnknown, QString(), ptUnknown);
            AssignParam(*param, desc);
        }
        FDescParamMap.push_back(param);
    }
}

TDAParam *TUniSQL::ParamOfDesc(int index)
{
    const TParamDescs &descs = FCommand->Params();
    // The map counts only while it has one entry per descriptor; the lookup by name may find
    // nothing, so callers test for null.
    if (int(FDescParamMap.size()) == descs.Count())
        return FDescParamMap[size_t(index)];
    return FindParam(descs.Items(index)->GetName());
}

void TUniSQL::WriteParams(bool withValues)
{
    const TParamsChangeMarker marker = Params().ChangeMarker;
    if ((!ParamCheck() || FPositionalWrite) && marker != pmChanged) {
        TCustomDASQL::WriteParams(withValues);
        return;
    }
    TParamDescs &descs = FCommand->Params();
    for (int i = 0; i < descs.Count(); ++i) {
        TParamDesc &desc = *descs.Items(i);
        TDAParam *param = ParamOfDesc(i);
        // A list the user edited keeps to the parameters it holds.
        if (!param && marker == pmOff) {
            // Adding to the list empties the map through OnUpdate, so the descriptors after this
            // one are matched by name.
            param = Params().CreateParam(ftUnknown, QString(), ptUnknown);
            AssignParam(*param, desc);
        }
        if (!param)
            continue;
        AssignParamDesc(desc, *param);
        if (withValues)
            AssignParamValue(desc, *param);
    }
    if (marker != pmChanged) {
        Params().ChangeMarker = pmOff;
        return;
    }
    // The edited list is written by name once more; the map no longer says which parameter a
    // marker takes unless the list still matches the descriptors one to one.
    if (!ParamsMatchDescs())
        FDescParamMap.clear();
    TCustomDASQL::WriteParams(withValues);
}

bool TUniSQL::ParamsMatchDescs()
{
    const TParamDescs &descs = FCommand->Params();
    const TDAParams &params = Params();
    // When two descriptors share one parameter the counts differ, so such a list fails here and
    // goes on by name.
    if (params.Count() != descs.Count())
        return false;
    for (int i = 0; i < descs.Count(); ++i)
        if (params.Items(i)->Name != descs.Items(i)->GetName())
            return false;
    return true;
}

void TUniSQL::AssignParamValue(TParamDesc &desc, TDAParam &param)
{
    if (param.GetValueCount() < 2 || !param.IsObjectDataType()) {
        TCustomDASQL::AssignParamValue(desc, param);
        return;
    }
    const Variant elements = param.GetValue();
    // Both bounds are inclusive: three values make an array from 0 to 2. An element that holds no
    // object is passed on unchanged.
    Variant natives = Variant::CreateArray(0, param.GetValueCount() - 1);
    for (int i = 0; i < param.GetValueCount(); ++i) {
        const Variant element = elements.GetElement(i);
        TSharedObject *object = TSharedObject::FromVariant(element);
        natives.PutElement(i, object ? param.ConvertParamObject(object)->ToVariant() : element);
    }
    desc.SetValue(natives);
}

void TUniSQL::ReadOutParams()
{
    if (!ParamCheck() || FPositionalWrite) {
        TCustomDASQL::ReadOutParams();
        return;
    }
    Variant pending;
    if (!FCommand->GetProp(prOutParamsPending, pending) || !pending.AsBoolean())
        return;
    const TParamDescs &descs = FCommand->Params();
    for (int i = 0; i < descs.Count(); ++i) {
        TDAParam *param = ParamOfDesc(i);
        if (param && NeedsReadOut(*param, *descs.Items(i)))
            AssignParamDescValue(*param, *descs.Items(i));
    }
    // Cleared last: a second call returns early instead of writing the parameters again, and if
    // reading one raises, the values stay pending.
    FCommand->SetProp(prOutParamsPending, false);
}

} // namespace tolvane
