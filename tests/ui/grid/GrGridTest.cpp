#include "ui/grid/GrGrid.h"

#include "ShownHint.h"

#include "data/memory/UDlClasses.h"
#include "ui/base/data/UColors.h"
#include "ui/grid/GrColumnClasses.h"
#include "ui/grid/GrColumnDisplays.h"
#include "ui/grid/GrComboBox.h"
#include "ui/grid/GrEdit.h"
#include "platform/UGuard.h"
#include "ui/base/UGuard.h"
#include "ui/base/UTimer.h"

#include <QApplication>
#include <QDialog>
#include <QGestureEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace tolvane;
using tolvane::test::ShownHint;

namespace {

// A report grid set up as the program's dialogs set theirs up: grid lines, header and
// indicator, a check-box column, an editable text column and a second text column; a line
// edit after it in the focus chain. Every selection and editing event is logged.
struct GridFixture : testing::Test
{
    GridFixture()
    {
        auto *layout = new QVBoxLayout(&form);
        grid = new TGrReportGrid;
        grid->SetOptions(TGridOptions(goGrid) | goHeader | goIndicator);
        grid->SetGridLinesStyle(lsActiveRows);
        check = &grid->Columns().Add(std::make_unique<TGrCheckBoxColumn>());
        check->SetWidth(40);
        for (int i = 0; i < 2; ++i) {
            auto &column = grid->Columns().Add(std::make_unique<TGrTextColumn>());
            column.SetWidth(100);
            column.SetOptions(column.Options() | coEditing);
        }
        layout->addWidget(grid);
        next = new QLineEdit;
        layout->addWidget(next);
        form.resize(320, 260);
        form.show();
        form.activateWindow();
        QApplication::setActiveWindow(&form);
        grid->setFocus();
        grid->SetOnBeforeSelect([this](auto &, int c, int r, bool &) { Log("before", c, r); });
        grid->SetOnDeselectCell([this](auto &, int c, int r) { Log("deselect", c, r); });
        grid->SetOnSelectCell([this](auto &, int c, int r) { Log("select", c, r); });
        grid->SetOnBeforeEdit([this](auto &, int c, int r, bool &) { Log("beforeEdit", c, r); });
        grid->SetOnEditAccept(
            [this](auto &, int c, int r, const QString &, bool &) { Log("accept", c, r); });
        grid->SetOnEditText([this](auto &, int c, int r, QString &) { Log("editText", c, r); });
        grid->SetOnAfterEdit([this](auto &, int c, int r, const QString &value) {
            Log("afterEdit", c, r);
            edited = value;
        });
        grid->SetOnCellClick([this](auto &, int c, int r) { Log("click", c, r); });
    }

    void Fill(int rows)
    {
        grid->SetRowCount(rows);
        for (int row = 0; row < rows; ++row)
            grid->Cell(1, row).SetAsString(QStringLiteral("t%1").arg(row));
    }
    // Brings back the set-up's columns a case deleted (the check box and two editable text
    // columns), with the given rows filled afresh.
    void RestoreColumnsAndFill(int rows)
    {
        grid->ClearRows();
        while (grid->Columns().Count() < 3) {
            auto &column = grid->Columns().Add(std::make_unique<TGrTextColumn>());
            column.SetWidth(100);
            column.SetOptions(column.Options() | coEditing);
        }
        Fill(rows);
    }
    // The next OnBeforeEdit, and only that one, deletes the row or the column of its cell;
    // armed reads false once it has.
    void TakeAwayTheNextCellEdited(bool &armed, bool deletesRow)
    {
        armed = true;
        grid->SetOnBeforeEdit([&armed, deletesRow, this](auto &g, int col, int row, bool &) {
            if (!std::exchange(armed, false))
                return;
            if (deletesRow)
                grid->DeleteRow(row);
            else
                g.Columns().Delete(g.Columns().Item(col));
        });
    }
    void Log(const char *what, int c, int r)
    {
        log.push_back(std::string(what) + " " + std::to_string(c) + "," + std::to_string(r));
    }
    QPoint CellCentre(int col, int row) const
    {
        return grid->GetCellRect(col, row).ToQRect().center();
    }
    void Click(int col, int row)
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCentre(col, row));
    }
    // Inside the check box, which sits at the cell's left edge.
    void ClickBox(int row)
    {
        const TRect cell = grid->GetCellRect(0, row);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, {cell.Left + 8, cell.Top + 8});
    }
    // Keys go where the focus is, as typing would send them.
    static QWidget *Target(QWidget *fallback)
    {
        return QApplication::focusWidget() ? QApplication::focusWidget() : fallback;
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(Target(grid), Qt::Key(key), modifiers);
    }
    void Type(const QString &text)
    {
        for (QChar c : text)
            QTest::keyClick(Target(grid), c.toLatin1());
    }

    // The log outlives the form, whose teardown may still fire events.
    std::vector<std::string> log;
    QString edited;
    QWidget form;
    TGrReportGrid *grid;
    TGrCustomColumn *check;
    QLineEdit *next;
};

using Events = std::vector<std::string>;

} // namespace

TEST_F(GridFixture, RowCountCellsAndBounds)
{
    Fill(3);
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(grid->GetCells(1, 2), QStringLiteral("t2"));
    EXPECT_FALSE(grid->Cell(0, 1).GetAsBoolean());
    EXPECT_EQ(grid->GetCells(5, 0), QString()); // outside: empty, nothing raised
    grid->SetCells(1, 7, QStringLiteral("x")); // ignored
    EXPECT_THROW(grid->Cell(5, 0), EListError);
    EXPECT_THROW(grid->Cell(0, 3), EListError);

    std::vector<int> changes;
    grid->SetOnDataChange([&](auto &, TDataChange change, int index) {
        changes.push_back(change * 100 + index);
    });
    grid->AddRow(0);
    EXPECT_EQ(grid->LastAddedRow(), 2);
    grid->SetRowCount(0);
    EXPECT_EQ(grid->RowCount(), 0);
    EXPECT_EQ(changes, (std::vector<int>{dcDeleteRow * 100 + 2, dcDeleteRow * 100 + 1,
                                         dcDeleteRow * 100 + 0}));
    grid->SetRowCount(2);
    EXPECT_EQ(grid->GetCells(1, 1), QString());
    EXPECT_EQ(grid->LastAddedRow(), 1);
}

TEST_F(GridFixture, NewRowsTakeTheDefaultValues)
{
    auto &list = grid->Columns().Add(std::make_unique<TGrListColumn>());
    list.SetDefaultValue(QStringLiteral("0"));
    grid->Columns().Item(1).SetDefaultValue(QStringLiteral("none"));
    grid->SetOptions(grid->Options() | goUseDefaultValues);
    grid->SetRowCount(2);
    EXPECT_EQ(grid->Cell(3, 1).GetAsInteger(), 0);
    EXPECT_EQ(grid->GetCells(3, 1), QStringLiteral("0"));
    EXPECT_EQ(grid->GetCells(1, 0), QStringLiteral("none"));
}

TEST_F(GridFixture, InsertAndDeleteKeepTheSelection)
{
    grid->InsertRow(0); // empty grid: row 0 is made and selected
    EXPECT_EQ(grid->RowCount(), 1);
    EXPECT_EQ(grid->SelectedRow(), 0);
    grid->InsertRow(grid->SelectedRow() + 1);
    EXPECT_EQ(grid->SelectedRow(), 1);
    grid->Cell(1, 1).SetAsString(QStringLiteral("second"));
    grid->InsertRow(0); // above: the selection moves down one row with its content
    EXPECT_EQ(grid->SelectedRow(), 2);
    EXPECT_EQ(grid->GetCells(1, 2), QStringLiteral("second"));
    EXPECT_EQ(grid->LastVisibleRow(), 2);

    log.clear();
    grid->DeleteRow(2); // the selected last row
    EXPECT_EQ(log, (Events{"deselect 0,2"}));
    EXPECT_EQ(grid->SelectedRow(), 1);
    EXPECT_EQ(grid->LastVisibleRow(), 1);
    grid->DeleteRow(0); // above: the index stays and designates the next row
    EXPECT_EQ(grid->SelectedRow(), 0);
    grid->DeleteRow(0);
    EXPECT_EQ(grid->SelectedRow(), -1);
    EXPECT_EQ(grid->LastVisibleRow(), -1);
}

TEST_F(GridFixture, SelectCellFiresItsEventsAndRespectsTheColumn)
{
    Fill(3);
    grid->SelectCell(1, 0, false, true, 0);
    log.clear();
    grid->SelectCell(2, 2, false, true, 0);
    EXPECT_EQ(log, (Events{"before 2,2", "deselect 1,0", "select 2,2"}));
    EXPECT_EQ(grid->SelectedColumn(), 2);

    grid->Columns().Item(1).SetEnabled(false);
    grid->SelectCell(1, 1, false, true, 0);
    EXPECT_EQ(grid->SelectedColumn(), 2);
    EXPECT_EQ(grid->SelectedRow(), 2);

    grid->SetSelectedRow(3); // RowCount: ignored
    EXPECT_EQ(grid->SelectedRow(), 2);
    grid->SetSelectedRow(-1);
    EXPECT_EQ(grid->SelectedRow(), -1);
}

TEST_F(GridFixture, SortingKeepsTheSelectedRowSelected)
{
    Fill(3);
    grid->Cell(2, 0).SetAsString(QStringLiteral("b"));
    grid->Cell(2, 1).SetAsString(QStringLiteral("c"));
    grid->Cell(2, 2).SetAsString(QStringLiteral("a"));
    grid->SetSelectedRow(1); // "c"
    int sorted = -1;
    grid->SetOnAfterSort([&](auto &, int col) { sorted = col; });
    auto &column = grid->Columns().Item(2);
    column.SetSorted(true);
    EXPECT_EQ(sorted, 2);
    EXPECT_EQ(grid->GetCells(2, 0), QStringLiteral("a"));
    EXPECT_EQ(grid->GetCells(2, 2), QStringLiteral("c"));
    EXPECT_EQ(grid->SelectedRow(), 2);
    EXPECT_EQ(grid->GetCells(1, 2), QStringLiteral("t1")); // whole rows move

    column.SetSortKind(skDescending);
    EXPECT_EQ(grid->GetCells(2, 0), QStringLiteral("c"));
    EXPECT_EQ(grid->SelectedRow(), 0);

    sorted = -1;
    column.SetSorted(false);
    column.SetOptions(column.Options() & ~TColumnOptions(coCanSort));
    column.SetSorted(true);
    EXPECT_EQ(sorted, -1);
}

TEST_F(GridFixture, SortingTellsOnSortColumnAfterClosingTheEditor)
{
    Fill(3);
    const char *texts[] = {"b", "c", "a"};
    for (int row = 0; row < 3; ++row)
        grid->Cell(2, row).SetAsString(QString::fromLatin1(texts[row]));
    std::vector<std::pair<int, bool>> told;
    bool editingWhenTold = true;
    grid->SetOnSortColumn([&](auto &, int col, bool ascending) {
        told.emplace_back(col, ascending);
        editingWhenTold = grid->IsEditing();
    });
    grid->EditCell(2, 0, QString());
    ASSERT_TRUE(grid->IsEditing());
    auto &column = grid->Columns().Item(2);
    column.SetSorted(true);
    EXPECT_FALSE(editingWhenTold);
    column.SetSortKind(skDescending);
    EXPECT_EQ(told, (std::vector<std::pair<int, bool>>{{2, true}, {2, false}}));
    EXPECT_EQ(grid->GetCells(2, 0), QStringLiteral("c"));

    // Without coCanSort: neither told nor sorted.
    told.clear();
    column.SetSorted(false);
    column.SetOptions(column.Options() & ~TColumnOptions(coCanSort));
    column.SetSortKind(skAscending);
    column.SetSorted(true);
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(grid->GetCells(2, 0), QStringLiteral("c"));
}

TEST_F(GridFixture, ScrollToRowBringsALowRowIntoView)
{
    Fill(100);
    grid->SelectCell(1, 80, false, true, 0);
    grid->ScrollToRow(80);
    EXPECT_GT(grid->FirstRow(), 60);
    EXPECT_LE(grid->GetRowTop(80) + grid->GetRowHeight(80), grid->GetBodyRect().Bottom);
}

TEST_F(GridFixture, ArrowsMoveAndTypingEditsTheCell)
{
    Fill(5);
    grid->setFocus();
    grid->SelectCell(1, 0, false, true, 0);
    struct Step
    {
        int key;
        int col;
        int row;
    };
    for (const Step &step : {Step{Qt::Key_Down, 1, 1}, Step{Qt::Key_Down, 1, 2},
                             Step{Qt::Key_Right, 2, 2}, Step{Qt::Key_Up, 2, 1},
                             Step{Qt::Key_Left, 1, 1}, Step{Qt::Key_End, 1, 4},
                             Step{Qt::Key_Home, 1, 0}}) {
        Key(step.key);
        EXPECT_EQ(grid->SelectedColumn(), step.col) << step.key;
        EXPECT_EQ(grid->SelectedRow(), step.row) << step.key;
    }

    log.clear();
    Type(QStringLiteral("ab"));
    ASSERT_TRUE(grid->IsEditing());
    auto *editor = grid->ActiveEditor();
    EXPECT_EQ(editor->text(), QStringLiteral("ab"));
    EXPECT_EQ(editor->cursorPosition(), 2);
    Key(Qt::Key_Down); // the editor keeps the arrows
    EXPECT_EQ(grid->SelectedRow(), 0);
    Key(Qt::Key_Return);
    EXPECT_FALSE(grid->IsEditing());
    EXPECT_EQ(grid->GetCells(1, 0), QStringLiteral("ab"));
    EXPECT_EQ(log, (Events{"beforeEdit 1,0", "accept 1,0", "editText 1,0", "afterEdit 1,0"}));
    EXPECT_TRUE(grid->hasFocus());

    Type(QStringLiteral("z"));
    Key(Qt::Key_Escape); // closes without writing
    EXPECT_FALSE(grid->IsEditing());
    EXPECT_EQ(grid->GetCells(1, 0), QStringLiteral("ab"));

    grid->SetReadOnly(true);
    Type(QStringLiteral("q"));
    EXPECT_FALSE(grid->IsEditing());
}

TEST_F(GridFixture, ClickSelectsAndEditsTheCell)
{
    Fill(4);
    log.clear();
    Click(1, 2);
    EXPECT_EQ(grid->SelectedRow(), 2);
    ASSERT_TRUE(grid->IsEditing());
    EXPECT_EQ(grid->ActiveEditor()->text(), QStringLiteral("t2"));
    EXPECT_EQ(log, (Events{"before 1,2", "select 1,2", "click 1,2", "beforeEdit 1,2"}));
    grid->ActiveEditor()->setText(QStringLiteral("new"));
    Click(2, 3); // the open edit is written before the selection moves
    EXPECT_EQ(grid->GetCells(1, 2), QStringLiteral("new"));
    EXPECT_EQ(grid->EditCol(), 2);

    // Press and release on different cells: no click, no editor.
    Key(Qt::Key_Escape);
    log.clear();
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, CellCentre(1, 0));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, CellCentre(1, 1));
    EXPECT_EQ(grid->SelectedRow(), 0);
    EXPECT_FALSE(grid->IsEditing());
    EXPECT_EQ(std::count(log.begin(), log.end(), "click 1,0"), 0);

    // With goSecondClickEdit only a click on the selected cell edits.
    grid->SetOptions(grid->Options() | goSecondClickEdit);
    Click(2, 1);
    EXPECT_FALSE(grid->IsEditing());
    Click(2, 1);
    EXPECT_TRUE(grid->IsEditing());
}

TEST_F(GridFixture, CheckBoxesToggleByClickAndSpace)
{
    Fill(2);
    log.clear();
    Click(0, 1); // beside the box: selects only
    EXPECT_FALSE(grid->Cell(0, 1).GetAsBoolean());
    ClickBox(1);
    EXPECT_TRUE(grid->Cell(0, 1).GetAsBoolean());
    EXPECT_FALSE(grid->IsEditing());
    EXPECT_EQ(edited, QStringLiteral("True"));
    EXPECT_EQ(std::count(log.begin(), log.end(), "afterEdit 0,1"), 1);

    Type(QStringLiteral("x")); // a letter starts no editor
    EXPECT_FALSE(grid->IsEditing());
    EXPECT_TRUE(grid->Cell(0, 1).GetAsBoolean());
    Key(Qt::Key_Space);
    EXPECT_FALSE(grid->Cell(0, 1).GetAsBoolean());

    grid->SetOnBeforeEdit([](auto &, int, int, bool &accept) { accept = false; });
    ClickBox(0);
    EXPECT_FALSE(grid->Cell(0, 0).GetAsBoolean());
}

TEST_F(GridFixture, AListCellStoresTheChosenItemIndex)
{
    auto &list = grid->Columns().Add(std::make_unique<TGrListColumn>());
    list.Items().SetCommaText(QStringLiteral("UNIQUE,NON_UNIQUE,PRIMARY"));
    list.SetOptions(list.Options() | coEditing);
    Fill(2);
    grid->Cell(3, 1).SetAsInteger(0);
    Click(3, 1);
    ASSERT_TRUE(grid->IsEditing());
    auto *combo = dynamic_cast<TGrComboBox *>(grid->ActiveEditor());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->ItemIndex(), 0);
    combo->SetItemIndex(2); // as a choice from the list does
    Key(Qt::Key_Return);
    EXPECT_FALSE(grid->IsEditing());
    EXPECT_EQ(grid->Cell(3, 1).GetAsInteger(), 2);
    EXPECT_EQ(edited, QStringLiteral("2"));
    Type(QStringLiteral("x")); // no item starts with it: no editor
    EXPECT_FALSE(grid->IsEditing());

    // Escape with the list open closes the list and keeps the edit; the next one ends it.
    Click(3, 1);
    ASSERT_TRUE(grid->IsEditing());
    combo = dynamic_cast<TGrComboBox *>(grid->ActiveEditor());
    ASSERT_NE(combo, nullptr);
    combo->SetItemIndex(1);
    Key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(combo->DroppedDown());
    Key(Qt::Key_Escape);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_TRUE(grid->IsEditing());
    EXPECT_EQ(combo->ItemIndex(), 1);
    Key(Qt::Key_Escape);
    EXPECT_FALSE(grid->IsEditing());
    EXPECT_EQ(grid->Cell(3, 1).GetAsInteger(), 2);
}

// Letters typed on a list cell open its editor on the first item that begins with them (any
// case); Return stores that item's index, Escape leaves the cell as it was. The cases follow
// each other at typing speed: each edit starts its own search.
TEST_F(GridFixture, LettersTypedOnAListCellPickTheItem)
{
    auto &list = grid->Columns().Add(std::make_unique<TGrListColumn>());
    list.Items().SetCommaText(QStringLiteral("UNIQUE,NON_UNIQUE,NONE,PRIMARY"));
    list.SetOptions(list.Options() | coEditing);
    Fill(1);
    const struct
    {
        const char *typed;
        int shownIndex;
        const char *shown;
        int endKey, stored;
    } cases[] = {
        {"p", 3, "PRIMARY", Qt::Key_Return, 3},
        {"N", 1, "NON_UNIQUE", Qt::Key_Return, 1},
        {"non", 1, "NON_UNIQUE", Qt::Key_Return, 1},
        {"nonE", 2, "NONE", Qt::Key_Return, 2},
        {"ux", 0, "UNIQUE", Qt::Key_Return, 0}, // no item goes on with x: UNIQUE stays
        {"p", 3, "PRIMARY", Qt::Key_Escape, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        grid->Cell(3, 0).SetAsInteger(1);
        grid->setFocus();
        grid->SelectCell(3, 0, false, true, 0);
        Type(QString::fromUtf8(c.typed));
        ASSERT_TRUE(grid->IsEditing());
        auto *combo = dynamic_cast<TGrComboBox *>(grid->ActiveEditor());
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->ItemIndex(), c.shownIndex);
        EXPECT_EQ(combo->text(), QString::fromUtf8(c.shown));
        Key(c.endKey);
        EXPECT_FALSE(grid->IsEditing());
        EXPECT_EQ(grid->Cell(3, 0).GetAsInteger(), c.stored);
    }
}

