#include "ui/workbench/sql/data/USqlFormController.h"

#include "core/base/UDBUtils.h"
#include "core/base/ULog.h"
#include "core/db/dialect/UDBDictionary.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "data/access/universal/UUniConnection.h"
#include "platform/UException.h"
#include "platform/UPrompter.h"
#include "ui/workbench/sql/data/UResultGridModel.h"
#include "ui/workbench/sql/data/USqlRunRules.h"
#include "ui/workbench/sql/data/USqlStatementList.h"

#include <QElapsedTimer>

#include <utility>

namespace tolvane {

TSqlFormController::TSqlFormController()
    : FParser(std::make_unique<TDefinedValuesParser>(FScriptText))
{
    FQuery.Options().SetTrimFixedChar(false);
    FQuery.Options().SetSetFieldsReadOnly(false);
    FQuery.SetCachedUpdates(true);
    // The rows come from the server in blocks of the size the grid asks for them: every block
    // a dataset with cached updates receives renumbers all its records, so small blocks make
    // a big result slow.
    FQuery.SetFetchRows(TResultGridModel::FetchBlock);
    FQuery.AfterOpen = [this](TDataSet &) { FOpenedInRun = true; };
    FQuery.OnUpdateError = [this](TDataSet &, const EDatabaseError &error, TUpdateKind,
                                  int &action) {
        auto updateAction = TUpdateAction(action);
        qrySqlOnUpdateError(QString::fromUtf8(error.what()), updateAction);
        action = updateAction;
    };
    FScript.SetDataSet(&FQuery);
    // The DEFINE lines stay in the text that runs, but the server never sees them. After Stop
    // no statement reaches it any more.
    FScript.BeforeExecute = [this](TDAScript &, QString &sql, bool &omit) {
        sql = TSqlRunRules::WithoutDefineLines(sql);
        if (FStopRequested && !sql.trimmed().isEmpty())
            FStopped = true;
        omit = omit || sql.trimmed().isEmpty() || FStopRequested;
        FStatementFailed = false;
    };
    // The script's events come on the run's thread: what they show goes to the window's.
    FScript.AfterExecute = [this](TDAScript &, const QString &) {
        // A failed statement is reported here too, while the query still holds the count of
        // the statement before it: it adds nothing.
        const int affected =
            FStatementFailed || FQuery.IsQuery() ? 0 : FQuery.GetRowsAffected();
        FSqlRun.Post([this, affected] { scrSqlAfterExecute(affected); });
    };
    FScript.OnError = [this](TDAScript &, const std::exception &error, const QString &,
                             TErrorAction &action) {
        // The script stops at its first failing statement.
        action = eaAbort;
        FStatementFailed = true;
        FStopped = FStopped || FStopRequested;
        // A DBF connection is unusable after a failed statement until it is opened again.
        ReopenDBFConnection(FConnection);
        FSqlRun.Post([this, message = QString::fromUtf8(error.what())] {
            TErrorAction shown = eaAbort;
            scrSqlError(message, shown);
        });
    };
    FSqlRun.OnStop = [this] {
        FStopRequested = true;
        if (TDlConnection *connection = FConnection.GetIConnection())
            FCancelSent = connection->CancelRunningStatement() || FCancelSent;
    };
}

TSqlFormController::~TSqlFormController()
{
    OnChanged = nullptr;
    OnBusy = nullptr;
    OnResultOpened = nullptr;
    OnCatalogChanged = nullptr;
    StopAndWait();
    FScript.SetDataSet(nullptr);
}

void TSqlFormController::SetFactory(TDBObjectFactory *factory)
{
    FFactory = factory;
    if (!factory)
        return;
    FQuery.Close();
    FConnection.Disconnect();
    FConnection.AssignConnect(factory->GetConnection());
    FConnection.SetAutoCommit(factory->GetConnection().AutoCommit());
    FConnection.LoginPrompt = false;
    FQuery.SetConnection(&FConnection);
    FScript.SetConnection(&FConnection);
    FQuery.SpecificOptions().SetValue(QStringLiteral("FetchAll"), QStringLiteral("False"));
    FQuery.SetCachedUpdates(
        factory->GetDBTypeName().compare(QLatin1String("Access"), Qt::CaseInsensitive) != 0);
}

// The hourglass and the actions come back however a run or a fetch ends.
struct TSqlFormController::TBusyEnd
{
    TSqlFormController &Controller;
    ~TBusyEnd() { Controller.SetBusy(false); }
};

void TSqlFormController::SetBusy(bool running)
{
    FRunning = running;
    if (OnBusy)
        OnBusy(running);
}

bool TSqlFormController::RunSql(const QString &text)
{
    if (FRunning)
        return false;
    // An empty editor has nothing to send: its run ends at once, with nothing affected, and the
    // grid keeps the result it holds.
    if (text.trimmed().isEmpty()) {
        FStatus.clear();
        FInfoLines = {TSqlRunRules::AffectedLine(0), TSqlRunRules::ElapsedLine(0)};
        FInfoRed = false;
        FGridShown = false;
        Changed();
        return false;
    }
    SetBusy(true);
    FAffectedTotal = 0;
    FClock.start();
    FStatus.clear();
    FInfoLines = {QStringLiteral("Executing...")};
    FInfoRed = false;
    FGridShown = false;
    FOpenedInRun = false;
    FStopRequested = false;
    FStopped = false;
    FCancelSent = false;
    FRunText = text;
    FRecordCount = FFactory && FFactory->GetDictionary().CanUseRecordCount(text);
    Changed();
    Execute();
    return true;
}

void TSqlFormController::Execute()
{
    std::function<void()> work;
    try {
        work = PrepareRun(FRunText);
    } catch (const std::exception &error) {
        EndRun(QString::fromUtf8(error.what()));
        return;
    }
    FSqlRun.Start(std::move(work), [this](const QString &error) { EndRun(error); });
}

std::function<void()> TSqlFormController::PrepareRun(const QString &text)
{
    TLog::GetGlobalLogger().Debug(text);
    Substitute(text);
    const QString query = SingleQuery();
    if (!query.isEmpty()) {
        FQuery.Close();
        FQuery.SQL().SetText(query);
        TakeMacroValues();
        // Judged as the server gets it: a macro's value may take a sequence value too.
        if (!TSqlRunRules::KeepsRecordCount(FQuery.GetFinalSQL()))
            FRecordCount = false;
    } else {
        // A script's selects are not counted: the count runs a select a second time, and one it
        // fails could only be run again with the whole script, its statements before included.
        FRecordCount = false;
    }
    FQuery.Options().QueryRecCount = FRecordCount;
    // Made here, so that Stop finds the connection it cancels on.
    if (!FConnection.Connected())
        FConnection.Connect();
    if (query.isEmpty())
        return [this] { FScript.Execute(); };
    return [this] { OpenQuery(); };
}

void TSqlFormController::EndRun(const QString &error)
{
    // A count the server could not give is left out, and the run made again without it: the
    // count wraps the select, and some sound selects cannot be wrapped ("... with ur").
    if (FRecordCount && !FStopRequested
        && (TSqlRunRules::IsRecordCountError(error) || FQuery.RecordCountFailed())) {
        FRecordCount = false;
        Execute();
        return;
    }
    const TBusyEnd busyEnd{*this};
    // The run's own error (the query's open, the connection) is its message alone; a failed
    // statement of a script has added its lines already.
    if (!error.isEmpty())
        AddErrorLines({error});
    if (!FInfoLines.isEmpty())
        FInfoLines.removeFirst();
    const bool opened = FOpenedInRun && FQuery.Active() && FQuery.IsQuery();
    // A cancel that reached a statement just as it ended raises no error, but may have closed
    // it: the rows not fetched yet are gone, and a select so cut short shows no result. One
    // whose rows had all come keeps them.
    const bool cutShort = FCancelSent && !(opened && FQuery.IsFetched());
    if (FStopped || cutShort || (FStopRequested && !error.isEmpty()))
        FInfoLines << TSqlRunRules::StoppedLine();
    if (opened && cutShort)
        FQuery.Close();
    const qint64 milliseconds = FClock.elapsed();
    if (opened && !cutShort) {
        FGridShown = true;
        FStatus = TSqlRunRules::QueryStatus(FRecordCount, FQuery.RecordCount(), milliseconds);
        if (OnResultOpened)
            OnResultOpened();
    } else {
        FGridShown = false;
        FInfoLines << TSqlRunRules::AffectedLine(FAffectedTotal)
                   << TSqlRunRules::ElapsedLine(milliseconds);
    }
    Changed();
    // Also after a failure: the statements before it stay done.
    if (OnCatalogChanged && TSqlRunRules::ChangesCatalog(FRunText))
        OnCatalogChanged();
}

QString TSqlFormController::SingleQuery() const
{
    if (!TSqlRunRules::IsQueryText(FScript.SQL()))
        return QString();
    // The server gets a query without the DEFINE lines, as it gets a script's statements.
    if (!FScript.Connection())
        return TSqlRunRules::WithoutDefineLines(FScript.SQL());
    // "select 1 from t;" opens without its delimiter; two selects run one after the other.
    const QStringList statements = TSqlStatementList::Split(*FScript.Connection(), FScript.SQL());
    return statements.size() == 1 ? TSqlRunRules::WithoutDefineLines(statements.constFirst())
                                  : QString();
}

void TSqlFormController::Substitute(const QString &text)
{
    FScriptText = text;
    FParser->CollectDefines();
    FParser->SubstituteReferences();
    FScript.SetSQL(FScriptText);
    TMacros &macros = FScript.Macros();
    for (int i = 0; i < macros.Count(); ++i) {
        QString value;
        FParser->AskValue(macros.GetItem(i)->Name, value);
        macros.GetItem(i)->SetValue(value);
    }
}

void TSqlFormController::TakeMacroValues()
{
    TMacros &macros = FQuery.Macros();
    for (int i = 0; i < macros.Count(); ++i)
        if (const TMacro *asked = FScript.Macros().FindMacro(macros.GetItem(i)->Name))
            macros.GetItem(i)->SetValue(asked->Value());
}

void TSqlFormController::OpenQuery()
{
    try {
        FQuery.Open();
    } catch (const std::exception &error) {
        if (!TSqlRunRules::IsRetriedOpenError(QString::fromUtf8(error.what())))
            throw;
        FQuery.Open();
    }
}

void TSqlFormController::AddErrorLines(const QStringList &lines)
{
    FInfoLines << lines;
    FInfoRed = true;
    FGridShown = false;
    Changed();
}

void TSqlFormController::scrSqlAfterExecute(int affected)
{
    if (affected <= 0)
        return;
    const int before = FAffectedTotal;
    FAffectedTotal += affected;
    // A multiple of 1000 reached or passed: a single statement may affect many rows at once.
    if (FAffectedTotal / 1000 != before / 1000) {
        if (!FInfoLines.isEmpty())
            FInfoLines.first() = TSqlRunRules::ProgressLine(FAffectedTotal);
        Changed();
    }
}

void TSqlFormController::scrSqlError(const QString &message, TErrorAction &action)
{
    AddErrorLines({message, QString()});
    action = eaAbort;
}

void TSqlFormController::qrySqlOnUpdateError(const QString &message, TUpdateAction &action)
{
    // The grid stays in sight with the edits the server refused, so that they can be corrected
    // or cancelled; the message goes to the info lines in red and, the info pane being hidden
    // behind the grid, to the user at once.
    FInfoLines << message << QString();
    FInfoRed = true;
    Changed();
    Prompter().MessageDlg(message, mtError, mbOK);
    action = uaAbort;
}

void TSqlFormController::qrySqlAfterExecute()
{
    const int affected = FQuery.GetRowsAffected();
    if (affected <= 0)
        return;
    FInfoLines << TSqlRunRules::AffectedLine(affected);
    Changed();
}

int TSqlFormController::FetchToEnd()
{
    if (!FQuery.Active() || FQuery.IsEmpty())
        return 0;
    if (FRunning)
        return FQuery.RecNo();
    SetBusy(true);
    const TBusyEnd busyEnd{*this};
    FBreakFetch = false;
    QElapsedTimer clock;
    clock.start();
    const int block = TResultGridModel::FetchBlock;
    FQuery.First();
    int position = 1;
    for (;;) {
        // The grid paints while the event loop runs and moves the query to the rows it shows.
        FQuery.SetRecNo(position);
        const int target = (position / block + 1) * block;
        position += FQuery.MoveBy(target - position);
        if (FQuery.IsFetched()) {
            // The rest is in memory already.
            FQuery.Last();
            position = FQuery.RecNo();
        }
        if (position < target || FQuery.Eof())
            break;
        FStatus = TSqlRunRules::QueryStatus(true, position, clock.elapsed());
        Changed();
        if (OnProcessMessages)
            OnProcessMessages();
        if (FBreakFetch)
            break;
    }
    // A counted result keeps its count after a Break; otherwise the rows fetched are its count.
    FStatus = TSqlRunRules::QueryStatus(true, FRecordCount ? FQuery.RecordCount() : position,
                                        clock.elapsed());
    Changed();
    return position;
}

void TSqlFormController::Break()
{
    FBreakFetch = true;
    FSqlRun.Stop();
}

void TSqlFormController::StopAndWait()
{
    Break();
    FSqlRun.Wait();
}

void TSqlFormController::ApplyUpdates()
{
    if (!FQuery.Active() || !FQuery.CachedUpdates())
        return;
    FQuery.ApplyUpdates();
    FQuery.CommitUpdates();
}

bool TSqlFormController::GridEditsPending() const
{
    if (!FQuery.Active())
        return false;
    return FQuery.State() == dsEdit || FQuery.State() == dsInsert
           || (FQuery.CachedUpdates() && FQuery.UpdatesPending());
}

void TSqlFormController::DiscardGridEdits()
{
    if (!FQuery.Active())
        return;
    FQuery.Cancel();
    if (FQuery.CachedUpdates())
        FQuery.CancelUpdates();
}

void TSqlFormController::Changed()
{
    if (OnChanged)
        OnChanged();
}

} // namespace tolvane
