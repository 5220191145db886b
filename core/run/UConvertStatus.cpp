/*
 * Start and Finish update the counts, texts and clock before calling their hook, so the hook reads
 * the new values.
 */
#include "core/run/UConvertStatus.h"

#include <chrono>

namespace tolvane {

double CurrentTick()
{
    using namespace std::chrono;
    return double(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void TConvertStatus::Fire(const THook &hook)
{
    if (hook)
        hook(*this);
}

void TConvertStatus::ClearCounts()
{
    ProcessedRows = 0;
    ErrorCount = 0;
    UnmatchedRows = 0;
}

void TConvertStatus::Start()
{
    ClearCounts();
    BreakText.clear();
    ErrorText.clear();
    StartTick = CurrentTick();
    Fire(OnStart);
}

void TConvertStatus::Finish()
{
    EndTick = CurrentTick();
    Fire(OnEnd);
}

void TConvertStatus::AdjustTotal()
{
    // An unknown total of -1 is replaced too: 98 rows without errors give 98, one error leaves -1.
    if (ErrorCount == 0 && ProcessedRows != TotalRows)
        TotalRows = ProcessedRows;
}

std::int64_t TConvertStatus::GetElapsedMilliseconds() const
{
    // Measured up to now, not to EndTick, so it keeps growing after Finish.
    return std::int64_t(CurrentTick() - StartTick);
}

} // namespace tolvane
