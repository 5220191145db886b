// What a connection component keeps besides its provider connection: its clients (SQL commands,
// datasets, a logon dialog), which hear of disconnects, follow a new provider connection and are
// detached when the connection goes; its data type rules; its transport handler; its logon
// dialog. On the recording fake, and on the PostgreSQL rig where the server's types matter.
#include "CliTestSupport.h"
#include "ErrorMessage.h"
#include "ScriptedLogonPrompter.h"

#include "data/access/components/UDADataSet.h"
#include "data/access/providers/UODBCServices.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/universal/UUniLoader.h"
#include "data/access/universal/UUniMetaData.h"
#include "data/access/universal/UUniQuery.h"
#include "data/access/universal/UUniSQL.h"
#include "data/memory/UBlob.h"
#include "data/memory/UDlIOHandler.h"
#include "data/memory/UDlVio.h"
#include "platform/UDateTime.h"
#include "platform/UPrompter.h"
#include "platform/UScopeGuard.h"
#include "platform/dataset/UFields.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// A prepared command and an open dataset on the connection.
void UseConnection(TUniConnection &connection, TUniSQL &sql, TCustomDADataSet &dataSet)
{
    // The tests that use this do not call Connect first: preparing and opening make the connection
    // by themselves, which is why the logon has to be set before and the client's connection
    // before its text is used.
    sql.SetConnection(&connection);
    sql.SetSQL(QStringLiteral("UPDATE T SET C1 = 1"));
    sql.Prepare();
    dataSet.SetConnection(&connection);
    dataSet.SQL().SetText(QStringLiteral("SELECT C1 FROM T"));
    dataSet.Open();
}

} // namespace

TEST(TCustomDAConnectionClients, AreDetachedWhenTheConnectionGoes)
{
    // Declared first here and in the tests below, so it is destroyed last and still answers while
    // the connection and its clients close down.
    TFakeCli fake;
    fake.Result("SELECT C1 FROM T", "1\n2\n3");
    // The clients stand outside the block so that they outlive the connection. It goes while the
    // command is prepared and the dataset open, when they hold the most that depends on it.
    TUniSQL sql;
    TCustomDADataSet dataSet;
    TUniMetaData metaData;
    {
        TUniConnection connection;
        SetFakeLogon(connection);
        UseConnection(connection, sql, dataSet);
        metaData.SetConnection(&connection);
        ASSERT_TRUE(sql.GetPrepared());
        ASSERT_TRUE(dataSet.Active());
        // Commands have a list of their own; the open dataset and the metadata do not appear in
        // it.
        EXPECT_EQ(connection.SQLClients(), std::vector<TCustomDASQL *>{&sql});
    }
    EXPECT_EQ(sql.Connection(), nullptr);
    EXPECT_FALSE(sql.GetPrepared());
    EXPECT_EQ(dataSet.Connection(), nullptr);
    EXPECT_FALSE(dataSet.Active());
    EXPECT_EQ(metaData.Connection(), nullptr);
    // A detached client has to raise an error instead of reaching for the connection that is gone.
    EXPECT_THROW(sql.Execute(), Exception);
    EXPECT_THROW(dataSet.Open(), Exception);

    // A client that goes first leaves the connection's lists.
    TUniConnection connection;
    SetFakeLogon(connection);
    {
        TUniSQL local;
        local.SetConnection(&connection);
        TCustomDADataSet localDataSet;
        localDataSet.SetConnection(&connection);
        // The count takes in commands and datasets alike, unlike SQLClients.
        EXPECT_EQ(connection.ClientCount(), 2);
    }
    EXPECT_EQ(connection.ClientCount(), 0);
    EXPECT_TRUE(connection.SQLClients().empty());
}

