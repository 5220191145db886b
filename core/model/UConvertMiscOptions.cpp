/*
 * Saves, loads and compares the error limit and log file of a run, kept under one section of the
 * session file. Loading checks the limit's text and raises on a bad one, so a loaded limit is 0 or
 * more.
 */
#include "core/model/UConvertMiscOptions.h"

#include "core/base/URttiUtil.h"
#include "platform/UFormatSettings.h"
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

// 0 allows any number of rejected rows: a value that is not a count must not be read as 0 and so
// lift the limit the session's author set.
int TConvertMiscOptions::ReadErrorsToAllow(const TMyIniFile &ini, const QString &section)
{
    const QString text = ini.ReadString(section, ErrorsToAllowKey).trimmed();
    if (text.isEmpty())
        return DefaultErrorsToAllow;
    int32_t count = -1;
    // "0" and "200" pass, while "-1" and "abc" raise.
    if (!TryStrToInt(text, count) || count < 0)
        throw Exception(QStringLiteral("Invalid ErrorsToAllow in the session file: ")
                        + InvalidTextMessage(text, "count of rows")
                        + QStringLiteral(" (0 or more; 0 allows any number)."));
    return count;
}

void TConvertMiscOptions::LoadFromFile(const TMyIniFile &ini, const QString &section)
{
    // Read first: if it raises, both fields keep their former values.
    ErrorsToAllow = ReadErrorsToAllow(ini, section);
    LogFile = ReadSessionPath(ini, section, LogFileKey);
}

bool TConvertMiscOptions::SameAs(const TDataConvertModel &other) const
{
    const auto &options =
        *TRttiUtil::CastTo<TConvertMiscOptions>(const_cast<TDataConvertModel *>(&other));
    // The paths are compared as text, so two spellings of the same file count as a difference.
    return LogFile == options.LogFile && ErrorsToAllow == options.ErrorsToAllow;
}

} // namespace tolvane
