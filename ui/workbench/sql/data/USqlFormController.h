#pragma once
// What an SQL window does without its widgets: runs a text on a database's connection (a query
// whose rows the grid shows, or a script whose affected rows are summed), substitutes DEFINE
// values and asks for macros first, and keeps the message pane's lines, their colour, which of
// grid and messages shows, and the status text. The window shows that state after each change.
//
// A query's status counts its rows: the server counts them (before the rows are fetched, on the
// run's thread) unless the text or the database rules the count out.
//
// A run waits for the server on a thread of its own (TSqlRun), on a connection of the window's
// own that nothing else uses: the window stays live, and Stop cancels the statement on the
// server. Only the query's open and the script's execution run there; everything else, the
// state the window shows included, stays on the window's thread.
#include "data/access/universal/UUniConnection.h"
#include "data/access/universal/UUniQuery.h"
#include "data/access/universal/UUniScript.h"
#include "ui/workbench/sql/data/UDefinedValuesParser.h"
#include "ui/workbench/sql/data/USqlRun.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

namespace tolvane {

class TDBObjectFactory;

class TSqlFormController
{
public:
    TSqlFormController();
    ~TSqlFormController();

    // Binds to the factory's database (not owned) through a connection of the controller's own
    // with the factory connection's logon, made on the first run; rows are fetched as the grid
    // needs them.
    void SetFactory(TDBObjectFactory *factory);
    TDBObjectFactory *Factory() const { return FFactory; }
    TUniQuery &Query() { return FQuery; }
    TUniScript &Script() { return FScript; }
    TDefinedValuesParser &Parser() { return *FParser; }

    // Starts a run of the text (the window's selection, or its whole text): OnBusy(true) now,
    // OnBusy(false) when it has ended. False, and nothing runs, for a blank text or while a run
    // or a fetch goes on.
    bool RunSql(const QString &text);
    // Moves the query to its last row a block at a time: after each block the status shows the
    // rows fetched so far and the event loop runs, until the end or Break. Answers the rows
    // fetched.
    int FetchToEnd();
    // Cancels the statement in progress on the server (a script stops there), or stops a fetch
    // after the block in progress.
    void Break();
    // Break, then waits for the run to end (before the window closes).
    void StopAndWait();
    // A run or a fetch goes on.
    bool Running() const { return FRunning; }
    // A statement runs on the run's thread.
    bool StatementRunning() const { return FSqlRun.Busy(); }
    // The cached changes of the query go to the database.
    void ApplyUpdates();
    // The grid holds edits that have not reached the database: a record in edit, or cached
    // changes not applied.
    bool GridEditsPending() const;
    // Forgets the grid's edits that have not reached the database.
    void DiscardGridEdits();

    // The handlers of the query's and the script's events, on the window's thread. After each
    // statement of a script: sums the rows it affected, showing the progress at each thousand.
    void scrSqlAfterExecute(int affected);
    // A failing statement: its message in red, the script stops there.
    void scrSqlError(const QString &message, TErrorAction &action);
    // A failing apply of the cached updates: its message in red, the apply stops there.
    void qrySqlOnUpdateError(const QString &message, TUpdateAction &action);
    // Adds the rows the query's statement affected, when there are any (bound to no event).
    void qrySqlAfterExecute();

    // The message pane, its colour, the pane shown and the status.
    const QStringList &InfoLines() const { return FInfoLines; }
    bool InfoRed() const { return FInfoRed; }
    bool GridShown() const { return FGridShown; }
    const QString &Status() const { return FStatus; }
    int AffectedTotal() const { return FAffectedTotal; }
    bool RecordCountOn() const { return FRecordCount; }

    // The state changed: the window shows it.
    std::function<void()> OnChanged;
    // The window lets the event loop run during a fetch to the end (Break reaches it).
    std::function<void()> OnProcessMessages;
    // The run starts (true) and ends (false): the hourglass and the actions.
    std::function<void(bool running)> OnBusy;
    // A query opened: the grid shows its rows.
    std::function<void()> OnResultOpened;
    // A run ended whose text may have made, dropped or changed tables or views.
    std::function<void()> OnCatalogChanged;

private:
    struct TBusyEnd;

    // The run's part on the window's thread: the substitution and the macros' questions, and
    // the work for the run's thread.
    std::function<void()> PrepareRun(const QString &text);
    // The script's text when it is one query (without its delimiter); empty when it runs as a
    // script: it is no query, or several statements.
    QString SingleQuery() const;
    // On the run's thread.
    void OpenQuery();
    // Back on the window's thread: the error the run raised, the grid or the affected rows.
    void EndRun(const QString &error);
    // Prepares the run of the text and starts it on the run's thread.
    void Execute();
    void Substitute(const QString &text);
    // The query finds the macros of its text afresh, empty: they take the values the user gave
    // the script's.
    void TakeMacroValues();
    // Adds the lines of an error in red, the info pane in sight.
    void AddErrorLines(const QStringList &lines);
    void Changed();
    void SetBusy(bool running);

    TDBObjectFactory *FFactory = nullptr;
    TUniConnection FConnection;
    TUniQuery FQuery;
    TUniScript FScript;
    QString FScriptText;
    std::unique_ptr<TDefinedValuesParser> FParser;
    QStringList FInfoLines;
    bool FInfoRed = false;
    bool FGridShown = false;
    QString FStatus;
    int FAffectedTotal = 0;
    bool FRecordCount = false;
    bool FOpenedInRun = false;
    bool FRunning = false;
    bool FBreakFetch = false;
    // Set by Break for the run's thread: the script stops after the statement in progress.
    std::atomic<bool> FStopRequested = false;
    // Stop cut the run short: a statement was left out or ended by it. Set on the run's
    // thread, read after its end.
    bool FStopped = false;
    // Stop's cancel went to a statement of the run while it ran (on the window's thread).
    bool FCancelSent = false;
    QString FRunText;
    QElapsedTimer FClock;
    // The statement in progress failed: it adds nothing to the affected total. Used on the
    // run's thread only.
    bool FStatementFailed = false;
    // Last: it ends the run before the objects the run uses go.
    TSqlRun FSqlRun;
};

} // namespace tolvane
