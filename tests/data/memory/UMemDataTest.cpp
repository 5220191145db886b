/*
 * Drives the in-memory record list through a test provider with fixed rows and checks what a user
 * of the list sees: record numbers, bookmarks, filters, sort orders, cached updates and the
 * release of values. Numbers supplies an opened list for many of the tests; the others build a
 * TTestRecordSet with their own columns. Changes are made at the current record, so a test first
 * moves there with SetRecordNo, SetToBegin or SetToEnd. Results are mostly read back as whole
 * columns, which shows order and visibility at once.
 */
#include "TestRecordSet.h"

#include "platform/UException.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Numbers(3) gives the rows (1, n1), (2, n2) and (3, n3). The ID equals the record number at the
// start, so after a change the ID tells which row stands at a given place.
std::unique_ptr<TTestRecordSet> Numbers(int count)
{
    std::vector<std::vector<Variant>> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({Variant(i), Variant(QByteArray("n") + QByteArray::number(i))});
    auto data = std::make_unique<TTestRecordSet>(
        std::vector<TColumn>{{"ID", dtInt32}, {"Name", dtExtString, 20}}, std::move(rows));
    data->Open();
    return data;
}

// Record numbers must match the list positions of the visible records.
void ExpectConsistentNumbers(TTestRecordSet &data)
{
    int number = 0;
    // Omitted items stay in the linked list but take no number, so they are stepped over without
    // raising the count. A record's number is its Order plus the offset shared by the whole list,
    // so neither part means anything alone. An ASSERT that fails here leaves only this helper; the
    // calling test goes on.
    for (TItemHeader *it = data.FirstItem(); it; it = it->Next) {
        if (!data.IsItemOmitted(it)) {
            ASSERT_EQ(it->Order + data.RecordNoOffset(), ++number);
        }
    }
    EXPECT_EQ(number, data.GetRecordCount());
}

} // namespace

TEST(TMemData, InsertAtBofAndEof)
{
    auto data = Numbers(3);
    data->SetToBegin();
    data->Insert({Variant(0)});
    data->SetToEnd();
    data->Insert({Variant(4)});
    EXPECT_EQ(data->Column("ID"), Texts({"0", "1", "2", "3", "4"}));
    EXPECT_EQ(data->GetRecordCount(), 5);
    ExpectConsistentNumbers(*data);

    // With no records there is no neighbour to insert next to, so the new record has to become the
    // whole list and get number 1.
    TTestRecordSet empty({{"ID", dtInt32}});
    empty.Open();
    empty.Insert({Variant(7)});
    EXPECT_EQ(empty.GetRecordNo(), 1);
    EXPECT_EQ(empty.Column("ID"), Texts({"7"}));
}

TEST(TMemData, RenumberingWalksTheShorterSide)
{
    auto data = Numbers(1000);
    data->SetRecordNo(500);
    TItemHeader *fiveHundred = data->CurrentItem();
    const qint32 orderAfter = data->LastItem()->Order;
    data->SetRecordNo(2);
    // Only one record lies before the new one and 999 lie after it, so the front is renumbered.
    // The shared offset goes up to 1, the last item keeps Order 1000 and now has number 1001, and
    // the first item drops to Order 0 to remain number 1. The item that was number 500 becomes 501
    // without being touched.
    data->Insert({Variant(-1)});
    EXPECT_EQ(data->GetRecordNo(), 2);
    EXPECT_EQ(data->LastItem()->Order, orderAfter); // items after it keep their orders
    EXPECT_EQ(data->RecordNoOffset(), 1);
    EXPECT_TRUE(data->GotoItem(fiveHundred));
    EXPECT_EQ(data->GetRecordNo(), 501);
    ExpectConsistentNumbers(*data);

    // Now the shorter side is the one towards the end. The list holds 1001 records here, so 1000
    // are left after the deletion.
    data->SetRecordNo(999);
    data->DeleteRecord();
    EXPECT_EQ(data->GetRecordCount(), 1000);
    ExpectConsistentNumbers(*data);
    // The list begins with the IDs 1, -1, 2, 3, so record 3 is the one with ID 2. After its
    // deletion the following record, ID 3, becomes the current one.
    data->SetRecordNo(3);
    data->DeleteRecord();
    ExpectConsistentNumbers(*data);
    EXPECT_EQ(data->Value("ID").AsInt64(), 3);
}

