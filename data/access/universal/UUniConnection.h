#pragma once
// The universal connection and transaction: the database kind is chosen at run time by
// ProviderName, and every provider-layer class comes from that provider. The connection adds
// the database, the port, the provider-specific option lines and the SQL macros, and reports
// the errors of connect and disconnect as EUniError.
#include "data/access/components/UDAConnection.h"
#include "data/access/components/UDATransaction.h"
#include "data/access/universal/UOptionLines.h"
#include "data/access/universal/UUniProvider.h"
#include "data/access/universal/UUniSqlFormatter.h"

#include <QStringList>
#include <exception>
#include <memory>
#include <vector>

namespace tolvane {

class TUniConnection;

// An error of the data-access layer as the universal components report it: the provider's
// error is kept as the inner error and answers the error's questions.
class EUniError : public EDAError
{
public:
    // The error being handled, which this one keeps alive.
    explicit EUniError(std::exception_ptr inner);
    // Shares an error that lives longer than this one.
    explicit EUniError(EDAError &inner);

    EDAError *InnerError() const { return FInner; }
    bool IsFatalError() const override { return FInner && FInner->IsFatalError(); }
    bool IsKeyViolation() const override { return FInner && FInner->IsKeyViolation(); }

private:
    std::exception_ptr FOwned;
    EDAError *FInner = nullptr;
};

class TUniMacros;

// A macro of the connection: its value is used when its condition is empty or holds.
class TUniMacro
{
public:
    explicit TUniMacro(TUniMacros &owner) : FOwner(owner) {}
    const QString &Name() const { return FName; }
    const QString &Value() const { return FValue; }
    const QString &Condition() const { return FCondition; }
    void SetName(const QString &value);
    void SetValue(const QString &value);
    void SetCondition(const QString &value);
    void AssignTo(TUniMacro &dest) const;

private:
    TUniMacros &FOwner;
    QString FName, FValue, FCondition;
};

class TUniMacros
{
public:
    explicit TUniMacros(std::function<void()> onChange) : FOnChange(std::move(onChange)) {}
    TUniMacros(const TUniMacros &) = delete;
    TUniMacros &operator=(const TUniMacros &) = delete;

    int Count() const { return int(FItems.size()); }
    TUniMacro &GetItem(int index) const { return *FItems.at(size_t(index)); }
    TUniMacro &Add(const QString &name, const QString &value,
                   const QString &condition = QString());
    void Delete(int index);
    void Clear();
    void Assign(const TUniMacros &source);
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    // Tells the connection, unless inside an update bracket.
    void Changed();

private:
    std::function<void()> FOnChange;
    std::vector<std::unique_ptr<TUniMacro>> FItems;
    int FUpdateCount = 0;
};

class TUniConnectionOptions : public TDAConnectionOptions
{
public:
    using TDAConnectionOptions::TDAConnectionOptions;
    bool ConvertEOL() const;
    void SetConvertEOL(bool value);
};

class TUniTransaction;

// The option lines of a universal connection: a change closes the connection first.
class TUniConnectionSpecificOptions : public TSpecificOptionsHolder
{
public:
    explicit TUniConnectionSpecificOptions(TUniConnection &connection);

protected:
    void ValuesChanging() override;

private:
    TUniConnection &FConnection;
};

// The option lines of a universal transaction: they change only while it is inactive, and
// reach its provider transaction at once when it has one.
class TUniTransactionSpecificOptions : public TSpecificOptionsHolder
{
public:
    explicit TUniTransactionSpecificOptions(TUniTransaction &transaction);

protected:
    // "Can't perform operation on active transaction"
    void ValuesChanging() override;
    void ValuesChanged() override;

private:
    TUniTransaction &FTransaction;
};

class TUniTransaction : public TDATransaction
{
public:
    TUniTransaction();

    TSpecificOptionsList &SpecificOptions() { return FSpecificOptions.Lines(); }
    void AssignTo(TUniTransaction &dest) const;

    void Commit() override;
    void Rollback() override;
    void Savepoint(const QString &name) override;
    void ReleaseSavepoint(const QString &name) override;
    void RollbackToSavepoint(const QString &name) override;

protected:
    TDlTransactionClass GetProviderTransactionClass() override;
    void SetProviderTransaction(TDlTransaction &transaction) override;

private:
    friend class TUniTransactionSpecificOptions;

    TUniConnection &UsedUniConnection() const;
    // Connections that run several transactions check here what the server would refuse.
    void CheckActiveWhenMultiple();
    // The lines reach the provider transaction.
    void ApplySpecificOptions(TDlTransaction &transaction);

