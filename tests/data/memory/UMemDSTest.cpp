/*
 * Drives an in-memory dataset as a program and its bound controls would, and checks the records,
 * messages and events that come back. Datasets are built closed from a column list and literal
 * rows, so fields, links, index and switches can be set before Open. Window shows the records a
 * link holds, Column lists one column over the visible rows as text, with "null" for a null value,
 * and ErrorOf gives the message of a raised exception, or "no error". The later parts put a
 * recording updater in place of the dataset's own and describe structured columns by field number,
 * counted from 1.
 */
#include "ClassOf.h"
#include "TestMemDataSet.h"
#include "TestTimerHost.h"
#include "data/memory/UDataSetService.h"
#include "data/memory/UDlAssert.h"
#include "data/memory/UObjectType.h"

#include "platform/UFormatSettings.h"

#include <gtest/gtest.h>

#include <map>
#include <typeinfo>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// IDs count from 1 and the names follow them, so a row tells its original place: NumberedRows(3)
// gives (1, n1), (2, n2), (3, n3). As long as nothing is sorted, inserted or deleted, ID and RecNo
// are equal, which the navigation tests rely on. A count of 0 gives no rows.
std::vector<std::vector<Variant>> NumberedRows(int count)
{
    std::vector<std::vector<Variant>> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({Variant(i), Variant(QByteArray("n") + QByteArray::number(i))});
    return rows;
}

std::unique_ptr<TTestMemDataSet> Numbers(int count)
{
    return std::make_unique<TTestMemDataSet>(
        std::vector<TColumn>{{"ID", dtInt32}, {"NAME", dtString, 20}}, NumberedRows(count));
}

int Id(TDataSet &ds)
{
    return ds.FieldByName(QStringLiteral("ID"))->AsInteger();
}

// The IDs the link's window shows, and the dataset's active record left as it was.
std::vector<int> Window(TDataLink &link)
{
    // Setting the link's active record makes the fields read from that row of the window without
    // moving the dataset, so the loop can read the neighbours of the current record. RecordCount
    // of the link counts the rows it holds, 3 for a window of three on ten records. The old active
    // row has to be put back, or the caller's next read of a field would come from the last row.
    std::vector<int> ids;
    const int active = link.ActiveRecord();
    for (int i = 0; i < link.RecordCount(); ++i) {
        link.SetActiveRecord(i);
        ids.push_back(Id(*link.DataSet()));
    }
    link.SetActiveRecord(active);
    return ids;
}

} // namespace

// Records, buffers and navigation ---------------------------------------------------------------

TEST(TMemDataSet, NavigatesWithABufferWindow)
{
    auto ds = Numbers(10);
    TDataSource source(ds.get());
    TRecordingLink link;
    link.SetDataSource(&source);
    link.SetBufferCount(3);
    ds->Open();
    EXPECT_EQ(ds->BufferCount(), 3);
    EXPECT_EQ(ds->RecordCount(), 10);
    EXPECT_TRUE(ds->Bof());
    EXPECT_EQ(Window(link), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(link.ActiveRecord(), 0);

    // The first two moves stay inside the window and just shift the active row from 0 to 2. From
    // there the window has to follow: it goes from 1-3 to 2-4 and then to 3-5, while the active
    // row stays at 2. The last event is a scroll by one and not by two, as each step moves the
    // window on its own.
    ds->Next();
    ds->Next();
    EXPECT_EQ(link.ActiveRecord(), 2);
    ds->Next();
    ds->Next(); // two records scroll in at the end of the window
    EXPECT_EQ(Id(*ds), 5);
    EXPECT_EQ(ds->RecNo(), 5);
    EXPECT_EQ(link.ActiveRecord(), 2);
    EXPECT_EQ(Window(link), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(link.Events.back(), "scrolled 1");

    // From row 2 of the window 3-5 two steps back reach row 0, record 3. The third has to bring
    // record 2 in at the front, and record 5 drops out at the end.
    ds->Prior();
    ds->Prior();
    ds->Prior(); // one record scrolls in at the start
    EXPECT_EQ(Id(*ds), 2);
    EXPECT_EQ(link.ActiveRecord(), 0);
    EXPECT_EQ(Window(link), (std::vector<int>{2, 3, 4}));

    ds->Last();
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(Window(link), (std::vector<int>{8, 9, 10}));
    EXPECT_EQ(link.ActiveRecord(), 2);
    ds->Next();
    EXPECT_EQ(Id(*ds), 10);

    ds->First();
    // MoveBy returns the distance really moved: asked for 100 from record 1 it goes 9 and sets
    // Eof. Going back 4 from record 10 uses up the two rows above it in the window 8-10 and
    // scrolls by two more, which leaves 6 as the top row.
    EXPECT_EQ(ds->MoveBy(100), 9);
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(ds->MoveBy(-4), -4);
    EXPECT_EQ(Id(*ds), 6);
    EXPECT_EQ(Window(link), (std::vector<int>{6, 7, 8}));

    const TBookmark six = ds->GetBookmark();
    ds->SetRecNo(2);
    EXPECT_EQ(Id(*ds), 2);
    ds->GotoBookmark(six);
    EXPECT_EQ(Id(*ds), 6);
    EXPECT_EQ(link.RecordCount(), 3);
    EXPECT_TRUE(ds->BookmarkValid(six));

    ds->Close();
    EXPECT_EQ(ds->RecordCount(), 0);
    EXPECT_EQ(link.Events.back(), "inactive");
}

// A link that asks for more buffers widens the window; when it goes, the window narrows around
// the active record.
TEST(TMemDataSet, BufferCountFollowsTheLinks)
{
    auto ds = Numbers(10);
    TDataSource source(ds.get());
    TRecordingLink small;
    small.SetDataSource(&source);
    small.SetBufferCount(2);
    ds->Open();
    ds->MoveBy(6);
    EXPECT_EQ(Window(small), (std::vector<int>{6, 7}));
    {
        TRecordingLink large;
        large.SetDataSource(&source);
        // With both links attached the dataset keeps as many rows as the larger one asks for. The
        // small link still shows two of them and moves its own part along with the active record:
        // 8 and 9 after two steps forward to 9, 5 and 6 after four steps back to 5.
        large.SetBufferCount(5);
        EXPECT_EQ(ds->BufferCount(), 5);
        EXPECT_EQ(Id(*ds), 7);
        EXPECT_EQ(ds->RecordBufferCount(), 5);
        ds->Next();
        ds->Next();
        EXPECT_EQ(Window(small), (std::vector<int>{8, 9}));
        ds->Prior();
        ds->Prior();
        ds->Prior();
        ds->Prior();
        EXPECT_EQ(Id(*ds), 5);
        EXPECT_EQ(Window(small), (std::vector<int>{5, 6}));
    }
    // The large link has left with its scope. Record 5 must stay current and inside the narrowed
    // window, but which neighbour shares the window is left open, so the check looks for 5 alone.
    // Two steps forward then settle it: 7 is the bottom row and 6 stands above it.
    EXPECT_EQ(ds->BufferCount(), 2);
    EXPECT_EQ(Id(*ds), 5);
    EXPECT_EQ(small.RecordCount(), 2);
    std::vector<int> window = Window(small);
    EXPECT_NE(std::find(window.begin(), window.end(), 5), window.end());
    ds->Next();
    ds->Next();
    EXPECT_EQ(Id(*ds), 7);
    EXPECT_EQ(Window(small), (std::vector<int>{6, 7}));
}

TEST(TMemDataSet, LinksOutliveTheirDataset)
{
    // Source and link are declared outside the inner scope so that the dataset is destroyed first.
    // Its destruction has to clear the source's pointer and tell the link, or the checks below
    // would go through a dataset that no longer exists.
    TDataSource source;
    TRecordingLink link;
    link.SetDataSource(&source);
    {
        auto ds = Numbers(2);
        source.SetDataSet(ds.get());
        ds->Open();
        EXPECT_TRUE(link.Active());
    }
    EXPECT_EQ(source.DataSet(), nullptr);
    EXPECT_FALSE(link.Active());
    EXPECT_EQ(link.RecordCount(), 0);
}

TEST(TMemDataSet, EmptyDatasetReadsNothing)
{
    auto ds = Numbers(0);
    // With no record both ends are true at once and RecNo is 0, while a field can still be asked
    // and answers null. Delete and a write to a field are refused for different reasons: the first
    // finds no record, the second finds the dataset browsing.
    ds->Open();
    EXPECT_TRUE(ds->Bof());
    EXPECT_TRUE(ds->Eof());
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_TRUE(ds->FieldByName(QStringLiteral("ID"))->IsNull());
    EXPECT_EQ(ds->RecNo(), 0);
    EXPECT_TRUE(ds->IsSequenced());
    EXPECT_EQ(ErrorOf([&] { ds->Delete(); }),
              QStringLiteral("Test: Cannot perform this operation on an empty dataset"));
    EXPECT_EQ(ErrorOf([&] { ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(1); }),
              QStringLiteral("Test: Dataset not in edit or insert mode"));
}

TEST(TMemDataSet, EditPostAndCancel)
{
    auto ds = Numbers(3);
    ds->Open();
    TField *name = ds->FieldByName(QStringLiteral("NAME"));
    ds->Next();
    ds->Edit();
    EXPECT_EQ(ds->State(), dsEdit);
    // While the edit is open two versions of the record can be read: the field and NewValue give
    // "two" from the edit, OldValue still gives "n2" from the stored record. Post makes the edited
    // version the stored one and keeps the position.
    name->SetAsString(QStringLiteral("two"));
    EXPECT_TRUE(ds->Modified());
    EXPECT_EQ(name->OldValue().AsString(), QStringLiteral("n2"));
    EXPECT_EQ(name->NewValue().AsString(), QStringLiteral("two"));
    ds->Post();
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(name->AsString(), QStringLiteral("two"));
    EXPECT_EQ(ds->RecNo(), 2);

    ds->Edit();
    name->SetAsString(QStringLiteral("lost"));
    ds->Cancel();
    EXPECT_EQ(name->AsString(), QStringLiteral("two"));
    EXPECT_EQ(ds->Column(QStringLiteral("NAME")),
              (std::vector<QString>{QStringLiteral("n1"), QStringLiteral("two"),
                                    QStringLiteral("n3")}));

    // Moving away posts an edit that changed something.
    ds->Edit();
    name->SetAsString(QStringLiteral("kept"));
    ds->Next();
    EXPECT_EQ(ds->State(), dsBrowse);
    ds->Prior();
    EXPECT_EQ(name->AsString(), QStringLiteral("kept"));
}

// Values kept outside the record (heap texts and bytes) are shared between the record and the
// buffer being edited; cancelling leaves the record's own values intact.
TEST(TMemDataSet, CancelKeepsOutOfLineValues)
{
    TTestMemDataSet ds({{"S", dtExtString, 50}, {"W", dtExtWideString, 50}, {"V", dtExtVarBytes, 50}},
                       {{Variant("original"), Variant(QStringLiteral("wide")),
                         Variant::FromBytes(QByteArray("bytes"))}});
    ds.Open();
    // Damage to a shared text shows late: if a cancel released or overwrote the value the record
    // still points to, it may be the next edit that runs into it. The rounds therefore repeat edit
    // and cancel on the same record, with texts longer than the stored ones.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ds.Edit();
        ds.Fields()[0]->SetAsString(QStringLiteral("changed %1 to a longer text").arg(round));
        ds.Fields()[1]->SetAsString(QStringLiteral("changed %1 to a longer text").arg(round));
        ds.Fields()[2]->SetAsBytes(QByteArray("changed"));
        ds.Cancel();
        EXPECT_EQ(ds.Fields()[0]->AsString(), QStringLiteral("original"));
        EXPECT_EQ(ds.Fields()[1]->AsString(), QStringLiteral("wide"));
        EXPECT_EQ(ds.Fields()[2]->GetAsBytes(), QByteArray("bytes"));
    }
    ds.Insert();
    ds.Fields()[0]->SetAsString(QStringLiteral("inserted"));
    ds.Cancel();
    EXPECT_EQ(ds.Fields()[0]->AsString(), QStringLiteral("original"));
}

// Closing in the middle of an edit frees the edit's own out-of-line values and leaves the
// stored record's values, which the edit shared until it changed them, as they were.
TEST(TMemDataSet, ClosingDuringAnEditFreesTheEditsValues)
{
    TTestMemDataSet ds({{"S", dtExtString, 50}, {"W", dtExtWideString, 50}, {"V", dtExtVarBytes, 50}},
                       {{Variant("original"), Variant(QStringLiteral("wide")),
                         Variant::FromBytes(QByteArray("bytes"))}});
    ds.Open();
    ds.Edit();
    ds.Fields()[0]->SetAsString(QStringLiteral("changed to a longer text"));
    ds.Fields()[1]->SetAsString(QStringLiteral("changed to a longer text"));
    ds.Fields()[2]->SetAsBytes(QByteArray("changed"));
    ds.Close();
    ds.Open();
    EXPECT_EQ(ds.Fields()[0]->AsString(), QStringLiteral("original"));
    EXPECT_EQ(ds.Fields()[1]->AsString(), QStringLiteral("wide"));
    EXPECT_EQ(ds.Fields()[2]->GetAsBytes(), QByteArray("bytes"));
}

// While a cancel switches back to browsing, and until the record is read again, the buffer
// still holds the whole record it had: its heap texts and large values stay readable next to
// its inline ones (an edited large value has already rolled back).
TEST(TMemDataSet, CancelKeepsTheBufferWholeUntilItIsReadAgain)
{
    TTestMemDataSet ds({{"ID", dtInt32}, {"S", dtExtString, 50}, {"NOTE", dtMemo}},
                       {{Variant(1), Variant("original"), Variant("note")}});
    ds.Open();
    std::vector<QString> seen;
    TDataSource source(&ds);
    // The handler runs in the middle of Cancel, at the switch back to dsBrowse, and writes down
    // what the fields answer at that moment. Reading the fields after Cancel would show the record
    // as read again and miss this stage.
    source.OnStateChange = [&](TDataSource &) {
        if (ds.State() == dsBrowse)
            for (TField *field : ds.FieldList())
                seen.push_back(field->IsNull() ? QStringLiteral("null") : field->AsString());
    };
    // In both cases ID and S still show the cancelled entries, 2 and "changed". They differ in the
    // memo: an edit has put it back to "note" before the state changes, while an insert has no
    // earlier value to return to and still shows "changed note".
    const struct { const char *name; bool inserting; std::vector<QString> seen; } cases[] = {
        {"edit", false, Texts({"2", "changed", "note"})},
        {"insert", true, Texts({"2", "changed", "changed note"})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.inserting)
            ds.Insert();
        else
            ds.Edit();
        ds.Fields()[0]->SetAsInteger(2);
        ds.Fields()[1]->SetAsString(QStringLiteral("changed"));
        ds.Fields()[2]->SetAsString(QStringLiteral("changed note"));
        seen.clear();
        ds.Cancel();
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(ds.Fields()[1]->AsString(), QStringLiteral("original"));
        EXPECT_EQ(ds.Fields()[2]->AsString(), QStringLiteral("note"));
    }
}

// A refresh from the after-cancel event drops the texts the cancel kept alive with the rest of
// the old records: the cancel does not release them again, but gives back the large values it
// kept (under the leak checker, one kept would be a leak).
TEST(TMemDataSet, CancelFollowedByARefreshFromItsEvent)
{
    TTestMemDataSet ds({{"ID", dtInt32}, {"S", dtExtString, 50}, {"NOTE", dtMemo}},
                       {{Variant(1), Variant("original"), Variant("note")},
                        {Variant(2), Variant("second"), Variant("more")}});
    ds.Open();
    ds.AfterCancel = [](TDataSet &dataSet) { dataSet.Refresh(); };
    for (const bool inserting : {false, true}) {
        SCOPED_TRACE(inserting);
        if (inserting)
            ds.Insert();
        else
            ds.Edit();
        ds.Fields()[1]->SetAsString(QStringLiteral("changed"));
        ds.Fields()[2]->SetAsString(QStringLiteral("changed note"));
        ds.Cancel();
        EXPECT_EQ(ds.Column(QStringLiteral("S")), Texts({"original", "second"}));
        EXPECT_EQ(ds.Column(QStringLiteral("NOTE")), Texts({"note", "more"}));
    }
}

TEST(TMemDataSet, InsertAppendAndDelete)
{
    auto ds = Numbers(3);
    ds->Open();
    ds->Next();
    ds->Insert();
    // The new record is not in the store until Post, so it has no number yet (-1) and no old
    // value. Post puts it in front of the record that was current, ID 2, and it becomes number 2:
    // 1, 15, 2, 3.
    EXPECT_EQ(ds->RecNo(), -1);
    EXPECT_TRUE(ds->FieldByName(QStringLiteral("ID"))->OldValue().IsNull());
    ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(15);
    ds->Post();
    EXPECT_EQ(Id(*ds), 15);
    EXPECT_EQ(ds->RecNo(), 2);

    ds->Append();
    ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(99);
    ds->Post();
    EXPECT_EQ(ds->RecNo(), 5);

    ds->Insert();
    ds->Cancel(); // nothing stays of a cancelled insert
    EXPECT_EQ(ds->RecordCount(), 5);

    // The order is now 1, 15, 2, 3, 99, so record 3 is the one with ID 2. When it goes, the record
    // behind it moves up into its place.
    ds->SetRecNo(3);
    ds->Delete();
    EXPECT_EQ(Id(*ds), 3); // the next record becomes current
    EXPECT_EQ(ds->RecordCount(), 4);
    EXPECT_EQ(ds->Column(QStringLiteral("ID")),
              (std::vector<QString>{QStringLiteral("1"), QStringLiteral("15"),
                                    QStringLiteral("3"), QStringLiteral("99")}));

    ds->Last();
    ds->Delete(); // the last record goes: its predecessor becomes current
    EXPECT_EQ(Id(*ds), 3);
    // AppendRecord inserts, fills the fields in their order and posts in one call. The two calls
    // bring the three records left, 1, 15 and 3, to five, and the last one appended is current.
    ds->AppendRecord({Variant(99), Variant()});
    ds->AppendRecord({Variant(7), Variant("seven")});
    EXPECT_EQ(ds->RecordCount(), 5);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("seven"));

    auto empty = Numbers(0);
    empty->Open();
    empty->Insert();
    empty->FieldByName(QStringLiteral("ID"))->SetAsInteger(1);
    empty->Post();
    EXPECT_EQ(empty->RecordCount(), 1);
    EXPECT_EQ(empty->RecNo(), 1);
}

