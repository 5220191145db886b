// DB2 connection behaviour that holds on the recording fake and on the PostgreSQL rig alike,
// and what only a real server shows: data that a rollback discards, a backend that is killed.
// The rig's tests skip when its environment (tests/rig/postgres.sh env) is absent.
#include "CliTestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <optional>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Test parameter of the suite below: SetUp picks the logon by it, and the instantiation turns it
// into the test's name.
enum TBackend { bkFake, bkRig };

// Runs each TEST_P body once for each backend. A body can tell them apart by FFake, which holds a
// value only under bkFake. It needs this when it must register an answer that a real server would
// work out for itself.
class TDB2BackendTest : public ::testing::TestWithParam<TBackend>
{
protected:
    void SetUp() override
    {
        // The fake is built here, ahead of the connections that the test bodies make.
        if (GetParam() == bkFake) {
            FFake.emplace();
            FLogon = {QString(), QStringLiteral("SAMPLE"), QStringLiteral("db2inst1"),
                      QStringLiteral("secret"), 0};
            // The answer is the logon's user in upper case, db2inst1 to DB2INST1, because the
            // schema test compares with FLogon.User.toUpper(). Change the user and this answer
            // together.
            FFake->Result("VALUES (CURRENT SCHEMA)", "DB2INST1");
        } else if (!RigLogon(FLogon)) {
            // A skip in SetUp also keeps the test body from running, so the bodies can rely on a
            // filled FLogon.
            GTEST_SKIP() << "the database rig is not running (tests/rig/postgres.sh)";
        }
    }

    // The connection is returned unconnected, so the test decides when Connect runs. Without
    // withServer an empty server name is passed and the port stays as it is.
    std::unique_ptr<TDB2Connection> Connection(bool withServer = true)
    {
        return NewConnection(FLogon.Database, withServer ? FLogon.Server : QString(),
                             FLogon.Port, FLogon.User, FLogon.Password);
    }

    // As a fixture member the fake outlives the connections, which are locals of the test bodies
    // and are destroyed first.
    std::optional<TFakeCli> FFake;
    TRigLogon FLogon;
};

} // namespace

TEST_P(TDB2BackendTest, ConnectsWithAndWithoutServer)
{
    // Each round makes a connection of its own, so the second one does not inherit state from the
    // first.
    for (bool withServer : {true, false}) {
        SCOPED_TRACE(withServer);
        auto connection = Connection(withServer);
        connection->Connect(QString());
        EXPECT_TRUE(connection->GetConnected());
        EXPECT_GE(connection->DriverODBCVersion(), 0x0300);
        EXPECT_EQ(connection->IdentCase(), icUpper);
        EXPECT_FALSE(connection->GetServerVersion().isEmpty());
        connection->CheckIsValid();
        connection->Disconnect();
        EXPECT_FALSE(connection->GetConnected());
        // Disconnect has to give up the handle as well as clear the connected flag.
        EXPECT_EQ(connection->Handle(), nullptr);
    }
}

TEST_P(TDB2BackendTest, MissingDatabaseFailsBeforeTheDriverIsAsked)
{
    // The name is one blank rather than an empty string, so a name made only of white space must
    // count as missing too.
    auto connection = NewConnection(QStringLiteral(" "), FLogon.Server, FLogon.Port,
                                    FLogon.User, FLogon.Password);
    try {
        connection->Connect(QString());
        // FAIL records the failure and returns from the test. It throws nothing, so the handler
        // below cannot swallow it.
        FAIL() << "connected";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Database is not specified"));
    }
    // The refused Connect must not leave a handle behind.
    EXPECT_EQ(connection->Handle(), nullptr);
}

TEST_P(TDB2BackendTest, TransactionsRunAtEveryIsolationLevel)
{
    auto connection = Connection();
    connection->Connect(QString());
    TDlTransaction *transaction = connection->GetInternalTransaction();
    // One transaction object serves all the rounds, so each round must end its transaction before
    // the next one sets a level and starts again.
    for (TDlIsolationLevel level :
         {ilReadCommitted, ilReadUnCommitted, ilRepeatableRead, ilIsolated, ilSnapshot}) {
        SCOPED_TRACE(level);
        // The level is set while no transaction is active, ahead of the start it is meant for.
        transaction->SetProp(prIsolationLevel, static_cast<int>(level));
        transaction->StartTransaction();
        EXPECT_TRUE(transaction->GetInTransaction());
        connection->ExecuteSQL(QStringLiteral("SELECT 1 FROM sysibm.sysdummy1"));
        // The order matters: rolling back to a savepoint undoes the work after it but keeps the
        // savepoint itself, so it can still be released afterwards.
        transaction->Savepoint(QStringLiteral("SP1"));
        transaction->RollbackToSavepoint(QStringLiteral("SP1"));
        transaction->ReleaseSavepoint(QStringLiteral("SP1"));
        // One level of the five ends by a rollback and the other four by a commit, so both ways
        // out are covered in one loop.
        if (level == ilRepeatableRead)
            transaction->Rollback();
        else
            transaction->Commit();
        EXPECT_FALSE(transaction->GetInTransaction());
    }
}

