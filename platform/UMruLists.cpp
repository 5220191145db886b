#include "platform/UMruLists.h"

#include "platform/UCleanupLog.h"
#include "platform/USettingsStore.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <optional>

namespace tolvane {

struct TMruList
{
    QString Key; // the store path, root included
    int MaxItems = 0;
    bool Binary = false;
    bool Delayed = false;
    QStringList Items; // a delayed list's items, as stored
};

namespace {

// Item n is the value "Item<n+1>", the most recent first.
QString ItemValueName(int position)
{
    return QStringLiteral("Item") + QString::number(position + 1);
}

// The items as stored, up to the first missing value. Raises when the store cannot be read.
QStringList ReadItems(const QString &key)
{
    const TSettingsStore &store = TSettingsStore::Default();
    const QStringList names = store.GetValueNames(key);
    QStringList items;
    for (int i = 0;; ++i) {
        const QString name = ItemValueName(i);
        if (!names.contains(name, Qt::CaseInsensitive))
            break;
        items.append(store.ReadString(key, name));
    }
    return items;
}

// Writes the items and removes the values of the positions up to oldCount that they no longer
// fill.
void WriteItems(const QString &key, const QStringList &items, int oldCount)
{
    TSettingsStore &store = TSettingsStore::Default();
    for (int i = 0; i < items.size(); ++i)
        store.WriteString(key, ItemValueName(i), items[i]);
    for (int i = static_cast<int>(items.size()); i < oldCount; ++i)
        store.DeleteValue(key, ItemValueName(i));
}

// The items of the list; false when the store cannot be read.
bool GetItems(const TMruList &list, QStringList &items)
{
    if (list.Delayed) {
        items = list.Items;
        return true;
    }
    try {
        items = ReadItems(list.Key);
        return true;
    } catch (const Exception &) {
        return false;
    }
}

// Runs change on the items and keeps its result when it answers true. False when change
// refused or the store cannot be read or written.
template <class F> bool ChangeItems(TMruList &list, F change)
{
    QStringList items;
    if (!GetItems(list, items))
        return false;
    const int oldCount = static_cast<int>(items.size());
    if (!change(items))
        return false;
    if (list.Delayed) {
        list.Items = items;
        return true;
    }
    try {
        WriteItems(list.Key, items, oldCount);
        return true;
    } catch (const Exception &) {
        return false;
    }
}

// A binary item is stored as its bytes in hexadecimal digits; anything else is no item.
bool DecodeData(const QString &text, QByteArray &data)
{
    if (text.size() % 2 != 0)
        return false;
    for (const QChar c : text)
        if (!c.isDigit() && !QStringView(u"abcdefABCDEF").contains(c))
            return false;
    data = QByteArray::fromHex(text.toLatin1());
    return true;
}

QString EncodeData(const QByteArray &data)
{
    return QString::fromLatin1(data.toHex());
}

// The stored form of the item at the position, or false.
bool StoredItem(TMruList *list, int position, QString &text)
{
    QStringList items;
    if (!list || position < 0 || !GetItems(*list, items) || position >= items.size())
        return false;
    text = items[position];
    return true;
}

int AddItem(TMruList *list, const QString &stored)
{
    const bool added = ChangeItems(*list, [&](QStringList &items) {
        QStringList result{stored};
        for (const QString &item : items)
            if (item != stored)
                result.append(item);
        items = result.mid(0, list->MaxItems);
        return true;
    });
    return added ? 0 : -1;
}

int FindItem(TMruList *list, const QString &stored)
{
    QStringList items;
    if (!GetItems(*list, items))
        return -1;
    return static_cast<int>(items.indexOf(stored));
}

// Copies what fits and ends a text with a 0 when there is room for it.
template <class C> int CopyItem(const C *item, int length, C *buffer, int size, bool terminate)
{
    const int count = std::clamp(size, 0, length);
    if (count > 0)
        std::memcpy(buffer, item, static_cast<size_t>(count) * sizeof(C));
    if (terminate && length < size)
        buffer[length] = C(0);
    return length;
}

// The store path of the root's keys; nothing for a root the store cannot hold.
std::optional<QString> RootPath(uint32_t rootKey)
{
    switch (rootKey) {
    case HKeyCurrentUser: return QString();
    case HKeyClassesRoot: return QStringLiteral("HKEY_CLASSES_ROOT\\");
    case HKeyLocalMachine: return QStringLiteral("HKEY_LOCAL_MACHINE\\");
    case HKeyUsers: return QStringLiteral("HKEY_USERS\\");
    case HKeyCurrentConfig: return QStringLiteral("HKEY_CURRENT_CONFIG\\");
    }
    return std::nullopt;
}

} // namespace

TMruList *CreateMruList(const TMruListInfo &info)
{
    const std::optional<QString> root = RootPath(info.RootKey);
    if (!root || info.SubKey.split(u'\\', Qt::SkipEmptyParts).isEmpty())
        return nullptr;
    auto list = std::make_unique<TMruList>();
    list->Key = *root + info.SubKey;
    list->MaxItems = std::clamp(info.MaxItems, 0, MruMaxItems);
    list->Binary = (info.Flags & MruBinary) != 0;
    list->Delayed = (info.Flags & MruDelayedWrite) != 0;
    try {
        TSettingsStore::Default().CreateKey(list->Key);
        if (list->Delayed)
            list->Items = ReadItems(list->Key);
    } catch (const Exception &) {
        return nullptr;
    }
    return list.release();
}

void FreeMruList(TMruList *list)
{
    if (!list)
        return;
    if (list->Delayed) {
        try {
            WriteItems(list->Key, list->Items, static_cast<int>(ReadItems(list->Key).size()));
        } catch (const Exception &) {
            LogCleanupFailure(QStringLiteral("Writing the recent list \"%1\"").arg(list->Key));
        }
    }
    delete list;
}

int AddMruString(TMruList *list, const QString &value)
{
    if (!list || list->Binary)
        return -1;
    return AddItem(list, value);
}

int AddMruData(TMruList *list, const QByteArray &data)
{
    if (!list || !list->Binary)
        return -1;
    return AddItem(list, EncodeData(data));
}

int EnumMruString(TMruList *list, int position, char16_t *buffer, int size)
{
    QString text;
    if (!list || list->Binary || !StoredItem(list, position, text))
        return -1;
    return CopyItem(reinterpret_cast<const char16_t *>(text.constData()),
                    static_cast<int>(text.size()), buffer, size, true);
}

int EnumMruStringLocal8Bit(TMruList *list, int position, char *buffer, int size)
{
    QString text;
    if (!list || list->Binary || !StoredItem(list, position, text))
        return -1;
    const QByteArray bytes = text.toLocal8Bit();
    return CopyItem(bytes.constData(), static_cast<int>(bytes.size()), buffer, size, true);
}

int EnumMruData(TMruList *list, int position, void *buffer, int size)
{
    QString text;
    QByteArray data;
    if (!list || !list->Binary || !StoredItem(list, position, text) || !DecodeData(text, data))
        return -1;
    return CopyItem(data.constData(), static_cast<int>(data.size()), static_cast<char *>(buffer),
                    size, false);
}

int FindMruString(TMruList *list, const QString &value)
{
    if (!list || list->Binary)
        return -1;
    return FindItem(list, value);
}

int FindMruData(TMruList *list, const QByteArray &data)
{
    if (!list || !list->Binary)
        return -1;
    return FindItem(list, EncodeData(data));
}

bool DelMruItem(TMruList *list, int position)
{
    if (!list)
        return false;
    return ChangeItems(*list, [&](QStringList &items) {
        if (position < 0 || position >= items.size())
            return false;
        items.removeAt(position);
        return true;
    });
}

} // namespace tolvane