TEST(TMemData, SetRecordNoOutOfRangeKeepsTheRecord)
{
    auto data = Numbers(10);
    data->SetRecordNo(4);
    // Numbers run from 1 to the record count. Both 0 and 11, one step outside either end of ten
    // records, are ignored without an error, so a caller has to check GetRecordNo to learn whether
    // the move took place.
    data->SetRecordNo(0);
    EXPECT_EQ(data->GetRecordNo(), 4);
    data->SetRecordNo(11);
    EXPECT_EQ(data->GetRecordNo(), 4);
    data->SetRecordNo(9);
    EXPECT_EQ(data->Value("ID").AsInt64(), 9);
    data->SetRecordNo(1);
    EXPECT_EQ(data->Value("ID").AsInt64(), 1);
    // The cache covers all ten records, and a move made after it was built must find the same
    // record as a walk through the list would.
    EXPECT_EQ(data->BuildRecordNoCache(), 10);
    data->SetRecordNo(7);
    EXPECT_EQ(data->Value("ID").AsInt64(), 7);
}

TEST(TMemData, DeleteAndHooks)
{
    auto data = Numbers(3);
    int deletes = 0, appends = 0;
    data->OnDelete = [&] { ++deletes; };
    data->OnAppend = [&](void *) { ++appends; };
    data->SetRecordNo(3);
    data->DeleteRecord(); // the last item asks for more rows first
    EXPECT_EQ(data->Fetches, 1);
    EXPECT_EQ(deletes, 1);
    data->Append({Variant(9)});
    EXPECT_EQ(appends, 1);
    EXPECT_EQ(data->Column("ID"), Texts({"1", "2", "9"}));

    // A failing hook leaves the list unchanged.
    data->OnDelete = [] { throw Exception(QStringLiteral("refused")); };
    data->SetRecordNo(1);
    EXPECT_THROW(data->DeleteRecord(), Exception);
    EXPECT_EQ(data->GetRecordCount(), 3);
    // Each pass removes the record that is first at that time, so the loop ends after three
    // passes. The throwing hook from above is still set on the first pass and has to be taken off
    // before the deletion.
    while (data->GetRecordCount() > 0) {
        data->OnDelete = nullptr;
        data->SetRecordNo(1);
        data->DeleteRecord();
    }
    // An empty list is at its beginning and at its end at the same time.
    EXPECT_TRUE(data->GetBOF() && data->GetEOF());
    EXPECT_EQ(data->FirstItem(), nullptr);
}

TEST(TMemData, BookmarksAcrossARefreshAndFreedItems)
{
    auto data = Numbers(30);
    data->SetRecordNo(5);
    TRecBookmark bookmark;
    data->GetBookmark(bookmark);
    EXPECT_EQ(bookmark.Order, 5);
    const int iteration = data->GetRefreshIteration();
    // Reopening builds the records anew, so an item remembered by the bookmark can no longer be
    // used. The changed refresh iteration is what gives that away.
    data->Reopen();
    EXPECT_NE(data->GetRefreshIteration(), iteration);
    EXPECT_TRUE(data->BookmarkValid(&bookmark)); // by its record number
    data->SetToBookmark(bookmark);
    EXPECT_EQ(data->Value("ID").AsInt64(), 5);

    // A bookmark naming a freed item is detected without reading it: it falls back to its
    // record number.
    data->SetRecordNo(28);
    TRecBookmark gone;
    data->GetBookmark(gone);
    // After each deletion the next record moves up to number 26, so five passes remove the IDs 26
    // to 30, with the bookmarked 28 among them. Only 25 records remain, so the bookmark's record
    // number 28 leads nowhere either and the bookmark is invalid.
    for (int i = 0; i < 5; ++i) {
        data->SetRecordNo(26);
        data->DeleteRecord();
    }
    EXPECT_EQ(data->GetRecordCount(), 25);
    EXPECT_FALSE(data->BookmarkValid(&gone));
    data->SetRecordNo(1);
    // Going to an invalid bookmark raises nothing and leaves the current record where it was.
    data->SetToBookmark(gone);
    EXPECT_EQ(data->GetRecordNo(), 1);

    TRecBookmark first, third;
    data->SetRecordNo(1);
    data->GetBookmark(first);
    data->SetRecordNo(3);
    data->GetBookmark(third);
    EXPECT_EQ(data->CompareBookmarks(&first, &third), -1);
    EXPECT_EQ(data->CompareBookmarks(&third, &third), 0);
}

