/*
 * Gives a database provider its shared behaviour and keeps the process-wide table through which
 * providers are found by name. A provider is built first and then gets its eight option lists,
 * which later check option names and values and carry option lines onto connections, commands,
 * record sets and the other provider objects. The SetObjectProps overloads differ in the list and
 * target they choose and meet in ApplyList. The registry is built on first use: the name rows go
 * in first, then providers register into them, and a recursive lock guards the rows. A name
 * without a provider ends in RaiseProviderNotRegistered, which tells the caller what to add.
 */
#include "data/access/universal/UUniProvider.h"

#include "data/access/components/UDADataSetService.h"
#include "data/access/components/UDAScript.h"
#include "data/access/provider/UDlCommand.h"
#include "data/access/provider/UDlRecordSet.h"
#include "data/memory/UDlServerEnumerator.h"
#include "data/memory/UBlob.h"
#include "data/memory/UDlAssert.h"
#include "data/memory/UDlClasses.h"
#include "platform/UFieldTypes.h"
#include "platform/dataset/UDatabaseError.h"

namespace tolvane {

void RegisterCliProviders(TUniProviders &providers); // the ODBC and DB2 providers' unit

namespace {

bool IsParamBlobType(std::uint16_t dataType)
{
    switch (dataType) {
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftOraBlob:
    case ftOraClob:
    case ftWideMemo:
        return true;
    default:
        return false;
    }
}

// Both parameter-object methods pass through this check, so the class GetParamObjectClass reports
// and the object CreateParamObject makes cover the same data types.
void CheckParamBlobType(std::uint16_t dataType)
{
    if (!IsParamBlobType(dataType))
        throw Exception(QStringLiteral("Unknown data type"));
}

} // namespace

// --- TConnectDialogService and TDlDummyAlerter -----------------------------------------------

bool TConnectDialogService::SetProp(int prop, const Variant &)
{
    throw EAssertionFailed(QString::number(prop));
}

bool TConnectDialogService::GetProp(int prop, Variant &)
{
    throw EAssertionFailed(QString::number(prop));
}

namespace {

[[noreturn]] void RaiseNoEventNotification()
{
    throw Exception(QStringLiteral("Event notification is not supported by DBMS or provider"));
}

} // namespace

void TDlDummyAlerter::SendEvent(const QString &, const QString &)
{
    RaiseNoEventNotification();
}

void TDlDummyAlerter::Start()
{
    RaiseNoEventNotification();
}

void TDlDummyAlerter::Stop()
{
    RaiseNoEventNotification();
}

// --- TUniProvider -----------------------------------------------------------------------------

TUniProvider::~TUniProvider() = default;

QString TUniProvider::GetProviderName() const
{
    throw EAssertionFailed(QStringLiteral("Assertion failure"));
}

TConnectionStringBuilderClass TUniProvider::GetConnectionStringClass() const
{
    throw EAssertionFailed(QStringLiteral("Assertion failure"));
}

// The lambda captures nothing, so it converts to the plain function pointer TAlerterClass. Its
// return type is spelled out because make_unique would otherwise give a pointer to
// TDlDummyAlerter, and that function type does not convert.
TUniProvider::TAlerterClass TUniProvider::GetAlerterClass() const
{
    return []() -> std::unique_ptr<TDlAlerter> { return std::make_unique<TDlDummyAlerter>(); };
}

bool TUniProvider::IsParamBlobUnicode(std::uint16_t dataType) const
{
    return dataType == ftWideMemo;
}

// Must name the class that CreateParamObject instantiates; a provider that overrides one has to
// override the other to match.
const std::type_info &TUniProvider::GetParamObjectClass(std::uint16_t dataType) const
{
    CheckParamBlobType(dataType);
    return typeid(TCompressedBlob);
}

// The type is checked before the allocation, so a refused type leaves nothing to free. The caller
// receives the raw pointer, and the provider keeps no reference to it.
TSharedObject *TUniProvider::CreateParamObject(std::uint16_t dataType, bool isUnicode) const
{
    CheckParamBlobType(dataType);
    auto *blob = new TCompressedBlob();
    if (isUnicode)
        blob->SetIsUnicode(true);
    return blob;
}

// Runs from Create after the constructor has finished, because virtual calls made inside the base
// constructor would not reach the derived provider's overrides. Each list must exist afterwards,
// since the getters dereference the pointers without a check.
void TUniProvider::CreateOptionLists()
{
    CreateConnectionOptions();
    CreateSQLOptions();
    CreateDataSetOptions();
    CreateScriptOptions();
    CreateLoaderOptions();
    CreateDumpOptions();
    CreateAlerterOptions();
    CreateTransactionOptions();
}

// The list takes the provider's name, so a concrete provider must override GetProviderName; the
// base version throws. A list already in place is kept, which makes repeated calls harmless to its
// contents.
void TUniProvider::CreateEmptyList(std::unique_ptr<TOptionsList> &list) const
{
    if (!list)
        list = std::make_unique<TOptionsList>(GetProviderName());
}

// The five defaults from here on give a provider without options of that kind an empty list
// instead of a null pointer.
void TUniProvider::CreateScriptOptions()
{
    CreateEmptyList(FScriptOptions);
}

void TUniProvider::CreateLoaderOptions()
{
    CreateEmptyList(FLoaderOptions);
}

void TUniProvider::CreateDumpOptions()
{
    CreateEmptyList(FDumpOptions);
}

void TUniProvider::CreateAlerterOptions()
{
    CreateEmptyList(FAlerterOptions);
}

void TUniProvider::CreateTransactionOptions()
{
    CreateEmptyList(FTransactionOptions);
}

// The transaction case leaves the switch and shares the final return, which also gives the
// function a result for a value outside the enumeration. That getter is virtual, so a provider may
// supply another list.
TOptionsList &TUniProvider::GetOptionsList(TOptionsKind kind) const
{
    switch (kind) {
    case okConnection:
        return GetConnectionOptions();
    case okSQL:
        return GetSQLOptions();
    case okDataSet:
        return GetDataSetOptions();
    case okScript:
        return GetScriptOptions();
    case okLoader:
        return GetLoaderOptions();
    case okDump:
        return GetDumpOptions();
    case okAlerter:
        return GetAlerterOptions();
    case okTransaction:
        break;
    }
    return GetTransactionOptions();
}

// Returns the spelling held in the list and not the caller's, so stored option names stay uniform.
QString TUniProvider::CheckOptionName(TOptionsKind kind, const QString &optionName) const
{
    const TOption *option = GetOptionsList(kind).FindByName(optionName);
    if (!option)
        throw Exception(QStringLiteral("\"%1\" is not a valid option name for %2 UniProvider")
                            .arg(optionName, GetProviderName()));
    return option->OptName();
}

QString TUniProvider::CheckOption(TOptionsKind kind, const QString &optionName,
                                  const QString &value) const
{
    const QString name = CheckOptionName(kind, optionName);
    // The name was checked first, so an unknown option has already thrown and this second lookup
    // can be dereferenced.
    GetOptionsList(kind).FindByName(name)->Validate(value);
    return name;
}

// The target pointer and the class must describe the same object, since the type is lost in the
// void pointer. The setter refers to the caller's object by reference and must not outlive it.
void TUniProvider::ApplyList(const TOptionsList &list, const TStringList &lines, void *target,
                             const std::type_info &targetClass, const TPropSetter &setter)
{
    list.ApplyTo(lines, target, targetClass, setter);
}

void TUniProvider::SetObjectProps(TDlConnection &connection, const TStringList &lines)
{
    ApplyList(GetConnectionOptions(), lines, &connection, typeid(connection),
              [&](int prop, const Variant &value) { return connection.SetProp(prop, value); });
}

void TUniProvider::SetObjectProps(TDlCommand &command, const TStringList &lines)
{
    ApplyList(GetSQLOptions(), lines, &command, typeid(command),
              [&](int prop, const Variant &value) { return command.SetProp(prop, value); });
}

void TUniProvider::SetObjectProps(TDlRecordSet &recordSet, const TStringList &lines)
{
    ApplyList(GetDataSetOptions(), lines, &recordSet, typeid(recordSet),
              [&](int prop, const Variant &value) { return recordSet.SetProp(prop, value); });
}

void TUniProvider::SetObjectProps(TDlTransaction &transaction, const TStringList &lines)
{
    ApplyList(GetTransactionOptions(), lines, &transaction, typeid(transaction),
              [&](int prop, const Variant &value) { return transaction.SetProp(prop, value); });
}

void TUniProvider::SetObjectProps(TDAScriptProcessor &processor, const TStringList &lines)
{
    ApplyList(GetScriptOptions(), lines, &processor, typeid(processor),
              [&](int prop, const Variant &value) { return processor.SetProp(prop, value); });
}

void TUniProvider::SetObjectProps(TDlLoader &loader, const TStringList &lines)
{
    ApplyList(GetLoaderOptions(), lines, &loader, typeid(loader),
              [&](int prop, const Variant &value) { return loader.SetProp(prop, value); });
}

void TUniProvider::SetObjectProps(TDADumpProcessor &processor, const TStringList &lines)
{
    ApplyList(GetDumpOptions(), lines, &processor, typeid(processor),
              [&](int prop, const Variant &value) { return processor.SetProp(prop, value); });
}

void TUniProvider::SetObjectProps(TDlAlerter &alerter, const TStringList &lines)
{
    ApplyList(GetAlerterOptions(), lines, &alerter, typeid(alerter),
              [&](int prop, const Variant &value) { return alerter.SetProp(prop, value); });
}

void TUniProvider::SetObjectProps(TDlConnectionParameters &parameters, const TStringList &lines)
{
    ApplyList(GetConnectionOptions(), lines, &parameters, typeid(parameters),
              [&](int prop, const Variant &value) { return parameters.SetProp(prop, value); });
}

void TUniProvider::SetObjectProps(TDlServerEnumerator &enumerator, const TStringList &lines)
{
    ApplyList(GetConnectionOptions(), lines, &enumerator, typeid(enumerator),
              [&](int prop, const Variant &value) { return enumerator.SetProp(prop, value); });
}

// The base SetProp throws for whatever code it gets, so a provider's dialog service must override
// it for the connection options that name its class.
void TUniProvider::SetObjectProps(TConnectDialogService &service, const TStringList &lines)
{
    ApplyList(GetConnectionOptions(), lines, &service, typeid(service),
              [&](int prop, const Variant &value) { return service.SetProp(prop, value); });
}

void TUniProvider::SetObjectProps(TDADataSetService &service, const TStringList &lines)
{
    ApplyList(GetDataSetOptions(), lines, &service, typeid(service),
              [&](int prop, const Variant &value) {
                  // The result of SetProp is not looked at; the list is told that the option was
                  // accepted.
                  service.SetProp(prop, value);
                  return true;
              });
}

// --- TUniProviders ----------------------------------------------------------------------------

TUniProviderDesc *TUniProviders::FindDesc(const QString &name)
{
    // The caller must hold FLock. Rows are held by pointer and no method removes one, so a
    // returned row keeps its address when the vector grows.
    for (const auto &row : FRows)
        if (AsciiCompareText(row->Name, name) == 0)
            return row.get();
    return nullptr;
}

void TUniProviders::AddProviderDesc(const QString &name, const QString &shortName)
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (FindDesc(name))
        return;
    auto row = std::make_unique<TUniProviderDesc>();
    row->Name = name;
    // An empty short name means the name has no blanks to drop: "MySQL" serves as both, while
    // "Zoho CRM" comes with "ZohoCRM".
    row->ShortName = shortName.isEmpty() ? name : shortName;
    FRows.push_back(std::move(row));
}

