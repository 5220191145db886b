#pragma once
// What an SQL window does without its widgets: runs a text on a database's connection (a query
// whose rows the grid shows, or a script whose affected rows are summed), substitutes DEFINE
// values and asks for macros first, and keeps the message pane's lines, their colour, which of
// grid and messages shows, and the status text. The window shows that state after each change.
#include "data/access/universal/UUniQuery.h"
#include "data/access/universal/UUniScript.h"
#include "ui/workbench/sql/data/UDefinedValuesParser.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tolvane {

class TDBObjectFactory;

class TSqlFormController
{
public:
    TSqlFormController();
    ~TSqlFormController();

    // Binds to the factory's connection (not owned); rows are fetched as the grid needs them.
    void SetFactory(TDBObjectFactory *factory);
    TDBObjectFactory *Factory() const { return FFactory; }
    TUniQuery &Query() { return FQuery; }
    TUniScript &Script() { return FScript; }
    TDefinedValuesParser &Parser() { return *FParser; }

    // Runs the text: the window's selection, or its whole text; a blank text runs nothing.
    void RunSql(const QString &text);
    // Moves the query to its last row a block at a time: after each block the status shows the
    // rows fetched so far and the event loop runs, until the end or Break. Answers the rows
    // fetched.
    int FetchToEnd();
    // Stops a script after the statement in progress, or a fetch after the block in progress.
    void Break();
    bool Running() const { return FRunning; }
    // The cached changes of the query go to the database.
    void ApplyUpdates();
    // The grid holds edits that have not reached the database: a record in edit, or cached
    // changes not applied.
    bool GridEditsPending() const;
    // Forgets the grid's edits that have not reached the database.
    void DiscardGridEdits();

    // The handlers of the query's and the script's events. After each statement of a script:
    // sums its affected rows, showing the progress at each thousand; a failed one adds none.
    void scrSqlAfterExecute();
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
    // The window lets the event loop run (a long script repaints; Break reaches it).
    std::function<void()> OnProcessMessages;
    // The run starts (true) and ends (false): the hourglass and the actions.
    std::function<void(bool running)> OnBusy;
    // A query opened: the grid shows its rows.
    std::function<void()> OnResultOpened;
    // A run ended whose text may have made, dropped or changed tables or views.
    std::function<void()> OnCatalogChanged;

private:
    struct TBusyEnd;

    void Execute(const QString &text);
    // The script's text when it is one query (without its delimiter); empty when it runs as a
    // script: it is no query, or several statements.
    QString SingleQuery() const;
    void OpenQuery(const QString &text, const QString &query);
    void Substitute(const QString &text);
    void AddError(const QString &message);
    void Changed();
    void SetBusy(bool running);

    TDBObjectFactory *FFactory = nullptr;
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
    // The statement in progress failed: it adds nothing to the affected total.
    bool FStatementFailed = false;
};

} // namespace tolvane
