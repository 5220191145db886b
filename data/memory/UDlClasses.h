#pragma once
#include "platform/UException.h"

#include <QString>
#include <algorithm>
#include <memory>
#include <vector>

namespace tolvane {

// An index outside a list: "List index out of bounds (n)".
class EListError : public Exception
{
public:
    using Exception::Exception;
};

// Raises EListError unless 0 <= index < count.
void CheckListIndex(qsizetype index, qsizetype count);

// A class getter answers a function that makes a new object of the class: this one makes a T
// where objects of Base are asked for.
template<typename T, typename Base, typename... Args>
std::unique_ptr<Base> NewInstance(Args... args)
{
    return std::make_unique<T>(args...);
}

// An ordered list that owns its objects: deleting, replacing, clearing and destroying the list
// free them; Extract hands an object back to the caller.
template<typename T>
class TDlObjectList
{
public:
    qsizetype Count() const { return qsizetype(FItems.size()); }
    T *Items(qsizetype index) const
    {
        CheckListIndex(index, Count());
        return FItems[size_t(index)].get();
    }
    T *operator[](qsizetype index) const { return Items(index); }
    qsizetype Add(std::unique_ptr<T> item)
    {
        FItems.push_back(std::move(item));
        return Count() - 1;
    }
    // index may be Count(): the item is appended.
    void Insert(qsizetype index, std::unique_ptr<T> item)
    {
        CheckListIndex(index, Count() + 1);
        FItems.insert(FItems.begin() + index, std::move(item));
    }
    void Delete(qsizetype index)
    {
        CheckListIndex(index, Count());
        FItems.erase(FItems.begin() + index);
    }
    void Replace(qsizetype index, std::unique_ptr<T> item)
    {
        CheckListIndex(index, Count());
        FItems[size_t(index)] = std::move(item);
    }
    std::unique_ptr<T> Extract(qsizetype index)
    {
        CheckListIndex(index, Count());
        auto item = std::move(FItems[size_t(index)]);
        FItems.erase(FItems.begin() + index);
        return item;
    }
    qsizetype IndexOf(const T *item) const
    {
        for (size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i].get() == item)
                return qsizetype(i);
        return -1;
    }
    void Clear() { FItems.clear(); }
    template<typename Less>
    void Sort(Less less)
    {
        std::sort(FItems.begin(), FItems.end(),
                  [&](const auto &a, const auto &b) { return less(a.get(), b.get()); });
    }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<std::unique_ptr<T>> FItems;
};

// Compares with "a"-"z" folded to "A"-"Z" and every other character by its code.
int AsciiCompareText(const QString &a, const QString &b);

// A list of (key, integer) entries; once sorted, look-ups search binary and Add keeps the order.
class TIntValueStringList
{
public:
    TIntValueStringList() = default;
    virtual ~TIntValueStringList() = default;
    TIntValueStringList(const TIntValueStringList &) = delete;
    TIntValueStringList &operator=(const TIntValueStringList &) = delete;

    qsizetype Count() const { return qsizetype(FEntries.size()); }
    const QString &GetKey(qsizetype index) const { return Entry(index).Key; }
    int GetValue(qsizetype index) const { return Entry(index).Value; }
    bool Sorted() const { return FSorted; }

    bool Find(const QString &key, qsizetype &index) const;
    qsizetype Add(const QString &key, int value);
    void InsertItem(qsizetype index, const QString &key, int value);
    void Delete(qsizetype index);
    void Clear();
    void Sort();

protected:
    // Called after every insert, delete, clear and sort.
    virtual void Changed() {}

private:
    struct TEntry
    {
        QString Key;
        int Value;
    };
    const TEntry &Entry(qsizetype index) const
    {
        CheckListIndex(index, Count());
        return FEntries[size_t(index)];
    }
    std::vector<TEntry> FEntries;
    bool FSorted = false;
};

// An ordered list of (key, text) entries; users check duplicates themselves with IndexOf.
class TStrValueStringList
{
public:
    TStrValueStringList() = default;
    virtual ~TStrValueStringList() = default;
    TStrValueStringList(const TStrValueStringList &) = delete;
    TStrValueStringList &operator=(const TStrValueStringList &) = delete;

    qsizetype Count() const { return qsizetype(FEntries.size()); }
    const QString &GetKey(qsizetype index) const { return Entry(index).Key; }
    const QString &GetValue(qsizetype index) const { return Entry(index).Value; }

    bool Find(const QString &key, qsizetype &index) const;
    qsizetype Add(const QString &key, const QString &value);
    void InsertItem(qsizetype index, const QString &key, const QString &value);
    void Delete(qsizetype index);
    void Clear();
    qsizetype IndexOf(const QString &key) const;

protected:
    // Called with the new entry before every insertion.
    virtual void Changing(const QString &, const QString &) {}

private:
    struct TEntry
    {
        QString Key;
        QString Value;
    };
    const TEntry &Entry(qsizetype index) const
    {
        CheckListIndex(index, Count());
        return FEntries[size_t(index)];
    }
    std::vector<TEntry> FEntries;
};

// A plain ordered list of integer codes.
using TClauseList = std::vector<int>;

} // namespace tolvane
