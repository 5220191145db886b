// The script on a universal DB2 connection, on the rig: statements cut at the delimiter run
// one after the other, a statement of only comments is not sent, and a failing statement goes
// through the error event.
#include "data/access/universal/UUniScript.h"

#include "CliTestSupport.h"
#include "ErrorMessage.h"
#include "Utf8Text.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/universal/UUniQuery.h"
#include "platform/dataset/UDatabaseError.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

TEST(TUniScript, WithoutConnectionItFails)
{
    TUniScript script;
    script.SetSQL(Q("DELETE FROM t;"));
    EXPECT_EQ(MessageOf([&] { script.Execute(); }), Q("Connection is not defined"));
}

// The splitter is the one of the connection's provider, and another provider brings its own:
// DB2's keeps a BEGIN block whole, the plain ODBC one cuts it at each delimiter.
TEST(TUniScript, TheSplitterFollowsTheProviderOfTheConnection)
{
    // Declared first so that it outlives the connection and the script that use it.
    TFakeCli fake;
    TUniConnection connection;
    SetFakeLogon(connection);
    TUniScript script;
    script.SetConnection(&connection);
    QStringList sent;
    // Records the statements as they were cut, trimmed of the line breaks around them. The handler
    // holds sent by reference, so the list can be cleared between the runs.
    script.AfterExecute = [&](TDAScript &, const QString &sql) { sent << sql.trimmed(); };
    script.SetSQL(Q("BEGIN ATOMIC\n  DELETE FROM T1;\n  DELETE FROM T2;\nEND"));
    script.Execute();
    EXPECT_EQ(sent.size(), 1) << sent.join(Q(" | ")).toStdString();

    // The provider is changed while the connection is closed. The script keeps its text, so the
    // second run must cut the same text anew, now into three pieces at its two semicolons.
    connection.Disconnect();
    connection.SetProviderName(Q("ODBC"));
    // The ODBC provider loads a driver manager by name; this points it to the fake library.
    connection.SpecificOptions().SetValue(Q("DriverManager"), Q(TOLVANE_FAKE_CLI));
    sent.clear();
    script.Execute();
    EXPECT_EQ(sent, (QStringList{Q("BEGIN ATOMIC\n  DELETE FROM T1"), Q("DELETE FROM T2"),
                                 Q("END")}));
}

TEST(TUniScript, RunsEachStatementOnTheRigAndGoesOnAfterAnErrorWhenTold)
{
    TRigLogon logon;
    if (!RigLogon(logon))
        GTEST_SKIP() << RigAbsent;
    TUniConnection connection;
    SetRigLogon(connection, logon);
    const QString table = Q("rig_uniscript_%1").arg(QCoreApplication::applicationPid());

    TUniScript script;
    script.SetConnection(&connection);
    QStringList sent;
    script.AfterExecute = [&](TDAScript &, const QString &sql) { sent << sql.trimmed(); };
    QStringList failed;
    // Notes the failing statement and tells the script to go on, so that the insert and the update
    // after it still run.
    script.OnError = [&](TDAScript &, const std::exception &, const QString &sql,
                         TErrorAction &action) {
        failed << sql;
        action = eaContinue;
    };
    // Seven pieces: the semicolon inside 'a;b' does not cut, and the last statement needs no
    // delimiter. The fourth insert line up to 'again' repeats key 1 and fails.
    script.SetSQL(Q("DROP TABLE IF EXISTS %1;\n"
                    "CREATE TABLE %1 (id INTEGER PRIMARY KEY, s VARCHAR(20));\n"
                    "/* only a comment */;\n"
                    "INSERT INTO %1 VALUES (1, 'a;b');\n"
                    "INSERT INTO %1 VALUES (1, 'again');\n"
                    "INSERT INTO %1 VALUES (2, 'c') /* two */;\n"
                    "UPDATE %1 SET s = 'x'")
                      .arg(table));
    script.Execute();
    connection.ExecSQL(Q("DROP TABLE %1").arg(table));

    // Of the seven pieces only the lone comment is missing. The failed insert is among the six, so
    // AfterExecute is called for it as well.
    EXPECT_EQ(sent.size(), 6) << sent.join(Q(" | ")).toStdString();
    for (const QString &sql : sent)
        EXPECT_FALSE(sql.startsWith(Q("/*"))) << sql.toStdString();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].contains(Q("'again'")));
    EXPECT_EQ(script.AffectedTotal(), 4); // two inserts and the update of two rows
}

TEST(TUniScript, AnAttachedDatasetRunsTheStatementsAndKeepsTheLastResult)
{
    TFakeCli fake;
    fake.Result("SELECT C1 FROM T", "1\n2");
    TUniConnection connection;
    SetFakeLogon(connection);
    TUniScript script; // no connection of its own: the dataset's serves
    {
        // The query lives in an inner block so that it is destroyed before the script. The script
        // must then forget it, and Execute raises because neither a dataset nor a connection is
        // left.
        TUniQuery query;
        query.SetConnection(&connection);
        script.SetDataSet(&query);
        script.SetSQL(Q("UPDATE T SET C1 = 2;\nSELECT C1 FROM T"));
        script.Execute();
        EXPECT_TRUE(query.Active());
        EXPECT_EQ(query.RecordCount(), 2);
        // The dataset's own text was replaced by the statements in turn, and the last one stays in
        // it with its two rows open.
        EXPECT_EQ(query.SQL().Text().trimmed(), Q("SELECT C1 FROM T"));
        // The update may be sent by either of the two CLI calls, so both are counted; the sum
        // shows that it ran exactly once.
        EXPECT_EQ(fake.Calls(Q("SQLPrepareW")).filter(Q("UPDATE T SET C1 = 2")).size() +
                      fake.Calls(Q("SQLExecDirectW")).filter(Q("UPDATE T SET C1 = 2")).size(),
                  1);
    }
    EXPECT_EQ(script.GetDataSet(), nullptr);
    EXPECT_THROW(script.Execute(), Exception);
}

TEST(TUniScript, ACopyRunsOnTheSameConnectionWithTheSameOptionLines)
{
    TFakeCli fake;
    auto connection = NewUnicodeConnection(TRigLogon{QString(), Q("SAMPLE"), Q("u"), Q("p"), 0});
    TUniScript source;
    source.SetConnection(connection.get());
    source.SpecificOptions.Add(Q("DB2.Unknown=1"));
    source.SetSQL(Q("DELETE FROM T1;\nDELETE FROM T2"));
    // The copy gets no connection or text of its own, so whatever Execute sends below came over
    // with Assign.
    TUniScript copy;
    copy.Assign(source);
    EXPECT_EQ(copy.Connection(), connection.get());
    EXPECT_EQ(copy.SpecificOptions.Text(), source.SpecificOptions.Text());
    copy.Execute();
    const QString log = fake.Log().join(u'\n');
    EXPECT_TRUE(log.contains(Q("DELETE FROM T1"))) << log.toStdString();
    EXPECT_TRUE(log.contains(Q("DELETE FROM T2"))) << log.toStdString();
}
