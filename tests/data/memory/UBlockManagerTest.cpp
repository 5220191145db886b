/*
 * Checks two allocators, one for counted strings sorted into size classes and one for fixed-size
 * record items carved from blocks, along with a few helpers for field descriptions and wait hooks.
 * Both allocators hand out raw pointers, so the tests follow sizes, reference counts and live
 * flags as values are taken and given back. Patterns written into the memory reveal overlaps. The
 * final test drives both to tens of MiB, frees in a scattered order and then uses them again after
 * clearing.
 */
#include "data/memory/UBlockManager.h"
#include "data/memory/UDataSupport.h"
#include "data/memory/UFieldDesc.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <vector>

using namespace tolvane;

TEST(TStringHeap, SizeClassesAndBlocks)
{
    TStringHeap heap;
    char *one = heap.NewBuf(1);
    char *eight = heap.NewBuf(8);
    char *nine = heap.NewBuf(9);
    // Requests are rounded up to multiples of 8: 1 and 8 both get 8 bytes, 9 gets 16.
    EXPECT_EQ(TStringHeap::ValueSize(one), 8);
    EXPECT_EQ(TStringHeap::ValueSize(eight), 8);
    EXPECT_EQ(TStringHeap::ValueSize(nine), 16);
    EXPECT_EQ(heap.NewBuf(0), nullptr);

    char *small = heap.NewBuf(TStringHeap::SmallSize);
    EXPECT_FALSE(heap.UsesSysHeap());
    // SmallSize is the largest request carved from a block. One byte more goes to the C heap,
    // which UsesSysHeap reports.
    char *large = heap.NewBuf(TStringHeap::SmallSize + 1);
    EXPECT_TRUE(heap.UsesSysHeap());
    std::memset(large, 'x', TStringHeap::SmallSize + 1);
    heap.DisposeBuf(large);
    heap.DisposeBuf(small);

    heap.Clear();
    // After Clear a whole block is free again and no released pieces are left in the lists.
    EXPECT_EQ(heap.FreeBytes(), TStringHeap::BlockDataSize);
    EXPECT_TRUE(heap.FreeListsEmpty());
    EXPECT_TRUE(heap.Empty());
    EXPECT_FALSE(heap.UsesSysHeap());
}

TEST(TStringHeap, ReferencesAndReuse)
{
    TStringHeap heap;
    // The true asks for trailing blanks to be trimmed.
    char *value = heap.AllocStr("abc  ", true);
    EXPECT_STREQ(value, "abc");
    heap.AddRef(value);
    // Two references exist, so the first DisposeBuf only counts down and the second one frees.
    heap.DisposeBuf(value);
    EXPECT_EQ(TStringHeap::RefCount(value), TStringHeap::RefOne);
    heap.DisposeBuf(value);
    EXPECT_EQ(TStringHeap::RefCount(value), TStringHeap::RefFree);
    // "abc" with its terminator and a request for three bytes both round up to 8, so they share a
    // free list.
    EXPECT_EQ(heap.NewBuf(3), value); // the same class gets the same piece back

    const char16_t wide[] = u"wide";
    // The last argument limits the copy to two characters, and the copy is still terminated.
    char16_t *copy = heap.AllocWideStr(wide, false, 2);
    EXPECT_EQ(std::u16string(copy), u"wi");
}

// A value shared by more records than its 16-bit reference word can count stays alive until
// its last reference goes, whether carved from a block or taken from the C heap.
TEST(TStringHeap, ReferencesBeyondTheReferenceWordNeverWrap)
{
    // The short length is carved from a block, the long one comes from the C heap.
    for (const qsizetype length : {qsizetype(5), qsizetype(TStringHeap::SmallSize + 10)}) {
        SCOPED_TRACE(length);
        TStringHeap heap;
        const QByteArray text(length, 's');
        char *value = heap.AllocStr(text.constData());
        constexpr int added = 70000; // one reference plus 70000 more than the word holds
        for (int i = 0; i < added; ++i)
            heap.AddRef(value);
        // The word stops at RefMax. References beyond it still have to be tracked, or the loop
        // below would free the value too early.
        EXPECT_EQ(TStringHeap::RefCount(value), TStringHeap::RefMax);
        for (int i = 0; i < added; ++i) {
            heap.DisposeBuf(value);
            ASSERT_GT(TStringHeap::RefCount(value), TStringHeap::RefFree) << "freed after " << i;
        }
        // The loop took back exactly the 70000 added references, which leaves the one from
        // AllocStr.
        EXPECT_EQ(TStringHeap::RefCount(value), TStringHeap::RefOne);
        EXPECT_EQ(QByteArray(value), text);
        char *other = heap.AllocStr(text.constData());
        EXPECT_NE(other, value); // still in use: not handed out again
        heap.DisposeBuf(other);
        heap.DisposeBuf(value);
    }
}