TUniProviderDesc *TUniProviders::FindProviderDesc(const QString &name)
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    return FindDesc(name);
}

TUniProviderDesc &TUniProviders::GetProviderDesc(const QString &name)
{
    TUniProviderDesc *row = FindProviderDesc(name);
    if (!row)
        throw Exception(QStringLiteral("%1 is not a valid provider name").arg(name));
    return *row;
}

void TUniProviders::RegisterProvider(std::unique_ptr<TUniProvider> provider)
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    // GetProviderDesc locks again, which is why the mutex is recursive. std::move is only a cast,
    // so the name is read while the pointer is still set. A name without a row throws, and the
    // provider is then freed with the parameter.
    GetProviderDesc(provider->GetProviderName()).Provider = std::move(provider);
}

void TUniProviders::UnRegisterProvider(const QString &name)
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    // Only the provider goes; the row stays, so the name remains valid and can be registered
    // again. Pointers obtained earlier from GetProvider end here.
    GetProviderDesc(name).Provider.reset();
}

TUniProvider *TUniProviders::GetProvider(const QString &name)
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    TUniProviderDesc *row = FindDesc(name);
    return row ? row->Provider.get() : nullptr;
}

// Counts the known names, including those for which no provider has registered.
int TUniProviders::Count()
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    return int(FRows.size());
}

