/*
 * Implements the editor's shared text helpers: clamping and position comparison, conversion
 * between character indexes and display columns, scans within a line, case mapping, and decoding
 * of 8-bit text. The routines keep no state between calls. Column arithmetic counts from 0 inside
 * and converts at the edges to the 1-based positions callers use. Case mapping is built from one
 * character function per direction, passed as a template argument to the buffer and string
 * versions, so all forms agree. For decoding, a locale name gives a code page number, which is
 * turned into an encoding name for Qt's decoder.
 */
#include "ui/editor/data/SxEditMiscProcs.h"

#include <QStringDecoder>

#include <algorithm>

namespace tolvane {

int Clamp(int value, int low, int high)
{
    return std::max(std::min(value, high), low);
}

void SwapInts(int &a, int &b)
{
    std::swap(a, b);
}

TBufferCoord MinBufferCoord(const TBufferCoord &a, const TBufferCoord &b)
{
    if (a.Line < b.Line || (a.Line == b.Line && a.Char < b.Char))
        return a;
    return b;
}

namespace {

// The column after a tab that starts at 0-based column.
int NextTabColumn(int column, int tabWidth)
{
    // The division rounds down, so a tab moves at least one column: with width 4, column 5 goes to
    // 8 and column 8 goes to 12. tabWidth must be above 0.
    return (column / tabWidth + 1) * tabWidth;
}

} // namespace

int TabExpandedLength(QStringView text, int tabWidth)
{
    // A width of 0 would divide by zero in NextTabColumn.
    tabWidth = std::max(tabWidth, 1);
    int column = 0;
    for (QChar c : text) {
        if (c.unicode() == 0)
            break;
        column = c == u'\t' ? NextTabColumn(column, tabWidth) : column + 1;
    }
    return column;
}

int CharIndexToColumn(int index, int tabWidth, QStringView line)
{
    if (index < 2)
        return 1;
    const qsizetype firstTab = line.indexOf(u'\t');
    // With no tab before the character, each earlier character takes one column, so the column
    // equals the index and the walk is skipped.
    if (tabWidth <= 1 || firstTab < 0 || firstTab >= index - 1)
        return index;
    // The characters before the first tab take one column each, so counting starts at that tab.
    // For a, b, tab, c with width 4, index 4 starts at column 2, the tab moves it to 4, and the
    // 1-based result is 5.
    int column = static_cast<int>(firstTab);
    const qsizetype end = std::min<qsizetype>(index - 1, line.size());
    for (qsizetype i = firstTab; i < end; ++i)
        column = line[i] == u'\t' ? NextTabColumn(column, tabWidth) : column + 1;
    // Characters beyond the line's end take one column each.
    column += static_cast<int>(index - 1 - end);
    return column + 1;
}

int ScanForward(QStringView line, int start, const TSxCharTest &test)
{
    // An empty line is caught here too, since any start of 1 or more lies beyond its size.
    if (start < 1 || start > line.size())
        return 0;
    for (qsizetype i = start - 1; i < line.size(); ++i)
        if (test(line[i]))
            return static_cast<int>(i + 1);
    return 0;
}

int ScanBackward(QStringView line, int start, const TSxCharTest &test)
{
    if (start < 1 || start > line.size())
        return 0;
    for (qsizetype i = start - 1; i >= 0; --i)
        if (test(line[i]))
            return static_cast<int>(i + 1);
    return 0;
}

qsizetype FindLineEnd(QStringView text)
{
    // A null view differs from an empty one, which gives 0.
    if (text.isNull())
        return -1;
    qsizetype i = 0;
    while (i < text.size() && text[i].unicode() != 0 && text[i] != u'\n' && text[i] != u'\r')
        ++i;
    return i;
}

namespace {

// ASCII letters are mapped by arithmetic; only other characters ask the Unicode tables.
QChar ToUpper(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u >= u'a' && u <= u'z' ? QChar(u - 32) : c;
    // Maps one character to exactly one, so a letter whose capital form needs two, such as ß,
    // stays as it is.
    return c.toUpper();
}

QChar ToLower(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u >= u'A' && u <= u'Z' ? QChar(u + 32) : c;
    return c.toLower();
}

template <QChar (*Map)(QChar)> int MapBuffer(QChar *buffer, int count)
{
    for (int i = 0; i < count; ++i)
        buffer[i] = Map(buffer[i]);
    return count;
}

// Copies only from the first character that changes, so a text already in the wanted case
// stays shared.
template <QChar (*Map)(QChar)> QString MapText(const QString &text)
{
    const QChar *chars = text.constData();
    const qsizetype size = text.size();
    qsizetype first = 0;
    while (first < size && Map(chars[first]) == chars[first])
        ++first;
    if (first == size)
        return text;
    QString result = text;
    // The non-const data() call detaches the copy, so the caller's string is not modified by the
    // in-place mapping.
    QChar *data = result.data();
    MapBuffer<Map>(data + first, static_cast<int>(size - first));
    return result;
}

} // namespace

QChar UpperCaseChar(QChar c)
{
    return ToUpper(c);
}

QChar LowerCaseChar(QChar c)
{
    return ToLower(c);
}

int UpperCaseBuffer(QChar *buffer, int count)
{
    return MapBuffer<ToUpper>(buffer, count);
}

int LowerCaseBuffer(QChar *buffer, int count)
{
    return MapBuffer<ToLower>(buffer, count);
}

QString UpperCaseText(const QString &text)
{
    return MapText<ToUpper>(text);
}

QString LowerCaseText(const QString &text)
{
    return MapText<ToLower>(text);
}

QString RepeatChar(QChar c, int count)
{
    return count > 0 ? QString(count, c) : QString();
}

QString TrimBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size() - 1;
    // In a text of blanks alone this loop runs first past last, the second loop does nothing, and
    // mid gets a length of 0.
    while (first <= last && text[first].unicode() <= 0x20)
        ++first;
    while (last >= first && text[last].unicode() <= 0x20)
        --last;
    return text.mid(first, last - first + 1);
}

