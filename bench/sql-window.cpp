// SQL window benchmark driver: on the database rig, runs "select * from bench_fetch" (the table
// bench/fetch.cpp makes) in an SQL window, then scrolls its result grid to the last row and
// paints it. Prints "rows=<n> seconds=<wall seconds from run to the painted last row>
// last=<the last row's first cell>".
#include "core/db/dialect/UDBObjectFactory.h"
#include "data/access/universal/UUniConnection.h"
#include "ui/workbench/sql/UPanDBGrid.h"
#include "ui/workbench/sql/USqlForm.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace tolvane;

namespace {

QString Env(const char *name)
{
    return qEnvironmentVariable(name);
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

    QElapsedTimer clock;
    clock.start();
    form.RunSqlStatement(QStringLiteral("select * from bench_fetch"));
    // The statement runs on a thread of its own while the window serves its events.
    while (form.Controller().StatementRunning())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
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
    return 0;
}
