#pragma once
// The SQL dataset component: a memory dataset whose rows come from a statement run through a
// connection component's provider record set, with its fetch settings, options, parameters and
// macros, and the roads that prepare, open, execute and close the statement. Its statement,
// parameters and macros are those of the SQL command it owns, which writes the parameter values
// into the record set's provider command.
#include "data/access/UDADataSetOptions.h"
#include "data/access/UDAParams.h"
#include "data/access/UMacros.h"
#include "data/memory/UMemDS.h"
#include "platform/UStringList.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace tolvane {

class TCustomDAConnection;
class TCustomDASQL;
class TDATransaction;
class TDlCommand;
class TDlRecordSet;

class TCustomDADataSet : public TMemDataSet
{
public:
    explicit TCustomDADataSet(QString name = {});
    ~TCustomDADataSet() override;
    TCustomDADataSet(const TCustomDADataSet &) = delete;
    TCustomDADataSet &operator=(const TCustomDADataSet &) = delete;

    using TBeforeExecuteEvent = std::function<void(TCustomDADataSet &)>;
    using TAfterExecuteEvent = std::function<void(TCustomDADataSet &, bool result)>;
    using TBeforeFetchEvent = std::function<void(TCustomDADataSet &, bool &cancel)>;
    using TAfterFetchEvent = std::function<void(TCustomDADataSet &)>;
    TBeforeExecuteEvent BeforeExecute;
    TAfterExecuteEvent AfterExecute;
    TBeforeFetchEvent BeforeFetch;
    TAfterFetchEvent AfterFetch;

    TCustomDAConnection *Connection() const { return FConnection; }
    // Another connection closes and unprepares the dataset first. The connection does not
    // track its datasets yet: it must outlive the dataset, and a dataset must be closed and
    // unprepared before its connection disconnects.
    void SetConnection(TCustomDAConnection *connection);
    // The transaction the statements run in when the connection runs several; none takes the
    // connection's own.
    virtual TDATransaction *GetTransaction() const { return FTransaction; }
    void SetTransaction(TDATransaction *transaction) { FTransaction = transaction; }

    // The statement; a change closes and unprepares the dataset and rescans its parameters.
    TStringList &SQL();
    const TStringList &SQL() const;
    TDAParams &Params();
    TMacros &Macros();
    TDAParam *FindParam(const QString &name) const;
    // Raises the parameter list's error when there is no such parameter.
    virtual TDAParam *ParamByName(const QString &name);
    // Whether the parameters are made again from the statement whenever it changes.
    bool ParamCheck() const;
    void SetParamCheck(bool value);

    TDADataSetOptions &Options() { return *FOptions; }
    TSmartFetchOptions &SmartFetch() { return *FSmartFetch; }

