// The destination page offscreen: its controls by name and class, the field-map grid's five
// columns, "new table" present and disabled, the controllers driving the widgets (only what
// the user does is input), and its look at both pixel ratios.
#include "ui/workbench/pages/dest/USetTableDlg.h"

#include "../../workbench_data/dest/DestFakes.h"
#include "QStringPrinter.h"
#include "UiTestSupport.h"
#include "core/base/URttiUtil.h"
#include "core/model/UDestTableOptions.h"
#include "tests/ui/workbench/shell/ShellTestSupport.h"
#include "ui/grid/GrColumnClasses.h"
#include "ui/grid/GrGrid.h"
#include "ui/grid/GrPopupControl.h"
#include "ui/workbench/pages/dest/UDestPagePackages.h"
#include "ui/workbench/pages/dest/UDestPageClasses.h"
#include "ui/workbench/pages/dest/data/UDestSchemaController.h"
#include "ui/workbench/pages/dest/data/UDestTableController.h"
#include "ui/workbench/pages/dest/data/UTableFieldMapController.h"
#include "core/db/sql/UTableDestOptions.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>

using namespace tolvane;
using namespace tolvane::test;

namespace {

template <class T> T *Find(QWidget &form, const char *name)
{
    return form.findChild<T *>(QLatin1String(name));
}

TEST(SetTableDlg, HasThePageControlsAndTheFieldGrid)
{
    TSetTableDlg form;
    const struct
    {
        const char *name, *text;
    } labels[] = {{"lblDestSchema", "Schema"}, {"lbl3", "Table"}, {"lbl1", "Load Type "},
                  {"lblUpdateKey", "Update Key"}, {"lbl4", "Columns Map"}};
    for (const auto &l : labels) {
        SCOPED_TRACE(l.name);
        ASSERT_NE(Find<QLabel>(form, l.name), nullptr);
        EXPECT_EQ(Find<QLabel>(form, l.name)->text(), QString::fromUtf8(l.text));
    }
    for (const char *name : {"cbbDestSchema", "cbbDestTable", "cbbLoadType", "cbbUpdateKey"})
        EXPECT_NE(Find<QComboBox>(form, name), nullptr) << name;
    EXPECT_FALSE(Find<QComboBox>(form, "cbbDestSchema")->isEditable());
    EXPECT_TRUE(Find<QComboBox>(form, "cbbUpdateKey")->isEditable());
    EXPECT_TRUE(Find<QComboBox>(form, "cbbUpdateKey")->isHidden());
    EXPECT_TRUE(Find<QLabel>(form, "lblUpdateKey")->isHidden());
    QComboBox *loadType = Find<QComboBox>(form, "cbbLoadType");
    EXPECT_EQ(loadType->currentText(), QStringLiteral("Append"));
    EXPECT_EQ(loadType->count(), 4);
    EXPECT_EQ(loadType->itemText(3), QStringLiteral("Upsert"));

    QToolButton *newTable = Find<QToolButton>(form, "btnNewTable");
    ASSERT_NE(newTable, nullptr);
    EXPECT_TRUE(newTable->isEnabled()) << "opens the create-table dialog";
    EXPECT_EQ(newTable->toolTip(), QStringLiteral("Create New Table"));
    EXPECT_EQ(Find<QToolButton>(form, "btnRefreshTables")->toolTip(), QStringLiteral("Refresh Tables"));
    EXPECT_EQ(Find<QPushButton>(form, "btnSelectAll")->text(), QStringLiteral("Select All"));
    EXPECT_EQ(Find<QPushButton>(form, "btnSelectNone")->text(), QStringLiteral("Select None"));

    TGrReportGrid *grid = Find<TGrReportGrid>(form, "grdFields");
    ASSERT_NE(grid, nullptr);
    const struct
    {
        const char *name, *caption;
        int width;
    } columns[] = {{"clmInclude", "Include", 44},     {"clmFileData", "File Column", 79},
                   {"clmFieldName", "Table Field", 85}, {"clmDataFormat", "Date/Number Format", 108},
                   {"clmNullIf", "NULLIF", 52}};
    ASSERT_EQ(grid->Columns().Count(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(columns[i].name);
        const TGrCustomColumn &column = grid->Columns().Item(i);
        EXPECT_EQ(column.Name(), QLatin1String(columns[i].name));
        EXPECT_EQ(column.Header().Caption(), QLatin1String(columns[i].caption));
        // The initial width, or wider where the caption needs it in the grid's font.
        EXPECT_GE(column.Width(), columns[i].width);
    }
    EXPECT_NE(dynamic_cast<const TGrCheckBoxColumn *>(&grid->Columns().Item(0)), nullptr);
    EXPECT_NE(dynamic_cast<const TGrListColumn *>(&grid->Columns().Item(2)), nullptr);
    EXPECT_NE(dynamic_cast<const TGrComboBoxColumn *>(&grid->Columns().Item(3)), nullptr);

    // Every package finds its controls on the page.
    TWidgetTableDestUIPackage dest;
    TWidgetFieldMapUIPackage fieldMap;
    EXPECT_NO_THROW(dest.Bind(&form));
    EXPECT_NO_THROW(fieldMap.Bind(&form));
}

TEST(SetTableDlg, IsMadeByItsNameAndAMissingControlIsNamed)
{
    KeepDestPageClasses();
    std::unique_ptr<QObject> made(TRttiUtil::CreateComponent(QStringLiteral("USetTableDlg.TSetTableDlg"), nullptr));
    EXPECT_NE(qobject_cast<TSetTableDlg *>(made.get()), nullptr);
    auto package = TRttiUtil::CreateTyped<TTableDestUIPackage>(
        QStringLiteral("UTableDestUIPackage.TTableDestUIPackage"));
    EXPECT_NO_THROW(package->Bind(made.get()));

    QWidget empty;
    empty.setObjectName(QStringLiteral("Empty"));
    try {
        package->Bind(&empty);
        FAIL() << "bound without controls";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Can not find 'lblDestSchema' in 'Empty'"));
    }
}

// The table part over the page's widgets, on a fake dictionary.
class SetTableDlgControllers : public testing::Test
{
protected:
    void SetUp() override
    {
        FDictionary.CurrentSchema = QStringLiteral("DB2INST1");
        FDictionary.Tables[QStringLiteral("DB2INST1")] = {QStringLiteral("ORDERS"), QStringLiteral("PEOPLE")};
        FDictionary.Fields[QStringLiteral("ORDERS")] = {QStringLiteral("ID"), QStringLiteral("AMOUNT")};
        FPackage.Bind(&FForm);
        FController.SetModel(&FOptions);
        FController.SetDictionary(&FDictionary);
        FController.Init(&FPackage);
        FController.OnChange = [this](QObject *) { ++FChanges; };
    }
    QComboBox *Combo(const char *name) { return Find<QComboBox>(FForm, name); }

    TFakeDestDictionary FDictionary;
    TSetTableDlg FForm;
    TWidgetDestTableUIPackage FPackage;
    TDestTableOptions FOptions;
    TDestTableController FController;
    int FChanges = 0;
};

TEST_F(SetTableDlgControllers, OnlyTheUsersChoiceIsInput)
{
    QComboBox *table = Combo("cbbDestTable");
    EXPECT_EQ(table->count(), 2);
    EXPECT_EQ(table->currentIndex(), -1);
    // Loading the options fills the widgets without a change.
    FOptions.Schema = QStringLiteral("DB2INST1");
    FOptions.DestTable = QStringLiteral("orders");
    FOptions.LoadType = QStringLiteral("Update");
    FController.LoadAllSessionOptions();
    EXPECT_EQ(table->currentText(), QStringLiteral("ORDERS"));
    EXPECT_TRUE(Combo("cbbUpdateKey")->isVisibleTo(&FForm));
    EXPECT_EQ(FChanges, 0);

    // The user picks a table and types an update key: each is a change saved into the options.
    FForm.show();
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(table->currentText(), QStringLiteral("PEOPLE"));
    EXPECT_EQ(FChanges, 1);
    QComboBox *key = Combo("cbbUpdateKey");
    key->setFocus();
    QTest::keyClicks(key, QStringLiteral("ID"));
    EXPECT_EQ(FChanges, 3);
    EXPECT_EQ(FOptions.DestTable, QStringLiteral("PEOPLE"));
    EXPECT_EQ(FOptions.UpdateKey, QStringLiteral("ID"));

    QComboBox *loadType = Combo("cbbLoadType");
    loadType->setFocus();
    QTest::keyClick(loadType, Qt::Key_Home);
    EXPECT_EQ(FOptions.LoadType, QStringLiteral("Append"));
    EXPECT_FALSE(Combo("cbbUpdateKey")->isVisibleTo(&FForm));
}

TEST_F(SetTableDlgControllers, RefreshKeepsTheTableAndRestoresTheCursor)
{
    QComboBox *table = Combo("cbbDestTable");
    table->setCurrentIndex(1);
    FDictionary.Tables[QStringLiteral("DB2INST1")].prepend(QStringLiteral("ACCOUNTS"));
    QCursor *seen = nullptr;
    FDictionary.OnGetTables = [&seen] { seen = QApplication::overrideCursor(); };
    QTest::mouseClick(FForm.findChild<QToolButton *>(QStringLiteral("btnRefreshTables")), Qt::LeftButton);
    EXPECT_EQ(table->count(), 3);
    EXPECT_EQ(table->currentText(), QStringLiteral("PEOPLE"));
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->shape(), Qt::WaitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(FChanges, 0);
}

// Tables named alike but for edge blanks or quotes show as the catalog shows such names, so each
// is told apart in the list; the one picked, by keys or by mouse, is stored by its exact name.
TEST_F(SetTableDlgControllers, LookalikeTablesShowDelimitedAndStoreTheirExactNames)
{
    const QStringList tables = {u"T"_qs, u"T "_qs, u" T"_qs, u"\"T\""_qs};
    const QStringList shown = {u"T"_qs, u"\"T \""_qs, u"\" T\""_qs, u"\"\"\"T\"\"\""_qs};
    FDictionary.Tables[u"DB2INST1"_qs] = tables;
    FForm.show();
    QTest::mouseClick(FForm.findChild<QToolButton *>(u"btnRefreshTables"_qs), Qt::LeftButton);
    QComboBox *table = Combo("cbbDestTable");
    QStringList listed;
    for (int i = 0; i < table->count(); ++i)
        listed << table->itemText(i);
    EXPECT_EQ(listed, shown);

    // Keys: the second item is the table with the trailing blank.
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Home);
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(table->currentText(), shown[1]);
    EXPECT_EQ(FOptions.DestTable, tables[1]);

    // Mouse: each item clicked in the open list.
    for (int i : {3, 0, 1}) {
        SCOPED_TRACE(tables[i].toStdString());
        QTest::mouseClick(table, Qt::LeftButton);
        QAbstractItemView *list = table->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const QPoint at = list->visualRect(list->model()->index(i, 0)).center();
        QTest::mouseMove(list->viewport(), at);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(table->currentText(), shown[i]);
        EXPECT_EQ(FOptions.DestTable, tables[i]);
    }

    // A session's exact name is shown delimited.
    FOptions.Schema = u"DB2INST1"_qs;
    FOptions.DestTable = tables[2];
    FController.LoadAllSessionOptions();
    EXPECT_EQ(table->currentText(), shown[2]);
}

TEST_F(SetTableDlgControllers, AFailedCheckFocusesItsControl)
{
    TScriptedPrompterScope prompter;
    FForm.show();
    QApplication::setActiveWindow(&FForm);
    EXPECT_FALSE(FController.ValidateAll());
    EXPECT_EQ(prompter->Messages, QStringList{QStringLiteral("select table name")});
    EXPECT_EQ(QApplication::focusWidget(), Combo("cbbDestTable"));
}

TEST(SetTableDlg, Smoke)
{
    TSetTableDlg form;
    form.resize(624, 442);
    SmokeForm(form,
              {QStringLiteral("cbbDestSchema"), QStringLiteral("cbbDestTable"),
               QStringLiteral("btnNewTable"), QStringLiteral("btnRefreshTables"),
               QStringLiteral("cbbLoadType"),
               QStringLiteral("grdFields"), QStringLiteral("btnSelectAll"),
               QStringLiteral("btnSelectNone"), QStringLiteral("btnBack"), QStringLiteral("btnNext"),
               QStringLiteral("btnCancel")},
              QStringLiteral("SetTableDlg"));
}

} // namespace

