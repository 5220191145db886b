// The create-table dialog and the "Sql Message" form on screen, with the DB2 table creator.
#include "ui/workbench/tables/UCreateTableDlg.h"

#include "QStringPrinter.h"
#include "UiTestSupport.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/sql/UDB2TableCreator.h"
#include "core/db/sql/USqlExecutor.h"
#include "platform/UException.h"
#include "ui/grid/GrGrid.h"
#include "ui/workbench/tables/USqlMessageForm.h"
#include "ui/workbench/tables/USqlTextEditor.h"
#include "ui/editor/SxEditView.h"
#include "ui/vxeditor/VxHLEditor.h"
#include "ui/workbench/tables/UTableFormClasses.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace tolvane {
namespace {

QImage Paint(QWidget &widget, qreal ratio)
{
    QImage image(widget.size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

void SaveAtScales(QWidget &widget, const QString &name)
{
    QDir().mkpath(QStringLiteral(TOLVANE_ARTIFACT_DIR));
    for (const qreal ratio : {1.0, 2.0})
        EXPECT_TRUE(Paint(widget, ratio).save(QStringLiteral(TOLVANE_ARTIFACT_DIR "/%1-%2x.png")
                                                  .arg(name)
                                                  .arg(int(ratio))));
}

class CreateTableDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TDBObjectFactory::KeepDB2Classes();
        Creator = TTableCreator::Create<TDB2TableCreator>();
        Dialog.SetTableCreator(Creator.get());
        Fields.AddStrings(QStringList{"id=integer", "photo=blob", "note="});
        Dialog.SetFieldList(&Fields);
        Dialog.LoadFieldList();
        Dialog.SetTableName("orders");
    }

    template <class T> T *Child(const char *name)
    {
        auto *child = Dialog.findChild<T *>(QLatin1String(name));
        EXPECT_TRUE(child) << name;
        return child;
    }

    test::TScriptedPrompterScope Prompts;
    std::unique_ptr<TTableCreator> Creator;
    TStringList Fields;
    TCreateTableDlg Dialog;
};

TEST_F(CreateTableDlgTest, SmokeAtScaleOneAndTwo)
{
    Dialog.show();
    QApplication::setActiveWindow(&Dialog);
    EXPECT_EQ(Dialog.windowTitle(), "Create Table");
    auto *grid = Child<TGrReportGrid>("grdColumns");
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(grid->GetCells(1, 2), "varchar(255)");
    EXPECT_EQ(Child<QComboBox>("cbbFieldTypeMode")->currentText(), "Auto Detect");
    EXPECT_EQ(Child<QLineEdit>("edtTableName")->text(), "ORDERS");
    auto *name = Child<QLineEdit>("edtTableName");
    auto *ok = Child<QPushButton>("OKBtn");
    auto *cancel = Child<QPushButton>("CancelBtn");
    for (QWidget *widget : std::initializer_list<QWidget *>{name, ok, cancel, grid}) {
        EXPECT_FALSE(widget->accessibleName().isEmpty() && qobject_cast<QLineEdit *>(widget))
            << widget->objectName().toStdString();
        EXPECT_TRUE(Dialog.rect().contains(widget->mapTo(&Dialog, widget->rect().bottomRight())))
            << widget->objectName().toStdString();
    }
    EXPECT_GE(ok->width(), ok->sizeHint().width());
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Tab);
    EXPECT_TRUE(cancel->hasFocus());
    SaveAtScales(Dialog, "CreateTableDlg");
}

