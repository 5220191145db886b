// Grid benchmark driver: fills a report grid and a QTableWidget with the same rows (text, check
// box, list item) and renders each a number of times into an image, offscreen. The two widgets
// alternate within the run; one line of wall and CPU seconds per step.
#include "tests/ui/grid/demo/DemoGrid.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QStringList>
#include <QTableWidget>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace {

struct TTimes
{
    double Wall = 0;
    double Cpu = 0;
};

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

TTimes Measure(const std::function<void()> &step)
{
    const auto wall = std::chrono::steady_clock::now();
    const double cpu = CpuSeconds();
    step();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(),
            CpuSeconds() - cpu};
}

const QSize kSize(420, 600);

void FillTable(QTableWidget &table, int rows)
{
    const QStringList items = tolvane::demo::kDemoItems.split(QLatin1Char(','));
    table.setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        table.setItem(row, 0, new QTableWidgetItem(tolvane::demo::DemoText(row)));
        auto *check = new QTableWidgetItem;
        check->setCheckState(tolvane::demo::DemoChecked(row) ? Qt::Checked : Qt::Unchecked);
        table.setItem(row, 1, check);
        table.setItem(row, 2, new QTableWidgetItem(items[tolvane::demo::DemoItem(row)]));
    }
}

TTimes Paint(QWidget &widget, int repaints)
{
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    return Measure([&] {
        for (int i = 0; i < repaints; ++i)
            widget.render(&image);
    });
}

// An item view lays out its rows, and shows its scroll bars, on a timer after they change: run
// the event loop until the table shows the vertical scroll bar the grid shows, so that both
// paint the same parts.
bool SettleScrollBars(const QAbstractScrollArea &grid, const QAbstractScrollArea &table)
{
    QElapsedTimer waited;
    waited.start();
    QApplication::processEvents();
    while (table.verticalScrollBar()->isVisible() != grid.verticalScrollBar()->isVisible()) {
        if (waited.elapsed() > 5000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int repaints = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1000;

    // With "1" the QTableWidget goes first, so rounds can alternate the order.
    const bool tableFirst = argc > 3 && QByteArray(argv[3]) == "1";

    tolvane::TGrReportGrid grid;
    tolvane::demo::SetUpDemoColumns(grid);
    grid.resize(kSize);
    grid.show();
    QTableWidget table(0, 3);
    table.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Key"),
                                     QStringLiteral("Type")});
    table.resize(kSize);
    table.show();

    TTimes gridFill;
    TTimes tableFill;
    const auto fillGrid = [&] {
        gridFill = Measure([&] { tolvane::demo::FillDemoRows(grid, rows); });
    };
    const auto fillTable = [&] { tableFill = Measure([&] { FillTable(table, rows); }); };
    tableFirst ? (fillTable(), fillGrid()) : (fillGrid(), fillTable());
    if (!SettleScrollBars(grid, table)) {
        std::fprintf(stderr, "grid_bench: the table's scroll bar did not settle\n");
        return 1;
    }

    TTimes gridPaint;
    TTimes tablePaint;
    const auto paintGrid = [&] { gridPaint = Paint(grid, repaints); };
    const auto paintTable = [&] { tablePaint = Paint(table, repaints); };
    tableFirst ? (paintTable(), paintGrid()) : (paintGrid(), paintTable());

    std::printf("grid-fill-s=%.4f grid-fill-cpu-s=%.4f table-fill-s=%.4f table-fill-cpu-s=%.4f "
                "grid-paint-s=%.4f grid-paint-cpu-s=%.4f table-paint-s=%.4f "
                "table-paint-cpu-s=%.4f\n",
                gridFill.Wall, gridFill.Cpu, tableFill.Wall, tableFill.Cpu, gridPaint.Wall,
                gridPaint.Cpu, tablePaint.Wall, tablePaint.Cpu);
    return 0;
}
