#include "platform/UIniFile.h"

#include "platform/UFileIO.h"
#include "platform/UFormatSettings.h"
#include "platform/UStringList.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

#include <atomic>
#include <ctime>
#include <sys/stat.h>
#include <utility>

namespace tolvane {

namespace {

using TLine = TIniFile::TLine;
using TLineEnd = TIniFile::TLineEnd;
using TEncoding = TIniFile::TEncoding;

bool IsSectionLine(QStringView trimmed)
{
    return trimmed.startsWith(u'[') && trimmed.contains(u']');
}

QString SectionName(QStringView trimmed)
{
    return trimmed.mid(1, trimmed.indexOf(u']') - 1).trimmed().toString();
}

bool SameName(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// The key of a key line, or a null text for comments, blank lines and lines without "=".
QString KeyOf(QStringView trimmed)
{
    if (trimmed.isEmpty() || trimmed.startsWith(u';'))
        return QString();
    const qsizetype pos = trimmed.indexOf(u'=');
    if (pos <= 0)
        return QString();
    return trimmed.left(pos).trimmed().toString();
}

// Single quotes: double quotes around a value are a delimited name's own ("T" is the table T,
// " T" another table), which files of every age hold as they are.
const QChar IniValueQuote = u'\'';

bool IsInIniQuotes(QStringView text)
{
    return text.size() >= 2 && text.front() == IniValueQuote && text.back() == IniValueQuote;
}

// A value that would not read back as itself unquoted: one with blanks at its ends, which
// reading trims, or the quoted form of such a value, which reading unquotes.
bool IniValueNeedsQuotes(QStringView value)
{
    for (;; value = value.sliced(1, value.size() - 2)) {
        if (value.size() != value.trimmed().size())
            return true;
        if (!IsInIniQuotes(value))
            return false;
    }
}

// What a line holds for the value: the value itself, or the value in quotes when it needs them.
QString IniStoredValue(const QString &value)
{
    return IniValueNeedsQuotes(value) ? IniValueQuote + value + IniValueQuote : value;
}

// The text after the first "=" without the blanks around it; when that is a value that needed
// quotes in quotes, the value inside them. Any other text, quoted or not, is the value as
// it stands, as files written before values were quoted have it.
QString ValueOf(const QString &line)
{
    const QStringView text = QStringView(line).mid(line.indexOf(u'=') + 1).trimmed();
    if (IsInIniQuotes(text) && IniValueNeedsQuotes(text.sliced(1, text.size() - 2)))
        return text.sliced(1, text.size() - 2).toString();
    return text.toString();
}

// A line with its section or key name found once, so that reads need not parse it again.
TLine MakeLine(QString text, TLineEnd end, bool legacy = false)
{
    TLine line;
    const QStringView trimmed = QStringView(text).trimmed();
    line.IsSection = IsSectionLine(trimmed);
    line.Name = line.IsSection ? SectionName(trimmed) : KeyOf(trimmed);
    line.Text = std::move(text);
    line.Legacy = legacy;
    line.End = end;
    return line;
}

// The end of the line that starts at from: the index of its break (size when none) and the
// kind of break.
template <class T>
std::pair<qsizetype, TLineEnd> FindLineEnd(const T &text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == '\n')
            return {i, TLineEnd::Lf};
        if (text[i] == '\r')
            return {i, i + 1 < text.size() && text[i + 1] == '\n' ? TLineEnd::CrLf : TLineEnd::Cr};
    }
    return {text.size(), TLineEnd::None};
}

qsizetype EndLength(TLineEnd end)
{
    return end == TLineEnd::None ? 0 : end == TLineEnd::CrLf ? 2 : 1;
}

const char *EndBytes(TLineEnd end)
{
    switch (end) {
    case TLineEnd::None:
        return "";
    case TLineEnd::CrLf:
        return "\r\n";
    case TLineEnd::Cr:
        return "\r";
    case TLineEnd::Lf:
        break;
    }
    return "\n";
}

// The line end a new line gets: the one the file's lines use.
TLineEnd UsualEnd(const std::vector<TLine> &lines)
{
    for (const TLine &line : lines)
        if (line.End != TLineEnd::None)
            return line.End;
    return TLineEnd::Lf;
}

// UTF-8 when the line is valid UTF-8, else Windows-1252, which reads any byte and writes it
// back unchanged. A U+FEFF at the start of a line is text of the line, not a mark.
QString DecodeLine(QByteArrayView bytes, bool &legacy)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless
                                                       | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    legacy = decoder.hasError();
    return legacy ? DecodeWindows1252(bytes.toByteArray()) : text;
}