TEST(TMemDataSet, ReadOnlyDatasetRefusesChanges)
{
    auto ds = Numbers(2);
    ds->ReadOnly = true;
    ds->Open();
    const QString refused = QStringLiteral("Test: Cannot modify a read-only dataset");
    EXPECT_EQ(ErrorOf([&] { ds->Edit(); }), refused);
    EXPECT_EQ(ErrorOf([&] { ds->Append(); }), refused);
    EXPECT_EQ(ErrorOf([&] { ds->Delete(); }), refused);
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(ds->RecordCount(), 2);
}

TEST(TMemDataSet, PostChecksRequiredFieldsAndConstraints)
{
    TTestMemDataSet ds({{"ID", dtInt32}, {"NAME", dtString, 20}});
    auto *id = ds.AddField<TIntegerField>(QStringLiteral("ID"));
    auto *name = ds.AddField<TStringField>(QStringLiteral("NAME"), 20);
    name->Required = true;
    TCheckConstraint positive;
    positive.CustomConstraint = QStringLiteral("ID > 0");
    positive.ErrorMessage = QStringLiteral("ID must be positive");
    ds.Constraints().push_back(positive);
    ds.Open();

    // A refused Post leaves the record open in dsInsert with what was entered, so the program can
    // correct it and post again. The first attempt lacks NAME, the second has it but an ID of -1
    // breaks the record constraint, the third with ID 2 passes. Until then nothing is stored and
    // RecordCount stays 0.
    ds.Append();
    id->SetAsInteger(1);
    EXPECT_EQ(ErrorOf([&] { ds.Post(); }), QStringLiteral("Test: Field 'NAME' must have a value"));
    EXPECT_EQ(ds.State(), dsInsert);
    name->SetAsString(QStringLiteral("a"));
    id->SetAsInteger(-1);
    EXPECT_EQ(ErrorOf([&] { ds.Post(); }), QStringLiteral("ID must be positive"));
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_EQ(ds.RecordCount(), 0);
    id->SetAsInteger(2);
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 1);

    // A field constraint refuses the value as it is written.
    ds.Close();
    id->CustomConstraint = QStringLiteral("ID < 100");
    id->ConstraintErrorMessage = QStringLiteral("ID too large");
    ds.Open();
    ds.Append();
    name->SetAsString(QStringLiteral("b"));
    // The check of a field constraint comes with the assignment and not with Post: 500 is refused
    // on the spot, and 50 can then be entered in the same record.
    EXPECT_EQ(ErrorOf([&] { id->SetAsInteger(500); }), QStringLiteral("ID too large"));
    id->SetAsInteger(50);
    ds.Post();
}

TEST(TMemDataSet, NewRecordsTakeDefaultsAndEventFailuresCancel)
{
    auto ds = Numbers(1);
    auto *id = ds->AddField<TIntegerField>(QStringLiteral("ID"));
    auto *name = ds->AddField<TStringField>(QStringLiteral("NAME"), 20);
    // ReadOnly holds off writes by the program, but the default still has to get in when the
    // record is made. The default is an expression and not plain text, so the string stands in
    // quotes and its apostrophe is doubled: 'it''s' becomes it's.
    name->ReadOnly = true;
    name->DefaultExpression = QStringLiteral("'it''s'");
    id->DefaultExpression = QStringLiteral("42");
    ds->Open();
    ds->Append();
    EXPECT_EQ(name->AsString(), QStringLiteral("it's"));
    EXPECT_EQ(id->AsInteger(), 42);
    EXPECT_EQ(ErrorOf([&] { name->SetAsString(QStringLiteral("x")); }),
              QStringLiteral("Test: Field 'NAME' cannot be modified"));
    ds->Cancel();

    // A failing event in the middle of Append must not leave a half-made record: the dataset
    // cancels the insert, passes the exception on and is browsing its single record again.
    ds->OnNewRecord = [](TDataSet &) { throw Exception(QStringLiteral("refused")); };
    EXPECT_EQ(ErrorOf([&] { ds->Append(); }), QStringLiteral("refused"));
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(ds->RecordCount(), 1);
}

TEST(TMemDataSet, CalculatedFieldsLiveInTheRecordSet)
{
    auto ds = Numbers(3);
    auto *id = ds->AddField<TIntegerField>(QStringLiteral("ID"));
    ds->AddField<TStringField>(QStringLiteral("NAME"), 20);
    auto *twice = ds->AddField<TIntegerField>(QStringLiteral("TWICE"), 0, fkCalculated);
    int calls = 0;
    // The handler reads a data field of the record being calculated and writes the calculated one,
    // ID 1 giving 2 and ID 3 giving 6. The dataset calls it by itself; the test just reads TWICE.
    ds->OnCalcFields = [&](TDataSet &) {
        ++calls;
        twice->SetAsInteger(id->AsInteger() * 2);
    };
    ds->Open();
    EXPECT_EQ(twice->AsInteger(), 2);
    ds->Last();
    EXPECT_EQ(twice->AsInteger(), 6);
    EXPECT_GT(calls, 0);
    ds->Edit();
    id->SetAsInteger(10);
    EXPECT_EQ(twice->AsInteger(), 20); // recalculated when a data field changes
    ds->Post();
    // The handler put in here tries to set the data field ID while fields are being calculated.
    // Although the dataset was in dsEdit when Post was called, the write is refused with the
    // message for a dataset that is not being edited.
    EXPECT_EQ(ErrorOf([&] {
                  ds->Edit();
                  ds->OnCalcFields = [&](TDataSet &) { id->SetAsInteger(1); };
                  ds->Post();
              }),
              QStringLiteral("Test: Dataset not in edit or insert mode"));
}

TEST(TMemDataSet, CalculatedFieldPlacesAndCaching)
{
    // Kept in the record set and computed per read, kept and computed once, or in the area
    // after the record data.
    const struct { bool inRecordSet, cached; bool computedOnRead; } cases[] = {
        {true, false, true}, {true, true, false}, {false, false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.inRecordSet << c.cached);
        auto ds = Numbers(3);
        ds->CalcFieldsInRecordSet = c.inRecordSet;
        ds->CacheCalcFields = c.cached;
        ds->SetRecordSet(std::move(ds->FIRecordSet)); // hooks follow the switches
        auto *id = ds->AddField<TIntegerField>(QStringLiteral("ID"));
        ds->AddField<TStringField>(QStringLiteral("NAME"), 20);
        auto *label = ds->AddField<TStringField>(QStringLiteral("LABEL"), 12, fkCalculated);
        int calls = 0;
        ds->OnCalcFields = [&](TDataSet &) {
            ++calls;
            label->SetAsString(QStringLiteral("#") + id->AsString());
        };
        ds->Open();
        // The count after Open separates the two ways: with caching the three calls are made while
        // the records are read, and walking the column adds none; without it reading the rows
        // calls the handler again, so the count has to rise.
        const int afterOpen = calls;
        EXPECT_EQ(ds->Column(QStringLiteral("LABEL")),
                  (std::vector<QString>{QStringLiteral("#1"), QStringLiteral("#2"),
                                        QStringLiteral("#3")}));
        if (c.computedOnRead)
            EXPECT_GT(calls, afterOpen);
        else
            EXPECT_EQ(calls, 3); // once per record when the records were read
    }
}

TEST(TMemDataSet, LookupFieldsTakeTheirValueFromAnotherDataset)
{
    auto master = Numbers(3);
    master->Open();
    // The value of REF is searched in ID of the other dataset and the NAME found there is shown: 2
    // gives n2, 3 gives n3. A null reference finds nothing and shows null. The other dataset is
    // opened before, since it is searched while this one is read.
    TTestMemDataSet ds({{"REF", dtInt32}}, {{Variant(2)}, {Variant(3)}, {Variant()}});
    ds.AddField<TIntegerField>(QStringLiteral("REF"));
    auto *name = ds.AddField<TStringField>(QStringLiteral("REF_NAME"), 20, fkLookup);
    name->KeyFields = QStringLiteral("REF");
    name->LookupDataSet = master.get();
    name->LookupKeyFields = QStringLiteral("ID");
    name->LookupResultField = QStringLiteral("NAME");
    ds.Open();
    EXPECT_EQ(ds.Column(QStringLiteral("REF_NAME")),
              (std::vector<QString>{QStringLiteral("n2"), QStringLiteral("n3"),
                                    QStringLiteral("null")}));
    EXPECT_EQ(master->RecNo(), 1); // looking up leaves the other dataset where it was
}

TEST(TMemDataSet, DisabledControlsHearOneChangeAtTheEnd)
{
    auto ds = Numbers(5);
    TDataSource source(ds.get());
    TRecordingLink link;
    link.SetDataSource(&source);
    ds->Open();
    // Opening has already filled the list, so it is emptied first. Two moves under disabled
    // controls must leave it empty; one "changed" then stands for both, and the link can read the
    // new position from the dataset.
    link.Events.clear();
    ds->DisableControls();
    ds->Next();
    ds->Last();
    EXPECT_TRUE(link.Events.empty());
    ds->EnableControls();
    EXPECT_EQ(link.Events, (std::vector<std::string>{"changed"}));
}

