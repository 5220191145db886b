#include "ui/widgets/data/UVxMruList.h"

#include <algorithm>

namespace tolvane {

namespace {

const char *const NoUnicodeMessage = "Windows NT required for Unicode in MRU";

// Roots the store cannot hold (performance data, dynamic data) get no root, which the platform
// refuses.
uint32_t RootKeyValue(TVxRegKey key)
{
    switch (key) {
    case hkClassesRoot: return HKeyClassesRoot;
    case hkCurrentUser: return HKeyCurrentUser;
    case hkLocalMachine: return HKeyLocalMachine;
    case hkUsers: return HKeyUsers;
    case hkCurrentConfig: return HKeyCurrentConfig;
    case hkPerformanceData:
    case hkDynData: break;
    }
    return 0;
}

// First reads of an item, and the size a binary item too large for the first read gets.
constexpr int TextBufferSize = 256;
constexpr int DataBufferSize = 1024;
constexpr int LargeDataBufferSize = 64000;

} // namespace

// Texts are Unicode on this system, so the wide-character functions are always there.
TVxMruList::TVxMruList(QObject *owner) : TVxMruList(owner, true)
{
}

TVxMruList::TVxMruList(QObject *owner, bool unicodeAvailable)
    : TVxComponent(owner), FUnicodeAvailable(unicodeAvailable)
{
    Close();
}

TVxMruList::~TVxMruList() = default;

void TVxMruList::SetUseUnicode(bool useUnicode)
{
    if (useUnicode && !FUnicodeAvailable)
        throw EMruException(QString::fromLatin1(NoUnicodeMessage));
    FUseUnicode = useUnicode;
}

void TVxMruList::SetWantUnicode(bool wantUnicode)
{
    if (wantUnicode == FWantUnicode)
        return;
    FWantUnicode = wantUnicode;
    FUseUnicode = FWantUnicode && FUnicodeAvailable;
}

void TVxMruList::SetMaxItems(TMruCount maxItems)
{
    maxItems = std::min<TMruCount>(maxItems, MruMaxItems);
    if (maxItems == FMax)
        return;
    FMax = maxItems;
    Reopen();
}

void TVxMruList::SetSubKey(const QString &subKey)
{
    if (subKey == FSubKey)
        return;
    FSubKey = subKey;
    Reopen();
}

void TVxMruList::SetRootKey(TVxRegKey rootKey)
{
    if (rootKey == FKey)
        return;
    FKey = rootKey;
    Reopen();
}

void TVxMruList::SetDataType(TVxDataType dataType)
{
    if (dataType == FType)
        return;
    FType = dataType;
    Reopen();
}

void TVxMruList::SetActive(bool active)
{
    if (active == Active())
        return;
    if (active)
        Open();
    else
        Close();
}

void TVxMruList::Reopen()
{
    Close();
    Open();
}

const void *TVxMruList::ItemDataAsPointer() const
{
    return FItemData.isNull() ? nullptr : FItemData.constData();
}

const char *TVxMruList::ItemDataAsPAnsiChar() const
{
    return static_cast<const char *>(ItemDataAsPointer());
}

const char16_t *TVxMruList::ItemDataAsPWideChar() const
{
    return static_cast<const char16_t *>(ItemDataAsPointer());
}

void TVxMruList::Open()
{
    if (FSubKey.isEmpty())
        return;
    // One create function serves both forms: the sub-key is wide text here either way.
    const uint32_t flags = (FType == dtBinary ? MruBinary : 0)
                           | (FDelayedWrite ? MruDelayedWrite : 0);
    TMruListPtr list(CreateMruList({FMax, flags, RootKeyValue(FKey), FSubKey}));
    if (!list)
        throw EMruException(QStringLiteral("Unable to create MRU"));
    FList = std::move(list);
}

void TVxMruList::Close()
{
    FList.reset();
    FItemIndex = -1;
    FItemData = QByteArray();
}

bool TVxMruList::AddString(const QString &value)
{
    return AddUnicodeString(value);
}

bool TVxMruList::AddUnicodeString(const QString &value)
{
    if (!FUnicodeAvailable)
        throw EMruException(QString::fromLatin1(NoUnicodeMessage));
    if (!FList)
        return false;
    return AddMruString(FList.get(), value) != -1;
}

bool TVxMruList::AddUnicodePChar(const char16_t *value)
{
    return AddUnicodeString(QString::fromUtf16(value));
}

// A binary item too large for the first buffer is read again into the large one; a larger
// item than that is cut to it.
int TVxMruList::ReadData(int index, QByteArray &buffer)
{
    buffer.resize(DataBufferSize);
    int result = EnumMruData(FList.get(), index, buffer.data(), DataBufferSize);
    if (result >= DataBufferSize) {
        buffer.resize(LargeDataBufferSize);
        result = EnumMruData(FList.get(), index, buffer.data(), LargeDataBufferSize);
    }
    if (result >= 0)
        buffer.resize(std::min(result, static_cast<int>(buffer.size())));
    return result;
}

// A text longer than the first buffer is read again into one of its own length. The item
// data keeps the text and a 0 after it, also when the text grew between the two reads.
template <class C, class F> int TVxMruList::ReadText(QByteArray &buffer, F enumerate)
{
    int size = TextBufferSize;
    buffer.resize(size * static_cast<int>(sizeof(C)));
    int result = enumerate(reinterpret_cast<C *>(buffer.data()), size);
    if (result >= size) {
        size = result + 1;
        buffer.resize(size * static_cast<int>(sizeof(C)));
        result = enumerate(reinterpret_cast<C *>(buffer.data()), size);
    }
    if (result >= 0) {
        buffer.resize(std::min(result, size - 1) * static_cast<int>(sizeof(C)));
        buffer.append(static_cast<int>(sizeof(C)), '\0');
    }
    return result;
}

bool TVxMruList::GetItem(int index)
{
    if (!FList)
        return false;
    QByteArray buffer;
    int result;
    if (FType == dtBinary)
        result = ReadData(index, buffer);
    else if (FUseUnicode)
        result = ReadText<char16_t>(buffer, [&](char16_t *data, int size) {
            return EnumMruString(FList.get(), index, data, size);
        });
    else
        result = ReadText<char>(buffer, [&](char *data, int size) {
            return EnumMruStringLocal8Bit(FList.get(), index, data, size);
        });
    if (result < 0)
        return false;
    FItemData = buffer;
    FItemIndex = index;
    if (FType == dtBinary)
        DoEnumData(static_cast<int>(FItemData.size()));
    else if (FUseUnicode)
        DoEnumUnicodeText();
    else
        DoEnumText();
    return true;
}

bool TVxMruList::EnumItems()
{
    if (!FList)
        return false;
    int index = 0;
    while (GetItem(index))
        ++index;
    return index > 0;
}

void TVxMruList::DoEnumText()
{
    if (OnEnumText)
        OnEnumText(*this, QString::fromLocal8Bit(ItemDataAsPAnsiChar()), FItemIndex);
}

void TVxMruList::DoEnumUnicodeText()
{
    if (OnEnumUnicodeText)
        OnEnumUnicodeText(*this, QString::fromUtf16(ItemDataAsPWideChar()), FItemIndex);
}

void TVxMruList::DoEnumData(int size)
{
    if (OnEnumData)
        OnEnumData(*this, ItemDataAsPointer(), size, FItemIndex);
}

} // namespace tolvane
