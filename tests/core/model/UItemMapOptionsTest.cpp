/*
 * Tests how item maps drive a source set and a destination set through a run. For each item the
 * caller calls ConfigOne, which picks the source and prepares the destination, and in the N-to-N
 * case AfterConvertOne once the item is done. Fakes take the place of real sources, tables and map
 * sides and record names, indexes or references they receive, so the tests can compare the order
 * of calls. Other cases cover saving, comparing, and choosing all rows or a part.
 */
#include "core/model/UItemMapOptions.h"

#include "SourceTestFakes.h"
#include "QStringPrinter.h"
#include "core/base/ULog.h"
#include "core/model/UConvertRowsSelectOptions.h"
#include "core/model/UConvertTypeOptions.h"
#include "core/model/UDestOptions.h"
#include "core/model/UDestSetOptions.h"
#include "core/model/USourceSetOptions.h"
#include "platform/UIniFile.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// A source set of a number of items that records which it prepared.
class TCountedSourceSet : public TSourceSetOptions
{
public:
    TCountedSourceSet(ISessionModelFactory &factory, int count)
        : TSourceSetOptions(factory, QStringLiteral("Lines")), Count(count)
    {
    }
    void SaveToFile(TIniFile &, const QString &) override {}
    void LoadFromFile(const TMyIniFile &, const QString &) override {}
    bool SameAs(const TDataConvertModel &) const override { return true; }
    void ConfigOne(int index) override { Configured.append(index); }
    int GetItemCount() const override { return Count; }
    QString GetSourceName(int) const override { return QString(); }

    int Count;
    QList<int> Configured;
};

// Does no work itself; the tests read the flags that the maps set on it, such as FirstItem and
// ItemConfigured.
class TNoDestOptions : public TDestOptions
{
    friend class TDestOptions;

public:
    void SaveToFile(TIniFile &, const QString &) override {}
    void LoadFromFile(const TMyIniFile &, const QString &) override {}
    void CreateWriters() override {}
    void PrepareDataWriter() override {}
    QString GetDestDescription() const override { return QString(); }
    QString GetDestName() const override { return QString(); }
    void InitDefaultItems() override {}
};

// Adds a destination to the shared test factory but no N-to-N sides, which the test of the refused
// map depends on.
class TFactory : public test::TSourceFactory
{
public:
    std::unique_ptr<TDestOptions> NewDestOptions(const QString &) override
    {
        return TDestOptions::Create<TNoDestOptions>();
    }
};

// One side of an N-to-N map: a stored key, the destinations it can list, and what it was told.
class TRecordingColumnOptions : public TItemMapColumnOptions
{
public:
    explicit TRecordingColumnOptions(QString key) : Key(std::move(key)) {}
    void SaveToFile(TIniFile &ini, const QString &section) override
    {
        ini.WriteString(section, Key, Value);
    }
    void LoadFromFile(const TMyIniFile &ini, const QString &section) override
    {
        Value = ini.ReadString(section, Key);
    }
    bool SameAs(const TDataConvertModel &other) const override
    {
        // Compares the value and not the key; the unchecked cast needs the other side to be of
        // this type too.
        return Value == static_cast<const TRecordingColumnOptions &>(other).Value;
    }
    void GetDestItemRefs(const QString &destName, TDestItemRefs &refs) override
    {
        // Plays a table that cannot be listed; it throws before refs is touched, so the references
        // stay empty.
        if (destName == QStringLiteral("Missing"))
            throw Exception(QStringLiteral("Table Missing not found"));
        refs.Items = {destName + QStringLiteral(".ID")};
    }
    // Names and after marks go into one list, so it also shows how the two calls alternate.
    void SetSourceName(const QString &name) override { Told.append(name); }
    void AfterConvertOne() override { Told.append(QStringLiteral("after")); }

    QString Key, Value;
    QStringList Told;
};

// Records the item references it receives.
class TRecordingDestSet : public T1ItemDestSetOptions
{
public:
    using T1ItemDestSetOptions::T1ItemDestSetOptions;
    void SetItemRefs(const TDestItemRefs &refs) override
    {
        // Does not call the base method, so the references stop here. Orders with the item
        // Orders.ID is recorded as Orders=Orders.ID, and a name without items ends in =.
        Received.append(refs.DestName + u'=' + refs.Items.join(u','));
    }
    QStringList Received;
};

class TNToNFactory : public TFactory
{
public:
    std::unique_ptr<TItemMapColumnOptions> NewItemMapSourceColumnOptions(const QString &) override
    {
        // The two sides use different keys because they are saved to the same section and would
        // otherwise overwrite each other.
        return std::make_unique<TRecordingColumnOptions>(QStringLiteral("SourceSide"));
    }
    std::unique_ptr<TItemMapColumnOptions> NewItemMapDestColumnOptions(const QString &) override
    {
        return std::make_unique<TRecordingColumnOptions>(QStringLiteral("DestSide"));
    }
};

