// The CLI record set, the metadata base and the simple loader on the recording fake: blocks of
// rows and the fallback to one row per fetch, the fetch that was broken off, unidirectional
// reading, a statement without rows, the kinds and restrictions of the metadata base, and the
// loader's row rules.
#include "data/access/providers/UODBCRecordSet.h"

#include "CliTestSupport.h"
#include "Utf8Text.h"
#include "data/access/provider/UDataHelper.h"
#include "data/access/provider/UDlLoader.h"
#include "data/access/providers/UODBCMetaData.h"
#include "data/memory/UBlob.h"
#include "data/memory/UMemData.h"
#include "platform/UDateTime.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Runs the record set against a fake of the CLI that answers by statement text and logs the calls
// made to it. Tests can therefore check not just the values but how they were obtained: how many
// fetches, bindings and executions there were.
class TODBCRecordSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FConnection = NewConnection(Q("SAMPLE"), QString(), 0, Q("u"), Q("p"));
        FConnection->Connect(QString());
        // Rows are separated by line breaks. The answer belongs to this exact statement text,
        // which RecordSet() uses; a test with another statement registers its own.
        FFake.Result("SELECT C1 FROM T", "1\n2\n3\n4\n5");
        // Connecting has left calls in the log, which would otherwise count in the tests.
        FFake.ClearLog();
    }

    // Returns the record set unopened, so that a test can change properties, rules or the
    // statement first.
    std::unique_ptr<TDB2RecordSet> RecordSet(int fetchRows)
    {
        auto recordSet = TDlRecordSet::Make<TDB2RecordSet>();
        recordSet->SetConnection(FConnection.get());
        recordSet->SetProp(prFetchRows, Variant(fetchRows));
        recordSet->SetSQL(Q("SELECT C1 FROM T"));
        return recordSet;
    }

    // Reads the first field of each row as text, from the beginning. Where blocks are still to
    // come, moving through the records fetches them.
    static QStringList Values(TDlRecordSet &recordSet)
    {
        QStringList values;
        TDataHelper row(recordSet);
        recordSet.SetToBegin();
        while (row.NextRecord())
            values << row.GetFieldValue(1).AsString();
        return values;
    }

    // Declared before the connection and so destroyed after it: the connection still calls the CLI
    // while it is being taken down.
    TFakeCli FFake;
    std::unique_ptr<TDB2Connection> FConnection;
};

} // namespace

TEST_F(TODBCRecordSetTest, RowsComeInBlocksOfFetchRows)
{
    auto recordSet = RecordSet(2);
    recordSet->Open();
    EXPECT_EQ(Values(*recordSet), QStringList({Q("1"), Q("2"), Q("3"), Q("4"), Q("5")}));
    // Blocks of 2, 2, 1: the short block ends the rows without a further fetch.
    EXPECT_EQ(FFake.Calls(Q("SQLFetch")).size(), 3);
    EXPECT_FALSE(recordSet->RowByRow());
    EXPECT_EQ(recordSet->GetRecordCount(), 5);
    // Fetched to the end by an unprepared record set: the statement is freed.
    EXPECT_EQ(recordSet->Command().Handle(), nullptr);
}

// Each column is described to the fake as name, type code and size. The numbers include a negative
// one, and the texts have different lengths, so a wrong step from row to row or a length taken
// from a neighbouring row would change the values.
TEST_F(TODBCRecordSetTest, ColumnWiseArraysReadEveryRowOfEachType)
{
    // With column-wise binding the driver places numbers and dates at the size of their C type
    // and texts at the buffer length bound.
    const struct
    {
        const char *Column;
        const char *Rows;
        QStringList Values;
    } cases[] = {
        {"C1:-6:3", "1\n2\n-3", {Q("1"), Q("2"), Q("-3")}},
        {"C1:5:5", "1\n2\n-3", {Q("1"), Q("2"), Q("-3")}},
        {"C1:4:10", "1\n2\n-3", {Q("1"), Q("2"), Q("-3")}},
        {"C1:-5:19", "1\n2\n-3", {Q("1"), Q("2"), Q("-3")}},
        {"C1:8:15", "1.5\n2.5\n-3.5", {Q("1.5"), Q("2.5"), Q("-3.5")}},
        {"C1:1:3", "abc\nde\nf", {Q("abc"), Q("de"), Q("f")}},
    };
    FConnection->SetProp(prColumnWiseBinding, Variant(true));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Column);
        // Replaces the answer registered for the same statement, so RecordSet() can be used
        // unchanged in each case.
        FFake.TypedResult("SELECT C1 FROM T", c.Column, c.Rows);
        auto recordSet = RecordSet(25);
        recordSet->Open();
        // A fall-back to single rows would give the right values without reading an array, and the
        // case would prove nothing.
        EXPECT_FALSE(recordSet->RowByRow());
        EXPECT_EQ(Values(*recordSet), c.Values);
    }
}

