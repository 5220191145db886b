// The provider record set's own navigation over a cursor that scrolls both ways: rows read
// backwards come before the first record in their order, a record set that reads one block at a
// time numbers its rows on from block to block, and a unidirectional record set deletes its
// current record without losing the block that follows.
#include "data/access/provider/UDlRecordSet.h"

#include "data/access/providers/UODBCCommand.h"
#include "data/memory/UFieldDesc.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// A cursor over the rows 1 .. RowCount (one integer column "N") that opens before the row
// Start: forward fetches go on from there, backward fetches give the rows before it.
class TScrollRecordSet : public TDlRecordSet
{
public:
    int RowCount = 10;
    int Start = 6;
    bool Backward = true;
    int Deletes = 0;

    void CreateCommand() override { SetCommand(std::make_unique<TODBCCommand>()); }
    bool CanFetchBackward() const override { return Backward; }

    void ExecCommand(int, int) override
    {
        FForward = Start;
        FBackward = Start - 1;
        FCommand->SetCursorState(csExecuted);
        OnDelete = [this] { ++Deletes; };
    }

    void DescribeFields() override
    {
        std::unique_ptr<TFieldDesc> field(CreateFieldDesc());
        field->Name = QStringLiteral("N");
        field->SetDataType(dtInt32);
        field->Size = GetBufferSize(dtInt32, 0);
        field->FieldNo = 1;
        FFields.Add(std::move(field));
    }

    // A block holds its rows in ascending order whichever way it was read.
    int FetchRowsIntoBlock(TBlockHeader *block, bool backwards) override
    {
        const int first = backwards ? std::max(FBackward - block->ItemCount + 1, 1) : FForward;
        const int last = backwards ? FBackward : std::min(FForward + block->ItemCount - 1,
                                                         RowCount);
        for (int value = first; value <= last; ++value) {
            void *record = TBlockManager::GetRecordPtr(
                BlockManager().BlockItem(block, value - first));
            PutFieldAsVariant(FFields.Items(0), record, Variant(value));
        }
        const int rows = std::max(last - first + 1, 0);
        if (backwards)
            FBackward -= rows;
        else
            FForward += rows;
        return rows;
    }

private:
    int FForward = 0;
    int FBackward = 0;
};

std::unique_ptr<TScrollRecordSet> OpenScroll(int fetchRows, bool uniDirectional)
{
    auto recordSet = TDlRecordSet::Make<TScrollRecordSet>();
    recordSet->SetProp(prFetchRows, Variant(fetchRows));
    recordSet->SetProp(prFetchAll, Variant(false));
    recordSet->SetProp(prUniDirectional, Variant(uniDirectional));
    recordSet->Open();
    return recordSet;
}

int CurrentValue(TScrollRecordSet &recordSet)
{
    std::vector<char> record(size_t(recordSet.RecordSize()));
    recordSet.GetRecord(record.data());
    return recordSet.GetFieldAsVariant(recordSet.Fields().Items(0), record.data()).AsInteger();
}

// Each row read on (value and record number) to the end; the most blocks held meanwhile and
// the record count at the last row.
struct TReadRows
{
    std::vector<std::pair<int, int>> Rows;
    int MostBlocks = 0;
    int RecordCount = 0;
};

TReadRows ReadToTheEnd(TScrollRecordSet &recordSet)
{
    TReadRows read;
    for (recordSet.GetNextRecord(nullptr); !recordSet.GetEOF();
         recordSet.GetNextRecord(nullptr)) {
        read.Rows.emplace_back(CurrentValue(recordSet), recordSet.GetRecordNo());
        read.MostBlocks = std::max(read.MostBlocks, recordSet.BlockManager().BlockCount());
        read.RecordCount = recordSet.GetRecordCount();
    }
    return read;
}

} // namespace

TEST(TDlRecordSet, RowsReadBackwardsComeBeforeTheFirstInTheirOrder)
{
    auto recordSet = OpenScroll(2, false);
    std::vector<std::pair<int, int>> seen;
    recordSet->SetToEnd();
    // From the end of the rows read so far (6 and 7) back to the first row of the cursor; only
    // the block read last is held.
    for (recordSet->GetPriorRecord(nullptr); !recordSet->GetBOF();
         recordSet->GetPriorRecord(nullptr)) {
        seen.emplace_back(CurrentValue(*recordSet), recordSet->GetRecordNo());
        EXPECT_EQ(recordSet->BlockManager().BlockCount(), 1);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{
                        {7, 2}, {6, 1}, {5, 0}, {4, -1}, {3, -2}, {2, -3}, {1, -4}}));
}

TEST(TDlRecordSet, WithoutBackwardFetchThePriorRecordStopsAtTheFirstRead)
{
    auto recordSet = OpenScroll(2, false);
    recordSet->Backward = false;
    recordSet->SetToEnd();
    recordSet->GetPriorRecord(nullptr);
    recordSet->GetPriorRecord(nullptr);
    EXPECT_EQ(CurrentValue(*recordSet), 6);
    recordSet->GetPriorRecord(nullptr);
    EXPECT_TRUE(recordSet->GetBOF());
}