TEST(TMemData, StatusFilterShowsDeletedRecords)
{
    auto data = Numbers(4);
    // With cached updates on, a deleted record is kept in the list and merely hidden, which is why
    // a wider status filter can bring it back at its old place, number 2, with status usDeleted.
    data->SetCachedUpdates(true);
    data->SetRecordNo(2);
    data->DeleteRecord();
    EXPECT_EQ(data->Column("ID"), Texts({"1", "3", "4"}));
    data->SetStatusFilter(7 | 8);
    EXPECT_EQ(data->Column("ID"), Texts({"1", "2", "3", "4"}));
    EXPECT_EQ(data->GetRecordCount(), 4);
    data->SetRecordNo(2);
    EXPECT_EQ(data->GetUpdateStatus(), usDeleted);
}

TEST(TMemData, FilterFunctionAndPostedRecords)
{
    auto data = Numbers(6);
    // The function gets the raw record and decides by its first field, the ID. Setting it does not
    // filter by itself; FilterUpdated has to be called for the records to be looked at again.
    data->FilterFunc = [&data](void *record) {
        return data->GetFieldAsVariant(data->Fields()[0], record).AsInt64() % 2 == 0;
    };
    data->FilterUpdated();
    EXPECT_EQ(data->Column("ID"), Texts({"2", "4", "6"}));
    // Record numbers count visible records, so number 2 is the record with ID 4. Posting it with
    // ID 5 runs the filter on it again, and it disappears without another FilterUpdated.
    data->SetRecordNo(2);
    data->Edit("ID", Variant(5)); // no longer passes
    EXPECT_EQ(data->GetRecordCount(), 2);
    EXPECT_EQ(data->Column("ID"), Texts({"2", "6"}));
}

TEST(TMemData, Sorting)
{
    TTestRecordSet data({{"ID", dtInt32}, {"Name", dtString, 10}, {"First Name", dtString, 10}},
                        {{Variant(1), Variant(QByteArray("b")), Variant(QByteArray("x"))},
                         {Variant(2), Variant(QByteArray("A")), Variant(QByteArray("y"))},
                         {Variant(3), Variant(), Variant(QByteArray("z"))},
                         {Variant(4), Variant(QByteArray("a")), Variant(QByteArray("w"))},
                         {Variant(5), Variant(QByteArray("B")), Variant(QByteArray("v"))}});
    data.Open();
    // Without regard to case, b and B are equal and so are A and a, so the ID decides within each
    // pair: 1 before 5, then 2 before 4. The null of record 3 sorts lowest and therefore comes
    // last in descending order.
    data.SetIndexFieldNames(QStringLiteral("Name DESC CIS; ID"));
    EXPECT_EQ(data.Column("ID"), Texts({"1", "5", "2", "4", "3"}));
    // Field names are matched without regard to case. The sort starts from the order left by the
    // previous one, 1, 5, 2, 4, 3, so A stays before a and b before B.
    data.SetIndexFieldNames(QStringLiteral("name cis"));
    EXPECT_EQ(data.Column("Name"), Texts({"null", "A", "a", "b", "B"})); // equal keys keep their order
    // A field name with a blank in it must be put in brackets or quotes, or its second word would
    // be taken for an option.
    data.SetIndexFieldNames(QStringLiteral("[First Name] BIN"));
    EXPECT_EQ(data.Column("ID"), Texts({"5", "4", "1", "2", "3"}));
    data.SetIndexFieldNames(QStringLiteral("'First Name' desc"));
    EXPECT_EQ(data.Column("ID"), Texts({"3", "2", "1", "4", "5"}));

    // Editing a sorted record moves it to its place; an inserted one goes in sorted.
    data.SetIndexFieldNames(QStringLiteral("ID"));
    data.SetRecordNo(1);
    data.Edit("ID", Variant(10));
    EXPECT_EQ(data.Column("ID"), Texts({"2", "3", "4", "5", "10"}));
    data.SetRecordNo(1);
    // The current record is number 1, but in a sorted list the key decides the place: 7 goes
    // between 5 and 10.
    data.Insert({Variant(7)});
    EXPECT_EQ(data.Column("ID"), Texts({"2", "3", "4", "5", "7", "10"}));
    ExpectConsistentNumbers(data);

    // Clearing the sort brings the fetch order back; rows added after the sort come last.
    data.SetIndexFieldNames(QString());
    // The record that now has ID 10 was fetched first as ID 1, so it returns to the front; editing
    // a key does not change the fetch order.
    EXPECT_EQ(data.Column("ID"), Texts({"10", "2", "3", "4", "5", "7"}));

    // In turn: two directions, an unknown option, two comparison modes, a character that has no
    // place in the syntax, and a field that does not exist. After each of them the list must have
    // no sort fields at all, not even those read before the error.
    const struct { const char *text, *message; } errors[] = {
        {"Name DESC ASC", "Invalid IndexFieldNames format!"},
        {"Name sideways", "Invalid IndexFieldNames format!"},
        {"Name CS BIN", "Invalid IndexFieldNames format!"},
        {"Name = ID", "Invalid IndexFieldNames format!"},
        {"Nope", "Field Nope not found"}};
    for (const auto &e : errors) {
        SCOPED_TRACE(e.text);
        try {
            data.SetIndexFieldNames(QString::fromUtf8(e.text));
            FAIL();
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(), QString::fromUtf8(e.message));
        }
        EXPECT_EQ(data.IndexFields().Count(), 0);
    }
}

