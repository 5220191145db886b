/*
 * Tests a component that keeps a most-recently-used list under a key of the settings store, here a
 * file in a temporary folder. Naming a sub-key opens the list; new items go to the front, and
 * enumeration reports them newest first through callbacks, which the tests collect and compare.
 * Lists on the same key share their items through the default store, which is set up before each
 * test and dropped after it. Settings that shape the list reopen it, while delayed writing keeps
 * new items back until the list closes.
 */
#include "ui/widgets/data/UVxMruList.h"

#include "QStringPrinter.h"
#include "platform/UFileIO.h"
#include "platform/USettingsStore.h"

#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

const QString ListKey = QStringLiteral("Software\\Brenvoll\\Tolvane2\\SessionList");

// Every event a list fires, as "<kind> <index> <value>" lines.
struct TEventLog
{
    // The handlers hold a pointer to this log, so the list may not fire an event once the log is
    // gone.
    explicit TEventLog(TVxMruList &list)
    {
        list.OnEnumText = [this](TVxMruList &, const QString &value, int index) {
            Lines.append(QStringLiteral("text %1 %2").arg(index).arg(value));
        };
        list.OnEnumUnicodeText = [this](TVxMruList &, const QString &value, int index) {
            Lines.append(QStringLiteral("unicode %1 %2").arg(index).arg(value));
        };
        list.OnEnumData = [this](TVxMruList &sender, const void *data, int size, int index) {
            // The list makes the item its current one before it fires, so a handler can also read
            // it from the sender.
            EXPECT_EQ(data, sender.ItemDataAsPointer());
            // Written as hex so that zero and unprintable bytes show: the bytes 0 and 1 become
            // "0001".
            Lines.append(QStringLiteral("data %1 %2").arg(index).arg(QString::fromLatin1(
                QByteArray(static_cast<const char *>(data), size).toHex())));
        };
    }
    QStringList Lines;
};

// A system whose list functions have no wide-character form.
class TNarrowMruList : public TVxMruList
{
public:
    TNarrowMruList() : TVxMruList(nullptr, false) {}
};

class VxMruListTest : public testing::Test
{
protected:
    void SetUp() override { UseStore(FDir.filePath(QStringLiteral("registry.ini"))); }
    // Runs before the members are destroyed, so the default store is gone before FDir removes the
    // folder its file is in.
    void TearDown() override { TSettingsStore::SetDefault(nullptr); }

    static void UseStore(const QString &fileName)
    {
        TSettingsStore::SetDefault(std::make_unique<TSettingsStore>(fileName));
    }
    // Adds the texts, the last the most recent, through another list on the key.
    static void Add(const QStringList &values, const QString &key = ListKey)
    {
        // A list of its own, closed on return, so the list under test finds the items in the store
        // and not in its own memory. Adding a, then b, enumerates as b, a.
        TVxMruList list;
        list.SetSubKey(key);
        for (const QString &value : values)
            EXPECT_TRUE(list.AddString(value));
    }
    // Gives the text of the exception, or "no error" when there was none, so a missing exception
    // shows up as a plain mismatch. Exceptions of other types pass through and fail the test.
    static QString Message(const std::function<void()> &action)
    {
        try {
            action();
        } catch (const EMruException &error) {
            return error.Message();
        }
        return QStringLiteral("no error");
    }

    QTemporaryDir FDir;
};

} // namespace

