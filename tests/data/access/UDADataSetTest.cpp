// The SQL dataset: its fetch settings and connection checks without a server, and opening,
// executing, preparing and the connection's use counting on the PostgreSQL rig. The rig's
// cases skip when its environment is absent.
#include "CliTestSupport.h"
#include "ErrorMessage.h"
#include "FakeDataSet.h"

#include "data/access/components/UDADataSet.h"
#include "data/access/provider/UDlProps.h"
#include "data/access/providers/UODBCRecordSet.h"
#include "data/access/universal/UUniConnection.h"
#include "data/memory/UFieldDesc.h"
#include "data/memory/URowsetXml.h"
#include "data/memory/UVirtualTable.h"
#include "data/memory/crypto/UDlEncryption.h"
#include "platform/UFiler.h"
#include "StoredData.h"
#include "platform/UFormatSettings.h"
#include "platform/dataset/UDataSource.h"
#include "platform/dataset/UDatabaseError.h"
#include "platform/dataset/UFields.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>

using namespace tolvane;
using test::NamesOf;
using test::StoredOf;
using namespace tolvane::test;

// A rejected value must leave the setting as it was, so each case checks the message and then the
// value that remains. For 65536 the setter raises and FetchRows still reads 25, the value a new
// dataset starts with; for 65535 it raises nothing and the new value is read back.
TEST(TCustomDADataSet, FetchRowsMustBeInRange)
{
    // Both ends of the range are tested from each side: 0 and 1 at the bottom, 65535 and 65536 at
    // the top. The text "<no error>" is what MessageOf returns when the call raises nothing.
    const struct
    {
        int Value;
        const char *Message;
    } cases[] = {{0, "FetchRows must be 1..65535"},
                 {65536, "FetchRows must be 1..65535"},
                 {-1, "FetchRows must be 1..65535"},
                 {1, "<no error>"},
                 {65535, "<no error>"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Value);
        TCustomDADataSet dataSet;
        EXPECT_EQ(MessageOf([&] { dataSet.SetFetchRows(c.Value); }), QString::fromUtf8(c.Message));
        // The first character of the expected message tells the two kinds of case apart: '<' marks
        // an accepted value, and after any other text the default 25 must still be there.
        EXPECT_EQ(dataSet.FetchRows(), c.Message[0] == '<' ? c.Value : 25);
    }
}

// The setting made last wins and switches the other one off without an error. FetchAll on, then
// UniDirectional on, leaves FetchAll off; FetchAll on again leaves UniDirectional off.
TEST(TCustomDADataSet, UniDirectionalAndFetchAllExcludeEachOther)
{
    TCustomDADataSet dataSet;
    dataSet.SetFetchAll(true);
    dataSet.SetUniDirectional(true);
    EXPECT_FALSE(dataSet.GetFetchAll());
    dataSet.SetFetchAll(true);
    EXPECT_FALSE(dataSet.UniDirectional());
    EXPECT_TRUE(dataSet.GetFetchAll());
}

// There are two separate refusals, checked in turn: first no connection is assigned at all, then
// one is assigned that is closed and may not be opened on demand. The statement text is set first,
// so an empty statement cannot be the cause of either message.
TEST(TCustomDADataSet, ConnectionMustBeDefinedAndConnectable)
{
    TCustomDADataSet dataSet;
    dataSet.SQL().SetText(QStringLiteral("SELECT 1 FROM SYSIBM.SYSDUMMY1"));
    EXPECT_EQ(MessageOf([&] { dataSet.Open(); }), QStringLiteral("Connection is not defined"));
    EXPECT_EQ(MessageOf([&] { dataSet.Execute(); }), QStringLiteral("Connection is not defined"));
    EXPECT_EQ(MessageOf([&] { dataSet.Prepare(); }), QStringLiteral("Connection is not defined"));

    TUniConnection connection;
    connection.SetProviderName(QStringLiteral("DB2"));
    // With implicit connecting allowed, Open and Execute would try to connect by themselves and
    // the second message would not come up. Switching it off makes the closed connection itself
    // the error.
    connection.Options().AllowImplicitConnect = false;
    dataSet.SetConnection(&connection);
    EXPECT_EQ(MessageOf([&] { dataSet.Open(); }), QStringLiteral("Connection is not connected"));
    EXPECT_EQ(MessageOf([&] { dataSet.Execute(); }), QStringLiteral("Connection is not connected"));
    EXPECT_FALSE(dataSet.Active());
}

// A connection telling its clients that it closes is no connection to take up: a dataset asked
// to run meanwhile refuses instead of running on a connection that is going away.
TEST(TCustomDADataSet, AClosingConnectionIsNotAcquired)
{
    // The fake is declared first, so it is destroyed last, after the dataset and the connection
    // that run on it.
    TFakeCli fake;
    TUniConnection connection;
    SetFakeLogon(connection);
    TCustomDADataSet dataSet;
    dataSet.SetConnection(&connection);
    dataSet.SQL().SetText(QStringLiteral("DELETE FROM T"));
    connection.Connect();
    // This object serves as the key under which the callback is registered and later removed; it
    // has no other part in the test.
    TObject watcher;
    QString message;
    // Disconnect calls this callback with false while the connection is still closing, so the
    // Execute inside it runs nested in the Disconnect below. The message stays empty if the
    // callback is not called, so the later comparison also proves that the clients were told.
    connection.RegisterClient(&watcher, [&](bool connecting) {
        if (!connecting)
            message = MessageOf([&] { dataSet.Execute(); });
    });
    connection.Disconnect();
    // The callback refers to the message and the dataset, which are destroyed before the
    // connection is. It has to be taken off before they go, or a later notice from the connection
    // would reach dead objects.
    connection.UnRegisterClient(&watcher);
    EXPECT_EQ(message, QStringLiteral("Connection is not connected"));
    EXPECT_FALSE(connection.Connected());
    // The refused Execute must not leave a use behind: a count above 0 here would mean that the
    // dataset had taken up the closing connection after all.
    EXPECT_EQ(connection.ConnectCount(), 0);
    // Once closed, the dataset connects again as usual.
    EXPECT_EQ(MessageOf([&] { dataSet.Execute(); }), QStringLiteral("<no error>"));
}

namespace {

// A provider record set that remembers the settings it is given.
class TRecordingRecordSet : public TDB2RecordSet
{
public:
    // Keyed by property code. A code set twice keeps its last value, and a code that was not set
    // has no entry, which is how the test tells a setting that was not passed on from one passed
    // with a default value.
    std::map<int, Variant> Props;
    bool SetProp(int prop, const Variant &value) override
    {
        Props[prop] = value;
        // The value goes on to the real record set and its answer is returned, so the dataset sees
        // the same behaviour as without the recording.
        return TDB2RecordSet::SetProp(prop, value);
    }
};

// The using declaration makes the base class's SetRecordSet callable from a test, which can then
// bind a record set of its own without opening anything.
class TBindingDataSet : public TCustomDADataSet
{
public:
    using TCustomDADataSet::SetRecordSet;
};

} // namespace

