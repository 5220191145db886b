// The object tree's table commands that open the create-table dialog: "Create Table" for a new
// table, "View Table Struct" for the selected table's description in a view-only dialog.
#include "ui/workbench/shell/UDBObjectView.h"

#include "ColumnValues.h"
#include "FakeDBObjects.h"
#include "QStringPrinter.h"
#include "UiTestSupport.h"
#include "ui/grid/GrGrid.h"
#include "ui/workbench/shell/UDBObjectTreeModel.h"
#include "ui/workbench/tables/UCreateTableDlg.h"
#include "ui/workbench/tables/UTableFormClasses.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Answers one description for every table.
class TStructDictionary : public TFakeDictionary
{
public:
    // Builds a new description that the caller owns, and logs the request in Asked so that a test
    // can count the queries. The schema and table are echoed back; the columns and the index are
    // fixed.
    std::unique_ptr<TTableInfo> GetTableInfo(const QString &schema, const QString &table) override
    {
        Asked << QStringLiteral("info ") + schema + u'.' + table;
        auto info = std::make_unique<TTableInfo>();
        info->Schema = schema;
        info->TableName = table;
        info->Columns.AddStrings(QStringList{"ID", "NOTE"});
        info->ColumnTypes = ColumnValues({"ID=integer", "NOTE=clob"});
        // The flags are text, with -1 for true and 0 for false: ID is a key that takes no nulls,
        // NOTE is neither.
        info->NotNulls = ColumnValues({"ID=-1", "NOTE=0"});
        info->Keys = ColumnValues({"ID=-1", "NOTE=0"});
        // The column is in lower case on purpose of the check below: the dialog's index grid is
        // expected to show it as NOTE, the spelling in Columns.
        info->IndexColumns = ColumnValues({"IX_NOTE=note"});
        info->IndexKinds = ColumnValues({"IX_NOTE=NON_UNIQUE"});
        return info;
    }
};

// A DB2 factory that hands out the fake dictionary in place of its own. Its connection gets a
// database name but is not opened here.
class TStructFactory : public TDBObjectFactory
{
public:
    TStructFactory() : TDBObjectFactory(QStringLiteral("DB2"))
    {
        GetConnection().SetDatabase(QStringLiteral("SAMPLE"));
        Dictionary.SetConnection(GetConnection());
    }
    TDBDictionary &GetDictionary() const override { return Dictionary; }

    // Mutable because the const GetDictionary returns it by non-const reference.
    mutable TStructDictionary Dictionary;
};

class DBObjectViewTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TDBObjectFactory::KeepDB2Classes();
        KeepTableFormClasses();
        TStructDictionary &dictionary = FFactory.Dictionary;
        dictionary.SchemaNames = {QStringLiteral("ADMIN"), QStringLiteral("SALES")};
        dictionary.CurrentSchema = QStringLiteral("SALES");
        dictionary.Tables[QStringLiteral("SALES")] = {QStringLiteral("ORDERS")};
        FView.Bind(FFactory);
    }

    // Selects the first table without a tree widget. The names below a group are fetched on
    // demand, so they are fetched here before index(0, 0) can stand for ORDERS.
    void SelectTable()
    {
        const QModelIndex tables = FView.Model().GroupIndex(TDBObjectTreeModel::nkTables);
        if (FView.Model().canFetchMore(tables))
            FView.Model().fetchMore(tables);
        FView.SelectionChanged(FView.Model().index(0, 0, tables));
        ASSERT_EQ(FView.GetSelectedTableName(), QStringLiteral("ORDERS"));
    }

    // Uses EXPECT_TRUE because ASSERT_TRUE returns without a value and so cannot stand in a
    // function that returns one.
    template <class T> static T *Child(QDialog &dialog, const char *name)
    {
        auto *child = dialog.findChild<T *>(QLatin1String(name));
        EXPECT_TRUE(child) << name;
        return child;
    }

    // Members are destroyed in reverse order: the view goes before the factory it is bound to, and
    // the prompter scope goes last.
    TScriptedPrompterScope Prompts;
    TStructFactory FFactory;
    TDBObjectView FView;
};

