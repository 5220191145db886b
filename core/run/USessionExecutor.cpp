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

namespace tolvane {

namespace {

const QString Failed = QStringLiteral("Failed");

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
    QStringList failed;
    QStringList succeeded;
    OutputLine(QStringLiteral("Start Convert"));
    int attempted = 0;
    for (int i = 0; i < FItemCount && !FStopRequested; ++i) {
        ++attempted;
        QString itemName;
        if (ConvertOne(i, itemName))
            succeeded.append(itemName);
        else
            failed.append(itemName);
    }
    FStopRequested = false;
    FinishOpenWriter();
    OutputLine(QStringLiteral("Total Convert Records: ") + QString::number(FTotalRecords));
    OutputLine(QStringLiteral("End Convert"));
    if (FItemCount > 1)
        OutputSetSummary(attempted, failed, noun);
    if (FBatchOutputer)
        FBatchOutputer->Finish(FTotalRecords);
    FConvertSession->SourceSetOptions().AfterConvert(succeeded);
}

bool TConvertSessionExecutor::ConvertOne(int index, QString &itemName)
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
    itemName = FConvertSession->SourceSetOptions().SourceOptions().GetSourceName();
    if (itemName.isEmpty())
        itemName = QStringLiteral("Item on index: ") + QString::number(index);
    if (!configured) {
        ReportException(configError, QStringLiteral("ConvertSession.ConfigOne(%1)").arg(index));
        return false;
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
            ReportException(message, QStringLiteral("GridDataConverter.Execute"));
            return false;
        }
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
    ReportItemStatus(partly ? QStringLiteral("Partly") : QStringLiteral("Success"));
    return !partly;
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
    ReportItemStatus(Failed);
    TLog::GetGlobalLogger().Error(QStringLiteral("In ") + place + QStringLiteral(", ") + message);
}

void TConvertSessionExecutor::ReportItemStatus(const QString &status)
{
    if (!FBatchOutputer)
        return;
    FBatchOutputer->BeginItem(FConvertSession->GetItemSourceName());
    FBatchOutputer->SetStatus(status);
    // The status of a failed item may still hold the previous item's figures.
    if (status != Failed)
        FBatchOutputer->SetRows(FConverter->Status().ProcessedRows);
    FBatchOutputer->SetDestName(FConvertSession->GetItemDestName());
}

} // namespace tolvane