TEST(TCustomDADataSet, ABoundRecordSetTakesTheDatasetsSettings)
{
    // The settings are made while no record set is bound yet, so they can reach it only if the
    // dataset hands them over at binding time. Values other than the defaults are chosen where
    // possible, for example 40 for FetchRows instead of 25.
    TBindingDataSet dataSet;
    dataSet.SetFetchRows(40);
    dataSet.SetReadOnly(true);
    dataSet.SetKeyFields(QStringLiteral("ID"));
    dataSet.SetUpdatingTable(QStringLiteral("T"));
    dataSet.Options().SetCompressBlobMode(cbServer);
    dataSet.Options().SetFieldOrigins(foField);
    dataSet.Options().SetDefaultValues(true);
    auto owned = TDlRecordSet::Make<TRecordingRecordSet, TDlRecordSet>();
    // The plain pointer is taken before the move, because afterwards the dataset owns the record
    // set and the local owner is empty. It stays usable for as long as the dataset keeps that
    // record set.
    auto *recordSet = static_cast<TRecordingRecordSet *>(owned.get());
    dataSet.SetRecordSet(std::move(owned));
    // Settings the test did not touch are listed too: the fetch direction, fetch-all and the
    // refresh option must arrive as false and not be left out.
    const struct { int code; Variant value; } cases[] = {
        {prUniDirectional, Variant(false)}, {prFetchRows, Variant(40)},
        {prFetchAll, Variant(false)}, {prReadOnly, Variant(true)},
        {prRefreshOptions, Variant(false)}, {prKeyFields, Variant(QStringLiteral("ID"))},
        {prUpdatingTable, Variant(QStringLiteral("T"))}, {prCompressBlobMode, Variant(int(cbServer))},
        {prDefaultValues, Variant(true)}, {prFieldOrigins, Variant(int(foField))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // This must come before the lookup below: indexing a std::map with a missing key inserts
        // an empty value, which would hide that the setting was not passed on.
        ASSERT_TRUE(recordSet->Props.count(c.code));
        // The values are compared as text, so an enumeration passed on under another integer type
        // than the one in the table still counts as equal.
        EXPECT_EQ(recordSet->Props[c.code].AsString(), c.value.AsString());
    }
}

TEST(TCustomDADataSet, AnotherOrADestroyedEncryptorMakesTheFieldsBeReadAgain)
{
    TCustomDADataSet dataSet;
    auto encryptor = std::make_unique<TDlEncryptor>();
    // The definitions are marked as up to date by hand, so that the mark being cleared afterwards
    // can be put down to the change of encryptor. No open or server is needed for this.
    dataSet.FieldDefs().SetUpdated(true);
    dataSet.Encryption().SetEncryptor(encryptor.get());
    EXPECT_FALSE(dataSet.FieldDefs().Updated());

    dataSet.FieldDefs().SetUpdated(true);
    // The test owns the encryptor and the dataset merely refers to it. Destroying it must
    // therefore do two things: drop the reference, so no dangling pointer stays behind, and clear
    // the mark, because fields described with the encryptor no longer hold.
    encryptor.reset();
    EXPECT_FALSE(dataSet.FieldDefs().Updated());
    EXPECT_EQ(dataSet.Encryption().Encryptor(), nullptr);
}

// No connection is assigned here, yet the messages are about SmartFetch and not about the
// connection. The mode is thus checked before the connection is.
TEST(TCustomDADataSet, SmartFetchRefusesPrepareAndExecute)
{
    TCustomDADataSet dataSet;
    dataSet.SmartFetch().SetEnabled(true);
    EXPECT_EQ(MessageOf([&] { dataSet.Prepare(); }),
              QStringLiteral("Prepare cannot be called in the SmartFetch mode"));
    EXPECT_EQ(MessageOf([&] { dataSet.Execute(); }),
              QStringLiteral("Execute cannot be called in the SmartFetch mode"));
    EXPECT_EQ(MessageOf([&] { dataSet.SetIndexFieldNames(QStringLiteral("ID")); }),
              QStringLiteral("IndexFieldNames must be empty when LiveBlock is True in SmartFetch "
                             "mode"));
    // LiveBlock was on without being set, as the refusal above shows. Once it is off, the same
    // index fields are accepted while SmartFetch itself stays enabled.
    dataSet.SmartFetch().SetLiveBlock(false);
    dataSet.SetIndexFieldNames(QStringLiteral("ID"));
    EXPECT_EQ(dataSet.IndexFieldNames(), QStringLiteral("ID"));
}

TEST(TCustomDADataSet, FinalSqlAddsTheFilterToTheWhereClause)
{
    // The third case shows why the old condition is bracketed. AND binds tighter than OR, so
    // without brackets the text would mean B = 2 OR (C = 3 AND A = 1) and let rows through that
    // the filter excludes. A filter is trimmed before use and an empty one adds no clause. An
    // added condition ends with a space, which gives the two blanks before ORDER BY in the last
    // case.
    const struct
    {
        const char *Sql, *Filter, *Final;
    } cases[] = {
        {"  SELECT * FROM T  ", "", "SELECT * FROM T"},
        {"SELECT * FROM T", " A = 1 ", "SELECT * FROM T\nWHERE A = 1 "},
        {"SELECT * FROM T WHERE B = 2 OR C = 3", "A = 1",
         "SELECT * FROM T WHERE (B = 2 OR C = 3) AND A = 1 "},
        {"SELECT * FROM T ORDER BY A", "A > 0", "SELECT * FROM T\nWHERE A > 0  ORDER BY A"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Sql);
        TCustomDADataSet dataSet;
        dataSet.SQL().SetText(QString::fromUtf8(c.Sql));
        dataSet.SetFilterSQL(QString::fromUtf8(c.Filter));
        EXPECT_EQ(dataSet.GetFinalSQL(), QString::fromUtf8(c.Final));
    }
}

// AddWhere changes the visible statement while the base statement stays as the user wrote it. The
// first condition becomes the WHERE clause; the second finds one there, brackets it and joins with
// AND, giving (A > 0) AND B < 5. The clause goes in ahead of ORDER BY both times.
TEST(TCustomDADataSet, AddedConditionsKeepTheBaseStatement)
{
    TCustomDADataSet dataSet;
    dataSet.SQL().SetText(QStringLiteral("SELECT * FROM T ORDER BY A"));
    dataSet.AddWhere(QStringLiteral("A > 0"));
    dataSet.AddWhere(QStringLiteral("B < 5"));
    EXPECT_EQ(dataSet.SQL().Text().trimmed(),
              QStringLiteral("SELECT * FROM T\nWHERE (A > 0) AND B < 5   ORDER BY A"));
    EXPECT_EQ(dataSet.GetBaseSQL(), QStringLiteral("SELECT * FROM T ORDER BY A"));
    EXPECT_EQ(dataSet.GetOrderBy(), QStringLiteral("A"));
    // A statement the user sets is a new base.
    dataSet.SQL().SetText(QStringLiteral("SELECT * FROM U"));
    EXPECT_EQ(dataSet.GetBaseSQL(), QStringLiteral("SELECT * FROM U"));
}

// The table learned at an open belongs to that statement: a new text names its own table.
TEST(TCustomDADataSet, ANewStatementForgetsTheTableOfTheLastOpen)
{
    TFakeDataSet f(QStringLiteral("SELECT ID FROM T"));
    // The fake answers by exact statement text. The second argument describes the columns, and the
    // third holds the rows, with a line break between rows and a bar between columns.
    f.fake.TypedResult("SELECT ID FROM T", "ID:4:10", "1");
    TCustomDADataSet &dataSet = f.dataSet;
    dataSet.Open();
    dataSet.Close();
    EXPECT_EQ(dataSet.PSGetTableName(), QStringLiteral("T"));
    dataSet.SQL().SetText(QStringLiteral("SELECT ID FROM U"));
    // The dataset has not been opened with the new text, so this name can come only from the
    // statement itself. Had the name learned at the open been kept, it would still be T.
    EXPECT_EQ(dataSet.PSGetTableName(), QStringLiteral("U"));
}

TEST(TCustomDADataSet, ACopyTakesTheDataTypeRulesOfItsSourceEvenNone)
{
    // One copy is assigned to twice, first from a dataset with a rule and then from one without.
    // The second assignment has to empty the list, so assigning replaces the rules and does not
    // merge them.
    TCustomDADataSet withRules, withoutRules, copy;
    TDAMapRule rule;
    rule.FieldName = QStringLiteral("N");
    rule.FieldType = ftInteger;
    withRules.DataTypeMap().Add(rule);
    withRules.AssignTo(copy);
    EXPECT_EQ(copy.DataTypeMap().Count(), 1);
    withoutRules.AssignTo(copy);
    EXPECT_EQ(copy.DataTypeMap().Count(), 0);
}

TEST(TCustomDADataSet, AMacroValueKeepsTheBaseStatement)
{
    TCustomDADataSet dataSet;
    dataSet.SQL().SetText(QStringLiteral("SELECT * FROM &TAB ORDER BY A"));
    dataSet.AddWhere(QStringLiteral("A > 0"));
    // Setting a macro changes the expanded statement but is no new text from the user. If it
    // counted as one, the condition added before would become part of the base, and GetBaseSQL
    // would return it along with T2.
    dataSet.Macros().MacroByName(QStringLiteral("TAB"))->SetValue(QStringLiteral("T2"));
    EXPECT_EQ(dataSet.GetBaseSQL(), QStringLiteral("SELECT * FROM T2 ORDER BY A"));
    EXPECT_EQ(dataSet.GetFinalSQL(),
              QStringLiteral("SELECT * FROM T2\nWHERE A > 0  ORDER BY A"));
}

TEST(TCustomDADataSet, ClauseRoutinesReadAndEditTheStatementsClauses)
{
    // A keyword right after the macro character names a macro: it is no clause.
    const struct
    {
        const char *Sql, *From, *Where, *OrderBy, *Deleted, *Ordered;
    } cases[] = {
        {"SELECT A FROM T, U WHERE A = 1 ORDER BY A", "T, U", "A = 1", "A",
         "SELECT A FROM T, U ORDER BY A", "SELECT A FROM T, U WHERE A = 1 ORDER BY B,C DESC"},
        {"SELECT A FROM T", "T", "", "", "SELECT A FROM T", "SELECT A FROM T ORDER BY B,C DESC"},
        {"SELECT A FROM T &WHERE", "T &WHERE", "", "", "SELECT A FROM T &WHERE",
         "SELECT A FROM T &WHERE ORDER BY B,C DESC"},
        {"SELECT A FROM (SELECT B FROM V WHERE B > 0 ORDER BY B) X WHERE A < 2",
         "(SELECT B FROM V WHERE B > 0 ORDER BY B) X", "A < 2", "",
         "SELECT A FROM (SELECT B FROM V WHERE B > 0 ORDER BY B) X",
         "SELECT A FROM (SELECT B FROM V WHERE B > 0 ORDER BY B) X WHERE A < 2 ORDER BY B,C DESC"},
    };
    // One dataset serves all the cases because these routines work on the text passed to them. The
    // dataset's own statement is not set.
    TCustomDADataSet dataSet;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Sql);
        const QString sql = QString::fromUtf8(c.Sql);
        EXPECT_EQ(dataSet.SQLGetFrom(sql).trimmed(), QString::fromUtf8(c.From));
        EXPECT_EQ(dataSet.SQLGetWhere(sql).trimmed(), QString::fromUtf8(c.Where));
        EXPECT_EQ(dataSet.SQLGetOrderBy(sql), QString::fromUtf8(c.OrderBy));
        EXPECT_EQ(dataSet.SQLDeleteWhere(sql), QString::fromUtf8(c.Deleted));
        // The fields are given in the index-field form, separated by semicolons, and come out as
        // an SQL list: B;C DESC becomes B,C DESC. An existing order is replaced, and a statement
        // without one gets the clause at its end.
        EXPECT_EQ(dataSet.SQLSetOrderBy(sql, QStringLiteral("B;C DESC")),
                  QString::fromUtf8(c.Ordered));
    }
    // As &WHERE is a macro and no clause, the condition gets a WHERE of its own and is not joined
    // with AND.
    EXPECT_EQ(dataSet.SQLAddWhere(QStringLiteral("SELECT A FROM T &WHERE"),
                                  QStringLiteral("A = 1")),
              QStringLiteral("SELECT A FROM T &WHERE\nWHERE A = 1 "));
    // An empty field list removes the clause together with its keyword.
    EXPECT_EQ(dataSet.SQLSetOrderBy(QStringLiteral("SELECT A FROM T ORDER BY A"), QString()),
              QStringLiteral("SELECT A FROM T"));
}

