#include "core/app/UDBConvertApp.h"

#include "core/app/UCmdLineProcessor.h"
#include "core/base/UDBUtils.h"
#include "core/base/ULog.h"
#include "core/db/UDBLogon.h"
#include "core/db/UDBObjectFactory.h"
#include "data/access/UUniConnection.h"
#include "data/access/providers/UODBCCall.h"
#include "data/access/providers/UODBCClasses.h"
#include "platform/USettingsStore.h"

#include <QCoreApplication>

namespace tolvane {

TDBConvertApp::~TDBConvertApp() = default;

TDBConvertApp &TDBConvertApp::GetDBConvertApp()
{
    return InstanceAs<TDBConvertApp>(QStringLiteral("TDBConvertApp not create."));
}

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
    FTargetDBType = to < 0 ? QString() : DBTypeFromCode(code.mid(to + 2));
}

bool TDBConvertApp::IsSameDB() const
{
    return false;
}

namespace {

// Where the DB2 CLI driver was installed, as the logon's driver dialog saved it.
const QString DB2ListKey = QStringLiteral("Software\\Brenvoll\\DB2List");
const QString CliDriverFolderName = QStringLiteral("CLIDriverFolder");

QString DBInfoOf(TDBObjectFactory *factory)
{
    if (!factory || !factory->GetConnection().Connected())
        return QString();
    return QStringLiteral("DB Type: ") + factory->GetDBTypeName() + QStringLiteral("\r\nVersion: ")
           + factory->GetConnection().GetServerNameAndVersion();
}

} // namespace

bool TDBConvertApp::RunCommandLine()
{
    TDBConvertCmdLineProcessor processor(QCoreApplication::arguments().mid(1),
                                         SessionObjectFactory(), this);
    processor.SetDBFactories(FSourceDBObjectFactory, FTargetDBObjectFactory);
    return processor.Execute();
}

QString TDBConvertApp::GetSourceDBInfo() const
{
    return DBInfoOf(FSourceDBObjectFactory);
}

QString TDBConvertApp::GetTargetDBInfo() const
{
    return DBInfoOf(FTargetDBObjectFactory);
}

TDBLogonOption *TDBConvertApp::GetSourceLogonOption() const
{
    return FSourceDBObjectFactory ? &FSourceDBObjectFactory->GetLogon().GetLogonOption() : nullptr;
}

TDBLogonOption *TDBConvertApp::GetTargetLogonOption() const
{
    return FTargetDBObjectFactory ? &FTargetDBObjectFactory->GetLogon().GetLogonOption() : nullptr;
}

void TDBConvertApp::CreateDBFactories()
{
    // What the driver traces (never a secret) goes to the debug log, with the program's own
    // lines.
    SetCliTraceHook([](const QString &text) { TLog::GetGlobalLogger().Debug(text); });
    SetDB2CliDriverFolder(TSettingsStore::Default().ReadString(DB2ListKey, CliDriverFolderName));
    InitSourceDBType();
    InitTargetDBType();
    if (!FSourceDBType.isEmpty()) {
        FOwnedSourceDBObjectFactory = std::make_unique<TDBObjectFactory>(FSourceDBType);
        FSourceDBObjectFactory = FOwnedSourceDBObjectFactory.get();
    }
    if (IsSameDB()) {
        FTargetDBObjectFactory = FSourceDBObjectFactory;
    } else if (!FTargetDBType.isEmpty()) {
        FOwnedTargetDBObjectFactory = std::make_unique<TDBObjectFactory>(FTargetDBType);
        FTargetDBObjectFactory = FOwnedTargetDBObjectFactory.get();
    }
    // Each side's conversion objects work on that side's connection.
    FSourceConvertObjectFactory = std::make_unique<TDBConvertObjectFactory>();
    if (FSourceDBObjectFactory)
        FSourceConvertObjectFactory->SetConnection(&FSourceDBObjectFactory->GetConnection());
    FTargetConvertObjectFactory = std::make_unique<TDBConvertObjectFactory>();
    if (FTargetDBObjectFactory)
        FTargetConvertObjectFactory->SetConnection(&FTargetDBObjectFactory->GetConnection());
}

void TDBConvertApp::FreeDBFactories()
{
    SetCliTraceHook(nullptr);
    FSourceDBObjectFactory = nullptr;
    FTargetDBObjectFactory = nullptr;
    FOwnedSourceDBObjectFactory.reset();
    FOwnedTargetDBObjectFactory.reset();
    FSourceConvertObjectFactory.reset();
    FTargetConvertObjectFactory.reset();
}

TDBObjectFactory &TDBConvertApp::GetTargetDBObjectFactory() const
{
    if (!FTargetDBObjectFactory)
        throw Exception(QStringLiteral("No target database."));
    return *FTargetDBObjectFactory;
}

TDBConvertObjectFactory &TDBConvertApp::GetTargetConvertObjectFactory() const
{
    if (!FTargetConvertObjectFactory || !FTargetDBObjectFactory)
        throw Exception(QStringLiteral("No target database."));
    return *FTargetConvertObjectFactory;
}

} // namespace tolvane
