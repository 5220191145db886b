#pragma once
// The SQL command component: one statement that returns no rows, with its parameters and
// macros, kept in step with a provider command and run on the connection and transaction it
// resolves. Prepare holds the connection; each execution acquires and releases it. Every SQL
// dataset owns one that serves it: its text, parameters and macros are the dataset's, and its
// provider command is the one of the dataset's record set.
#include "data/access/components/UDAParams.h"
#include "data/access/provider/UDlAccess.h"
#include "data/access/components/UMacros.h"
#include "platform/UFiler.h"
#include "platform/UFreeNotifier.h"
#include "platform/UObject.h"
#include "platform/UStringList.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace tolvane {

class TCustomDAConnection;
class TCustomDADataSet;
class TDATransaction;
class TDlCommand;
class TDAFieldTypeMap;
class TParamDesc;
class TParamDescs;

// The cursor a visual host shows while a statement runs in the background.
constexpr int crSQLBackground = -30;
// The component layer's hook that a visual host installs to show a cursor; none is installed
// here.
using TChangeCursorHook = void (*)(int cursor);
TChangeCursorHook &ChangeCursorHook();
// Calls the hook, when one is installed.
void ChangeCursor(int cursor);

class TCustomDASQL : public TObject, public TFreeNotifier
{
public:
    TCustomDASQL();
    ~TCustomDASQL() override;
    // The command serves the dataset from here on; set once, by the dataset that owns it.
    void ServeDataSet(TCustomDADataSet &dataSet) { FDataSet = &dataSet; }
    TCustomDADataSet *DataSet() const { return FDataSet; }
    TCustomDASQL(const TCustomDASQL &) = delete;
    TCustomDASQL &operator=(const TCustomDASQL &) = delete;

    TStringList &SQL() { return FSQL; }
    // Replaces the text when it differs (one change).
    void SetSQL(const QString &text);
    TDAParams &Params();
    TMacros &Macros() { return FMacros; }
    void SetMacros(const TMacros &macros) { FMacros.Assign(macros); }
    // Copies the values of the parameters of the same names.
    void SetParams(const TDAParams &params) { Params().AssignValues(params); }
    virtual TDAParam *ParamByName(const QString &name);
    int ParamCount() const { return FParams ? FParams->Count() : 0; }
    // The last parameter of direction ptResult, or null.
    virtual TDAParam *FindResultParam();

    bool ParamCheck() const { return FParamCheck; }
    void SetParamCheck(bool value);
    bool AutoCommit() const { return FAutoCommit; }
    void SetAutoCommit(bool value);
    // Whether the command executes in the background, where its provider can.
    bool NonBlocking() const { return FNonBlocking; }
    void SetNonBlocking(bool value);
    bool Debug = false;
    // While set, the command sends no notices to the SQL monitor.
    void SetMonitorLock(bool value) { FLockMonitor = value; }
    std::function<void(TCustomDASQL &)> BeforeExecute;
    std::function<void(TCustomDASQL &, bool result)> AfterExecute;

    TCustomDAConnection *Connection() const { return FConnection; }
    void SetConnection(TCustomDAConnection *connection);
    virtual TDATransaction *GetTransaction() const { return FTransaction; }
    void SetTransaction(TDATransaction *transaction);
    // The own connection, else the one of the dataset served.
    virtual TCustomDAConnection *UsedConnection() const;