TEST(TCustomDAConnectionClients, HearOfDisconnectsAndFollowTheProviderConnection)
{
    TFakeCli fake;
    fake.Result("SELECT C1 FROM T", "1\n2\n3");
    TUniConnection connection;
    SetFakeLogon(connection);
    TUniSQL sql;
    TCustomDADataSet dataSet;
    UseConnection(connection, sql, dataSet);
    // Good for comparing until the provider changes below; after that the object behind it is
    // gone.
    TDlConnection *first = connection.GetIConnection();
    // The provider layer's command and record set hold a pointer of their own to the provider
    // connection, so clearing the component's connection would not be enough.
    EXPECT_EQ(sql.Command()->GetConnection(), first);
    EXPECT_EQ(dataSet.GetIRecordSet()->GetConnection(), first);

    // Unprepares the command and closes the dataset. The count of 0 shows that neither of them
    // still holds the connection open.
    connection.Disconnect();
    EXPECT_FALSE(sql.GetPrepared());
    EXPECT_FALSE(dataSet.Active());
    EXPECT_EQ(connection.ConnectCount(), 0);

    // Another provider drops the provider connection: no client may keep pointing at it.
    connection.SetProviderName(QStringLiteral("ODBC"));
    EXPECT_EQ(connection.GetIConnection(), nullptr);
    EXPECT_EQ(sql.Command()->GetConnection(), nullptr);
    EXPECT_EQ(dataSet.GetIRecordSet()->GetConnection(), nullptr);

    connection.SetProviderName(QStringLiteral("DB2"));
    // Connecting makes a new provider connection and hands it to both clients without another
    // SetConnection. The dataset has kept its statement, so opening it again gives the same three
    // rows.
    connection.Connect();
    EXPECT_EQ(sql.Command()->GetConnection(), connection.GetIConnection());
    EXPECT_EQ(dataSet.GetIRecordSet()->GetConnection(), connection.GetIConnection());
    dataSet.Open();
    EXPECT_EQ(dataSet.RecordCount(), 3);
}

TEST(TCustomDAConnectionClients, DataTypeRulesReachTheProviderConnectionAtConnect)
{
    TFakeCli fake;
    TUniConnection connection;
    SetFakeLogon(connection);
    connection.Connect();
    EXPECT_EQ(connection.GetIConnection()->DataTypeMap().Count(), 0);
    TDAMapRule rule;
    rule.FieldName = QStringLiteral("N");
    rule.FieldType = ftInteger;
    // Adding a rule to a live connection disconnects it, so a connection does not go on with rules
    // its provider connection has not seen.
    connection.DataTypeMap().Add(rule);
    EXPECT_FALSE(connection.Connected()); // new rules apply at the next connect
    connection.Connect();
    const TDlMapRules &rules = connection.GetIConnection()->DataTypeMap();
    ASSERT_EQ(rules.Count(), 1);
    // The rule was written for "N" and is found as "n": field names are compared without regard to
    // case.
    EXPECT_NE(rules.FindByFieldName(QStringLiteral("n"), 0, -1, -1), nullptr);

    TUniConnection copy;
    // The copy runs from the object to the argument, and the rules go with it although the copy
    // has no provider connection yet.
    connection.AssignTo(copy);
    EXPECT_EQ(copy.DataTypeMap().Count(), 1);
    // A connection without rules copied over it takes them away.
    TUniConnection withoutRules;
    withoutRules.AssignTo(copy);
    EXPECT_EQ(copy.DataTypeMap().Count(), 0);
    // So are options not made yet: the copy takes their defaults.
    copy.Options().LocalFailover = true;
    copy.Options().AllowImplicitConnect = false;
    TUniConnection fresh;
    fresh.AssignTo(copy);
    EXPECT_FALSE(copy.Options().LocalFailover);
    EXPECT_TRUE(copy.Options().AllowImplicitConnect);
}