TEST_F(TODBCRecordSetTest, ColumnsBoundToTheFetchBufferAreBoundOncePerResult)
{
    // Values kept out of line come through the fetch buffer, which stays put from block to
    // block; values kept in the record are bound into each new block.
    const QStringList all = {Q("1"), Q("2"), Q("3"), Q("4"), Q("5")};
    for (const bool flat : {false, true}) {
        SCOPED_TRACE(flat ? "in the record" : "out of line");
        auto recordSet = RecordSet(2);
        recordSet->SetProp(prFlatBuffers, Variant(flat));
        // Preparing keeps the statement between the two openings, which shows that the columns are
        // bound again after a Close rather than left from the first time.
        recordSet->Prepare();
        for (int open = 1; open <= 2; ++open) {
            FFake.ClearLog();
            recordSet->Open();
            EXPECT_EQ(Values(*recordSet), all);
            // Five rows in blocks of two make three blocks. Values kept in the record move to a
            // new address with each block and need three bindings; the fetch buffer needs one.
            EXPECT_EQ(FFake.Calls(Q("SQLBindCol")).size(), flat ? 3 : 1);
            recordSet->Close();
        }
    }
}

// A statement opened without Prepare goes to the server in one call, together with its text. After
// Prepare the text is sent once, and each of the two openings costs one execution.
TEST_F(TODBCRecordSetTest, AStatementOpenedOnceGoesWithItsExecutionAPreparedOneIsPreparedOnce)
{
    auto once = RecordSet(25);
    once->Open();
    EXPECT_EQ(Values(*once), QStringList({Q("1"), Q("2"), Q("3"), Q("4"), Q("5")}));
    EXPECT_EQ(FFake.Calls(Q("SQLExecDirectW")),
              QStringList({Q("SQLExecDirectW(S1, \"SELECT C1 FROM T\")")}));
    EXPECT_TRUE(FFake.Calls(Q("SQLPrepareW")).isEmpty());
    // Closed before the log is cleared, so that the calls of the first record set do not mix with
    // those of the second.
    once->Close();

    FFake.ClearLog();
    auto prepared = RecordSet(25);
    prepared->Prepare();
    prepared->Open();
    prepared->Close();
    prepared->Open();
    EXPECT_EQ(Values(*prepared), QStringList({Q("1"), Q("2"), Q("3"), Q("4"), Q("5")}));
    EXPECT_EQ(FFake.Calls(Q("SQLPrepareW")).size(), 1);
    EXPECT_EQ(FFake.Calls(Q("SQLExecute")).size(), 2);
    EXPECT_TRUE(FFake.Calls(Q("SQLExecDirectW")).isEmpty());
}

TEST_F(TODBCRecordSetTest, ADriverThatKeepsToOneRowIsFetchedRowByRow)
{
    // The fake turns down the request for several rows per fetch. That must not fail the opening:
    // the record set goes on with one row at a time.
    FFake.RefuseRowArrays();
    auto recordSet = RecordSet(25);
    recordSet->Open();
    EXPECT_EQ(Values(*recordSet), QStringList({Q("1"), Q("2"), Q("3"), Q("4"), Q("5")}));
    EXPECT_TRUE(recordSet->RowByRow());
    EXPECT_EQ(FFake.Calls(Q("SQLFetch")).size(), 6); // five rows, then "no data"
}

TEST_F(TODBCRecordSetTest, UnidirectionalKeepsOneBlockAndCannotGoBack)
{
    auto recordSet = RecordSet(2);
    recordSet->SetProp(prUniDirectional, Variant(true));
    // Set after prUniDirectional and without effect: holding all rows would contradict keeping a
    // single block.
    recordSet->SetProp(prFetchAll, Variant(true));
    EXPECT_FALSE(recordSet->FetchAll());
    recordSet->Open();
    TDataHelper row(*recordSet);
    QStringList values;
    while (row.NextRecord()) {
        values << row.GetFieldValue(1).AsString();
        EXPECT_LE(recordSet->BlockManager().BlockCount(), 1);
    }
    EXPECT_EQ(values.size(), 5);
    // The rows before the current block are gone, so stepping back leads before the first record.
    recordSet->GetPriorRecord(nullptr);
    EXPECT_TRUE(recordSet->GetBOF());
}

TEST_F(TODBCRecordSetTest, ABrokenOffFetchFails)
{
    auto recordSet = RecordSet(2);
    // Without FetchAll, Open stops after the first block of two rows, which leaves something to
    // break off.
    recordSet->SetProp(prFetchAll, Variant(false));
    recordSet->Open();
    recordSet->BreakFetch();
    try {
        // The break has to surface as an error. Returning quietly would leave the caller with two
        // of five rows and no sign that the rest is missing.
        recordSet->FetchAllRows();
        FAIL() << "the fetch went on";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), Q("Query opening was canceled during data fetching"));
    }
}

TEST_F(TODBCRecordSetTest, AStatementWithoutRowsIsNoQuery)
{
    auto recordSet = RecordSet(25);
    // Replaces the query of RecordSet() with a statement for which the fake has no rows. It can be
    // recognised as no query once the driver reports no columns, and by then a statement handle
    // exists; the last checks see to it that it is released.
    recordSet->SetSQL(Q("UPDATE T SET C1 = 1"));
    try {
        recordSet->Open();
        FAIL() << "opened";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), Q("SQL statement doesn't return rows"));
    }
    EXPECT_FALSE(recordSet->Active());
    EXPECT_EQ(recordSet->Command().Handle(), nullptr);
}

