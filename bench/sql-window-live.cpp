// SQL window liveness driver: on the database rig, runs a statement of ten seconds in an SQL
// window while a 5 ms timer measures how long the window's event loop went without serving it.
// Prints "statement-s=<seconds from F5 to the run's end> max-block-ms=<longest gap between
// two ticks, less the interval> ticks=<n> cell=<the result's one cell>".
#include "core/db/dialect/UDBObjectFactory.h"
#include "data/access/universal/UUniConnection.h"
#include "ui/workbench/sql/UPanDBGrid.h"
#include "ui/workbench/sql/USqlForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace tolvane;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TDBObjectFactory factory(QStringLiteral("DB2"));
    TUniConnection &connection = factory.GetConnection();
    connection.LoginPrompt = false;
    connection.SetServer(qEnvironmentVariable("TOLVANE_RIG_SERVER"));
    connection.SetPort(qEnvironmentVariable("TOLVANE_RIG_PORT").toInt());
    connection.SetDatabase(qEnvironmentVariable("TOLVANE_RIG_DATABASE"));
    connection.SetUsername(qEnvironmentVariable("TOLVANE_RIG_USER"));
    connection.SetPassword(qEnvironmentVariable("TOLVANE_RIG_PASSWORD"));
    connection.Connect();

    TSqlForm form;
    form.SetFactory(&factory);
    form.resize(900, 600);
    form.show();
    // The window's connection is made by its first run.
    form.RunSqlStatement(QStringLiteral("select 1 from sysibm.sysdummy1"));
    while (form.Controller().StatementRunning())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);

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
    form.RunSqlStatement(QStringLiteral("select count(*) from (select pg_sleep(10)) t"));
    while (form.Controller().StatementRunning())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    timer.stop();
    longest = std::max(longest, sinceTick.elapsed());
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("statement-s=%.3f max-block-ms=%lld ticks=%d cell=%s\n", seconds,
                static_cast<long long>(std::max<qint64>(longest - interval, 0)), ticks,
                qPrintable(form.SqlGrid->model()->index(0, 0).data().toString()));
    return 0;
}