TEST(TMemDataSet, LargeValuesRollBackWithTheEdit)
{
    TTestMemDataSet ds({{"ID", dtInt32}, {"NOTE", dtMemo}, {"DATA", dtBlob}},
                       {{Variant(1), Variant("first"), Variant::FromBytes(QByteArray("\x01"))}});
    ds.Open();
    TField *note = ds.FieldByName(QStringLiteral("NOTE"));
    TField *data = ds.FieldByName(QStringLiteral("DATA"));
    EXPECT_NE(dynamic_cast<TMemoField *>(note), nullptr);
    // Within the edit the field already answers "changed", so the new text is in use before Post,
    // and Cancel has to bring "first" back. The next edit posts "second", and the field's Modified
    // mark outlasts that post.
    ds.Edit();
    note->SetAsString(QStringLiteral("changed"));
    EXPECT_EQ(note->AsString(), QStringLiteral("changed"));
    ds.Cancel();
    EXPECT_EQ(note->AsString(), QStringLiteral("first"));

    ds.Edit();
    note->SetAsString(QStringLiteral("second"));
    ds.Post();
    EXPECT_TRUE(note->Modified);
    EXPECT_EQ(note->AsString(), QStringLiteral("second"));

    // The bytes of the cancelled record must not turn up in the next one: the second Append leaves
    // DATA unset, and the field has to read null after Post, not "xyz".
    ds.Append();
    data->SetAsBytes(QByteArray("xyz"));
    ds.Cancel(); // the new record's values go with it
    ds.Append();
    ds.FieldByName(QStringLiteral("ID"))->SetAsInteger(2);
    note->SetAsString(QStringLiteral("new"));
    ds.Post();
    EXPECT_EQ(ds.Column(QStringLiteral("NOTE")),
              (std::vector<QString>{QStringLiteral("second"), QStringLiteral("new")}));
    EXPECT_TRUE(data->IsNull());
    EXPECT_EQ(ErrorOf([&] { ds.GetBlobByField(ds.FieldByName(QStringLiteral("ID"))); }),
              QStringLiteral("Test: Field is not BLOB"));
}

// Field definitions and values ------------------------------------------------------------------

TEST(TMemDataSet, FieldDefinitionsFromDescriptors)
{
    TTestMemDataSet ds({{"S0", dtString, 0},
                        {"S", dtExtString, 30},
                        {"I", dtInt32, 10},
                        {"B", dtBCD, 12, 2},
                        {"F", dtFloat, 15},
                        {"W", dtWideString, 5},
                        {"V", dtVarBytes, 8},
                        {"D", dtDate}});
    ds.Data->OnDescribe = [](TFieldDesc &desc) {
        desc.Required = desc.Name == QStringLiteral("S");
        desc.ReadOnly = desc.Hidden = desc.Name == QStringLiteral("I");
        desc.Fixed = desc.Name == QStringLiteral("S0");
    };
    ds.UpdateFieldDefs();
    // Size and precision depend on the type. A text takes its length as Size, with 0 raised to 1
    // for S0; a BCD column of 12 digits and scale 2 gets the scale as Size and the digits as
    // Precision; the integer and the float have just a precision, such as 10 for I.
    const struct { const char *name; TFieldType type; int size, precision, attributes; bool required; }
        expected[] = {{"S0", ftString, 1, 0, faFixed, false},
                      {"S", ftString, 30, 0, 0, true},
                      {"I", ftInteger, 0, 10, faReadonly | faHiddenCol, false},
                      {"B", ftBCD, 2, 12, 0, false},
                      {"F", ftFloat, 0, 15, 0, false},
                      {"W", ftWideString, 5, 0, 0, false},
                      {"V", ftVarBytes, 8, 0, 0, false},
                      {"D", ftDate, 0, 0, 0, false}};
    ASSERT_EQ(ds.FieldDefs().Count(), int(std::size(expected)));
    for (int i = 0; i < ds.FieldDefs().Count(); ++i) {
        const auto &e = expected[i];
        const TFieldDef &def = *ds.FieldDefs()[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(def.Name, QString::fromUtf8(e.name));
        EXPECT_EQ(def.DataType, e.type);
        EXPECT_EQ(def.Size, e.size);
        EXPECT_EQ(def.Precision, e.precision);
        EXPECT_EQ(def.Attributes, e.attributes);
        EXPECT_EQ(def.Required, e.required);
        EXPECT_EQ(def.FieldNo, i + 1);
    }

    // Without the required-fields switch no definition is required.
    ds.UnPrepare();
    ds.RequiredFields = false;
    ds.UpdateFieldDefs();
    EXPECT_FALSE(ds.FieldDefs()[1]->Required);

    TTestMemDataSet unknown({{"X", dtUnknown}});
    EXPECT_EQ(ErrorOf([&] { unknown.Open(); }), QStringLiteral("Test: Data type is not supported"));
}

TEST(TMemDataSet, DefaultFieldsTypedValues)
{
    // One record covers columns of many forms. Some values sit at a limit: 65535 is the largest a
    // 16-bit unsigned column holds, and 1 << 40 does not fit 32 bits, so a read through a narrower
    // type would show. The date, 29 February, exists in leap years alone.
    TTestMemDataSet ds({{"S", dtExtString, 10},
                        {"W", dtWideString, 4},
                        {"I8", dtInt8},
                        {"U16", dtUInt16},
                        {"L", dtInt64},
                        {"F", dtFloat},
                        {"C", dtBCD, 10, 2},
                        {"B", dtBoolean},
                        {"D", dtDate},
                        {"T", dtDateTime},
                        {"M", dtMemo}},
                       {{Variant("abc"), Variant(QStringLiteral("wxyz")), Variant(-5),
                         Variant(65535), Variant(static_cast<long long>(1) << 40), Variant(2.5),
                         Variant(Currency::FromScaled(12345)), Variant(true),
                         Variant::FromDateTime(EncodeDate(2024, 2, 29)),
                         Variant::FromDateTime(EncodeDateTime(2024, 2, 29, 13, 14, 15, 16)),
                         Variant("memo text")}});
    ds.Open();
    ASSERT_EQ(ds.Fields().Count(), 11);
    EXPECT_NE(dynamic_cast<TShortintField *>(ds.FieldByName(QStringLiteral("I8"))), nullptr);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("S"))->AsString(), QStringLiteral("abc"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("W"))->AsString(), QStringLiteral("wxyz"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("I8"))->AsInteger(), -5);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("U16"))->AsInteger(), 65535);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("L"))->AsLargeInt(), int64_t(1) << 40);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("F"))->AsFloat(), 2.5);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("C"))->AsCurrency(), Currency::FromScaled(12345));
    // FromScaled(12345) is 1.2345, as Currency counts ten-thousandths. Read as Currency the value
    // keeps its four decimals; read by field number it comes in the column's scale of 2, so the
    // text is 1.23.
    TBcd bcd{}; // read by number, a BCD value comes as a decimal record of the field's scale
    ASSERT_TRUE(ds.GetFieldData(ds.FieldByName(QStringLiteral("C"))->FieldNo(), &bcd));
    EXPECT_EQ(BcdToStr(bcd), QStringLiteral("1.23"));
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("B"))->AsBoolean());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("D"))->AsDateTime(), EncodeDate(2024, 2, 29));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("T"))->AsDateTime(),
              EncodeDateTime(2024, 2, 29, 13, 14, 15, 16));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("M"))->AsString(), QStringLiteral("memo text"));

    ds.Edit();
    // Text too long for the field is cut before a character that would not fit whole.
    ds.FieldByName(QStringLiteral("S"))->SetAsString(QStringLiteral("012345678\u00e9"));
    // The field holds 10 bytes of text. The nine digits take nine, and the accented letter takes
    // two in UTF-8, so it would end at byte 11. Half of it would be a broken character, so it is
    // left out whole, while plain digits fill the ten bytes to the end.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("S"))->AsString(), QStringLiteral("012345678"));
    ds.FieldByName(QStringLiteral("S"))->SetAsString(QStringLiteral("0123456789abc"));
    ds.FieldByName(QStringLiteral("W"))->SetAsString(QStringLiteral("uvwxyz"));
    ds.FieldByName(QStringLiteral("D"))->SetAsDateTime(EncodeDate(1899, 12, 29));
    ds.FieldByName(QStringLiteral("M"))->SetAsString(QStringLiteral("new memo"));
    ds.FieldByName(QStringLiteral("F"))->Clear();
    // A number outside the type is refused and not wrapped: cut to 8 bits, 200 would have come out
    // as -56. The message gives the value, the field and the range.
    EXPECT_EQ(ErrorOf([&] { ds.FieldByName(QStringLiteral("I8"))->SetAsInteger(200); }),
              QStringLiteral("200 is not a valid value for field 'I8'. The allowed range is "
                             "-128 to 127"));
    // A text that is no date is said in words, naming what the field holds; the value stays.
    const struct
    {
        const char *field, *text, *message;
    } refused[] = {{"D", "x", "'x' is not a valid date"},
                   {"T", "2024-13-45", "'2024-13-45' is not a valid date and time"}};
    for (const auto &r : refused) {
        SCOPED_TRACE(r.field);
        TField &field = *ds.FieldByName(QString::fromUtf8(r.field));
        const double before = field.AsDateTime();
        EXPECT_EQ(ErrorOf([&] { field.SetAsString(QString::fromUtf8(r.text)); }),
                  QString::fromUtf8(r.message));
        EXPECT_EQ(field.AsDateTime(), before);
    }
    ds.Post();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("S"))->AsString(), QStringLiteral("0123456789"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("W"))->AsString(), QStringLiteral("uvwx"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("D"))->AsDateTime(), EncodeDate(1899, 12, 29));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("M"))->AsString(), QStringLiteral("new memo"));
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("F"))->IsNull());
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("F"))->Value().IsNull());
}

TEST(TMemDataSet, TimestampGuidAndBytesColumns)
{
    const TSQLTimeStamp stamp{2023, 12, 31, 23, 59, 58, 123456000};
    const TSQLTimeStampOffset offset{2023, 1, 2, 3, 4, 5, 0, -5, 30};
    const QByteArray guid("{01234567-89AB-CDEF-0123-456789ABCDEF}");
    // The bytes of VB are given with their length because the first one is 0: taken from the
    // pointer alone, the array would end before it and be empty.
    TTestMemDataSet ds({{"TS", dtSQLTimeStamp},
                        {"TSO", dtSQLTimeStampOffset},
                        {"G", dtGuid, 38},
                        {"VB", dtVarBytes, 4},
                        {"X", dtExtended}},
                       {{Variant(stamp), Variant(offset), Variant(guid),
                         Variant::FromBytes(QByteArray("\x00\x01\x02", 3)), Variant(1.25)}});
    ds.AddField<TSQLTimeStampField>(QStringLiteral("TS"));
    auto *withOffset = ds.AddField<TSQLTimeStampOffsetField>(QStringLiteral("TSO"));
    ds.AddField<TGuidField>(QStringLiteral("G"), 38);
    ds.AddField<TVarBytesField>(QStringLiteral("VB"), 4);
    ds.AddField<TExtendedField>(QStringLiteral("X"));
    ds.Open(); // a timestamp-with-offset field fits a column of field type 99
    EXPECT_EQ(int(ds.FieldDefs()[1]->DataType), 99);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("TS"))->Value().AsSQLTimeStamp(), stamp);
    EXPECT_EQ(withOffset->Value().AsSQLTimeStampOffset(), offset);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("G"))->AsString(), QString::fromLatin1(guid));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("VB"))->GetAsBytes(), QByteArray("\x00\x01\x02", 3));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("X"))->AsFloat(), 1.25);
    ds.Edit();
    // Six bytes go into a column of four, so the last two are cut and "abcd" is stored. The
    // timestamp column takes a plain date and time as well and must give the same one back.
    ds.FieldByName(QStringLiteral("VB"))->SetAsBytes(QByteArray("abcdef"));
    ds.FieldByName(QStringLiteral("X"))->SetAsFloat(-2.5);
    ds.FieldByName(QStringLiteral("TS"))->SetAsDateTime(EncodeDateTime(2001, 2, 3, 4, 5, 6, 0));
    TField &stampField = *ds.FieldByName(QStringLiteral("TS"));
    EXPECT_EQ(ErrorOf([&] { stampField.SetAsString(QStringLiteral("x")); }),
              QStringLiteral("'x' is not a valid date and time"));
    ds.Post();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("VB"))->GetAsBytes(), QByteArray("abcd"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("X"))->AsFloat(), -2.5);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("TS"))->AsDateTime(),
              EncodeDateTime(2001, 2, 3, 4, 5, 6, 0));
}

TEST(TMemDataSet, PersistentFieldsAreCheckedAgainstTheirColumns)
{
    {
        TTestMemDataSet ds({{"NAME", dtString, 40}, {"AMOUNT", dtCurrency}});
        // The field is declared with 10, but the column is 40 wide. Open has to widen it, or
        // values longer than 10 would not fit. AMOUNT shows that the types need not be the same: a
        // float field is accepted for a currency column.
        auto *name = ds.AddField<TStringField>(QStringLiteral("NAME"), 10);
        ds.AddField<TFloatField>(QStringLiteral("AMOUNT"));
        ds.Open();
        EXPECT_EQ(name->Size(), 40); // persistent text follows the width of the data
    }
    {
        TTestMemDataSet ds({{"AMOUNT", dtFloat}});
        ds.AddField<TIntegerField>(QStringLiteral("AMOUNT"));
        EXPECT_EQ(ErrorOf([&] { ds.Open(); }),
                  QStringLiteral("Test: Type mismatch for field 'AMOUNT', expecting: Integer "
                                 "actual: Float"));
        EXPECT_FALSE(ds.Active());
    }
    {
        TTestMemDataSet ds({{"ID", dtInt32}});
        ds.AddField<TIntegerField>(QStringLiteral("MISSING"));
        EXPECT_EQ(ErrorOf([&] { ds.Open(); }), QStringLiteral("Test: Field 'MISSING' not found"));
    }
}

