// The SQL window against the database rig: the selection or the whole text runs, a script's
// affected rows are summed, DEFINE values and macros are substituted (a macro asked through
// the prompter, answered or cancelled), an error shows red, a row edited or inserted in the grid
// reaches its table on Post, and the navigator's Delete and Last act on the record the grid
// shows. Skips without the rig's environment.
#include "ui/workbench/sql/USqlForm.h"

#include "RigLogon.h"
#include "tests/ui/workbench/sql/SqlFormTestSupport.h"
#include "UiTestSupport.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/sql/USqlExecutor.h"
#include "data/access/universal/UUniConnection.h"
#include "platform/UGuard.h"
#include "platform/UScopeGuard.h"
#include "tests/ui/workbench/shell/ShellTestSupport.h"
#include "ui/editor/SxEditView.h"
#include "ui/workbench/sql/UPanDBGrid.h"
#include "ui/workbench/sql/data/USqlRunRules.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QInputDialog>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QLabel>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <dlfcn.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

class SqlFormRig : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!ConnectToRig(FFactory.GetConnection()))
            GTEST_SKIP() << RigAbsent;
        FTable = QStringLiteral("SQLWIN_%1").arg(QCoreApplication::applicationPid());
        Run(QStringLiteral("drop table if exists %1").arg(FTable));
        Run(QStringLiteral("create table %1 (ID integer primary key, NAME varchar(20))").arg(FTable));
        FForm = std::make_unique<TSqlForm>();
        FForm->SetFactory(&FFactory);
        FForm->show();
    }
    void TearDown() override
    {
        if (FRecordingErrors)
            SetExceptionHandler(FPreviousHandler);
        FForm.reset();
        if (FFactory.GetConnection().Connected()) {
            Run(QStringLiteral("drop table if exists %1").arg(FTable));
            Run(QStringLiteral("drop sequence if exists %1_SQ").arg(FTable));
        }
    }

    void Run(const QString &sql) { FFactory.GetSqlExecutor().ExecuteSql(sql); }
    // The errors that reach the program's handler from now to the end of the test.
    const QStringList &RecordErrors()
    {
        FPreviousHandler = SetExceptionHandler(
            [this](const std::exception &error) { FErrors << error.what(); });
        FRecordingErrors = true;
        return FErrors;
    }
    // Runs the statement in the window and waits for its end.
    void RunInWindow(const QString &sql)
    {
        FForm->RunSqlStatement(sql);
        EXPECT_TRUE(WaitForRun(*FForm));
    }
    QString Sql(const char *text) const { return QString::fromUtf8(text).arg(FTable); }
    // A sequence of the test's own, starting at 1.
    QString NewSequence()
    {
        const QString sequence = FTable + QStringLiteral("_SQ");
        Run(QStringLiteral("drop sequence if exists %1").arg(sequence));
        Run(QStringLiteral("create sequence %1 start with 1").arg(sequence));
        return sequence;
    }
    QString NextValue(const QString &sequence)
    {
        return FirstColumn(QStringLiteral("select next value for %1 from sysibm.sysdummy1").arg(sequence))
            .value(0);
    }
    // The status of a result shown without the record count.
    void ExpectSecondsOnly() const
    {
        const QString status = FForm->StatusPanel->text();
        EXPECT_FALSE(status.contains(QStringLiteral("record(s)"))) << status.toStdString();
        EXPECT_TRUE(status.endsWith(QStringLiteral(" second(s)"))) << status.toStdString();
    }
    QStringList Info() const { return FForm->memInfo->toPlainText().split(u'\n'); }
    // The names of the table, by ID.
    QStringList Names() { return FirstColumn(Sql("select NAME from %1 order by ID")); }
    // The first column of a select run in a window of its own.
    QStringList FirstColumn(const QString &select)
    {
        TSqlForm check;
        check.SetFactory(&FFactory);
        check.RunSqlStatement(select);
        EXPECT_TRUE(WaitForRun(check));
        QStringList names;
        for (int row = 0; row < check.SqlGrid->Model().rowCount(); ++row)
            names << check.SqlGrid->Model().index(row, 0).data().toString();
        return names;
    }
    QString Cell(int row, int column) const
    {
        return FForm->SqlGrid->Model().index(row, column).data().toString();
    }
    // Types the text into the emptied editor as a user does and runs it with the key (F8 or
    // F5), waiting for its end.
    void TypeAndRun(const QString &text, Qt::Key key = Qt::Key_F8)
    {
        TypeAndStart(text, key);
        EXPECT_TRUE(WaitForRun(*FForm));
    }
    void TypeAndStart(const QString &text, Qt::Key key = Qt::Key_F8)
    {
        QApplication::setActiveWindow(FForm.get());
        FForm->actClear->trigger();
        FForm->edtSql->setFocus();
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(FForm->edtSql, Qt::Key_Return);
            QTest::keyClicks(FForm->edtSql, lines[i]);
        }
        QTest::keyClick(FForm->edtSql, key);
    }

    TDBObjectFactory FFactory{QStringLiteral("DB2")};
    QString FTable;
    std::unique_ptr<TSqlForm> FForm;
    TScriptedPrompterScope FPrompter;
    QStringList FErrors;
    TExceptionHandler FPreviousHandler;
    bool FRecordingErrors = false;
};

} // namespace

TEST_F(SqlFormRig, AScriptSumsTheAffectedRowsAndAQueryFillsTheGrid)
{
    RunInWindow(Sql("insert into %1 values (1, 'ann'), (2, 'bob');\n"
                               "insert into %1 values (3, 'cid');\n"
                               "update %1 set NAME = upper(NAME) where ID < 3;"));
    EXPECT_FALSE(FForm->pnlGrid->isVisible());
    ASSERT_GE(Info().size(), 2);
    EXPECT_EQ(Info()[0], QStringLiteral("5 Affected"));
    EXPECT_TRUE(Info()[1].endsWith(QStringLiteral(" seconds. ")));
    EXPECT_FALSE(FForm->Controller().InfoRed());

    RunInWindow(Sql("  SELECT ID, NAME from %1 order by ID"));
    EXPECT_TRUE(FForm->pnlGrid->isVisible());
    ASSERT_EQ(FForm->SqlGrid->Model().rowCount(), 3);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("ANN"));
    EXPECT_EQ(Cell(2, 1), QStringLiteral("cid"));
    EXPECT_TRUE(FForm->StatusPanel->text().endsWith(QStringLiteral(" second(s)")));
}