TEST(TCustomDADataSet, ConstantDefaultExpressions)
{
    // A constant can be filled in by the client; anything else must be refused and left to the
    // server. Brackets around a constant are peeled off only in pairs, so ((5)) gives 5 while (5
    // and 5) are refused. Text loses its quotes but keeps its inner blanks, and TRUE and false
    // keep the case they were written in.
    const struct
    {
        const char *Expression;
        bool Numeric;
        const char *Value; // null: not a constant
    } cases[] = {
        {"5", true, "5"},
        {"((5))", true, "5"},
        {"'abc'", false, "abc"},
        {"( 'a b' )", false, "a b"},
        {"'it''s'", false, nullptr}, // the lexer reads two texts: left to the server
        {"TRUE", false, "TRUE"},
        {"false", false, "false"},
        {"1.25", true, "1,25"},
        {"5 + 1", true, nullptr},
        {"(5", true, nullptr},
        {"5)", true, nullptr},
        {"CURRENT DATE", false, nullptr},
        {"NULL", false, nullptr},
    };
    // SQL writes a decimal point whatever the local settings are, while the parsed value is text
    // in the local format. With a comma as separator, 1.25 must come out as 1,25; with a point the
    // test could not tell the two apart.
    TFormatSettings settings = FormatSettings();
    settings.DecimalSeparator = u',';
    const TFormatSettingsOverride scope(settings);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Expression);
        QString value;
        const bool constant =
            TCustomDADataSet::ParseDefaultExpression(QString::fromUtf8(c.Expression), c.Numeric,
                                                     value);
        // The return value alone says whether the expression is a constant. The output text is
        // looked at only after a true result.
        EXPECT_EQ(constant, c.Value != nullptr);
        if (constant) {
            EXPECT_EQ(value, QString::fromUtf8(c.Value));
        }
    }
}

