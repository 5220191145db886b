/*
 * Checks the SQL time stamps: which field values are valid, how a time zone offset is split into
 * hours and minutes, and how stamps convert to and from TDateTime. Offset values are converted to
 * local time, and the expected results are built from the machine's own offset. The last test
 * passes stamps as separate parts to the date formatting.
 */
#include "platform/USqlTimeStamp.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace tolvane;

TEST(SqlTimeStamp, ValidityFollowsTheCalendarAndAllowsBlankParts)
{
    // A date is either blank in all three parts or a real calendar date. Year 2024 with month 0 is
    // therefore invalid, while 0-0-0 passes with or without a time.
    const struct { TSQLTimeStamp value; bool valid; } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0}, true},
        {{0, 0, 0, 0, 0, 0, 999}, true},   // the fractions are not tested
        {{2024, 2, 29, 0, 0, 0, 0}, true},
        {{0, 0, 0, 10, 30, 0, 0}, true},    // a time without a date
        {{2024, 3, 5, 23, 59, 59, 0}, true},
        {{2023, 2, 29, 0, 0, 0, 0}, false},
        {{2024, 4, 31, 0, 0, 0, 0}, false},
        {{2024, 13, 1, 0, 0, 0, 0}, false},
        {{2024, 0, 1, 0, 0, 0, 0}, false},
        {{-1, 1, 1, 0, 0, 0, 0}, false},
        {{2024, 1, 1, 24, 0, 0, 0}, false},
        {{2024, 1, 1, 0, 60, 0, 0}, false},
        {{2024, 1, 1, 0, 0, 60, 0}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value.Year << '-' << c.value.Month << '-'
                                        << c.value.Day << ' ' << c.value.Hour << ':'
                                        << c.value.Minute << ':' << c.value.Second);
        EXPECT_EQ(IsValidSqlTimeStamp(c.value), c.valid);
        // The conversion must refuse whatever the validity check refuses.
        if (!c.valid) {
            EXPECT_THROW(SQLTimeStampToDateTime(c.value), EConvertError);
        }
    }
    // Negative minutes only where they carry the sign: with offset hours 0.
    const struct { int16_t hours, minutes; bool valid; } offsets[] = {
        {2, 75, false}, {2, 30, true}, {-2, 30, true}, {0, -30, true}, {0, -59, true},
        {0, -60, false}, {2, -30, false}, {-2, -30, false},
    };
    // Once the hours are not 0 they hold the sign, so 2:-30 and even -2:-30 are refused. The
    // minutes stay below 60 either way.
    for (const auto &o : offsets) {
        SCOPED_TRACE(testing::Message() << o.hours << ':' << o.minutes);
        EXPECT_EQ(IsValidSqlTimeStampOffset(WithOffset({2024, 1, 1, 0, 0, 0, 0}, o.hours,
                                                       o.minutes)),
                  o.valid);
    }
}

TEST(SqlTimeStamp, OffsetMinutesSplitIntoHoursAndMinutesAndBack)
{
    // The hours carry the sign; below an hour the minutes do.
    const struct { int minutes; int16_t hours, rest; } cases[] = {
        {330, 5, 30}, {-330, -5, 30}, {-60, -1, 0}, {30, 0, 30}, {-30, 0, -30},
        {-59, 0, -59}, {0, 0, 0}, {840, 14, 0},
    };
    // -330 becomes -5 and 30, and reading it back applies the sign of the hours to both: -(5 * 60
    // + 30). -30 becomes 0 and -30, because an hour of 0 cannot hold a sign.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.minutes);
        const TSQLTimeStampOffset value = WithOffsetMinutes({2024, 1, 1, 0, 0, 0, 0}, c.minutes);
        EXPECT_EQ(value.TimeZoneHour, c.hours);
        EXPECT_EQ(value.TimeZoneMinute, c.rest);
        EXPECT_EQ(OffsetMinutes(value), c.minutes);
    }
}