// The rules take their data type codes from the provider's field type map, asked when they are
// written, so a provider named after the rules counts. The CLI providers give fixed-length
// texts codes of their own, which the record store holds no field type for: a dataset refuses
// such a rule instead of typing the column as some other text.
TEST(TCustomDAConnectionClients, DataTypeRulesTakeTheProvidersCodes)
{
    TFakeCli fake;
    fake.TypedResult("SELECT C FROM T", "C:12:5", "ab");
    const struct
    {
        const char *Name;
        bool DataSetRule; // else the connection's
        TFieldType Type;
        // The code expected in the provider layer: dtInt32 for the integer, and the providers' own
        // 5 and 6 for the two fixed-length texts, which then make the open fail.
        std::uint16_t Code;
        const char *Open; // the error opening the dataset raises; nullptr: it opens
    } cases[] = {
        {"connection, integer", false, ftInteger, dtInt32, nullptr},
        {"connection, fixed", false, ftFixedChar, 5, "Unknown data type"},
        {"connection, fixed wide", false, ftFixedWideChar, 6, "Unknown data type"},
        {"dataset, integer", true, ftInteger, dtInt32, nullptr},
        {"dataset, fixed", true, ftFixedChar, 5, "Unknown data type"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TUniConnection connection;
        // No provider is named yet, so the general map answers. Codes taken from it now would be
        // the wrong ones once the provider is known.
        EXPECT_EQ(&connection.GetFieldTypeMapClass(), &TDAFieldTypeMap::Instance());
        TUniQuery query;
        query.SetConnection(&connection);
        TDAMapRule rule;
        rule.FieldName = QStringLiteral("C");
        rule.FieldType = c.Type;
        // The cast gives both branches the type TDAMapRules, and the result is bound as a
        // reference, so Add changes the component's own rules and not a copy.
        TDAMapRules &rules = c.DataSetRule ? static_cast<TDAMapRules &>(query.DataTypeMap())
                                           : connection.DataTypeMap();
        rules.Add(rule);
        // Naming the provider after the rule was added is the point of the test: from here on the
        // connection and its query both answer with the CLI map.
        SetFakeLogon(connection);
        EXPECT_EQ(&connection.GetFieldTypeMapClass(), &TCustomODBCFieldTypeMap::Instance());
        EXPECT_EQ(&query.GetFieldTypeMapClass(), &TCustomODBCFieldTypeMap::Instance());
        query.SQL().SetText(QStringLiteral("SELECT C FROM T"));
        // MessageOf gives "<no error>" when nothing is raised, so one comparison covers the cases
        // that open and those that fail.
        EXPECT_EQ(MessageOf([&] { query.Open(); }),
                  c.Open ? QString::fromLatin1(c.Open) : QStringLiteral("<no error>"));
        // A connection's rule is looked up in the provider connection, a dataset's in its record
        // set. Both are written before the open fails, so the code can be checked in the failing
        // cases too.
        const TDlMapRules &written = c.DataSetRule ? query.GetIRecordSet()->DataTypeMap()
                                                   : connection.GetIConnection()->DataTypeMap();
        const TDlMapRule *provider = written.FindByFieldName(QStringLiteral("C"), 0, -1, -1);
        ASSERT_NE(provider, nullptr);
        EXPECT_EQ(provider->DataType, c.Code);
        // A dataset that failed to open has no field to ask for its type.
        if (!c.Open)
            EXPECT_EQ(query.FieldByName(QStringLiteral("C"))->DataType(), c.Type);
    }
}

TEST(TCustomDAConnectionClients, TheTransportHandlerKnowsItsConnections)
{
    class TNoTransport : public TDlIOHandler
    {
    public:
        // The handler serves as an object to refer to. Connecting on the fake works without a
        // transport from it, so a null result is enough.
        std::unique_ptr<TDlVio> Connect(const QString &, int, const THttpOptions *,
                                        const TProxyOptions *, const TSSLOptions *) override
        {
            return nullptr;
        }
    };
    TFakeCli fake;
    // Declared outside the block, so both outlive the connections in it and can show that a
    // connection leaves its handler's list when it goes.
    TNoTransport first, second;
    {
        TUniConnection connection;
        SetFakeLogon(connection);
        connection.SetIOHandler(&first);
        connection.Connect();
        EXPECT_EQ(connection.GetIConnection()->IOHandler(), &first);
        EXPECT_EQ(first.Clients(), std::vector<void *>{&connection});

        // One call has three effects: the connection is closed, it moves from the first handler's
        // list to the second's, and the provider connection gets the new handler without waiting
        // for the next connect.
        connection.SetIOHandler(&second);
        EXPECT_FALSE(connection.Connected());
        EXPECT_TRUE(first.Clients().empty());
        EXPECT_EQ(second.Clients(), std::vector<void *>{&connection});
        EXPECT_EQ(connection.GetIConnection()->IOHandler(), &second);

        TUniConnection copy;
        // The copy takes over the handler and enters itself in its list, hence two clients; the
        // end of the block has to remove both.
        connection.AssignTo(copy);
        EXPECT_EQ(copy.IOHandler(), &second);
        EXPECT_EQ(second.Clients().size(), 2u);
    }
    EXPECT_TRUE(second.Clients().empty());

    // A handler that goes first leaves no connection pointing at it.
    TUniConnection connection;
    SetFakeLogon(connection);
    {
        // Destroyed while the connection is open. It has to clear the pointer in the component and
        // the one in the provider connection, and to close what ran over it.
        TNoTransport passing;
        connection.SetIOHandler(&passing);
        connection.Connect();
    }
    EXPECT_EQ(connection.IOHandler(), nullptr);
    EXPECT_FALSE(connection.Connected());
    EXPECT_EQ(connection.GetIConnection()->IOHandler(), nullptr);
}

namespace {

// Runs the logon dialog against the fake, with a scripted prompter in place of a user. The user
// name "nobody" is what a dialog is first offered, so a changed name can have come from the
// prompter alone.
class TConnectDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto prompter = std::make_unique<TScriptedLogonPrompter>();
        // Taken before the move, which leaves the unique_ptr empty. The installed prompter is
        // owned elsewhere, and this pointer ends with TearDown.
        FPrompter = prompter.get();
        FPrevious = SetPrompter(std::move(prompter));
        FConnection.SetProviderName(QStringLiteral("DB2"));
        FConnection.SetDatabase(QStringLiteral("SAMPLE"));
        FConnection.SetUsername(QStringLiteral("nobody"));
    }

    void TearDown() override
    {
        // The dialog class holds for the whole process. Left in place, it would make the test that
        // expects no question ask one.
        SetUniConnectDialogClass(nullptr);
        SetPrompter(std::move(FPrevious));
    }

    // The first member and so the last to be destroyed: FConnection may still call the library
    // while it closes.
    TFakeCli FFake;
    TScriptedLogonPrompter *FPrompter = nullptr;
    std::unique_ptr<IPrompter> FPrevious;
    TUniConnection FConnection;
};

} // namespace

