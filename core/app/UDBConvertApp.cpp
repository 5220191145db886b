/*
 * Gives a conversion program its two database sides. CreateDBFactories splits the conversion code
 * into a source and a target kind, builds a factory for a side that has a kind and points the
 * convert factories at the connections; FreeDBFactories takes this down again. The other methods
 * reach a side through SourceDBFactory or TargetDBFactory, which may be null, so the local helpers
 * answer a missing side with null, false or an empty text.
 */
#include "core/app/UDBConvertApp.h"

#include "core/app/UCmdLineProcessor.h"
#include "core/base/UDBUtils.h"
#include "core/base/ULog.h"
#include "core/db/logon/UDBLogon.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/providers/UODBCCall.h"
#include "data/access/providers/UODBCClasses.h"
#include "platform/USettingsStore.h"

namespace tolvane {

TDBConvertApp::TDBConvertApp() = default;

TDBConvertApp::~TDBConvertApp() = default;

TDBConvertApp &TDBConvertApp::GetDBConvertApp()
{
    return InstanceAs<TDBConvertApp>(QStringLiteral("TDBConvertApp not create."));
}

// In a code "AbcToXyz" the first "To" is at 3, so "Abc" goes to DBTypeFromCode. A code without
// "To" leaves the type empty, and FactoryOf then makes no factory.
void TDBConvertApp::InitSourceDBType()
{
    const QString code = ConvertCode();
    const int to = code.indexOf(QStringLiteral("To"));
    FSourceDBType = to < 0 ? QString() : DBTypeFromCode(code.left(to));
}

void TDBConvertApp::InitTargetDBType()
{
    const QString code = ConvertCode();
    const int to = code.indexOf(QStringLiteral("To"));
    // The 2 skips the "To" itself: in "AbcToXyz" it is at 3, and mid(5) gives "Xyz".
    FTargetDBType = to < 0 ? QString() : DBTypeFromCode(code.mid(to + 2));
}

// An override must give the same answer for the whole run: CreateDBFactories makes no target
// factory when it is true, and TargetDBFactory relies on it to hand out the source factory
// instead.
bool TDBConvertApp::IsSameDB() const
{
    return false;
}

TDBObjectFactory *TDBConvertApp::TargetDBFactory() const
{
    return IsSameDB() ? FSourceDBFactory.get() : FTargetDBFactory.get();
}

namespace {

std::unique_ptr<TDBObjectFactory> FactoryOf(const QString &dbType)
{
    return dbType.isEmpty() ? nullptr : std::make_unique<TDBObjectFactory>(dbType);
}

std::unique_ptr<TDBConvertObjectFactory> ConvertFactoryOn(const TDBObjectFactory *factory)
{
    // Made even for a side without a database, because SourceConvertFactory and
    // TargetConvertFactory return references to it; only the connection stays unset.
    auto convertFactory = std::make_unique<TDBConvertObjectFactory>();
    if (factory)
        convertFactory->SetConnection(&factory->GetConnection());
    return convertFactory;
}

// The option belongs to the factory's logon, so the pointer must not be used after
// FreeDBFactories.
TDBLogonOption *LogonOptionOf(const TDBObjectFactory *factory)
{
    return factory ? &factory->GetLogon().GetLogonOption() : nullptr;
}

bool IsConnected(const TDBObjectFactory *factory)
{
    return factory && factory->GetConnection().Connected();
}

QString DBInfoOf(const TDBObjectFactory *factory)
{
    if (!IsConnected(factory))
        return QString();
    return QStringLiteral("DB Type: ") + factory->GetDBTypeName() + QStringLiteral("\r\nVersion: ")
           + factory->GetConnection().GetServerNameAndVersion();
}

// Where the DB2 CLI driver was installed, as the logon's driver dialog saved it.
const QString DB2ListKey = QStringLiteral("Software\\Brenvoll\\DB2List");
const QString CliDriverFolderName = QStringLiteral("CLIDriverFolder");

} // namespace

bool TDBConvertApp::RunCommandLine()
{
    TDBConvertCmdLineProcessor processor(Arguments().mid(1),
                                         SessionObjectFactory(), this);
    processor.SetDBFactories(SourceDBFactory(), TargetDBFactory());
    return processor.Execute();
}

QString TDBConvertApp::GetSourceDBInfo() const
{
    return DBInfoOf(SourceDBFactory());
}

QString TDBConvertApp::GetTargetDBInfo() const
{
    return DBInfoOf(TargetDBFactory());
}

QString TDBConvertApp::GetSystemInfo() const
{
    QString info = TConvertApp::GetSystemInfo();
    const struct { const TDBObjectFactory *factory; const char *label; } sides[] = {
        {SourceDBFactory(), "\r\nSource DB Version: "}, {TargetDBFactory(), "\r\nDest DB Version: "}};
    for (const auto &side : sides) {
        if (IsConnected(side.factory))
            info += QLatin1String(side.label) + side.factory->GetConnection().GetServerNameAndVersion();
    }
    return info;
}

void TDBConvertApp::CreateDBFactories()
{
    // What the driver traces (never a secret) goes to the debug log, with the program's own
    // lines.
    SetCliTraceHook([](const QString &text) { TLog::GetGlobalLogger().Debug(text); });
    // Set before the factories exist, so that the folder is in place before a connection can be
    // opened through them.
    SetDB2CliDriverFolder(TSettingsStore::Default().ReadString(DB2ListKey, CliDriverFolderName));
    InitSourceDBType();
    InitTargetDBType();
    FSourceDBFactory = FactoryOf(FSourceDBType);
    if (!IsSameDB())
        FTargetDBFactory = FactoryOf(FTargetDBType);
    // These need the database factories from above. When both sides are one database, both convert
    // factories get the source connection.
    FSourceConvertFactory = ConvertFactoryOn(SourceDBFactory());
    FTargetConvertFactory = ConvertFactoryOn(TargetDBFactory());
}

// The factories close their logons: the connections and the SSH tunnels.
void TDBConvertApp::FreeDBFactories()
{
    SetCliTraceHook(nullptr);
    // The convert factories were given pointers to connections that the database factories own, so
    // they go first.
    FSourceConvertFactory.reset();
    FTargetConvertFactory.reset();
    FTargetDBFactory.reset();
    FSourceDBFactory.reset();
}

TDBLogonOption *TDBConvertApp::GetSourceLogonOption() const
{
    return LogonOptionOf(SourceDBFactory());
}

TDBLogonOption *TDBConvertApp::GetTargetLogonOption() const
{
    return LogonOptionOf(TargetDBFactory());
}

} // namespace tolvane
