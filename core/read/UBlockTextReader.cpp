#include "core/read/UBlockTextReader.h"

#include "core/base/ULog.h"
#include "platform/UFileIO.h"
#include "platform/UTextFiles.h"

#include <QStringDecoder>

namespace tolvane {

namespace {

bool IsUtf16Le(const QString &encoding)
{
    return encoding == QLatin1String("Unicode");
}

bool IsUtf16Be(const QString &encoding)
{
    return encoding == QLatin1String("Unicode Big Endian");
}

bool IsUtf8(const QString &encoding)
{
    return encoding == QLatin1String("UTF-8");
}

// The byte-order mark the bytes start with, or none.
QByteArray BomOf(const QByteArray &head)
{
    if (head.startsWith("\xEF\xBB\xBF"))
        return head.left(3);
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return head.left(2);
    return QByteArray();
}

constexpr auto DecoderFlags =
    QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

// The odd last byte of a UTF-16 file is one replacement character, wherever the blocks end: the
// decoder would give one after other units but nothing for a block of that byte alone.
QString DecodeUtf16(QStringConverter::Encoding encoding, const QByteArray &bytes)
{
    const qsizetype whole = bytes.size() & ~qsizetype(1);
    QString text = QStringDecoder(encoding, DecoderFlags)(QByteArrayView(bytes).first(whole));
    if (whole < bytes.size())
        text += QChar::ReplacementCharacter;
    return text;
}

} // namespace

TLineSpan NextLineSpan(const QString &text, qsizetype start)
{
    const qsizetype size = text.size();
    for (qsizetype at = start; at < size; ++at) {
        const QChar ch = text.at(at);
        if (ch == u'\n')
            return {at, at + 1};
        if (ch == u'\r')
            return {at, at + 1 < size && text.at(at + 1) == u'\n' ? at + 2 : at + 1};
    }
    return {size, size};
}

QStringList SplitTextLines(const QString &text)
{
    QStringList lines;
    for (qsizetype start = 0; start < text.size();) {
        const TLineSpan line = NextLineSpan(text, start);
        lines.append(text.mid(start, line.End - start));
        start = line.Next;
    }
    return lines;
}

TBlockTextReader::TBlockTextReader(qint64 blockSize, qint64 maxInMemorySize)
    : FBlockSize(blockSize < 2 ? 2 : blockSize & ~qint64(1)), FMaxInMemorySize(maxInMemorySize)
{
}

void TBlockTextReader::Open(const QString &fileName)
{
    FFile.close();
    FData.clear();
    FFileName = fileName;
    FFile.setFileName(fileName);
    // Not blocking: a named pipe put in place of the file is refused instead of waiting for a
    // writer.
    OpenForReading(FFile);
    // From the file that was opened, not by its name again.
    FBom = BomOf(FFile.peek(3));
    FEncodingName = QStringLiteral("Auto Detect");
    FSize = FFile.size();
    FInMemory = FSize <= FMaxInMemorySize;
    if (FInMemory) {
        FData = FFile.readAll();
        FSize = FData.size();
        FFile.close();
    }
    FPosition = 0;
    FBlockText.clear();
    FLineStart = 0;
    FLinesRead = 0;
    FCurrentLine.clear();
}

void TBlockTextReader::SetEncoding(const QString &name)
{
    if (!name.isEmpty() && name != QLatin1String("Auto Detect"))
        FEncodingName = name;
    else if (FBom == "\xEF\xBB\xBF")
        FEncodingName = QStringLiteral("UTF-8");
    else if (FBom == "\xFF\xFE")
        FEncodingName = QStringLiteral("Unicode");
    else if (FBom == "\xFE\xFF")
        FEncodingName = QStringLiteral("Unicode Big Endian");
    else
        FEncodingName = QStringLiteral("Ansi");
    TLog::GetGlobalLogger().Debug(QStringLiteral("BlockTextReader EncodingName ") + FEncodingName);
}

void TBlockTextReader::SetPosition(qint64 offset)
{
    FPosition = qBound<qint64>(0, offset, FSize);
    FBlockText.clear();
    FLineStart = 0;
}

bool TBlockTextReader::HasMoreLines() const
{
    return FLineStart < FBlockText.size() || FPosition < FSize;
}

void TBlockTextReader::ReadLine()
{
    while (FLineStart >= FBlockText.size() && FPosition < FSize)
        LoadNextBlock();
    if (FLineStart < FBlockText.size()) {
        const TLineSpan line = NextLineSpan(FBlockText, FLineStart);
        FCurrentLine = FBlockText.mid(FLineStart, line.End - FLineStart);
        FLineStart = line.Next;
    } else {
        FCurrentLine.clear();
    }
    ++FLinesRead;
}

QByteArray TBlockTextReader::ReadBytes(qint64 offset, qint64 count)
{
    if (FInMemory)
        return FData.mid(offset, count);
    if (!FFile.seek(offset))
        return QByteArray();
    return FFile.read(count);
}

// The offset just past the last line break of bytes at or after from, or -1. A CR counts only
// when the unit after it is in the bytes too (so a CR LF pair stays whole): files with CR breaks
// alone are read block by block like the others. For UTF-16 only whole code units at even file
// offsets count.
qsizetype TBlockTextReader::LineBreakEnd(const QByteArray &bytes, qsizetype from,
                                         qint64 fileOffset) const
{
    const bool le = IsUtf16Le(FEncodingName);
    const bool be = IsUtf16Be(FEncodingName);
    const qsizetype size = bytes.size();
    if (!le && !be) {
        for (qsizetype at = size - 1; at >= from && at >= 0; --at) {
            if (bytes[at] == '\n' || (bytes[at] == '\r' && at + 1 < size))
                return at + 1;
        }
        return -1;
    }
    qsizetype at = size - 2;
    if ((fileOffset + at) % 2 != 0)
        --at;
    for (; at >= from && at >= 0; at -= 2) {
        const char low = le ? bytes[at] : bytes[at + 1];
        const char high = le ? bytes[at + 1] : bytes[at];
        if (high == 0 && (low == '\n' || (low == '\r' && at + 3 < size)))
            return at + 2;
    }
    return -1;
}

// A block ends after its last line break, so that no line and no multi-byte character is ever
// split between two blocks; a line longer than a block makes the block grow until it ends.
void TBlockTextReader::LoadNextBlock()
{
    const qint64 start = FPosition;
    qint64 end = qMin(start + FBlockSize, FSize);
    QByteArray bytes = ReadBytes(start, end - start);
    if (bytes.size() != end - start) { // the file shrank under us: take what is there
        end = start + bytes.size();
        FSize = end;
    }
    if (end < FSize) {
        qsizetype searched = 0;
        qsizetype cut = LineBreakEnd(bytes, searched, start);
        while (cut < 0 && end < FSize) {
            // A CR in the last unit could not count yet: look at it again.
            searched = qMax<qsizetype>(0, bytes.size() - 3);
            const QByteArray more = ReadBytes(end, qMin(FBlockSize, FSize - end));
            if (more.isEmpty()) {
                FSize = end;
                break;
            }
            bytes += more;
            end += more.size();
            cut = LineBreakEnd(bytes, searched, start);
        }
        if (cut >= 0 && end < FSize)
            bytes.truncate(cut);
    }
    FPosition = start + bytes.size();
    if (start == 0 && MarkBelongsToEncoding() && bytes.startsWith(FBom))
        bytes.remove(0, FBom.size());
    // Only the lines asked for are cut out: a preview reads a few lines of a large block.
    FBlockText = Decode(bytes);
    FLineStart = 0;
}

// The file's mark is dropped only when it is the mark of the encoding the file is read in: a
// UTF-16 file read whole from its first byte stays aligned when a stray UTF-8 mark heads it.
bool TBlockTextReader::MarkBelongsToEncoding() const
{
    if (FBom.isEmpty())
        return false;
    if (IsUtf16Le(FEncodingName))
        return FBom == "\xFF\xFE";
    if (IsUtf16Be(FEncodingName))
        return FBom == "\xFE\xFF";
    if (IsUtf8(FEncodingName))
        return FBom == "\xEF\xBB\xBF";
    return true;
}

// A named encoding decodes every block the same way, so the lines never depend on where the
// blocks end: a bad byte in a UTF-8 file becomes a replacement character, and a mark at the start
// of a block is a character of its line (the file's own mark is removed before).
QString TBlockTextReader::Decode(const QByteArray &bytes) const
{
    if (IsUtf16Le(FEncodingName))
        return DecodeUtf16(QStringConverter::Utf16LE, bytes);
    if (IsUtf16Be(FEncodingName))
        return DecodeUtf16(QStringConverter::Utf16BE, bytes);
    if (IsUtf8(FEncodingName))
        return QStringDecoder(QStringConverter::Utf8, DecoderFlags)(bytes);
    // A block is never read by a mark it starts with: that is a character of its line (the
    // file's own mark was removed before).
    return DecodeUnmarkedText(bytes);
}

} // namespace tolvane
