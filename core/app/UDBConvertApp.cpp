#include "core/app/UDBConvertApp.h"

#include "core/base/UDBUtils.h"
#include "core/db/UDBLogon.h"
#include "core/db/UDBObjectFactory.h"

namespace tolvane {

TDBConvertApp::TDBConvertApp() = default;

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
    auto convertFactory = std::make_unique<TDBConvertObjectFactory>();
    if (factory)
        convertFactory->SetConnection(&factory->GetConnection());
    return convertFactory;
}

TDBLogonOption *LogonOptionOf(const TDBObjectFactory *factory)
{
    return factory ? &factory->GetLogon().GetLogonOption() : nullptr;
}

} // namespace

void TDBConvertApp::CreateDBFactories()
{
    InitSourceDBType();
    InitTargetDBType();
    FSourceDBFactory = FactoryOf(FSourceDBType);
    if (!IsSameDB())
        FTargetDBFactory = FactoryOf(FTargetDBType);
    FSourceConvertFactory = ConvertFactoryOn(SourceDBFactory());
    FTargetConvertFactory = ConvertFactoryOn(TargetDBFactory());
}

// The factories close their logons: the connections and the SSH tunnels.
void TDBConvertApp::FreeDBFactories()
{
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