TEST_F(TODBCRecordSetTest, AFetchErrorLeavesNoHalfBlock)
{
    // Makes the second call of SQLFetch return -1 with the given state, code and message. The
    // first block therefore arrives whole and the failure strikes between blocks.
    FFake.Script("SQLFetch", 2, -1, "HY000", 1, "fetch failed");
    auto recordSet = RecordSet(2);
    recordSet->SetProp(prFetchAll, Variant(false));
    recordSet->Open();
    EXPECT_THROW(recordSet->FetchAllRows(), Exception);
    // The two rows of the first block stay readable. The block meant for the failed fetch is given
    // back, so it neither counts as rows nor stays in the list.
    EXPECT_EQ(recordSet->GetRecordCount(), 2);
    EXPECT_EQ(recordSet->BlockManager().BlockCount(), 1);
}

// A driver that gives no total length says "more may follow" for a piece that fills the buffer
// exactly, then "no data": that ends the value, it is no error.
TEST_F(TODBCRecordSetTest, ALongValueFillingItsPieceExactlyEndsOnNoData)
{
    const int room = DefaultBlobPieceSize / 2 - 1; // UTF-16 characters before the terminator
    const std::string exact(size_t(room), 'x');
    // Three lengths around the edge: a value that fills the piece exactly, one that fits easily,
    // and one that is a single character too long and needs a second piece for its "y". The short
    // one in the middle shows that nothing is left over from the row before.
    const std::string rows = exact + "\nshort\n" + exact + "y";
    FFake.Result("SELECT L FROM T", rows.c_str()); // values this long make a long column
    FFake.NoTotalLength(true);
    auto recordSet = RecordSet(25);
    recordSet->SetSQL(Q("SELECT L FROM T"));
    recordSet->Open();
    const QStringList values = Values(*recordSet);
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(values[0], QString(room, u'x'));
    EXPECT_EQ(values[1], Q("short"));
    EXPECT_EQ(values[2], QString(room, u'x') + u'y');
}

TEST_F(TODBCRecordSetTest, ARuledColumnIsFetchedInItsOwnTypeAndConvertedOnDemand)
{
    // The columns are given as name, type code, size and decimals; the cells of a row are
    // separated by "|". The second row holds a text that is no number and two NULLs.
    FFake.TypedResult("SELECT N, I, D, S FROM T", "N:12:10,I:4:10,D:12:10,S:93:26:6",
                      "42|-2147483648|12.03.2024|2024-03-05 14:30:15.250\n"
                      "abc|7|<null>|<null>");
    auto recordSet = RecordSet(25);
    recordSet->SetSQL(Q("SELECT N, I, D, S FROM T"));
    // The rules go into the map before Open, since the fields get their stored and shown types
    // there.
    auto rule = [&](const char *name, quint16 dataType, const char *format, int length) {
        TDlMapRule r;
        r.FieldName = Q(name);
        r.DataType = dataType;
        r.Format = Q(format);
        r.FieldLength = length;
        AddMapRule(recordSet->DataTypeMap(), r);
    };
    rule("N", dtInt32, "", -1);                      // text to number
    rule("I", dtString, "", 20);                     // number to text
    rule("D", dtDate, "dd.mm.yyyy", -1);             // text to date by the rule's format
    rule("S", dtString, "yyyy-mm-dd hh:nn", 16);     // timestamp to text by the rule's format
    recordSet->Open();

    // The bindings show that the driver is asked for the stored type, not for the one the rule
    // names. The arguments are statement, column, C type and buffer length: a text of 10
    // characters is bound with 11 to leave room for its terminator, while the number and the
    // timestamp are bound with no length.
    const struct { quint16 Stored, Shown; const char *Bind; } fields[] = {
        {dtString, dtInt32, "SQLBindCol(S1, 1, 1, 11)"},
        {dtInt32, dtString, "SQLBindCol(S1, 2, -16, 0)"},
        {dtString, dtDate, "SQLBindCol(S1, 3, 1, 11)"},
        {dtDateTime, dtString, "SQLBindCol(S1, 4, 93, 0)"}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TFieldDesc *field = recordSet->Fields()[i];
        EXPECT_EQ(field->StoredDataType(), fields[i].Stored);
        EXPECT_EQ(field->GetDataType(), fields[i].Shown);
        EXPECT_TRUE(FFake.Calls(Q("SQLBindCol")).contains(Q(fields[i].Bind)));
    }
    EXPECT_EQ(FieldText(*recordSet, 0, 0), Q("42"));
    EXPECT_EQ(FieldText(*recordSet, 0, 1), Q("-2147483648"));
    TDataHelper row(*recordSet);
    recordSet->SetToBegin();
    ASSERT_TRUE(row.NextRecord());
    // Read as a date value instead of text, so the check does not depend on a date format.
    // GetFieldValue counts from one, so field 3 is the column at index 2 for FieldText.
    EXPECT_EQ(row.GetFieldValue(3).AsDateTime(), EncodeDate(2024, 3, 12));
    EXPECT_EQ(FieldText(*recordSet, 0, 3), Q("2024-03-05 14:30"));
    EXPECT_EQ(FieldText(*recordSet, 1, 1), Q("7"));
    // A NULL passes the conversion as NULL; the date format is not applied to it.
    EXPECT_EQ(FieldText(*recordSet, 1, 2), Q("<null>"));
    // The bad text did not prevent the opening or the reading of its neighbours; reading this
    // field raises the error, with the field named in it.
    try {
        FieldText(*recordSet, 1, 0);
        FAIL() << "a text that is no number was read";
    } catch (const EDataMappingError &e) {
        EXPECT_EQ(e.Message(), Q("Field: N\nabc is an invalid integer value"));
    }
}

