/*
 * Compares keys without regard to ASCII case and builds two keyed lists on that comparison. The
 * integer list starts unsorted and changes to binary search once Sort has run; from then on its
 * entries must stay in key order, because Find relies on it. The text list searches from the front
 * and answers the first match. Positions given for an insertion or deletion are checked before the
 * entries change.
 */
#include "data/memory/UDlClasses.h"

#include "platform/UException.h"

namespace tolvane {

void CheckListIndex(qsizetype index, qsizetype count)
{
    if (index < 0 || index >= count)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

static inline char16_t FoldAscii(char16_t c) { return c >= u'a' && c <= u'z' ? c - 32 : c; }

// Folding upwards places "_" (95) after the letters, so "ab" sorts before "a_". When one key is a
// prefix of the other, the shorter comes first.
int AsciiCompareText(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = FoldAscii(a[i].unicode());
        const char16_t y = FoldAscii(b[i].unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

static Exception DuplicateKey(const QString &key)
{
    return Exception(QStringLiteral("String \"%1\" is already in the list").arg(key));
}

bool TIntValueStringList::Find(const QString &key, qsizetype &index) const
{
    if (FSorted) {
        qsizetype low = 0, high = Count() - 1;
        while (low <= high) {
            const qsizetype mid = (low + high) / 2;
            const int c = AsciiCompareText(FEntries[size_t(mid)].Key, key);
            if (c < 0) {
                low = mid + 1;
            } else if (c > 0) {
                high = mid - 1;
            } else {
                index = mid;
                return true;
            }
        }
        // On a miss, low is where the key belongs: with A, C, E and the key D the search ends at
        // 2, which Add uses as the insertion point.
        index = low;
        return false;
    }
    for (qsizetype i = 0; i < Count(); ++i)
        if (AsciiCompareText(FEntries[size_t(i)].Key, key) == 0) {
            index = i;
            return true;
        }
    index = -1;
    return false;
}

qsizetype TIntValueStringList::Add(const QString &key, int value)
{
    qsizetype index = Count();
    // An unsorted list skips the search, so it appends and accepts duplicates; a sorted one
    // refuses them.
    if (FSorted && Find(key, index))
        throw DuplicateKey(key);
    InsertItem(index, key, value);
    return index;
}

void TIntValueStringList::InsertItem(qsizetype index, const QString &key, int value)
{
    // One more than the count is allowed, so an item can go after the last. The order is not
    // checked here: in a sorted list the caller must pass the position Find answered.
    CheckListIndex(index, Count() + 1);
    FEntries.insert(FEntries.begin() + index, TEntry{key, value});
    Changed();
}

void TIntValueStringList::Delete(qsizetype index)
{
    CheckListIndex(index, Count());
    FEntries.erase(FEntries.begin() + index);
    Changed();
}

void TIntValueStringList::Clear()
{
    FEntries.clear();
    Changed();
}

void TIntValueStringList::Sort()
{
    // Duplicates added earlier stay in the list, and std::sort promises no order among equal keys.
    std::sort(FEntries.begin(), FEntries.end(), [](const TEntry &a, const TEntry &b) {
        return AsciiCompareText(a.Key, b.Key) < 0;
    });
    FSorted = true;
    Changed();
}

bool TStrValueStringList::Find(const QString &key, qsizetype &index) const
{
    index = IndexOf(key);
    return index >= 0;
}

qsizetype TStrValueStringList::Add(const QString &key, const QString &value)
{
    // The list is never sorted, so entries are appended and duplicates allowed.
    const qsizetype index = Count();
    InsertItem(index, key, value);
    return index;
}

void TStrValueStringList::InsertItem(qsizetype index, const QString &key, const QString &value)
{
    CheckListIndex(index, Count() + 1);
    // Runs before the insertion, so an override that raises leaves the list as it was.
    Changing(key, value);
    FEntries.insert(FEntries.begin() + index, TEntry{key, value});
}

void TStrValueStringList::Delete(qsizetype index)
{
    CheckListIndex(index, Count());
    FEntries.erase(FEntries.begin() + index);
}

void TStrValueStringList::Clear() { FEntries.clear(); }

qsizetype TStrValueStringList::IndexOf(const QString &key) const
{
    for (qsizetype i = 0; i < Count(); ++i)
        if (AsciiCompareText(FEntries[size_t(i)].Key, key) == 0)
            return i;
    return -1;
}

} // namespace tolvane
