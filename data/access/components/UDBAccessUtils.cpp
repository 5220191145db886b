/*
 * Gives access to connection, transaction, SQL command and dataset components through plain
 * TObject pointers. Each operation finds the real class by a dynamic cast, in As where one class
 * is accepted and in Either where two are, and then forwards to the component. A failed cast ends
 * in WrongObject, so nothing is forwarded for a null or foreign object. No state is kept here;
 * what an operation changes lives in the component it is given.
 */
#include "data/access/components/UDBAccessUtils.h"

#include "data/access/components/UDAConnection.h"
#include "data/access/components/UDADataSet.h"
#include "data/access/components/UDASQL.h"
#include "data/access/components/UDATransaction.h"
#include "data/access/provider/UDlRecordSet.h"
#include "data/memory/UDlAssert.h"
#include "platform/UScopeGuard.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <typeinfo>

namespace tolvane {

// Reads the dynamic class, so a derived component gives its own name rather than that of its base.
// The object must not be null, as typeid of a dereferenced null pointer throws std::bad_typeid.
QString ClassNameOf(const TObject *object)
{
    int status = 0;
    // The demangler returns a buffer from malloc, hence std::free as the deleter. On failure it
    // returns null and the mangled name is used instead.
    std::unique_ptr<char, void (*)(void *)> name(
        abi::__cxa_demangle(typeid(*object).name(), nullptr, nullptr, &status), std::free);
    QString text = QString::fromLatin1(status == 0 ? name.get() : typeid(*object).name());
    // Cuts after the last colon, so tolvane::TDATransaction becomes TDATransaction. Without a
    // colon lastIndexOf gives -1, and mid(0) keeps the whole text.
    return text.mid(text.lastIndexOf(u':') + 1);
}

namespace {

// The name reported for a null argument. A class passed to As, or first to Either, needs a
// specialization below, or the message has no class name to show.
template <class T> constexpr const char *ExpectedName = nullptr;
template <> constexpr const char *ExpectedName<TCustomDAConnection> = "TCustomDAConnection";
template <> constexpr const char *ExpectedName<TDATransaction> = "TDATransaction";
template <> constexpr const char *ExpectedName<TCustomDASQL> = "TCustomDASQL";
template <> constexpr const char *ExpectedName<TCustomDADataSet> = "TCustomDADataSet";

[[noreturn]] void WrongObject(const TObject *obj, const char *expected)
{
    // Null is handled first because ClassNameOf dereferences its argument.
    if (!obj)
        throw EAssertionFailed(QStringLiteral("Obj is ") + QLatin1String(expected));
    throw EAssertionFailed(ClassNameOf(obj));
}

// Carries the constness of the argument over to the result, so a const TObject yields a const
// component. A null pointer casts to null and so takes the same failure path as a wrong class.
template <class T, class O> auto &As(O *obj)
{
    using Target = std::conditional_t<std::is_const_v<O>, const T, T>;
    auto *typed = dynamic_cast<Target *>(obj);
    if (!typed)
        WrongObject(obj, ExpectedName<T>);
    return *typed;
}

// Runs onFirst for an object of class A, onSecond for one of class B.
template <class A, class B, class FA, class FB>
decltype(auto) Either(TObject *obj, FA &&onFirst, FB &&onSecond)
{
    // The classes are tried in order, and both callbacks must return the same type because the
    // return type is deduced from them. A null argument is reported under the first class only:
    // GetSQL(nullptr) says "Obj is TCustomDASQL", UsedConnection(nullptr) says "Obj is
    // TCustomDADataSet". WrongObject does not return, so no value is needed after it.
    if (auto *a = dynamic_cast<A *>(obj))
        return onFirst(*a);
    if (auto *b = dynamic_cast<B *>(obj))
        return onSecond(*b);
    WrongObject(obj, ExpectedName<A>);
}

} // namespace

TCustomDASQL &TDBAccessUtils::CommandOf(TObject *obj)
{
    // The lambdas spell out their reference return type; without it they would return the command
    // by value instead of the component's own object.
    return Either<TCustomDASQL, TCustomDADataSet>(
        obj, [](TCustomDASQL &sql) -> TCustomDASQL & { return sql; },
        [](TCustomDADataSet &dataSet) -> TCustomDASQL & { return dataSet.InternalSQL(); });
}

void TDBAccessUtils::CheckConnection(TObject *dataSet)
{
    As<TCustomDADataSet>(dataSet).CheckConnection();
}

TDlTablesInfo *TDBAccessUtils::GetTablesInfo(TObject *dataSet)
{
    // A dataset may have no record set, in which case the result is null and callers must test it.
    TDlRecordSet *recordSet = As<TCustomDADataSet>(dataSet).GetIRecordSet();
    return recordSet ? &recordSet->TablesInfo() : nullptr;
}

TDlRecordSet *TDBAccessUtils::GetIRecordSet(TObject *dataSet)
{
    return As<TCustomDADataSet>(dataSet).GetIRecordSet();
}

TLockMode TDBAccessUtils::GetLockMode(TObject *dataSet)
{
    return As<TCustomDADataSet>(dataSet).LockMode;
}

TCustomDAConnection *TDBAccessUtils::UsedConnection(TObject *obj)
{
    // The two classes answer differently: a dataset gives its Connection(), a command the
    // connection it resolves through UsedConnection().
    return Either<TCustomDADataSet, TCustomDASQL>(
        obj, [](TCustomDADataSet &dataSet) { return dataSet.Connection(); },
        [](TCustomDASQL &sql) { return sql.UsedConnection(); });
}

void TDBAccessUtils::SetAutoCommit(TObject *obj, bool value)
{
    Either<TCustomDASQL, TCustomDADataSet>(
        obj, [=](TCustomDASQL &sql) { sql.SetAutoCommit(value); },
        [=](TCustomDADataSet &dataSet) { dataSet.SetAutoCommit(value); });
}

void TDBAccessUtils::SetMonitorLock(TObject *obj, bool value)
{
    Either<TCustomDADataSet, TCustomDASQL>(
        obj, [=](TCustomDADataSet &dataSet) { dataSet.SetMonitorLock(value); },
        [=](TCustomDASQL &sql) { sql.SetMonitorLock(value); });
}

TStringList &TDBAccessUtils::GetSQL(TObject *obj)
{
    return Either<TCustomDASQL, TCustomDADataSet>(
        obj, [](TCustomDASQL &sql) -> TStringList & { return sql.SQL(); },
        [](TCustomDADataSet &dataSet) -> TStringList & { return dataSet.SQL(); });
}

QString TDBAccessUtils::GetFinalSQL(TObject *obj)
{
    return Either<TCustomDASQL, TCustomDADataSet>(
        obj, [](TCustomDASQL &sql) { return sql.FinalSQL(); },
        [](TCustomDADataSet &dataSet) { return dataSet.GetFinalSQL(); });
}

void TDBAccessUtils::SetSQLText(TObject *obj, const QString &text, bool lockMacros,
                                bool lockScanParams)
{
    // For a dataset the locks and the text go to its internal command, the same object GetParams
    // reads from.
    TCustomDASQL &sql = CommandOf(obj);
    sql.FLockMacroScan = lockMacros;
    sql.FLockScanParams = lockScanParams;
    // Set up before the text is assigned, so an exception from SetText still clears both flags.
    // They end as false whatever they were before the call, not at their earlier values.
    TScopeExit unlock([&sql] {
        sql.FLockMacroScan = false;
        sql.FLockScanParams = false;
    });
    sql.SQL().SetText(text);
}

TDAParams &TDBAccessUtils::GetParams(TObject *obj)
{
    return CommandOf(obj).Params();
}

void TDBAccessUtils::Execute(TObject *obj)
{
    Either<TCustomDASQL, TCustomDADataSet>(
        obj, [](TCustomDASQL &sql) { sql.Execute(); },
        [](TCustomDADataSet &dataSet) { dataSet.Execute(); });
}

int TDBAccessUtils::GetRowsAffected(TObject *obj)
{
    return Either<TCustomDASQL, TCustomDADataSet>(
        obj, [](TCustomDASQL &sql) { return sql.RowsAffected(); },
        [](TCustomDADataSet &dataSet) { return dataSet.GetRowsAffected(); });
}

TDlCommand *TDBAccessUtils::GetICommand(TObject *obj)
{
    return Either<TCustomDASQL, TCustomDADataSet>(
        obj, [](TCustomDASQL &sql) { return sql.Command(); },
        [](TCustomDADataSet &dataSet) { return dataSet.ProviderCommand(); });
}

bool TDBAccessUtils::GetAutoCommit(TObject *connection)
{
    return As<TCustomDAConnection>(connection).AutoCommit();
}

TDlConnection *TDBAccessUtils::GetIConnection(TObject *connection)
{
    return As<TCustomDAConnection>(connection).GetIConnection();
}

void TDBAccessUtils::InternalConnect(TObject *connection)
{
    As<TCustomDAConnection>(connection).InternalConnect();
}

void TDBAccessUtils::InternalDisconnect(TObject *connection)
{
    As<TCustomDAConnection>(connection).InternalDisconnect();
}

bool TDBAccessUtils::IsMultipleTransactionsSupported(TObject *connection)
{
    return As<TCustomDAConnection>(connection).IsMultipleTransactionsSupported();
}

TSQLMonitorClass TDBAccessUtils::SQLMonitorClass(TObject *connection)
{
    return As<TCustomDAConnection>(connection).SQLMonitorClass();
}

TDATransaction *TDBAccessUtils::UsedTransaction(TObject *obj)
{
    // Takes a connection or a dataset; a SQL command is refused here with an assertion and is
    // served by GetTransaction instead.
    return Either<TCustomDAConnection, TCustomDADataSet>(
        obj, [](TCustomDAConnection &connection) { return connection.UsedTransaction(); },
        [](TCustomDADataSet &dataSet) { return dataSet.ResolveTransaction(); });
}

TDATransaction *TDBAccessUtils::GetTransaction(TObject *sql)
{
    return As<TCustomDASQL>(sql).GetTransaction();
}

void TDBAccessUtils::SetTransaction(TObject *sql, TDATransaction *transaction)
{
    As<TCustomDASQL>(sql).SetTransaction(transaction);
}

TDATransaction *TDBAccessUtils::GetFTransaction(TObject *sql)
{
    return As<TCustomDASQL>(sql).FTransaction;
}

TDlTransaction *TDBAccessUtils::GetITransaction(TObject *transaction)
{
    return As<TDATransaction>(transaction).ProviderTransaction();
}

TCustomDAConnection *TDBAccessUtils::GetConnection(TObject *transaction, int index)
{
    const TDATransaction &typed = As<TDATransaction>(transaction);
    // The range is tested here because the transaction's own GetConnection uses at(), which
    // throws. With two connections, indexes 0 and 1 give a connection, while -1 and 2 give null.
    return index >= 0 && index < typed.ConnectionsCount() ? typed.GetConnection(index) : nullptr;
}

void TDBAccessUtils::GainTransaction(TObject *transaction)
{
    // Enters the statement protocol of the transaction; ReleaseTransaction is the matching call,
    // and AutoCommitTransaction accounts for the statement.
    As<TDATransaction>(transaction).AcquireForUse();
}

void TDBAccessUtils::ReleaseTransaction(TObject *transaction)
{
    As<TDATransaction>(transaction).ReleaseAfterUse();
}

void TDBAccessUtils::AutoCommitTransaction(TObject *transaction, bool commit)
{
    As<TDATransaction>(transaction).AccountStatement(commit);
}

std::int64_t TDBAccessUtils::GetTransactionID(const TObject *transaction)
{
    TDlTransaction *provider = As<TDATransaction>(transaction).ProviderTransaction();
    // The identifier is read only while the provider reports an open transaction, and the null
    // test must come first because a component may have no provider transaction yet.
    return provider && provider->GetInTransaction() ? provider->TransactionReservedA() : 0;
}

} // namespace tolvane
