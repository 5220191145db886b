#pragma once
#include <QString>

#include <cstdint>
#include <functional>

namespace tolvane {

// The figures of one item's run: rows to go, rows done and rows rejected, when it started and
// ended, and the texts the outputers show. The hooks tell the bound outputer of each event.
class TConvertStatus
{
public:
    using THook = std::function<void(TConvertStatus &status)>;

    // Processed 0, no errors, texts cleared, the clock started; then the start hook.
    void Start();
    // Processed 0 and no errors, without an event: an item that fails before it starts shows
    // none of the figures of the item before it.
    void ClearCounts();
    // The clock stopped; then the end hook.
    void Finish();
    // A run without rejected rows that did fewer rows than expected reports what it did.
    void AdjustTotal();
    std::int64_t GetElapsedMilliseconds() const;
    // The records the run has read so far, imported or rejected.
    std::int64_t HandledRows() const { return ProcessedRows + ErrorCount; }

    void FireError() { Fire(OnError); }
    void FireBreak() { Fire(OnBreak); }
    void FireProgress() { Fire(OnProgress); }

    // -1 while the reader gives no count.
    std::int64_t TotalRows = -1;
    std::int64_t ProcessedRows = 0;
    std::int64_t ErrorCount = 0;
    // Load type Update: rows written without error whose key matched no row of the table, so
    // that nothing changed for them. They count among the processed rows.
    std::int64_t UnmatchedRows = 0;
    double StartTick = 0;
    double EndTick = 0;
    QString BreakText;
    QString ErrorText;
    QString SourceDescription;
    QString DestDescription;

    THook OnStart;
    THook OnEnd;
    THook OnError;
    THook OnBreak;
    THook OnProgress;

private:
    void Fire(const THook &hook);
};

// Milliseconds of a monotonic clock.
double CurrentTick();

} // namespace tolvane