TEST(TDlRecordSet, UnidirectionalDeleteOfTheLastRecordOfABlockMovesToTheNextBlock)
{
    auto recordSet = OpenScroll(2, true);
    recordSet->GetNextRecord(nullptr);
    recordSet->GetNextRecord(nullptr);
    ASSERT_EQ(CurrentValue(*recordSet), 7);
    recordSet->DeleteRecord();
    EXPECT_EQ(recordSet->Deletes, 1);
    EXPECT_EQ(CurrentValue(*recordSet), 8);
    // The first record of a block: the next one of the block follows.
    recordSet->DeleteRecord();
    EXPECT_EQ(CurrentValue(*recordSet), 9);
    std::vector<int> rest;
    for (; !recordSet->GetEOF(); recordSet->GetNextRecord(nullptr))
        rest.push_back(CurrentValue(*recordSet));
    EXPECT_EQ(rest, std::vector<int>({9, 10}));
    EXPECT_EQ(recordSet->Deletes, 2);
}

TEST(TDlRecordSet, UnidirectionalDeleteOfTheVeryLastRecordEndsTheRows)
{
    auto recordSet = OpenScroll(2, true);
    recordSet->Start = 10;
    recordSet->Close();
    recordSet->Open();
    recordSet->GetNextRecord(nullptr);
    ASSERT_EQ(CurrentValue(*recordSet), 10);
    recordSet->DeleteRecord();
    EXPECT_TRUE(recordSet->GetEOF());
}

// With cached updates (or a filter) each block is numbered on from the rows before it; the rows
// already numbered are left alone, else fetching a big result renumbers it once per block.
TEST(TDlRecordSet, AForwardBlockNumbersOnlyItsOwnRows)
{
    const struct
    {
        const char *Name;
        bool HideEven;
        std::vector<int> Values;
    } cases[] = {
        {"cached updates", false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"filter hiding even rows", true, {1, 3, 5, 7, 9}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        auto recordSet = TDlRecordSet::Make<TScrollRecordSet>();
        recordSet->Start = 1;
        recordSet->Backward = false; // every block is kept
        recordSet->SetProp(prFetchRows, Variant(3));
        recordSet->SetProp(prFetchAll, Variant(false));
        recordSet->SetCachedUpdates(true);
        if (c.HideEven)
            recordSet->FilterFunc = [&recordSet](void *record) {
                return recordSet->GetFieldAsVariant(recordSet->Fields().Items(0), record)
                               .AsInteger() % 2 == 1;
            };
        recordSet->Open();
        recordSet->GetNextRecord(nullptr);
        // A mark on the first row shows whether a later fetch numbers it again.
        recordSet->FirstItem()->Order = 100;
        std::vector<int> values;
        for (; !recordSet->GetEOF(); recordSet->GetNextRecord(nullptr))
            values.push_back(CurrentValue(*recordSet));
        EXPECT_EQ(values, c.Values);
        // Every row in fetch order: the hidden ones carry no number.
        std::vector<int> numbers;
        for (TItemHeader *item = recordSet->FirstItem(); item; item = item->Next)
            numbers.push_back(item->Order);
        std::vector<int> expected;
        for (int value = 1, number = 0; value <= 10; ++value)
            expected.push_back(c.HideEven && value % 2 == 0 ? 0 : ++number);
        expected[0] = 100;
        EXPECT_EQ(numbers, expected);
        EXPECT_EQ(recordSet->GetRecordCount(), int(c.Values.size()));
    }
}

// A record set that reads one block at a time holds only that block, and its rows number on
// from the rows of the blocks before: hidden rows take no number.
TEST(TDlRecordSet, ARecordSetHoldingOneBlockNumbersItsRowsOnFromBlockToBlock)
{
    const struct
    {
        const char *Name;
        bool UniDirectional;
        bool HideEven;
        std::vector<std::pair<int, int>> Rows;
    } cases[] = {
        {"unidirectional", true, false, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        {"reading backwards too", false, false, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        {"unidirectional hiding even rows", true, true, {{1, 1}, {3, 2}, {5, 3}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        auto recordSet = TDlRecordSet::Make<TScrollRecordSet>();
        recordSet->Start = 1;
        recordSet->RowCount = 5;
        recordSet->SetProp(prFetchRows, Variant(2));
        recordSet->SetProp(prUniDirectional, Variant(c.UniDirectional));
        if (c.HideEven)
            recordSet->FilterFunc = [&recordSet](void *record) {
                return recordSet->GetFieldAsVariant(recordSet->Fields().Items(0), record)
                               .AsInteger() % 2 == 1;
            };
        recordSet->Open();
        const TReadRows read = ReadToTheEnd(*recordSet);
        EXPECT_EQ(read.Rows, c.Rows);
        EXPECT_EQ(read.MostBlocks, 1);
        EXPECT_EQ(read.RecordCount, int(c.Rows.size()));
    }
}

// A deleted row gives its number to the row after it, in its block or in the next one.
TEST(TDlRecordSet, UnidirectionalDeleteLetsTheRowsAfterTakeItsNumber)
{
    auto recordSet = OpenScroll(2, true);
    recordSet->Start = 1;
    recordSet->RowCount = 7;
    recordSet->Close();
    recordSet->Open();
    recordSet->GetNextRecord(nullptr);
    recordSet->GetNextRecord(nullptr);
    ASSERT_EQ(CurrentValue(*recordSet), 2);
    recordSet->DeleteRecord(); // the last of its block
    EXPECT_EQ(CurrentValue(*recordSet), 3);
    EXPECT_EQ(recordSet->GetRecordNo(), 2);
    recordSet->DeleteRecord(); // the first of its block
    EXPECT_EQ(CurrentValue(*recordSet), 4);
    EXPECT_EQ(recordSet->GetRecordNo(), 2);
    const TReadRows read = ReadToTheEnd(*recordSet);
    EXPECT_EQ(read.Rows, (std::vector<std::pair<int, int>>{{5, 3}, {6, 4}, {7, 5}}));
}
