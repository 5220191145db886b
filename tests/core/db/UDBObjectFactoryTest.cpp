/*
 * Checks how a database kind's name is turned into working objects: the factories build a class
 * name from the kind, look it up among the classes registered by KeepDB2Classes and return an
 * instance tied to a connection. The same run covers the read buffer setting, the splitting and
 * running of SQL scripts, and the row counter. No database is reached: tests that run statements
 * script the answers and failures on a TFakeCli and then read its log.
 */
#include "core/db/dialect/UDBObjectFactory.h"

#include "CliTestSupport.h"
#include "ErrorMessage.h"
#include "FakeConnection.h"
#include "Utf8Text.h"
#include "core/base/URttiUtil.h"
#include "core/db/dialect/UDB2DBDictionary.h"
#include "core/db/dialect/UDB2DBHelper.h"
#include "core/db/dialect/UDB2RecordCounter.h"
#include "core/db/sql/UDB2Writer.h"
#include "core/db/sql/UUniSqlExecutor.h"
#include "core/read/UDateFormatParser.h"
#include "data/access/universal/UUniConnection.h"
#include "platform/UFileIO.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Stands for a writer class of the wrong type under the writer's name.
class TNotAWriter : public TObject
{
};

} // namespace

TEST(TDBObjectFactory, CreatesTheDialectOfAKindByName)
{
    TDBObjectFactory::KeepDB2Classes();
    // The temporary owner lives until the end of the full expression, so the raw pointer is still
    // valid while it is cast and compared.
    EXPECT_NE(dynamic_cast<TDB2DBHelper *>(TDBObjectFactory::CreateDBHelper(QStringLiteral("DB2")).get()),
              nullptr);
    EXPECT_NE(TDBConvertObjectFactory::CreateDateFormatParser(QStringLiteral("DB2")), nullptr);
    try {
        // The kind's name is mapped to the prefix MsSql before the look-up, and the error gives
        // the full class name that was not registered.
        TDBObjectFactory::CreateDBHelper(QStringLiteral("Microsoft SQL Server"));
        FAIL() << "no error";
    } catch (const ERttiError &error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("Can not find class type: UMsSqlDBHelper.TMsSqlDBHelper"));
    }
}

TEST(TDBReadSettings, ReadBufferOfDBReadElseOfUnload)
{
    // A DBRead value of 50, the default, counts as not set: 50 beside an Unload value of 30 gives
    // 30, while 200 beside 30 stays 200. Text that is no number falls back to 50.
    const struct { const char *config; int expected; } cases[] = {
        {"[DBRead]\nReadBuffer=200\n[Unload]\nReadBuffer=30\n", 200},
        {"[DBRead]\nReadBuffer=50\n[Unload]\nReadBuffer=30\n", 30},
        {"[Unload]\nReadBuffer=30\n", 30},
        {"[DBRead]\nReadBuffer=many\n", 50},
        {"", 50},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("config.ini"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.config);
        // Each case replaces the whole file, so no section of the case before is left to answer
        // for it.
        WriteFileBytes(file, c.config, TFileWrite::Replace);
        EXPECT_EQ(TDBReadSettings::ReadBufferFrom(file), c.expected);
    }
    EXPECT_EQ(TDBReadSettings::ReadBufferFrom(dir.filePath(QStringLiteral("missing.ini"))), 50);
    // Values out of range give the default 50 and are not clamped: 70000 becomes 50, not 65535.
    for (const int setting : {0, 70000, -1})
        EXPECT_EQ(TDBReadSettings::FetchRowsFor(setting), 50) << setting;
    EXPECT_EQ(TDBReadSettings::FetchRowsFor(65535), 65535);
}

TEST(TDBObjectFactory, OwnsTheDictionaryAndExecutorOfItsLogonsConnection)
{
    TDBObjectFactory factory(Q("DB2"));
    EXPECT_EQ(factory.GetDBTypeName(), Q("DB2"));
    auto *dictionary = dynamic_cast<TDB2DBDictionary *>(&factory.GetDictionary());
    ASSERT_NE(dictionary, nullptr);
    // Addresses are compared because the dictionary must work on the logon's own connection, not
    // on a second one of the same kind.
    EXPECT_EQ(&dictionary->Connection(), &factory.GetConnection());
    EXPECT_NE(dynamic_cast<TUniSqlExecutor *>(&factory.GetSqlExecutor()), nullptr);
    EXPECT_FALSE(factory.GetConnection().Connected()); // nothing is opened here

    // A kind with a version at its end still resolves, here to the provider SQL Server, and the
    // dictionary look-up then goes by the connection.
    const auto connection = TDBObjectFactory::CreateConnection(Q("Microsoft SQL Server 2019"));
    EXPECT_EQ(connection->ProviderName(), Q("SQL Server"));
    EXPECT_FALSE(connection->LoginPrompt);
    EXPECT_EQ(MessageOf([&] { TDBObjectFactory::CreateDictionary(*connection); }),
              Q("Can not find class type: UMsSqlDBDictionary.TMsSqlDBDictionary"));
}