// Every column is at least as wide as its caption in the grid's font, and never narrower
// than its laid-down width.
TEST_F(CreateTableDlgTest, ColumnsShowTheirWholeCaptions)
{
    const struct
    {
        const char *grid, *column;
        int least;
    } cases[] = {
        {"grdColumns", "clmFieldName", 120}, {"grdColumns", "clmDataType", 120},
        {"grdColumns", "clmNotNull", 60},    {"grdColumns", "clmPK", 64},
        {"grdColumns", "clmAutoInc", 88},    {"grdIndexes", "clmIndexName", 143},
        {"grdIndexes", "clmColumns", 170},   {"grdIndexes", "clmIndexType", 120},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.column);
        auto *grid = Child<TGrReportGrid>(test.grid);
        ASSERT_TRUE(grid);
        const TGrCustomColumn *column = grid->ColumnByName(QLatin1String(test.column));
        ASSERT_TRUE(column);
        if (QLatin1String(test.column) == QLatin1String("clmAutoInc"))
            EXPECT_EQ(column->Header().Caption(), "Auto Increament"); // the product's own caption
        const int caption =
            QFontMetrics(column->Font()).horizontalAdvance(column->Header().Caption());
        EXPECT_GE(column->Width(), caption + 2 * column->Padding());
        EXPECT_GE(column->Width(), test.least);
    }
}

TEST_F(CreateTableDlgTest, ViewSqlShowsTheBareScriptOfTheContentUnchecked)
{
    Dialog.show();
    Child<QLineEdit>("edtTableName")->clear(); // would fail the checks
    Dialog.pmiViewSQLClick();
    EXPECT_EQ(Child<QToolButton>("btnChangeView")->text(), "View SQL");
    EXPECT_FALSE(Child<QWidget>("pnlDesign")->isVisible());
    auto *sql = Child<TSxEdit>("synSql");
    ASSERT_TRUE(sql);
    EXPECT_TRUE(sql->isVisible() && sql->ReadOnly());
    EXPECT_NE(sql->Highlighter(), nullptr) << "SQL colours";
    const QString text = SqlText(sql);
    EXPECT_TRUE(text.startsWith("create table")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"PHOTO\" blob"));
    SaveAtScales(Dialog, "CreateTableDlg-Sql");
    Dialog.pmiViewFormClick();
    EXPECT_EQ(Child<QToolButton>("btnChangeView")->text(), "View Form");
    EXPECT_TRUE(Child<QWidget>("pnlDesign")->isVisible());
    EXPECT_TRUE(Prompts->Messages.isEmpty());
}

namespace {

// Keys go where the focus is, as typing sends them: the grid, or its cell editor.
void Keys(QWidget &fallback, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &fallback,
                        c.toLatin1());
}
void Key(QWidget &fallback, Qt::Key key)
{
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &fallback, key);
}
void ClickCell(TGrReportGrid &grid, int column, int row)
{
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      grid.GetCellRect(column, row).ToQRect().center());
}
QStringList Column(const TGrReportGrid &grid, int column)
{
    QStringList cells;
    for (int row = 0; row < grid.RowCount(); ++row)
        cells << grid.GetCells(column, row);
    return cells;
}

} // namespace

