// SQL window benchmark driver, on the database rig.
//
// Without arguments: runs "select * from bench_fetch" (the table bench/fetch.cpp makes) in an
// SQL window, then scrolls its result grid to the last row and paints it. Prints "rows=<n>
// seconds=<wall seconds from run to the painted last row> last=<the last row's first cell>".
//
// "live": runs a statement of ten seconds in an SQL window while a 5 ms timer measures how long
// the window's event loop went without serving it. Prints "statement-s=<seconds from the run
// to its end> max-block-ms=<longest gap between two ticks, less the interval> ticks=<n>
// cell=<the result's one cell>".
#include "core/db/dialect/UDBObjectFactory.h"
#include "data/access/universal/UUniConnection.h"
#include "ui/workbench/sql/UPanDBGrid.h"
#include "ui/workbench/sql/USqlForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace tolvane;

namespace {

QString Env(const char *name)
{
    return qEnvironmentVariable(name);
}

// Runs the statement in the window; the window serves its events until the run has ended.
void Run(TSqlForm &form, const QString &sql)
{
    form.RunSqlStatement(sql);
    while (form.Controller().StatementRunning())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void FetchAndScroll(TSqlForm &form)
{
    QElapsedTimer clock;
    clock.start();
    Run(form, QStringLiteral("select * from bench_fetch"));
    TPanDBGrid &grid = *form.SqlGrid;
    // A result whose count is not known yet grows as the grid asks for more rows.
    while (grid.model()->canFetchMore(QModelIndex()))
        grid.model()->fetchMore(QModelIndex());
    grid.scrollToBottom();
    grid.viewport()->repaint();
    QApplication::processEvents();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const int rows = grid.model()->rowCount();
    std::printf("rows=%d seconds=%.3f last=%s\n", rows, seconds,
                qPrintable(grid.model()->index(rows - 1, 0).data().toString()));
}

void MeasureLiveness(TSqlForm &form)
{
    // The window's connection is made by its first run.
    Run(form, QStringLiteral("select 1 from sysibm.sysdummy1"));
    constexpr int interval = 5;
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    int ticks = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.restart());
        ++ticks;
    });
    QElapsedTimer clock;
    clock.start();
    sinceTick.start();
    timer.start(interval);
    Run(form, QStringLiteral("select count(*) from (select pg_sleep(10)) t"));
    timer.stop();
    longest = std::max(longest, sinceTick.elapsed());
    std::printf("statement-s=%.3f max-block-ms=%lld ticks=%d cell=%s\n",
                clock.nsecsElapsed() / 1e9,
                static_cast<long long>(std::max<qint64>(longest - interval, 0)), ticks,
                qPrintable(form.SqlGrid->model()->index(0, 0).data().toString()));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TDBObjectFactory factory(QStringLiteral("DB2"));
    TUniConnection &connection = factory.GetConnection();
    connection.LoginPrompt = false;
    connection.SetServer(Env("TOLVANE_RIG_SERVER"));
    connection.SetPort(Env("TOLVANE_RIG_PORT").toInt());
    connection.SetDatabase(Env("TOLVANE_RIG_DATABASE"));
    connection.SetUsername(Env("TOLVANE_RIG_USER"));
    connection.SetPassword(Env("TOLVANE_RIG_PASSWORD"));
    connection.Connect();

    TSqlForm form;
    form.SetFactory(&factory);
    form.resize(900, 600);
    form.show();
    QApplication::processEvents();
    if (argc > 1 && std::strcmp(argv[1], "live") == 0)
        MeasureLiveness(form);
    else
        FetchAndScroll(form);
    return 0;
}
