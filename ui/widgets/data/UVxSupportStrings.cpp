/*
 * Finds words by scanning outwards from a 1-based position to the nearest separators, and works
 * out 0-based caret columns and lines by counting line feeds. The word functions share the scan
 * and differ in what they do when the position is on a separator. At answers NUL beyond both ends,
 * and NUL counts as a separator.
 */
#include "ui/widgets/data/UVxSupportStrings.h"

namespace tolvane {

namespace {

// The character at a 1-based position; NUL beyond either end, as after a text's terminator.
QChar At(const QString &text, int position)
{
    return position >= 1 && position <= text.size() ? text.at(position - 1) : QChar(u'\0');
}

bool IsSeparatorAt(const QString &text, int position)
{
    return IsWordSeparator(At(text, position));
}

bool InRange(const QString &text, int position)
{
    return position >= 1 && position <= text.size();
}

} // namespace

bool IsWordSeparator(QChar c)
{
    switch (c.unicode()) {
    case 0x00: case 0x0A: case 0x0D: case u' ': case u'"': case u'#': case u'%':
    case u'[': case u'\\': case u']': case u'{': case u'}':
        return true;
    default:
        return (c >= u'\'' && c <= u'/') || (c >= u':' && c <= u'>');
    }
}

QString ExtractWordAt(const QString &text, int position)
{
    if (!InRange(text, position))
        return QString();
    int first = position;
    while (first >= 1 && !IsSeparatorAt(text, first))
        --first;
    ++first;
    int last = position;
    while (last <= text.size() && !IsSeparatorAt(text, last))
        ++last;
    --last;
    // On a separator neither scan moves, so first is position + 1 and last is position - 1.
    if (last < first)
        return text.mid(position - 1, 1);
    return text.mid(first - 1, last - first + 1);
}

QString ExtractWordBoundsAt(const QString &text, int position, int &first, int &end)
{
    if (!InRange(text, position))
        return QString();
    int start = position;
    // In "ab cd" position 3 is the blank after a word, so the scan starts at 2 and gives first 1,
    // end 3.
    if (position > 1 && IsSeparatorAt(text, position))
        start = IsSeparatorAt(text, position - 1) ? position + 1 : position - 1;
    while (start >= 1 && !IsSeparatorAt(text, start))
        --start;
    ++start;
    int stop = position;
    while (stop <= text.size() && !IsSeparatorAt(text, stop))
        ++stop;
    first = start;
    end = stop;
    // First can pass end: in "a  b" position 3 gives first 4 and end 3, and the blank itself is
    // returned.
    if (end > first)
        return text.mid(first - 1, end - first);
    return text.mid(position - 1, 1);
}

QString ExtractNextWordAt(const QString &text, int position, int &first, int &last)
{
    if (!InRange(text, position))
        return QString();
    // In "a   b" position 3 moves to 4, still a blank, and the increment after the scan puts the
    // start at 5, on the b.
    if (IsSeparatorAt(text, position) && (position == 1 || IsSeparatorAt(text, position - 1)))
        ++position;
    int start = position;
    while (start >= 1 && !IsSeparatorAt(text, start))
        --start;
    ++start;
    int stop = start;
    while (stop <= text.size() && !IsSeparatorAt(text, stop))
        ++stop;
    first = start;
    last = stop - 1;
    // Without a word last is first - 1; both outputs are set even though the result is empty.
    return last >= first ? text.mid(first - 1, last - first + 1) : QString();
}

void CaretAfterText(const QString &text, int caretColumn, int caretLine, int &column, int &line)
{
    const auto lineFeeds = text.count(u'\n');
    line = caretLine + static_cast<int>(lineFeeds);
    // "abc" inserted at column 4 ends at column 6; "ab\ncde" ends at column 2 of the next line,
    // whatever the caret column was. Empty text gives the column before the caret, and text ending
    // in a line feed gives -1.
    if (lineFeeds == 0)
        column = caretColumn + static_cast<int>(text.size()) - 1;
    else
        column = static_cast<int>(text.size() - text.lastIndexOf(u'\n') - 1) - 1;
}

void PositionToColumnLine(const QString &text, int position, int &column, int &line)
{
    // Unlike in the word functions, the position here is the number of characters before it, so 0
    // and the full length are both valid.
    if (position < 0 || position > text.size()) {
        column = line = -1;
        return;
    }
    const QString head = text.left(position);
    line = static_cast<int>(head.count(u'\n'));
    // The column counts the characters between the last line feed and the position, as it
    // does from the start of the text on the first line: a position just after a line feed is
    // column 0, and the end of every line is its length.
    const auto lastLineFeed = head.lastIndexOf(u'\n');
    column = position - static_cast<int>(lastLineFeed + 1);
}

int FirstNonBlankPos(const QString &text)
{
    int position = 1;
    while (position <= text.size() && text.at(position - 1) == u' ')
        ++position;
    return position;
}

QString InvertLetterCase(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        c = c == c.toUpper() ? c.toLower() : c.toUpper();
    return result;
}

} // namespace tolvane
