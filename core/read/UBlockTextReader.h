#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace tolvane {

// Reads the lines of a text file block by block, so that a preview of a large file decodes only
// what it shows. Files up to about 100 MiB are read into memory once; larger ones are read from
// the open file. Lines end with LF, CR LF or CR.
class TBlockTextReader
{
public:
    static constexpr qint64 DefaultBlockSize = 4194304; // 4 MiB
    static constexpr qint64 MaxInMemorySize = 104857599;

    explicit TBlockTextReader(qint64 blockSize = DefaultBlockSize,
                              qint64 maxInMemorySize = MaxInMemorySize);

    // Raises EFOpenError when the file cannot be read.
    void Open(const QString &fileName);
    // "UTF-8", "Unicode" (UTF-16 LE), "Unicode Big Endian" or any other name for the
    // system's 8-bit text; empty or "Auto Detect" takes the byte-order mark's encoding.
    void SetEncoding(const QString &name);
    void SetPosition(qint64 offset);
    bool HasMoreLines() const;
    // Makes the next line current; past the end the current line is empty.
    void ReadLine();

    const QString &CurrentLine() const { return FCurrentLine; }
    qint64 LinesRead() const { return FLinesRead; }
    const QString &EncodingName() const { return FEncodingName; }

private:
    void LoadNextBlock();
    QByteArray ReadBytes(qint64 offset, qint64 count);
    qsizetype LineBreakEnd(const QByteArray &bytes, qsizetype from, qint64 fileOffset) const;
    bool MarkBelongsToEncoding() const;
    QString Decode(const QByteArray &bytes) const;

    qint64 FBlockSize;
    qint64 FMaxInMemorySize;
    QString FFileName;
    QByteArray FBom;
    QString FEncodingName;
    QFile FFile;
    QByteArray FData; // the whole file, when it is small enough
    bool FInMemory = true;
    qint64 FSize = 0;
    qint64 FPosition = 0;
    // The decoded block; its lines are cut out as they are read, from FLineStart on.
    QString FBlockText;
    qsizetype FLineStart = 0;
    qint64 FLinesRead = 0;
    QString FCurrentLine;
};

// Splits a text at CR LF, LF and CR; a line break at the very end adds no empty line.
QStringList SplitTextLines(const QString &text);

// Where the line of text that starts at start ends (before its line break) and where the next
// line starts (after it); both are the text's size for a last line without a break.
struct TLineSpan
{
    qsizetype End;
    qsizetype Next;
};
TLineSpan NextLineSpan(const QString &text, qsizetype start);

} // namespace tolvane
