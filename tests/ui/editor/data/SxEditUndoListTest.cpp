/*
 * Exercises the undo list of the editor through its public calls: how changes get their numbers,
 * how blocks, locks and the size limit affect recording, and when the list counts as unmodified.
 * The fixture builds a fresh list per test and counts its notifications in Added, so a test can
 * tell a recorded change from a silent one. Expected numbers depend on the exact order of the
 * calls before them, because a number once taken by a change or a block is not handed out again.
 */
#include "ui/editor/data/SxEditUndoList.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tolvane;

namespace {

// The ordinals are what the replay and any stored item compare.
static_assert(urInsert == 0 && urSilentDeleteAfterCaret == 9 && urPasteBegin == 12);
static_assert(urCaret == 18 && urNothing == 20 && urGroupBreak == 21 && urWhiteSpaceAdd == 23);
// The enum has to keep a one-byte underlying type; adding a wider one stops the build here.
static_assert(sizeof(TSxUndoReason) == 1);

class TSxEditUndoListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        List.OnAddedUndo = [this](TSxEditUndoList &) { ++Added; };
    }
    void Change(TSxUndoReason reason = urInsert, const QString &text = QStringLiteral("x"))
    {
        List.AddChange(reason, BufferCoord(1, 1), BufferCoord(2, 1), text, smNormal);
    }
    // The change numbers of the items, oldest first; emptying a copy leaves the list as it is.
    std::vector<int> ChangeNumbers()
    {
        // PopItem takes items off the list, so the walk runs on a copy. It yields the newest first
        // and null once empty, which is why numbers go in at the front: items 1, 2, 3 pop as 3, 2,
        // 1 and end up as 1, 2, 3.
        TSxEditUndoList copy;
        copy.Assign(List);
        std::vector<int> numbers;
        while (auto item = copy.PopItem())
            numbers.insert(numbers.begin(), item->ChangeNumber);
        return numbers;
    }

    TSxEditUndoList List;
    int Added = 0;
};

} // namespace

TEST_F(TSxEditUndoListTest, ChangesOutsideBlocksCountUpAndABlockSharesOneNumber)
{
    Change();
    Change();
    Change();
    List.BeginBlock();
    Change();
    Change();
    List.EndBlock();
    Change();
    // Three single changes take 1 to 3, the block takes 4 for both of its changes, and the last
    // change takes 5. Outside a block the block number reads 0.
    EXPECT_EQ(ChangeNumbers(), std::vector<int>({1, 2, 3, 4, 4, 5}));
    EXPECT_EQ(List.BlockChangeNumber(), 0);
}

TEST_F(TSxEditUndoListTest, NestedBlocksShareOneNumberAndNotifyOnceMoreAtTheOuterEnd)
{
    List.BeginBlock();
    List.BeginBlock();
    Change();
    List.EndBlock();
    // The inner end is silent: the count of 1 comes from the change alone. The second change makes
    // it 2 and the outer end 3.
    EXPECT_EQ(Added, 1);
    Change();
    List.EndBlock();
    EXPECT_EQ(Added, 3);
    EXPECT_EQ(ChangeNumbers(), std::vector<int>({1, 1}));

    // A block that recorded nothing notifies nobody, yet uses up its number.
    List.BeginBlock();
    List.EndBlock();
    // One EndBlock more than was begun; it must neither notify nor disturb the numbering. The
    // empty block took 2, so the next change gets 3.
    List.EndBlock();
    EXPECT_EQ(Added, 3);
    Change();
    EXPECT_EQ(ChangeNumbers(), std::vector<int>({1, 1, 3}));
}

TEST_F(TSxEditUndoListTest, TheLimitDropsTheOldestItems)
{
    List.SetMaxUndoActions(2);
    Change(urInsert, QStringLiteral("a"));
    Change(urInsert, QStringLiteral("b"));
    EXPECT_FALSE(List.FullUndoImpossible());
    Change(urInsert, QStringLiteral("c"));
    EXPECT_EQ(List.ItemCount(), 2);
    // With a limit of 2, adding "c" pushed out "a", so undoing can no longer reach the starting
    // state. The flag stays until ClearList.
    EXPECT_TRUE(List.FullUndoImpossible());
    EXPECT_EQ(List.PopItem()->ChangeText, QStringLiteral("c"));
    EXPECT_EQ(List.PopItem()->ChangeText, QStringLiteral("b"));
    List.ClearList();
    EXPECT_FALSE(List.FullUndoImpossible());

    Change();
    Change();
    // A negative limit is stored as 0 and applied at once to the two items already held; with 0,
    // later changes are not kept either.
    List.SetMaxUndoActions(-5);
    EXPECT_EQ(List.MaxUndoActions(), 0);
    EXPECT_EQ(List.ItemCount(), 0);
    Change();
    EXPECT_FALSE(List.CanUndo());
}

TEST_F(TSxEditUndoListTest, ALockedListRecordsNothing)
{
    List.Unlock(); // below zero: ignored
    // Had the extra Unlock brought the count to -1, this Lock would only raise it to 0 and the
    // change below would be recorded.
    List.Lock();
    Change();
    List.AddGroupBreak();
    EXPECT_EQ(List.ItemCount(), 0);
    EXPECT_EQ(Added, 0);
    List.Unlock();
    Change();
    EXPECT_EQ(List.ItemCount(), 1);
}