TEST_F(TODBCRecordSetTest, UpdatingTableAndKeyFieldsMustName)
{
    // One statement names two tables and the other none, for the two ways an updating table is
    // resolved.
    FFake.Result("SELECT C1 FROM T, U", "1");
    FFake.Result("VALUES 1", "1");
    auto recordSet = RecordSet(25);
    recordSet->SetSQL(Q("SELECT C1 FROM T, U"));
    recordSet->Open();
    // On an open record set the name is checked against the tables of the statement at once: U is
    // taken, OTHER is refused below.
    recordSet->SetProp(prUpdatingTable, Variant(Q("U")));
    EXPECT_EQ(recordSet->GetUpdatingTableInfo()->TableName(), Q("U"));
    try {
        recordSet->SetProp(prUpdatingTable, Variant(Q("OTHER")));
        FAIL() << "an unknown table was taken";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), Q("Wrong UpdatingTable value - table OTHER is unknown"));
    }
    recordSet->SetProp(prUpdatingTable, Variant(QString()));
    // The list is accepted as it is and resolved when the keys are asked for. The error names
    // NOPE, so c1 was found in spite of its lower case.
    recordSet->SetProp(prKeyFields, Variant(Q("c1;NOPE")));
    try {
        recordSet->GetKeyFields();
        FAIL() << "an unknown key field was taken";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), Q("Field NOPE not found"));
    }
    recordSet->Close();

    // A statement without tables takes the named table as an artificial one.
    recordSet->SetSQL(Q("VALUES 1"));
    recordSet->SetProp(prKeyFields, Variant(Q("C1")));
    // Given before Open, while the tables of the statement are not settled yet. As the statement
    // turns out to have none, the name is not refused as OTHER was.
    recordSet->SetProp(prUpdatingTable, Variant(Q("T")));
    recordSet->Open();
    ASSERT_EQ(recordSet->GetKeyFields().size(), 1u);
    EXPECT_TRUE(recordSet->UpdatingTableIsArtificial());
}

// The key of the updating table T1 (ID) is read from the result only where the result holds
// T1's own column: a column of that name from another table of a join, or a computed one,
// would find another record of T1.
TEST_F(TODBCRecordSetTest, KeyFieldsAreTheUpdatingTablesOwnColumns)
{
    // The catalog's answer for T1: first the layout of the result, then one line for each of its
    // columns, ID and V. It also tells what a "*" in the cases stands for and in which order.
    FFake.CatalogResult("SQLColumnsW",
                        "TABLE_CAT:-9,TABLE_SCHEM:-9,TABLE_NAME:-9,COLUMN_NAME:-9,DATA_TYPE:5,"
                        "TYPE_NAME:-9,COLUMN_SIZE:4,BUFFER_LENGTH:4,DECIMAL_DIGITS:5,"
                        "NUM_PREC_RADIX:5,NULLABLE:5,REMARKS:-9,COLUMN_DEF:-9",
                        "|S|T1|ID|4|INTEGER|10|4|0|10|0||<null>\n"
                        "|S|T1|V|12|VARCHAR|10|10|||1||<null>");
    const struct
    {
        const char *Sql;
        const char *Columns;
        // Counts from zero. In "SELECT T2.ID, T1.*" the fields are T2's ID, then T1's ID and V, so
        // the key is field 1 although field 0 has the same name.
        int Key; // the field that is the key, -1 none
    } cases[] = {
        {"SELECT V, ID FROM T1", "V:12:10,ID:4:10", 1},
        {"SELECT * FROM T1", "ID:4:10,V:12:10", 0},
        {"SELECT T1.V, T1.ID FROM T1", "V:12:10,ID:4:10", 1},
        {"SELECT X.ID, X.V FROM T1 X", "ID:4:10,V:12:10", 0},
        // computed, and renamed after the key
        {"SELECT V, ID + 1 AS ID FROM T1", "V:12:10,ID:4:10", -1},
        {"SELECT V, 7 AS ID FROM T1", "V:12:10,ID:4:10", -1},
        // the key's name from the other table of a join
        {"SELECT T1.V, T2.ID FROM T1 JOIN T2 ON T1.ID = T2.ID + 1", "V:12:10,ID:4:10", -1},
        // ... and T1's own key beside it
        {"SELECT T2.ID, T1.* FROM T1 JOIN T2 ON T1.ID = T2.ID + 1", "ID:4:10,ID:4:10,V:12:10",
         1},
        {"SELECT T2.ID, T1.ID, T1.V FROM T1 JOIN T2 ON T1.ID = T2.ID + 1",
         "ID:4:10,ID:4:10,V:12:10", 1},
        // not in the result at all
        {"SELECT V FROM T1", "V:12:10", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Sql);
        // One row with a "1" for each described column; the commas plus one give their number, so
        // three columns make "1|1|1". The values do not matter, as the key is chosen from the
        // columns.
        const QString row = QStringList(Q(c.Columns).count(u',') + 1, Q("1")).join(u'|');
        FFake.TypedResult(c.Sql, c.Columns, row.toUtf8().constData());
        auto recordSet = RecordSet(25);
        recordSet->SetSQL(Q(c.Sql));
        recordSet->SetProp(prExtendedFieldsInfo, Variant(true));
        // Knows a key for T1 alone, so a field of T2 cannot become a key on the strength of its
        // own table.
        recordSet->OnGetDBKeyList = [](const QString &table) {
            return table == Q("T1") ? Q("ID") : QString();
        };
        recordSet->Open();
        const TFieldDescArray keys = recordSet->GetKeyFields();
        if (c.Key < 0) {
            EXPECT_TRUE(keys.empty());
        } else {
            ASSERT_EQ(keys.size(), 1u);
            // Compares the field itself and not its name, since two fields of a join can both be
            // called ID.
            EXPECT_EQ(keys.front(), recordSet->Fields()[c.Key]);
        }
        // The refresh statements ask the same.
        EXPECT_EQ(recordSet->GetKeyFields(true), keys);
        recordSet->Close();
    }
}

