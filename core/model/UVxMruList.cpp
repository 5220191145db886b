/*
 * Keeps a most-recently-used list as numbered values under one settings key; the object itself
 * holds only the entry read last. AddString, GetItem and EnumItems each load the list through
 * ReadItems, and AddString stores the changed list with WriteItems. They work only after a
 * successful Open, and a store failure comes back as false.
 */
#include "core/model/UVxMruList.h"

#include "platform/USettingsStore.h"

#include <algorithm>

namespace tolvane {

namespace {

// Entries are the values "Item1", "Item2", ... of the list's key, the most recent first.
QString ItemValueName(int position)
{
    return QStringLiteral("Item") + QString::number(position + 1);
}

} // namespace

TVxMruList::TVxMruList()
{
    Close();
}

void TVxMruList::SetSubKey(const QString &subKey)
{
    if (subKey == FSubKey)
        return;
    FSubKey = subKey;
    Close();
    Open();
}

void TVxMruList::SetMaxItems(int maxItems)
{
    // A lower limit deletes nothing here: entries beyond it can still be read until the next
    // AddString rewrites the list.
    maxItems = std::clamp(maxItems, 0, MaxMaxItems);
    if (maxItems == FMaxItems)
        return;
    FMaxItems = maxItems;
    Close();
    Open();
}

void TVxMruList::SetActive(bool active)
{
    if (active == FActive)
        return;
    if (active)
        Open();
    else
        Close();
}

void TVxMruList::Open()
{
    if (FSubKey.isEmpty())
        return;
    try {
        TSettingsStore::Default().CreateKey(FSubKey);
    } catch (const Exception &) {
        throw EMruException(QStringLiteral("Unable to create MRU"));
    }
    FActive = true;
}

void TVxMruList::Close()
{
    FActive = false;
    FItemIndex = -1;
    FItemText.clear();
}

QStringList TVxMruList::ReadItems() const
{
    const TSettingsStore &store = TSettingsStore::Default();
    const QStringList names = store.GetValueNames(FSubKey);
    QStringList items;
    // Reading stops at the first missing number: with Item1, Item2 and Item4 stored, two entries
    // are returned.
    for (int i = 0;; ++i) {
        const QString name = ItemValueName(i);
        const bool present = std::any_of(names.begin(), names.end(), [&](const QString &n) {
            return n.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!present)
            break;
        items.append(store.ReadString(FSubKey, name));
    }
    return items;
}

void TVxMruList::WriteItems(const QStringList &items, int oldCount)
{
    TSettingsStore &store = TSettingsStore::Default();
    for (int i = 0; i < items.size(); ++i)
        store.WriteString(FSubKey, ItemValueName(i), items[i]);
    // Without this, ReadItems would run on into leftovers of a longer old list. Going from 5
    // entries to 3 deletes Item4 and Item5.
    for (int i = static_cast<int>(items.size()); i < oldCount; ++i)
        store.DeleteValue(FSubKey, ItemValueName(i));
}

bool TVxMruList::AddString(const QString &value)
{
    if (!FActive)
        return false;
    try {
        const QStringList old = ReadItems();
        // With a limit of 3 and A, B, C stored, adding B gives B, A, C, and adding D gives D, A,
        // B.
        QStringList items{value};
        for (const QString &item : old)
            if (item != value && items.size() < FMaxItems)
                items.append(item);
        // Matters for a limit of 0, since the new text went in unchecked: the list becomes empty
        // and WriteItems deletes the old entries.
        items = items.mid(0, FMaxItems);
        WriteItems(items, static_cast<int>(old.size()));
    } catch (const Exception &) {
        return false;
    }
    return true;
}

bool TVxMruList::GetItem(int index)
{
    if (!FActive)
        return false;
    QStringList items;
    try {
        items = ReadItems();
    } catch (const Exception &) {
        return false;
    }
    return SelectItem(items, index);
}

bool TVxMruList::EnumItems()
{
    if (!FActive)
        return false;
    QStringList items;
    try {
        items = ReadItems();
    } catch (const Exception &) {
        return false;
    }
    int index = 0;
    while (SelectItem(items, index))
        ++index;
    return index > 0;
}

bool TVxMruList::SelectItem(const QStringList &items, int index)
{
    if (index < 0 || index >= items.size())
        return false;
    // Set before the callback, so a handler can also ask the sender. A refused index leaves the
    // previous selection in place.
    FItemIndex = index;
    FItemText = items[index];
    if (OnEnumText)
        OnEnumText(*this, FItemText, FItemIndex);
    return true;
}

} // namespace tolvane
