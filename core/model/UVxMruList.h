#pragma once
#include "platform/UException.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tolvane {

// The recent-item list could not be opened.
class EMruException : public Exception
{
public:
    using Exception::Exception;
};

// A most-recently-used list of texts kept in the settings store under a sub-key below the
// user's root: most recent first, each text once, at most MaxItems of them. Every operation
// reads the store afresh, so a scheduled run and the window see each other's additions.
class TVxMruList
{
public:
    static constexpr int DefaultMaxItems = 10;
    static constexpr int MaxMaxItems = 29;
    using TOnEnumText = std::function<void(TVxMruList &sender, const QString &value, int index)>;

    TVxMruList();

    const QString &SubKey() const { return FSubKey; }
    // A new sub-key closes the list and opens it again, so naming one opens the list.
    void SetSubKey(const QString &subKey);
    int MaxItems() const { return FMaxItems; }
    // Clamped to 0..MaxMaxItems; a new value re-opens the list.
    void SetMaxItems(int maxItems);

    bool Active() const { return FActive; }
    void SetActive(bool active);
    // Does nothing while the sub-key is empty; raises EMruException "Unable to create MRU"
    // when the store cannot hold the list.
    void Open();
    void Close();

    // Puts the text at the top of the list, removing an equal entry (compared with regard to
    // case, as file names are) and the entries beyond MaxItems. False when the list is
    // closed or the store cannot be written.
    bool AddString(const QString &value);
    // Reads the entry at the position and fires OnEnumText; false when there is none.
    bool GetItem(int index);
    // Reads the entries from the most recent on; true when there was at least one.
    bool EnumItems();

    // Position and text of the entry read last; -1 after closing.
    int ItemIndex() const { return FItemIndex; }
    const QString &ItemText() const { return FItemText; }

    TOnEnumText OnEnumText;

private:
    QStringList ReadItems() const;
    void WriteItems(const QStringList &items, int oldCount);
    bool SelectItem(const QStringList &items, int index);

    QString FSubKey;
    int FMaxItems = DefaultMaxItems;
    bool FActive = false;
    int FItemIndex = -1;
    QString FItemText;
};

} // namespace tolvane