TEST(TMemDataSet, FieldValidationSeesTheNewValue)
{
    auto ds = Numbers(1);
    ds->Open();
    TField *id = ds->FieldByName(QStringLiteral("ID"));
    int seen = 0;
    // During the event the field answers the value about to be set and not the one in the record,
    // which is how the handler can judge it. If it throws, the new value is dropped: after -3 the
    // field gives 7 again.
    id->OnValidate = [&](TField &field) {
        seen = field.AsInteger();
        if (seen < 0)
            throw Exception(QStringLiteral("negative"));
    };
    ds->Edit();
    id->SetAsInteger(7);
    EXPECT_EQ(seen, 7);
    EXPECT_EQ(ErrorOf([&] { id->SetAsInteger(-3); }), QStringLiteral("negative"));
    EXPECT_EQ(id->AsInteger(), 7);
    ds->Post();
}

// Locate and lookup -----------------------------------------------------------------------------

namespace {

// The names suit the searches: b stands twice, at ID 1 and 5, B once at ID 3, ab begins like a,
// and the record named z has a null ID. A search has to tell apart upper and lower case, whole and
// partial matches, and the first and last of equal keys.
std::unique_ptr<TTestMemDataSet> Names()
{
    return std::make_unique<TTestMemDataSet>(
        std::vector<TColumn>{{"ID", dtInt32}, {"NAME", dtString, 20}},
        std::vector<std::vector<Variant>>{{Variant(1), Variant("b")},
                                          {Variant(2), Variant("a")},
                                          {Variant(3), Variant("B")},
                                          {Variant(4), Variant("c")},
                                          {Variant(5), Variant("b")},
                                          {Variant(6), Variant("ab")},
                                          {Variant(), Variant("z")}});
}

// Extended locate options.
constexpr int lxNearest = 4, lxUp = 16;

} // namespace

TEST(TMemDataSet, LocateOnSortedAndUnsortedColumns)
{
    for (const char *index : {"", "NAME", "NAME DESC", "NAME CIS"}) {
        SCOPED_TRACE(index);
        auto ds = Names();
        ds->SetIndexFieldNames(QString::fromUtf8(index));
        ds->Open();
        TField *name = ds->FieldByName(QStringLiteral("NAME"));
        // A null found has two meanings. Without options no record matches, and Locate must return
        // false; with loPartialKey it means that the value just has to begin with the key, so "A"
        // may land on a or ab, whichever the order puts first.
        const struct { const char *key; int options; const char *found; } cases[] = {
            {"b", 0, "b"},    {"B", 0, "B"},   {"c", 0, "c"},
            {"z", 0, "z"},    {"a", 0, "a"},   {"bb", 0, nullptr},
            {"0", 0, nullptr}, {"zz", 0, nullptr},
            {"A", loPartialKey | loCaseInsensitive, nullptr},
            {"C", loCaseInsensitive, "c"}};
        for (const auto &c : cases) {
            SCOPED_TRACE(c.key);
            ds->First();
            // Standing on the second row gives a failed Locate a position to keep that is not
            // simply the first one. It also lets a match lie in front of the current record, so
            // the search has to cover the whole dataset.
            ds->Next();
            const int before = Id(*ds);
            const bool found = ds->Locate(QStringLiteral("NAME"), Variant(c.key), c.options);
            if (!c.found && c.options == 0) {
                EXPECT_FALSE(found);
                EXPECT_EQ(Id(*ds), before); // the position stays
                continue;
            }
            ASSERT_TRUE(found);
            const QString value = name->AsString();
            if (c.found)
                EXPECT_EQ(value, QString::fromUtf8(c.found));
            else
                EXPECT_TRUE(value.startsWith(QString::fromUtf8(c.key), Qt::CaseInsensitive));
            // The first matching record in the order the dataset shows.
            const int number = ds->RecNo();
            // The rows in front of the one found are walked again, and none may match by the same
            // rule: equal to the value, with or without case as the options say, or beginning with
            // the key. In the order by NAME, "b" is found at number 4, behind B, a and ab.
            bool earlierMatch = false;
            for (ds->First(); ds->RecNo() < number; ds->Next())
                earlierMatch = earlierMatch
                            || (c.found ? name->AsString().compare(value,
                                                                   (c.options & loCaseInsensitive)
                                                                       ? Qt::CaseInsensitive
                                                                       : Qt::CaseSensitive) == 0
                                        : name->AsString().startsWith(QString::fromUtf8(c.key),
                                                                      Qt::CaseInsensitive));
            EXPECT_FALSE(earlierMatch);
        }
    }
}

TEST(TMemDataSet, BinarySearchLandsOnTheFirstOrLastOfEqualKeys)
{
    auto ds = Names();
    ds->SetIndexFieldNames(QStringLiteral("NAME"));
    ds->Open();
    // Without CIS the order goes by character code, so the capital B stands before a. The two rows
    // named b are numbers 4 and 5, and the searches below must hit the one or the other.
    EXPECT_EQ(ds->Column(QStringLiteral("NAME")),
              (std::vector<QString>{QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("ab"),
                                    QStringLiteral("b"), QStringLiteral("b"), QStringLiteral("c"),
                                    QStringLiteral("z")}));
    ds->Last();
    ASSERT_TRUE(ds->Locate(QStringLiteral("NAME"), Variant("b"), 0));
    EXPECT_EQ(ds->RecNo(), 4);
    ds->Last(); // searching upwards starts before the current record
    ASSERT_TRUE(ds->LocateRecord({ds->Data->FieldByName(QStringLiteral("NAME"))}, Variant("b"),
                                 false, lxUp));
    // Resync fills the buffers around the record found, so that RecNo and the fields answer for
    // it. Going up from the end, the first b met is number 5.
    ds->Resync(rmExact | rmCenter);
    EXPECT_EQ(ds->RecNo(), 5);

    // Nearest stops on the next larger value, and past the last value at the end.
    ds->First();
    // No record is named bb. In the order a, ab, b, b, c the next larger value is c, and lxNearest
    // takes it as found. For zz there is no larger value, and the call still returns true.
    EXPECT_TRUE(ds->LocateRecord({ds->Data->FieldByName(QStringLiteral("NAME"))}, Variant("bb"),
                                 false, lxNearest));
    ds->Resync(rmExact);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("c"));
    EXPECT_TRUE(ds->LocateRecord({ds->Data->FieldByName(QStringLiteral("NAME"))}, Variant("zz"),
                                 true, lxNearest));
}

TEST(TMemDataSet, LocateByCaseInsensitiveIndexAndSeveralKeys)
{
    auto ds = Names();
    ds->SetIndexFieldNames(QStringLiteral("NAME CIS;ID"));
    ds->Open();
    // Under CIS the names b, B and b count as equal, and the second index field puts them in the
    // order of ID: 1, 3, 5. The first of them is ID 1. The search for 5 and "B" then needs both
    // keys, and it names its fields in another order than the index does.
    EXPECT_TRUE(ds->Locate(QStringLiteral("NAME"), Variant("B"), loCaseInsensitive));
    EXPECT_EQ(Id(*ds), 1);
    EXPECT_TRUE(ds->Locate(QStringLiteral("ID;NAME"), Variant::ArrayOf({Variant(5), Variant("B")}),
                           loCaseInsensitive));
    EXPECT_EQ(Id(*ds), 5);
    // A key text that is not a number for the integer column is compared as text.
    EXPECT_TRUE(ds->Locate(QStringLiteral("NAME;ID"),
                           Variant::ArrayOf({Variant("b"), Variant("3")}), loCaseInsensitive));
    EXPECT_EQ(Id(*ds), 3);
    EXPECT_FALSE(ds->Locate(QStringLiteral("NAME;ID"),
                            Variant::ArrayOf({Variant("b"), Variant("x")}), loCaseInsensitive));
    EXPECT_TRUE(ds->Locate(QStringLiteral("ID"), Variant::Null(), 0));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("z"));
    // The null entry in the field list is passed over, so the single key 4 goes with ID.
    EXPECT_TRUE(ds->LocateEx({ds->FieldByName(QStringLiteral("ID")), nullptr}, Variant(4), 0));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("c"));
    EXPECT_EQ(ErrorOf([&] { ds->Locate(QStringLiteral("NOPE"), Variant(1), 0); }),
              QStringLiteral("Field NOPE not found"));
    ds->Close();
    EXPECT_EQ(ErrorOf([&] { ds->Locate(QStringLiteral("ID"), Variant(1), 0); }),
              QStringLiteral("Test: Cannot perform this operation on a closed dataset"));
}

// A key that cannot take the column's form must not turn into a null key: a scan with it left
// out would land on the record whose ID is null.
TEST(TMemDataSet, LocateWithAnUnconvertibleKeyRaises)
{
    auto ds = Names();
    ds->Open();
    for (const Variant &key : {Variant::FromBytes(QByteArray("\x01\x02", 2)),
                               Variant::ArrayOf({Variant(1), Variant(2)})}) {
        EXPECT_EQ(ErrorOf([&] { ds->Locate(QStringLiteral("ID"), key, 0); }),
                  QStringLiteral("Cannot convert type"));
        EXPECT_EQ(Id(*ds), 1);
    }
}

// Booleans take two bytes in a record; a key of one byte would be read past its end.
TEST(TMemDataSet, LocateByBooleanAndDateKeys)
{
    TTestMemDataSet ds({{"FLAG", dtBoolean}, {"DAY", dtDate}},
                       {{Variant(false), Variant::FromDateTime(EncodeDate(2020, 1, 1))},
                        {Variant(true), Variant::FromDateTime(EncodeDate(2021, 6, 30))}});
    ds.Open();
    EXPECT_TRUE(ds.Locate(QStringLiteral("FLAG"), Variant(true), 0));
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_TRUE(ds.Locate(QStringLiteral("DAY"), Variant::FromDateTime(EncodeDate(2020, 1, 1)), 0));
    EXPECT_EQ(ds.RecNo(), 1);
    ds.SetIndexFieldNames(QStringLiteral("DAY DESC"));
    EXPECT_TRUE(ds.Locate(QStringLiteral("DAY"), Variant::FromDateTime(EncodeDate(2020, 1, 1)), 0));
    EXPECT_EQ(ds.RecNo(), 2);
}

TEST(TMemDataSet, LookupSeesOnlyRecordsOfTheCurrentFilter)
{
    auto ds = Names();
    ds->Open();
    EXPECT_EQ(ds->Lookup(QStringLiteral("ID"), Variant(4), QStringLiteral("NAME")).AsString(),
              QStringLiteral("c"));
    // With one result field Lookup returns the value itself, with two an array in the order they
    // were named. A key that is not found gives null and raises nothing.
    const Variant both = ds->Lookup(QStringLiteral("NAME"), Variant("a"), QStringLiteral("ID;NAME"));
    ASSERT_TRUE(both.IsArray());
    EXPECT_EQ(both.GetElement(0).AsInteger(), 2);
    EXPECT_TRUE(ds->Lookup(QStringLiteral("ID"), Variant(42), QStringLiteral("NAME")).IsNull());

    // A null ID does not pass the comparison, so "ID > 3" leaves 4, 5 and 6 and hides z. ID 1 is
    // in the dataset but out of view and must not be found. Once the filter is "ID < 3", the name
    // b leads to ID 1, and 5 is hidden in turn.
    ds->SetFilter(QStringLiteral("ID > 3"));
    ds->SetFiltered(true);
    EXPECT_EQ(ds->RecordCount(), 3);
    ds->Next();
    const int current = Id(*ds);
    EXPECT_TRUE(ds->Lookup(QStringLiteral("ID"), Variant(1), QStringLiteral("NAME")).IsNull());
    EXPECT_EQ(ds->Lookup(QStringLiteral("ID"), Variant(5), QStringLiteral("NAME")).AsString(),
              QStringLiteral("b"));
    EXPECT_EQ(Id(*ds), current); // lookup keeps the position
    ds->SetFilter(QStringLiteral("ID < 3"));
    EXPECT_EQ(ds->Lookup(QStringLiteral("NAME"), Variant("b"), QStringLiteral("ID")).AsInteger(), 1);
    EXPECT_TRUE(ds->Lookup(QStringLiteral("ID"), Variant(5), QStringLiteral("NAME")).IsNull());
}

// The binary search compares its way past the record it found: Lookup answers from that record,
// not from the last one compared.
TEST(TMemDataSet, LookupAnswersTheFoundRecordInEverySortOrder)
{
    for (const char *index : {"", "ID", "ID DESC", "NAME", "NAME DESC"}) {
        SCOPED_TRACE(index);
        TTestMemDataSet ds({{"ID", dtInt32}, {"NAME", dtString, 20}},
                           {{Variant(1), Variant("a")},
                            {Variant(2), Variant("b")},
                            {Variant(3), Variant("c")},
                            {Variant(4), Variant("d")},
                            {Variant(5), Variant("e")}});
        ds.SetIndexFieldNames(QString::fromUtf8(index));
        ds.Open();
        for (int id = 1; id <= 5; ++id) {
            const QString name(QChar(u'a' + id - 1));
            EXPECT_EQ(ds.Lookup(QStringLiteral("ID"), Variant(id), QStringLiteral("NAME")).AsString(),
                      name)
                << id;
            EXPECT_EQ(ds.Lookup(QStringLiteral("NAME"), Variant(name), QStringLiteral("ID")).AsInteger(),
                      id)
                << id;
        }
    }
}

