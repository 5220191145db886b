#pragma once
#include "platform/UMruLists.h"
#include "ui/widgets/data/UVxComponent.h"
#include "ui/widgets/data/UVxLibException.h"
#include "ui/widgets/data/UVxTypes.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace tolvane {

// The recent-item list cannot be created, or wide characters were asked for where the list
// functions have none.
class EMruException : public EVxLibException
{
public:
    using EVxLibException::EVxLibException;
};

using TMruCount = uint8_t; // 0 to 29
enum TVxDataType { dtString, dtBinary };

// A most-recently-used list of texts or binary items in the settings store, under a root key
// and a sub-key that its owner names. It keeps nothing itself: it drives the platform's
// recent-item list functions (platform/UMruLists.h) and reports the stored items through its
// events. Naming a sub-key, root key, size or data type re-opens the list; the Unicode and
// delayed-write settings take effect at the next opening.
class TVxMruList : public TVxComponent
{
public:
    using TOnEnumData =
        std::function<void(TVxMruList &sender, const void *data, int size, int index)>;
    using TOnEnumText = std::function<void(TVxMruList &sender, const QString &value, int index)>;
    using TOnEnumUnicodeText =
        std::function<void(TVxMruList &sender, const QString &value, int index)>;

    explicit TVxMruList(QObject *owner = nullptr);
    ~TVxMruList() override;

    bool UnicodeAvailable() const { return FUnicodeAvailable; }
    bool UseUnicode() const { return FUseUnicode; }
    // Raises EMruException "Windows NT required for Unicode in MRU" for true where wide
    // characters are not available.
    void SetUseUnicode(bool useUnicode);
    bool WantUnicode() const { return FWantUnicode; }
    // UseUnicode follows: WantUnicode where wide characters are available.
    void SetWantUnicode(bool wantUnicode);
    bool DelayedWrite() const { return FDelayedWrite; }
    void SetDelayedWrite(bool delayedWrite) { FDelayedWrite = delayedWrite; }
    TMruCount MaxItems() const { return FMax; }
    // Clamped to 29.
    void SetMaxItems(TMruCount maxItems);
    // The sub-key is wide text on this system: both names give and take the same.
    const QString &SubKey() const { return FSubKey; }
    void SetSubKey(const QString &subKey);
    const QString &SubKeyUnicode() const { return FSubKey; }
    void SetSubKeyUnicode(const QString &subKey) { SetSubKey(subKey); }
    TVxRegKey RootKey() const { return FKey; }
    void SetRootKey(TVxRegKey rootKey);
    TVxDataType DataType() const { return FType; }
    void SetDataType(TVxDataType dataType);
    bool Active() const { return FList != nullptr; }
    void SetActive(bool active);

    // Position of the item read last; -1 after closing.
    int ItemIndex() const { return FItemIndex; }
    // The buffer of the item read last, owned by the list (null when there is none): a text
    // ends with a 0, in the locale's encoding or in UTF-16 as UseUnicode says. All four give
    // the same pointer.
    const void *ItemDataAsPointer() const;
    const char *ItemDataAsPChar() const { return ItemDataAsPAnsiChar(); }
    const char *ItemDataAsPAnsiChar() const;
    const char16_t *ItemDataAsPWideChar() const;

    // Creates the platform's list; nothing while the sub-key is empty. Raises EMruException
    // "Unable to create MRU" when the platform refuses, and the list stays as it was.
    void Open();
    void Close();

    // Put the text at the top of the list, always through the wide-character function.
    // False when the list is closed or the platform refuses the text.
    bool AddString(const QString &value);
    bool AddUnicodeString(const QString &value);
    bool AddUnicodePChar(const char16_t *value);
    // Reads the item at the position and fires the event of the data type; false when there
    // is none, and then the item read last stays.
    bool GetItem(int index);
    // Reads the items from position 0 on until one is missing; true when one was read.
    bool EnumItems();

    TOnEnumData OnEnumData;
    TOnEnumText OnEnumText;
    TOnEnumUnicodeText OnEnumUnicodeText;

protected:
    // Lets a test stand for a system whose list functions have no wide-character form.
    TVxMruList(QObject *owner, bool unicodeAvailable);

    virtual void DoEnumText();
    virtual void DoEnumUnicodeText();
    virtual void DoEnumData(int size);

private:
    // Closes and opens again after a change of what names or shapes the list.
    void Reopen();
    int ReadData(int index, QByteArray &buffer);
    template <class C, class F> int ReadText(QByteArray &buffer, F enumerate);

    bool FUnicodeAvailable;
    bool FUseUnicode = false;
    bool FDelayedWrite = false;
    bool FWantUnicode = false;
    TMruCount FMax = 10;
    QString FSubKey;
    TVxRegKey FKey = hkCurrentUser;
    TMruListPtr FList;
    TVxDataType FType = dtString;
    int FItemIndex = -1;
    QByteArray FItemData;
};

} // namespace tolvane
