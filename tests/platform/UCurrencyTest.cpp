/*
 * Checks the currency type, a 64-bit integer holding ten-thousandths, against doubles, integers
 * and text. The rounding rule is the same for both sources, nearest with halves to even, but text
 * is judged on its decimal digits and a double on its binary value. Failures come in two forms:
 * the Try functions return false and leave the output untouched, the others raise EConvertError.
 */
#include "platform/UCurrency.h"

#include <gtest/gtest.h>

#include "LocaleSettings.h"

#include <cmath>

using namespace tolvane;

TEST(Currency, DoublesRoundToTheNearestTenThousandthHalvesToEven)
{
    // 0.03125 scales to exactly 312.5 and goes down to 312, while 0.09375 scales to 937.5 and goes
    // up to 938.
    const struct { double value; int64_t scaled; } cases[] = {
        {1.5, 15000},          {0.1, 1000},          {-0.1, -1000},
        {1.23456, 12346},      {-1.23456, -12346},
        // Exact halves (binary fractions) go to the even neighbour.
        {0.03125, 312},        {0.09375, 938},       {-0.03125, -312},
        // 0.00015 is held just below the half.
        {0.00015, 1},
        {900000000000000.0, 9000000000000000000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(DoubleToCurr(c.value).Value, c.scaled);
    }
    EXPECT_DOUBLE_EQ(CurrToDouble(Currency::FromScaled(12345)), 1.2345);
}

TEST(Currency, ValuesOutsideTheRangeRaise)
{
    // 1e15 scaled by 10000 is 1e19, beyond the 64-bit limit of about 9.22e18. NaN needs its own
    // check since comparisons with a range limit are false for it.
    for (double value : {1e15, -1e15, std::nan(""), double(INFINITY)}) {
        SCOPED_TRACE(value);
        Currency result = Currency::FromScaled(7);
        EXPECT_FALSE(TryDoubleToCurr(value, result));
        EXPECT_EQ(result.Value, 7);
        EXPECT_THROW(DoubleToCurr(value), EConvertError);
    }
    EXPECT_EQ(Int64ToCurr(-5).Value, -50000);
    EXPECT_THROW(Int64ToCurr(922337203685478), EConvertError);
}

TEST(Currency, TextsAreReadExactly)
{
    // Digits far behind the fourth place still decide a tie: 1.00005 is 10000.5 and goes to 10000,
    // but 1.000050001 lies above the half and goes to 10001. The text 15e-5 is an exact half and
    // becomes 2, whereas the double 0.00015 becomes 1.
    const struct { const char *text; bool german; bool ok; int64_t scaled; } cases[] = {
        {"1.5", false, true, 15000},
        {"1,5", true, true, 15000},
        {" -12.3456 ", false, true, -123456},
        {"1.00005", false, true, 10000},  // half: even
        {"1.00015", false, true, 10002},
        {"1.000050001", false, true, 10001},
        {"922337203685477.5807", false, true, INT64_MAX},
        {"-922337203685477.5808", false, true, INT64_MIN},
        {"922337203685477.5808", false, false, 0},
        {"1e3", false, true, 10000000},
        {"15e-5", false, true, 2},
        {"0.000000000000000000000000001", false, true, 0},
        {"1e30", false, false, 0},
        {"1,5", false, false, 0},
        {"abc", false, false, 0},
        {"", false, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Currency value = Currency::FromScaled(-7);
        const TFormatSettings settings = c.german ? GermanSettings() : TFormatSettings();
        EXPECT_EQ(TryStrToCurr(QString::fromUtf8(c.text), value, settings), c.ok);
        EXPECT_EQ(value.Value, c.ok ? c.scaled : -7);
    }
    EXPECT_THROW(StrToCurr(QStringLiteral("x"), TFormatSettings()), EConvertError);
}

TEST(Currency, TextHasNoTrailingZeros)
{
    // The minus must show even when the whole part is 0, as in -0.0001. INT64_MIN has no positive
    // counterpart in 64 bits, so plainly negating it before formatting would overflow.
    const struct { int64_t scaled; const char *c, *de; } cases[] = {
        {15000, "1.5", "1,5"},     {-15000, "-1.5", "-1,5"}, {30000, "3", "3"},
        {1, "0.0001", "0,0001"},   {-1, "-0.0001", "-0,0001"}, {0, "0", "0"},
        {INT64_MIN, "-922337203685477.5808", "-922337203685477,5808"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.c);
        EXPECT_EQ(CurrToStr(Currency::FromScaled(c.scaled), TFormatSettings()),
                  QString::fromUtf8(c.c));
        EXPECT_EQ(CurrToStr(Currency::FromScaled(c.scaled), GermanSettings()),
                  QString::fromUtf8(c.de));
        EXPECT_EQ(StrToCurr(QString::fromUtf8(c.de), GermanSettings()).Value, c.scaled);
    }
}
