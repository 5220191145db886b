#pragma once
// Where the wide-text canvas puts the characters of a string drawn with a spacing array: each
// character starts where the advances of the UTF-16 units before it end. A character is a
// grapheme cluster (a surrogate pair or a letter with its marks), drawn as one at the place of
// its first unit.
#include <QString>

#include <vector>

namespace tolvane {

struct TVxSpacedChar
{
    qsizetype Start;  // first UTF-16 unit in the string
    qsizetype Length; // units of the character
    int X;            // left edge
};

// The characters of the text drawn from x; dx holds one advance per UTF-16 unit of the text.
std::vector<TVxSpacedChar> SpacedCharacters(int x, const QString &text, const int *dx);

} // namespace tolvane
