#pragma once
#include <QString>
#include <QStringList>

#include <memory>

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
// the next. The outcome of each item is noted as the run's result.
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
    void DumpRecentSession();
    void BindOutputer();
    void Convert();
    // False when the item failed.
    bool ConvertOne(int index, QString &itemName);
    void FinishOpenWriter();
    void OutputSetSummary(int attempted, const QStringList &failed, const QString &noun);
    void OutputLine(const QString &text);
    void ReportException(const QString &message, const QString &place);
    void ReportItemStatus(const QString &status);

    TConvertSession *FConvertSession = nullptr;
    TConvertOutputer *FConvertOutputer = nullptr;
    TBatchOutputer *FBatchOutputer = nullptr;
    std::unique_ptr<TGridDataConverter> FConverter;
    int FItemCount = 0;
    bool FStopRequested = false;
    qint64 FTotalRecords = 0;
};

} // namespace tolvane
