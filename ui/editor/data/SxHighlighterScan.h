#pragma once
// Character scans that the highlighters share. A scanned line ends with a zero character;
// every scan stops there, so a scanner never reads past the line.
#include <QChar>

namespace tolvane::sxscan {

// The zero that ends the line, or a line break kept inside the text.
inline bool IsLineEnd(QChar c)
{
    return c.unicode() == 0 || c.unicode() == 10 || c.unicode() == 13;
}

// The position of the line end at or after run.
inline int SkipToLineEnd(const QChar *line, int run)
{
    while (!IsLineEnd(line[run]))
        ++run;
    return run;
}

// The position after the blank at run and every following character up to U+0020, stopping
// at the line end.
inline int SkipBlanks(const QChar *line, int run)
{
    ++run;
    while (line[run].unicode() <= 32 && !IsLineEnd(line[run]))
        ++run;
    return run;
}

// The position after a line break at run: one character, a CR with the LF that follows it.
inline int SkipLineBreak(const QChar *line, int run)
{
    if (line[run].unicode() == 13 && line[run + 1].unicode() == 10)
        return run + 2;
    return run + 1;
}

inline bool IsAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

inline bool IsDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

} // namespace tolvane::sxscan
