#include "data/memory/UDlClasses.h"
#include "platform/UException.h"

#include <gtest/gtest.h>

using namespace tolvane;

TEST(TIntValueStringList, SortedListRejectsDuplicatesAndSearchesIgnoringCase)
{
    TIntValueStringList list;
    list.Add(QStringLiteral("abc"), 1);
    list.Add(QStringLiteral("abc"), 2); // unsorted: duplicates allowed
    list.Add(QStringLiteral("SELECT"), 3);
    EXPECT_EQ(list.Count(), 3);
    list.Delete(1);
    list.Sort();
    try {
        list.Add(QStringLiteral("ABC"), 4);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("String \"ABC\" is already in the list"));
    }
    qsizetype index = -2;
    ASSERT_TRUE(list.Find(QStringLiteral("Select"), index));
    EXPECT_EQ(list.GetValue(index), 3);
    EXPECT_FALSE(list.Find(QStringLiteral("b"), index));
    EXPECT_EQ(index, 1); // where it would go
    list.Add(QStringLiteral("b"), 5);
    EXPECT_EQ(list.GetKey(1), QStringLiteral("b"));
}

TEST(TIntValueStringList, UnsortedFindIsLinear)
{
    TIntValueStringList list;
    list.Add(QStringLiteral("z"), 1);
    list.Add(QStringLiteral("a"), 2);
    qsizetype index = 0;
    EXPECT_TRUE(list.Find(QStringLiteral("A"), index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(list.Find(QStringLiteral("q"), index));
    EXPECT_EQ(index, -1);
}

TEST(TStrValueStringList, IndexOfIgnoresCase)
{
    TStrValueStringList list;
    list.Add(QStringLiteral("user id"), QStringLiteral("db2admin"));
    list.Add(QStringLiteral("Password"), QStringLiteral("x"));
    EXPECT_EQ(list.IndexOf(QStringLiteral("User ID")), 0);
    EXPECT_EQ(list.IndexOf(QStringLiteral("Server")), -1);
    EXPECT_EQ(list.GetValue(1), QStringLiteral("x"));
}

namespace {
struct TTracked
{
    explicit TTracked(int *alive) : Alive(alive) { ++*Alive; }
    ~TTracked() { --*Alive; }
    int *Alive;
};
} // namespace

TEST(TDlObjectList, DeleteFreesAndExtractDoesNot)
{
    int alive = 0;
    {
        TDlObjectList<TTracked> list;
        list.Add(std::make_unique<TTracked>(&alive));
        list.Add(std::make_unique<TTracked>(&alive));
        list.Add(std::make_unique<TTracked>(&alive));
        list.Delete(0);
        EXPECT_EQ(alive, 2);
        auto taken = list.Extract(0);
        EXPECT_EQ(alive, 2);
        EXPECT_EQ(list.Count(), 1);
    }
    EXPECT_EQ(alive, 0);
}