namespace {

// Each test gets a connected PostgreSQL connection and a fresh, empty table with three columns. ID
// is NOT NULL, which the tests of failing inserts and required fields rely on.
class TCustomDADataSetRigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TRigLogon logon;
        if (!RigLogon(logon))
            GTEST_SKIP() << RigAbsent;
        SetRigLogon(FConnection, logon);
        FConnection.SpecificOptions().SetValue(QStringLiteral("UseUnicode"),
                                                QStringLiteral("True"));
        FConnection.Connect();
        // The number of uses right after connecting is the reference for the tests. A dataset that
        // still holds the connection shows as one more, and one that has let it go brings the
        // count back to this value.
        FBaseCount = FConnection.ConnectCount();
        // A process id can be used again, so a table left by an earlier run that was broken off
        // may bear the same name. Dropping it first keeps the CREATE from failing.
        Run(QStringLiteral("DROP TABLE IF EXISTS %1").arg(FTable));
        Run(QStringLiteral("CREATE TABLE %1 (ID INTEGER NOT NULL, NAME VARCHAR(20), "
                           "AMOUNT DECIMAL(9,2))")
                .arg(FTable));
    }

    void TearDown() override
    {
        // TearDown also runs after SetUp has skipped the test, and then there is no connection to
        // drop the table on.
        if (FConnection.Connected())
            Run(QStringLiteral("DROP TABLE IF EXISTS %1").arg(FTable));
    }

    // Runs a statement directly on the connection, without a dataset, so that preparing the data
    // or changing it behind a dataset's back does not pass through the code under test.
    void Run(const QString &sql) { FConnection.GetIConnection()->ExecuteSQL(sql); }

    std::unique_ptr<TCustomDADataSet> NewDataSet(const QString &sql)
    {
        auto dataSet = std::make_unique<TCustomDADataSet>();
        dataSet->SetConnection(&FConnection);
        // The statement has to contain %1, which is replaced by this process's table name. Texts
        // set later on the dataset do not pass through here and must insert the name themselves.
        dataSet->SQL().SetText(sql.arg(FTable));
        return dataSet;
    }

    TUniConnection FConnection;
    int FBaseCount = 0;
    // CTest runs the tests in parallel processes: each has a table of its own.
    const QString FTable = QStringLiteral("ds_rows_%1").arg(QCoreApplication::applicationPid());
};

} // namespace

TEST_F(TCustomDADataSetRigTest, AnEmptySelectGivesFieldNamesAndTypes)
{
    // The condition is false for every row, so the server sends a description of the columns and
    // no data. The fields must be built from that description alone.
    auto dataSet = NewDataSet(QStringLiteral("select * from %1 where 1=0"));
    dataSet->Open();
    ASSERT_TRUE(dataSet->Active());
    EXPECT_EQ(dataSet->RecordCount(), 0);
    ASSERT_EQ(dataSet->Fields().Count(), 3);
    // With UseUnicode text is wide, and DECIMAL is a float while EnableBCD is off.
    const struct
    {
        const char *Name;
        TFieldType Type;
    } expected[] = {{"ID", ftInteger}, {"NAME", ftWideString}, {"AMOUNT", ftFloat}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dataSet->Fields()[i]->FieldName, QString::fromUtf8(expected[i].Name));
        EXPECT_EQ(int(dataSet->Fields()[i]->DataType()), int(expected[i].Type));
    }
    EXPECT_EQ(dataSet->GetDataType(QStringLiteral("ID")), int(dtInt32));
    EXPECT_EQ(MessageOf([&] { dataSet->GetDataType(QStringLiteral("NOSUCH")); }),
              QStringLiteral("Field NOSUCH not found"));
    dataSet->Close();
    // Closing the dataset must give back the use that opening it took.
    EXPECT_EQ(FConnection.ConnectCount(), FBaseCount);
}

// Whether a column's NOT NULL makes its field definition required is changed on an open
// dataset at once, not at the next open.
TEST_F(TCustomDADataSetRigTest, RequiredFieldsChangesTheDefinitionsOfAnOpenDataSet)
{
    auto dataSet = NewDataSet(QStringLiteral("SELECT ID, NAME FROM %1"));
    dataSet->Open();
    // Reads the definition afresh at each call, so the same check can be made before and after the
    // option is switched.
    auto required = [&](const char *name) {
        return dataSet->FieldDefs().FieldDefByName(QString::fromUtf8(name)).Required;
    };
    ASSERT_TRUE(required("ID"));
    EXPECT_FALSE(required("NAME"));
    dataSet->Options().SetRequiredFields(false);
    // The definitions still count as up to date: the option has changed them in place and has not
    // merely marked them to be read again later.
    EXPECT_TRUE(dataSet->FieldDefs().Updated());
    EXPECT_FALSE(required("ID"));
    dataSet->Options().SetRequiredFields(true);
    EXPECT_TRUE(required("ID"));
    EXPECT_FALSE(required("NAME"));
}