// A letter typed on a choice-only combo cell opens its editor on the first item that begins
// with it (any case) and the letters after it go on searching. A key that picks no item leaves
// the cell's own text, so the cell never turns into one that is not an item.
TEST_F(GridFixture, LettersTypedOnAChoiceOnlyComboCellPickTheItem)
{
    auto &combo = dynamic_cast<TGrComboBoxColumn &>(
        grid->Columns().Add(std::make_unique<TGrComboBoxColumn>()));
    combo.Items().SetCommaText(QStringLiteral("INTEGER,VARCHAR,VARGRAPHIC,DATE"));
    combo.SetStyle(cbsDropDownList);
    combo.SetOptions(combo.Options() | coEditing);
    Fill(1);
    const struct
    {
        const char *cell;
        bool autoDropDown;
        const char *typed, *shown;
        int endKey;
        const char *stored;
    } cases[] = {
        {"INTEGER", false, "v", "VARCHAR", Qt::Key_Return, "VARCHAR"},
        {"INTEGER", false, "d", "DATE", Qt::Key_Return, "DATE"},
        {"INTEGER", false, "varg", "VARGRAPHIC", Qt::Key_Return, "VARGRAPHIC"},
        {"INTEGER", false, "v", "VARCHAR", Qt::Key_Escape, "INTEGER"},
        {"INTEGER", true, "x", "INTEGER", Qt::Key_Return, "INTEGER"},
        {"BIGINT", true, "x", "BIGINT", Qt::Key_Return, "BIGINT"},
        {"DATE", true, "i", "INTEGER", Qt::Key_Return, "INTEGER"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.cell << " " << c.typed);
        combo.SetAutoDropDown(c.autoDropDown);
        grid->SetCells(3, 0, QString::fromUtf8(c.cell));
        grid->setFocus();
        grid->SelectCell(3, 0, false, true, 0);
        Type(QString::fromUtf8(c.typed));
        ASSERT_TRUE(grid->IsEditing());
        EXPECT_EQ(grid->ActiveEditor()->text(), QString::fromUtf8(c.shown));
        Key(c.endKey);
        EXPECT_FALSE(grid->IsEditing());
        EXPECT_EQ(grid->GetCells(3, 0), QString::fromUtf8(c.stored));
    }

    // The input cell likewise keeps its value when the key picks no item.
    grid->SetOptions(grid->Options() | goInput);
    combo.SetOptions(combo.Options() | coCanInput);
    const struct
    {
        char32_t key;
        const char *value;
    } typedOnInput[] = {{U'x', "DATE"}, {U'v', "VARCHAR"}};
    for (const auto &c : typedOnInput) {
        SCOPED_TRACE(c.value);
        combo.SetInputValue(QStringLiteral("DATE"));
        grid->EditInputByKey(combo, c.key);
        ASSERT_TRUE(grid->IsInputEditing());
        EXPECT_EQ(grid->ActiveEditor()->text(), QString::fromUtf8(c.value));
        grid->ApplyEditing();
        grid->EndEditing();
        EXPECT_EQ(combo.InputValue(), QString::fromUtf8(c.value));
    }
}

// A key starts an edit with the whole character it types, one beyond the BMP included; a key
// whose text is a control character (Delete, Ctrl with a letter) types nothing and leaves the
// cell alone.
TEST_F(GridFixture, TypedCharactersStartAnEditWhole)
{
    auto &list = grid->Columns().Add(std::make_unique<TGrListColumn>());
    list.Items().Add(QStringLiteral("XML"));
    list.Items().Add(QStringLiteral("𝒳ML"));
    list.SetOptions(list.Options() | coEditing);
    Fill(1);
    const struct
    {
        int column, key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool edits;
        QString stored; // after Return
    } cases[] = {
        {1, Qt::Key_unknown, {}, QStringLiteral("𝒜"), true, QStringLiteral("𝒜")},
        {1, Qt::Key_A, {}, QStringLiteral("a"), true, QStringLiteral("a")},
        {1, Qt::Key_Delete, {}, QStringLiteral("\x7f"), false, QStringLiteral("t0")},
        {1, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"), false, QStringLiteral("t0")},
        {3, Qt::Key_unknown, {}, QStringLiteral("𝒳"), true, QStringLiteral("1")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << " key " << c.key);
        grid->SetCells(1, 0, QStringLiteral("t0"));
        grid->SetCells(3, 0, QStringLiteral("0"));
        grid->setFocus();
        grid->SelectCell(c.column, 0, false, true, 0);
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.text);
        QApplication::sendEvent(Target(grid), &press);
        EXPECT_EQ(grid->IsEditing(), c.edits);
        Key(Qt::Key_Return);
        EXPECT_FALSE(grid->IsEditing());
        EXPECT_EQ(grid->GetCells(c.column, 0), c.stored);
    }
}

TEST_F(GridFixture, PagingKeysMoveByTheRowsInView)
{
    Fill(40);
    const int inView = grid->CountRowsInView(false);
    ASSERT_GT(inView, 3);
    grid->SelectCell(1, 2, false, true, 0);
    struct Step
    {
        int key;
        int row;
        int firstRow;
    };
    for (const Step &step : {Step{Qt::Key_PageUp, 2, 0}, // the view is at the top already
                             Step{Qt::Key_PageDown, inView - 1, 0},
                             Step{Qt::Key_PageDown, 2 * inView - 1, inView},
                             Step{Qt::Key_PageUp, inView, inView},
                             Step{Qt::Key_End, 39, 40 - inView}}) {
        Key(step.key);
        EXPECT_EQ(grid->SelectedRow(), step.row) << step.key;
        EXPECT_EQ(grid->FirstRow(), step.firstRow) << step.key;
    }
}

TEST_F(GridFixture, TabWalksTheCellsAndLeavesAtTheEnd)
{
    grid->SetWantTabs(true);
    Fill(2);
    grid->setFocus();
    grid->SelectCell(1, 0, false, true, 0);
    Key(Qt::Key_Tab);
    EXPECT_EQ(grid->SelectedColumn(), 2);
    Key(Qt::Key_Tab); // past the row's end: the next row's first column
    EXPECT_EQ(grid->SelectedColumn(), 0);
    EXPECT_EQ(grid->SelectedRow(), 1);
    Key(Qt::Key_Backtab);
    EXPECT_EQ(grid->SelectedColumn(), 2);
    EXPECT_EQ(grid->SelectedRow(), 0);

    grid->SelectCell(2, 1, false, true, 0);
    Key(Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus());
}

// OnSelectionMove hears the column an arrow or Tab goes to, with the key that moves, and may
// send the move to another column. Tab past a row's end offers the next row's first column.
TEST_F(GridFixture, OnSelectionMoveMaySendAMoveToAnotherColumn)
{
    grid->SetWantTabs(true);
    Fill(2);
    const struct
    {
        const char *move;
        int fromCol, fromRow;
        std::function<void(GridFixture &)> run;
        int redirect; // -1: the handler leaves the column alone
        const char *heard;
        int col, row;
    } cases[] = {
        {"right", 1, 0, [](GridFixture &f) { f.Key(Qt::Key_Right); }, -1, "2,0 key 1", 2, 0},
        {"left sent right", 1, 0, [](GridFixture &f) { f.Key(Qt::Key_Left); }, 2, "0,0 key 1",
         2, 0},
        {"tab", 1, 0, [](GridFixture &f) { f.Key(Qt::Key_Tab); }, -1, "2,0 key 2", 2, 0},
        {"tab past the end", 2, 0, [](GridFixture &f) { f.Key(Qt::Key_Tab); }, 1, "0,1 key 2", 1,
         1},
        {"backtab before the start", 0, 1, [](GridFixture &f) { f.Key(Qt::Key_Backtab); }, -1,
         "2,0 key 2", 2, 0},
        {"forward without a key", 2, 0, [](GridFixture &f) { f.grid->TabForward(false); }, -1,
         "0,1 key 0", 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.move);
        grid->SetOnSelectionMove({});
        grid->SelectCell(c.fromCol, c.fromRow, false, true, 0);
        Events heard;
        grid->SetOnSelectionMove([&](auto &, int &col, int row, TMoveSelectionKey key) {
            heard.push_back(std::to_string(col) + "," + std::to_string(row) + " key " +
                            std::to_string(key));
            if (c.redirect >= 0)
                col = c.redirect;
        });
        c.run(*this);
        EXPECT_EQ(heard, Events{c.heard});
        EXPECT_EQ(grid->SelectedColumn(), c.col);
        EXPECT_EQ(grid->SelectedRow(), c.row);
    }
    grid->SetOnSelectionMove({});
}

TEST_F(GridFixture, TheSelectedCellIsPaintedInTheHighlight)
{
    Fill(3);
    Click(2, 1);
    Key(Qt::Key_Escape);
    ASSERT_TRUE(grid->hasFocus());
    const QImage image = grid->viewport()->grab().toImage();
    const QColor highlight = ToQColor(clHighlight, grid->palette());
    const TRect selected = grid->GetCellRect(2, 1);
    EXPECT_EQ(image.pixelColor(selected.Right - 5, selected.Top + 3), highlight);
    const TRect other = grid->GetCellRect(2, 0);
    EXPECT_NE(image.pixelColor(other.Right - 5, other.Top + 3), highlight);
}

TEST_F(GridFixture, CellFormatingColoursTheText)
{
    Fill(2);
    grid->Cell(1, 0).SetAsString(QStringLiteral("Failed"));
    grid->Cell(1, 1).SetAsString(QStringLiteral("Success"));
    grid->SetOnCellFormating([](TGrReportGrid &sender, int col, int row, TColor &color,
                                TFontStyles &, TCellState) {
        if (col == 1)
            color = sender.GetCells(col, row) == QStringLiteral("Failed") ? clRed : clGreen;
    });
    const QImage image = grid->viewport()->grab().toImage();
    // Whether some text pixel of the cell leans clearly to the colour's channel.
    const auto hasInk = [&](int row, auto channel) {
        const QRect cell = grid->GetCellRect(1, row).ToQRect();
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (channel(image.pixelColor(x, y)))
                    return true;
        return false;
    };
    const auto red = [](QColor c) { return c.red() > 150 && c.green() < 80 && c.blue() < 80; };
    const auto green = [](QColor c) { return c.green() > 90 && c.red() < 60 && c.blue() < 60; };
    EXPECT_TRUE(hasInk(0, red));
    EXPECT_FALSE(hasInk(0, green));
    EXPECT_TRUE(hasInk(1, green));
    EXPECT_FALSE(hasInk(1, red));
}

// A notch scrolls one row whatever the platform's wheel-scroll lines, Ctrl a page.
TEST_F(GridFixture, TheWheelScrollsARowOrAPageButNotWhileEditing)
{
    Fill(60);
    const int savedLines = QApplication::wheelScrollLines();
    QApplication::setWheelScrollLines(3);
    const QPoint point = CellCentre(1, 1);
    const auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers = {}, QPoint pixels = {}) {
        QWheelEvent event(point, grid->viewport()->mapToGlobal(point), pixels, {0, delta},
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &event);
    };
    wheel(-120);
    EXPECT_EQ(grid->FirstRow(), 1);
    wheel(-240);
    EXPECT_EQ(grid->FirstRow(), 3);
    // A touchpad's pixels: two rows' worth scroll two rows, whatever its angle says.
    const int row = grid->RowSize() + grid->GridSpace(lpTopBottom);
    wheel(-120, {}, {0, -2 * row});
    EXPECT_EQ(grid->FirstRow(), 5);
    wheel(-120, Qt::ControlModifier);
    EXPECT_EQ(grid->FirstRow(), 5 + grid->VertScrollBar().LargeChange());
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(grid->FirstRow(), 5);
    Click(1, 6);
    ASSERT_TRUE(grid->IsEditing());
    wheel(-120);
    EXPECT_EQ(grid->FirstRow(), 5);
    QApplication::setWheelScrollLines(savedLines);
}

TEST_F(GridFixture, TypingSearchesTheSearchColumnUntilAPause)
{
    auto &names = grid->Columns().Item(2);
    names.SetOptions(names.Options() | coSearchColumn);
    Type(QStringLiteral("b")); // no rows: nothing
    EXPECT_EQ(grid->SelectedRow(), -1);
    grid->SetRowCount(4);
    const char *texts[] = {"beta", "Alpha", "alps", "bravo"};
    for (int row = 0; row < 4; ++row)
        grid->Cell(2, row).SetAsString(QString::fromLatin1(texts[row]));
    grid->SelectCell(0, 0, false, true, 0); // the check-box column does not edit text
    struct Step
    {
        const char *typed;
        int advance; // milliseconds of pause before the key
        int row;
    };
    // Each key searches on from the row after the selected one.
    for (const Step &step : {Step{"a", 0, 1}, Step{"l", 100, 2}, Step{"p", 100, 1},
                             Step{"s", 100, 2}, Step{"b", 800, 3}, Step{"b", 800, 0}}) {
        TTimer::AdvanceManualClock(step.advance);
        Type(QString::fromLatin1(step.typed));
        EXPECT_EQ(grid->SelectedRow(), step.row) << step.typed;
    }
    EXPECT_FALSE(grid->IsEditing());
}

TEST_F(GridFixture, RowOperationsMoveWholeRowsAndMarkSelections)
{
    Fill(4); // t0 t1 t2 t3
    grid->MoveRow(0, 2);
    grid->SwapRows(0, 3);
    const QStringList expected = {"t3", "t2", "t0", "t1"};
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(grid->GetCells(1, row), expected[row]) << row;

    grid->SelectRange(1, 2, true);
    grid->SelectRange(0, 9, true); // an invalid end: nothing
    grid->SetSelected(7, true);
    EXPECT_EQ(grid->SelectedCount(), 2);
    EXPECT_TRUE(grid->GetSelected(2));
    grid->ClearSelection();
    EXPECT_EQ(grid->SelectedCount(), 0);

    grid->SetRowCount(0);
    grid->SetStartRowCount(3);
    EXPECT_EQ(grid->RowCount(), 3);
    grid->Cell(1, 2).SetAsString(QStringLiteral("last"));
    grid->SetStartRowCount(1); // deletes from the top
    EXPECT_EQ(grid->RowCount(), 1);
    EXPECT_EQ(grid->GetCells(1, 0), QStringLiteral("last"));
    grid->SetStartRowCount(-1);
    EXPECT_EQ(grid->StartRowCount(), 1);

    std::vector<TDataChange> changes;
    grid->SetOnDataChange([&](auto &, TDataChange change, int) { changes.push_back(change); });
    grid->AppendRows(3);
    EXPECT_EQ(grid->RowCount(), 4);
    EXPECT_EQ(grid->LastAddedRow(), 3);
    EXPECT_TRUE(changes.empty());
}

// An edit whose close is refused does not outlive a change of the rows: its text is never
// written into the row that took the edited row's place. A handler of OnEditExit that moves the
// focus after Escape writes nothing.
TEST_F(GridFixture, ARefusedCloseDoesNotFollowTheRowsAndEditExitWritesNothing)
{
    const struct
    {
        const char *change;
        std::function<void(TGrReportGrid &)> run;
        int keptIn; // the row whose cell holds the typed text afterwards; -1: none
    } cases[] = {
        {"row deleted", [](TGrReportGrid &g) { g.DeleteRow(0); }, -1},
        {"row inserted", [](TGrReportGrid &g) { g.InsertRow(0); }, -1},
        {"child row added", [](TGrReportGrid &g) { g.AddChildRow(0, false); }, -1},
        {"row moved", [](TGrReportGrid &g) { g.MoveRow(1, 2); }, -1},
        {"rows swapped", [](TGrReportGrid &g) { g.SwapRows(0, 1); }, -1},
        {"rows cleared", [](TGrReportGrid &g) { g.ClearRows(); }, -1},
        // A sort writes the typed text into its record before the records move (the handler
        // that would move them is not set here).
        {"rows sorted",
         [](TGrReportGrid &g) {
             g.Columns().Item(1).SetSortKind(skDescending);
             g.Columns().Item(1).SetSorted(true);
             g.Columns().Item(1).SetSorted(false);
         },
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        Fill(3);
        bool refuse = true;
        grid->SetOnEndEditing([&](auto &, int, int, QString &, bool &accept) { accept = !refuse; });
        grid->EditCell(1, 1, QString());
        Type(QStringLiteral("X"));
        c.run(*grid);
        refuse = false;
        EXPECT_FALSE(grid->IsEditing());
        Key(Qt::Key_Return);
        for (int row = 0; row < grid->RowCount(); ++row)
            EXPECT_EQ(grid->GetCells(1, row).contains(u'X'), row == c.keptIn)
                << row << ' ' << grid->GetCells(1, row).toStdString();
        grid->SetOnEndEditing({});
    }

    Fill(3);
    int exits = 0;
    grid->SetOnEditExit([&](auto &) {
        ++exits;
        next->setFocus();
    });
    grid->setFocus();
    grid->EditCell(1, 0, QString());
    Type(QStringLiteral("X"));
    Key(Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(grid->GetCells(1, 0), QStringLiteral("t0"));
    EXPECT_EQ(exits, 1);
}

// A handler of OnEndEditing that changes the rows ends the edit from inside: it is asked once,
// the close ends cleanly, and an editor the handler opened stays open. The same holds for a
// handler that keeps itself from running twice.
TEST_F(GridFixture, AnEndEditingHandlerThatChangesTheRowsIsAskedOnce)
{
    const struct
    {
        const char *handler;
        std::function<void(TGrReportGrid &, int row)> run;
        int editRow; // afterwards; -1: no edit
    } cases[] = {
        {"deletes the row", [](TGrReportGrid &g, int row) { g.DeleteRow(row); }, -1},
        {"inserts a row", [](TGrReportGrid &g, int row) { g.InsertRow(row); }, -1},
        {"adds a child row", [](TGrReportGrid &g, int row) { g.AddChildRow(row, true); }, -1},
        {"moves the row", [](TGrReportGrid &g, int row) { g.MoveRow(row, 0); }, -1},
        {"swaps rows", [](TGrReportGrid &g, int row) { g.SwapRows(row, 0); }, -1},
        {"clears the rows", [](TGrReportGrid &g, int) { g.ClearRows(); }, -1},
        {"sorts", [](TGrReportGrid &g, int) { g.Columns().Item(2).SetSorted(true); }, -1},
        {"ends the edit", [](TGrReportGrid &g, int) { g.EndEditing(); }, -1},
        {"opens another cell", [](TGrReportGrid &g, int) { g.EditCell(1, 2, QString()); }, 2},
    };
    for (const bool ownGuard : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.handler) + (ownGuard ? ", guarded handler" : ""));
            grid->ClearRows();
            Fill(3);
            grid->Columns().Item(2).SetSorted(false);
            grid->Columns().Item(2).SetOptions(grid->Columns().Item(2).Options() | coCanSort);
            int asked = 0;
            bool running = false;
            grid->SetOnEndEditing([&](auto &, int, int row, QString &value, bool &) {
                ++asked;
                if (value.isEmpty() && !(ownGuard && running)) {
                    running = true;
                    c.run(*grid, row);
                }
            });
            grid->setFocus();
            grid->EditCell(1, 1, QString());
            grid->ActiveEditor()->clear();
            Key(Qt::Key_Escape);
            EXPECT_EQ(asked, 1);
            EXPECT_EQ(grid->EditRow(), c.editRow);
            EXPECT_EQ(grid->IsEditing(), c.editRow >= 0);
            if (c.editRow >= 0) {
                EXPECT_TRUE(grid->ActiveEditor()->isVisible());
                EXPECT_EQ(grid->ActiveEditor()->text(), grid->GetCells(1, c.editRow));
            }
            grid->SetOnEndEditing({});
            grid->EndEditing();
        }
    }
}

// OnEditExit is told once the editor has gone (hidden, the focus back on the grid) while
// EditCol and EditRow still name the cell left. A handler that closes, applies or opens an
// editor then writes no cancelled text, is told once, and an editor it opens stays open.
TEST_F(GridFixture, EditExitComesBetweenHidingTheEditorAndLettingTheCellGo)
{
    const struct
    {
        const char *handler;
        std::function<void(TGrCustomGridControl &)> run;
        int editRow; // afterwards; -1: no edit
    } cases[] = {
        {"looks only", [](TGrCustomGridControl &) {}, -1},
        {"closes", [](TGrCustomGridControl &g) { g.EndEditing(); }, -1},
        {"applies", [](TGrCustomGridControl &g) { g.ApplyEditing(); }, -1},
        {"opens another cell", [](TGrCustomGridControl &g) { g.EditCell(1, 2, QString()); }, 2},
        {"reopens the cell", [](TGrCustomGridControl &g) { g.EditCell(1, 0, QString()); }, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.handler);
        Fill(3);
        Events told;
        grid->SetOnEditExit([&](auto &g) {
            told.push_back(std::to_string(g.EditCol()) + "," + std::to_string(g.EditRow()) +
                           (g.IsEditing() ? " editing" : "") +
                           (g.ActiveEditor() && g.ActiveEditor()->isVisible() ? " shown" : "") +
                           (grid->hasFocus() ? " grid focused" : ""));
            c.run(g);
        });
        grid->setFocus();
        grid->EditCell(1, 0, QString());
        Type(QStringLiteral("X"));
        edited.clear();
        Key(Qt::Key_Escape);
        EXPECT_EQ(told, Events{"1,0 editing grid focused"});
        EXPECT_EQ(grid->GetCells(1, 0), QStringLiteral("t0"));
        EXPECT_TRUE(edited.isEmpty()); // no OnAfterEdit
        EXPECT_EQ(grid->EditRow(), c.editRow);
        EXPECT_EQ(grid->IsEditing(), c.editRow >= 0);
        if (c.editRow >= 0) {
            EXPECT_TRUE(grid->ActiveEditor()->isVisible());
            EXPECT_TRUE(grid->ActiveEditor()->hasFocus());
            EXPECT_EQ(grid->ActiveEditor()->text(), grid->GetCells(1, c.editRow));
        }
        grid->SetOnEditExit({});
        grid->EndEditing();
    }
}

