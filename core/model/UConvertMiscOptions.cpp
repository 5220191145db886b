#include "core/model/UConvertMiscOptions.h"

#include "core/base/URttiUtil.h"
#include "platform/UIniFile.h"

namespace tolvane {

namespace {

const QString ErrorsToAllowKey = QStringLiteral("ErrorsToAllow");
const QString LogFileKey = QStringLiteral("LogFile");

} // namespace

void TConvertMiscOptions::SaveToFile(TIniFile &ini, const QString &section)
{
    ini.WriteString(section, ErrorsToAllowKey, QString::number(ErrorsToAllow));
    ini.WriteString(section, LogFileKey, LogFile);
}

void TConvertMiscOptions::LoadFromFile(const TMyIniFile &ini, const QString &section)
{
    ErrorsToAllow = ini.ReadInteger(section, ErrorsToAllowKey, DefaultErrorsToAllow);
    LogFile = ini.ReadString(section, LogFileKey);
}

bool TConvertMiscOptions::SameAs(const TDataConvertModel &other) const
{
    const auto &options =
        *TRttiUtil::CastTo<TConvertMiscOptions>(const_cast<TDataConvertModel *>(&other));
    return LogFile == options.LogFile && ErrorsToAllow == options.ErrorsToAllow;
}

} // namespace tolvane
