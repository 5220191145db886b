// The metadata component on a universal DB2 connection: what closes it, how often it asks the
// catalog, its errors, and on the rig the columns of one table.
#include "data/access/universal/UUniMetaData.h"

#include "CliTestSupport.h"
#include "ErrorMessage.h"
#include "Utf8Text.h"
#include "data/access/universal/UUniConnection.h"
#include "platform/dataset/UDatabaseError.h"
#include "platform/dataset/UFields.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// The values of one field of every row, in order.
QStringList Column(TDataSet &dataSet, const char *field)
{
    // The walk starts at First and ends at Eof, so several fields of one open result can be read
    // one after the other; the cursor is left at the end. An empty result gives an empty list.
    QStringList values;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        values << dataSet.FieldByName(Q(field))->AsString();
    return values;
}

// A metadata component on a connection of its own, with a scripted table listing. Nothing connects
// in SetUp; a test connects by opening the component or by calling Connect.
class TUniMetaDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FConnection = NewUniConnection({QString(), Q("SAMPLE"), Q("db2inst1"), Q("secret"), 0});
        FMetaData.SetConnection(FConnection.get());
        // Bars part the values and a line break parts the rows. "|S|T1|TABLE|" starts with a bar,
        // so TABLE_CAT is empty, TABLE_SCHEM is S, TABLE_NAME is T1, TABLE_TYPE is TABLE and
        // REMARKS is empty.
        FFake.CatalogResult("SQLTablesW",
                            "TABLE_CAT:-9,TABLE_SCHEM:-9,TABLE_NAME:-9,TABLE_TYPE:-9,REMARKS:-9",
                            "|S|T1|TABLE|\n|S|T2|VIEW|");
    }

    // Counts what the log holds, so after ClearLog it counts from there on.
    int TableCalls() const { return int(FFake.Calls(Q("SQLTablesW")).size()); }

    // Members are destroyed in reverse order: the component goes first, then its connection, and
    // the fake that both run on goes last.
    TFakeCli FFake;
    std::unique_ptr<TUniConnection> FConnection;
    TUniMetaData FMetaData;
};

} // namespace

TEST_F(TUniMetaDataTest, EachOpenAsksTheCatalogAgain)
{
    FMetaData.SetMetaDataKind(Q("Tables"));
    FMetaData.Open();
    EXPECT_EQ(Column(FMetaData, "TABLE_NAME"), (QStringList{Q("T1"), Q("T2")}));
    EXPECT_EQ(Column(FMetaData, "TABLE_TYPE"), (QStringList{Q("TABLE"), Q("VIEW")}));
    FMetaData.Close();
    FMetaData.Open();
    EXPECT_EQ(FMetaData.RecordCount(), 2);
    // One call for each open: walking the rows twice through Column and asking for RecordCount
    // added none.
    EXPECT_EQ(TableCalls(), 2);
    // The open was the only user of the connection it made.
    EXPECT_EQ(FConnection->ConnectCount(), 0);
}

namespace {

// The catalog columns bound: the second argument of each SQLBindCol.
QStringList BoundColumns(const TFakeCli &fake)
{
    QStringList columns;
    // Section 1 is the text between the first and the second comma, counted from zero, so a call
    // with 3 as its second argument adds "3".
    for (const QString &call : fake.Calls(Q("SQLBindCol")))
        columns << call.section(Q(", "), 1, 1);
    return columns;
}

} // namespace

TEST_F(TUniMetaDataTest, ReadFieldTextsBindsOnlyItsColumnAndLeavesTheNextOpenWhole)
{
    // Bound holds the place of the column in the scripted result: TABLE_NAME is third, TABLE_TYPE
    // fourth. The lower case name and the one padded with blanks must be found all the same.
    const struct
    {
        const char *Field;
        QStringList Bound;
        QStringList Texts;
    } cases[] = {
        {"table_name", {Q("3")}, {Q("T1"), Q("T2")}},
        {" TABLE_TYPE ", {Q("4")}, {Q("TABLE"), Q("VIEW")}},
    };
    FMetaData.SetMetaDataKind(Q("Tables"));
    FMetaData.Open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Field);
        // Without this the four columns bound by the open, or those of the case before, would be
        // counted too.
        FFake.ClearLog();
        EXPECT_EQ(FMetaData.ReadFieldTexts(Q(c.Field)), c.Texts);
        EXPECT_EQ(BoundColumns(FFake), c.Bound);
        EXPECT_EQ(TableCalls(), 1);
        // In the first case the component was open before the read, so the read itself has to
        // close it.
        EXPECT_FALSE(FMetaData.Active());
    }
    // The remarks are never part of the result.
    FFake.ClearLog();
    // A selection left over from the single column reads would show here as fewer bound columns or
    // missing fields.
    FMetaData.Open();
    EXPECT_EQ(BoundColumns(FFake), (QStringList{Q("1"), Q("2"), Q("3"), Q("4")}));
    EXPECT_EQ(FMetaData.Fields().Count(), 4);
    EXPECT_EQ(Column(FMetaData, "TABLE_TYPE"), (QStringList{Q("TABLE"), Q("VIEW")}));
}

