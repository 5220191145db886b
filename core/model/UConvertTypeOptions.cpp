#include "core/model/UConvertTypeOptions.h"

#include "platform/UIniFile.h"

#include <QFileInfo>

#include <utility>

namespace tolvane {

namespace {

const QString ConvertTypeKey = QStringLiteral("ConvertType");
const QString SourceTypeKey = QStringLiteral("SourceType");
const QString DestTypeKey = QStringLiteral("DestType");
const QString SourceStoreTypeKey = QStringLiteral("SourceStoreType");

QString TextBefore(const QString &text, const QString &sub)
{
    const int pos = text.indexOf(sub);
    return pos < 0 ? QString() : text.left(pos);
}

QString TextAfter(const QString &text, const QString &sub)
{
    const int pos = text.indexOf(sub);
    return pos < 0 ? QString() : text.mid(pos + sub.size());
}

// What read gives from the file, read once; a missing or unreadable file raises EFOpenError.
template <class F> auto ReadWhole(const QString &fileName, F read)
{
    TMyIniFile ini(fileName);
    ini.BeginRead();
    auto result = read(std::as_const(ini));
    ini.EndUpdate();
    return result;
}

} // namespace

bool IsSetType(const QString &typeText)
{
    return typeText.contains(QStringLiteral("Set"));
}

QString GetSetItemType(const QString &setTypeText)
{
    return TextBefore(setTypeText, QStringLiteral("Set"));
}

QString GetSetItemNoun(const QString &typeText)
{
    if (typeText == QStringLiteral("TableSet"))
        return QStringLiteral("tables");
    if (typeText == QStringLiteral("MongoCollectionSet"))
        return QStringLiteral("collections");
    return QStringLiteral("files");
}

QString GetSessionSectionName(const TIniFile &ini)
{
    // The order of these tests decides, not the order of the sections in the file.
    static const char *const sections[][2] = {{"[load]", "Load"},
                                              {"[unload]", "Unload"},
                                              {"[import]", "Import"},
                                              {"[export]", "Export"},
                                              {"[convert]", "Convert"}};
    for (const auto &section : sections)
        if (ini.TextContains(QLatin1String(section[0]), Qt::CaseInsensitive))
            return QLatin1String(section[1]);
    return QString();
}

QString GetSessionSectionName(const QString &fileName)
{
    return ReadWhole(fileName, [](const TMyIniFile &ini) { return GetSessionSectionName(ini); });
}

bool MayHoldSession(const TIniFile &ini)
{
    const QFileInfo file(ini.FileName());
    if (!file.exists())
        return true;
    // A folder (or a device) in the way is no session either.
    return file.isFile() && (file.size() == 0 || !GetSessionSectionName(ini).isEmpty());
}

bool MayHoldSession(const QString &fileName)
{
    const QFileInfo file(fileName);
    if (!file.exists() || !file.isFile())
        return !file.exists();
    return ReadWhole(fileName, [](const TMyIniFile &ini) { return MayHoldSession(ini); });
}

QString NotSessionFileText(const QString &fileName)
{
    return fileName + QStringLiteral(" is not a session file");
}

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::CreateFromType(const QString &convertType)
{
    auto options = std::make_unique<TConvertTypeOptions>();
    options->FConvertType = convertType;
    options->FSourceType = TextBefore(convertType, QStringLiteral("To"));
    options->FDestType = TextAfter(convertType, QStringLiteral("To"));
    return options;
}

std::unique_ptr<TConvertTypeOptions>
TConvertTypeOptions::CreateFromSessionFile(const QString &fileName)
{
    return ReadWhole(fileName, [](const TMyIniFile &ini) { return CreateFromSessionFile(ini); });
}

std::unique_ptr<TConvertTypeOptions>
TConvertTypeOptions::CreateFromSessionFile(const TMyIniFile &ini)
{
    const QString section = GetSessionSectionName(ini);
    if (section.isEmpty())
        return nullptr;
    auto options = std::make_unique<TConvertTypeOptions>();
    options->LoadFromFile(ini, section);
    if (options->FSourceType.isEmpty() || options->FDestType.isEmpty())
        return nullptr;
    return options;
}

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::Clone() const
{
    auto copy = std::make_unique<TConvertTypeOptions>(*this);
    if (copy->FSourceType.isEmpty() || copy->FDestType.isEmpty()) {
        const auto split = CreateFromType(FConvertType);
        if (copy->FSourceType.isEmpty())
            copy->FSourceType = split->FSourceType;
        if (copy->FDestType.isEmpty())
            copy->FDestType = split->FDestType;
    }
    return copy;
}

QString TConvertTypeOptions::ReadSelectedFileType(const QString &fileName)
{
    return ReadSelectedFileType(TMyIniFile(fileName));
}

QString TConvertTypeOptions::ReadSelectedFileType(const TMyIniFile &ini)
{
    const QString unload = QStringLiteral("Unload");
    QString type = ini.ReadString(unload, DestTypeKey);
    if (type.isEmpty() || type == QStringLiteral("SelectFile"))
        type = ini.ReadString(unload, QStringLiteral("FileType"));
    if (type.compare(QStringLiteral("CSV"), Qt::CaseInsensitive) == 0)
        type = QStringLiteral("Txt");
    return type;
}

void TConvertTypeOptions::LoadSourceStoreType(const QString &fileName)
{
    FSourceStoreType =
        TMyIniFile(fileName).ReadString(GetSessionSectionName(fileName), SourceStoreTypeKey);
}

bool TConvertTypeOptions::Is1To1() const
{
    return !IsSetType(FSourceType) && !IsSetType(FDestType);
}

bool TConvertTypeOptions::IsNTo1() const
{
    return IsSetType(FSourceType) && !IsSetType(FDestType);
}

bool TConvertTypeOptions::IsNToN() const
{
    return IsSetType(FSourceType) && IsSetType(FDestType);
}

QString TConvertTypeOptions::GetTypesText() const
{
    return QStringLiteral("ConvertType: %1, SourceType: %2, DestType: %3, SourceStoreType: %4")
        .arg(FConvertType, FSourceType, FDestType, FSourceStoreType);
}

void TConvertTypeOptions::SaveToFile(TIniFile &ini, const QString &section)
{
    ini.WriteString(section, ConvertTypeKey, FConvertType);
    ini.WriteString(section, SourceTypeKey, FSourceType);
    ini.WriteString(section, DestTypeKey, FDestType);
    ini.WriteString(section, SourceStoreTypeKey, FSourceStoreType);
}

void TConvertTypeOptions::LoadFromFile(const TMyIniFile &ini, const QString &section)
{
    FConvertType = ini.ReadString(section, ConvertTypeKey);
    FSourceType = ini.ReadString(section, SourceTypeKey);
    FDestType = ini.ReadString(section, DestTypeKey);
    FSourceStoreType = ini.ReadString(section, SourceStoreTypeKey);
}

bool TConvertTypeOptions::SameAs(const TDataConvertModel &other) const
{
    const auto *options = dynamic_cast<const TConvertTypeOptions *>(&other);
    return options && FConvertType == options->FConvertType
           && FSourceType == options->FSourceType && FDestType == options->FDestType
           && FSourceStoreType == options->FSourceStoreType;
}

} // namespace tolvane
