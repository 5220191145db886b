#pragma once
// The SQL dataset component: a memory dataset whose rows come from a statement run through a
// connection component's provider record set, with its fetch settings, options, parameters and
// macros, and the roads that prepare, open, execute and close the statement. Its statement,
// parameters and macros are those of the SQL command it owns, which writes the parameter values
// into the record set's provider command.
#include "data/access/components/UDADataSetOptions.h"
#include "data/access/components/UDAMapRules.h"
#include "data/access/components/UDAParams.h"
#include "data/access/components/UDAStatementTypes.h"
#include "data/access/provider/UDlAccess.h"
#include "data/access/components/UMacros.h"
#include "data/memory/UMemDS.h"
#include "platform/UFiler.h"
#include "platform/UFreeNotifier.h"
#include "platform/UStringList.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolvane {

class TCustomDAConnection;
class TCustomDASQL;
class TCustomDAUpdateSQL;
class TDADataSetMapRules;
class TDADataSetUpdater;
class TDASQLGenerator;
class TDAParams;
class TDATransaction;
class TDlCommand;
class TDlCursor;
class TDlRecordSet;

// What an SQL dataset asks of its service. TDADataSetService (UDADataSetService.h) answers it;
// the dataset knows its service only through this, so the service builds on the dataset and
// the dataset not on the service.
class IDADataSetService
{
public:
    virtual ~IDADataSetService() = default;

    virtual TDASQLGenerator &SQLGenerator() = 0;
    virtual TDADataSetUpdater *Updater() const = 0;
    virtual void InitFieldsAfterOpen() = 0;
    virtual bool CanModify() const = 0;
    virtual int GetRecCount() = 0;
    virtual bool GetExecuting() const = 0;
    virtual void BreakExec() = 0;
    virtual void SetDetailParams(TDAParams &params) = 0;
    virtual void AfterDataSetClose() = 0;
    virtual bool NeedParamValuesOnPrepare() const = 0;
    virtual QString GetKeyFieldsFromIndex(const QString &tableName, const QString &indexName) = 0;
    virtual void UpdatingTableChanged() = 0;
    virtual TField *FieldOf(const TFieldDesc *desc) const = 0;
};

// What a lock statement that finds the record changed does.
enum TCheckMode { cmNone = 0, cmException = 1, cmRefresh = 2 };
// When a record is read again from the server: a set of these bits.
enum TRefreshOption { roAfterInsert = 1, roAfterUpdate = 2, roBeforeEdit = 4 };
using TRefreshOptions = int;

// A mapping rule that names no type a column can be read as.
class EUnsupportedDataTypeMapping : public EDataTypeMappingError
{
public:
    using EDataTypeMappingError::EDataTypeMappingError;
};