// The catalog is asked about every table of the statement only for field origins; otherwise
// the updating table's columns are all that updating needs.
TEST_F(TODBCRecordSetTest, ExtendedFieldsInfoLooksUpTheUpdatingTableAlone)
{
    FFake.Result("SELECT C1, C2 FROM T, U", "1|2");
    const struct
    {
        TFieldOrigins origins;
        // How often the catalog is asked for columns: once for U alone, twice when origins are
        // wanted for both T and U.
        int lookups;
    } cases[] = {{foNone, 1}, {foTableAndField, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.origins));
        auto recordSet = RecordSet(25);
        recordSet->SetSQL(Q("SELECT C1, C2 FROM T, U"));
        recordSet->SetProp(prExtendedFieldsInfo, Variant(true));
        recordSet->SetProp(prFieldOrigins, Variant(int(c.origins)));
        recordSet->SetProp(prUpdatingTable, Variant(Q("U")));
        recordSet->Open();
        // Cleared after Open, so that just the lookups made for the data fields are counted.
        FFake.ClearLog();
        recordSet->GetCachedDataFields(false);
        const QStringList calls = FFake.Calls(Q("SQLColumnsW"));
        EXPECT_EQ(calls.size(), c.lookups) << calls.join(u'\n').toStdString();
        // U must be among the tables asked about in either case; the count alone would also be met
        // by asking about T.
        EXPECT_TRUE(calls.join(u'\n').contains(Q("\"U\""))) << calls.join(u'\n').toStdString();
        recordSet->Close();
    }
}

// --- Metadata base -------------------------------------------------------------------------

TEST_F(TODBCRecordSetTest, MetaDataKindsAndRestrictions)
{
    auto metaData = TDlMetaData::Make<TODBCMetaData>();
    // Collects the names of a result: the second field where there are two, as in the
    // restrictions, otherwise the first. It has to read the result before the next call, because
    // the metadata object reuses it.
    auto column = [&](TMemData &result) {
        QStringList values;
        TDataHelper row(result);
        while (row.NextRecord())
            values << row.GetFieldValue(result.Fields().Count() == 2 ? 2 : 1).AsString();
        return values;
    };
    EXPECT_EQ(column(metaData->GetMetaData(FConnection.get(), nullptr, Q(" MetaDataKinds "), {})),
              QStringList({Q("Columns"), Q("ConstraintColumns"), Q("Constraints"),
                           Q("IndexColumns"), Q("Indexes"), Q("MetaDataKinds"),
                           Q("ProcedureParameters"), Q("Procedures"), Q("Restrictions"),
                           Q("SpecialColumns"), Q("Tables"), Q("TypeInfo")}));
    // The restriction that picks one kind is the one the kind Restrictions advertises.
    const QStringList advertised = column(metaData->GetMetaData(
        FConnection.get(), nullptr, Q("restrictions"), {Q("METADATA_NAME=Restrictions")}));
    ASSERT_EQ(advertised, QStringList({Q("METADATA_NAME")}));
    // The restrictions of the kind Columns, in the order in which they are listed.
    const QStringList columns = {Q("TABLE_CATALOG"), Q("TABLE_SCHEMA"), Q("TABLE_NAME"),
                                 Q("COLUMN_NAME")};
    EXPECT_EQ(column(metaData->GetMetaData(FConnection.get(), nullptr, Q("restrictions"),
                                           {advertised[0] + Q("=Columns")})),
              columns);
    // METAINFO_NAME picks the kind as well, and goes first.
    EXPECT_EQ(column(metaData->GetMetaData(FConnection.get(), nullptr, Q("restrictions"),
                                           {Q(" metainfo_name = Columns ")})),
              columns);
    // The two restrictions contradict each other. METAINFO_NAME decides although it comes second
    // in the list.
    EXPECT_EQ(column(metaData->GetMetaData(FConnection.get(), nullptr, Q("restrictions"),
                                           {Q("METADATA_NAME=Tables"), Q("METAINFO_NAME=Columns")})),
              columns);
    const QStringList all =
        column(metaData->GetMetaData(FConnection.get(), nullptr, Q("restrictions"), {}));
    // One term for each kind's share of the restrictions, 41 in all. A kind that gains or loses a
    // restriction changes this sum.
    EXPECT_EQ(all.size(), 1 + 4 + 4 + 4 + 4 + 5 + 5 + 4 + 4 + 6);
    try {
        metaData->GetMetaData(FConnection.get(), nullptr, Q("users"), {});
        FAIL() << "users listed";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), Q("Unsupported metadata kind"));
    }
}