TEST_F(TUniMetaDataTest, ReadFieldTextsGiveWhatTheOpenResultShows)
{
    // A name beyond ASCII, an empty one and a null type; the position is counted rather than
    // copied and the nullability comes from a later column.
    FFake.CatalogResult("SQLTablesW",
                        "TABLE_CAT:-9,TABLE_SCHEM:-9,TABLE_NAME:-9,TABLE_TYPE:-9,REMARKS:-9",
                        "|S|T1|TABLE|\n|S|Tür€|VIEW|\n|S||TABLE|\n|S|T3||");
    // The rows differ where it matters: ID has NULLABLE 0 and decimal digits 0, NAME has NULLABLE
    // 1 and no digits.
    FFake.CatalogResult("SQLColumnsW",
                        "TABLE_CAT:-9,TABLE_SCHEM:-9,TABLE_NAME:-9,COLUMN_NAME:-9,DATA_TYPE:5,"
                        "TYPE_NAME:-9,COLUMN_SIZE:4,BUFFER_LENGTH:4,DECIMAL_DIGITS:5,"
                        "NUM_PREC_RADIX:5,NULLABLE:5,REMARKS:-9",
                        "|S|T1|ID|4|INTEGER|10|4|0|10|0|\n|S|T1|NAME|12|VARCHAR|40|40|||1|");
    const struct
    {
        const char *Kind;
        const char *Field;
    } cases[] = {
        {"Tables", "TABLE_NAME"}, {"Tables", "TABLE_TYPE"}, {"Columns", "COLUMN_NAME"},
        {"Columns", "POSITION"},  {"Columns", "NULLABLE"},  {"Columns", "DATA_LENGTH"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Kind) + "." + c.Field);
        FMetaData.SetMetaDataKind(Q(c.Kind));
        // Read before the open, so that the open result below is a separate answer to compare
        // with.
        const QStringList texts = FMetaData.ReadFieldTexts(Q(c.Field));
        FMetaData.Open();
        EXPECT_EQ(texts, Column(FMetaData, c.Field));
        // A row with an empty name or a null type still needs its entry, or the texts would no
        // longer line up with the records.
        EXPECT_EQ(texts.size(), FMetaData.RecordCount());
    }
    FMetaData.SetMetaDataKind(Q("Tables"));
    EXPECT_EQ(MessageOf([&] { FMetaData.ReadFieldTexts(Q("NO_SUCH")); }),
              Q("Field NO_SUCH not found"));
    // The read refused above must not narrow this open: all four fields are back.
    FMetaData.Open();
    EXPECT_EQ(FMetaData.Fields().Count(), 4);
    FMetaData.SetConnection(nullptr);
    EXPECT_EQ(MessageOf([&] { FMetaData.ReadFieldTexts(Q("TABLE_NAME")); }),
              Q("Connection is not defined"));
}

TEST_F(TUniMetaDataTest, ReadFieldTextsGiveALongNameWhole)
{
    // DB2 names run to 128 characters; the result's field holds 100, but a listing of names
    // is what the tree shows and drops tables by.
    const QString name = QString(120, u'N');
    FFake.CatalogResult("SQLTablesW",
                        "TABLE_CAT:-9,TABLE_SCHEM:-9,TABLE_NAME:-9,TABLE_TYPE:-9,REMARKS:-9",
                        ("|S|" + name.toStdString() + "|TABLE|").c_str());
    FMetaData.SetMetaDataKind(Q("Tables"));
    // Compared with the name itself, as the open result has the shorter field.
    EXPECT_EQ(FMetaData.ReadFieldTexts(Q("TABLE_NAME")), QStringList{name});
}

