/*
 * Exercises the most-recently-used lists against a settings store kept in a temporary directory.
 * The fixture installs that store as the process default before a test and drops it afterwards, so
 * lists and direct store calls work on the same throwaway file. A test usually changes a list
 * through one handle and reads the result through a second handle on the same key, which shows
 * what was stored rather than what the first handle remembers. Comparisons of the file's raw bytes
 * pin down when a list is written and in what form.
 */
#include "platform/UMruLists.h"

#include "QStringPrinter.h"
#include "platform/UFileIO.h"
#include "platform/USettingsStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tolvane;

namespace {

const QString ListKey = QStringLiteral("Software\\Brenvoll\\Tolvane2\\SessionList");

class MruListsTest : public testing::Test
{
protected:
    void SetUp() override { UseStore(StorePath()); }
    // Runs before FDir is destroyed, so the default store is gone by the time its directory is
    // removed.
    void TearDown() override { TSettingsStore::SetDefault(nullptr); }

    QString StorePath() const { return FDir.filePath(QStringLiteral("registry.ini")); }
    static void UseStore(const QString &fileName)
    {
        TSettingsStore::SetDefault(std::make_unique<TSettingsStore>(fileName));
    }
    static TMruListPtr Open(uint32_t flags = 0, int maxItems = 10, const QString &key = ListKey,
                            uint32_t root = HKeyCurrentUser)
    {
        // A failed creation is recorded but does not stop the test: the caller then gets an empty
        // pointer.
        TMruListPtr list(CreateMruList({maxItems, flags, root, key}));
        EXPECT_TRUE(list);
        return list;
    }
    // The texts as another list on the same key reads them.
    static QStringList Entries(const QString &key = ListKey, uint32_t root = HKeyCurrentUser)
    {
        TMruListPtr list = Open(0, 10, key, root);
        QStringList entries;
        char16_t buffer[512];
        // The number of entries collected so far is the next position to ask for, and the first
        // negative answer ends the loop. The answer is the item's whole length, which can exceed
        // the buffer, so it is capped at 512 before the copy is made.
        for (int length; (length = EnumMruString(list.get(), static_cast<int>(entries.size()),
                                                 buffer, 512)) >= 0;)
            entries.append(QString::fromUtf16(buffer, std::min(length, 512)));
        return entries;
    }
    static QList<QByteArray> DataEntries()
    {
        TMruListPtr list = Open(MruBinary);
        QList<QByteArray> entries;
        char buffer[64];
        // Same walk as in Entries, but an item longer than 64 bytes comes back as its first 64
        // bytes only.
        for (int length; (length = EnumMruData(list.get(), static_cast<int>(entries.size()),
                                               buffer, 64)) >= 0;)
            entries.append(QByteArray(buffer, std::min(length, 64)));
        return entries;
    }

    QTemporaryDir FDir;
};

QStringList Names(int from, int to) // "/s/<from>.xif" down to "/s/<to>.xif"
{
    QStringList names;
    // Both ends are included: Names(40, 38) gives 40, 39 and 38.
    for (int i = from; i >= to; --i)
        names.append(QStringLiteral("/s/%1.xif").arg(i));
    return names;
}

} // namespace