TEST_F(TCustomDADataSetRigTest, ExecuteRunsAStatementAndOpensAQuery)
{
    auto insert = NewDataSet(QStringLiteral("INSERT INTO %1 VALUES (1, 'one', 1.5), "
                                            "(2, NULL, NULL)"));
    // Starts as false so that a true afterwards proves two things: the handler was called, and it
    // was told of success.
    bool after = false;
    insert->AfterExecute = [&](TCustomDADataSet &, bool result) { after = result; };
    insert->Execute();
    EXPECT_FALSE(insert->Active());
    EXPECT_EQ(insert->GetRowsAffected(), 2);
    EXPECT_TRUE(after);
    EXPECT_EQ(FConnection.ConnectCount(), FBaseCount);

    auto update = NewDataSet(QStringLiteral("UPDATE %1 SET NAME = 'x' WHERE ID = 5"));
    update->Execute();
    // A statement that matches no row is a success with a count of 0, not an error.
    EXPECT_EQ(update->GetRowsAffected(), 0);

    auto select = NewDataSet(QStringLiteral("SELECT ID, NAME FROM %1 ORDER BY ID"));
    // With one row per fetch the client cannot know that the second row is the last until it asks
    // for more. That keeps the fetch open long enough to watch the connection's use count.
    select->SetFetchRows(1);
    select->Execute();
    ASSERT_TRUE(select->Active());
    EXPECT_EQ(select->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("one"));
    select->Next();
    EXPECT_EQ(select->FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
    EXPECT_TRUE(select->FieldByName(QStringLiteral("NAME"))->IsNull());
    EXPECT_EQ(FConnection.ConnectCount(), FBaseCount + 1); // the fetch is not finished
    EXPECT_FALSE(select->IsFetched());
    // This step asks the server for a third row and gets none. The fetch is then finished and the
    // connection is let go, although the dataset itself stays open on the rows it holds.
    select->Next();
    EXPECT_TRUE(select->Eof());
    EXPECT_TRUE(select->IsFetched());
    EXPECT_EQ(FConnection.ConnectCount(), FBaseCount);
    EXPECT_EQ(MessageOf([&] { select->SetFetchRows(10); }).isEmpty(), false);
    select->Close();
    EXPECT_EQ(FConnection.ConnectCount(), FBaseCount);
}

TEST_F(TCustomDADataSetRigTest, AutoPrepareHoldsTheStatementUntilTheTextChanges)
{
    auto insert = NewDataSet(QStringLiteral("INSERT INTO %1 (ID) VALUES (7)"));
    insert->Options().SetAutoPrepare(true);
    insert->Execute();
    EXPECT_TRUE(insert->Prepared());
    EXPECT_EQ(FConnection.ConnectCount(), FBaseCount + 1); // held by the prepared statement
    // The second run uses the statement that is still prepared. It reports 1 row, its own, and not
    // the sum of both runs.
    insert->Execute();
    EXPECT_EQ(insert->GetRowsAffected(), 1);

    // A new text makes the held statement useless, so setting it unprepares at once and returns
    // the use of the connection without waiting for the next Execute.
    insert->SQL().SetText(QStringLiteral("DELETE FROM %1").arg(FTable));
    EXPECT_FALSE(insert->Prepared());
    EXPECT_EQ(FConnection.ConnectCount(), FBaseCount);
    insert->Execute();
    // Both rows inserted by the two runs above are deleted here, which confirms that the second
    // Execute really reached the server.
    EXPECT_EQ(insert->GetRowsAffected(), 2);
    // AutoPrepare is still on, so the DELETE was prepared by its Execute as well and would hold
    // the connection until it is unprepared.
    insert->UnPrepare();
    EXPECT_EQ(FConnection.ConnectCount(), FBaseCount);
}

TEST_F(TCustomDADataSetRigTest, AFailingStatementRaisesAndLetsTheConnectionGo)
{
    // The statement leaves out ID, which the table declares NOT NULL, so the server rejects it
    // when it runs.
    auto insert = NewDataSet(QStringLiteral("INSERT INTO %1 (NAME) VALUES ('no id')"));
    EXPECT_THROW(insert->Execute(), Exception);
    EXPECT_FALSE(insert->Active());
    EXPECT_EQ(FConnection.ConnectCount(), FBaseCount);
}

TEST_F(TCustomDADataSetRigTest, AFilterReopensAndABadOneIsTakenBack)
{
    Run(QStringLiteral("INSERT INTO %1 (ID) VALUES (1), (2), (3)").arg(FTable));
    auto select = NewDataSet(QStringLiteral("SELECT ID FROM %1"));
    select->Open();
    EXPECT_EQ(select->RecordCount(), 3);
    // Setting a filter on an open dataset runs the statement again at once: of the rows 1, 2 and 3
    // the server now returns 2 and 3.
    select->SetFilterSQL(QStringLiteral("ID >= 2"));
    ASSERT_TRUE(select->Active());
    EXPECT_EQ(select->RecordCount(), 2);
    // The new filter names a column that does not exist, so the error comes from running the
    // statement again. The setter must pass the error on and put the former filter back, or each
    // later open would fail in the same way.
    EXPECT_THROW(select->SetFilterSQL(QStringLiteral("NOSUCH = 1")), Exception);
    EXPECT_EQ(select->FilterSQL(), QStringLiteral("ID >= 2"));
    select->Open();
    EXPECT_EQ(select->RecordCount(), 2);
    select->Close();
    EXPECT_EQ(FConnection.ConnectCount(), FBaseCount);
}

TEST_F(TCustomDADataSetRigTest, ACopyRunsTheSameStatementWithTheSameSettings)
{
    Run(QStringLiteral("INSERT INTO %1 (ID) VALUES (1), (2), (3)").arg(FTable));
    auto original = NewDataSet(QStringLiteral("SELECT ID FROM %1 ORDER BY ID"));
    // These settings differ from those of a new dataset where that can be seen, for example 2 for
    // FetchRows against 25. A setting missed by the copy would thus show up in the checks below.
    original->SetFetchRows(2);
    original->SetUniDirectional(true);
    original->SetFilterSQL(QStringLiteral("ID > 1"));
    original->Options().SetTrimFixedChar(false);
    original->SQLUpdate().SetText(QStringLiteral("UPDATE %1 SET ID = :ID").arg(FTable));
    original->SetRefreshOptions(roAfterInsert);

    TCustomDADataSet copy;
    original->AssignTo(copy);
    EXPECT_EQ(copy.Connection(), &FConnection);
    EXPECT_EQ(copy.FetchRows(), 2);
    EXPECT_TRUE(copy.UniDirectional());
    EXPECT_FALSE(copy.Options().TrimFixedChar());
    EXPECT_EQ(copy.SQLUpdate().Text(), original->SQLUpdate().Text());
    EXPECT_EQ(copy.RefreshOptions(), roAfterInsert);
    EXPECT_EQ(copy.GetFinalSQL(), original->GetFinalSQL());
    // The filter ID > 1 came along with the copy, so of the three rows it reads 2 and then 3. The
    // rows are read forward only, as the copied UniDirectional setting demands.
    copy.Open();
    EXPECT_EQ(copy.FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
    copy.Next();
    EXPECT_EQ(copy.FieldByName(QStringLiteral("ID"))->AsInteger(), 3);
    copy.Close();
    EXPECT_EQ(FConnection.ConnectCount(), FBaseCount);
}

TEST_F(TCustomDADataSetRigTest, RefreshReadsTheRowsAgain)
{
    Run(QStringLiteral("INSERT INTO %1 (ID) VALUES (1)").arg(FTable));
    auto select = NewDataSet(QStringLiteral("SELECT ID FROM %1 ORDER BY ID"));
    select->Open();
    EXPECT_EQ(select->RecordCount(), 1);
    Run(QStringLiteral("INSERT INTO %1 (ID) VALUES (2)").arg(FTable));
    select->Refresh();
    EXPECT_EQ(select->RecordCount(), 2);
    // Reading rows is not counted as affecting any, so after a query the count is -1 and not the 2
    // records read.
    EXPECT_EQ(select->GetRowsAffected(), -1);
    select->Close();
    EXPECT_EQ(FConnection.ConnectCount(), FBaseCount);

    // A refresh that fails closes the dataset and lets the connection go.
    select->Open();
    // The table disappears while the dataset is open, so the statement run by the refresh must
    // fail. TearDown copes with the missing table because it drops with IF EXISTS.
    Run(QStringLiteral("DROP TABLE %1").arg(FTable));
    EXPECT_THROW(select->Refresh(), Exception);
    EXPECT_FALSE(select->Active());
    select->UnPrepare();
    EXPECT_EQ(FConnection.ConnectCount(), FBaseCount);
}

TEST_F(TCustomDADataSetRigTest, RefreshStaysOnTheRecordOfTheSameKey)
{
    Run(QStringLiteral("INSERT INTO %1 (ID) VALUES (2), (4)").arg(FTable));
    auto select = NewDataSet(QStringLiteral("SELECT ID FROM %1 ORDER BY ID"));
    // The key fields are what the refresh uses to find the current record again among the new
    // rows.
    select->SetKeyFields(QStringLiteral("ID"));
    select->Open();
    select->Last();
    Run(QStringLiteral("INSERT INTO %1 (ID) VALUES (1), (3)").arg(FTable));
    select->Refresh();
    // Before the refresh the dataset stood on the second of two records. The new rows are 1, 2, 3,
    // 4, so keeping the position would land on 2; searching by key finds 4.
    EXPECT_EQ(select->FieldByName(QStringLiteral("ID"))->AsInteger(), 4);
    // A record the server no longer has leaves the dataset on its first record.
    Run(QStringLiteral("DELETE FROM %1 WHERE ID = 4").arg(FTable));
    select->Refresh();
    EXPECT_EQ(select->FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
}

TEST_F(TCustomDADataSetRigTest, ANewRecordTakesConstantDefaultsAndTheServerComputesTheOthers)
{
    auto dataSet = NewDataSet(QStringLiteral("SELECT * FROM %1 WHERE 1=0"));
    dataSet->SetLocalUpdate(true);
    dataSet->Open();
    // The three defaults take two paths. (5) and 'abc' are constants the client can parse itself,
    // while 5 + 1 is refused by ParseDefaultExpression and needs the server, which returns 6.
    dataSet->FieldByName(QStringLiteral("ID"))->DefaultExpression = QStringLiteral("(5)");
    dataSet->FieldByName(QStringLiteral("NAME"))->DefaultExpression = QStringLiteral("'abc'");
    dataSet->FieldByName(QStringLiteral("AMOUNT"))->DefaultExpression = QStringLiteral("5 + 1");
    dataSet->Insert();
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("ID"))->AsInteger(), 5);
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("abc"));
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("AMOUNT"))->AsInteger(), 6);
    // The new record is dropped, not posted: the test is about the values it starts with.
    dataSet->Cancel();
}

