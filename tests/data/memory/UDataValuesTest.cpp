/*
 * Tests decimals held as packed digits, date values counted in days, and SQL timestamps with and
 * without a time zone offset. Decimal cases go through two mirrored helpers: Bcd packs a digit
 * string and Digits unpacks the result, so expectations can be written as text. Digits keeps
 * leading and trailing zeros, which makes a text comparison check precision and places too. The
 * last two fields of an offset timestamp are the zone's hours and minutes.
 */
#include "data/memory/UDataValues.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {
// A decimal from its digits ("0012.3400" style: digits with an optional point).
TBcd Bcd(const char *digits, bool negative = false)
{
    TBcd value;
    // Stays -1 until a point is met, so that digits after it can be told from digits before it;
    // without a point the result gets 0 places.
    int count = 0, places = -1;
    for (const char *p = digits; *p; ++p) {
        if (*p == '.') {
            places = 0;
            continue;
        }
        const int d = *p - '0';
        // Two digits share a byte, the earlier one in the high half: "0012.3400" becomes 00 12 34
        // 00 with precision 8 and 4 places. The |= relies on Fraction starting out zeroed.
        value.Fraction[count / 2] |= uint8_t(count % 2 == 0 ? d << 4 : d);
        ++count;
        if (places >= 0)
            ++places;
    }
    value.Precision = uint8_t(count);
    value.SignSpecialPlaces = uint8_t((negative ? 0x80 : 0) | (places < 0 ? 0 : places));
    return value;
}

std::string Digits(const TBcd &value)
{
    std::string text;
    const int places = value.SignSpecialPlaces & 0x3F;
    for (int i = 0; i < value.Precision; ++i) {
        // With 0 places this position equals Precision, which the loop does not reach, so whole
        // numbers get no point.
        if (i == value.Precision - places)
            text += '.';
        const uint8_t b = value.Fraction[i / 2];
        text += char('0' + (i % 2 == 0 ? b >> 4 : b & 15));
    }
    return text;
}
} // namespace

TEST(DecimalValues, SignificantDigitsAndPlaces)
{
    // Zeros at both ends do not count, even before the point: 1200 has two significant digits, and
    // zero has none.
    EXPECT_EQ(BcdSignificantDigits(Bcd("0012.3400")), 4);
    EXPECT_EQ(BcdSignificantDigits(Bcd("1200")), 2);
    EXPECT_EQ(BcdSignificantDigits(Bcd("000")), 0);
    EXPECT_EQ(BcdSignificantPlaces(Bcd("12.3400")), 2);
    EXPECT_EQ(BcdSignificantPlaces(Bcd("5.000")), 0);
    EXPECT_EQ(BcdSignificantPlaces(Bcd("1.1")), 1);
    EXPECT_EQ(BcdSignificantPlaces(Bcd("5.10")), 1);
    EXPECT_TRUE(BcdIsIntegral(Bcd("5.000")));
    EXPECT_FALSE(BcdIsIntegral(Bcd("5.001")));
}

