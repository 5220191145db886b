#include "core/app/UDBConvertApp.h"

#include "core/base/UDBUtils.h"

namespace tolvane {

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
}

void TDBConvertApp::FreeDBFactories()
{
}

} // namespace tolvane