// Opening a cell's editor lets OnApplyEditText change the text shown, then tells OnEditEnter
// with the editor open on its cell.
TEST_F(GridFixture, OpeningAnEditorOffersItsTextAndTellsEditEnter)
{
    Fill(2);
    grid->SetOnApplyEditText([&](auto &, int c, int r, QString &value) {
        Log("applyText", c, r);
        value = value.toUpper();
    });
    grid->SetOnEditEnter([&](auto &g) {
        Log(g.ActiveEditor()->isVisible() ? "enter shown" : "enter", g.EditCol(), g.EditRow());
    });
    log.clear();
    grid->EditCell(1, 1, QString());
    EXPECT_EQ(log, (Events{"beforeEdit 1,1", "applyText 1,1", "enter shown 1,1"}));
    EXPECT_EQ(grid->ActiveEditor()->text(), QStringLiteral("T1"));
}

// An OnBeforeEdit handler may take the column away before a check box plays: the press or
// key that asked ends there, on no column. (The release of the press then lands on the column
// that took the place, and may open its editor: the key goes first.)
TEST_F(GridFixture, ABeforeEditHandlerThatDeletesTheColumnEndsThePlay)
{
    const struct
    {
        const char *what;
        std::function<void()> act;
    } cases[] = {
        {"a space on the box",
         [this] {
             grid->SelectCell(0, 1, false, true, 0);
             Key(Qt::Key_Space);
         }},
        {"a press on the box", [this] { ClickBox(1); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        grid->ClearRows();
        Fill(3);
        auto &box = grid->Columns().Add(std::make_unique<TGrCheckBoxColumn>());
        box.SetWidth(40);
        box.SetPosition(0);
        const int columns = grid->Columns().Count();
        bool armed = true;
        grid->SetOnBeforeEdit([&](auto &g, int col, int, bool &) {
            if (std::exchange(armed, false))
                g.Columns().Delete(g.Columns().Item(col));
        });
        grid->setFocus();
        c.act();
        EXPECT_FALSE(armed);
        EXPECT_EQ(grid->Columns().Count(), columns - 1);
        grid->SetOnBeforeEdit({});
    }
}

// A handler of a check box's toggle may take the column or the row away: the toggle ends
// there, quietly, touching nothing that was deleted and setting no other row's box.
TEST_F(GridFixture, AToggleHandlerThatTakesTheCellAwayEndsTheToggle)
{
    enum Handler { Accept, AfterEdit, Change };
    const struct
    {
        const char *what;
        Handler handler;
        bool deletesRow; // else the column
        bool press;      // a press on the box, else a space
        int row;         // of three
    } cases[] = {
        {"accept deletes the column on a space", Accept, false, false, 1},
        {"accept deletes the column on a press", Accept, false, true, 1},
        {"after-edit deletes the column on a space", AfterEdit, false, false, 1},
        {"after-edit deletes the column on a press", AfterEdit, false, true, 1},
        {"the box's change deletes its column on a space", Change, false, false, 1},
        {"accept deletes the last row on a space", Accept, true, false, 2},
        {"accept deletes the last row on a press", Accept, true, true, 2},
        {"accept deletes a row another takes the place of", Accept, true, false, 1},
    };
    std::vector<std::string> errors;
    const TExceptionHandler previous =
        SetExceptionHandler([&](const std::exception &error) { errors.push_back(error.what()); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        errors.clear();
        grid->ClearRows();
        Fill(3);
        auto &box = static_cast<TGrCheckBoxColumn &>(
            grid->Columns().Add(std::make_unique<TGrCheckBoxColumn>()));
        box.SetWidth(40);
        box.SetPosition(0);
        const int at = grid->Columns().IndexOf(box);
        const int columns = grid->Columns().Count();
        bool armed = true;
        const auto takeAway = [&](Handler handler, int col, int row) {
            if (handler != c.handler || !std::exchange(armed, false))
                return;
            if (c.deletesRow)
                grid->DeleteRow(row);
            else
                grid->Columns().Delete(grid->Columns().Item(col));
        };
        grid->SetOnEditAccept(
            [&](auto &, int col, int row, const QString &, bool &) { takeAway(Accept, col, row); });
        grid->SetOnAfterEdit(
            [&](auto &, int col, int row, const QString &) { takeAway(AfterEdit, col, row); });
        box.OnChange = [&](TGrCheckBoxColumn &) { takeAway(Change, at, c.row); };
        grid->setFocus();
        if (c.press) {
            const TRect cell = grid->GetCellRect(at, c.row);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, {cell.Left + 8, cell.Top + 8});
        } else {
            grid->SelectCell(at, c.row, false, true, 0);
            Key(Qt::Key_Space);
        }
        EXPECT_FALSE(armed);
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
        EXPECT_EQ(grid->Columns().Count(), c.deletesRow ? columns : columns - 1);
        EXPECT_EQ(grid->RowCount(), c.deletesRow ? 2 : 3);
        EXPECT_FALSE(grid->IsEditing());
        if (c.deletesRow) {
            for (int row = 0; row < grid->RowCount(); ++row)
                EXPECT_FALSE(grid->Cell(at, row).GetAsBoolean()) << row;
            grid->Columns().Delete(box);
        }
    }
    SetExceptionHandler(previous);
}

// A click toggles the box of the row that was pressed. When a handler fired by the press or by
// the click deletes or inserts a row, another row stands at the pressed place: the click ends
// there, quietly, setting no box.
TEST_F(GridFixture, AClickWhoseRowAHandlerMovedTogglesNoOtherRow)
{
    enum Handler { None, CellClick, AfterEdit };
    const struct
    {
        const char *what;
        Handler handler;
        bool deletes; // the handler's row, else it inserts a row before it
        const char *rows;
    } cases[] = {
        {"no handler changes the rows", None, false, "t0=0 t1=1 t2=0"},
        {"the click deletes the clicked row", CellClick, true, "t0=0 t2=0"},
        {"the click inserts a row before the clicked one", CellClick, false, "t0=0 =0 t1=0 t2=0"},
        {"the press's after-edit deletes the edited row", AfterEdit, true, "t1=0 t2=0"},
        {"the press's after-edit inserts a row before the edited one", AfterEdit, false,
         "=0 t0x=0 t1=0 t2=0"},
    };
    std::vector<std::string> errors;
    const TExceptionHandler previous =
        SetExceptionHandler([&](const std::exception &error) { errors.push_back(error.what()); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        errors.clear();
        grid->ClearRows();
        Fill(3);
        grid->setFocus();
        bool armed = c.handler != None;
        const auto change = [&](Handler handler, int row) {
            if (handler != c.handler || !std::exchange(armed, false))
                return;
            if (c.deletes)
                grid->DeleteRow(row);
            else
                grid->InsertRow(row);
        };
        grid->SetOnCellClick([&](auto &, int, int row) { change(CellClick, row); });
        grid->SetOnAfterEdit([&](auto &, int, int row, const QString &) { change(AfterEdit, row); });
        if (c.handler == AfterEdit) {
            Click(1, 0);
            Type(QStringLiteral("x"));
            ASSERT_TRUE(grid->IsEditing());
        }
        ClickBox(1);
        EXPECT_FALSE(armed);
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
        QStringList rows;
        for (int row = 0; row < grid->RowCount(); ++row)
            rows << grid->Cell(1, row).GetAsString() + "=" +
                        QString::number(grid->Cell(0, row).GetAsBoolean());
        EXPECT_EQ(rows.join(' ').toStdString(), c.rows);
    }
    SetExceptionHandler(previous);
}

// An OnBeforeEdit handler may insert or reorder rows, so that another record stands at the
// place of the cell about to be toggled or edited: the press or key ends there, quietly,
// setting no record's box and opening no editor on another record. A change that leaves the
// record in its place lets it go on.
TEST_F(GridFixture, ABeforeEditHandlerThatMovesTheRowsTouchesNoOtherRecord)
{
    const struct
    {
        const char *what;
        std::function<void()> change;
        bool recordStands; // the pressed row's record is still at its place
    } changes[] = {
        {"inserts a row above", [this] { grid->InsertRow(0); }, false},
        {"moves a row above it", [this] { grid->MoveRow(2, 0); }, false},
        {"swaps it with the row above", [this] { grid->SwapRows(0, 1); }, false},
        {"appends a row", [this] { grid->InsertRow(grid->RowCount()); }, true},
    };
    const struct
    {
        const char *what;
        std::function<void()> act; // on row 1
        bool toggles;              // else edits the text
        int ask;                   // of OnBeforeEdit that the handler changes the rows on
    } acts[] = {
        // The box toggles on the release, which asks again.
        {"a press on the box", [this] { ClickBox(1); }, true, 2},
        {"a space on the box",
         [this] {
             grid->SelectCell(0, 1, false, true, 0);
             Key(Qt::Key_Space);
         },
         true, 1},
        {"a letter on the text",
         [this] {
             grid->SelectCell(1, 1, false, true, 0);
             Key(Qt::Key_A);
         },
         false, 1},
    };
    for (const auto &change : changes) {
        for (const auto &act : acts) {
            SCOPED_TRACE(testing::Message() << act.what << ", the handler " << change.what);
            grid->SetOnBeforeEdit({});
            grid->ClearRows();
            Fill(3);
            grid->setFocus();
            int asks = 0;
            grid->SetOnBeforeEdit([&](auto &, int, int, bool &) {
                if (++asks == act.ask)
                    change.change();
            });
            act.act();
            EXPECT_EQ(asks, act.ask);
            for (int row = 0; row < grid->RowCount(); ++row) {
                const bool acted = change.recordStands && grid->GetCells(1, row) == "t1";
                EXPECT_EQ(grid->Cell(0, row).GetAsBoolean(), acted && act.toggles)
                    << grid->GetCells(1, row).toStdString();
            }
            EXPECT_EQ(grid->IsEditing(), change.recordStands && !act.toggles);
            if (grid->IsEditing())
                EXPECT_EQ(grid->EditRow(), 1);
            grid->EndEditing();
        }
    }
    grid->SetOnBeforeEdit({});
}

// Only a character typed as such starts an edit or a search: Alt, Ctrl or Meta with a key
// make a command even where the platform gives the key its letter, while characters typed
// with AltGr (the group switch, or Ctrl with Alt) are typed like any other.
TEST_F(GridFixture, OnlyTypedCharactersStartAnEditOrASearch)
{
    const struct
    {
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool types;
    } cases[] = {
        {{}, QStringLiteral("q"), true},
        {Qt::ShiftModifier, QStringLiteral("Q"), true},
        {Qt::AltModifier, QStringLiteral("q"), false},
        {Qt::AltModifier | Qt::ShiftModifier, QStringLiteral("Q"), false},
        {Qt::ControlModifier, QStringLiteral("q"), false},
        {Qt::MetaModifier, QStringLiteral("q"), false},
        {Qt::GroupSwitchModifier, QStringLiteral("@"), true},
        {Qt::GroupSwitchModifier | Qt::ShiftModifier, QStringLiteral("Ω"), true},
        {Qt::ControlModifier | Qt::AltModifier, QStringLiteral("@"), true},
        {Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, QStringLiteral("@"), false},
    };
    auto &names = grid->Columns().Item(1);
    names.SetOptions(names.Options() | coSearchColumn);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.text.toStdString() << " with "
                                        << c.modifiers.toInt());
        Fill(3);
        grid->SetCells(1, 2, c.text + QStringLiteral("x"));
        TTimer::AdvanceManualClock(800); // a fresh search
        const auto send = [&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, c.modifiers, c.text);
            QApplication::sendEvent(Target(grid), &press);
        };
        // The check-box column edits no text: a character searches.
        grid->setFocus();
        grid->SelectCell(0, 0, false, true, 0);
        send();
        EXPECT_EQ(grid->SelectedRow(), c.types ? 2 : 0);
        EXPECT_FALSE(grid->IsEditing());
        // A text column opens its editor on the character.
        grid->SelectCell(1, 0, false, true, 0);
        send();
        EXPECT_EQ(grid->IsEditing(), c.types);
        if (c.types)
            EXPECT_EQ(grid->ActiveEditor()->text(), c.text);
        grid->EndEditing();
        EXPECT_EQ(grid->GetCells(1, 0), QStringLiteral("t0"));
    }
}