// What the user types runs as typed: one select with its closing ";" opens in the grid, a text
// of several statements (two selects, as a file of them holds) runs one after the other with
// the last one's rows in the grid, and a blank editor sends nothing and says so.
TEST_F(SqlFormRig, ASelectWithItsDelimiterAndSeveralStatementsRunAsTyped)
{
    Run(Sql("insert into %1 values (1, 'a'), (2, 'b')"));
    const struct
    {
        const char *typed;
        QStringList rows;
    } cases[] = {
        {"select 1 from sysibm.sysdummy1;", {"1"}},
        {"select ID from %1 where ID = 1;\nselect NAME from %1 order by ID;\n", {"a", "b"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        TypeAndRun(QString::fromUtf8(c.typed).replace(QStringLiteral("%1"), FTable));
        EXPECT_FALSE(FForm->Controller().InfoRed()) << Info().join(u'\n').toStdString();
        ASSERT_TRUE(FForm->pnlGrid->isVisible());
        QStringList rows;
        for (int row = 0; row < FForm->SqlGrid->Model().rowCount(); ++row)
            rows << Cell(row, 0);
        EXPECT_EQ(rows, c.rows);
    }
    // A blank run sends nothing and says that nothing was affected; the grid keeps its rows
    // (it was let go of for a run that never came).
    TypeAndRun(QStringLiteral("  \n  "));
    EXPECT_EQ(Info(), QStringList({QStringLiteral("0 Affected"), QStringLiteral("0 seconds. ")}));
    EXPECT_TRUE(FForm->pnlInfo->isVisible());
    EXPECT_EQ(FForm->SqlGrid->Model().rowCount(), 2);
    EXPECT_EQ(Cell(1, 0), QStringLiteral("b"));
}

// A select that takes a sequence value reaches the server once a run, counted or not: each run
// takes one value, also through a macro's value, and the status shows the seconds only.
TEST_F(SqlFormRig, ASelectTakingASequenceValueRunsOnce)
{
    const QString sequence = NewSequence();
    for (const char *value : {"1", "2"}) {
        TypeAndRun(QStringLiteral("select next value for %1 from sysibm.sysdummy1").arg(sequence));
        ASSERT_TRUE(FForm->pnlGrid->isVisible()) << Info().join(u'\n').toStdString();
        EXPECT_EQ(Cell(0, 0), QLatin1String(value));
        ExpectSecondsOnly();
    }
    FPrompter->OnShowModal = [&](QDialog &dialog) {
        dynamic_cast<QInputDialog &>(dialog).setTextValue(
            QStringLiteral("next value for %1").arg(sequence));
        return int(mrOk);
    };
    TypeAndRun(QStringLiteral("select &v from sysibm.sysdummy1"));
    ASSERT_TRUE(FForm->pnlGrid->isVisible()) << Info().join(u'\n').toStdString();
    EXPECT_EQ(Cell(0, 0), QStringLiteral("3"));
    FPrompter->OnShowModal = nullptr;
    EXPECT_EQ(NextValue(sequence), QStringLiteral("4"));
}

// A select the count cannot wrap (the count leaves out its ORDER BY, without which its WITH TIES
// is refused) shows its rows all the same, without the count.
TEST_F(SqlFormRig, ASelectTheCountCannotWrapShowsItsRowsWithoutTheCount)
{
    Run(Sql("insert into %1 values (1, 'ab'), (2, 'cd'), (3, 'e')"));
    TypeAndRun(Sql("select ID, NAME from %1 order by length(NAME) desc fetch first 1 rows with ties"));
    ASSERT_TRUE(FForm->pnlGrid->isVisible()) << Info().join(u'\n').toStdString();
    EXPECT_EQ(FForm->SqlGrid->Model().rowCount(), 2);
    ExpectSecondsOnly();
}

// A script runs each statement once, its selects uncounted: an insert before a select the count
// could not wrap is made once, a sequence value taken in it is not taken twice, and the grid
// shows the last select with its seconds only.
TEST_F(SqlFormRig, AScriptRunsEachStatementOnce)
{
    const QString sequence = NewSequence();
    Run(Sql("insert into %1 values (1, 'ab'), (2, 'cd')"));
    TypeAndRun(Sql("insert into %1 values (3, 'e');\n")
               + QStringLiteral("select next value for %1 from sysibm.sysdummy1;\n").arg(sequence)
               + Sql("select ID, NAME from %1 order by length(NAME) desc fetch first 1 rows with ties"));
    ASSERT_TRUE(FForm->pnlGrid->isVisible()) << Info().join(u'\n').toStdString();
    EXPECT_EQ(FForm->SqlGrid->Model().rowCount(), 2);
    ExpectSecondsOnly();
    EXPECT_EQ(FirstColumn(Sql("select count(*) from %1 where ID = 3")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(NextValue(sequence), QStringLiteral("2"));
}

TEST_F(SqlFormRig, TheQueryAfterExecuteHandlerAddsTheRowsAffected)
{
    Run(Sql("insert into %1 values (1, 'a'), (2, 'b'), (3, 'c')"));
    RunInWindow(Sql("update %1 set NAME = 'x' where ID < 3"));
    const int lines = FForm->Controller().InfoLines().size();
    FForm->Controller().qrySqlAfterExecute();
    ASSERT_EQ(FForm->Controller().InfoLines().size(), lines + 1);
    EXPECT_EQ(FForm->Controller().InfoLines().last(), QStringLiteral("2 Affected"));
    EXPECT_EQ(Info().last(), QStringLiteral("2 Affected"));
}

TEST_F(SqlFormRig, RunsTheSelectionOrElseTheWholeText)
{
    FForm->edtSql->SetText(Sql("insert into %1 values (1, 'a');\ninsert into %1 values (2, 'b');"));
    // Only the second line is selected.
    FForm->edtSql->SetBlockBegin({1, 2});
    FForm->edtSql->SetBlockEnd({int(Sql("insert into %1 values (2, 'b');").size()) + 1, 2});
    ASSERT_TRUE(FForm->edtSql->SelAvail());
    FForm->actRunSql->trigger();
    ASSERT_TRUE(WaitForRun(*FForm));
    EXPECT_EQ(Names(), QStringList{QStringLiteral("b")});
    Run(Sql("delete from %1"));
    FForm->edtSql->SetText(FForm->edtSql->Text()); // no selection
    FForm->actRunSql->trigger();
    ASSERT_TRUE(WaitForRun(*FForm));
    EXPECT_EQ(Names(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(SqlFormRig, DefinesAndMacrosAreSubstituted)
{
    QStringList prompts;
    QString answer = QStringLiteral("'bob'");
    int result = mrOk;
    FPrompter->OnShowModal = [&](QDialog &dialog) {
        auto &input = dynamic_cast<QInputDialog &>(dialog);
        prompts << input.windowTitle() + u'|' + input.labelText();
        input.setTextValue(answer);
        return result;
    };
    RunInWindow(Sql("DEFINE id = 7\nDEFINE who= \"x y\"\n"
                               "insert into %1 values (&&id, '&&WHO');"));
    EXPECT_EQ(Names(), QStringList{QStringLiteral("x y")});
    EXPECT_TRUE(prompts.isEmpty());

    RunInWindow(Sql("insert into %1 values (8, &name)"));
    EXPECT_EQ(prompts, QStringList{QStringLiteral("Set Value|Enter value for \"name\"")});
    result = mrCancel;
    RunInWindow(Sql("insert into %1 values (9 &name, 'z')"));
    EXPECT_EQ(Names(), QStringList({QStringLiteral("x y"), QStringLiteral("bob"),
                                    QStringLiteral("z")}));

    // A query keeps its DEFINE lines from the server too.
    RunInWindow(Sql("select NAME from %1\nDEFINE who = bob\nwhere NAME = '&&who'"));
    EXPECT_FALSE(FForm->Controller().InfoRed());
    ASSERT_EQ(FForm->SqlGrid->Model().rowCount(), 1);
    EXPECT_EQ(FForm->SqlGrid->Model().index(0, 0).data().toString(), QStringLiteral("bob"));
}

// A macro of a select takes the value the user gave it, as a script's does.
TEST_F(SqlFormRig, AMacroOfASelectTakesTheAnswer)
{
    QString answer;
    FPrompter->OnShowModal = [&](QDialog &dialog) {
        dynamic_cast<QInputDialog &>(dialog).setTextValue(answer);
        return int(mrOk);
    };
    const struct
    {
        const char *text, *answer, *shown;
    } cases[] = {
        {"select 5 &m as v from sysibm.sysdummy1", "+1", "6"},
        {"select 7 from sysibm.sysdummy1 where 1 = &m", "1", "7"},
        {"select &a * &b from sysibm.sysdummy1", "3", "9"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        answer = QString::fromUtf8(c.answer);
        RunInWindow(QString::fromUtf8(c.text));
        EXPECT_FALSE(FForm->Controller().InfoRed()) << Info().join(u'\n').toStdString();
        ASSERT_TRUE(FForm->pnlGrid->isVisible());
        EXPECT_EQ(Cell(0, 0), QString::fromUtf8(c.shown));
    }
}

// Posting an edit or a delete of one of several identical rows of a table without a key
// changes none of them: the pane says so in red, and the edit stays to be cancelled.
TEST_F(SqlFormRig, AnEditReachingSeveralRowsChangesNone)
{
    const QString table = FTable + QStringLiteral("_NOKEY");
    Run(QStringLiteral("drop table if exists %1").arg(table));
    Run(QStringLiteral("create table %1 (A integer, B varchar(20))").arg(table));
    const TScopeExit drop([&] { Run(QStringLiteral("drop table %1").arg(table)); });
    const auto rows = [&] {
        TSqlForm check;
        check.SetFactory(&FFactory);
        check.RunSqlStatement(QStringLiteral("select B from %1 order by B").arg(table));
        EXPECT_TRUE(WaitForRun(check));
        QStringList found;
        for (int row = 0; row < check.SqlGrid->Model().rowCount(); ++row)
            found << check.SqlGrid->Model().index(row, 0).data().toString();
        return found;
    };
    for (const bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "delete" : "edit");
        Run(QStringLiteral("delete from %1").arg(table));
        Run(QStringLiteral("insert into %1 values (77, 'dup'), (77, 'dup')").arg(table));
        RunInWindow(QStringLiteral("select * from %1 where A = 77").arg(table));
        TResultGridModel &model = FForm->SqlGrid->Model();
        ASSERT_EQ(model.rowCount(), 2);
        FForm->SqlGrid->setCurrentIndex(model.index(0, 1));
        if (remove) {
            FPrompter->Answers = {mrYes};
            FForm->actDelete->trigger();
        } else {
            ASSERT_TRUE(model.setData(model.index(0, 1), QStringLiteral("dup2")));
        }
        FForm->actPost->trigger();
        EXPECT_TRUE(FForm->Controller().InfoRed());
        EXPECT_TRUE(Info().contains(
            QStringLiteral("Update failed. Found 2 records")))
            << Info().join(u'\n').toStdString();
        EXPECT_EQ(rows(), QStringList({QStringLiteral("dup"), QStringLiteral("dup")}));
        FForm->actCancel->trigger();
    }
}

// An edit or delete in a result reaches the row shown, or is refused in red with the edit kept:
// the key of the updating table (T1's ID) counts only as T1's own column, never as the column
// of that name of a joined table or as a computed one, and a changed column of another table
// is never dropped without a word.
TEST_F(SqlFormRig, EditsOfJoinedOrComputedColumnsReachTheRowShownOrAreRefused)
{
    const QString t1 = FTable + QStringLiteral("_T1");
    const QString t2 = FTable + QStringLiteral("_T2");
    const TScopeExit drop([&] {
        Run(QStringLiteral("drop table if exists %1").arg(t1));
        Run(QStringLiteral("drop table if exists %1").arg(t2));
    });
    const QString notSaved = QStringLiteral("Column W cannot be saved");
    const struct
    {
        const char *name;
        const char *select; // %1 is T1, %2 is T2
        int row;
        QStringList edits; // column=value; none: the row is deleted
        QString refusal;   // empty: posted
        QStringList t1After, t2After;
    } cases[] = {
        // Without the table's own key the record is found by the table's own columns shown.
        {"computed key", "select V, ID + 1 as ID from %1 order by V", 0, {"0=ZZ"}, {},
         {"ZZ", "two", "three"}, {"a", "b"}},
        {"key of the joined table",
         "select %1.V, %2.ID from %1 join %2 on %1.ID = %2.ID + 1 order by %2.ID", 0,
         {"0=XX"}, {}, {"one", "XX", "three"}, {"a", "b"}},
        {"delete by the joined table's key",
         "select %1.V, %2.ID from %1 join %2 on %1.ID = %2.ID + 1 order by %2.ID", 1, {}, {},
         {"one", "two"}, {"a", "b"}},
        {"own key beside the joined one",
         "select %2.ID, %1.* from %1 join %2 on %1.ID = %2.ID + 1 order by %2.ID", 0,
         {"2=YY"}, {}, {"one", "YY", "three"}, {"a", "b"}},
        {"delete by the own key beside the joined one",
         "select %2.ID, %1.* from %1 join %2 on %1.ID = %2.ID + 1 order by %2.ID", 1, {}, {},
         {"one", "two"}, {"a", "b"}},
        {"column of the joined table",
         "select %1.ID, %1.V, %2.W from %1 join %2 on %1.ID = %2.ID + 1 order by %2.ID", 0,
         {"2=jn"}, notSaved, {"one", "two", "three"}, {"a", "b"}},
        {"with a column of the table",
         "select %1.ID, %1.V, %2.W from %1 join %2 on %1.ID = %2.ID + 1 order by %2.ID", 0,
         {"1=both", "2=jn"}, notSaved, {"one", "two", "three"}, {"a", "b"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Run(QStringLiteral("drop table if exists %1").arg(t1));
        Run(QStringLiteral("drop table if exists %1").arg(t2));
        Run(QStringLiteral("create table %1 (ID integer primary key, V varchar(10))").arg(t1));
        Run(QStringLiteral("create table %1 (ID integer, W varchar(10))").arg(t2));
        Run(QStringLiteral("insert into %1 values (1, 'one'), (2, 'two'), (3, 'three')").arg(t1));
        Run(QStringLiteral("insert into %1 values (1, 'a'), (2, 'b')").arg(t2));
        // A refused delete of the case before stays pending (Cancel takes back edits, not
        // deletes): the run asks about it, and No lets it go.
        FPrompter->Answers = {mrNo};
        RunInWindow(QString::fromUtf8(c.select)
                        .replace(QStringLiteral("%1"), t1)
                        .replace(QStringLiteral("%2"), t2));
        FPrompter->Answers.clear();
        TResultGridModel &model = FForm->SqlGrid->Model();
        ASSERT_GT(model.rowCount(), c.row);
        FForm->SqlGrid->setCurrentIndex(model.index(c.row, 0));
        if (c.edits.isEmpty()) {
            FPrompter->Answers = {mrYes};
            FForm->actDelete->trigger();
        }
        for (const QString &edit : c.edits) {
            const int column = edit.section(u'=', 0, 0).toInt();
            ASSERT_TRUE(model.setData(model.index(c.row, column), edit.section(u'=', 1)));
        }
        FPrompter->Messages.clear();
        FForm->actPost->trigger();
        const QString info = Info().join(u'\n');
        if (c.refusal.isEmpty()) {
            EXPECT_FALSE(FForm->Controller().InfoRed()) << info.toStdString();
        } else {
            EXPECT_TRUE(FForm->Controller().InfoRed());
            EXPECT_TRUE(info.contains(c.refusal)) << info.toStdString();
            // Told in a box as well.
            EXPECT_EQ(FPrompter->Messages.filter(c.refusal).size(), 1)
                << FPrompter->Messages.join(u'\n').toStdString();
            EXPECT_TRUE(FForm->Controller().GridEditsPending());
        }
        EXPECT_EQ(FirstColumn(QStringLiteral("select V from %1 order by ID").arg(t1)),
                  c.t1After);
        EXPECT_EQ(FirstColumn(QStringLiteral("select W from %1 order by ID").arg(t2)),
                  c.t2After);
        FForm->actCancel->trigger();
    }
}

TEST_F(SqlFormRig, AFailingStatementStopsTheScriptInRed)
{
    RunInWindow(Sql("insert into %1 values (1, 'a');\n"
                               "insert into %1 values (1, 'again');\n"
                               "insert into %1 values (2, 'b');"));
    EXPECT_TRUE(FForm->Controller().InfoRed());
    EXPECT_FALSE(Info()[0].isEmpty());
    EXPECT_EQ(Names(), QStringList{QStringLiteral("a")});
    // The failed statement's message is followed by an empty line, the query's is not.
    const QStringList &lines = FForm->Controller().InfoLines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.mid(1, 2), QStringList({QString(), QStringLiteral("1 Affected")}));
    RunInWindow(Sql("select NOPE from %1"));
    EXPECT_TRUE(FForm->Controller().InfoRed());
    EXPECT_TRUE(FForm->pnlInfo->isVisible());
    ASSERT_EQ(lines.size(), 3);
    EXPECT_FALSE(lines[0].isEmpty());
    EXPECT_EQ(lines[1], QStringLiteral("0 Affected"));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" seconds. ")));
}

// A failed statement affects no row: the script's sum counts only the statements that ran.
TEST_F(SqlFormRig, AFailedStatementAddsNothingToTheAffectedRows)
{
    Run(Sql("insert into %1 values (1, 'a'), (2, 'b')"));
    TypeAndRun(Sql("update %1 set NAME = 'c' where ID = 1;\n"
                   "insert into %1 values (2, 'twice');\n"
                   "insert into %1 values (30, 'never');"));
    EXPECT_TRUE(FForm->Controller().InfoRed());
    EXPECT_TRUE(Info().contains(QStringLiteral("1 Affected"))) << Info().join(u'\n').toStdString();
    EXPECT_EQ(FForm->Controller().AffectedTotal(), 1);
    EXPECT_EQ(Names(), QStringList({QStringLiteral("c"), QStringLiteral("b")}));
}

TEST_F(SqlFormRig, AnEditedRowReachesTheTableOnPost)
{
    Run(Sql("insert into %1 values (1, 'a'), (2, 'b')"));
    RunInWindow(Sql("select ID, NAME from %1 order by ID"));
    ASSERT_EQ(FForm->SqlGrid->Model().rowCount(), 2);
    TResultGridModel &model = FForm->SqlGrid->Model();
    ASSERT_TRUE(model.flags(model.index(1, 1)) & Qt::ItemIsEditable);
    ASSERT_TRUE(model.setData(model.index(1, 1), QStringLiteral("changed")));
    EXPECT_EQ(Names(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    FForm->actPost->trigger();
    EXPECT_EQ(Names(), QStringList({QStringLiteral("a"), QStringLiteral("changed")}));
}

// A row the server refuses on Post (a key the table holds already) is told in a box and in red
// in the info lines, not through the program's error handler, and the grid with the edit stays
// to be put right or cancelled.
TEST_F(SqlFormRig, APostTheServerRefusesIsToldInRed)
{
    const QStringList &errors = RecordErrors();
    Run(Sql("insert into %1 values (1, 'a'), (2, 'b')"));
    RunInWindow(Sql("select ID, NAME from %1 order by ID"));
    TResultGridModel &model = FForm->SqlGrid->Model();
    FForm->SqlGrid->setCurrentIndex(model.index(1, 0));
    ASSERT_TRUE(model.setData(model.index(1, 0), QStringLiteral("1")));
    FPrompter->Messages.clear();
    FForm->actPost->trigger();
    EXPECT_EQ(errors, QStringList());
    EXPECT_TRUE(FForm->Controller().InfoRed());
    EXPECT_TRUE(Info().join(u'\n').contains(QStringLiteral("duplicate key")))
        << Info().join(u'\n').toStdString();
    // Told in a box, the grid and its refused edit stay in sight to be corrected or cancelled.
    ASSERT_EQ(FPrompter->Messages.size(), 1);
    EXPECT_TRUE(FPrompter->Messages[0].contains(QStringLiteral("duplicate key")));
    EXPECT_TRUE(FForm->Controller().GridShown());
    EXPECT_EQ(FForm->LowerArea->currentWidget(), FForm->pnlGrid);
    EXPECT_TRUE(FForm->Controller().GridEditsPending());
    EXPECT_EQ(Names(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    FForm->actCancel->trigger();
    EXPECT_FALSE(FForm->Controller().GridEditsPending());
}

// A value pasted into a cell and not posted is never lost without a question: running again,
// closing the window and logging off (which asks each window as closing does) ask, and Yes
// posts it, No lets it go, Cancel keeps it and the window as they are.
TEST_F(SqlFormRig, EditsNotPostedAreAskedAboutBeforeTheyAreLost)
{
    Run(Sql("insert into %1 values (1, 'a'), (2, 'b')"));
    const QString select = Sql("select ID, NAME from %1 order by ID");
    const QString question =
        QStringLiteral("The result grid holds changes that are not posted. Post them?");
    const auto pasteIntoSecondName = [this, &select] {
        FForm->RunSqlStatement(select);
        ASSERT_TRUE(WaitForRun(*FForm));
        QApplication::setActiveWindow(FForm.get());
        FForm->SqlGrid->setFocus();
        FForm->SqlGrid->setCurrentIndex(FForm->SqlGrid->Model().index(1, 1));
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        QTest::keyClick(FForm->SqlGrid, Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(Cell(1, 1), QStringLiteral("pasted"));
        FPrompter->Messages.clear();
    };
    const struct
    {
        int answer;
        const char *shown, *stored;
    } cases[] = {
        {mrCancel, "pasted", "b"}, // stays: nothing runs
        {mrNo, "b", "b"},
        {mrYes, "pasted", "pasted"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        Run(Sql("update %1 set NAME = 'b' where ID = 2"));
        pasteIntoSecondName();
        FPrompter->Answers = {c.answer};
        FForm->edtSql->setFocus();
        QTest::keyClick(FForm->edtSql, Qt::Key_F5);
        EXPECT_TRUE(WaitForRun(*FForm));
        EXPECT_EQ(FPrompter->Messages, QStringList{question});
        EXPECT_EQ(Cell(1, 1), QString::fromUtf8(c.shown));
        EXPECT_EQ(Names(), QStringList({QStringLiteral("a"), QString::fromUtf8(c.stored)}));
    }

    // Text still in a cell's editor when F5 comes is an edit too: asked about, and Yes posts it.
    Run(Sql("update %1 set NAME = 'b' where ID = 2"));
    pasteIntoSecondName();
    FPrompter->Answers = {mrNo};
    FForm->actRefresh->trigger();
    FForm->SqlGrid->setFocus();
    FForm->SqlGrid->setCurrentIndex(FForm->SqlGrid->Model().index(1, 1));
    for (const char key : {'t', 'y', 'p', 'e', 'd'})
        QTest::keyClick(QApplication::focusWidget(), key);
    ASSERT_TRUE(FForm->SqlGrid->EditorChanged());
    FPrompter->Messages.clear();
    FPrompter->Answers = {mrYes};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    EXPECT_TRUE(WaitForRun(*FForm));
    EXPECT_EQ(FPrompter->Messages, QStringList{question});
    EXPECT_EQ(Names(), QStringList({QStringLiteral("a"), QStringLiteral("typed")}));

    // An editor opened and left untouched is no edit: F5 asks nothing and a null stays null.
    Run(Sql("update %1 set NAME = NULL where ID = 2"));
    FForm->RunSqlStatement(select);
    ASSERT_TRUE(WaitForRun(*FForm));
    FForm->SqlGrid->setFocus();
    FForm->SqlGrid->setCurrentIndex(FForm->SqlGrid->Model().index(1, 1));
    FForm->SqlGrid->edit(FForm->SqlGrid->Model().index(1, 1));
    ASSERT_FALSE(FForm->SqlGrid->EditorChanged());
    FPrompter->Messages.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    EXPECT_TRUE(WaitForRun(*FForm));
    EXPECT_EQ(FPrompter->Messages, QStringList());
    EXPECT_EQ(FirstColumn(Sql("select count(*) from %1 where NAME is null")),
              QStringList{QStringLiteral("1")});

    // The navigator's Refresh reads the records again: it asks as a new run does.
    Run(Sql("update %1 set NAME = 'b' where ID = 2"));
    pasteIntoSecondName();
    for (const auto &[answer, shown] : {std::pair{int(mrCancel), "pasted"}, {int(mrNo), "b"}}) {
        SCOPED_TRACE(answer);
        FPrompter->Messages.clear();
        FPrompter->Answers = {answer};
        FForm->actRefresh->trigger();
        EXPECT_EQ(FPrompter->Messages, QStringList{question});
        EXPECT_EQ(Cell(1, 1), QString::fromUtf8(shown));
    }

    Run(Sql("update %1 set NAME = 'b' where ID = 2"));
    pasteIntoSecondName();
    FPrompter->Answers = {mrCancel};
    EXPECT_FALSE(FForm->close());
    EXPECT_TRUE(FForm->isVisible());
    EXPECT_EQ(FPrompter->Messages, QStringList{question});
    // Logging off asks as closing does, then forgets what the user let go: closing asks no more.
    FPrompter->Answers = {mrNo};
    ASSERT_TRUE(FForm->MayDiscardScript());
    FForm->DiscardScript();
    EXPECT_TRUE(FForm->close());
    EXPECT_EQ(FPrompter->Messages, QStringList({question, question}));
    EXPECT_EQ(Names(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(SqlFormRig, ALongScriptShowsItsProgressEveryThousandRows)
{
    Run(Sql("insert into %1 select g, 'n' from generate_series(1, 2500) g"));
    QString script;
    for (int id = 1; id <= 2500; ++id)
        script += Sql("update %1 set NAME = 'u' where ID = %2;\n").arg(id);
    QStringList progress;
    const auto show = FForm->Controller().OnChanged;
    FForm->Controller().OnChanged = [&] {
        show();
        if (FForm->memInfo->toPlainText().startsWith(QStringLiteral("Executing... ")))
            progress << FForm->memInfo->toPlainText();
    };
    RunInWindow(script);
    FForm->Controller().OnChanged = show;
    EXPECT_EQ(progress, QStringList({QStringLiteral("Executing... 1000 Affected"),
                                     QStringLiteral("Executing... 2000 Affected")}));
    EXPECT_EQ(Info()[0], QStringLiteral("2500 Affected"));
}

// Last fetches a big result a block at a time: the status shows the rows fetched after each
// thousand while the event loop runs, whether the status counts its rows or not.
TEST_F(SqlFormRig, LastFetchesToTheEndShowingTheRowsFetched)
{
    Run(Sql("insert into %1 select g, 'n' || g from generate_series(1, 3500) g"));
    const struct
    {
        const char *query;
        bool byKey; // Ctrl+End in the grid rather than the navigator's button
    } cases[] = {
        {"select ID, NAME from %1 order by ID", false},
        {"select ID, NAME as pivot from %1 order by ID", true}, // no record count
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.query);
        RunInWindow(Sql(test.query));
        QStringList progress;
        const auto serve = FForm->Controller().OnProcessMessages;
        FForm->Controller().OnProcessMessages = [&] {
            progress << FForm->StatusPanel->text().section(QStringLiteral("  "), 0, 0);
            EXPECT_TRUE(FForm->actPause->isEnabled());
            serve();
        };
        if (test.byKey) {
            FForm->SqlGrid->setFocus();
            QTest::keyClick(FForm->SqlGrid, Qt::Key_End, Qt::ControlModifier);
        } else {
            FForm->actLast->trigger();
        }
        FForm->Controller().OnProcessMessages = serve;
        EXPECT_EQ(progress, QStringList({QStringLiteral("1000 record(s)"),
                                         QStringLiteral("2000 record(s)"),
                                         QStringLiteral("3000 record(s)")}));
        EXPECT_TRUE(FForm->StatusPanel->text().startsWith(QStringLiteral("3500 record(s)  ")));
        EXPECT_TRUE(FForm->StatusPanel->text().endsWith(QStringLiteral(" second(s)")));
        EXPECT_EQ(FForm->SqlGrid->Model().rowCount(), 3500);
        EXPECT_EQ(FForm->SqlGrid->currentIndex().row(), 3499);
        EXPECT_EQ(Cell(3499, 1), QStringLiteral("n3500"));
        EXPECT_FALSE(FForm->actPause->isEnabled());
    }
}

// The status counts every row of a result bigger than one fetch, before the grid has fetched
// them, and keeps that count as the grid fetches the rest; the grid's rows are the rows fetched.
// A query without the record count shows the seconds only, however far it is scrolled.
TEST_F(SqlFormRig, TheStatusCountsAllRowsOfTheResultBeforeTheyAreFetched)
{
    Run(Sql("insert into %1 select g, 'n' || g from generate_series(1, 2500) g"));
    const struct
    {
        const char *query;
        QString count; // the status before the seconds; empty without the record count
    } cases[] = {
        {"select ID, NAME from %1 order by ID", QStringLiteral("2500 record(s)")},
        {"select ID, NAME as pivot from %1 order by ID", QString()},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.query);
        RunInWindow(Sql(test.query));
        const QString first = FForm->StatusPanel->text();
        ASSERT_TRUE(first.endsWith(QStringLiteral(" second(s)"))) << first.toStdString();
        EXPECT_EQ(first.contains(QStringLiteral("  ")), !test.count.isEmpty());
        if (!test.count.isEmpty())
            EXPECT_EQ(first.section(QStringLiteral("  "), 0, 0), test.count);
        TResultGridModel &model = FForm->SqlGrid->Model();
        EXPECT_EQ(model.rowCount(), TResultGridModel::FetchBlock);
        FForm->SqlGrid->setFocus();
        for (int presses = 0; presses < 2000 && FForm->SqlGrid->currentIndex().row() < 2499;
             ++presses)
            QTest::keyClick(FForm->SqlGrid, Qt::Key_PageDown);
        EXPECT_EQ(model.rowCount(), 2500);
        EXPECT_EQ(Cell(2499, 1), QStringLiteral("n2500"));
        EXPECT_EQ(FForm->StatusPanel->text(), first);
    }
}

// Copying a column or everything walks the whole result, fetching the rows the grid has not
// shown yet: the grid takes them, instead of stopping at the first block for good.
TEST_F(SqlFormRig, ACopyOfTheWholeResultLeavesEveryRowInTheGrid)
{
    Run(Sql("insert into %1 select g, 'n' || g from generate_series(1, 2500) g"));
    const std::function<void(TDBGridSelectOptions &)> selections[] = {
        [](TDBGridSelectOptions &options) { options.SelectColumn(1); },
        [](TDBGridSelectOptions &options) { options.SelectAll(); },
    };
    for (const auto &select : selections) {
        RunInWindow(Sql("select ID, NAME from %1 order by ID"));
        TResultGridModel &model = FForm->SqlGrid->Model();
        ASSERT_EQ(model.rowCount(), TResultGridModel::FetchBlock);
        TDBGridSelectOptions &options = FForm->SqlGrid->SelectOptions();
        select(options);
        EXPECT_EQ(options.CopyText().count(u'\n'), 2501);
        EXPECT_EQ(model.rowCount(), 2500);
        EXPECT_EQ(Cell(2499, 1), QStringLiteral("n2500"));
    }
}

// Break, reaching the window through its event loop during the fetch, stops it after the block
// in progress; the rows fetched so far stay and the grid goes on working.
TEST_F(SqlFormRig, BreakStopsTheFetchKeepingTheRowsFetched)
{
    Run(Sql("insert into %1 select g, 'n' || g from generate_series(1, 3500) g"));
    RunInWindow(Sql("select ID, NAME as pivot from %1 order by ID"));
    ASSERT_EQ(FForm->SqlGrid->Model().rowCount(), 1000);
    const auto serve = FForm->Controller().OnProcessMessages;
    int served = 0;
    FForm->Controller().OnProcessMessages = [&] {
        if (++served == 2)
            QMetaObject::invokeMethod(FForm->actPause, &QAction::trigger, Qt::QueuedConnection);
        serve();
    };
    FForm->actLast->trigger();
    FForm->Controller().OnProcessMessages = serve;
    EXPECT_EQ(served, 2);
    EXPECT_TRUE(FForm->StatusPanel->text().startsWith(QStringLiteral("2000 record(s)  ")));
    EXPECT_EQ(FForm->SqlGrid->currentIndex().row(), 1999);
    EXPECT_GE(FForm->SqlGrid->Model().rowCount(), 2000);
    EXPECT_EQ(Cell(1999, 1), QStringLiteral("n2000"));
    EXPECT_TRUE(FForm->actRunSql->isEnabled());
    EXPECT_FALSE(FForm->actPause->isEnabled());

    FForm->actLast->trigger();
    EXPECT_EQ(FForm->SqlGrid->currentIndex().row(), 3499);
    EXPECT_EQ(Cell(3499, 1), QStringLiteral("n3500"));
}

// A statement of ten seconds runs while the window stays live: F8 comes back at once, the
// window's timers fire and what the user types appears in the editor. Stop, clicked on its
// button, cancels the statement on the server; the window shows why it ended, and the next
// statement runs on the same connection.
TEST_F(SqlFormRig, TheWindowStaysLiveWhileAStatementRunsAndStopEndsIt)
{
    const QString sleep = QStringLiteral("select count(*) from (select pg_sleep(10)) t");
    QElapsedTimer clock;
    clock.start();
    TypeAndStart(sleep);
    ASSERT_LT(clock.elapsed(), 2000) << "F8 waited for the statement";
    EXPECT_TRUE(FForm->Controller().StatementRunning());
    EXPECT_FALSE(FForm->actRunSql->isEnabled());
    auto *stop = FForm->ToolBar2->findChild<QToolButton *>(QStringLiteral("tbBreak"));
    ASSERT_NE(stop, nullptr);
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_EQ(Info(), QStringList{QStringLiteral("Executing...")});

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    QTest::keyClick(FForm->edtSql, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(FForm->edtSql, QStringLiteral(" -- typed"));
    QTest::qWait(300);
    EXPECT_GE(ticks, 5);
    EXPECT_EQ(FForm->edtSql->Text(), sleep + QStringLiteral(" -- typed"));
    EXPECT_TRUE(FForm->Controller().StatementRunning());

    QTest::mouseClick(stop, Qt::LeftButton);
    ASSERT_TRUE(WaitForRun(*FForm, 5000));
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_TRUE(FForm->Controller().InfoRed());
    EXPECT_TRUE(FForm->pnlInfo->isVisible());
    EXPECT_TRUE(Info()[0].contains(QStringLiteral("cancel"), Qt::CaseInsensitive))
        << Info().join(u'\n').toStdString();
    EXPECT_TRUE(FForm->actRunSql->isEnabled());
    EXPECT_FALSE(stop->isEnabled());

    TypeAndRun(QStringLiteral("select 7 from sysibm.sysdummy1"));
    EXPECT_FALSE(FForm->Controller().InfoRed()) << Info().join(u'\n').toStdString();
    ASSERT_TRUE(FForm->pnlGrid->isVisible());
    EXPECT_EQ(Cell(0, 0), QStringLiteral("7"));
}

// Stop in a long script of single inserts ends it after the statement in progress: the pane
// counts exactly the rows the table got and says the run was stopped, with no error of the
// driver about the cancel that reached a statement as it ended.
TEST_F(SqlFormRig, StopInALongScriptCountsWhatWasCommitted)
{
    QString script;
    for (int id = 1; id <= 20000; ++id)
        script += Sql("insert into %1 values (%2, 'n');\n").arg(id);
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        Run(Sql("delete from %1"));
        FForm->RunSqlStatement(script);
        QTest::qWait(700 + 200 * attempt);
        ASSERT_TRUE(FForm->Controller().StatementRunning());
        FForm->actPause->trigger();
        ASSERT_TRUE(WaitForRun(*FForm));
        TSqlForm check;
        check.SetFactory(&FFactory);
        check.RunSqlStatement(Sql("select count(*) from %1"));
        ASSERT_TRUE(WaitForRun(check));
        const int rows = check.SqlGrid->Model().index(0, 0).data().toInt();
        EXPECT_GT(rows, 0);
        EXPECT_LT(rows, 20000);
        EXPECT_EQ(FForm->Controller().AffectedTotal(), rows) << Info().join(u'\n').toStdString();
        EXPECT_TRUE(Info().contains(QStringLiteral("%1 Affected").arg(rows)));
        EXPECT_TRUE(Info().contains(TSqlRunRules::StoppedLine()));
        EXPECT_FALSE(Info().join(u'\n').contains(QStringLiteral("sequence")))
            << Info().join(u'\n').toStdString();
    }
}

// Stop pressed at a given moment of a select's run, through the rig's hook on the calls that
// run a statement or fetch its rows: the hook, on the run's thread, has the window press Stop
// and waits for it, so that the cancel reaches the statement at that moment.
class TStopAtCall
{
public:
    TStopAtCall(QAction &stop, const char *call, QString text, bool answered)
        : FStop(stop), FCall(call), FText(std::move(text)), FAnswered(answered)
    {
        void *library =
            dlopen(qgetenv("TOLVANE_CLI_LIBRARY").constData(), RTLD_NOW | RTLD_NOLOAD);
        if (library) {
            FSetHook = reinterpret_cast<TSetHook>(dlsym(library, "TolvaneRigSetCallHook"));
            dlclose(library);
        }
        if (FSetHook)
            FSetHook(&TStopAtCall::Called, this);
    }
    ~TStopAtCall()
    {
        if (FSetHook)
            FSetHook(nullptr, nullptr);
    }
    bool Watching() const { return FSetHook != nullptr; }
    bool Pressed() const { return FPressed; }

private:
    using THook = void (*)(void *, const char *, const char16_t *, bool);
    using TSetHook = void (*)(THook, void *);

    static void Called(void *context, const char *call, const char16_t *text, bool answered)
    {
        auto &self = *static_cast<TStopAtCall *>(context);
        if (self.FPressed || answered != self.FAnswered || std::strcmp(call, self.FCall) != 0
            || !QString::fromUtf16(text).startsWith(self.FText))
            return;
        self.FPressed = true;
        QMetaObject::invokeMethod(&self.FStop, &QAction::trigger, Qt::BlockingQueuedConnection);
    }

    QAction &FStop;
    const char *FCall;
    QString FText;
    bool FAnswered;
    TSetHook FSetHook = nullptr;
    std::atomic<bool> FPressed = false;
};

// A select stopped at any moment of its run, the server's count before it included, ends
// either with its whole result in the grid or with "Stopped" and no grid; never as a statement
// that ran with nothing affected, nor as a result whose rows Stop took away. The moments just
// after a call has been answered are those of a cancel that reaches a statement as it ends.
TEST_F(SqlFormRig, ASelectStoppedAtAnyMomentShowsItsResultOrSaysStopped)
{
    Run(Sql("insert into %1 select g, 'n' from generate_series(1, 20000) g"));
    const QString big =
        Sql("select b1.ID, b2.ID as ID2 from %1 b1 cross join (select ID from %1 where ID <= 20) b2");
    const QString small = Sql("select ID from %1 where ID <= 5");
    const QString count = QStringLiteral("SELECT count(*) FROM (");
    const struct
    {
        const char *moment;
        const char *call;
        bool counting;
        bool answered;
        bool bigResult;
        bool grid; // the result stays, or else the run says it stopped
    } cases[] = {
        {"as the count starts", "SQLExecDirectW", true, false, true, false},
        {"as the count ends", "SQLExecDirectW", true, true, true, false},
        {"as the count is read", "SQLFetch", true, false, true, false},
        {"after the count was read", "SQLFetch", true, true, true, false},
        {"as the select starts", "SQLExecDirectW", false, false, true, false},
        {"as the select ends", "SQLExecDirectW", false, true, true, false},
        {"as the first rows are fetched", "SQLFetch", false, false, true, false},
        {"after the first of many rows came", "SQLFetch", false, true, true, false},
        {"after all rows came", "SQLFetch", false, true, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.moment);
        const QString select = c.bigResult ? big : small;
        TStopAtCall stop(*FForm->actPause, c.call, c.counting ? count : select, c.answered);
        ASSERT_TRUE(stop.Watching());
        RunInWindow(select);
        ASSERT_TRUE(stop.Pressed());
        const QString info = Info().join(u'\n');
        EXPECT_EQ(FForm->pnlGrid->isVisible(), c.grid) << info.toStdString();
        EXPECT_EQ(Info().contains(TSqlRunRules::StoppedLine()), !c.grid) << info.toStdString();
        if (c.grid) {
            ASSERT_EQ(FForm->SqlGrid->Model().rowCount(), 5);
            EXPECT_EQ(Cell(4, 0), QStringLiteral("5"));
        }
    }
    // The window runs the next select on the same connection as before.
    RunInWindow(small);
    EXPECT_TRUE(FForm->pnlGrid->isVisible()) << Info().join(u'\n').toStdString();
    EXPECT_EQ(FForm->SqlGrid->Model().rowCount(), 5);
}

// Closing the window while a statement runs asks first: No keeps the window and its
// statement, Yes cancels the statement and closes the window at once (after the question about
// the changed text). A script stopped so runs none of its later statements.
TEST_F(SqlFormRig, ClosingDuringAStatementAsksAndThenCancelsIt)
{
    TypeAndStart(Sql("insert into %1 values (1, 'a');\n"
                     "select count(*) from (select pg_sleep(10)) t;\n"
                     "insert into %1 values (2, 'b');"));
    QTest::qWait(300);
    ASSERT_TRUE(FForm->Controller().StatementRunning());
    FPrompter->Answers = {mrNo};
    EXPECT_FALSE(FForm->close());
    EXPECT_EQ(FPrompter->Messages, QStringList{TSqlRunRules::StopRunQuestion()});
    EXPECT_TRUE(FForm->Controller().StatementRunning());

    QElapsedTimer clock;
    clock.start();
    // Stop it; and drop the changed text.
    FPrompter->Answers = {mrYes, mrNo};
    EXPECT_TRUE(FForm->close());
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_FALSE(FForm->Controller().StatementRunning());
    EXPECT_EQ(Names(), QStringList{QStringLiteral("a")});
}

// The navigator's Delete takes the record selected in the grid, whichever rows the grid paints
// while its question is up; Post removes that record from the table.
TEST_F(SqlFormRig, DeleteTakesTheSelectedRecord)
{
    Run(Sql("insert into %1 values (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd')"));
    RunInWindow(Sql("select ID, NAME from %1 order by ID"));
    FPrompter->WhileShown = [this] { FForm->SqlGrid->grab(); };
    const QRect cell = FForm->SqlGrid->visualRect(FForm->SqlGrid->Model().index(1, 1));
    QTest::mouseClick(FForm->SqlGrid->viewport(), Qt::LeftButton, {}, cell.center());
    FPrompter->Answers = {mrYes};
    FForm->actDelete->trigger();
    EXPECT_EQ(FPrompter->Messages, QStringList{QStringLiteral("Delete record?")});
    EXPECT_EQ(FForm->SqlGrid->Model().rowCount(), 3);
    EXPECT_EQ(Cell(1, 1), QStringLiteral("c"));
    // The grid stays where it was: on the cell below, in the same column.
    EXPECT_EQ(FForm->SqlGrid->currentIndex(), FForm->SqlGrid->Model().index(1, 1));
    FForm->actPost->trigger();
    EXPECT_EQ(Names(), QStringList({QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d")}));
}

// Last makes the last record current in the grid and shows it: its row is in sight and selected,
// and the record numbers, grown a digit, leave the first data column in sight beside them. The
// navigator's button is clicked straight after the run, the editor still having the focus;
// Ctrl+End is pressed in the grid, which keeps the focus.
TEST_F(SqlFormRig, LastShowsTheLastRecordInTheGrid)
{
    Run(Sql("insert into %1 select g, 'n' || g from generate_series(1, 1500) g"));
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Ctrl+End" : "navigator");
        // A window of its own: the record numbers have not grown yet.
        FForm = std::make_unique<TSqlForm>();
        FForm->SetFactory(&FFactory);
        FForm->resize(700, 500);
        FForm->show();
        TypeAndRun(Sql("select * from %1"));
        TPanDBGrid &grid = *FForm->SqlGrid;
        ASSERT_EQ(grid.Model().rowCount(), 1000);
        if (byKey) {
            grid.setFocus();
            QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
        } else {
            QTest::mouseClick(FForm->ToolBar1->widgetForAction(FForm->actLast), Qt::LeftButton);
        }
        QApplication::processEvents();
        const QModelIndex current = grid.currentIndex();
        EXPECT_EQ(current.row(), 1499);
        EXPECT_EQ(grid.Model().index(current.row(), 0).data().toString(), QStringLiteral("1500"));
        EXPECT_TRUE(grid.viewport()->rect().contains(grid.visualRect(current)));
        EXPECT_TRUE(grid.selectionModel()->isSelected(current));
        EXPECT_EQ(grid.hasFocus(), byKey);
        EXPECT_GT(grid.viewport()->geometry().left(), grid.verticalHeader()->geometry().right());
        EXPECT_GE(grid.visualRect(grid.Model().index(current.row(), 0)).left(), 0);
        if (!byKey) {
            // With a new row open, the last record is a row further down.
            grid.setCurrentIndex(grid.Model().index(3, 0));
            FForm->actInsert->trigger();
            FForm->actLast->trigger();
            QApplication::processEvents();
            EXPECT_EQ(grid.currentIndex().row(), 1500);
            EXPECT_EQ(grid.Model().index(grid.currentIndex().row(), 0).data().toString(),
                      QStringLiteral("1500"));
            FForm->actCancel->trigger();
        }
    }
}

// Insert opens an empty row before the selected one for the user to fill; nothing is posted
// while it is filled. Post adds it to the table; Post without the key says why and keeps the
// row to be finished; Cancel drops it.
TEST_F(SqlFormRig, InsertOpensANewRowThatPostAddsToTheTable)
{
    const QStringList &errors = RecordErrors();
    Run(Sql("insert into %1 values (1, 'a'), (2, 'b')"));
    RunInWindow(Sql("select ID, NAME from %1 order by ID"));
    TPanDBGrid &grid = *FForm->SqlGrid;
    TResultGridModel &model = grid.Model();
    const auto rows = [&] {
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown << Cell(row, 0) + u'|' + Cell(row, 1);
        return shown;
    };
    grid.setCurrentIndex(model.index(1, 1));
    QApplication::setActiveWindow(FForm.get());
    FForm->edtSql->setFocus();

    FForm->actInsert->trigger();
    EXPECT_EQ(errors, QStringList());
    EXPECT_EQ(rows(), QStringList({"1|a", "|", "2|b"}));
    EXPECT_EQ(grid.currentIndex().row(), 1);
    ASSERT_TRUE(grid.hasFocus());
    ASSERT_TRUE(model.flags(model.index(1, 0)) & Qt::ItemIsEditable);
    // Typed into the new row's cell as a user does; the grid paints it.
    for (const char key : {'n', 'e', 'w'})
        QTest::keyClick(QApplication::focusWidget(), key);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents(); // the editor hands its text over after the key
    grid.grab();
    EXPECT_EQ(rows(), QStringList({"1|a", "|new", "2|b"}));

    FForm->actPost->trigger();
    EXPECT_EQ(errors, QStringList{QStringLiteral("Field 'ID' must have a value")});
    EXPECT_EQ(rows(), QStringList({"1|a", "|new", "2|b"}));
    EXPECT_EQ(Names(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));

    ASSERT_TRUE(model.setData(model.index(1, 0), QStringLiteral("3")));
    FForm->actPost->trigger();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(rows(), QStringList({"1|a", "3|new", "2|b"}));
    EXPECT_EQ(Names(), QStringList({QStringLiteral("a"), QStringLiteral("b"),
                                    QStringLiteral("new")}));
    EXPECT_FALSE(FForm->Controller().GridEditsPending());

    grid.setCurrentIndex(model.index(0, 0));
    FForm->actInsert->trigger();
    ASSERT_TRUE(model.setData(model.index(0, 0), QStringLiteral("4")));
    EXPECT_TRUE(FForm->WouldAskBeforeClosing());
    FForm->actCancel->trigger();
    EXPECT_EQ(rows(), QStringList({"1|a", "3|new", "2|b"}));
    EXPECT_FALSE(FForm->WouldAskBeforeClosing());
    EXPECT_EQ(errors.size(), 1);
}

// A name typed into the new row and not yet handed over by Enter or Tab reaches the table when
// the navigator's Post is clicked: the button takes no focus from the cell being typed into.
TEST_F(SqlFormRig, PostTakesTheNameStillBeingTyped)
{
    Run(Sql("insert into %1 values (1, 'a')"));
    RunInWindow(Sql("select ID, NAME from %1 order by ID"));
    TPanDBGrid &grid = *FForm->SqlGrid;
    QApplication::setActiveWindow(FForm.get());
    grid.setCurrentIndex(grid.Model().index(0, 1));
    QTest::mouseClick(FForm->ToolBar1->widgetForAction(FForm->actInsert), Qt::LeftButton);
    ASSERT_TRUE(grid.Model().setData(grid.Model().index(0, 0), QStringLiteral("2")));
    QTest::keyClick(&grid, Qt::Key_X);
    ASSERT_NE(QApplication::focusWidget(), &grid);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("yz"));
    QTest::mouseClick(FForm->ToolBar1->widgetForAction(FForm->actPost), Qt::LeftButton);
    EXPECT_EQ(FPrompter->Messages, QStringList());
    EXPECT_EQ(Names(), QStringList({QStringLiteral("a"), QStringLiteral("xyz")}));
}

// An edited row of a table whose name needs quotes, a doubled quote in it, goes to that table.
TEST_F(SqlFormRig, AnEditedRowOfAQuotedTableReachesThatTable)
{
    Run(QStringLiteral("drop table if exists \"lower\"\"q\""));
    Run(QStringLiteral("drop table if exists \"lower\""));
    Run(QStringLiteral("create table \"lower\"\"q\" (id int primary key, v varchar(10))"));
    Run(QStringLiteral("create table \"lower\" (id int primary key, v varchar(10))"));
    const TScopeExit drop([this] {
        Run(QStringLiteral("drop table \"lower\"\"q\""));
        Run(QStringLiteral("drop table \"lower\""));
    });
    Run(QStringLiteral("insert into \"lower\"\"q\" values (1, 'q')"));
    Run(QStringLiteral("insert into \"lower\" values (1, 'plain')"));
    RunInWindow(QStringLiteral("select * from \"lower\"\"q\""));
    ASSERT_EQ(FForm->SqlGrid->Model().rowCount(), 1) << Info().join(u'\n').toStdString();
    TResultGridModel &model = FForm->SqlGrid->Model();
    ASSERT_TRUE(model.setData(model.index(0, 1), QStringLiteral("changed")));
    FForm->actPost->trigger();
    EXPECT_FALSE(FForm->Controller().InfoRed()) << Info().join(u'\n').toStdString();

    const auto value = [this](const char *table) {
        TSqlForm check;
        check.SetFactory(&FFactory);
        check.RunSqlStatement(QStringLiteral("select v from %1").arg(QLatin1String(table)));
        EXPECT_TRUE(WaitForRun(check));
        return check.SqlGrid->Model().index(0, 0).data().toString();
    };
    EXPECT_EQ(value("\"lower\"\"q\""), QStringLiteral("changed"));
    EXPECT_EQ(value("\"lower\""), QStringLiteral("plain"));
}

// The window View shows modally after a run asks as the SQL window does before Escape drops a
// pasted edit not yet posted: Cancel keeps the window and the edit, No closes it and the table
// keeps its rows.
TEST_F(SqlFormRig, TheModalWindowAsksBeforeEscapeDropsAnEdit)
{
    Run(Sql("insert into %1 values (1, 'a'), (2, 'b')"));
    FForm->SetSqlText(Sql("select ID, NAME from %1 order by ID"));
    QStringList shownAfterEscape;
    FPrompter->OnShowModal = [&](QDialog &dialog) {
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        EXPECT_TRUE(WaitForRun(*FForm));
        FForm->SqlGrid->setFocus();
        FForm->SqlGrid->setCurrentIndex(FForm->SqlGrid->Model().index(1, 1));
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        QTest::keyClick(FForm->SqlGrid, Qt::Key_V, Qt::ControlModifier);
        for (const int answer : {int(mrCancel), int(mrNo)}) {
            FPrompter->Answers = {answer};
            QTest::keyClick(FForm->SqlGrid, Qt::Key_Escape);
            shownAfterEscape << (dialog.isVisible() ? Cell(1, 1) : QStringLiteral("closed"));
        }
        return dialog.result();
    };
    FPrompter->Messages.clear();
    FForm->RunModal();
    EXPECT_EQ(shownAfterEscape, QStringList({QStringLiteral("pasted"), QStringLiteral("closed")}));
    EXPECT_EQ(FPrompter->Messages, QStringList(2, TSqlRunRules::PostGridEditsQuestion()));
    EXPECT_EQ(Names(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
}

// Yes to the question before a refresh posts the edits, and lets an untouched new row go
// rather than post it empty.
TEST_F(SqlFormRig, YesPostsTheEditsButNotAnUntouchedNewRow)
{
    Run(Sql("insert into %1 values (1, 'a'), (2, 'b')"));
    RunInWindow(Sql("select ID, NAME from %1 order by ID"));
    FForm->SqlGrid->setFocus();
    FForm->SqlGrid->setCurrentIndex(FForm->SqlGrid->Model().index(1, 1));
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    QTest::keyClick(FForm->SqlGrid, Qt::Key_V, Qt::ControlModifier);
    FForm->actInsert->trigger();
    ASSERT_GE(FForm->SqlGrid->Model().NewRow(), 0);
    FPrompter->Messages.clear();
    FPrompter->Answers = {mrYes};
    FForm->actRefresh->trigger();
    EXPECT_EQ(FPrompter->Messages, QStringList(TSqlRunRules::PostGridEditsQuestion()));
    EXPECT_EQ(Names(), QStringList({QStringLiteral("a"), QStringLiteral("pasted")}));
}

// Escape in that window while its script runs asks as closing the SQL window does: No keeps the
// window and the script running, Yes stops it and closes.
TEST_F(SqlFormRig, TheModalWindowAsksBeforeEscapeStopsItsScript)
{
    FForm->SetSqlText(Sql("insert into %1 values (1, 'a');\n"
                          "select count(*) from (select pg_sleep(10)) t;\n"
                          "insert into %1 values (2, 'b');"));
    QStringList afterEscape;
    FPrompter->OnShowModal = [&](QDialog &dialog) {
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QTest::qWait(300);
        EXPECT_TRUE(FForm->Controller().StatementRunning());
        for (const int answer : {int(mrNo), int(mrYes)}) {
            FPrompter->Answers = {answer};
            QTest::keyClick(FForm->edtSql, Qt::Key_Escape);
            afterEscape << QStringLiteral("%1 %2").arg(
                dialog.isVisible() ? QStringLiteral("open") : QStringLiteral("closed"),
                FForm->Controller().StatementRunning() ? QStringLiteral("running")
                                                       : QStringLiteral("stopped"));
        }
        return dialog.result();
    };
    FPrompter->Messages.clear();
    FForm->RunModal();
    EXPECT_EQ(afterEscape, QStringList({QStringLiteral("open running"), QStringLiteral("closed stopped")}));
    EXPECT_EQ(FPrompter->Messages, QStringList(2, TSqlRunRules::StopRunQuestion()));
    EXPECT_EQ(Names(), QStringList{QStringLiteral("a")});
}