TEST_F(VxMruListTest, EnumerationFiresTheEventOfTheTextFormInOrder)
{
    // The store as earlier versions of the program wrote it.
    WriteFileAtomic(FDir.filePath(QStringLiteral("registry.ini")),
                    "[Software\\Brenvoll\\Tolvane2\\SessionList]\n"
                    "Item1=S:/s/c.xif\nItem2=S:/s/b%25.xif\nItem3=S:/s/\xc3\xa9.xif\n");
    const struct { bool wantUnicode; const char *kind; } cases[] = {{false, "text"},
                                                                    {true, "unicode"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        TVxMruList list;
        TEventLog log(list);
        // Chosen before the sub-key is named, because naming it opens the list.
        list.SetWantUnicode(c.wantUnicode);
        EXPECT_EQ(list.UseUnicode(), c.wantUnicode);
        list.SetSubKey(ListKey);
        ASSERT_TRUE(list.Active());
        EXPECT_TRUE(list.EnumItems());
        const QString kind = QString::fromLatin1(c.kind);
        // Item1 is the most recent and gets index 0. The "S:" in front is not part of the value,
        // "%25" reads back as a percent sign, and the bytes C3 A9 as the single character U+00E9.
        EXPECT_EQ(log.Lines, QStringList({kind + QStringLiteral(" 0 /s/c.xif"),
                                          kind + QStringLiteral(" 1 /s/b%.xif"),
                                          kind + QStringLiteral(" 2 /s/\u00e9.xif")}));
        // After a full enumeration the last item reported stays the current one.
        EXPECT_EQ(list.ItemIndex(), 2);
        // The accessors give the same buffer under different types; the text form in use decides
        // which of them can be read as text.
        EXPECT_EQ(list.ItemDataAsPChar(), list.ItemDataAsPointer());
        EXPECT_EQ(static_cast<const void *>(list.ItemDataAsPWideChar()), list.ItemDataAsPointer());
    }
}

TEST_F(VxMruListTest, TextsLongerThanTheFirstReadAreReadWhole)
{
    // 1 + 254 + 1 + 4 = 260 characters. The accented letter is the 256th, and its two UTF-8 bytes
    // lie on either side of the 256-byte mark. With the texts of 255 and 256 characters, this
    // covers lengths just below, at and above that mark.
    const QString longName =
        QStringLiteral("/") + QString(254, u'n') + QStringLiteral("\u00e9.xif");
    Add({longName, QString(255, u'x'), QString(256, u'y')});
    for (const bool unicode : {false, true}) {
        SCOPED_TRACE(unicode);
        TVxMruList list;
        QStringList values;
        // One handler for both events, so the same check serves whichever text form fires.
        list.OnEnumText = list.OnEnumUnicodeText = [&](TVxMruList &, const QString &value, int) {
            values.append(value);
        };
        list.SetUseUnicode(unicode);
        list.SetSubKey(ListKey);
        list.EnumItems();
        EXPECT_EQ(values, QStringList({QString(256, u'y'), QString(255, u'x'), longName}));
    }
}

TEST_F(VxMruListTest, BinaryItemsAreReportedWithTheirSize)
{
    // The length is given because the first byte is zero; without it the array would end there and
    // be empty.
    const QByteArray small("\0\x01", 2), large(5000, '\x7f');
    {
        // The items go in through the platform list functions, since the component's AddString
        // takes only text. The inner block frees that list before the component opens the key.
        TMruListPtr list(CreateMruList({10, MruBinary, HKeyCurrentUser, ListKey}));
        AddMruData(list.get(), large);
        AddMruData(list.get(), small);
    }
    TVxMruList list;
    QList<QByteArray> items;
    list.OnEnumData = [&](TVxMruList &sender, const void *data, int size, int index) {
        EXPECT_EQ(index, sender.ItemIndex());
        items.append(QByteArray(static_cast<const char *>(data), size));
    };
    list.SetSubKey(ListKey);
    // The list was opened as a text list by the line above; changing the type opens it again as a
    // binary one.
    list.SetDataType(dtBinary);
    EXPECT_TRUE(list.EnumItems());
    EXPECT_EQ(items, QList<QByteArray>({small, large}));
    EXPECT_FALSE(list.AddString(QStringLiteral("/a.xif"))); // a binary list takes no text
}

TEST_F(VxMruListTest, ClosedListsAndFailedReadsChangeNothing)
{
    TVxMruList list;
    TEventLog log(list);
    list.Open(); // no sub-key: stays closed, raises nothing
    EXPECT_FALSE(list.Active());
    EXPECT_FALSE(list.AddString(QStringLiteral("/a.xif")));
    EXPECT_FALSE(list.EnumItems());
    EXPECT_FALSE(list.GetItem(0));

    list.SetSubKey(ListKey); // naming a sub-key opens the list
    ASSERT_TRUE(list.Active());
    EXPECT_FALSE(list.EnumItems()); // an empty list: no event, the index as it was
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_EQ(list.ItemDataAsPointer(), nullptr);

    list.AddString(QStringLiteral("/a.xif"));
    EXPECT_TRUE(list.GetItem(0));
    // The address is kept, to show that a failed read leaves the buffer itself in place as well as
    // the index.
    const void *item = list.ItemDataAsPointer();
    EXPECT_FALSE(list.GetItem(1));
    EXPECT_EQ(list.ItemIndex(), 0); // a failed read keeps the last item
    EXPECT_EQ(list.ItemDataAsPointer(), item);
    list.SetSubKey(ListKey); // the same key does not re-open the list
    EXPECT_EQ(list.ItemIndex(), 0);
    // The one line comes from GetItem(0): adding an item fires nothing, nor do failed reads or an
    // empty enumeration.
    EXPECT_EQ(log.Lines, QStringList({"text 0 /a.xif"}));

    // Closing forgets the current item, but not the sub-key, so the list can be opened again
    // without naming it.
    list.SetActive(false);
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_EQ(list.ItemDataAsPointer(), nullptr);
    EXPECT_FALSE(list.AddString(QStringLiteral("/b.xif")));
    list.SetActive(true);
    log.Lines.clear();
    list.EnumItems();
    EXPECT_EQ(log.Lines, QStringList({"text 0 /a.xif"}));
}

TEST_F(VxMruListTest, ChangingWhatShapesTheListReopensIt)
{
    const struct { const char *name; std::function<void(TVxMruList &)> change; } cases[] = {
        {"root key", [](TVxMruList &l) { l.SetRootKey(hkLocalMachine); }},
        {"max items", [](TVxMruList &l) { l.SetMaxItems(2); }},
        {"sub-key", [](TVxMruList &l) { l.SetSubKeyUnicode(ListKey + QStringLiteral("2")); }},
        {"data type", [](TVxMruList &l) { l.SetDataType(dtBinary); }}};
    Add({QStringLiteral("/a.xif")});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TVxMruList list;
        list.SetSubKey(ListKey);
        // Makes item 0 the current one, so that the -1 below is a sign that the list was opened
        // anew.
        ASSERT_TRUE(list.GetItem(0));
        c.change(list);
        EXPECT_TRUE(list.Active());
        EXPECT_EQ(list.ItemIndex(), -1);
    }

    // The new settings hold: two items at most, and on the other root a list of its own.
    TVxMruList list;
    list.SetSubKey(ListKey);
    // The key already holds "/a.xif". With room for two, the three texts added next push out that
    // one and "/b.xif".
    list.SetMaxItems(2);
    for (const char *name : {"/b.xif", "/c.xif", "/d.xif"})
        list.AddString(QString::fromUtf8(name));
    // 40 is cut down to 29. The larger limit does not bring back what was pushed out.
    list.SetMaxItems(40);
    EXPECT_EQ(list.MaxItems(), 29);
    QStringList values;
    list.OnEnumText = [&](TVxMruList &, const QString &value, int) { values.append(value); };
    list.EnumItems();
    EXPECT_EQ(values, QStringList({"/d.xif", "/c.xif"}));
    // The same sub-key under another root has no items, and enumerating an empty list returns
    // false.
    list.SetRootKey(hkCurrentConfig);
    EXPECT_FALSE(list.EnumItems());
}