// Filters and sorting ---------------------------------------------------------------------------

TEST(TMemDataSet, FiltersHideRecords)
{
    auto ds = Names();
    ds->Open();
    ds->SetFilter(QStringLiteral("NAME = 'b'"));
    EXPECT_EQ(ds->RecordCount(), 7); // not filtered yet

    // Searching uses the filter without switching it on.
    EXPECT_TRUE(ds->FindFirst());
    EXPECT_EQ(Id(*ds), 1);
    EXPECT_TRUE(ds->FindNext());
    EXPECT_EQ(Id(*ds), 5);
    EXPECT_FALSE(ds->FindNext());
    EXPECT_TRUE(ds->FindLast());
    EXPECT_EQ(Id(*ds), 5);
    EXPECT_TRUE(ds->FindPrior());
    EXPECT_EQ(Id(*ds), 1);
    EXPECT_FALSE(ds->Filtered());
    EXPECT_EQ(ds->Column(QStringLiteral("ID")).size(), 7u);

    ds->SetFiltered(true);
    EXPECT_EQ(ds->Column(QStringLiteral("ID")),
              (std::vector<QString>{QStringLiteral("1"), QStringLiteral("5")}));
    ds->SetFilterOptions(foCaseInsensitive);
    EXPECT_EQ(ds->Column(QStringLiteral("ID")),
              (std::vector<QString>{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("5")}));

    int calls = 0;
    // The event and the filter text both have to accept a record. Without case the text lets 1, 3
    // and 5 through, and the event takes 3 away.
    ds->SetOnFilterRecord([&](TDataSet &dataSet, bool &accept) {
        ++calls;
        accept = dataSet.FieldByName(QStringLiteral("ID"))->AsInteger() != 3;
    });
    EXPECT_EQ(ds->Column(QStringLiteral("ID")),
              (std::vector<QString>{QStringLiteral("1"), QStringLiteral("5")}));
    EXPECT_GT(calls, 0);
    // An event that fails judges the record by the answer it left; the program's handler hears
    // of each failure.
    std::vector<QString> handled;
    // The hook is called while the exception is being handled, so a bare throw raises it again and
    // the catch can read its message. As a static member it is shared by the datasets of all tests
    // and refers to a local list, so it has to be set back to null. Setting the event below
    // already judges the records, which is why the hook can go before the checks.
    TDataSet::ApplicationHandleException = [&] {
        try {
            throw;
        } catch (const Exception &e) {
            handled.push_back(e.Message());
        }
    };
    ds->SetOnFilterRecord([&](TDataSet &, bool &accept) {
        accept = false;
        throw Exception(QStringLiteral("filter failed"));
    });
    TDataSet::ApplicationHandleException = nullptr;
    EXPECT_EQ(ds->RecordCount(), 0);
    ASSERT_FALSE(handled.empty());
    EXPECT_EQ(handled[0], QStringLiteral("filter failed"));

    ds->SetFiltered(false);
    EXPECT_EQ(ds->RecordCount(), 7);
    // A filter text that does not read, for a search or for Filtered, leaves no filter behind.
    ds->SetOnFilterRecord([&](TDataSet &dataSet, bool &accept) {
        accept = dataSet.FieldByName(QStringLiteral("ID"))->AsInteger() != 3;
    });
    // An unfinished text is taken while Filtered is off and raises once it is needed, in FindFirst
    // and in SetFiltered. Afterwards Filtered must be false and no part of the filter may stay
    // behind, or the refresh would fail or hide records.
    ds->SetFilter(QStringLiteral("NAME = "));
    EXPECT_THROW(ds->FindFirst(), Exception);
    EXPECT_THROW(ds->SetFiltered(true), Exception);
    EXPECT_FALSE(ds->Filtered());
    EXPECT_NO_THROW(ds->Refresh());
    EXPECT_EQ(ds->RecordCount(), 7);
}

TEST(TMemDataSet, RefusedFilterTextLeavesTheShownFilterInForce)
{
    auto ds = Names();
    ds->Open();
    ds->SetFilter(QStringLiteral("NAME = 'b'"));
    ds->SetFiltered(true);
    const std::vector<QString> shown{QStringLiteral("1"), QStringLiteral("5")};
    ASSERT_EQ(ds->Column(QStringLiteral("ID")), shown);

    // With the filter on, the new text is read at once and refused before it takes the place of
    // the old one. Filter, the records shown and a refresh go on with NAME = 'b'.
    EXPECT_THROW(ds->SetFilter(QStringLiteral("NAME = ")), Exception);
    EXPECT_EQ(ds->Filter(), QStringLiteral("NAME = 'b'"));
    EXPECT_NO_THROW(ds->Refresh());
    EXPECT_EQ(ds->Column(QStringLiteral("ID")), shown);
    // The options still apply to the filter in force.
    ds->SetFilterOptions(foCaseInsensitive);
    EXPECT_EQ(ds->Column(QStringLiteral("ID")),
              (std::vector<QString>{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("5")}));
}

TEST(TMemDataSet, FilterSettersPostAnOpenEditEvenWhenUnchanged)
{
    const struct
    {
        const char *label;
        std::function<void(TDataSet &)> set;
    } cases[] = {
        {"Filtered", [](TDataSet &ds) { ds.SetFiltered(ds.Filtered()); }},
        {"Filter", [](TDataSet &ds) { ds.SetFilter(ds.Filter()); }},
        {"FilterOptions", [](TDataSet &ds) { ds.SetFilterOptions(ds.FilterOptions()); }},
    };
    // The setters are given the value they already have. Returning early because nothing changes
    // would leave the edit open, but they must post it regardless: afterwards the dataset browses
    // and the new name is stored.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        auto ds = Names();
        ds->Open();
        ds->Edit();
        ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("new"));
        c.set(*ds);
        EXPECT_EQ(ds->State(), dsBrowse);
        EXPECT_EQ(ds->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("new"));
        EXPECT_EQ(ds->RecordCount(), 7);
    }
}

TEST(TMemDataSet, IndexFieldNamesSortAndRestore)
{
    auto ds = Names();
    ds->Open();
    // By NAME the rows are B, a, ab, b, b, c, z, which gives the IDs 3 2 6 1 5 4 null; the two
    // equal names keep their stored order, 1 before 5. With CIS and ID DESC the names b and B fall
    // together and go 5 3 1. Downwards by ID the null comes last, behind 1. An empty text brings
    // the stored order back.
    const struct { const char *fieldNames, *ids; } cases[] = {
        {"NAME", "3 2 6 1 5 4 null"},
        {"NAME CIS;ID DESC", "2 6 5 3 1 4 null"},
        {"[NAME] DESC", "null 4 5 1 6 2 3"},
        {"ID desc", "6 5 4 3 2 1 null"},
        {"", "1 2 3 4 5 6 null"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fieldNames);
        ds->SetIndexFieldNames(QString::fromUtf8(c.fieldNames));
        EXPECT_EQ(ds->IndexFieldNames(), QString::fromUtf8(c.fieldNames));
        QStringList ids;
        for (const QString &id : ds->Column(QStringLiteral("ID")))
            ids << id;
        EXPECT_EQ(ids.join(QLatin1Char(' ')), QString::fromUtf8(c.ids));
    }
    EXPECT_EQ(ErrorOf([&] { ds->SetIndexFieldNames(QStringLiteral("NOPE")); }),
              QStringLiteral("Field NOPE not found"));
    EXPECT_EQ(ErrorOf([&] { ds->SetIndexFieldNames(QStringLiteral("NAME ASC DESC")); }),
              QStringLiteral("Invalid IndexFieldNames format!"));    // A refused sort text is not kept: the last good one stays, and a refresh still works.
    EXPECT_EQ(ds->IndexFieldNames(), QString());
    ds->SetIndexFieldNames(QStringLiteral("ID desc"));
    EXPECT_EQ(ErrorOf([&] { ds->SetIndexFieldNames(QStringLiteral("ID;NOPE")); }),
              QStringLiteral("Field NOPE not found"));
    EXPECT_EQ(ds->IndexFieldNames(), QStringLiteral("ID desc"));
    EXPECT_NO_THROW(ds->Refresh());
    EXPECT_EQ(ds->Column(QStringLiteral("ID")).front(), QStringLiteral("6"));
}

// Master/detail ---------------------------------------------------------------------------------

namespace {

// Four masters with the keys 1, 2, 3 and null, and details for each of them, two of them for key
// 1. Source is declared after Master because it takes its address, and as the last member it is
// destroyed first, while both datasets still exist.
struct TMasterDetail
{
    TTestMemDataSet Master{{{"ID", dtInt32}, {"NAME", dtString, 10}},
                           {{Variant(1), Variant("one")},
                            {Variant(2), Variant("two")},
                            {Variant(3), Variant("three")},
                            {Variant(), Variant("none")}},
                           QStringLiteral("Master")};
    TTestMemDataSet Detail{{{"MASTER_ID", dtInt32}, {"ITEM", dtString, 10}},
                           {{Variant(1), Variant("1a")},
                            {Variant(2), Variant("2a")},
                            {Variant(1), Variant("1b")},
                            {Variant(3), Variant("3a")},
                            {Variant(), Variant("orphan")}},
                           QStringLiteral("Detail")};
    TDataSource Source{&Master};

    TMasterDetail()
    {
        // The link is complete before a dataset opens. The two field lists are paired by position,
        // here ID with MASTER_ID, and the master opens first so that the detail finds a current
        // key when it opens.
        Detail.SetMasterSource(&Source);
        Detail.SetMasterFields(QStringLiteral("ID"));
        Detail.SetDetailFields(QStringLiteral("MASTER_ID"));
        Master.Open();
        Detail.Open();
    }
    std::vector<QString> Items() { return Detail.Column(QStringLiteral("ITEM")); }
};

} // namespace

TEST(TMemDataSet, DetailFollowsItsMaster)
{
    TMasterDetail md;
    EXPECT_EQ(md.Items(), (std::vector<QString>{QStringLiteral("1a"), QStringLiteral("1b")}));
    md.Master.Next();
    EXPECT_EQ(md.Items(), (std::vector<QString>{QStringLiteral("2a")}));
    md.Master.Last(); // a null master key shows the records whose key is null
    EXPECT_EQ(md.Items(), (std::vector<QString>{QStringLiteral("orphan")}));

    md.Master.First();
    md.Detail.Append(); // a new detail record takes the master's key
    md.Detail.FieldByName(QStringLiteral("ITEM"))->SetAsString(QStringLiteral("1c"));
    EXPECT_EQ(md.Detail.FieldByName(QStringLiteral("MASTER_ID"))->AsInteger(), 1);
    md.Detail.Post();
    EXPECT_EQ(md.Items().size(), 3u);

    std::vector<TField *> masterFields, detailFields;
    md.Detail.GetDetailLinkFields(masterFields, detailFields);
    ASSERT_EQ(masterFields.size(), 1u);
    EXPECT_EQ(masterFields[0], md.Master.FieldByName(QStringLiteral("ID")));
    EXPECT_EQ(detailFields[0], md.Detail.FieldByName(QStringLiteral("MASTER_ID")));

    // An empty master shows no details.
    md.Master.SetFilter(QStringLiteral("ID > 100"));
    md.Master.SetFiltered(true);
    EXPECT_TRUE(md.Items().empty());
}

TEST(TMemDataSet, DetailDelayCollapsesMasterMoves)
{
    // The scope has to stand before the detail can ask for a timer. Its host writes down starts
    // and kills, and an interval ends when the test calls Elapse, so nothing here waits for a
    // clock.
    TTimerHostScope timers;
    TMasterDetail md;
    int refreshes = 0;
    md.Detail.AfterScroll = [&](TDataSet &) { ++refreshes; };
    md.Detail.SetDetailDelay(50);
    EXPECT_TRUE(timers.Host->Running.empty()); // the timer waits for the first move
    md.Master.Next();
    md.Master.Next();
    md.Master.Prior();
    md.Master.Next();
    md.Master.Next();
    // Each move starts the interval again.
    EXPECT_EQ(timers.Host->TakeLog(), QStringLiteral("start 50, kill, start 50, kill, start 50, "
                                                     "kill, start 50, kill, start 50"));
    EXPECT_EQ(refreshes, 0);
    // The single refresh goes by the master's last position, the record with the null key, hence
    // orphan and none of the records passed on the way. The timer has stopped by then, and a
    // second Elapse must not refresh again.
    timers.Host->Elapse();
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(timers.Host->Running.empty());
    EXPECT_EQ(md.Items(), (std::vector<QString>{QStringLiteral("orphan")}));
    refreshes = 0;
    timers.Host->Elapse();
    EXPECT_EQ(refreshes, 0);

    // Closing the detail stops a pending refresh.
    md.Master.First();
    EXPECT_EQ(timers.Host->Running.size(), 1u);
    md.Detail.Close();
    EXPECT_TRUE(timers.Host->Running.empty());
    md.Detail.Open();
    refreshes = 0;

    // Without a delay every move refreshes at once.
    md.Detail.SetDetailDelay(0);
    md.Master.Next();
    md.Master.Next();
    EXPECT_EQ(refreshes, 2);
    EXPECT_TRUE(timers.Host->Running.empty());
}

// The detail keeps its own copies of the master's key values: they stay valid when the master
// closes and its record buffers are gone.
TEST(TMemDataSet, DetailOutlivesItsMastersBuffers)
{
    TMasterDetail md;
    // The detail was last filtered with key 2 and has to refresh with its own copy of it. When the
    // master opens again it stands on key 1, and the detail follows.
    md.Master.Next();
    md.Master.Close();
    md.Detail.Refresh();
    EXPECT_EQ(md.Items(), (std::vector<QString>{QStringLiteral("2a")}));
    md.Master.Open();
    EXPECT_EQ(md.Items(), (std::vector<QString>{QStringLiteral("1a"), QStringLiteral("1b")}));
}