// Switching nullable links, the quoting of names or the local link makes a detail's statement
// again at the next open: the master/detail condition made before does not stay in it.
TEST(TCustomDADataSet, NullableLinksQuotingOrALocalLinkMakeTheDetailStatementAgain)
{
    TFakeCli fake;
    TUniConnection connection;
    SetFakeLogon(connection);
    TVirtualTable master;
    master.AddField(QStringLiteral("A"), ftString, 5);
    master.Open();
    TDataSource source(&master);
    TCustomDADataSet detail;
    detail.SetConnection(&connection);
    detail.SQL().SetText(QStringLiteral("SELECT ID FROM D"));
    detail.SetMasterSource(&source);
    detail.SetMasterFields(QStringLiteral("A"));
    detail.SetDetailFields(QStringLiteral("A"));
    // The statement the fake was last given.
    const auto sent = [&] {
        fake.ClearLog();
        try {
            detail.Open();
        } catch (const std::exception &) {
            // the fake has no rows for it: only the text matters
        }
        detail.Close();
        const QString log = fake.Log().join(u'\n');
        // The longest text expected below still fits into the 80 characters: 16 for the SELECT, 7
        // for the line break and WHERE, and 52 for the nullable condition make 75. A longer
        // statement or condition would be cut off and the comparison would fail.
        return log.mid(log.lastIndexOf(QStringLiteral("SELECT ID FROM D")), 80);
    };
    // The text after the check is built only when the check fails, so the second call to sent,
    // with its extra open, does not happen in a passing run.
    EXPECT_TRUE(sent().contains(QStringLiteral("WHERE A = ?"))) << sent().toStdString();
    // A detail row whose link is NULL belongs to a master record whose field is NULL.
    detail.Options().SetMasterFieldsNullable(true);
    EXPECT_TRUE(sent().contains(QStringLiteral("( ( A = ? ) OR ( ( A IS NULL ) AND ( ? IS NULL ) ) )")))
        << sent().toStdString();
    // Switching back must restore the plain condition, which shows that the statement is built
    // anew each time. It also leaves the next option to be tested on its own.
    detail.Options().SetMasterFieldsNullable(false);
    EXPECT_TRUE(sent().contains(QStringLiteral("WHERE A = ?"))) << sent().toStdString();
    detail.Options().SetQuoteNames(true);
    EXPECT_TRUE(sent().contains(QStringLiteral("WHERE \"A\" = ?"))) << sent().toStdString();
    detail.Options().SetLocalMasterDetail(true);
    // With a local link the rows are picked on the client, so the statement goes out without a
    // condition on the master's field.
    EXPECT_FALSE(sent().contains(QStringLiteral("WHERE"))) << sent().toStdString();
}

// Switched on after the link was made, the local link filters the detail's rows by the master's
// current record on the client.
TEST(TCustomDADataSet, ALocalLinkSwitchedOnLaterFiltersTheDetailsRows)
{
    TFakeCli fake;
    // The rows are scripted for the statement without a WHERE. A detail that still sent the link
    // condition would not match this text and would not get them.
    fake.TypedResult("SELECT ID, A FROM D", "ID:4:10,A:12:5", "1|a\n2|b\n3|a");
    TUniConnection connection;
    SetFakeLogon(connection);
    TVirtualTable master;
    master.AddField(QStringLiteral("A"), ftString, 5);
    master.Open();
    master.Append();
    master.FieldByName(QStringLiteral("A"))->SetAsString(QStringLiteral("a"));
    master.Post();
    TDataSource source(&master);
    TCustomDADataSet detail;
    detail.SetConnection(&connection);
    detail.SQL().SetText(QStringLiteral("SELECT ID, A FROM D"));
    detail.SetMasterSource(&source);
    detail.SetMasterFields(QStringLiteral("A"));
    detail.SetDetailFields(QStringLiteral("A"));
    // The link fields are already in place when the option is switched on, which is the order
    // under test. The master stands on "a", so rows 1 and 3 pass and row 2 with "b" does not.
    detail.Options().SetLocalMasterDetail(true);
    detail.Open();
    QList<int> ids;
    for (detail.First(); !detail.Eof(); detail.Next())
        ids.append(detail.FieldByName(QStringLiteral("ID"))->AsInteger());
    EXPECT_EQ(ids, QList<int>({1, 3}));
}

// A master with the records "a" and "b" in field A, and a detail over D linked to it.
struct TMasterDetail
{
    explicit TMasterDetail(const QString &sql)
    {
        SetFakeLogon(connection);
        master.AddField(QStringLiteral("A"), ftString, 5);
        master.Open();
        for (const char *value : {"a", "b"}) {
            master.Append();
            master.FieldByName(QStringLiteral("A"))->SetAsString(QString::fromUtf8(value));
            master.Post();
        }
        // Appending leaves the master on its last record, "b". The tests expect to start on "a"
        // and to reach "b" with a single Next.
        master.First();
        detail.SetConnection(&connection);
        detail.SQL().SetText(sql);
        detail.SetMasterSource(&source);
    }
    // The order of the members matters: they are built from top to bottom and destroyed in
    // reverse, so the detail goes before the source, the master, the connection and the fake that
    // it uses.
    TFakeCli fake;
    TUniConnection connection;
    TVirtualTable master;
    TDataSource source{&master};
    TCustomDADataSet detail;
};

TEST(TCustomDADataSet, QualifiedOrQuotedLinkFieldsNameTheirFields)
{
    TMasterDetail md(QStringLiteral("SELECT ID, A FROM D"));
    md.fake.TypedResult("SELECT ID, A FROM D", "ID:4:10,A:12:5", "1|a\n2|b\n3|a");
    // Names may be written as they would be in SQL, with a table qualifier or in quotes. Both must
    // resolve to the field A, or the local link would find no fields to compare and could not pick
    // rows 1 and 3.
    md.detail.SetMasterFields(QStringLiteral("M.A"));
    md.detail.SetDetailFields(QStringLiteral("\"A\""));
    md.detail.Options().SetLocalMasterDetail(true);
    md.detail.Open();
    QList<int> ids;
    for (md.detail.First(); !md.detail.Eof(); md.detail.Next())
        ids.append(md.detail.FieldByName(QStringLiteral("ID"))->AsInteger());
    EXPECT_EQ(ids, QList<int>({1, 3}));
}