TEST_F(MruListsTest, MostRecentFirstWithoutDuplicatesAndAtMostMaxItems)
{
    // With room for 40 the list still keeps only 40 - 12 + 1 = 29 names. With room for 0 adding
    // still answers 0, but nothing is kept.
    const struct { int maxItems; QStringList expected; } cases[] = {
        {10, Names(40, 31)}, {3, Names(40, 38)}, {1, Names(40, 40)}, {0, {}},
        {40, Names(40, 12)}}; // 29 at most
    for (const auto &c : cases) {
        SCOPED_TRACE(c.maxItems);
        // The cases share one key, so what the previous case stored has to go first.
        TSettingsStore::Default().DeleteKey(ListKey);
        TMruListPtr list = Open(0, c.maxItems);
        for (int i = 1; i <= 40; ++i)
            EXPECT_EQ(AddMruString(list.get(), QStringLiteral("/s/%1.xif").arg(i)), 0);
        // Entries opens its list with a maximum of 10 and is still expected to see 29 items in the
        // last case: the maximum limits adding, not reading.
        EXPECT_EQ(Entries(), c.expected);
    }

    // Adding an entry again moves it to the top; names that differ in case are different files.
    TSettingsStore::Default().DeleteKey(ListKey);
    // After the first three names the list is 3, 2, 1. Adding 2 again gives 2, 3, 1, and 1.XIF
    // goes on top as a fourth item, which just fits.
    TMruListPtr list = Open(0, 4);
    for (const char *name : {"/s/1.xif", "/s/2.xif", "/s/3.xif", "/s/2.xif", "/s/1.XIF"})
        AddMruString(list.get(), QString::fromUtf8(name));
    EXPECT_EQ(Entries(), QStringList({"/s/1.XIF", "/s/2.xif", "/s/3.xif", "/s/1.xif"}));
}

TEST_F(MruListsTest, ListsOnOtherKeysOrRootsAreSeparate)
{
    const QString folders = QStringLiteral("Software\\Brenvoll\\Tolvane2\\NTo1SessionList");
    // The temporary list lives until the end of the statement, so it is freed before the next one
    // is opened.
    AddMruString(Open().get(), QStringLiteral("/a.xif"));
    AddMruString(Open(0, 10, folders).get(), QStringLiteral("/b.xin"));
    AddMruString(Open(0, 10, ListKey, HKeyLocalMachine).get(), QStringLiteral("/c.xif"));
    EXPECT_EQ(Entries(), QStringList({"/a.xif"}));
    EXPECT_EQ(Entries(folders), QStringList({"/b.xin"}));
    // The key text is the same as in the first list; only the root tells the two apart.
    EXPECT_EQ(Entries(ListKey, HKeyLocalMachine), QStringList({"/c.xif"}));
}

TEST_F(MruListsTest, ListsWithoutKeyOrRootAreNotCreated)
{
    // A key of nothing but separators counts as no key. The last two cases have a usable key and
    // fail on the root alone.
    const struct { const char *subKey; uint32_t root; } cases[] = {
        {"", HKeyCurrentUser}, {"\\\\", HKeyCurrentUser}, {"Software\\List", 0x80000004},
        {"Software\\List", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.subKey);
        EXPECT_EQ(CreateMruList({10, 0, c.root, QString::fromUtf8(c.subKey)}), nullptr);
    }
    // No list: every function answers its failure.
    char16_t buffer[4];
    EXPECT_EQ(AddMruString(nullptr, QStringLiteral("/a.xif")), -1);
    EXPECT_EQ(EnumMruString(nullptr, 0, buffer, 4), -1);
    EXPECT_EQ(FindMruString(nullptr, QStringLiteral("/a.xif")), -1);
    EXPECT_FALSE(DelMruItem(nullptr, 0));
    // There is no result to compare; the call only has to return.
    FreeMruList(nullptr);
}

TEST_F(MruListsTest, EnumerationCopiesWhatFitsAndAnswersTheWholeLength)
{
    // 313 characters: far more than the 8 of the small buffer below, but within the 512 of
    // Entries. The equals sign, semicolon and brackets must survive a file that uses such
    // characters for its own structure.
    const QString longName =
        QStringLiteral("/") + QString(300, u'n') + QStringLiteral(" = ; [x].xif");
    const QString accented = QStringLiteral("/s/\u00e9t\u00e9.xif"); // 10 characters, 12 bytes
    TMruListPtr list = Open();
    AddMruString(list.get(), longName);
    AddMruString(list.get(), accented);
    EXPECT_EQ(Entries(), QStringList({accented, longName}));

    char16_t wide[8];
    // The long name was added first, so it is at position 1. All 8 places receive text and none is
    // left for a terminator, so a caller has to go by the length when an item does not fit.
    EXPECT_EQ(EnumMruString(list.get(), 1, wide, 8), longName.size());
    EXPECT_EQ(QString::fromUtf16(wide, 8), longName.left(8));
    char narrow[16];
    // Filled beforehand so that a missing terminator shows up as trailing x characters in the
    // comparison.
    std::fill(std::begin(narrow), std::end(narrow), 'x');
    // The length counts bytes here, not characters. The expected 12 holds where the local encoding
    // is UTF-8.
    EXPECT_EQ(EnumMruStringLocal8Bit(list.get(), 0, narrow, 16), 12);
    EXPECT_STREQ(narrow, accented.toUtf8().constData()); // terminated: it fits
    // Position 2 is one past the last item.
    EXPECT_EQ(EnumMruString(list.get(), 2, wide, 8), -1);
    EXPECT_EQ(EnumMruString(list.get(), -1, wide, 8), -1);
}