TEST_F(DBObjectViewTable, BothCommandsAreOnAfterALogonAndViewTableStructFollowsTheSelection)
{
    EXPECT_TRUE(FView.IsEnabled(TDBObjectView::cmCreateTable));
    EXPECT_TRUE(FView.IsEnabled(TDBObjectView::cmViewTableStruct));
    // On before a table is picked: it asks for one.
    FView.Execute(TDBObjectView::cmViewTableStruct);
    EXPECT_EQ(Prompts->Messages, QStringList{QStringLiteral("Please select a table.")});

    // The group node is not a table, so picking it turns View Table Struct off; Create Table needs
    // no selection and stays on.
    FView.SelectionChanged(FView.Model().GroupIndex(TDBObjectTreeModel::nkTables));
    EXPECT_FALSE(FView.IsEnabled(TDBObjectView::cmViewTableStruct));
    EXPECT_TRUE(FView.IsEnabled(TDBObjectView::cmCreateTable));
    SelectTable();
    EXPECT_TRUE(FView.IsEnabled(TDBObjectView::cmViewTableStruct));
    FView.Clear();
    EXPECT_FALSE(FView.IsEnabled(TDBObjectView::cmCreateTable));
    EXPECT_FALSE(FView.IsEnabled(TDBObjectView::cmViewTableStruct));
}

TEST_F(DBObjectViewTable, ViewTableStructShowsTheDescriptionInOneViewOnlyDialog)
{
    SelectTable();
    // Drops what was logged up to here, so the list compared at the end holds only the queries of
    // the two commands.
    FFactory.Dictionary.Asked.clear();
    std::vector<QDialog *> shown;
    // Runs when the command shows its dialog, so the checks see it already filled; the returned
    // value stands for the user's answer.
    Prompts->OnShowModal = [&](QDialog &dialog) {
        shown.push_back(&dialog);
        EXPECT_TRUE(qobject_cast<TCreateTableDlg *>(&dialog));
        EXPECT_EQ(Child<QLineEdit>(dialog, "edtTableName")->text(), QStringLiteral("ORDERS"));
        EXPECT_EQ(Child<QComboBox>(dialog, "cbbSchema")->currentText(), QStringLiteral("SALES"));
        auto *columns = Child<TGrReportGrid>(dialog, "grdColumns");
        EXPECT_EQ(columns->RowCount(), 2);
        // GetCells takes the column first, then the row, both from 0: (0, 1) is the name in the
        // second row and (1, 1) its type.
        EXPECT_EQ(columns->GetCells(0, 1), QStringLiteral("NOTE"));
        EXPECT_EQ(columns->GetCells(1, 1), QStringLiteral("clob"));
        EXPECT_TRUE(columns->Cell(4, 0).GetAsBoolean()); // the key
        auto *indexes = Child<TGrReportGrid>(dialog, "grdIndexes");
        EXPECT_EQ(indexes->RowCount(), 1);
        EXPECT_EQ(indexes->GetCells(1, 0), QStringLiteral("NOTE"));
        // isHidden tells whether the button itself was hidden; isVisible would also be false
        // whenever the dialog is not on screen.
        EXPECT_TRUE(Child<QToolButton>(dialog, "btnInsertColumn")->isHidden());
        // OK only closes: the factory has no connection, so a creation would raise.
        QTest::mouseClick(Child<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
        return mrOk;
    };
    FView.Execute(TDBObjectView::cmViewTableStruct);
    FView.Execute(TDBObjectView::cmViewTableStruct);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], shown[1]); // kept for the next use
    // The dialog is reused but the description is not: each use asks the dictionary again.
    EXPECT_EQ(FFactory.Dictionary.Asked,
              QStringList({"info SALES.ORDERS", "info SALES.ORDERS"}));
    EXPECT_TRUE(Prompts->Messages.isEmpty());
}

TEST_F(DBObjectViewTable, CreateTableOpensAnEmptyDialogAndRefreshesTheTree)
{
    // Differs from the logon's schema SALES, so the chooser's ADMIN below can only come from the
    // selected schema.
    FFactory.Dictionary.SelectedSchema = QStringLiteral("ADMIN");
    int refreshed = 0;
    FView.OnRefreshed = [&] { ++refreshed; };
    Prompts->OnShowModal = [&](QDialog &dialog) {
        EXPECT_TRUE(Child<QLineEdit>(dialog, "edtTableName")->text().isEmpty());
        EXPECT_EQ(Child<TGrReportGrid>(dialog, "grdColumns")->RowCount(), 0);
        EXPECT_EQ(Child<QComboBox>(dialog, "cbbSchema")->currentText(), QStringLiteral("ADMIN"));
        EXPECT_FALSE(Child<QToolButton>(dialog, "btnInsertColumn")->isHidden());
        // The refresh comes after the dialog.
        EXPECT_EQ(refreshed, 0);
        QTest::mouseClick(Child<QPushButton>(dialog, "CancelBtn"), Qt::LeftButton);
        return mrCancel;
    };
    FView.Execute(TDBObjectView::cmCreateTable);
    // One refresh follows even though the dialog was cancelled.
    EXPECT_EQ(refreshed, 1);
}

} // namespace