    TUniTransactionSpecificOptions FSpecificOptions{*this};
};

// The logon dialog class of the universal connections: none until a host installs one, so a
// connect with LoginPrompt shows no dialog. For the main thread only.
TConnectDialogClass UniConnectDialogClass();
void SetUniConnectDialogClass(TConnectDialogClass dialogClass);

class TUniConnection : public TCustomDAConnection
{
public:
    // loading: read from stored component data (see TCustomDAConnection).
    explicit TUniConnection(bool loading = false);
    ~TUniConnection() override;

    const QString &ProviderName() const { return FProviderName; }
    // Takes the trimmed name; a different provider drops the provider connection.
    void SetProviderName(const QString &name);
    const QString &Database() const { return FDatabase; }
    void SetDatabase(const QString &value);
    int Port() const { return FPort; }
    void SetPort(int value);
    TSpecificOptionsList &SpecificOptions() { return FSpecificOptions.Lines(); }
    TUniMacros &Macros() { return FMacros; }
    std::uint32_t MacroGeneration() const { return FMacroGeneration; }
    TUniConnectionOptions &Options();

    // The registered provider; raises when ProviderName names none.
    TUniProvider &EnsureProvider();
    // The registered provider, none when ProviderName names none.
    TUniProvider *Provider() const { return FProvider; }
    // The server's product name and version; "Connection is not connected" when closed.
    QString GetServerNameAndVersion();
    QString GetCurrentSchema() override;
    // Expands the brace escapes and macros of a statement text for the provider.
    void ExpandMacros(QString &sql);
    TUniTransaction *GetTransaction(int index);
    void SetDefaultTransaction(TUniTransaction *transaction);

    // The procedure calls leave the internal command expanding statements again.
    Variant ExecProc(const QString &name, const std::vector<Variant> &params = {}) override;
    Variant ExecProcEx(const QString &name, const std::vector<Variant> &params) override;

    bool GetInTransaction() override;
    TDATransaction *UsedTransaction() override;
    bool IsMultipleTransactionsSupported() override;
    void CreateIConnection() override;
    void AssignConnect(TCustomDAConnection &source) override;
    void AssignTo(TCustomDAConnection &dest) const override;
    Variant GetConnectionStringParam(int code) override;
    void SetConnectionStringParam(int code, const Variant &value) override;
    std::unique_ptr<TDATransaction> CreateTransaction() override;
    std::unique_ptr<TCustomDASQL> CreateSQL() override;
    std::unique_ptr<TCustomDADataSet> CreateDataSet() override;
    std::unique_ptr<TDAMetaData> CreateMetaData() override;

protected:
    void DoConnect() override;
    void DoDisconnect() override;
    TDlConnectionClass GetIConnectionClass() override;
    void FillConnectionProps(TDlConnection &connection) override;
    void SetConnectionProps(TDlConnection &connection) override;
    std::unique_ptr<TDlConnection>
    SetIConnection(std::unique_ptr<TDlConnection> connection) override;
    TDlConnectionParametersClass GetConnectionParametersClass() override;
    const TDlConnectionPoolManagerClass *GetConnectionPoolingManagerClass() override;
    void FillConnectionParameters(TDlConnectionParameters &parameters) override;
    std::unique_ptr<TDAConnectionOptions> CreateOptions() override;
    std::unique_ptr<TConnectionStringBuilder> CreateConnectionStringBuilder() override;
    TConnectDialogClass ConnectDialogClass() const override { return UniConnectDialogClass(); }
    void DoError(EDAError &error, bool &fail, bool &reconnect, bool &reexecute,
                 int reconnectAttempt, TConnLostCause &connLostCause) override;

private:
    void MacrosModified();
    // The internal SQL command expands statements as universal commands do by default.
    void ResetInternalExpansion();
    void BuildMacroLists();
    bool EvaluateCondition(const QString &condition, int depth) const;
    // The option of the provider's connection list passed under the code, or none.
    TOption *ConnectionOption(int code) const;

    QString FProviderName;
    TUniProvider *FProvider = nullptr;
    int FPort = 0;
    QString FDatabase;
    TUniConnectionSpecificOptions FSpecificOptions{*this};
    TUniMacros FMacros;
    QStringList FMacroNames;
    QStringList FMacroValues;
    bool FMacrosChanged = false;
    std::uint32_t FMacroGeneration = 0;
    std::unique_ptr<TUniSqlFormatter> FFormatter;
    TUniProvider::TSqlFormatterClass FFormatterClass = nullptr;
};

} // namespace tolvane
