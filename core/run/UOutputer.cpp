/*
 * Turns the events of a convert status into lines of text. BindEvents hangs five handlers on the
 * status; when one is called, the log outputer builds its text from the status's fields and passes
 * it to Output, or to OutputError when it reports a failure. Output appends to the log file only
 * when a name is set. SetStatus has to come before BindEvents, and the outputer must live as long
 * as the status can call the handlers, since they hold its bare pointer.
 */
#include "core/run/UOutputer.h"

#include "core/base/UDurations.h"
#include "core/base/ULog.h"
#include "core/run/UConvertStatus.h"

namespace tolvane {

TOutputer::~TOutputer() = default;

void TOutputer::Reset()
{
}

void TOutputer::Output(const QString &text)
{
    // Private: the run's lines name the user's files, tables and rejected values.
    if (!FLogFileName.isEmpty())
        WriteLogLine(FLogFileName, text, 0600);
}

void TOutputer::OutputError(const QString &text)
{
    Output(text);
}

void TConvertOutputer::BindEvents()
{
    Q_ASSERT(FStatus);
    FStatus->OnError = [this](TConvertStatus &status) { DoError(status); };
    FStatus->OnBreak = [this](TConvertStatus &status) { DoBreak(status); };
    FStatus->OnStart = [this](TConvertStatus &status) { DoStart(status); };
    FStatus->OnEnd = [this](TConvertStatus &status) { DoEnd(status); };
    FStatus->OnProgress = [this](TConvertStatus &status) { DoProgress(status); };
}

void TConvertOutputer::OutputUnmatchedRows(const TConvertStatus &status)
{
    // OutputError is virtual, so in the log outputer this warning reaches OnErrorLine as well as
    // the file.
    if (status.UnmatchedRows > 0)
        OutputError(QString::number(status.UnmatchedRows)
                    + QStringLiteral(" records matched no row of the table and updated nothing."));
}

void TLogConvertOutputer::OutputError(const QString &text)
{
    // The error sink first: a log file that cannot be written must not hide the error.
    if (OnErrorLine)
        OnErrorLine(text);
    Output(text);
}

void TLogConvertOutputer::DoError(TConvertStatus &status)
{
    OutputError(status.ErrorText);
}

void TLogConvertOutputer::DoBreak(TConvertStatus &status)
{
    OutputError(status.BreakText);
}

void TLogConvertOutputer::DoStart(TConvertStatus &)
{
}

void TLogConvertOutputer::DoEnd(TConvertStatus &status)
{
    if (!status.SourceDescription.isEmpty() && !status.DestDescription.isEmpty()) {
        Output(status.SourceDescription);
        Output(status.DestDescription);
    }
    // With 1200 processed and 3 rejected rows the line reads "1200 records    Elapsed: ", the
    // duration, then ".  3 rows can not convert."
    QString line = QString::number(status.ProcessedRows) + QStringLiteral(" records")
                   + QStringLiteral("    Elapsed: ")
                   + FormatDuration(status.GetElapsedMilliseconds());
    if (status.ErrorCount > 0)
        line += QStringLiteral(".  ") + QString::number(status.ErrorCount)
                + QStringLiteral(" rows can not convert.");
    Output(line);
    OutputUnmatchedRows(status);
}

void TLogConvertOutputer::DoProgress(TConvertStatus &)
{
}

TBatchOutputer::~TBatchOutputer() = default;

} // namespace tolvane
