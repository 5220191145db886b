// The in-memory table: columns from the program's definitions, records that outlive a close
// while the table keeps its data, and emptying.
#include "data/memory/UVirtualTable.h"

#include "TestMemDataSet.h"
#include "Utf8Text.h"
#include "data/memory/URowsetXml.h"
#include "platform/UBcd.h"

#include <QBuffer>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

using namespace tolvane;
using namespace tolvane::test;

namespace {

std::vector<QString> ColumnOf(TVirtualTable &table, const char *name)
{
    std::vector<QString> values;
    for (table.First(); !table.Eof(); table.Next())
        values.push_back(table.FieldByName(Q(name))->AsString());
    return values;
}

const char *const UnsupportedTypeError =
    "Field type is not supported by TVirtualTable. \rValid types is String, WideString, "
    "Smallint, Integer, Word, Boolean, Largeint, Float, ftSingle, ftExtended, Currency, Date, "
    "Time, DateTime, SQLTimeStamp, Blob, Memo, Guid, Bcd, FmtBcd, Bytes, VarBytes, Variant";

// A table of a wide text, a 64-bit integer, an exact decimal and a date with two records.
class TVirtualTableTest : public ::testing::Test
{
protected:
    void SetUp() override { Fill(); }

    void Fill()
    {
        FTable.AddField(Q("NAME"), ftWideString, 10);
        FTable.AddField(Q("BIG"), ftLargeint);
        FTable.AddField(Q("AMOUNT"), ftFMTBcd, 2);
        FTable.AddField(Q("BORN"), ftDateTime);
        FTable.Open();
        Add(Q("Zoë"), 9223372036854775807LL, Q("1234567890123456.78"));
        Add(Q("b"), -1, Q("0.5"));
    }

    void Add(const QString &name, qint64 big, const QString &amount)
    {
        FTable.Append();
        FTable.FieldByName(Q("NAME"))->SetAsString(name);
        FTable.FieldByName(Q("BIG"))->SetAsLargeInt(big);
        TBcd bcd;
        ASSERT_TRUE(TryStrToBcd(amount, bcd, TFormatSettings()));
        FTable.FieldByName(Q("AMOUNT"))->SetValue(Variant(bcd));
        FTable.FieldByName(Q("BORN"))->SetAsDateTime(TDateTime(44000.5));
        FTable.Post();
    }

    std::vector<QString> Column(const char *name) { return ColumnOf(FTable, name); }

    TVirtualTable FTable;
};

} // namespace

TEST_F(TVirtualTableTest, HoldsTheValuesAsGiven)
{
    EXPECT_EQ(FTable.RecordCount(), 2);
    EXPECT_EQ(Column("NAME"), Texts({"Zoë", "b"}));
    EXPECT_EQ(Column("BIG"), Texts({"9223372036854775807", "-1"}));
    FTable.First();
    EXPECT_EQ(BcdToStr(FTable.FieldByName(Q("AMOUNT"))->Value().AsBcd(), TFormatSettings()),
              Q("1234567890123456.78"));
    EXPECT_DOUBLE_EQ(FTable.FieldByName(Q("BORN"))->AsDateTime(), 44000.5);
}

TEST_F(TVirtualTableTest, PersistentDataOutlivesAClose)
{
    FTable.Close();
    FTable.Open();
    EXPECT_EQ(Column("NAME"), Texts({"Zoë", "b"}));

    FTable.SetOptions(FTable.Options() & ~voPersistentData);
    FTable.Close();
    FTable.Open();
    EXPECT_EQ(FTable.RecordCount(), 0);
}

TEST_F(TVirtualTableTest, ClearLeavesTheTableOpenAndEmpty)
{
    FTable.Append();
    FTable.FieldByName(Q("NAME"))->SetAsString(Q("pending"));
    FTable.Clear();
    EXPECT_TRUE(FTable.Active());
    EXPECT_EQ(FTable.State(), dsBrowse);
    EXPECT_EQ(FTable.RecordCount(), 0);
    EXPECT_TRUE(FTable.Eof());
    Add(Q("again"), 1, Q("1"));
    EXPECT_EQ(Column("NAME"), Texts({"again"}));

    FTable.DeleteFields();
    EXPECT_EQ(FTable.FieldDefs().Count(), 0);
    EXPECT_EQ(FTable.Fields().Count(), 0);
}

TEST_F(TVirtualTableTest, RefusesATypeItCannotHold)
{
    EXPECT_EQ(ErrorOf([&] { FTable.AddField(Q("C"), ftCursor); }), Q(UnsupportedTypeError));
    EXPECT_EQ(FTable.FieldDefs().Count(), 4);
}

// A column the table cannot hold (no column of its type, or one wider than a column's 16-bit
// length), however it is given, and a copy of the table from itself, are refused: the table
// keeps its definitions, its records and its active state.
TEST_F(TVirtualTableTest, WhatItCannotHoldIsRefusedKeepingTheTable)
{
    const char *const tooWide =
        "Size 70000 of field 'S' is out of range: a column holds 0 to 65535 characters or bytes";
    TVirtualTable wideSource;
    wideSource.TDataSet::AddField<TStringField>(Q("S"), 70000);
    const struct
    {
        const char *what;
        std::function<void(TVirtualTable &)> give;
        const char *error;
    } cases[] = {
        {"a definition of a type without a column",
         [](TVirtualTable &t) { t.FieldDefs().Add(Q("A"), ftFixedChar, 5); },
         UnsupportedTypeError},
        {"a definition retyped in place to a type without a column",
         [](TVirtualTable &t) {
             t.FieldDefs()[0]->DataType = ftFixedChar;
             t.FieldDefs().Changed();
         },
         UnsupportedTypeError},
        {"a field added too wide", [](TVirtualTable &t) { t.AddField(Q("S"), ftString, 70000); },
         tooWide},
        {"bytes defined too wide",
         [](TVirtualTable &t) { t.FieldDefs().Add(Q("S"), ftVarBytes, 70000); }, tooWide},
        {"a copy of a field too wide", [&](TVirtualTable &t) { t.LoadFromDataSet(wideSource); },
         tooWide},
        {"a copy of itself", [](TVirtualTable &t) { t.LoadFromDataSet(t); },
         "A table cannot be loaded from itself"},
    };
    for (const auto &c : cases)
        for (const bool open : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << " open " << open);
            FTable.SetActive(open);
            EXPECT_EQ(ErrorOf([&] { c.give(FTable); }), Q(c.error));
            EXPECT_EQ(FTable.Active(), open);
            ASSERT_EQ(FTable.FieldDefs().Count(), 4);
            EXPECT_EQ(FTable.FieldDefs()[0]->DataType, ftWideString);
            FTable.Open();
            EXPECT_EQ(Column("NAME"), Texts({"Zoë", "b"}));
        }
}

TEST_F(TVirtualTableTest, TakesTheColumnsAndRecordsOfAnotherDataSet)
{
    TTestMemDataSet source({{"ID", dtInt32}, {"NAME", dtWideString, 10}, {"C", dtSQLTimeStampOffset}},
                           {{Variant(1), Variant(Q("a"))}, {Variant(2), Variant()}});
    source.Open();
    source.Last();
    TVirtualTable copy;
    copy.LoadFromDataSet(source);
    // Closed as it was, with the records kept; the column of a time with its offset is skipped.
    EXPECT_FALSE(copy.Active());
    copy.Open();
    EXPECT_EQ(copy.FieldDefs().Count(), 2);
    EXPECT_EQ(copy.RecordCount(), 2);
    copy.Last();
    EXPECT_EQ(copy.FieldByName(Q("ID"))->AsInteger(), 2);
    EXPECT_TRUE(copy.FieldByName(Q("NAME"))->IsNull());
    EXPECT_EQ(source.FieldByName(Q("ID"))->AsInteger(), 2); // the source stays where it was

    // A BCD column keeps its digits.
    TVirtualTable money;
    money.FieldDefs().Add(Q("PRICE"), ftBCD, 2)->Precision = 12;
    money.Open();
    copy.LoadFromDataSet(money);
    EXPECT_EQ(copy.FieldDefs().FieldDefByName(Q("PRICE")).Precision, 12);
    EXPECT_EQ(copy.FieldDefs().FieldDefByName(Q("PRICE")).Size, 2);

    copy.SetOptions(copy.Options() & ~voSkipUnSupportedFieldTypes);
    EXPECT_TRUE(ErrorOf([&] { copy.LoadFromDataSet(source); })
                    .startsWith(Q("Field type is not supported by TVirtualTable.")));
}

// A read-only table refuses to take another dataset's records and keeps its own.
TEST_F(TVirtualTableTest, AReadOnlyTableRefusesACopyKeepingItsRecords)
{
    TVirtualTable source;
    source.AddField(Q("ID"), ftInteger);
    source.Open();
    source.Append();
    source.FieldByName(Q("ID"))->SetAsInteger(1);
    source.Post();
    FTable.ReadOnly = true;
    EXPECT_EQ(ErrorOf([&] { FTable.LoadFromDataSet(source); }),
              Q("Cannot modify a read-only dataset"));
    EXPECT_EQ(FTable.FieldDefs().Count(), 4);
    EXPECT_EQ(Column("NAME"), Texts({"Zoë", "b"}));
}

// A record the table refuses stops the copy with its own error; the table and the source are
// left as they were before the records were copied: the table browsing the records it took,
// its fields required again, both with their controls enabled, the source where it stood.
TEST(TVirtualTableCopyTest, ARefusedRecordStopsTheCopyAndEverythingIsPutBack)
{
    TVirtualTable source;
    source.AddField(Q("ID"), ftInteger, 0, true);
    source.Open();
    for (const int id : {1, 2, 3}) {
        source.Append();
        source.FieldByName(Q("ID"))->SetAsInteger(id);
        source.Post();
    }
    source.Last();
    TVirtualTable copy;
    copy.BeforePost = [](TDataSet &table) {
        if (table.FieldByName(Q("ID"))->AsInteger() == 2)
            DatabaseError(Q("record 2 refused"));
    };
    EXPECT_EQ(ErrorOf([&] { copy.LoadFromDataSet(source); }), Q("record 2 refused"));
    EXPECT_EQ(copy.State(), dsBrowse);
    EXPECT_EQ(copy.RecordCount(), 1);
    EXPECT_TRUE(copy.FieldByName(Q("ID"))->Required);
    EXPECT_FALSE(copy.ControlsDisabled());
    EXPECT_FALSE(source.ControlsDisabled());
    EXPECT_EQ(source.FieldByName(Q("ID"))->AsInteger(), 3);
}

TEST(TVirtualAutoIncFieldTest, GivesItsCounterAndPassesAValueWrittenByHand)
{
    TVirtualTable table;
    table.AddField(Q("ID"), ftAutoInc);
    table.Open();
    auto *id = dynamic_cast<TVirtualAutoIncField *>(table.FieldByName(Q("ID")));
    ASSERT_NE(id, nullptr);
    id->Increment = 5;
    std::vector<QString> given;
    for (int i = 0; i < 3; ++i) {
        table.Append();
        given.push_back(id->AsString());
        table.Post();
    }
    EXPECT_EQ(given, Texts({"1", "6", "11"}));
    table.Append();
    id->SetAsInteger(100);
    table.Post();
    table.Append();
    EXPECT_GE(id->AsInteger(), 101);
    table.Cancel();
}

TEST_F(TVirtualTableTest, SortsByItsDefaultSortType)
{
    Add(Q("A"), 0, Q("0"));
    FTable.DefaultSortType = stCaseInsensitive;
    FTable.SetIndexFieldNames(Q("NAME"));
    EXPECT_EQ(Column("NAME"), Texts({"A", "b", "Zoë"}));
    FTable.DefaultSortType = stCaseSensitive;
    FTable.SetIndexFieldNames(QString());
    FTable.SetIndexFieldNames(Q("NAME"));
    EXPECT_EQ(Column("NAME"), Texts({"A", "Zoë", "b"}));
}

namespace {

QByteArray Saved(TVirtualTable &table, bool withFields)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    table.SaveToStream(buffer, withFields, true);
    return buffer.data();
}

void Load(TVirtualTable &table, QByteArray bytes, bool withFields)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    table.LoadFromStream(buffer, withFields, true);
}

} // namespace

namespace {

// A table numbered by its auto-increment column ID with Increment 5, holding 1 and 6: 11 was
// given too, then deleted.
void FillNumbered(TVirtualTable &table)
{
    table.AddField(Q("ID"), ftAutoInc);
    table.AddField(Q("NAME"), ftString, 10);
    table.Open();
    dynamic_cast<TVirtualAutoIncField &>(*table.FieldByName(Q("ID"))).Increment = 5;
    for (int i = 0; i < 3; ++i) {
        table.Append();
        table.FieldByName(Q("NAME"))->SetAsString(Q("x"));
        table.Post();
    }
    table.Delete();
}

int NextNumber(TVirtualTable &table)
{
    table.Append();
    const int value = table.FieldByName(Q("ID"))->AsInteger();
    table.Post();
    return value;
}

} // namespace

