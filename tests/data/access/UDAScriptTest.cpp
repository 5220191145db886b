/*
 * Runs SQL scripts through a script component whose database calls are replaced by a recorder, and
 * compares the statements it would have sent with the expected lists. Execution asks the recorder
 * for a processor, the ODBC or the DB2 one, which cuts the text into statements; each statement
 * then passes the events and lands in the recorder's list. The first group of tests checks where
 * the text is cut. The second checks what surrounds a run: debug state, error actions, events,
 * macros, stepping and copying.
 */
#include "data/access/components/UDAScript.h"

#include "data/access/components/UDADataSet.h"
#include "data/access/providers/UODBCScriptProcessor.h"
#include "platform/dataset/UDataSet.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Records the statements it is asked to run; a statement containing "FAIL" raises.
class TRecordingScript : public TDAScript
{
public:
    explicit TRecordingScript(bool db2 = false) : FDb2(db2) {}

    QStringList Sent;
    int Connects = 0;
    int Disconnects = 0;

protected:
    // The processor decides where statements end, so this choice is the only difference between
    // the two dialects in these tests.
    TDAScriptProcessorClass GetProcessorClass() override
    {
        if (FDb2)
            return &NewScriptProcessor<TDB2ScriptProcessor>;
        return &NewScriptProcessor<TODBCScriptProcessor>;
    }
    int RunStatement(const QString &sql) override
    {
        // Recorded before the failure is raised, so a failing statement counts among those sent.
        Sent << sql;
        if (sql.contains(QLatin1String("FAIL")))
            throw Exception(QStringLiteral("statement failed"));
        // Serves as the affected count of the statement, which the script adds up in
        // AffectedTotal.
        return 1;
    }
    void InternalConnect() override { ++Connects; }
    void InternalDisconnect() override { ++Disconnects; }

private:
    bool FDb2;
};

QStringList Split(const QString &sql, bool db2 = false, const QString &delimiter = {})
{
    // An omitted delimiter is a null QString, which counts as empty, so the script keeps its own
    // default, the semicolon.
    TRecordingScript script(db2);
    if (!delimiter.isEmpty())
        script.SetDelimiter(delimiter);
    script.SetSQL(sql);
    script.Execute();
    return script.Sent;
}

} // namespace