TEST(TCustomDADataSet, TheParametersNamedAsMasterFieldsAreTheLink)
{
    // No master or detail fields are set here. The link comes from the parameter A, whose name is
    // also a field of the master; LOW matches no master field and so must not appear among the
    // link fields.
    TMasterDetail md(QStringLiteral("SELECT ID, A FROM D WHERE A = :A AND ID > :LOW"));
    md.fake.TypedResult("SELECT ID, A FROM D WHERE A = ? AND ID > ?", "ID:4:10,A:12:5", "1|a");
    md.detail.Open();
    std::vector<TField *> masterFields, detailFields;
    md.detail.GetDetailLinkFields(masterFields, detailFields);
    EXPECT_EQ(masterFields, std::vector<TField *>{md.master.FieldByName(QStringLiteral("A"))});
    EXPECT_EQ(detailFields, std::vector<TField *>{md.detail.FieldByName(QStringLiteral("A"))});
}

namespace {

// Counts how often a data-aware control would be told that its rows have changed. It is attached
// through a data source, as a control would be.
class TChangeCounter : public TDataLink
{
public:
    int Changes = 0;

protected:
    void DataSetChanged() override { ++Changes; }
};

} // namespace

// The detail's statement runs again for the new master record behind disabled controls: the
// controls hear of the new rows once.
TEST(TCustomDADataSet, AMasterMoveShowsTheNewDetailRowsOnce)
{
    TMasterDetail md(QStringLiteral("SELECT ID, A FROM D"));
    // The statement that the detail sends includes the added link condition with its line break
    // and trailing space. The fake has to be given exactly this text.
    md.fake.TypedResult("SELECT ID, A FROM D\nWHERE A = ? ", "ID:4:10,A:12:5", "1|a");
    md.detail.SetMasterFields(QStringLiteral("A"));
    md.detail.SetDetailFields(QStringLiteral("A"));
    md.detail.Open();
    TDataSource detailSource(&md.detail);
    TChangeCounter counter;
    // Attached after the open, so the notices of the first opening are not counted and the single
    // change comes from the master's move.
    counter.SetDataSource(&detailSource);
    md.master.Next();
    EXPECT_EQ(counter.Changes, 1);
    // The controls must be enabled again after the move; a leftover disable would keep them from
    // hearing of later changes.
    EXPECT_FALSE(md.detail.ControlsDisabled());
}

// With index fields the detail's rows are in their order after a master move too, not in the
// order the server sent them; the move is a refresh of the detail to its handlers.
TEST(TCustomDADataSet, AMasterMoveKeepsTheDetailsIndexOrder)
{
    TMasterDetail md(QStringLiteral("SELECT ID, A FROM D"));
    // The server sends 3, 1, 2 on purpose. Any reading that gives 1, 2, 3 must then come from the
    // index fields and not from the order of arrival.
    md.fake.TypedResult("SELECT ID, A FROM D\nWHERE A = ? ", "ID:4:10,A:12:5", "3|a\n1|a\n2|a");
    md.detail.SetMasterFields(QStringLiteral("A"));
    md.detail.SetDetailFields(QStringLiteral("A"));
    md.detail.SetIndexFieldNames(QStringLiteral("ID"));
    md.detail.Open();
    const auto ids = [&] {
        QList<int> read;
        for (md.detail.First(); !md.detail.Eof(); md.detail.Next())
            read.append(md.detail.FieldByName(QStringLiteral("ID"))->AsInteger());
        return read;
    };
    EXPECT_EQ(ids(), QList<int>({1, 2, 3}));
    QStringList told;
    // The handlers are set after the first open, so the list holds just the events of the master's
    // move. One of each, in this order, means that the detail was refreshed once.
    md.detail.BeforeRefresh = [&](TDataSet &) { told << QStringLiteral("before"); };
    md.detail.AfterRefresh = [&](TDataSet &) { told << QStringLiteral("after"); };
    md.master.Next();
    EXPECT_EQ(ids(), QList<int>({1, 2, 3}));
    EXPECT_EQ(told, QStringList({"before", "after"}));
}

// Calculated fields kept in the record store need descriptors there, which a store prepared
// before they were added lacks.
TEST(TCustomDADataSet, ACalculatedFieldAddedAfterPrepareIsDescribedAtOpen)
{
    TFakeDataSet f(QStringLiteral("SELECT ID FROM T"));
    f.fake.TypedResult("SELECT ID FROM T", "ID:4:10", "1\n2");
    TCustomDADataSet &dataSet = f.dataSet;
    dataSet.Options().SetCacheCalcFields(true);
    // Preparing comes before the fields are added, so the record store is set up knowing ID alone.
    // Moving this line below the AddField calls would make the test miss its case.
    dataSet.Prepare();
    auto *id = dataSet.AddField<TIntegerField>(QStringLiteral("ID"));
    auto *twice = dataSet.AddField<TIntegerField>(QStringLiteral("TWICE"), 0, fkCalculated);
    dataSet.OnCalcFields = [&](TDataSet &) { twice->SetAsInteger(id->AsInteger() * 2); };
    dataSet.Open();
    // The second row has ID 2, so the calculated field must read 4 there. Without a place in the
    // store its value could not be kept with the record.
    dataSet.Last();
    EXPECT_EQ(twice->AsInteger(), 4);
}

