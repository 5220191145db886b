#pragma once
// Class operations only, through which the other units of the data-access layer reach the
// protected members of the connection, transaction, SQL command and SQL dataset components.
// An argument of the wrong class is an assertion naming its class; a null argument where an
// object is required is the assertion "Obj is " followed by the class expected.
#include "data/access/components/UDASQLMonitor.h"
#include "data/access/components/UDAStatementTypes.h"
#include "data/access/provider/UDlAccess.h"
#include "platform/UObject.h"

#include <QString>
#include <cstdint>

namespace tolvane {

class TCustomDAConnection;
class TCustomDASQL;
class TDAParams;
class TDATransaction;
class TDlCommand;
class TDlConnection;
class TDlRecordSet;
class TDlTablesInfo;
class TStringList;

// The class name of an object, without its namespace.
QString ClassNameOf(const TObject *object);

class TDBAccessUtils
{
public:
    TDBAccessUtils() = delete;

    // SQL dataset.
    static void CheckConnection(TObject *dataSet);
    static TDlTablesInfo *GetTablesInfo(TObject *dataSet);
    static TDlRecordSet *GetIRecordSet(TObject *dataSet);
    static TLockMode GetLockMode(TObject *dataSet);

    // SQL dataset or SQL command.
    static TCustomDAConnection *UsedConnection(TObject *obj);
    static void SetAutoCommit(TObject *obj, bool value);
    static void SetMonitorLock(TObject *obj, bool value);
    static TStringList &GetSQL(TObject *obj);
    static QString GetFinalSQL(TObject *obj);
    // Assigns the text with the macro scan and the parameter scan locked as asked; both locks
    // are cleared however the assignment ends.
    static void SetSQLText(TObject *obj, const QString &text, bool lockMacros,
                           bool lockScanParams);
    static TDAParams &GetParams(TObject *obj);
    static void Execute(TObject *obj);
    static int GetRowsAffected(TObject *obj);
    static TDlCommand *GetICommand(TObject *obj);

    // Connection.
    static bool GetAutoCommit(TObject *connection);
    static TDlConnection *GetIConnection(TObject *connection);
    static void InternalConnect(TObject *connection);
    static void InternalDisconnect(TObject *connection);
    static bool IsMultipleTransactionsSupported(TObject *connection);
    static TSQLMonitorClass SQLMonitorClass(TObject *connection);
    // The connection's used transaction, or the transaction the dataset resolves.
    static TDATransaction *UsedTransaction(TObject *obj);

    // SQL command.
    static TDATransaction *GetTransaction(TObject *sql);
    static void SetTransaction(TObject *sql, TDATransaction *transaction);
    // The transaction the command names itself, not the one it would resolve.
    static TDATransaction *GetFTransaction(TObject *sql);

    // Transaction.
    static TDlTransaction *GetITransaction(TObject *transaction);
    // The connection at the index; null beyond the count.
    static TCustomDAConnection *GetConnection(TObject *transaction, int index);
    static void GainTransaction(TObject *transaction);
    static void ReleaseTransaction(TObject *transaction);
    static void AutoCommitTransaction(TObject *transaction, bool commit);
    // The provider transaction's identifier; 0 without an active provider transaction.
    static std::int64_t GetTransactionID(const TObject *transaction);

private:
    // The SQL command itself, or the dataset's internal one.
    static TCustomDASQL &CommandOf(TObject *obj);
};

} // namespace tolvane
