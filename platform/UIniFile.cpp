#include "platform/UIniFile.h"

#include "platform/UFileIO.h"
#include "platform/UFormatSettings.h"
#include "platform/UStringList.h"

#include <QFile>

#include <utility>

namespace tolvane {

namespace {

bool IsSectionLine(const QString &trimmed)
{
    return trimmed.startsWith(u'[') && trimmed.contains(u']');
}

QString SectionName(const QString &trimmed)
{
    return trimmed.mid(1, trimmed.indexOf(u']') - 1).trimmed();
}

bool SameName(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// The key of a key line, or a null text for comments, blank lines and lines without "=".
QString KeyOf(const QString &trimmed)
{
    if (trimmed.isEmpty() || trimmed.startsWith(u';'))
        return QString();
    const int pos = trimmed.indexOf(u'=');
    if (pos <= 0)
        return QString();
    return trimmed.left(pos).trimmed();
}

QString ValueOf(const QString &line)
{
    return line.mid(line.indexOf(u'=') + 1).trimmed();
}

// Line range of a section's body: first line after its header up to the next header.
struct TSectionRange
{
    int Header = -1;
    int Begin = -1;
    int End = -1;
};

TSectionRange FindSection(const QStringList &lines, const QString &section)
{
    TSectionRange range;
    for (int i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines[i].trimmed();
        if (!IsSectionLine(trimmed))
            continue;
        if (range.Header >= 0) {
            range.End = i;
            return range;
        }
        if (SameName(SectionName(trimmed), section)) {
            range.Header = i;
            range.Begin = i + 1;
        }
    }
    if (range.Header >= 0)
        range.End = static_cast<int>(lines.size());
    return range;
}

int FindKey(const QStringList &lines, const TSectionRange &range, const QString &ident)
{
    for (int i = range.Begin; i < range.End; ++i)
        if (SameName(KeyOf(lines[i].trimmed()), ident))
            return i;
    return -1;
}

} // namespace

TIniFile::TIniFile(QString fileName) : FFileName(std::move(fileName))
{
}

TIniFile::~TIniFile() = default;

QStringList TIniFile::LoadLines(bool forWrite) const
{
    if (FUpdateCount > 0)
        return FPendingLines;
    if (!QFile::exists(FFileName))
        return {};
    QByteArray bytes;
    try {
        bytes = ReadFileBytes(FFileName);
    } catch (const EFOpenError &) {
        // An unreadable file reads like a missing one, but is never replaced by a write, which
        // would lose its content.
        if (forWrite)
            throw EIniFileException(QStringLiteral("Unable to write to %1").arg(FFileName));
        return {};
    }
    TStringList list;
    list.SetText(DecodeText(bytes));
    return list.ToQStringList();
}

void TIniFile::SaveLines(const QStringList &lines)
{
    if (FUpdateCount > 0) {
        FPendingLines = lines;
        FPendingChanged = true;
        return;
    }
    WriteLines(lines);
}

void TIniFile::WriteLines(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) {
        text += line;
        text += u'\n';
    }
    try {
        WriteFileAtomic(FFileName, text.toUtf8());
    } catch (const Exception &) {
        throw EIniFileException(QStringLiteral("Unable to write to %1").arg(FFileName));
    }
}

QString TIniFile::ReadString(const QString &section, const QString &ident,
                             const QString &defaultValue) const
{
    const QStringList lines = LoadLines();
    const TSectionRange range = FindSection(lines, section);
    if (range.Header < 0)
        return defaultValue;
    const int index = FindKey(lines, range, ident);
    return index < 0 ? defaultValue : ValueOf(lines[index]);
}

void TIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    for (const QString *text : {&section, &ident, &value})
        if (text->contains(u'\n') || text->contains(u'\r'))
            throw EIniFileException(
                QStringLiteral("Unable to write to %1: the line of [%2] %3 would hold a line break")
                    .arg(FFileName, section, ident));
    QStringList lines = LoadLines(true);
    const QString line = ident + u'=' + value;
    const TSectionRange range = FindSection(lines, section);
    if (range.Header < 0) {
        lines.append(u'[' + section + u']');
        lines.append(line);
    } else {
        const int index = FindKey(lines, range, ident);
        if (index >= 0) {
            lines[index] = line;
        } else {
            // After the section's last non-blank line, so a blank line between sections stays.
            int insertAt = range.End;
            while (insertAt > range.Begin && lines[insertAt - 1].trimmed().isEmpty())
                --insertAt;
            lines.insert(insertAt, line);
        }
    }
    SaveLines(lines);
}