class NToNMapTest : public testing::Test
{
protected:
    NToNMapTest() : FTypes(TConvertTypeOptions::CreateFromType(QStringLiteral("XmlSetToTableSet")))
    {
    }
    std::unique_ptr<TNToNItemMapOptions> NewMap()
    {
        return std::make_unique<TNToNItemMapOptions>(FFactory, *FTypes);
    }
    static void AddItem(TNToNItemMapOptions &map, bool selected, const char *source,
                        const char *dest)
    {
        map.MapItems().push_back(std::make_unique<TItemMapItem>(
            TItemMapItem{selected, QString::fromUtf8(source), QString::fromUtf8(dest)}));
    }
    static TRecordingColumnOptions &Side(TItemMapColumnOptions &options)
    {
        return dynamic_cast<TRecordingColumnOptions &>(options);
    }
    QString IniPath() const { return FDir.filePath(QStringLiteral("session.xnn")); }

    // The factory and the types are members, so they outlive the maps built on them in a test.
    TNToNFactory FFactory;
    std::unique_ptr<TConvertTypeOptions> FTypes;
    QTemporaryDir FDir;
};

} // namespace

// Only the selected items run; a destination "To Be Created" takes the source's base name, and
// a destination the destination side cannot list still gets its references.
TEST_F(NToNMapTest, SelectedItemsRunWithTheirDestinations)
{
    const QString in = FDir.filePath(QStringLiteral("in"));
    for (const char *name : {"a.xml", "b.xml", "c.xml"})
        test::WriteTestFile(in, QString::fromUtf8(name), "ID\n1\n");
    WriteFileAtomic(IniPath(), "[Load]\nDataFolder=" + in.toUtf8() + "\nFilter=*.xml\n");
    TNItemSourceSetOptions sources(FFactory, QStringLiteral("Xml"), QLatin1String(SetTypeNToN));
    sources.LoadFromFile(TMyIniFile(IniPath()), QStringLiteral("Load"));
    TRecordingDestSet dests(FFactory, QStringLiteral("Table"));

    auto map = NewMap();
    // The order differs from that of the file names, which shows that the run follows the map.
    // Leaving out the second item, runs 0, 1 and 2 are map items 0, 2 and 3.
    AddItem(*map, true, "c.xml", "Orders");
    AddItem(*map, false, "b.xml", "Skipped");
    AddItem(*map, true, "a.xml", "to be CREATED");
    AddItem(*map, true, "b.xml", "Missing");
    map->SetSourceSetOptions(&sources);
    map->SetDestSetOptions(&dests);
    ASSERT_EQ(map->GetItemCount(), 3);

    TMemoryLogAppender errors;
    errors.SetErrorLevel();
    // The logger is shared by the whole program and gets the address of a local object, so the
    // appender has to be removed before the test ends.
    TLog::GetGlobalLogger().AddAppender(&errors);
    QStringList files;
    for (int i = 0; i < map->GetItemCount(); ++i) {
        // Cleared in each round, otherwise the value from the round before would satisfy the check
        // below.
        dests.DestOptions().ItemConfigured = false;
        map->ConfigOne(i);
        EXPECT_TRUE(dests.DestOptions().ItemConfigured);
        files.append(QFileInfo(dynamic_cast<test::TLinesSourceOptions &>(sources.SourceOptions())
                                   .GetSourceFile())
                         .fileName());
        map->AfterConvertOne();
    }
    TLog::GetGlobalLogger().RemoveAppender(&errors);

    EXPECT_EQ(files, (QStringList{"c.xml", "a.xml", "b.xml"}));
    // a.xml gives the name a. Missing has no items since its side threw, but the error is logged
    // and the run goes on instead of stopping.
    EXPECT_EQ(dests.Received, (QStringList{"Orders=Orders.ID", "a=a.ID", "Missing="}));
    // The new name is written back to the map item, whose index here counts unselected items too.
    EXPECT_EQ(map->MapItems()[2]->DestName, QStringLiteral("a"));
    EXPECT_EQ(Side(map->DestColumnOptions()).Told,
              (QStringList{"c.xml", "after", "a.xml", "after", "b.xml", "after"}));
    EXPECT_TRUE(errors.GetText().contains(QStringLiteral("Table Missing not found")));
}

