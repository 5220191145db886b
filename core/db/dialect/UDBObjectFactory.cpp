/*
 * Builds the objects that work on one database and picks their classes by a name composed from the
 * database kind and a role. The lasting side hangs on the logon: its connection is handed to the
 * dictionary and to the SQL executor, so the logon has to exist first and go last. The per-run
 * side makes readers, writers and date-format parsers, binding the first two to a connection it
 * does not own. Creation by name works only for classes registered beforehand, which
 * KeepDB2Classes does for DB2. The read-buffer setting, loaded once from config.ini, decides how
 * many rows a buffered reader fetches at a time.
 */
#include "core/db/dialect/UDBObjectFactory.h"

#include "core/base/UDBUtils.h"
#include "core/base/URttiUtil.h"
#include "core/db/dialect/UDB2DBDictionary.h"
#include "core/db/dialect/UDB2DBHelper.h"
#include "core/db/logon/UDB2DBLogonOption.h"
#include "core/db/sql/UDB2Reader.h"
#include "core/db/sql/UDB2TableCreator.h"
#include "core/db/sql/UDB2Writer.h"
#include "core/db/logon/UDBLogon.h"
#include "core/db/logon/UDBLogonForm.h"
#include "core/db/sql/UUniSqlExecutor.h"
#include "core/read/UDB2DateFormatParser.h"
#include "data/access/components/UDADataSet.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/universal/UUniQuery.h"
#include "data/access/providers/UDB2UniProvider.h"
#include "platform/UFileIO.h"
#include "platform/UFolders.h"
#include "platform/UIniFile.h"

#include "platform/dataset/UFields.h"

#include <QFileInfo>

