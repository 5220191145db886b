#pragma once
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tolvane {

class TBatchOutputer;
class TConvertOutputer;
class TConvertSession;
class TGridDataConverter;
class TOutputer;
class TTaskSession;

// Runs a session and reports through an outputer; Stop may be called from the window while
// Execute runs.
class TSessionExecutor
{
public:
    virtual ~TSessionExecutor();

    // Neither is owned.
    virtual void SetSession(TTaskSession *session);
    void SetOutputer(TOutputer *outputer) { FOutputer = outputer; }
    // True when the run as a whole did not fail (items may have).
    virtual bool Execute() = 0;
    virtual void Stop() = 0;

protected:
    TTaskSession *FSession = nullptr;
    TOutputer *FOutputer = nullptr;
};

// Runs every item of a convert session in turn: configures it, converts it and reports it as
// "Success", "Partly" (rejected rows, or stopped) or "Failed"; one item's failure does not stop
// the next. An item of a set whose rows wait in the shared writer is reported once a commit
// after them succeeded, and as "Failed" when they were lost. The outcome of each item is noted
// as the run's result.
class TConvertSessionExecutor : public TSessionExecutor
{
public:
    TConvertSessionExecutor();
    ~TConvertSessionExecutor() override;

    // Also hands the session's item to the converter.
    void SetSession(TTaskSession *session) override;
    // Not owned; optional.
    void SetBatchOutputer(TBatchOutputer *outputer) { FBatchOutputer = outputer; }
    bool Execute() override;
    void Stop() override;

    TGridDataConverter &Converter() const { return *FConverter; }

private:
    // How an item ended, for the set summary, the batch outputer and the moving of its file.
    struct TItemResult
    {
        // Its source's location.
        QString Name;
        QString SourceName;
        QString DestName;
        // "Success", "Partly" or "Failed".
        QString Status;
        qint64 Rows = 0;
        // Its rows wait in the open writer of the set for a commit after them.
        bool Waiting = false;
    };

    void DumpRecentSession();
    void BindOutputer();
    void Convert();
    TItemResult ConvertOne(int index);
    void FinishOpenWriter();
    void SettleWaitingItems();
    void OutputSetSummary(int attempted, const QStringList &failed, const QString &noun);
    void OutputLine(const QString &text);
    void ReportException(const QString &message, const QString &place);
    void ReportItemStatus(const TItemResult &result);

    TConvertSession *FConvertSession = nullptr;
    TConvertOutputer *FConvertOutputer = nullptr;
    TBatchOutputer *FBatchOutputer = nullptr;
    std::unique_ptr<TGridDataConverter> FConverter;
    // The items of the run so far, in order.
    std::vector<TItemResult> FResults;
    int FItemCount = 0;
    bool FStopRequested = false;
    qint64 FTotalRecords = 0;
};

} // namespace tolvane
