#pragma once
// The transaction component: one database transaction over one or more connection components,
// with its settings, the provider transaction that does the server work, explicit start,
// commit and rollback, and the protocol through which statements use it implicitly.
#include "data/access/provider/UDlAccess.h"
#include "platform/UFreeNotifier.h"
#include "platform/UObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tolvane {

class TCustomDAConnection;

enum TTransactionType { ttNative = 0, ttMTS = 1 };

// Clients that name a transaction of another connection hold a free notification on it.
class TDATransaction : public TObject, public TFreeNotifier
{
public:
    using TNotifyEvent = std::function<void(TDATransaction &)>;
    using TErrorEvent = std::function<void(TDATransaction &, EDAError &, bool &fail)>;

    TDATransaction();
    ~TDATransaction() override;
    TDATransaction(const TDATransaction &) = delete;
    TDATransaction &operator=(const TDATransaction &) = delete;

    TNotifyEvent OnStart, OnCommit, OnRollback, OnCommitRetaining, OnRollbackRetaining;
    TErrorEvent OnError;
    TDlTransactionAction DefaultCloseAction = taRollback;

    TTransactionType TransactionType() const { return FTransactionType; }
    void SetTransactionType(TTransactionType value);
    TDlIsolationLevel IsolationLevel() const { return FIsolationLevel; }
    void SetIsolationLevel(TDlIsolationLevel value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);

    bool GetActive() { return DetectActive(); }
    virtual bool DetectActive();
    void CheckActive();
    void CheckInactive();

    TCustomDAConnection *DefaultConnection() const { return FDefaultConnection; }
    void SetDefaultConnection(TCustomDAConnection *connection);
    TCustomDAConnection *GetConnection(int index) const { return FConnections.at(size_t(index)); }
    int ConnectionsCount() const { return int(FConnections.size()); }
    virtual TCustomDAConnection *UsedConnection() const;
    int AddConnection(TCustomDAConnection *connection);
    void RemoveConnection(TCustomDAConnection *connection);

    virtual void StartTransaction();
    virtual void Commit();
    virtual void Rollback();
    void CommitRetaining();
    void RollbackRetaining();
    virtual void Savepoint(const QString &name);
    virtual void ReleaseSavepoint(const QString &name);
    virtual void RollbackToSavepoint(const QString &name);
    // Ends an open transaction by the default close action; with force a failure is swallowed
    // and the provider transaction reset.
    void CloseTransaction(bool force);

    // The statement protocol.
    void AcquireForUse();
    void AccountStatement(bool commit);
    // A statement counted as uncommitted that changed nothing, such as a lock, no longer
    // counts.
    void UnaccountStatement();
    void ReleaseAfterUse();
    virtual bool AllowsAutoCommitWhenExplicit() const { return true; }
    int UseCount() const { return FUseCount; }
    int UncommittedStatements() const { return FUncommittedStatements; }
    bool Prepared() const { return FPrepared; }

    // The connection is going away: the statements of its datasets and SQL commands in this
    // transaction are let go (the datasets keep the rows they fetched), then the transaction
    // ends by the default close action.
    void DisconnectTransaction();
    void RestoreAfterFailover();

    // The shared transaction is the provider connection's own internal transaction.
    void SetShared(bool value) { FShared = value; }
    bool Shared() const { return FShared; }
    TDlTransaction *ProviderTransaction() const { return FProviderTransaction; }
    // Makes sure the provider transaction exists and is of the class the connection needs.
    void CheckProviderTransaction();
    // The connection released its provider connection: forget what came from it.
    void ClearProviderRefs(TDlConnection *connection);

protected:
    // A new provider transaction of the class this transaction needs.
    virtual TDlTransactionClass GetProviderTransactionClass();
    virtual void SetProviderTransaction(TDlTransaction &transaction);
    // The provider transaction's error callback: the OnError event, and a fatal error closes
    // the transaction.
    void HandleProviderError(EDAError &error, bool &fail);

private:
    // The SQL commands, datasets, metadata components and loaders that name this transaction,
    // or keep to it while prepared or open, forget it, those of other connections through their
    // free notifications, and the connections leave it.
    void DetachDependents();
    // Where a connection runs several transactions, the datasets, catalog results and commands
    // of this one are closed as for a disconnect before it ends.
    void CloseDependents();
    bool UsesThisTransaction(TObject *client) const;
    // The statements of the transaction's datasets and SQL commands, lost with the connection;
    // their failures are swallowed.
    void ReleaseStatements();
    void PrepareTransaction(bool checkOnly);
    void UnprepareTransaction();
    void FreeProviderTransaction();
    void EndTransaction(bool commit);
    void EndRetaining(bool commit);
    using TSavepointOperation = void (TDlTransaction::*)(const QString &);
    using TSavepointTrace = void (*)(const TObject *, const QString &, std::int32_t &, bool);
    // The savepoint operations need every connection connected, but connect none.
    void SavepointOperation(const QString &name, TSavepointOperation operation,
                            TSavepointTrace trace);

    TTransactionType FTransactionType = ttNative;
    TDlIsolationLevel FIsolationLevel = ilReadCommitted;
    bool FReadOnly = false;
    TCustomDAConnection *FDefaultConnection = nullptr;
    std::vector<TCustomDAConnection *> FConnections;
    TDlTransaction *FProviderTransaction = nullptr;
    std::unique_ptr<TDlTransaction> FOwnedProviderTransaction;
    TDlTransactionClass FOwnedProviderTransactionClass = nullptr;
    bool FShared = false;
    int FUseCount = 0;
    bool FExplicitlyStarted = false;
    int FUncommittedStatements = 0;
    bool FDisconnectedMode = false;
    bool FPrepared = false;
    bool FInErrorHandling = false;
    int FFailoverUseCount = 0;
    bool FDestroying = false;
    // The class of this object, taken when it joins a connection: the destructor that tells
    // the SQL monitor it is gone runs in this base class, which no longer sees it.
    QString FClassName;
};

} // namespace tolvane