// An OnBeforeEdit handler may delete the column or the row of the cell about to be edited,
// whether a letter opens the editor or an arrow onto an auto-edit cell does: no editor opens,
// neither on the cell now at that place nor on a cell that is gone.
TEST_F(GridFixture, ABeforeEditHandlerThatDeletesTheCellOpensNoEditor)
{
    const struct
    {
        const char *what;
        int col, row; // selected before the key
        int key;
        bool deletesRow; // else the column
    } cases[] = {
        {"a letter on the last column", 2, 1, Qt::Key_A, false},
        {"a letter on a column with one after it", 1, 1, Qt::Key_A, false},
        {"an arrow onto the last column", 1, 1, Qt::Key_Right, false},
        {"an arrow onto a column with one after it", 0, 1, Qt::Key_Right, false},
        {"a letter on the last row", 1, 2, Qt::Key_A, true},
        {"a letter on a row with one after it", 1, 0, Qt::Key_A, true},
        {"an arrow onto the last row", 1, 1, Qt::Key_Down, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        grid->SetOnBeforeEdit({});
        RestoreColumnsAndFill(3);
        for (int col = 1; col < 3; ++col)
            grid->Columns().Item(col).SetAutoEdit(true);
        grid->setFocus();
        grid->SelectCell(c.col, c.row, false, true, 0);
        const int columns = grid->Columns().Count();
        const int rows = grid->RowCount();
        bool armed = false;
        TakeAwayTheNextCellEdited(armed, c.deletesRow);
        Key(c.key);
        EXPECT_FALSE(armed);
        EXPECT_EQ(grid->Columns().Count(), columns - (c.deletesRow ? 0 : 1));
        EXPECT_EQ(grid->RowCount(), rows - (c.deletesRow ? 1 : 0));
        EXPECT_FALSE(grid->IsEditing());
    }
    grid->SetOnBeforeEdit({});
}

// An OnEditText handler may change the rows or the columns, which closes the edit: the text is
// written nowhere, OnAfterEdit is not told, and the edit reports no success.
TEST_F(GridFixture, AnEditTextHandlerThatChangesTheCellsWritesNothing)
{
    const struct
    {
        const char *what;
        std::function<void(int col, int row)> change;
    } cases[] = {
        {"deletes the row", [this](int, int row) { grid->DeleteRow(row); }},
        {"inserts a row above", [this](int, int) { grid->InsertRow(0); }},
        {"deletes the column",
         [this](int col, int) { grid->Columns().Delete(grid->Columns().Item(col)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RestoreColumnsAndFill(3);
        grid->EditCell(1, 1, QString());
        ASSERT_TRUE(grid->IsEditing());
        grid->ActiveEditor()->setText(QStringLiteral("new"));
        grid->SetOnEditText([&](auto &, int col, int row, QString &) { c.change(col, row); });
        log.clear();
        EXPECT_FALSE(grid->ApplyEditing());
        EXPECT_EQ(log.front(), "accept 1,1");
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [](const std::string &event) {
                                    return event.rfind("afterEdit", 0) == 0;
                                }),
                  0);
        for (int col = 0; col < grid->Columns().Count(); ++col) {
            for (int row = 0; row < grid->RowCount(); ++row)
                EXPECT_NE(grid->GetCells(col, row), QStringLiteral("new")) << col << "," << row;
        }
        grid->SetOnEditText({});
    }
}

// The editor's Enter or Tab moves on to an auto-edit cell whose OnBeforeEdit handler takes the
// cell away: the key ends quietly within the grid's own handling of it, nothing of the abort
// reaching the application's event dispatch, and no editor opens.
TEST_F(GridFixture, AKeyInTheEditorOntoACellTakenAwayEndsWithinTheGrid)
{
    // Notes whether anything raised crossed the dispatch of an event to the editor.
    struct TCrossingWatch : IEventInterceptor
    {
        const QObject *Watched = nullptr;
        bool Crossed = false;
        bool Intercepts(const QObject *receiver) const override { return receiver == Watched; }
        bool Deliver(QObject *, QEvent *, const std::function<bool()> &deliver) override
        {
            try {
                return deliver();
            } catch (...) {
                Crossed = true;
                throw;
            }
        }
    };
    const struct
    {
        const char *what;
        int key;
        bool deletesRow; // else the column
    } cases[] = {
        {"Enter onto the row below", Qt::Key_Return, true},
        {"Tab onto the next column", Qt::Key_Tab, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        grid->SetOnBeforeEdit({});
        RestoreColumnsAndFill(3);
        for (int col = 1; col < 3; ++col)
            grid->Columns().Item(col).SetAutoEdit(true);
        grid->SetWantReturns(true);
        grid->SetWantTabs(true);
        grid->setFocus();
        grid->SelectCell(1, 0, false, true, 0);
        grid->EditCell(1, 0, QString());
        ASSERT_TRUE(grid->IsEditing());
        bool armed = false;
        TakeAwayTheNextCellEdited(armed, c.deletesRow);
        TCrossingWatch watch;
        watch.Watched = grid->ActiveEditor();
        SetEventInterceptor(&watch);
        Key(c.key);
        SetEventInterceptor(nullptr);
        EXPECT_FALSE(armed);
        EXPECT_FALSE(watch.Crossed);
        EXPECT_EQ(grid->RowCount(), c.deletesRow ? 2 : 3);
        EXPECT_EQ(grid->Columns().Count(), c.deletesRow ? 3 : 2);
        EXPECT_FALSE(grid->IsEditing());
    }
    grid->SetOnBeforeEdit({});
    grid->SetWantReturns(false);
    grid->SetWantTabs(false);
}

TEST_F(GridFixture, EditorEventsCanRefuseAndEscCanClear)
{
    Fill(3);
    std::vector<QString> typed;
    grid->SetOnEdit([&](auto &, int, int, const QString &text) { typed.push_back(text); });
    bool keepOpen = true;
    grid->SetOnEndEditing([&](auto &, int, int, QString &, bool &accept) { accept = !keepOpen; });
    Click(1, 0); // the cell's own text loaded: no OnEdit
    ASSERT_TRUE(grid->IsEditing());
    EXPECT_TRUE(typed.empty());
    Type(QStringLiteral("x"));
    EXPECT_EQ(typed, (std::vector<QString>{QStringLiteral("t0x")}));
    Key(Qt::Key_Return); // written, but the handler keeps the editor open
    EXPECT_EQ(grid->GetCells(1, 0), QStringLiteral("t0x"));
    EXPECT_TRUE(grid->IsEditing());
    keepOpen = false;

    grid->SetOptions(grid->Options() | goEscClearEdit);
    Key(Qt::Key_Escape); // clears the text, stays open
    EXPECT_TRUE(grid->IsEditing());
    EXPECT_EQ(grid->ActiveEditor()->text(), QString());
    grid->EndEditing(); // closing alone never writes
    EXPECT_EQ(grid->GetCells(1, 0), QStringLiteral("t0x"));

    grid->SetWantReturns(true);
    grid->SetSelectionMoveDirection(mdRight);
    grid->SelectCell(1, 1, false, true, 0);
    Key(Qt::Key_Return);
    EXPECT_EQ(grid->SelectedColumn(), 2);
    grid->SetSelectionMoveDirection(mdDown);
    Key(Qt::Key_Return);
    EXPECT_EQ(grid->SelectedRow(), 2);
}

// Enter and Esc close an open cell editor and then reach the grid's own keys: with
// WantReturns, Enter writes and moves on as it does on a closed cell; Esc moves nowhere.
TEST_F(GridFixture, EnterInACellEditorWritesAndMovesOnAsOnAClosedCell)
{
    const struct
    {
        TSelectionMoveDirection direction;
        int key;
        QString written;
        int column, row; // selected afterwards
    } cases[] = {
        {mdDown, Qt::Key_Return, QStringLiteral("x"), 1, 1},
        {mdRight, Qt::Key_Enter, QStringLiteral("x"), 2, 0},
        {mdNone, Qt::Key_Return, QStringLiteral("x"), 1, 0},
        {mdDown, Qt::Key_Escape, QStringLiteral("t0"), 1, 0},
    };
    grid->SetWantReturns(true);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.direction << " key " << c.key);
        Fill(3);
        grid->SetSelectionMoveDirection(c.direction);
        grid->SelectCell(1, 0, false, true, 0);
        Type(QStringLiteral("x")); // opens the editor with the typed letter
        ASSERT_TRUE(grid->IsEditing());
        Key(c.key);
        EXPECT_FALSE(grid->IsEditing());
        EXPECT_EQ(grid->GetCells(1, 0), c.written);
        EXPECT_EQ(grid->SelectedColumn(), c.column);
        EXPECT_EQ(grid->SelectedRow(), c.row);
        EXPECT_TRUE(grid->hasFocus());
    }
}

// In a dialog, Return and Escape on a grid with no editor open press the default button and
// cancel, unless the grid moves on Return (WantReturns); an open editor keeps both keys.
TEST(GridInADialog, ReturnAndEscapeReachTheDialogUnlessTheGridOrItsEditorUsesThem)
{
    const struct
    {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool wantReturns;
        bool editing;
        int accepted, rejected;
        int row; // selected afterwards
        QString cell;
    } cases[] = {
        {"Return on a cell", Qt::Key_Return, {}, false, false, 1, 0, 0, "t0"},
        {"keypad Enter on a cell", Qt::Key_Enter, Qt::KeypadModifier, false, false, 1, 0, 0, "t0"},
        {"Escape on a cell", Qt::Key_Escape, {}, false, false, 0, 1, 0, "t0"},
        {"Escape on a grid that wants returns", Qt::Key_Escape, {}, true, false, 0, 1, 0, "t0"},
        {"Return on a grid that wants returns", Qt::Key_Return, {}, true, false, 0, 0, 1, "t0"},
        {"Return in an editor", Qt::Key_Return, {}, false, true, 0, 0, 0, "t0x"},
        {"Escape in an editor", Qt::Key_Escape, {}, false, true, 0, 0, 0, "t0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDialog dialog;
        auto *layout = new QVBoxLayout(&dialog);
        auto *grid = new TGrReportGrid;
        grid->SetOptions(TGridOptions(goGrid) | goHeader | goIndicator);
        auto &column = grid->Columns().Add(std::make_unique<TGrTextColumn>());
        column.SetWidth(100);
        column.SetOptions(column.Options() | coEditing);
        grid->SetRowCount(2);
        for (int row = 0; row < 2; ++row)
            grid->Cell(0, row).SetAsString(QStringLiteral("t%1").arg(row));
        grid->SetWantReturns(c.wantReturns);
        layout->addWidget(grid);
        auto *ok = new QPushButton(QStringLiteral("OK"));
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        layout->addWidget(ok);
        int accepted = 0;
        int rejected = 0;
        QObject::connect(&dialog, &QDialog::accepted, [&] { ++accepted; });
        QObject::connect(&dialog, &QDialog::rejected, [&] { ++rejected; });
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        grid->setFocus();
        grid->SelectCell(0, 0, false, true, 0);
        if (c.editing) {
            grid->EditCell(0, 0, QString());
            ASSERT_TRUE(grid->IsEditing());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
            QTest::keyClick(QApplication::focusWidget(), 'x');
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(c.key), c.modifiers);
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(rejected, c.rejected);
        EXPECT_FALSE(grid->IsEditing());
        EXPECT_EQ(grid->SelectedRow(), c.row);
        EXPECT_EQ(grid->GetCells(0, 0), c.cell);
    }
}

// The input cell's editor opened on its value selects it with coEditorAutoSelect, as a cell's
// editor does; opened by a typed letter it keeps the letter with the caret after it.
TEST_F(GridFixture, TheInputEditorSelectsItsValueWhenTheColumnAsks)
{
    grid->SetOptions(grid->Options() | goInput);
    auto &text = grid->Columns().Item(1);
    text.SetOptions(text.Options() | coCanInput | coEditorAutoSelect);
    Fill(1);
    text.SetInputValue(QStringLiteral("kept"));
    grid->EditInput(text, QString());
    ASSERT_TRUE(grid->IsInputEditing());
    EXPECT_EQ(grid->ActiveEditor()->selectedText(), QStringLiteral("kept"));
    grid->EndEditing();

    grid->EditInputByKey(text, U'n');
    EXPECT_EQ(grid->ActiveEditor()->text(), QStringLiteral("n"));
    EXPECT_EQ(grid->ActiveEditor()->selectedText(), QString());
    EXPECT_EQ(grid->ActiveEditor()->cursorPosition(), 1);
    grid->EndEditing();

    text.SetOptions(text.Options() & ~TColumnOptions(coEditorAutoSelect));
    grid->EditInput(text, QString());
    EXPECT_EQ(grid->ActiveEditor()->selectedText(), QString());
    EXPECT_EQ(grid->ActiveEditor()->cursorPosition(), 4);
}

// While the input row holds the selection, OnInputSelectCell hears each column its cell
// moves to, and the column whose input editor opens.
TEST_F(GridFixture, TheInputRowTellsTheColumnOfItsSelectedCell)
{
    grid->SetOptions(grid->Options() | goInput);
    Fill(1);
    std::vector<int> told;
    grid->SetOnInputSelectCell([&](auto &, int col) { told.push_back(col); });
    grid->SelectColumn(1);
    grid->SetInputSelected(true);
    grid->SelectColumn(2);
    grid->SelectColumn(2); // unchanged: not told again
    grid->EditInput(grid->Columns().Item(1), QString());
    EXPECT_EQ(told, (std::vector<int>{2, 1}));
    EXPECT_EQ(grid->SelectedColumn(), 1);
    EXPECT_EQ(grid->EditCol(), 1);
    EXPECT_EQ(grid->EditRow(), -1);
}

// Slides have no input row: switching to them takes the selection off it, so a typed letter
// opens no editor over the slides.
TEST_F(GridFixture, SlidesTakeTheSelectionOffTheInputRow)
{
    grid->SetOptions(grid->Options() | goInput);
    auto &text = grid->Columns().Item(1);
    text.SetOptions(text.Options() | coCanInput);
    Fill(2);
    grid->SelectCell(1, 0, false, true, 0);
    Key(Qt::Key_Up);
    ASSERT_TRUE(grid->InputSelected());
    grid->SetGridStyle(gsSlides);
    EXPECT_FALSE(grid->InputSelected());
    Type(QStringLiteral("a"));
    EXPECT_FALSE(grid->IsInputEditing());
    EXPECT_EQ(text.InputValue(), QString());
}

TEST_F(GridFixture, ChildRowsFollowTheirParentsExpansion)
{
    Fill(2); // t0 t1
    const int a = grid->AddChildRow(0, true); // under t0
    const int b = grid->AddChildRow(a, true); // under a
    const int c = grid->AddChildRow(0, true); // t0's last child, after a and b
    EXPECT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(grid->GetCells(1, 4), QStringLiteral("t1"));
    EXPECT_EQ(grid->Row(b).Level, 2);
    EXPECT_EQ(grid->GetVisibleRowCount(), 5);

    std::vector<int> expanded;
    grid->SetOnExpand([&](auto &, int row) { expanded.push_back(row); });
    grid->SetExpanded(a, false); // hides b
    grid->SetExpanded(0, false); // hides a and c
    EXPECT_EQ(grid->GetVisibleRowCount(), 2);
    EXPECT_EQ(grid->GetRowTop(4), grid->GetRowTop(0) + grid->GetRowHeight(0) + 1);
    grid->SetExpanded(0, true); // a and c again; b stays under its collapsed parent
    EXPECT_TRUE(grid->GetRowVisible(a));
    EXPECT_FALSE(grid->GetRowVisible(b));
    EXPECT_TRUE(grid->GetRowVisible(c));
    EXPECT_EQ(grid->GetVisibleRowCount(), 4);
    EXPECT_EQ(expanded, (std::vector<int>{a, 0, 0}));


    // A cell's play knows its row's level, and its expand toggle flips the row.
    ClickBox(a);
    TColumnPlay &play = *check->Play();
    EXPECT_EQ(play.Row, a);
    EXPECT_EQ(play.Level, 1);
    ASSERT_TRUE(play.OnExpandToggle);
    play.OnExpandToggle(play);
    EXPECT_TRUE(grid->GetExpanded(a));
    EXPECT_TRUE(grid->GetRowVisible(b));

    // Expanding a row a collapsed ancestor hides shows nothing under it.
    grid->SetExpanded(a, false);
    grid->SetExpanded(0, false);
    grid->SetExpanded(a, true);
    EXPECT_FALSE(grid->GetRowVisible(b));
    EXPECT_EQ(grid->GetVisibleRowCount(), 2);
    grid->SetExpanded(0, true); // a, b and c again
    EXPECT_EQ(grid->GetVisibleRowCount(), 5);

    grid->DeleteRow(0); // with its descendants
    EXPECT_EQ(grid->RowCount(), 1);
    EXPECT_EQ(grid->GetCells(1, 0), QStringLiteral("t1"));
}

// Moves, swaps and sorts may put a child row before its parent. Deleting either of them
// afterwards, in either order, leaves no row linked to a deleted parent, and a parent counts
// only the children still there.
TEST_F(GridFixture, DeletingRowsOfATreeReorderedByMovesSwapsOrSortsKeepsTheLinksSound)
{
    const struct
    {
        const char *change;
        std::function<void(TGrReportGrid &)> run;
    } cases[] = {
        {"child moved above its parent", [](TGrReportGrid &g) { g.MoveRow(1, 0); }},
        {"child swapped with its parent", [](TGrReportGrid &g) { g.SwapRows(0, 1); }},
        {"rows sorted", [](TGrReportGrid &g) { g.Columns().Item(1).SetSorted(true); }},
    };
    for (const bool parentFirst : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.change) + (parentFirst ? ", parent deleted first" : ""));
            Fill(1);
            grid->Columns().Item(1).SetSorted(false);
            grid->Columns().Item(1).SetOptions(grid->Columns().Item(1).Options() | coCanSort);
            grid->Cell(1, 0).SetAsString(QStringLiteral("parent"));
            grid->Cell(1, grid->AddChildRow(0, true)).SetAsString(QStringLiteral("child"));
            c.run(*grid);
            ASSERT_EQ(grid->GetCells(1, 0), QStringLiteral("child"));
            if (parentFirst) {
                grid->DeleteRow(1);
                ASSERT_EQ(grid->RowCount(), 1);
                EXPECT_EQ(grid->Row(0).Parent, nullptr);
            } else {
                grid->DeleteRow(0);
                ASSERT_EQ(grid->RowCount(), 1);
                EXPECT_EQ(grid->Row(0).ChildCount, 0);
            }
            grid->DeleteRow(0);
            EXPECT_EQ(grid->RowCount(), 0);
        }
    }
}

// A row's own flag turned on under a collapsed parent does not show it: the first and last
// visible rows stay those on the screen.
TEST_F(GridFixture, ShowingARowUnderACollapsedParentKeepsItOffTheScreen)
{
    Fill(3); // t0 t1 t2
    const int first = grid->AddChildRow(0, true); // right after t0
    const int last = grid->AddChildRow(3, true);  // under t2, the last row
    for (const int row : {first, last})
        grid->SetRowVisible(row, false);
    grid->SetExpanded(0, false);
    grid->SetExpanded(3, false);
    grid->SetRowVisible(0, false); // t0 hidden: the first row showing is t1
    for (const int row : {first, last})
        grid->SetRowVisible(row, true);
    EXPECT_EQ(grid->GetVisibleRowCount(), 2);
    EXPECT_EQ(grid->FirstVisibleRow(), 2);
    EXPECT_EQ(grid->LastVisibleRow(), 3);
}

TEST_F(GridFixture, CtrlAndShiftClicksMarkRowsInAMultiSelection)
{
    grid->SetOptions(grid->Options() | goSelectFullRow | goMultiSelect);
    Fill(6);
    const auto marked = [&] {
        std::vector<int> rows;
        for (int row = 0; row < grid->RowCount(); ++row)
            if (grid->GetSelected(row))
                rows.push_back(row);
        return rows;
    };
    struct Step
    {
        int row;
        Qt::KeyboardModifiers modifiers;
        std::vector<int> marked;
        Qt::MouseButton button = Qt::LeftButton;
    };
    // The right button keeps the marks on a marked row and starts afresh on another one.
    for (const Step &step :
         {Step{1, {}, {1}}, Step{3, Qt::ControlModifier, {1, 3}},
          Step{1, {}, {1, 3}, Qt::RightButton}, Step{4, {}, {4}, Qt::RightButton},
          Step{3, Qt::ControlModifier, {3, 4}}, Step{5, Qt::ShiftModifier, {3, 4, 5}},
          Step{0, Qt::ShiftModifier | Qt::ControlModifier, {0, 1, 2, 3, 4, 5}},
          Step{2, {}, {2}}}) {
        QTest::mouseClick(grid->viewport(), step.button, step.modifiers,
                          CellCentre(2, step.row));
        EXPECT_EQ(marked(), step.marked) << step.row;
    }
    Key(Qt::Key_Escape);
    // Marked rows are painted in the highlight.
    const QImage image = grid->viewport()->grab().toImage();
    const QColor highlight = ToQColor(clHighlight, grid->palette());
    const TRect cell = grid->GetCellRect(2, 2);
    EXPECT_EQ(image.pixelColor(cell.Right - 5, cell.Top + 3), highlight);
}

TEST_F(GridFixture, FooterAggregatesCountTheRowsOnce)
{
    auto &numbers = grid->Columns().Item(2);
    grid->SetRowCount(4);
    const char *values[] = {"7", "2", "7", "4"};
    for (int row = 0; row < 4; ++row)
        grid->Cell(2, row).SetAsString(QString::fromLatin1(values[row]));
    grid->SetRowVisible(0, false); // the first visible row is row 1
    struct Case
    {
        TFormulaKind kind;
        bool visibleOnly;
        double value;
    };
    for (const Case &c : {Case{fkSum, false, 20}, Case{fkSum, true, 13},
                          Case{fkAverage, true, 13.0 / 3}, Case{fkCount, true, 3},
                          Case{fkDistinct, false, 3}, Case{fkMaximum, true, 7},
                          Case{fkMinimum, false, 2}}) {
        numbers.Footer().SetFormulaKind(c.kind);
        grid->CalculateFooter(c.visibleOnly);
        EXPECT_DOUBLE_EQ(numbers.Footer().Value(), c.value) << c.kind;
    }
    grid->SetOnColumnFooterValue([](auto &, int, double &value) { value *= 10; });
    grid->SetOnCalculateRow([](auto &, int row, bool &accept) { accept = row != 3; });
    numbers.Footer().SetFormulaKind(fkSum);
    grid->CalculateFooter(false);
    EXPECT_DOUBLE_EQ(numbers.Footer().Value(), 160);
    EXPECT_EQ(numbers.Footer().Caption(), QStringLiteral("160"));
    grid->SetRowCount(0);
    grid->CalculateFooter(false);
    EXPECT_EQ(numbers.Footer().Caption(), QStringLiteral("0"));
}

TEST_F(GridFixture, TheInputRowAppendsRowsFromItsValues)
{
    grid->SetOptions(grid->Options() | goInput);
    auto &text = grid->Columns().Item(1);
    text.SetOptions(text.Options() | coCanInput);
    grid->Columns().Item(2).SetDefaultValue(QStringLiteral("dflt"));
    Fill(1);
    int added = 0;
    grid->SetOnInputAdded([&](auto &) { ++added; });
    grid->SelectCell(1, 0, false, true, 0);
    Key(Qt::Key_Up); // from the first row into the input row
    EXPECT_TRUE(grid->InputSelected());
    Type(QStringLiteral("n"));
    ASSERT_TRUE(grid->IsInputEditing());
    Type(QStringLiteral("ew"));
    Key(Qt::Key_Return); // appends a row and stays in the input row, emptied
    EXPECT_EQ(added, 1);
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->GetCells(1, 1), QStringLiteral("new"));
    EXPECT_EQ(grid->GetCells(2, 1), QStringLiteral("dflt"));
    EXPECT_TRUE(grid->IsInputEditing());
    EXPECT_EQ(grid->ActiveEditor()->text(), QString());
    EXPECT_EQ(text.InputValue(), QString());

    Key(Qt::Key_Escape);
    EXPECT_FALSE(grid->IsInputEditing());
    Key(Qt::Key_Down); // back to the rows
    EXPECT_FALSE(grid->InputSelected());
    EXPECT_EQ(grid->SelectedRow(), 1);

    grid->SetOnInputAccept([](auto &, bool &accept) { accept = false; });
    grid->AddInputRow();
    EXPECT_EQ(grid->RowCount(), 2);
}

// A handler of the added row that selects it ends the input edit: Return still appends the row
// and leaves no editor behind to reload.
TEST_F(GridFixture, AnInputHandlerThatSelectsTheNewRowEndsTheInputEdit)
{
    grid->SetOptions(grid->Options() | goInput);
    auto &text = grid->Columns().Item(1);
    text.SetOptions(text.Options() | coCanInput);
    Fill(1);
    grid->SetOnInputAdded([&](auto &) { grid->SetSelectedRow(grid->RowCount() - 1); });
    grid->SelectCell(1, 0, false, true, 0);
    Key(Qt::Key_Up);
    Type(QStringLiteral("n"));
    ASSERT_TRUE(grid->IsInputEditing());
    Key(Qt::Key_Return);
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->GetCells(1, 1), QStringLiteral("n"));
    EXPECT_FALSE(grid->IsInputEditing());
    EXPECT_EQ(grid->SelectedRow(), 1);
}

// Keys while the input row holds the selection: Home and End take the selection back to the
// rows, Tab and Shift+Tab at the row's ends leave the grid instead of moving through the rows,
// and the arrows move along the input row also when whole rows are selected.
TEST_F(GridFixture, KeysOnTheSelectedInputRow)
{
    const struct
    {
        const char *what;
        int column;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool inputSelected; // afterwards
        int row, selectedColumn;
    } cases[] = {
        {"Home", 1, Qt::Key_Home, {}, false, 0, 1},
        {"End", 1, Qt::Key_End, {}, false, 4, 1},
        {"Tab at the last column", 2, Qt::Key_Tab, {}, true, 2, 2},
        {"Shift+Tab at the first column", 1, Qt::Key_Backtab, Qt::ShiftModifier, true, 2, 1},
        {"Right with whole rows selected", 1, Qt::Key_Right, {}, true, 2, 2},
    };
    grid->SetOptions(grid->Options() | goInput | goSelectFullRow);
    grid->SetWantTabs(true);
    grid->SetTabLeaveControl(true);
    grid->SetHomeEndBehaviour(hebTopBottom);
    Fill(5);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        grid->SelectCell(c.column, 2, false, true, 0);
        grid->SetInputSelected(true);
        Key(c.key, c.modifiers);
        EXPECT_EQ(grid->InputSelected(), c.inputSelected);
        EXPECT_EQ(grid->SelectedRow(), c.row);
        EXPECT_EQ(grid->SelectedColumn(), c.selectedColumn);
    }
}

TEST_F(GridFixture, EnterOnTheSelectedInputRowAppendsOnlyWhenTheModeSaysAlways)
{
    grid->SetOptions(grid->Options() | goInput);
    auto &text = grid->Columns().Item(1);
    text.SetOptions(text.Options() | coCanInput);
    const struct
    {
        TInputEnterMode mode;
        bool wantReturns;
        int rows;
    } cases[] = {{imEditing, true, 1}, {imAllways, false, 1}, {imAllways, true, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " returns " << c.wantReturns);
        Fill(1);
        grid->SetInputEnterMode(c.mode);
        grid->SetWantReturns(c.wantReturns);
        grid->SelectCell(1, 0, false, true, 0);
        Key(Qt::Key_Up); // the input row holds the selection, no input cell is edited
        ASSERT_TRUE(grid->InputSelected());
        ASSERT_FALSE(grid->IsInputEditing());
        text.SetInputValue(QStringLiteral("typed"));
        Key(Qt::Key_Return);
        EXPECT_EQ(grid->RowCount(), c.rows);
        EXPECT_EQ(grid->GetCells(1, c.rows - 1), c.rows == 2 ? QStringLiteral("typed") : "t0");
        EXPECT_EQ(text.InputValue(), c.rows == 2 ? QString() : QStringLiteral("typed"));
        EXPECT_TRUE(grid->InputSelected());
        EXPECT_FALSE(grid->IsInputEditing());
        Key(Qt::Key_Down);
        text.SetInputValue(QString());
    }
}

