/*
 * Reads and drives the field-map grid with simulated mouse and key events. Each step looks the
 * grid up afresh, so nothing is kept between calls. The editing steps find their row by the source
 * column in grid column 1, click at a point worked out from the cell's rectangle, and check the
 * cell's value afterwards.
 */
#include "tests/ui/workbench/dest/FieldMapSteps.h"

#include "QStringPrinter.h"
#include "ui/grid/GrColumnClasses.h"
#include "ui/grid/GrGrid.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace tolvane::test {

namespace {

TGrReportGrid &FieldGrid(QWidget &page)
{
    auto *grid = page.findChild<TGrReportGrid *>(QStringLiteral("grdFields"));
    if (!grid)
        throw std::runtime_error("no grdFields");
    return *grid;
}

} // namespace

QStringList FieldMap(QWidget &page)
{
    TGrReportGrid &grid = FieldGrid(page);
    // The cell holds the field's index in this list, not its name. With ORDER_ID, NAME, BORN, a
    // ticked row "born" holding 2 gives "born=BORN"; holding -1 it gives "born=".
    const auto &fields = static_cast<const TGrListColumn &>(grid.Columns().Item(2)).Items();
    QStringList map;
    for (int row = 0; row < grid.RowCount(); ++row) {
        const int field = grid.Cell(2, row).GetAsInteger();
        QString target;
        if (!grid.Cell(0, row).GetAsBoolean())
            target = QStringLiteral("-");
        else if (field >= 0 && field < fields.Count())
            target = fields[field];
        map << grid.Cell(1, row).GetAsString() + u'=' + target;
    }
    return map;
}

void ToggleInclude(QWidget &page, const QString &column)
{
    TGrReportGrid &grid = FieldGrid(page);
    int row = 0;
    while (row < grid.RowCount() && grid.Cell(1, row).GetAsString() != column)
        ++row;
    // Without a match, row ends equal to RowCount. The assertion leaves only this function, so the
    // calling test goes on.
    ASSERT_LT(row, grid.RowCount()) << column.toStdString();
    const bool included = grid.Cell(0, row).GetAsBoolean();
    const QRect cell = grid.GetCellRect(0, row).ToQRect();
    grid.setFocus();
    // Clicks three pixels in from the right edge, to select the cell without ticking it; a click
    // that ticked the box would be undone by Space.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 3, cell.center().y()));
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_NE(grid.Cell(0, row).GetAsBoolean(), included) << column.toStdString();
}

void TypeNullIf(QWidget &page, const QString &fileColumn, const QString &text)
{
    TGrReportGrid &grid = FieldGrid(page);
    QStringList columns;
    for (int row = 0; row < grid.RowCount(); ++row)
        columns << grid.Cell(1, row).GetAsString();
    const int row = int(columns.indexOf(fileColumn));
    ASSERT_GE(row, 0) << fileColumn.toStdString() << " not in " << columns.join(u'|').toStdString();
    // focusWidget() below is null unless a window of the application is active.
    QApplication::setActiveWindow(page.window());
    grid.setFocus();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      grid.GetCellRect(4, row).ToQRect().center());
    QWidget *editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(grid.Cell(4, row).GetAsString(), text) << fileColumn.toStdString();
}

void ClickHeader(QWidget &page, int column)
{
    TGrReportGrid &grid = FieldGrid(page);
    const TGrCustomColumn &header = grid.Columns().Item(column);
    const TRect headers = grid.GetHeaderRect();
    // Aims at the middle of the header: a left of 44 and a width of 79 give x = 83.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      QPoint(header.ScreenLeft() + header.Width() / 2,
                             (headers.Top + headers.Bottom) / 2));
}

} // namespace tolvane::test
