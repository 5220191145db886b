#pragma once
#include "ui/widgets/data/USuBase.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace tolvane {

// Character classes, one bit each, as the character-type tables hold them.
enum : uint16_t {
    C1_UPPER = 0x0001,
    C1_LOWER = 0x0002,
    C1_DIGIT = 0x0004,
    C1_SPACE = 0x0008,
    C1_PUNCT = 0x0010,
    C1_CNTRL = 0x0020,
    C1_BLANK = 0x0040,
    C1_XDIGIT = 0x0080,
    C1_ALPHA = 0x0100,
};

// Classes and case maps of the 256 8-bit characters (read as Latin-1) and of every UTF-16 code
// unit. Each table is filled once, on first use, from Qt's Unicode data.
struct TCharTables8
{
    std::array<uint16_t, 256> Types;
    std::array<uint8_t, 256> Lower, Upper, Swapped;
};
struct TCharTables16
{
    std::vector<uint16_t> Types;
    std::vector<char16_t> Lower, Upper, Swapped;
};
const TCharTables8 &AnsiCharTables();
const TCharTables16 &WideCharTables();

int CountChar(const QString &text, QChar character);
QString RemoveSuffixIfPresent(const QString &suffix, const QString &text);
QString RemovePrefixIfPresent(const QString &prefix, const QString &text);
// Compares count characters of text1 from the 1-based index with the start of text2 (fewer
// when text2 is shorter): the difference of the first differing code units, lower-cased first
// when not case-sensitive, 0 when all agree. 0 for the very same string (or two null ones),
// -1 when only one is null, -2 when count is at most 0, the index below 1 or text1 ends before
// the range does.
int CompareTextRange(const QString &text1, const QString &text2, int index, bool caseSensitive,
                     int count);

// A growable buffer of characters with a fixed upper bound of its capacity. An append of N
// characters raises ArgumentOutOfRangeException when N plus the capacity exceeds the maximum,
// even while the buffer still has room; the capacity grows to N + capacity * 5 / 3.
class TSuStringBuilder
{
public:
    explicit TSuStringBuilder(int capacity = 16, int maxCapacity = 2147483647);

    void Append(QChar character, int repeatCount = 1);
    void Append(const QString &text, int repeatCount = 1);
    QString ToString() const;
    // The character at the 0-based index; raises ArgumentOutOfRangeException outside the text.
    QChar GetChars(int index) const;

    int Capacity() const { return static_cast<int>(FChars.size()); }
    // A capacity below the length cuts the text.
    void SetCapacity(int capacity);
    int MaxCapacity() const { return FMaxCapacity; }
    int Length() const { return FLength; }

private:
    void AppendChars(const QChar *chars, int count);

    std::vector<QChar> FChars;
    int FLength = 0;
    int FMaxCapacity;
};

} // namespace tolvane