TEST(TCustomDADataSet, RowsetXmlDescribesMappedColumnsAsTheyAreShown)
{
    TFakeCli fake;
    fake.TypedResult("SELECT N, I, D FROM T", "N:12:10,I:4:10,D:3:9:2", "42|7|1.25");
    TUniConnection connection;
    SetFakeLogon(connection);
    // A length or scale of -1 means that the rule does not set it. For D the length 12 is the
    // precision, and it appears as such in the XML next to the scale 4.
    const struct { const char *name; TFieldType type; int length, scale; } rules[] = {
        {"N", ftInteger, -1, -1}, {"I", ftString, 20, -1}, {"D", ftFMTBcd, 12, 4}};
    for (const auto &r : rules) {
        TDAMapRule rule;
        rule.FieldName = QString::fromUtf8(r.name);
        rule.FieldType = r.type;
        rule.FieldLength = r.length;
        rule.FieldScale = r.scale;
        // The rules are put on the connection and not on the dataset, so the test also covers that
        // a dataset follows the rules of its connection.
        connection.DataTypeMap().Add(rule);
    }
    TCustomDADataSet dataSet;
    dataSet.SetConnection(&connection);
    dataSet.SQL().SetText(QStringLiteral("SELECT N, I, D FROM T"));
    dataSet.Open();
    const QString xml = QString::fromUtf8(WriteRowsetXml(dataSet));
    for (const char *expected :
         {R"(<s:datatype dt:type="int" dt:maxLength="4" rs:precision="10"/>)",
          R"(<s:datatype dt:type="string" dt:maxLength="20" rs:dbtype="str"/>)",
          R"(<s:datatype dt:type="number" rs:dbtype="numeric" dt:maxLength="34" rs:scale="4" )"
          R"(rs:precision="12"/>)"})
        EXPECT_TRUE(xml.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                << xml.toStdString();
}

namespace {

// A dataset whose inner command a test reaches.
class TStoringDataSet : public TCustomDADataSet
{
public:
    using TCustomDADataSet::InternalSQL;
};

} // namespace

TEST(TCustomDADataSet, StoredDataBringsBackTheCommandsDataAndTheConditions)
{
    TFakeCli fake;
    TUniConnection connection;
    SetFakeLogon(connection);
    TStoringDataSet source;
    source.SetConnection(&connection);
    source.SQL().SetText(QStringLiteral("SELECT * FROM &tab WHERE A = :a"));
    source.ParamByName(QStringLiteral("a"))->SetAsInteger(3);
    source.Macros().MacroByName(QStringLiteral("tab"))->SetValue(QStringLiteral("T1"));
    // The two conditions differ in both respects that have to survive storing: one has a text and
    // is disabled, the other has no text and is enabled.
    source.Conditions().Add(QStringLiteral("big"), QStringLiteral("B > 1"))->SetEnabled(false);
    source.Conditions().Add(QStringLiteral("none"), QString());
    source.InternalSQL().SetStoredProcName(QStringLiteral("P"));

    const TStoredValues stored = StoredOf(source);
    EXPECT_EQ(NamesOf(stored), QStringList({"ParamData", "MacroData", "CommandStoredProcName",
                                            "Conditions"}));
    TStoringDataSet read;
    // Reading follows a fixed order: BeginReading, then each stored property, then Loaded. The
    // statement text is not given to this dataset, so the parameter and the macro found afterwards
    // must have come from the stored data.
    read.BeginReading();
    for (const auto &[name, value] : stored) {
        // Each reader offers a single property. Found tells whether DefineProperties asked for
        // that name, so a value that was written but that nobody reads is caught here.
        TPropertyReader reader(name, value);
        read.DefineProperties(reader);
        EXPECT_TRUE(reader.Found()) << qPrintable(name);
    }
    read.Loaded();
    ASSERT_EQ(read.Params().Count(), 1);
    EXPECT_EQ(read.ParamByName(QStringLiteral("a"))->GetAsInteger(), 3);
    EXPECT_TRUE(read.Macros().IsEqual(source.Macros()));
    EXPECT_EQ(read.InternalSQL().StoredProcName(), QStringLiteral("P"));
    ASSERT_EQ(read.Conditions().Count(), 2);
    EXPECT_EQ(read.Conditions().Items(0)->Name, QStringLiteral("big"));
    EXPECT_EQ(read.Conditions().Items(0)->Value(), QStringLiteral("B > 1"));
    EXPECT_FALSE(read.Conditions().Items(0)->Enabled());
    EXPECT_EQ(read.Conditions().Items(1)->Name, QStringLiteral("none"));
    EXPECT_TRUE(read.Conditions().Items(1)->Enabled());
    EXPECT_FALSE(read.Conditions().Applied());

    // Against an ancestor with the same command only the conditions are written; without
    // conditions and command data nothing is.
    TCustomDADataSet ancestor;
    source.AssignTo(ancestor);
    EXPECT_EQ(NamesOf(StoredOf(source, &ancestor)),
              QStringList({"CommandStoredProcName", "Conditions"}));
    TCustomDADataSet empty;
    EXPECT_TRUE(StoredOf(empty).empty());
}

// A dataset's disconnect outside disconnected mode has its command build a procedure call again;
// in disconnected mode the call stays as built.
TEST(TCustomDADataSet, ADisconnectOutsideDisconnectedModeForgetsTheBuiltCall)
{
    for (const bool disconnectedMode : {false, true}) {
        SCOPED_TRACE(disconnectedMode);
        TFakeCli fake;
        TUniConnection connection;
        SetFakeLogon(connection);
        connection.Options().SetDisconnectedMode(disconnectedMode);
        TStoringDataSet dataSet;
        dataSet.SetConnection(&connection);
        connection.Connect();
        dataSet.InternalSQL().CreateProcCall(QStringLiteral("P"), false, false);
        // Without this check the test could pass for the wrong reason: a call that was not built
        // in the first place would also read as not built after the disconnect.
        ASSERT_TRUE(dataSet.InternalSQL().CallBuilt());
        connection.Disconnect();
        EXPECT_EQ(dataSet.InternalSQL().CallBuilt(), disconnectedMode);
    }
}

// A dataset stored as active opens once it is read, unless its connection keeps no design
// connections.
TEST(TCustomDADataSet, AStoredActiveDataSetOpensAtLoadedWhenItsConnectionKeepsDesignConnections)
{
    // The cases separate the two reasons for not opening. A connection that keeps no design
    // connections leaves the dataset closed without an error, while a missing connection raises
    // one.
    const struct
    {
        const char *Case;
        bool WithConnection, KeepDesignConnected, Opens;
        const char *Message;
    } cases[] = {{"kept", true, true, true, "<no error>"},
                 {"not kept", true, false, false, "<no error>"},
                 {"no connection", false, true, false, "Connection is not defined"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        TFakeDataSet f(QStringLiteral("SELECT ID FROM T"));
        f.fake.TypedResult("SELECT ID FROM T", "ID:4:10", "1");
        f.connection.Options().KeepDesignConnected = c.KeepDesignConnected;
        // This is the dataset under test. The one inside f is not used; f supplies the fake and
        // the connection.
        TCustomDADataSet dataSet;
        // While the dataset is being read, setting Active is merely remembered. It would otherwise
        // open at once, with the macro still unset and other properties still to come.
        dataSet.BeginReading();
        if (c.WithConnection)
            dataSet.SetConnection(&f.connection);
        dataSet.SQL().SetText(QStringLiteral("SELECT ID FROM &tab"));
        dataSet.SetActive(true);
        // Stored data read after Active (the macros) closes nothing it keeps.
        Variant macros;
        {
            TCustomDADataSet stored;
            stored.SQL().SetText(QStringLiteral("SELECT ID FROM &tab"));
            // A second dataset with the same text produces the stored form of the macro, so the
            // test does not have to know how that value is laid out. Its value T turns the
            // statement into the one the fake answers.
            stored.Macros().MacroByName(QStringLiteral("tab"))->SetValue(QStringLiteral("T"));
            TPropertyWriter writer;
            stored.DefineProperties(writer);
            for (const auto &[name, value] : writer.Properties())
                if (name == u"MacroData")
                    macros = value;
        }
        TPropertyReader reader(QStringLiteral("MacroData"), macros);
        dataSet.DefineProperties(reader);
        ASSERT_TRUE(reader.Found());
        // Still closed after all properties are read: the open waits for Loaded.
        EXPECT_FALSE(dataSet.Active());
        EXPECT_EQ(MessageOf([&] { dataSet.Loaded(); }), QString::fromUtf8(c.Message));
        EXPECT_EQ(dataSet.Active(), c.Opens);
        // Reading has to end in each case, including the one without a connection, where Loaded
        // raises an error. A dataset left in the reading state would go on merely remembering its
        // Active setting.
        EXPECT_FALSE(dataSet.Reading());
    }
}
