// Feeds bytes, as a source text file, through the readers that look at a file before an
// import: the block text reader in each encoding, with blocks so small that lines and
// characters cross them, from memory and from the open file; the line counter with several
// block sizes; and the previews of the file's head and tail. The lines read must not depend on
// how the file is cut into blocks, nor the count on the size of a read, and a preview stays
// within its bound.
#include "FuzzInputFile.h"
#include "core/read/UBlockTextReader.h"
#include "core/read/UFilePreview.h"
#include "core/read/UTxtFileLineCounter.h"
#include "platform/UException.h"
#include "platform/UFileIO.h"

#include <QStringDecoder>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tolvane;

namespace {

// More lines than a fuzz input can hold: the read loop ends by the reader, never by this.
constexpr qint64 MaxLines = 1 << 20;
// What a preview may hold beyond its 100000 characters: the joined line breaks and "...".
constexpr qsizetype MaxPreviewSize = 110000;

[[noreturn]] void Fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "text_readers: %s: %s\n", what, qPrintable(detail.left(200)));
    std::abort();
}

QStringList ReadLines(const QString &fileName, const QString &encoding, qint64 blockSize,
                      qint64 maxInMemory, QString *chosen = nullptr)
{
    TBlockTextReader reader(blockSize, maxInMemory);
    reader.Open(fileName);
    reader.SetEncoding(encoding);
    if (chosen)
        *chosen = reader.EncodingName();
    QStringList lines;
    while (reader.HasMoreLines()) {
        reader.ReadLine();
        lines.append(reader.CurrentLine());
        if (lines.size() > MaxLines)
            Fail("the reader never ends", encoding);
    }
    if (reader.LinesRead() != lines.size())
        Fail("the reader counts its lines otherwise", encoding);
    return lines;
}

bool NamesItsEncoding(const QString &encoding)
{
    return encoding == QLatin1String("UTF-8") || encoding == QLatin1String("Unicode")
           || encoding == QLatin1String("Unicode Big Endian");
}

bool IsUtf8(const QString &fileName)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(ReadFileBytes(fileName));
    return !decoder.hasError();
}

size_t ReadInBlocks(const QString &fileName)
{
    size_t sum = 0;
    for (const char *encoding : {"", "UTF-8", "Unicode", "Unicode Big Endian", "Windows-1252"}) {
        const QString name = QLatin1String(encoding);
        QString chosen;
        const QStringList whole = ReadLines(fileName, name, TBlockTextReader::DefaultBlockSize,
                                            TBlockTextReader::MaxInMemorySize, &chosen);
        sum += size_t(whole.size());
        // 8-bit text is told from UTF-8 block by block: a file that is neither reads by where
        // its blocks end.
        if (!NamesItsEncoding(chosen) && !IsUtf8(fileName))
            continue;
        for (const qint64 blockSize : {1, 2, 3, 7, 64})
            for (const qint64 maxInMemory : {qint64(0), TBlockTextReader::MaxInMemorySize})
                if (ReadLines(fileName, name, blockSize, maxInMemory) != whole)
                    Fail("the lines depend on the block size", name);
    }
    return sum;
}

qint64 CountLines(const QString &fileName)
{
    const qint64 count = TTxtFileLineCounter().CountLines(fileName);
    for (const qint64 blockSize : {1, 2, 5, 4096})
        if (TTxtFileLineCounter(blockSize).CountLines(fileName) != count)
            Fail("the line count depends on the read size", QString::number(blockSize));
    return count;
}

size_t Preview(const QString &fileName, qint64 lineCount)
{
    size_t sum = 0;
    for (const qint64 lines : {lineCount, qint64(0), qint64(1), qint64(3), qint64(1000)}) {
        const QString preview = GetFilePreviewText(fileName, lines);
        if (preview.size() > MaxPreviewSize)
            Fail("a preview passes its bound", QString::number(preview.size()));
        sum += size_t(preview.size());
    }
    for (const int lines : {0, 1, 5})
        sum += size_t(ReadFirstLines(fileName, lines).size())
               + size_t(ReadLastLines(fileName, lines).size());
    for (const qint64 bytes : {0, 1, 3, 100, 1 << 20})
        sum += size_t(ReadFileTail(fileName, bytes).size());
    return sum + size_t(GetFileInfoText(fileName).size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString fileName = fuzz::WriteInputFile(data, size, QStringLiteral("source.txt"));
    if (fileName.isEmpty())
        return 0;
    size_t sum = 0;
    try {
        sum += ReadInBlocks(fileName);
        const qint64 count = CountLines(fileName);
        sum += Preview(fileName, count);
    } catch (const Exception &) {
        // a refused file is fine; a crash, a hang or a failed check is not
    }
    return sum == size_t(-1) ? 1 : 0;
}