TEST_P(TDB2BackendTest, CurrentSchemaIsTheUsersAndTheDefaultPathIsAccepted)
{
    auto connection = Connection();
    connection->Connect(QString());
    EXPECT_EQ(connection->GetCurrentSchema(), FLogon.User.toUpper());
    // There is no assertion here: the test passes if the empty path raises no exception.
    connection->SetFunctionPath(QString());
}

TEST_P(TDB2BackendTest, LongTextIsReadWhole)
{
    // Longer than one piece of the reader, so it arrives in several.
    const QString sql = QStringLiteral("VALUES (REPEAT('ab', 5000))");
    // Two characters repeated 5000 times make 10000.
    const QString expected = QStringLiteral("ab").repeated(5000);
    // The fake is given the answer under the same SQL text that OpenSQL sends below. On the rig
    // FFake is empty and the server evaluates REPEAT itself.
    if (FFake)
        FFake->Result(sql.toUtf8().constData(), expected.toUtf8().constData());
    auto connection = Connection();
    connection->Connect(QString());
    auto recordSet = connection->OpenSQL(sql);
    // This is an ASSERT because the next line dereferences the pointer.
    ASSERT_NE(recordSet, nullptr);
    EXPECT_EQ(FieldText(*recordSet, 0, 0), expected);
    // The record set goes back to the connection that opened it while that connection still
    // exists.
    connection->ReleaseInternalRecordSet(recordSet);
}

INSTANTIATE_TEST_SUITE_P(Backends, TDB2BackendTest, ::testing::Values(bkFake, bkRig),
                         [](const auto &info) {
                             return std::string(info.param == bkFake ? "Fake" : "Rig");
                         });

namespace {

// Tests that need a real server.
class TDB2RigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip returns before FConnection is set, and TearDown still runs afterwards.
        if (!RigLogon(FLogon))
            GTEST_SKIP() << "the database rig is not running (tests/rig/postgres.sh)";
        FConnection = Open();
        // A run that ended without TearDown may have left a table of this name, since process ids
        // are used again.
        FConnection->ExecuteSQL(QStringLiteral("DROP TABLE IF EXISTS %1").arg(FTable));
        FConnection->ExecuteSQL(QStringLiteral("CREATE TABLE %1 (id INTEGER)").arg(FTable));
    }

    void TearDown() override
    {
        // FConnection is null when SetUp skipped, and a connection that is no longer open cannot
        // drop the table.
        if (FConnection && FConnection->GetConnected())
            FConnection->ExecuteSQL(QStringLiteral("DROP TABLE IF EXISTS %1").arg(FTable));
    }

    // Each call opens a further session on the same database, independent of FConnection.
    std::unique_ptr<TDB2Connection> Open()
    {
        auto connection = NewConnection(FLogon.Database, FLogon.Server, FLogon.Port, FLogon.User,
                                        FLogon.Password);
        connection->Connect(QString());
        return connection;
    }

    // The rows of the test's table as another session sees them.
    QString Rows()
    {
        // A fresh session sees only committed rows, which is what lets the tests tell a commit
        // from work still pending in FConnection.
        auto other = Open();
        // Rows 1 and 3 come back as "1,3", with ORDER BY making the text predictable. Over an
        // empty table string_agg gives NULL, which COALESCE turns into an empty text.
        auto recordSet = other->OpenSQL(
            QStringLiteral("SELECT COALESCE(string_agg(id::text, ',' ORDER BY id), '') "
                           "FROM %1").arg(FTable));
        const QString rows = FieldText(*recordSet, 0, 0);
        other->ReleaseInternalRecordSet(recordSet);
        return rows;
    }

    // Returns the text at position 0, 0 of the result. The result is dereferenced unchecked, so
    // the statement must be one that yields a record set with a row.
    QString Scalar(TDB2Connection &connection, const QString &sql)
    {
        auto recordSet = connection.OpenSQL(sql);
        const QString value = FieldText(*recordSet, 0, 0);
        connection.ReleaseInternalRecordSet(recordSet);
        return value;
    }

    TRigLogon FLogon;
    std::unique_ptr<TDB2Connection> FConnection;
    // CTest runs the tests in parallel processes: each has a table of its own.
    const QString FTable =
        QStringLiteral("rig_rows_%1").arg(QCoreApplication::applicationPid());
};

} // namespace

