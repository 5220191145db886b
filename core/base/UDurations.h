#pragma once
#include <QString>

#include <cstdint>

namespace tolvane {

// Durations as a run reports them.

// "hh:mm:ss" of the milliseconds rounded to whole seconds (halves to even); hours may pass 99.
QString FormatDuration(std::int64_t milliseconds);
// elapsed / (done / total) - elapsed, 0 when done or total is 0; an estimate beyond the 64-bit
// range gives the largest value.
std::int64_t CalcRemainingTime(std::int64_t done, std::int64_t total, std::int64_t elapsed);

} // namespace tolvane
