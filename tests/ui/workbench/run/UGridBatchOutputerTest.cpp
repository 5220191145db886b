// The items of a set on the rows of an item grid, and the run part that picks that display.
#include "ui/workbench/run/UGridBatchOutputer.h"

#include "QStringPrinter.h"
#include "ui/base/data/UColorValues.h"
#include "ui/grid/GrColumnClasses.h"
#include "ui/grid/GrGrid.h"
#include "ui/workbench/run/UConvertExecuteUIPackages.h"
#include "ui/workbench/run/UProgressOutputers.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Reaches the grid's text preparation, which runs the formatting handler.
class TProbeGrid : public TGrReportGrid
{
public:
    using TGrReportGrid::PrepareCellText;
};

// These values are the positions in which AddColumns() appends the columns, so the two have to
// change together. colSpare is not in the configuration below and keeps destination and status
// from being neighbours.
enum { colCheck, colName, colDest, colSpare, colStatus, colRows };

// The initialisers go by field order: name, status, rows, destination. That is not the order of
// the grid, and as all four are plain column numbers, a swapped pair would still compile and only
// show as text in the wrong cells.
const TItemMapColumnConfig Columns{colName, colStatus, colRows, colDest};

// check, name, destination (a list or a text column), spare, status, rows.
void AddColumns(TGrReportGrid &grid, bool listDest)
{
    grid.Columns().Add(std::make_unique<TGrCheckBoxColumn>());
    grid.Columns().Add(std::make_unique<TGrTextColumn>());
    if (listDest)
        grid.Columns().Add(std::make_unique<TGrListColumn>());
    else
        grid.Columns().Add(std::make_unique<TGrTextColumn>());
    // These three are colSpare, colStatus and colRows.
    for (int i = 0; i < 3; ++i)
        grid.Columns().Add(std::make_unique<TGrTextColumn>());
}

// The parameter picks the kind of destination column: true for a list column, false for a text
// column. Each TEST_P below runs once with either.
class GridBatchOutputerTest : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // Columns come first, then rows, then cell texts, as each needs the one before. The names
        // of rows 0 and 1 differ only in case, which lets the tests tell an exact match from a
        // loose one.
        AddColumns(FGrid, GetParam());
        const char *names[] = {"Data.XML", "data.xml", "other.xml"};
        FGrid.AddRow(3);
        for (int row = 0; row < 3; ++row)
            FGrid.SetCells(colName, row, QLatin1String(names[row]));
        FOutputer.BindGrid(&FGrid);
    }

    // Declared before the outputer and so destroyed after it: the outputer still has a living grid
    // when it goes.
    TProbeGrid FGrid;
    TGridBatchOutputer FOutputer{Columns};
};

TEST_P(GridBatchOutputerTest, AnItemFindsItsRowExactlyFirstThenIgnoringCase)
{
    // The order of the cases matters, because a name without a row leaves the current row where it
    // was: "missing.xml" gives 0 after "Data.XML" but 2 after "OTHER.XML". "data.xml" has to give
    // 1 although row 0 also matches when case is ignored, and "DATA.xml", with no exact match,
    // takes the first loose one, row 0.
    const struct
    {
        const char *name;
        int row;
    } cases[] = {{"data.xml", 1}, {"DATA.xml", 0}, {"Data.XML", 0}, {"missing.xml", 0},
                 {"OTHER.XML", 2}, {"missing.xml", 2}};
    for (const auto &c : cases) {
        FOutputer.BeginItem(QLatin1String(c.name));
        EXPECT_EQ(FOutputer.CurrentRow(), c.row) << c.name;
    }
}

TEST_P(GridBatchOutputerTest, StatusRowsAndDestinationGoToTheItemsRowAndResetEmptiesThem)
{
    FOutputer.BeginItem(QStringLiteral("data.xml"));
    FOutputer.SetStatus(QStringLiteral("Success"));
    FOutputer.SetRows(1234);
    FOutputer.SetDestName(QStringLiteral("T_DATA"));
    FOutputer.BeginItem(QStringLiteral("other.xml"));
    FOutputer.SetStatus(QStringLiteral("Failed"));
    FOutputer.SetDestName(QStringLiteral("T_OTHER"));
    // Row 0 gets a destination but no status, so its status cell must still be empty below. It
    // repeats T_DATA to show that a known name is reused.
    FOutputer.BeginItem(QStringLiteral("Data.XML"));
    FOutputer.SetDestName(QStringLiteral("T_DATA"));

    EXPECT_EQ(FGrid.GetCells(colStatus, 1), QStringLiteral("Success"));
    EXPECT_EQ(FGrid.GetCells(colRows, 1), QStringLiteral("1234"));
    EXPECT_EQ(FGrid.GetCells(colStatus, 2), QStringLiteral("Failed"));
    EXPECT_EQ(FGrid.GetCells(colStatus, 0), QString());
    if (GetParam()) {
        // A list column keeps the index of the name, each name listed once.
        auto &list = dynamic_cast<TGrListColumn &>(FGrid.Columns().Item(colDest));
        // Three calls with two different names: T_DATA is entry 0, T_OTHER entry 1, and the second
        // T_DATA finds entry 0 again.
        EXPECT_EQ(list.Items().Count(), 2);
        EXPECT_EQ(FGrid.Cell(colDest, 1).GetAsInteger(), 0);
        EXPECT_EQ(FGrid.Cell(colDest, 2).GetAsInteger(), 1);
        EXPECT_EQ(FGrid.Cell(colDest, 0).GetAsInteger(), 0);
    } else {
        EXPECT_EQ(FGrid.GetCells(colDest, 1), QStringLiteral("T_DATA"));
        EXPECT_EQ(FGrid.GetCells(colDest, 2), QStringLiteral("T_OTHER"));
        EXPECT_EQ(FGrid.GetCells(colDest, 0), QStringLiteral("T_DATA"));
    }

    FOutputer.Reset();
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(FGrid.GetCells(colStatus, row), QString()) << row;
        EXPECT_EQ(FGrid.GetCells(colRows, row), QString()) << row;
    }
    // Reset() must spare the names, since BeginItem() finds the rows by them.
    EXPECT_EQ(FGrid.GetCells(colName, 1), QStringLiteral("data.xml"));
}