TEST_F(TODBCRecordSetTest, CatalogNamesAreMatchedAsWritten)
{
    // Set before the metadata is asked for, since the escape character comes from the driver.
    FFake.InfoText(14, "\\"); // the driver's search pattern escape
    auto metaData = TDlMetaData::Make<TODBCMetaData>();
    FFake.ClearLog();
    metaData->GetMetaData(FConnection.get(), nullptr, Q("columns"),
                          {Q("TABLE_SCHEMA=S_1"), Q("TABLE_NAME=T_1%")});
    const QStringList calls = FFake.Calls(Q("SQLColumnsW"));
    ASSERT_EQ(calls.size(), 1);
    // In the call itself S_1 becomes S\_1 and T_1% becomes T\_1\%, so both match literally. The
    // column was not restricted and is passed as "%", which matches any name.
    EXPECT_TRUE(calls[0].contains(Q("\"S\\_1\", \"T\\_1\\%\", \"%\"")))
        << calls[0].toStdString();
}

TEST_F(TODBCRecordSetTest, AFailingCatalogCallRaisesUnlessItIsAboutPrivileges)
{
    auto metaData = TDlMetaData::Make<TODBCMetaData>();
    // The number is the count of calls to the function: this failure is for the first call and the
    // one below for the second. Either is set just before the call it is meant for.
    FFake.Script("SQLTablesW", 1, -1, "HY001", 1, "out of memory");
    EXPECT_THROW(metaData->GetMetaData(FConnection.get(), nullptr, Q("tables"), {}), Exception);
    FFake.Script("SQLTablesW", 2, -1, "42501", -551, "no privilege");
    // A missing privilege is treated as a catalog with nothing to show: the result has its usual
    // four fields and no rows, so a caller can read it like any other.
    TMemData &result = metaData->GetMetaData(FConnection.get(), nullptr, Q("tables"), {});
    EXPECT_EQ(result.Fields().Count(), 4);
    EXPECT_EQ(result.GetRecordCount(), 0);
}

TEST_F(TODBCRecordSetTest, ProcedureCallsAreDescribedFromTheCatalog)
{
    // The columns of SQLProcedureColumns; the return value first, a column of a result set
    // that is no parameter, an input and an output parameter.
    FFake.CatalogResult(
        "SQLProcedureColumnsW",
        "PROCEDURE_CAT:-9,PROCEDURE_SCHEM:-9,PROCEDURE_NAME:-9,COLUMN_NAME:-9,COLUMN_TYPE:5,"
        "DATA_TYPE:5,TYPE_NAME:-9,COLUMN_SIZE:4,BUFFER_LENGTH:4,DECIMAL_DIGITS:5",
        "|S|P|RET|5|4|INTEGER|10|4|0\n"
        "|S|P|ROWS|3|4|INTEGER|10|4|0\n"
        "|S|P|@AMOUNT|1|3|DECIMAL|9|11|2\n"
        "|S|P|NAME|4|12|VARCHAR|20|20|<null>");
    TDB2Command command;
    command.SetConnection(FConnection.get());
    // The name is split into schema and procedure. The returned text keeps the parameter names,
    // while the command holds the form for the driver with "?" in their places. RET stands before
    // the call as its return value, ROWS is left out, and @AMOUNT loses its "@".
    EXPECT_EQ(command.CreateProcCall(Q("S.P"), true), Q("{:RET = call S.P(:AMOUNT, :NAME)}"));
    EXPECT_EQ(command.SQL(), Q("{? = call S.P(?, ?)}"));
    // The parameters are in the order of the markers, the return value first, so their positions
    // match the numbers used for binding.
    ASSERT_EQ(command.Params().Count(), 3);
    EXPECT_EQ(command.Params().Items(0)->GetParamType(), pdResult);
    EXPECT_EQ(command.Params().Items(0)->GetDataType(), dtInt32);
    EXPECT_EQ(command.Params().Items(1)->GetName(), Q("AMOUNT"));
    EXPECT_EQ(command.Params().Items(1)->GetParamType(), pdInput);
    EXPECT_EQ(command.Params().Items(2)->GetParamType(), pdOutput);
    EXPECT_EQ(command.Params().Items(2)->GetDataType(), dtString);
    const QStringList calls = FFake.Calls(Q("SQLProcedureColumnsW"));
    ASSERT_EQ(calls.size(), 1);
    // Schema and procedure are given by name and the column as "%", so one call brings the whole
    // description.
    EXPECT_TRUE(calls[0].contains(Q("\"S\", \"P\", \"%\""))) << calls[0].toStdString();

    auto metaData = TDlMetaData::Make<TODBCMetaData>();
    TMemData &parameters = metaData->GetMetaData(FConnection.get(), nullptr,
                                                 Q("ProcedureParameters"), {});
    QStringList rows;
    TDataHelper row(parameters);
    while (row.NextRecord())
        rows << row.GetFieldValue(4).AsString() + u' ' + row.GetFieldValue(5).AsString() + u' '
                    + row.GetFieldValue(6).AsString();
    // The metadata lists the same columns differently: @AMOUNT keeps its "@" and the return value
    // counts as OUT. The positions run 1, 2, 3 because the result-set column is left out before
    // counting.
    EXPECT_EQ(rows, QStringList({Q("RET 1 OUT"), Q("@AMOUNT 2 IN"), Q("NAME 3 OUT")}));
}

