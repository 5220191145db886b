/*
 * Saves, loads and compares the choice of source rows, kept under one section of the session file.
 * The numbers are stored as read, without a range check; TakesPart decides whether they matter.
 */
#include "core/model/UConvertRowsSelectOptions.h"

#include "core/base/URttiUtil.h"
#include "platform/UIniFile.h"

namespace tolvane {

namespace {

const QString LoadRowsTypeKey = QStringLiteral("LoadRowsType");
const QString LoadRowsKey = QStringLiteral("LoadRows");
const QString SkipRowsKey = QStringLiteral("SkipRows");

} // namespace

void TConvertRowsSelectOptions::SaveToFile(TIniFile &ini, const QString &section)
{
    ini.WriteString(section, LoadRowsTypeKey, LoadRowsType);
    ini.WriteString(section, LoadRowsKey, QString::number(LoadRows));
    ini.WriteString(section, SkipRowsKey, QString::number(SkipRows));
}

void TConvertRowsSelectOptions::LoadFromFile(const TMyIniFile &ini, const QString &section)
{
    const TIniFile &plain = ini;
    // The qualified call runs TIniFile's own ReadString even if TMyIniFile overrides it.
    LoadRowsType = plain.TIniFile::ReadString(section, LoadRowsTypeKey, QString());
    LoadRows = plain.ReadInteger(section, LoadRowsKey, 0);
    SkipRows = plain.ReadInteger(section, SkipRowsKey, 0);
}

bool TConvertRowsSelectOptions::SameAs(const TDataConvertModel &other) const
{
    const auto &options =
        *TRttiUtil::CastTo<TConvertRowsSelectOptions>(const_cast<TDataConvertModel *>(&other));
    return LoadRowsType == options.LoadRowsType && LoadRows == options.LoadRows
           && SkipRows == options.SkipRows;
}

bool TConvertRowsSelectOptions::TakesPart() const
{
    // "Part" and "PART" both give true; an empty or different type gives false, and LoadRows and
    // SkipRows then have no effect on the item.
    return LoadRowsType.toLower() == QLatin1String("part");
}

} // namespace tolvane