// The fields of a table without persistent fields are made anew at each open, after a rebuild
// and after a load: the numbering goes on where it stopped, with its settings.
TEST(TVirtualAutoIncFieldTest, NoValueIsGivenTwice)
{
    const struct
    {
        const char *step;
        std::function<void(TVirtualTable &)> run;
    } cases[] = {
        {"reopened", [](TVirtualTable &t) { t.Close(); t.Open(); }},
        {"column added while open", [](TVirtualTable &t) { t.AddField(Q("EXTRA"), ftInteger); }},
        {"column added while closed",
         [](TVirtualTable &t) {
             t.Close();
             t.AddField(Q("EXTRA"), ftInteger);
             t.Open();
         }},
        {"its records loaded back",
         [](TVirtualTable &t) {
             Load(t, Saved(t, false), false);
             t.Open();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.step);
        TVirtualTable table;
        FillNumbered(table);
        c.run(table);
        EXPECT_EQ(ColumnOf(table, "ID"), Texts({"1", "6"}));
        EXPECT_EQ(NextNumber(table), 16);
        EXPECT_EQ(NextNumber(table), 21);
    }

    // Loaded into another table, the values taken pass its counter.
    TVirtualTable source;
    FillNumbered(source);
    TVirtualTable copy;
    copy.AddField(Q("ID"), ftAutoInc);
    copy.AddField(Q("NAME"), ftString, 10);
    Load(copy, Saved(source, false), false);
    copy.Open();
    EXPECT_EQ(NextNumber(copy), 7);

    // A table given new definitions starts its numbering anew.
    source.DeleteFields();
    FillNumbered(source);
    EXPECT_EQ(ColumnOf(source, "ID"), Texts({"1", "6"}));
}

// A large value written into the column moves the counter past it at once, and once the
// largest integer is given or written the next record is refused instead of given a value twice.
TEST(TVirtualAutoIncFieldTest, ALargeValueWrittenMovesTheCounterPastItAtOnce)
{
    const struct
    {
        int written, increment;
        bool nextGiven;
        int next;
    } cases[] = {
        {1000000000, 1, true, 1000000001},
        {1000000000, 7, true, 1000000002},
        {2147483646, 1, true, 2147483647},
        {2147483647, 1, false, 0},
        {2147483647, 5, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.written);
        TVirtualTable table;
        table.AddField(Q("ID"), ftAutoInc);
        table.Open();
        auto &id = dynamic_cast<TVirtualAutoIncField &>(*table.FieldByName(Q("ID")));
        id.Increment = c.increment;
        table.Append();
        id.SetAsInteger(c.written);
        table.Post();
        std::vector<QString> ids{QString::number(c.written)};
        if (c.nextGiven) {
            EXPECT_EQ(NextNumber(table), c.next);
            ids.push_back(QString::number(c.next));
        }
        if (c.next != 2147483647 && c.nextGiven)
            continue;
        EXPECT_THROW(table.Append(), Exception);
        if (table.State() != dsBrowse)
            table.Cancel();
        // reopened, the table still has no value left
        table.Close();
        table.Open();
        EXPECT_THROW(table.Append(), Exception);
        if (table.State() != dsBrowse)
            table.Cancel();
        EXPECT_EQ(ColumnOf(table, "ID"), ids);
    }
}

// A variant value comes back from the binary form with its own type, a 32-bit unsigned one as a
// 64-bit integer.
TEST(TVirtualTableStreamTest, AVariantKeepsItsType)
{
    Currency money;
    money.Value = 123456;
    const Variant values[] = {
        Variant(short(-2)), Variant(-70000), Variant(2.5), Variant(money),
        Variant::FromOleStr(Q("olé")), Variant(true), Variant((signed char)-8),
        Variant((unsigned char)200), Variant((unsigned short)65000), Variant(4000000000U),
        Variant(qint64(-9000000000LL)), Variant(QByteArray("ansi")), Variant(Q("wide")),
        Variant(QByteArray()), Variant(Q("")),
    };
    TVirtualTable table;
    table.AddField(Q("V"), ftVariant);
    table.Open();
    for (const Variant &value : values) {
        table.Append();
        table.FieldByName(Q("V"))->SetValue(value);
        table.Post();
    }
    TVirtualTable copy;
    Load(copy, Saved(table, false), true);
    copy.Open();
    ASSERT_EQ(copy.RecordCount(), int(std::size(values)));
    for (const Variant &value : values) {
        SCOPED_TRACE(value.VarType());
        const Variant loaded = copy.FieldByName(Q("V"))->Value();
        // A 32-bit unsigned value comes back as a 64-bit one.
        EXPECT_EQ(loaded.VarType(), value.VarType() == varLongWord ? varInt64 : value.VarType());
        EXPECT_EQ(VarCompareValue(loaded, value), vrEqual);
        copy.Next();
    }
}

// Saving a closed table opens it with default fields: its persistent fields, which may
// calculate or look up, stand aside meanwhile and come back as they were.
TEST(TVirtualTableStreamTest, AClosedTableSavesWithoutItsPersistentFields)
{
    TVirtualTable table;
    table.AddField(Q("ID"), ftInteger);
    TField *id = table.TDataSet::AddField<TIntegerField>(Q("ID"));
    table.TDataSet::AddField<TIntegerField>(Q("TWICE"), 0, fkCalculated);
    int calculated = 0;
    table.OnCalcFields = [&](TDataSet &dataSet) {
        ++calculated;
        dataSet.FieldByName(Q("TWICE"))->SetAsInteger(dataSet.FieldByName(Q("ID"))->AsInteger() * 2);
    };
    table.Open();
    for (int value : {1, 2}) {
        table.Append();
        id->SetAsInteger(value);
        table.Post();
    }
    const QByteArray whileOpen = Saved(table, true);
    table.Close();
    calculated = 0;
    EXPECT_EQ(Saved(table, true), whileOpen);
    EXPECT_EQ(calculated, 0);
    EXPECT_FALSE(table.Active());
    ASSERT_EQ(table.Fields().Count(), 2);
    EXPECT_EQ(table.Fields()[0], id);
    table.Open();
    EXPECT_FALSE(table.DefaultFields());
    table.Last();
    EXPECT_EQ(table.FieldByName(Q("TWICE"))->AsInteger(), 4);
}

namespace {

// Data as a reader of stored components finds it: bytes before the property's, then the
// property "Data" of a table with two records.
QByteArray StoredData()
{
    TVirtualTable source;
    source.AddField(Q("ID"), ftInteger);
    source.Open();
    for (int id : {1, 2}) {
        source.Append();
        source.FieldByName(Q("ID"))->SetAsInteger(id);
        source.Post();
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    buffer.write("head");
    source.WriteData(buffer);
    return buffer.data();
}

void ReadStored(TVirtualTable &table, QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(4);
    table.ReadData(buffer);
}

} // namespace

// A table read as a component takes its records, even when read-only, and opens only at Loaded.
TEST(TVirtualTableComponentTest, TheStoredRecordsComeInAtLoaded)
{
    for (const auto &[open, readOnly] : {std::pair(true, false), std::pair(false, false),
                                        std::pair(true, true), std::pair(false, true)}) {
        SCOPED_TRACE(testing::Message() << "open " << open << " read-only " << readOnly);
        TVirtualTable table;
        table.BeginReading();
        table.ReadOnly = readOnly;
        table.AddField(Q("ID"), ftInteger);
        ReadStored(table, StoredData());
        if (open)
            table.Open();
        EXPECT_FALSE(table.Active());
        EXPECT_EQ(table.RecordCount(), 0);
        table.Loaded();
        EXPECT_FALSE(table.Reading());
        EXPECT_EQ(table.Active(), open);
        table.Open(); // closed, it kept the records
        EXPECT_EQ(ColumnOf(table, "ID"), Texts({"1", "2"}));
        EXPECT_EQ(table.ReadOnly, readOnly);
    }
}

TEST(TVirtualTableComponentTest, AFailedLoadIsRaisedAndForgetsTheActivation)
{
    TVirtualTable table;
    table.BeginReading();
    table.AddField(Q("ID"), ftInteger);
    ReadStored(table, StoredData().left(10)); // cut inside the definitions
    table.Open();
    EXPECT_EQ(ErrorOf([&] { table.Loaded(); }), Q("Stream read error"));
    EXPECT_FALSE(table.Active());
    EXPECT_FALSE(table.Reading());
    table.Loaded(); // nothing left to load or to open
    EXPECT_FALSE(table.Active());
}

TEST(TVirtualTableComponentTest, StoresItsRecordsWithVoStoredAndItsDefinitionsWhenItHasAny)
{
    TVirtualTable table;
    EXPECT_TRUE(table.DataStored());
    EXPECT_FALSE(table.FieldDefsStored());
    table.AddField(Q("ID"), ftInteger);
    EXPECT_TRUE(table.FieldDefsStored());
    table.SetOptions(table.Options() & ~voStored);
    EXPECT_FALSE(table.DataStored());
}

TEST_F(TVirtualTableTest, ASavedTableLoadsBackWithItsDefinitionsAndRecords)
{
    Add(Q(""), 0, Q("0")); // an empty text stays empty, not null
    FTable.Edit();
    FTable.FieldByName(Q("BORN"))->Clear();
    FTable.Post();
    TVirtualTable copy;
    Load(copy, Saved(FTable, false), true);
    copy.Open();
    EXPECT_EQ(copy.FieldDefs().Count(), 4);
    EXPECT_EQ(copy.RecordCount(), 3);
    EXPECT_EQ(ColumnOf(copy, "NAME"), Texts({"Zoë", "b", ""}));
    copy.First();
    EXPECT_EQ(copy.FieldByName(Q("BIG"))->AsString(), Q("9223372036854775807"));
    EXPECT_EQ(BcdToStr(copy.FieldByName(Q("AMOUNT"))->Value().AsBcd(), TFormatSettings()),
              Q("1234567890123456.78"));
    EXPECT_DOUBLE_EQ(copy.FieldByName(Q("BORN"))->AsDateTime(), 44000.5);
    copy.Last();
    EXPECT_FALSE(copy.FieldByName(Q("NAME"))->IsNull());
    EXPECT_EQ(copy.FieldByName(Q("NAME"))->AsString(), Q(""));

    // A cut stream is refused as a whole.
    TVirtualTable cut;
    const QByteArray bytes = Saved(FTable, false);
    EXPECT_EQ(ErrorOf([&] { Load(cut, bytes.left(bytes.size() - 3), true); }),
              Q("Stream read error"));

    // A record count the stream cannot hold is refused before any record is made, also one of
    // records without columns (which would read nothing, a billion times).
    const auto stream = [](quint16 defs, qint32 count) {
        QByteArray made;
        const auto number = [&made](auto value) {
            made.append(reinterpret_cast<const char *>(&value), sizeof(value)); // little-endian
        };
        number(quint16(4));
        number(defs);
        if (defs > 0) {
            number(quint16(2));
            made.append("ID");
            number(quint16(ftInteger));
            number(quint16(0));
            number(qint32(0));
        }
        number(quint16(0)); // no fields
        number(count);
        for (int i = 0; i < std::min(count, 2) && defs > 0; ++i) {
            number(qint32(4));
            number(qint32(i));
        }
        return made;
    };
    const struct
    {
        const char *what;
        quint16 defs;
        qint32 count;
    } damaged[] = {{"records without columns", 0, 1'229'520'900},
                   {"more records than bytes", 1, 1'000'000}};
    for (const auto &d : damaged) {
        SCOPED_TRACE(d.what);
        TVirtualTable target;
        EXPECT_EQ(ErrorOf([&] { Load(target, stream(d.defs, d.count), true); }),
                  Q("Stream read error"));
        EXPECT_EQ(target.RecordCount(), 0);
    }
    TVirtualTable two;
    Load(two, stream(1, 2), true); // the same stream, whole, loads
    two.Open();
    EXPECT_EQ(two.RecordCount(), 2);
}

TEST_F(TVirtualTableTest, ARecordWithoutARequiredValueStopsTheLoad)
{
    FTable.First();
    FTable.Edit();
    FTable.FieldByName(Q("AMOUNT"))->Clear();
    FTable.Post();
    TVirtualTable target;
    target.AddField(Q("NAME"), ftWideString, 10);
    target.AddField(Q("BIG"), ftLargeint);
    target.AddField(Q("AMOUNT"), ftFMTBcd, 2, true);
    target.AddField(Q("BORN"), ftDateTime);
    EXPECT_EQ(ErrorOf([&] { Load(target, Saved(FTable, false), false); }),
              Q("Field 'AMOUNT' must have a value"));
    EXPECT_EQ(target.State(), dsBrowse);
    EXPECT_EQ(target.RecordCount(), 0);
}

TEST(TVirtualTableColumnTest, ALargeIntegerOfAnyPrecisionKeepsItsSign)
{
    const qint64 values[] = {-5, -2147483649LL, 9999999999LL, 0};
    for (const int precision : {0, 1, 5, 10, 19}) {
        SCOPED_TRACE(precision);
        TVirtualTable table;
        table.FieldDefs().Add(Q("N"), ftLargeint)->Precision = precision;
        table.Open();
        for (const qint64 value : values) {
            table.Append();
            table.FieldByName(Q("N"))->SetAsLargeInt(value);
            table.Post();
        }
        table.First();
        for (const qint64 value : values) {
            EXPECT_EQ(table.FieldByName(Q("N"))->AsLargeInt(), value);
            table.Next();
        }
    }
}

TEST(TVirtualTableColumnTest, ASmallintOfAnyPrecisionKeepsItsValue)
{
    const int values[] = {999, 5, -32768, 32767};
    for (const int precision : {0, 1, 4}) {
        SCOPED_TRACE(precision);
        TVirtualTable table;
        table.FieldDefs().Add(Q("N"), ftSmallint)->Precision = precision;
        table.Open();
        for (const int value : values) {
            table.Append();
            table.FieldByName(Q("N"))->SetAsInteger(value);
            table.Post();
        }
        table.First();
        for (const int value : values) {
            EXPECT_EQ(table.FieldByName(Q("N"))->AsInteger(), value);
            EXPECT_EQ(table.FieldByName(Q("N"))->GetAsVariant().AsInteger(), value);
            table.Next();
        }
        // Sorted and searched by the stored values.
        table.SetIndexFieldNames(Q("N"));
        table.First();
        for (const int value : {-32768, 5, 999, 32767}) {
            EXPECT_EQ(table.FieldByName(Q("N"))->AsInteger(), value);
            table.Next();
        }
        EXPECT_TRUE(table.Locate(Q("N"), Variant(999), {}));
    }
}

TEST(TVirtualTableStreamTest, PersistentFieldsTravelWithTheirSettings)
{
    TVirtualTable table;
    table.AddField(Q("ID"), ftAutoInc);
    table.AddField(Q("NAME"), ftWideString, 10);
    auto *id = table.TDataSet::AddField<TVirtualAutoIncField>(Q("ID"));
    id->Increment = 5;
    table.TDataSet::AddField<TWideStringField>(Q("NAME"), 10);
    table.Open();
    for (int i = 0; i < 2; ++i) {
        table.Append();
        table.FieldByName(Q("NAME"))->SetAsString(Q("x"));
        table.Post();
    }
    const QByteArray saved = Saved(table, true);
    TVirtualTable copy;
    Load(copy, saved, true);
    copy.Open();
    auto *copyId = dynamic_cast<TVirtualAutoIncField *>(copy.FieldByName(Q("ID")));
    ASSERT_NE(copyId, nullptr);
    EXPECT_EQ(copyId->Increment, 5);
    EXPECT_EQ(copyId->Counter, 11);
    EXPECT_EQ(copy.FieldByName(Q("NAME"))->Size(), 10);
    copy.Last();
    EXPECT_EQ(copyId->AsInteger(), 6);

    // Saved again, the copy gives the same stream: no size grows from one round to the next.
    EXPECT_EQ(Saved(copy, true), saved);

    // A plain auto-increment field stays one: it numbers nothing the server does not.
    TVirtualTable plain;
    plain.AddField(Q("ID"), ftAutoInc);
    plain.TDataSet::AddField<TAutoIncField>(Q("ID"));
    plain.Open();
    TVirtualTable plainCopy;
    Load(plainCopy, Saved(plain, true), true);
    plainCopy.Open();
    TField *plainId = plainCopy.FieldByName(Q("ID"));
    EXPECT_EQ(dynamic_cast<TVirtualAutoIncField *>(plainId), nullptr);
    EXPECT_NE(dynamic_cast<TAutoIncField *>(plainId), nullptr);
    plainCopy.Append();
    plainCopy.Post();
    EXPECT_TRUE(plainId->IsNull());
}

// A variant column that no field of the loading table takes is passed over whole: its type
// follows its bytes, and the columns after it read right.
TEST(TVirtualTableStreamTest, AVariantColumnWithoutAFieldIsPassedOverWhole)
{
    TVirtualTable source;
    source.AddField(Q("A"), ftInteger);
    source.AddField(Q("V"), ftVariant);
    source.AddField(Q("B"), ftString, 10);
    source.Open();
    source.Append();
    source.FieldByName(Q("A"))->SetAsInteger(1);
    source.FieldByName(Q("V"))->SetValue(Variant(Q("text")));
    source.FieldByName(Q("B"))->SetAsString(Q("after"));
    source.Post();

    TVirtualTable target;
    target.TDataSet::AddField<TIntegerField>(Q("A"));
    target.TDataSet::AddField<TStringField>(Q("B"), 10);
    Load(target, Saved(source, false), false);
    target.Open();
    ASSERT_EQ(target.RecordCount(), 1);
    target.First();
    EXPECT_EQ(target.FieldByName(Q("A"))->AsInteger(), 1);
    EXPECT_EQ(target.FieldByName(Q("B"))->AsString(), Q("after"));
}

TEST(TVirtualTableStreamTest, AVersionOneStreamStillLoads)
{
    // Version 1: one INTEGER definition without precision, no fields, 16-bit value lengths.
    QByteArray bytes;
    auto put = [&](auto value) {
        bytes.append(reinterpret_cast<const char *>(&value), sizeof(value));
    };
    put(quint16(1));
    put(quint16(1));
    put(quint16(2));
    bytes.append("ID");
    put(quint16(ftInteger));
    put(quint16(0));
    put(quint16(0)); // no fields
    put(qint32(2));
    put(quint16(4));
    put(qint32(7));
    put(quint16(0)); // null
    TVirtualTable table;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    table.LoadFromStream(buffer, true, true);
    table.Open();
    ASSERT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(table.FieldByName(Q("ID"))->AsInteger(), 7);
    table.Next();
    EXPECT_TRUE(table.FieldByName(Q("ID"))->IsNull());
}

TEST_F(TVirtualTableTest, AssignCopiesTheVisibleRecordsOfAnotherTable)
{
    FTable.SetFilter(Q("NAME = 'b'"));
    FTable.SetFiltered(true);
    TVirtualTable copy;
    copy.Assign(FTable);
    copy.Open();
    EXPECT_EQ(ColumnOf(copy, "NAME"), Texts({"b"}));
    EXPECT_EQ(ColumnOf(copy, "BIG"), Texts({"-1"}));
    EXPECT_TRUE(FTable.Filtered());
}

TEST_F(TVirtualTableTest, LoadsARowsetXmlDocument)
{
    TVirtualTable copy;
    Load(copy, WriteRowsetXml(FTable), true);
    EXPECT_FALSE(copy.Active()); // closed as it was, its records kept
    copy.Open();
    EXPECT_EQ(ColumnOf(copy, "NAME"), Texts({"Zoë", "b"}));
    EXPECT_EQ(ColumnOf(copy, "BIG"), Texts({"9223372036854775807", "-1"}));
}

TEST_F(TVirtualTableTest, AColumnAddedToAnOpenTableKeepsTheRecords)
{
    FTable.AddField(Q("EXTRA"), ftInteger);
    EXPECT_TRUE(FTable.Active());
    EXPECT_EQ(Column("NAME"), Texts({"Zoë", "b"}));
    FTable.First();
    EXPECT_TRUE(FTable.FieldByName(Q("EXTRA"))->IsNull());
    EXPECT_EQ(FTable.FieldByName(Q("BIG"))->AsString(), Q("9223372036854775807"));
}

TEST_F(TVirtualTableTest, ADefinitionAddedLaysTheTableOutAnewKeepingItsRecords)
{
    const struct
    {
        TFieldType type;
        int size;
        bool open;
        TFieldType expectedType;
        int expectedSize;
        const char *value;
    } cases[] = {
        {ftInteger, 0, true, ftInteger, 0, "7"},
        {ftUnknown, 0, true, ftString, 20, "some text"}, // a column of no type holds text
        {ftGuid, 0, true, ftGuid, 38, "{00000000-0000-0000-0000-000000000001}"},
        {ftWideString, 5, false, ftWideString, 5, "Zoë"}, // a closed table keeps its records
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " open " << c.open);
        FTable.DeleteFields();
        Fill();
        FTable.SetActive(c.open);
        FTable.FieldDefs().Add(Q("EXTRA"), c.type, c.size);
        EXPECT_EQ(FTable.Active(), c.open);
        const TFieldDef &def = FTable.FieldDefs().FieldDefByName(Q("EXTRA"));
        EXPECT_EQ(def.DataType, c.expectedType);
        EXPECT_EQ(def.Size, c.expectedSize);
        FTable.Open();
        EXPECT_EQ(Column("NAME"), Texts({"Zoë", "b"}));
        for (FTable.First(); !FTable.Eof(); FTable.Next())
            EXPECT_TRUE(FTable.FieldByName(Q("EXTRA"))->IsNull());
        EXPECT_EQ(FTable.FieldByName(Q("EXTRA"))->DataType(), c.expectedType);
        FTable.Last();
        FTable.Edit();
        FTable.FieldByName(Q("EXTRA"))->SetAsString(Q(c.value));
        FTable.Post();
        EXPECT_EQ(FTable.FieldByName(Q("EXTRA"))->AsString(), Q(c.value));
        EXPECT_EQ(FTable.FieldByName(Q("BIG"))->AsString(), Q("-1"));
    }
}

TEST(TVirtualTableRebuildTest, AnEmptyTableStaysEmptyInItsActiveState)
{
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open);
        TVirtualTable table;
        int progress = 0;
        table.OnProgress = [&](TVirtualTable &, int) { ++progress; };
        table.AddField(Q("ID"), ftInteger);
        table.SetActive(open);
        table.FieldDefs().Add(Q("NAME"), ftString, 10);
        EXPECT_EQ(table.Active(), open);
        EXPECT_EQ(progress, 0); // nothing to save and load back
        table.Open();
        EXPECT_EQ(table.RecordCount(), 0);
        ASSERT_NE(table.FindField(Q("NAME")), nullptr);
        EXPECT_EQ(table.FieldByName(Q("NAME"))->Size(), 10);
    }
}

