/*
 * Creates the objects that depend on the database kind, mostly by joining the kind and a role into
 * a class name and having the class with that name instantiated. A factory first makes the DB2
 * classes known and then builds its logon, which answers the questions about the connection and
 * its name. Schema, column and statement questions have no answer in this class and throw
 * EDBNotConnected. The second factory creates the writer and date-format parser the same way, and
 * the read settings turn config.ini into a number of rows per fetch.
 */
#include "core/db/UDBObjectFactory.h"

#include "core/base/UDBUtils.h"
#include "core/base/URttiUtil.h"
#include "core/db/UDB2DBHelper.h"
#include "core/db/UDB2DBLogonOption.h"
#include "core/db/UDBLogon.h"
#include "core/db/UDBLogonForm.h"
#include "core/db/UDBWriter.h"
#include "core/read/UDB2DateFormatParser.h"
#include "data/access/UUniConnection.h"
#include "platform/UFileIO.h"
#include "platform/UFolders.h"
#include "platform/UIniFile.h"

#include <QFileInfo>

namespace tolvane {

TDBObjectFactory::TDBObjectFactory(const QString &dbType) : FDBType(dbType)
{
    // The creators below register nothing themselves, so code that calls them without a factory
    // object must call KeepDB2Classes first.
    KeepDB2Classes();
    FLogon = CreateLogon(dbType);
}

TDBObjectFactory::~TDBObjectFactory() = default;

QString TDBObjectFactory::GetDBTypeName() const
{
    return FDBType;
}

namespace {

// Being noreturn, it lets the methods below end without a return value; the argument completes the
// sentence "cannot read ...".
[[noreturn]] void RaiseNotConnected(const char *what)
{
    throw EDBNotConnected(QStringLiteral("Not connected to a database: cannot read ")
                          + QLatin1String(what));
}

} // namespace

TDBLogon &TDBObjectFactory::GetLogon() const
{
    return *FLogon;
}

TUniConnection &TDBObjectFactory::GetConnection() const
{
    return GetLogon().GetConnection();
}

QString TDBObjectFactory::GetConnectionName() const
{
    return GetLogon().GetConnectionName();
}

QString TDBObjectFactory::GetCurrentSchema() const
{
    RaiseNotConnected("the current schema");
}

TStringList TDBObjectFactory::GetDBFieldTypes(const QString &, const QString &)
{
    RaiseNotConnected("the column types");
}

QString TDBObjectFactory::GetSelectAllSql(const QString &, const QString &) const
{
    RaiseNotConnected("the table's statement");
}

std::vector<TResultField> TDBObjectFactory::FetchFieldNamesAndTypes(const QString &)
{
    RaiseNotConnected("the columns of a query");
}

void TDBObjectFactory::KeepDB2Classes()
{
    TDB2DBHelper::KeepClass();
    TDB2DBLogonOption::KeepClass();
    TDB2DateFormatParser::KeepClass();
}

std::unique_ptr<TDBHelper> TDBObjectFactory::CreateDBHelper(const QString &dbType)
{
    // For DB2 the name becomes UDB2DBHelper.TDB2DBHelper, which must match the QualifiedName that
    // the class registers itself under.
    return TRttiUtil::CreateTyped<TDBHelper>(
        MakeQualifiedClassName(dbType, QStringLiteral("DBHelper")));
}

std::unique_ptr<TUniConnection> TDBObjectFactory::CreateConnection(const QString &dbType)
{
    auto connection = std::make_unique<TUniConnection>();
    connection->LoginPrompt = false;
    // The kind is normalized here before the provider is looked up, whereas the creators by class
    // name pass it on as given. The connection is returned unopened.
    connection->SetProviderName(ProviderNameOf(NormalizeDBTypeName(dbType)));
    return connection;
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
    // The cast result is not needed, only the check that the form offers IDBLogonForm. The form is
    // already owned at this point, so an exception from the cast frees it.
    TRttiUtil::CastTo<IDBLogonForm>(form.get());
    return form;
}

std::unique_ptr<TDBLogon> TDBObjectFactory::CreateLogon(const QString &dbType)
{
    return std::make_unique<TDBLogon>(dbType);
}

TDBConvertObjectFactory::TDBConvertObjectFactory(const QString &dbType) : FDBType(dbType)
{
}

QString TDBConvertObjectFactory::GetDBTypeName() const
{
    return NormalizeDBTypeName(FDBType);
}

std::unique_ptr<TDBWriter> TDBConvertObjectFactory::CreateWriter()
{
    return TRttiUtil::CreateTyped<TDBWriter>(
        MakeQualifiedClassName(GetDBTypeName(), QStringLiteral("Writer")));
}

std::unique_ptr<TDateFormatParser>
TDBConvertObjectFactory::CreateDateFormatParser(const QString &dbType)
{
    return TRttiUtil::CreateTyped<TDateFormatParser>(
        MakeQualifiedClassName(dbType, QStringLiteral("DateFormatParser")));
}

int TDBReadSettings::ReadBuffer()
{
    // The static is initialized once even when several threads arrive together, so a later change
    // to config.ini shows only in the next run.
    static const int value = [] {
        try {
            return ReadBufferFrom(AppDataFolder() + QStringLiteral("/config.ini"));
        } catch (const Exception &) {
            return DefaultReadBuffer; // no data folder: the default serves
        }
    }();
    return value;
}

int TDBReadSettings::ReadBufferFrom(const QString &configFileName)
{
    // A config.ini that another user could change is ignored, as every other setting of it.
    if (!QFileInfo::exists(configFileName) || !IsTrustedFile(configFileName))
        return DefaultReadBuffer;
    const TIniFile ini(configFileName);
    const int value =
        ini.ReadInteger(QStringLiteral("DBRead"), QStringLiteral("ReadBuffer"), DefaultReadBuffer);
    // A DBRead value of 50 looks the same as a missing one: with DBRead 50 and Unload 200 the
    // result is 200, while DBRead 100 is returned without looking at Unload. The range is not
    // checked here but in FetchRowsFor.
    if (value != DefaultReadBuffer)
        return value;
    return ini.ReadInteger(QStringLiteral("Unload"), QStringLiteral("ReadBuffer"),
                           DefaultReadBuffer);
}

int TDBReadSettings::FetchRowsFor(int setting)
{
    // Both bounds are allowed: 1 and 65535 are kept, 0 and 65536 give 50.
    return setting < 1 || setting > 65535 ? DefaultReadBuffer : setting;
}

} // namespace tolvane
