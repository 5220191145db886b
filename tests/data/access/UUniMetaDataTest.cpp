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
    QStringList values;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        values << dataSet.FieldByName(Q(field))->AsString();
    return values;
}

class TUniMetaDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FConnection = NewUniConnection({QString(), Q("SAMPLE"), Q("db2inst1"), Q("secret"), 0});
        FMetaData.SetConnection(FConnection.get());
        FFake.CatalogResult("SQLTablesW",
                            "TABLE_CAT:-9,TABLE_SCHEM:-9,TABLE_NAME:-9,TABLE_TYPE:-9,REMARKS:-9",
                            "|S|T1|TABLE|\n|S|T2|VIEW|");
    }

    int TableCalls() const { return int(FFake.Calls(Q("SQLTablesW")).size()); }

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
    EXPECT_EQ(TableCalls(), 2);
    // The open was the only user of the connection it made.
    EXPECT_EQ(FConnection->ConnectCount(), 0);
}

namespace {

// The catalog columns bound: the second argument of each SQLBindCol.
QStringList BoundColumns(const TFakeCli &fake)
{
    QStringList columns;
    for (const QString &call : fake.Calls(Q("SQLBindCol")))
        columns << call.section(Q(", "), 1, 1);
    return columns;
}

} // namespace

TEST_F(TUniMetaDataTest, OnlyTheFieldsReadAreBoundAndFilled)
{
    const struct
    {
        QStringList ReadFields;
        QStringList Bound;
        QStringList Types;
    } cases[] = {
        // The remarks are never part of the result.
        {{}, {Q("1"), Q("2"), Q("3"), Q("4")}, {Q("TABLE"), Q("VIEW")}},
        {{Q("table_name")}, {Q("3")}, {QString(), QString()}},
        {{Q("TABLE_NAME"), Q("TABLE_TYPE")}, {Q("3"), Q("4")}, {Q("TABLE"), Q("VIEW")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ReadFields.join(u',').toStdString());
        FFake.ClearLog();
        FMetaData.SetMetaDataKind(Q("Tables"));
        FMetaData.SetReadFields(c.ReadFields);
        FMetaData.Open();
        EXPECT_EQ(BoundColumns(FFake), c.Bound);
        EXPECT_EQ(Column(FMetaData, "TABLE_NAME"), (QStringList{Q("T1"), Q("T2")}));
        EXPECT_EQ(Column(FMetaData, "TABLE_TYPE"), c.Types);
        FMetaData.Close();
    }
}

TEST_F(TUniMetaDataTest, FieldTextsReadEveryRowAsTheFieldsDoAndLeaveItOnTheFirstRow)
{
    // Narrow text straight from the rows; a name beyond ASCII (stored the Variant way), an
    // empty one, and with only the names read a null type as well.
    FFake.CatalogResult("SQLTablesW",
                        "TABLE_CAT:-9,TABLE_SCHEM:-9,TABLE_NAME:-9,TABLE_TYPE:-9,REMARKS:-9",
                        "|S|T1|TABLE|\n|S|Tür€|VIEW|\n|S||TABLE|\n|S|T3|TABLE|");
    for (const QStringList &readFields : {QStringList{}, QStringList{Q("TABLE_NAME")}}) {
        SCOPED_TRACE(readFields.join(u',').toStdString());
        FMetaData.SetMetaDataKind(Q("Tables"));
        FMetaData.SetReadFields(readFields);
        FMetaData.Open();
        const QStringList names = Column(FMetaData, "TABLE_NAME");
        ASSERT_EQ(names.size(), 4);
        EXPECT_TRUE(names[2].isEmpty());
        FMetaData.Last();
        EXPECT_EQ(FMetaData.FieldTexts(Q("table_name")), names);
        EXPECT_EQ(FMetaData.FieldTexts(Q("TABLE_TYPE")), Column(FMetaData, "TABLE_TYPE"));
        FMetaData.Last();
        FMetaData.FieldTexts(Q("TABLE_NAME"));
        EXPECT_EQ(FMetaData.FieldByName(Q("TABLE_NAME"))->AsString(), Q("T1"));
        FMetaData.Next();
        EXPECT_EQ(FMetaData.FieldByName(Q("TABLE_NAME"))->AsString(), names[1]);
        EXPECT_EQ(MessageOf([&] { FMetaData.FieldTexts(Q("NO_SUCH")); }),
                  Q("Field NO_SUCH not found"));
        FMetaData.Close();
    }
    EXPECT_FALSE(MessageOf([&] { FMetaData.FieldTexts(Q("TABLE_NAME")); }).isEmpty());
}

TEST_F(TUniMetaDataTest, KindRestrictionsAndDisconnectCloseIt)
{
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
        FConnection->Options().SetDisconnectedMode(c.DisconnectedMode);
        FConnection->Connect();
        FMetaData.Restrictions().Clear();
        FMetaData.SetMetaDataKind(Q("Tables"));
        FMetaData.Open();
        c.Change(FMetaData, *FConnection);
        EXPECT_EQ(FMetaData.Active(), c.StaysOpen);
        if (c.StaysOpen) {
            EXPECT_EQ(Column(FMetaData, "TABLE_NAME"), (QStringList{Q("T1"), Q("T2")}));
        }
        FMetaData.Close();
    }
}