TEST(DecimalValues, AdjustBcdPrecision)
{
    // The precision includes the places, so 5 and 1 leave four integer digits: 123.45 becomes
    // 0123.4. The result is exact only if the digits lost are zeros; 1234 cut to three digits
    // loses its leading 1.
    const struct { const char *value; int precision, places; const char *expected; bool exact; }
        cases[] = {{"123.45", 5, 1, "0123.4", false}, {"123.45", 7, 3, "0123.450", true},
                   {"123.45", 3, 0, "123", false},    {"1234", 3, 0, "234", false},
                   {"0012.30", 4, 1, "012.3", true},  {"123.45", 5, 2, "123.45", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        TBcd result;
        EXPECT_EQ(AdjustBcdPrecision(Bcd(c.value, true), result, c.precision, c.places), c.exact);
        EXPECT_EQ(Digits(result), c.expected);
        EXPECT_EQ(result.SignSpecialPlaces & 0x80, 0x80);
        // Bytes past the last digit must be cleared: with precision 5 the digits fill bytes 0 to
        // 2, so the check starts at 3.
        for (int b = (c.precision + 1) / 2; b < 32; ++b)
            EXPECT_EQ(result.Fraction[b], 0);
    }
    TBcd untouched = Bcd("7");
    // 32 bytes hold 64 digits, so 65 is refused and the target keeps its old value.
    EXPECT_FALSE(AdjustBcdPrecision(Bcd("1"), untouched, 65, 0));
    EXPECT_EQ(Digits(untouched), "7");
    // 1e20 is beyond a 64-bit integer, while 1e18 still fits.
    EXPECT_EQ(PowerOfTen(20), 1e20);
    EXPECT_EQ(PowerOfTen(18), 1e18);
}

TEST(DateValues, EncodingAndTimestamps)
{
    TDateTime value = 99;
    // Day 0 is 30 December 1899; the 99 set before shows that the zero was really written.
    EXPECT_TRUE(TryEncodeDateValue(1899, 12, 30, value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(TryEncodeDateValue(1, 1, 1, value));
    EXPECT_EQ(value, 1 - 693594);
    EXPECT_FALSE(TryEncodeDateValue(2023, 2, 29, value));
    // Before day 0 the time still counts away from zero: day -1 at noon is -1 - 0.5, not -1 + 0.5.
    EXPECT_TRUE(TryEncodeDateTimeValue(1899, 12, 29, 12, 0, 0, 0, value));
    EXPECT_EQ(value, -1.5);
    EXPECT_FALSE(TryEncodeTimeValue(24, 0, 0, 0, value));
    EXPECT_THROW(EncodeDateTimeValue(2020, 13, 1, 0, 0, 0, 0), EConvertError);
    // Milliseconds come first, then the day: 43200000 is half of 86400000, and day 693594 is day 0
    // of TDateTime.
    EXPECT_EQ(TimeStampToDateTimeValue({43200000, 693594}), 0.5);
    try {
        TimeStampToDateTimeValue({5, 0});
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'0.5' is not a valid timestamp"));
    }
}

TEST(SqlTimeStamps, CompareAndMoveToUtc)
{
    TSQLTimeStamp a{2024, 1, 1, 10, 0, 0, 5}, b{2024, 1, 1, 10, 0, 0, 7};
    EXPECT_EQ(CompareSqlTimeStamps(a, b), -1);
    EXPECT_EQ(CompareSqlTimeStamps(b, a), 1);
    EXPECT_EQ(CompareSqlTimeStamps(a, a), 0);

    TSQLTimeStampOffset plusTwo{2024, 1, 1, 10, 0, 0, 0, 2, 0};
    TSQLTimeStampOffset utc{2024, 1, 1, 8, 0, 0, 0, 0, 0};
    EXPECT_EQ(CompareSqlTimeStampOffsets(plusTwo, utc), 0);

    // Two hours back from 01:00 on 1 January crosses into the previous year. The result keeps the
    // original offset fields although its time is now UTC.
    const TSQLTimeStampOffset early = SqlTimeStampOffsetToUtc({2024, 1, 1, 1, 0, 0, 0, 2, 0});
    EXPECT_EQ(early, (TSQLTimeStampOffset{2023, 12, 31, 23, 0, 0, 0, 2, 0}));
    // The minutes follow the sign of the hour: -1 and 30 mean 90 minutes behind UTC, so 23:30
    // becomes 01:00 on the day after 29 February.
    const TSQLTimeStampOffset late = SqlTimeStampOffsetToUtc({2024, 2, 29, 23, 30, 0, 0, -1, 30});
    EXPECT_EQ(late, (TSQLTimeStampOffset{2024, 3, 1, 1, 0, 0, 0, -1, 30}));
}

TEST(SqlTimeStamps, OffsetsBelowAnHourMoveToUtcByTheirSign)
{
    // Both are 09:30 UTC.
    EXPECT_EQ(CompareSqlTimeStampOffsets({2024, 1, 1, 10, 0, 0, 0, 0, 30},
                                         {2024, 1, 1, 9, 30, 0, 0, 0, 0}),
              0);
    // With a zero hour the minutes carry their own sign, so 0 and -30 turn 10:00 into 10:30.
    // Otherwise the hour's sign rules: -5 and 30 give 15:30.
    const struct { TSQLTimeStampOffset value, utc; } cases[] = {
        {{2024, 1, 1, 10, 0, 0, 0, 0, 30}, {2024, 1, 1, 9, 30, 0, 0, 0, 30}},
        {{2024, 1, 1, 10, 0, 0, 0, 0, -30}, {2024, 1, 1, 10, 30, 0, 0, 0, -30}},
        {{2024, 1, 1, 0, 10, 0, 0, 0, 45}, {2023, 12, 31, 23, 25, 0, 0, 0, 45}},
        {{2024, 2, 29, 23, 30, 5, 7, 0, -59}, {2024, 3, 1, 0, 29, 5, 7, 0, -59}},
        {{2024, 1, 1, 10, 0, 0, 0, 5, 30}, {2024, 1, 1, 4, 30, 0, 0, 5, 30}},
        {{2024, 1, 1, 10, 0, 0, 0, -5, 30}, {2024, 1, 1, 15, 30, 0, 0, -5, 30}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value.TimeZoneHour << ':' << c.value.TimeZoneMinute
                                        << " at " << c.value.Hour << ':' << c.value.Minute);
        EXPECT_EQ(SqlTimeStampOffsetToUtc(c.value), c.utc);
    }
}

TEST(SqlTimeStamps, Format)
{
    TFormatSettings settings = TFormatSettings::FromLocaleName(QStringLiteral("C"));
    settings.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    settings.LongTimeFormat = QStringLiteral("hh:nn:ss");
    const TSQLTimeStamp value{2024, 3, 5, 14, 7, 9, 123};
    EXPECT_EQ(SqlTimeStampToStr(QStringLiteral("yyyy-mm-dd hh:nn:ss"), value, settings),
              QStringLiteral("2024-03-05 14:07:09"));
    EXPECT_EQ(SqlTimeStampToStr(QStringLiteral("h:nn am/pm"), value, settings),
              QStringLiteral("2:07 pm"));
    // The fraction is padded on the left to the length of the run, 123 to 00123, and quoted text
    // is copied without its quotes.
    EXPECT_EQ(SqlTimeStampToStr(QStringLiteral("ss.zzzzz 'zz'"), value, settings),
              QStringLiteral("09.00123 zz"));
    // Without a format the settings' own are used, and a midnight time is left out.
    EXPECT_EQ(SqlTimeStampToStr(QString(), TSQLTimeStamp{2024, 3, 5, 0, 0, 0, 0}, settings),
              QStringLiteral("2024-03-05"));
    // The fraction digits of a "z" run hold in the settings' own formats as well.
    settings.LongTimeFormat = QStringLiteral("hh:nn:ss.zzz");
    const TSQLTimeStamp fine{2024, 3, 5, 14, 7, 9, 123456};
    for (const char *format : {"c", "tt", "yyyy-mm-dd tt"})
        EXPECT_TRUE(SqlTimeStampToStr(QLatin1String(format), fine, settings).endsWith(u"14:07:09.123"))
            << format << ": " << SqlTimeStampToStr(QLatin1String(format), fine, settings).toStdString();
    // A run counts for at most seven digits, so nine of them pad 123456 to just 0123456.
    EXPECT_EQ(SqlTimeStampToStr(QStringLiteral("zzzzzzzzz"), fine, settings), QStringLiteral("0123456"));
}