TEST_F(TConnectDialogTest, WithoutADialogClassLoginPromptConnectsWithoutAsking)
{
    // The flag is on and a dialog is set, and still nobody is asked: LoginPrompt has no effect
    // until a dialog class is registered.
    ASSERT_TRUE(FConnection.LoginPrompt);
    TCustomConnectDialog dialog;
    FConnection.SetConnectDialog(&dialog);
    FConnection.Connect();
    EXPECT_TRUE(FConnection.Connected());
    EXPECT_EQ(FPrompter->Asked, 0);
}

TEST_F(TConnectDialogTest, ARefusedDialogEndsTheConnectQuietly)
{
    // The connection has no dialog of its own here, so it makes one from this class for the time
    // of the connect.
    SetUniConnectDialogClass([] { return std::make_unique<TCustomConnectDialog>(); });
    // Without an answer the scripted prompter refuses. The dialog comes before the driver, so the
    // list of recorded connect calls stays empty.
    EXPECT_THROW(FConnection.Connect(), EAbort);
    EXPECT_EQ(FPrompter->Asked, 1);
    EXPECT_EQ(FPrompter->Shown.Username, QStringLiteral("nobody"));
    EXPECT_FALSE(FConnection.Connected());
    EXPECT_EQ(FConnection.ConnectCount(), 0);
    EXPECT_EQ(FConnection.ClientCount(), 0); // the dialog made for the connect is gone
    EXPECT_TRUE(FFake.Calls(QStringLiteral("SQLDriverConnectW")).isEmpty());
}

TEST_F(TConnectDialogTest, AConfirmedDialogConnectsWithTheValuesGiven)
{
    SetUniConnectDialogClass([] { return std::make_unique<TCustomConnectDialog>(); });
    // The server stays empty; the user name and password are the two values looked for in the
    // connection string below.
    FPrompter->Answer = TLogonValues{QString(), QStringLiteral("db2inst1"),
                                     QStringLiteral("secret")};
    FConnection.Connect();
    EXPECT_TRUE(FConnection.Connected());
    EXPECT_EQ(FConnection.Username(), QStringLiteral("db2inst1"));
    const QStringList connects = FFake.Calls(QStringLiteral("SQLDriverConnectW"));
    ASSERT_EQ(connects.size(), 1);
    // Reading the recorded call shows that the answer reached the driver, which the connection's
    // properties alone would not prove.
    EXPECT_TRUE(connects[0].contains(QStringLiteral("uid=db2inst1;pwd=secret")))
        << connects[0].toStdString();
    // The connection has to be closed first, or the next Connect would not ask again.
    FConnection.Disconnect();

    // A connect that fails after the dialog puts the old values back.
    FFake.Script("SQLDriverConnectW", 2, -1, "28000", -30082, "password invalid");
    // The prompter keeps its answer between calls, so the password stays as it was and just the
    // user name changes.
    FPrompter->Answer->Username = QStringLiteral("intruder");
    EXPECT_THROW(FConnection.Connect(), EUniError);
    // The name from before the second dialog comes back, that is the one confirmed in the first,
    // and not the "nobody" of SetUp.
    EXPECT_EQ(FConnection.Username(), QStringLiteral("db2inst1"));
    EXPECT_EQ(FConnection.ConnectCount(), 0);
}