QByteArray EncodeWindows1252(const QString &text)
{
    // Every character here came from DecodeWindows1252, which maps each byte to its own code
    // point: the inverse table finds them all.
    static const QHash<char16_t, char> high = [] {
        QHash<char16_t, char> table;
        for (int b = 0x80; b < 0x100; ++b)
            table.insert(DecodeWindows1252(QByteArray(1, char(b))).at(0).unicode(), char(b));
        return table;
    }();
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    for (const QChar c : text)
        *out++ = c.unicode() < 0x80 ? char(c.unicode()) : high.value(c.unicode(), '?');
    return bytes;
}

TIniFile::TText DecodeIni(const QByteArray &bytes)
{
    TIniFile::TText text;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool le = bytes.startsWith("\xFF\xFE");
        text.Encoding = le ? TEncoding::Utf16LE : TEncoding::Utf16BE;
        QStringDecoder decoder(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless
                                   | QStringConverter::Flag::ConvertInitialBom);
        const QString decoded = decoder.decode(QByteArrayView(bytes).sliced(2));
        for (qsizetype at = 0; at < decoded.size();) {
            const auto [end, kind] = FindLineEnd(decoded, at);
            text.Lines.push_back(MakeLine(decoded.mid(at, end - at), kind));
            at = end + EndLength(kind);
        }
        return text;
    }
    QByteArrayView rest(bytes);
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text.Encoding = TEncoding::Utf8Mark;
        rest = rest.sliced(3);
    }
    for (qsizetype at = 0; at < rest.size();) {
        const auto [end, kind] = FindLineEnd(rest, at);
        bool legacy = false;
        QString line = DecodeLine(rest.sliced(at, end - at), legacy);
        text.Lines.push_back(MakeLine(std::move(line), kind, legacy));
        at = end + EndLength(kind);
    }
    return text;
}

QByteArray EncodeIni(const TIniFile::TText &text)
{
    // A line that is no longer the last one needs an end: the one the file's lines use.
    const TLineEnd usual = UsualEnd(text.Lines);
    const auto endOf = [&](size_t i) {
        const TLineEnd end = text.Lines[i].End;
        return end == TLineEnd::None && i + 1 < text.Lines.size() ? usual : end;
    };
    if (text.Encoding == TEncoding::Utf16LE || text.Encoding == TEncoding::Utf16BE) {
        const bool le = text.Encoding == TEncoding::Utf16LE;
        QString whole;
        for (size_t i = 0; i < text.Lines.size(); ++i)
            whole += text.Lines[i].Text + QLatin1String(EndBytes(endOf(i)));
        QStringEncoder encoder(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless);
        return QByteArray(le ? "\xFF\xFE" : "\xFE\xFF") + QByteArray(encoder.encode(whole));
    }
    QByteArray bytes = text.Encoding == TEncoding::Utf8Mark ? "\xEF\xBB\xBF" : "";
    for (size_t i = 0; i < text.Lines.size(); ++i) {
        const TLine &line = text.Lines[i];
        bytes += line.Legacy ? EncodeWindows1252(line.Text) : line.Text.toUtf8();
        bytes += EndBytes(endOf(i));
    }
    return bytes;
}

// Line range of a section's body: first line after its header up to the next header.
struct TSectionRange
{
    int Header = -1;
    int Begin = -1;
    int End = -1;
};