TEST_F(VxMruListTest, DelayedWriteHoldsTheItemsUntilTheListCloses)
{
    TVxMruList list, reader;
    QStringList stored;
    reader.OnEnumText = [&](TVxMruList &, const QString &value, int) { stored.append(value); };
    reader.SetSubKey(ListKey);

    list.SetSubKey(ListKey);
    list.SetDelayedWrite(true); // from the next opening on
    list.AddString(QStringLiteral("/a.xif"));
    // Delayed writing was switched on while the list was open and does not reopen it, so "/a.xif"
    // went straight to the store.
    reader.EnumItems();
    EXPECT_EQ(stored, QStringList({"/a.xif"}));

    list.Close();
    list.Open();
    list.AddString(QStringLiteral("/b.xif"));
    stored.clear();
    // The reader stays open throughout; enumerating again is enough for it to see what the store
    // holds now.
    reader.EnumItems();
    EXPECT_EQ(stored, QStringList({"/a.xif"}));
    QString first;
    list.OnEnumText = [&](TVxMruList &, const QString &value, int) { first = value; };
    list.GetItem(0);
    EXPECT_EQ(first, QStringLiteral("/b.xif")); // the list itself sees what it holds back

    list.SetActive(false);
    stored.clear();
    reader.EnumItems();
    EXPECT_EQ(stored, QStringList({"/b.xif", "/a.xif"}));
}