// Insert from the keyboard and the + button each add a row after the current one, on the tab
// shown; the new row takes what is typed.
TEST_F(CreateTableDlgTest, InsertAndThePlusButtonAddARowAfterTheCurrentOne)
{
    Dialog.show();
    QApplication::setActiveWindow(&Dialog);
    auto &columns = *Child<TGrReportGrid>("grdColumns");
    columns.setFocus();
    ClickCell(columns, 0, 1);
    Key(columns, Qt::Key_Insert);
    EXPECT_EQ(Column(columns, 0), QStringList({"ID", "PHOTO", "", "NOTE"}));
    EXPECT_EQ(columns.SelectedRow(), 2);
    Keys(columns, "EXTRA");
    Key(columns, Qt::Key_Return);
    EXPECT_EQ(Column(columns, 0), QStringList({"ID", "PHOTO", "EXTRA", "NOTE"}));
    EXPECT_EQ(columns.SelectedRow(), 2); // the edit keeps the current row

    QTest::mouseClick(Child<QToolButton>("btnInsertColumn"), Qt::LeftButton);
    EXPECT_EQ(Column(columns, 0), QStringList({"ID", "PHOTO", "EXTRA", "", "NOTE"}));
    EXPECT_EQ(columns.SelectedRow(), 3);
    ClickCell(columns, 0, 0);
    QTest::mouseClick(Child<QToolButton>("btnInsertColumn"), Qt::LeftButton);
    EXPECT_EQ(Column(columns, 0), QStringList({"ID", "", "PHOTO", "EXTRA", "", "NOTE"}));
    EXPECT_EQ(columns.SelectedRow(), 1);

    // On the Indexes tab Insert adds an index, not a column.
    auto &tabs = *Child<QTabWidget>("pcTable");
    tabs.setFocus();
    QTest::keyClick(&tabs, Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(tabs.currentIndex(), 1);
    auto &indexes = *Child<TGrReportGrid>("grdIndexes");
    indexes.setFocus();
    Key(indexes, Qt::Key_Insert);
    EXPECT_EQ(indexes.RowCount(), 1);
    EXPECT_EQ(columns.RowCount(), 6);
    EXPECT_TRUE(Prompts->Messages.isEmpty()) << Prompts->Messages.join(u'\n').toStdString();
}

// The "+" button gives the focus to its grid, so what is typed next lands in the new row.
TEST_F(CreateTableDlgTest, ThePlusButtonLeavesTheFocusOnTheNewRow)
{
    Dialog.show();
    QApplication::setActiveWindow(&Dialog);
    auto &columns = *Child<TGrReportGrid>("grdColumns");
    ClickCell(columns, 0, 0);
    auto *plus = Child<QToolButton>("btnInsertColumn");
    plus->setFocus(); // as a click or Tab leaves it
    QTest::keyClick(plus, Qt::Key_Space);
    EXPECT_EQ(columns.SelectedRow(), 1);
    Keys(columns, "EXTRA");
    Key(columns, Qt::Key_Return);
    EXPECT_EQ(Column(columns, 0), QStringList({"ID", "EXTRA", "PHOTO", "NOTE"}));

    // Pressed while a name is still being typed (over EXTRA), it keeps the name in its row.
    Keys(columns, "MORE");
    ASSERT_TRUE(columns.IsEditing());
    QTest::mouseClick(plus, Qt::LeftButton);
    EXPECT_EQ(Column(columns, 0), QStringList({"ID", "MORE", "", "PHOTO", "NOTE"}));
}

// A row added after the last of a long list is the current row, and in view to be typed into.
TEST_F(CreateTableDlgTest, ThePlusButtonBringsANewLastRowIntoView)
{
    QStringList many;
    for (int i = 0; i < 40; ++i)
        many << QStringLiteral("C%1=integer").arg(i);
    Fields.Clear();
    Fields.AddStrings(many);
    Dialog.LoadFieldList();
    Dialog.show();
    QApplication::setActiveWindow(&Dialog);
    auto &columns = *Child<TGrReportGrid>("grdColumns");
    ASSERT_EQ(columns.RowCount(), 40);
    columns.SelectCell(0, 39, false, true, 0);
    columns.ScrollToRow(39);
    QTest::mouseClick(Child<QToolButton>("btnInsertColumn"), Qt::LeftButton);
    ASSERT_EQ(columns.SelectedRow(), 40);
    EXPECT_LE(columns.GetRowRect(40).Bottom, columns.GetBodyRect().Bottom);
    EXPECT_GE(columns.GetRowRect(40).Top, columns.GetBodyRect().Top);
}

// A name being typed survives what moves the grid under it: a column's grip dragged wide
// enough to bring the horizontal bar, or the dialog made narrower.
TEST_F(CreateTableDlgTest, ANameBeingTypedSurvivesAGripDragAndANarrowerDialog)
{
    const struct
    {
        const char *what;
        std::function<void(TGrReportGrid &)> change;
    } cases[] = {
        {"a grip dragged wide",
         [](TGrReportGrid &grid) {
             const TGrCustomColumn &first = grid.Columns().Item(0);
             const int y = (grid.GetHeaderRect().Top + grid.GetHeaderRect().Bottom) / 2;
             const QPoint grip(first.ScreenLeft() + first.Width(), y);
             QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, grip);
             QTest::mouseMove(grid.viewport(), grip + QPoint(400, 0));
             QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, grip + QPoint(400, 0));
         }},
        {"the dialog made narrower",
         [this](TGrReportGrid &) { Dialog.resize(Dialog.width() - 200, Dialog.height()); }},
    };
    Dialog.show();
    QApplication::setActiveWindow(&Dialog);
    auto &columns = *Child<TGrReportGrid>("grdColumns");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ClickCell(columns, 0, 0);
        Key(columns, Qt::Key_F2);
        ASSERT_TRUE(columns.IsEditing());
        Key(columns, Qt::Key_End);
        Keys(columns, "X");
        c.change(columns);
        if (columns.IsEditing())
            Key(columns, Qt::Key_Return);
        EXPECT_EQ(Column(columns, 0).value(0), QStringLiteral("IDX"));
        columns.Cell(0, 0).SetAsString(QStringLiteral("ID"));
    }
}

