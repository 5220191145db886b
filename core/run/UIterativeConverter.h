#pragma once
#include "core/run/UConvertStatus.h"

#include <QString>

namespace tolvane {

// Runs one item row by row: prepares, starts, loops over the rows until the source ends, the
// error limit is passed or a stop is asked for, then ends and cleans up. Rows that fail are
// counted and reported through the status; they never end the item.
class TIterativeConverter
{
public:
    // How many rows of an item log their error on "Global".
    static constexpr int LoggedRowErrors = 5;
    // The window's queue is served after a row when this long has passed since it last was.
    static constexpr double ServeIntervalMs = 20;

    virtual ~TIterativeConverter();

    // One item: Init, StartConvert, the record loop and EndConvert; Finalize whatever happens.
    // An error of a step propagates after AbandonConvert and Finalize.
    void Execute();
    void Stop() { FStopped = true; }
    bool Stopped() const { return FStopped; }

    TConvertStatus &Status() { return FStatus; }
    // 0 allows any number of rejected rows.
    void SetErrorsToAllow(int count) { FErrorsToAllow = count; }
    int ErrorsToAllow() const { return FErrorsToAllow; }
    // What the record loop was doing, and how many rows it completed: where an item failed.
    const QString &Phase() const { return FPhase; }
    int LoopCounter() const { return FLoopCounter; }

protected:
    virtual void Init();
    virtual void StartConvert();
    virtual void EndConvert();
    virtual void Finalize();
    // Called when a step after Init raised: the cleanup that must run before the error goes on.
    virtual void AbandonConvert();
    virtual bool HasNext() = 0;
    virtual void Next() = 0;
    virtual void ConvertOneRecord() = 0;
    virtual bool ConvertsAllRows();
    virtual void CalcTotalRows() = 0;
    virtual int GetRecordIndex() = 0;

    // A rejected row: counted already by the caller.
    void ReportRowError(const QString &text, const QString &message);
    // A failure outside a row, at the record the run stands on.
    void ReportError(const QString &message);

    TConvertStatus FStatus;

private:
    void RecordLoop();
    bool ShouldStop();
    bool ErrorLimitExceeded();
    void DoAfterConvertOneRecord();

    bool FStopped = false;
    int FErrorsToAllow = 0;
    int FLoggedRowErrors = 0;
    int FLoopCounter = 0;
    QString FPhase;
    double FLastServedTick = 0;
};

} // namespace tolvane
