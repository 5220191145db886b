#include "core/base/UDurations.h"

#include <cmath>
#include <limits>

namespace tolvane {

QString FormatDuration(std::int64_t milliseconds)
{
    // Halves go to the even second, as the default rounding mode does.
    const auto seconds =
        static_cast<std::int64_t>(std::nearbyint(static_cast<double>(milliseconds) / 1000.0));
    const std::int64_t hours = seconds / 3600;
    const std::int64_t minutes = (seconds % 3600) / 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

std::int64_t CalcRemainingTime(std::int64_t done, std::int64_t total, std::int64_t elapsed)
{
    if (done == 0 || total == 0)
        return 0;
    const double ratio = static_cast<double>(done) / static_cast<double>(total);
    const double remaining = static_cast<double>(elapsed) / ratio - static_cast<double>(elapsed);
    // A tiny share done gives a quotient beyond the 64-bit range, where the conversion is
    // undefined; such an estimate means "no end in sight".
    constexpr double Limit = 9223372036854775807.0;
    if (!(std::abs(remaining) < Limit))
        return remaining < 0 ? std::numeric_limits<std::int64_t>::min()
                             : std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(remaining);
}

} // namespace tolvane
