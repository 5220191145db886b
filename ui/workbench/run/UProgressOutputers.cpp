/*
 * Turns the events of a run into text and bar positions on the run page. The row outputer goes
 * from Reset through DoStart and DoProgress to DoEnd, sending numbers to its monitor and lines to
 * the memo and the base outputer. The batch outputer counts items on a monitor of its own, which
 * it moves only once the current item has both a name and a destination.
 */
#include "ui/workbench/run/UProgressOutputers.h"

#include "core/base/UDurations.h"
#include "core/run/UConvertStatus.h"

#include <QPlainTextEdit>

namespace tolvane {

void TProgressConvertOutputer::BindControls(QProgressBar *bar, QLabel *message,
                                            QPlainTextEdit *memo, QLabel *percent, QLabel *notify)
{
    FMonitor.BindControls(bar, message, percent, notify);
    FMemo = memo;
}

void TProgressConvertOutputer::SetProgressStep(qint64 total)
{
    // Rounding up keeps total / step at 100 or below: 250 rows give (250 + 99) / 100 = 3, and
    // 10,000 give 100. An empty source still gets step 1, never 0.
    if (total < 100)
        FMonitor.SetStep(1);
    else if (total <= 10000)
        FMonitor.SetStep(int((total + 99) / 100));
    else
        FMonitor.SetStep(100);
}

void TProgressConvertOutputer::Reset()
{
    // The memo is optional, and the QPointer also turns null when the page destroys it, so it is
    // tested before each use.
    if (FMemo)
        FMemo->clear();
    FMonitor.Reset();
}

void TProgressConvertOutputer::Output(const QString &text)
{
    if (FMemo)
        FMemo->appendPlainText(text);
    TConvertOutputer::Output(text);
}

void TProgressConvertOutputer::DoError(TConvertStatus &status)
{
    // Only the error's own text goes out here; the notice line gets its hint in DoEnd.
    Output(status.ErrorText);
}

void TProgressConvertOutputer::DoBreak(TConvertStatus &)
{
    // The break text reaches the notice line when the item ends.
}

void TProgressConvertOutputer::DoStart(TConvertStatus &status)
{
    FMonitor.SetStartTick(CurrentTick());
    FMonitor.SetTotal(status.TotalRows);
    SetProgressStep(status.TotalRows);
    FMonitor.Progress(0);
}

// The bar follows the records read, rejected ones too: a run that has read every record ends
// at 100 %.
void TProgressConvertOutputer::DoProgress(TConvertStatus &status)
{
    FMonitor.Progress(status.HandledRows());
}

void TProgressConvertOutputer::DoEnd(TConvertStatus &status)
{
    // The total is taken from the status again, so one that changed after DoStart still ends up on
    // the bar.
    FMonitor.SetTotal(status.TotalRows);
    FMonitor.SetPosition(status.HandledRows());
    QString text = QString::number(status.ProcessedRows) + QStringLiteral(" records")
                   + QStringLiteral(",    Elapsed: ")
                   + FormatDuration(status.GetElapsedMilliseconds());
    if (!status.SourceDescription.isEmpty() && !status.DestDescription.isEmpty())
        text += QStringLiteral(".    ") + status.SourceDescription + QStringLiteral(",    ")
                + status.DestDescription;
    text += QStringLiteral(".    ");
    if (status.ErrorCount > 0)
        text += QString::number(status.ErrorCount) + QStringLiteral(" rows can not convert.");
    FMonitor.SetMessage(text);
    Output(text);
    OutputUnmatchedRows(status);
    // Both parts can appear together: the error hint first, then the break text. With neither, the
    // notice line is left as it stands.
    QString notice =
        status.ErrorText.isEmpty() ? QString() : QStringLiteral("Error, please see log.    ");
    notice += status.BreakText;
    if (!notice.isEmpty())
        FMonitor.SetNotice(notice);
}

void TProgressBatchOutputer::BindControls(QProgressBar *bar, QLabel *message,
                                          const QString &unitWord, QLabel *percent, QLabel *notify)
{
    FMonitor.BindControls(bar, message, percent, notify);
    FMonitor.SetUnitWord(unitWord);
    FMonitor.SetStep(1);
}

void TProgressBatchOutputer::BeginItem(const QString &itemName)
{
    FItemName = itemName;
    // An empty destination holds the display still until SetDestName supplies the new item's, so
    // no progress is shown for a half-known item.
    FDestName.clear();
    FRows = 0;
}

void TProgressBatchOutputer::SetStatus(const QString &statusText)
{
    // The comparison is with the exact text "Failed"; any other status counts. Five items with one
    // status each, one of them failed, leave the count at 4.
    if (statusText != QLatin1String("Failed"))
        ++FDoneCount;
    UpdateProgress();
}

void TProgressBatchOutputer::SetRows(qint64 count)
{
    FRows = count;
    UpdateProgress();
}

void TProgressBatchOutputer::SetDestName(const QString &name)
{
    FDestName = name;
    UpdateProgress();
}

void TProgressBatchOutputer::Reset()
{
    FMonitor.Reset();
    FMonitor.SetStartTick(CurrentTick());
    FItemName.clear();
    FDestName.clear();
    FDoneCount = 0;
    FRows = 0;
}

void TProgressBatchOutputer::SetItemCount(int count)
{
    FMonitor.SetTotal(count);
    FItemCount = count;
}

void TProgressBatchOutputer::Finish(qint64 totalRecords)
{
    FMonitor.AppendMessage(QStringLiteral("Total Records: ") + QString::number(totalRecords));
}

void TProgressBatchOutputer::ShowNotice(const QString &text)
{
    FMonitor.SetNotice(text);
}

void TProgressBatchOutputer::UpdateProgress()
{
    if (!FItemName.isEmpty() && !FDestName.isEmpty())
        FMonitor.Progress(FDoneCount);
}

} // namespace tolvane