TEST(SqlTimeStamp, ConvertsToAndFromDateTime)
{
    const TSQLTimeStamp stamp{2024, 3, 5, 14, 7, 9, 123};
    const TDateTime value = EncodeDateTime(2024, 3, 5, 14, 7, 9, 123);
    EXPECT_EQ(SQLTimeStampToDateTime(stamp), value);
    EXPECT_EQ(DateTimeToSQLTimeStamp(value), stamp);
    // A blank stamp becomes day 0, which is 1899-12-30.
    EXPECT_EQ(SQLTimeStampToDateTime(TSQLTimeStamp{}), 0);
    // Before day 0 the fraction still counts forward from midnight: -1 is the 29th and .5 is noon,
    // so -1.5 is not noon of the 28th.
    EXPECT_EQ(SQLTimeStampToDateTime(TSQLTimeStamp{1899, 12, 29, 12, 0, 0, 0}), -1.5);
    EXPECT_EQ(DateTimeToSQLTimeStamp(-1.5), (TSQLTimeStamp{1899, 12, 29, 12, 0, 0, 0}));
    // The validity check ignores the fractions, but the conversion accepts no more than 999.
    EXPECT_THROW(SQLTimeStampToDateTime(TSQLTimeStamp{2024, 3, 5, 0, 0, 0, 1000}),
                 EConvertError);
}

TEST(SqlTimeStamp, OffsetValuesMoveToLocalTime)
{
    // The offsets below are taken relative to this one, so the expected times do not depend on the
    // machine's zone.
    const int local = LocalUtcOffsetMinutes();
    // A value written at the local offset stays as it is.
    const TSQLTimeStamp stamp{2024, 3, 5, 14, 7, 9, 123};
    const TSQLTimeStampOffset labelled = SQLTimeStampToSQLTimeStampOffset(stamp);
    EXPECT_EQ(OffsetMinutes(labelled), local);
    EXPECT_EQ(SQLTimeStampOffsetToSQLTimeStamp(labelled), stamp);

    // Two hours east of the local offset is two hours earlier here; fractions stay.
    TSQLTimeStampOffset east = WithOffsetMinutes(stamp, local + 120);
    EXPECT_EQ(SQLTimeStampOffsetToSQLTimeStamp(east), (TSQLTimeStamp{2024, 3, 5, 12, 7, 9, 123}));

    // Across midnight into the previous day, and before day 0 too.
    east.Hour = 1;
    // 01:07 less two hours is 23:07 on the day before.
    EXPECT_EQ(SQLTimeStampOffsetToSQLTimeStamp(east), (TSQLTimeStamp{2024, 3, 4, 23, 7, 9, 123}));
    // Day -1, so the step back crosses midnight where TDateTime values are negative.
    east.Year = 1899, east.Month = 12, east.Day = 29;
    EXPECT_EQ(SQLTimeStampOffsetToSQLTimeStamp(east),
              (TSQLTimeStamp{1899, 12, 28, 23, 7, 9, 123}));
}

TEST(SqlTimeStamp, FormatsThroughTheDateTimeLanguage)
{
    // A fixed locale keeps the day name and the separators independent of the machine.
    const TFormatSettings settings = TFormatSettings::FromLocale(QLocale::c());
    const TSQLTimeStamp stamp{2024, 3, 5, 14, 7, 9, 45};
    // Minutes are written nn because mm is the month; 45 milliseconds are padded to 045.
    EXPECT_EQ(FormatDateTimeParts(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz ddd"),
                                  SQLTimeStampParts(stamp), settings),
              QStringLiteral("2024-03-05 14:07:09.045 Tue"));
    // The general format leaves the time out at midnight.
    EXPECT_EQ(FormatDateTimeParts(QStringLiteral("c"),
                                  SQLTimeStampParts(TSQLTimeStamp{2024, 3, 5, 0, 0, 0, 0}),
                                  settings),
              QStringLiteral("2024-03-05"));
}
