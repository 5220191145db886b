/*
 * Makes DB2 available as a provider: RegisterCliProviders enters it in the registry, and
 * TDB2UniProvider then answers requests for a connection, pool, formatter or other service with a
 * factory for the matching DB2 class. Its option lists join a public option name to a default, a
 * property code and the types that receive it. For the schema, function path and time-out, those
 * codes are the ones TDB2ConnectionParameters::SetProp takes, so a code changed on one side has to
 * change on the other. The lists and the formatter's maps are built on first use and then kept.
 */
#include "data/access/providers/UDB2UniProvider.h"

#include "data/access/provider/UDlProps.h"
#include "data/access/providers/UDB2Classes.h"
#include "data/access/providers/UDB2ConnectionPool.h"
#include "data/access/providers/UODBCCommand.h"
#include "data/access/providers/UODBCDataTypes.h"
#include "data/access/providers/UODBCScriptProcessor.h"
#include "data/access/providers/UODBCServices.h"

namespace tolvane {

namespace {

std::unique_ptr<TDlConnection> NewDB2Connection()
{
    return std::make_unique<TDB2Connection>();
}

std::unique_ptr<TUniSqlFormatter> NewDB2Formatter()
{
    return std::make_unique<TDB2Formatter>();
}

// The map is filled on the first call and deliberately never deleted, so pointers to it stay valid
// even while other static objects are destroyed at exit.
const TStrValueStringList &DB2Functions()
{
    static const TStrValueStringList *map = [] {
        auto *functions = new TStrValueStringList();
        FillCliFunctionMap(*functions, QStringLiteral("UPPER(%s)"), QStringLiteral("LOWER(%s)"));
        return functions;
    }();
    return *map;
}

// Lives as long as the function map, for the same reason: TDB2Formatter keeps a bare pointer to
// it.
const TStrValueStringList &DB2Macros()
{
    static const TStrValueStringList *map = [] {
        auto *macros = new TStrValueStringList();
        FillCliMacros(*macros, QStringLiteral("DB2"));
        return macros;
    }();
    return *map;
}

// Holds the names for the SequenceMode option, whose default, smPost, is among them.
const TEnumTypeInfo &DB2SequenceModeInfo()
{
    static const TEnumTypeInfo info{{QStringLiteral("smInsert"), QStringLiteral("smPost")}};
    return info;
}

} // namespace

// The registry's providers: ODBC first, then DB2.
void RegisterCliProviders(TUniProviders &providers)
{
    // A mapping rule names a database type of the catalogue, and is checked as a connection
    // takes it: the types are known from the start, not only once a converter manager is used.
    DeclareODBCDBTypes();
    // Both declarations come before the registrations, so neither provider can be found in the
    // registry before its types are known.
    DeclareDB2DBTypes();
    providers.RegisterProvider(TUniProvider::Create<TODBCUniProvider>());
    providers.RegisterProvider(TUniProvider::Create<TDB2UniProvider>());
}

// --- TDB2UniProvider --------------------------------------------------------------------------

TConnectionStringBuilderClass TDB2UniProvider::GetConnectionStringClass() const
{
    return &TConnectionStringBuilder::Create<TDB2ConnectionStringBuilder>;
}

TUniProvider::TConnectionClass TDB2UniProvider::GetConnectionClass() const
{
    return NewDB2Connection;
}

// Has to create the type that TDB2LocalConnectionPool::InitConnection casts to, as that cast is
// not checked. The pool manager class returned below belongs to the same pairing.
TDlConnectionParametersClass TDB2UniProvider::GetConnectionParametersClass() const
{
    return []() -> std::unique_ptr<TDlConnectionParameters> {
        return std::make_unique<TDB2ConnectionParameters>();
    };
}

const TDlConnectionPoolManagerClass &TDB2UniProvider::GetConnectionPoolingManagerClass() const
{
    return TDB2ConnectionPoolManager::Class();
}

TUniProvider::TSqlFormatterClass TDB2UniProvider::GetSqlFormatterClass() const
{
    return NewDB2Formatter;
}

TUniProvider::TServerEnumeratorClass TDB2UniProvider::GetServerEnumeratorClass() const
{
    return []() -> std::unique_ptr<TDlServerEnumerator> {
        return std::make_unique<TDB2ServerEnumerator>();
    };
}

TUniProvider::TDataSetServiceClass TDB2UniProvider::GetDataSetServiceClass() const
{
    return [](TMemDataSet *dataSet) -> std::unique_ptr<TDataSetService> {
        // The cast is unchecked, so the caller must pass a dataset that really is a
        // TCustomDADataSet.
        return std::make_unique<TCustomDB2DataSetService>(static_cast<TCustomDADataSet *>(dataSet));
    };
}

const TConverterManager &TDB2UniProvider::GetConverterManagerClass() const
{
    return DB2ConverterManager();
}

void TDB2UniProvider::CreateConnectionOptions()
{
    // A repeated call keeps the list already built. The lists for SQL and dataset options follow
    // the same pattern.
    if (FConnectionOptions)
        return;
    FConnectionOptions = std::make_unique<TOptionsList>(GetProviderName());
    TOptionsList &list = *FConnectionOptions;
    const TOptionTargets connection{typeid(TDB2Connection)};
    // Options that belong to the pool key go to the parameters as well as the connection. If one
    // were aimed at the connection alone, requests that differ in it would still count as equal
    // and share a pool. ColumnWiseBinding and UseUnicode are not fields of
    // TDB2ConnectionParameters, so they go only to the connection.
    const TOptionTargets pooled{typeid(TDB2Connection), typeid(TDB2ConnectionParameters)};
    list.Add(std::make_unique<TBooleanOption>(QStringLiteral("ColumnWiseBinding"), false,
                                              connection, prColumnWiseBinding));
    // The default here is 15, while the field in TDB2ConnectionParameters starts at 0, so
    // parameters that never receive this option keep 0.
    list.Add(std::make_unique<TIntegerOption>(QStringLiteral("ConnectionTimeout"), 15, pooled,
                                              prConnectionTimeout));
    list.Add(std::make_unique<TStringOption>(QStringLiteral("FunctionPath"),
                                             TOption::TAssignHandler(), Variant(QString()),
                                             pooled, prFunctionPath));
    // The empty default makes AfterConnect skip SET SCHEMA; the same holds for FunctionPath and
    // SET PATH.
    list.Add(std::make_unique<TStringOption>(QStringLiteral("Schema"), TOption::TAssignHandler(),
                                             Variant(QString()), pooled, prSchema));
    list.Add(std::make_unique<TBooleanOption>(QStringLiteral("UseUnicode"), false, connection,
                                              prUseUnicode));
}

void TDB2UniProvider::CreateSQLOptions()
{
    if (FSQLOptions)
        return;
    FSQLOptions = std::make_unique<TOptionsList>(GetProviderName());
    // The dataset options have a CommandTimeout with the same name and code. The target type keeps
    // them apart: this one is for TDB2Command, the other for TDB2RecordSet.
    FSQLOptions->Add(std::make_unique<TIntegerOption>(
        QStringLiteral("CommandTimeout"), 0, TOptionTargets{typeid(TDB2Command)},
        prCommandTimeout));
}

void TDB2UniProvider::CreateDataSetOptions()
{
    if (FDataSetOptions)
        return;
    FDataSetOptions = std::make_unique<TOptionsList>(GetProviderName());
    TOptionsList &list = *FDataSetOptions;
    const TOptionTargets recordSet{typeid(TDB2RecordSet)};
    // Passed to the dataset service, which takes the sequence settings of its SQL generator.
    const TOptionTargets service{typeid(TCustomDB2DataSetService)};
    list.Add(std::make_unique<TIntegerOption>(QStringLiteral("CommandTimeout"), 0, recordSet,
                                              prCommandTimeout));
    list.Add(std::make_unique<TBooleanOption>(QStringLiteral("ExtendedFieldsInfo"), true,
                                              recordSet, prExtendedFieldsInfo));
    list.Add(std::make_unique<TBooleanOption>(QStringLiteral("FetchAll"), false, recordSet,
                                              prFetchAll));
    list.Add(std::make_unique<TStringOption>(QStringLiteral("KeySequence"),
                                             TOption::TAssignHandler(), Variant(QString()),
                                             service, prKeySequence));
    // With smPost as the default, smInsert has to be chosen explicitly.
    list.Add(std::make_unique<TEnumeratorOption>(QStringLiteral("SequenceMode"),
                                                 QStringLiteral("TDB2SequenceMode"),
                                                 DB2SequenceModeInfo(), smPost, service,
                                                 prSequenceMode));
}

// --- TDB2Formatter ----------------------------------------------------------------------------

TDB2Formatter::TDB2Formatter()
{
    // Both pointers refer to maps shared by all DB2 formatters. The formatter does not own them
    // and must not delete or change them.
    FFunctionMap = &DB2Functions();
    FProviderMacros = &DB2Macros();
}

// --- TDB2ConnectionStringBuilder --------------------------------------------------------------

void TDB2ConnectionStringBuilder::InitParams()
{
    // The base parameters are entered first, and the DB2 ones are then added to them.
    TCustomODBCConnectionStringBuilder::InitParams();
    // Data Source, Host and Server are three names for one setting and end up in prServer, the
    // value that TDB2Connection writes as hostname.
    AddParam(2, QStringLiteral("Data Source"), QString(), nullptr, QString(), varString,
             prServer, {QStringLiteral("Host"), QStringLiteral("Server")});
    // Left out of the string, the port is 0, which TDB2Connection::BuildConnectionString turns
    // into 50000 when a server is given.
    AddParam(2, QStringLiteral("Port"), QString(), nullptr, 0, varInteger, prPort);
    AddParam(2, QStringLiteral("Database"), QString(), nullptr, QString(), varString,
             prDatabase);
    AddParam(2, QStringLiteral("Schema"), QString(), nullptr, QString(), varString, prSchema);
    AddParam(2, QStringLiteral("FunctionPath"), QString(), nullptr, QString(), varString,
             prFunctionPath);
}

TDAScriptProcessorClass TDB2UniProvider::GetScriptProcessorClass() const
{
    return &NewScriptProcessor<TDB2ScriptProcessor>;
}

} // namespace tolvane