TSectionRange FindSection(const std::vector<TLine> &lines, const QString &section)
{
    TSectionRange range;
    for (int i = 0; i < int(lines.size()); ++i) {
        if (!lines[i].IsSection)
            continue;
        if (range.Header >= 0) {
            range.End = i;
            return range;
        }
        if (SameName(lines[i].Name, section)) {
            range.Header = i;
            range.Begin = i + 1;
        }
    }
    if (range.Header >= 0)
        range.End = int(lines.size());
    return range;
}

int FindKey(const std::vector<TLine> &lines, const TSectionRange &range, const QString &ident)
{
    for (int i = range.Begin; i < range.End; ++i)
        if (!lines[i].IsSection && !lines[i].Name.isNull() && SameName(lines[i].Name, ident))
            return i;
    return -1;
}

std::atomic<std::uint64_t> DecodedFiles{0};

TIniFile::TFileStamp StampOf(const QString &fileName)
{
    TIniFile::TFileStamp stamp;
    struct stat info {};
    if (::stat(QFile::encodeName(fileName).constData(), &info) != 0)
        return stamp;
    stamp.Exists = true;
    stamp.Device = info.st_dev;
    stamp.Inode = info.st_ino;
    stamp.Size = info.st_size;
    stamp.ModifiedNs = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.ChangedNs = std::int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return stamp;
}

} // namespace

QStringList DecodeIniLines(const QByteArray &bytes)
{
    QStringList lines;
    for (const TLine &line : DecodeIni(bytes).Lines)
        lines.append(line.Text);
    return lines;
}

std::uint64_t TIniFile::DecodeCount()
{
    return DecodedFiles.load(std::memory_order_relaxed);
}

TIniFile::TIniFile(QString fileName) : FFileName(std::move(fileName))
{
}

TIniFile::~TIniFile() = default;

const TIniFile::TText &TIniFile::LoadLines(bool forWrite) const
{
    bool readable = true;
    const TText &text = FUpdateCount > 0 ? FPendingLines : DecodeFile(readable);
    // An unreadable file is never replaced by a write, which would lose its content.
    if (forWrite && (FUpdateCount > 0 ? FPendingUnreadable : !readable))
        throw EIniFileException(QStringLiteral("Unable to write to %1").arg(FFileName));
    return text;
}

const TIniFile::TText &TIniFile::DecodeFile(bool &readable, bool mustRead) const
{
    readable = true;
    // Decoding a large session file for each of its keys cost seconds; it is decoded again
    // only when the file changed. File times are stamped from a coarse clock: a change within
    // the same second as a read may keep the stamp that read saw, so a file changed in the
    // second of the read (or later, by a clock ahead of ours) is decoded again next time.
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    const TFileStamp stamp = StampOf(FFileName);
    if (FDecodedValid && stamp == FDecodedStamp)
        return FDecoded;
    FDecodedValid = false;
    FDecoded = TText();
    if (!mustRead && !QFile::exists(FFileName))
        return FDecoded;
    QByteArray bytes;
    try {
        bytes = ReadFileBytes(FFileName);
    } catch (const EFOpenError &) {
        if (mustRead)
            throw;
        readable = false; // reads like a missing file
        return FDecoded;
    }
    // The stamp was taken before the read: a change meanwhile shows as a new stamp next time.
    FDecoded = DecodeIni(bytes);
    DecodedFiles.fetch_add(1, std::memory_order_relaxed);
    FDecodedStamp = stamp;
    FDecodedValid = stamp.ChangedNs < std::int64_t(now.tv_sec) * 1000000000;
    return FDecoded;
}

void TIniFile::SaveLines(TText text)
{
    if (FUpdateCount > 0) {
        FPendingLines = std::move(text);
        FPendingChanged = true;
        return;
    }
    WriteLines(text);
}

void TIniFile::WriteLines(const TText &text)
{
    FDecodedValid = false; // the next read decodes what is on disk now
    try {
        WriteFileAtomic(FFileName, EncodeIni(text));
    } catch (const Exception &) {
        throw EIniFileException(QStringLiteral("Unable to write to %1").arg(FFileName));
    }
}

