/*
 * Walks a text one grapheme cluster at a time, recording where each starts before moving x on by
 * the advances of its units.
 */
#include "ui/widgets/data/UVxUnicodeCanvasLayout.h"

#include <QTextBoundaryFinder>

namespace tolvane {

std::vector<TVxSpacedChar> SpacedCharacters(int x, const QString &text, const int *dx)
{
    std::vector<TVxSpacedChar> chars;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = clusters.toNextBoundary();
        if (end <= start) // the finder gave up: the rest is one character
            end = text.size();
        chars.push_back({start, end - start, x});
        // From x 10 with advances 5, 0 and 7, a letter with its mark starts at 10 and the next
        // letter at 15.
        for (qsizetype i = start; i < end; ++i)
            x += dx[i];
        start = end;
    }
    return chars;
}

} // namespace tolvane
