/*
 * Stores where a destination writes, to one file or into a folder, together with the encoding.
 * Loading goes through two shared helpers that also accept the keys of older session files. Saving
 * writes the current keys alone, so settings loaded from old keys are stored under the new ones at
 * the next save.
 */
#include "core/model/UDestFileOptions.h"

#include "core/base/URttiUtil.h"
#include "platform/UFolders.h"
#include "platform/UIniFile.h"

namespace tolvane {

namespace {

// The key, or when it is empty the old key that stood for it.
QString ReadWithOldKey(const TMyIniFile &ini, const QString &section, const QString &key,
                       const QString &oldKey)
{
    // The current key wins when both hold a value: DestFile=a.txt beside DataFile=b.txt gives
    // a.txt.
    const QString value = ini.ReadString(section, key);
    return value.isEmpty() ? ini.ReadString(section, oldKey) : value;
}

QString ReadEncoding(const TMyIniFile &ini, const QString &section)
{
    const QString encoding = ini.ReadString(section, QStringLiteral("Encoding"));
    if (!encoding.isEmpty())
        return encoding;
    // UseUnicode counts only without an Encoding value; when it is missing too, the result is
    // "ANSI", so a loaded encoding is never empty.
    return ini.ReadBool(section, QStringLiteral("UseUnicode"), false) ? QStringLiteral("Unicode")
                                                                      : QStringLiteral("ANSI");
}

} // namespace

void TDestFileOptions::SaveToFile(TIniFile &ini, const QString &section)
{
    ini.WriteString(section, QStringLiteral("DestFile"), DestFile);
    ini.WriteString(section, QStringLiteral("Encoding"), Encoding);
}

void TDestFileOptions::LoadFromFile(const TMyIniFile &ini, const QString &section)
{
    DestFile = ReadWithOldKey(ini, section, QStringLiteral("DestFile"), QStringLiteral("DataFile"));
    Encoding = ReadEncoding(ini, section);
}

bool TDestFileOptions::SameAs(const TDataConvertModel &other) const
{
    // CastTo is handed a non-const pointer, hence the const_cast; the comparison only reads
    // through it.
    const auto &options =
        *TRttiUtil::CastTo<TDestFileOptions>(const_cast<TDataConvertModel *>(&other));
    return DestFile == options.DestFile && Encoding == options.Encoding;
}

// This default holds until a load, which sets DestFolder from the session file.
TDestFolderOptions::TDestFolderOptions()
    : DestFolder(DocumentsFolder() + QStringLiteral("/export_tables"))
{
}

void TDestFolderOptions::SaveToFile(TIniFile &ini, const QString &section)
{
    ini.WriteString(section, QStringLiteral("DestFolder"), DestFolder);
    ini.WriteString(section, QStringLiteral("Encoding"), Encoding);
}

void TDestFolderOptions::LoadFromFile(const TMyIniFile &ini, const QString &section)
{
    DestFolder =
        ReadWithOldKey(ini, section, QStringLiteral("DestFolder"), QStringLiteral("DataFolder"));
    Encoding = ReadEncoding(ini, section);
}

bool TDestFolderOptions::SameAs(const TDataConvertModel &other) const
{
    const auto &options =
        *TRttiUtil::CastTo<TDestFolderOptions>(const_cast<TDataConvertModel *>(&other));
    return DestFolder == options.DestFolder && Encoding == options.Encoding;
}

} // namespace tolvane
