/*
 * Builds what the generic CLI provider hands to the universal components: factories for its
 * connection, pool parameters, services and dump processor, its option lists, its
 * connection-string keys, and its SQL function and macro maps. The factories make a new object per
 * call, while the maps and the value-name table are built on first use and then shared. Property
 * codes tie the parts together: a connection-string key and an option with the same code set the
 * same property, and the option's targets name the classes that take it. The two Fill functions
 * receive what differs between CLI providers as parameters.
 */
#include "data/access/providers/UODBCUniProvider.h"

#include "data/access/provider/UDlProps.h"
#include "data/access/providers/UODBCClasses.h"
#include "data/access/providers/UODBCConnectionPool.h"
#include "data/access/providers/UODBCCommand.h"
#include "data/access/providers/UODBCDataTypes.h"
#include "data/access/providers/UODBCScriptProcessor.h"
#include "data/access/providers/UODBCServices.h"

namespace tolvane {

namespace {

std::unique_ptr<TDlConnection> NewODBCConnection()
{
    return std::make_unique<TODBCConnection>();
}

// TUniConnection::ExpandMacros compares this function's address with that of the factory its
// formatter came from and keeps the formatter while they match, so GetSqlFormatterClass has to
// return the same function at each call.
std::unique_ptr<TUniSqlFormatter> NewODBCFormatter()
{
    return std::make_unique<TODBCFormatter>();
}

// Built on the first call, by one thread even when several arrive together, and never freed: each
// TODBCFormatter keeps a pointer to the map, which therefore has to outlive the formatters, also
// at program exit.
const TStrValueStringList &ODBCFunctions()
{
    static const TStrValueStringList *map = [] {
        auto *functions = new TStrValueStringList();
        FillCliFunctionMap(*functions, QStringLiteral("UCASE(%s)"), QStringLiteral("LCASE(%s)"));
        return functions;
    }();
    return *map;
}

// Kept for the life of the process for the same reason as the function map. The name passed here
// becomes both the value of PROVIDER and the name of a macro of its own.
const TStrValueStringList &ODBCMacros()
{
    static const TStrValueStringList *map = [] {
        auto *macros = new TStrValueStringList();
        FillCliMacros(*macros, QStringLiteral("ODBC"));
        return macros;
    }();
    return *map;
}

} // namespace

// The option DSNType and the connection-string key "DSN Type" both use this table, so a name known
// to one is known to the other.
const TEnumTypeInfo &DSNTypeInfo()
{
    static const TEnumTypeInfo info{{QStringLiteral("ntAuto"), QStringLiteral("ntName"),
                                     QStringLiteral("ntFile"),
                                     QStringLiteral("ntConnectionString")}};
    return info;
}

// Each entry pairs a function's portable name with the text that replaces the call, where %s takes
// the arguments in turn. LOCATE needs them swapped and picks them by index from 0: LOCATE(a, b)
// becomes POSSTR(b, a). TODATE casts to TIMESTAMP rather than DATE, so a time of day is kept.
void FillCliFunctionMap(TStrValueStringList &map, const QString &upper, const QString &lower)
{
    // The table must not be made static: UPPER and LOWER hold the parameters, and a static table
    // would give the first caller's case functions to every later caller.
    const struct
    {
        const char *Key;
        QString Value;
    } entries[] = {
        {"USER", QStringLiteral("USER")},
        {"CHAR_LENGTH", QStringLiteral("LENGTH(%s)")},
        {"LOCATE", QStringLiteral("POSSTR(%1:s, %0:s)")},
        {"SUBSTRING", QStringLiteral("SUBSTR(%s, %s, %s)")},
        {"CONCAT", QStringLiteral("%s || %s")},
        {"CHAR", QStringLiteral("CHR(%s)")},
        {"TRIM", QStringLiteral("TRIM(%s)")},
        {"TRUNCATE", QStringLiteral("TRUNCATE(%s, %s)")},
        {"CEILING", QStringLiteral("CEILING(%s)")},
        {"UPPER", upper},
        {"LOWER", lower},
        {"CURRENT_DATE", QStringLiteral("CURRENT_DATE")},
        {"YEAR", QStringLiteral("YEAR(%s)")},
        {"MONTH", QStringLiteral("MONTH(%s)")},
        {"DAY", QStringLiteral("DAY(%s)")},
        {"__DATE_TIME_LITERAL", QStringLiteral("CAST(%s AS TIMESTAMP)")},
        {"__DATE_LITERAL", QStringLiteral("CAST(%s AS DATE)")},
        {"__TIME_LITERAL", QStringLiteral("CAST(%s AS TIME)")},
        {"TODATE", QStringLiteral("CAST(%s AS TIMESTAMP)")},
        {"TONUMBER", QStringLiteral("CAST(%s AS DOUBLE)")},
        {"TOCHAR", QStringLiteral("CAST(%s AS VARCHAR)")}};
    for (const auto &entry : entries)
        map.Add(QString::fromLatin1(entry.Key), entry.Value);
}

// For "ODBC" the list gets PROVIDER with the value ODBC, the empty macro ODBC, and the type names.
// The empty macro is what conditions find, both in SQL text and in
// TUniConnection::EvaluateCondition.
void FillCliMacros(TStrValueStringList &macros, const QString &providerName)
{
    macros.Add(QStringLiteral("PROVIDER"), providerName);
    // Defined with no text, so that {if ODBC} or {if DB2} holds for its own provider.
    macros.Add(providerName, QString());
    // Type names for use in portable statements. DATETIME is the one replaced by a different word;
    // DOUBLE and VARCHAR stand for themselves, but have to be defined to be recognised as macros.
    macros.Add(QStringLiteral("DATETIME"), QStringLiteral("TIMESTAMP"));
    macros.Add(QStringLiteral("DOUBLE"), QStringLiteral("DOUBLE"));
    macros.Add(QStringLiteral("VARCHAR"), QStringLiteral("VARCHAR"));
}

// --- TODBCUniProvider -------------------------------------------------------------------------

TConnectionStringBuilderClass TODBCUniProvider::GetConnectionStringClass() const
{
    return &TConnectionStringBuilder::Create<TODBCConnectionStringBuilder>;
}

TUniProvider::TConnectionClass TODBCUniProvider::GetConnectionClass() const
{
    return NewODBCConnection;
}

TDlConnectionParametersClass TODBCUniProvider::GetConnectionParametersClass() const
{
    // The stated return type turns the pointer to the derived class into the base pointer that
    // callers of the factory expect.
    return []() -> std::unique_ptr<TDlConnectionParameters> {
        return std::make_unique<TODBCConnectionParameters>();
    };
}

const TDlConnectionPoolManagerClass &TODBCUniProvider::GetConnectionPoolingManagerClass() const
{
    // A reference to a lasting object is needed here, because TUniConnection passes its address on
    // to the base connection.
    return TODBCConnectionPoolManager::Class();
}

TUniProvider::TSqlFormatterClass TODBCUniProvider::GetSqlFormatterClass() const
{
    return NewODBCFormatter;
}

TUniProvider::TServerEnumeratorClass TODBCUniProvider::GetServerEnumeratorClass() const
{
    return []() -> std::unique_ptr<TDlServerEnumerator> {
        return std::make_unique<TODBCServerEnumerator>();
    };
}

TUniProvider::TConnectDialogServiceClass TODBCUniProvider::GetConnectDialogServiceClass() const
{
    return []() -> std::unique_ptr<TConnectDialogService> {
        return std::make_unique<TODBCConnectDialogService>();
    };
}

TUniProvider::TDataSetServiceClass TODBCUniProvider::GetDataSetServiceClass() const
{
    // The dataset must be a TCustomDADataSet: the static_cast does not check it.
    return [](TMemDataSet *dataSet) -> std::unique_ptr<TDataSetService> {
        return std::make_unique<TCustomODBCDataSetService>(static_cast<TCustomDADataSet *>(dataSet));
    };
}

TUniProvider::TDumpProcessorClass TODBCUniProvider::GetDumpProcessorClass() const
{
    return [](TDADumpOwner &owner) -> std::unique_ptr<TDADumpProcessor> {
        return std::make_unique<TCustomODBCDumpProcessor>(owner);
    };
}

const TDAFieldTypeMap &TODBCUniProvider::GetFieldTypeMapClass() const
{
    return TCustomODBCFieldTypeMap::Instance();
}

const TConverterManager &TODBCUniProvider::GetConverterManagerClass() const
{
    return ODBCConverterManager();
}

void TODBCUniProvider::CreateConnectionOptions()
{
    // The list is made once and then kept, so that pointers to its options, such as those
    // FindByCode returns to TUniConnection, stay valid.
    if (FConnectionOptions)
        return;
    FConnectionOptions = std::make_unique<TOptionsList>(GetProviderName());
    TOptionsList &list = *FConnectionOptions;
    // The targets name the classes an option is meant for. TUniConnection sends the same lines to
    // the connection and to the pool's parameters, and the targets decide which of the two an
    // option concerns.
    const TOptionTargets connection{typeid(TODBCConnection)};
    const TOptionTargets pooled{typeid(TODBCConnection), typeid(TODBCConnectionParameters)};
    list.Add(std::make_unique<TBooleanOption>(QStringLiteral("ColumnWiseBinding"), false,
                                              connection, prColumnWiseBinding));
    // The default of 15 equals that of the "Connection Timeout" key below, as the defaults of the
    // other options equal those of their keys. Keep each pair equal, or an unset option would mean
    // one thing in the text and another in the list.
    list.Add(std::make_unique<TIntegerOption>(QStringLiteral("ConnectionTimeout"), 15, pooled,
                                              prConnectionTimeout));
    list.Add(std::make_unique<TBooleanOption>(QStringLiteral("DetectFieldsOnPrepare"), true,
                                              connection, prDetectFieldsOnPrepare));
    list.Add(std::make_unique<TEnumeratorOption>(QStringLiteral("DSNType"),
                                                 QStringLiteral("TDSNType"), DSNTypeInfo(),
                                                 ntAuto, pooled, prDSNType));
    list.Add(std::make_unique<TBooleanOption>(QStringLiteral("LongVarBinaryAsBlob"), true,
                                              connection, prLongVarBinaryAsBlob));
    list.Add(std::make_unique<TBooleanOption>(QStringLiteral("VarBinaryAsBlob"), false,
                                              connection, prVarBinaryAsBlob));
    list.Add(std::make_unique<TBooleanOption>(QStringLiteral("UseUnicode"), false, connection,
                                              prUseUnicode));
    // The builders below add no key for this option or for ColumnWiseBinding, so both are set as
    // option lines. The empty assign handler leaves the value to go by its property code.
    list.Add(std::make_unique<TStringOption>(QStringLiteral("DriverManager"),
                                             TOption::TAssignHandler(),
                                             Variant(QString::fromLatin1(DefaultODBCDriverManager)),
                                             connection,
                                             prDriverManager));
}

void TODBCUniProvider::CreateSQLOptions()
{
    if (FSQLOptions)
        return;
    FSQLOptions = std::make_unique<TOptionsList>(GetProviderName());
    // Has the name and property code of the dataset option CommandTimeout, but is aimed at the
    // command; the dataset's is aimed at the record set.
    FSQLOptions->Add(std::make_unique<TIntegerOption>(
        QStringLiteral("CommandTimeout"), 0, TOptionTargets{typeid(TODBCCommand)},
        prCommandTimeout));
}

void TODBCUniProvider::CreateDataSetOptions()
{
    if (FDataSetOptions)
        return;
    FDataSetOptions = std::make_unique<TOptionsList>(GetProviderName());
    TOptionsList &list = *FDataSetOptions;
    const TOptionTargets recordSet{typeid(TODBCRecordSet)};
    list.Add(std::make_unique<TIntegerOption>(QStringLiteral("CommandTimeout"), 0, recordSet,
                                              prCommandTimeout));
    list.Add(std::make_unique<TBooleanOption>(QStringLiteral("ExtendedFieldsInfo"), false,
                                              recordSet, prExtendedFieldsInfo));
    list.Add(std::make_unique<TBooleanOption>(QStringLiteral("FetchAll"), true, recordSet,
                                              prFetchAll));
    list.Add(std::make_unique<TBooleanOption>(QStringLiteral("FieldsAsString"), false, recordSet,
                                              prFieldsAsString));
    list.Add(std::make_unique<TBooleanOption>(QStringLiteral("UnknownAsString"), false, recordSet,
                                              prUnknownAsString));
}

// --- TODBCFormatter ---------------------------------------------------------------------------

TODBCFormatter::TODBCFormatter()
{
    // The formatter borrows both maps, so changing an entry through one formatter would change it
    // for all.
    FFunctionMap = &ODBCFunctions();
    FProviderMacros = &ODBCMacros();
}

// --- connection-string builders ----------------------------------------------------------------

void TCustomODBCConnectionStringBuilder::InitParams()
{
    // The base's keys come first, then the ones shared by CLI providers; a provider's own builder
    // adds to these by calling this method before its own AddParam calls.
    TDlConnectionStringBuilder::InitParams();
    AddParam(2, QStringLiteral("Server"), QString(), nullptr, QString(), varString, prServer);
    // The names in braces are synonyms of the key, so "UID=app" and "User ID=app" both arrive with
    // the code prUsername.
    AddParam(2, QStringLiteral("User ID"), QString(), nullptr, QString(), varString, prUsername,
             {QStringLiteral("User"), QStringLiteral("UID"), QStringLiteral("User Name"),
              QStringLiteral("UserName")});
    AddParam(2, QStringLiteral("Password"), QString(), nullptr, QString(), varString, prPassword,
             {QStringLiteral("PWD")});
    // This key reaches the connection as an option: "Connect Timeout=30" arrives in
    // TUniConnection::SetConnectionStringParam with prConnectionTimeout, which finds the option of
    // that code and stores the line "ODBC.ConnectionTimeout=30".
    AddParam(2, QStringLiteral("Connection Timeout"), QString(), nullptr, 15, varInteger,
             prConnectionTimeout,
             {QStringLiteral("ConnectionTimeout"), QStringLiteral("Connect Timeout"),
              QStringLiteral("ConnectTimeout")});
    AddParam(2, QStringLiteral("Use Unicode"), QString(), nullptr, false, varBoolean,
             prUseUnicode, {QStringLiteral("UseUnicode")});
}

void TODBCConnectionStringBuilder::InitParams()
{
    TCustomODBCConnectionStringBuilder::InitParams();
    // The value is written in the text by its name from DSNTypeInfo, while the default is given as
    // the number of ntAuto.
    AddParam(4, QStringLiteral("DSN Type"), QString(), &DSNTypeInfo(), int(ntAuto),
             varEnumeration, prDSNType, {QStringLiteral("DSNType")});
    AddParam(2, QStringLiteral("DetectFieldsOnPrepare"), QString(), nullptr, true, varBoolean,
             prDetectFieldsOnPrepare);
    AddParam(2, QStringLiteral("VarBinaryAsBlob"), QString(), nullptr, false, varBoolean,
             prVarBinaryAsBlob);
    AddParam(2, QStringLiteral("LongVarBinaryAsBlob"), QString(), nullptr, true, varBoolean,
             prLongVarBinaryAsBlob);
}

TDAScriptProcessorClass TODBCUniProvider::GetScriptProcessorClass() const
{
    return &NewScriptProcessor<TODBCScriptProcessor>;
}

} // namespace tolvane