TEST(TDBConvertObjectFactory, WriterOfTheConnectionsKindOnThatConnection)
{
    // Locals are destroyed in reverse order, so the fake declared first is still in place when the
    // connection goes.
    TFakeCli fake;
    TDBObjectFactory::KeepDB2Classes();
    const auto connection = FakeConnection();
    TDBConvertObjectFactory factory;
    factory.SetConnection(connection.get());
    EXPECT_EQ(factory.GetDBTypeName(), Q("DB2"));
    EXPECT_NE(dynamic_cast<TDB2Writer *>(factory.CreateWriter().get()), nullptr);

    // This name is registered, so the look-up succeeds and the failure comes from the cast to
    // TDBWriter.
    TRttiUtil::KeepClass<TNotAWriter>(Q("UInformixWriter.TInformixWriter"));
    connection->Disconnect();
    // SetConnection is not called again: the factory takes the kind from the connection at the
    // time a writer is asked for.
    connection->SetProviderName(Q("Informix"));
    EXPECT_EQ(MessageOf([&] { factory.CreateWriter(); }),
              Q("Cast Error: TObject to TDBWriter, Real type: TNotAWriter"));
    EXPECT_EQ(TDBConvertObjectFactory(Q("DB2")).GetDBTypeName(), Q("DB2"));
}

TEST(TUniSqlExecutor, RunsEachStatementAndStopsAtTheFirstFailure)
{
    TFakeCli fake;
    TDBObjectFactory::KeepDB2Classes();
    const auto connection = FakeConnection();
    const auto executor = TDBObjectFactory::CreateSqlExecutor(*connection);
    EXPECT_TRUE(executor->ExecuteSql(QString()));
    EXPECT_TRUE(executor->ExecuteSql(Q("CREATE TABLE A (X INTEGER);\nCREATE TABLE B (Y INTEGER)")));
    // Two calls in all: the empty text above succeeded without executing anything.
    EXPECT_EQ(fake.Calls(Q("SQLExecute")).size(), 2);

    // Drops the earlier statements, so the log checked below holds this script alone.
    fake.ClearLog();
    fake.Script("SQLExecute", 2, -1, "42601", -104, "syntax error near C");
    const QString message = MessageOf([&] {
        executor->ExecuteSql(
            Q("CREATE TABLE A (X INTEGER);\nCREATE C;\nCREATE TABLE D (Z INTEGER)"));
    });
    EXPECT_TRUE(message.contains(Q("syntax error near C"))) << message.toStdString();
    // The third statement must not appear in the log at all, as the error of the second ends the
    // script.
    EXPECT_FALSE(fake.Log().join(u'\n').contains(Q("CREATE TABLE D")));
}

TEST(TDB2RecordCounter, CountsAndVersionNeverRaise)
{
    TFakeCli fake;
    TDBObjectFactory::KeepDB2Classes();
    const auto connection = FakeConnection();
    const auto helper = TDBObjectFactory::CreateDBHelper(Q("DB2"));
    // No answer to the version question: not version 6.
    EXPECT_TRUE(helper->CanUseRecordCount(*connection, Q("select * from T")));
    fake.Result("select VERSIONNUMBER from sysibm.sysversions", "6010000");
    EXPECT_FALSE(helper->CanUseRecordCount(*connection, Q("select * from T")));
    // The same helper and connection now give the other answer, so the version is asked for on
    // each call and not remembered.
    fake.Result("select VERSIONNUMBER from sysibm.sysversions", "11050000");
    EXPECT_TRUE(helper->CanUseRecordCount(*connection, Q("select * from T")));

    TDB2RecordCounter counter;
    counter.SetConnection(connection.get());
    // The counter wraps the whole query as a subselect, so the fake's answer is keyed by the
    // wrapped text.
    fake.Result("select count(1) from (select * from T)", "42");
    EXPECT_EQ(counter.CountRows(Q("select * from T")), 42);
    fake.Script("SQLExecute", 0, -1, "42704", -204, "T2 is an undefined name");
    // A failed count gives 0 like an empty result, so a caller cannot tell the two apart by the
    // number.
    EXPECT_EQ(counter.CountRows(Q("select * from T2")), 0);
}
