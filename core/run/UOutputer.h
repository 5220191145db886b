#pragma once
#include <QString>

#include <functional>

namespace tolvane {

class TConvertStatus;

// Receives the lines of a run. With a log file name set, each line is appended to that file
// with a timestamp; the window's outputer also shows it.
class TOutputer
{
public:
    virtual ~TOutputer();

    void SetLogFileName(const QString &fileName) { FLogFileName = fileName; }
    const QString &LogFileName() const { return FLogFileName; }

    virtual void BindEvents() = 0;
    virtual void Reset();
    virtual void Output(const QString &text);
    // A line that reports a failure, or a warning that rows are left out or imported empty:
    // output like any other line. Outputers whose run nobody watches also pass it on where a
    // person or a scheduler sees it.
    virtual void OutputError(const QString &text);

private:
    QString FLogFileName;
};

// An outputer bound to the status of an item: the status's events call its five handlers.
class TConvertOutputer : public TOutputer
{
public:
    // Not owned; bind the events after setting it.
    void SetStatus(TConvertStatus *status) { FStatus = status; }
    TConvertStatus *Status() const { return FStatus; }

    void BindEvents() override;
    virtual void DoError(TConvertStatus &status) = 0;
    virtual void DoBreak(TConvertStatus &status) = 0;
    virtual void DoStart(TConvertStatus &status) = 0;
    virtual void DoEnd(TConvertStatus &status) = 0;
    virtual void DoProgress(TConvertStatus &status) = 0;

protected:
    // At the end of an item of the load type Update: how many records matched no row, as a
    // warning, when any did. Without it an Update that changed nothing looks like a success.
    void OutputUnmatchedRows(const TConvertStatus &status);

private:
    TConvertStatus *FStatus = nullptr;
};

// The command line's outputer: errors, warnings, the error-limit text and each item's summary
// go to the log file. Failures and warnings also go to the error sink, when one is set (the
// command line's stderr).
class TLogConvertOutputer : public TConvertOutputer
{
public:
    void OutputError(const QString &text) override;
    void DoError(TConvertStatus &status) override;
    void DoBreak(TConvertStatus &status) override;
    void DoStart(TConvertStatus &status) override;
    // The source and destination lines, then processed rows, elapsed time and rejected rows.
    void DoEnd(TConvertStatus &status) override;
    void DoProgress(TConvertStatus &status) override;

    std::function<void(const QString &text)> OnErrorLine;
};

// The run page's table of the items of a set, filled as the items run.
class TBatchOutputer
{
public:
    virtual ~TBatchOutputer();
    virtual void BeginItem(const QString &itemName) = 0;
    virtual void SetStatus(const QString &statusText) = 0;
    virtual void SetRows(qint64 count) = 0;
    virtual void SetDestName(const QString &name) = 0;
    virtual void Reset() = 0;
    virtual void SetItemCount(int count) = 0;
    virtual void Finish(qint64 totalRecords) = 0;
    virtual void ShowNotice(const QString &text) = 0;
};

} // namespace tolvane
