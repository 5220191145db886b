// The destination page against the database rig: the schema and table combos list the rig's
// catalog, and the field map matches a source to a real table's fields and proposes the date
// format of its date column. Skips without the rig's environment.
#include "ui/workbench/pages/dest/USetTableDlg.h"

#include "../../workbench_data/dest/DestFakes.h"
#include "QStringPrinter.h"
#include "RigLogon.h"
#include "UiTestSupport.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/sql/USqlExecutor.h"
#include "core/db/sql/UTableDestOptions.h"
#include "data/access/universal/UUniConnection.h"
#include "ui/grid/GrColumnClasses.h"
#include "ui/grid/GrGrid.h"
#include "ui/workbench/pages/dest/UDestPagePackages.h"
#include "ui/workbench/pages/dest/data/UTableDestController.h"
#include "ui/workbench/pages/dest/data/UTableFieldMapController.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// A schema of the test's own on the rig with the table ORDERS, dropped after the test.
class SetTableDlgRig : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TUniConnection &connection = FTarget.GetConnection();
        if (!ConnectToRig(connection))
            GTEST_SKIP() << RigAbsent;
        // A schema of the test's own: CTest runs the tests in parallel processes.
        FSchema = QStringLiteral("_%1").arg(QCoreApplication::applicationPid());
        Run(QStringLiteral("drop schema if exists \"%1\" cascade").arg(FSchema));
        Run(QStringLiteral("create schema \"%1\"").arg(FSchema));
        Run(QStringLiteral("create table \"%1\".\"ORDERS\" (\"ORDER_ID\" integer, \"NAME\" "
                           "varchar(20), \"BORN\" date)")
                .arg(FSchema));
        FConvert.SetConnection(&connection);
        FDest = TDestOptions::Create<TTableDestOptions>(FTarget, FConvert);
        FDest->SchemaOptions().DestSchema = FSchema;
        FDest->TableOptions().Schema = FSchema;
        FDest->TableOptions().DestTable = QStringLiteral("ORDERS");
        FDest->Refresh();
        FSource->Give({QStringLiteral("order.id"), QStringLiteral("name"), QStringLiteral("born")},
                      {{QStringLiteral("1"), QStringLiteral("Ann"), QStringLiteral("2020-01-31")},
                       {QStringLiteral("2"), QStringLiteral("Bob"), QStringLiteral("2021-12-24")}});
    }
    void TearDown() override
    {
        if (FTarget.GetConnection().Connected())
            Run(QStringLiteral("drop schema if exists \"%1\" cascade").arg(FSchema));
    }
    void Run(const QString &sql) { FTarget.GetSqlExecutor().ExecuteSql(sql); }
    QComboBox *Combo(const char *name) { return FForm.findChild<QComboBox *>(QLatin1String(name)); }

    TDBObjectFactory FTarget{QStringLiteral("DB2")};
    TDBConvertObjectFactory FConvert;
    std::unique_ptr<TTableDestOptions> FDest;
    std::unique_ptr<TGivenXmlSourceOptions> FSource = TSourceOptions::Create<TGivenXmlSourceOptions>();
    QString FSchema;
    TSetTableDlg FForm;
};

TEST_F(SetTableDlgRig, CombosListTheCatalogAndTheSessionsTable)
{
    TWidgetTableDestUIPackage package;
    package.Bind(&FForm);
    TTableDestController controller;
    controller.SetModel(FDest.get());
    controller.Init(&package);
    EXPECT_TRUE(Combo("cbbDestSchema")->findText(FSchema) >= 0);
    controller.LoadAllSessionOptions();
    EXPECT_EQ(Combo("cbbDestSchema")->currentText(), FSchema);
    EXPECT_EQ(Combo("cbbDestTable")->currentText(), QStringLiteral("ORDERS"));
    // Update keys: every column of the table (it has no unique index).
    QStringList keys;
    for (int i = 0; i < Combo("cbbUpdateKey")->count(); ++i)
        keys << Combo("cbbUpdateKey")->itemText(i);
    EXPECT_EQ(keys, (QStringList{QStringLiteral("ORDER_ID"), QStringLiteral("NAME"), QStringLiteral("BORN")}));
}