TEST_F(VxMruListTest, ErrorsCarryTheirMessages)
{
    const QString unableToCreate = QStringLiteral("Unable to create MRU");
    const QString noUnicode = QStringLiteral("Windows NT required for Unicode in MRU");
    TVxMruList list;
    // No exception yet: without a sub-key there is nothing to open.
    list.SetRootKey(hkPerformanceData); // the store holds no keys of that root
    EXPECT_EQ(Message([&] { list.SetSubKey(ListKey); }), unableToCreate);
    EXPECT_FALSE(list.Active());
    // The sub-key was kept although opening failed, so a new root tries again and fails in the
    // same way.
    EXPECT_EQ(Message([&] { list.SetRootKey(hkDynData); }), unableToCreate);

    WriteFileAtomic(FDir.filePath(QStringLiteral("blocker")), QByteArray());
    // A file where the store's folder should be.
    UseStore(FDir.filePath(QStringLiteral("blocker/registry.ini")));
    TVxMruList blocked;
    EXPECT_EQ(Message([&] { blocked.SetSubKey(ListKey); }), unableToCreate);
    EXPECT_FALSE(blocked.Active());

    TNarrowMruList narrow;
    EXPECT_FALSE(narrow.UnicodeAvailable());
    // Wanting Unicode is a request that is dropped where it cannot be met; demanding it through
    // SetUseUnicode raises the error.
    narrow.SetWantUnicode(true);
    EXPECT_FALSE(narrow.UseUnicode());
    EXPECT_EQ(Message([&] { narrow.SetUseUnicode(true); }), noUnicode);
    // This list has no sub-key and is closed, yet the call raises and does not just return false:
    // the check for Unicode comes before the one for an open list.
    EXPECT_EQ(Message([&] { narrow.AddString(QStringLiteral("/a.xif")); }), noUnicode);
    EXPECT_EQ(Message([&] { narrow.AddUnicodePChar(u"/a.xif"); }), noUnicode);
}

TEST_F(VxMruListTest, TheOwnerFreesTheListAndItsPlatformList)
{
    auto *owner = new TVxComponent;
    QPointer<TVxMruList> list = new TVxMruList(owner);
    // Set before the sub-key, so it already holds for this first opening and the item added below
    // is kept back.
    list->SetDelayedWrite(true);
    list->SetSubKey(ListKey);
    list->AddString(QStringLiteral("/a.xif"));
    delete owner; // frees the list, which writes its held items
    EXPECT_TRUE(list.isNull());
    QStringList values;
    // Opened only after the owner is gone, so what it finds must have been written as the list was
    // freed.
    TVxMruList reader;
    reader.OnEnumText = [&](TVxMruList &, const QString &value, int) { values.append(value); };
    reader.SetSubKey(ListKey);
    reader.EnumItems();
    EXPECT_EQ(values, QStringList({"/a.xif"}));
}
