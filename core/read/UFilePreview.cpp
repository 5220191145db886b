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

const QString CrLf = QStringLiteral("\r\n");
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

// The first characters of the file's text, read only as far as they reach: a file of one long
// line may be far larger than the preview. Raises EFOpenError when the file cannot be read.
QString ReadTextHead(const QString &fileName, qsizetype characters)
{
    QFile file(fileName);
    OpenForReading(file);
    // Four bytes cover any character in UTF-8 and a surrogate pair in UTF-16; a character cut
    // at the end is dropped by the decoder.
    const QByteArray bytes = file.read(qint64(characters) * 4 + 3);
    const QString charset = DetectFileCharset(fileName);
    const QString text = IsUtf16(charset) ? DecodeUtf16(bytes, charset, true) : DecodeText(bytes);
    return text.left(characters);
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

} // namespace

QString ReadFirstLines(const QString &fileName, int lineCount)
{
    const QString charset = DetectFileCharset(fileName);
    TBlockTextReader reader;
    reader.Open(fileName);
    reader.SetEncoding(charset);
    reader.SetPosition(0);
    QString text;
    for (int i = 0; i < lineCount && reader.HasMoreLines(); ++i) {
        reader.ReadLine();
        text += TrimRight(reader.CurrentLine()) + CrLf;
    }
    return text;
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
    if (start > 0) {
        // The tail may begin inside a UTF-8 character; its continuation bytes are dropped.
        qsizetype skip = 0;
        while (skip < 3 && skip < bytes.size() && (uchar(bytes[skip]) & 0xC0) == 0x80)
            ++skip;
        bytes.remove(0, skip);
    }
    return DecodeText(bytes);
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
        return CutLines(ReadFirstLines(fileName, 80)) + Ellipsis
            + CutLines(ReadLastLines(fileName, 20));
    return CutLines(ReadFirstLines(fileName, 100));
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
