// The object tree against the database rig: a logon lists the rig's schemas, a schema's
// tables and views, follows a change of the schema, drops a table only when confirmed, and
// the information dialog copies the server's version. Skips without the rig's environment.
#include "ui/workbench/shell/UDBObjectTree.h"

#include "DBObjectPanel.h"
#include "QStringPrinter.h"
#include "RigLogon.h"
#include "UiTestSupport.h"
#include "core/db/dialect/UDBDictionary.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/sql/USqlExecutor.h"
#include "data/access/universal/UUniConnection.h"
#include "ui/workbench/shell/UDBInfoDlg.h"
#include "ui/workbench/shell/UDBObjectTreeModel.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// A logon on the rig with a schema of its own (two tables and a view), made before each test
// and dropped after it.
class DBObjectTreeRig : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!ConnectToRig(FFactory.GetConnection()))
            GTEST_SKIP() << RigAbsent;
        // A schema of the test's own: CTest runs the tests in parallel processes.
        FSchema = QStringLiteral("_%1").arg(QCoreApplication::applicationPid());
        Run(QStringLiteral("drop schema if exists \"%1\" cascade").arg(FSchema));
        Run(QStringLiteral("create schema \"%1\"").arg(FSchema));
        Run(QStringLiteral("create table \"%1\".\"ORDERS\" (ID integer)").arg(FSchema));
        Run(QStringLiteral("create table \"%1\".\"CUSTOMERS\" (ID integer)").arg(FSchema));
        Run(QStringLiteral("create view \"%1\".\"OPEN_ORDERS\" as select ID from \"%1\".\"ORDERS\"")
                .arg(FSchema));
        FPrompter = new TScriptedPrompter;
        FPreviousPrompter = SetPrompter(std::unique_ptr<IPrompter>(FPrompter));
    }
    void TearDown() override
    {
        if (FPrompter)
            SetPrompter(std::move(FPreviousPrompter));
        if (FFactory.GetConnection().Connected())
            Run(QStringLiteral("drop schema if exists \"%1\" cascade").arg(FSchema));
    }

    void Run(const QString &sql) { FFactory.GetSqlExecutor().ExecuteSql(sql); }
    // The names the tree shows below a group once it has laid out its open nodes.
    QStringList Shown(TDBObjectTreeModel::TNodeKind group)
    {
        FPanel.tvDB.doItemsLayout();
        const TDBObjectTreeModel &model = FView.Model();
        QStringList names;
        for (int row = 0; row < model.rowCount(model.GroupIndex(group)); ++row)
            names << model.index(row, 0, model.GroupIndex(group)).data().toString();
        names.sort();
        return names;
    }
    // Logs on and picks the test's schema in the chooser.
    void BindToTheSchema()
    {
        FPanel.show();
        FView.Bind(FFactory);
        FPanel.cbbSchema.setCurrentText(FSchema);
    }
    void SelectTable(const QString &name)
    {
        Shown(TDBObjectTreeModel::nkTables);
        const TDBObjectTreeModel &model = FView.Model();
        const QModelIndex tables = model.GroupIndex(TDBObjectTreeModel::nkTables);
        for (int row = 0; row < model.rowCount(tables); ++row) {
            if (model.index(row, 0, tables).data().toString() == name)
                FPanel.tvDB.setCurrentIndex(model.index(row, 0, tables));
        }
        ASSERT_EQ(FView.GetSelectedTableName(), name);
    }

    TDBObjectFactory FFactory{QStringLiteral("DB2")};
    TDBObjectView FView;
    TDBObjectPanel FPanel{FView};
    QString FSchema;
    TScriptedPrompter *FPrompter = nullptr;
    std::unique_ptr<IPrompter> FPreviousPrompter;
};

} // namespace

TEST_F(DBObjectTreeRig, ListsTheSchemasTablesAndViewsAndFollowsAChange)
{
    BindToTheSchema();
    EXPECT_TRUE(FView.Schemas().contains(FSchema));
    EXPECT_TRUE(FView.Schemas().contains(qEnvironmentVariable("TOLVANE_RIG_USER").toUpper()));
    EXPECT_EQ(FView.GetSchemaName(), FSchema);
    EXPECT_EQ(FView.Model().RootIndex().data().toString(), FSchema);
    EXPECT_EQ(Shown(TDBObjectTreeModel::nkTables),
              QStringList({QStringLiteral("CUSTOMERS"), QStringLiteral("ORDERS")}));
    EXPECT_EQ(Shown(TDBObjectTreeModel::nkViews), QStringList{QStringLiteral("OPEN_ORDERS")});

    Run(QStringLiteral("create table \"%1\".\"INVOICES\" (ID integer)").arg(FSchema));
    Run(QStringLiteral("create view \"%1\".\"ALL_IDS\" as select ID from \"%1\".\"CUSTOMERS\"")
            .arg(FSchema));
    FPanel.Tree->Action(TDBObjectView::cmRefresh).trigger();
    EXPECT_EQ(Shown(TDBObjectTreeModel::nkTables),
              QStringList({QStringLiteral("CUSTOMERS"), QStringLiteral("INVOICES"),
                           QStringLiteral("ORDERS")}));
    EXPECT_EQ(Shown(TDBObjectTreeModel::nkViews),
              QStringList({QStringLiteral("ALL_IDS"), QStringLiteral("OPEN_ORDERS")}));
}

TEST_F(DBObjectTreeRig, DropTableOnlyWhenConfirmed)
{
    BindToTheSchema();
    SelectTable(QStringLiteral("CUSTOMERS"));
    QAction &drop = FPanel.Tree->Action(TDBObjectView::cmDropTable);
    FPrompter->Answers = {mrCancel};
    drop.trigger();
    EXPECT_EQ(FPrompter->Messages, QStringList{QStringLiteral("Drop table CUSTOMERS?")});
    EXPECT_EQ(Shown(TDBObjectTreeModel::nkTables),
              QStringList({QStringLiteral("CUSTOMERS"), QStringLiteral("ORDERS")}));

    FPrompter->Messages.clear();
    FPrompter->Answers = {mrOk};
    drop.trigger();
    EXPECT_EQ(FPrompter->Messages, QStringList{QStringLiteral("Drop table CUSTOMERS?")});
    EXPECT_EQ(Shown(TDBObjectTreeModel::nkTables), QStringList{QStringLiteral("ORDERS")});
    EXPECT_TRUE(FView.GetSelectedTableName().isEmpty());
    // Gone from the database, not only from the tree.
    EXPECT_EQ(FFactory.GetDictionary().GetTables(FSchema), QStringList{QStringLiteral("ORDERS")});
}

TEST_F(DBObjectTreeRig, TheInformationDialogCopiesTheServersVersion)
{
    const QString version = FFactory.GetConnection().GetServerNameAndVersion();
    ASSERT_FALSE(version.isEmpty());
    // As the application gives the target's text while it is connected.
    TDBInfoDlg dialog(QString(), QStringLiteral("DB Type: DB2\r\nVersion: ") + version);
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnCopy")), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("[Target DB]\nDB Type: DB2\nVersion: ") + version +
                  QStringLiteral("\n\n\n"));
}