namespace {

// A provider record set may sort nulls last through its compare options.
class TNullsLastRecordSet : public TTestRecordSet
{
public:
    using TTestRecordSet::TTestRecordSet;
    // The option is added to those of the base class, so the column's other comparison settings
    // stay in force.
    int GetSortOptions(const TSortColumn &column) const override
    {
        return TTestRecordSet::GetSortOptions(column) | coNullsLast;
    }
};

// Every neighbour pair in order, and equal neighbours in fetch order (the sort is stable).
void ExpectSorted(TMemData &data)
{
    // The result is checked against CompareItems, the comparison of whole records, and not against
    // a list of expected values. That way a sort that takes a shortcut for some column types must
    // still agree with it. Stopping at the last item also makes an empty list pass.
    for (TItemHeader *it = data.FirstItem(); it && it->Next; it = it->Next) {
        const int order = data.CompareItems(it, it->Next);
        ASSERT_LE(order, 0);
        if (order == 0) {
            ASSERT_LT(it->FetchOrder, it->Next->FetchOrder);
        }
    }
}

} // namespace

TEST(TMemData, SortingAgreesWithTheRecordComparison)
{
    // Few distinct values and many nulls, in columns of short values (kept apart while
    // sorting) and of longer ones (compared in the records).
    std::vector<std::vector<Variant>> rows;
    for (int i = 0; i < 60; ++i) {
        // The different moduli spread the nulls so that they fall in different rows for different
        // columns. Row 0 has nulls in N, S, T and F; row 5 has a null only in S, with 1 in N, c in
        // T, 1.0 in F and 1 in B. B has no nulls, so it is not used as a first sort column below.
        const auto text = [&](int modulus) {
            return i % modulus == 0 ? Variant() : Variant(QByteArray(1, char('a' + i % 3)));
        };
        rows.push_back({i % 7 == 0 ? Variant() : Variant(i % 4), text(5), text(4),
                        i % 6 == 0 ? Variant() : Variant(double(i % 3) / 2), Variant(i % 2)});
    }
    const std::vector<TColumn> columns = {{"N", dtInt32}, {"S", dtExtString, 10},
                                          {"T", dtString, 20}, {"F", dtFloat},
                                          {"B", dtInt64}};
    const struct { const char *text, *first; bool descending; } orders[] = {
        {"N", "N", false}, {"N DESC; S", "N", true}, {"S; T DESC; N", "S", false},
        {"T; F; B DESC; N", "T", false}, {"F DESC; N; S DESC; T", "F", true}};
    for (int nullsLast = 0; nullsLast < 2; ++nullsLast) {
        for (const auto &order : orders) {
            SCOPED_TRACE(std::string(order.text) + (nullsLast ? ", nulls last" : ""));
            // Opened afresh: equal records keep the order from before the sort, here the fetch
            // order.
            TTestRecordSet sortsNullsFirst(columns, rows);
            TNullsLastRecordSet sortsNullsLast(columns, rows);
            TTestRecordSet &data = nullsLast ? sortsNullsLast : sortsNullsFirst;
            data.Open();
            data.SetIndexFieldNames(QString::fromUtf8(order.text));
            ExpectSorted(data);
            ExpectConsistentNumbers(data);
            // Nulls sort first unless the options or a descending column put them last.
            const bool nullsFirst = !nullsLast != order.descending;
            EXPECT_EQ(data.Column(order.first).front() == QStringLiteral("null"), nullsFirst);
            EXPECT_EQ(data.Column(order.first).back() == QStringLiteral("null"), !nullsFirst);
        }
    }
}