// A click that ends an edit goes on to the cell it was made on: a box is ticked, a name cell
// becomes the current one.
TEST_F(CreateTableDlgTest, AClickThatEndsAnEditGoesOnToItsCell)
{
    Dialog.show();
    QApplication::setActiveWindow(&Dialog);
    auto &columns = *Child<TGrReportGrid>("grdColumns");
    const int notNull = TCreateTableController::clmNotNull;
    const bool wasNotNull = columns.Cell(notNull, 1).GetAsBoolean();
    ClickCell(columns, 0, 0);
    Key(columns, Qt::Key_F2);
    ASSERT_TRUE(columns.IsEditing());
    Key(columns, Qt::Key_End);
    Keys(columns, "X");
    const TRect box = columns.GetCellRect(notNull, 1);
    QTest::mouseClick(columns.viewport(), Qt::LeftButton, {},
                      {box.Left + 8, (box.Top + box.Bottom) / 2});
    EXPECT_EQ(Column(columns, 0).value(0), QStringLiteral("IDX"));
    EXPECT_EQ(columns.Cell(notNull, 1).GetAsBoolean(), !wasNotNull);

    ClickCell(columns, 0, 0);
    Key(columns, Qt::Key_F2);
    ASSERT_TRUE(columns.IsEditing());
    Keys(columns, "Y");
    ClickCell(columns, 0, 2);
    EXPECT_EQ(columns.SelectedRow(), 2);
}

// Reopened for another table while it was left on View SQL, the dialog shows the statement
// of the table it now holds, the one OK creates.
TEST_F(CreateTableDlgTest, ReopenedOnViewSqlShowsTheStatementOfTheNewTable)
{
    QString shown;
    Prompts->OnShowModal = [&](QDialog &) {
        shown = SqlText(Child<TSxEdit>("synSql"));
        return int(mrCancel);
    };
    Dialog.ShowModalCreated();
    Child<QAction>("pmiViewSQL")->trigger();
    EXPECT_TRUE(SqlText(Child<TSxEdit>("synSql")).contains("\"ORDERS\""));
    Dialog.SetTableName("rows");
    Fields.Clear();
    Fields.AddStrings(QStringList{"line=integer"});
    Dialog.LoadFieldList();
    Dialog.ShowModalCreated();
    EXPECT_TRUE(shown.contains("\"ROWS\"")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("\"LINE\"")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("ORDERS")) << shown.toStdString();
}