// A primary key whose unique index bears its name (as servers name them) is one constraint: it
// is listed once, as the primary key, and a unique index of another name as a unique key.
TEST_F(TODBCRecordSetTest, APrimaryKeyIsListedOnceBesideItsIndex)
{
    FFake.CatalogResult("SQLPrimaryKeysW",
                        "TABLE_CAT:-9,TABLE_SCHEM:-9,TABLE_NAME:-9,COLUMN_NAME:-9,KEY_SEQ:5,"
                        "PK_NAME:-9",
                        "C|S|T|ID|1|T_PK");
    // The first line describes the table and not an index; it has no index name and must be passed
    // over. T_PK has the name of the primary key and is already listed through it, which leaves
    // T_CODE as a unique key.
    FFake.CatalogResult("SQLStatisticsW",
                        "TABLE_CAT:-9,TABLE_SCHEM:-9,TABLE_NAME:-9,NON_UNIQUE:5,INDEX_QUALIFIER:-9,"
                        "INDEX_NAME:-9,TYPE:5,ORDINAL_POSITION:5,COLUMN_NAME:-9",
                        "C|S|T|<null>|<null>|<null>|0|<null>|<null>\n"
                        "C|S|T|0|S|T_PK|3|1|ID\n"
                        "C|S|T|0|S|T_CODE|3|1|CODE");
    auto metaData = TDlMetaData::Make<TODBCMetaData>();
    QStringList rows;
    // The helper reads the result held by the metadata object. Its rows are copied out before the
    // next call replaces that result.
    TDataHelper row(metaData->GetMetaData(FConnection.get(), nullptr, Q("constraints"),
                                          {Q("TABLE_NAME=T")}));
    while (row.NextRecord())
        rows << row.GetFieldValue(4).AsString() + u' ' + row.GetFieldValue(5).AsString();
    EXPECT_EQ(rows, QStringList({Q("T_PK PRIMARY KEY"), Q("T_CODE UNIQUE")}));

    QStringList columns;
    TDataHelper column(metaData->GetMetaData(FConnection.get(), nullptr, Q("constraintcolumns"),
                                             {Q("TABLE_NAME=T")}));
    while (column.NextRecord())
        columns << column.GetFieldValue(4).AsString() + u' ' + column.GetFieldValue(5).AsString();
    // The same rule applied to columns: ID appears once, under the primary key, and not again for
    // the index of the same name.
    EXPECT_EQ(columns, QStringList({Q("T_PK ID"), Q("T_CODE CODE")}));
}

TEST_F(TODBCRecordSetTest, ADescribedProcedureCallLeavesNoMarkerOnAGoneParameter)
{
    FFake.CatalogResult(
        "SQLProcedureColumnsW",
        "PROCEDURE_CAT:-9,PROCEDURE_SCHEM:-9,PROCEDURE_NAME:-9,COLUMN_NAME:-9,COLUMN_TYPE:5,"
        "DATA_TYPE:5,TYPE_NAME:-9,COLUMN_SIZE:4,BUFFER_LENGTH:4,DECIMAL_DIGITS:5",
        "|S|P|AMOUNT|1|3|DECIMAL|9|11|2");
    TDB2Command command;
    command.SetConnection(FConnection.get());
    // Gives the command two named parameters, whose places in the text are remembered with
    // references to them.
    command.SetSQL(Q("UPDATE T SET C1 = :a WHERE C2 = :b"));
    ASSERT_EQ(command.ParamsInfo().size(), 2u);
    // The catalog's parameters replace those of the text before.
    command.CreateProcCall(Q("S.P"), true);
    ASSERT_EQ(command.Params().Count(), 1);
    // The parameters a and b are gone after the call, so a reference still pointing to one of them
    // would dangle. Each remaining entry must refer to nothing or to the one parameter that exists
    // now.
    for (const TDAParamInfo &info : command.ParamsInfo())
        EXPECT_TRUE(info.ParamRef == nullptr || info.ParamRef == command.Params().Items(0))
            << info.ParamName.toStdString();
}

