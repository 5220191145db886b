#pragma once
// The updater of an SQL dataset: for each record inserted, modified, deleted, locked or
// refreshed it chooses a statement (an update object's, the dataset's statement lists, or one
// the SQL generator writes), runs it through an update command of its own with the record's
// values as parameters, checks the rows it affected, reads refreshed values back into the
// record, and holds the transactions and savepoints that lock records.
#include "data/access/components/UDADataSet.h"
#include "data/access/provider/UDlCommand.h"
#include "data/memory/UMemDS.h"

#include <array>
#include <functional>
#include <memory>

namespace tolvane {

class TDADataSetService;
class TDATransaction;

class TDADataSetUpdater : public TDataSetUpdater
{
public:
    explicit TDADataSetUpdater(TDADataSetService *service);
    ~TDADataSetUpdater() override;

    TCheckMode CheckMode = cmException;

    // Called by the record store for each change that reaches the server.
    bool PerformAppend() override;
    bool PerformDelete() override;
    bool PerformUpdate() override;
    bool CacheChanged() override;
    bool CacheApplied() override;
    bool CacheCanceled() override;
    // Statements are collected into batches of UpdateBatchSize while the cache is applied,
    // unless an update object writes the changes.
    bool IsBatchUpdate() override;
    bool CanFlushBatch() override;
    // Runs the statements collected so far as one, and starts a new batch even when it fails.
    void FlushBatch() override;

    // Called by the dataset around an edit.
    virtual bool NeedConnectionForInsert() const { return false; }
    virtual bool NeedConnectionForEdit() const { return false; }
    // Whether the edit in progress holds a connection: it needed one when it began.
    virtual bool EditHoldsConnection() const;
    virtual void PrepareAppend() {}
    // Reads the record again before the edit (roBeforeEdit) and locks it (lmPessimistic).
    virtual void PrepareUpdate();
    virtual void PrepareDelete();
    // The edit was cancelled: a pessimistic lock is let go.
    virtual void UnPrepareUpdate();
    bool Lock();
    bool UnLock();
    // Reads the current record again through a statement over its key and, with
    // checkDeleted, removes the records whose keys the server no longer answers.
    void RefreshQuick(bool checkDeleted);
    // Applies a provider's change with the user's statement for its kind, its parameters from
    // the delta (OLD_ names take old values); without a statement the key fields are found
    // for a modify or delete, and the answer is false.
    bool PerformProviderUpdate(TUpdateKind kind, TDataSet &delta);
    // The dataset closes: the update commands let their statements go.
    void UnprepareUpdateCommands();

    // Runs one update statement for the current record: the given text, else the user's or a
    // generated one. False when there is no statement.
    bool PerformSQL(const QString &sqlText, TStatementTypes types);
    // The update query for statements of the dataset's own: bound to the connection and the
    // update transaction.
    TCustomDADataSet &CustomCommand();
    // Runs a statement on the custom update command, in the update transaction, with the
    // values of the parameters of the same names when given, and hands the command to read
    // while its result is open. The label names it for tracing.
    void RunCustomQuery(const QString &label, const QString &sqlText, const TDAParams *values,
                        const std::function<void(TCustomDADataSet &)> &read);
    // The first value of the first row a statement answers on the custom update command; Null
    // without a row.
    Variant GetSQLValue(const QString &label, const QString &sqlText);
    // A default expression the client computes itself; none in the base.
    virtual bool EvaluateDefaultExpression(const TField &, const QString &, Variant &)
    {
        return false;
    }
    // Equal record values; times that differ by less than a millisecond are equal, and doubles
    // that differ only in their last bits.
    static bool CompareValues(const Variant &a, const Variant &b);

protected:
    virtual bool SupportsBatch() const { return true; }
    virtual QString GetBatchSeparator() const { return QStringLiteral(";"); }
    // The text a batch sends for the statements collected.
    virtual QString GetBatchSQL(const QString &collected) const { return collected; }
    // Settings of the provider's own for the update query of the kind, which is the current
    // one; none in the base.
    virtual void SetUpdateQueryOptions(TStatementType) {}
    TCustomDADataSet &UpdateQuery() const { return *FCommand.DataSet; }
    TCustomDADataSet &SQLDataSet() const { return FDataSet; }
    virtual bool SupportsSavepoints() const { return true; }
    virtual bool SupportsRefreshLock() const { return true; }
    // The identity value the server gave the inserted record; none in the base.
    virtual bool GetIdentityFieldValue(Variant &) { return false; }
    virtual bool NeedReturnParams() const;
    // A parameter the statement returns a value in although it is declared as input; none in
    // the base.
    virtual bool IsReturnParam(const TDAParam &) const { return false; }
    // Whether the statement hands its returned values back as a result set rather than in
    // output parameters; not in the base.
    virtual bool UsesReturnedResultSet() const { return false; }
    // A field whose value a quick refresh reads back for the provider's own use, and where
    // that value goes; none in the base.
    virtual bool IsRefreshQuickField(const TFieldDesc &) const { return false; }
    virtual void SaveRefreshQuickValue(const Variant &) {}
    bool CanRefreshAfterInsert() const;
    // Whether the refresh before an edit can travel with the lock statement.
    bool CanLockWithRefresh() const;
    // The user's statement of a kind: an update object's, else the dataset's list.
    QString GetUserSQL(TStatementType kind) const;
    // The update command of a kind, made on first use and bound to the dataset's connection.
    void CheckUpdateQuery(TStatementType kind);
    void CheckUpdateSQL(const QString &sqlText, TStatementTypes types, bool generate);
    // Runs the current update command.
    virtual void UpdateExecute(TStatementTypes types);
    void SetUpdateParams(TStatementTypes types);
    // The name a parameter stands for: its own when a field or column has it, else without
    // the "P_", number and "_" a batch or a refresh put in front.
    QString ParamFieldName(const QString &name) const;
    // The dataset field a parameter name stands for: "OLD_" asks for the old value, "MAS_"
    // for the field of an active master dataset, a number for the field of that number; a
    // field of the whole name wins.
    TField *FindParamField(const QString &name, bool &old, bool &master) const;
    // The descriptor of a column that a parameter names by name or field number, "OLD_" asking
    // for its old value: for a column the dataset has no field object for.
    TFieldDesc *FindParamFieldDesc(const QString &name, bool &old) const;
    // A parameter that names no field object: an object column's descriptor, the dataset's
    // parameter of the name for a refresh (or a result), else the column's descriptor.
    void AssignUnfieldedParam(TDAParam &param, const QString &name, const TDAParam *own,
                              TStatementTypes types, bool inserting);
    bool PerformUpdateDelete(TStatementType kind);
    void PerformRefreshRecord();
    void RefreshRecord();
    void BeginLockTransaction(bool cached);
    void EndLockTransaction(bool cached);

private:
    // The command a statement runs on: an update query of the updater's own, or an SQL
    // dataset or SQL command of the update object.
    struct TUpdateCommand
    {
        TCustomDADataSet *DataSet = nullptr;
        TCustomDASQL *SQL = nullptr;
        TDAParams &Params() const;
        QString Text() const;
        void Execute() const;
        bool ReturnedRows() const;
        int RowsAffected() const;
        std::int64_t LastInsertId() const;
        void Close() const;
    };