bool CharFitsCodePage(QChar c)
{
    // The test sees a single UTF-16 unit, so each half of a valid surrogate pair also answers
    // false.
    return !c.isSurrogate();
}

int CodePageFromLocale(const QString &locale)
{
    const qsizetype dot = locale.indexOf(u'.');
    if (dot < 0)
        return CP_UTF8;
    QString codeSet = locale.mid(dot + 1);
    const qsizetype modifier = codeSet.indexOf(u'@'); // "sr_RS.UTF-8@latin"
    if (modifier >= 0)
        codeSet.truncate(modifier);
    // "CP1250" becomes "1250" and yields 1250, while "UTF-8" is left alone, fails the number
    // conversion below and yields CP_UTF8.
    if (codeSet.startsWith(u"CP", Qt::CaseInsensitive))
        codeSet.remove(0, 2);
    bool isNumber = false;
    const int number = codeSet.size() <= 6 ? codeSet.toInt(&isNumber) : 0;
    return isNumber ? number : CP_UTF8;
}

namespace {

// The decoder's name of a code page number.
QByteArray EncodingName(int codePage)
{
    switch (codePage) {
    case CP_UTF8:
        return "UTF-8";
    case 1200:
        return "UTF-16LE";
    case 1201:
        return "UTF-16BE";
    case 20127:
        return "US-ASCII";
    case 28591:
        return "ISO-8859-1";
    }
    // Parts 2 to 15 of ISO 8859 follow from the number: 28592 gives ISO-8859-2 and 28605 gives
    // ISO-8859-15.
    if (codePage > 28591 && codePage <= 28605)
        return "ISO-8859-" + QByteArray::number(codePage - 28590);
    // Any other number gets a windows name, such as windows-1250 for 1250, whether or not such an
    // encoding exists; MultiByteToText checks whether the decoder accepts it.
    return "windows-" + QByteArray::number(codePage);
}

} // namespace

QString MultiByteToText(const QByteArray &bytes, int codePage)
{
    QStringDecoder decoder(EncodingName(codePage).constData());
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

} // namespace tolvane