TEST_F(TUniMetaDataTest, OpenFailuresLeaveItClosedAndTheConnectionReleased)
{
    FMetaData.SetMetaDataKind(Q("users"));
    EXPECT_EQ(MessageOf([&] { FMetaData.Open(); }), Q("Unsupported metadata kind"));
    EXPECT_FALSE(FMetaData.Active());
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
    EXPECT_EQ(FConnection->ClientCount(), 0);
    FMetaData.Open();
    EXPECT_TRUE(other->Connected());
    EXPECT_EQ(FMetaData.Connection(), other.get());
    // A connection that goes leaves the component without one, closed.
    other.reset();
    EXPECT_FALSE(FMetaData.Active());
    EXPECT_EQ(FMetaData.Connection(), nullptr);
    EXPECT_EQ(MessageOf([&] { FMetaData.Open(); }), Q("Connection is not defined"));
}

TEST(TUniMetaDataRig, ColumnsOfOneTable)
{
    TRigLogon logon;
    if (!RigLogon(logon))
        GTEST_SKIP() << "the database rig is not running (tests/rig/postgres.sh)";
    auto connection = NewUniConnection(logon);
    connection->Connect();
    const QString table = Q("rig_meta_%1").arg(QCoreApplication::applicationPid());
    connection->GetIConnection()->ExecuteSQL(Q("DROP TABLE IF EXISTS %1").arg(table));
    connection->GetIConnection()->ExecuteSQL(
        Q("CREATE TABLE %1 (id INTEGER NOT NULL, name VARCHAR(40), amount DECIMAL(10,2))")
            .arg(table));

    TUniMetaData metaData;
    metaData.SetConnection(connection.get());
    metaData.SetMetaDataKind(Q("Columns"));
    metaData.Restrictions().Add(Q("TABLE_SCHEMA=") + connection->GetCurrentSchema());
    metaData.Restrictions().Add(Q("TABLE_NAME=") + table.toUpper());
    metaData.Open();
    EXPECT_EQ(Column(metaData, "COLUMN_NAME"), (QStringList{Q("ID"), Q("NAME"), Q("AMOUNT")}));
    const QStringList types = Column(metaData, "DATA_TYPE");
    ASSERT_EQ(types.size(), 3);
    EXPECT_EQ(types[1].toLower(), Q("varchar"));
    EXPECT_EQ(Column(metaData, "DATA_LENGTH")[1], Q("40"));
    EXPECT_EQ(Column(metaData, "DATA_PRECISION")[2], Q("10"));
    EXPECT_EQ(Column(metaData, "DATA_SCALE")[2], Q("2"));
    EXPECT_EQ(Column(metaData, "NULLABLE"), (QStringList{Q("0"), Q("1"), Q("1")}));
    metaData.Close();
    connection->GetIConnection()->ExecuteSQL(Q("DROP TABLE %1").arg(table));
}
