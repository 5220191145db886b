/*
 * Joins the monotonic clock's seconds and nanoseconds into whole milliseconds, dropping the
 * remainder.
 */
#include "platform/UTicks.h"

#include <time.h>

namespace tolvane {

std::uint64_t GetTickCount64()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u
           + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

} // namespace tolvane