int TIniFile::ReadInteger(const QString &section, const QString &ident, int defaultValue) const
{
    int32_t value = defaultValue;
    TryStrToInt(ReadString(section, ident, QString()), value);
    return value;
}

void TIniFile::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

bool TIniFile::ReadBool(const QString &section, const QString &ident, bool defaultValue) const
{
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const QString &section, const QString &ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::ReadSection(const QString &section, TStringList &strings) const
{
    ReadKeyLines(section, strings, [](const QString &key, const QString &) { return key; });
}

void TIniFile::ReadSections(TStringList &strings) const
{
    strings.Clear();
    for (const QString &line : LoadLines()) {
        const QString trimmed = line.trimmed();
        if (IsSectionLine(trimmed))
            strings.Add(SectionName(trimmed));
    }
}

void TIniFile::ReadSectionValues(const QString &section, TStringList &strings) const
{
    ReadKeyLines(section, strings,
                 [](const QString &key, const QString &line) {
                     return key + u'=' + ValueOf(line);
                 });
}

template <class F>
void TIniFile::ReadKeyLines(const QString &section, TStringList &strings, F item) const
{
    strings.Clear();
    const QStringList lines = LoadLines();
    const TSectionRange range = FindSection(lines, section);
    for (int i = range.Begin; i >= 0 && i < range.End; ++i) {
        const QString key = KeyOf(lines[i].trimmed());
        if (!key.isNull())
            strings.Add(item(key, lines[i]));
    }
}

void TIniFile::EraseSection(const QString &section)
{
    QStringList lines = LoadLines(true);
    bool changed = false;
    // Every section of that name goes, with its lines.
    for (TSectionRange range = FindSection(lines, section); range.Header >= 0;
         range = FindSection(lines, section)) {
        lines.remove(range.Header, range.End - range.Header);
        changed = true;
    }
    if (changed)
        SaveLines(lines);
}

void TIniFile::DeleteKey(const QString &section, const QString &ident)
{
    QStringList lines = LoadLines(true);
    const TSectionRange range = FindSection(lines, section);
    if (range.Header < 0)
        return;
    const int index = FindKey(lines, range, ident);
    if (index < 0)
        return;
    lines.removeAt(index);
    SaveLines(lines);
}

bool TIniFile::SectionExists(const QString &section) const
{
    TStringList keys;
    ReadSection(section, keys);
    return keys.Count() > 0;
}

bool TIniFile::ValueExists(const QString &section, const QString &ident) const
{
    TStringList keys;
    ReadSection(section, keys);
    return keys.IndexOf(ident) >= 0;
}

void TIniFile::BeginUpdate()
{
    if (FUpdateCount == 0) {
        FPendingLines = LoadLines(true);
        FPendingChanged = false;
    }
    ++FUpdateCount;
}

void TIniFile::EndUpdate()
{
    Q_ASSERT(FUpdateCount > 0);
    if (--FUpdateCount > 0)
        return;
    const QStringList lines = std::exchange(FPendingLines, QStringList());
    if (std::exchange(FPendingChanged, false))
        WriteLines(lines);
}

QString TMyIniFile::ReadString(const QString &section, const QString &ident,
                               const QString &defaultValue) const
{
    return TIniFile::ReadString(section, ident, defaultValue).left(MaxValueLength);
}

} // namespace tolvane