    int FetchRows() const { return FFetchRows; }
    // Raises "FetchRows must be 1..65535" outside that range; needs an inactive dataset.
    void SetFetchRows(int value);
    bool UniDirectional() const { return FUniDirectional; }
    // True switches FetchAll off; needs an inactive dataset.
    void SetUniDirectional(bool value);
    bool GetFetchAll() const { return FFetchAll; }
    // True switches UniDirectional off and, on an open dataset, fetches the remaining rows.
    void SetFetchAll(bool value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    const QString &KeyFields() const { return FKeyFields; }
    void SetKeyFields(const QString &value);
    const QString &UpdatingTable() const { return FUpdatingTable; }
    void SetUpdatingTable(const QString &value);

    // A condition added to the statement's WHERE clause. A change reopens an open dataset;
    // when that fails the old condition is restored and the error passed on.
    const QString &FilterSQL() const { return FFilterSQL; }
    void SetFilterSQL(const QString &value);

    // The statement text that is prepared and executed: trimmed, macros expanded, FilterSQL
    // added to the WHERE clause.
    QString GetFinalSQL() const;

    virtual void Prepare();
    virtual void UnPrepare();
    // Runs a statement that returns no rows; one that returns rows is opened instead.
    void Execute() { ExecuteIters(1, 0); }
    // Runs the statement for Iters rows of the parameter arrays from Offset on.
    void ExecuteIters(int iters, int offset);
    // Rows affected by the last statement; -1 when unknown.
    int GetRowsAffected() const { return FRowsAffected; }
    int ParamsProcessed() const { return FParamsProcessed; }
    // The identity value the provider connection reported after the last statement.
    std::int64_t LastInsertId() const { return FLastInsertId; }
    bool IsQuery() const;
    bool IsFetched() const;
    // Raises "Field %s not found" without a record set or such a field.
    int GetDataType(const QString &fieldName) const;

    // Copies what makes another SQL dataset run the same statement the same way: connection,
    // statement, FilterSQL, parameters, macros, fetch settings, key fields, updating table and
    // options.
    void AssignTo(TCustomDADataSet &dest) const;

    // Whether a field's default expression is a constant: a number, a quoted text, true or
    // false, in any number of matching brackets. The constant goes to value; for a number, or
    // a numeric field, the first "." becomes the locale's decimal separator.
    static bool ParseDefaultExpression(const QString &expression, bool numericField,
                                       QString &value);

    TDlRecordSet *ProviderRecordSet() const;
    TDlCommand *ProviderCommand() const;

protected:
    // For descendants whose SQL command is of their own layer.
    TCustomDADataSet(QString name, std::unique_ptr<TCustomDASQL> internalSQL);
    TCustomDASQL &InternalSQL() const { return *FInternalSQL; }

    // Raises "Connection is not defined" or "Connection is not connected"; connects (counted
    // when implicit) and binds a record set of the connection's provider.
    virtual void AcquireConnection(bool implicit);
    virtual void ReleaseConnection();
    void CheckConnection() { AcquireConnection(false); }
    virtual TDATransaction *ResolveTransaction() const;
    // Runs the statement on the record set's command.
    virtual void InternalExecute(int iters, int offset);

    void CreateRecordSet() override;
    void SetRecordSet(std::unique_ptr<TData> recordSet) override;
    void OpenCursor(bool infoQuery) override;
    void CloseCursor() override;
    void InternalOpen() override;
    void InternalClose() override;
    void InternalRefresh() override;
    // Constant default expressions are assigned; the others are left to the server, which
    // applies its column defaults to the columns an insert does not name.
    void SetDefaultExpressionValues() override;

    virtual void DoBeforeExecute();
    virtual void DoAfterExecute(bool result);
    virtual void DoBeforeFetch(bool &cancel);
    virtual void DoAfterFetch();

private:
    // The SQL command calls back for what the dataset decides: its record set, the text its
    // macros come from, and what a change of the statement or a disconnect does.
    friend class TCustomDASQL;
    class TOptionsLink;
    void CheckRecordSet();
    void PushSettings();
    void BindCommand();
    void StatementChanged();
    QString MacroScanText() const;
    void HandleDisconnect();
    // The statement changed outside the SQL text (FilterSQL): parameters made again.
    void SQLModified();
    void SetRecordSetProp(int prop, const Variant &value);
    void SetCommandProp(int prop, const Variant &value);
    // The statement and the parameters, with their values or only their descriptions, to the
    // provider command.
    void WriteParams(bool withValues);

    TCustomDAConnection *FConnection = nullptr;
    TDATransaction *FTransaction = nullptr;
    std::unique_ptr<TCustomDASQL> FInternalSQL;
    std::unique_ptr<TOptionsLink> FOptionsLink;
    std::unique_ptr<TDADataSetOptions> FOptions;
    std::unique_ptr<TSmartFetchOptions> FSmartFetch;
    int FFetchRows = 25;
    bool FUniDirectional = false;
    bool FFetchAll = false;
    bool FReadOnly = false;
    bool FAutoCommit = true;
    QString FKeyFields;
    QString FFilterSQL;
    QString FUpdatingTable;
    int FRowsAffected = -1;
    int FParamsProcessed = 0;
    std::int64_t FLastInsertId = 0;
    // Connection uses held by Prepare, by an unfinished fetch and by an execution until the
    // command reports its end.
    bool FPreparedUse = false;
    bool FFetchUse = false;
    bool FExecuteUse = false;
    bool FFetchCancel = false;
};

} // namespace tolvane