TEST_F(TUniMetaDataTest, KindRestrictionsAndDisconnectCloseIt)
{
    // Each case changes one thing on an open component. StaysOpen tells whether the rows must
    // survive it; the kind is compared with its case, so "tables" after "Tables" counts as a
    // change.
    const struct
    {
        const char *What;
        bool DisconnectedMode;
        std::function<void(TUniMetaData &, TUniConnection &)> Change;
        bool StaysOpen;
    } cases[] = {
        {"the same kind", false, [](auto &m, auto &) { m.SetMetaDataKind(Q("Tables")); }, true},
        {"the kind in other case", false,
         [](auto &m, auto &) { m.SetMetaDataKind(Q("tables")); }, false},
        {"a restriction added", false,
         [](auto &m, auto &) { m.Restrictions().Add(Q("TABLE_NAME=T1")); }, false},
        {"a disconnect", false, [](auto &, auto &c) { c.Disconnect(); }, false},
        {"a disconnect in disconnected mode", true, [](auto &, auto &c) { c.Disconnect(); },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // Set anew in each pass, before connecting, so that the mode of one case does not reach
        // the next.
        FConnection->Options().SetDisconnectedMode(c.DisconnectedMode);
        FConnection->Connect();
        // The restriction case leaves TABLE_NAME=T1 behind and the case before it the kind
        // "tables". Both are put back before the open, since changing them afterwards would close
        // the component.
        FMetaData.Restrictions().Clear();
        FMetaData.SetMetaDataKind(Q("Tables"));
        FMetaData.Open();
        c.Change(FMetaData, *FConnection);
        EXPECT_EQ(FMetaData.Active(), c.StaysOpen);
        if (c.StaysOpen) {
            // Being active is not enough: after the disconnect in disconnected mode both rows must
            // still be readable.
            EXPECT_EQ(Column(FMetaData, "TABLE_NAME"), (QStringList{Q("T1"), Q("T2")}));
        }
        FMetaData.Close();
    }
}

TEST_F(TUniMetaDataTest, OpenFailuresLeaveItClosedAndTheConnectionReleased)
{
    // The setter takes an unknown kind without complaint; the error comes from Open.
    FMetaData.SetMetaDataKind(Q("users"));
    EXPECT_EQ(MessageOf([&] { FMetaData.Open(); }), Q("Unsupported metadata kind"));
    EXPECT_FALSE(FMetaData.Active());
    // The failed open gives back any use of the connection it took.
    EXPECT_EQ(FConnection->ConnectCount(), 0);

    FMetaData.SetMetaDataKind(Q("Tables"));
    FMetaData.Open(); // the catalog reader is still usable
    EXPECT_EQ(FMetaData.RecordCount(), 2);
    FMetaData.Close();

    TUniMetaData alone;
    alone.SetMetaDataKind(Q("Tables"));
    EXPECT_EQ(MessageOf([&] { alone.Open(); }), Q("Connection is not defined"));
    EXPECT_FALSE(alone.Active());
}

TEST_F(TUniMetaDataTest, AnotherConnectionClosesItAndIsAskedNextAndAGoneOneIsForgotten)
{
    FMetaData.SetMetaDataKind(Q("Tables"));
    FMetaData.Open();
    auto other = NewUniConnection({QString(), Q("OTHER"), Q("db2inst1"), Q("secret"), 0});
    FMetaData.SetConnection(other.get());
    EXPECT_FALSE(FMetaData.Active());
    // The old connection no longer counts the component as a client, so it holds no link to it.
    EXPECT_EQ(FConnection->ClientCount(), 0);
    FMetaData.Open();
    // Nothing here calls Connect on it; the open does that.
    EXPECT_TRUE(other->Connected());
    EXPECT_EQ(FMetaData.Connection(), other.get());
    // A connection that goes leaves the component without one, closed.
    other.reset();
    // The component outlives this connection and was open on it, so it must be closed and its
    // pointer cleared, or it would point to a destroyed object.
    EXPECT_FALSE(FMetaData.Active());
    EXPECT_EQ(FMetaData.Connection(), nullptr);
    EXPECT_EQ(MessageOf([&] { FMetaData.Open(); }), Q("Connection is not defined"));
}

TEST(TUniMetaDataRig, ColumnsOfOneTable)
{
    TRigLogon logon;
    if (!RigLogon(logon))
        GTEST_SKIP() << RigAbsent;
    auto connection = NewUniConnection(logon);
    connection->Connect();
    // The process id keeps runs at the same time from sharing a table.
    const QString table = Q("rig_meta_%1").arg(QCoreApplication::applicationPid());
    connection->GetIConnection()->ExecuteSQL(Q("DROP TABLE IF EXISTS %1").arg(table));
    connection->GetIConnection()->ExecuteSQL(
        Q("CREATE TABLE %1 (id INTEGER NOT NULL, name VARCHAR(40), amount DECIMAL(10,2))")
            .arg(table));

    TUniMetaData metaData;
    metaData.SetConnection(connection.get());
    metaData.SetMetaDataKind(Q("Columns"));
    // Restricted to the current schema, as a table of the same name in another one would add its
    // columns.
    metaData.Restrictions().Add(Q("TABLE_SCHEMA=") + connection->GetCurrentSchema());
    // DB2 folds unquoted names to upper case, so the catalog holds the name created in lower case
    // as RIG_META_ and the id.
    metaData.Restrictions().Add(Q("TABLE_NAME=") + table.toUpper());
    metaData.Open();
    EXPECT_EQ(Column(metaData, "COLUMN_NAME"), (QStringList{Q("ID"), Q("NAME"), Q("AMOUNT")}));
    const QStringList types = Column(metaData, "DATA_TYPE");
    // An assertion that ends the test, because the lines below index into the rows.
    ASSERT_EQ(types.size(), 3);
    EXPECT_EQ(types[1].toLower(), Q("varchar"));
    EXPECT_EQ(Column(metaData, "DATA_LENGTH")[1], Q("40"));
    // Row 2 is AMOUNT, DECIMAL(10,2): precision 10 and scale 2.
    EXPECT_EQ(Column(metaData, "DATA_PRECISION")[2], Q("10"));
    EXPECT_EQ(Column(metaData, "DATA_SCALE")[2], Q("2"));
    // ID was created NOT NULL and gives 0; the other two allow nulls and give 1.
    EXPECT_EQ(Column(metaData, "NULLABLE"), (QStringList{Q("0"), Q("1"), Q("1")}));
    metaData.Close();
    connection->GetIConnection()->ExecuteSQL(Q("DROP TABLE %1").arg(table));
}