// A detail table closed with its records kept lets go of the keys that linked it to its
// master, and follows the master again once it is opened.
TEST(TVirtualTableMasterDetailTest, ADetailOpenedAgainFollowsItsMaster)
{
    TVirtualTable master;
    master.AddField(Q("ID"), ftInteger);
    TDataSource source(&master);
    // Made after its master's source, the detail is destroyed while still linked to it.
    TVirtualTable detail;
    detail.AddField(Q("MID"), ftInteger);
    for (auto [table, name, keys] : {std::tuple{&master, "ID", std::vector{1, 2}},
                                     std::tuple{&detail, "MID", std::vector{1, 2, 2}}}) {
        table->Open();
        for (const int key : keys) {
            table->Append();
            table->FieldByName(Q(name))->SetAsInteger(key);
            table->Post();
        }
    }
    detail.SetMasterSource(&source);
    detail.SetMasterFields(Q("ID"));
    detail.SetDetailFields(Q("MID"));
    master.First();
    EXPECT_EQ(detail.RecordCount(), 1);
    detail.Close();
    detail.Open();
    EXPECT_EQ(detail.RecordCount(), 1);
    master.Last();
    EXPECT_EQ(ColumnOf(detail, "MID"), Texts({"2", "2"}));

    // Saving every record takes those of the other masters too, and leaves the link as it was.
    TVirtualTable copy;
    Load(copy, Saved(detail, false), true);
    copy.Open();
    EXPECT_EQ(ColumnOf(copy, "MID"), Texts({"1", "2", "2"}));
    EXPECT_EQ(detail.MasterSource(), &source);
    EXPECT_EQ(detail.RecordCount(), 2);
}

// A table with definitions and no records saves a record count of 0; loaded back, the table
// keeps the active state it had.
TEST(TVirtualTableStreamTest, DefinitionsWithoutRecordsLoadInTheTablesOwnState)
{
    TVirtualTable source;
    source.AddField(Q("ID"), ftInteger);
    const QByteArray saved = Saved(source, false);
    ASSERT_TRUE(saved.endsWith(QByteArray(4, '\0')));
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open);
        TVirtualTable target;
        target.AddField(Q("NAME"), ftString, 10);
        target.SetActive(open);
        Load(target, saved, true);
        EXPECT_EQ(target.Active(), open);
        ASSERT_EQ(target.FieldDefs().Count(), 1);
        EXPECT_EQ(target.FieldDefs()[0]->Name, Q("ID"));
        target.Open();
        EXPECT_EQ(target.RecordCount(), 0);
    }
}

// A column whose type changes keeps its values, each converted from the type it was written
// with, and the other records and columns stay.
TEST(TVirtualTableRebuildTest, ARetypedColumnKeepsItsValuesConverted)
{
    const struct
    {
        TFieldType from;
        int fromSize;
        Variant value;
        TFieldType to;
        int toSize;
        const char *expected;
    } cases[] = {
        {ftInteger, 0, Variant(7), ftFloat, 0, "7"},
        {ftInteger, 0, Variant(65), ftString, 10, "65"},
        {ftInteger, 0, Variant(-65), ftWideString, 10, "-65"},
        {ftInteger, 0, Variant(65), ftVariant, 0, "65"},
        {ftInteger, 0, Variant(7), ftSmallint, 0, "7"},
        {ftSmallint, 0, Variant(-3), ftLargeint, 0, "-3"},
        {ftFloat, 0, Variant(3.75), ftInteger, 0, "4"},
        {ftFloat, 0, Variant(2.5), ftString, 10, "2.5"},
        {ftString, 10, Variant(Q("42")), ftInteger, 0, "42"},
        {ftString, 10, Variant(Q("12.5")), ftFloat, 0, "12.5"},
        {ftString, 10, Variant(Q("Zoë")), ftWideString, 10, "Zoë"},
        {ftWideString, 10, Variant(Q("Zoë")), ftString, 10, "Zoë"},
        {ftWideString, 10, Variant(Q("Zoë")), ftMemo, 0, "Zoë"},
        {ftDate, 0, Variant::FromDateTime(45293), ftDateTime, 0, "2024-01-02"},
        {ftDate, 0, Variant::FromDateTime(45293), ftString, 20, "2024-01-02"},
        {ftDateTime, 0, Variant::FromDateTime(45293.5), ftDate, 0, "2024-01-02"},
        {ftBoolean, 0, Variant(true), ftInteger, 0, "-1"},
        {ftCurrency, 0, Variant(1.25), ftFloat, 0, "1.25"},
        {ftVariant, 0, Variant(12), ftInteger, 0, "12"},
        {ftVarBytes, 10, Variant::FromBytes("ab"), ftString, 10, "ab"},
    };
    for (const bool open : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << FieldTypeName(c.from) << " -> "
                                            << FieldTypeName(c.to) << " open " << open);
            TVirtualTable table;
            table.AddField(Q("K"), ftInteger);
            table.AddField(Q("A"), c.from, c.fromSize);
            table.Open();
            for (const int key : {1, 2}) {
                table.Append();
                table.FieldByName(Q("K"))->SetAsInteger(key);
                if (key == 1)
                    table.FieldByName(Q("A"))->SetValue(c.value);
                table.Post();
            }
            table.SetActive(open);
            TFieldDef &def = *table.FieldDefs()[1];
            def.DataType = c.to;
            def.Size = c.toSize;
            table.FieldDefs().Changed();
            EXPECT_EQ(table.Active(), open);
            table.Open();
            ASSERT_EQ(table.RecordCount(), 2);
            EXPECT_EQ(ColumnOf(table, "K"), Texts({"1", "2"}));
            TField &field = *table.FieldByName(Q("A"));
            EXPECT_EQ(field.DataType(), c.to);
            table.First();
            EXPECT_EQ(field.AsString(), Q(c.expected));
            table.Next();
            EXPECT_TRUE(field.IsNull());
        }
    }
}