class TCustomDADataSet : public TMemDataSet, public TFreeNotifier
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
    using TUpdateExecuteEvent =
        std::function<void(TCustomDADataSet &, TStatementTypes, TDAParams &)>;
    TBeforeExecuteEvent BeforeExecute;
    TAfterExecuteEvent AfterExecute;
    TBeforeFetchEvent BeforeFetch;
    TAfterFetchEvent AfterFetch;
    // Around each statement the updater runs for a record.
    TUpdateExecuteEvent BeforeUpdateExecute;
    TUpdateExecuteEvent AfterUpdateExecute;

    // Reading the dataset as a stored component: the reader calls BeginReading, sets the
    // stored properties, then calls Loaded. Active read as True opens the dataset at Loaded,
    // unless the connection read before it keeps no design connections (its option
    // KeepDesignConnected is off).
    void BeginReading() { FReading = true; }
    bool Reading() const { return FReading; }
    void SetActive(bool value) override;
    virtual void Loaded();
    // The stored data beyond the published values: the inner command's "ParamData",
    // "MacroData", "CommandStoredProcName" and "StoredProcIsQuery", and "Conditions" (written
    // when there are any).
    virtual void DefineProperties(TFiler &filer);

    TCustomDAConnection *Connection() const { return FConnection; }
    // Another connection closes and unprepares the dataset first. The dataset is a client of
    // its connection: a disconnect outside disconnected mode closes and unprepares it, and a
    // connection that goes away detaches it.
    void SetConnection(TCustomDAConnection *connection);
    // The transaction the statements run in when the connection runs several; none takes the
    // connection's own.
    virtual TDATransaction *GetTransaction() const { return FTransaction; }
    virtual void SetTransaction(TDATransaction *transaction);
    // The transaction the updater writes in; none takes the statements' own.
    TDATransaction *UpdateTransaction() const { return FUpdateTransaction; }
    void SetUpdateTransaction(TDATransaction *transaction);

    // The statement; a change closes and unprepares the dataset and rescans its parameters.
    TStringList &SQL();
    const TStringList &SQL() const;
    TDAParams &Params();
    TMacros &Macros() const;
    TDAParam *FindParam(const QString &name) const;
    // Raises the parameter list's error when there is no such parameter.
    virtual TDAParam *ParamByName(const QString &name);
    // Whether the parameters are made again from the statement whenever it changes.
    bool ParamCheck() const;
    void SetParamCheck(bool value);

    TDADataSetOptions &Options() { return *FOptions; }
    TSmartFetchOptions &SmartFetch() { return *FSmartFetch; }
    TDAEncryption &Encryption() { return *FEncryption; }
    TDAConditions &Conditions() { return *FConditions; }
    // The dataset's own data type rules, looked up before the connection's; a change closes
    // the dataset, so that they apply at the next open.
    TDADataSetMapRules &DataTypeMap();
    // The inner SQL command's map; the data type rules take their data type codes from it.
    const TDAFieldTypeMap &GetFieldTypeMapClass() const override;

    int FetchRows() const { return FFetchRows; }
    // Raises "FetchRows must be 1..65535" outside that range; needs an inactive dataset.
    void SetFetchRows(int value);
    bool UniDirectional() const { return FUniDirectional; }
    // True switches FetchAll off; needs an inactive dataset.
    void SetUniDirectional(bool value);
    virtual bool GetFetchAll() const { return FFetchAll; }
    // True switches UniDirectional off and, on an open dataset, fetches the remaining rows.
    virtual void SetFetchAll(bool value);
    // Notices to the SQL monitor even when none is active.
    bool Debug = false;
    // While set, the dataset sends no notices to the SQL monitor.
    void SetMonitorLock(bool value) { FLockMonitor = value; }
    // Whether the statement executes and fetches in the background, where the provider can.
    virtual bool GetNonBlocking() const { return FNonBlocking; }
    virtual void SetNonBlocking(bool value);
    // Whether a background execution runs; its own or the service's.
    bool IsExecuting() const;
    // Stops a running execution and the fetch.
    void BreakExec();
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    const QString &KeyFields() const { return FKeyFields; }
    void SetKeyFields(const QString &value);
    const QString &UpdatingTable() const { return FUpdatingTable; }
    void SetUpdatingTable(const QString &value);
    // Whether a statement that writes commits at once when the connection commits so.
    bool AutoCommit() const { return FAutoCommit; }
    void SetAutoCommit(bool value);

    // The statements the updater runs instead of generated ones, by statement type; only
    // insert, update, delete, lock, refresh and record count have one.
    TStringList &SQLInsert() { return StatementSQL(stInsert); }
    TStringList &SQLUpdate() { return StatementSQL(stUpdate); }
    TStringList &SQLDelete() { return StatementSQL(stDelete); }
    TStringList &SQLLock() { return StatementSQL(stLock); }
    TStringList &SQLRefresh() { return StatementSQL(stRefresh); }
    TStringList &SQLRecCount() { return StatementSQL(stRecCount); }
    // Null for a type without a statement list.
    TStringList *FindStatementSQL(TStatementType type) const;
    // The statement types that have a list of their own.
    TStatementTypes GetSupportedStatementTypes() const;
    // User statements that take precedence over the lists; not owned. Its object slots are
    // checked against this dataset, and it is linked to this dataset alone.
    TCustomDAUpdateSQL *UpdateObject() const { return FUpdateObject; }
    void SetUpdateObject(TCustomDAUpdateSQL *updateObject);
    TLockMode LockMode = lmNone;
    TRefreshOptions RefreshOptions() const { return FRefreshOptions; }
    void SetRefreshOptions(TRefreshOptions value);
    TCheckMode CheckMode() const { return FCheckMode; }
    void SetCheckMode(TCheckMode value);
    // Whether inserts and updates read the record back in the same statement.
    bool DMLRefresh() const { return FDMLRefresh; }
    void SetDMLRefresh(bool value);
    // Locks the current record on the server as LockMode says.
    void Lock();
    // Reads the current record again by its key and, with checkDeleted, drops the records
    // whose rows are gone from the server.
    void RefreshQuick(bool checkDeleted);
    // Moves to the record with the values (one, or an array for several fields).
    bool LocateByKey(const std::vector<TFieldDesc *> &fields, const Variant &values);
    // The record set's key fields and the values the current record holds in them, as
    // LocateByKey takes them; no fields without a current record.
    void GetCurrentKey(std::vector<TFieldDesc *> &keyFields, Variant &values);
    // Writes the cached changes of the given update kinds (bits 1, 2, 4: modify, insert,
    // delete) inside the update transaction.
    void ApplyUpdatesKinds(int kinds) override;
    bool GetCanModify() const override;
    // With the connection's ConvertEOL, a memo read through the stream has CR LF line ends.
    std::unique_ptr<TStream> CreateBlobStream(TField *field, TBlobStreamMode mode) override;
    // A descriptor under a mapping rule takes the rule's type, length and scale; a rule
    // without a type is refused (EUnsupportedDataTypeMapping) unless the map ignores invalid
    // rules, and one that no converter serves leaves the descriptor's own.
    TFieldType GetFieldTypeInfo(const TFieldDesc *desc, int &size, int &scale,
                                int &length) const override;
    // With QueryRecCount, until every row is fetched: the server's count adjusted by the
    // records inserted and deleted here.
    int CountRecords() const override;
    // The last open failed in counting the server's records, before its own statement ran.
    bool RecordCountFailed() const { return FRecordCountFailed; }

    // A condition added to the statement's WHERE clause. A change reopens an open dataset;
    // when that fails the old condition is restored and the error passed on.
    const QString &FilterSQL() const { return FFilterSQL; }
    void SetFilterSQL(const QString &value);

    // The statement text that is prepared and executed: trimmed, macros expanded, FilterSQL
    // and the condition that links a detail to its master on the server added to the WHERE
    // clause.
    QString GetFinalSQL() const;
    // Whether prepares and executions are reported to the SQL monitor.
    bool Traced() const;
    // Gives the parameters the values of the master's fields of their names; answers whether
    // one changed. With LocalMasterDetail the local links are built again instead.
    bool SetMasterParams(TDAParams &params);
    // A detail linked by MasterFields and DetailFields to a master that is not active hands
    // its parameters to the service's master/detail hook.
    void SetDetailParams();
    // Adds a condition to the statement's WHERE clause; the statement before such changes
    // stays the base statement.
    void AddWhere(const QString &condition);
    // The lexer of the statement's dialect, which the clause routines below read a text with
    // (a keyword right after the macro character names a macro, not a clause).
    virtual TSQLParserClass GetParserClass() const;
    // The FROM clause, the WHERE condition and the ORDER BY list of a SELECT text; empty when
    // it has none.
    QString SQLGetFrom(const QString &sql) const;
    QString SQLGetWhere(const QString &sql) const;
    QString SQLGetOrderBy(const QString &sql) const;
    // The text with the condition added to its WHERE clause (an existing condition is wrapped
    // and joined with AND).
    virtual QString SQLAddWhere(const QString &sql, const QString &condition) const;
    // The text without its WHERE clause.
    QString SQLDeleteWhere(const QString &sql) const;
    // The text with its ORDER BY list replaced by the fields (";" or "," between them); no
    // fields remove the clause.
    virtual QString SQLSetOrderBy(const QString &sql, const QString &fields) const;
    // The ORDER BY list of the statement.
    QString GetOrderBy() const;
    // Replaces the statement and keeps the base statement it had.
    void SetSQLKeepBase(const QString &text);

    // What QuickOpen changes, for RestoreQuickOpen to put back.
    struct TQuickOpenState
    {
        bool Active = false;
        bool Debug = false;
        bool FetchAll = false;
        int FetchRows = 25;
    };
    // Opens the statement for one row to learn its fields, unless it is open already and not
    // forced; a failure restores the state and is not passed on.
    virtual void QuickOpen(TQuickOpenState &state, bool force);
    // Debug and FetchAll back; with restore also FetchRows and the open state.
    virtual void RestoreQuickOpen(const TQuickOpenState &state, bool restore);

    // The provider cursor the rows come from instead of the statement; none by default.
    virtual TDlCursor *GetCursor() const;
    // Another cursor closes and unprepares the dataset and goes to the record set's command,
    // which then reads its rows.
    virtual void SetCursor(TDlCursor *cursor);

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

    // Provider support: what a resolver asks of the dataset.
    bool PSInTransaction() const;
    // With auto-commit on, the update transaction starts and ends here.
    virtual void PSStartTransaction();
    void PSEndTransaction(bool commit);
    void PSExecute() { Execute(); }
    TDAParams &PSGetParams() { return Params(); }
    QChar PSGetQuoteChar() const { return u'"'; }
    bool PSIsSQLBased() const { return true; }
    bool PSIsSQLSupported() const { return true; }
    // An open dataset is opened again.
    void PSReset();
    void PSSetCommandText(const QString &text);
    // Values by name, else by position; a list as long as Params replaces them.
    void PSSetParams(const TParams &params);
    // Runs a statement whose parameters are "?" markers, given in order, in the update
    // transaction; answers the rows it affected. With resultSet the statement opens on a new
    // dataset that is handed back.
    int PSExecuteStatement(const QString &sql, const TParams &params,
                           std::unique_ptr<TCustomDADataSet> *resultSet = nullptr);
    // The table updates go to.
    QString PSGetTableName() const;
    // The order the statement's ORDER BY gives, by the dataset's fields; none without one.
    std::optional<TIndexDef> PSGetDefaultOrder() const;
    // The fields flagged as key of the dataset's fields, else the key fields the provider
    // found (first taken from KeyFields).
    QString PSGetKeyFields();
    // The update a provider asks for: the OnUpdateRecord handler's, else the updater's with
    // the delta's values; false when nothing applied it.
    bool PSUpdateRecord(TUpdateKind kind, TDataSet *delta);
    // Flags the delta's fields that are the record set's key fields and keeps their names.
    void DiscoverProviderKeyFields(TDataSet &delta);
    const QString &ProviderKeyFields() const { return FProviderKeyFields; }

    TDlRecordSet *GetIRecordSet() const;
    TDlCommand *ProviderCommand() const;
    // The service the dataset made on first use; none before.
    IDADataSetService *Service() const;
    TDADataSetUpdater *Updater() const;

    // Record values into the parameters of an update statement: a field's old or new value,
    // the value of a descriptor in the old or new record buffer, and the parameter type that
    // suits a descriptor.
    void AssignFieldValue(TDAParam &param, TField &field, bool old);
    void AssignFieldDescValue(TDAParam &param, TFieldDesc &desc, bool old);
    // The BLOB object of a complex field in the active record buffer, in a given buffer, or of
    // a dataset field; "Field is not BLOB" for any other descriptor.
    TBlob *GetBlob(const TFieldDesc &desc);
    TBlob *GetBlobFromBuffer(const TFieldDesc &desc, const char *buffer) const;
    TBlob *GetFieldBlob(const TField &field);
    void AssignFieldType(TDAParam &param, const TFieldDesc &desc) const;
    // The parameter shares the BLOB, or gets a fresh one when none is given; answers whether
    // its BLOB changed.
    bool AssignParamBlob(TDAParam &param, TBlob *blob);
    // Whether the updater may write a value a statement returned into the field.
    virtual bool AcceptsReturnedValue(const TField &) const { return true; }
    // Whether the dataset serves as an update object's statement even without SQL text; not
    // in this class.
    virtual bool NoSQLRequired() const { return false; }
    // Around each statement the updater runs for a record: the events, and whether a handler
    // is set.
    virtual bool HasBeforeUpdateExecute() const { return bool(BeforeUpdateExecute); }
    virtual bool HasAfterUpdateExecute() const { return bool(AfterUpdateExecute); }
    virtual void DoBeforeUpdateExecute(TStatementTypes types, TDAParams &params);
    virtual void DoAfterUpdateExecute(TStatementTypes types, TDAParams &params);
    // The statement text before the conditions the dataset adds, with macros expanded.
    QString GetBaseSQL() const;
    // With a master and parameters: each parameter named as a master field links that field
    // to the detail field of the same name.
    void GetDetailLinkFields(std::vector<TField *> &masterFields,
                             std::vector<TField *> &detailFields) override;

