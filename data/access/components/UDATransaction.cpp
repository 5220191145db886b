/*
 * Runs one transaction over one or more connections through a provider transaction, which is
 * either owned here or, when FShared is set, borrowed from the default connection.
 * StartTransaction prepares the connections and starts the provider; EndTransaction closes
 * dependents, commits or rolls back, and gives the connects back. Commands bracket their work with
 * AcquireForUse, AccountStatement and ReleaseAfterUse, where FUseCount, FUncommittedStatements and
 * FExplicitlyStarted decide when the work is committed. FPrepared marks connects that are still
 * held. DisconnectTransaction and RestoreAfterFailover carry the use count over a lost connection.
 */
#include "data/access/components/UDATransaction.h"

#include "data/access/components/UDAConnection.h"
#include "data/access/components/UDADataSet.h"
#include "data/access/components/UDALoader.h"
#include "data/access/components/UDAMetaData.h"
#include "data/access/components/UDASQL.h"
#include "data/access/components/UDASQLMonitor.h"
#include "data/access/components/UDBAccessUtils.h"
#include "data/access/provider/UDlProps.h"
#include "data/access/provider/UDlRecordSet.h"
#include "data/memory/UDataSupport.h"
#include "data/memory/UDlAssert.h"
#include "platform/UCleanupLog.h"
#include "platform/UScopeGuard.h"

#include <algorithm>