// Renaming a column is a change of definitions like any other: its values go with it.
TEST(TVirtualTableRebuildTest, ARenamedColumnKeepsItsValues)
{
    TVirtualTable table;
    table.AddField(Q("K"), ftInteger);
    table.AddField(Q("A"), ftInteger);
    table.Open();
    for (const int key : {1, 2}) {
        table.Append();
        table.FieldByName(Q("K"))->SetAsInteger(key);
        table.FieldByName(Q("A"))->SetAsInteger(key * 10);
        table.Post();
    }
    table.FieldDefs()[1]->Name = Q("B");
    table.FieldDefs().Changed();
    ASSERT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(ColumnOf(table, "K"), Texts({"1", "2"}));
    EXPECT_EQ(ColumnOf(table, "B"), Texts({"10", "20"}));
}

// Each definition keeps the values of the column it was laid out with, whatever it is named now;
// a definition new to the table starts null, even under a name its column had before it was
// renamed, and one that takes the name of a column gone takes that column's values.
TEST(TVirtualTableRebuildTest, ADefinitionKeepsItsOwnColumnWhateverItIsNamed)
{
    using TColumns = std::vector<std::pair<const char *, std::vector<QString>>>;
    const std::vector<QString> nulls = Texts({"", ""});
    const struct
    {
        const char *name;
        std::function<void(TVirtualTable &)> change;
        TColumns expected;
    } cases[] = {
        {"a column replaced by a new one",
         [](TVirtualTable &table) {
             TFieldDefs &defs = table.FieldDefs();
             defs.BeginUpdate();
             defs.Clear();
             defs.Add(Q("K"), ftInteger);
             defs.Add(Q("NEWCOL"), ftDate);
             defs.Add(Q("B"), ftInteger);
             defs.EndUpdate();
         },
         {{"K", Texts({"1", "2"})}, {"NEWCOL", nulls}, {"B", Texts({"100", "200"})}}},
        {"the last column replaced by a new one",
         [](TVirtualTable &table) {
             TFieldDefs &defs = table.FieldDefs();
             defs.BeginUpdate();
             defs.Clear();
             defs.Add(Q("K"), ftInteger);
             defs.Add(Q("A"), ftInteger);
             defs.Add(Q("C"), ftString, 10);
             defs.EndUpdate();
         },
         {{"K", Texts({"1", "2"})}, {"A", Texts({"10", "20"})}, {"C", nulls}}},
        {"names swapped",
         [](TVirtualTable &table) {
             table.FieldDefs()[1]->Name = Q("B");
             table.FieldDefs()[2]->Name = Q("A");
             table.FieldDefs().Changed();
         },
         {{"K", Texts({"1", "2"})}, {"A", Texts({"100", "200"})}, {"B", Texts({"10", "20"})}}},
        {"renames in a chain",
         [](TVirtualTable &table) {
             table.FieldDefs()[0]->Name = Q("A");
             table.FieldDefs()[1]->Name = Q("Z");
             table.FieldDefs().Changed();
         },
         {{"A", Texts({"1", "2"})}, {"Z", Texts({"10", "20"})}, {"B", Texts({"100", "200"})}}},
        {"a rename, then a column added",
         [](TVirtualTable &table) {
             table.FieldDefs()[1]->Name = Q("C");
             table.AddField(Q("D"), ftInteger);
         },
         {{"K", Texts({"1", "2"})}, {"C", Texts({"10", "20"})}, {"D", nulls},
          {"B", Texts({"100", "200"})}}},
        {"a new column under the name the renamed one left",
         [](TVirtualTable &table) {
             TFieldDefs &defs = table.FieldDefs();
             defs.BeginUpdate();
             defs[1]->Name = Q("C");
             defs.Add(Q("A"), ftInteger);
             defs.EndUpdate();
         },
         {{"K", Texts({"1", "2"})}, {"C", Texts({"10", "20"})}, {"A", nulls},
          {"B", Texts({"100", "200"})}}},
        {"the same names defined anew",
         [](TVirtualTable &table) {
             TFieldDefs &defs = table.FieldDefs();
             defs.BeginUpdate();
             defs.Clear();
             defs.Add(Q("B"), ftString, 10);
             defs.Add(Q("K"), ftInteger);
             defs.EndUpdate();
         },
         {{"B", Texts({"100", "200"})}, {"K", Texts({"1", "2"})}}},
    };
    for (const bool open : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " open " << open);
            TVirtualTable table;
            for (const char *name : {"K", "A", "B"})
                table.AddField(Q(name), ftInteger);
            table.Open();
            for (const int key : {1, 2}) {
                table.Append();
                table.FieldByName(Q("K"))->SetAsInteger(key);
                table.FieldByName(Q("A"))->SetAsInteger(key * 10);
                table.FieldByName(Q("B"))->SetAsInteger(key * 100);
                table.Post();
            }
            table.SetActive(open);
            c.change(table);
            EXPECT_EQ(table.Active(), open);
            table.Open();
            ASSERT_EQ(table.RecordCount(), 2);
            EXPECT_EQ(table.FieldDefs().Count(), int(c.expected.size()));
            for (const auto &[name, values] : c.expected)
                EXPECT_EQ(ColumnOf(table, name), values) << name;
        }
    }
}

// A change the records cannot be laid out anew for (a value of the old layout that cannot be
// saved) is refused: the definitions stay those the records are laid out with, so every record
// and every column is kept, and the table goes on working.
TEST(TVirtualTableRebuildTest, AChangeTheRecordsCannotFollowIsRefusedKeepingThem)
{
    const struct
    {
        const char *name;
        std::function<void(TVirtualTable &)> change;
    } cases[] = {
        {"a column added", [](TVirtualTable &table) { table.AddField(Q("X"), ftInteger); }},
        {"retyped",
         [](TVirtualTable &table) {
             TFieldDef &def = *table.FieldDefs()[1];
             def.DataType = ftString;
             def.Size = 10;
             table.FieldDefs().Changed();
         }},
        {"renamed and a column added",
         [](TVirtualTable &table) {
             TFieldDefs &defs = table.FieldDefs();
             defs.BeginUpdate();
             defs[1]->Name = Q("W");
             defs.Add(Q("X"), ftInteger);
             defs.EndUpdate();
         }},
        {"redefined with a column added",
         [](TVirtualTable &table) {
             TFieldDefs &defs = table.FieldDefs();
             defs.BeginUpdate();
             defs.Clear();
             defs.Add(Q("X"), ftInteger);
             defs.Add(Q("V"), ftVariant);
             defs.Add(Q("K"), ftInteger);
             defs.EndUpdate();
         }},
    };
    for (const bool open : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " open " << open);
            TVirtualTable table;
            table.AddField(Q("K"), ftInteger);
            table.AddField(Q("V"), ftVariant);
            table.Open();
            table.Append();
            table.FieldByName(Q("K"))->SetAsInteger(1);
            table.FieldByName(Q("V"))->SetValue(Variant::FromDateTime(45293)); // no binary form
            table.Post();
            table.SetActive(open);
            EXPECT_EQ(ErrorOf([&] { c.change(table); }), Q("Variant subtype is not supported: 7"));
            EXPECT_EQ(table.Active(), open);
            ASSERT_EQ(table.FieldDefs().Count(), 2);
            EXPECT_EQ(table.FieldDefs()[0]->Name, Q("K"));
            EXPECT_EQ(table.FieldDefs()[1]->Name, Q("V"));
            EXPECT_EQ(table.FieldDefs()[1]->DataType, ftVariant);
            table.Close();
            table.Open();
            ASSERT_EQ(table.Fields().Count(), 2);
            ASSERT_EQ(table.RecordCount(), 1);
            EXPECT_EQ(table.FieldByName(Q("K"))->AsInteger(), 1);
            EXPECT_EQ(table.FieldByName(Q("V"))->Value().AsDouble(), 45293.0);
            table.Append();
            table.FieldByName(Q("K"))->SetAsInteger(2);
            table.FieldByName(Q("V"))->SetAsString(Q("two"));
            table.Post();
            EXPECT_EQ(ColumnOf(table, "K"), Texts({"1", "2"}));
            EXPECT_EQ(ColumnOf(table, "V").back(), Q("two"));
        }
    }
}

// An empty variable-bytes value is not a null one: both survive a save and load as they were.
TEST(TVirtualTableStreamTest, EmptyBytesStayEmptyAndNullStaysNull)
{
    const struct
    {
        bool null;
        QByteArray value;
    } rows[] = {{false, QByteArray()}, {true, QByteArray()}, {false, QByteArray("\0", 1)},
                {false, QByteArray("ab")}};
    TVirtualTable source;
    source.AddField(Q("B"), ftVarBytes, 10);
    source.Open();
    for (const auto &row : rows) {
        source.Append();
        if (!row.null)
            source.FieldByName(Q("B"))->SetAsBytes(row.value);
        source.Post();
    }
    TVirtualTable target;
    Load(target, Saved(source, true), true);
    for (TVirtualTable *table : {&source, &target}) {
        table->Open();
        ASSERT_EQ(table->RecordCount(), 4);
        table->First();
        for (const auto &row : rows) {
            SCOPED_TRACE(testing::Message() << (table == &target) << " " << row.value.size());
            const TField &field = *table->FieldByName(Q("B"));
            EXPECT_EQ(field.IsNull(), row.null);
            EXPECT_EQ(field.GetAsBytes(), row.value);
            table->Next();
        }
    }
}

namespace {

// Columns only persistent fields describe, ID and NAME, holding (1, "10") and (2, "20").
void FillOfFields(TVirtualTable &table)
{
    table.TDataSet::AddField<TIntegerField>(Q("ID"));
    table.TDataSet::AddField<TStringField>(Q("NAME"), 10);
    table.Open();
    for (int id : {1, 2}) {
        table.Append();
        table.FieldByName(Q("ID"))->SetAsInteger(id);
        table.FieldByName(Q("NAME"))->SetAsString(QString::number(id * 10));
        table.Post();
    }
}

// A table whose columns only its persistent fields describe, with two records.
class TVirtualTableOfFieldsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FillOfFields(FTable);
        FTable.OnProgress = [&](TVirtualTable &, int) { ++FProgress; };
    }

    TVirtualTable FTable;
    int FProgress = 0;
};

} // namespace

TEST_F(TVirtualTableOfFieldsTest, OpeningAndClosingLayNothingOutAnew)
{
    // Opening makes the definitions from the fields again; that change is the table's own.
    FTable.Close();
    FTable.Open();
    EXPECT_EQ(FProgress, 0);
    EXPECT_EQ(FTable.FieldDefs().Count(), 2);
    EXPECT_EQ(FTable.RecordCount(), 2);
    FTable.Last();
    EXPECT_EQ(FTable.FieldByName(Q("NAME"))->AsString(), Q("20"));
}

TEST_F(TVirtualTableOfFieldsTest, AFieldAddedToTheListKeepsTheRecords)
{
    FTable.TDataSet::AddField<TIntegerField>(Q("EXTRA"));
    EXPECT_GT(FProgress, 0); // saved and loaded back
    EXPECT_TRUE(FTable.Active());
    EXPECT_EQ(FTable.FieldDefs().Count(), 3);
    EXPECT_EQ(FTable.RecordCount(), 2);
    FTable.Last();
    EXPECT_EQ(FTable.FieldByName(Q("ID"))->AsInteger(), 2);
    EXPECT_EQ(FTable.FieldByName(Q("NAME"))->AsString(), Q("20"));
    EXPECT_TRUE(FTable.FieldByName(Q("EXTRA"))->IsNull());
    FTable.Edit();
    FTable.FieldByName(Q("EXTRA"))->SetAsInteger(7);
    FTable.Post();
    EXPECT_EQ(FTable.FieldByName(Q("EXTRA"))->AsInteger(), 7);
}

TEST(TVirtualTableCalcTest, ACalculatedFieldFollowsItsRecord)
{
    TVirtualTable table;
    table.AddField(Q("ID"), ftInteger);
    table.TDataSet::AddField<TIntegerField>(Q("ID"));
    table.TDataSet::AddField<TIntegerField>(Q("TWICE"), 0, fkCalculated);
    table.OnCalcFields = [](TDataSet &dataSet) {
        dataSet.FieldByName(Q("TWICE"))->SetAsInteger(dataSet.FieldByName(Q("ID"))->AsInteger() * 2);
    };
    table.Open();
    for (int id : {1, 2, 3}) {
        table.Append();
        table.FieldByName(Q("ID"))->SetAsInteger(id);
        table.Post();
    }
    table.AddField(Q("NAME"), ftString, 5);
    std::vector<QString> values;
    for (table.First(); !table.Eof(); table.Next())
        values.push_back(table.FieldByName(Q("TWICE"))->AsString());
    EXPECT_EQ(values, Texts({"2", "4", "6"}));
}

