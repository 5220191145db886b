#include "core/app/UDBConvertApp.h"

#include "core/base/UDBUtils.h"
#include "core/db/UDBObjectFactory.h"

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

void TDBConvertApp::CreateDBFactories()
{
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