// --- Simple loader -------------------------------------------------------------------------

namespace {

// Supplies the one thing the simple loader leaves open, the command it sends its rows with.
class TTestLoader : public TDlSimpleLoader
{
public:
    std::unique_ptr<TDlCommand> CreateCommand() override
    {
        return std::make_unique<TDB2Command>();
    }
};

} // namespace

// The loader gathers one row at a time. Values go into the current row, giving a value for the
// next row sends the current one, and Flush sends the last. Row numbers may therefore stay the
// same or go up by one, and nothing else.
TEST_F(TODBCRecordSetTest, SimpleLoaderInsertsRowByRow)
{
    TTestLoader loader;
    loader.Setup();
    loader.SetConnection(FConnection.get());
    // A name of blanks counts as no name. After this refusal the same loader can be given a name
    // and prepared.
    loader.TableName = Q("   ");
    try {
        loader.Prepare();
        FAIL() << "prepared";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), Q("TableName must be defined"));
    }
    loader.TableName = Q("target");
    // Three kinds of names: a plain one, one with a blank that cannot stand in a statement without
    // quotes, and one in mixed case.
    for (const char *name : {"A", "b c", "Mixed"}) {
        auto column = std::make_unique<TDlLoaderColumn>();
        column->Name = Q(name);
        column->DataType = dtString;
        column->Size = 10;
        loader.Columns().Add(std::move(column));
    }
    // The search ignores case and returns the index from zero, or -1 when there is no such column.
    EXPECT_EQ(loader.Columns().FindColumn(Q("a")), 0);
    EXPECT_EQ(loader.Columns().FindColumn(Q("none")), -1);
    // Column names are folded as written in a statement (QuoteNames keeps them, below).
    loader.Prepare();
    EXPECT_EQ(loader.Command().SQL(),
              Q("INSERT INTO TARGET(A,\"B C\",MIXED) VALUES (?,?,?)"));
    loader.PutColumnData(0, 1, Variant(Q("x")));
    loader.PutColumnData(1, 1, Variant(Q("y")));
    // Row 1 has not been sent yet, so the second value replaces the first in place; "x2" is what
    // goes out below.
    loader.PutColumnData(0, 1, Variant(Q("x2"))); // the same row again
    try {
        // Row 2 would be missing. The call is refused before row 1 is sent, and row 1 stays as it
        // was.
        loader.PutColumnData(0, 3, Variant(Q("z")));
        FAIL() << "row 3 after row 1";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), Q("Invalid row number"));
    }
    // Valid columns are 0 to 2, so 3 is the first number past the end and -1 the first before the
    // beginning.
    for (const int column : {3, -1}) {
        try {
            loader.PutColumnData(column, 1, Variant(Q("z")));
            FAIL() << "column " << column << " taken";
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(), Q("Invalid column number"));
        }
    }
    EXPECT_EQ(loader.LoadedRows(), 0); // nothing sent by the refused calls
    FFake.ClearLog();
    // The first value of row 2 completes row 1 and sends it: one execution, with "x2" and "y".
    loader.PutColumnData(0, 2, Variant(Q("second")));
    EXPECT_EQ(FFake.Calls(Q("SQLExecute")).size(), 1);
    // Sent counts parameters from one, unlike the loader's columns. The "-" stands for a parameter
    // that was not sent at all, which keeps that apart from a NULL.
    EXPECT_EQ(FFake.Sent(0, 1).value_or(Q("-")), Q("x2"));
    EXPECT_EQ(FFake.Sent(0, 2).value_or(Q("-")), Q("y"));
    loader.Flush();
    // Column 2 was not given in row 2: NULL, not row 1's value.
    EXPECT_EQ(FFake.Sent(0, 1).value_or(Q("-")), Q("second"));
    EXPECT_EQ(FFake.Sent(0, 2).value_or(Q("-")), Q("<null>"));
    // Row 1 was sent when row 2 began and row 2 by Flush; the refused calls added nothing.
    EXPECT_EQ(loader.LoadedRows(), 2);
    loader.Finish();

    // Changed between Finish and the next Prepare, as the statement text is built there. The
    // column names are now quoted as they were given; the table name is still folded to TARGET.
    loader.SetProp(prQuoteNames, Variant(true));
    loader.Prepare();
    EXPECT_EQ(loader.Command().SQL(),
              Q("INSERT INTO TARGET(\"A\",\"b c\",\"Mixed\") VALUES (?,?,?)"));
    loader.Finish();
}