    bool GetPrepared() const;
    void SetPrepared(bool value);
    virtual void Prepare();
    virtual void UnPrepare();
    void Execute() { ExecuteBatch(1, 0); }
    // Runs the statement once for each of `iterations` rows of the parameters' DML arrays,
    // starting at `offset`. While a background execution still runs it does nothing.
    virtual void ExecuteBatch(int iterations, int offset);
    // Whether the command still runs an execution in the background.
    bool Executing() const;
    int RowsAffected() const;
    std::int64_t LastInsertId() const { return FLastInsertId; }
    TDlCommand *Command() const { return FCommand; }
    // Makes the SQL text a call of the stored procedure, its parameters described by the
    // server when asked; raises "StoredProcName must be defined" for an empty name. A text set
    // later is no call any more.
    virtual void CreateProcCall(const QString &name, bool describe, bool isQuery);
    const QString &StoredProcName() const { return FStoredProcName; }
    // The call of a new name is not built yet.
    void SetStoredProcName(const QString &name);
    bool StoredProcIsQuery() const { return FStoredProcIsQuery; }
    // Whether the SQL text is the call CreateProcCall built: a new text, and a disconnect in
    // disconnected mode, make it stale.
    bool CallBuilt() const { return FCallBuilt; }
    // The procedure's call is built again at its next use (a dataset's disconnect).
    void ForgetProcCall() { FCallBuilt = false; }
    void AssignTo(TCustomDASQL &dest) const;
    // The stored data beyond the published values: "ParamData" and "MacroData" (the lists'
    // stored forms, written when they differ from the ancestor's or, without one, when not
    // empty), "CommandStoredProcName" (written when a procedure is named; read as
    // SetStoredProcName sets it) and "StoredProcIsQuery" (written when set).
    virtual void DefineProperties(TFiler &filer);
    // Whether parameters without a direction are taken as in/out.
    virtual bool UnknownParamsAreInOut() const { return true; }
    // Whether a procedure call is built again before each single execution; the provider's
    // question, no in this class.
    virtual bool NeedRecreateProcCall() const { return false; }
    // Whether BLOB parameters hold text, whose line ends the connection's ConvertEOL turns
    // like a memo's; no in this class.
    virtual bool BlobParamsAreText() const { return false; }

protected:
    // The dataset served runs the statement through the parameter transfer below.
    friend class TCustomDADataSet;
    friend class TCustomDAConnection; // its data type rules take the codes of this map
    friend class TDATransaction; // closes the commands whose statements run in it
    friend class TDBAccessUtils;
    // DefineProperties against the ancestor's command; the dataset stores its command's data
    // as its own.
    void DefineProperties(TFiler &filer, const TCustomDASQL *ancestor);
    // The parameter list of the command's layer.
    virtual std::unique_ptr<TDAParams> CreateParamsObject();
    virtual const TDAFieldTypeMap &GetFieldTypeMapClass() const;
    // Whether the provider command of the used connection lets a DML array hold the type;
    // without a connection every type is allowed.
    bool ArrayTypeAllowed(TFieldType type);
    virtual void CreateCommand();
    // The provider command to use: an own one, or the record set's of the dataset served.
    virtual void SetCommand(TDlCommand *command);
    void CheckCommand();
    virtual void AcquireConnection(bool counted);
    virtual void ReleaseConnection();
    void CheckConnection() { AcquireConnection(false); }
    virtual TDATransaction *ResolveTransaction();
    // The transaction is going away: the command lets go of every reference to it.
    virtual void DetachTransaction(const TDATransaction &transaction);
    virtual void InternalPrepare();
    virtual void InternalUnPrepare();
    virtual void InternalExecute(int iterations, int offset);
    virtual void DoAfterExecute(bool result);
    virtual QString FinalSQL();
    // Whether prepares and executions are reported to the SQL monitor.
    bool Traced() const;
    // Before an execution: the text to the command, and a procedure call built again when
    // the provider asks so, the statement unprepared and prepared again around a new text.
    virtual void CheckProcCall(int iterations);
    virtual void SQLChanged();
    // The macros from the text: the SQL's, or all the texts of the dataset served.
    void ScanMacros();
    virtual void SQLParamsChanged();
    // While set, a new text leaves the parameters as they are.
    bool ParamScanLocked() const { return FLockScanParams; }
    void AssembleSQL();
    // Gives the command the text again when it changed since.
    void AssembleIfModified();
    virtual void AssignParamDesc(TParamDesc &desc, TDAParam &param);
    virtual void AssignParamValue(TParamDesc &desc, TDAParam &param);
    // Fills the parameter's name, type, direction and size from the descriptor.
    virtual void AssignParam(TDAParam &param, const TParamDesc &desc);
    virtual void AssignParamDescValue(TDAParam &param, const TParamDesc &desc);
    // The rows of the parameters' DML arrays that the next execution runs: the rows whose
    // values it gives back.
    void SetBatch(int iterations, int offset);
    virtual void CreateParams();
    void CreateParamsFromDescs(TDAParams &list, const TParamDescs &descs);
    virtual void WriteParams(bool withValues);
    virtual void ReadOutParams();
    // Whether the execution may have given the parameter a value through its descriptor: not
    // for one the provider takes as input only, nor while the descriptor holds the value the
    // parameter wrote.
    bool NeedsReadOut(const TDAParam &param, const TParamDesc &desc) const;
    void UpdateParamsFromCommand();
    // The connection went away: the prepared statement and server-side objects go with it.
    void HandleDisconnect();

    TDlCommand *FCommand = nullptr;
    bool FSQLModified = false;

private:
    std::unique_ptr<TDAParams> FParams;
    // Puts a call the command built into the SQL text without giving it to the command again.
    void SetSQLAsBuilt(const QString &text);
    // A macro changed: the statement is assembled again without rescanning the macros.
    void MacroChanged(TMacro *macro);
    // Reads a DML array back element by element, each element keeping its type.
    void AssignParamDescValues(TDAParam &param, const TParamDesc &desc);

    std::unique_ptr<TDlCommand> FOwnCommand;
    // The connection's command class when CreateCommand made the command.
    TDlCommandClass FCommandClass = nullptr;
    TCustomDADataSet *FDataSet = nullptr;
    bool FLockMacroScan = false;
    bool FLockScanParams = false;
    // While the component writes its own text (a procedure call), the text is not given to
    // the command again.
    bool FLockAssemble = false;
    bool FLockMonitor = false;
    QString FStoredProcName;
    bool FStoredProcIsQuery = false;
    bool FCallBuilt = false;
    TStringList FSQL;
    TMacros FMacros;
    bool FParamCheck = true;
    bool FAutoCommit = false;
    bool FNonBlocking = false;
    TCustomDAConnection *FConnection = nullptr;
    // The class of this object, taken when it joins a connection: the destructor that tells
    // the SQL monitor it is gone runs in the base class, which no longer sees it.
    QString FClassName;
    TDATransaction *FTransaction = nullptr;
    std::int64_t FLastInsertId = 0;
    bool FExecutionEnded = false;
    int FBatchIters = 1;
    int FBatchOffset = 0;
};

} // namespace tolvane
