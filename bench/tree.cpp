// Driver of tree.sh: the database object tree against a plain ODBC loop on the rig.
//   tree gen <tables> <views>   makes schema BENCH_TREE with that many tables and views
//   tree ours                   logs on, fills the tree, opens the tables and views
//   tree raw                    the same catalog questions through the driver alone
// Each run prints "seconds=<logon to names> first-paint-ms=<logon to the tree's first paint
// with its names> tables=<n> views=<m> longest-block-ms=<the longest catalog read in the
// window's thread>". As in the program, the window is up and painted before the logon starts.
#include "core/db/dialect/UDBObjectFactory.h"
#include "data/access/universal/UUniConnection.h"
#include "ui/workbench/shell/UDBObjectTree.h"
#include "ui/workbench/shell/UDBObjectTreeModel.h"
#include "ui/workbench/shell/UDBObjectView.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

using namespace tolvane;

namespace {

const char *const Schema = "bench_tree";

QString Env(const char *name)
{
    return qEnvironmentVariable(name);
}

void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle)
{
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
        return;
    SQLCHAR state[6] = {};
    SQLCHAR message[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length);
    std::fprintf(stderr, "ODBC error %s: %s\n", state, message);
    std::exit(1);
}

// A connection of the driver alone, as the record set's own benchmark makes it.
SQLHDBC RawConnect(SQLHENV &env)
{
    SQLHDBC dbc = nullptr;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    const std::string text =
        "DRIVER={IBM DB2 ODBC DRIVER};server=" + Env("TOLVANE_RIG_SERVER").toStdString() +
        ";port=" + Env("TOLVANE_RIG_PORT").toStdString() +
        ";database=" + Env("TOLVANE_RIG_DATABASE").toStdString() +
        ";uid=" + Env("TOLVANE_RIG_USER").toStdString() + ";pwd={" +
        Env("TOLVANE_RIG_PASSWORD").toStdString() + "};Protocol=7.4-0";
    Check(SQLDriverConnect(dbc, nullptr, (SQLCHAR *)text.c_str(), SQL_NTS, nullptr, 0, nullptr,
                           SQL_DRIVER_NOPROMPT),
          SQL_HANDLE_DBC, dbc);
    return dbc;
}

void Execute(SQLHDBC dbc, const std::string &sql)
{
    SQLHSTMT stmt = nullptr;
    Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_HANDLE_DBC, dbc);
    Check(SQLExecDirect(stmt, (SQLCHAR *)sql.c_str(), SQL_NTS), SQL_HANDLE_STMT, stmt);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

// Tables t00001... and views v00001... on the first tables, in batches: one transaction may
// not lock ten thousand new tables.
int Generate(int tables, int views)
{
    SQLHENV env = nullptr;
    SQLHDBC dbc = RawConnect(env);
    Execute(dbc, std::string("drop schema if exists ") + Schema + " cascade");
    Execute(dbc, std::string("create schema ") + Schema);
    constexpr int Batch = 500;
    for (int first = 1; first <= tables; first += Batch) {
        const int last = std::min(tables, first + Batch - 1);
        Execute(dbc, "do $$ begin for i in " + std::to_string(first) + ".." +
                         std::to_string(last) + " loop execute format('create table " + Schema +
                         ".t%s (id integer)', lpad(i::text, 5, '0')); end loop; end $$");
    }
    for (int first = 1; first <= views; first += Batch) {
        const int last = std::min(views, first + Batch - 1);
        Execute(dbc, "do $$ begin for i in " + std::to_string(first) + ".." +
                         std::to_string(last) + " loop execute format('create view " + Schema +
                         ".v%1$s as select id from " + Schema +
                         ".t%1$s', lpad(i::text, 5, '0')); end loop; end $$");
    }
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return 0;
}

// The names of one table type of the schema, fetched one row at a time.
int RawNames(SQLHDBC dbc, const char *type)
{
    SQLHSTMT stmt = nullptr;
    Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_HANDLE_DBC, dbc);
    std::u16string schema(Schema, Schema + std::strlen(Schema));
    std::u16string kind(type, type + std::strlen(type));
    Check(SQLTablesW(stmt, nullptr, 0, (SQLWCHAR *)schema.data(), SQL_NTS, nullptr, 0,
                     (SQLWCHAR *)kind.data(), SQL_NTS),
          SQL_HANDLE_STMT, stmt);
    SQLWCHAR name[129] = {};
    SQLLEN indicator = 0;
    Check(SQLBindCol(stmt, 3, SQL_C_WCHAR, name, sizeof name, &indicator), SQL_HANDLE_STMT, stmt);
    // Kept as the tree keeps them, so both sides pay for the list.
    QStringList names;
    while (SQLFetch(stmt) == SQL_SUCCESS)
        names << QString::fromUtf16(reinterpret_cast<const char16_t *>(name));
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return int(names.size());
}