TEST_F(TConnectDialogTest, TheConnectionAndItsDialogForgetEachOtherWhenOneGoes)
{
    SetUniConnectDialogClass([] { return std::make_unique<TCustomConnectDialog>(); });
    {
        TCustomConnectDialog dialog;
        FConnection.SetConnectDialog(&dialog);
        EXPECT_EQ(dialog.Connection(), &FConnection);
        // The registered class just lets the prompt take place. The dialog set on the connection
        // is used, and the connection makes no other.
        EXPECT_THROW(FConnection.Connect(), EAbort); // the set dialog is the one shown
        EXPECT_EQ(FPrompter->Asked, 1);
    }
    EXPECT_EQ(FConnection.ConnectDialog(), nullptr);

    TCustomConnectDialog dialog;
    {
        TUniConnection other;
        other.SetConnectDialog(&dialog);
        // Setting the dialog on a second connection takes it away from the first, and the pointers
        // on both sides follow.
        FConnection.SetConnectDialog(&dialog); // a dialog serves one connection
        EXPECT_EQ(other.ConnectDialog(), nullptr);
        EXPECT_EQ(dialog.Connection(), &FConnection);
        // Gives the dialog back, so that the connection destroyed at the end of the block is the
        // one the dialog points to. FConnection lost it in the same step and must not get it back.
        other.SetConnectDialog(&dialog);
    }
    EXPECT_EQ(dialog.Connection(), nullptr);
    EXPECT_EQ(FConnection.ConnectDialog(), nullptr);
    // Without a connection there is nowhere to take the values from or put them, so the dialog
    // raises an error before it asks.
    EXPECT_THROW(dialog.Execute(), EDatabaseError);
}

namespace {

class TConnectionRulesRigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the tests need no check of
        // their own. The logon is filled in by the same call that tells whether the rig is there.
        if (!RigLogon(FLogon))
            GTEST_SKIP() << "the database rig is not running (tests/rig/postgres.sh)";
        SetRigLogon(FConnection, FLogon);
    }

    TRigLogon FLogon;
    TUniConnection FConnection;
};

} // namespace

TEST_F(TConnectionRulesRigTest, AConnectionRuleTypesTheDatasetsColumns)
{
    TDAMapRule rule;
    rule.FieldName = QStringLiteral("N");
    rule.FieldType = ftInteger;
    FConnection.DataTypeMap().Add(rule);
    TCustomDADataSet dataSet;
    dataSet.SetConnection(&FConnection);
    // The rule names "N" and the column is n, so the match has to ignore the case. Column c has no
    // rule and shows that the rule leaves other columns alone.
    dataSet.SQL().SetText(
        QStringLiteral("SELECT CAST('42' AS VARCHAR(10)) AS n, CAST('x' AS CHAR(1)) AS c"));
    dataSet.Open();
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("N"))->DataType(), ftInteger);
    EXPECT_NE(dataSet.FieldByName(QStringLiteral("C"))->DataType(), ftInteger);
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("N"))->AsInteger(), 42);
}