    // The update object's command for the kind, when it has one.
    bool TakeUserObject(TStatementType kind);
    // The dataset's update transaction for the statement kind.
    TDATransaction *UpdateTransaction(TStatementType kind) const;
    // The record refreshed by the current update command goes into the record; answers
    // whether a refresh-quick field changed its value.
    bool RefreshFromUpdateCommand(TStatementTypes types);
    // Output parameters of the statement go into the fields of their names.
    void CopyReturnedParams();
    // A BLOB the statement returned for a BLOB field of the record becomes its content by
    // sharing its data, no copy; false for any other parameter or field.
    bool ShareReturnedBlob(TDAParam &param, const TField &field);
    // Runs the current update command and checks the records it reached. Under StrictUpdate
    // an update or a delete is meant for exactly one record: the statement and the check are
    // one unit of work, so a statement that reached several records (identical rows of a table
    // without a key) is rolled back before the check reports it, instead of staying committed.
    void ExecuteAndCheckRowsAffected(TStatementTypes types);
    // Raises when StrictUpdate finds other than one record; undo, when given, first takes back
    // a statement that changed several.
    void CheckRowsAffected(TStatementTypes types, const std::function<void()> &undo);
    // Adds the statement of the current update command to the batch, its markers renamed
    // to those of its place in the batch.
    void AddToBatch(const QString &text, bool generated);
    // The values of the statement just added to the batch join the batch's own.
    void AddBatchParams();
    void ClearBatch();
    // The rows of a quick refresh go into the records of their keys, or become new records.
    void RefreshQuickMerge();
    // A row read from the server joins the record store as an unmodified record.
    static void AppendAsUnmodified(TData &data, void *record);
    // Records whose keys the key-only statement did not answer leave the record store.
    void RefreshCheckDeleted();
    // The values of the record set's key fields in a command's current row, or in the
    // dataset's current record, as one text.
    static QString KeyText(const TFieldDescArray &keys, const TDataSet &source);
    void AfterUpdate(bool result);
    QString SavepointName(bool cached) const;
    // With cached updates only a pessimistic lock of a record without a pending change.
    bool CachedLockWanted(bool pendingChange) const;
    bool RecordChangePending() const;
    void BeginCachedLock();
    // The lock of cached updates is forgotten: they were applied, which ended its transaction.
    void ResetCachedLock();
    void EndCachedLock();
    // The lock of cached updates ends when a change is still pending.
    void EndCachedLockIfChanged();
    // Runs cleanup that must not hide the error being handled.
    template <typename Cleanup>
    static void Quietly(Cleanup cleanup);

    TDADataSetService &FService;
    TCustomDADataSet &FDataSet;
    std::array<std::unique_ptr<TCustomDADataSet>, StatementTypeCount> FUpdateQuery;
    TUpdateCommand FCommand;
    TDAParamsInfo FParamsInfo;
    bool FRefreshByFieldIndex = false;
    TDATransaction *FLockTransaction = nullptr;
    // 0 none, 1 a transaction started for a record lock, 2 one started for a cached-updates
    // lock, 3 a cached-updates lock inside a savepoint of a running transaction.
    int FLockState = 0;
    bool FRefreshInUpdate = false;
    // The batch: the statements collected, the values of all their markers and their number.
    QString FBatchSQL;
    std::unique_ptr<TDAParams> FBatchParams;
    int FBatchCount = 0;
    // What the markers of the current user statement are called in the batch: "P_n_".
    QString FBatchParamPrefix;
    // Whether the current statement was added to the batch.
    bool FInBatch = false;
};

} // namespace tolvane