// Records loaded from a stream, binary or XML, are not recalculated value by value: the
// calculated fields follow the record the load ends on, and AutoCalcFields comes back as it was.
TEST(TVirtualTableCalcTest, LoadingRecordsCalculatesNothingWhileTheyAreFilled)
{
    TVirtualTable source;
    source.AddField(Q("ID"), ftInteger);
    source.AddField(Q("NAME"), ftString, 5);
    source.Open();
    for (int id : {1, 2}) {
        source.Append();
        source.FieldByName(Q("ID"))->SetAsInteger(id);
        source.FieldByName(Q("NAME"))->SetAsString(Q("n"));
        source.Post();
    }
    const QByteArray streams[] = {Saved(source, false), WriteRowsetXml(source)};
    for (const QByteArray &stream : streams) {
        SCOPED_TRACE(stream.left(5).toStdString());
        TVirtualTable table;
        table.AddField(Q("ID"), ftInteger);
        table.AddField(Q("NAME"), ftString, 5);
        table.TDataSet::AddField<TIntegerField>(Q("ID"));
        table.TDataSet::AddField<TStringField>(Q("NAME"), 5);
        table.TDataSet::AddField<TIntegerField>(Q("TWICE"), 0, fkCalculated);
        // Values set while a record is filled would recalculate it each time.
        bool loading = false;
        int whileLoading = 0;
        table.OnCalcFields = [&](TDataSet &dataSet) {
            whileLoading += loading;
            dataSet.FieldByName(Q("TWICE"))->SetAsInteger(dataSet.FieldByName(Q("ID"))->AsInteger() * 2);
        };
        loading = true;
        Load(table, stream, false);
        loading = false;
        table.Open();
        EXPECT_EQ(whileLoading, 1); // the first record, where the load leaves the table
        EXPECT_TRUE(table.AutoCalcFields);
        ASSERT_EQ(table.RecordCount(), 2);
        EXPECT_EQ(table.FieldByName(Q("TWICE"))->AsInteger(), 2);
    }
}

// A fixed-length byte column carries exactly its bytes in the stream; a stream written with a
// terminator after them still loads.
TEST(TVirtualTableStreamTest, FixedBytesTravelAtTheirOwnLength)
{
    const QByteArray value("\x01\x00\xFE\x7F", 4);
    TVirtualTable source;
    source.AddField(Q("B"), ftBytes, 4);
    source.Open();
    source.Append();
    source.FieldByName(Q("B"))->SetAsBytes(value);
    source.Post();
    const QByteArray saved = Saved(source, false);

    QByteArray tail;
    const qint32 length = 4;
    tail.append(reinterpret_cast<const char *>(&length), sizeof(length));
    tail.append(value);
    ASSERT_TRUE(saved.endsWith(tail));

    // The same stream with a five-byte value, as streams carried them before.
    QByteArray older = saved.left(saved.size() - tail.size());
    const qint32 olderLength = 5;
    older.append(reinterpret_cast<const char *>(&olderLength), sizeof(olderLength));
    older.append(value);
    older.append('\0');

    for (const QByteArray &stream : {saved, older}) {
        TVirtualTable target;
        Load(target, stream, true);
        target.Open();
        ASSERT_EQ(target.RecordCount(), 1);
        target.First();
        EXPECT_EQ(target.FieldByName(Q("B"))->GetAsBytes(), value);
    }
}

// The large values and time stamps of the other server's kinds come in as the table's own.
TEST(TVirtualTableCopyTest, OtherServersKindsOfColumnsComeInAsTheTablesOwn)
{
    const struct
    {
        TFieldType held;   // the type the source field is made with
        TFieldType shown;  // the type it answers
        TFieldType copied; // the column the copy makes of it
    } cases[] = {{ftMemo, ftOraClob, ftMemo},
                 {ftBlob, ftOraBlob, ftBlob},
                 {ftTimeStamp, ftOraTimeStamp, ftTimeStamp}};
    for (const auto &c : cases) {
        SCOPED_TRACE(FieldTypeName(c.shown));
        TVirtualTable source;
        source.AddField(Q("C"), c.held);
        source.Open();
        source.FieldByName(Q("C"))->SetDataType(c.shown);
        TVirtualTable copy;
        copy.LoadFromDataSet(source);
        ASSERT_EQ(copy.FieldDefs().Count(), 1);
        EXPECT_EQ(copy.FieldDefs().FieldDefByName(Q("C")).DataType, c.copied);
    }
}

// Laid out anew, the records are the table's own: its ReadOnly and its fields' ReadOnly and
// Required, whether old, new or just set, keep none of them out.
TEST(TVirtualTableRebuildTest, TheTablesEditChecksKeepNoRecordOut)
{
    const struct
    {
        const char *name;
        std::function<void(TVirtualTable &)> change;
        const char *column;
        std::vector<QString> values;
        bool readOnly; // the table's, as the change set it
    } cases[] = {
        {"a column added to a read-only table",
         [](TVirtualTable &table) {
             table.ReadOnly = true;
             table.AddField(Q("X"), ftInteger);
         },
         "X", Texts({"", "", ""}), true},
        {"a column of a read-only table renamed",
         [](TVirtualTable &table) {
             table.ReadOnly = true;
             table.FieldDefs()[1]->Name = Q("B");
             table.FieldDefs().Changed();
         },
         "B", Texts({"10", "", "30"}), true},
        {"a required column added",
         [](TVirtualTable &table) { table.AddField(Q("R"), ftInteger, 0, true); },
         "R", Texts({"", "", ""}), false},
        {"a column with a null made required",
         [](TVirtualTable &table) {
             table.FieldDefs()[1]->Required = true;
             table.FieldDefs().Changed();
         },
         "A", Texts({"10", "", "30"}), false},
        {"a column made read-only",
         [](TVirtualTable &table) {
             table.FieldDefs()[1]->Attributes |= faReadonly;
             table.FieldDefs().Changed();
         },
         "A", Texts({"10", "", "30"}), false},
        {"a text column retyped to a required integer",
         [](TVirtualTable &table) {
             TFieldDef &def = *table.FieldDefs()[2];
             def.DataType = ftInteger;
             def.Required = true;
             table.FieldDefs().Changed();
         },
         "S", Texts({"1", "", "3"}), false},
    };
    for (const bool open : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " open " << open);
            TVirtualTable table;
            table.AddField(Q("K"), ftInteger);
            table.AddField(Q("A"), ftInteger);
            table.AddField(Q("S"), ftString, 10);
            table.Open();
            for (const int key : {1, 2, 3}) {
                table.Append();
                table.FieldByName(Q("K"))->SetAsInteger(key);
                if (key != 2) {
                    table.FieldByName(Q("A"))->SetAsInteger(key * 10);
                    table.FieldByName(Q("S"))->SetAsString(QString::number(key));
                }
                table.Post();
            }
            table.SetActive(open);
            c.change(table);
            EXPECT_EQ(table.Active(), open);
            EXPECT_EQ(table.ReadOnly, c.readOnly);
            table.Open();
            ASSERT_EQ(table.RecordCount(), 3);
            EXPECT_EQ(ColumnOf(table, "K"), Texts({"1", "2", "3"}));
            EXPECT_EQ(ColumnOf(table, c.column), c.values);
            // The checks hold again for what comes next.
            const TField &field = *table.FieldByName(Q(c.column));
            const TFieldDef &def = *table.FieldDefs().Find(Q(c.column));
            EXPECT_EQ(field.Required, def.Required);
            EXPECT_EQ(field.ReadOnly, (def.Attributes & faReadonly) != 0);
        }
    }
}

// The same with the columns described by persistent fields, read-only or required.
TEST(TVirtualTableRebuildTest, PersistentFieldsChecksKeepNoRecordOut)
{
    const struct
    {
        const char *name;
        std::function<void(TVirtualTable &)> checks;
    } cases[] = {
        {"a read-only field",
         [](TVirtualTable &table) { table.FieldByName(Q("NAME"))->ReadOnly = true; }},
        {"a required field null in every record",
         [](TVirtualTable &table) {
             table.TDataSet::AddField<TIntegerField>(Q("NOTE"));
             table.FieldByName(Q("NOTE"))->Required = true;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TVirtualTable table;
        FillOfFields(table);
        c.checks(table);
        const std::vector<std::pair<bool, bool>> checks = [&] {
            std::vector<std::pair<bool, bool>> flags;
            for (const auto &field : table.Fields())
                flags.emplace_back(field->ReadOnly, field->Required);
            return flags;
        }();
        table.TDataSet::AddField<TIntegerField>(Q("EXTRA"));
        ASSERT_EQ(table.RecordCount(), 2);
        EXPECT_EQ(ColumnOf(table, "ID"), Texts({"1", "2"}));
        EXPECT_EQ(ColumnOf(table, "NAME"), Texts({"10", "20"}));
        EXPECT_EQ(ColumnOf(table, "EXTRA"), Texts({"", ""}));
        for (size_t i = 0; i < checks.size(); ++i) {
            EXPECT_EQ(table.Fields()[int(i)]->ReadOnly, checks[i].first) << i;
            EXPECT_EQ(table.Fields()[int(i)]->Required, checks[i].second) << i;
        }
    }
}

// Persistent fields that the definitions lay the columns out for: a change they cannot be
// bound after is refused with its error, the records coming back under the definitions as they
// were.
TEST(TVirtualTableRebuildTest, AChangeTheFieldsCannotFollowIsRefusedKeepingTheRecords)
{
    const struct
    {
        const char *name;
        std::function<void(TFieldDefs &)> change;
        const char *error;
    } cases[] = {
        {"a field's column retyped",
         [](TFieldDefs &defs) {
             defs[1]->DataType = ftString;
             defs[1]->Size = 10;
             defs.Changed();
         },
         "Type mismatch for field 'A', expecting: Integer actual: String"},
        {"a field's column renamed",
         [](TFieldDefs &defs) {
             defs[1]->Name = Q("B");
             defs.Changed();
         },
         "Field 'A' not found"},
        {"a field's column renamed and one added",
         [](TFieldDefs &defs) {
             defs.BeginUpdate();
             defs[1]->Name = Q("B");
             defs.Add(Q("X"), ftInteger);
             defs.EndUpdate();
         },
         "Field 'A' not found"},
    };
    for (const bool open : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " open " << open);
            TVirtualTable table;
            table.AddField(Q("K"), ftInteger);
            table.AddField(Q("A"), ftInteger);
            table.TDataSet::AddField<TIntegerField>(Q("K"));
            table.TDataSet::AddField<TIntegerField>(Q("A"));
            table.Open();
            for (const int key : {1, 2}) {
                table.Append();
                table.FieldByName(Q("K"))->SetAsInteger(key);
                table.FieldByName(Q("A"))->SetAsInteger(key * 10);
                table.Post();
            }
            table.SetActive(open);
            EXPECT_EQ(ErrorOf([&] { c.change(table.FieldDefs()); }), Q(c.error));
            EXPECT_EQ(table.Active(), open);
            ASSERT_EQ(table.FieldDefs().Count(), 2);
            EXPECT_EQ(table.FieldDefs()[1]->Name, Q("A"));
            EXPECT_EQ(table.FieldDefs()[1]->DataType, ftInteger);
            table.Open();
            ASSERT_EQ(table.RecordCount(), 2);
            EXPECT_EQ(ColumnOf(table, "K"), Texts({"1", "2"}));
            EXPECT_EQ(ColumnOf(table, "A"), Texts({"10", "20"}));
        }
    }
}

// A definition of a table whose columns its persistent fields describe: open, a change the
// fields cannot follow is refused and the definitions are made from the fields again; closed,
// the next open makes them from the fields anyway. Either way every value stays in its column.
TEST(TVirtualTableRebuildTest, ADefinitionOfColumnsTheFieldsDescribeKeepsTheRecords)
{
    const struct
    {
        const char *name;
        std::function<void(TFieldDefs &)> change;
        const char *openError;
        std::vector<QString> openDefs;
        // Whether the fields still describe the columns once the table was open: a field
        // added then finds its column.
        bool openFieldsDescribe;
    } cases[] = {
        {"renamed",
         [](TFieldDefs &defs) {
             defs[1]->Name = Q("N2");
             defs.Changed();
         },
         "Field 'NAME' not found", Texts({"ID", "NAME"}), true},
        {"retyped",
         [](TFieldDefs &defs) {
             defs[1]->DataType = ftInteger;
             defs.Changed();
         },
         "Type mismatch for field 'NAME', expecting: String actual: Integer",
         Texts({"ID", "NAME"}), true},
        {"one added", [](TFieldDefs &defs) { defs.Add(Q("X"), ftInteger); }, "no error",
         Texts({"ID", "NAME", "X"}), false},
        // Emptied, the definitions are made from the fields again.
        {"cleared", [](TFieldDefs &defs) { defs.Clear(); }, "no error", Texts({"ID", "NAME"}),
         true},
        {"cleared and one added",
         [](TFieldDefs &defs) {
             defs.Clear();
             defs.Add(Q("X"), ftInteger);
         },
         "no error", Texts({"ID", "NAME", "X"}), false},
        // Each given again takes the place of the one made from its field.
        {"cleared and given again",
         [](TFieldDefs &defs) {
             defs.Clear();
             defs.Add(Q("ID"), ftInteger);
             defs.Add(Q("NAME"), ftString, 10);
         },
         "no error", Texts({"ID", "NAME"}), false},
        {"one given again of another type",
         [](TFieldDefs &defs) { defs.Add(Q("NAME"), ftInteger); },
         "Type mismatch for field 'NAME', expecting: String actual: Integer",
         Texts({"ID", "NAME"}), true},
    };
    for (const bool open : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " open " << open);
            TVirtualTable table;
            FillOfFields(table);
            table.SetActive(open);
            EXPECT_EQ(ErrorOf([&] { c.change(table.FieldDefs()); }),
                      open ? Q(c.openError) : Q("no error"));
            EXPECT_EQ(table.Active(), open);
            table.Open();
            std::vector<QString> defs;
            for (const auto &def : table.FieldDefs())
                defs.push_back(def->Name);
            EXPECT_EQ(defs, open ? c.openDefs : Texts({"ID", "NAME"}));
            EXPECT_EQ(table.FieldDefs().FieldDefByName(Q("NAME")).DataType, ftString);
            ASSERT_EQ(table.RecordCount(), 2);
            EXPECT_EQ(ColumnOf(table, "ID"), Texts({"1", "2"}));
            EXPECT_EQ(ColumnOf(table, "NAME"), Texts({"10", "20"}));
            // The table goes on as the fields or the definitions describe it.
            table.Close();
            if (!open || c.openFieldsDescribe)
                table.TDataSet::AddField<TIntegerField>(Q("EXTRA"));
            table.Open();
            ASSERT_EQ(table.RecordCount(), 2);
            EXPECT_EQ(ColumnOf(table, "NAME"), Texts({"10", "20"}));
        }
    }
}

