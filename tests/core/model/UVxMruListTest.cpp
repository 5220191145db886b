/*
 * Checks a list of recently used texts that is kept in the settings store under a sub-key. Each
 * test makes a store in its own temporary folder the default one, adds texts through one list and
 * reads them back through a second list on the same key, so what is compared is what was stored.
 * Setting the sub-key opens a list; until then it neither adds nor reads.
 */
#include "core/model/UVxMruList.h"

#include "QStringPrinter.h"
#include "platform/UFileIO.h"
#include "platform/USettingsStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

const QString ListKey = QStringLiteral("Software\\Brenvoll\\Tolvane2\\SessionList");

class VxMruListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TSettingsStore::SetDefault(
            std::make_unique<TSettingsStore>(FDir.filePath(QStringLiteral("registry.ini"))));
    }
    // Runs before FDir is destroyed, so the store is gone before the folder its file lies in.
    void TearDown() override { TSettingsStore::SetDefault(nullptr); }

    // The entries as another list on the same key reads them.
    static QStringList Entries()
    {
        TVxMruList list;
        QStringList entries;
        list.OnEnumText = [&](TVxMruList &, const QString &value, int index) {
            // Positions count up from 0 without gaps, the newest entry first.
            EXPECT_EQ(index, entries.size());
            entries.append(value);
        };
        list.SetSubKey(ListKey);
        list.EnumItems();
        return entries;
    }

    QTemporaryDir FDir;
};

} // namespace

TEST_F(VxMruListTest, MostRecentFirstWithoutDuplicatesAndAtMostTen)
{
    TVxMruList list;
    list.SetSubKey(ListKey);
    ASSERT_TRUE(list.Active());
    // Twelve texts go into ten places, so the two oldest, 1 and 2, drop out.
    for (int i = 1; i <= 12; ++i)
        EXPECT_TRUE(list.AddString(QStringLiteral("/s/%1.xif").arg(i)));
    EXPECT_EQ(Entries(), QStringList({"/s/12.xif", "/s/11.xif", "/s/10.xif", "/s/9.xif",
                                      "/s/8.xif", "/s/7.xif", "/s/6.xif", "/s/5.xif", "/s/4.xif",
                                      "/s/3.xif"}));

    // Adding an entry again moves it to the top; names that differ in case are different files.
    list.AddString(QStringLiteral("/s/5.xif"));
    list.AddString(QStringLiteral("/s/3.XIF"));
    // Moving 5 up leaves ten entries with 3.xif at the end. 3.XIF is then an eleventh and pushes
    // that last one out; it does not replace it for being the same name.
    EXPECT_EQ(Entries(), QStringList({"/s/3.XIF", "/s/5.xif", "/s/12.xif", "/s/11.xif",
                                      "/s/10.xif", "/s/9.xif", "/s/8.xif", "/s/7.xif",
                                      "/s/6.xif", "/s/4.xif"}));
}

TEST_F(VxMruListTest, ListsOnOtherKeysAreSeparate)
{
    TVxMruList files, folders;
    files.SetSubKey(ListKey);
    folders.SetSubKey(QStringLiteral("Software\\Brenvoll\\Tolvane2\\NTo1SessionList"));
    files.AddString(QStringLiteral("/a.xif"));
    folders.AddString(QStringLiteral("/b.xin"));
    EXPECT_EQ(Entries(), QStringList({"/a.xif"}));
}

TEST_F(VxMruListTest, ClosedOrEmptyListsReadAndAddNothing)
{
    TVxMruList list;
    list.Open(); // no sub-key: stays closed, raises nothing
    EXPECT_FALSE(list.Active());
    EXPECT_FALSE(list.AddString(QStringLiteral("/a.xif")));
    EXPECT_FALSE(list.EnumItems());

    int events = 0;
    list.OnEnumText = [&](TVxMruList &, const QString &, int) { ++events; };
    list.SetSubKey(ListKey);
    // The list is open now but has no entries, and that too gives false and calls no handler.
    EXPECT_FALSE(list.EnumItems());
    EXPECT_EQ(events, 0);
    EXPECT_EQ(list.ItemIndex(), -1);

    list.AddString(QStringLiteral("/a.xif"));
    EXPECT_TRUE(list.GetItem(0));
    EXPECT_EQ(list.ItemText(), QStringLiteral("/a.xif"));
    EXPECT_FALSE(list.GetItem(1));
    EXPECT_EQ(list.ItemIndex(), 0); // a failed read keeps the last item
    list.SetSubKey(ListKey);        // the same key does not re-open the list
    EXPECT_EQ(list.ItemIndex(), 0);
    EXPECT_TRUE(list.EnumItems());
    // One call came from GetItem(0) and one from EnumItems; the failed GetItem(1) made none.
    EXPECT_EQ(events, 2);

    list.SetActive(false);
    // Closing forgets the current item but leaves the stored entries, as the last check shows.
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_FALSE(list.AddString(QStringLiteral("/b.xif")));
    EXPECT_EQ(Entries(), QStringList({"/a.xif"}));
}

TEST_F(VxMruListTest, LongerTextsAreKeptWhole)
{
    TVxMruList list;
    list.SetSubKey(ListKey);
    // Besides the length, the text holds characters that have a meaning in an INI file: the equals
    // sign, the semicolon and the brackets.
    const QString longName = QStringLiteral("/") + QString(300, u'n') + QStringLiteral(" = ; [x].xif");
    list.AddString(longName);
    EXPECT_EQ(Entries(), QStringList({longName}));
}

TEST_F(VxMruListTest, AStoreThatCannotBeWrittenRefusesToOpen)
{
    // A plain file stands where the store would need a folder, so registry.ini cannot be created
    // below it.
    WriteFileAtomic(FDir.filePath(QStringLiteral("blocker")), QByteArray());
    TSettingsStore::SetDefault(std::make_unique<TSettingsStore>(
        FDir.filePath(QStringLiteral("blocker/registry.ini"))));
    TVxMruList list;
    try {
        list.SetSubKey(ListKey);
        FAIL() << "no error";
    } catch (const EMruException &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Unable to create MRU"));
    }
    EXPECT_FALSE(list.Active());
}
