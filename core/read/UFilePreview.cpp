#include "core/read/UFilePreview.h"

#include "core/read/UBlockTextReader.h"
#include "platform/UException.h"
#include "platform/UFileIO.h"
#include "platform/UFormatSettings.h"
#include "platform/UTextFiles.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace tolvane {

namespace {

const QString Ellipsis = QStringLiteral("\r\n\r\n...\r\n\r\n\r\n");

constexpr qint64 TailSize = 1048576;
constexpr qsizetype WholeTextPreviewLength = 100000;
// The preview goes into the in-memory debug log as one message: a line of a file may be
// hundreds of megabytes. A hundred lines of this length stay within the one-line preview's
// 100000 characters.
constexpr qsizetype PreviewLineLength = 1000;
const QString CutMark = QStringLiteral("...");

QString TrimRight(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) <= u' ')
        --end;
    return text.left(end);
}

QString JoinLines(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + CrLf;
    return text;
}

bool IsUtf16(const QString &charset)
{
    return charset == QLatin1String("Unicode") || charset == QLatin1String("Unicode Big Endian");
}

// Text of a UTF-16 file, also one found without a mark; a mark at the start of the file is not
// part of the text.
QString DecodeUtf16(QByteArray bytes, const QString &charset, bool fromStart)
{
    if (fromStart && (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")))
        bytes.remove(0, 2);
    const bool le = charset == QLatin1String("Unicode");
    return QStringDecoder(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE)(bytes);
}


// A preview part with every line longer than PreviewLineLength characters cut to that length
// and marked; a part without such lines stays as it is.
QString CutLines(const QString &text)
{
    if (text.size() <= PreviewLineLength)
        return text;
    const QStringList lines = SplitTextLines(text);
    if (std::none_of(lines.begin(), lines.end(),
                     [](const QString &line) { return line.size() > PreviewLineLength; }))
        return text;
    QString cut;
    for (const QString &line : lines) {
        if (line.size() > PreviewLineLength)
            cut += line.left(PreviewLineLength) + CutMark + CrLf;
        else
            cut += line + CrLf;
    }
    return cut;
}

// Where the last count lines of the text start, as SplitTextLines cuts them; -1 when the text
// holds no more than count lines. Found from the end: a tail of a MiB is not cut into lines to
// keep a few of them.
qsizetype LastLinesStart(const QString &text, int count)
{
    // A last line without a break counts as one; a break at the very end starts no line.
    const bool openLastLine =
        !text.isEmpty() && text.back() != u'\n' && text.back() != u'\r';
    const int breaksToPass = openLastLine ? count : count + 1;
    int breaks = 0;
    for (qsizetype at = text.size() - 1; at >= 0; --at) {
        const QChar ch = text.at(at);
        if (ch != u'\n' && ch != u'\r')
            continue;
        const qsizetype next = at + 1;
        if (ch == u'\n' && at > 0 && text.at(at - 1) == u'\r')
            --at; // CR LF is one break
        if (++breaks == breaksToPass)
            return next;
    }
    return -1;
}

QString FormatFixed(const char *format, double value)
{
    QString text = QString::asprintf(format, value);
    return text.replace(u'.', FormatSettings().DecimalSeparator);
}


// Collects the first lines of a file from its bytes as they are read, keeping of each line no
// more bytes than its shown part can take.
// The length of the bytes without a UTF-8 sequence cut off at their end, so that the decoder
// does not take a cut head or line for text of another encoding.
qsizetype WholeUtf8Length(const QByteArray &bytes)
{
    const qsizetype end = bytes.size();
    qsizetype lead = end - 1;
    while (lead > 0 && end - lead < 4 && (uchar(bytes[lead]) & 0xC0) == 0x80)
        --lead;
    if (lead < 0)
        return end;
    const uchar first = uchar(bytes[lead]);
    const qsizetype length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    return lead + length > end ? lead : end;
}

class TPreviewLineCollector
{
public:
    TPreviewLineCollector(const QString &charset, int lineCount)
        : FUtf16(IsUtf16(charset)), FLittleEndian(charset == QLatin1String("Unicode")),
          FLineCount(lineCount)
    {
    }

    bool Full() const { return FLines >= FLineCount; }
    // Bytes of the file in order; for UTF-16 an even count, but for the last.
    void Take(QByteArrayView bytes)
    {
        const qsizetype unit = FUtf16 ? 2 : 1;
        for (qsizetype at = 0; at + unit <= bytes.size() && !Full(); at += unit) {
            const char16_t ch = !FUtf16 ? uchar(bytes[at])
                                : FLittleEndian
                                    ? char16_t(uchar(bytes[at]) | uchar(bytes[at + 1]) << 8)
                                    : char16_t(uchar(bytes[at]) << 8 | uchar(bytes[at + 1]));
            const bool afterCr = FAfterCr;
            FAfterCr = ch == u'\r';
            if (ch == u'\n' && afterCr)
                continue; // CR LF is one break
            if (ch == u'\n' || ch == u'\r')
                EndLine();
            else if (FLine.size() < KeptBytes)
                FLine.append(bytes.sliced(at, unit));
            else
                FCut = true;
        }
    }
    // The lines, with a last one that has no break.
    QString Text()
    {
        if (!FLine.isEmpty() && !Full())
            EndLine();
        return FText;
    }

private:
    // Four bytes a character cover UTF-8 and surrogate pairs.
    static constexpr qsizetype KeptBytes = PreviewLineLength * 4 + 4;

    void EndLine()
    {
        QString line;
        if (FUtf16) {
            line = QStringDecoder(FLittleEndian ? QStringConverter::Utf16LE
                                                : QStringConverter::Utf16BE)(FLine);
        } else {
            // A character cut off where the kept bytes end is not part of the line. The file's
            // mark was taken off its start: bytes alike at the start of a line are its text.
            line = DecodeUnmarkedText(FCut ? FLine.left(WholeUtf8Length(FLine)) : FLine);
        }
        FText += line.size() > PreviewLineLength || FCut
                     ? line.left(PreviewLineLength) + CutMark + CrLf
                     : TrimRight(line) + CrLf;
        FLine.clear();
        FCut = false;
        ++FLines;
    }

    const bool FUtf16;
    const bool FLittleEndian;
    const int FLineCount;
    QByteArray FLine;
    bool FCut = false;
    bool FAfterCr = false;
    int FLines = 0;
    QString FText;
};

} // namespace

QString ReadFirstLines(const QString &fileName, int lineCount)
{
    constexpr qint64 ChunkSize = 65536; // even: UTF-16 units stay whole
    const QString charset = DetectFileCharset(fileName);
    QFile file(fileName);
    OpenForReading(file);
    TPreviewLineCollector lines(charset, lineCount);
    QByteArray chunk = file.read(ChunkSize);
    // The byte-order mark is no text.
    for (const char *mark : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"})
        if (chunk.startsWith(mark)) {
            chunk.remove(0, qstrlen(mark));
            break;
        }
    while (!chunk.isEmpty() && !lines.Full()) {
        lines.Take(chunk);
        chunk = file.read(ChunkSize);
    }
    return lines.Text();
}


QString ReadTextHead(const QString &fileName, qsizetype characters)
{
    QFile file(fileName);
    OpenForReading(file);
    // Four bytes cover any character in UTF-8 and a surrogate pair in UTF-16; a character cut
    // at the end is dropped.
    QByteArray bytes = file.read(qint64(characters) * 4 + 3);
    const QString charset = DetectFileCharset(fileName);
    if (!IsUtf16(charset) && !file.atEnd())
        bytes.truncate(WholeUtf8Length(bytes));
    const QString text = IsUtf16(charset) ? DecodeUtf16(bytes, charset, true) : DecodeText(bytes);
    return text.left(characters);
}

QString ReadFileTail(const QString &fileName, qint64 byteCount)
{
    if (byteCount <= 0)
        return QString();
    QFile file(fileName);
    QString charset;
    try {
        // Not blocking: a named pipe in place of the file gives an empty tail at once.
        OpenForReading(file);
        charset = DetectFileCharset(fileName);
    } catch (const Exception &) {
        return QString();
    }
    const qint64 size = file.size();
    qint64 start = qMax<qint64>(0, size - byteCount);
    const bool utf16 = IsUtf16(charset);
    if (utf16 && start % 2 != 0)
        ++start; // keep whole UTF-16 code units
    if (!file.seek(start))
        return QString();
    QByteArray bytes = file.read(size - start);
    if (utf16) // zero bytes belong to the characters here
        return DecodeUtf16(bytes, charset, start == 0);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    if (start == 0)
        return DecodeText(bytes); // the whole file, read by its mark
    // The tail may begin inside a UTF-8 character; its continuation bytes are dropped. Bytes
    // that look like a mark at its start are text from the middle of the file.
    qsizetype skip = 0;
    while (skip < 3 && skip < bytes.size() && (uchar(bytes[skip]) & 0xC0) == 0x80)
        ++skip;
    bytes.remove(0, skip);
    return DecodeUnmarkedText(bytes);
}

QString ReadLastLines(const QString &fileName, int lineCount)
{
    const QString tail = ReadFileTail(fileName, TailSize);
    const qsizetype start = lineCount > 0 ? LastLinesStart(tail, lineCount) : -1;
    return start < 0 ? tail : JoinLines(SplitTextLines(tail.mid(start)));
}

QString GetFilePreviewText(const QString &fileName, qint64 lineCount)
{
    if (lineCount <= 2 && QFile(fileName).size() >= WholeTextPreviewLength + 1)
        return ReadTextHead(fileName, WholeTextPreviewLength) + Ellipsis;
    if (lineCount > 100)
        return ReadFirstLines(fileName, 80) + Ellipsis + CutLines(ReadLastLines(fileName, 20));
    return ReadFirstLines(fileName, 100);
}

QString GetFileInfoText(const QString &fileName)
{
    const qint64 size = GetFileSizeByName(fileName);
    if (size < 1024)
        return QString::number(size) + QStringLiteral(" Bytes");
    if (size > 1048575)
        return FormatFixed("%8.3f", double(size) / 1048576) + QStringLiteral(" MB");
    return FormatFixed("%3.3f", double(size) / 1024) + QStringLiteral(" KB");
}

} // namespace tolvane