// A name with a blank, typed into the index grid: View SQL says before the script that OK
// refuses it, and OK says it together with every other refusal, in one message.
// View SQL shows the typed content's script unchecked; OK says the first refusal and goes there.
TEST_F(CreateTableDlgTest, ViewSqlShowsTheTypedScriptAndOkSaysItsFirstRefusal)
{
    Dialog.show();
    QApplication::setActiveWindow(&Dialog);
    auto &tabs = *Child<QTabWidget>("pcTable");
    tabs.setCurrentIndex(1);
    auto &indexes = *Child<TGrReportGrid>("grdIndexes");
    indexes.setFocus();
    Key(indexes, Qt::Key_Insert);
    ClickCell(indexes, 0, 0);
    Keys(indexes, "idx note");
    Key(indexes, Qt::Key_Return);
    ClickCell(indexes, 1, 0);
    Keys(indexes, "NOTE");
    Key(indexes, Qt::Key_Return);
    EXPECT_EQ(Column(indexes, 0), QStringList{"idx note"});
    EXPECT_EQ(Column(indexes, 1), QStringList{"NOTE"});
    auto &name = *Child<QLineEdit>("edtTableName");
    name.setFocus();
    name.selectAll();
    QTest::keyClicks(&name, "my orders");

    Child<QAction>("pmiViewSQL")->trigger();
    const QString text = SqlText(Child<TSxEdit>("synSql"));
    EXPECT_TRUE(text.startsWith("create table")) << text.toStdString();
    Child<QAction>("pmiViewForm")->trigger();

    QTest::keyClick(&name, Qt::Key_Return); // OK is the default button
    EXPECT_EQ(Prompts->Messages, QStringList{"Table Name can not contain char \"    \"."});
    EXPECT_TRUE(name.hasFocus());
    EXPECT_FALSE(Dialog.Created());
    EXPECT_TRUE(Dialog.isVisible());
}

TEST_F(CreateTableDlgTest, KeyOnBlobIsRefusedWithItsCellFocusedAndNothingCreated)
{
    Dialog.show();
    auto *grid = Child<TGrReportGrid>("grdColumns");
    Child<QTabWidget>("pcTable")->setCurrentIndex(1);
    grid->Cell(4, 1).SetAsBoolean(true);
    Dialog.OKBtnClick();
    EXPECT_EQ(Prompts->Messages,
              QStringList{"can not set primary key to data type blob"});
    EXPECT_EQ(Child<QTabWidget>("pcTable")->currentIndex(), 0);
    EXPECT_EQ(grid->SelectedRow(), 1);
    EXPECT_EQ(grid->SelectedColumn(), 4);
    EXPECT_FALSE(Dialog.Created());
}

// A refused row below the grid's view is scrolled into it, so that the user sees the cell the
// message names.
TEST_F(CreateTableDlgTest, ARefusedRowBelowTheViewIsScrolledIntoIt)
{
    QStringList fields;
    for (int row = 0; row < 40; ++row)
        fields << QStringLiteral("c%1=integer").arg(row);
    Fields.Clear();
    Fields.AddStrings(fields);
    Dialog.LoadFieldList();
    Dialog.show();
    QApplication::processEvents();
    auto *grid = Child<TGrReportGrid>("grdColumns");
    ASSERT_EQ(grid->RowCount(), 40);
    const int inView = grid->LastRowInView() - grid->FirstRow();
    ASSERT_LT(grid->LastRowInView(), 35);
    const QString second = grid->GetCells(0, 1);
    grid->SetCells(0, 35, second);
    Dialog.OKBtnClick();
    EXPECT_EQ(Prompts->Messages, QStringList{"Duplicate column name \"" + second +
                                             "\" at row 2 and row 36"});
    EXPECT_EQ(grid->SelectedRow(), 35);
    EXPECT_LE(grid->FirstRow(), 35);
    EXPECT_GE(grid->FirstRow() + inView, 35);
    EXPECT_FALSE(Dialog.Created());

    // An edit down there keeps the rows in view.
    const int first = grid->FirstRow();
    ASSERT_GT(first, 0);
    grid->EditCell(0, 35, QString());
    QWidget *editor = QApplication::focusWidget();
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, "x");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(grid->GetCells(0, 35), second + "x");
    EXPECT_EQ(grid->FirstRow(), first);
    EXPECT_EQ(grid->SelectedRow(), 35);

    // Another table loaded starts at its top with no current cell.
    Fields.Clear();
    for (int row = 0; row < 40; ++row)
        Fields.Add(QStringLiteral("d%1=integer").arg(row));
    Dialog.LoadFieldList();
    EXPECT_EQ(grid->FirstRow(), 0);
    EXPECT_EQ(grid->SelectedRow(), -1);
}