TEST_F(MruListsTest, DeleteMovesTheLaterItemsUp)
{
    const struct { int position; bool deleted; QStringList expected; } cases[] = {
        {0, true, {"/2", "/3"}}, {1, true, {"/1", "/3"}}, {2, true, {"/1", "/2"}},
        {3, false, {"/1", "/2", "/3"}}, {-1, false, {"/1", "/2", "/3"}}};
    for (const uint32_t flags : {0u, MruDelayedWrite}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << "flags " << flags << " position " << c.position);
            TSettingsStore::Default().DeleteKey(ListKey);
            {
                // The list must be freed before the checks below, because with MruDelayedWrite the
                // changes reach the store only then.
                TMruListPtr list = Open(flags);
                // Added in reverse, so that /1, /2 and /3 end up at positions 0, 1 and 2.
                for (const char *name : {"/3", "/2", "/1"})
                    AddMruString(list.get(), QString::fromUtf8(name));
                EXPECT_EQ(DelMruItem(list.get(), c.position), c.deleted);
            }
            EXPECT_EQ(Entries(), c.expected);
            // The stale last value is gone, not left behind the list's end.
            EXPECT_EQ(TSettingsStore::Default().GetValueNames(ListKey).size(), c.expected.size());
        }
    }
}

TEST_F(MruListsTest, FindAnswersThePositionOfAnEqualItem)
{
    TMruListPtr list = Open();
    for (const char *name : {"/c", "/b", "/a"})
        AddMruString(list.get(), QString::fromUtf8(name));
    // The search is for the whole text with its case; an empty text matches nothing.
    const struct { const char *value; int position; } cases[] = {
        {"/a", 0}, {"/b", 1}, {"/c", 2}, {"/A", -1}, {"", -1}, {"/d", -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FindMruString(list.get(), QString::fromUtf8(c.value)), c.position);
    }
}

TEST_F(MruListsTest, DataItemsRoundTripAndStayApartFromTexts)
{
    // The explicit length keeps the zero bytes, at which a plain C string would end. The 100 bytes
    // of big overrun the 64-byte buffers on purpose.
    const QByteArray zeros("\0\0\x01", 3), text("abc"), big(100, '\xff');
    TMruListPtr list = Open(MruBinary);
    // Adding text a second time moves it up, which leaves text, zeros, big at positions 0, 1 and
    // 2.
    for (const QByteArray &data : {big, text, zeros, text})
        EXPECT_EQ(AddMruData(list.get(), data), 0);
    EXPECT_EQ(FindMruData(list.get(), zeros), 1);
    // A mere beginning of a stored item is no match.
    EXPECT_EQ(FindMruData(list.get(), QByteArray("ab")), -1);

    char buffer[64];
    EXPECT_EQ(EnumMruData(list.get(), 2, buffer, 64), 100); // the whole length, 64 copied
    EXPECT_EQ(QByteArray(buffer, 64), big.left(64));
    // The third item is left out because DataEntries would return it cut to 64 bytes.
    EXPECT_EQ(DataEntries().mid(0, 2), QList<QByteArray>({text, zeros}));

    // A list holds one kind of item: the other kind's functions refuse it.
    char16_t wide[8];
    EXPECT_EQ(AddMruString(list.get(), QStringLiteral("abc")), -1);
    EXPECT_EQ(EnumMruString(list.get(), 0, wide, 8), -1);
    // These digits are the bytes of abc in hexadecimal; the stored form must not be found as a
    // text.
    EXPECT_EQ(FindMruString(list.get(), QStringLiteral("616263")), -1);
    TMruListPtr texts = Open();
    EXPECT_EQ(AddMruData(texts.get(), text), -1);
    EXPECT_EQ(EnumMruData(texts.get(), 0, buffer, 64), -1);

    // A value that is no hexadecimal data ends the list there.
    TSettingsStore::Default().WriteString(ListKey, QStringLiteral("Item2"), QStringLiteral("0g"));
    // Item2 held zeros. The intact item after it is not reached either, so only the first remains.
    EXPECT_EQ(DataEntries(), QList<QByteArray>({text}));
}

