#include "core/model/UItemMapOptions.h"

#include "SourceTestFakes.h"
#include "core/model/UConvertRowsSelectOptions.h"
#include "core/model/UDestOptions.h"
#include "core/model/UDestSetOptions.h"
#include "core/model/USourceSetOptions.h"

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

class TFactory : public test::TSourceFactory
{
public:
    std::unique_ptr<TDestOptions> NewDestOptions(const QString &) override
    {
        return TDestOptions::Create<TNoDestOptions>();
    }
};

} // namespace

// The destination is prepared before the first file of a folder and finished after the last.
TEST(TNTo1ItemMapOptions, EachItemTellsTheDestinationWhetherItIsFirstOrLast)
{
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
        EXPECT_EQ(options.TakesPart(), c.part);
    }
}