// " ORDERS" is a table of its own beside ORDERS: chosen in the list, it offers its own unique
// column and then its other columns as update keys.
TEST_F(SetTableDlgRig, UpdateKeysAreThoseOfTheTableTheListNames)
{
    Run(QStringLiteral("create table \"%1\".\" ORDERS\" (\"K\" integer not null, \"V\" "
                       "varchar(5))")
            .arg(FSchema));
    Run(QStringLiteral("create unique index \"BY_K\" on \"%1\".\" ORDERS\" (\"K\")")
            .arg(FSchema));
    FDest->TableOptions().DestTable = QStringLiteral(" ORDERS");
    TWidgetTableDestUIPackage package;
    package.Bind(&FForm);
    TTableDestController controller;
    controller.SetModel(FDest.get());
    controller.Init(&package);
    controller.LoadAllSessionOptions();
    ASSERT_EQ(Combo("cbbDestTable")->currentText(), QStringLiteral("\" ORDERS\""));
    QStringList keys;
    for (int i = 0; i < Combo("cbbUpdateKey")->count(); ++i)
        keys << Combo("cbbUpdateKey")->itemText(i);
    EXPECT_EQ(keys, (QStringList{QStringLiteral("K"), QStringLiteral("V")}));
}

TEST_F(SetTableDlgRig, FieldMapMatchesTheTablesFields)
{
    TWidgetFieldMapUIPackage package;
    package.Bind(&FForm);
    TTableFieldMapController controller;
    controller.SetSourceOptions(FSource.get());
    controller.SetDestOptions(FDest.get());
    controller.Init(&package);
    controller.DestSetChanged();

    auto *grid = FForm.findChild<TGrReportGrid *>(QStringLiteral("grdFields"));
    auto &fields = static_cast<TGrListColumn &>(grid->Columns().Item(2));
    EXPECT_EQ(fields.Items().ToQStringList(),
              (QStringList{QStringLiteral("ORDER_ID"), QStringLiteral("NAME"), QStringLiteral("BORN")}));
    ASSERT_EQ(grid->RowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(grid->Cell(0, row).GetAsBoolean());
        EXPECT_EQ(grid->Cell(2, row).GetAsInteger(), row);
        EXPECT_EQ(grid->Cell(4, row).GetAsString(), QStringLiteral("NULL"));
    }
    EXPECT_EQ(grid->Cell(1, 0).GetAsString(), QStringLiteral("order.id"));
    EXPECT_TRUE(grid->Cell(3, 0).GetAsString().isEmpty());
    EXPECT_FALSE(grid->Cell(3, 2).GetAsString().isEmpty());
    FForm.resize(624, 442);
    FForm.show();
    SaveArtifact(FForm, QStringLiteral("SetTableDlgFieldMap"));

    controller.SaveAllSessionOptions();
    EXPECT_EQ(FDest->GetItemCount(), 3);
    EXPECT_TRUE(controller.ValidateAll());

    // Select None leaves nothing to import, which the check refuses on the grid.
    TScriptedPrompterScope prompter;
    QApplication::setActiveWindow(&FForm);
    QTest::mouseClick(FForm.findChild<QPushButton *>(QStringLiteral("btnSelectNone")), Qt::LeftButton);
    EXPECT_FALSE(grid->Cell(0, 1).GetAsBoolean());
    EXPECT_FALSE(controller.ValidateAll());
    EXPECT_EQ(prompter->Messages, QStringList{QStringLiteral("please select table fields.")});
    EXPECT_EQ(QApplication::focusWidget(), grid);
}

} // namespace
