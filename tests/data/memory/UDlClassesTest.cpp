/*
 * Tests the lists of the data layer: string keys paired with integer or string values, and a list
 * that owns its objects. The key lists are checked for lookup, where sorting changes both what Add
 * accepts and what a failed Find reports. Ownership is checked with TTracked, whose instances
 * raise and lower a counter in the test that made them, so a leak or a double free shows up as a
 * wrong count. The last test runs the lists through one table of bad indexes and then confirms
 * that they still work.
 */
#include "data/memory/UDlClasses.h"
#include "platform/UException.h"

#include <gtest/gtest.h>
#include <functional>

using namespace tolvane;

TEST(TIntValueStringList, SortedListRejectsDuplicatesAndSearchesIgnoringCase)
{
    TIntValueStringList list;
    list.Add(QStringLiteral("abc"), 1);
    list.Add(QStringLiteral("abc"), 2); // unsorted: duplicates allowed
    list.Add(QStringLiteral("SELECT"), 3);
    EXPECT_EQ(list.Count(), 3);
    // Takes out the second "abc" before sorting, leaving "abc" with 1 and "SELECT" with 3.
    list.Delete(1);
    list.Sort();
    try {
        // Once sorted, the list compares keys without case, so "ABC" collides with "abc"; the
        // message quotes the key as it was passed.
        list.Add(QStringLiteral("ABC"), 4);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("String \"ABC\" is already in the list"));
    }
    qsizetype index = -2;
    ASSERT_TRUE(list.Find(QStringLiteral("Select"), index));
    EXPECT_EQ(list.GetValue(index), 3);
    // In a sorted list a failed search still sets the index: "b" belongs between "abc" and
    // "SELECT". The Add below puts it there, not at the end.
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
    // Without a sort order there is no place to suggest, so a failed search gives -1 here.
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
// The counter belongs to the test and must outlive the object. Copying would upset the count,
// since a copy is not counted when made but is when destroyed; the tests therefore pass instances
// by unique_ptr.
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
        // Extract hands ownership to the caller: the list shrinks to one item while two objects
        // stay alive. The inner scope then destroys both, one through this pointer and one through
        // the list.
        auto taken = list.Extract(0);
        EXPECT_EQ(alive, 2);
        EXPECT_EQ(list.Count(), 1);
    }
    EXPECT_EQ(alive, 0);
}

// Every indexed operation of the data layer's lists checks its index: a wrong one raises
// instead of reading or writing outside the list. Insertion also takes the index after the
// last item.
TEST(DataLayerLists, IndexesOutsideTheListRaise)
{
    int alive = 0;
    TDlObjectList<TTracked> objects;
    objects.Add(std::make_unique<TTracked>(&alive));
    TIntValueStringList ints;
    ints.Add(QStringLiteral("a"), 1);
    TStrValueStringList strs;
    strs.Add(QStringLiteral("a"), QStringLiteral("x"));

    // Each list holds one item, so 1 and -1 are the nearest wrong indexes; inserting accepts 1,
    // hence the 2 there. The lambdas capture the lists by reference, so the calls act on the same
    // lists that are checked after the loop.
    const struct { const char *name; qsizetype index; std::function<void(qsizetype)> call; } cases[] = {
        {"Items", 1, [&](qsizetype i) { objects.Items(i); }},
        {"operator[]", -1, [&](qsizetype i) { objects[i]; }},
        {"Insert", 2, [&](qsizetype i) { objects.Insert(i, std::make_unique<TTracked>(&alive)); }},
        {"Insert", -1, [&](qsizetype i) { objects.Insert(i, std::make_unique<TTracked>(&alive)); }},
        {"Delete", 1, [&](qsizetype i) { objects.Delete(i); }},
        {"Replace", 1, [&](qsizetype i) { objects.Replace(i, std::make_unique<TTracked>(&alive)); }},
        {"Extract", -1, [&](qsizetype i) { objects.Extract(i); }},
        {"TIntValueStringList::GetKey", 1, [&](qsizetype i) { ints.GetKey(i); }},
        {"TIntValueStringList::GetValue", -1, [&](qsizetype i) { ints.GetValue(i); }},
        {"TIntValueStringList::InsertItem", 2, [&](qsizetype i) { ints.InsertItem(i, QStringLiteral("b"), 2); }},
        {"TIntValueStringList::Delete", 1, [&](qsizetype i) { ints.Delete(i); }},
        {"TStrValueStringList::GetKey", -1, [&](qsizetype i) { strs.GetKey(i); }},
        {"TStrValueStringList::GetValue", 1, [&](qsizetype i) { strs.GetValue(i); }},
        {"TStrValueStringList::InsertItem", -1, [&](qsizetype i) { strs.InsertItem(i, QStringLiteral("b"), QStringLiteral("y")); }},
        {"TStrValueStringList::Delete", 1, [&](qsizetype i) { strs.Delete(i); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call(c.index);
            // Does not end the test, unlike FAIL, so the remaining cases still run.
            ADD_FAILURE() << "index " << c.index << " was accepted";
        } catch (const EListError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (%1)").arg(c.index));
        }
    }
    // Nothing changed, and nothing leaked or was freed twice.
    EXPECT_EQ(objects.Count(), 1);
    // The refused Insert and Replace calls had each created an object already; a count of 1 shows
    // that those were destroyed when the exception was raised.
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(ints.Count(), 1);
    EXPECT_EQ(strs.Count(), 1);

    // The index after the last item inserts at the end.
    objects.Insert(1, std::make_unique<TTracked>(&alive));
    ints.InsertItem(1, QStringLiteral("b"), 2);
    strs.InsertItem(1, QStringLiteral("b"), QStringLiteral("y"));
    EXPECT_EQ(objects.Count(), 2);
    EXPECT_EQ(ints.GetKey(1), QStringLiteral("b"));
    EXPECT_EQ(strs.GetValue(1), QStringLiteral("y"));
}
