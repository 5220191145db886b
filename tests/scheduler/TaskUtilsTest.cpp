/*
 * Checks the scheduler's helpers for schedule masks, duration texts, boundary texts, system times,
 * job names and name comparison. Most checks are fixed input and output pairs. Dates are compared
 * as day counts built by EncodeDateTime. The format settings and the default locale outlive a
 * single test, so a test that touches them has to leave them as it found them.
 */
#include "scheduler/saTaskUtils.h"

#include "platform/UFormatSettings.h"

#include <gtest/gtest.h>

using namespace tolvane;

TEST(TaskUtils, MaskTextsListTheSetBitsInOrderAndIgnoreHigherBits)
{
    EXPECT_EQ(MonthsToStr(0), "");
    // Bit n stands for month n + 1: 0x801 has bits 0 and 11 set, giving 1 and 12.
    EXPECT_EQ(MonthsToStr(0x801), "1, 12");
    EXPECT_EQ(MonthsToStr(0x3 | 0x800 | 0xF000), "1, 2, 12");
    // Day names follow the format settings, so English must be in force before the next call.
    TFormatSettingsOverride english(TFormatSettings::FromLocaleName("en_US"));
    // Bit 0 is Sunday and bit 6 Saturday; bit 7 names no day and is dropped.
    EXPECT_EQ(DaysOfWeekToStr(0x41 | 0x80), "Sunday, Saturday");
    EXPECT_EQ(DaysOfWeekToStr(0), "");
}

TEST(TaskUtils, DurationsConvertBothWays)
{
    // Larger units appear only once reached, but the smaller ones are then written even when zero:
    // 1500 is 1440 + 60 + 0, hence P1DT1H0M.
    const struct { uint32_t minutes; const char *text; } toText[] = {
        {0, "PT0M"}, {59, "PT59M"}, {60, "PT1H0M"}, {1440, "P1DT0H0M"}, {1500, "P1DT1H0M"}};
    for (const auto &c : toText) {
        EXPECT_EQ(MinutesToDuration(c.minutes), c.text);
        EXPECT_EQ(DurationToMinutes(c.text), int32_t(c.minutes)) << c.text;
    }
    // An M before the T means months, after it minutes. Years, months and seconds add nothing to
    // the count.
    const struct { const char *text; int32_t minutes; } toMinutes[] = {
        {"PT1H30M", 90}, {"PT0S", 0}, {"P1D", 1440}, {"PT72H", 4320}, {"P1DT2H", 1560},
        {"P3D", 4320}, {"", 0}, {"PTxH", 0}, {"P1Y2M3DT4H5M6S", 3 * 1440 + 4 * 60 + 5},
        // Beyond 32 bits the count stays at its largest, never negative.
        {"P2000000D", INT32_MAX}, {"P1000000DT1000000000H", INT32_MAX}};
    for (const auto &c : toMinutes)
        EXPECT_EQ(DurationToMinutes(c.text), c.minutes) << c.text;
    // Seconds count only behind the T, so P5S gives 0.
    const struct { const char *text; qint64 seconds; } toSeconds[] = {
        {"PT30S", 30}, {"PT1M30S", 90}, {"PT0S", 0}, {"P1DT1S", 86401}, {"P5S", 0}, {"", 0}};
    for (const auto &c : toSeconds)
        EXPECT_EQ(DurationToSeconds(c.text), c.seconds) << c.text;
}

TEST(TaskUtils, BoundaryTextsReadFromFixedPlacesAndKeepTheGlobalSettings)
{
    const QString before = FormatSettings().ShortDateFormat;
    EXPECT_EQ(ISOTimeToDateTime(""), 0);
    EXPECT_DOUBLE_EQ(ISOTimeToDateTime("2024-03-05T07:30:00"), EncodeDateTime(2024, 3, 5, 7, 30, 0, 0));
    // The zone offset is ignored, not applied: the result stays 07:30.
    EXPECT_DOUBLE_EQ(ISOTimeToDateTime("2024-03-05T07:30:00+01:00"), EncodeDateTime(2024, 3, 5, 7, 30, 0, 0));
    EXPECT_THROW(ISOTimeToDateTime("2024-13-05T07:30:00"), EConvertError);
    EXPECT_THROW(ISOTimeToDateTime("nonsense"), EConvertError);
    // Compared after the throwing calls too, so a failed conversion must also leave the format
    // untouched.
    EXPECT_EQ(FormatSettings().ShortDateFormat, before);
}

TEST(TaskUtils, SystemTimesAreDayCountsAndZeroMeansNever)
{
    SYSTEMTIME t;
    EXPECT_LT(SysTimeToDateTime(t), 1.0);
    t.wYear = 2024, t.wMonth = 3, t.wDay = 5, t.wHour = 7, t.wMinute = 30, t.wSecond = 15;
    EXPECT_DOUBLE_EQ(SysTimeToDateTime(t), EncodeDateTime(2024, 3, 5, 7, 30, 15, 0));
    t.wYear = 2023, t.wMonth = 12, t.wDay = 31;
    EXPECT_DOUBLE_EQ(SysTimeToDateTime(DateTimeToSysTime(SysTimeToDateTime(t))), SysTimeToDateTime(t));
    // Half a day holds a time but no date, so the year is 0.
    EXPECT_EQ(DateTimeToSysTime(0.5).wYear, 0);
}

TEST(TaskUtils, JobNamesAndComparisons)
{
    EXPECT_EQ(AddJobExt("a.job"), "a.job");
    EXPECT_EQ(AddJobExt("a.JOB"), "a.JOB");
    // A foreign extension is kept and the job extension added behind it.
    EXPECT_EQ(AddJobExt("a.txt"), "a.txt.job");
    EXPECT_EQ(AddJobExt("Nightly"), "Nightly.job");
    EXPECT_EQ(RemoveJobExt("Backup.job"), "Backup");
    EXPECT_EQ(RemoveJobExt("Backup"), "Backup");
    EXPECT_EQ(TaskCompareText("abc", "ABC"), 0);
    EXPECT_LT(TaskCompareStr("ABC", "abc"), 0);
    EXPECT_GT(TaskCompareText("b", "A"), 0);
}

// Task names sort as the user's language sorts words, not by character codes.
TEST(TaskUtils, NamesSortInTheUsersLocale)
{
    // Holds the current default locale for the last line to restore.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // By character code the accented letters would come after z; here they sort beside their base
    // letters.
    const struct { const char *a, *b; } ordered[] = {
        {"\xC3\x84pfel", "apple"}, {"\xC3\x84pfel", "Zebra"}, {"\xC3\xA9t\xC3\xA9", "zoo"}};
    for (const auto &c : ordered) {
        EXPECT_LT(TaskCompareText(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), 0) << c.a << " " << c.b;
        EXPECT_GT(TaskCompareText(QString::fromUtf8(c.b), QString::fromUtf8(c.a)), 0) << c.a << " " << c.b;
    }
    EXPECT_EQ(TaskCompareText(QString::fromUtf8("\xC3\x84PFEL"), QString::fromUtf8("\xC3\xA4pfel")), 0);
    QLocale::setDefault(previous);
}
