// The DB2 connection and transaction on the recording fake: the exact calls, statements and
// connection strings, failures, and the reconnect loop.
#include "CliTestSupport.h"

#include "platform/UCleanupLog.h"

#include <QScopeGuard>

#include <array>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Fixture for tests that run real connection objects on a fake driver, which writes each CLI call
// down as text with numbered handles: E for the environment, D for connections, S for statements.
// A test scripts failures or results first, acts on the connection, then compares the log and the
// connection's own state. ClearLog empties the log only, while Reset also starts the numbering
// again, so expectations after it begin at S1 or D1. The plain TEST cases need no driver, because
// they check only string building, masking and property storage.
class TDB2ConnectionTest : public ::testing::Test
{
protected:
    // Hands out an open connection on D1 with the log emptied, so a test sees only the calls it
    // causes itself. Facts and failures meant for the connect must be scripted before this is
    // called.
    std::unique_ptr<TDB2Connection> Connected()
    {
        auto connection = NewConnection(QStringLiteral("SAMPLE"), QString(), 0,
                                        QStringLiteral("db2inst1"), QStringLiteral("secret"));
        connection->Connect(QString());
        FFake.ClearLog();
        return connection;
    }

    // As a fixture member the fake outlives the connections that are locals of a test body; their
    // destructors still disconnect and free handles through it.
    TFakeCli FFake;
};

} // namespace

TEST(DB2ConnectionString, IsBuiltFromTheLogonValues)
{
    // Without a server the hostname, port and protocol are left out; with one, port 0 becomes
    // 50000. The uid and pwd keywords appear even when empty. The database name is trimmed, but a
    // leading blank in the user is kept and forces braces. The lone "}" becomes "{}}}": opening
    // brace, doubled "}", closing brace.
    const struct { const char *database, *server; int port; const char *user, *password, *expected; }
        cases[] = {
            {"  SAMPLE ", "", 0, "db2inst1", "pw",
             "driver={IBM DB2 ODBC DRIVER};database=SAMPLE;uid=db2inst1;pwd=pw"},
            {"SAMPLE", "dbhost", 0, "u", "p",
             "driver={IBM DB2 ODBC DRIVER};database=SAMPLE;hostname=dbhost;port=50000;"
             "protocol=TCPIP;uid=u;pwd=p"},
            {"SAMPLE", "dbhost", 50001, "", "",
             "driver={IBM DB2 ODBC DRIVER};database=SAMPLE;hostname=dbhost;port=50001;"
             "protocol=TCPIP;uid=;pwd="},
            // Values that would add or change keywords go in braces.
            {"SAMPLE", "", 0, "u", "a;b=c",
             "driver={IBM DB2 ODBC DRIVER};database=SAMPLE;uid=u;pwd={a;b=c}"},
            {"SAMPLE", "", 0, " u", "{x",
             "driver={IBM DB2 ODBC DRIVER};database=SAMPLE;uid={ u};pwd={{x}"},
            // A "}" is doubled inside the braces, so it can neither end the value nor be lost.
            {"SAMPLE", "", 0, "u", "se}cret;hostname=evil",
             "driver={IBM DB2 ODBC DRIVER};database=SAMPLE;uid=u;pwd={se}}cret;hostname=evil}"},
            {"SAM}PLE", "db}host", 0, "u}", "}",
             "driver={IBM DB2 ODBC DRIVER};database={SAM}}PLE};hostname={db}}host};port=50000;"
             "protocol=TCPIP;uid={u}}};pwd={}}}"},
        };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        auto connection = NewConnection(QString::fromUtf8(c.database), QString::fromUtf8(c.server),
                                        c.port, QString::fromUtf8(c.user),
                                        QString::fromUtf8(c.password));
        // The whole text is compared, so the order of the keywords is fixed too.
        EXPECT_EQ(connection->BuildConnectionString(), QString::fromUtf8(c.expected));
    }
}

