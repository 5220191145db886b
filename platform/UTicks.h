#pragma once
#include <cstdint>

namespace tolvane {

// Milliseconds of a monotonic clock since an arbitrary start; never goes back and does not
// wrap in practice. For durations only.
std::uint64_t GetTickCount64();

} // namespace tolvane