// The table's own handlers of inserts and posts play no part when it lays its records out
// anew: none of them refuses a record or puts its default in place of a null. They hold again
// for what comes next.
TEST(TVirtualTableRebuildTest, TheTablesRecordHandlersKeepNoRecordOut)
{
    const struct
    {
        const char *name;
        std::function<void(TVirtualTable &)> handle;
        const char *error; // the handler's, for a record posted afterwards
    } cases[] = {
        {"a post refused",
         [](TVirtualTable &table) {
             table.BeforePost = [](TDataSet &dataSet) {
                 if (dataSet.FieldByName(Q("K"))->AsInteger() == 2)
                     throw Exception(Q("no two"));
             };
         },
         "no two"},
        {"a default for a new record",
         [](TVirtualTable &table) {
             table.OnNewRecord = [](TDataSet &dataSet) {
                 dataSet.FieldByName(Q("A"))->SetAsInteger(99);
             };
         },
         "no error"},
    };
    for (const bool open : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " open " << open);
            TVirtualTable table;
            table.AddField(Q("K"), ftInteger);
            table.AddField(Q("A"), ftInteger);
            table.Open();
            for (const int key : {1, 2, 3}) {
                table.Append();
                table.FieldByName(Q("K"))->SetAsInteger(key);
                if (key != 2)
                    table.FieldByName(Q("A"))->SetAsInteger(key * 10);
                table.Post();
            }
            c.handle(table);
            table.SetActive(open);
            table.AddField(Q("X"), ftInteger);
            EXPECT_EQ(table.Active(), open);
            table.Open();
            ASSERT_EQ(table.RecordCount(), 3);
            EXPECT_EQ(ColumnOf(table, "K"), Texts({"1", "2", "3"}));
            EXPECT_EQ(ColumnOf(table, "A"), Texts({"10", "", "30"}));
            table.Append();
            table.FieldByName(Q("K"))->SetAsInteger(2);
            EXPECT_EQ(ErrorOf([&] { table.Post(); }), Q(c.error));
            table.Cancel();
            table.Last();
            EXPECT_EQ(table.FieldByName(Q("A"))->AsString(), Q(c.error) == Q("no error") ? Q("99") : Q("30"));
        }
    }
}

// Nor do its handlers of opening, closing and moving on: the table's own steps while it lays
// its records out anew are refused by none of them, so no record is lost, and a change refused
// on its own still says why.
TEST(TVirtualTableRebuildTest, TheTablesOpenCloseAndScrollHandlersKeepNoRecordOut)
{
    using TEvent = TDataSet::TDataSetNotifyEvent TDataSet::*;
    const std::pair<const char *, TEvent> events[] = {
        {"BeforeOpen", &TDataSet::BeforeOpen},     {"AfterOpen", &TDataSet::AfterOpen},
        {"BeforeClose", &TDataSet::BeforeClose},   {"AfterClose", &TDataSet::AfterClose},
        {"BeforeScroll", &TDataSet::BeforeScroll}, {"AfterScroll", &TDataSet::AfterScroll},
    };
    const struct
    {
        const char *name;
        std::function<void(TVirtualTable &)> fill;
        std::function<void(TVirtualTable &)> change;
        const char *openError; // of the change; closed, none
    } changes[] = {
        {"a definition added",
         [](TVirtualTable &table) {
             table.AddField(Q("ID"), ftInteger);
             table.AddField(Q("NAME"), ftString, 10);
             table.Open();
             for (int id : {1, 2})
                 table.AppendRecord({Variant(id), Variant(QString::number(id * 10))});
         },
         [](TVirtualTable &table) { table.AddField(Q("X"), ftInteger); }, "no error"},
        {"a field added", &FillOfFields,
         [](TVirtualTable &table) { table.TDataSet::AddField<TIntegerField>(Q("X")); },
         "no error"},
        {"a definition renamed the fields describe", &FillOfFields,
         [](TVirtualTable &table) {
             table.FieldDefs()[1]->Name = Q("N2");
             table.FieldDefs().Changed();
         },
         "Field 'NAME' not found"},
    };
    for (const bool open : {true, false}) {
        for (const auto &change : changes) {
            for (const auto &[eventName, event] : events) {
                SCOPED_TRACE(testing::Message()
                             << change.name << " " << eventName << " open " << open);
                bool armed = true;
                TVirtualTable table;
                change.fill(table);
                table.SetActive(open);
                table.*event = [&armed](TDataSet &) {
                    if (armed)
                        throw Exception(Q("refused"));
                };
                EXPECT_EQ(ErrorOf([&] { change.change(table); }),
                          open ? Q(change.openError) : Q("no error"));
                armed = false;
                EXPECT_EQ(table.Active(), open);
                EXPECT_TRUE(bool(table.*event));
                table.Open();
                ASSERT_EQ(table.RecordCount(), 2);
                EXPECT_EQ(ColumnOf(table, "ID"), Texts({"1", "2"}));
                EXPECT_EQ(ColumnOf(table, "NAME"), Texts({"10", "20"}));
            }
        }
    }
}

// Nor do its fields' handlers or its progress handler while it lays its records out anew: a
// value it already holds is not refused, and the load is not stopped half way. A handler that
// refuses while the records are saved refuses the change, and every record stays.
TEST(TVirtualTableRebuildTest, TheFieldsAndProgressHandlersKeepNoRecordOut)
{
    const struct
    {
        const char *name;
        std::function<void(TVirtualTable &, int &calls)> handle;
        const char *error; // of the change
        const char *laterError; // of a value "b" given afterwards
    } cases[] = {
        {"a value refused by its field",
         [](TVirtualTable &table, int &) {
             table.FieldByName(Q("S"))->OnValidate = [](TField &field) {
                 if (field.AsString() == Q("b"))
                     throw Exception(Q("no b"));
             };
         },
         "no error", "no b"},
        {"a change refused by its field",
         [](TVirtualTable &table, int &) {
             table.FieldByName(Q("S"))->OnChange = [](TField &field) {
                 if (field.AsString() == Q("b"))
                     throw Exception(Q("no b"));
             };
         },
         "no error", "no b"},
        {"progress refused while the records are loaded",
         [](TVirtualTable &table, int &calls) {
             // Saving three records tells 0, 33, 67 and 100.
             table.OnProgress = [&calls](TVirtualTable &, int) {
                 if (++calls > 4)
                     throw Exception(Q("no progress"));
             };
         },
         "no error", "no error"},
        {"progress refused while the records are saved",
         [](TVirtualTable &table, int &calls) {
             table.OnProgress = [&calls](TVirtualTable &, int) {
                 if (++calls == 2)
                     throw Exception(Q("no progress"));
             };
         },
         "no progress", "no error"},
    };
    for (const bool open : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " open " << open);
            TVirtualTable table;
            table.AddField(Q("K"), ftInteger);
            table.AddField(Q("S"), ftString, 10);
            table.TDataSet::AddField<TIntegerField>(Q("K"));
            table.TDataSet::AddField<TStringField>(Q("S"), 10);
            table.Open();
            for (const char *text : {"a", "b", "c"}) {
                table.Append();
                table.FieldByName(Q("K"))->SetAsInteger(int(table.RecordCount()) + 1);
                table.FieldByName(Q("S"))->SetAsString(Q(text));
                table.Post();
            }
            int calls = 0;
            c.handle(table, calls);
            table.SetActive(open);
            EXPECT_EQ(ErrorOf([&] { table.AddField(Q("X"), ftInteger); }), Q(c.error));
            EXPECT_EQ(table.Active(), open);
            EXPECT_EQ(table.FieldDefs().Count(), Q(c.error) == Q("no error") ? 3 : 2);
            table.Open();
            ASSERT_EQ(table.RecordCount(), 3);
            EXPECT_EQ(ColumnOf(table, "K"), Texts({"1", "2", "3"}));
            EXPECT_EQ(ColumnOf(table, "S"), Texts({"a", "b", "c"}));
            // The handlers hold again for what comes next.
            table.First();
            table.Edit();
            EXPECT_EQ(ErrorOf([&] { table.FieldByName(Q("S"))->SetAsString(Q("b")); }),
                      Q(c.laterError));
            table.Cancel();
        }
    }
}

// A field added to persistent fields whose records cannot be saved is refused: the field goes
// again, and the table holds and opens as before.
TEST(TVirtualTableRebuildTest, AFieldTheRecordsCannotFollowIsRefusedAndGoes)
{
    TVirtualTable table;
    table.TDataSet::AddField<TIntegerField>(Q("ID"));
    table.TDataSet::AddField<TVariantField>(Q("V"));
    table.Open();
    table.Append();
    table.FieldByName(Q("ID"))->SetAsInteger(1);
    table.FieldByName(Q("V"))->SetValue(Variant::FromDateTime(45293)); // no binary form
    table.Post();
    EXPECT_EQ(ErrorOf([&] { table.TDataSet::AddField<TIntegerField>(Q("X")); }),
              Q("Variant subtype is not supported: 7"));
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(table.Fields().Count(), 2);
    EXPECT_EQ(table.FindField(Q("X")), nullptr);
    table.Close();
    table.Open();
    ASSERT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(table.FieldByName(Q("V"))->Value().AsDouble(), 45293.0);
}

// A field removed from persistent fields whose records cannot be saved is refused: the field
// stays where it stood, with its values, open or closed.
TEST(TVirtualTableRebuildTest, AFieldRemovedWhileTheRecordsCannotFollowStays)
{
    const struct
    {
        const char *name;
        Variant variant; // the value of V
        std::function<void(TVirtualTable &)> refuse;
        const char *error;
    } cases[] = {
        // The records cannot be saved: nothing was laid out anew yet.
        {"a value with no binary form", Variant::FromDateTime(45293), [](TVirtualTable &) {},
         "Variant subtype is not supported: 7"},
        // The records cannot be laid out without the field.
        {"sorted by the field", Variant(7),
         [](TVirtualTable &table) { table.SetIndexFieldNames(Q("NAME")); },
         "Field NAME not found"},
    };
    for (const bool open : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " open " << open);
            TVirtualTable table;
            table.TDataSet::AddField<TIntegerField>(Q("ID"));
            table.TDataSet::AddField<TStringField>(Q("NAME"), 10);
            table.TDataSet::AddField<TVariantField>(Q("V"));
            table.Open();
            for (const char *name : {"one", "two"}) {
                table.Append();
                table.FieldByName(Q("ID"))->SetAsInteger(table.RecordCount() + 1);
                table.FieldByName(Q("NAME"))->SetAsString(Q(name));
                table.FieldByName(Q("V"))->SetValue(c.variant);
                table.Post();
            }
            c.refuse(table);
            table.SetActive(open);
            TField *name = table.FieldByName(Q("NAME"));
            EXPECT_EQ(ErrorOf([&] { table.Fields().Remove(name); }), Q(c.error));
            EXPECT_EQ(table.Active(), open);
            ASSERT_EQ(table.Fields().Count(), 3);
            EXPECT_EQ(table.Fields()[1], name);
            for (int reopened = 0; reopened < 2; ++reopened) {
                table.SetActive(reopened == 0 && open);
                table.Open();
                ASSERT_EQ(table.RecordCount(), 2);
                EXPECT_EQ(ColumnOf(table, "NAME"), Texts({"one", "two"}));
                EXPECT_EQ(table.FieldByName(Q("V"))->Value().AsDouble(), c.variant.AsDouble());
            }
        }
    }
}

namespace {

// A table that refuses the removal of a field once, taking its last field out first.
class TShrinkingTable : public TVirtualTable
{
public:
    bool Refuse = false;

protected:
    void HandleDataEvent(TDataEvent event, std::intptr_t info) override
    {
        if (event == deFieldListChange && std::exchange(Refuse, false)) {
            Fields().Remove(Fields()[Fields().Count() - 1]);
            throw Exception(Q("refused"));
        }
        TVirtualTable::HandleDataEvent(event, info);
    }
};

} // namespace

// A field whose removal is refused goes back into the list even when the refusal shortened it:
// last, since its place is gone.
TEST(TVirtualTableRebuildTest, ARefusedRemovalPutsTheFieldBackWithinTheList)
{
    TShrinkingTable table;
    for (const char *name : {"A", "B", "C"})
        table.TDataSet::AddField<TIntegerField>(Q(name));
    TField *last = table.FieldByName(Q("C"));
    table.Refuse = true;
    EXPECT_EQ(ErrorOf([&] { table.Fields().Remove(last); }), Q("refused"));
    ASSERT_EQ(table.Fields().Count(), 2);
    EXPECT_EQ(table.Fields()[0]->FieldName, Q("A"));
    EXPECT_EQ(table.Fields()[1], last);
    EXPECT_EQ(last->DataSet(), &table);
}

// A read-only table refuses records from a stream or another table before it gives up its own;
// a stream or an XML document without records only lays it out.
TEST_F(TVirtualTableTest, AReadOnlyTableRefusesRecordsKeepingItsOwn)
{
    TVirtualTable other;
    other.AddField(Q("ID"), ftInteger);
    other.Open();
    const QByteArray empty = Saved(other, true);
    const QByteArray emptyXml = WriteRowsetXml(other);
    other.Append();
    other.FieldByName(Q("ID"))->SetAsInteger(1);
    other.Post();
    const QByteArray filled = Saved(other, true);
    const QByteArray xml = WriteRowsetXml(other);
    const struct
    {
        const char *name;
        std::function<void(TVirtualTable &)> load;
    } cases[] = {
        {"a stream with records", [&](TVirtualTable &table) { Load(table, filled, true); }},
        {"a stream with records, without fields",
         [&](TVirtualTable &table) { Load(table, filled, false); }},
        {"an XML document", [&](TVirtualTable &table) { Load(table, xml, true); }},
        {"another table", [&](TVirtualTable &table) { table.Assign(other); }},
    };
    FTable.ReadOnly = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrorOf([&] { c.load(FTable); }), Q("Cannot modify a read-only dataset"));
        EXPECT_TRUE(FTable.Active());
        EXPECT_EQ(FTable.FieldDefs().Count(), 4);
        EXPECT_EQ(Column("NAME"), Texts({"Zoë", "b"}));
    }
    for (const QByteArray &stream : {empty, emptyXml}) {
        SCOPED_TRACE(stream.left(5).toStdString());
        FTable.DeleteFields();
        FTable.AddField(Q("OWN"), ftInteger);
        FTable.Open();
        Load(FTable, stream, true);
        EXPECT_TRUE(FTable.Active());
        ASSERT_EQ(FTable.FieldDefs().Count(), 1);
        EXPECT_EQ(FTable.FieldDefs()[0]->Name, Q("ID"));
        EXPECT_EQ(FTable.RecordCount(), 0);
    }
}