TEST_F(MruListsTest, ADelayedListWritesNothingUntilFreed)
{
    AddMruString(Open().get(), QStringLiteral("/old"));
    // Held as a plain pointer because the test itself decides when the list is freed.
    TMruList *list = CreateMruList({10, MruDelayedWrite, HKeyCurrentUser, ListKey});
    ASSERT_NE(list, nullptr);
    const QByteArray before = ReadFileBytes(StorePath());
    AddMruString(list, QStringLiteral("/new"));
    AddMruString(list, QStringLiteral("/newer"));
    char16_t buffer[16];
    // Position 2 is /old, 4 characters long: the list took over the stored item when it was
    // created.
    EXPECT_EQ(EnumMruString(list, 2, buffer, 16), 4); // the list itself sees its items
    EXPECT_EQ(ReadFileBytes(StorePath()), before);

    FreeMruList(list);
    EXPECT_EQ(Entries(), QStringList({"/newer", "/new", "/old"}));
}

TEST_F(MruListsTest, AStoreThatCannotBeWrittenRefusesTheList)
{
    // Opened while the store still works, so that a failing addition can be tested apart from a
    // failing creation.
    TMruListPtr list = Open();
    WriteFileAtomic(FDir.filePath(QStringLiteral("blocker")), QByteArray());
    // A file where the store's folder should be.
    UseStore(FDir.filePath(QStringLiteral("blocker/registry.ini")));
    EXPECT_EQ(CreateMruList({10, 0, HKeyCurrentUser, ListKey}), nullptr);
    EXPECT_EQ(AddMruString(list.get(), QStringLiteral("/a.xif")), -1);
}

// The store file as earlier versions wrote it: the lists must read on, and be written alike.
TEST_F(MruListsTest, ListsOfEarlierVersionsReadAndAreWrittenInTheSameForm)
{
    WriteFileAtomic(StorePath(), "[Software\\Brenvoll\\Tolvane2\\SessionList]\n"
                                 "Item1=S:/s/b.xif\n"
                                 "item2=S:/s/a = 1;[x].xif\n"
                                 "Item3=S:/s/%25c.xif\n"
                                 "Item5=S:/s/lost.xif\n"
                                 "[Software\\Brenvoll\\Tolvane2\\NTo1SessionList]\n"
                                 "Item1=S:/s/set.xin\n");
    // Value names are matched without regard to case, so item2 counts, and %25 is read as a
    // percent sign. Item4 is missing, which ends the list before Item5.
    EXPECT_EQ(Entries(), QStringList({"/s/b.xif", "/s/a = 1;[x].xif", "/s/%c.xif"}));

    AddMruString(Open().get(), QStringLiteral("/s/a = 1;[x].xif"));
    // The second item moves to the top, so the first two values trade their texts. The spelling
    // item2, the escaped percent sign, the value behind the gap and the other section stay as they
    // were.
    EXPECT_EQ(ReadFileBytes(StorePath()),
              QByteArray("[Software\\Brenvoll\\Tolvane2\\SessionList]\n"
                         "Item1=S:/s/a = 1;[x].xif\n"
                         "item2=S:/s/b.xif\n"
                         "Item3=S:/s/%25c.xif\n"
                         "Item5=S:/s/lost.xif\n"
                         "[Software\\Brenvoll\\Tolvane2\\NTo1SessionList]\n"
                         "Item1=S:/s/set.xin\n"));
}