TEST(TStringHeap, FillsManyBlocksWithoutOverlap)
{
    TStringHeap heap;
    std::vector<char *> values;
    for (int i = 0; i < 5000; ++i) {
        // Gives every size from 1 to 300 in a scattered order, so neighbouring values belong to
        // different size classes.
        const int size = 1 + (i * 37) % 300;
        char *v = heap.NewBuf(size);
        std::memset(v, i & 0xFF, size_t(size));
        values.push_back(v);
    }
    // Runs only after all 5000 values are written, so a value that overlapped an earlier one would
    // have spoiled its last byte.
    for (int i = 0; i < 5000; ++i) {
        const int size = 1 + (i * 37) % 300;
        ASSERT_GE(TStringHeap::ValueSize(values[size_t(i)]), size);
        ASSERT_EQ(quint8(values[size_t(i)][size - 1]), quint8(i & 0xFF)) << i;
    }
}

TEST(TBlockManager, ItemsComeFromBlocksAndLastFreeFreesTheBlock)
{
    TBlockManager manager;
    manager.RecordSize = 10;
    std::vector<TItemHeader *> items;
    // A block for these records holds 25 items, so the 26th opens a second block.
    for (int i = 0; i < 26; ++i)
        items.push_back(manager.AllocItem());
    EXPECT_EQ(manager.BlockCount(), 2);
    EXPECT_TRUE(manager.IsLiveItem(items[0]));

    // Free the 25 items of the first block: the block goes.
    TBlockHeader *first = items[0]->Block;
    int freed = 0;
    for (TItemHeader *item : items)
        if (item->Block == first) {
            manager.FreeItem(item);
            ++freed;
        }
    EXPECT_EQ(freed, 25);
    EXPECT_EQ(manager.BlockCount(), 1);
    EXPECT_FALSE(manager.IsLiveItem(items[0])); // detected without reading freed memory
    EXPECT_TRUE(manager.IsLiveItem(items[25]));
    // An address inside a live item is not an item; only its exact start counts.
    EXPECT_FALSE(manager.IsLiveItem(reinterpret_cast<char *>(items[25]) + 1));

    // The next item comes from the free list of the remaining block.
    TItemHeader *again = manager.AllocItem();
    EXPECT_EQ(again->Block, items[25]->Block);
    EXPECT_EQ(manager.BlockCount(), 1);

    const char record[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    manager.PutRecord(again, record);
    // The source comes first and the target second, so the bytes put into the reused item must
    // appear in items[25].
    manager.CopyRecord(again, items[25]);
    char back[10] = {};
    manager.GetRecord(items[25], back);
    EXPECT_EQ(std::memcmp(back, record, 10), 0);
}

TEST(TBlockManager, FetchBlocks)
{
    TBlockManager manager;
    manager.RecordSize = 16;
    TBlockHeader *block = manager.AllocBlock(100);
    EXPECT_EQ(block->ItemCount, 100);
    // A block asked for by size starts with no used items. The caller fills them and sets the
    // count.
    EXPECT_EQ(block->UsedItems, 0);
    manager.ReAllocBlock(block, 10);
    EXPECT_EQ(block->ItemCount, 10);
    EXPECT_EQ(manager.BlockCount(), 1);
    // With true the block stays outside the manager's count, and FreeBlock must be given the same
    // flag.
    TBlockHeader *standalone = manager.AllocBlock(5, true);
    EXPECT_EQ(manager.BlockCount(), 1);
    manager.FreeBlock(standalone, true);
    manager.FreeBlock(block);
    EXPECT_EQ(manager.BlockCount(), 0);
}

TEST(DataSupport, HooksAndDuplicateNames)
{
    EXPECT_NO_THROW(StartWait());
    EXPECT_NO_THROW(StopWait());
    EXPECT_TRUE(GetCustomAppName().isEmpty());

    TFieldDesc a, b, c;
    a.Name = QStringLiteral("ID");
    a.FieldNo = 3;
    b.Name = QStringLiteral("id");
    b.FieldNo = 1;
    c.Name = QStringLiteral("Name");
    c.FieldNo = 2;
    std::vector<TFieldDesc *> fields{&a, &b, &c};
    // Comparing has a side effect: two names that differ only in case are both marked as
    // duplicates. FieldNo then decides their order, so "id" with 1 comes before "ID" with 3.
    // Sorting is enough to mark them, because equal neighbours have to be compared with each
    // other.
    std::sort(fields.begin(), fields.end(),
              [](TFieldDesc *x, TFieldDesc *y) { return CompareFieldDescsByName(x, y) < 0; });
    EXPECT_EQ(fields, (std::vector<TFieldDesc *>{&b, &a, &c}));
    EXPECT_TRUE(a.HasDuplicateName && b.HasDuplicateName);
    EXPECT_FALSE(c.HasDuplicateName);
    EXPECT_EQ(CompareFieldDescsByName(&c, &c), 0);
}

TEST(TBlockMemory, LargeStoresCarveRegionsAndGiveThemBack)
{
    // Past the first few MiB blocks come from regions; every block must stay usable, freeing
    // blocks in any order must not disturb the others, and a cleared heap starts afresh.
    TBlockManager blocks;
    blocks.RecordSize = 200;
    std::vector<TBlockHeader *> fetched;
    for (int i = 0; i < 1500; ++i) { // about 32 MiB of blocks
        TBlockHeader *block = blocks.AllocBlock(100);
        for (int j = 0; j < 100; ++j) {
            TItemHeader *item = blocks.BlockItem(block, j);
            // The block was fetched whole, so the test sets the owner and live flag itself.
            // FreeItem and IsLiveItem work from them.
            item->Block = block;
            item->Flag = ItemLive;
            // The remainder stays below 251 and fits in a byte, and neighbouring blocks get
            // different patterns.
            std::memset(TBlockManager::GetRecordPtr(item), i % 251, 200);
        }
        // Must match the number of live items, so that freeing all 100 brings the count to zero
        // and releases the block.
        block->UsedItems = 100;
        fetched.push_back(block);
    }
    EXPECT_TRUE(fetched.front() != fetched.back() && fetched.back()->Pooled);
    for (size_t i = 0; i < fetched.size(); i += 2) // every other block, the region's too
        for (int j = 0; j < 100; ++j)
            blocks.FreeItem(blocks.BlockItem(fetched[i], j));
    for (size_t i = 1; i < fetched.size(); i += 2) {
        // The last byte of the last item is the part of a surviving block closest to whatever
        // follows it in memory.
        TItemHeader *item = blocks.BlockItem(fetched[i], 99);
        ASSERT_TRUE(blocks.IsLiveItem(item));
        EXPECT_EQ(TBlockManager::GetRecordPtr(item)[199], char(i % 251));
    }
    blocks.FreeAllBlocks();
    EXPECT_EQ(blocks.BlockCount(), 0);
    TItemHeader *item = blocks.AllocItem();
    EXPECT_TRUE(blocks.IsLiveItem(item));

    TStringHeap heap;
    std::vector<char *> values;
    for (int i = 0; i < 400000; ++i) // about 40 MiB of values
        values.push_back(heap.AllocStr(QByteArray(90, char('a' + i % 26)).constData()));
    // Index 399999 leaves 15 when divided by 26, so the last character of the last value is 'p'.
    EXPECT_EQ(values.back()[89], char('a' + (values.size() - 1) % 26));
    heap.Clear();
    EXPECT_TRUE(heap.Empty());
    EXPECT_STREQ(heap.AllocStr("again"), "again");
}
