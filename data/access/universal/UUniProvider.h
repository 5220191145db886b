#pragma once
// Providers and their registry. A provider is the one object of a database kind that hands the
// universal components the classes of its provider layer and its lists of specific options;
// the registry finds it by the name a connection's ProviderName gives.
#include "data/access/components/UDAConnection.h"
#include "data/access/components/UDADump.h"
#include "data/access/components/UDAScript.h"
#include "data/access/provider/UDlConnectionPool.h"
#include "data/access/provider/UDlAccess.h"
#include "data/access/provider/UDlLoader.h"
#include "data/access/universal/UUniOptions.h"
#include "data/memory/UConnectionStringBuilder.h"
#include "data/memory/UDlParser.h"
#include "platform/UObject.h"

#include <QString>
#include <memory>
#include <typeinfo>
#include <mutex>
#include <vector>

namespace tolvane {

class TConverterManager;
class TCustomDADataSet;
class TDADataSetService;
class TDataSetService;
class TMemDataSet;
class TDAFieldTypeMap;
class TDlCommand;
class TDlConnectionParameters;
class TDlRecordSet;
class TDlServerEnumerator;
class TSharedObject;
class TUniSqlFormatter;

// The kinds of component that hold specific options; each has its own option list.
enum TOptionsKind {
    okConnection,
    okSQL,
    okDataSet,
    okScript,
    okLoader,
    okDump,
    okAlerter,
    okTransaction
};

// The service object behind a provider's connect dialog. It takes no property of its own: a
// code it is given fails with the code as the message.
class TConnectDialogService : public TObject
{
public:
    virtual bool SetProp(int prop, const Variant &value);
    virtual bool GetProp(int prop, Variant &value);
};

// The alerter of providers without event notification: every event operation refuses.
class TDlDummyAlerter : public TDlAlerter
{
public:
    void SendEvent(const QString &name, const QString &message) override;
    void Start() override;
    void Stop() override;
};

// A TObject, so that a provider class can be created by its qualified name.
class TUniProvider : public TObject
{
public:
    using TConnectionClass = TDlConnectionClass;
    using TSqlFormatterClass = std::unique_ptr<TUniSqlFormatter> (*)();
    using TAlerterClass = std::unique_ptr<TDlAlerter> (*)();
    using TServerEnumeratorClass = std::unique_ptr<TDlServerEnumerator> (*)();
    using TConnectDialogServiceClass = std::unique_ptr<TConnectDialogService> (*)();
    // The same type as the memory dataset's service class: a query takes it as its own.
    using TDataSetServiceClass = std::unique_ptr<TDataSetService> (*)(TMemDataSet *);
    using TDumpProcessorClass = std::unique_ptr<TDADumpProcessor> (*)(TDADumpOwner &);

    // Makes a provider of class T with its option lists.
    template <typename T>
    static std::unique_ptr<TUniProvider> Create()
    {
        std::unique_ptr<TUniProvider> provider = std::make_unique<T>();
        provider->CreateOptionLists();
        return provider;
    }

    TUniProvider() = default;
    ~TUniProvider() override;
    TUniProvider(const TUniProvider &) = delete;
    TUniProvider &operator=(const TUniProvider &) = delete;

    virtual QString GetProviderName() const;
    virtual TConnectionStringBuilderClass GetConnectionStringClass() const;
    virtual bool IsDatabaseSupported() const { return false; }
    virtual bool IsPortSupported() const { return false; }
    virtual bool IsMultipleTransactionsSupported() const { return false; }
    // Named parameters ":name" become "?" before the text reaches the command.
    virtual bool UsesPositionalParams() const { return true; }
    virtual bool UnknownParamsAreInOut() const { return true; }
    virtual bool IsPoolingSupported() const { return true; }
    virtual bool NeedRecreateProcCall() const { return false; }
    virtual bool UseArrayElementPaths() const { return false; }
    virtual bool IsParamBlobUnicode(std::uint16_t dataType) const;
    virtual TConnectionClass GetConnectionClass() const = 0;
    // The pool key and the pool manager of the provider's pooled connections.
    virtual TDlConnectionParametersClass GetConnectionParametersClass() const = 0;
    virtual const TDlConnectionPoolManagerClass &GetConnectionPoolingManagerClass() const = 0;
    virtual TSQLParserClass GetParserClass() const = 0;
    virtual TSqlFormatterClass GetSqlFormatterClass() const = 0;
    virtual TAlerterClass GetAlerterClass() const;
    virtual TServerEnumeratorClass GetServerEnumeratorClass() const = 0;
    virtual TConnectDialogServiceClass GetConnectDialogServiceClass() const = 0;
    // The service of a dataset: its SQL generator, updater and the provider's own questions.
    virtual TDataSetServiceClass GetDataSetServiceClass() const = 0;
    virtual TDumpProcessorClass GetDumpProcessorClass() const = 0;
    // The map between field types and data types of the provider's parameters.
    virtual const TDAFieldTypeMap &GetFieldTypeMapClass() const = 0;
    virtual const TConverterManager &GetConverterManagerClass() const = 0;
    // The statement splitter of the provider's dialect.
    virtual TDAScriptProcessorClass GetScriptProcessorClass() const = 0;
    // A BLOB object for a parameter of a BLOB or memo type; "Unknown data type" for others.
    virtual TSharedObject *CreateParamObject(std::uint16_t dataType, bool isUnicode) const;
    // The class of the objects CreateParamObject makes for the type.
    virtual const std::type_info &GetParamObjectClass(std::uint16_t dataType) const;
    virtual QString NormalizeParamName(const QString &name) const { return name; }
    virtual QString DefaultSchemaName() const { return QString(); }
    virtual QString GetCurrentSchema() const { return QString(); }