TEST_F(NToNMapTest, OriginIndexCountsSelectedItemsOnly)
{
    auto map = NewMap();
    AddItem(*map, false, "a.xml", "A");
    AddItem(*map, true, "b.xml", "B");
    AddItem(*map, true, "c.xml", "C");
    // The first item is not selected, so run index 0 is map item 1 and index 1 is map item 2. Two
    // selected items make 0 and 1 the valid range; 2 and -1 fall just outside.
    EXPECT_EQ(map->GetOriginIndex(0), 1);
    EXPECT_EQ(map->GetOriginIndex(1), 2);
    for (int index : {2, -1}) {
        try {
            map->GetOriginIndex(index);
            ADD_FAILURE() << index;
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(),
                      QStringLiteral("TNToNItemMapOptions.GetOriginIndex(%1)").arg(index));
        }
    }
}

// The sides store their own keys; the map compares its items and its destination side.
TEST_F(NToNMapTest, SidesRoundTripAndItemsDecideSameness)
{
    auto map = NewMap();
    AddItem(*map, true, "a.xml", "A");
    Side(map->SourceColumnOptions()).Value = QStringLiteral("src");
    Side(map->DestColumnOptions()).Value = QStringLiteral("dst");
    {
        TIniFile ini(IniPath());
        map->SaveToFile(ini, QStringLiteral("Load"));
    }
    auto loaded = NewMap();
    AddItem(*loaded, true, "a.xml", "A");
    loaded->LoadFromFile(TMyIniFile(IniPath()), QStringLiteral("Load"));
    EXPECT_EQ(Side(loaded->SourceColumnOptions()).Value, QStringLiteral("src"));
    EXPECT_TRUE(loaded->SameAs(*map));

    // Each change alone must make the maps differ. Names are compared with letter case, so A.xml
    // is not a.xml. There is no row for the source side.
    const struct { const char *what; std::function<void(TNToNItemMapOptions &)> change; } cases[] = {
        {"selection", [](auto &m) { m.MapItems()[0]->Selected = false; }},
        {"source case", [](auto &m) { m.MapItems()[0]->SourceName = QStringLiteral("A.xml"); }},
        {"destination", [](auto &m) { m.SetItemDestName(0, QStringLiteral("B")); }},
        {"item count", [](auto &m) { AddItem(m, true, "b.xml", "B"); }},
        {"destination side", [](auto &m) { Side(m.DestColumnOptions()).Value.clear(); }}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto changed = NewMap();
        AddItem(*changed, true, "a.xml", "A");
        changed->LoadFromFile(TMyIniFile(IniPath()), QStringLiteral("Load"));
        c.change(*changed);
        EXPECT_FALSE(changed->SameAs(*map));
    }
}

TEST(TNToNItemMapOptions, FactoryWithoutSidesRefusesTheMap)
{
    TFactory factory;
    auto types = TConvertTypeOptions::CreateFromType(QStringLiteral("XmlSetToTableSet"));
    // The refusal comes from the constructor, so no map without its sides can exist.
    EXPECT_THROW(TNToNItemMapOptions(factory, *types), Exception);
}

// The destination is prepared before the first file of a folder and finished after the last.
TEST(TNTo1ItemMapOptions, EachItemTellsTheDestinationWhetherItIsFirstOrLast)
{
    // Index 0 is first and index count - 1 is last. With three items the middle one has neither
    // flag, and a single item has both, so it is prepared and finished in the same pass.
    const struct { int count; const char *expected; } cases[] = {
        {3, "0:first 1: 2:last"}, {1, "0:first,last"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        TFactory factory;
        TCountedSourceSet sources(factory, c.count);
        T1ItemDestSetOptions dests(factory, QStringLiteral("Table"));
        TNTo1ItemMapOptions map;
        map.SetSourceSetOptions(&sources);
        map.SetDestSetOptions(&dests);
        QStringList seen;
        for (int i = 0; i < map.GetItemCount(); ++i) {
            map.ConfigOne(i);
            const TDestOptions &dest = dests.DestOptions();
            EXPECT_TRUE(dest.MultiItem);
            QStringList flags;
            if (dest.FirstItem)
                flags.append(QStringLiteral("first"));
            if (dest.LastItem)
                flags.append(QStringLiteral("last"));
            seen.append(QString::number(i) + u':' + flags.join(u','));
        }
        EXPECT_EQ(seen.join(u' '), QString::fromUtf8(c.expected));
        // ConfigOne must also reach the source set, once for each item.
        EXPECT_EQ(sources.Configured.size(), c.count);
    }
}

TEST(TConvertRowsSelectOptions, PartInAnyCaseSelectsTheRowWindow)
{
    const struct { const char *type; bool part; } cases[] = {
        {"Part", true}, {"PART", true}, {"part", true}, {"All", false}, {"", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        TConvertRowsSelectOptions options;
        options.LoadRowsType = QString::fromUtf8(c.type);
        // The comparison ignores letter case, while All and an empty text do not ask for a part.
        EXPECT_EQ(options.TakesPart(), c.part);
    }
}
