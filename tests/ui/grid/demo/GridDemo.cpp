// Opens a report grid with a text, a check-box and a list column filled with 100,000 rows (or
// the count given as the first argument), to try scrolling, sorting and editing by hand.
#include "DemoGrid.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    tolvane::TGrReportGrid grid;
    grid.setWindowTitle(QStringLiteral("Grid demo"));
    tolvane::demo::SetUpDemoColumns(grid);
    grid.Columns().Item(0).Header().SetCaption(QStringLiteral("Name"));
    grid.Columns().Item(1).Header().SetCaption(QStringLiteral("Key"));
    grid.Columns().Item(2).Header().SetCaption(QStringLiteral("Type"));
    QElapsedTimer timer;
    timer.start();
    tolvane::demo::FillDemoRows(grid, rows);
    std::printf("filled %d rows in %lld ms\n", rows, static_cast<long long>(timer.elapsed()));
    std::fflush(stdout);
    grid.resize(420, 600);
    grid.show();
    return app.exec();
}