TUniProviders &UniProviders()
{
    // The language runs this initialiser once even when threads race to the first call. The
    // registry is not deleted, so it can still be used while other static objects are destroyed.
    static TUniProviders *providers = [] {
        auto *registry = new TUniProviders();
        const char *const rows[][2] = {
            {"Access", ""},        {"Advantage", ""},      {"ASE", ""},
            {"DB2", ""},           {"DBF", ""},            {"InterBase", ""},
            {"MySQL", ""},         {"MongoDB", ""},        {"NexusDB", ""},
            {"ODBC", ""},          {"Oracle", ""},         {"PostgreSQL", ""},
            {"Redshift", ""},      {"SQL Server", "SQLServer"},
            {"SQLite", ""},        {"BigCommerce", ""},    {"Dynamics CRM", "DynamicsCRM"},
            {"FreshBooks", ""},    {"Magento", ""},        {"MailChimp", ""},
            {"NetSuite", ""},      {"OData", ""},          {"QuickBooks", ""},
            {"Salesforce", ""},    {"Salesforce MC", "SalesforceMC"},
            {"SugarCRM", ""},      {"Zoho CRM", "ZohoCRM"}};
        for (const auto &row : rows)
            registry->AddProviderDesc(QString::fromLatin1(row[0]), QString::fromLatin1(row[1]));
        // Comes after the rows because RegisterProvider needs a row to fill. The registry is
        // passed in, since calling UniProviders here would re-enter the initialisation of its own
        // static.
        RegisterCliProviders(*registry);
        return registry;
    }();
    return *providers;
}

// Uses the short name because blanks cannot stand in an identifier: "SQL Server" gives
// SQLServerUniProvider, and the component name becomes TSQLServerUniProvider.
QString GetProviderUnitName(const TUniProviderDesc &desc)
{
    return desc.ShortName + QStringLiteral("UniProvider");
}

QString GetProviderComponentName(const TUniProviderDesc &desc)
{
    return QStringLiteral("T") + GetProviderUnitName(desc);
}

void RaiseProviderNotRegistered(const QString &name)
{
    if (name.isEmpty())
        DatabaseError(QStringLiteral("Provider is not defined"));
    // Throws by itself for a name in no row. For a known one the message uses the row's spelling,
    // so "sqlite" is reported as "SQLite".
    const TUniProviderDesc &desc = UniProviders().GetProviderDesc(name);
    throw Exception(QStringLiteral("%1 provider is not registered. You should add the %2 unit to "
                                   "the uses clause of any unit in your project or place the %3 "
                                   "component on the form.")
                        .arg(desc.Name, GetProviderUnitName(desc),
                             GetProviderComponentName(desc)));
}

} // namespace tolvane