TEST(DB2ConnectionString, RefusesAMissingDatabaseAndANul)
{
    // Three blanks count as missing just like the empty text, because the name is trimmed before
    // it is checked.
    for (const char *database : {"", "   "}) {
        auto connection = NewConnection(QString::fromUtf8(database), QString(), 0, QString(),
                                        QString());
        try {
            connection->BuildConnectionString();
            FAIL() << "built without a database";
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Database is not specified"));
        }
    }
    // The password is three characters long with the NUL in the middle. QString keeps its length,
    // so the NUL reaches the builder, which must raise instead of returning a string.
    auto connection = NewConnection(QStringLiteral("SAMPLE"), QString(), 0, QStringLiteral("u"),
                                    QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
    EXPECT_THROW(connection->BuildConnectionString(), Exception);
}

TEST(ODBCConnectionString, FollowsTheKindOfServerText)
{
    // With ntAuto the text decides: keyword=value pairs are used as they are, a ".dsn" ending
    // gives FILEDSN, and other text is a DSN. ntName skips that choice, so "a.dsn" stays a DSN.
    // UID and PWD are appended only when they are not empty and the text does not hold them
    // already, which is why "DRIVER=x;UID=a;PWD=b" comes back unchanged.
    const struct { const char *server, *user, *password; int kind; const char *expected; } cases[] = {
        {"MYDSN", "u", "p", ntAuto, "DSN=MYDSN;UID=u;PWD=p"},
        {"/etc/db.dsn", "u", "p", ntAuto, "FILEDSN=/etc/db.dsn;UID=u;PWD=p"},
        {"DRIVER=x;DATABASE=y", "u", "p", ntAuto, "DRIVER=x;DATABASE=y;UID=u;PWD=p"},
        {"DRIVER=x;UID=a;PWD=b", "u", "p", ntAuto, "DRIVER=x;UID=a;PWD=b"},
        {"DRIVER=x", "", "", ntAuto, "DRIVER=x"},
        {"MY.DSN", "u", "p", ntAuto, "DSN=MY.DSN;UID=u;PWD=p"}, // ".dsn" is case-sensitive
        {"a.dsn", "u", "p", ntName, "DSN=a.dsn;UID=u;PWD=p"},
        {"MYDSN", "u", "p}w", ntAuto, "DSN=MYDSN;UID=u;PWD={p}}w}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        // A new object for each case keeps a value set in one row from leaking into the next.
        TODBCConnection connection;
        connection.SetProp(prServer, c.server);
        connection.SetProp(prUsername, c.user);
        connection.SetProp(prPassword, c.password);
        connection.SetProp(prDSNType, c.kind);
        EXPECT_EQ(connection.BuildConnectionString(), QString::fromUtf8(c.expected));
    }
}

TEST(ConnectionStringLog, HidesEveryPassword)
{
    // Keywords match in either case and also as the tail of a longer one, such as NEWPWD. Blanks
    // before the "=" stay, while those after it go with the value. In "{se;cr}}et}" neither the
    // ";" nor the doubled "}}" ends the value, so masking runs to the last brace and "UID=u"
    // survives.
    const struct { const char *text, *expected; } cases[] = {
        {"driver={IBM DB2 ODBC DRIVER};database=S;uid=u;pwd=secret",
         "driver={IBM DB2 ODBC DRIVER};database=S;uid=u;pwd=***"},
        {"DSN=x;PWD={se;cr}}et};UID=u", "DSN=x;PWD=***;UID=u"},
        {"DSN=x;Password=a", "DSN=x;Password=***"},
        {"DSN=x; pwd ={a;b=c", "DSN=x; pwd =***"}, // an unclosed brace runs to the end
        {"DSN=x;NEWPWD=fresh;UID=u", "DSN=x;NEWPWD=***;UID=u"},
        {"DSN=x;SSLPassword=a;DB2Password=b", "DSN=x;SSLPassword=***;DB2Password=***"},
        // A blank before the brace does not let the value's ";" end it early.
        {"DSN=x;PWD= {se;cret};UID=u", "DSN=x;PWD=***;UID=u"},
        {"DSN=x;PASSWORD=  {a;b};UID=u", "DSN=x;PASSWORD=***;UID=u"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MaskConnectionStringPassword(QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.expected));
}

TEST_F(TDB2ConnectionTest, ConnectCallsTheDriverWithoutDialogAndReadsItsFacts)
{
    QStringList trace;
    SetCliTraceHook([&](const QString &line) { trace << line; });
    auto connection = NewConnection(QStringLiteral("SAMPLE"), QStringLiteral("dbhost"), 0,
                                    QStringLiteral("db2inst1"), QStringLiteral("secret"));
    connection->SetProp(prConnectionTimeout, 15);
    connection->Connect(QString());
    // The hook refers to the local list and is process-wide, so it is removed before the first
    // check that can leave the test early.
    SetCliTraceHook(nullptr);

    // The time-out of 15 has to be set on D1 before SQLDriverConnectW, since a login time-out only
    // matters while connecting. The null window handle and the final 0 keep the driver from
    // prompting. The two SQLGetInfoW calls read the facts checked below.
    EXPECT_EQ(FFake.Log(),
              QStringList({"SQLAllocHandle(ENV, null) -> E1", "SQLSetEnvAttr(E1, 200, 3, 0)",
                           "SQLAllocHandle(DBC, E1) -> D1", "SQLSetConnectAttrW(D1, 103, 15, 0)",
                           "SQLDriverConnectW(D1, null, \"driver={IBM DB2 ODBC DRIVER};"
                           "database=SAMPLE;hostname=dbhost;port=50000;protocol=TCPIP;"
                           "uid=db2inst1;pwd=secret\", null, 0, 0)",
                           "SQLGetInfoW(D1, 77)", "SQLGetInfoW(D1, 28)"}));
    EXPECT_TRUE(connection->GetConnected());
    EXPECT_EQ(connection->DriverODBCVersion(), 0x0350);
    EXPECT_EQ(connection->IdentCase(), icUpper);
    // One connect traces exactly one line. ASSERT stops the test here otherwise, because first()
    // must not be called on an empty list.
    ASSERT_EQ(trace.size(), 1);
    // The driver call above carries the real password; the traced line must not.
    EXPECT_FALSE(trace.first().contains(QLatin1String("secret")));
    EXPECT_EQ(connection->GetServerVersionFull(), QStringLiteral("FAKE 11.05.0000"));
    EXPECT_EQ(connection->GetClientVersion(), QStringLiteral("11.05.0001"));

    connection->Disconnect();
    // Only the last two calls are compared: the session is closed before its handle is freed.
    EXPECT_EQ(FFake.Log().mid(FFake.Log().size() - 2),
              QStringList({"SQLDisconnect(D1)", "SQLFreeHandle(DBC, D1)"}));
    EXPECT_FALSE(connection->GetConnected());
    connection->Disconnect(); // harmless when not connected
}

// The trace hook is process-wide: a connection used in one thread traces through it while
// another thread replaces it. Every connect must reach exactly one hook, and a hook must not
// be freed while it runs.
TEST_F(TDB2ConnectionTest, TraceHookMayChangeWhileAnotherThreadConnects)
{
    std::atomic<int> lines{0};
    // The padding keeps the hook out of the function object's own storage, so that a hook
    // replaced during its call would be freed under it.
    const auto newHook = [&lines] {
        // The array is value-initialised, so pad[0] is 0 and each call adds exactly 1.
        return [&lines, pad = std::array<char, 64>{}](const QString &) { lines += 1 + pad[0]; };
    };
    // Installed before the other thread starts, so even the first connect finds a hook.
    SetCliTraceHook(newHook());
    // Declared after the counter and therefore run before the counter goes away; no hook that
    // refers to it stays installed.
    const auto unhook = qScopeGuard([] { SetCliTraceHook(nullptr); });
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        while (!done)
            SetCliTraceHook(newHook());
    });
    constexpr int Connects = 300;
    auto connection = NewConnection(QStringLiteral("SAMPLE"), QString(), 0,
                                    QStringLiteral("db2inst1"), QStringLiteral("secret"));
    for (int i = 0; i < Connects; ++i) {
        connection->Connect(QString());
        connection->Disconnect();
    }
    // The thread must be stopped and joined before the count is read and the locals die.
    // Destroying a std::thread that is still joinable ends the program.
    done = true;
    swapper.join();
    // 300 connects give 300 lines: none is lost or doubled while hooks are swapped, and Disconnect
    // adds none.
    EXPECT_EQ(lines, Connects);
}

TEST_F(TDB2ConnectionTest, DriverFactsAreDecoded)
{
    // The major number goes into the high byte and the minor one into the low byte: "03.80" gives
    // 3 and 80, which is 0x0350, and "02.50" gives 0x0232. A missing minor part counts as 0, and
    // text that is no number gives 0 altogether. The unknown identifier case 9 falls back to
    // icMixed.
    const struct { const char *version; int expected; unsigned identCase; TIdentCase ident; }
        cases[] = {{"03.80", 0x0350, 1, icUpper}, {"02.50", 0x0232, 2, icLower},
                   {"3", 0x0300, 3, icSensitive}, {"x.y", 0, 4, icMixed}, {"", 0, 9, icMixed}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        // Reset comes before the facts are set, and both come before Connected(), because the
        // connection reads them while connecting.
        FFake.Reset();
        FFake.InfoText(SQL_DRIVER_ODBC_VER, c.version);
        FFake.InfoNumber(SQL_IDENTIFIER_CASE, c.identCase);
        auto connection = Connected();
        EXPECT_EQ(connection->DriverODBCVersion(), c.expected);
        EXPECT_EQ(connection->IdentCase(), c.ident);
        // Block fetching needs at least 0x0300, so an unreadable version, decoded as 0, turns it
        // off.
        EXPECT_EQ(connection->IsBlockFetchAllowed(), c.expected >= 0x0300);
    }
}

TEST_F(TDB2ConnectionTest, FailedConnectLeavesNoHandle)
{
    auto empty = NewConnection(QStringLiteral("  "), QString(), 0, QString(), QString());
    EXPECT_THROW(empty->Connect(QString()), Exception);
    // The handle D1 is allocated before the connection string is built, so the missing database is
    // noticed with a handle already in hand. The driver is not asked to connect, yet D1 has to be
    // freed.
    EXPECT_TRUE(FFake.Calls("SQLDriverConnectW").isEmpty());
    EXPECT_EQ(FFake.Log().last(), QStringLiteral("SQLFreeHandle(DBC, D1)"));

    FFake.Reset();
    // The second argument picks the call that fails: 1 is the first and 2 the second, while 0
    // makes each call of that function fail.
    FFake.Script("SQLDriverConnectW", 1, SQL_ERROR, "08001", -30081, "no route");
    auto connection = NewConnection(QStringLiteral("SAMPLE"), QString(), 0, QString(), QString());
    try {
        connection->Connect(QString());
        FAIL();
    } catch (const EODBCError &error) {
        EXPECT_EQ(error.State(), QStringLiteral("08001"));
    }
    EXPECT_EQ(FFake.Log().last(), QStringLiteral("SQLFreeHandle(DBC, D1)"));
    EXPECT_FALSE(connection->GetConnected());
    // The handle is cleared as well as freed, so that nothing later can use the stale value.
    EXPECT_EQ(connection->Handle(), nullptr);
}

TEST_F(TDB2ConnectionTest, FailureAfterTheDriverConnectedClosesTheSession)
{
    // The schema is set by a statement that runs once the driver has connected. Its failure
    // therefore leaves an open session, and ODBC does not let a connection handle be freed before
    // SQLDisconnect.
    FFake.Script("SQLExecute", 1, SQL_ERROR, "3F000", -204, "schema not found");
    auto connection = NewConnection(QStringLiteral("SAMPLE"), QString(), 0, QString(), QString());
    connection->SetProp(prSchema, "NOSUCH");
    EXPECT_THROW(connection->Connect(QString()), EODBCError);
    EXPECT_EQ(FFake.Log().mid(FFake.Log().size() - 2),
              QStringList({"SQLDisconnect(D1)", "SQLFreeHandle(DBC, D1)"}));
    EXPECT_FALSE(connection->GetConnected());
    EXPECT_EQ(connection->Handle(), nullptr);
}

TEST_F(TDB2ConnectionTest, FailedDisconnectStillFreesTheHandle)
{
    auto connection = Connected();
    FFake.Script("SQLDisconnect", 1, SQL_ERROR, "08S01", 0, "link down");
    // The error reaches the caller only after the clean-up: the handle is freed and the connection
    // counts as closed although the driver refused to disconnect.
    EXPECT_THROW(connection->Disconnect(), EODBCError);
    EXPECT_EQ(FFake.Log().last(), QStringLiteral("SQLFreeHandle(DBC, D1)"));
    EXPECT_FALSE(connection->GetConnected());
    EXPECT_EQ(connection->Handle(), nullptr);
}

TEST_F(TDB2ConnectionTest, SchemaAndPathAreSetAfterConnectAndOnChange)
{
    auto connection = NewConnection(QStringLiteral("SAMPLE"), QString(), 0,
                                    QStringLiteral("db2inst1"), QString());
    // Before the connect the two values are only kept. Connect then runs the schema statement
    // first and the path second, each on its own statement handle.
    connection->SetProp(prSchema, "SALES");
    connection->SetProp(prFunctionPath, "SYSTEM PATH, \"my funcs\"");
    connection->Connect(QString());
    EXPECT_EQ(FFake.Calls("SQLPrepareW"),
              QStringList({"SQLPrepareW(S1, \"SET SCHEMA SALES\")",
                           "SQLPrepareW(S2, \"SET PATH SYSTEM PATH, \"my funcs\"\")"}));

    // Statement numbers start again at S1, while the open connection keeps working on D1.
    FFake.Reset();
    connection->SetProp(prSchema, "SALES"); // unchanged: nothing runs
    EXPECT_TRUE(FFake.Log().isEmpty());
    // The values go into the statements as written: a string constant names the schema
    // it holds, and a special register is not a name.
    connection->SetProp(prSchema, "'abc'");
    connection->SetProp(prSchema, "USER");
    connection->SetProp(prFunctionPath, "'fn', CURRENT PATH");
    EXPECT_EQ(FFake.Calls("SQLPrepareW"),
              QStringList({"SQLPrepareW(S1, \"SET SCHEMA 'abc'\")",
                           "SQLPrepareW(S2, \"SET SCHEMA USER\")",
                           "SQLPrepareW(S3, \"SET PATH 'fn', CURRENT PATH\")"}));
    // An empty schema goes back to the default, the user name of the logon. The property itself
    // still reads back as empty, not as the name put into the statement.
    connection->SetProp(prSchema, "");
    EXPECT_EQ(FFake.Calls("SQLPrepareW").last(),
              QStringLiteral("SQLPrepareW(S4, \"SET SCHEMA db2inst1\")"));
    Variant value;
    connection->GetProp(prSchema, value);
    EXPECT_EQ(value.AsString(), QString());

    connection->Disconnect();
    // SetProp accepts a schema on a closed connection, as at the start of this test, but SetSchema
    // has a statement to run and raises.
    EXPECT_THROW(connection->SetSchema(QStringLiteral("X")), Exception);
}

TEST_F(TDB2ConnectionTest, CurrentSchemaComesFromTheServerOrTheSetting)
{
    auto connection = Connected();
    // The server pads the name with blanks; the connection must strip them from both ends.
    FFake.Result("VALUES (CURRENT SCHEMA)", "  DB2INST1   ");
    EXPECT_EQ(connection->GetCachedSchema(), QStringLiteral("DB2INST1"));
    EXPECT_EQ(FFake.Calls("SQLPrepareW").size(), 1);
    EXPECT_EQ(connection->GetCachedSchema(), QStringLiteral("DB2INST1")); // kept
    EXPECT_EQ(FFake.Calls("SQLPrepareW").size(), 1);

    // The answer changes from DB2INST1 to empty, which shows that GetCurrentSchema asks the server
    // again instead of using the kept value.
    FFake.Result("VALUES (CURRENT SCHEMA)", "");
    EXPECT_EQ(connection->GetCurrentSchema(), QString());

    // The scripted answer is still empty here, so SALES can only come from the setting.
    connection->SetSchema(QStringLiteral("sales"));
    EXPECT_EQ(connection->GetCachedSchema(), QStringLiteral("SALES")); // folded like DB2
}

TEST_F(TDB2ConnectionTest, CachedSchemaIsTheOneTheServerUses)
{
    // What SET SCHEMA takes in the place of a name only the server resolves; the cache holds
    // the schema the server then uses.
    const struct { const char *schema, *cached; bool askServer; } cases[] = {
        {"sales", "SALES", false},
        {" Sales_2# ", "SALES_2#", false},
        {"\"my \"\"x\"\"\"", "my \"x\"", false},
        {"'abc'", "abc", false},
        {"'it''s'", "it's", false},
        {"USER", "DB2INST1", true},
        {"session_user", "DB2INST1", true},
        {"SYSTEM_USER", "DB2INST1", true},
        {"CURRENT_USER", "DB2INST1", true},
        {"CURRENT USER", "DB2INST1", true},
        {"CURRENT SCHEMA", "DB2INST1", true},
        {"CURRENT_SCHEMA", "DB2INST1", true},
        {":hv", "DB2INST1", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.schema);
        auto connection = Connected();
        FFake.Result("VALUES (CURRENT SCHEMA)", "DB2INST1");
        connection->SetProp(prSchema, c.schema);
        // Drops the SET SCHEMA statement from the log, so that the count below covers only what
        // GetCachedSchema asks.
        FFake.ClearLog();
        EXPECT_EQ(connection->GetCachedSchema(), QString::fromUtf8(c.cached));
        const QStringList asked = FFake.Calls("SQLPrepareW");
        ASSERT_EQ(asked.size(), c.askServer ? 1 : 0);
        if (c.askServer)
            EXPECT_TRUE(asked.first().endsWith(QStringLiteral(", \"VALUES (CURRENT SCHEMA)\")")));
    }
}

TEST_F(TDB2ConnectionTest, TransactionsSwitchAutocommitAndEndWithTheDriver)
{
    auto connection = Connected();
    TDlTransaction *transaction = connection->GetInternalTransaction();
    // The second number is the ODBC value the driver gets, not the value of the enum. ilIsolated
    // and ilSnapshot both become 8.
    const struct { TDlIsolationLevel level; int cli; } levels[] = {
        {ilReadCommitted, 2}, {ilReadUnCommitted, 1}, {ilRepeatableRead, 4}, {ilIsolated, 8},
        {ilSnapshot, 8}};
    for (const auto &c : levels) {
        SCOPED_TRACE(c.level);
        FFake.Reset();
        transaction->SetProp(prIsolationLevel, static_cast<int>(c.level));
        transaction->StartTransaction();
        transaction->Commit();
        // The isolation level must be set while autocommit is still on, because ODBC does not
        // allow it to change inside an open transaction. Autocommit is then switched off, the work
        // ended with SQLEndTran, whose last 0 means commit, and autocommit switched on again.
        EXPECT_EQ(FFake.Log(),
                  QStringList({QStringLiteral("SQLSetConnectAttrW(D1, 108, %1, 0)").arg(c.cli),
                               "SQLSetConnectAttrW(D1, 102, 0, 0)", "SQLEndTran(DBC, D1, 0)",
                               "SQLSetConnectAttrW(D1, 102, 1, 0)"}));
    }

    FFake.Reset();
    transaction->StartTransaction();
    transaction->Savepoint(QStringLiteral("SP1"));
    // Rolling back to a savepoint does not remove it, so releasing it afterwards is still valid.
    transaction->RollbackToSavepoint(QStringLiteral("SP1"));
    transaction->ReleaseSavepoint(QStringLiteral("SP1"));
    transaction->Rollback();
    EXPECT_EQ(FFake.Calls("SQLPrepareW"),
              QStringList({"SQLPrepareW(S1, \"SAVEPOINT SP1 ON ROLLBACK RETAIN CURSORS\")",
                           "SQLPrepareW(S2, \"ROLLBACK TO SAVEPOINT SP1\")",
                           "SQLPrepareW(S3, \"RELEASE SAVEPOINT SP1\")"}));
    // The last argument 1 makes this SQLEndTran a rollback; autocommit comes back just as after a
    // commit.
    EXPECT_EQ(FFake.Log().mid(FFake.Log().size() - 2),
              QStringList({"SQLEndTran(DBC, D1, 1)", "SQLSetConnectAttrW(D1, 102, 1, 0)"}));
}

TEST_F(TDB2ConnectionTest, TransactionMisuseRaisesWithoutCallingTheDriver)
{
    auto connection = Connected();
    TDlTransaction *transaction = connection->GetInternalTransaction();
    // The rows share one transaction and run in this order. The one that closes the connection has
    // to stay last, as the others expect an open one.
    const struct { const char *name; std::function<void()> action; const char *message; } cases[] = {
        {"commit", [&] { transaction->Commit(); }, "Can't perform operation on inactive transaction"},
        {"rollback", [&] { transaction->Rollback(); },
         "Can't perform operation on inactive transaction"},
        {"savepoint", [&] { transaction->Savepoint("A"); },
         "Can't perform operation on inactive transaction"},
        {"custom level",
         [&] {
             transaction->SetProp(prIsolationLevel, static_cast<int>(ilCustom));
             transaction->StartTransaction();
         },
         "Unsupported transaction isolation level"},
        {"closed connection",
         [&] {
             // Undoes the custom level of the row before, so that the closed connection is the
             // only thing left to complain about.
             transaction->SetProp(prIsolationLevel, static_cast<int>(ilReadCommitted));
             connection->Disconnect();
             // Clears the calls of the Disconnect; the empty log checked below then speaks for
             // StartTransaction alone.
             FFake.Reset();
             transaction->StartTransaction();
         },
         "One of the connections in the transaction is not active"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.action();
            FAIL() << "no error";
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(), QString::fromUtf8(c.message));
        }
        EXPECT_TRUE(FFake.Log().isEmpty());
    }
}