TEST(TDAScriptProcessor, SplitsAtDelimitersSlashesAndTheEnd)
{
    // Whitespace after a delimiter is dropped and empty statements are skipped, so `;;  ;` yields
    // nothing between its neighbours. A slash ends a statement only when it stands first and alone
    // on its line; the newline before it stays in the text, hence "SELECT 1\n". With spaces before
    // it or an operand after it, it is a division.
    const struct
    {
        const char *sql;
        QStringList expected;
    } cases[] = {
        {"SELECT 1;  SELECT 2", {"SELECT 1", "SELECT 2"}},
        {"SELECT 1;\n\n  SELECT 2;  \n  ", {"SELECT 1", "SELECT 2"}},
        {"SELECT 1;;  ;SELECT 2", {"SELECT 1", "SELECT 2"}},
        {"SELECT 'a;b' FROM T; SELECT 2", {"SELECT 'a;b' FROM T", "SELECT 2"}},
        {"SELECT \"x;y\" FROM T", {"SELECT \"x;y\" FROM T"}},
        {"SELECT 1 /* a; b */ FROM T", {"SELECT 1 /* a; b */ FROM T"}},
        {"SELECT 1 -- a; b\nFROM T", {"SELECT 1 -- a; b\nFROM T"}},
        {"SELECT 1\n/\nSELECT 2", {"SELECT 1\n", "SELECT 2"}},
        {"SELECT 1\n/", {"SELECT 1\n"}},
        {"SELECT 4 / 2 FROM T", {"SELECT 4 / 2 FROM T"}},
        {"SELECT 4\n/ 2 FROM T", {"SELECT 4\n/ 2 FROM T"}},
        {"SELECT 4\n  /\nSELECT 2", {"SELECT 4\n  /\nSELECT 2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(Split(QString::fromUtf8(c.sql)), c.expected);
    }
}

TEST(TDAScriptProcessor, DelimiterOfSeveralCharacters)
{
    // The blank after a delimiter goes, the one before it stays: "SELECT 2 " keeps its trailing
    // space.
    EXPECT_EQ(Split(QStringLiteral("SELECT 1$$ SELECT 2 $$"), false, QStringLiteral("$$")),
              QStringList({"SELECT 1", "SELECT 2 "}));
    // A custom delimiter replaces the semicolon, which then is ordinary text inside the first
    // statement.
    EXPECT_EQ(Split(QStringLiteral("SELECT 1; SELECT 2 @@SELECT 3"), false, QStringLiteral("@@")),
              QStringList({"SELECT 1; SELECT 2 ", "SELECT 3"}));
}

TEST(TDAScriptProcessor, CommentOnlyStatementsAreNotSent)
{
    for (bool db2 : {false, true}) {
        SCOPED_TRACE(db2 ? "DB2" : "ODBC");
        EXPECT_EQ(Split(QStringLiteral("SELECT 1;\n-- the end\n"), db2),
                  QStringList({"SELECT 1"}));
        // The newline ends the line comment, so the semicolon after it is a real delimiter,
        // closing a statement made of comments alone.
        EXPECT_EQ(Split(QStringLiteral("/* one */ -- two\n;SELECT 2"), db2),
                  QStringList({"SELECT 2"}));
        // A comment ahead of code belongs to the statement and is sent with it.
        EXPECT_EQ(Split(QStringLiteral("-- lead\nSELECT 3"), db2),
                  QStringList({"-- lead\nSELECT 3"}));
        // A statement that ends in a comment is code, not a comment.
        EXPECT_EQ(Split(QStringLiteral("SELECT 4 -- trailing"), db2),
                  QStringList({"SELECT 4 -- trailing"}));
    }
}

TEST(TDAScriptProcessor, Db2CompoundStatementRunsAsOne)
{
    // Holds two semicolons, so the generic splitter makes three pieces of it, the last being the
    // bare END.
    const QString block = QStringLiteral("BEGIN ATOMIC\n  INSERT INTO T VALUES (1);\n"
                                         "  INSERT INTO T VALUES (2);\nEND");
    EXPECT_EQ(Split(block + QStringLiteral("\n/\nSELECT 1;"), true),
              QStringList({block + QStringLiteral("\n"), QStringLiteral("SELECT 1")}));
    // The generic splitter cuts at every delimiter.
    EXPECT_EQ(Split(block, false).size(), 3);
    // Only the keyword starts a block: a name that begins with it does not.
    EXPECT_EQ(Split(QStringLiteral("SELECT BEGIN_DATE FROM T; SELECT 2"), true).size(), 2);
}

// A compound statement ends with its own END: the delimiter after it ends the statement, and
// what follows runs on its own. END IF, END WHILE and the like, the END of a CASE and the END
// of an inner block keep it open.
TEST(TDAScriptProcessor, Db2StatementsAfterACompoundStatementRunOnTheirOwn)
{
    // BEGIN opens a block here although the statement starts with other words.
    const QString trigger = QStringLiteral("CREATE TRIGGER TRG AFTER INSERT ON T FOR EACH ROW\n"
                                           "BEGIN ATOMIC\n  UPDATE S SET N = N + 1;\nEND");
    // Nests each kind of inner END before the final one. If one of them closed the outer block,
    // the next semicolon would cut the text and the result would have more than two entries.
    const QString control = QStringLiteral(
        "BEGIN\n  DECLARE I INT DEFAULT 0;\n  WHILE I < 3 DO\n    SET I = I + 1;\n"
        "  END WHILE;\n  IF I = 3 THEN\n    BEGIN\n      SET I = 0;\n    END;\n  END IF;\n"
        "  CASE I WHEN 0 THEN SET I = 1; ELSE SET I = 2; END CASE;\n"
        "  SET I = CASE WHEN I > 1 THEN 1 ELSE 0 END;\n"
        "  FOR R AS SELECT N FROM S DO\n    SET I = R.N;\n  END FOR;\nEND");
    // The label follows the closing END, so the statement has to run on to the delimiter and not
    // stop at END itself.
    const QString labelled = QStringLiteral("L1: BEGIN\n  LEAVE L1;\nEND L1");
    const struct
    {
        QString sql;
        QStringList expected;
    } cases[] = {
        {trigger + QStringLiteral(";\nSELECT 1 FROM SYSIBM.SYSDUMMY1;"),
         {trigger, QStringLiteral("SELECT 1 FROM SYSIBM.SYSDUMMY1")}},
        {control + QStringLiteral(";\nDELETE FROM T;"), {control, QStringLiteral("DELETE FROM T")}},
        {labelled + QStringLiteral(";SELECT 2"), {labelled, QStringLiteral("SELECT 2")}},
        {QStringLiteral("SELECT CASE WHEN A = 1 THEN 1 END FROM T; SELECT 2"),
         {QStringLiteral("SELECT CASE WHEN A = 1 THEN 1 END FROM T"), QStringLiteral("SELECT 2")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        EXPECT_EQ(Split(c.sql, true), c.expected);
    }
}

// The script's Debug reaches the dataset that runs its statements, for the run only, and a
// copy of the script takes it.
TEST(TDAScript, AnAttachedDataSetRunsWithTheScriptsDebug)
{
    TRecordingScript script;
    TCustomDADataSet dataSet;
    script.SetDataSet(&dataSet);
    script.SetDebug(true);
    script.SetSQL(QStringLiteral("SELECT 1; SELECT 2"));
    QList<bool> seen;
    // Samples the dataset's flag once before each statement, giving two values for two statements.
    script.BeforeExecute = [&](TDAScript &, QString &, bool &) { seen << dataSet.Debug; };
    script.Execute();
    EXPECT_EQ(seen, (QList<bool>{true, true}));
    EXPECT_FALSE(dataSet.Debug);

    TRecordingScript copy;
    copy.Assign(script);
    EXPECT_TRUE(copy.GetDebug());
    // The dataset is declared after the script and so is destroyed before it; detaching here ends
    // the link while both exist.
    script.SetDataSet(nullptr);
}

TEST(TDAScript, ErrorActionsDecideWhetherTheScriptGoesOn)
{
    const QString sql = QStringLiteral("SELECT 1; SELECT FAIL; SELECT 3");
    // Only eaContinue reaches the third statement. eaAbort stops as early as the two raising
    // actions, but Execute returns normally.
    const struct
    {
        TErrorAction action;
        int sent;
        bool raises;
    } cases[] = {{eaContinue, 3, false}, {eaAbort, 2, false}, {eaFail, 2, true},
                 {eaException, 2, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.action));
        TRecordingScript script;
        script.SetSQL(sql);
        QString failed;
        script.OnError = [&](TDAScript &failing, const std::exception &, const QString &text,
                             TErrorAction &action) {
            // The action arrives preset to eaException, so a handler that leaves it alone lets the
            // error through.
            EXPECT_EQ(action, eaException);
            // "SELECT 1;" fills offsets 0 to 8 and a blank is at 9, so the failing statement
            // starts at 10.
            EXPECT_EQ(failing.Positions().ErrorOffset, 10); // where the statement starts
            failed = text;
            action = c.action;
        };
        if (c.raises)
            EXPECT_THROW(script.Execute(), Exception);
        else
            EXPECT_NO_THROW(script.Execute());
        EXPECT_EQ(script.Sent.size(), c.sent);
        EXPECT_EQ(failed, QStringLiteral("SELECT FAIL"));
        // The counted connect is released also after a failure.
        EXPECT_EQ(script.Connects, 1);
        EXPECT_EQ(script.Disconnects, 1);
    }
}

TEST(TDAScript, ApplicationHandlerTakesTheErrorAndTheScriptGoesOn)
{
    int handled = 0;
    TDataSet::ApplicationHandleException = [&] { ++handled; };
    TRecordingScript script;
    script.SetSQL(QStringLiteral("SELECT FAIL; SELECT 2"));
    script.Execute();
    // The handler is static and captures a local by reference; left in place, it would outlive
    // that local and reach later tests.
    TDataSet::ApplicationHandleException = nullptr;
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(script.Sent.size(), 2);
    // The failed statement adds nothing to the total, the second adds 1.
    EXPECT_EQ(script.AffectedTotal(), 1);
}

TEST(TDAScript, EventsMacrosAndStepping)
{
    TRecordingScript script;
    script.SetSQL(QStringLiteral("DELETE FROM &tab; SELECT 2; SELECT 3"));
    // Setting the text creates the macro list; the check stops the test before item 0 is used on
    // an empty one.
    ASSERT_EQ(script.Macros().Count(), 1);
    script.Macros().GetItem(0)->SetValue(QStringLiteral("ORDERS"));
    QStringList after;
    script.BeforeExecute = [](TDAScript &, QString &sql, bool &omit) {
        // Compared before the replacement below, which would turn the text into "VALUES 2" and
        // miss the match.
        omit = sql == QLatin1String("SELECT 2");
        sql.replace(QLatin1String("SELECT"), QLatin1String("VALUES"));
    };
    script.AfterExecute = [&](TDAScript &, const QString &sql) { after << sql; };
    script.Execute();
    EXPECT_EQ(script.Sent, QStringList({"DELETE FROM ORDERS", "VALUES 3"}));
    // AfterExecute is skipped for an omitted statement and gets the text as changed by
    // BeforeExecute.
    EXPECT_EQ(after, script.Sent);

    // Step by step, with a break between statements.
    script.Sent.clear();
    script.BeforeExecute = nullptr;
    EXPECT_TRUE(script.ExecuteNext());
    EXPECT_EQ(script.Positions().StartOffset, 0);
    EXPECT_TRUE(script.ExecuteNext());
    // Offsets count in the text before macros are replaced: `&tab` ends at 15, the semicolon is at
    // 16, and the statement spans 18 up to 26. With ORDERS filled in it would start at 20.
    EXPECT_EQ(script.Positions().StartOffset, 18);
    EXPECT_EQ(script.Positions().EndOffset, 26);
    // Without the break the next step would run "SELECT 3".
    script.BreakExec();
    EXPECT_TRUE(script.ExecuteNext()); // starts over
    EXPECT_EQ(script.Sent, QStringList({"DELETE FROM ORDERS", "SELECT 2", "DELETE FROM ORDERS"}));
}

TEST(TDAScript, AssignTakesTextMacrosAndDelimiter)
{
    TRecordingScript source;
    source.SetDelimiter(QStringLiteral("@@"));
    source.SetSQL(QStringLiteral("DELETE FROM &tab @@ SELECT 1"));
    source.Macros().GetItem(0)->SetValue(QStringLiteral("T"));
    TRecordingScript copy;
    copy.Assign(source);
    copy.Execute();
    // Each part of the copy shows here: with the default delimiter the text would stay one
    // statement, and without the macro value T would be absent.
    EXPECT_EQ(copy.Sent, QStringList({"DELETE FROM T ", "SELECT 1"}));
}
