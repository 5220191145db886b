#pragma once
#include "platform/UException.h"

#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace tolvane {

// What a sorted list does when a string that it already holds is added again.
enum TDuplicates { dupIgnore, dupAccept, dupError };

class EStringListError : public Exception
{
public:
    using Exception::Exception;
};

// An object attached to a list item. The shared pointer decides ownership: one made with
// std::make_shared owns its object, one made with a no-op deleter merely refers to it.
using TListObject = std::shared_ptr<void>;

// An ordered list of strings with optional sorting, a duplicates policy for sorted lists,
// name=value access and conversion to and from line, comma and delimited texts. Comparisons
// ignore case unless CaseSensitive is set.
class TStringList
{
public:
    TStringList() = default;
    TStringList(const TStringList &other);
    TStringList &operator=(const TStringList &other);
    virtual ~TStringList();

    int Count() const { return static_cast<int>(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    const QString &operator[](int index) const;
    const QString &Strings(int index) const { return (*this)[index]; }
    void Put(int index, const QString &text);
    const TListObject &Objects(int index) const;
    template <class T> T *ObjectAs(int index) const
    {
        return static_cast<T *>(Objects(index).get());
    }
    void PutObject(int index, TListObject object);

    // Appends, or inserts at the sorted position; answers the index of the item.
    int Add(const QString &text);
    int AddObject(const QString &text, TListObject object);
    void AddStrings(const TStringList &other);
    void AddStrings(const QStringList &other);
    void Insert(int index, const QString &text);
    void InsertObject(int index, const QString &text, TListObject object);
    void Delete(int index);
    void Clear();
    void Exchange(int index1, int index2);
    void Move(int currentIndex, int newIndex);
    void Assign(const TStringList &other);

    virtual int IndexOf(const QString &text) const;
    // Binary search of a sorted list: true when found; index is the match or the insert point.
    bool Find(const QString &text, int &index) const;
    void Sort();

    bool Sorted() const { return FSorted; }
    void SetSorted(bool sorted);
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool caseSensitive);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates duplicates) { FDuplicates = duplicates; }

    // name=value items: the name is the text before the first separator.
    QString Names(int index) const;
    QString ValueFromIndex(int index) const;
    void SetValueFromIndex(int index, const QString &value);
    virtual int IndexOfName(const QString &name) const;
    QString Values(const QString &name) const;
    // An empty value removes the item.
    void SetValue(const QString &name, const QString &value);
    QChar NameValueSeparator() const { return FNameValueSeparator; }
    void SetNameValueSeparator(QChar separator);

    // Every item followed by a line feed; reading accepts LF, CR LF and CR.
    QString Text() const;
    void SetText(const QString &text);
    QString CommaText() const;
    void SetCommaText(const QString &text);
    QString DelimitedText() const;
    void SetDelimitedText(const QString &text);
    QChar Delimiter() const { return FDelimiter; }
    void SetDelimiter(QChar delimiter) { FDelimiter = delimiter; }
    QChar QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(QChar quote) { FQuoteChar = quote; }
    bool StrictDelimiter() const { return FStrictDelimiter; }
    void SetStrictDelimiter(bool strict) { FStrictDelimiter = strict; }

    // Reads a byte-order mark, else UTF-8, else Windows-1252; writes UTF-8 without a mark.
    void LoadFromFile(const QString &fileName);
    void SaveToFile(const QString &fileName) const;

    QStringList ToQStringList() const;

    // Runs after every change of the items.
    std::function<void()> OnChange;

protected:
    int CompareStrings(const QString &a, const QString &b) const;
    // Called after every change; subclasses keep derived indexes in step.
    virtual void Changed();

private:
    struct TItem
    {
        QString Text;
        TListObject Object;
    };
    void CheckIndex(int index) const;
    void InsertItem(int index, const QString &text, TListObject object);
    QString DelimitedTextWith(QChar delimiter, QChar quote, bool strict) const;
    void SetDelimitedTextWith(const QString &text, QChar delimiter, QChar quote, bool strict);

    std::vector<TItem> FItems;
    bool FSorted = false;
    bool FCaseSensitive = false;
    TDuplicates FDuplicates = dupIgnore;
    QChar FNameValueSeparator = u'=';
    QChar FDelimiter = u',';
    QChar FQuoteChar = u'"';
    bool FStrictDelimiter = false;
};

// A string list whose IndexOf and IndexOfName look up a hash instead of scanning; the hash is
// rebuilt on the first look-up after a change.
class THashedStringList : public TStringList
{
public:
    using TStringList::TStringList;
    int IndexOf(const QString &text) const override;
    int IndexOfName(const QString &name) const override;

protected:
    void Changed() override;

private:
    QString Key(const QString &text) const;
    mutable QHash<QString, int> FValueHash;
    mutable QHash<QString, int> FNameHash;
    mutable bool FValueHashValid = false;
    mutable bool FNameHashValid = false;
};

// A name=value list keyed by column names. A column's name may hold "=", so name and value are
// separated by the unit separator U+001F, which no column name holds (DB2 takes no control
// character into a name, XML none into an element's or attribute's name). Lists of this kind
// are assigned only from each other.
//
// A name is looked up exactly first: DB2 holds columns "a" and "A" side by side as delimited
// names, and each finds its own line. Only a name that no line has exactly finds the first line
// whose name differs from it in case alone, as a name typed in another case does.
class TColumnValueList : public THashedStringList
{
public:
    static constexpr QChar Separator{u'\x1F'};
    TColumnValueList() { SetNameValueSeparator(Separator); }
    void Assign(const TColumnValueList &other) { THashedStringList::Assign(other); }
    int IndexOfName(const QString &name) const override;
    // The line of exactly this name; -1 for none.
    int IndexOfExactName(const QString &name) const;
    // Sets the value of the line of exactly this name, or adds one: a line whose name differs
    // in case is another column's. An empty value is kept, so that the column has a line of its
    // own that no look-up passes over for another's.
    void SetExactValue(const QString &name, const QString &value);
    // The items as "name=value" lines, each followed by a line feed, for logs and descriptions.
    QString DisplayText() const;

protected:
    void Changed() override;

private:
    mutable QHash<QString, int> FExactNameHash;
    mutable bool FExactNameHashValid = false;
};

} // namespace tolvane