// A master move to a record of equal key leaves the detail where it is only when the key is not
// null and master and detail hold it in the same form; a null key, or one converted into the
// detail's form, refilters the detail and puts it on its first record on every move.
TEST(TMemDataSet, DetailRefreshesOnEveryMoveOfANullOrConvertedMasterKey)
{
    const struct
    {
        const char *name;
        TColumn masterKey, detailKey;
        Variant key;
        bool refreshes;
    } cases[] = {
        {"same form", {"ID", dtInt32}, {"MID", dtInt32}, Variant(7), false},
        {"same bytes", {"ID", dtBytes, 2}, {"MID", dtBytes, 2}, Variant::FromBytes("ab"), false},
        {"null key", {"ID", dtInt32}, {"MID", dtInt32}, Variant(), true},
        {"other type", {"ID", dtInt32}, {"MID", dtInt64}, Variant(7), true},
        {"text of another width", {"ID", dtString, 4}, {"MID", dtWideString, 4}, Variant("k"),
         true},
        {"memo", {"ID", dtMemo}, {"MID", dtMemo}, Variant("k"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TTestMemDataSet master{{c.masterKey}, {{c.key}, {c.key}}, QStringLiteral("Master")};
        TTestMemDataSet detail{{c.detailKey, {"ITEM", dtString, 10}},
                               {{c.key, Variant("a")}, {c.key, Variant("b")}},
                               QStringLiteral("Detail")};
        TDataSource source{&master};
        detail.SetMasterSource(&source);
        detail.SetMasterFields(QStringLiteral("ID"));
        detail.SetDetailFields(QStringLiteral("MID"));
        master.Open();
        detail.Open();
        int refreshes = 0;
        detail.AfterScroll = [&](TDataSet &) { ++refreshes; };
        // Both masters have the same key and both details match it, so the list of details looks
        // the same with or without a refresh. The detail is therefore moved to its second row:
        // filtered again it jumps back to a, left alone it stays on b. The counter is set to 0
        // afterwards, as this move counts too.
        detail.Next();
        refreshes = 0;
        master.Next();
        EXPECT_EQ(refreshes, c.refreshes ? 1 : 0);
        EXPECT_EQ(detail.FieldByName(QStringLiteral("ITEM"))->AsString(),
                  c.refreshes ? QStringLiteral("a") : QStringLiteral("b"));
    }
}

// Shortening the link lists of an open detail drops the links of the pairs left out.
TEST(TMemDataSet, DetailFiltersOnlyByTheLinksStillListed)
{
    TTestMemDataSet master{{{"ID", dtInt32}, {"KIND", dtString, 4}},
                           {{Variant(1), Variant("x")}}, QStringLiteral("Master")};
    TTestMemDataSet detail{{{"MID", dtInt32}, {"MKIND", dtString, 4}, {"ITEM", dtString, 10}},
                           {{Variant(1), Variant("x"), Variant("1x")},
                            {Variant(1), Variant("y"), Variant("1y")},
                            {Variant(2), Variant("x"), Variant("2x")}},
                           QStringLiteral("Detail")};
    TDataSource source{&master};
    detail.SetMasterSource(&source);
    // The pairs go by position: ID with MID and KIND with MKIND. Both have to match, so for the
    // master (1, x) the rows 1y and 2x are hidden.
    detail.SetMasterFields(QStringLiteral("ID;KIND"));
    detail.SetDetailFields(QStringLiteral("MID;MKIND"));
    master.Open();
    detail.Open();
    EXPECT_EQ(detail.Column(QStringLiteral("ITEM")), (std::vector<QString>{QStringLiteral("1x")}));
    // The lists are set one after the other, so for a moment one names a single field and the
    // other still two. Once both are down to one, the condition on MKIND has to be gone, and 1y
    // appears.
    detail.SetMasterFields(QStringLiteral("ID"));
    detail.SetDetailFields(QStringLiteral("MID"));
    EXPECT_EQ(detail.Column(QStringLiteral("ITEM")),
              (std::vector<QString>{QStringLiteral("1x"), QStringLiteral("1y")}));
    EXPECT_EQ(detail.LocalMDLinks().size(), 1u);
    // A pair whose master field is missing is left out; the next pair takes its place.
    detail.SetMasterFields(QStringLiteral("NOPE;KIND"));
    detail.SetDetailFields(QStringLiteral("MID;MKIND"));
    EXPECT_EQ(detail.Column(QStringLiteral("ITEM")),
              (std::vector<QString>{QStringLiteral("1x"), QStringLiteral("2x")}));
}

TEST(TMemDataSet, CopySettingsToAnotherMemoryDataset)
{
    TMasterDetail md;
    md.Detail.SetDetailDelay(20);
    md.Detail.SetLocalUpdate(true);
    md.Detail.RequiredFields = false;
    auto copy = Numbers(1);
    md.Detail.CopySettingsTo(*copy);
    EXPECT_EQ(copy->MasterSource(), &md.Source);
    EXPECT_EQ(copy->MasterFields(), QStringLiteral("ID"));
    EXPECT_EQ(copy->DetailFields(), QStringLiteral("MASTER_ID"));
    EXPECT_EQ(copy->DetailDelay(), 20);
    EXPECT_TRUE(copy->LocalUpdate());
    EXPECT_FALSE(copy->RequiredFields);
    EXPECT_FALSE(copy->CachedUpdates());
}

TEST(TMemDataSet, MasterSourceCannotLoop)
{
    // A link to its own source is the short loop. The second is longer: Master would follow own,
    // which stands for Detail, which already follows Master through Source. A look at the direct
    // neighbour is not enough to find it; the chain has to be followed.
    TMasterDetail md;
    TDataSource own(&md.Detail);
    EXPECT_EQ(ErrorOf([&] { md.Detail.SetMasterSource(&own); }),
              QStringLiteral("Detail: Circular datalinks are not allowed"));
    EXPECT_EQ(ErrorOf([&] { md.Master.SetMasterSource(&own); }),
              QStringLiteral("Master: Circular datalinks are not allowed"));
}

// Cached updates --------------------------------------------------------------------------------

namespace {

// Stands in for the layer that would write to a database: append, delete and update are noted in
// their order and reported as done. FailUpdates makes updates raise and leaves the other two
// alone, and Batch is the answer to whether the calls are collected.
class TRecordingUpdater : public TDataSetUpdater
{
public:
    using TDataSetUpdater::TDataSetUpdater;
    std::vector<std::string> Calls;
    bool Batch = false;
    bool FailUpdates = false;
    bool PerformAppend() override { return Record("append"); }
    bool PerformDelete() override { return Record("delete"); }
    bool PerformUpdate() override
    {
        if (FailUpdates)
            DatabaseError(QStringLiteral("row is locked"));
        // The name is read from the dataset at the moment of the call, so the note also shows that
        // the dataset stood on the record being written, and not where the program left it.
        return Record("update " + DataSet()->FieldByName(QStringLiteral("NAME"))
                                      ->AsString().toStdString());
    }
    bool IsBatchUpdate() override { return Batch; }
    void FlushBatch() override { Calls.push_back("flush"); }

private:
    bool Record(std::string call)
    {
        Calls.push_back(std::move(call));
        return true;
    }
};

struct TCachedFixture
{
    std::unique_ptr<TTestMemDataSet> Ds = Numbers(4);
    TRecordingUpdater *Updater = nullptr;

    explicit TCachedFixture(bool cached = true)
    {
        // The order matters. Cached updates cannot be switched on an open dataset, the service has
        // to exist before its updater can be replaced, and the exchange has to be done before a
        // change is made. Updater is a plain pointer to an object the service now owns.
        Ds->SetCachedUpdates(cached);
        Ds->CheckDataSetService();
        auto updater = std::make_unique<TRecordingUpdater>(Ds->DataSetService());
        Updater = updater.get();
        Ds->DataSetService()->ReplaceUpdater(std::move(updater));
        Ds->Open();
    }
    // One change of each kind, on different records: ID 1 modified, ID 4 deleted, ID 5 inserted.
    // The count of records stays at 4, and the dataset ends on the inserted one, whose status a
    // test below asks for.
    void Change()
    {
        Ds->Edit(); // record 1 modified
        Ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("one"));
        Ds->Post();
        Ds->Last(); // record 4 deleted
        Ds->Delete();
        Ds->Append(); // a record inserted
        Ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(5);
        Ds->Post();
    }
};

} // namespace

TEST(TMemDataSet, DirectChangesReachTheUpdaterAtOnce)
{
    // Without the cache Post and Delete call the updater themselves, in the order of the changes.
    // No entry is left over, so the record counts as unmodified, and ApplyUpdates raises because
    // the mode it belongs to is off.
    TCachedFixture f(false);
    f.Change();
    EXPECT_EQ(f.Updater->Calls,
              (std::vector<std::string>{"update one", "delete", "append"}));
    EXPECT_EQ(f.Ds->UpdateStatus(), usUnmodified);
    EXPECT_EQ(ErrorOf([&] { f.Ds->ApplyUpdates(); }),
              QStringLiteral("Test: Not in cached update mode"));

    TCachedFixture local(false);
    local.Ds->SetLocalUpdate(true);
    local.Change();
    EXPECT_TRUE(local.Updater->Calls.empty());
    EXPECT_EQ(local.Ds->RecordCount(), 4);
}

// Posting a record at once goes through the update and append hooks: with LocalUpdate on it
// stays in the record store.
TEST(TMemDataSet, PerformPostGoesThroughTheUpdateAndAppendHooks)
{
    for (const bool local : {false, true}) {
        SCOPED_TRACE(local);
        TCachedFixture f(false);
        f.Ds->SetLocalUpdate(local);
        f.Ds->Edit();
        f.Ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("x"));
        // PerformPost is called directly in place of Post. The Cancel that follows ends the edit;
        // by then the updater has been called or, with LocalUpdate, passed over.
        f.Ds->PerformPost();
        f.Ds->Cancel();
        f.Ds->Append();
        f.Ds->PerformPost();
        f.Ds->Cancel();
        EXPECT_EQ(f.Updater->Calls,
                  local ? std::vector<std::string>{}
                        : (std::vector<std::string>{"update x", "append"}));
    }
}

TEST(TMemDataSet, CachedUpdatesApplyCommitAndCancel)
{
    TCachedFixture f;
    EXPECT_FALSE(f.Ds->UpdatesPending());
    f.Change();
    EXPECT_TRUE(f.Updater->Calls.empty());
    EXPECT_TRUE(f.Ds->UpdatesPending());
    EXPECT_EQ(f.Ds->RecordCount(), 4); // the deleted record is hidden
    EXPECT_EQ(f.Ds->UpdateStatus(), usInserted);
    f.Ds->First();
    EXPECT_EQ(f.Ds->UpdateStatus(), usModified);
    f.Ds->Next();
    EXPECT_EQ(f.Ds->UpdateStatus(), usUnmodified);

    // An edit in progress is posted before the cache is applied.
    f.Ds->Edit();
    f.Ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("two"));
    f.Ds->ApplyUpdates();
    // Entries are applied in the order the changes were made, so the edit of record 2, which
    // ApplyUpdates itself has posted, comes last.
    EXPECT_EQ(f.Updater->Calls,
              (std::vector<std::string>{"update one", "delete", "append", "update two"}));
    EXPECT_EQ(f.Ds->GetUpdateResult(), uaApplied);
    EXPECT_TRUE(f.Ds->UpdatesPending() == false);
    f.Ds->CommitUpdates();
    EXPECT_FALSE(f.Ds->UpdatesPending());
    EXPECT_EQ(f.Updater->Calls.size(), 4u);

    EXPECT_EQ(ErrorOf([&] { f.Ds->SetCachedUpdates(false); }),
              QStringLiteral("Test: Cannot perform this operation on an open dataset"));
}

// Committing does not post an edit in progress, and must not replace it with the stored record
// either: the edit is posted later, into the cache.
TEST(TMemDataSet, CommitKeepsAnEditInProgress)
{
    TCachedFixture f;
    TField *name = f.Ds->FieldByName(QStringLiteral("NAME"));
    f.Ds->Edit();
    name->SetAsString(QStringLiteral("first"));
    f.Ds->Post();
    f.Ds->Next();
    f.Ds->Edit();
    name->SetAsString(QStringLiteral("pending"));
    // The commit applies the one entry that was posted, record 1. Record 2 is still in dsEdit and
    // has no entry yet, so it is neither sent nor reset: the name stays "pending", and its own
    // Post makes a new entry.
    f.Ds->CommitUpdates();
    EXPECT_EQ(f.Updater->Calls, (std::vector<std::string>{"update first"}));
    EXPECT_EQ(f.Ds->State(), dsEdit);
    EXPECT_EQ(name->AsString(), QStringLiteral("pending"));
    f.Ds->Post();
    EXPECT_TRUE(f.Ds->UpdatesPending());

    f.Ds->Append();
    f.Ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(9);
    f.Ds->CommitUpdates();
    EXPECT_EQ(f.Ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 9);
    f.Ds->Post();
    EXPECT_EQ(f.Ds->Column(QStringLiteral("ID")),
              (std::vector<QString>{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                    QStringLiteral("4"), QStringLiteral("9")}));
    EXPECT_EQ(f.Ds->Column(QStringLiteral("NAME"))[1], QStringLiteral("pending"));
}