TEST_F(TConnectionRulesRigTest, RuledValuesReachTheDatasetConverted)
{
    // Three conversions in different directions: a number to text, a text to a date by its format,
    // and a text to a number. The length of 20 leaves room for the 11 characters of -2147483648.
    const struct { const char *Name; TFieldType Type; int Length; const char *Format; } rules[] = {
        {"I", ftString, 20, ""}, {"D", ftDate, -1, "dd.mm.yyyy"}, {"N", ftInteger, -1, ""}};
    for (const auto &r : rules) {
        TDAMapRule rule;
        rule.FieldName = QString::fromUtf8(r.Name);
        rule.FieldType = r.Type;
        rule.FieldLength = r.Length;
        rule.Format = QString::fromUtf8(r.Format);
        FConnection.DataTypeMap().Add(rule);
    }
    TCustomDADataSet dataSet;
    dataSet.SetConnection(&FConnection);
    // The first row holds values that convert, among them the smallest 32-bit integer, whose
    // amount without the sign would not fit. The second row holds a NULL and a text that is no
    // number.
    dataSet.SQL().SetText(QStringLiteral(
        "SELECT * FROM (VALUES (CAST(-2147483648 AS INTEGER), CAST('12.03.2024' AS VARCHAR(10)), "
        "CAST('42' AS VARCHAR(10))), (7, NULL, 'abc')) AS v(i, d, n)"));
    dataSet.Open();
    TField *number = dataSet.FieldByName(QStringLiteral("I"));
    EXPECT_EQ(number->DataType(), ftString);
    EXPECT_EQ(number->AsString(), QStringLiteral("-2147483648"));
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("D"))->AsDateTime(), EncodeDate(2024, 3, 12));
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("N"))->AsInteger(), 42);
    // Moving to the row with "abc" raises nothing; the error comes when the field is read as a
    // number, so the row's other fields stay readable.
    dataSet.Next();
    EXPECT_TRUE(dataSet.FieldByName(QStringLiteral("D"))->IsNull());
    try {
        dataSet.FieldByName(QStringLiteral("N"))->AsInteger();
        FAIL() << "a text that is no number was read";
    } catch (const EDataMappingError &e) {
        // The message names the field and quotes the text, so a user can find the value that did
        // not convert.
        EXPECT_EQ(e.Message(), QStringLiteral("Field: N\nabc is an invalid integer value"));
    }
}

TEST(TCustomDAConnectionClients, CommandsAndDatasetsForgetATransactionThatGoes)
{
    TFakeCli fake;
    TUniConnection connection;
    SetFakeLogon(connection);
    TUniSQL sql;
    sql.SetConnection(&connection);
    sql.SetSQL(QStringLiteral("UPDATE T SET C1 = 1"));
    TCustomDADataSet dataSet;
    dataSet.SetConnection(&connection);
    {
        TUniTransaction transaction;
        transaction.SetDefaultConnection(&connection);
        sql.SetTransaction(&transaction);
        dataSet.SetTransaction(&transaction);
        sql.Execute();
    }
    // The qualified call passes by the override in TUniSQL and reads the reference the command
    // itself holds. The plain call below falls back to the connection's default transaction and
    // would hide a reference that is still set.
    EXPECT_EQ(sql.TCustomDASQL::GetTransaction(), nullptr);
    EXPECT_EQ(dataSet.GetTransaction(), nullptr);
    EXPECT_EQ(sql.GetTransaction(), connection.GetDefaultTransaction());
    sql.Execute();
    // Prepared and direct execution are counted together, since the test does not mind which is
    // used: one call inside the transaction and one after it make 2.
    EXPECT_EQ(fake.Calls(QStringLiteral("SQLExecute")).size() +
                  fake.Calls(QStringLiteral("SQLExecDirectW")).size(),
              2);
}

// The line-end conversion reaches the provider connection whether it was set before the
// connect or after.
TEST(TCustomDAConnectionClients, ConvertEOLReachesTheProviderConnectionEitherWay)
{
    TFakeCli fake;
    // Set before the connect, the value has to be kept and handed on; set after it, it has to
    // reach the provider connection at once, without a reconnect.
    for (const bool beforeConnect : {true, false}) {
        SCOPED_TRACE(beforeConnect ? "before" : "after");
        TUniConnection connection;
        SetFakeLogon(connection);
        if (beforeConnect)
            connection.SetConvertEOL(true);
        connection.Connect();
        if (!beforeConnect)
            connection.SetConvertEOL(true);
        ASSERT_NE(connection.GetIConnection(), nullptr);
        EXPECT_TRUE(connection.GetIConnection()->ConvertEOL());
    }
}