TEST_F(TDB2ConnectionTest, CheckIsValidRaisesOnlyForALostConnection)
{
    auto connection = Connected();
    connection->CheckIsValid();
    EXPECT_EQ(FFake.Calls("SQLPrepareW"), QStringList({"SQLPrepareW(S1, \"SELECT 1\")"}));

    // Class 08 and 40003 mean the link is gone and must raise. With 42601 or 57014 the server has
    // answered, so the connection is alive and the failed probe is swallowed.
    const struct { const char *state; bool lost; } cases[] = {
        {"08S01", true}, {"08001", true}, {"08003", true}, {"40003", true},
        {"42601", false}, {"57014", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        FFake.Reset();
        FFake.Script("SQLExecute", 1, SQL_ERROR, c.state, -1, "failed");
        if (c.lost)
            EXPECT_THROW(connection->CheckIsValid(), EODBCError);
        else
            EXPECT_NO_THROW(connection->CheckIsValid());
        // The probe's statement is freed on both ways out, whether the error is raised or
        // swallowed.
        EXPECT_EQ(FFake.Log().last(), QStringLiteral("SQLFreeHandle(STMT, S1)"));
    }
}

TEST_F(TDB2ConnectionTest, ErrorHookDecidesBetweenRaiseAndSilentAbort)
{
    auto connection = Connected();
    FFake.Script("SQLExecute", 0, SQL_ERROR, "42601", -104, "syntax");
    EXPECT_THROW(connection->ExecuteSQL(QStringLiteral("BAD")), EODBCError); // no hook

    int calls = 0;
    connection->SetOnError([&](EDAError &error, bool &fail, bool &, bool &, int, TConnLostCause &) {
        ++calls;
        EXPECT_EQ(error.Message(), QStringLiteral("syntax"));
        // Clearing the flag does not make the statement succeed: the caller gets EAbort in place
        // of the driver's error.
        fail = false;
    });
    EXPECT_THROW(connection->ExecuteSQL(QStringLiteral("BAD")), EAbort);
    EXPECT_EQ(calls, 1);
}

TEST_F(TDB2ConnectionTest, ReconnectLoopRunsTheHooksInOrder)
{
    auto connection = Connected();
    QStringList events;
    connection->SetOnReconnected([&] { events << "reconnected"; });
    connection->SetOnReconnectFailed([&] { events << "reconnect failed"; });
    // Set after the first connect, so the 7 has to turn up on the handle that the reconnect opens.
    connection->SetProp(prConnectionTimeout, 7);

    // Attempt 0 asks to reconnect and repeat: one reconnect, then the fail-over signal.
    connection->SetOnError([&](EDAError &, bool &, bool &reconnect, bool &reexecute, int attempt,
                               TConnLostCause &cause) {
        events << QStringLiteral("error %1").arg(attempt);
        reconnect = true;
        reexecute = true;
        cause = clExecute;
    });
    // Only the first execution fails. The connection comes back, but ExecuteSQL does not return
    // normally: EFailOver carries the cause chosen by the hook out to the caller.
    FFake.Script("SQLExecute", 1, SQL_ERROR, "08S01", -30081, "lost");
    try {
        connection->ExecuteSQL(QStringLiteral("UPDATE T SET A = 1"));
        FAIL() << "no fail-over";
    } catch (const EFailOver &failOver) {
        EXPECT_EQ(failOver.LostCause(), clExecute);
    }
    EXPECT_EQ(events, QStringList({"error 0", "reconnected"}));
    EXPECT_TRUE(connection->GetConnected());
    EXPECT_TRUE(connection->Reconnected());
    // The old handle is closed, the new one uses the restored time-out. The failed statement
    // went with the old handle, although the new handle may have the same value.
    EXPECT_TRUE(FFake.Log().contains("SQLFreeHandle(DBC, D1)"));
    EXPECT_TRUE(FFake.Log().contains("SQLSetConnectAttrW(D2, 103, 7, 0)"));
    EXPECT_TRUE(FFake.Calls("SQLFreeHandle").filter("STMT").isEmpty());

    // Reconnects that fail ask the hook again until it gives up; then the reconnect-failed
    // hook runs once and the error is raised. Errors while reconnecting start no new loop.
    events.clear();
    FFake.Reset();
    FFake.Script("SQLExecute", 1, SQL_ERROR, "08S01", -30081, "lost");
    FFake.Script("SQLDriverConnectW", 0, SQL_ERROR, "08001", -30081, "refused");
    connection->SetOnError([&](EDAError &, bool &, bool &reconnect, bool &, int attempt,
                               TConnLostCause &) {
        events << QStringLiteral("error %1").arg(attempt);
        // Attempts 0 and 1 ask for a reconnect and attempt 2 gives up, which makes three hook
        // calls but two connects.
        reconnect = attempt < 2;
    });
    try {
        connection->ExecuteSQL(QStringLiteral("UPDATE T SET A = 1"));
        FAIL() << "no error";
    } catch (const EODBCError &error) {
        // The caller sees the error that started the loop, "lost", not the "refused" of the failed
        // reconnects.
        EXPECT_EQ(error.Message(), QStringLiteral("lost"));
    }
    EXPECT_EQ(events, QStringList({"error 0", "error 1", "error 2", "reconnect failed"}));
    EXPECT_EQ(FFake.Calls("SQLDriverConnectW").size(), 2);
    EXPECT_FALSE(connection->GetConnected());
}

// What the reconnect loop and a connection going away swallow still reaches the log.
TEST_F(TDB2ConnectionTest, SwallowedReconnectAndDestructorFailuresAreLogged)
{
    QStringList lines;
    // Setting a sink returns the one before, which the guard puts back. The lambda is mutable so
    // that it can move the old sink out. The connections are declared after the guard and thus die
    // while this sink is still in place.
    const auto restore = qScopeGuard([previous = SetCleanupLogSink(
                                          [&](const QString &line) { lines << line; })]() mutable {
        SetCleanupLogSink(std::move(previous));
    });

    auto connection = Connected();
    connection->SetOnError([&](EDAError &, bool &, bool &reconnect, bool &, int attempt,
                               TConnLostCause &) { reconnect = attempt < 1; });
    FFake.Script("SQLExecute", 1, SQL_ERROR, "08S01", -30081, "lost");
    FFake.Script("SQLDisconnect", 1, SQL_ERROR, "08S01", -30081, "link down");
    FFake.Script("SQLDriverConnectW", 0, SQL_ERROR, "08001", -30081, "refused");
    EXPECT_THROW(connection->ExecuteSQL(QStringLiteral("UPDATE T SET A = 1")), EODBCError);
    // A failure to close the lost handle does not stop the reconnect: both errors are logged in
    // the order they happen, and the caller gets only the one from the statement.
    EXPECT_EQ(lines, QStringList({"Closing the lost connection failed: link down",
                                  "Reconnecting failed: refused"}));

    lines.clear();
    // Also drops the script that refuses each connect; with it still active the next Connected()
    // would fail.
    FFake.Reset();
    auto leaving = Connected();
    FFake.Script("SQLDisconnect", 1, SQL_ERROR, "08S01", -30081, "link down");
    // A destructor must not let an exception out, so the failed disconnect ends in the log and the
    // handle is still freed.
    leaving.reset();
    EXPECT_EQ(lines, QStringList{"Disconnecting a connection that goes away failed: link down"});
    EXPECT_EQ(FFake.Log().last(), QStringLiteral("SQLFreeHandle(DBC, D1)"));
}

TEST_F(TDB2ConnectionTest, GenericKindLoadsTheDriverManagerOfItsOption)
{
    // The setting is process-wide: put back whatever happens below.
    const auto restore = qScopeGuard(
        [saved = GetODBCDriverManager()] { SetODBCDriverManager(saved); });
    TODBCConnection connection;
    // Has to be set before Connect, which calls the driver through the library named here.
    connection.SetProp(prDriverManager, TOLVANE_FAKE_CLI);
    connection.SetProp(prServer, "ORDERS");
    connection.SetProp(prUsername, "u");
    connection.SetProp(prPassword, "p");
    connection.Connect(QString());
    EXPECT_TRUE(FFake.Log().contains(
        "SQLDriverConnectW(D1, null, \"DSN=ORDERS;UID=u;PWD=p\", null, 0, 0)"));
    EXPECT_THROW(connection.Enlist(nullptr), Exception);
}

TEST_F(TDB2ConnectionTest, OpenSQLWithoutRowsAnswersNone)
{
    // Without a description at prepare time the execution alone tells whether rows come:
    // either way each statement runs once and one without rows answers none.
    for (const bool describeOnPrepare : {true, false}) {
        SCOPED_TRACE(describeOnPrepare);
        auto connection = Connected();
        connection->SetProp(prDetectFieldsOnPrepare, describeOnPrepare);
        auto none = connection->OpenSQL(QStringLiteral("SET SCHEMA SALES"));
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(FFake.Calls("SQLExecute").size(), 1);
        // With no record set to hand out, OpenSQL has to free its statement itself before it
        // returns.
        EXPECT_TRUE(FFake.Log().last().startsWith(QStringLiteral("SQLFreeHandle(STMT, ")));

        FFake.ClearLog();
        // Each line of the text is one row and "<null>" stands for a null value, so this gives
        // three records. Rows and columns count from 0, which makes row 2 the "3".
        FFake.Result("VALUES 1", "1\n<null>\n3");
        auto rows = connection->OpenSQL(QStringLiteral("VALUES 1"));
        ASSERT_NE(rows, nullptr);
        ASSERT_EQ(RecordCount(*rows), 3);
        EXPECT_EQ(FieldText(*rows, 2, 0), QStringLiteral("3"));
        EXPECT_EQ(FFake.Calls("SQLExecute").size(), 1);
        // While rows are open their statement belongs to the record set; releasing the record set
        // frees it.
        connection->ReleaseInternalRecordSet(rows);
        EXPECT_TRUE(FFake.Log().last().startsWith(QStringLiteral("SQLFreeHandle(STMT, ")));
    }
}

TEST_F(TDB2ConnectionTest, SharedHandleStaysWithItsOwner)
{
    auto owner = Connected();
    TDB2Connection sharer;
    sharer.AssignConnect(owner.get());
    EXPECT_TRUE(sharer.GetConnected());
    EXPECT_EQ(sharer.Handle(), owner->Handle());
    TDB2Connection other;
    // Sharing can be chained: this one takes over a handle that the sharer itself only borrows.
    other.AssignConnect(&sharer);
    sharer.Disconnect();
    other.AssignConnect(nullptr);
    EXPECT_TRUE(FFake.Log().isEmpty()); // nothing was closed or freed
    EXPECT_TRUE(owner->GetConnected());
    // The owner's handle still works after both borrowers have let go of it.
    owner->CheckIsValid();
}

TEST(DlConnectionProps, SettingsTravelByCode)
{
    TDB2Connection connection;
    Variant value;
    connection.SetProp(prIsolationLevel, static_cast<int>(ilRepeatableRead));
    connection.GetProp(prIsolationLevel, value);
    // The property holds the value of the enum, 2, whereas the driver is given 4 for the same
    // level.
    EXPECT_EQ(value.AsInteger(), 2);
    connection.GetProp(prMaxStringSize, value);
    // Never set above, so this is the default, as is the proxy setting read next.
    EXPECT_EQ(value.AsInteger(), 4000);
    connection.GetProp(prProxyResolveDNS, value);
    EXPECT_TRUE(value.AsBoolean());
    connection.SetProp(prProxyPort, 3128);
    connection.GetProp(prProxyPort, value);
    EXPECT_EQ(value.AsInteger(), 3128);
    try {
        // An unknown code is refused with an assertion error whose message is the code itself.
        connection.SetProp(12345, 1);
        FAIL();
    } catch (const EAssertionFailed &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("12345"));
    }

    // The driver manager is process-wide: put back whatever happens below. A DB2 connection
    // sets and reads it as the generic kind does.
    const auto restore = qScopeGuard(
        [saved = GetODBCDriverManager()] { SetODBCDriverManager(saved); });
    EXPECT_TRUE(connection.SetProp(prDriverManager, "libodbc-db2.so"));
    EXPECT_EQ(GetODBCDriverManager(), QStringLiteral("libodbc-db2.so"));
    TODBCConnection generic;
    generic.GetProp(prDriverManager, value);
    EXPECT_EQ(value.AsString(), QStringLiteral("libodbc-db2.so"));
    generic.SetProp(prDriverManager, "libodbc-test.so");
    connection.GetProp(prDriverManager, value);
    EXPECT_EQ(value.AsString(), QStringLiteral("libodbc-test.so"));
}