TEST(TMemDataSet, CancelAndRevertRestoreRecords)
{
    TCachedFixture f;
    f.Change();
    // The changes have different ways back: the modified name returns to n1, the deleted record 4
    // shows again and the inserted one disappears. The full column checks the three at once.
    f.Ds->CancelUpdates();
    EXPECT_FALSE(f.Ds->UpdatesPending());
    EXPECT_EQ(f.Ds->Column(QStringLiteral("NAME")),
              (std::vector<QString>{QStringLiteral("n1"), QStringLiteral("n2"),
                                    QStringLiteral("n3"), QStringLiteral("n4")}));

    // Two states to revert: record 1 is posted and has an entry in the cache, record 2 is still
    // being edited when it is reverted. Each takes its own call, and after both nothing is
    // pending.
    f.Ds->First();
    f.Ds->Edit();
    f.Ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("x"));
    f.Ds->Post();
    f.Ds->Next();
    f.Ds->Edit();
    f.Ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("y"));
    f.Ds->RevertRecord(); // cancels the edit and reverts the record's entry
    EXPECT_EQ(f.Ds->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("n2"));
    f.Ds->First();
    f.Ds->RevertRecord();
    EXPECT_EQ(f.Ds->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("n1"));
    EXPECT_FALSE(f.Ds->UpdatesPending());

    // Switching the mode off and on again on a closed dataset leaves nothing pending.
    f.Change();
    f.Ds->Close();
    f.Ds->SetCachedUpdates(false);
    f.Ds->SetCachedUpdates(true);
    f.Ds->Open();
    EXPECT_FALSE(f.Ds->UpdatesPending());
}

TEST(TMemDataSet, UpdateRecordHandlerDecides)
{
    // What the handler leaves in action decides. With uaApplied it has done the work and the
    // updater is not called; with 10 the entries go on to the updater, three calls for three
    // changes. The other two end the run before the updater is reached, and the changes stay
    // pending.
    const struct { int action; const char *error; size_t updaterCalls; } cases[] = {
        {uaApplied, "no error", 0},
        {10, "no error", 3},
        {uaFail, "Update failed", 0},
        {uaAbort, "no error", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        TCachedFixture f;
        f.Change();
        int handled = 0;
        f.Ds->OnUpdateRecord = [&](TDataSet &, TUpdateKind, int &action) {
            ++handled;
            // For uaFail the handler leaves action as it came, and the update still fails: a
            // handler that decides nothing does not let the change through.
            if (c.action != uaFail)
                action = c.action;
        };
        if (c.action == uaAbort)
            EXPECT_THROW(f.Ds->ApplyUpdates(), EAbort); // the silent abort
        else
            EXPECT_EQ(ErrorOf([&] { f.Ds->ApplyUpdates(); }), QString::fromUtf8(c.error));
        EXPECT_EQ(f.Updater->Calls.size(), c.updaterCalls);
        EXPECT_EQ(f.Ds->UpdatesPending(), c.action != uaApplied && c.action != 10);
    }
}

TEST(TMemDataSet, UpdateErrorHandlerSkipsFailedRecords)
{
    TCachedFixture f;
    f.Change();
    f.Updater->FailUpdates = true;
    // Without an error handler the exception of the first entry leaves ApplyUpdates, and the later
    // ones are not tried. The list at the end shows it: delete and append stand there once, from
    // the second run.
    EXPECT_EQ(ErrorOf([&] { f.Ds->ApplyUpdates(); }), QStringLiteral("row is locked"));
    std::vector<TUpdateKind> failed;
    f.Ds->OnUpdateError = [&](TDataSet &ds, const EDatabaseError &, TUpdateKind kind, int &action) {
        EXPECT_FALSE(static_cast<TMemDataSet &>(ds).IsInCacheProcessing());
        failed.push_back(kind);
        action = uaSkip;
    };
    f.Ds->ApplyUpdates();
    EXPECT_EQ(failed, (std::vector<TUpdateKind>{ukModify}));
    EXPECT_EQ(f.Updater->Calls, (std::vector<std::string>{"delete", "append"}));
}

TEST(TMemDataSet, BatchingUpdaterCollectsUntilTheLastEntry)
{
    TCachedFixture f;
    f.Updater->Batch = true;
    f.Change();
    f.Ds->ApplyUpdates();
    // No flush may come between the entries: the three have been handed over before the first one.
    EXPECT_EQ(f.Updater->Calls,
              (std::vector<std::string>{"update one", "delete", "append", "flush", "flush"}));
    EXPECT_FALSE(f.Ds->UpdatesPending());
}

namespace {

struct TTypeReleaser
{
    // The types are counted by reference, so the pointer gives back its own reference instead of
    // deleting: a descriptor may still hold one.
    void operator()(TObjectType *type) const { type->Release(); }
};
using TTypeRef = std::unique_ptr<TObjectType, TTypeReleaser>;

// Descriptors of structured columns: a descriptor may be an attribute of another (its parent,
// by field number) and be of a described type.
class TStructDataSet : public TTestMemDataSet
{
public:
    // Both maps are keyed by field number, counted from 1 in the order of the columns: parents
    // gives the number of the column a field belongs to, types the type of a structured one. The
    // handler has to be set before the columns are described, or parents, types and marks would be
    // missing.
    TStructDataSet(std::vector<TColumn> columns, std::map<int, int> parents,
                   std::map<int, TObjectType *> types)
        : TTestMemDataSet(std::move(columns)), FParents(std::move(parents)),
          FTypes(std::move(types))
    {
        Data->OnDescribe = [this](TFieldDesc &desc) { Describe(desc); };
    }

    bool ElementPaths = false;
    bool UseArrayElementPaths() const override { return ElementPaths; }

private:
    // Required is set for each column, children included, so that a test can see the definitions
    // of children come out without it. TAGS alone is read-only, and its elements are then expected
    // to take the mark over.
    void Describe(TFieldDesc &desc)
    {
        desc.Required = true;
        desc.ReadOnly = desc.Name == QStringLiteral("TAGS");
        if (const auto parent = FParents.find(desc.FieldNo); parent != FParents.end()) {
            desc.ParentField = Data->Fields()[parent->second - 1];
            desc.HasParent = true;
        }
        if (const auto type = FTypes.find(desc.FieldNo); type != FTypes.end()) {
            // The descriptor gets a reference of its own next to the one the test holds, so the
            // two can be released in either order.
            type->second->AddRef();
            desc.ObjectType = type->second;
        }
    }

    std::map<int, int> FParents;
    std::map<int, TObjectType *> FTypes;
};

} // namespace

// An object column gets a definition per attribute, an array column one per element, and both
// number them after their own; a child never is required and carries the parent's read-only
// mark; a name that a top-level definition "parent.name" takes gets a suffix.
TEST(TMemDataSet, ChildDefinitionsOfObjectAndArrayColumns)
{
    // The columns are numbered from 1: ADDR is 2 with STREET (3) and GEO (4), GEO has LAT (5), and
    // TAGS (6) has three elements (7 to 9). The first column is named ADDR.STREET, which is what
    // the child STREET would be called in full, so the child becomes STREET_1. Three definitions
    // stand at the top; the others hang below their parents.
    TTypeRef geo(new TObjectType(QStringLiteral("GEO_T"), dtObject));
    geo->AddAttribute(QStringLiteral("LAT"), dtFloat);
    TTypeRef addr(new TObjectType(QStringLiteral("ADDR_T"), dtObject));
    addr->AddAttribute(QStringLiteral("STREET"), dtString);
    addr->AddAttribute(QStringLiteral("GEO"), dtObject, geo.get());
    TTypeRef tags(new TObjectType(QStringLiteral("TAGS_T"), dtArray, 3));
    tags->AddAttribute(QStringLiteral("ELEMENT"), dtString);
    TStructDataSet ds({{"ADDR.STREET", dtInt32}, {"ADDR", dtObject}, {"STREET", dtString, 20},
                       {"GEO", dtObject}, {"LAT", dtFloat, 15}, {"TAGS", dtArray},
                       {"E", dtString, 10}, {"E", dtString, 10}, {"E", dtString, 10}},
                      {{3, 2}, {4, 2}, {5, 4}, {7, 6}, {8, 6}, {9, 6}},
                      {{2, addr.get()}, {4, geo.get()}, {6, tags.get()}});
    ds.UpdateFieldDefs();

    ASSERT_EQ(ds.FieldDefs().Count(), 3);
    const TFieldDef *addrDef = ds.FieldDefs().Find(QStringLiteral("ADDR"));
    const TFieldDef *tagsDef = ds.FieldDefs().Find(QStringLiteral("TAGS"));
    ASSERT_TRUE(addrDef && tagsDef);
    EXPECT_TRUE(addrDef->Required);
    TFieldDef *geoDef = const_cast<TFieldDef *>(addrDef)->ChildDefs()[1];
    const struct { const TFieldDef *def; const char *name; TFieldType type; int size, precision,
                   fieldNo, attributes; } cases[] = {
        {const_cast<TFieldDef *>(addrDef)->ChildDefs()[0], "STREET_1", ftString, 20, 0, 3, 0},
        {geoDef, "GEO", ftADT, 0, 0, 4, 0},
        {geoDef->ChildDefs()[0], "LAT", ftFloat, 0, 15, 5, 0},
        {const_cast<TFieldDef *>(tagsDef)->ChildDefs()[0], "0", ftString, 10, 0, 7, faReadonly},
        {const_cast<TFieldDef *>(tagsDef)->ChildDefs()[2], "2", ftString, 10, 0, 9, faReadonly}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.def->Name, QString::fromUtf8(c.name));
        EXPECT_EQ(c.def->DataType, c.type);
        EXPECT_EQ(c.def->Size, c.size);
        EXPECT_EQ(c.def->Precision, c.precision);
        EXPECT_EQ(c.def->FieldNo, c.fieldNo);
        EXPECT_EQ(c.def->Attributes, c.attributes);
        EXPECT_FALSE(c.def->Required);
    }
    EXPECT_EQ(const_cast<TFieldDef *>(addrDef)->ChildDefs().Count(), 2);
    EXPECT_EQ(const_cast<TFieldDef *>(tagsDef)->ChildDefs().Count(), 3);
}