TEST_F(TDB2RigTest, CommitKeepsRollbackDiscardsAndAutocommitReturns)
{
    // This is the connection's own transaction, so the statements sent through FConnection between
    // start and end belong to it.
    TDlTransaction *transaction = FConnection->GetInternalTransaction();
    transaction->StartTransaction();
    FConnection->ExecuteSQL(QStringLiteral("INSERT INTO %1 VALUES (1)").arg(FTable));
    EXPECT_EQ(Rows(), QString()); // not visible before the commit
    transaction->Commit();
    EXPECT_EQ(Rows(), QStringLiteral("1"));

    // The second transaction adds row 2 and drops it again. Row 1 was committed by the first one,
    // so the table still reads "1".
    transaction->StartTransaction();
    FConnection->ExecuteSQL(QStringLiteral("INSERT INTO %1 VALUES (2)").arg(FTable));
    transaction->Rollback();
    EXPECT_EQ(Rows(), QStringLiteral("1"));

    FConnection->ExecuteSQL(QStringLiteral("INSERT INTO %1 VALUES (3)").arg(FTable));
    EXPECT_EQ(Rows(), QStringLiteral("1,3")); // autocommit is back on
}

TEST_F(TDB2RigTest, RollbackToSavepointKeepsEarlierWork)
{
    TDlTransaction *transaction = FConnection->GetInternalTransaction();
    transaction->StartTransaction();
    FConnection->ExecuteSQL(QStringLiteral("INSERT INTO %1 VALUES (1)").arg(FTable));
    // Row 1 is inserted before the savepoint and row 2 after it. The partial rollback takes back
    // only row 2, and the commit then keeps row 1.
    transaction->Savepoint(QStringLiteral("BEFORE_TWO"));
    FConnection->ExecuteSQL(QStringLiteral("INSERT INTO %1 VALUES (2)").arg(FTable));
    transaction->RollbackToSavepoint(QStringLiteral("BEFORE_TWO"));
    transaction->Commit();
    EXPECT_EQ(Rows(), QStringLiteral("1"));
}

TEST_F(TDB2RigTest, IsolationLevelReachesTheServer)
{
    // Each level is paired with the name PostgreSQL reports for it in transaction_isolation.
    const struct { TDlIsolationLevel level; const char *server; } cases[] = {
        {ilReadCommitted, "read committed"}, {ilReadUnCommitted, "read uncommitted"},
        {ilRepeatableRead, "repeatable read"}, {ilIsolated, "serializable"}};
    TDlTransaction *transaction = FConnection->GetInternalTransaction();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.server);
        transaction->SetProp(prIsolationLevel, static_cast<int>(c.level));
        transaction->StartTransaction();
        // The setting is read on the same connection and before the commit, so the answer is the
        // level of the transaction just started.
        EXPECT_EQ(Scalar(*FConnection, QStringLiteral("SHOW transaction_isolation")),
                  QString::fromLatin1(c.server));
        transaction->Commit();
    }
}

TEST_F(TDB2RigTest, SchemaAndPathReachTheServer)
{
    // The schema must exist before it is selected. Its name is written in lower case here, while
    // GetCurrentSchema is expected to report it in upper case.
    FConnection->ExecuteSQL(QStringLiteral("CREATE SCHEMA IF NOT EXISTS rig_sales"));
    FConnection->SetProp(prSchema, "rig_sales");
    EXPECT_EQ(FConnection->GetCurrentSchema(), QStringLiteral("RIG_SALES"));
    FConnection->SetProp(prFunctionPath, "SYSTEM PATH, USER");
    // The path is read back from a server setting, which shows that it left the client and was not
    // merely stored in the connection object.
    EXPECT_EQ(Scalar(*FConnection, QStringLiteral("SHOW tolvane.function_path")),
              QStringLiteral("SYSTEM PATH, USER"));
    // Functions of the compatibility schema still resolve after the schema changed.
    EXPECT_EQ(Scalar(*FConnection,
                     QStringLiteral("VALUES (TIMESTAMP_FORMAT('2024-02-29 13:45:00', "
                                    "'YYYY-MM-DD HH24:MI:SS'))")),
              QStringLiteral("2024-02-29 13:45:00"));
    // The property is emptied before the schema it names is dropped.
    FConnection->SetProp(prSchema, "");
    FConnection->ExecuteSQL(QStringLiteral("DROP SCHEMA rig_sales"));
}