TEST(TMemData, CachedUpdatesCancelled)
{
    auto data = Numbers(4);
    data->SetCachedUpdates(true);
    data->SetRecordNo(1);
    data->Edit("Name", Variant(QByteArray("changed")));
    data->SetRecordNo(2);
    data->DeleteRecord();
    data->SetToEnd();
    data->Insert({Variant(5), Variant(QByteArray("n5"))});
    // Record 2 is hidden by its deletion, so the visible records are 1, 3, 4 and the new one,
    // which makes the inserted record number 4.
    data->SetRecordNo(4);
    data->Edit("Name", Variant(QByteArray("n5 edited"))); // stays inserted
    EXPECT_EQ(data->GetUpdateStatus(), usInserted);
    EXPECT_EQ(data->Column("Name"), Texts({"changed", "n3", "n4", "n5 edited"}));
    EXPECT_TRUE(data->GetUpdatesPending());
    EXPECT_TRUE(data->HasModifiedOrDeleted());

    // Each kind of change is undone in its own way: the edited record gets its old values back,
    // the deleted one appears again at its place, and the inserted one is dropped from the list.
    data->CancelUpdates();
    EXPECT_EQ(data->Column("Name"), Texts({"n1", "n2", "n3", "n4"}));
    EXPECT_EQ(data->GetRecordCount(), 4);
    EXPECT_FALSE(data->GetUpdatesPending());

    // Deleting an inserted record drops it and its entry; deleting a modified one gives its
    // values back first.
    data->SetToEnd();
    data->Insert({Variant(6), Variant(QByteArray("n6"))});
    data->DeleteRecord();
    EXPECT_EQ(data->FirstCacheItem(), nullptr);
    data->SetRecordNo(1);
    data->Edit("Name", Variant(QByteArray("temp")));
    data->DeleteRecord();
    // The deleted record has to be made visible before its value and status can be read.
    data->SetStatusFilter(15);
    data->SetRecordNo(1);
    EXPECT_EQ(data->Value("Name").AsString(), QStringLiteral("n1"));
    EXPECT_EQ(data->GetUpdateStatus(), usDeleted);
    data->SetCachedUpdates(false); // cancels
    EXPECT_EQ(data->Column("Name"), Texts({"n1", "n2", "n3", "n4"}));
}