namespace {

// A table of keys 1-3 and names a-c, shown through a filter that keeps the record of "b"; its
// columns are defined, or described by persistent fields.
void FillFiltered(TVirtualTable &table, const char *filter, bool ofFields = false)
{
    if (ofFields) {
        table.TDataSet::AddField<TIntegerField>(Q("K"));
        table.TDataSet::AddField<TStringField>(Q("NAME"), 10);
    } else {
        table.AddField(Q("K"), ftInteger);
        table.AddField(Q("NAME"), ftString, 10);
    }
    table.Open();
    for (const auto &[key, name] : {std::pair{1, "a"}, {2, "b"}, {3, "c"}}) {
        table.Append();
        table.FieldByName(Q("K"))->SetAsInteger(key);
        table.FieldByName(Q("NAME"))->SetAsString(Q(name));
        table.Post();
    }
    table.SetFilter(Q(filter));
    table.SetFiltered(true);
}

// A master of one record, of key id, in its column ID.
void FillMaster(TVirtualTable &master, int id)
{
    master.AddField(Q("ID"), ftInteger);
    master.Open();
    master.Append();
    master.FieldByName(Q("ID"))->SetAsInteger(id);
    master.Post();
}

// Links the table's column K to the master's ID.
void LinkToMaster(TVirtualTable &table, TDataSource &master)
{
    table.SetMasterSource(&master);
    table.SetMasterFields(Q("ID"));
    table.SetDetailFields(Q("K"));
}

// Empties both columns of the first record.
void ClearFirstRecord(TVirtualTable &table)
{
    table.First();
    table.Edit();
    table.FieldByName(Q("K"))->Clear();
    table.FieldByName(Q("NAME"))->Clear();
    table.Post();
}

} // namespace

// A change the filter cannot follow is refused, and every record comes back with the
// definitions, the filter still set over them.
TEST(TVirtualTableRebuildTest, AChangeTheFilterCannotFollowIsRefusedKeepingEveryRecord)
{
    const struct
    {
        const char *name;
        const char *filter;
        std::function<void(TVirtualTable &)> change;
        const char *error;
    } cases[] = {
        {"definitions cleared", "K = 2", [](TVirtualTable &table) { table.FieldDefs().Clear(); },
         "Field K not found"},
        {"definitions cleared within an update", "NAME = 'b'",
         [](TVirtualTable &table) {
             table.FieldDefs().BeginUpdate();
             table.FieldDefs().Clear();
             table.FieldDefs().EndUpdate();
         },
         "Field NAME not found"},
        {"renamed", "NAME = 'b'",
         [](TVirtualTable &table) {
             table.FieldDefs()[1]->Name = Q("NAME2");
             table.FieldDefs().Changed();
         },
         "Field NAME not found"},
    };
    for (const bool open : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " open " << open);
            TVirtualTable table;
            FillFiltered(table, c.filter);
            table.SetActive(open);
            EXPECT_EQ(ErrorOf([&] { c.change(table); }), Q(c.error));
            EXPECT_EQ(table.Active(), open);
            ASSERT_EQ(table.FieldDefs().Count(), 2);
            EXPECT_EQ(table.FieldDefs()[1]->Name, Q("NAME"));
            EXPECT_TRUE(table.Filtered());
            table.Open();
            EXPECT_EQ(ColumnOf(table, "NAME"), Texts({"b"}));
            table.SetFiltered(false);
            EXPECT_EQ(ColumnOf(table, "NAME"), Texts({"a", "b", "c"}));
            EXPECT_EQ(ColumnOf(table, "K"), Texts({"1", "2", "3"}));
            // The table opens again as it was laid out.
            table.Close();
            table.SetFiltered(true);
            table.Open();
            EXPECT_EQ(ColumnOf(table, "K"), Texts({"2"}));
        }
    }
}

// Records a filter or a master link hid when the table was closed show again once it is
// switched off, and neither a later change of the definitions nor a save of every record
// leaves them out.
TEST(TVirtualTableRebuildTest, RecordsHiddenBeforeACloseShowWhenTheirFilterIsOffAtTheOpen)
{
    const struct
    {
        const char *name;
        std::function<void(TVirtualTable &)> after;
    } afterwards[] = {
        {"opened", [](TVirtualTable &) {}},
        {"a column added", [](TVirtualTable &table) { table.AddField(Q("X"), ftInteger); }},
        {"saved and loaded back",
         [](TVirtualTable &table) {
             const QByteArray saved = Saved(table, false);
             Load(table, saved, false);
         }},
    };
    const struct
    {
        const char *name;
        std::function<void(TVirtualTable &)> switchOff;
    } switches[] = {
        {"filter", [](TVirtualTable &table) { table.SetFiltered(false); }},
        {"master link", [](TVirtualTable &table) { table.SetMasterSource(nullptr); }},
    };
    for (const auto &s : switches) {
        for (const auto &a : afterwards) {
            SCOPED_TRACE(testing::Message() << s.name << ", " << a.name);
            TVirtualTable master;
            FillMaster(master, 2);
            TDataSource source(&master);
            TVirtualTable table;
            FillFiltered(table, "NAME = 'b'");
            table.SetFiltered(false);
            // Either the filter or the link hides the records but that of key 2.
            if (std::string(s.name) == "filter")
                table.SetFiltered(true);
            else
                LinkToMaster(table, source);
            ASSERT_EQ(table.RecordCount(), 1);
            table.Close();
            s.switchOff(table);
            a.after(table);
            table.Open();
            EXPECT_EQ(ColumnOf(table, "K"), Texts({"1", "2", "3"}));
            EXPECT_EQ(ColumnOf(table, "NAME"), Texts({"a", "b", "c"}));
        }
    }
}

// Records laid out anew or loaded hold what they held: a null stays null, under a default and
// under the key of a master.
TEST(TVirtualTableRebuildTest, ANullTakesNoDefaultAndNoMastersKeyOnItsWayBack)
{
    const struct
    {
        const char *name;
        std::function<void(TVirtualTable &)> takeBack;
    } ways[] = {
        {"a column added", [](TVirtualTable &table) { table.AddField(Q("X"), ftInteger); }},
        {"loaded",
         [](TVirtualTable &table) {
             TVirtualTable other;
             FillFiltered(other, "");
             other.SetFiltered(false);
             ClearFirstRecord(other);
             Load(table, Saved(other, false), false);
         }},
    };
    const struct
    {
        const char *name;
        bool linked;
        bool defaulted;
    } tables[] = {{"a detail", true, false}, {"a default", false, true}};
    for (const auto &t : tables) {
        for (const auto &w : ways) {
            SCOPED_TRACE(testing::Message() << t.name << ", " << w.name);
            TVirtualTable master;
            FillMaster(master, 7);
            TDataSource source(&master);
            TVirtualTable table;
            FillFiltered(table, "", t.defaulted);
            table.SetFiltered(false);
            ClearFirstRecord(table);
            if (t.defaulted)
                table.FieldByName(Q("NAME"))->DefaultExpression = Q("'dflt'");
            if (t.linked)
                LinkToMaster(table, source);
            w.takeBack(table);
            table.SetMasterSource(nullptr);
            EXPECT_EQ(ColumnOf(table, "K"), Texts({"", "2", "3"}));
            EXPECT_EQ(ColumnOf(table, "NAME"), Texts({"", "b", "c"}));
        }
    }
}

// An edit in progress when the definitions change goes through the table's own checks: posted
// when they take it, and the change refused with their error when they do not.
TEST(TVirtualTableRebuildTest, AnEditInProgressIsPostedThroughTheTablesChecks)
{
    const struct
    {
        const char *value;
        const char *error;
        std::vector<QString> names;
        int defs;
    } cases[] = {
        {"good", "", Texts({"good", "b", "c"}), 3},
        {"bad", "refused", Texts({"a", "b", "c"}), 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        TVirtualTable table;
        FillFiltered(table, "");
        table.SetFiltered(false);
        table.BeforePost = [](TDataSet &dataSet) {
            if (dataSet.FieldByName(Q("NAME"))->AsString() == Q("bad"))
                DatabaseError(Q("refused"));
        };
        table.First();
        table.Edit();
        table.FieldByName(Q("NAME"))->SetAsString(Q(c.value));
        const QString error = ErrorOf([&] { table.AddField(Q("X"), ftInteger); });
        EXPECT_EQ(error, *c.error ? Q(c.error) : Q("no error"));
        EXPECT_EQ(table.FieldDefs().Count(), c.defs);
        table.Cancel();
        EXPECT_EQ(ColumnOf(table, "NAME"), c.names);
    }
}

namespace {

using TNamedTypes = std::initializer_list<std::pair<const char *, TFieldType>>;

// A binary form of version 4 with these definitions (name and type), these fields of the kind
// and of size 10, and no record.
QByteArray FormOf(TNamedTypes defs, TNamedTypes fields = {}, TFieldKind kind = fkData)
{
    QByteArray made;
    const auto number = [&made](auto value) {
        made.append(reinterpret_cast<const char *>(&value), sizeof(value)); // little-endian
    };
    number(quint16(4));
    number(quint16(defs.size()));
    for (const auto &[name, type] : defs) {
        number(quint16(qstrlen(name)));
        made.append(name);
        number(quint16(type));
        number(quint16(0));
        number(qint32(0));
    }
    number(quint16(fields.size()));
    for (const auto &[name, type] : fields) {
        number(quint16(qstrlen(name)));
        made.append(name);
        number(quint16(kind));
        number(quint16(type));
        number(quint16(10));
    }
    number(qint32(0));
    return made;
}

} // namespace

// A stream the table cannot load whole is refused before the table gives up anything: its
// definitions and records stay as they were, and so does its active state.
TEST_F(TVirtualTableTest, ARefusedStreamLeavesTheTableAsItWas)
{
    const QByteArray saved = Saved(FTable, true);
    const QByteArray xml = WriteRowsetXml(FTable);
    QByteArray wideXml = xml;
    wideXml.replace("dt:maxLength=\"10\"", "dt:maxLength=\"70000\"");
    ASSERT_NE(wideXml, xml);
    QByteArray twiceNamedXml = xml;
    twiceNamedXml.replace("name=\"BIG\"", "name=\"name\"");
    ASSERT_NE(twiceNamedXml, xml);
    const struct
    {
        const char *what;
        QByteArray bytes;
        const char *error;
        // Definitions the table takes only with the fields: without, they name nothing.
        bool withFieldsOnly;
    } cases[] = {
        {"a binary head cut short", QByteArray::fromHex("04000500"), "Stream read error", false},
        {"a binary form cut in its last record", saved.left(saved.size() - 3),
         "Stream read error", false},
        {"an XML document cut in its schema", xml.left(xml.indexOf("s:datatype") + 4),
         "Invalid XML document", false},
        {"two definitions of one name", FormOf({{"K", ftInteger}, {"k", ftString}}),
         "Stream read error", true},
        {"a definition of a type no field is made for", FormOf({{"K", ftCursor}}),
         UnsupportedTypeError, true},
        {"a definition of a type the table holds no column of", FormOf({{"K", ftFixedChar}}),
         UnsupportedTypeError, true},
        {"a field of another type than its definition",
         FormOf({{"A", ftInteger}}, {{"A", ftString}}),
         "Type mismatch for field 'A', expecting: String actual: Integer", true},
        {"a field of a type the table holds no column of", FormOf({}, {{"A", ftFixedChar}}),
         UnsupportedTypeError, true},
        {"a field missing from the definitions that describe the columns",
         FormOf({{"A", ftInteger}, {"C", ftInteger}}, {{"B", ftInteger}}),
         "Field 'B' not found", true},
        {"an aggregate field missing from the definitions",
         FormOf({{"A", ftInteger}}, {{"B", ftInteger}}, fkAggregate), "Field 'B' not found",
         true},
        {"two XML columns of one name", twiceNamedXml, "Invalid XML document", true},
        {"a column wider than the table holds", wideXml,
         "Size 70000 of field 'NAME' is out of range: a column holds 0 to 65535 characters or "
         "bytes",
         true},
    };
    for (const auto &c : cases)
        for (const bool withFields : {true, false})
            for (const bool open : {true, false}) {
                if (c.withFieldsOnly && !withFields)
                    continue;
                SCOPED_TRACE(testing::Message() << c.what << " with fields " << withFields
                                                << " open " << open);
                FTable.SetActive(open);
                EXPECT_EQ(ErrorOf([&] { Load(FTable, c.bytes, withFields); }), Q(c.error));
                EXPECT_EQ(FTable.Active(), open);
                EXPECT_EQ(FTable.FieldDefs().Count(), 4);
                FTable.Open();
                EXPECT_EQ(Column("NAME"), Texts({"Zoë", "b"}));
            }
}

// A column the table cannot hold is refused before the table gives up its definitions and
// records, open or closed.
TEST_F(TVirtualTableTest, AnUnsupportedColumnOfACopyIsRefusedKeepingTheRecords)
{
    TVirtualTable source;
    source.TDataSet::AddField<TIntegerField>(Q("K"));
    source.TDataSet::AddField<TADTField>(Q("DOC"));
    FTable.SetOptions(voPersistentData);
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open);
        FTable.SetActive(open);
        EXPECT_TRUE(ErrorOf([&] { FTable.LoadFromDataSet(source); })
                        .startsWith(Q("Field type is not supported by TVirtualTable.")));
        EXPECT_EQ(FTable.Active(), open);
        EXPECT_EQ(FTable.FieldDefs().Count(), 4);
        FTable.Open();
        EXPECT_EQ(Column("NAME"), Texts({"Zoë", "b"}));
    }
}