namespace {

// The field map of the page on the table ORDERS (ORDER_ID, NAME, BORN) for the source's columns.
class SetTableDlgFieldMap : public testing::Test
{
protected:
    void Open(const QStringList &columns, const TSampleRows &sample)
    {
        convert.SetConnection(&target.GetConnection());
        dest = TDestOptions::Create<TTableDestOptions>(target, convert);
        dest->TableOptions().DestTable = QStringLiteral("ORDERS");
        dest->Refresh();
        source->Give(columns, sample);
        package.Bind(&form);
        controller.SetSourceOptions(source.get());
        controller.SetDestOptions(dest.get());
        controller.Init(&package);
        controller.DestSetChanged();
        grid = form.findChild<TGrReportGrid *>(QStringLiteral("grdFields"));
        form.resize(624, 442);
        form.show();
        QApplication::setActiveWindow(&form);
    }
    // Clicks the row's table field, which opens the list's editor.
    TGrComboBox *EditField(int row)
    {
        grid->setFocus();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->GetCellRect(2, row).ToQRect().center());
        return dynamic_cast<TGrComboBox *>(QApplication::focusWidget());
    }

    TFakeDestTargetFactory target;
    TDBConvertObjectFactory convert;
    std::unique_ptr<TTableDestOptions> dest;
    std::unique_ptr<TGivenXmlSourceOptions> source = TSourceOptions::Create<TGivenXmlSourceOptions>();
    TSetTableDlg form;
    TWidgetFieldMapUIPackage package;
    TTableFieldMapController controller;
    TGrReportGrid *grid = nullptr;
};