protected:
    // The connection went away, or the dataset must let go of it: with abort closed and
    // unprepared, without (a connection in disconnected mode closing between uses) the rows
    // stay. The parameters' server-side objects go in either case.
    void HandleDisconnect(bool abort);
    // What makes the inner SQL command and the option objects; a descendant layer hands in
    // its own, since the constructor that runs them cannot reach an override.
    using TInternalSQLClass = std::unique_ptr<TCustomDASQL> (*)();
    using TOptionsClass = std::unique_ptr<TDADataSetOptions> (*)(IDataSetOptionsOwner &);
    using TEncryptionClass = std::unique_ptr<TDAEncryption> (*)(IDataSetOptionsOwner &);
    // For descendants whose SQL command and option objects are of their own layer.
    TCustomDADataSet(QString name, TInternalSQLClass internalSQLClass,
                     TOptionsClass optionsClass, TEncryptionClass encryptionClass);
    // This layer's inner SQL command and encryption settings.
    static std::unique_ptr<TCustomDASQL> CreateInternalSQL();
    static std::unique_ptr<TDAEncryption> CreateEncryption(IDataSetOptionsOwner &owner);
    TCustomDASQL &InternalSQL() const { return *FInternalSQL; }

    // Raises "Connection is not defined" or "Connection is not connected"; connects (counted
    // when implicit) and binds a record set of the connection's provider.
    virtual void AcquireConnection(bool implicit);
    virtual void ReleaseConnection();
    void CheckConnection() { AcquireConnection(false); }
    virtual TDATransaction *ResolveTransaction() const;
    // The transaction is going away: the dataset lets go of every reference to it.
    virtual void DetachTransaction(const TDATransaction &transaction);
    // UpdateTransaction when the connection runs several, else ResolveTransaction.
    TDATransaction *ResolveUpdateTransaction() const;
    // Runs the statement on the record set's command.
    virtual void InternalExecute(int iters, int offset);
    // A dataset of this layer for the updater's statements.
    virtual std::unique_ptr<TCustomDADataSet> CreateUpdateDataSet() const;
    TDataSetServiceClass GetDataSetServiceClass() const override;
    void InternalEdit() override;
    void InternalInsert() override;
    void InternalDelete() override;
    void InternalCancel() override;
    void InternalPost() override;
    void DoAfterOpen() override;
    // A fetch that BeforeFetch cancelled left the window as it was: it is read again.
    void DoAfterScroll() override;
    // The current record stays current when it passes the new filter.
    void ChangeFiltered(bool value) override;
    // Refused while SmartFetch fetches by live blocks.
    void ChangeIndexFieldNames(const QString &value) override;
    // Master/detail on the server unless LocalMasterDetail: a master move runs the statement
    // again with the master's values.
    bool UseLocalMasterDetail() const override;
    bool RefreshLocalMDLinks(TField *changedField) override;
    void RefreshDetail() override;
    void MDPropertiesChanged() override;
    // A field added to a prepared dataset (a calculated or lookup one) has no descriptor in
    // the prepared store: the next open describes the fields again.
    void HandleDataEvent(TDataEvent event, std::intptr_t info) override;
    // A link field written qualified or quoted ("T.ID", "\"Id\"") names the field by its
    // object name.
    QString ExtractFieldName(const QString &fields, int &position) const override;

    void CreateRecordSet() override;
    // The record set goes and none is bound.
    void FreeRecordSet();
    void SetRecordSet(std::unique_ptr<TData> recordSet) override;
    void OpenCursor(bool infoQuery) override;
    void CloseCursor() override;
    void InternalOpen() override;
    void InternalClose() override;
    void InternalRefresh() override;
    // A failed re-execution closes the dataset; records of another size open it again.
    void RefreshRecordSet() override;
    // Constant default expressions are assigned as they are, those the updater computes by
    // their value; the others are computed by the server in one statement.
    void SetDefaultExpressionValues() override;
    // Runs the statement of the default expressions: its values go to the fields in order.
    // A "Refresh" notice to the SQL monitor, before or after the statement runs again.
    void TraceRefresh(std::int32_t &messageId, bool beforeEvent);
    void RunDefaultValuesQuery(const QString &sql, const std::vector<TField *> &fields);

    // Around each open of the statement; nothing in this class.
    virtual void BeforeOpenCursor(bool /*infoQuery*/) {}
    virtual void AfterOpenCursor(bool /*infoQuery*/) {}
    // Before the clause routines read the statement; nothing in this class.
    virtual void BeforeSQLChange() const {}
    virtual void DoBeforeExecute();
    virtual void DoAfterExecute(bool result);
    virtual void DoBeforeFetch(bool &cancel);
    virtual void DoAfterFetch();
    // The record set executed and fetched an opened statement; a query's AfterExecute comes
    // from here.
    virtual void AfterExecFetch(bool result);
    // Every row is fetched: a background fetch of all rows ends its wait here.
    virtual void AfterFetchAll();