// A transaction of another connection, or named by a client without a connection, is watched
// all the same: its going clears every reference to it, and a client that goes first leaves no
// hook behind.
TEST(TCustomDAConnectionClients, ClientsOfOtherConnectionsForgetATransactionThatGoes)
{
    // No statement is run and nothing connects, so the test needs neither the fake nor a logon.
    TUniConnection own;
    TUniConnection other;
    TUniSQL sql;
    sql.SetConnection(&own);
    TCustomDADataSet dataSet;
    dataSet.SetConnection(&own);
    TCustomDADataSet unconnected;
    TUniMetaData metaData;
    metaData.SetConnection(&own);
    TUniLoader loader;
    loader.SetConnection(&own);
    {
        TUniTransaction transaction;
        // The transaction belongs to the other connection, so the clients' own connection cannot
        // tell them of its end; they have to be told by another way.
        transaction.SetDefaultConnection(&other);
        sql.SetTransaction(&transaction);
        dataSet.SetTransaction(&transaction);
        dataSet.SetUpdateTransaction(&transaction);
        unconnected.SetTransaction(&transaction);
        metaData.SetTransaction(&transaction);
        loader.SetTransaction(&transaction);
        // Declared after the transaction and so destroyed before it. It is named there twice, and
        // a hook left behind would make the transaction reach for a dataset that is gone.
        TCustomDADataSet goesFirst;
        goesFirst.SetTransaction(&transaction);
        goesFirst.SetUpdateTransaction(&transaction);
    }
    // Qualified again, here and for the metadata and the loader, to see the stored reference and
    // not the transaction these classes fall back to.
    EXPECT_EQ(sql.TCustomDASQL::GetTransaction(), nullptr);
    EXPECT_EQ(dataSet.GetTransaction(), nullptr);
    EXPECT_EQ(dataSet.UpdateTransaction(), nullptr);
    EXPECT_EQ(unconnected.GetTransaction(), nullptr);
    EXPECT_EQ(metaData.TDAMetaData::GetTransaction(), nullptr);
    EXPECT_EQ(loader.TDALoader::GetTransaction(), nullptr);
}

namespace {

// Universal components that show the transaction their statements run in.
class TResolvingUniSQL : public TUniSQL
{
public:
    // ResolveTransaction is not open to test code, so a derived class passes its result on.
    TDATransaction *Resolved() { return ResolveTransaction(); }
};

class TResolvingUniQuery : public TUniQuery
{
public:
    TDATransaction *Resolved() const { return ResolveTransaction(); }
};

class TResolvingUniMetaData : public TUniMetaData
{
public:
    TDATransaction *Resolved() const { return ResolveTransaction(); }
};

} // namespace

TEST(TCustomDAConnectionClients, ComponentsInUseForgetATransactionThatGoes)
{
    TFakeCli fake;
    fake.Result("SELECT C1 FROM T", "1\n2\n3");
    TUniConnection connection;
    SetFakeLogon(connection);
    TResolvingUniSQL sql;
    TResolvingUniQuery query;
    TResolvingUniMetaData metaData;
    {
        // The connection's default transaction: a prepared command, an open query and open
        // catalog rows keep to it while they stay so, and the query updates in it.
        TUniTransaction transaction;
        // The command, the query and the metadata are not given this transaction themselves. They
        // find it through the connection, so clearing their own references would not be enough
        // when it goes.
        connection.SetDefaultTransaction(&transaction);
        UseConnection(connection, sql, query);
        query.SetUpdateTransaction(&transaction);
        metaData.SetConnection(&connection);
        metaData.SetMetaDataKind(QStringLiteral("Tables"));
        metaData.Open();
        // Makes sure that all three really use the transaction; otherwise the checks after the
        // block would pass without testing anything.
        ASSERT_EQ(sql.Resolved(), &transaction);
        ASSERT_EQ(query.Resolved(), &transaction);
        ASSERT_EQ(metaData.Resolved(), &transaction);
    }
    // They run on in the connection's own transaction.
    TDATransaction *own = connection.GetDefaultTransaction();
    EXPECT_EQ(sql.Resolved(), own);
    EXPECT_EQ(query.Resolved(), own);
    EXPECT_EQ(metaData.Resolved(), own);
    EXPECT_EQ(query.UpdateTransaction(), nullptr);
    EXPECT_FALSE(query.PSInTransaction());
    // Losing the transaction must not undo the work in progress: the command is still prepared and
    // runs, and the query can refresh and read its three rows again.
    ASSERT_TRUE(sql.GetPrepared());
    sql.Execute();
    query.Refresh();
    EXPECT_EQ(query.RecordCount(), 3);
}