int Raw()
{
    QElapsedTimer clock;
    clock.start();
    SQLHENV env = nullptr;
    SQLHDBC dbc = RawConnect(env);
    const int tables = RawNames(dbc, "TABLE");
    const int views = RawNames(dbc, "VIEW");
    std::printf("seconds=%.4f first-paint-ms=0 tables=%d views=%d longest-block-ms=0\n",
                clock.nsecsElapsed() / 1e9,
                tables, views);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return 0;
}

// Notes the first paint of a widget once the condition holds.
class TPaintWatch : public QObject
{
public:
    TPaintWatch(QWidget &widget, const QElapsedTimer &clock, std::function<bool()> ready)
        : FClock(clock), FReady(std::move(ready))
    {
        widget.installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool result = QObject::eventFilter(watched, event);
        if (event->type() == QEvent::Paint && Milliseconds < 0 && FReady())
            Milliseconds = FClock.nsecsElapsed() / 1e6;
        return result;
    }
    void Wait() const
    {
        while (Milliseconds < 0)
            QApplication::processEvents();
    }
    double Milliseconds = -1;

private:
    const QElapsedTimer &FClock;
    std::function<bool()> FReady;
};

int Ours(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget panel;
    auto *layout = new QVBoxLayout(&panel);
    auto *label = new QLabel(QStringLiteral("Schema"), &panel);
    auto *chooser = new QComboBox(&panel);
    auto *tree = new QTreeView(&panel);
    QMenu popup;
    layout->addWidget(label);
    layout->addWidget(chooser);
    layout->addWidget(tree);
    panel.resize(233, 600);
    TDBObjectView view;
    TDBObjectTree binding(view, *tree, *label, *chooser, popup);
    // The window answers no input while a group reads its names: the longest such read.
    double longestBlock = 0;
    QElapsedTimer block;
    TDBObjectTreeModel &treeModel = view.Model();
    treeModel.OnBusy = [busy = treeModel.OnBusy, &block, &longestBlock](bool on) {
        if (busy)
            busy(on);
        if (on)
            block.start();
        else
            longestBlock = std::max(longestBlock, block.nsecsElapsed() / 1e6);
    };
    // The workbench is up, and has painted its empty tree, before the user logs on.
    QElapsedTimer clock;
    clock.start();
    panel.show();
    TPaintWatch(*tree->viewport(), clock, [] { return true; }).Wait();

    const auto count = [&treeModel](TDBObjectTreeModel::TNodeKind group) {
        return treeModel.rowCount(treeModel.GroupIndex(group));
    };
    clock.start();
    TPaintWatch firstPaint(*tree->viewport(), clock,
                           [&count] { return count(TDBObjectTreeModel::nkViews) > 0; });
    TDBObjectFactory factory(QStringLiteral("DB2"));
    TUniConnection &connection = factory.GetConnection();
    connection.LoginPrompt = false;
    connection.SetServer(Env("TOLVANE_RIG_SERVER"));
    connection.SetPort(Env("TOLVANE_RIG_PORT").toInt());
    connection.SetDatabase(Env("TOLVANE_RIG_DATABASE"));
    connection.SetUsername(Env("TOLVANE_RIG_USER"));
    connection.SetPassword(Env("TOLVANE_RIG_PASSWORD"));
    connection.Connect();
    view.Bind(factory);
    chooser->setCurrentText(QString::fromLatin1(Schema).toUpper());
    firstPaint.Wait();
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("seconds=%.4f first-paint-ms=%.1f tables=%d views=%d longest-block-ms=%.1f\n",
                seconds, firstPaint.Milliseconds, count(TDBObjectTreeModel::nkTables),
                count(TDBObjectTreeModel::nkViews), longestBlock);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "gen" && argc > 3)
        return Generate(std::atoi(argv[2]), std::atoi(argv[3]));
    if (mode == "raw")
        return Raw();
    if (mode == "ours")
        return Ours(argc, argv);
    std::fprintf(stderr, "usage: tree gen <tables> <views> | ours | raw\n");
    return 2;
}