private:
    // The SQL command calls back for what the dataset decides: its record set, the text its
    // macros come from, and what a change of the statement or a disconnect does.
    friend class TCustomDASQL;
    // Applying the updates of several datasets needs the transaction each one resolves.
    friend class TCustomDAConnection;
    // The updater reports the rows its statements affected.
    friend class TDADataSetUpdater;
    friend class TDADataSetService;
    friend class TDBAccessUtils;
    friend class TDATransaction;   // closes the datasets whose statements run in it
    class TOptionsLink;
    TStringList &StatementSQL(TStatementType type) { return *FindStatementSQL(type); }
    // A statement list changed: the macros are scanned again over every text.
    void SQLListChanged();
    // The connection held for the edit in progress is let go.
    void ReleaseEditConnection();
    // Whether the provider command takes the statement to the background: NonBlocking is on
    // and the command says it does so.
    bool InBackground() const;
    // A background open disables the controls until the execution reports its end.
    void DisableControlsInBackground();
    void EndBackgroundWork(bool stopWait);
    // The connection held for an execution is let go.
    void ReleaseExecuteUse();
    // A statement that returns no rows ended: the transaction counts or commits it.
    void AccountStatement();
    // The dataset's rules into the record set's.
    void ApplyDataTypeMap();
    // Every record edited and posted again in the update transaction.
    void EncryptAllRecords(bool commitAfter);
    // Runs an operation on the connection's stack of operations; after a failover of the
    // connection (of this operation only, when asked) the transactions are restored and the
    // operation runs again.
    void RunWithFailOver(TConnLostCause cause, bool allowFailOver, bool sameCauseOnly,
                         const std::function<void()> &operation);
    void OpenCursorOnce(bool infoQuery);
    // "detail = :master" for each pair of fields; empty unless linked on the server.
    QString MasterDetailCondition() const;
    // The master's values, when linked on the server to an active master; a detail whose
    // master is not active hands its parameters to the service (SetDetailParams).
    void SetServerMasterParams();
    // The master's field for each parameter: the field of its name, else the field that shows
    // the master's column of that name; none where neither exists.
    std::vector<TField *> MasterParamFields(const TDAParams &params, TDataSet &master) const;
    // A posted record whose link fields no longer match the master leaves the detail.
    void CheckDetailAfterPost();
    // The number of records the server holds, asked of the service with QueryRecCount.
    void QueryRecordCount();
    void ExecuteOnce(int iters, int offset);
    void RefreshOnce();
    void CheckRecordSet();
    void PushSettings();
    void BindCommand();
    void StatementChanged();
    QString MacroScanText() const;
    // The statement changed outside the SQL text (FilterSQL): parameters made again.
    void SQLModified();
    void SetRecordSetProp(int prop, const Variant &value);
    // Whether the record set opens by smart fetch: key values first, the other values by key.
    void PushSmartFetchEnabled();
    void BindSQLGenerator();
    void SetCommandProp(int prop, const Variant &value);
    // The statement and the parameters, with their values or only their descriptions, to the
    // provider command.
    void WriteParams(bool withValues);

    TCustomDAConnection *FConnection = nullptr;
    // The class of this object, taken when it joins a connection: the destructor that tells
    // the SQL monitor it is gone runs in the base class, which no longer sees it.
    QString FClassName;
    // The provider record set class the record set was made of.
    TDlRecordSetClass FRecordSetClass = nullptr;
    TDATransaction *FTransaction = nullptr;
    TDATransaction *FUpdateTransaction = nullptr;
    std::unique_ptr<TCustomDASQL> FInternalSQL;
    std::array<std::unique_ptr<TStringList>, StatementTypeCount> FStatementSQL;
    TCustomDAUpdateSQL *FUpdateObject = nullptr;
    TRefreshOptions FRefreshOptions = 0;
    TCheckMode FCheckMode = cmException;
    bool FDMLRefresh = false;
    QString FBaseSQL;
    // The table name learned when the statement was last opened.
    QString FTableName;
    std::unique_ptr<TOptionsLink> FOptionsLink;
    std::unique_ptr<TDADataSetOptions> FOptions;
    std::unique_ptr<TSmartFetchOptions> FSmartFetch;
    std::unique_ptr<TDAEncryption> FEncryption;
    std::unique_ptr<TDAConditions> FConditions;
    std::unique_ptr<TDADataSetMapRules> FDataTypeMap;
    int FFetchRows = 25;
    bool FUniDirectional = false;
    bool FFetchAll = false;
    bool FNonBlocking = false;
    bool FReadOnly = false;
    bool FAutoCommit = true;
    QString FKeyFields;
    // The key fields a provider update found; dropped at every open.
    QString FProviderKeyFields;
    QString FFilterSQL;
    QString FUpdatingTable;
    int FRowsAffected = -1;
    int FParamsProcessed = 0;
    int FServerRecordCount = 0;
    bool FRecordCountFailed = false;
    std::int64_t FLastInsertId = 0;
    // Connection uses held by Prepare, by an unfinished fetch and by an execution until the
    // command reports its end.
    bool FPreparedUse = false;
    bool FFetchUse = false;
    bool FExecuteUse = false;
    bool FFetchCancel = false;
    // Set while Execute runs a statement itself, not through an open.
    bool FRunningExecute = false;
    bool FLockMonitor = false;
    // An update command that the updater made: it sends no SQL monitor notices of its own.
    bool FInternal = false;
    // Controls this dataset disabled for a background execution.
    bool FBackgroundControls = false;
    bool FReading = false;
    // Active as read while reading; Loaded consumes it.
    bool FStreamedActive = false;
};

} // namespace tolvane