// The user picks a table field in the grid: the row's date format is proposed for it.
TEST_F(SetTableDlgFieldMap, PickingAFieldProposesItsFormat)
{
    Open({QStringLiteral("when"), QStringLiteral("name"), QStringLiteral("id")},
         {{QStringLiteral("2020-01-31"), QStringLiteral("Ann"), QStringLiteral("1")}});
    // As many columns as fields: "when" took the first field by position, without a format.
    ASSERT_EQ(controller.TableFieldMapView()->GetFieldName(0), QStringLiteral("ORDER_ID"));
    EXPECT_EQ(grid->Cell(3, 0).GetAsString(), QString());

    // The click opened the field's list editor; the user opens its list and clicks BORN.
    TGrComboBox *editor = EditField(0);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(editor->DroppedDown());
    QWidget *rows = editor->List().viewport();
    QTest::mouseRelease(rows, Qt::LeftButton, {}, QPoint(-5, -5));
    QTest::mouseClick(rows, Qt::LeftButton, {},
                      QPoint(20, 2 + 2 * editor->List().ItemHeight() + editor->List().ItemHeight() / 2));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(controller.TableFieldMapView()->GetFieldName(0), QStringLiteral("BORN"));
    EXPECT_FALSE(grid->Cell(3, 0).GetAsString().isEmpty());
}

