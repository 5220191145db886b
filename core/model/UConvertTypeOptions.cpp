#include "core/model/UConvertTypeOptions.h"

#include "platform/UIniFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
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

namespace {

// The largest file taken for a session.
constexpr qint64 MaxSessionFileSize = 8 * 1024 * 1024;

// The sections a session file keeps its settings in: the session's own and its logons. A file
// holding only a logon is one a batch was made for before its session was saved into it.
const char *const SessionFileSections[] = {"load",   "unload",   "import", "export",
                                           "convert", "targetdb", "sourcedb"};

// A trimmed line read as the settings read a header: "[", the name, and the first "]".
bool IsSessionFileSectionHeader(const QByteArray &line)
{
    const qsizetype end = line.indexOf(']');
    if (!line.startsWith('[') || end < 0)
        return false;
    const QByteArray name = line.mid(1, end - 1).trimmed().toLower();
    return std::any_of(std::begin(SessionFileSections), std::end(SessionFileSections),
                       [&](const char *section) { return name == section; });
}

} // namespace

bool MayHoldSession(const TIniFile &ini)
{
    const QFileInfo file(ini.FileName());
    if (!file.exists())
        return true;
    // A folder (or a device) in the way is no session either; nor is a file that only names a
    // session's section in its text.
    if (!file.isFile() || file.size() > MaxSessionFileSize)
        return false;
    return file.size() == 0
           || std::any_of(std::begin(SessionFileSections), std::end(SessionFileSections),
                          [&](const char *section) { return ini.SectionExists(QLatin1String(section)); });
}

bool MayHoldSession(const QString &fileName)
{
    const QFileInfo file(fileName);
    if (!file.exists() || !file.isFile())
        return !file.exists();
    // Looked for line by line instead of read as settings: the name may be that of a large file
    // of another kind, asked about while it is typed. A file that cannot be read is no session
    // this program can use either.
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    if (in.size() == 0)
        return true;
    // Far larger than the settings of thousands of columns: a file of another kind, which the
    // dialog would read at every key typed.
    if (in.size() > MaxSessionFileSize)
        return false;
    // A session file in UTF-16 is read as settings are.
    const QByteArray start = in.peek(2);
    if (start == "\xFF\xFE" || start == "\xFE\xFF")
        return ReadWhole(fileName, [](const TMyIniFile &ini) { return MayHoldSession(ini); });
    // A session's section holds settings: a header alone names it only.
    bool lineStart = true;
    bool inSession = false;
    bool first = true;
    while (!in.atEnd()) {
        QByteArray piece = in.readLine(4096);
        if (piece.contains('\0'))
            return false;
        if (std::exchange(first, false) && piece.startsWith("\xEF\xBB\xBF"))
            piece.remove(0, 3);
        // A line may end in CR alone, as the settings read it.
        const QList<QByteArray> lines = piece.split('\r');
        for (qsizetype i = lineStart ? 0 : 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            if (line.startsWith('['))
                inSession = IsSessionFileSectionHeader(line);
            else if (inSession && line.indexOf('=') > 0 && !line.startsWith(';'))
                return true;
        }
        lineStart = piece.endsWith('\n') || piece.endsWith('\r');
    }
    return false;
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
