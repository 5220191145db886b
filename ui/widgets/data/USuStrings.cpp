/*
 * Provides character class and case tables, small string helpers and a growable character buffer.
 * The tables are built from Qt's character data on first use and then shared; CompareTextRange
 * folds case through the 16-bit one. The string builder sends every append through AppendChars,
 * which checks the limit and grows the buffer.
 */
#include "ui/widgets/data/USuStrings.h"

#include <algorithm>

namespace tolvane {

namespace {

// Classes add up: "A" is upper, hex digit and letter, 0x0181; a tab is space, control and blank,
// 0x0068.
uint16_t CharType(QChar c)
{
    uint16_t type = 0;
    if (c.isUpper())
        type |= C1_UPPER;
    if (c.isLower())
        type |= C1_LOWER;
    if (c.isDigit())
        type |= C1_DIGIT;
    if (c.isSpace())
        type |= C1_SPACE;
    if (c.isPunct() || c.isSymbol())
        type |= C1_PUNCT;
    if (c.category() == QChar::Other_Control)
        type |= C1_CNTRL;
    if (c == u' ' || c == u'\t' || c.category() == QChar::Separator_Space)
        type |= C1_BLANK;
    // isDigit also accepts decimal digits of other scripts, which are no hex digits.
    if (c.isDigit() && c.unicode() < 0x80)
        type |= C1_XDIGIT;
    if ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))
        type |= C1_XDIGIT;
    if (c.isLetter())
        type |= C1_ALPHA;
    return type;
}

// Case maps of single code units: a character whose other case lies outside one code unit, or
// that maps to more than one character, keeps itself.
template <class Unit> void FillCaseEntry(Unit code, uint16_t type, Unit &lower, Unit &upper,
                                         Unit &swapped)
{
    const QChar c(static_cast<char16_t>(code));
    const auto lowerCode = c.toLower().unicode();
    const auto upperCode = c.toUpper().unicode();
    // Matters for the 8-bit table: the capital of 0xFF is U+0178, which does not fit, so 0xFF
    // keeps itself.
    lower = lowerCode <= std::numeric_limits<Unit>::max() ? Unit(lowerCode) : code;
    upper = upperCode <= std::numeric_limits<Unit>::max() ? Unit(upperCode) : code;
    swapped = (type & C1_UPPER) ? lower : (type & C1_LOWER) ? upper : code;
}

} // namespace

const TCharTables8 &AnsiCharTables()
{
    // A local static is initialised once even when several threads call first, and the reference
    // stays valid afterwards.
    static const TCharTables8 tables = [] {
        TCharTables8 t{};
        for (int i = 0; i < 256; ++i) {
            t.Types[i] = CharType(QChar(i));
            FillCaseEntry<uint8_t>(uint8_t(i), t.Types[i], t.Lower[i], t.Upper[i], t.Swapped[i]);
        }
        return t;
    }();
    return tables;
}

const TCharTables16 &WideCharTables()
{
    static const TCharTables16 tables = [] {
        TCharTables16 t;
        // Four tables of 65536 two-byte entries take 512 KiB, spent only when first asked for.
        t.Types.resize(65536);
        t.Lower.resize(65536);
        t.Upper.resize(65536);
        t.Swapped.resize(65536);
        for (int i = 0; i < 65536; ++i) {
            t.Types[i] = CharType(QChar(char16_t(i)));
            FillCaseEntry<char16_t>(char16_t(i), t.Types[i], t.Lower[i], t.Upper[i],
                                    t.Swapped[i]);
        }
        return t;
    }();
    return tables;
}

int CountChar(const QString &text, QChar character)
{
    return static_cast<int>(text.count(character));
}

QString RemoveSuffixIfPresent(const QString &suffix, const QString &text)
{
    // Removes one occurrence only: "aXX" without "X" is "aX".
    return text.endsWith(suffix) ? text.left(text.size() - suffix.size()) : text;
}

QString RemovePrefixIfPresent(const QString &prefix, const QString &text)
{
    return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

int CompareTextRange(const QString &text1, const QString &text2, int index, bool caseSensitive,
                     int count)
{
    if (text1.isNull() && text2.isNull())
        return 0;
    if (text1.isNull() != text2.isNull())
        return -1;
    // Copies of a QString share their buffer until one is changed, so this settles them without a
    // scan, before the index is looked at.
    if (text1.constData() == text2.constData() && count > 0)
        return 0;
    // For "hello" from index 3, a count of 3 just fits, while 4 gives -2. The sum is widened first
    // so that it cannot overflow an int.
    if (count <= 0 || index < 1 || text1.size() < qsizetype(index) + count - 1)
        return -2;
    // Shortened only after the range check, which needs the full count. "abcd" against "ab" with
    // count 4 therefore gives 0, as does an empty text2.
    count = static_cast<int>(std::min<qsizetype>(count, text2.size()));
    const auto &lower = WideCharTables().Lower;
    for (int i = 0; i < count; ++i) {
        char16_t c1 = text1.at(index - 1 + i).unicode();
        char16_t c2 = text2.at(i).unicode();
        if (!caseSensitive) {
            // Folding works on single code units, so letters stored as surrogate pairs still
            // compare case-sensitively.
            c1 = lower[c1];
            c2 = lower[c2];
        }
        if (c1 != c2)
            return int(c1) - int(c2);
    }
    return 0;
}

// The buffer is filled to its capacity from the start; FLength marks how much of it is text.
TSuStringBuilder::TSuStringBuilder(int capacity, int maxCapacity)
    : FChars(static_cast<size_t>(std::max(capacity, 0))), FMaxCapacity(maxCapacity)
{
}

void TSuStringBuilder::Append(QChar character, int repeatCount)
{
    for (int i = 0; i < repeatCount; ++i)
        AppendChars(&character, 1);
}

void TSuStringBuilder::Append(const QString &text, int repeatCount)
{
    // A count of 0 or less appends nothing. If a later repetition raises, the earlier ones stay in
    // the buffer.
    for (int i = 0; i < repeatCount; ++i)
        AppendChars(text.constData(), static_cast<int>(text.size()));
}

void TSuStringBuilder::AppendChars(const QChar *chars, int count)
{
    // Sums are taken in 64 bits to avoid int overflow.
    if (int64_t(count) + Capacity() > FMaxCapacity)
        throw ArgumentOutOfRangeException();
    // Appending 20 characters to an empty buffer of 16 resizes it to 20 + 26 = 46. The new size is
    // at least count plus the old capacity, so the copy below always fits.
    if (int64_t(FLength) + count > Capacity())
        FChars.resize(static_cast<size_t>(count + int64_t(Capacity()) * 5 / 3));
    std::copy(chars, chars + count, FChars.begin() + FLength);
    FLength += count;
}

QString TSuStringBuilder::ToString() const
{
    return QString(FChars.data(), FLength);
}

QChar TSuStringBuilder::GetChars(int index) const
{
    // Checked against the text length, not the capacity, since the buffer beyond the text is no
    // content.
    if (index < 0 || index >= FLength)
        throw ArgumentOutOfRangeException();
    return FChars[static_cast<size_t>(index)];
}

void TSuStringBuilder::SetCapacity(int capacity)
{
    capacity = std::max(capacity, 0);
    FChars.resize(static_cast<size_t>(capacity));
    // Keeps the length within the buffer after a cut; growing leaves the text as it is.
    FLength = std::min(FLength, capacity);
}

} // namespace tolvane