TEST_F(GridFixture, HoveringACellShowsItsHintUntilTheMouseLeavesTheCells)
{
    Fill(3);
    grid->SetOnCellHint([](auto &, int c, int r, QString &value) {
        value = QStringLiteral("hint %1,%2").arg(c).arg(r);
    });
    const auto shown = [&] { return ShownHint(*grid); };
    QTest::mouseMove(grid->viewport(), CellCentre(2, 1));
    EXPECT_EQ(shown(), QStringLiteral("hint 2,1"));
    QTest::mouseMove(grid->viewport(), CellCentre(1, 2));
    EXPECT_EQ(shown(), QStringLiteral("hint 1,2"));

    // Into the header: the cell's hint goes.
    QTest::mouseMove(grid->viewport(), {CellCentre(1, 0).x(), grid->GetBodyRect().Top - 3});
    EXPECT_FALSE(grid->HintWindow().isVisible());

    // Back on a cell, then out of the grid.
    QTest::mouseMove(grid->viewport(), CellCentre(1, 0));
    EXPECT_EQ(shown(), QStringLiteral("hint 1,0"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(grid, &leave);
    EXPECT_FALSE(grid->HintWindow().isVisible());
}

// The whole text of a cut cell and a cell's hint stay while the mouse moves over the cell, also
// when it came from the header, and go when it moves on to a cell with neither.
// While the middle button rolls the view the mouse shows no hints and lights no header.
TEST_F(GridFixture, RollingTheViewShowsNoHintsOrHotHeaders)
{
    Fill(3);
    grid->SetOnCellHint([](auto &, int, int, QString &value) { value = QStringLiteral("hint"); });
    grid->Columns().Item(2).Header().SetHint(QStringLiteral("head"));
    const QPoint header(CellCentre(2, 0).x(), grid->GetBodyRect().Top - 3);
    QTest::mousePress(grid->viewport(), Qt::MiddleButton, {}, CellCentre(1, 1));
    ASSERT_TRUE(grid->Rolling());
    for (const QPoint point : {CellCentre(2, 1), header}) {
        QTest::mouseMove(grid->viewport(), point);
        QTest::qWait(50);
        EXPECT_EQ(ShownHint(*grid), QString());
        EXPECT_EQ(grid->HotColumn(), -1);
    }
    QTest::mouseRelease(grid->viewport(), Qt::MiddleButton, {}, header);
    EXPECT_FALSE(grid->Rolling());
}

TEST_F(GridFixture, CellHintsStayWhileTheMouseIsOverTheirCell)
{
    Fill(3);
    const QString cut(15, QLatin1Char('W')); // cut, but fits the client width
    grid->Cell(1, 0).SetAsString(cut);
    grid->Cell(2, 1).SetHint(QStringLiteral("note"));
    const auto shown = [&] { return ShownHint(*grid); };
    const struct
    {
        const char *what;
        int col, row;
        QString hint;
    } cases[] = {{"text-fit hint", 1, 0, cut}, {"cell hint", 2, 1, QStringLiteral("note")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTest::mouseMove(grid->viewport(), {CellCentre(c.col, c.row).x(), 5});
        QTest::mouseMove(grid->viewport(), CellCentre(c.col, c.row));
        EXPECT_EQ(shown(), c.hint);
        QTest::mouseMove(grid->viewport(), CellCentre(c.col, c.row) + QPoint(20, 3));
        EXPECT_EQ(shown(), c.hint);
        QTest::mouseMove(grid->viewport(), CellCentre(2, 2));
        EXPECT_FALSE(grid->HintWindow().isVisible());
    }
}

// The whole text of a cut cell lies over the cell, yet a click there reaches the cell below:
// the hint window lets the mouse through, and the click ends the hint until the mouse leaves
// the cell.
TEST_F(GridFixture, AClickOnATextFitHintReachesTheCellBelow)
{
    Fill(3);
    const QString cut(15, QLatin1Char('W')); // cut, but fits the client width
    grid->Cell(1, 1).SetAsString(cut);
    TGrCustomColumn &column = grid->Columns().Item(1);
    column.SetOptions(column.Options() & ~TColumnOptions(coEditing)); // the click opens no editor
    QTest::mouseMove(grid->viewport(), CellCentre(1, 1));
    ASSERT_EQ(ShownHint(*grid), cut);
    const TGrHintWindow &hint = grid->HintWindow();
    EXPECT_TRUE(hint.geometry().contains(grid->viewport()->mapToGlobal(CellCentre(1, 1))));
    log.clear();
    Click(1, 1);
    EXPECT_NE(std::find(log.begin(), log.end(), "click 1,1"), log.end());
    EXPECT_EQ(grid->SelectedRow(), 1);
    EXPECT_FALSE(hint.isVisible());
    QTest::mouseMove(grid->viewport(), CellCentre(1, 1) + QPoint(5, 2));
    EXPECT_FALSE(hint.isVisible());
    QTest::mouseMove(grid->viewport(), CellCentre(1, 2));
    QTest::mouseMove(grid->viewport(), CellCentre(1, 1));
    EXPECT_EQ(ShownHint(*grid), cut);
}

// A hint stored in a cell is the cell's hint: marked with aoHintMarks and shown on hover;
// OnCellHint gets it and may change it.
TEST_F(GridFixture, ACellsStoredHintShowsAndTheEventMayChangeIt)
{
    Fill(2);
    grid->Cell(1, 0).SetHint(QStringLiteral("note"));
    grid->SetAppearanceOptions(grid->AppearanceOptions() | aoHintMarks);
    const auto marked = [&](int col, int row) {
        const QImage image = grid->viewport()->grab().toImage();
        const QRect cell = grid->GetCellRect(col, row).ToQRect();
        for (int x = cell.right() - 8; x <= cell.right(); ++x)
            for (int y = cell.top(); y <= cell.top() + 5; ++y)
                if (image.pixelColor(x, y) == QColor(Qt::red))
                    return true;
        return false;
    };
    EXPECT_TRUE(marked(1, 0));
    EXPECT_FALSE(marked(1, 1));
    EXPECT_FALSE(marked(2, 0));

    const auto shown = [&] { return ShownHint(*grid); };
    QTest::mouseMove(grid->viewport(), CellCentre(2, 0)); // no hint there
    QTest::mouseMove(grid->viewport(), CellCentre(1, 0));
    EXPECT_EQ(shown(), QStringLiteral("note"));

    grid->SetOnCellHint([](auto &, int, int, QString &value) { value += QStringLiteral(", seen"); });
    QTest::mouseMove(grid->viewport(), CellCentre(2, 1));
    EXPECT_EQ(shown(), QStringLiteral(", seen"));
    QTest::mouseMove(grid->viewport(), CellCentre(1, 0));
    EXPECT_EQ(shown(), QStringLiteral("note, seen"));
}

// A play that notes where the mouse moves over its cells and when it leaves them.
struct TracingPlay : TColumnPlay
{
    using TColumnPlay::TColumnPlay;
    void MouseMove(const QPoint &point) override
    {
        trace.push_back(QStringLiteral("move %1,%2 at %3,%4")
                            .arg(Col)
                            .arg(Row)
                            .arg(point.x())
                            .arg(point.y()));
    }
    void MouseLeave() override { trace.push_back(QStringLiteral("leave")); }
    std::vector<QString> trace;
};

struct TracingColumn : TGrTextColumn
{
    std::unique_ptr<TColumnPlay> CreatePlay() override
    {
        return std::make_unique<TracingPlay>(*this);
    }
};

TEST_F(GridFixture, ThePlayOfTheHotCellFollowsTheMouseAndHearsItLeave)
{
    auto &traced = grid->Columns().Add(std::make_unique<TracingColumn>());
    traced.SetWidth(60);
    const int col = grid->Columns().IndexOf(traced);
    Fill(3);
    auto &trace = static_cast<TracingPlay *>(traced.Play())->trace;
    const TRect first = grid->GetCellRect(col, 0);
    const TRect second = grid->GetCellRect(col, 1);
    const auto move = [&](QPoint point) { QTest::mouseMove(grid->viewport(), point); };
    int beforeEdit = 0;
    grid->SetOnBeforeEdit([&](auto &, int, int, bool &) { ++beforeEdit; });

    move({first.Left + 5, first.Top + 3});
    move({first.Left + 7, first.Top + 4});
    move({second.Left + 2, second.Top + 1}); // another cell of the column
    move(CellCentre(1, 1)); // a cell of a column without a play
    move({first.Left + 5, first.Top + 3});
    move({first.Left + 5, grid->GetBodyRect().Top - 3}); // into the header
    EXPECT_EQ(trace, (std::vector<QString>{"move 3,0 at 5,3", "move 3,0 at 7,4", "leave",
                                           "move 3,1 at 2,1", "leave", "move 3,0 at 5,3",
                                           "leave"}));
    EXPECT_EQ(beforeEdit, 0); // hovering asks no one

    // A read-only grid's plays are not moved over, but still hear the mouse leave.
    trace.clear();
    move({first.Left + 5, first.Top + 3});
    grid->SetReadOnly(true);
    move({first.Left + 6, first.Top + 3});
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(grid, &leave);
    EXPECT_EQ(trace, (std::vector<QString>{"move 3,0 at 5,3", "leave"}));
}

TEST_F(GridFixture, TheMouseComingAndGoingIsSignalled)
{
    QSignalSpy entered(grid, &TGrCustomGridControl::OnMouseEnter);
    QSignalSpy left(grid, &TGrCustomGridControl::OnMouseLeave);
    QSignalSpy progress(grid, &TGrCustomGridControl::OnLoadProgress);
    ASSERT_TRUE(progress.isValid()); // for grids that load in steps; this one never does
    QEnterEvent enter(QPointF(5, 5), grid->mapToGlobal(QPointF(5, 5)),
                      grid->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(grid, &enter);
    EXPECT_EQ(entered.count(), 1);
    EXPECT_EQ(left.count(), 0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(grid, &leave);
    EXPECT_EQ(left.count(), 1);
    EXPECT_EQ(progress.count(), 0);
}

// Rows 1 and 3 of five are marked in a multi-selection.
struct MultiSelectFixture : GridFixture
{
    MultiSelectFixture()
    {
        grid->SetOptions(grid->Options() | goMultiSelect | goSelectFullRow);
        Fill(5);
        Click(2, 1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          CellCentre(2, 3));
    }
    void Send(QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, point, grid->viewport()->mapToGlobal(point), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &event);
    }
    std::vector<int> Marked() const
    {
        std::vector<int> rows;
        for (int row = 0; row < grid->GetRowCount(); ++row)
            if (grid->GetSelected(row))
                rows.push_back(row);
        return rows;
    }
};

TEST_F(MultiSelectFixture, APressOnAMarkedRowDragsThemOrSelectsItAlone)
{
    ASSERT_EQ(Marked(), (std::vector<int>{1, 3}));
    const int distance = QApplication::startDragDistance();
    const struct { int travel; std::vector<int> marked; } cases[] = {
        {distance - 1, {1}},   // given up: the press selects its row alone after all
        {distance + 1, {1, 3}}, // dragged: the marks stay
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.travel);
        const QPoint press = CellCentre(2, 1);
        Send(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        EXPECT_EQ(Marked(), (std::vector<int>{1, 3})); // kept while the drag is pending
        Send(QEvent::MouseMove, press + QPoint(c.travel, 0), Qt::NoButton, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, press + QPoint(c.travel, 0), Qt::LeftButton,
             Qt::NoButton);
        EXPECT_EQ(Marked(), c.marked);
        EXPECT_EQ(grid->SelectedRow(), 1);
        if (!grid->GetSelected(3))
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              CellCentre(2, 3));
    }
    // A Ctrl press on a marked row unmarks it and leaves the others.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, CellCentre(2, 3));
    EXPECT_EQ(Marked(), (std::vector<int>{1}));
}

TEST_F(MultiSelectFixture, AReleaseOutsideEveryAreaOrOnNoRowClearsTheMarks)
{
    const QPoint belowTheRows{CellCentre(2, 4).x(), grid->GetCellRect(2, 4).Bottom + 20};
    ASSERT_LT(belowTheRows.y(), grid->GetBodyRect().Bottom);
    const struct { const char *where; QPoint point; } cases[] = {
        {"below the last row", belowTheRows},
        {"outside the control", {grid->viewport()->width() + 30, -30}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        ASSERT_EQ(Marked(), (std::vector<int>{1, 3}));
        Send(QEvent::MouseButtonRelease, c.point, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(Marked(), std::vector<int>{});
        Click(2, 1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          CellCentre(2, 3));
    }
}

TEST_F(GridFixture, FocusGivesTheInputRowTheSelectionOfAnEmptyGrid)
{
    const struct { int rows; bool input; bool selected; } cases[] = {
        {0, true, true}, {0, false, false}, {2, true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rows * 10 + c.input);
        grid->SetRowCount(c.rows);
        grid->SetInputSelected(false);
        grid->SetOptions(c.input ? grid->Options() | goInput : grid->Options() & ~goInput);
        next->setFocus();
        grid->setFocus();
        ASSERT_TRUE(grid->hasFocus());
        EXPECT_EQ(grid->InputSelected(), c.selected);
    }
}

TEST_F(GridFixture, ACustomSortOrdersByOnCompare)
{
    Fill(3);
    const QString texts[] = {QStringLiteral("ccc"), QStringLiteral("a"), QStringLiteral("bb")};
    for (int row = 0; row < 3; ++row)
        grid->Cell(2, row).SetAsString(texts[row]);
    // Shortest first, which no built-in order gives here.
    grid->SetOnCompare([](TGrReportGrid &, TCell &cell1, TCell &cell2, int &compare) {
        compare = int(cell1.GetAsString().size() - cell2.GetAsString().size());
    });
    auto &column = grid->Columns().Item(2);
    column.SetSortType(stCustom);
    column.SetSorted(true);
    EXPECT_EQ(grid->GetCells(2, 0), QStringLiteral("a"));
    EXPECT_EQ(grid->GetCells(2, 1), QStringLiteral("bb"));
    EXPECT_EQ(grid->GetCells(2, 2), QStringLiteral("ccc"));
    EXPECT_EQ(grid->GetCells(1, 2), QStringLiteral("t0")); // whole rows move
}

TEST_F(GridFixture, OnMeasuringRowHeightChangesTheHeightARowReports)
{
    Fill(3);
    grid->SetOnMeasuringRowHeight([](const TGrCustomGridControl &, int index, int &height) {
        if (index == 1)
            height = 30;
    });
    EXPECT_EQ(grid->GetRowHeight(0), 16);
    EXPECT_EQ(grid->GetRowHeight(1), 30);
    // Row tops follow: 18 + (16 + 1) + (30 + 1).
    EXPECT_EQ(grid->GetRowTop(2), 66);
    EXPECT_EQ(grid->GetCellRect(1, 1).Height(), 30);
}

TEST_F(GridFixture, AHiddenCellIsPaintedWithoutItsContent)
{
    Fill(3);
    for (int row = 0; row < 3; ++row)
        grid->Cell(1, row).SetAsString(QStringLiteral("WWWW"));
    grid->Cell(1, 0).SetHidden(true);
    std::vector<std::string> asked;
    grid->SetOnCellShowing([&](TGrCustomGridControl &, int col, int row, bool &showing) {
        asked.push_back(std::to_string(col) + "," + std::to_string(row));
        if (row == 2)
            showing = false;
    });
    const QImage image = grid->viewport()->grab().toImage();
    const auto hasInk = [&](int row) {
        const QRect cell = grid->GetCellRect(1, row).ToQRect().adjusted(1, 1, -2, -2);
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (image.pixelColor(x, y).lightness() < 100)
                    return true;
        return false;
    };
    EXPECT_FALSE(hasInk(0)); // its hidden mark
    EXPECT_TRUE(hasInk(1));
    EXPECT_FALSE(hasInk(2)); // OnCellShowing
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "1,0"), 0); // the mark decides alone
    EXPECT_GT(std::count(asked.begin(), asked.end(), "1,1"), 0);
}

TEST_F(GridFixture, TheEditedCellIsPaintedAroundItsEditor)
{
    Fill(3);
    grid->SetOnCellColoring([](TGrCustomGridControl &, int col, int row, TColor &cell, TColor &,
                               TCellState) {
        if (col == 1 && row == 1)
            cell = clRed;
    });
    Click(1, 1);
    ASSERT_TRUE(grid->IsEditing());
    // The grid's own painting, without the editor over it.
    QImage image(grid->viewport()->size(), QImage::Format_RGB32);
    image.fill(Qt::blue);
    grid->viewport()->render(&image, {}, {}, QWidget::RenderFlags());
    // Cell 52..151 × 35..50 within its grid lines: the focus frame on its border, the
    // editor's rectangle 53..148 × 36..49 left out, the column at 149 painted.
    const TRect cell = grid->GetCellRect(1, 1);
    ASSERT_EQ(cell, (TRect{52, 35, 152, 51}));
    EXPECT_EQ(image.pixelColor(149, 43), ToQColor(clRed, grid->palette()));
    EXPECT_EQ(image.pixelColor(53, 36), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(148, 49), QColor(Qt::blue));
    EXPECT_NE(image.pixelColor(52, 40), QColor(Qt::blue));
    EXPECT_NE(image.pixelColor(100, 50), QColor(Qt::blue));
    // The other cells are painted as ever.
    const TRect other = grid->GetCellRect(1, 0);
    EXPECT_NE(image.pixelColor(other.Left + 5, other.Top + 5), QColor(Qt::blue));
}

TEST_F(GridFixture, AUserEditorKeepsItsOwnEventsUnderInplaceEditEvents)
{
    Fill(2);
    TGrEdit own;
    grid->Columns().Item(2).SetInplaceEdit(&own);
    int edits = 0;
    grid->SetOnEdit([&](auto &, int, int, const QString &) { ++edits; });
    for (const bool ownEvents : {false, true}) {
        SCOPED_TRACE(ownEvents);
        grid->SetOptions(ownEvents ? grid->Options() | goInplaceEditEvents
                                   : grid->Options() & ~TGridOptions(goInplaceEditEvents));
        edits = 0;
        Click(2, 1);
        ASSERT_TRUE(grid->IsEditing());
        ASSERT_EQ(grid->ActiveEditor(), &own);
        Type(QStringLiteral("x"));
        EXPECT_EQ(edits, ownEvents ? 0 : 1);
        // Esc closes the editor only where the grid handles the editor's keys.
        Key(Qt::Key_Escape);
        EXPECT_EQ(grid->IsEditing(), ownEvents);
        grid->EndEditing();
        Click(1, 0);
        Key(Qt::Key_Escape);
    }
}

TEST_F(GridFixture, TheEditedCellShowsNoHint)
{
    Fill(3);
    grid->SetOnCellHint([](auto &, int c, int r, QString &value) {
        value = QStringLiteral("hint %1,%2").arg(c).arg(r);
    });
    const auto shown = [&] { return ShownHint(*grid); };
    Click(1, 1);
    ASSERT_TRUE(grid->IsEditing());
    QTest::mouseMove(grid->viewport(), CellCentre(2, 1));
    EXPECT_EQ(shown(), QStringLiteral("hint 2,1"));
    // The edited cell's right edge, beside its editor.
    const TRect edited = grid->GetCellRect(1, 1);
    QTest::mouseMove(grid->viewport(), {edited.Right - 2, edited.Top + 8});
    EXPECT_FALSE(grid->HintWindow().isVisible());
    // Once the edit ends the cell has its hint again.
    Key(Qt::Key_Escape);
    QTest::mouseMove(grid->viewport(), {edited.Left + 5, edited.Top + 8});
    EXPECT_EQ(shown(), QStringLiteral("hint 1,1"));
}

namespace {

// Counts the paint events a widget receives and gathers the region they paint.
struct PaintCounter : QObject
{
    int Paints = 0;
    QRegion Painted;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++Paints;
            Painted += static_cast<QPaintEvent *>(event)->region();
        }
        return false;
    }
};

} // namespace

// Marking a slide repaints the slide, or only its frame when the slides hide the selection;
// never the place a report row would have.
TEST_F(GridFixture, MarkingASlideRepaintsItsSlideOrOnlyItsFrame)
{
    Fill(3);
    grid->SetGridStyle(gsSlides);
    grid->SetSlideSize(60);
    for (const bool hide : {false, true}) {
        SCOPED_TRACE(hide);
        grid->SetSlidesOptions(hide ? TGridSlideOptions(soFrame) | soHideSelection
                                    : TGridSlideOptions(soFrame));
        QApplication::processEvents();
        PaintCounter counter;
        grid->viewport()->installEventFilter(&counter);
        grid->SetSelected(1, !grid->GetSelected(1));
        QApplication::processEvents();
        const QRect slide = grid->GetSlideRect(1).ToQRect();
        EXPECT_TRUE(counter.Painted.contains(slide.topLeft()));
        EXPECT_TRUE(counter.Painted.contains(slide.bottomRight()));
        EXPECT_EQ(counter.Painted.contains(slide.center()), !hide);
        EXPECT_FALSE(counter.Painted.intersects(grid->GetSlideRect(0).ToQRect().adjusted(0, 0, 0, -1)));
    }
}

// The input row holding the selection shows the grid's focus: losing or taking the focus
// repaints it, rows or not. Taking the focus repaints the indicator too.
TEST_F(GridFixture, TheSelectedInputRowAndTheIndicatorRepaintWithTheFocus)
{
    grid->SetOptions(grid->Options() | goInput);
    for (int rows : {0, 3}) {
        SCOPED_TRACE(rows);
        Fill(rows);
        grid->setFocus();
        grid->SetInputSelected(true);
        QApplication::processEvents();
        PaintCounter counter;
        grid->viewport()->installEventFilter(&counter);
        next->setFocus();
        QApplication::processEvents();
        EXPECT_TRUE(counter.Painted.contains(grid->GetInputRect().ToQRect().center()));
        counter.Painted = QRegion();
        grid->setFocus();
        QApplication::processEvents();
        EXPECT_TRUE(counter.Painted.contains(grid->GetInputRect().ToQRect().center()));
        const TRect body = grid->GetBodyRect();
        EXPECT_TRUE(counter.Painted.contains(QPoint(5, body.Bottom - 5)));
        grid->viewport()->removeEventFilter(&counter);
    }
}

// The focus leaving an open cell editor for another control repaints the whole grid: the
// selected row is drawn without the focus.
TEST_F(GridFixture, TheFocusLeavingTheEditorRepaintsTheGrid)
{
    grid->SetOptions(grid->Options() | goSelectFullRow);
    Fill(3);
    grid->setFocus();
    grid->SelectCell(1, 0, false, true, 0);
    grid->EditCell(1, 0, QString());
    QApplication::processEvents();
    ASSERT_TRUE(grid->ActiveEditor());
    PaintCounter counter;
    grid->viewport()->installEventFilter(&counter);
    next->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(counter.Painted.contains(grid->GetCellRect(2, 0).ToQRect().center()));
    grid->viewport()->removeEventFilter(&counter);
}

TEST_F(GridFixture, AChangedCellRepaintsOnlyWhenItIsOnScreen)
{
    Fill(200);
    QApplication::processEvents();
    PaintCounter counter;
    grid->viewport()->installEventFilter(&counter);
    grid->Cell(1, 150).SetAsString(QStringLiteral("below the view"));
    QApplication::processEvents();
    EXPECT_EQ(counter.Paints, 0);
    grid->Cell(1, 2).SetAsString(QStringLiteral("in view"));
    QApplication::processEvents();
    EXPECT_EQ(counter.Paints, 1);
    // Scrolled down, the row below is on screen and the one above is not.
    grid->ScrollToRow(150);
    QApplication::processEvents();
    counter.Paints = 0;
    grid->Cell(1, 150).SetAsString(QStringLiteral("now in view"));
    QApplication::processEvents();
    EXPECT_EQ(counter.Paints, 1);
    grid->Cell(1, 2).SetAsString(QStringLiteral("now above"));
    QApplication::processEvents();
    EXPECT_EQ(counter.Paints, 1);
    grid->viewport()->removeEventFilter(&counter);
}

// Rows added while the grid is updating repaint nothing and leave the bar alone until the
// update ends; then both follow.
TEST_F(GridFixture, RowsAddedWhileUpdatingWaitForTheUpdateToEnd)
{
    Fill(30);
    QApplication::processEvents();
    const int max = grid->VertScrollBar().Max();
    PaintCounter counter;
    grid->viewport()->installEventFilter(&counter);
    grid->BeginUpdate();
    grid->AddRow(5);
    QApplication::processEvents();
    EXPECT_EQ(counter.Paints, 0);
    EXPECT_EQ(grid->VertScrollBar().Max(), max);
    grid->EndUpdate();
    QApplication::processEvents();
    EXPECT_GT(counter.Paints, 0);
    EXPECT_EQ(grid->VertScrollBar().Max(), max + 5);
    grid->viewport()->removeEventFilter(&counter);
}

TEST_F(GridFixture, AnOpenEditorFollowsTheHeaderSize)
{
    Fill(3);
    Click(1, 1);
    ASSERT_TRUE(grid->IsEditing());
    const int top = grid->ActiveEditor()->geometry().top();
    EXPECT_EQ(top, grid->GetCellRect(1, 1).Top + 1);
    grid->SetHeaderSize(30);
    EXPECT_EQ(grid->ActiveEditor()->geometry().top(), top + 12);
    EXPECT_EQ(grid->ActiveEditor()->geometry().top(), grid->GetCellRect(1, 1).Top + 1);
}

// The editor's rectangle on its cell, inside the cell's frame and not left of the body.
static QRect EditorPlace(const TGrReportGrid &grid, int col, int row)
{
    const TRect cell = grid.GetCellRect(col, row);
    const int left = std::max(cell.Left, grid.GetBodyRect().Left) + 1;
    return QRect(QPoint(left, cell.Top + 1), QPoint(cell.Right - 3, cell.Bottom - 2));
}

TEST_F(GridFixture, ScrollingKeepsTheEditorOnItsCellOrEndsTheEdit)
{
    grid->Columns().Item(2).SetWidth(250); // room to scroll sideways
    const struct
    {
        const char *name;
        std::function<void()> scroll;
        bool editing;
    } cases[] = {
        {"arrow of the vertical bar",
         [&] { grid->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); },
         false},
        {"arrow of the horizontal bar",
         [&] { grid->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); },
         false},
        {"program scroll keeping the cell in view", [&] { grid->VertScrollBar().SetPosition(1); },
         true},
        {"program scroll past the cell", [&] { grid->VertScrollBar().SetPosition(5); }, false},
        // The edited column is left partly in view.
        {"column scrolled into view", [&] { grid->ScrollColumnIntoView(grid->Columns().Item(2)); },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Fill(60);
        grid->VertScrollBar().SetPosition(0);
        grid->HorzScrollBar().SetPosition(0);
        Click(1, 2);
        ASSERT_TRUE(grid->IsEditing());
        Type(QStringLiteral("x"));
        c.scroll();
        EXPECT_EQ(grid->IsEditing(), c.editing);
        if (c.editing) {
            EXPECT_EQ(grid->ActiveEditor()->geometry(), EditorPlace(*grid, 1, 2));
            grid->EndEditing();
        } else {
            // Ended as leaving the cell ends it: what was typed is written.
            EXPECT_EQ(grid->GetCells(1, 2), "t2x");
        }
    }
}

