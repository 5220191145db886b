/*
 * Tells a text file's character set from its first bytes, writes single texts as UTF-8 lines and
 * reads whole files back with LF line breaks. Both detecting functions take their bytes from
 * ReadHead, and both writing functions go through WriteLine, where an empty name means no output.
 */
#include "platform/UTextFiles.h"

#include "platform/UFileIO.h"
#include "platform/UStringList.h"

#include <QFile>

namespace tolvane {

namespace {

void WriteLine(const QString &text, const QString &name, TFileWrite how)
{
    if (!name.isEmpty())
        WriteFileBytes(name, (text + u'\n').toUtf8(), how);
}

QByteArray ReadHead(const QString &name, qint64 count)
{
    QFile file(name);
    OpenForReading(file);
    return file.read(count);
}

} // namespace

QString DetectFileCharset(const QString &name)
{
    const QByteArray head = ReadHead(name, 4);
    if (head.startsWith("\xEF\xBB\xBF"))
        return QStringLiteral("UTF-8");
    if (head.startsWith("\xFF\xFE"))
        return QStringLiteral("Unicode");
    if (head.startsWith("\xFE\xFF"))
        return QStringLiteral("Unicode Big Endian");
    // Without a mark, zero bytes in alternate places show UTF-16: "AB" is 00 41 00 42 in
    // big-endian order and 41 00 42 00 in little-endian. A file of fewer than four bytes counts as
    // UTF-8.
    if (head.size() >= 4) {
        if (head[0] == 0 && head[2] == 0)
            return QStringLiteral("Unicode Big Endian");
        if (head[1] == 0 && head[3] == 0)
            return QStringLiteral("Unicode");
    }
    return QStringLiteral("UTF-8");
}

QByteArray ReadBom(const QString &name)
{
    const QByteArray head = ReadHead(name, 3);
    if (head.startsWith("\xEF\xBB\xBF"))
        return head.left(3);
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return head.left(2);
    return QByteArray();
}

void AppendLineToFile(const QString &text, const QString &name)
{
    WriteLine(text, name, TFileWrite::Append);
}

void RewriteTextFile(const QString &text, const QString &name)
{
    WriteLine(text, name, TFileWrite::Replace);
}

QString LoadTextFile(const QString &name)
{
    TStringList lines;
    lines.LoadFromFile(name);
    return lines.Text();
}

QString LfLineBreaks(QString text)
{
    // A lone CR stays as it is.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace tolvane