INSTANTIATE_TEST_SUITE_P(DestColumn, GridBatchOutputerTest, testing::Bool());

TEST(GridBatchOutputer, TheStatusColumnIsColouredByItsTextUntilTheOutputerGoes)
{
    TProbeGrid grid;
    AddColumns(grid, false);
    grid.AddRow(1);
    // An empty status and a text that is none of the three known ones both get clOlive.
    const struct
    {
        const char *status;
        TColor colour;
    } cases[] = {{"Failed", clRed}, {"Partly", clPurple}, {"Success", clGreen}, {"", clOlive},
                 {"Stopped", clOlive}};
    // Runs the grid's text preparation for a cell of row 0 and hands back the colour it leaves in
    // the variable, so nothing has to be painted.
    auto colourOf = [&grid](int column) {
        TColor colour = clBlack;
        QFont font;
        grid.PrepareCellText(column, 0, TCellState(), colour, font);
        return colour;
    };
    const TColor plain = colourOf(colStatus); // the cell's own colour
    {
        // The inner block ends the outputer's life while the grid lives on, which the last check
        // needs.
        TGridBatchOutputer outputer(Columns);
        outputer.BindGrid(&grid);
        for (const auto &c : cases) {
            grid.SetCells(colStatus, 0, QLatin1String(c.status));
            EXPECT_EQ(colourOf(colStatus), c.colour) << c.status;
        }
        // The same word in another column keeps its colour: the column decides as well as the
        // text.
        grid.SetCells(colName, 0, QStringLiteral("Failed"));
        EXPECT_EQ(colourOf(colName), plain);
    }
    // "Failed" was clRed a moment ago. Getting the plain colour now shows that the outputer took
    // its handler off the grid when it was destroyed.
    grid.SetCells(colStatus, 0, QStringLiteral("Failed"));
    EXPECT_EQ(colourOf(colStatus), plain);
}

// A run page of a set: with an item grid the items show there, else on the second display.
TEST(NItemConvertExecuteUIPackage, AFormWithAnItemGridRunsInGridMode)
{
    for (bool withGrid : {false, true}) {
        QWidget form;
        form.setObjectName(QStringLiteral("frmRun"));
        const char *bars[] = {"pbConvert", "pbBatch"};
        for (const char *name : bars)
            (new QProgressBar(&form))->setObjectName(QLatin1String(name));
        const char *labels[] = {"lblMessage", "lblNotify", "lblPercent", "lblBatchMessage",
                                "lblBatchNotify", "lblBatchPercent"};
        for (const char *name : labels)
            (new QLabel(&form))->setObjectName(QLatin1String(name));
        (new QPlainTextEdit(&form))->setObjectName(QStringLiteral("memOutput"));
        (new QPushButton(&form))->setObjectName(QStringLiteral("btnView"));
        TGrReportGrid *grid = nullptr;
        if (withGrid) {
            // The form owns the grid. The package gets no pointer to it, only the form, so Bind()
            // has to find it there.
            grid = new TGrReportGrid(&form);
            grid->setObjectName(QStringLiteral("grdTables"));
            AddColumns(*grid, false);
            grid->AddRow(1);
            grid->SetCells(colName, 0, QStringLiteral("a.xml"));
        }

        TFormNItemConvertExecuteUIPackage package;
        // ColumnConfig takes the address, so this copy has to stay alive while the package and its
        // outputer use it.
        TItemMapColumnConfig columns = Columns;
        package.GridBatch().ColumnConfig = &columns;
        package.Bind(&form);
        EXPECT_EQ(package.GridMode(), withGrid);
        auto outputer = package.NewBatchOutputer(QStringLiteral("files"));
        if (withGrid) {
            // NewBatchOutputer() returns a common base, so the cast shows which display was
            // chosen. The check is fatal because the lines after it count on a grid outputer.
            ASSERT_NE(dynamic_cast<TGridBatchOutputer *>(outputer.get()), nullptr);
            outputer->BeginItem(QStringLiteral("a.xml"));
            outputer->SetRows(7);
            EXPECT_EQ(grid->GetCells(colRows, 0), QStringLiteral("7"));
        } else {
            EXPECT_NE(dynamic_cast<TProgressBatchOutputer *>(outputer.get()), nullptr);
        }
    }
}

} // namespace