namespace tolvane {

TDATransaction::TDATransaction() = default;

TDATransaction::~TDATransaction()
{
    // Makes CloseTransaction drop a fatal error, even in the unforced calls that RemoveConnection
    // makes.
    FDestroying = true;
    try {
        CloseTransaction(true);
    } catch (const std::exception &error) {
        LogCleanupFailure(QStringLiteral("Closing a transaction: ") + ErrorMessage(error));
    }
    // The dependents are detached after the close, which still needs the list of connections to
    // reach them.
    DetachDependents();
    FreeProviderTransaction();
    // Reported, as a command or dataset is, only once a connection named its monitor.
    if (!FShared && !FClassName.isEmpty()) {
        try {
            TCustomDASQLMonitor::TraceObjectDestroyed(this, FClassName);
        } catch (...) {
            // A monitor's failure must not stop the transaction from going away.
        }
    }
}

void TDATransaction::DetachDependents()
{
    for (TCustomDAConnection *connection : FConnections) {
        for (TCustomDASQL *sql : connection->SQLClients())
            sql->DetachTransaction(*this);
        for (TDataSet *client : connection->DataSets())
            if (auto *dataSet = dynamic_cast<TCustomDADataSet *>(client))
                dataSet->DetachTransaction(*this);
        for (TObject *client : connection->Clients()) {
            if (auto *metaData = dynamic_cast<TDAMetaData *>(client))
                metaData->DetachTransaction(*this);
            auto *loader = dynamic_cast<TDALoader *>(client);
            // The qualified call bypasses an override of GetTransaction in a descendant of the
            // loader.
            if (loader && loader->TDALoader::GetTransaction() == this)
                loader->SetTransaction(nullptr);
        }
    }
    NotifyFree();
    // RemoveConnection erases from this list, so the loop takes the last entry until none is left
    // instead of iterating over it.
    while (!FConnections.empty())
        RemoveConnection(FConnections.back());
}

// --- settings ---------------------------------------------------------------------------------

void TDATransaction::CheckActive()
{
    if (!DetectActive())
        throw Exception(QStringLiteral("Can't perform operation on inactive transaction"));
}

void TDATransaction::CheckInactive()
{
    if (DetectActive())
        throw Exception(QStringLiteral("Can't perform operation on active transaction"));
}

// The provider is asked, not FPrepared or the use count. Without a provider transaction the answer
// is inactive.
bool TDATransaction::DetectActive()
{
    return FProviderTransaction && FProviderTransaction->GetInTransaction();
}

void TDATransaction::SetIsolationLevel(TDlIsolationLevel value)
{
    // The provider gets the value first, so if it refuses by throwing, the field keeps the old
    // one. With no provider transaction yet, SetProviderTransaction passes the field on later.
    CheckInactive();
    if (FProviderTransaction)
        FProviderTransaction->SetProp(prIsolationLevel, int(value));
    FIsolationLevel = value;
}

void TDATransaction::SetReadOnly(bool value)
{
    CheckInactive();
    if (FProviderTransaction)
        FProviderTransaction->SetProp(prTransactionReadOnly, value);
    FReadOnly = value;
}

void TDATransaction::SetTransactionType(TTransactionType value)
{
    CheckInactive();
    // Another type needs a provider transaction of another class; the next
    // CheckProviderTransaction makes it.
    if (value != FTransactionType)
        FreeProviderTransaction();
    FTransactionType = value;
}

// --- connections ------------------------------------------------------------------------------

TCustomDAConnection *TDATransaction::UsedConnection() const
{
    // Without a default connection, the one added first serves; null when there is none.
    if (FDefaultConnection)
        return FDefaultConnection;
    return FConnections.empty() ? nullptr : FConnections.front();
}

void TDATransaction::SetDefaultConnection(TCustomDAConnection *connection)
{
    if (connection == FDefaultConnection)
        return;
    // Removing the old default also clears FDefaultConnection and closes a running native
    // transaction. If adding the new one then throws, the default stays null.
    if (FDefaultConnection)
        RemoveConnection(FDefaultConnection);
    if (connection)
        AddConnection(connection);
    FDefaultConnection = connection;
}

// Answers the connection's index in the list; adding one that is already there changes nothing and
// gives its existing index.
int TDATransaction::AddConnection(TCustomDAConnection *connection)
{
    const auto it = std::find(FConnections.begin(), FConnections.end(), connection);
    if (it != FConnections.end())
        return int(it - FConnections.begin());
    if (DetectActive()) {
        // A transaction of this type can take in a connection while it runs, but the provider
        // connection must exist before it can be handed over.
        if (FTransactionType == ttMTS) {
            connection->CreateIConnection();
            FProviderTransaction->AddConnection(connection->GetIConnection());
        } else {
            // A native transaction runs on the connections it started with.
            CloseTransaction(false);
        }
    }
    FConnections.push_back(connection);
    // Kept for the trace in the destructor, where a descendant's part of the object is already
    // gone.
    FClassName = ClassNameOf(this);
    connection->AddTransaction(this);
    return int(FConnections.size()) - 1;
}

void TDATransaction::RemoveConnection(TCustomDAConnection *connection)
{
    if (std::find(FConnections.begin(), FConnections.end(), connection) == FConnections.end())
        return;
    // The close comes while the connection is still listed, so its dependents are closed and its
    // connect is given back too. If the close throws, the connection stays in the list.
    if (DetectActive() && FTransactionType == ttNative)
        CloseTransaction(false);
    if (connection == FDefaultConnection)
        FDefaultConnection = nullptr;
    std::erase(FConnections, connection);
    // A shared provider transaction belongs to the provider connection, so its connections are
    // left alone.
    if (!FShared && FProviderTransaction && connection->GetIConnection())
        FProviderTransaction->RemoveConnection(connection->GetIConnection());
    connection->RemoveTransaction(this);
}

// --- the provider transaction -----------------------------------------------------------------

TDlTransactionClass TDATransaction::GetProviderTransactionClass()
{
    // This class is common to the providers; for a native transaction a descendant has to name its
    // own.
    if (FTransactionType == ttMTS)
        return &NewInstance<TMTSTransaction, TDlTransaction>;
    throw EAssertionFailed(QStringLiteral("Must be overrided"));
}

void TDATransaction::FreeProviderTransaction()
{
    // The provider connection's own transaction outlives this component.
    if (FShared && FProviderTransaction) {
        // The error callback captures this object, so it must be cleared before a provider
        // transaction that lives on is let go.
        FProviderTransaction->SetOnError(nullptr);
        FProviderTransaction->SetOwnerComponent(nullptr);
    }
    FProviderTransaction = nullptr;
    FOwnedProviderTransaction.reset();
}

// Lets go of a provider connection. A borrowed transaction is forgotten only if it is that
// connection's own, without touching its handlers; an owned one stays and just loses the
// connection.
void TDATransaction::ClearProviderRefs(TDlConnection *connection)
{
    if (FShared) {
        if (FProviderTransaction == connection->GetInternalTransaction())
            FProviderTransaction = nullptr;
    } else if (FProviderTransaction) {
        FProviderTransaction->RemoveConnection(connection);
    }
}

void TDATransaction::CheckProviderTransaction()
{
    if (FShared) {
        if (!FDefaultConnection || !FDefaultConnection->GetIConnection())
            throw EAssertionFailed(QStringLiteral("DBAccess"));
        TDlTransaction *own = FDefaultConnection->GetIConnection()->GetInternalTransaction();
        // The provider connection may have been replaced since the last use; its new internal
        // transaction then needs the settings and callbacks again.
        if (own != FProviderTransaction) {
            FreeProviderTransaction();
            FProviderTransaction = own;
            SetProviderTransaction(*own);
        }
        return;
    }
    // A connection that changed its provider needs a transaction of another class.
    const TDlTransactionClass wanted = GetProviderTransactionClass();
    // The same factory means the same class, so the object is kept along with its state.
    if (FOwnedProviderTransaction && FProviderTransaction == FOwnedProviderTransaction.get() &&
        FOwnedProviderTransactionClass == wanted)
        return;
    FreeProviderTransaction();
    FOwnedProviderTransaction = wanted();
    FOwnedProviderTransactionClass = wanted;
    FProviderTransaction = FOwnedProviderTransaction.get();
    SetProviderTransaction(*FProviderTransaction);
}

void TDATransaction::SetProviderTransaction(TDlTransaction &transaction)
{
    // The settings held here are handed over whenever a provider transaction is taken on, which
    // covers values set before one existed.
    transaction.SetProp(prIsolationLevel, int(FIsolationLevel));
    transaction.SetProp(prTransactionReadOnly, FReadOnly);
    transaction.SetOnError(
        [this](EDAError &error, bool &fail) { HandleProviderError(error, fail); });
    transaction.SetOwnerComponent(this);
}

void TDATransaction::HandleProviderError(EDAError &error, bool &fail)
{
    // The error is traced and shown to OnError before a fatal one closes the transaction, so the
    // handler still finds it as it was.
    TCustomDASQLMonitor::TraceError(error);
    if (OnError)
        OnError(*this, error, fail);
    // Closing may raise a further error through this same callback. That error is still traced and
    // reported, but does not start a second close.
    if (FInErrorHandling || !error.IsFatalError())
        return;
    FInErrorHandling = true;
    const TScopeExit done([this] { FInErrorHandling = false; });
    try {
        CloseTransaction(true);
    } catch (const std::exception &closeError) {
        // The error being reported is the one the caller needs to see.
        LogCleanupFailure(QStringLiteral("Closing a transaction after a fatal error: ") +
                          QString::fromUtf8(closeError.what()));
    }
}

// Sends a disconnect event to the clients that resolve to this transaction. Connections limited to
// one transaction are skipped. The list is copied because a client's reaction may change it.
void TDATransaction::CloseDependents()
{
    for (TCustomDAConnection *connection : std::vector<TCustomDAConnection *>(FConnections)) {
        if (!connection->IsMultipleTransactionsSupported())
            continue;
        for (TObject *client : connection->Clients())
            if (UsesThisTransaction(client))
                connection->SendConnectEvent(client, false);
    }
}

// A dataset, metadata or command counts by the transaction it resolves to, which need not be one
// set on it directly. Other clients, loaders among them, do not count.
bool TDATransaction::UsesThisTransaction(TObject *client) const
{
    if (auto *dataSet = dynamic_cast<TCustomDADataSet *>(client))
        return dataSet->ResolveTransaction() == this;
    if (auto *metaData = dynamic_cast<TDAMetaData *>(client))
        return metaData->ResolveTransaction() == this;
    if (auto *sql = dynamic_cast<TCustomDASQL *>(client))
        return sql->ResolveTransaction() == this;
    return false;
}

void TDATransaction::PrepareTransaction(bool checkOnly)
{
    // With checkOnly each connection must already be open. Otherwise a closed one is accepted in
    // disconnected mode, because the next step opens it.
    for (TCustomDAConnection *connection : FConnections)
        if (!connection->Connected() &&
            (checkOnly || !connection->Options().DisconnectedMode()))
            throw Exception(QStringLiteral("One of the connections in the transaction is not "
                                           "active"));
    if (!checkOnly) {
        for (size_t i = 0; i < FConnections.size(); ++i) {
            TCustomDAConnection *connection = FConnections[i];
            if (!connection->Options().DisconnectedMode())
                continue;
            try {
                connection->InternalConnect();
            } catch (...) {
                // If the third of three such connections fails, the first two are released, and
                // the third as well if it reports itself connected. Those not yet tried are left
                // alone.
                for (size_t j = 0; j <= i; ++j)
                    if (FConnections[j]->Options().DisconnectedMode() &&
                        FConnections[j]->Connected())
                        FConnections[j]->InternalDisconnect();
                throw;
            }
        }
    }
    CheckProviderTransaction();
    // Stays true only if each connection is in disconnected mode; a single one that stays
    // connected makes it false.
    FDisconnectedMode = true;
    for (TCustomDAConnection *connection : FConnections) {
        FProviderTransaction->AddConnection(connection->GetIConnection());
        FDisconnectedMode = FDisconnectedMode && connection->Options().DisconnectedMode();
    }
    // A check-only preparation opened nothing, so it must not make UnprepareTransaction disconnect
    // anything.
    FPrepared = !checkOnly;
}

void TDATransaction::UnprepareTransaction()
{
    if (!FPrepared)
        return;
    // Cleared before the disconnects, so a call that comes back here through them returns at once
    // and the connects are given back once.
    FPrepared = false;
    FUseCount = 0;
    FExplicitlyStarted = false;
    FUncommittedStatements = 0;
    const std::vector<TCustomDAConnection *> connections = FConnections;
    // Auto-commit is restored while the connections are still held, undoing what StartTransaction
    // suppressed.
    for (TCustomDAConnection *connection : connections)
        if (!connection->IsMultipleTransactionsSupported())
            connection->RestoreAutoCommit();
    for (TCustomDAConnection *connection : connections)
        connection->InternalDisconnect();
}

// --- explicit use -----------------------------------------------------------------------------

void TDATransaction::StartTransaction()
{
    CheckInactive();
    // A database limited to one transaction may already be in one that was started outside this
    // object.
    for (TCustomDAConnection *connection : FConnections)
        if (!connection->IsMultipleTransactionsSupported() &&
            connection->DetectInTransaction(false))
            throw Exception(QStringLiteral("Multiple transactions are not supported by the "
                                           "database"));
    PrepareTransaction(false);
    std::int32_t messageId = 0;
    TCustomDASQLMonitor::TraceTransactionStart(this, messageId, true);
    // Failover is handled for a lone connection; with several, a lost connection goes to the
    // caller as an error.
    TCustomDAConnection *single = FConnections.size() == 1 ? FConnections.front() : nullptr;
    if (single)
        single->PushOperation(clTransStart, single->IsFailOverAllowed());
    StartWait();
    {
        // Runs on success too, where the active check skips the release of the connects.
        TScopeExit finish([&] {
            StopWait();
            if (single)
                single->PopOperation();
            // A start that failed gives back the connects its preparation held, once: the
            // transaction is no longer prepared, so no later end gives them back again.
            if (!DetectActive()) {
                FPrepared = false;
                for (TCustomDAConnection *connection :
                     std::vector<TCustomDAConnection *>(FConnections))
                    connection->InternalDisconnect();
            }
        });
        // Repeats only when the connection was lost during the start itself: the connection is
        // restored, everything is prepared again and the start is retried. A successful start
        // leaves the loop.
        for (;;) {
            try {
                FProviderTransaction->StartTransaction();
                break;
            } catch (const EFailOver &failOver) {
                if (failOver.LostCause() != clTransStart || !single)
                    throw;
                single->RestoreAfterFailOver();
                PrepareTransaction(false);
            }
        }
    }
    for (TCustomDAConnection *connection : FConnections)
        if (!connection->IsMultipleTransactionsSupported())
            connection->SuppressAutoCommit();
    // The count of 1 stands for whoever started the transaction. AcquireForUse clears the explicit
    // flag afterwards when a statement was the cause.
    FUseCount = 1;
    FExplicitlyStarted = true;
    TCustomDASQLMonitor::TraceTransactionStart(this, messageId, false);
    if (OnStart)
        OnStart(*this);
}

void TDATransaction::EndTransaction(bool commit)
{
    // There is no check for an active transaction here: an unprepared one is prepared, and the
    // provider decides what the call means.
    if (!FPrepared)
        PrepareTransaction(false);
    std::int32_t messageId = 0;
    const auto trace = [&](bool before) {
        if (commit)
            TCustomDASQLMonitor::TraceCommit(this, messageId, before);
        else
            TCustomDASQLMonitor::TraceRollback(this, messageId, before);
    };
    trace(true);
    StartWait();
    {
        // Also runs when the commit or rollback throws. If the provider is then still in the
        // transaction, the connects and counters are kept, so the caller can try again or roll
        // back.
        TScopeExit finish([&] {
            trace(false);
            if (!FProviderTransaction || !FProviderTransaction->GetInTransaction())
                UnprepareTransaction();
            StopWait();
        });
        CloseDependents();
        if (commit)
            FProviderTransaction->Commit();
        else
            FProviderTransaction->Rollback();
    }
    // Raised after the connects are given back and the wait has ended, and not at all when the
    // operation failed.
    const TNotifyEvent &event = commit ? OnCommit : OnRollback;
    if (event)
        event(*this);
}

void TDATransaction::Commit()
{
    EndTransaction(true);
}

void TDATransaction::Rollback()
{
    EndTransaction(false);
}

// The transaction stays open, so the dependents, the connects and the use count are left as they
// are; only the tally of uncommitted statements starts again.
void TDATransaction::EndRetaining(bool commit)
{
    CheckActive();
    const auto trace = commit ? TCustomDASQLMonitor::TraceCommitRetaining
                              : TCustomDASQLMonitor::TraceRollbackRetaining;
    std::int32_t messageId = 0;
    trace(this, messageId, true);
    if (commit)
        FProviderTransaction->CommitRetaining();
    else
        FProviderTransaction->RollbackRetaining();
    FUncommittedStatements = 0;
    trace(this, messageId, false);
    const TNotifyEvent &event = commit ? OnCommitRetaining : OnRollbackRetaining;
    if (event)
        event(*this);
}

void TDATransaction::CommitRetaining()
{
    EndRetaining(true);
}

void TDATransaction::RollbackRetaining()
{
    EndRetaining(false);
}

// The shared body of the three savepoint calls, which pass the provider method and the matching
// trace. If the provider throws, the closing trace is not sent.
void TDATransaction::SavepointOperation(const QString &name, TSavepointOperation operation,
                                        TSavepointTrace trace)
{
    // Checks the connections and readies the provider transaction without opening a connection or
    // marking this object as prepared.
    if (!FPrepared)
        PrepareTransaction(true);
    std::int32_t messageId = 0;
    trace(this, name, messageId, true);
    (FProviderTransaction->*operation)(name);
    trace(this, name, messageId, false);
}

void TDATransaction::Savepoint(const QString &name)
{
    SavepointOperation(name, &TDlTransaction::Savepoint, TCustomDASQLMonitor::TraceSavepoint);
}

void TDATransaction::ReleaseSavepoint(const QString &name)
{
    SavepointOperation(name, &TDlTransaction::ReleaseSavepoint,
                       TCustomDASQLMonitor::TraceReleaseSavepoint);
}

void TDATransaction::RollbackToSavepoint(const QString &name)
{
    SavepointOperation(name, &TDlTransaction::RollbackToSavepoint,
                       TCustomDASQLMonitor::TraceRollbackToSavepoint);
}

// Ends an active transaction by DefaultCloseAction and does nothing to an inactive one. With
// force, an error from ending it is swallowed so that the caller can go on cleaning up.
void TDATransaction::CloseTransaction(bool force)
{
    if (!DetectActive())
        return;
    try {
        if (DefaultCloseAction == taCommit)
            Commit();
        else
            Rollback();
    } catch (const EDAError &error) {
        // Tested before force, since during destruction an unforced close must also let a fatal
        // error pass.
        if (FDestroying && error.IsFatalError())
            return;
        if (!force)
            throw;
        // Brings the provider's state back to rest after the failed end, as no further attempt
        // follows.
        if (FProviderTransaction)
            FProviderTransaction->Reset();
    } catch (...) {
        if (!force)
            throw;
    }
}

// --- the statement protocol -------------------------------------------------------------------

void TDATransaction::AcquireForUse()
{
    // A count of 0 with an active transaction occurs when ReleaseAfterUse left uncommitted work
    // open; the new user then joins it and the count becomes 1.
    if (FUseCount == 0 && !DetectActive()) {
        // StartTransaction counts the first user itself; one that fails counts nobody.
        StartTransaction();
        // Marks the transaction as started by a statement, which lets AccountStatement commit it.
        FExplicitlyStarted = false;
        return;
    }
    ++FUseCount;
}

void TDATransaction::AccountStatement(bool commit)
{
    // Without a wish to commit, or inside an explicit transaction that does not allow it, the
    // statement is just counted as uncommitted. That count later keeps ReleaseAfterUse from
    // closing the transaction.
    if (!commit || (FExplicitlyStarted && !AllowsAutoCommitWhenExplicit())) {
        ++FUncommittedStatements;
    } else if (FUseCount == 1) {
        // The sole user can end the transaction fully; this also sets the use count to 0, so the
        // ReleaseAfterUse that follows does nothing.
        Commit();
    } else if (FUseCount > 1) {
        // Others still use the transaction, so the work is committed without ending it.
        CommitRetaining();
    }
}

void TDATransaction::UnaccountStatement()
{
    // A commit in between may already have zeroed the count, which must not go below 0.
    if (FUncommittedStatements > 0)
        --FUncommittedStatements;
}

void TDATransaction::ReleaseAfterUse()
{
    // The last user ends the transaction only in disconnected mode and only with no work
    // uncommitted. Otherwise it stays open: with uncommitted work the count drops to 0, and
    // outside disconnected mode it stays at 1.
    if (FUseCount == 1) {
        if (FDisconnectedMode) {
            if (FUncommittedStatements == 0)
                CloseTransaction(false);
            else
                FUseCount = 0;
        }
    } else if (FUseCount > 1) {
        // An explicit start holds 1, so a command inside it raises the count to 2 and brings it
        // back to 1 here.
        --FUseCount;
    }
}

// --- lost connections -------------------------------------------------------------------------

void TDATransaction::DisconnectTransaction()
{
    const bool active = DetectActive();
    const int useCount = FUseCount;
    if (active) {
        // The use count is remembered only if the provider reports the transaction as reserved;
        // the 0 otherwise tells RestoreAfterFailover to do nothing.
        FFailoverUseCount = FProviderTransaction->TransactionReservedB() ? FUseCount : 0;
        // The statements are released before the transaction they belong to ends. The provider is
        // then called directly, so neither the commit and rollback events nor the dependents'
        // disconnect events are raised.
        ReleaseStatements();
        try {
            if (DefaultCloseAction == taCommit)
                FProviderTransaction->Commit();
            else
                FProviderTransaction->Rollback();
        } catch (const std::exception &) {
            // The connection is lost: what the server kept is gone with it.
            FProviderTransaction->Reset();
        }
        if (useCount == 1)
            for (TCustomDAConnection *connection :
                 std::vector<TCustomDAConnection *>(FConnections))
                connection->InternalDisconnect();
    } else {
        FFailoverUseCount = 0;
    }
    // Cleared here as well, because UnprepareTransaction returns without touching the counters
    // when nothing was prepared.
    FUseCount = 0;
    FExplicitlyStarted = false;
    FUncommittedStatements = 0;
    UnprepareTransaction();
}

// Unprepares the record sets and commands that resolve to this transaction. A failure is logged
// and the loop goes on, so one statement that cannot be released does not hold back the rest.
void TDATransaction::ReleaseStatements()
{
    for (TCustomDAConnection *connection : std::vector<TCustomDAConnection *>(FConnections)) {
        for (TDataSet *client : connection->DataSets()) {
            auto *dataSet = dynamic_cast<TCustomDADataSet *>(client);
            if (!dataSet || !dataSet->GetIRecordSet() || !UsesThisTransaction(dataSet))
                continue;
            try {
                dataSet->GetIRecordSet()->ForceUnPrepare();
            } catch (const std::exception &error) {
                LogCleanupFailure(QStringLiteral("Releasing a dataset's statement: ") +
                                  ErrorMessage(error));
            }
        }
        for (TCustomDASQL *sql : connection->SQLClients()) {
            if (!UsesThisTransaction(sql))
                continue;
            try {
                sql->HandleDisconnect();
            } catch (const std::exception &error) {
                LogCleanupFailure(QStringLiteral("Releasing a command's statement: ") +
                                  ErrorMessage(error));
            }
        }
    }
}

void TDATransaction::RestoreAfterFailover()
{
    if (FFailoverUseCount <= 0)
        return;
    // Starts the provider directly, without the preparation, traces and OnStart of
    // StartTransaction.
    if (!DetectActive())
        FProviderTransaction->StartTransaction();
    // Users from before the loss will still call ReleaseAfterUse. With a remembered count of 2,
    // the first such call brings it to 1 instead of ending the transaction under the other user.
    FUseCount = FFailoverUseCount;
}

} // namespace tolvane