// An insert in progress is posted through the table's checks before a definition is added, on
// an empty table as on one with records; one they refuse refuses the change.
TEST(TVirtualTableRebuildTest, AnInsertInProgressIsPostedWhenADefinitionIsAdded)
{
    const struct
    {
        int records;
        int value;
        const char *error;
        std::vector<QString> keys;
        int defs;
    } cases[] = {
        {0, 1, "", Texts({"1"}), 2},
        {1, 1, "", Texts({"7", "1"}), 2},
        {0, -1, "refused", {}, 1},
        {1, -1, "refused", Texts({"7"}), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.records << " records, " << c.value);
        TVirtualTable table;
        table.AddField(Q("K"), ftInteger);
        table.Open();
        for (int i = 0; i < c.records; ++i) {
            table.Append();
            table.FieldByName(Q("K"))->SetAsInteger(7);
            table.Post();
        }
        table.BeforePost = [](TDataSet &dataSet) {
            if (dataSet.FieldByName(Q("K"))->AsInteger() < 0)
                DatabaseError(Q("refused"));
        };
        table.Append();
        table.FieldByName(Q("K"))->SetAsInteger(c.value);
        const QString error = ErrorOf([&] { table.AddField(Q("X"), ftInteger); });
        EXPECT_EQ(error, *c.error ? Q(c.error) : Q("no error"));
        EXPECT_EQ(table.FieldDefs().Count(), c.defs);
        EXPECT_EQ(table.State(), *c.error ? dsInsert : dsBrowse);
        table.Cancel();
        EXPECT_EQ(ColumnOf(table, "K"), c.keys);
    }
}

// Saving a closed table opens and closes it: a close its handler refuses is raised, and the
// table is closed as it was, with its own fields, its records and what is written after.
TEST(TVirtualTableStreamTest, ARefusedCloseOfASaveIsRaisedAndTheTableStaysClosed)
{
    const struct
    {
        const char *what;
        std::function<void(TVirtualTable &)> save;
    } saves[] = {
        {"SaveToStream",
         [](TVirtualTable &table) {
             QBuffer buffer;
             buffer.open(QIODevice::WriteOnly);
             table.SaveToStream(buffer, false, true);
         }},
        {"WriteData",
         [](TVirtualTable &table) {
             QBuffer buffer;
             buffer.open(QIODevice::WriteOnly);
             table.WriteData(buffer);
         }},
        {"Assign", [](TVirtualTable &table) { TVirtualTable().Assign(table); }},
    };
    for (const auto &s : saves)
        for (const bool persistentFields : {true, false}) {
            SCOPED_TRACE(testing::Message() << s.what << " persistent fields " << persistentFields);
            bool refuse = true; // outlives the table, whose close asks its handler
            TVirtualTable table;
            if (persistentFields) {
                table.TDataSet::AddField<TIntegerField>(Q("K"));
                table.TDataSet::AddField<TStringField>(Q("NAME"), 10);
            } else {
                table.AddField(Q("K"), ftInteger);
                table.AddField(Q("NAME"), ftString, 10);
            }
            table.Open();
            const TField *name = table.FieldByName(Q("NAME"));
            for (const char *value : {"a", "b"}) {
                table.Append();
                table.FieldByName(Q("K"))->SetAsInteger(1);
                table.FieldByName(Q("NAME"))->SetAsString(Q(value));
                table.Post();
            }
            table.Close();
            table.BeforeClose = [&](TDataSet &) {
                if (refuse)
                    DatabaseError(Q("no close"));
            };
            const bool defaultFields = table.DefaultFields();
            EXPECT_EQ(ErrorOf([&] { s.save(table); }), Q("no close"));
            EXPECT_FALSE(table.Active());
            EXPECT_EQ(table.DefaultFields(), defaultFields);
            refuse = false;
            table.Open();
            if (persistentFields)
                EXPECT_EQ(table.FieldByName(Q("NAME")), name);
            EXPECT_EQ(ColumnOf(table, "NAME"), Texts({"a", "b"}));
            table.Append();
            table.FieldByName(Q("NAME"))->SetAsString(Q("z"));
            table.Post();
            table.Close();
            table.Open();
            EXPECT_EQ(ColumnOf(table, "NAME"), Texts({"a", "b", "z"}));
        }
}

// A value of a column whose type no value can be read of (an unknown type, taken as text) is
// left null: the load goes on with every record.
TEST(TVirtualTableStreamTest, AValueOfAnUnknownColumnTypeLoadsAsNull)
{
    // Version 0: column K of the unknown type, two records: null, then one byte.
    const QByteArray form = QByteArray::fromHex("0000" "0100" "0100" "4b" "0000" "3a00"
                                                "02000000" "0000" "0100" "00");
    TVirtualTable table;
    EXPECT_EQ(ErrorOf([&] { Load(table, form, true); }), Q("no error"));
    table.Open();
    EXPECT_EQ(table.RecordCount(), 2);
    for (table.First(); !table.Eof(); table.Next())
        EXPECT_TRUE(table.FieldByName(Q("K"))->IsNull());
}

namespace {

// A table defining A and B whose only persistent field is A; its record holds 1 and the value.
void FillWithoutFieldOfB(TVirtualTable &table, TFieldType type, int size, const Variant &value)
{
    table.AddField(Q("A"), ftInteger);
    table.AddField(Q("B"), type, size);
    table.Open();
    table.Append();
    table.FieldByName(Q("A"))->SetAsInteger(1);
    table.FieldByName(Q("B"))->SetValue(value);
    table.Post();
    table.Close();
    table.TDataSet::AddField<TIntegerField>(Q("A"));
    table.Open();
}

// The values of a column as the table's binary form holds them, whatever its fields show.
std::vector<QString> SavedColumn(TVirtualTable &table, const char *name)
{
    TVirtualTable reader;
    Load(reader, Saved(table, false), true);
    reader.Open();
    return ColumnOf(reader, name);
}

} // namespace

// A column no persistent field shows still holds its values: laying the table out anew, or
// copying it, puts them back with the others.
TEST(TVirtualTableRebuildTest, AColumnWithoutAFieldKeepsItsValues)
{
    const struct
    {
        const char *name;
        std::function<TVirtualTable &(TVirtualTable &table, TVirtualTable &copy)> change;
        const char *column;
    } changes[] = {
        {"a column added",
         [](TVirtualTable &table, TVirtualTable &) -> TVirtualTable & {
             table.AddField(Q("C"), ftInteger);
             return table;
         },
         "B"},
        {"renamed",
         [](TVirtualTable &table, TVirtualTable &) -> TVirtualTable & {
             table.FieldDefs()[1]->Name = Q("W");
             table.FieldDefs().Changed();
             return table;
         },
         "W"},
        {"copied",
         [](TVirtualTable &table, TVirtualTable &copy) -> TVirtualTable & {
             copy.Assign(table);
             return copy;
         },
         "B"},
    };
    const struct
    {
        TFieldType type;
        int size;
        Variant value;
        const char *text;
    } kinds[] = {
        {ftInteger, 0, Variant(2), "2"},
        {ftFloat, 0, Variant(2.5), "2.5"},
        {ftDateTime, 0, Variant::FromDateTime(45293), "2024-01-02"},
        {ftString, 10, Variant(Q("ab")), "ab"},
        {ftWideString, 10, Variant(Q("Zoë")), "Zoë"},
        {ftMemo, 0, Variant(Q("a longer text")), "a longer text"},
        {ftWideMemo, 0, Variant(Q("Zoë's")), "Zoë's"},
        {ftBlob, 0, Variant::FromBytes("xy"), "xy"},
        {ftVarBytes, 10, Variant::FromBytes("ab"), "ab"},
        {ftVariant, 0, Variant(Q("v")), "v"},
    };
    for (const auto &change : changes) {
        for (const auto &kind : kinds) {
            SCOPED_TRACE(testing::Message() << change.name << " " << FieldTypeName(kind.type));
            TVirtualTable table;
            FillWithoutFieldOfB(table, kind.type, kind.size, kind.value);
            ASSERT_EQ(table.Fields().Count(), 1);
            ASSERT_EQ(SavedColumn(table, "B"), Texts({kind.text}));
            TVirtualTable copy;
            TVirtualTable &changed = change.change(table, copy);
            EXPECT_EQ(SavedColumn(changed, "A"), Texts({"1"}));
            EXPECT_EQ(SavedColumn(changed, change.column), Texts({kind.text}));
        }
    }
    // Retyped, the values are converted.
    TVirtualTable table;
    FillWithoutFieldOfB(table, ftInteger, 0, Variant(2));
    table.FieldDefs()[1]->DataType = ftString;
    table.FieldDefs()[1]->Size = 10;
    table.FieldDefs().Changed();
    EXPECT_EQ(table.FieldDefs()[1]->DataType, ftString);
    EXPECT_EQ(SavedColumn(table, "B"), Texts({"2"}));
}

// A table whose definitions were once made from its persistent fields takes a stream's
// definitions as they stand, loaded or copied, and keeps them at every open.
TEST(TVirtualTableStreamTest, ALoadTakesExactlyTheStreamsDefinitions)
{
    TVirtualTable source;
    source.AddField(Q("A"), ftInteger);
    source.AddField(Q("B"), ftInteger);
    source.TDataSet::AddField<TIntegerField>(Q("A"));
    source.Open();
    source.Append();
    source.FieldByName(Q("A"))->SetAsInteger(1);
    source.Post();
    const QByteArray saved = Saved(source, true);
    const struct
    {
        const char *name;
        std::function<void(TVirtualTable &)> load;
    } cases[] = {
        {"loaded", [&](TVirtualTable &target) { Load(target, saved, true); }},
        {"copied", [&](TVirtualTable &target) { target.Assign(source); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TVirtualTable target;
        target.TDataSet::AddField<TIntegerField>(Q("X"));
        target.Open();
        target.Close();
        ASSERT_EQ(target.FieldDefs().Count(), 1);
        c.load(target);
        for (int open = 0; open < 2; ++open) {
            target.Open();
            ASSERT_EQ(target.FieldDefs().Count(), 2);
            EXPECT_EQ(target.FieldDefs()[0]->Name, Q("A"));
            EXPECT_EQ(target.FieldDefs()[1]->Name, Q("B"));
            ASSERT_EQ(target.Fields().Count(), 1);
            EXPECT_EQ(ColumnOf(target, "A"), Texts({"1"}));
            target.Close();
        }
        TVirtualTable reader;
        Load(reader, Saved(target, true), true);
        EXPECT_EQ(reader.FieldDefs().Count(), 2);
    }
}

// A retyped column whose values the new type cannot hold is refused, naming the column and the
// value: the definition and every record stay as they were.
TEST(TVirtualTableRebuildTest, ARetypeItsValuesCannotFollowIsRefusedKeepingThem)
{
    const struct
    {
        TFieldType from;
        int fromSize;
        Variant value;
        const char *text;
    } cases[] = {
        {ftLargeint, 0, Variant(qint64(5000000000)), "5000000000"},
        {ftString, 10, Variant(Q("abc")), "abc"},
        {ftVariant, 0, Variant(Q("abc")), "abc"},
    };
    for (const bool open : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << FieldTypeName(c.from) << " open " << open);
            TVirtualTable table;
            table.AddField(Q("K"), ftInteger);
            table.AddField(Q("A"), c.from, c.fromSize);
            table.Open();
            for (const int key : {1, 2}) {
                table.Append();
                table.FieldByName(Q("K"))->SetAsInteger(key);
                table.FieldByName(Q("A"))->SetValue(key == 1 ? Variant(1) : c.value);
                table.Post();
            }
            table.SetActive(open);
            TFieldDef &def = *table.FieldDefs()[1];
            def.DataType = ftInteger;
            def.Size = 0;
            const QString error = ErrorOf([&] { table.FieldDefs().Changed(); });
            EXPECT_TRUE(error.startsWith(Q("Field 'A' cannot hold the value '%1'").arg(Q(c.text))))
                << error.toStdString();
            EXPECT_EQ(table.Active(), open);
            ASSERT_EQ(table.FieldDefs().Count(), 2);
            EXPECT_EQ(table.FieldDefs()[1]->DataType, c.from);
            table.Open();
            EXPECT_EQ(table.FieldByName(Q("A"))->DataType(), c.from);
            EXPECT_EQ(ColumnOf(table, "K"), Texts({"1", "2"}));
            EXPECT_EQ(ColumnOf(table, "A"), Texts({"1", c.text}));
        }
    }
}

namespace {

// A table whose definition changes are refused once it defines any column.
class TDefinitionRefusingTable : public TVirtualTable
{
protected:
    void FieldDefsChanged() override
    {
        if (FieldDefs().Count() > 0)
            throw Exception(Q("refused"));
        TVirtualTable::FieldDefsChanged();
    }
};

} // namespace

// The columns of a copied dataset that the table refuses stop the copy with the refusal.
TEST(TVirtualTableCopyTest, RefusedColumnsOfACopyAreRaised)
{
    TVirtualTable source;
    source.AddField(Q("K"), ftInteger);
    source.Open();
    TDefinitionRefusingTable table;
    EXPECT_EQ(ErrorOf([&] { table.LoadFromDataSet(source); }), Q("refused"));
}
