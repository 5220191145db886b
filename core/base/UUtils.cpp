#include "core/base/UUtils.h"

#include "platform/UStringList.h"

#include <algorithm>

namespace tolvane {

namespace {

// Trims blanks and control characters (everything up to U+0020) at both ends.
QString TrimControl(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

void SplitString(const QString &text, const QString &separator, TStringList &list)
{
    list.Clear();
    QString rest = TrimControl(text);
    if (!separator.isEmpty()) {
        for (qsizetype pos = rest.indexOf(separator); pos >= 0; pos = rest.indexOf(separator)) {
            list.Add(rest.left(pos));
            rest = rest.mid(pos + separator.size());
        }
    }
    list.Add(rest);
}

QString SubStringAfter(const QString &text, const QString &sub)
{
    const qsizetype pos = sub.isEmpty() ? -1 : text.indexOf(sub);
    return pos < 0 ? QString() : text.mid(pos + sub.size());
}

QString SubStringBefore(const QString &text, const QString &sub)
{
    const qsizetype pos = sub.isEmpty() ? -1 : text.indexOf(sub);
    return pos < 0 ? QString() : text.left(pos);
}

QString SubStringBetween(const QString &text, const QString &start, const QString &stop)
{
    return SubStringBefore(SubStringAfter(text, start), stop);
}

QString TextAfterLastChar(const QString &text, QChar ch)
{
    return text.mid(text.lastIndexOf(ch) + 1);
}

QString DequoteString(const QString &text, QChar quote)
{
    QString result = text;
    if (result.size() >= 2 && result.startsWith(quote) && result.endsWith(quote)) {
        result = result.mid(1, result.size() - 2);
        result.replace(QString(2, quote), QString(quote));
    }
    if (result.startsWith(quote))
        result.remove(0, 1);
    else if (result.endsWith(quote))
        result.chop(1);
    if (result == QString(2, quote))
        result.clear();
    return result;
}

QString PadLeft(const QString &text, int width, QChar ch)
{
    return text.size() >= width ? text : QString(width - text.size(), ch) + text;
}

QString ReplaceLineBreaks(const QString &text)
{
    QString result = text;
    result.replace(u'\r', u' ');
    result.replace(u'\n', u' ');
    return result;
}

QString DropLastChars(const QString &text, int count)
{
    return count <= 0 ? text : text.left(std::max<qsizetype>(0, text.size() - count));
}

QString RemoveTrailingChar(const QString &text, QChar ch)
{
    return text.endsWith(ch) ? text.chopped(1) : text;
}

QString BytesToHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QString FastStringReplace(const QString &text, const QString &oldText, const QString &newText,
                          int flags)
{
    if (text.isEmpty() || oldText.isEmpty())
        return text;
    const Qt::CaseSensitivity cs = (flags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString result = text;
    if (flags & rfReplaceAll)
        return result.replace(oldText, newText, cs);
    const qsizetype pos = result.indexOf(oldText, 0, cs);
    if (pos >= 0)
        result.replace(pos, oldText.size(), newText);
    return result;
}

bool IsHexWithLetter(const QString &text)
{
    bool letter = false;
    for (const QChar c : text) {
        if (c >= u'A' && c <= u'F')
            letter = true;
        else if (c < u'0' || c > u'9')
            return false;
    }
    return letter;
}

} // namespace tolvane