TEST_F(GridFixture, LayoutChangesKeepTheEditorOnItsCellOrEndTheEdit)
{
    const struct
    {
        const char *name;
        std::function<void()> change;
        bool editing;
    } cases[] = {
        {"a column to the left widens", [&] { check->SetWidth(60); }, true},
        {"the indicator goes", [&] { grid->SetOptions(grid->Options() & ~TGridOptions(goIndicator)); },
         true},
        {"the input row comes", [&] { grid->SetOptions(grid->Options() | goInput); }, true},
        {"columns swap places", [&] { grid->Columns().MoveColumn(1, 0); }, true},
        {"a column to the left hides", [&] { check->SetVisible(false); }, true},
        {"the edited column hides", [&] { grid->Columns().Item(1).SetVisible(false); }, false},
        {"slides", [&] { grid->SetGridStyle(gsSlides); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        grid->SetGridStyle(gsReport);
        grid->SetOptions(TGridOptions(goGrid) | goHeader | goIndicator);
        for (int i = 0; i < grid->Columns().Count(); ++i)
            grid->Columns().Item(i).SetVisible(true);
        grid->Columns().MoveColumn(check->Position(), 0);
        check->SetWidth(40);
        Fill(3);
        Click(1, 1);
        ASSERT_TRUE(grid->IsEditing());
        Type(QStringLiteral("x"));
        c.change();
        EXPECT_EQ(grid->IsEditing(), c.editing);
        if (c.editing) {
            EXPECT_EQ(grid->ActiveEditor()->geometry(), EditorPlace(*grid, 1, 1));
            grid->EndEditing();
        } else {
            EXPECT_EQ(grid->GetCells(1, 1), "t1x");
        }
    }
}

TEST_F(GridFixture, DeletingAColumnEndsTheEdit)
{
    for (const int deleted : {2, 1}) {
        SCOPED_TRACE(deleted);
        Fill(3);
        Click(1, 1);
        ASSERT_TRUE(grid->IsEditing());
        grid->Columns().Delete(grid->Columns().Item(deleted));
        EXPECT_FALSE(grid->IsEditing());
        EXPECT_EQ(grid->ActiveEditor(), nullptr);
    }
}

// OnEditExit may open another editor while rows or columns move: the grid closes that one
// too, since its row or column index would name another cell afterwards.
TEST_F(GridFixture, AnEditorOpenedByEditExitDoesNotFollowTheRowsOrColumns)
{
    const struct
    {
        const char *change;
        std::function<void(TGrReportGrid &)> run;
        int editCol;
    } cases[] = {
        {"row deleted", [](TGrReportGrid &g) { g.DeleteRow(0); }, 1},
        {"row inserted", [](TGrReportGrid &g) { g.InsertRow(0); }, 1},
        {"child row added", [](TGrReportGrid &g) { g.AddChildRow(0, false); }, 1},
        {"row moved", [](TGrReportGrid &g) { g.MoveRow(0, 3); }, 1},
        {"rows swapped", [](TGrReportGrid &g) { g.SwapRows(0, 2); }, 1},
        {"rows cleared", [](TGrReportGrid &g) { g.ClearRows(); }, 1},
        {"rows sorted",
         [](TGrReportGrid &g) {
             g.Columns().Item(1).SetSortKind(skDescending);
             g.Columns().Item(1).SetSorted(true);
             g.Columns().Item(1).SetSorted(false);
         },
         1},
        // Last: the grid keeps one column fewer. The column 1 reopened is the old column 2
        // once the first column has gone.
        {"column deleted",
         [](TGrReportGrid &g) { g.Columns().Delete(g.Columns().Item(0)); }, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        grid->ClearRows();
        Fill(4);
        bool reopen = true;
        grid->SetOnEditExit([&](auto &g) {
            if (std::exchange(reopen, false))
                g.EditCell(1, 2, QString());
        });
        grid->setFocus();
        grid->EditCell(c.editCol, 1, QString());
        c.run(*grid);
        EXPECT_FALSE(reopen); // the handler ran
        EXPECT_FALSE(grid->IsEditing());
        EXPECT_EQ(grid->ActiveEditor(), nullptr);
        grid->SetOnEditExit({});
    }
}

// A column's cells go only once the edit has ended: the handlers told of the end still read
// the cell edited.
TEST_F(GridFixture, TheEditEndsBeforeADeletedColumnsCellsGo)
{
    const struct
    {
        int edited, deleted;
    } cases[] = {{2, 2}, {2, 1}, {1, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.edited) + " edited, " + std::to_string(c.deleted) +
                     " deleted");
        while (grid->Columns().Count() < 3) {
            auto &column = grid->Columns().Add(std::make_unique<TGrTextColumn>());
            column.SetOptions(column.Options() | coEditing);
        }
        grid->ClearRows();
        grid->SetRowCount(2);
        for (int col = 1; col < 3; ++col)
            grid->Cell(col, 1).SetAsString(QStringLiteral("c%1").arg(col));
        std::vector<std::string> read;
        const auto readEdited = [&](TGrCustomGridControl &g) {
            try {
                read.push_back(grid->Cell(g.EditCol(), g.EditRow()).GetAsString().toStdString());
            } catch (const EListError &) {
                read.push_back("gone");
            }
        };
        grid->SetOnEndEditing([&](auto &g, int, int, QString &, bool &) { readEdited(g); });
        grid->SetOnEditExit(readEdited);
        grid->EditCell(c.edited, 1, QString());
        grid->Columns().Delete(grid->Columns().Item(c.deleted));
        const std::string text = "c" + std::to_string(c.edited);
        EXPECT_EQ(read, (std::vector<std::string>{text, text}));
        EXPECT_FALSE(grid->IsEditing());
        grid->SetOnEndEditing({});
        grid->SetOnEditExit({});
    }
}

// Rows hidden, shown, collapsed or expanded move the rows below on the screen: an open editor
// follows its cell, and when its row goes off the screen the edit ends with the text written.
TEST_F(GridFixture, TheEditorFollowsRowsShownOrHidden)
{
    const struct
    {
        const char *change;
        std::function<void(TGrReportGrid &)> prepare, run;
        int row;
        bool editing;
    } cases[] = {
        {"a row above hidden", [](TGrReportGrid &) {},
         [](TGrReportGrid &g) { g.SetRowVisible(0, false); }, 2, true},
        {"a row above shown", [](TGrReportGrid &g) { g.SetRowVisible(0, false); },
         [](TGrReportGrid &g) { g.SetRowVisible(0, true); }, 2, true},
        {"children above collapsed", [](TGrReportGrid &g) { g.AddChildRow(0, true); },
         [](TGrReportGrid &g) { g.SetExpanded(0, false); }, 2, true},
        {"children above expanded",
         [](TGrReportGrid &g) {
             g.AddChildRow(0, true);
             g.SetExpanded(0, false);
         },
         [](TGrReportGrid &g) { g.SetExpanded(0, true); }, 2, true},
        {"the edited row hidden", [](TGrReportGrid &) {},
         [](TGrReportGrid &g) { g.SetRowVisible(3, false); }, 3, false},
        {"the edited row's parent collapsed", [](TGrReportGrid &g) { g.AddChildRow(2, true); },
         [](TGrReportGrid &g) { g.SetExpanded(2, false); }, 3, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        grid->ClearRows();
        Fill(30); // more rows than the view holds: the bar stays where it is
        c.prepare(*grid);
        grid->Cell(1, c.row).SetAsString(QStringLiteral("e"));
        Click(1, c.row);
        ASSERT_TRUE(grid->IsEditing());
        ASSERT_EQ(grid->EditRow(), c.row);
        Type(QStringLiteral("x"));
        c.run(*grid);
        EXPECT_EQ(grid->IsEditing(), c.editing);
        if (c.editing) {
            EXPECT_EQ(grid->ActiveEditor()->geometry(), EditorPlace(*grid, 1, c.row));
            grid->EndEditing();
        } else {
            EXPECT_EQ(grid->GetCells(1, c.row), "ex");
        }
    }
}

TEST_F(GridFixture, CellsAndColumnsByName)
{
    Fill(2);
    grid->Columns().Item(1).SetName(QStringLiteral("colName"));
    EXPECT_EQ(grid->ColumnByName(QStringLiteral("colName")), &grid->Columns().Item(1));
    EXPECT_EQ(grid->ColumnByName(QStringLiteral("colOther")), nullptr);
    EXPECT_EQ(grid->ColumnByName(QString()), nullptr); // the unnamed columns
    EXPECT_EQ(grid->CellsByName(QStringLiteral("colName"), 1), QStringLiteral("t1"));
    grid->SetCellsByName(QStringLiteral("colName"), 0, QStringLiteral("renamed"));
    EXPECT_EQ(grid->GetCells(1, 0), QStringLiteral("renamed"));
    EXPECT_EQ(&grid->CellByName(QStringLiteral("colName"), 1), &grid->Cell(1, 1));
    // Unknown names: empty text, ignored writes, a refused cell.
    EXPECT_EQ(grid->CellsByName(QStringLiteral("colOther"), 0), QString());
    grid->SetCellsByName(QStringLiteral("colOther"), 0, QStringLiteral("lost"));
    EXPECT_EQ(grid->GridAsText(u';'), QStringLiteral(";False;renamed;;\nFalse;t1;"));
    EXPECT_THROW(grid->CellByName(QStringLiteral("colOther"), 0), EListError);
    EXPECT_THROW(grid->CellByName(QStringLiteral("colName"), 2), EListError);
}

TEST_F(GridFixture, HomeAndEndMarkTheirRangeInAMultiSelection)
{
    grid->SetOptions(grid->Options() | goSelectFullRow | goMultiSelect);
    Fill(6);
    const auto marked = [&] {
        std::vector<int> rows;
        for (int row = 0; row < grid->RowCount(); ++row)
            if (grid->GetSelected(row))
                rows.push_back(row);
        return rows;
    };
    Click(2, 2);
    Key(Qt::Key_Escape);
    // The range to the end is marked; Ctrl then toggles the row the selection lands on.
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->SelectedRow(), 5);
    EXPECT_EQ(marked(), (std::vector<int>{2, 3, 4}));
    // Without Ctrl or Shift the marks go and only the landing row is selected.
    Key(Qt::Key_Home);
    EXPECT_EQ(grid->SelectedRow(), 0);
    EXPECT_EQ(marked(), (std::vector<int>{0}));
    // A single selection marks no range.
    grid->SetOptions(grid->Options() & ~TGridOptions(goMultiSelect));
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(marked(), (std::vector<int>{5}));
}

TEST_F(GridFixture, DraggingARowMovesItWhereTheMarkerShows)
{
    grid->SetOptions(grid->Options() | goRowMoving);
    Fill(5);
    std::vector<std::string> moves;
    bool accept = true;
    grid->SetOnRowMove([&](auto &, int from, int to, bool &accepted) {
        moves.push_back("move " + std::to_string(from) + "," + std::to_string(to));
        accepted = accept;
    });
    grid->SetOnAfterRowMove([&](auto &, int from, int to) {
        moves.push_back("after " + std::to_string(from) + "," + std::to_string(to));
    });
    QWidget *rows = grid->viewport();
    const auto lowerHalf = [&](int row) {
        const TRect cell = grid->GetCellRect(2, row);
        return QPoint(cell.Left + 20, cell.Bottom - 3);
    };

    // A press and a small move start nothing.
    QTest::mousePress(rows, Qt::LeftButton, {}, CellCentre(2, 1));
    QTest::mouseMove(rows, CellCentre(2, 1) + QPoint(0, 4));
    EXPECT_FALSE(grid->IsMovingRow());
    // Into the lower half of row 3: the row goes before row 4, which is 3 once it has left.
    QTest::mouseMove(rows, lowerHalf(3));
    ASSERT_TRUE(grid->IsMovingRow());
    const QImage image = rows->grab().toImage();
    const int markerY = grid->GetRowTop(4);
    EXPECT_EQ(image.pixelColor(60, markerY), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(3, markerY), QColor(Qt::red)); // the left arrow
    QTest::mouseRelease(rows, Qt::LeftButton, {}, lowerHalf(3));
    EXPECT_FALSE(grid->IsMovingRow());
    EXPECT_EQ(moves, (std::vector<std::string>{"move 1,3", "after 1,3"}));
    EXPECT_EQ(grid->GetCells(1, 3), QStringLiteral("t1"));
    EXPECT_EQ(grid->GetCells(1, 1), QStringLiteral("t2"));
    EXPECT_EQ(grid->SelectedRow(), 3);
    EXPECT_NE(rows->grab().toImage().pixelColor(60, markerY), QColor(Qt::red));

    // Refused by OnRowMove: nothing moves. (The upper half of row 2: before it.)
    moves.clear();
    accept = false;
    QTest::mousePress(rows, Qt::LeftButton, {}, CellCentre(2, 0));
    QTest::mouseMove(rows, CellCentre(2, 2));
    QTest::mouseRelease(rows, Qt::LeftButton, {}, CellCentre(2, 2));
    EXPECT_EQ(moves, (std::vector<std::string>{"move 0,1"}));
    EXPECT_EQ(grid->GetCells(1, 0), QStringLiteral("t0"));

    // Without goRowMoving a drag moves nothing.
    grid->SetOptions(grid->Options() & ~TGridOptions(goRowMoving));
    moves.clear();
    QTest::mousePress(rows, Qt::LeftButton, {}, CellCentre(2, 0));
    QTest::mouseMove(rows, CellCentre(2, 2));
    EXPECT_FALSE(grid->IsMovingRow());
    QTest::mouseRelease(rows, Qt::LeftButton, {}, CellCentre(2, 2));
    EXPECT_TRUE(moves.empty());
}

TEST_F(GridFixture, ADoubleClickOnARowEdgeFitsTheRowToItsCells)
{
    Fill(3);
    auto &wrapping = grid->Columns().Item(2);
    wrapping.SetWrapKind(wkWordWrap);
    grid->Cell(2, 1).SetAsString(QStringLiteral("one two three four five six seven eight"));
    grid->viewport()->grab(); // the displays learn their cell rectangles from a paint
    const auto doubleClickEdge = [&](int row) {
        const TRect rect = grid->GetRowRect(row);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, {5, rect.Bottom - 1});
    };
    doubleClickEdge(1);
    EXPECT_EQ(grid->GetRowHeight(1), 16); // without goRowResizing

    grid->SetOptions(grid->Options() | goRowResizing);
    doubleClickEdge(1);
    const int lines = grid->GetRowHeight(1) / QFontMetrics(wrapping.Font()).height();
    EXPECT_GE(lines, 3);
    // Short texts and check boxes need less than RowSize: it stays.
    doubleClickEdge(0);
    EXPECT_EQ(grid->GetRowHeight(0), 16);
}

TEST_F(GridFixture, AGrowingGridScrollsRowsInFromAbove)
{
    // A line is a row and its grid line in report style, a slide in slides style.
    const struct
    {
        const char *style;
        TGridStyle gridStyle;
        int line;
    } cases[] = {{"report", gsReport, 17}, {"slides", gsSlides, 81}};
    const QSize start = grid->size();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.style);
        grid->SetGridStyle(c.gridStyle);
        grid->resize(start);
        Fill(30);
        TGrScrollBar &bar = grid->VertScrollBar();
        bar.SetPosition(bar.Max() - bar.PageSize() + 1); // the last line at the bottom
        const int first = grid->FirstRow();
        ASSERT_GT(first, 5);
        const auto lastBottom = [&] {
            return c.gridStyle == gsSlides ? grid->GetSlideRect(29).Bottom
                                           : grid->GetRowRect(29).Bottom;
        };
        // Room for three lines and a bit more: three come in from above, the last row stays at
        // the bottom.
        grid->resize(grid->width(), grid->height() + 3 * c.line + 8);
        EXPECT_EQ(grid->FirstRow(), first - 3);
        EXPECT_EQ(bar.Position(), first - 3);
        EXPECT_LE(lastBottom(), grid->GetBodyRect().Bottom);
        EXPECT_GT(lastBottom() + c.line, grid->GetBodyRect().Bottom);
        // At the top nothing comes in.
        bar.SetPosition(0);
        ASSERT_EQ(grid->FirstRow(), 0);
        grid->resize(grid->width(), grid->height() + 40);
        EXPECT_EQ(grid->FirstRow(), 0);
    }
}

