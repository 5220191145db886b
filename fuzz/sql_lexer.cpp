// Feeds bytes through the SQL lexer in its option sets, over a string and over a stream in each
// encoding, and through the clause routines. Any error is fine; a crash or a hang is not.
#include "data/memory/UDlEncoding.h"
#include "data/memory/UDlParser.h"
#include "data/memory/USqlClauses.h"
#include "platform/UException.h"

#include <QBuffer>
#include <cstdint>

using namespace tolvane;

namespace {

void Drain(TParser &parser, quint8 options)
{
    parser.SkipBlanks = options & 1;
    parser.SkipComments = options & 2;
    parser.LineCommentsOff = options & 4;
    parser.KeepQuotes = options & 8;
    parser.CountLinesInQuotes = options & 16;
    parser.AllowQQuotes = options & 32;
    parser.AllowDollarQuotes = options & 64;
    parser.UpperCaseKeywords = options & 128;
    try {
        QString token;
        // Every read consumes at least one character, so the text bounds the loop.
        for (int i = 0; parser.GetNext(token) != lcEnd && i < 1000000; ++i)
            if (i % 7 == 3)
                parser.Back(), parser.GetNext(token);
    } catch (const Exception &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const quint8 options = data[0];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QString text = QString::fromUtf8(bytes);

    TSQLParser sql(text);
    Drain(sql, options);
    TParser plain(text);
    Drain(plain, options);
    const Encoding *encodings[] = {&Encoding::UTF8(), &Encoding::Unicode(), nullptr};
    for (const Encoding *encoding : encodings) {
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        TSQLParser stream(&buffer, encoding);
        Drain(stream, options);
    }
    try {
        ExtractSqlFrom(text);
        ExtractSqlWhere(text);
        ExtractSqlOrderBy(text);
        AddSqlWhereCondition(text, QStringLiteral("x = 1"));
        SetSqlWhere(text, options & 1 ? QString() : QStringLiteral("y"));
        SetSqlOrderBy(text, options & 2 ? QString() : QStringLiteral("a;b"));
        TSQLParser words(text);
        words.ContainsLexem(QStringLiteral(":"));
    } catch (const Exception &) {
    }
    return 0;
}