QString TIniFile::ReadString(const QString &section, const QString &ident,
                             const QString &defaultValue) const
{
    const std::vector<TLine> &lines = LoadLines().Lines;
    const TSectionRange range = FindSection(lines, section);
    if (range.Header < 0)
        return defaultValue;
    const int index = FindKey(lines, range, ident);
    return index < 0 ? defaultValue : ValueOf(lines[index].Text);
}

void TIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    for (const QString *text : {&section, &ident, &value})
        if (text->contains(u'\n') || text->contains(u'\r'))
            throw EIniFileException(
                QStringLiteral("Unable to write to %1: the line of [%2] %3 would hold a line break")
                    .arg(FFileName, section, ident));
    TText text = LoadLines(true);
    std::vector<TLine> &lines = text.Lines;
    const QString line = ident + u'=' + IniStoredValue(value);
    const TLineEnd end = UsualEnd(lines);
    const TSectionRange range = FindSection(lines, section);
    if (range.Header < 0) {
        lines.push_back(MakeLine(u'[' + section + u']', end));
        lines.push_back(MakeLine(line, end));
    } else {
        const int index = FindKey(lines, range, ident);
        if (index >= 0) {
            lines[index] = MakeLine(line, lines[index].End);
        } else {
            // After the section's last non-blank line, so a blank line between sections stays.
            int insertAt = range.End;
            while (insertAt > range.Begin && lines[insertAt - 1].Text.trimmed().isEmpty())
                --insertAt;
            lines.insert(lines.begin() + insertAt, MakeLine(line, end));
        }
    }
    SaveLines(std::move(text));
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
    for (const TLine &line : LoadLines().Lines)
        if (line.IsSection)
            strings.Add(line.Name);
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
    const std::vector<TLine> &lines = LoadLines().Lines;
    const TSectionRange range = FindSection(lines, section);
    for (int i = range.Begin; i >= 0 && i < range.End; ++i)
        if (!lines[i].Name.isNull())
            strings.Add(item(lines[i].Name, lines[i].Text));
}

void TIniFile::EraseSection(const QString &section)
{
    TText text = LoadLines(true);
    std::vector<TLine> &lines = text.Lines;
    bool changed = false;
    // Every section of that name goes, with its lines.
    for (TSectionRange range = FindSection(lines, section); range.Header >= 0;
         range = FindSection(lines, section)) {
        lines.erase(lines.begin() + range.Header, lines.begin() + range.End);
        changed = true;
    }
    if (changed)
        SaveLines(std::move(text));
}

void TIniFile::Clear()
{
    TText text = LoadLines(true);
    text.Lines.clear();
    SaveLines(std::move(text));
}

void TIniFile::DeleteKey(const QString &section, const QString &ident)
{
    TText text = LoadLines(true);
    const TSectionRange range = FindSection(text.Lines, section);
    if (range.Header < 0)
        return;
    const int index = FindKey(text.Lines, range, ident);
    if (index < 0)
        return;
    text.Lines.erase(text.Lines.begin() + index);
    SaveLines(std::move(text));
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

bool TIniFile::TextContains(const QString &text, Qt::CaseSensitivity cs) const
{
    for (const TLine &line : LoadLines().Lines)
        if (line.Text.contains(text, cs))
            return true;
    return false;
}

void TIniFile::BeginUpdate()
{
    StartUpdate(false);
}

void TIniFile::BeginRead()
{
    StartUpdate(true);
}

void TIniFile::StartUpdate(bool mustRead)
{
    if (FUpdateCount == 0) {
        bool readable = true;
        FPendingLines = DecodeFile(readable, mustRead);
        FPendingUnreadable = !readable;
        FPendingChanged = false;
    }
    ++FUpdateCount;
}

void TIniFile::EndUpdate()
{
    Q_ASSERT(FUpdateCount > 0);
    if (--FUpdateCount > 0)
        return;
    const TText text = std::exchange(FPendingLines, TText());
    if (std::exchange(FPendingChanged, false))
        WriteLines(text);
}

} // namespace tolvane
