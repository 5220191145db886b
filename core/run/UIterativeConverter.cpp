#include "core/run/UIterativeConverter.h"

#include "core/base/ULog.h"
#include "platform/UScopeGuard.h"

#include <QCoreApplication>

#include <algorithm>

namespace tolvane {

TIterativeConverter::~TIterativeConverter() = default;

void TIterativeConverter::Execute()
{
    const TScopeExit finalize([this] { Finalize(); });
    FStatus.ClearCounts();
    try {
        Init();
        StartConvert();
        RecordLoop();
        EndConvert();
    } catch (...) {
        AbandonConvert();
        throw;
    }
}

void TIterativeConverter::Init()
{
}

void TIterativeConverter::StartConvert()
{
    FStopped = false;
    FLoggedRowErrors = 0;
    CalcTotalRows();
    FStatus.Start();
}

void TIterativeConverter::EndConvert()
{
    if (!FStopped)
        FStatus.AdjustTotal();
    FStatus.Finish();
}

void TIterativeConverter::Finalize()
{
}

void TIterativeConverter::AbandonConvert()
{
}

bool TIterativeConverter::ConvertsAllRows()
{
    return FStatus.TotalRows == -1;
}

void TIterativeConverter::RecordLoop()
{
    FLoopCounter = 0;
    FPhase = QStringLiteral("HasNext");
    while (HasNext() && !ShouldStop()) {
        FPhase = QStringLiteral("ConvertOneRecord");
        ConvertOneRecord();
        FPhase = QStringLiteral("DoAfterConvertOneRecord");
        DoAfterConvertOneRecord();
        FPhase = QStringLiteral("Next");
        Next();
        ++FLoopCounter;
    }
}

bool TIterativeConverter::ShouldStop()
{
    if (FStopped || ErrorLimitExceeded())
        return true;
    // The row window and the row count end the loop here; a window of no rows stays before
    // its first row, and the rows it skips are never written.
    return !ConvertsAllRows()
           && (FStatus.TotalRows < GetRecordIndex() || GetRecordIndex() < 1);
}

bool TIterativeConverter::ErrorLimitExceeded()
{
    if (FErrorsToAllow <= 0 || FStatus.ErrorCount <= FErrorsToAllow)
        return false;
    FStatus.BreakText = QStringLiteral("Maxinum error count (") + QString::number(FErrorsToAllow)
                        + QStringLiteral(") exceeded. ");
    TLog::GetGlobalLogger().Info(FStatus.BreakText);
    FStatus.FireBreak();
    return true;
}

void TIterativeConverter::DoAfterConvertOneRecord()
{
    FStatus.ProcessedRows = std::max<std::int64_t>(0, GetRecordIndex() - FStatus.ErrorCount);
    FStatus.FireProgress();
    // The window stays alive and its Stop button can take effect while a run goes on. Serving
    // the queue costs a system call, so rows that follow each other closely share one serving.
    const double now = CurrentTick();
    if (now - FLastServedTick >= ServeIntervalMs && QCoreApplication::instance()) {
        FLastServedTick = now;
        QCoreApplication::processEvents();
    }
}

void TIterativeConverter::ReportRowError(const QString &text, const QString &message)
{
    FStatus.ErrorText = text + QStringLiteral("\r\n") + message;
    FStatus.FireError();
    if (FLoggedRowErrors < LoggedRowErrors) {
        ++FLoggedRowErrors;
        TLog::GetGlobalLogger().Error(message);
    }
}

void TIterativeConverter::ReportError(const QString &message)
{
    FStatus.ErrorText = QStringLiteral("On record index ") + QString::number(GetRecordIndex())
                        + QStringLiteral(", ") + message;
    FStatus.FireError();
    TLog::GetGlobalLogger().Error(message);
}

} // namespace tolvane
