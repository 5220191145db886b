#include "core/model/UStoredEntries.h"

namespace tolvane {

namespace stored_entries {

const QChar EntrySeparator = u'|';
const QChar PartSeparator = u'*';
const QChar Escape = u'\\';

// Blanks and control characters, which the reading trims at the ends of the text and of each
// entry.
bool IsTrimmed(QChar c)
{
    return c.unicode() <= u' ';
}

// A character that a backslash before it escapes.
bool IsEscaped(QChar c)
{
    return c == Escape || c == EntrySeparator || c == PartSeparator || IsTrimmed(c);
}

QString EscapedPart(const QString &part, bool startsEntry)
{
    QString text;
    text.reserve(part.size());
    for (qsizetype i = 0; i < part.size(); ++i) {
        const QChar c = part.at(i);
        const bool last = i + 1 == part.size();
        // A backslash before the separator that follows the part would escape it.
        if ((c == Escape && (last || IsEscaped(part.at(i + 1)))) || c == EntrySeparator
            || c == PartSeparator || (startsEntry && i == 0 && IsTrimmed(c)))
            text += Escape;
        text += c;
    }
    return text;
}

QString UnescapedPart(QStringView part)
{
    QString text;
    text.reserve(part.size());
    for (qsizetype i = 0; i < part.size(); ++i) {
        if (part.at(i) == Escape && i + 1 < part.size() && IsEscaped(part.at(i + 1)))
            ++i;
        text += part.at(i);
    }
    return text;
}

QStringView TrimmedView(QStringView text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && IsTrimmed(text.at(begin)))
        ++begin;
    while (end > begin && IsTrimmed(text.at(end - 1)))
        --end;
    return text.sliced(begin, end - begin);
}

// The text trimmed, then cut at every separator that no backslash escapes; the pieces keep
// their escapes.
QList<QStringView> SplitEscaped(QStringView text, QChar separator)
{
    const QStringView rest = TrimmedView(text);
    QList<QStringView> pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (rest.at(i) == Escape && i + 1 < rest.size() && IsEscaped(rest.at(i + 1)))
            ++i;
        else if (rest.at(i) == separator) {
            pieces.append(rest.sliced(start, i - start));
            start = i + 1;
        }
    }
    pieces.append(rest.sliced(start));
    return pieces;
}

} // namespace stored_entries

QString JoinStoredEntries(const QList<QStringList> &entries)
{
    using namespace stored_entries;
    QStringList texts;
    for (const QStringList &parts : entries) {
        QStringList escaped;
        for (qsizetype i = 0; i < parts.size(); ++i)
            escaped.append(EscapedPart(parts[i], i == 0));
        if (!parts.isEmpty() && !parts.last().isEmpty() && IsTrimmed(parts.last().back()))
            escaped.append(QString());
        texts.append(escaped.join(PartSeparator));
    }
    return texts.join(EntrySeparator);
}

QList<QStringList> SplitStoredEntries(const QString &text, QChar partSeparator)
{
    using namespace stored_entries;
    QList<QStringList> entries;
    for (const QStringView entry : SplitEscaped(text, EntrySeparator)) {
        QStringList parts;
        for (const QStringView part : SplitEscaped(entry, partSeparator))
            parts.append(UnescapedPart(part));
        entries.append(parts);
    }
    return entries;
}

} // namespace tolvane