// A row without a table field shows an empty editor, not the "-1" the cell holds, and the
// check names the row's column.
TEST_F(SetTableDlgFieldMap, ARowWithoutAFieldShowsNone)
{
    Open({QStringLiteral("x"), QStringLiteral("name"), QStringLiteral("y"), QStringLiteral("z")}, {});
    ASSERT_EQ(controller.TableFieldMapView()->GetFieldName(0), QString());
    EXPECT_EQ(grid->Cell(2, 0).GetAsInteger(), -1);
    TGrComboBox *editor = EditField(0);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QString());
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(grid->Cell(2, 0).GetAsInteger(), -1);
    // A mapped row still shows its field.
    editor = EditField(1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("NAME"));
    QTest::keyClick(editor, Qt::Key_Escape);

    TScriptedPrompterScope prompter;
    EXPECT_FALSE(controller.TableFieldMapView()->Validate());
    EXPECT_EQ(prompter->Messages,
              QStringList{QStringLiteral("please config field #1")});
}

// Space and Down act on the grid as soon as it has the focus, whether Tab brought it there
// or the check of a map without ticked rows did.
TEST_F(SetTableDlgFieldMap, KeysActOnTheGridAsSoonAsItHasTheFocus)
{
    Open({QStringLiteral("when"), QStringLiteral("name"), QStringLiteral("id")}, {});
    TTableFieldMapView &view = *controller.TableFieldMapView();
    ASSERT_EQ(grid->SelectedRow(), -1);
    QComboBox *loadType = form.findChild<QComboBox *>(QStringLiteral("cbbLoadType"));
    loadType->setFocus();
    QTest::keyClick(loadType, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), grid);
    QTest::keyClick(grid, Qt::Key_Space);
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(view.GetIncludedRows(), QList<int>{2});

    // The rows made again have no current row; the check puts the focus in the grid.
    controller.DestSetChanged();
    ASSERT_EQ(grid->SelectedRow(), -1);
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("btnSelectNone")), Qt::LeftButton);
    {
        TScriptedPrompterScope prompter;
        EXPECT_FALSE(view.Validate());
        EXPECT_EQ(prompter->Messages, QStringList{QStringLiteral("please select table fields.")});
    }
    ASSERT_EQ(QApplication::focusWidget(), grid);
    QTest::keyClick(grid, Qt::Key_Space);
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(view.GetIncludedRows(), (QList<int>{0, 1}));
}