// An array gets at most 100 element definitions, one with sparse arrays; its elements are named
// by index, or by their path from the nearest array parent when the dataset asks for paths.
TEST(TMemDataSet, ArrayElementDefinitionsCapAndNames)
{
    const struct { int size; bool sparse, paths; int count; const char *first, *last; } cases[] = {
        {150, false, false, 100, "0", "99"},
        {150, true, false, 1, "0", "0"},
        {3, false, true, 3, "DOC.TAGS[0]", "DOC.TAGS[2]"},
        {0, false, false, 0, "", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        TTypeRef tags(new TObjectType(QStringLiteral("TAGS_T"), dtArray, c.size));
        tags->AddAttribute(QStringLiteral("ELEMENT"), dtInt32);
        TTypeRef doc(new TObjectType(QStringLiteral("DOC_T"), dtObject));
        doc->AddAttribute(QStringLiteral("TAGS"), dtArray, tags.get());
        std::vector<TColumn> columns{{"DOC", dtObject}, {"TAGS", dtArray}};
        std::map<int, int> parents{{2, 1}};
        // There are 150 element descriptors in each case, numbered from 3, whatever size the type
        // has. The count of definitions must therefore come from the type, the cap and the sparse
        // switch, not from the descriptors: with 100 elements the last has the number 2 + 100 =
        // 102.
        for (int e = 0; e < 150; ++e) {
            columns.push_back({"E", dtInt32});
            parents[3 + e] = 2;
        }
        TStructDataSet ds(columns, parents, {{1, doc.get()}, {2, tags.get()}});
        ds.SparseArrays = c.sparse;
        ds.ElementPaths = c.paths;
        ds.UpdateFieldDefs();

        TFieldDefs &elements = ds.FieldDefs()[0]->ChildDefs()[0]->ChildDefs();
        ASSERT_EQ(elements.Count(), c.count);
        if (c.count == 0)
            continue;
        EXPECT_EQ(elements[0]->Name, QString::fromUtf8(c.first));
        EXPECT_EQ(elements[c.count - 1]->Name, QString::fromUtf8(c.last));
        EXPECT_EQ(elements[c.count - 1]->FieldNo, 2 + c.count);

        // An element named by its path is found by that path alone, and the array stays one.
        const QString flatFirst = c.paths ? QString::fromUtf8(c.first)
                                          : QStringLiteral("DOC.TAGS.") + QString::fromUtf8(c.first);
        EXPECT_EQ(ds.FieldDefs().FindFlat(flatFirst), elements[0]);
        const TFieldDef &array = *ds.FieldDefs()[0]->ChildDefs()[0];
        EXPECT_EQ(array.DataType, ftArray);
        EXPECT_EQ(array.Attributes & faUnNamed, 0);
    }
}

// A type that names more attributes than the descriptors that follow is refused, not read past
// the descriptor list.
TEST(TMemDataSet, ObjectTypeWithoutItsDescriptorsRaises)
{
    TTypeRef addr(new TObjectType(QStringLiteral("ADDR_T"), dtObject));
    addr->AddAttribute(QStringLiteral("STREET"), dtString);
    addr->AddAttribute(QStringLiteral("CITY"), dtString);
    TStructDataSet ds({{"ADDR", dtObject}, {"STREET", dtString, 20}}, {{2, 1}},
                      {{1, addr.get()}});
    EXPECT_THROW(ds.UpdateFieldDefs(), EAssertionFailed);
}

// An open dataset makes object and array fields of the structured columns. With ObjectView the
// fields nest and each object field names its column's type; without, every field stands flat
// in the dataset's list and the object fields refer to their children there. Either way a child
// is found by its full name and bound to its own column, and an object whose children are all
// null reads as null.
TEST(TMemDataSet, ObjectAndArrayFieldsNestWithObjectViewAndNameTheirTypes)
{
    for (const bool objectView : {true, false}) {
        SCOPED_TRACE(objectView ? "ObjectView" : "flat");
        TTypeRef geo(new TObjectType(QStringLiteral("GEO_T"), dtObject));
        geo->AddAttribute(QStringLiteral("LAT"), dtFloat);
        TTypeRef addr(new TObjectType(QStringLiteral("ADDR_T"), dtObject));
        addr->AddAttribute(QStringLiteral("STREET"), dtString);
        addr->AddAttribute(QStringLiteral("GEO"), dtObject, geo.get());
        TTypeRef tags(new TObjectType(QStringLiteral("TAGS_T"), dtArray, 2));
        tags->AddAttribute(QStringLiteral("ELEMENT"), dtString);
        TStructDataSet ds({{"ID", dtInt32}, {"ADDR", dtObject}, {"STREET", dtString, 20},
                           {"GEO", dtObject}, {"LAT", dtFloat, 15}, {"TAGS", dtArray},
                           {"E", dtString, 10}, {"E", dtString, 10}},
                          {{3, 2}, {4, 2}, {5, 4}, {7, 6}, {8, 6}},
                          {{2, addr.get()}, {4, geo.get()}, {6, tags.get()}});
        ds.Data->Rows = {{Variant(7)}};
        ds.ObjectView = objectView;
        ds.Open();

        const auto *addrField = dynamic_cast<TADTField *>(ds.FieldByName(QStringLiteral("ADDR")));
        const auto *geoField = dynamic_cast<TADTField *>(ds.FindField(QStringLiteral("ADDR.GEO")));
        const auto *tagsField = dynamic_cast<TArrayField *>(ds.FieldByName(QStringLiteral("TAGS")));
        ASSERT_TRUE(addrField && geoField && tagsField);
        // There are eight columns in both cases. With ObjectView three fields stand at the top,
        // ID, ADDR and TAGS, and the other five below them; FieldList counts the nested ones too
        // and gives 8 either way.
        EXPECT_EQ(ds.Fields().Count(), objectView ? 3 : 8);
        EXPECT_EQ(ds.FieldList().size(), 8u);
        EXPECT_EQ(addrField->FieldCount(), 2);
        EXPECT_EQ(tagsField->FieldCount(), 2);
        EXPECT_EQ(addrField->Fields()[1], geoField);
        EXPECT_EQ(addrField->ObjectType, objectView ? QStringLiteral("ADDR_T") : QString());
        EXPECT_EQ(geoField->ObjectType, objectView ? QStringLiteral("GEO_T") : QString());
        EXPECT_EQ(tagsField->ObjectType, objectView ? QStringLiteral("TAGS_T") : QString());

        // The full name leads to the child in both views, and the field number ties it to its
        // column. The two elements of TAGS come from columns that are both named E, so it is the
        // number, 7 or 8, that shows which one was bound.
        const struct { const char *fullName; int fieldNo; const TObjectField *parent; } children[] = {
            {"ADDR.STREET", 3, addrField}, {"ADDR.GEO.LAT", 5, geoField},
            {"TAGS.0", 7, tagsField}, {"TAGS.1", 8, tagsField}};
        for (const auto &c : children) {
            SCOPED_TRACE(c.fullName);
            TField *child = ds.FindField(QString::fromUtf8(c.fullName));
            ASSERT_NE(child, nullptr);
            EXPECT_EQ(child->FullName(), QString::fromUtf8(c.fullName));
            EXPECT_EQ(child->FieldNo(), c.fieldNo);
            EXPECT_EQ(child->ParentField(), c.parent);
            EXPECT_EQ(child->DataSet(), &ds);
            EXPECT_TRUE(child->IsNull());
        }
        EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 7);
        EXPECT_TRUE(addrField->IsNull());
        EXPECT_TRUE(addrField->GetAsVariant().IsNull());
        // The text of an object lists its attributes in brackets, parted by a comma. Both are null
        // and leave their places empty, although the object read as a value is null.
        EXPECT_EQ(addrField->GetAsString(), QStringLiteral("(, )"));
        ds.Close();
        EXPECT_EQ(ds.Fields().Count(), 0);
    }
}

namespace {

// An object column DOC whose attribute TAGS is an array of two integers, with the elements named
// by their paths ("DOC.TAGS[0]") and ObjectView on.
class PathNamedArray : public testing::Test
{
protected:
    PathNamedArray()
    {
        tags->AddAttribute(QStringLiteral("ELEMENT"), dtInt32);
        doc->AddAttribute(QStringLiteral("TAGS"), dtArray, tags.get());
        ds.ElementPaths = true;
        ds.ObjectView = true;
    }

    // The order of these members matters: ds takes the pointers of tags and doc, so they are made
    // first and, destroyed in reverse, outlive it. The body of the constructor adds the attributes
    // afterwards, which is in time because the dataset is not opened before the test itself runs.
    TTypeRef tags{new TObjectType(QStringLiteral("TAGS_T"), dtArray, 2)};
    TTypeRef doc{new TObjectType(QStringLiteral("DOC_T"), dtObject)};
    TStructDataSet ds{{{"DOC", dtObject}, {"TAGS", dtArray}, {"E", dtInt32}, {"E", dtInt32}},
                      {{2, 1}, {3, 2}, {4, 2}},
                      {{1, doc.get()}, {2, tags.get()}}};
};

} // namespace

// Array elements named by their paths are bound by those paths when the dataset opens.
TEST_F(PathNamedArray, ElementsAreBoundOnOpen)
{
    ds.Open();
    // The index in the path counts from 0 and the field numbers from 1: DOC is 1, TAGS 2 and its
    // elements 3 and 4, so [1] is number 4.
    TField *last = ds.FindField(QStringLiteral("DOC.TAGS[1]"));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->FieldNo(), 4);
    EXPECT_EQ(last->ParentField(), ds.FindField(QStringLiteral("DOC.TAGS")));
    EXPECT_EQ(last->ParentField()->ObjectType, QStringLiteral("TAGS_T"));
}

// Fields of structured columns that the program or its user moves about: a child standing in
// the dataset's list never hides a column of its name; removing a child or an object leaves no
// field pointing at one that is gone; children made before their parent joins a dataset belong
// to that dataset; persistent elements named by their paths are bound.
TEST(TMemDataSet, ObjectFieldsStaySoundWhenMovedAbout)
{
    TTypeRef addr(new TObjectType(QStringLiteral("ADDR_T"), dtObject));
    addr->AddAttribute(QStringLiteral("ID"), dtString);
    addr->AddAttribute(QStringLiteral("CITY"), dtString);
    // The columns are ADDR (1) with its attributes ID (2) and CITY (3), and another ID (4) that
    // belongs to no object. The name ID thus stands twice, and the full name ADDR.ID tells the
    // child from the column.
    const auto makeDataSet = [&] {
        return std::make_unique<TStructDataSet>(
            std::vector<TColumn>{{"ADDR", dtObject}, {"ID", dtString, 10}, {"CITY", dtString, 10},
                                 {"ID", dtInt32}},
            std::map<int, int>{{2, 1}, {3, 1}}, std::map<int, TObjectType *>{{1, addr.get()}});
    };
    {
        SCOPED_TRACE("a child of the name of a column");
        auto ds = makeDataSet();
        ds->NumberRange = true;
        ASSERT_NO_THROW(ds->Open());
        EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->FieldNo(), 4);
        EXPECT_EQ(ds->FieldByName(QStringLiteral("ADDR.ID"))->FieldNo(), 2);
    }
    {
        SCOPED_TRACE("removing a child, then its object");
        auto ds = makeDataSet();
        ds->Open();
        auto *object = dynamic_cast<TObjectField *>(ds->FieldByName(QStringLiteral("ADDR")));
        ASSERT_NE(object, nullptr);
        TField *city = ds->FieldByName(QStringLiteral("ADDR.CITY"));
        // Remove hands the field over to the caller, so the reset destroys it. The object's own
        // list must have dropped it by then: one child is left, and it is CITY. The object goes
        // the same way next, and CITY, which stays in the dataset, must lose its pointer to the
        // parent that is gone.
        std::unique_ptr<TField> id(ds->Fields().Remove(ds->FieldByName(QStringLiteral("ADDR.ID"))));
        ASSERT_NE(id, nullptr);
        id.reset();
        ASSERT_EQ(object->FieldCount(), 1);
        EXPECT_EQ(object->Fields()[0], city);
        std::unique_ptr<TField> removed(ds->Fields().Remove(object));
        removed.reset();
        EXPECT_EQ(city->ParentField(), nullptr);
        EXPECT_EQ(city->DataSet(), ds.get());
        EXPECT_EQ(city->Index(), ds->Fields().IndexOf(city));
    }
    {
        SCOPED_TRACE("children made before their object joins, and an object that leaves");
        std::unique_ptr<TField> kept;
        TField *child = nullptr;
        {
            // The child is added while the object has no dataset yet, and joins one when the
            // object does. The object is then taken out and kept beyond the inner scope, where the
            // dataset is destroyed, so the child must no longer refer to it; SetSize would
            // otherwise ask a dataset that is gone.
            TStructDataSet ds({{"X", dtInt32}}, {}, {});
            auto object = std::make_unique<TADTField>();
            object->FieldName = QStringLiteral("O");
            auto made = std::make_unique<TIntegerField>();
            made->FieldName = QStringLiteral("A");
            child = object->Fields().Add(std::move(made));
            TField *joined = ds.Fields().Add(std::move(object));
            EXPECT_EQ(child->DataSet(), &ds);
            kept = ds.Fields().Remove(joined);
        }
        EXPECT_EQ(child->DataSet(), nullptr);
        child->SetSize(4); // no dataset to ask whether it is open
    }
}

// Persistent fields of an array whose elements the provider names by their paths are bound to
// their columns on open.
TEST_F(PathNamedArray, PersistentElementsAreBound)
{
    // The fields are built from the outside in, and Add returns the field that its new parent now
    // owns. The elements carry their whole path as FieldName while TAGS has its short name, so
    // binding has to accept both forms: DOC.TAGS[1] goes to column 4.
    auto *docField = ds.AddField<TADTField>(QStringLiteral("DOC"));
    auto array = std::make_unique<TArrayField>();
    array->FieldName = QStringLiteral("TAGS");
    auto *tagsField = static_cast<TArrayField *>(docField->Fields().Add(std::move(array)));
    for (const char *name : {"DOC.TAGS[0]", "DOC.TAGS[1]"}) {
        auto element = std::make_unique<TIntegerField>();
        element->FieldName = QString::fromUtf8(name);
        tagsField->Fields().Add(std::move(element));
    }
    ASSERT_NO_THROW(ds.Open());
    EXPECT_EQ(tagsField->FieldNo(), 2);
    EXPECT_EQ(tagsField->Fields()[1]->FieldNo(), 4);
    EXPECT_EQ(tagsField->ObjectType, QStringLiteral("TAGS_T"));
}

namespace {

// A service of another class, which a dataset asks for once its switch is set.
class TOtherService : public TDataSetService
{
public:
    using TDataSetService::TDataSetService;
};

class TSwitchingServiceDataSet : public TTestMemDataSet
{
public:
    using TTestMemDataSet::TTestMemDataSet;
    bool UseOther = false;
    TDataSetServiceClass GetDataSetServiceClass() const override
    {
        if (!UseOther)
            return TTestMemDataSet::GetDataSetServiceClass();
        return [](TMemDataSet *dataSet) -> std::unique_ptr<TDataSetService> {
            return std::make_unique<TOtherService>(dataSet);
        };
    }
};

} // namespace

// The service is kept while its class stays, and made anew when the class the dataset asks for
// changes, as when a query's connection turns to another provider.
TEST(TMemDataSet, AServiceOfTheWrongClassIsReplaced)
{
    TSwitchingServiceDataSet dataSet({{"ID", dtInt32}});
    dataSet.CheckDataSetService();
    TDataSetService *first = dataSet.DataSetService();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(typeid(*first), typeid(TDataSetService));
    dataSet.CheckDataSetService();
    EXPECT_EQ(dataSet.DataSetService(), first);

    // From here on first is not to be used, because the next check replaces the service it points
    // to. The new service has to come with an updater, and the dataset must open with it.
    dataSet.UseOther = true;
    dataSet.CheckDataSetService();
    ASSERT_NE(dataSet.DataSetService(), nullptr);
    EXPECT_EQ(ClassOf(*dataSet.DataSetService()), typeid(TOtherService));
    EXPECT_NE(dataSet.DataSetService()->Updater(), nullptr);
    dataSet.Open();
    EXPECT_EQ(dataSet.RecordCount(), 0);
}

// The record set takes the dataset's settings when it is attached.
TEST(TMemDataSet, AnAttachedRecordSetTakesTheDatasetsSettings)
{
    // The settings are made on the dataset while its first record set is attached. Running with
    // false as well as true tells a setting that was handed on from one that happens to be the
    // default.
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        TTestMemDataSet dataSet({{"ID", dtInt32}});
        dataSet.SparseArrays = on;
        dataSet.SetLocalUpdate(on);
        dataSet.SetCachedUpdates(on);
        auto data = std::make_unique<TTestRecordSet>(std::vector<TColumn>{{"ID", dtInt32}},
                                                     std::vector<std::vector<Variant>>{});
        TTestRecordSet *attached = data.get();
        dataSet.SetRecordSet(std::move(data));
        EXPECT_EQ(attached->SparseArrays, on);
        EXPECT_EQ(attached->LocalUpdate, on);
        EXPECT_EQ(attached->CachedUpdates(), on);
        // Data would otherwise go on pointing to the record set that was replaced, so it is set to
        // the new one before the dataset is destroyed.
        dataSet.Data = attached;
    }
}