namespace tolvane {

TDBObjectFactory::TDBObjectFactory(const QString &dbType) : FDBType(dbType)
{
    // Registration stands first because CreateDictionary below looks its class up by name. The
    // logon follows, since GetConnection dereferences FLogon, and the dictionary and the executor
    // are both given that connection.
    KeepDB2Classes();
    FLogon = CreateLogon(dbType);
    FDictionary = CreateDictionary(GetConnection());
    FSqlExecutor = CreateSqlExecutor(GetConnection());
}

TDBObjectFactory::~TDBObjectFactory()
{
    // The executor and the dictionary use the logon's connection: they go first.
    FSqlExecutor.reset();
    FDictionary.reset();
}

QString TDBObjectFactory::GetDBTypeName() const
{
    return FDBType;
}

TDBDictionary &TDBObjectFactory::GetDictionary() const
{
    return *FDictionary;
}

TSqlExecutor &TDBObjectFactory::GetSqlExecutor() const
{
    return *FSqlExecutor;
}

TDBLogon &TDBObjectFactory::GetLogon() const
{
    return *FLogon;
}

TUniConnection &TDBObjectFactory::GetConnection() const
{
    // GetLogon is virtual, so a derived factory that returns another logon redirects this
    // connection as well. During the base constructor the base version still runs, so the
    // dictionary and the executor are bound to the connection of FLogon.
    return GetLogon().GetConnection();
}

QString TDBObjectFactory::GetConnectionName() const
{
    return GetLogon().GetConnectionName();
}

QString TDBObjectFactory::GetCurrentSchema() const
{
    return GetDictionary().GetCurrentSchema();
}

TColumnValueList TDBObjectFactory::GetDBFieldTypes(const QString &schema, const QString &table,
                                              TNameSource source)
{
    return GetDictionary().GetDBFieldTypes(schema, table, source);
}

QString TDBObjectFactory::GetSelectAllSql(const QString &schema, const QString &table,
                                          TNameSource source) const
{
    return GetDictionary().GetSelectAllSql(schema, table, source);
}

std::vector<TResultField> TDBObjectFactory::FetchFieldNamesAndTypes(const QString &statement)
{
    TUniQuery query;
    query.SetConnection(&GetConnection());
    // Only the column descriptions are wanted, so no record count is asked for and a single row
    // per fetch is enough. All of these settings are made before Open, which runs the statement.
    query.Options().QueryRecCount = false;
    query.SetUniDirectional(true);
    query.SetFetchRows(1);
    // DECIMAL and NUMERIC columns described as exact decimals, not as doubles: the writer binds
    // their values as it finds the columns here, and a double rounds beyond 15 digits.
    query.Options().SetEnableFMTBCD(true);
    query.SQL().SetText(statement);
    query.Open();
    std::vector<TResultField> fields;
    // Names and types are copied out because the field objects belong to the query, which ends
    // with this method. The result keeps the column order of the statement.
    for (const auto &field : query.Fields())
        fields.push_back({field->FieldName, field->DataType()});
    return fields;
}

void TDBObjectFactory::KeepDB2Classes()
{
    TDB2DBHelper::KeepClass();
    TDB2DBDictionary::KeepClass();
    TDB2DBLogonOption::KeepClass();
    TDB2DateFormatParser::KeepClass();
    TDB2TableCreator::KeepClass();
    TDB2Reader::KeepClass();
    TDB2Writer::KeepClass();
    // The provider is registered with a creator function of its own, as it is made through
    // TUniProvider::Create. The name has to match the text used for lookup exactly.
    TRttiUtil::KeepObjectClass(QStringLiteral("DB2UniProvider.TDB2UniProvider"),
                               []() -> std::unique_ptr<TObject> {
                                   return TUniProvider::Create<TDB2UniProvider>();
                               });
}

std::unique_ptr<TUniConnection> TDBObjectFactory::CreateConnection(const QString &dbType)
{
    auto connection = std::make_unique<TUniConnection>();
    connection->LoginPrompt = false;
    // The kind is normalized before the provider name is derived from it, so the spellings
    // NormalizeDBTypeName treats as equal lead to the same provider.
    connection->SetProviderName(ProviderNameOf(NormalizeDBTypeName(dbType)));
    return connection;
}

std::unique_ptr<TDBHelper> TDBObjectFactory::CreateDBHelper(const QString &dbType)
{
    // For the kind DB2 the name is "UDB2DBHelper.TDB2DBHelper". This static method registers
    // nothing itself, so without a factory made earlier KeepDB2Classes has to be called first.
    return TRttiUtil::CreateTyped<TDBHelper>(
        MakeQualifiedClassName(dbType, QStringLiteral("DBHelper")));
}

std::unique_ptr<TDBLogonOption> TDBObjectFactory::CreateLogonOption(const QString &dbType)
{
    return TRttiUtil::CreateTyped<TDBLogonOption>(
        MakeQualifiedClassName(dbType, QStringLiteral("DBLogonOption")));
}

std::unique_ptr<QObject> TDBObjectFactory::CreateLogonForm(const QString &dbType)
{
    std::unique_ptr<QObject> form(TRttiUtil::CreateComponent(
        MakeQualifiedClassName(dbType, QStringLiteral("LogonForm")), nullptr));
    // The result of the cast is not used: the call is there to check that the form implements
    // IDBLogonForm before a caller relies on it. The form is already held by the smart pointer, so
    // it is freed if the cast throws.
    TRttiUtil::CastTo<IDBLogonForm>(form.get());
    return form;
}

std::unique_ptr<TTableCreator> TDBObjectFactory::CreateTableCreator(const QString &dbType)
{
    return TRttiUtil::CreateTyped<TTableCreator>(
        MakeQualifiedClassName(dbType, QStringLiteral("TableCreator")));
}

std::unique_ptr<TDBLogon> TDBObjectFactory::CreateLogon(const QString &dbType)
{
    return std::make_unique<TDBLogon>(dbType);
}

std::unique_ptr<TDBDictionary> TDBObjectFactory::CreateDictionary(TUniConnection &connection)
{
    // The kind comes from the connection's provider name and not from a parameter, so the
    // dictionary matches the connection it is bound to. The connection therefore needs its
    // provider name before this call.
    auto dictionary = TRttiUtil::CreateTyped<TDBDictionary>(MakeQualifiedClassName(
        NormalizeDBTypeName(connection.ProviderName()), QStringLiteral("DBDictionary")));
    dictionary->SetConnection(connection);
    return dictionary;
}

std::unique_ptr<TUniSqlExecutor> TDBObjectFactory::CreateSqlExecutor(TUniConnection &connection)
{
    auto executor = std::make_unique<TUniSqlExecutor>();
    executor->SetConnection(&connection);
    return executor;
}

QString TDBConvertObjectFactory::GetDBTypeName() const
{
    // Once a connection is set, its provider name overrides the kind given to the constructor.
    // SetConnection can thus change which writer class CreateWriter picks.
    return NormalizeDBTypeName(FConnection ? FConnection->ProviderName() : FDBType);
}

std::unique_ptr<TDBReader> TDBConvertObjectFactory::CreateReader()
{
    if (!FConnection)
        throw Exception(QStringLiteral("No database connection to read from"));
    const QString dbType = GetDBTypeName();
    std::unique_ptr<TDBReader> reader;
    // The comparison relies on GetDBTypeName returning the normalized name. Other kinds need no
    // registered reader class, as the universal reader is made directly.
    if (dbType == QLatin1String("DB2"))
        reader = TRttiUtil::CreateTyped<TDBReader>(
            MakeQualifiedClassName(dbType, QStringLiteral("Reader")));
    else
        reader = std::make_unique<TUniDBReader>();
    // A reader registered by name has to derive from TUniDBReader, since the connection is passed
    // through that type.
    TRttiUtil::CastTo<TUniDBReader>(reader.get())->SetConnection(FConnection);
    return reader;
}

std::unique_ptr<TDBReader> TDBConvertObjectFactory::CreateReaderWithBuffer()
{
    auto reader = CreateReader();
    reader->SetFetchRows(TDBReadSettings::FetchRowsFor(TDBReadSettings::ReadBuffer()));
    return reader;
}

std::unique_ptr<TDBWriter> TDBConvertObjectFactory::CreateWriter()
{
    auto writer = TRttiUtil::CreateTyped<TDBWriter>(
        MakeQualifiedClassName(GetDBTypeName(), QStringLiteral("Writer")));
    // A writer that is not a TUniDBWriter is returned without a connection. Unlike CreateReader,
    // this method does not require one, so FConnection may be null here.
    if (auto *uniWriter = dynamic_cast<TUniDBWriter *>(writer.get()))
        uniWriter->SetConnection(FConnection);
    return writer;
}

std::unique_ptr<TDateFormatParser>
TDBConvertObjectFactory::CreateDateFormatParser(const QString &dbType)
{
    return TRttiUtil::CreateTyped<TDateFormatParser>(
        MakeQualifiedClassName(dbType, QStringLiteral("DateFormatParser")));
}

namespace {

int &ReadBufferValue()
{
    // The initializer runs on the first call only, so later changes to config.ini have no effect
    // on a running program. The reference returned lets SetReadBuffer replace the value.
    static int value = [] {
        try {
            return TDBReadSettings::ReadBufferFrom(AppDataFolder() + QStringLiteral("/config.ini"));
        } catch (const Exception &) {
            return TDBReadSettings::DefaultReadBuffer; // no data folder: the default serves
        }
    }();
    return value;
}

} // namespace

int TDBReadSettings::ReadBuffer()
{
    return ReadBufferValue();
}

void TDBReadSettings::SetReadBuffer(int value)
{
    // The value is stored unchecked; CreateReaderWithBuffer passes it through FetchRowsFor when it
    // is used. If this is the first access, the file is still read before its value is replaced.
    ReadBufferValue() = value;
}

int TDBReadSettings::ReadBufferFrom(const QString &configFileName)
{
    // A config.ini that another user could change is ignored, as every other setting of it.
    if (!QFileInfo::exists(configFileName) || !IsTrustedFile(configFileName))
        return DefaultReadBuffer;
    const TIniFile ini(configFileName);
    const int value =
        ini.ReadInteger(QStringLiteral("DBRead"), QStringLiteral("ReadBuffer"), DefaultReadBuffer);
    // A 50 written in "DBRead" cannot be told from a missing entry, so "Unload" is consulted in
    // both cases: DBRead 50 with Unload 200 gives 200. Any other number is returned as it stands,
    // even 0, which FetchRowsFor later turns into 50.
    if (value != DefaultReadBuffer)
        return value;
    return ini.ReadInteger(QStringLiteral("Unload"), QStringLiteral("ReadBuffer"),
                           DefaultReadBuffer);
}

int TDBReadSettings::FetchRowsFor(int setting)
{
    // Values out of range fall back to the default and are not moved to the nearest limit: 65535
    // stays, while 65536 and 0 both give 50.
    return setting < 1 || setting > 65535 ? DefaultReadBuffer : setting;
}

} // namespace tolvane