// Deleting a row in view while the grid is scrolled to its end pulls the row above the first
// into view: no empty line is left at the bottom.
TEST_F(GridFixture, DeletingAtTheEndPullsARowInFromAbove)
{
    const struct
    {
        const char *what;
        int fromFirst; // the deleted row, counted from the first row in view; -1 for the last
    } cases[] = {{"last row", -1}, {"a row in view", 2}, {"the first row in view", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        grid->ClearRows();
        Fill(30);
        TGrScrollBar &bar = grid->VertScrollBar();
        bar.SetPosition(bar.Max() - bar.PageSize() + 1); // the last line at the bottom
        const int first = grid->FirstRow();
        ASSERT_GT(first, 5);
        ASSERT_TRUE(grid->VertScrollBar().IsLast());
        grid->DeleteRow(c.fromFirst < 0 ? 29 : first + c.fromFirst);
        EXPECT_EQ(grid->FirstRow(), first - 1);
        EXPECT_EQ(grid->VertScrollBar().Position(), first - 1);
        EXPECT_TRUE(grid->VertScrollBar().IsLast());
        const TRect last = grid->GetRowRect(28);
        EXPECT_LE(last.Bottom, grid->GetBodyRect().Bottom);
        EXPECT_GT(last.Bottom + 17, grid->GetBodyRect().Bottom);
    }
}

// Typed text survives a new size: the edit is written back before it ends, as scrolling
// writes it.
TEST_F(GridFixture, ResizingWritesAnOpenEditBackBeforeEndingIt)
{
    grid->SetOptions(grid->Options() | goInput);
    auto &edited = grid->Columns().Item(1);
    edited.SetOptions(edited.Options() | coCanInput);
    const struct
    {
        const char *what;
        bool input;
        std::function<void()> resize;
    } cases[] = {
        {"cell, wider", false, [&] { grid->resize(grid->size() + QSize(30, 0)); }},
        {"cell, taller", false, [&] { grid->resize(grid->size() + QSize(0, 30)); }},
        // The horizontal bar comes, and the body gets lower.
        {"cell, another column widens past the edge", false,
         [&] { grid->Columns().Item(2).SetWidth(400); }},
        {"input row, wider", true, [&] { grid->resize(grid->size() + QSize(30, 0)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        grid->Columns().Item(2).SetWidth(100);
        edited.SetInputValue(QString());
        Fill(3);
        if (c.input) {
            grid->EditInput(edited, QString());
            ASSERT_TRUE(grid->IsInputEditing());
        } else {
            Click(1, 0);
            ASSERT_TRUE(grid->IsEditing());
        }
        Type(QStringLiteral("x"));
        c.resize();
        EXPECT_FALSE(grid->IsEditing());
        EXPECT_FALSE(grid->IsInputEditing());
        EXPECT_FALSE(grid->ActiveEditor() && grid->ActiveEditor()->isVisible());
        EXPECT_EQ(grid->GetCells(1, 0), c.input ? QStringLiteral("t0") : QStringLiteral("t0x"));
        EXPECT_EQ(edited.InputValue(), c.input ? QStringLiteral("x") : QString());
    }

    // A handler that refuses to end the edit keeps the editor open on its cell, as anywhere
    // else; the text is written all the same.
    grid->SetOnEndEditing([](auto &, int, int, QString &, bool &accept) { accept = false; });
    Click(1, 1);
    Type(QStringLiteral("y"));
    grid->resize(grid->size() + QSize(20, 0));
    EXPECT_TRUE(grid->IsEditing());
    EXPECT_EQ(grid->GetCells(1, 1), QStringLiteral("t1y"));
    EXPECT_EQ(grid->ActiveEditor()->geometry(), EditorPlace(*grid, 1, 1));
}

// The input row's editor follows its input cell as the layout changes, and a change that takes
// the cell out of sight writes the typed text into the input value and ends the edit.
TEST_F(GridFixture, TheInputRowsEditorFollowsItsCell)
{
    const TGridOptions options = TGridOptions(goGrid) | goHeader | goIndicator | goInput;
    auto &edited = grid->Columns().Item(2);
    edited.SetOptions(edited.Options() | coCanInput);
    const struct
    {
        const char *name;
        std::function<void()> change;
        bool editing;
    } cases[] = {
        {"a column to the left widens", [&] { check->SetWidth(60); }, true},
        {"the indicator goes", [&] { grid->SetOptions(options & ~TGridOptions(goIndicator)); },
         true},
        {"the header grows", [&] { grid->SetHeaderSize(30); }, true},
        {"columns swap places", [&] { grid->Columns().MoveColumn(2, 0); }, true},
        {"the input column hides", [&] { edited.SetVisible(false); }, false},
        {"the input row goes", [&] { grid->SetOptions(options & ~TGridOptions(goInput)); },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        grid->SetOptions(options);
        grid->SetHeaderSize(18);
        edited.SetVisible(true);
        edited.SetInputValue(QString());
        grid->Columns().MoveColumn(edited.Position(), 2);
        check->SetWidth(40);
        Fill(3);
        grid->EditInput(edited, QString());
        ASSERT_TRUE(grid->IsInputEditing());
        Type(QStringLiteral("x"));
        c.change();
        EXPECT_EQ(grid->IsInputEditing(), c.editing);
        if (c.editing) {
            EXPECT_EQ(grid->ActiveEditor()->geometry(),
                      grid->GetInputCellRect(2).ToQRect().adjusted(1, 1, -1, -1));
            EXPECT_TRUE(grid->ActiveEditor()->isVisible());
            grid->ApplyEditing();
            grid->EndEditing();
        }
        EXPECT_EQ(edited.InputValue(), QStringLiteral("x"));
    }
}

TEST_F(GridFixture, APanGestureScrollsAgainstItsMovement)
{
    Fill(40);
    grid->Columns().Item(2).SetWidth(400); // wider than the grid
    ASSERT_GT(grid->HorzScrollBar().Max(), 0);
    QPanGesture pan;
    pan.setLastOffset(QPointF(0, 0));
    pan.setOffset(QPointF(-30, -4)); // fingers up and to the left: the view goes on
    QGestureEvent gesture(QList<QGesture *>{&pan});
    QApplication::sendEvent(grid->viewport(), &gesture); // the viewport takes the gestures
    EXPECT_TRUE(gesture.isAccepted(&pan));
    EXPECT_EQ(grid->HorzScrollBar().Position(), 30);
    EXPECT_EQ(grid->VertScrollBar().Position(), 4);
    EXPECT_EQ(grid->FirstRow(), 4);
}

// While the input row's editor is open the caret and paging keys stay with it: what was typed
// is still there for Enter to append.
TEST_F(GridFixture, TheInputEditorKeepsTheArrowsHomeEndAndPaging)
{
    grid->SetOptions(grid->Options() | goInput);
    auto &text = grid->Columns().Item(1);
    text.SetOptions(text.Options() | coCanInput);
    Fill(40);
    for (const int key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Left, Qt::Key_Right, Qt::Key_Home,
                          Qt::Key_End, Qt::Key_PageDown, Qt::Key_PageUp}) {
        SCOPED_TRACE(key);
        grid->SetSelectedRow(0);
        grid->SelectCell(1, 0, false, true, 0);
        Key(Qt::Key_Up);
        ASSERT_TRUE(grid->InputSelected());
        Type(QStringLiteral("abc"));
        Key(key);
        EXPECT_TRUE(grid->InputSelected());
        ASSERT_TRUE(grid->IsInputEditing());
        const int rows = grid->RowCount();
        Key(Qt::Key_Return);
        EXPECT_EQ(grid->RowCount(), rows + 1);
        EXPECT_EQ(grid->GetCells(1, rows), QStringLiteral("abc"));
        Key(Qt::Key_Escape);
    }
}

// An empty grid whose input row holds the selection keeps Tab for walking the input cells.
TEST_F(GridFixture, TabWalksTheSelectedInputRowOfAnEmptyGrid)
{
    grid->SetOptions(grid->Options() | goInput);
    for (const bool wantTabs : {true, false}) {
        SCOPED_TRACE(wantTabs);
        grid->SetWantTabs(wantTabs);
        next->setFocus();
        grid->setFocus();
        ASSERT_TRUE(grid->InputSelected());
        grid->SelectColumn(0);
        Key(Qt::Key_Tab);
        EXPECT_EQ(grid->hasFocus(), wantTabs);
        EXPECT_EQ(grid->SelectedColumn(), wantTabs ? 1 : 0);
    }

    // From the last column the input row lets the focus go on, whether or not a Tab key asks.
    grid->setFocus();
    grid->SelectColumn(2);
    grid->TabForward(false);
    EXPECT_TRUE(next->hasFocus());
}

// A press on the indicator selects the row under it, except on a row's lower edge, where it
// starts resizing the row instead.
TEST_F(GridFixture, APressOnTheIndicatorSelectsItsRowUnlessItResizesIt)
{
    grid->SetOptions(grid->Options() | goRowResizing);
    Fill(3);
    const TRect row0 = grid->GetRowRect(0);
    const struct
    {
        const char *what;
        QPoint point;
        bool resizing;
        int selected;
    } cases[] = {
        {"lower edge", {5, row0.Bottom - 1}, true, 2},
        {"middle", {5, (row0.Top + row0.Bottom) / 2}, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        grid->SelectCell(1, 2, false, true, 0);
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, c.point);
        EXPECT_EQ(grid->IsResizingRow(), c.resizing);
        EXPECT_EQ(grid->SelectedRow(), c.selected);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, c.point);
    }

    // The edit ends with its text kept, as a press on another cell keeps it, whichever press
    // or click ends it.
    const auto indicator = [&](int row) {
        const TRect rect = grid->GetRowRect(row);
        return QPoint(5, (rect.Top + rect.Bottom) / 2);
    };
    const TRect header = grid->GetHeaderRect();
    const struct
    {
        const char *what;
        Qt::MouseButton button;
        QPoint point;
        int selected;
    } presses[] = {
        {"indicator of another row", Qt::LeftButton, indicator(2), 2},
        {"indicator of the edited row", Qt::LeftButton, indicator(1), 1},
        {"indicator below the last row", Qt::LeftButton,
         QPoint(5, grid->GetRowRect(2).Bottom + 20), -1},
        {"middle click on another cell", Qt::MiddleButton, CellCentre(2, 2), 1},
        {"right click on the header", Qt::RightButton,
         QPoint(CellCentre(2, 0).x(), (header.Top + header.Bottom) / 2), 1},
    };
    for (const auto &press : presses) {
        SCOPED_TRACE(press.what);
        Fill(3);
        grid->SelectCell(1, 1, false, true, 0);
        grid->EditCell(1, 1, QString());
        Type(QStringLiteral("X"));
        QTest::mousePress(grid->viewport(), press.button, {}, press.point);
        QTest::mouseRelease(grid->viewport(), press.button, {}, press.point);
        EXPECT_FALSE(grid->IsEditing());
        EXPECT_EQ(grid->SelectedRow(), press.selected);
        EXPECT_EQ(grid->GetCells(1, 1), QStringLiteral("t1X"));
    }
}

// With a cell being edited, a press on the header, the footer or a row's edge does what it does
// without the edit. A press that leaves the edit open leaves the keyboard with the editor:
// what is typed next goes on in the cell.
TEST_F(GridFixture, PressesBesideTheEditedCellActAndLeaveTheKeysWithTheEditor)
{
    grid->SetOptions(grid->Options() | goFooter | goRowResizing);
    TGrCustomColumn &sorted = grid->Columns().Item(2);
    const auto headerPoint = [this](int col) {
        const TRect header = grid->GetHeaderRect();
        return QPoint(CellCentre(col, 0).x(), (header.Top + header.Bottom) / 2);
    };
    const auto click = [this](QPoint point) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, point);
    };
    const auto drag = [this](QPoint from, QPoint to) {
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(grid->viewport(), to);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, to);
    };
    const auto gripPoint = [&] {
        const TGrCustomColumn &column = grid->Columns().Item(1);
        return QPoint(column.ScreenLeft() + column.Width(), headerPoint(1).y());
    };
    const auto rowEdge = [this] { return QPoint(5, grid->GetRowRect(0).Bottom - 1); };
    std::vector<int> headerClicks;
    grid->SetOnHeaderClick([&](auto &, int col) { headerClicks.push_back(col); });
    const struct
    {
        const char *what;
        bool sorts;
        std::function<void()> press;
        std::function<bool()> acted;
        bool editing;
    } cases[] = {
        {"a click on a sorting header", true, [&] { click(headerPoint(2)); },
         [&] {
             return headerClicks == std::vector<int>{2} &&
                    grid->GetCells(2, 0) == QStringLiteral("a");
         },
         false},
        {"a drag on a column's grip", true,
         [&] { drag(gripPoint(), gripPoint() + QPoint(30, 0)); },
         [&] { return grid->Columns().Item(1).Width() == 130; }, true},
        // The columns outgrow the grid: the horizontal bar comes, the editor moves with it, and
        // the body's new height ends the edit, written back.
        {"a drag on a grip that brings the horizontal bar", true,
         [&] { drag(gripPoint(), gripPoint() + QPoint(150, 0)); },
         [&] {
             return grid->Columns().Item(1).Width() == 250 && grid->HorzScrollBar().Visible();
         },
         false},
        {"a drag on a row's edge", true, [&] { drag(rowEdge(), rowEdge() + QPoint(0, 12)); },
         [&] { return grid->GetRowHeight(0) > grid->GetRowHeight(1); }, true},
        {"a header press released on another header", true,
         [&] {
             QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, headerPoint(2));
             QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, headerPoint(1));
         },
         [&] { return grid->GetCells(2, 0) == QStringLiteral("b"); }, true},
        {"a click on a header that does not sort", false, [&] { click(headerPoint(2)); },
         [&] { return grid->GetCells(2, 0) == QStringLiteral("b"); }, true},
        {"a click on the footer", true,
         [&] { click(QPoint(CellCentre(2, 0).x(), grid->GetFooterRect().Top + 5)); },
         [&] { return grid->GetCells(2, 0) == QStringLiteral("b"); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        grid->ClearRows();
        Fill(3);
        grid->Columns().Item(1).SetWidth(100);
        sorted.SetOptions(c.sorts ? sorted.Options() | coCanSort
                                  : sorted.Options() & ~TColumnOptions(coCanSort));
        const QString keys[] = {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")};
        for (int row = 0; row < 3; ++row)
            grid->Cell(2, row).SetAsString(keys[row]);
        Click(1, 0);
        ASSERT_TRUE(grid->IsEditing());
        Type(QStringLiteral("X"));
        headerClicks.clear();
        c.press();
        EXPECT_TRUE(c.acted());
        ASSERT_EQ(grid->IsEditing(), c.editing);
        if (c.editing) {
            EXPECT_EQ(QApplication::focusWidget(), grid->ActiveEditor());
            Type(QStringLiteral("Y"));
            Key(Qt::Key_Return);
        }
        // The typed text stays with its record, wherever the record went.
        int row = 0;
        while (row < 2 && grid->GetCells(2, row) != QStringLiteral("b"))
            ++row;
        const QString typed = c.editing ? QStringLiteral("t0XY") : QStringLiteral("t0X");
        EXPECT_EQ(grid->GetCells(1, row), typed);
    }
}

// Swapping a hidden row with a visible one keeps the first visible row a visible one.
TEST_F(GridFixture, ASwapWithAHiddenRowKeepsHomeOnAVisibleRow)
{
    Fill(5);
    grid->SetRowVisible(0, false);
    grid->SwapRows(0, 1);
    grid->SelectCell(1, 3, false, true, 0);
    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(grid->SelectedRow(), 0);
    EXPECT_TRUE(grid->GetRowVisible(grid->SelectedRow()));
}

// Rows reordered across the first row in view, a hidden one among them, keep the bar counting
// the visible rows above the first: Home then scrolls row 0 into view, and End the last row.
TEST_F(GridFixture, RowsReorderedAcrossTheViewKeepTheBarInStep)
{
    // 40 rows with one hidden, scrolled to the end or to the middle.
    const struct
    {
        const char *what;
        int hidden;
        std::function<void()> change;
    } cases[] = {
        {"a hidden row swapped down", 2, [this] { grid->SwapRows(2, 38); }},
        {"a hidden row swapped up", 38, [this] { grid->SwapRows(1, 38); }},
        {"a hidden row swapped to the first row in view", 2, [this] { grid->SwapRows(2, 29); }},
        {"a hidden row moved down", 2, [this] { grid->MoveRow(2, 38); }},
        {"a hidden row moved up", 38, [this] { grid->MoveRow(38, 1); }},
        {"a visible row moved down", 2, [this] { grid->MoveRow(1, 38); }},
        {"a visible row moved up", 2, [this] { grid->MoveRow(38, 1); }},
        {"a hidden row swapped while updating", 2,
         [this] {
             grid->BeginUpdate();
             grid->SwapRows(2, 38);
             grid->EndUpdate();
         }},
    };
    for (const auto &c : cases)
        for (const bool toEnd : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (toEnd ? " at the end" : " in the middle"));
            grid->ClearRows();
            Fill(40);
            grid->SetRowVisible(c.hidden, false);
            grid->SelectCell(1, 39, false, true, 0);
            grid->ScrollToRow(39);
            const TGrScrollBar &bar = grid->VertScrollBar();
            if (!toEnd)
                grid->VertScrollBar().SetPosition(9);
            ASSERT_EQ(bar.IsLast(), toEnd);
            ASSERT_EQ(bar.Position(), grid->VisibleRowsBetween(0, grid->FirstRow()));
            c.change();
            EXPECT_TRUE(grid->GetRowVisible(grid->FirstRow()));
            EXPECT_EQ(bar.Position(), grid->VisibleRowsBetween(0, grid->FirstRow()));
            EXPECT_EQ(bar.IsLast(), toEnd);
            Key(Qt::Key_Home, Qt::ControlModifier);
            EXPECT_EQ(grid->SelectedRow(), 0);
            EXPECT_EQ(grid->FirstRow(), 0);
            EXPECT_EQ(bar.Position(), 0);
            Key(Qt::Key_End, Qt::ControlModifier);
            EXPECT_EQ(grid->SelectedRow(), grid->LastVisibleRow());
            EXPECT_EQ(grid->LastFullyVisibleRow(), grid->LastVisibleRow());
            EXPECT_EQ(bar.Position(), grid->VisibleRowsBetween(0, grid->FirstRow()));
        }
}

