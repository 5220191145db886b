// The create-table dialog against the database rig, opened by the object tree's "Create Table":
// OK creates the table and shows "Table created."; a CREATE the database refuses shows its
// error and "Table create failed." and creates nothing. Skips without the rig's environment.
#include "ui/workbench/shell/UDBObjectView.h"

#include "CreateTableSteps.h"
#include "QStringPrinter.h"
#include "RigLogon.h"
#include "UiTestSupport.h"
#include "core/db/dialect/UDBDictionary.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/sql/USqlExecutor.h"
#include "data/access/universal/UUniConnection.h"
#include "ui/workbench/tables/UCreateTableDlg.h"
#include "ui/workbench/tables/USqlMessageForm.h"
#include "ui/workbench/tables/UTableFormClasses.h"

#include <QCoreApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// A logon on the rig with a schema of its own holding one table, dropped after the test.
class CreateTableRig : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TDBObjectFactory::KeepDB2Classes();
        KeepTableFormClasses();
        if (!ConnectToRig(FFactory.GetConnection()))
            GTEST_SKIP() << RigAbsent;
        FSchema = QStringLiteral("_%1").arg(QCoreApplication::applicationPid());
        Run(QStringLiteral("drop schema if exists \"%1\" cascade").arg(FSchema));
        Run(QStringLiteral("create schema \"%1\"").arg(FSchema));
        Run(QStringLiteral("create table \"%1\".\"ORDERS\" (ID integer)").arg(FSchema));
        FView.Bind(FFactory);
        FView.SchemaChanged(FSchema);
    }
    void TearDown() override
    {
        if (FFactory.GetConnection().Connected())
            Run(QStringLiteral("drop schema if exists \"%1\" cascade").arg(FSchema));
    }

    void Run(const QString &sql) { FFactory.GetSqlExecutor().ExecuteSql(sql); }

    // Answers the dialog with a table of the name and two columns, pressing OK once, and
    // records the result form's message and script.
    void AnswerWithTable(const QString &name)
    {
        Prompts->OnShowModal = [this, name](QDialog &dialog) {
            if (auto *form = qobject_cast<TSqlMessageForm *>(&dialog)) {
                Results << form->Message();
                Script = form->Sql();
                return mrOk;
            }
            auto *createDialog = qobject_cast<TCreateTableDlg *>(&dialog);
            EXPECT_TRUE(createDialog);
            if (!createDialog)
                return mrCancel;
            createDialog->findChild<QLineEdit *>("edtTableName")->setText(name);
            AddColumns(*createDialog, {"ID integer", "NOTE varchar(40)"});
            AddIndexes(*createDialog, Indexes);
            createDialog->OKBtnClick();
            Created = createDialog->Created();
            return Created ? mrOk : mrCancel;
        };
    }

    TScriptedPrompterScope Prompts;
    TDBObjectFactory FFactory{QStringLiteral("DB2")};
    TDBObjectView FView;
    QString FSchema;
    // "NAME COLUMNS" of each index the dialog is given.
    QStringList Indexes;
    QStringList Results;
    QString Script;
    bool Created = false;
};

TEST_F(CreateTableRig, OkCreatesTheTableAndSaysSo)
{
    int refreshed = 0;
    FView.OnRefreshed = [&] { ++refreshed; };
    AnswerWithTable("NEW_ITEMS");
    FView.Execute(TDBObjectView::cmCreateTable);
    EXPECT_TRUE(Created);
    EXPECT_EQ(Results, QStringList{"Table created."});
    EXPECT_TRUE(Script.startsWith("create table")) << Script.toStdString();
    EXPECT_TRUE(Prompts->Messages.isEmpty()) << Prompts->Messages.join(u'\n').toStdString();
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(FFactory.GetDictionary().GetTables(FSchema).contains("NEW_ITEMS"));
    EXPECT_NO_THROW(Run(QStringLiteral("select \"ID\", \"NOTE\" from \"%1\".\"NEW_ITEMS\"")
                            .arg(FSchema)));
}

TEST_F(CreateTableRig, ARefusedCreateShowsTheErrorAndCreatesNothing)
{
    AnswerWithTable("ORDERS"); // exists already
    FView.Execute(TDBObjectView::cmCreateTable);
    EXPECT_FALSE(Created) << Script.toStdString();
    EXPECT_EQ(Results, QStringList{"Table create failed."});
    ASSERT_EQ(Prompts->Messages.size(), 1);
    EXPECT_FALSE(Prompts->Messages[0].isEmpty());
    EXPECT_EQ(FFactory.GetDictionary().GetTables(FSchema), QStringList{"ORDERS"});
    // The table that was there keeps its one column.
    EXPECT_ANY_THROW(
        Run(QStringLiteral("select \"NOTE\" from \"%1\".\"ORDERS\"").arg(FSchema)));
}

// An index the database refuses does not undo the table it was made for: the refusal is shown,
// the next index is still made, and the table is created and said to be.
TEST_F(CreateTableRig, ARefusedIndexIsShownAndTheTableStaysCreated)
{
    Indexes = {"IX_GONE NO_SUCH_COLUMN", "IX_NOTE NOTE"};
    AnswerWithTable("INDEXED");
    FView.Execute(TDBObjectView::cmCreateTable);
    EXPECT_TRUE(Created) << Script.toStdString();
    EXPECT_EQ(Results, QStringList{"Table created."});
    ASSERT_EQ(Prompts->Messages.size(), 1);
    EXPECT_TRUE(Prompts->Messages[0].startsWith("Index not created: create unique index IX_GONE_INDEXED"))
        << Prompts->Messages[0].toStdString();
    EXPECT_TRUE(FFactory.GetDictionary().GetTables(FSchema).contains("INDEXED"));
    // The second index was made: a second one of its name is refused.
    EXPECT_ANY_THROW(Run(QStringLiteral("create index \"%1\".IX_NOTE_INDEXED on \"%1\".\"INDEXED\" (\"ID\")")
                             .arg(FSchema)));
}

} // namespace