TEST_F(CreateTableDlgTest, ChoosingABulkTypeSetsEveryColumnAndAutoDetectRestores)
{
    auto *mode = Child<QComboBox>("cbbFieldTypeMode");
    auto *grid = Child<TGrReportGrid>("grdColumns");
    mode->setCurrentText("clob");
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(grid->GetCells(1, row), "clob");
    mode->setCurrentText("Auto Detect");
    EXPECT_EQ(grid->GetCells(1, 0), "integer");
    EXPECT_EQ(grid->GetCells(1, 1), "blob");
}

TEST_F(CreateTableDlgTest, ViewOnlyHidesRowButtonsAndOkOnlyCloses)
{
    Dialog.SetViewOnly();
    Dialog.show();
    EXPECT_FALSE(Child<QToolButton>("btnInsertColumn")->isVisible());
    EXPECT_FALSE(Child<QToolButton>("btnDeleteIndex")->isVisible());
    Child<QLineEdit>("edtTableName")->clear();
    Dialog.OKBtnClick();
    EXPECT_TRUE(Prompts->Messages.isEmpty());
    EXPECT_EQ(Dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(Dialog.Created());
}

// Refuses, as a database would, the statements that contain a text (every one for an empty text)
// with the given error, and runs the others.
class TRefusingExecutor : public TSqlExecutor
{
public:
    TRefusingExecutor(QString refused, QString error)
        : FRefused(std::move(refused)), FError(std::move(error))
    {
    }
    bool ExecuteSql(const QString &text) override
    {
        Statements << text;
        if (text.contains(FRefused))
            throw Exception(FError);
        return true;
    }
    QStringList Statements;

private:
    QString FRefused;
    QString FError;
};

TEST_F(CreateTableDlgTest, AFailingCreateReportsTheErrorAndKeepsTheDialogOpen)
{
    TRefusingExecutor executor(QString(), QStringLiteral("table already exists"));
    Creator->SetSqlExecutor(&executor);
    QString shown;
    Prompts->OnShowModal = [&](QDialog &form) {
        EXPECT_EQ(&form, &Dialog.MessageForm());
        shown = Dialog.MessageForm().Message();
        return mrOk;
    };
    Dialog.show();
    EXPECT_NO_THROW(Dialog.OKBtnClick());
    EXPECT_EQ(executor.Statements.size(), 1); // no index after a failed CREATE TABLE
    EXPECT_EQ(Prompts->Messages, QStringList{"table already exists"});
    EXPECT_EQ(shown, "Table create failed.");
    EXPECT_TRUE(Dialog.MessageForm().Sql().startsWith("create table"));
    EXPECT_FALSE(Dialog.Created());
    EXPECT_TRUE(Dialog.isVisible());
}

// The table exists once its CREATE ran: a refused index is shown as an error, the other index
// still runs, and the dialog says "Table created." and closes as created.
TEST_F(CreateTableDlgTest, ARefusedIndexIsReportedAndTheTableIsCreated)
{
    TRefusingExecutor executor(QStringLiteral("idx_bad"),
                               QStringLiteral("column BAD does not exist"));
    Creator->SetSqlExecutor(&executor);
    QString shown;
    Prompts->OnShowModal = [&](QDialog &form) {
        shown = Dialog.MessageForm().Message();
        EXPECT_EQ(&form, &Dialog.MessageForm());
        return mrOk;
    };
    Dialog.show();
    auto &indexes = *Child<TGrReportGrid>("grdIndexes");
    indexes.AppendRows(2);
    const char *const rows[][2] = {{"idx_bad", "BAD"}, {"idx_note", "NOTE"}};
    for (int row = 0; row < 2; ++row) {
        indexes.SetCells(0, row, rows[row][0]);
        indexes.SetCells(1, row, rows[row][1]);
        indexes.SetCells(2, row, "1");
    }
    QTest::mouseClick(Child<QPushButton>("OKBtn"), Qt::LeftButton);
    EXPECT_EQ(executor.Statements.size(), 3);
    EXPECT_EQ(Prompts->Messages,
              QStringList{"Index not created: create index idx_bad_ORDERS on \"ORDERS\" (\"BAD\")"
                          "\r\ncolumn BAD does not exist"});
    EXPECT_EQ(shown, "Table created.");
    EXPECT_TRUE(Dialog.Created());
    EXPECT_FALSE(Dialog.isVisible());
}

// A screen of 1024 x 700 pixels at scale 2 gives a window 512 x 350: the dialog fits there,
// with long schema names in the catalog and in both views. Its controls give way rather than
// leave it; the table name keeps room for a name, the combos for a short item.
TEST_F(CreateTableDlgTest, FitsASmallScreenAtScaleTwo)
{
    // The schemas as a catalog with long names fills them in.
    auto *schemas = Child<QComboBox>("cbbSchema");
    schemas->addItems({"DB2INST1", "information_schema", "SYSIBMINTERNAL"});
    schemas->setCurrentIndex(1);
    schemas->setVisible(true);
    Child<QLabel>("lblSchema")->setVisible(true);
    const QSize screen(512, 350);
    for (const bool viewOnly : {false, true}) {
        SCOPED_TRACE(viewOnly ? "view only" : "create");
        if (viewOnly)
            Dialog.SetViewOnly();
        Dialog.show();
        const QSize least = Dialog.minimumSizeHint().expandedTo(Dialog.minimumSize());
        EXPECT_LE(least.width(), screen.width());
        EXPECT_LE(least.height(), screen.height());
        Dialog.resize(screen);
        QApplication::processEvents();
        for (const char *name : {"edtTableName", "cbbSchema", "cbbFieldTypeMode", "grdColumns",
                                 "OKBtn", "CancelBtn", "btnChangeView"}) {
            SCOPED_TRACE(name);
            auto *widget = Child<QWidget>(name);
            ASSERT_TRUE(widget);
            EXPECT_TRUE(Dialog.rect().contains(
                QRect(widget->mapTo(&Dialog, QPoint(0, 0)), widget->size())));
        }
        auto *name = Child<QLineEdit>("edtTableName");
        EXPECT_GE(name->width(), name->fontMetrics().horizontalAdvance("ORDERS_2026"));
        for (const char *combo : {"cbbSchema", "cbbFieldTypeMode"}) {
            auto *box = Child<QComboBox>(combo);
            EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance("DB2INST1")) << combo;
        }
        SaveAtScales(Dialog, viewOnly ? "CreateTableDlg-small-view" : "CreateTableDlg-small");
        Dialog.hide();
    }
}