// A letter typed on a row's table field opens its list on the first field that begins with
// the letters typed, and picking it proposes the row's format; Return keeps the field, Escape
// brings the old one back with its format.
TEST_F(SetTableDlgFieldMap, TypedLettersPickTheTableField)
{
    Open({QStringLiteral("when"), QStringLiteral("name"), QStringLiteral("id")},
         {{QStringLiteral("2020-01-31"), QStringLiteral("Ann"), QStringLiteral("1")}});
    TTableFieldMapView &view = *controller.TableFieldMapView();
    ASSERT_EQ(view.GetFieldName(1), QStringLiteral("NAME"));
    const struct
    {
        int row;
        const char *typed, *shown;
        int endKey;
        const char *kept;
        bool formatted;
    } cases[] = {
        {0, "b", "BORN", Qt::Key_Escape, "ORDER_ID", false},
        {0, "b", "BORN", Qt::Key_Return, "BORN", true},
        {1, "o", "ORDER_ID", Qt::Key_Escape, "NAME", false},
        {2, "na", "NAME", Qt::Key_Return, "NAME", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        grid->setFocus();
        grid->SelectCell(TFieldMapView::clmFieldName, c.row, false, true, 0);
        for (const char letter : std::string(c.typed))
            QTest::keyClick(QApplication::focusWidget(), letter);
        auto *editor = dynamic_cast<TGrComboBox *>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), QString::fromUtf8(c.shown));
        QTest::keyClick(editor, Qt::Key(c.endKey));
        EXPECT_FALSE(grid->IsEditing());
        EXPECT_EQ(view.GetFieldName(c.row), QString::fromUtf8(c.kept));
        EXPECT_EQ(!view.GetDataFormat(c.row).isEmpty(), c.formatted);
    }
}

} // namespace
