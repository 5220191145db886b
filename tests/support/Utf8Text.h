#pragma once
// Texts in test tables, written as UTF-8 literals.
#include <QString>

namespace tolvane::test {

// The text of a UTF-8 literal, so that tables of cases can hold non-ASCII texts as plain
// C strings.
inline QString Q(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace tolvane::test