TEST(TMemData, CachedUpdatesAppliedCommittedAndRestored)
{
    // The cache now gets two updates and one deletion, handed to the hook in the order in which
    // they were made. The hook answers from a prepared list, so each round can set its own
    // sequence of results.
    auto data = Numbers(4);
    data->SetCachedUpdates(true);
    data->SetRecordNo(1);
    data->Edit("Name", Variant(QByteArray("one")));
    data->SetRecordNo(2);
    data->Edit("Name", Variant(QByteArray("two")));
    data->SetRecordNo(3);
    data->DeleteRecord();

    struct TCall { int kind; QString newName, oldName; };
    std::vector<TCall> calls;
    std::vector<int> answers;
    void *newBuffer = data->AllocRecBuf();
    void *oldBuffer = data->AllocRecBuf();
    // The hook is not given the record itself. It reads the new and old values from these two
    // buffers, so they must stay allocated as long as updates are applied and are freed only at
    // the end.
    data->SetCacheRecBuf(newBuffer, oldBuffer);
    TFieldDesc *name = data->FieldByName(QStringLiteral("Name"));
    data->OnApplyRecord = [&](int kind, int &action, bool) {
        calls.push_back({kind, data->GetFieldAsVariant(name, newBuffer).AsString(),
                         data->GetFieldAsVariant(name, oldBuffer).AsString()});
        // Once the prepared answers run out, every further entry counts as applied.
        action = answers.empty() ? urApplied : answers.front();
        if (!answers.empty())
            answers.erase(answers.begin());
    };

    // Only inserts asked: nothing handed over, every entry fails and stays pending.
    data->ApplyUpdates(2);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(data->GetUpdatesPending());
    data->SetRecordNo(1);
    EXPECT_EQ(data->GetUpdateResult(), urFail);

    // Deferred twice, then applied: the whole group is applied.
    answers = {urSuspended, urSuspended, urApplied};
    data->ApplyUpdates(7);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, ukUpdate);
    EXPECT_EQ(calls[0].newName, QStringLiteral("one"));
    EXPECT_EQ(calls[0].oldName, QStringLiteral("n1"));
    EXPECT_EQ(calls[2].kind, ukDelete);
    EXPECT_FALSE(data->GetUpdatesPending());

    // Restored: applied changes are pending again with the values from before as old values.
    data->RestoreUpdates();
    EXPECT_TRUE(data->GetUpdatesPending());
    calls.clear();
    // The first entry is suspended and the second asks for a retry, so the walk goes back to the
    // first. Then all three are applied: two calls plus three make five, and the call at index 2
    // is the first update once more.
    answers = {urSuspended, urRetry, urApplied, urApplied, urApplied};
    data->ApplyUpdates(7);
    // The retry starts again at the first entry of the deferred group.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].oldName, QStringLiteral("n1"));
    EXPECT_EQ(calls[2].kind, ukUpdate);
    EXPECT_EQ(calls[2].newName, QStringLiteral("one"));
    EXPECT_FALSE(data->GetUpdatesPending());

    // A failing hook raises after the results were given; the entry stays in the cache.
    data->RestoreUpdates();
    data->OnApplyRecord = [](int, int &, bool) { throw Exception(QStringLiteral("write failed")); };
    EXPECT_THROW(data->ApplyUpdates(7), Exception);
    EXPECT_TRUE(data->GetUpdatesPending());
    // The processing state must be left even when the hook throws, or the list would seem to be in
    // the middle of a walk for good.
    EXPECT_FALSE(data->InCacheProcessing());

    data->OnApplyRecord = [](int, int &action, bool) { action = urApplied; };
    // Committing makes the changes final. The cache is empty, the deleted record does not come
    // back even with status filter 15, and the edited records keep their new values with status
    // usUnmodified and result urNone.
    data->CommitUpdates();
    EXPECT_EQ(data->FirstCacheItem(), nullptr);
    data->SetStatusFilter(15);
    EXPECT_EQ(data->Column("Name"), Texts({"one", "two", "n4"}));
    data->SetRecordNo(1);
    EXPECT_EQ(data->GetUpdateStatus(), usUnmodified);
    EXPECT_EQ(data->GetUpdateResult(), urNone);
    data->FreeRecBuf(newBuffer);
    data->FreeRecBuf(oldBuffer);
}

