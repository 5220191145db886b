/*
 * Keeps the process's named memory blocks in a linked list, and adds small helpers for format
 * settings and library handles. OpenSharedMemory finds a block by name or makes it, counting each
 * open; CloseSharedMemory finds it by address and frees it when the count reaches 0. Both hold the
 * list's lock for the whole walk, so links and counts change together. The access argument is
 * unnamed and has no effect.
 */
#include "ui/widgets/data/USuSysUtils.h"

#include "platform/UFormatSettings.h"
#include "ui/widgets/data/USuSynch.h"

#include <dlfcn.h>

#include <memory>

namespace tolvane {

namespace {

// Each item owns its block and the item after it, so destroying one with Next still set would
// destroy the rest of the list too.
struct TMMFHandleListItem
{
    QString Name;
    std::unique_ptr<char[]> Block;
    int RefCount = 1;
    std::unique_ptr<TMMFHandleListItem> Next;
};

struct TSharedMemList
{
    TSuIntfCriticalSection Lock;
    std::unique_ptr<TMMFHandleListItem> Head;
};

TSharedMemList &SharedMemList()
{
    // Made on first use (thread-safe) and never freed: blocks may be closed until exit.
    static auto *list = new TSharedMemList;
    return *list;
}

QString Quoted(const QString &name)
{
    return u'"' + name + u'"';
}

} // namespace

uint32_t OpenSharedMemory(void *&address, const QString &name, uint32_t size,
                          TSuSharedMemAccess)
{
    TSharedMemList &list = SharedMemList();
    auto lock = list.Lock.Acquire();
    for (TMMFHandleListItem *item = list.Head.get(); item; item = item->Next.get())
        if (item->Name.compare(name, Qt::CaseInsensitive) == 0) {
            // Opening "Abc" and then "ABC" brings the count to 2, so the first close only lowers
            // it to 1. The block keeps the size of its first opening; the size passed now is not
            // used.
            ++item->RefCount;
            address = item->Block.get();
            return SuErrorAlreadyExists;
        }
    if (size == 0)
        throw ESharedMemError(QStringLiteral("The MMF named ") + Quoted(name) +
                              QStringLiteral(" cannot be created empty"));
    auto item = std::make_unique<TMMFHandleListItem>();
    item->Name = name;
    item->Block = std::make_unique<char[]>(size); // zeroed, as a fresh page-file mapping is
    // The old head moves only after both allocations, so a failure there leaves the list whole.
    item->Next = std::move(list.Head);
    address = item->Block.get();
    list.Head = std::move(item);
    return 0;
}

bool CloseSharedMemory(void *&address)
{
    if (!address)
        return true;
    TSharedMemList &list = SharedMemList();
    auto lock = list.Lock.Acquire();
    // The link is the owning pointer itself, Head or some item's Next, so unlinking works the same
    // at the front and further down.
    for (std::unique_ptr<TMMFHandleListItem> *link = &list.Head; *link;
         link = &(*link)->Next) {
        TMMFHandleListItem &item = **link;
        if (item.Block.get() != address)
            continue;
        // Move assignment takes Next out before it deletes the old item, so the tail survives. The
        // item reference is dead after that.
        if (--item.RefCount == 0)
            *link = std::move(item.Next);
        address = nullptr;
        return true;
    }
    address = nullptr;
    return false;
}

// This and the getters below ask FormatSettings anew on each call, so a changed setting shows at
// once.
int SuCurrencyDecimals()
{
    return FormatSettings().CurrencyDecimals;
}

QString SuCurrencyString()
{
    return FormatSettings().CurrencyString;
}

int SuCurrencyFormat()
{
    return FormatSettings().CurrencyFormat;
}

QChar SuDecimalSeparator()
{
    return FormatSettings().DecimalSeparator;
}

int SuNegCurrFormat()
{
    return FormatSettings().NegCurrFormat;
}

QChar SuThousandSeparator()
{
    return FormatSettings().ThousandSeparator;
}

int SuTwoDigitYearCenturyWindow()
{
    return FormatSettings().TwoDigitYearCenturyWindow;
}

void FreeLibraryHandle(void *&handle)
{
    if (handle)
        dlclose(handle);
    handle = nullptr;
}

} // namespace tolvane