// A press on a slide that reaches below the body scrolls the slides one line; a slide wholly
// in view stays where it is.
TEST_F(GridFixture, APressOnASlideCutByTheBodysBottomScrollsOneLine)
{
    Fill(10);
    grid->SetGridStyle(gsSlides);
    grid->SetSlideSize(50);
    const int bottom = grid->GetBodyRect().Bottom;
    int cut = 0;
    while (grid->GetSlideRect(cut).Bottom <= bottom)
        ++cut;
    ASSERT_LT(grid->GetCellRect(1, cut).Bottom, bottom); // its cell can be pressed
    for (const int row : {cut - 1, cut}) {
        SCOPED_TRACE(row);
        grid->VertScrollBar().SetPosition(0);
        ASSERT_EQ(grid->FirstRow(), 0);
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, CellCentre(1, row));
        EXPECT_EQ(grid->SelectedRow(), row);
        EXPECT_EQ(grid->FirstRow(), row == cut ? 1 : 0);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, CellCentre(1, row));
        Key(Qt::Key_Escape);
    }
}

// Without whole-row selection, moving to another slide repaints both slides, so the focus
// frames leave the old slide and reach the new one.
TEST_F(GridFixture, MovingTheSelectionRepaintsTheOldAndTheNewSlide)
{
    Fill(3);
    grid->SetGridStyle(gsSlides);
    grid->SetSlideSize(60);
    grid->SelectCell(1, 0, false, true, 0);
    QApplication::processEvents();
    PaintCounter counter;
    grid->viewport()->installEventFilter(&counter);
    grid->SelectCell(1, 1, false, true, 0);
    QApplication::processEvents();
    for (const int row : {0, 1}) {
        SCOPED_TRACE(row);
        const QRect slide = grid->GetSlideRect(row).ToQRect();
        EXPECT_TRUE(counter.Painted.contains(slide.topLeft()));
        EXPECT_TRUE(counter.Painted.contains(slide.bottomRight()));
    }
    EXPECT_FALSE(counter.Painted.contains(grid->GetSlideRect(2).ToQRect().center()));
}

// The in-place editor takes Tab as the grid does.
// Tab in a cell editor writes the cell; a grid that wants Tab then moves to the next cell,
// any other lets the focus go on to the next control of the form.
TEST_F(GridFixture, TheEditorWantsTabsWhenTheGridDoes)
{
    for (const bool wantTabs : {true, false}) {
        SCOPED_TRACE(wantTabs);
        Fill(2);
        grid->setFocus();
        grid->SetWantTabs(wantTabs);
        Click(1, 0);
        ASSERT_TRUE(grid->IsEditing());
        EXPECT_EQ(grid->ActiveEditor()->WantTabs(), wantTabs);
        Type(QStringLiteral("x"));
        Key(Qt::Key_Tab);
        EXPECT_FALSE(grid->IsEditing());
        EXPECT_EQ(grid->GetCells(1, 0), QStringLiteral("t0x"));
        EXPECT_EQ(next->hasFocus(), !wantTabs);
        if (wantTabs)
            EXPECT_EQ(grid->SelectedColumn(), 2);
    }
}

// Deleting a hidden row moves the rows after it up by one and leaves the screen as it was:
// the same row stays first in view, the bar stays put, and Home and End reach the first and
// last rows.
TEST_F(GridFixture, DeletingAHiddenRowKeepsTheViewAndReachesEveryRow)
{
    const struct
    {
        const char *what;
        int rows, hidden;
        bool scrolled;
    } cases[] = {
        {"first of rows that all fit", 5, 0, false},
        {"between rows that all fit", 5, 2, false},
        {"above the first row in view", 30, 0, true},
        {"in view", 30, 27, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        grid->ClearRows();
        Fill(c.rows);
        grid->SetRowVisible(c.hidden, false);
        if (c.scrolled)
            grid->ScrollToRow(c.rows - 1);
        const QString first = grid->GetCells(1, grid->FirstRow());
        const int position = grid->VertScrollBar().Position();
        grid->DeleteRow(c.hidden);
        EXPECT_EQ(grid->GetCells(1, grid->FirstRow()), first);
        EXPECT_EQ(grid->VertScrollBar().Position(), position);
        EXPECT_EQ(grid->FirstVisibleRow(), 0);
        EXPECT_EQ(grid->LastVisibleRow(), c.rows - 2);
        grid->SelectCell(1, 1, false, true, 0);
        Key(Qt::Key_Home);
        EXPECT_EQ(grid->SelectedRow(), 0);
        Key(Qt::Key_End);
        EXPECT_EQ(grid->SelectedRow(), c.rows - 2);
    }
}

// A row shown, hidden, inserted or deleted above the first row in view leaves the same rows in
// view, and the bar keeps counting the visible rows above the first: at the end of the list the
// last row stays in view with the bar on its last page.
TEST_F(GridFixture, RowChangesAboveTheViewKeepTheRowsInView)
{
    const auto addChildren = [this] {
        grid->AddChildRow(5, true);
        grid->AddChildRow(5, true);
    };
    const auto hideRow = [this] { grid->SetRowVisible(10, false); };
    const auto hideChild = [this] { grid->SetRowVisible(6, false); };
    const auto collapse = [this] { grid->SetExpanded(5, false); };
    const auto expand = [this] { grid->SetExpanded(5, true); };
    const auto then = [](std::function<void()> a, std::function<void()> b) {
        return [a, b] {
            a();
            b();
        };
    };
    const struct
    {
        const char *what;
        std::function<void()> prepare, change;
    } cases[] = {
        {"hiding a row", [] {}, hideRow},
        {"hiding a row while updating", [] {},
         [&] {
             grid->BeginUpdate();
             hideRow();
             grid->EndUpdate();
         }},
        {"showing a hidden row", hideRow, [this] { grid->SetRowVisible(10, true); }},
        {"collapsing a parent", addChildren, [this] { grid->SetExpanded(5, false); }},
        {"expanding a parent",
         [&] {
             addChildren();
             grid->SetExpanded(5, false);
         },
         [this] { grid->SetExpanded(5, true); }},
        {"inserting a row", [] {}, [this] { grid->InsertRow(10); }},
        {"deleting a row", [] {}, [this] { grid->DeleteRow(10); }},
        {"deleting a parent with its children", addChildren, [this] { grid->DeleteRow(5); }},
        // The child's place is the first row in view: it goes just above the view.
        {"adding a child at the first row in view", [] {},
         [this] { grid->AddChildRow(grid->FirstRow() - 1, false); }},
        // A row hidden both ways is off the screen once.
        {"hiding a row under a collapsed parent", then(addChildren, collapse), hideChild},
        {"showing a row under a collapsed parent", then(then(addChildren, hideChild), collapse),
         [this] { grid->SetRowVisible(6, true); }},
        {"collapsing a parent over a hidden row", then(addChildren, hideChild), collapse},
        {"expanding a parent over a hidden row", then(then(addChildren, hideChild), collapse),
         expand},
    };
    for (const auto &c : cases)
        for (const bool toEnd : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (toEnd ? " at the end" : " in the middle"));
            grid->ClearRows();
            Fill(60);
            c.prepare();
            grid->ScrollToRow(toEnd ? grid->RowCount() - 1 : 40);
            const QString first = grid->GetCells(1, grid->FirstRow());
            ASSERT_FALSE(first.isEmpty());
            c.change();
            const TGrScrollBar &bar = grid->VertScrollBar();
            EXPECT_EQ(grid->GetCells(1, grid->FirstRow()), first);
            EXPECT_EQ(bar.Position(), grid->VisibleRowsBetween(0, grid->FirstRow()));
            EXPECT_EQ(bar.IsLast(), toEnd);
            if (toEnd)
                EXPECT_EQ(grid->LastFullyVisibleRow(), grid->RowCount() - 1);
            EXPECT_EQ(grid->GetVisibleRowCount(), grid->VisibleRowsBetween(0, grid->RowCount()));
        }
}

// Children added hidden above the view shift the rows in view: the last row in view follows
// them before the next paint, so a changed cell at the bottom is still repainted.
TEST_F(GridFixture, HiddenChildrenAboveTheViewKeepTheLastRowInViewInStep)
{
    Fill(60);
    grid->AddChildRow(5, true);
    grid->SetExpanded(5, false);
    grid->ScrollToRow(40);
    grid->grab(); // painted: the last row in view is known
    for (int i = 0; i < 3; ++i)
        grid->AddChildRow(5, true);
    EXPECT_GE(grid->LastRowInView(), grid->LastFullyVisibleRow());
}

// A row shown or inserted below the first row while the bar is at its end steps the view one
// line up; at the first row, or with the bar elsewhere, the first row stays.
TEST_F(GridFixture, ARowShownBelowTheFirstAtTheEndStepsTheViewUp)
{
    // 40 rows; at the end the first row in view is 29, in the middle 10.
    const struct
    {
        const char *what;
        bool toEnd;
        int row;
        bool insert; // else shown again after being hidden before the scroll
        int firstAfter;
    } cases[] = {
        {"inserted in view at the end", true, 35, true, 28},
        // One row fewer shows: the first row was 28.
        {"shown in view at the end", true, 35, false, 27},
        {"inserted at the first row at the end", true, 29, true, 29},
        {"inserted in view in the middle", false, 16, true, 10},
        {"shown in view in the middle", false, 16, false, 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        grid->ClearRows();
        Fill(40);
        if (!c.insert)
            grid->SetRowVisible(c.row, false);
        if (c.toEnd)
            grid->ScrollToRow(39);
        else
            grid->VertScrollBar().SetPosition(10);
        ASSERT_EQ(grid->VertScrollBar().IsLast(), c.toEnd);
        if (c.insert)
            grid->InsertRow(c.row);
        else
            grid->SetRowVisible(c.row, true);
        EXPECT_EQ(grid->FirstRow(), c.firstAfter);
        EXPECT_EQ(grid->VertScrollBar().Position(), c.firstAfter);
    }
}

// A display that notes the image index it was given for each row it painted.
struct ImageNotingDisplay : TTextColumnDisplay
{
    using TTextColumnDisplay::TTextColumnDisplay;
    void Paint(QPainter &painter) override
    {
        images[Value.Row] = ImageIndex;
        TTextColumnDisplay::Paint(painter);
    }
    std::map<int, int> images;
};

struct ImageNotingColumn : TGrTextColumn
{
    std::unique_ptr<TColumnDisplay> CreateDisplay() override
    {
        return std::make_unique<ImageNotingDisplay>(*this);
    }
};

TEST_F(GridFixture, EachCellIsPaintedWithItsRowsImage)
{
    auto &column = grid->Columns().Add(std::make_unique<ImageNotingColumn>());
    column.SetWidth(40);
    Fill(3);
    grid->Row(1).ImageIndex = 4;
    grid->Row(2).ImageIndex = 0;
    EXPECT_EQ(grid->GetRowImageIndex(0), -1);
    EXPECT_EQ(grid->GetRowImageIndex(1), 4);
    EXPECT_EQ(grid->GetRowImageIndex(3), -1); // no such row
    const auto &display = static_cast<ImageNotingDisplay &>(column.Display());
    (void)grid->viewport()->grab();
    EXPECT_EQ(display.images, (std::map<int, int>{{0, -1}, {1, 4}, {2, 0}}));
}

// A cell's own text colour is what its text is prepared in unless the cell is selected, in a
// disabled grid too; a selected cell keeps the selection's text colour, grey while disabled.
TEST_F(GridFixture, ACellsOwnTextColourHoldsInADisabledGrid)
{
    Fill(2);
    for (int row = 0; row < 2; ++row)
        grid->Cell(1, row).SetFontColor(clRed);
    // A disabled grid has no focus: its selection shows all the same.
    grid->SetAppearanceOptions(grid->AppearanceOptions() & ~TAppearanceOptions(aoHideSelection));
    grid->SelectCell(1, 0, false, true, 0);
    std::map<int, TColor> prepared; // the colour OnCellFormating is given, by row
    grid->SetOnCellFormating(
        [&](TGrReportGrid &, int col, int row, TColor &color, TFontStyles &, TCellState) {
            if (col == 1)
                prepared[row] = color;
        });
    const struct
    {
        bool enabled;
        int row;
        TColor text;
    } cases[] = {
        {true, 1, clRed},
        {false, 1, clRed},
        {true, 0, grid->HighlightedTextColor()},
        {false, 0, clGrayText},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.enabled * 10 + c.row);
        grid->setEnabled(c.enabled);
        prepared.clear();
        grid->viewport()->grab();
        ASSERT_EQ(prepared.count(c.row), 1u);
        EXPECT_EQ(prepared.at(c.row), c.text);
    }
}

// A cell drawn bold, by its own style, by OnCellFormating or as a bold selection, is measured
// bold: its whole text shows over it when only the bold text is cut.
namespace {

// A cell formatting handler that draws cell (1, 1) bold.
void BoldCellOneOne(TGrReportGrid &, int col, int row, TColor &, TFontStyles &style, TCellState)
{
    if (col == 1 && row == 1)
        style |= fsBold;
}

} // namespace

TEST_F(GridFixture, CellsDrawnBoldAreMeasuredBoldForTheTextFitHint)
{
    Fill(2);
    const QString text = QStringLiteral("Measured text");
    grid->Cell(1, 1).SetAsString(text);
    TGrCustomColumn &column = grid->Columns().Item(1);
    ASSERT_TRUE(column.Options().testFlag(coShowTextFitHint));
    QFont boldFont = column.Font();
    boldFont.setBold(true);
    const int regular = column.Display().ContentWidth(text, column.Font());
    ASSERT_GT(TextWidthByDrawText(QFontMetrics(boldFont), text), regular);
    column.SetWidth(regular + 5); // fits unless bold
    const struct
    {
        const char *what;
        TFontStyles cellStyle;
        bool byEvent, boldSelection;
        bool hint;
    } cases[] = {
        {"regular", {}, false, false, false},
        {"the cell's own style", fsBold, false, false, true},
        {"OnCellFormating", {}, true, false, true},
        {"a bold selection", {}, false, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        grid->Cell(1, 1).SetFontStyle(c.cellStyle);
        grid->SetOnCellFormating(c.byEvent ? TGrReportGrid::TCellFormatingEvent(BoldCellOneOne)
                                           : nullptr);
        grid->SetAppearanceOptions(
            (grid->AppearanceOptions() & ~TAppearanceOptions(aoHideSelection)) |
            (c.boldSelection ? TAppearanceOptions(aoBoldTextSelection) : TAppearanceOptions()));
        grid->SelectCell(1, c.boldSelection ? 1 : 0, false, true, 0);
        grid->CellHover(1, 1);
        EXPECT_EQ(ShownHint(*grid), c.hint ? text : QString());
        grid->CellHover(-1, -1);
        EXPECT_FALSE(grid->HintWindow().isVisible());
    }
}

// A cell tells the colours it is drawn in: the selection's while it is selected in the focused
// grid, else its background and its column's text colour. Its own text colour still paints
// its text.
// Leaving the grid writes an open edit back and closes it, whether the editor or the grid
// itself had the focus; the focus moving between the two keeps it open.
TEST_F(GridFixture, LeavingTheGridWritesAndClosesTheEditor)
{
    for (bool fromGrid : {false, true}) {
        SCOPED_TRACE(fromGrid);
        Fill(2);
        grid->setFocus();
        grid->EditCell(1, 0, QStringLiteral("left"));
        ASSERT_TRUE(grid->IsEditing());
        if (fromGrid) {
            grid->setFocus();
            ASSERT_TRUE(grid->IsEditing());
        }
        next->setFocus();
        EXPECT_FALSE(grid->IsEditing());
        EXPECT_EQ(grid->GetCells(1, 0), QStringLiteral("left"));
    }
}

// Fitting a column measures each cell's text in the font the cell is drawn in: a cell bold by
// its own style or by OnCellFormating widens the column to its bold text.
TEST_F(GridFixture, FittingAColumnMeasuresEachCellInTheFontItIsDrawnIn)
{
    Fill(2);
    const QString text = QStringLiteral("The widest text of the column");
    grid->Cell(1, 1).SetAsString(text);
    TGrCustomColumn &column = grid->Columns().Item(1);
    QFont boldFont = column.Font();
    boldFont.setBold(true);
    const int regular = column.Display().ContentWidth(text, column.Font());
    const int bold = column.Display().ContentWidth(text, boldFont);
    ASSERT_GT(bold, regular);
    const struct
    {
        const char *what;
        TFontStyles cellStyle;
        bool byEvent;
        int width;
    } cases[] = {
        {"regular", {}, false, regular},
        {"the cell's own style", fsBold, false, bold},
        {"OnCellFormating", {}, true, bold},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        grid->Cell(1, 1).SetFontStyle(c.cellStyle);
        grid->SetOnCellFormating(c.byEvent ? TGrReportGrid::TCellFormatingEvent(BoldCellOneOne)
                                           : nullptr);
        grid->FitColumnToContent(column, TGrCustomGridControl::fkRowsOnly, false);
        EXPECT_EQ(column.Width(), 2 * column.Padding() + c.width + 5);
    }
}

// The input row's editor reports typing through OnEdit as a cell's editor does (row -1), but
// not the value it is loaded with; both editors write in the colour of the column's font.
TEST_F(GridFixture, TheInputEditorReportsTypingAndEditorsWriteInTheColumnFontsColour)
{
    grid->SetOptions(grid->Options() | goInput);
    auto &text = grid->Columns().Item(1);
    text.SetOptions(text.Options() | coCanInput);
    text.SetFontColor(clRed);
    const QColor red = ToQColor(clRed, grid->palette());
    Fill(1);
    Events edits;
    grid->SetOnEdit([&](auto &, int c, int r, const QString &value) {
        edits.push_back(std::to_string(c) + "," + std::to_string(r) + " " + value.toStdString());
    });
    text.SetInputValue(QStringLiteral("in"));
    grid->EditInput(text, QString());
    ASSERT_TRUE(grid->IsInputEditing());
    EXPECT_TRUE(edits.empty());
    EXPECT_EQ(grid->ActiveEditor()->palette().color(QPalette::Text), red);
    Type(QStringLiteral("x"));
    EXPECT_EQ(edits, Events{"1,-1 inx"});
    grid->EndEditing();

    edits.clear();
    grid->EditInputByKey(text, U'n');
    EXPECT_EQ(edits, Events{"1,-1 n"});
    grid->EndEditing();

    // A drop-down list showing its items' names rewrites the loaded value as the grid loads
    // it: no edit either.
    auto added = std::make_unique<TGrComboBoxColumn>();
    TGrComboBoxColumn &choice = *added;
    grid->Columns().Add(std::move(added));
    choice.SetOptions(choice.Options() | coEditing);
    choice.SetStyle(cbsDropDownList);
    choice.SetDataMode(dmNameList);
    choice.Items().SetCommaText(QStringLiteral("a=1,b=2"));
    choice.SetInputValue(QStringLiteral("b=2"));
    edits.clear();
    grid->EditInput(choice, QString());
    ASSERT_TRUE(grid->IsInputEditing());
    EXPECT_EQ(grid->ActiveEditor()->text(), QStringLiteral("b"));
    EXPECT_TRUE(edits.empty());
    grid->EndEditing();

    grid->EditCell(1, 0, QString());
    ASSERT_TRUE(grid->IsEditing());
    EXPECT_EQ(grid->ActiveEditor()->palette().color(QPalette::Text), red);
}

TEST_F(GridFixture, ACellReportsTheColoursItIsDrawnIn)
{
    Fill(2);
    grid->Cell(1, 1).SetFontColor(clRed);
    grid->SelectCell(1, 0, false, true, 0);
    const TColor columnText = grid->Columns().Item(1).FontColor();
    const TColor cellColour = grid->Cell(1, 1).Color();
    const struct
    {
        bool focused;
        int row;
        TColor background, text;
    } cases[] = {
        {true, 0, grid->SelectionColor(), grid->HighlightedTextColor()},
        {true, 1, cellColour, columnText},
        {false, 0, cellColour, columnText}, // the selection hides without the focus
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.focused * 10 + c.row);
        c.focused ? grid->setFocus() : next->setFocus();
        ASSERT_EQ(grid->hasFocus(), c.focused);
        EXPECT_EQ(grid->Cell(1, c.row).GetDisplayColor(), c.background);
        EXPECT_EQ(grid->Cell(1, c.row).GetDisplayFontColor(), c.text);
    }
    const QImage image = grid->viewport()->grab().toImage();
    const QRect cell = grid->GetCellRect(1, 1).ToQRect();
    bool red = false;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor ink = image.pixelColor(x, y);
            red |= ink.red() > 150 && ink.green() < 80 && ink.blue() < 80;
        }
    EXPECT_TRUE(red);
}