TEST_F(TDB2RigTest, KilledBackendIsLostAndDisconnectStillFreesTheHandle)
{
    // The victim is a second session, so FConnection survives to send the kill and to drop the
    // table in TearDown.
    auto victim = Open();
    const QString pid = Scalar(*victim, QStringLiteral("VALUES (pg_backend_pid())"));
    // The check must pass while the backend lives, otherwise the failure expected below would
    // prove nothing.
    victim->CheckIsValid();
    FConnection->ExecuteSQL(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));

    try {
        victim->CheckIsValid();
        FAIL() << "the lost connection passed the test";
    } catch (const EODBCError &error) {
        // SQLSTATE class 08 covers connection exceptions, and 40003 means that the outcome of a
        // statement is unknown. Either one is accepted as the sign of a lost link.
        EXPECT_TRUE(error.State().startsWith(QLatin1String("08")) ||
                    error.State() == QLatin1String("40003"))
            << error.State().toStdString();
    }
    try {
        victim->Disconnect();
    } catch (const EODBCError &) {
        // The driver may report the lost link; the handle is released all the same.
    }
    // Both checks run whether or not Disconnect threw.
    EXPECT_FALSE(victim->GetConnected());
    EXPECT_EQ(victim->Handle(), nullptr);
}

TEST_F(TDB2RigTest, KeyViolationIsRecognised)
{
    // SetUp creates the table without a key. Without this index the second insert would simply
    // succeed.
    FConnection->ExecuteSQL(QStringLiteral("CREATE UNIQUE INDEX ON %1 (id)").arg(FTable));
    FConnection->ExecuteSQL(QStringLiteral("INSERT INTO %1 VALUES (1)").arg(FTable));
    try {
        FConnection->ExecuteSQL(QStringLiteral("INSERT INTO %1 VALUES (1)").arg(FTable));
        FAIL() << "duplicate key accepted";
    } catch (const EODBCError &error) {
        // The error must be classified as a key violation; the SQLSTATE is printed if it is not.
        EXPECT_TRUE(error.IsKeyViolation()) << error.State().toStdString();
        EXPECT_FALSE(error.Message().isEmpty());
    }
}

TEST_F(TDB2RigTest, CompatibilitySchemaAnswersTheCatalogQueries)
{
    // The key lists code before id, the reverse of the column order, so a mix-up of key position
    // and column position would show. The catalog query below therefore expects ID:2 and CODE:1,
    // and "-" for note, which is outside the key.
    FConnection->ExecuteSQL(
        QStringLiteral("CREATE TABLE %1_keyed (id INTEGER GENERATED ALWAYS AS IDENTITY, "
                       "code VARCHAR(10) NOT NULL, note CLOB, PRIMARY KEY (code, id))")
            .arg(FTable));
    // The table is created under a lower-case name, but the catalog views are asked for it in
    // upper case.
    const QString table = (FTable + QStringLiteral("_keyed")).toUpper();
    // The last case expects "none" because this session has not generated an identity value yet,
    // so the loop has to run before the insert that follows it.
    const struct { QString sql, expected; } cases[] = {
        {QStringLiteral("SELECT ibmreqd FROM sysibm.sysdummy1"), QStringLiteral("Y")},
        {QStringLiteral("select CURRENT schema from sysibm.sysdummy1"), QStringLiteral("TOLVANE")},
        {QStringLiteral("select name from sysibm.SYSSCHEMATA where name = 'TOLVANE'"),
         QStringLiteral("TOLVANE")},
        {QStringLiteral("select count(*) from sysibm.sysversions where VERSIONNUMBER <> ''"),
         QStringLiteral("1")},
        {QStringLiteral("SELECT string_agg(COLNAME || ':' || COALESCE(KEYSEQ::text, '-') || ':' "
                        "|| GENERATED, ',' ORDER BY COLNO) FROM syscat.COLUMNS WHERE "
                        "tabschema='TOLVANE' and tabname='%1'")
             .arg(table),
         // CHAR blanks vanish in the concatenation: a column without generation reads ""
         QStringLiteral("ID:2:A,CODE:1:,NOTE:-:")},
        {QStringLiteral("SELECT TYPE FROM syscat.TABLES WHERE TABNAME = '%1'").arg(table),
         QStringLiteral("T")},
        {QStringLiteral("VALUES (TIMESTAMP_FORMAT('1999-12-31 23:59:58', 'YYYY-MM-DD HH24:MI:SS'))"),
         QStringLiteral("1999-12-31 23:59:58")},
        {QStringLiteral("VALUES (COALESCE(IDENTITY_VAL_LOCAL()::text, 'none'))"),
         QStringLiteral("none")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        EXPECT_EQ(Scalar(*FConnection, c.sql), c.expected);
    }
    // The insert leaves id to the identity column, whose first value is 1.
    FConnection->ExecuteSQL(
        QStringLiteral("INSERT INTO %1_keyed (code) VALUES ('A')").arg(FTable));
    EXPECT_EQ(Scalar(*FConnection, QStringLiteral("VALUES (IDENTITY_VAL_LOCAL())")),
              QStringLiteral("1"));
    // TearDown drops only FTable, so this second table must be dropped here.
    FConnection->ExecuteSQL(QStringLiteral("DROP TABLE %1_keyed").arg(FTable));
}