TEST(CreateTableDlgClass, IsMadeByItsClassName)
{
    KeepTableFormClasses();
    ICreateTableDialog *dialog = nullptr;
    const std::unique_ptr<QObject> object = NewCreateTableDialog(dialog);
    EXPECT_TRUE(qobject_cast<TCreateTableDlg *>(object.get()));
    EXPECT_EQ(dynamic_cast<ICreateTableDialog *>(object.get()), dialog);
}

TEST(SqlMessageForm, SmokeAtScaleOneAndTwo)
{
    TSqlMessageForm form;
    form.SetMessage("Table create failed.", true);
    form.SetSql("create table \"APP\".\"T\" (\r\n\"A\" integer\r\n)");
    form.show();
    QApplication::setActiveWindow(&form);
    EXPECT_EQ(form.windowTitle(), "Sql Message");
    auto *sql = form.findChild<TVxHLEditor *>("edtSql");
    auto *close = form.findChild<QPushButton *>("btnClose");
    ASSERT_TRUE(sql && close);
    EXPECT_TRUE(sql->Editor().ReadOnly());
    EXPECT_EQ(sql->GetHighlighter(), TVxHighlighter::hlSql);
    EXPECT_EQ(SqlText(sql).remove(u'\r'), "create table \"APP\".\"T\" (\n\"A\" integer\n)\n");
    EXPECT_FALSE(sql->accessibleName().isEmpty());
    EXPECT_EQ(close->text(), "Close");
    EXPECT_TRUE(form.rect().contains(close->geometry()));
    SaveAtScales(form, "SqlMessageForm");
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
}

} // namespace
} // namespace tolvane