    // Applies option lines "[Provider.]Name=Value" to a provider object: every option of the
    // object's list that its class takes gets its value, or its default when no line names it.
    virtual void SetObjectProps(TDlConnection &connection, const TStringList &lines);
    virtual void SetObjectProps(TDlCommand &command, const TStringList &lines);
    virtual void SetObjectProps(TDlRecordSet &recordSet, const TStringList &lines);
    virtual void SetObjectProps(TDlTransaction &transaction, const TStringList &lines);
    virtual void SetObjectProps(TDAScriptProcessor &processor, const TStringList &lines);
    virtual void SetObjectProps(TDlLoader &loader, const TStringList &lines);
    virtual void SetObjectProps(TDlAlerter &alerter, const TStringList &lines);
    virtual void SetObjectProps(TDADumpProcessor &processor, const TStringList &lines);
    // The enumerator, a pool key and the connect dialog's service take connection options.
    virtual void SetObjectProps(TDlConnectionParameters &parameters, const TStringList &lines);
    virtual void SetObjectProps(TDlServerEnumerator &enumerator, const TStringList &lines);
    virtual void SetObjectProps(TConnectDialogService &service, const TStringList &lines);
    // A dataset's service takes the dataset options that name its class.
    virtual void SetObjectProps(TDADataSetService &service, const TStringList &lines);

    TOptionsList &GetOptionsList(TOptionsKind kind) const;
    // The option's name as the list writes it, after the value was validated.
    QString CheckOption(TOptionsKind kind, const QString &optionName,
                        const QString &value) const;
    QString CheckOptionName(TOptionsKind kind, const QString &optionName) const;

    TOptionsList &GetConnectionOptions() const { return *FConnectionOptions; }
    TOptionsList &GetSQLOptions() const { return *FSQLOptions; }
    TOptionsList &GetDataSetOptions() const { return *FDataSetOptions; }
    TOptionsList &GetScriptOptions() const { return *FScriptOptions; }
    TOptionsList &GetLoaderOptions() const { return *FLoaderOptions; }
    TOptionsList &GetDumpOptions() const { return *FDumpOptions; }
    TOptionsList &GetAlerterOptions() const { return *FAlerterOptions; }
    virtual TOptionsList &GetTransactionOptions() const { return *FTransactionOptions; }

protected:
    // Each creates its list once and fills it with the provider's options.
    virtual void CreateConnectionOptions() = 0;
    virtual void CreateSQLOptions() = 0;
    virtual void CreateDataSetOptions() = 0;
    virtual void CreateScriptOptions();
    virtual void CreateLoaderOptions();
    virtual void CreateDumpOptions();
    virtual void CreateAlerterOptions();
    virtual void CreateTransactionOptions();
    // An empty list named after the provider, unless the place holds one.
    void CreateEmptyList(std::unique_ptr<TOptionsList> &list) const;

    std::unique_ptr<TOptionsList> FConnectionOptions;
    std::unique_ptr<TOptionsList> FSQLOptions;
    std::unique_ptr<TOptionsList> FDataSetOptions;
    std::unique_ptr<TOptionsList> FScriptOptions;
    std::unique_ptr<TOptionsList> FLoaderOptions;
    std::unique_ptr<TOptionsList> FDumpOptions;
    std::unique_ptr<TOptionsList> FAlerterOptions;
    std::unique_ptr<TOptionsList> FTransactionOptions;

private:
    void CreateOptionLists();
    static void ApplyList(const TOptionsList &list, const TStringList &lines, void *target,
                          const std::type_info &targetClass, const TPropSetter &setter);
};

// One row of the registry: a provider name, the name without blanks, and the registered
// provider, none until one registers.
struct TUniProviderDesc
{
    QString Name;
    QString ShortName;
    std::unique_ptr<TUniProvider> Provider;
};

// The process-wide table of provider names and their registered providers; its own lock guards
// every walk and change of the rows.
class TUniProviders
{
public:
    TUniProviders() = default;
    TUniProviders(const TUniProviders &) = delete;
    TUniProviders &operator=(const TUniProviders &) = delete;

    // Adds a row unless one of that name exists.
    void AddProviderDesc(const QString &name, const QString &shortName);
    // Names compare without regard to the case of ASCII letters.
    TUniProviderDesc *FindProviderDesc(const QString &name);
    // "<name> is not a valid provider name" when no row has the name.
    TUniProviderDesc &GetProviderDesc(const QString &name);
    // Installs a new instance in its name's row; an earlier one is freed.
    void RegisterProvider(std::unique_ptr<TUniProvider> provider);
    void UnRegisterProvider(const QString &name);
    // The registered provider, or none for a name in no row or without a provider.
    TUniProvider *GetProvider(const QString &name);
    int Count();

private:
    TUniProviderDesc *FindDesc(const QString &name);

    std::recursive_mutex FLock;
    std::vector<std::unique_ptr<TUniProviderDesc>> FRows;
};

// The registry, with its rows and the ODBC and DB2 providers registered on first use.
TUniProviders &UniProviders();

QString GetProviderUnitName(const TUniProviderDesc &desc);
QString GetProviderComponentName(const TUniProviderDesc &desc);
// Raises "Provider is not defined" for an empty name, the invalid-name message for a name in
// no row, else the message that the provider is not registered.
[[noreturn]] void RaiseProviderNotRegistered(const QString &name);

} // namespace tolvane