TEST_F(TSxEditUndoListTest, GroupBreaksDoNotRepeatAndDoNotNotify)
{
    Change();
    List.AddGroupBreak();
    List.AddGroupBreak();
    // One change plus one break: the second break is dropped because a break is already on top.
    EXPECT_EQ(List.ItemCount(), 2);
    EXPECT_EQ(List.LastChangeReason(), urGroupBreak);
    EXPECT_EQ(Added, 1);
    // A null item is ignored rather than stored.
    List.PushItem(nullptr);
    EXPECT_EQ(List.ItemCount(), 2);
}

TEST_F(TSxEditUndoListTest, TheSavedStateFollowsUndoAndRedo)
{
    EXPECT_TRUE(List.InitialState());
    Change();
    EXPECT_FALSE(List.InitialState());
    List.SetInitialState(true);
    EXPECT_TRUE(List.InitialState());
    Change();
    EXPECT_FALSE(List.InitialState());
    // Popping item 2 brings item 1, where the state was saved, back to the top, so the list reads
    // as unmodified; pushing item 2 back leaves that state again.
    auto undone = List.PopItem();
    EXPECT_TRUE(List.InitialState());
    List.PushItem(std::move(undone));
    EXPECT_FALSE(List.InitialState());

    // Forgetting the saved state at it: no later state counts as unmodified.
    List.PopItem();
    List.SetInitialState(false);
    EXPECT_FALSE(List.InitialState());
    // The list is now empty, and even that does not count as unmodified, since forgetting did not
    // fall back to the empty state.
    List.PopItem();
    EXPECT_FALSE(List.InitialState());
}

TEST_F(TSxEditUndoListTest, ForgettingTheSavedStateOfAnEmptyList)
{
    List.SetInitialState(false);
    EXPECT_FALSE(List.InitialState());
    // Away from the saved state, forgetting it changes nothing.
    TSxEditUndoList other;
    other.AddChange(urInsert, {}, {}, QString(), smNormal);
    other.SetInitialState(false);
    // The saved state was still that of the empty list, so removing the only item returns to it.
    other.PopItem();
    EXPECT_TRUE(other.InitialState());
}

TEST_F(TSxEditUndoListTest, AnEmptyListAnswersNone)
{
    EXPECT_EQ(List.PopItem(), nullptr);
    EXPECT_EQ(List.PeekItem(), nullptr);
    EXPECT_EQ(List.LastChangeReason(), urNothing);
    EXPECT_FALSE(List.CanUndo());
    // An end without an open block leaves the count at 0 instead of going negative.
    List.EndBlock();
    EXPECT_EQ(List.BlockCount(), 0);
}

TEST_F(TSxEditUndoListTest, PeekLeavesAndPopHandsOverTheNewestItem)
{
    List.AddChange(urPaste, BufferCoord(3, 2), BufferCoord(7, 4), QStringLiteral("text"), smColumn);
    // The list still owns the peeked item. The pointer stays usable after the pop because the
    // popped result is that same object, not a copy.
    TSxEditUndoItem *peeked = List.PeekItem();
    ASSERT_NE(peeked, nullptr);
    EXPECT_EQ(List.ItemCount(), 1);
    auto item = List.PopItem();
    EXPECT_EQ(item.get(), peeked);
    EXPECT_EQ(List.ItemCount(), 0);
    EXPECT_EQ(item->Reason, urPaste);
    EXPECT_EQ(item->SelMode, smColumn);
    EXPECT_EQ(item->StartPos, BufferCoord(3, 2));
    EXPECT_EQ(item->EndPos, BufferCoord(7, 4));
    EXPECT_EQ(item->ChangeText, QStringLiteral("text"));
    EXPECT_EQ(item->ChangeNumber, 1);
}

TEST_F(TSxEditUndoListTest, AssignCopiesItemsAndStateButNotTheSavedState)
{
    Change(urInsert, QStringLiteral("a"));
    List.SetInitialState(true);
    List.SetMaxUndoActions(1);
    // The limit of 1 drops "a", the item the state was saved at, and sets the flag that full undo
    // is impossible.
    Change(urDelete, QStringLiteral("b"));
    List.BeginBlock();
    List.Lock();
    List.SetInsideRedo(true);

    TSxEditUndoList copy;
    // Assign must replace this item, not add to it, hence the count of 1 below.
    copy.AddChange(urCaret, {}, {}, QString(), smNormal);
    copy.Assign(List);
    EXPECT_EQ(copy.ItemCount(), 1);
    // The copy holds its own item objects, so popping from one list does not affect the other.
    EXPECT_NE(copy.PeekItem(), List.PeekItem());
    EXPECT_EQ(copy.PeekItem()->ChangeText, QStringLiteral("b"));
    EXPECT_EQ(copy.PeekItem()->Reason, urDelete);
    EXPECT_TRUE(copy.FullUndoImpossible());
    EXPECT_EQ(copy.MaxUndoActions(), 1);
    EXPECT_EQ(copy.BlockCount(), 1);
    // "a" took 1, "b" took 2 and the open block 3.
    EXPECT_EQ(copy.BlockChangeNumber(), 3);
    EXPECT_TRUE(copy.InsideRedo());
    // The saved state is the copy's own (still that of an empty list): item 2 is not it.
    EXPECT_FALSE(copy.InitialState());

    // The lock came along too.
    copy.EndBlock();
    copy.AddChange(urInsert, {}, {}, QString(), smNormal);
    EXPECT_EQ(copy.ItemCount(), 1);
    copy.Unlock();
    copy.AddChange(urInsert, {}, {}, QString(), smNormal);
    // The block used up 3 and the change refused under the lock took no number, so this one gets
    // 4.
    EXPECT_EQ(copy.PeekItem()->ChangeNumber, 4);
}
