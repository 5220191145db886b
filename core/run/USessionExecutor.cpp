#include "core/run/USessionExecutor.h"

#include "core/base/ULog.h"
#include "core/model/UConvertItem.h"
#include "core/model/UConvertSession.h"
#include "core/model/USourceOptions.h"
#include "core/model/USourceSetOptions.h"
#include "core/run/UGridDataConverter.h"
#include "core/run/UOutputer.h"
#include "platform/UFileIO.h"
#include "platform/UFolders.h"
#include "platform/UTextFiles.h"

#include <algorithm>

namespace tolvane {

namespace {

const QString Failed = QStringLiteral("Failed");
const QString Success = QStringLiteral("Success");

} // namespace

TSessionExecutor::~TSessionExecutor() = default;

void TSessionExecutor::SetSession(TTaskSession *session)
{
    FSession = session;
}

TConvertSessionExecutor::TConvertSessionExecutor()
    : FConverter(std::make_unique<TGridDataConverter>())
{
    // Rows left out or imported empty: like a failure, a scheduler that reads only stderr must
    // learn of it.
    FConverter->OnWarning = [this](const QString &text) {
        FOutputer->OutputError(text);
        TLog::GetGlobalLogger().Debug(text);
    };
}

TConvertSessionExecutor::~TConvertSessionExecutor() = default;

void TConvertSessionExecutor::SetSession(TTaskSession *session)
{
    TSessionExecutor::SetSession(session);
    FConvertSession = dynamic_cast<TConvertSession *>(session);
    if (!FConvertSession)
        throw Exception(QStringLiteral("TConvertSessionExecutor runs convert sessions only."));
    FConverter->SetConvertItem(&FConvertSession->Item());
}

bool TConvertSessionExecutor::Execute()
{
    Q_ASSERT(FConvertSession && FOutputer);
    if (FConvertSession->SessionContext().GUI)
        DumpRecentSession();
    bool result = true;
    try {
        FItemCount = FConvertSession->GetItemCount();
        if (FBatchOutputer) {
            FBatchOutputer->Reset();
            FBatchOutputer->SetItemCount(FItemCount);
        }
        BindOutputer();
        // A source given by URL is downloaded now, once per run, and never when a session is
        // only loaded; a failed download fails the run before any item.
        FConvertSession->SourceSetOptions().FetchSource();
        Convert();
    } catch (const std::exception &error) {
        const QString message = ErrorMessage(error);
        FConvertSession->SessionContext().NoteRunResult(ecFailed);
        FOutputer->OutputError(message);
        TLog::GetGlobalLogger().Error(QStringLiteral("In TConvertSessionExecutor.Execute, ")
                                      + message);
        result = false;
    }
    // Any error-level line of the run opens the report: row errors and the bad-file notice as
    // well as what ended an item or the run.
    TExceptionStat::ReportIfErrors(QStringLiteral("Convert Has Exception."));
    return result;
}

void TConvertSessionExecutor::DumpRecentSession()
{
    const QString fileName =
        AppDataFolder() + QStringLiteral("/recent.") + FConvertSession->DefaultExt();
    TLogger &log = TLog::GetGlobalLogger();
    const QString reason = CheckFileCreatable(fileName);
    if (!reason.isEmpty()) {
        log.Debug(QStringLiteral("Cannot create template session file \"") + fileName
                  + QStringLiteral("\": ") + reason);
        return;
    }
    try {
        FConvertSession->WriteToFile(fileName);
        log.Debug(LoadTextFile(fileName));
    } catch (const std::exception &error) {
        log.Debug(QStringLiteral("Cannot dump session file: ") + ErrorMessage(error));
    }
}

void TConvertSessionExecutor::BindOutputer()
{
    FConvertOutputer = dynamic_cast<TConvertOutputer *>(FOutputer);
    if (!FConvertOutputer)
        throw Exception(QStringLiteral("The outputer of a convert session must be a "
                                       "TConvertOutputer."));
    FConvertOutputer->SetStatus(&FConverter->Status());
    FConvertOutputer->BindEvents();
}

void TConvertSessionExecutor::Stop()
{
    FStopRequested = true;
    FConverter->Stop();
    if (FOutputer)
        FOutputer->Output(QStringLiteral("Stopped"));
}

void TConvertSessionExecutor::Convert()
{
    const QString noun = GetSetItemNoun(FConvertSession->ConvertTypeOptions().SourceType());
    FTotalRecords = 0;
    FResults.clear();
    OutputLine(QStringLiteral("Start Convert"));
    for (int i = 0; i < FItemCount && !FStopRequested; ++i)
        FResults.push_back(ConvertOne(i));
    FStopRequested = false;
    FinishOpenWriter();
    QStringList failed;
    QStringList succeeded;
    for (const TItemResult &result : FResults)
        (result.Status == Success && !result.Waiting ? succeeded : failed).append(result.Name);
    OutputLine(QStringLiteral("Total Convert Records: ") + QString::number(FTotalRecords));
    OutputLine(QStringLiteral("End Convert"));
    if (FItemCount > 1)
        OutputSetSummary(int(FResults.size()), failed, noun);
    if (FBatchOutputer)
        FBatchOutputer->Finish(FTotalRecords);
    FConvertSession->SourceSetOptions().AfterConvert(succeeded);
}

TConvertSessionExecutor::TItemResult TConvertSessionExecutor::ConvertOne(int index)
{
    const TSessionContext &context = FConvertSession->SessionContext();
    bool configured = true;
    QString configError;
    try {
        FConvertSession->ConfigOne(index);
    } catch (const std::exception &error) {
        configured = false;
        configError = ErrorMessage(error);
    }
    // Named by its source even when configuring it failed half way.
    TItemResult result;
    result.Name = FConvertSession->SourceSetOptions().SourceOptions().GetSourceName();
    if (result.Name.isEmpty())
        result.Name = QStringLiteral("Item on index: ") + QString::number(index);
    result.SourceName = FConvertSession->GetItemSourceName();
    result.DestName = FConvertSession->GetItemDestName();
    result.Status = Failed;
    if (!configured) {
        ReportException(configError, QStringLiteral("ConvertSession.ConfigOne(%1)").arg(index));
        ReportItemStatus(result);
        return result;
    }
    TConvertStatus &status = FConverter->Status();
    if (FConvertSession->NeedsConvert()) {
        try {
            FConverter->Execute();
        } catch (const std::exception &error) {
            const QString message = ErrorMessage(error);
            TLog::GetGlobalLogger().Debug(
                QStringLiteral("MaybeExceptReason: %1 , DataIndex: %2. ")
                    .arg(FConverter->Phase().isEmpty() ? message : FConverter->Phase())
                    .arg(FConverter->LoopCounter()));
            FTotalRecords += status.ProcessedRows;
            SettleWaitingItems();
            ReportException(message, QStringLiteral("GridDataConverter.Execute"));
            ReportItemStatus(result);
            return result;
        }
        SettleWaitingItems();
    }
    try {
        FConvertSession->AfterConvertOne(index);
    } catch (const std::exception &error) {
        TLog::GetGlobalLogger().Debug(QStringLiteral("ConvertSession.AfterConvertOne(%1): ")
                                          .arg(index)
                                      + ErrorMessage(error));
    }
    FTotalRecords += status.ProcessedRows;
    const bool partly = FConverter->Stopped() || status.ErrorCount > 0;
    context.NoteRunResult(partly ? ecPartly : ecSuccess);
    result.Status = partly ? QStringLiteral("Partly") : Success;
    result.Rows = status.ProcessedRows;
    result.Waiting = FConverter->WriterOpen();
    if (!result.Waiting)
        ReportItemStatus(result);
    return result;
}

void TConvertSessionExecutor::FinishOpenWriter()
{
    // A set whose run stopped, or whose last item failed before it started, leaves the writer
    // of the earlier items open: what they wrote is committed here.
    try {
        FConverter->FinishWriter();
    } catch (const std::exception &error) {
        ReportException(ErrorMessage(error), QStringLiteral("DataWriter.AfterWork"));
    }
    SettleWaitingItems();
}

// An item whose rows wait in the writer of a set is reported, and its file moved, only once a
// commit after its rows succeeded: the writer's final commit, or one that a lost connection
// shows to have come after them. When the connection or a failed commit takes rows of the
// waiting items, every one of them fails, also one that a commit in between may have saved
// (which one cannot be told): its file stays, rather than move without its rows.
void TConvertSessionExecutor::SettleWaitingItems()
{
    const TGridDataConverter::TWaitingRows waiting = FConverter->TakeWaitingRows();
    if (waiting.Fate == TGridDataConverter::TWaitingRows::Waiting)
        return;
    FTotalRecords = std::max<qint64>(0, FTotalRecords - waiting.LostRows);
    for (TItemResult &result : FResults) {
        if (!result.Waiting)
            continue;
        result.Waiting = false;
        if (waiting.Fate == TGridDataConverter::TWaitingRows::Lost) {
            result.Status = Failed;
            FConvertSession->SessionContext().NoteRunResult(ecFailed);
        }
        ReportItemStatus(result);
    }
}

void TConvertSessionExecutor::OutputSetSummary(int attempted, const QStringList &failed,
                                               const QString &noun)
{
    const auto count = [&noun](qsizetype n) { return QString::number(n) + u' ' + noun; };
    OutputLine(QStringLiteral("Total ") + count(FItemCount));
    OutputLine(QStringLiteral("Converted ") + count(attempted));
    OutputLine(QStringLiteral("Succeeded ") + count(attempted - failed.size()));
    OutputLine(QStringLiteral("Failed (partly) ") + count(failed.size()));
    if (failed.isEmpty())
        return;
    OutputLine(QStringLiteral("Failed (partly) ") + noun + u':');
    for (const QString &name : failed)
        OutputLine(name);
}

void TConvertSessionExecutor::OutputLine(const QString &text)
{
    FOutputer->Output(text);
    TLog::GetGlobalLogger().Debug(text);
}

void TConvertSessionExecutor::ReportException(const QString &message, const QString &place)
{
    FConvertSession->SessionContext().NoteRunResult(ecFailed);
    FOutputer->OutputError(QStringLiteral("Convert Failed"));
    FOutputer->OutputError(QStringLiteral("ConvertSessionExecutor.Convert ") + place
                           + QStringLiteral(" Exception"));
    FOutputer->OutputError(message);
    if (message.trimmed() == QLatin1String("I/O error 32"))
        FOutputer->Output(QStringLiteral("Please close data file if it is opened in other "
                                         "application."));
    TLog::GetGlobalLogger().Error(QStringLiteral("In ") + place + QStringLiteral(", ") + message);
}

void TConvertSessionExecutor::ReportItemStatus(const TItemResult &result)
{
    if (!FBatchOutputer)
        return;
    FBatchOutputer->BeginItem(result.SourceName);
    FBatchOutputer->SetStatus(result.Status);
    // A failed item shows no row count.
    if (result.Status != Failed)
        FBatchOutputer->SetRows(result.Rows);
    FBatchOutputer->SetDestName(result.DestName);
}

} // namespace tolvane