// A hook that closes the store while its updates are applied ends the walk: the cache it
// freed is not read on.
// A hook that closes the store frees the cache the walk goes through, also when it opens the
// store again at once.
TEST(TMemData, AnApplyHookThatClosesTheStoreEndsTheWalk)
{
    for (const bool reopen : {false, true}) {
        SCOPED_TRACE(reopen ? "closed and opened again" : "closed");
        std::vector<std::vector<Variant>> rows;
        for (int i = 1; i <= 3; ++i)
            rows.push_back({Variant(i), Variant(QByteArray("n") + QByteArray::number(i))});
        TTestRecordSet data({{"ID", dtInt32}, {"Name", dtExtString, 20}}, std::move(rows));
        data.Open();
        data.SetCachedUpdates(true);
        // Three entries are pending, so a walk that went on after the close would call the hook
        // again. When the hook reopens the store, testing whether it is active cannot reveal the
        // close, since by then it is open again.
        for (int i = 1; i <= 3; ++i) {
            data.SetRecordNo(i);
            data.Edit("Name", Variant(QByteArray("edited")));
        }
        int calls = 0;
        data.OnApplyRecord = [&](int, int &action, bool) {
            ++calls;
            action = urApplied;
            data.Close();
            if (reopen)
                data.Open();
        };
        data.ApplyUpdates(7);
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(data.InCacheProcessing());
    }
}

TEST(TMemData, CachedBlobEditsRevert)
{
    TTestRecordSet data({{"ID", dtInt32}, {"MEMO", dtMemo}},
                        {{Variant(1), Variant(QByteArray("original"))}});
    data.Open();
    data.SetCachedUpdates(true);
    data.SetRecordNo(1);
    TFieldDesc *memo = data.FieldByName(QStringLiteral("MEMO"));
    // A BLOB is edited through a record buffer: fetch the record into it, start the edit, change
    // the BLOB belonging to the buffer, then post. Freeing the buffer afterwards must not affect
    // the posted value.
    void *buffer = data.AllocRecBuf();
    data.GetRecord(buffer);
    data.EditRecord(buffer);
    data.GetBlob(memo, buffer)->SetAsAnsiString("edited");
    data.PostRecord(buffer);
    data.FreeRecBuf(buffer);
    EXPECT_EQ(data.Value("MEMO").AsString(), QStringLiteral("edited"));
    void *old = data.AllocRecBuf();
    data.GetOldRecord(old);
    EXPECT_EQ(data.GetFieldAsVariant(memo, old).AsString(), QStringLiteral("original"));
    data.FreeRecBuf(old);
    // The address is kept to show that the cancel puts the old content into the existing object;
    // replacing the object would leave pointers held elsewhere dangling.
    TBlob *live = data.GetBlob(memo, TBlockManager::GetRecordPtr(data.CurrentItem()));
    data.CancelUpdates();
    EXPECT_EQ(data.Value("MEMO").AsString(), QStringLiteral("original"));
    // The dataset's BLOB object survives the revert.
    EXPECT_EQ(data.GetBlob(memo, TBlockManager::GetRecordPtr(data.CurrentItem())), live);
}

TEST(TMemData, FreeingReleasesEveryOutOfLineValue)
{
    // Long texts come from the C heap and variants are objects: closing must release each
    // (the sanitizer reports anything left).
    const QByteArray longText(3000, 'x');
    TTestRecordSet data({{"ID", dtInt32}, {"TEXT", dtExtString, 4000}, {"V", dtVariant},
                         {"BIN", dtExtVarBytes, 10}},
                        {{Variant(1), Variant(longText), Variant(QStringLiteral("v1")),
                          Variant::FromBytes(QByteArray("ab"))},
                         {Variant(2), Variant(QByteArray("short")), Variant(2), Variant()}});
    data.Open();
    EXPECT_TRUE(data.StringHeap().UsesSysHeap());
    data.SetRecordNo(1);
    EXPECT_EQ(data.Value("TEXT").AsAnsiString(), longText);
    // In cached mode an edit keeps the old value for a later cancel, so the 3000-byte text and its
    // 2500-byte replacement exist together, as do both variants in record 2. The close with
    // updates still pending has to free both sets.
    data.SetCachedUpdates(true);
    data.Edit("TEXT", Variant(QByteArray(2500, 'y')));
    data.SetRecordNo(2);
    data.Edit("V", Variant(3));
    EXPECT_EQ(data.Value("V").AsInt64(), 3);
    data.Close();
    data.Open();
    EXPECT_EQ(data.GetRecordCount(), 2);
}
