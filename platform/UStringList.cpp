/*
 * Keeps a list of strings with attached objects, optionally sorted, and reads and writes it as
 * lines, delimited text or name-value pairs. Changes to the items end in Changed, which calls
 * OnChange; the hashed lists extend it to mark their lookup tables as stale, and the next lookup
 * rebuilds the table it needs. A sorted list is searched by halving, so its items must stay in the
 * order CompareStrings gives. For that reason Put and InsertObject refuse sorted lists, while
 * AddObject finds the place itself. Bulk loads into a sorted list go through Add, so order and
 * duplicate rules hold there too.
 */
#include "platform/UStringList.h"

#include "platform/UFileIO.h"

#include <algorithm>

namespace tolvane {

TStringList::TStringList(const TStringList &other)
    : FItems(other.FItems), FSorted(other.FSorted), FCaseSensitive(other.FCaseSensitive),
      FDuplicates(other.FDuplicates), FNameValueSeparator(other.FNameValueSeparator),
      FDelimiter(other.FDelimiter), FQuoteChar(other.FQuoteChar),
      FStrictDelimiter(other.FStrictDelimiter)
{
}

// Takes over the settings along with the items, unlike Assign, but leaves this list's OnChange in
// place. Changed runs last, when items and settings already belong together.
TStringList &TStringList::operator=(const TStringList &other)
{
    if (this != &other) {
        FSorted = other.FSorted;
        FCaseSensitive = other.FCaseSensitive;
        FDuplicates = other.FDuplicates;
        FNameValueSeparator = other.FNameValueSeparator;
        FDelimiter = other.FDelimiter;
        FQuoteChar = other.FQuoteChar;
        FStrictDelimiter = other.FStrictDelimiter;
        FItems = other.FItems;
        Changed();
    }
    return *this;
}

TStringList::~TStringList() = default;

void TStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

const QString &TStringList::operator[](int index) const
{
    CheckIndex(index);
    return FItems[static_cast<size_t>(index)].Text;
}

// Replaces the text and keeps the item's object. A sorted list is refused because the new text
// could belong elsewhere; SetValue deletes and adds the line instead.
void TStringList::Put(int index, const QString &text)
{
    if (FSorted)
        throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
    CheckIndex(index);
    FItems[static_cast<size_t>(index)].Text = text;
    Changed();
}

const TListObject &TStringList::Objects(int index) const
{
    CheckIndex(index);
    return FItems[static_cast<size_t>(index)].Object;
}

// Allowed on a sorted list as well, because objects play no part in the order.
void TStringList::PutObject(int index, TListObject object)
{
    CheckIndex(index);
    FItems[static_cast<size_t>(index)].Object = std::move(object);
    Changed();
}

int TStringList::Add(const QString &text)
{
    return AddObject(text, nullptr);
}

int TStringList::AddObject(const QString &text, TListObject object)
{
    // An unsorted list skips Find, so index stays at Count() and the text is appended. In a sorted
    // list Find sets index to the insertion place even when it answers false: "b" goes to 1 in
    // "a", "c". An accepted duplicate lands before its equals.
    int index = Count();
    if (FSorted && Find(text, index)) {
        // Duplicates are looked for only in sorted lists. Here the existing item's index is
        // answered and the object passed in is dropped.
        if (FDuplicates == dupIgnore)
            return index;
        if (FDuplicates == dupError)
            throw EStringListError(QStringLiteral("String list does not allow duplicates"));
    }
    InsertItem(index, text, std::move(object));
    return index;
}

void TStringList::AddStrings(const TStringList &other)
{
    const TStringList copy(other); // other may be this list
    for (const TItem &item : copy.FItems)
        AddObject(item.Text, item.Object);
}

void TStringList::AddStrings(const QStringList &other)
{
    for (const QString &text : other)
        Add(text);
}

void TStringList::Insert(int index, const QString &text)
{
    InsertObject(index, text, nullptr);
}

void TStringList::InsertObject(int index, const QString &text, TListObject object)
{
    if (FSorted)
        throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
    // Count() itself is allowed and appends.
    if (index < 0 || index > Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    InsertItem(index, text, std::move(object));
}

// Makes no checks: AddObject and InsertObject have settled the index and the sorting before they
// call it.
void TStringList::InsertItem(int index, const QString &text, TListObject object)
{
    FItems.insert(FItems.begin() + index, TItem{text, std::move(object)});
    Changed();
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    FItems.erase(FItems.begin() + index);
    Changed();
}

void TStringList::Clear()
{
    if (FItems.empty())
        return;
    FItems.clear();
    Changed();
}

void TStringList::Exchange(int index1, int index2)
{
    CheckIndex(index1);
    CheckIndex(index2);
    std::swap(FItems[static_cast<size_t>(index1)], FItems[static_cast<size_t>(index2)]);
    Changed();
}

// newIndex is the item's place after the move: with "a", "b", "c", Move(0, 2) gives "b", "c", "a".
// Once the item is erased, the highest valid newIndex equals the shortened list's end, where an
// insert is still allowed.
void TStringList::Move(int currentIndex, int newIndex)
{
    if (currentIndex == newIndex)
        return;
    CheckIndex(currentIndex);
    CheckIndex(newIndex);
    TItem item = std::move(FItems[static_cast<size_t>(currentIndex)]);
    FItems.erase(FItems.begin() + currentIndex);
    FItems.insert(FItems.begin() + newIndex, std::move(item));
    Changed();
}

// Copies items with their objects but keeps this list's own sorting, case rule and separators.
void TStringList::Assign(const TStringList &other)
{
    if (this == &other)
        return;
    FItems.clear();
    for (const TItem &item : other.FItems)
        FItems.push_back(item);
    if (FSorted) {
        // SetSorted returns at once when the flag does not change, so it is cleared first to force
        // a sort by this list's case rule.
        FSorted = false;
        SetSorted(true);
    }
    Changed();
}

// Find, Sort, IndexOf and IndexOfName share this comparison; a different rule in one of them would
// make searches miss items in a sorted list.
int TStringList::CompareStrings(const QString &a, const QString &b) const
{
    return QString::compare(a, b, FCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

int TStringList::IndexOf(const QString &text) const
{
    if (FSorted) {
        int index = 0;
        return Find(text, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(FItems[static_cast<size_t>(i)].Text, text) == 0)
            return i;
    return -1;
}

// Needs a list sorted by the current CompareStrings. On false, index is where the text would be
// inserted: for "d" in "a", "c", "e" the range shrinks from 0-3 to 2-3 to 2-2, so index is 2.
bool TStringList::Find(const QString &text, int &index) const
{
    // Lower bound, so that among duplicates the first one is found.
    int low = 0;
    int high = Count();
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (CompareStrings(FItems[static_cast<size_t>(mid)].Text, text) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    index = low;
    return low < Count() && CompareStrings(FItems[static_cast<size_t>(low)].Text, text) == 0;
}

void TStringList::Sort()
{
    // A stable sort, so items that compare equal keep their relative order, for example "A" and
    // "a" without regard to case.
    std::stable_sort(FItems.begin(), FItems.end(), [this](const TItem &a, const TItem &b) {
        return CompareStrings(a.Text, b.Text) < 0;
    });
    Changed();
}

// Switching sorting off leaves the items where they are and reports no change.
void TStringList::SetSorted(bool sorted)
{
    if (sorted == FSorted)
        return;
    FSorted = sorted;
    if (sorted)
        Sort();
}

void TStringList::SetCaseSensitive(bool caseSensitive)
{
    if (caseSensitive == FCaseSensitive)
        return;
    FCaseSensitive = caseSensitive;
    // The order depends on the case rule, so a sorted list is sorted anew. An unsorted one still
    // reports a change, because the hashed lists build their keys by that rule.
    if (FSorted)
        Sort();
    else
        Changed();
}

void TStringList::SetNameValueSeparator(QChar separator)
{
    FNameValueSeparator = separator;
    // No item changes, but the name table of THashedStringList was split at the old separator and
    // must be rebuilt.
    Changed();
}

QString TStringList::Names(int index) const
{
    const QString &text = (*this)[index];
    const int pos = text.indexOf(FNameValueSeparator);
    // Splits at the first separator: "a=b=c" has the name "a" and the value "b=c". A line without
    // a separator, or starting with one, has no name.
    return pos > 0 ? text.left(pos) : QString();
}

QString TStringList::ValueFromIndex(int index) const
{
    // Lets Values pass on the -1 of a failed name search and get an empty string.
    if (index < 0)
        return QString();
    const QString &text = (*this)[index];
    const int pos = text.indexOf(FNameValueSeparator);
    return pos > 0 ? text.mid(pos + 1) : QString();
}

// An empty value deletes the line. A negative index adds a line that starts with the separator and
// so has no name.
void TStringList::SetValueFromIndex(int index, const QString &value)
{
    if (value.isEmpty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    if (index < 0) {
        Add(FNameValueSeparator + value);
        return;
    }
    const QString name = Names(index);
    Put(index, name + FNameValueSeparator + value);
}

int TStringList::IndexOfName(const QString &name) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString &text = FItems[static_cast<size_t>(i)].Text;
        const int pos = text.indexOf(FNameValueSeparator);
        if (pos > 0 && CompareStrings(text.left(pos), name) == 0)
            return i;
    }
    return -1;
}

QString TStringList::Values(const QString &name) const
{
    return ValueFromIndex(IndexOfName(name));
}

// An empty value removes the line, so a name with an empty value is not stored this way;
// SetExactValue does store one.
void TStringList::SetValue(const QString &name, const QString &value)
{
    const int index = IndexOfName(name);
    if (value.isEmpty()) {
        if (index >= 0)
            Delete(index);
    } else if (index < 0) {
        Add(name + FNameValueSeparator + value);
    } else if (FSorted) {
        Delete(index);
        Add(name + FNameValueSeparator + value);
    } else {
        Put(index, name + FNameValueSeparator + value);
    }
}

// Ends each line with a line feed, the last one too. An empty list thus gives empty text and a
// single empty string gives one line feed, which SetText reads back as one empty item.
QString TStringList::Text() const
{
    QString text;
    for (const TItem &item : FItems) {
        text += item.Text;
        text += u'\n';
    }
    return text;
}

void TStringList::SetText(const QString &text)
{
    // The items are cut out before the list is cleared, so text may even be a string held by this
    // list.
    std::vector<TItem> items;
    const int length = static_cast<int>(text.size());
    int start = 0;
    int i = 0;
    while (i < length) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            items.push_back(TItem{text.mid(start, i - start), nullptr});
            // A carriage return with a line feed counts as one line end: "a\r\nb" gives "a" and
            // "b", with no empty line between.
            if (c == u'\r' && i + 1 < length && text[i + 1] == u'\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < length)
        items.push_back(TItem{text.mid(start), nullptr});
    FItems.clear();
    if (FSorted) {
        // Reports the clearing itself, so that empty text, which adds nothing, also counts as a
        // change.
        Changed();
        for (TItem &item : items)
            Add(item.Text);
        return;
    }
    FItems = std::move(items);
    Changed();
}

QString TStringList::DelimitedTextWith(QChar delimiter, QChar quote, bool strict) const
{
    // A lone empty string is written as two quotes, because empty text stands for an empty list.
    if (FItems.size() == 1 && FItems[0].Text.isEmpty())
        return QString(2, quote);
    QString result;
    bool first = true;
    for (const TItem &item : FItems) {
        if (!first)
            result += delimiter;
        first = false;
        const QString &text = item.Text;
        bool needsQuotes = false;
        for (const QChar c : text) {
            // Characters up to the space separate parts when not strict, so they need quotes
            // there. With comma and double quote, the item a b becomes "a b", and c"d becomes
            // "c""d".
            if (c == quote || c == delimiter || (!strict && c.unicode() <= u' ')) {
                needsQuotes = true;
                break;
            }
        }
        if (needsQuotes) {
            QString doubled = text;
            doubled.replace(quote, QString(2, quote));
            result += quote + doubled + quote;
        } else {
            result += text;
        }
    }
    return result;
}

// Reads what DelimitedTextWith writes. When not strict, blanks around parts are skipped and a
// blank ends an unquoted part, so a b,c gives three parts; when strict, only the delimiter ends
// one.
void TStringList::SetDelimitedTextWith(const QString &text, QChar delimiter, QChar quote,
                                       bool strict)
{
    std::vector<QString> parts;
    const int length = static_cast<int>(text.size());
    auto isBlank = [&](int i) {
        return i < length && text[i].unicode() >= 1 && text[i].unicode() <= u' ';
    };
    int i = 0;
    if (!strict)
        while (isBlank(i))
            ++i;
    while (i < length) {
        QString part;
        if (text[i] == quote) {
            // A quoted part: doubled quotes stand for one; an unclosed quote runs to the end.
            ++i;
            while (i < length) {
                if (text[i] == quote) {
                    if (i + 1 < length && text[i + 1] == quote) {
                        part += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                part += text[i++];
            }
        } else {
            const int start = i;
            while (i < length && text[i] != delimiter && (strict || text[i].unicode() > u' '))
                ++i;
            part = text.mid(start, i - start);
        }
        parts.push_back(part);
        if (!strict)
            while (isBlank(i))
                ++i;
        if (i < length && text[i] == delimiter) {
            // A delimiter at the very end is followed by one more, empty part: "a," gives "a" and
            // an empty string. The loop would end without seeing it.
            if (i + 1 == length)
                parts.emplace_back();
            do
                ++i;
            while (!strict && isBlank(i));
        }
    }
    FItems.clear();
    Changed();
    // Add puts each part at its place in a sorted list and applies the duplicate rule.
    for (const QString &part : parts)
        Add(part);
}

// Uses comma, double quote and the non-strict rules whatever the list's own delimiter settings
// are.
QString TStringList::CommaText() const
{
    return DelimitedTextWith(u',', u'"', false);
}

void TStringList::SetCommaText(const QString &text)
{
    SetDelimitedTextWith(text, u',', u'"', false);
}

QString TStringList::DelimitedText() const
{
    return DelimitedTextWith(FDelimiter, FQuoteChar, FStrictDelimiter);
}

void TStringList::SetDelimitedText(const QString &text)
{
    SetDelimitedTextWith(text, FDelimiter, FQuoteChar, FStrictDelimiter);
}

void TStringList::LoadFromFile(const QString &fileName)
{
    SetText(DecodeText(ReadFileBytes(fileName)));
}

void TStringList::SaveToFile(const QString &fileName) const
{
    WriteFileAtomic(fileName, Text().toUtf8());
}

QStringList TStringList::ToQStringList() const
{
    QStringList result;
    result.reserve(Count());
    for (const TItem &item : FItems)
        result.append(item.Text);
    return result;
}

void TStringList::Changed()
{
    // Runs at once inside the changing method, so a bulk load that goes through Add calls the
    // handler once per added item.
    if (OnChange)
        OnChange();
}

QString THashedStringList::Key(const QString &text) const
{
    // Folded as QString::compare folds without regard to case; toUpper would make "ß" and "SS"
    // one key though the list tells them apart.
    return CaseSensitive() ? text : text.toCaseFolded();
}

// Answers from a table built on the first lookup after a change. The lookup writes that table
// although it is const, so threads sharing a list need a lock even for searches.
int THashedStringList::IndexOf(const QString &text) const
{
    if (!FValueHashValid) {
        // Filled from the end, so a repeated text is overwritten by its lowest index: "a", "b",
        // "a" stores 2 and then 0 for "a", matching the first hit of a linear search.
        FValueHash.clear();
        for (int i = Count() - 1; i >= 0; --i)
            FValueHash.insert(Key(Strings(i)), i);
        FValueHashValid = true;
    }
    return FValueHash.value(Key(text), -1);
}

int THashedStringList::IndexOfName(const QString &name) const
{
    if (!FNameHashValid) {
        FNameHash.clear();
        for (int i = Count() - 1; i >= 0; --i) {
            const QString &text = Strings(i);
            const int pos = text.indexOf(NameValueSeparator());
            if (pos > 0)
                FNameHash.insert(Key(text.left(pos)), i);
        }
        FNameHashValid = true;
    }
    return FNameHash.value(Key(name), -1);
}

// The flags are cleared before the base calls OnChange, so a handler that searches the list gets a
// rebuilt table.
void THashedStringList::Changed()
{
    FValueHashValid = false;
    FNameHashValid = false;
    TStringList::Changed();
}

// Prefers the name in its exact case and then falls back to the list's case rule. With lines "ID"
// and "id" in a list that ignores case, "id" finds the second and "Id" the first. The fallback
// splits at NameValueSeparator() and the exact search at Separator, so the two must be the same
// character.
int TColumnValueList::IndexOfName(const QString &name) const
{
    const int exact = IndexOfExactName(name);
    return exact >= 0 ? exact : THashedStringList::IndexOfName(name);
}

int TColumnValueList::IndexOfExactName(const QString &name) const
{
    if (!FExactNameHashValid) {
        FExactNameHash.clear();
        for (int i = Count() - 1; i >= 0; --i) {
            const QString &text = Strings(i);
            const int pos = text.indexOf(Separator);
            if (pos > 0)
                FExactNameHash.insert(text.left(pos), i);
        }
        FExactNameHashValid = true;
    }
    return FExactNameHash.value(name, -1);
}

// Replaces only a line whose name matches in case, so "ID" and "id" can stand side by side.
void TColumnValueList::SetExactValue(const QString &name, const QString &value)
{
    const QString line = name + Separator + value;
    const int index = IndexOfExactName(name);
    if (index >= 0 && !Sorted()) {
        Put(index, line);
        return;
    }
    if (index >= 0)
        Delete(index); // a sorted list takes the line at its place
    Add(line);
}

void TColumnValueList::Changed()
{
    FExactNameHashValid = false;
    THashedStringList::Changed();
}

QString TColumnValueList::DisplayText() const
{
    QString text = Text();
    // Works on a copy, so the stored lines keep their Separator.
    return text.replace(Separator, u'=');
}

} // namespace tolvane