TEST(TCustomDAConnectionClients, FactoriesMakeUniversalComponentsOfTheConnection)
{
    TUniConnection connection;
    SetFakeLogon(connection);
    // The results are owned by the test and declared after the connection, so they are destroyed
    // while it still exists.
    const std::unique_ptr<TDATransaction> transaction = connection.CreateTransaction();
    // The factories return base class pointers, so a cast is needed to see that the objects are of
    // the universal classes.
    EXPECT_NE(dynamic_cast<TUniTransaction *>(transaction.get()), nullptr);
    EXPECT_EQ(transaction->DefaultConnection(), &connection);
    const std::unique_ptr<TCustomDASQL> sql = connection.CreateSQL();
    EXPECT_NE(dynamic_cast<TUniSQL *>(sql.get()), nullptr);
    EXPECT_EQ(sql->Connection(), &connection);
    EXPECT_TRUE(sql->AutoCommit());
    EXPECT_EQ(sql->SQL().Count(), 0);
    const std::unique_ptr<TCustomDADataSet> dataSet = connection.CreateDataSet();
    EXPECT_NE(dynamic_cast<TCustomUniDataSet *>(dataSet.get()), nullptr);
    EXPECT_EQ(dataSet->Connection(), &connection);
    const std::unique_ptr<TDAMetaData> metaData = connection.CreateMetaData();
    EXPECT_NE(dynamic_cast<TUniMetaData *>(metaData.get()), nullptr);
    EXPECT_EQ(metaData->Connection(), &connection);
    // A command from the factory is entered like one set by hand, and the other three products do
    // not show up in this list.
    EXPECT_EQ(connection.SQLClients(), std::vector<TCustomDASQL *>{sql.get()});
}

namespace {

// A BLOB that counts how often it was told to drop its server-side state.
class TCountingBlob : public TBlob
{
public:
    int Disconnects = 0;
    // Counts and does nothing else, so the base class's own handling does not run for this BLOB.
    void Disconnect() override { ++Disconnects; }
};

} // namespace

TEST(TCustomDAConnectionClients, ADisconnectInDisconnectedModeKeepsADatasetsRows)
{
    TFakeCli fake;
    // The dataset's text has :b where this one has a question mark: the named parameter is
    // replaced before the statement reaches the driver, and the fake knows the statement by that
    // form.
    fake.Result("SELECT C1 FROM T WHERE C2 = ?", "1\n2\n3");
    for (const bool disconnectedMode : {false, true}) {
        SCOPED_TRACE(disconnectedMode ? "disconnected mode" : "connected mode");
        TUniConnection connection;
        SetFakeLogon(connection);
        connection.Options().SetDisconnectedMode(disconnectedMode);
        TCustomDADataSet dataSet;
        dataSet.SetConnection(&connection);
        dataSet.SQL().SetText(QStringLiteral("SELECT C1 FROM T WHERE C2 = :b"));
        // Made with new because a BLOB is counted by references. It starts with the creator's
        // reference, the parameter adds its own, and once the first is released the BLOB lives as
        // long as the dataset's parameter, long enough for the count read at the end.
        auto *blob = new TCountingBlob;
        dataSet.ParamByName(QStringLiteral("b"))->SetAsBlobRef(blob);
        blob->Release(); // the parameter holds it now
        dataSet.Open();
        // Going to the last row fetches all three, so nothing is left on the server that the
        // dataset would need the connection for.
        dataSet.Last();
        // The last row fetched closes a connection in disconnected mode.
        EXPECT_EQ(connection.Connected(), !disconnectedMode);
        // In disconnected mode the connection is closed already, and asking again must still leave
        // the fetched rows. In connected mode this call is what closes the dataset.
        connection.Disconnect();
        EXPECT_EQ(dataSet.Active(), disconnectedMode);
        if (disconnectedMode) {
            EXPECT_EQ(dataSet.RecordCount(), 3);
        }
        // A lower bound and not an exact number, because the connection may be closed once or
        // twice depending on the mode.
        EXPECT_GE(blob->Disconnects, 1); // the server-side state goes in both modes
    }
}
