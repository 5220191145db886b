#include "tests/ui/workbench/dest/FieldMapSteps.h"

#include "QStringPrinter.h"
#include "ui/grid/GrGrid.h"

#include <QApplication>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

namespace tolvane::test {

void TypeNullIf(QWidget &page, const QString &fileColumn, const QString &text)
{
    auto *grid = page.findChild<TGrReportGrid *>(QStringLiteral("grdFields"));
    ASSERT_NE(grid, nullptr);
    QStringList columns;
    for (int row = 0; row < grid->RowCount(); ++row)
        columns << grid->Cell(1, row).GetAsString();
    const int row = int(columns.indexOf(fileColumn));
    ASSERT_GE(row, 0) << fileColumn.toStdString() << " not in " << columns.join(u'|').toStdString();
    QApplication::setActiveWindow(page.window());
    grid->setFocus();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->GetCellRect(4, row).ToQRect().center());
    QWidget *editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(grid->Cell(4, row).GetAsString(), text) << fileColumn.toStdString();
}

} // namespace tolvane::test
