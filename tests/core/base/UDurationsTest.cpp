#include "core/base/UDurations.h"

#include "QStringPrinter.h"
#include "Utf8Text.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace tolvane;
using tolvane::test::Q;

TEST(Durations, FormatDurationRoundsToWholeSecondsHalfToEven)
{
    const struct { std::int64_t ms; const char *expected; } cases[] = {
        {3723000, "01:02:03"}, {0, "00:00:00"}, {499, "00:00:00"}, {500, "00:00:00"},
        {1500, "00:00:02"}, {2500, "00:00:02"}, {59999, "00:01:00"},
        {Q_INT64_C(360000000), "100:00:00"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(FormatDuration(c.ms), Q(c.expected));
    }
    EXPECT_EQ(CalcRemainingTime(25, 100, 1000), 3000);
    EXPECT_EQ(CalcRemainingTime(0, 100, 1000), 0);
    EXPECT_EQ(CalcRemainingTime(10, 0, 1000), 0);
    // One unit of a huge total after a long time: beyond the 64-bit range.
    EXPECT_EQ(CalcRemainingTime(1, INT64_MAX, 1000000), INT64_MAX);
}
