#pragma once
// The SQL command component: one statement that returns no rows, with its parameters and
// macros, kept in step with a provider command and run on the connection and transaction it
// resolves. Prepare holds the connection; each execution acquires and releases it.
#include "data/access/UDAParams.h"
#include "data/access/UMacros.h"
#include "platform/UObject.h"
#include "platform/UStringList.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace tolvane {

class TCustomDAConnection;
class TDATransaction;
class TDlCommand;
class TFieldTypeMap;
class TParamDesc;
class TParamDescs;

class TCustomDASQL : public TObject
{
public:
    TCustomDASQL();
    ~TCustomDASQL() override;
    TCustomDASQL(const TCustomDASQL &) = delete;
    TCustomDASQL &operator=(const TCustomDASQL &) = delete;

    TStringList &SQL() { return FSQL; }
    // Replaces the text when it differs (one change).
    void SetSQL(const QString &text);
    TDAParams &Params() { return *FParams; }
    TMacros &Macros() { return FMacros; }
    virtual TDAParam *ParamByName(const QString &name);
    int ParamCount() const { return FParams->Count(); }
    TDAParam *FindResultParam();

    bool ParamCheck() const { return FParamCheck; }
    void SetParamCheck(bool value);
    bool AutoCommit() const { return FAutoCommit; }
    void SetAutoCommit(bool value);
    bool Debug = false;
    std::function<void(TCustomDASQL &)> BeforeExecute;
    std::function<void(TCustomDASQL &, bool result)> AfterExecute;

    TCustomDAConnection *Connection() const { return FConnection; }
    void SetConnection(TCustomDAConnection *connection);
    virtual TDATransaction *GetTransaction() const { return FTransaction; }
    void SetTransaction(TDATransaction *transaction) { FTransaction = transaction; }
    virtual TCustomDAConnection *UsedConnection() const { return FConnection; }

    bool GetPrepared() const;
    void SetPrepared(bool value);
    virtual void Prepare();
    virtual void UnPrepare();
    void Execute() { ExecuteBatch(1, 0); }
    // Runs the statement once for each of `iterations` rows of the parameters' DML arrays,
    // starting at `offset`.
    virtual void ExecuteBatch(int iterations, int offset);
    int RowsAffected() const;
    std::int64_t LastInsertId() const { return FLastInsertId; }
    TDlCommand *Command() const { return FCommand.get(); }
    void AssignTo(TCustomDASQL &dest) const;
    // Whether parameters without a direction are taken as in/out.
    virtual bool UnknownParamsAreInOut() const { return true; }

protected:
    virtual const TFieldTypeMap &GetFieldTypeMapClass() const;
    virtual void CreateCommand();
    virtual void SetCommand(std::unique_ptr<TDlCommand> command);
    void CheckCommand();
    virtual void AcquireConnection(bool counted);
    virtual void ReleaseConnection();
    void CheckConnection() { AcquireConnection(false); }
    virtual TDATransaction *ResolveTransaction();
    virtual void InternalPrepare();
    virtual void InternalUnPrepare();
    virtual void InternalExecute(int iterations, int offset);
    virtual void DoAfterExecute(bool result);
    virtual QString FinalSQL();
    virtual void SQLChanged();
    virtual void SQLParamsChanged();
    void AssembleSQL();
    virtual void AssignParamDesc(TParamDesc &desc, TDAParam &param);
    virtual void AssignParamValue(TParamDesc &desc, TDAParam &param);
    // Fills the parameter's name, type, direction and size from the descriptor.
    virtual void AssignParam(TDAParam &param, const TParamDesc &desc);
    virtual void AssignParamDescValue(TDAParam &param, const TParamDesc &desc);
    virtual void CreateParams();
    void CreateParamsFromDescs(TDAParams &list, const TParamDescs &descs);
    virtual void WriteParams(bool withValues);
    virtual void ReadOutParams();
    void UpdateParamsFromCommand();
    // The connection went away: the prepared statement and server-side objects go with it.
    void HandleDisconnect();

    std::unique_ptr<TDlCommand> FCommand;
    std::unique_ptr<TDAParams> FParams;
    bool FLockParamScan = false;
    bool FLockAssembly = false;
    bool FSQLModified = false;

private:
    TStringList FSQL;
    TMacros FMacros;
    bool FParamCheck = true;
    bool FAutoCommit = false;
    TCustomDAConnection *FConnection = nullptr;
    TDATransaction *FTransaction = nullptr;
    int FBatchIters = 1;
    int FBatchOffset = 0;
    std::int64_t FLastInsertId = 0;
    bool FInitialised = false;
};

} // namespace tolvane