TEST_F(TDB2ConnectionTest, ReconnectDuringAFailedDisconnectKeepsTheNewHandle)
{
    auto connection = Connected();
    connection->SetOnError([](EDAError &, bool &, bool &reconnect, bool &, int attempt,
                              TConnLostCause &) { reconnect = attempt == 0; });
    FFake.Script("SQLDisconnect", 1, SQL_ERROR, "08S01", -30081, "lost");
    // The hook runs inside the failing Disconnect and opens D2 before the error gets out. The
    // clean-up that follows must free D1, the handle it started with, and not whatever handle is
    // current by then. The caller still gets the error, although the connection is open again.
    EXPECT_THROW(connection->Disconnect(), EODBCError);
    // The old handle is freed, the one of the reconnect stays open and in use.
    EXPECT_TRUE(FFake.Log().contains("SQLFreeHandle(DBC, D1)"));
    EXPECT_FALSE(FFake.Log().contains("SQLFreeHandle(DBC, D2)"));
    EXPECT_TRUE(connection->GetConnected());
    EXPECT_NE(connection->Handle(), nullptr);
    connection->CheckIsValid();
}

TEST_F(TDB2ConnectionTest, ReconnectDuringAFailedConnectKeepsOnlyTheNewHandle)
{
    // SQLDisconnect is due only if the driver had connected, so a refusal by the driver leaves
    // just a handle to free. Failing facts come after that point and need both calls.
    const struct { const char *name, *function; bool reachedServer, reconnects; } cases[] = {
        {"driver refuses", "SQLDriverConnectW", false, true},
        {"facts unreadable", "SQLGetInfoW", true, true},
        {"facts unreadable, reconnect refused", "SQLGetInfoW", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FFake.Reset();
        FFake.Script(c.function, 1, SQL_ERROR, "08001", -30081, "refused");
        // The second SQLDriverConnectW is the one made by the reconnect; the first succeeds in
        // this row.
        if (!c.reconnects)
            FFake.Script("SQLDriverConnectW", 2, SQL_ERROR, "08001", -30081, "refused");
        auto connection =
            NewConnection(QStringLiteral("SAMPLE"), QString(), 0, QString(), QString());
        connection->SetOnError([](EDAError &, bool &, bool &reconnect, bool &, int attempt,
                                  TConnLostCause &) { reconnect = attempt == 0; });
        // Connect raises in each case, even where the reconnect succeeded and left the connection
        // open on D2.
        EXPECT_THROW(connection->Connect(QString()), EODBCError);
        EXPECT_EQ(FFake.Calls("SQLDisconnect"),
                  c.reachedServer ? QStringList({"SQLDisconnect(D1)"}) : QStringList());
        EXPECT_TRUE(FFake.Log().contains("SQLFreeHandle(DBC, D1)"));
        // D2 is freed only when its own connect was refused; otherwise it is the handle in use.
        EXPECT_EQ(FFake.Log().contains("SQLFreeHandle(DBC, D2)"), !c.reconnects);
        EXPECT_EQ(connection->GetConnected(), c.reconnects);
        EXPECT_EQ(connection->Handle() != nullptr, c.reconnects);
    }
}

TEST_F(TDB2ConnectionTest, DestroyedConnectionAsksNoHookAndOpensNothing)
{
    auto connection = Connected();
    int calls = 0;
    connection->SetOnError([&](EDAError &, bool &, bool &reconnect, bool &, int attempt,
                               TConnLostCause &) {
        ++calls;
        reconnect = attempt == 0;
    });
    FFake.Script("SQLDisconnect", 1, SQL_ERROR, "08S01", -30081, "lost");
    connection.reset();
    // The same hook makes an explicit Disconnect reconnect. During destruction it must not run,
    // since a session opened then would belong to an object that is going away.
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(FFake.Calls("SQLAllocHandle").isEmpty());
    EXPECT_TRUE(FFake.Log().contains("SQLFreeHandle(DBC, D1)"));
}

TEST_F(TDB2ConnectionTest, InternalCommandAndRecordSetAreCachedOneEach)
{
    auto connection = Connected();
    auto first = connection->GetInternalCommand();
    auto second = connection->GetInternalCommand();
    // Plain pointers are kept only to compare identity later; ownership goes back to the
    // connection with the release.
    const TDlCommand *kept = first.get();
    connection->ReleaseInternalCommand(first);
    connection->ReleaseInternalCommand(second); // the place is taken: this one is freed
    // Releasing also empties the caller's pointer, both when the object is cached and when it is
    // freed.
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
    auto again = connection->GetInternalCommand();
    EXPECT_EQ(again.get(), kept);
    connection->ReleaseInternalCommand(again);

    auto recordSet = connection->GetInternalRecordSet();
    const TDlRecordSet *keptSet = recordSet.get();
    connection->ReleaseInternalRecordSet(recordSet);
    // OpenSQL draws from the same one-place cache, so the rows arrive in the record set released
    // just before.
    FFake.Result("VALUES 1", "1");
    auto rows = connection->OpenSQL(QStringLiteral("VALUES 1"));
    EXPECT_EQ(rows.get(), keptSet);
    connection->ReleaseInternalRecordSet(rows);
    // A statement without rows answers none, yet the record set taken for it has to return to the
    // cache instead of being lost.
    EXPECT_EQ(connection->OpenSQL(QStringLiteral("SET SCHEMA SALES")), nullptr);
    EXPECT_EQ(connection->GetInternalRecordSet().get(), keptSet); // kept for the next use
}
