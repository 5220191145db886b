/*
 * Pins down the packed decimal record: its byte layout, its conversions to and from text, doubles,
 * currency and integers, its ordering, and what happens when digits are cut. Many checks build a
 * record with Bcd() and read it back with Text(), so a change to the text conversion can make
 * unrelated tests fail. Text drops trailing zeros and so hides the stored scale; where precision
 * or scale matters, the tests read them from the record or through BcdPrecision and BcdScale.
 */
#include "platform/UBcd.h"

#include <gtest/gtest.h>

#include "LocaleSettings.h"

#include <cmath>

using namespace tolvane;

namespace {

// The default settings use a point as decimal separator. Invalid text raises EBcdException, so a
// mistyped literal fails its test instead of comparing a wrong value.
TBcd Bcd(const char *text)
{
    return StrToBcd(QString::fromUtf8(text), TFormatSettings());
}

QString Text(const TBcd &value)
{
    return BcdToStr(value, TFormatSettings());
}

} // namespace

TEST(Bcd, PacksTwoDigitsPerByteWithSignAndScale)
{
    const TBcd value = Bcd("-123.45");
    EXPECT_EQ(value.Precision, 5);
    // The top bit is the sign and the low bits hold the scale: 0x80 for minus plus 2 decimal
    // places.
    EXPECT_EQ(value.SignSpecialPlaces, 0x82);
    EXPECT_EQ(value.Fraction[0], 0x12);
    EXPECT_EQ(value.Fraction[1], 0x34);
    // Five digits fill two and a half bytes, so the fifth lands in the high half and the low half
    // stays zero.
    EXPECT_EQ(value.Fraction[2], 0x50);
    EXPECT_EQ(value.Fraction[3], 0x00);
    EXPECT_EQ(Bcd("0.5").Precision, 2); // one digit before the point
    EXPECT_EQ(BcdScale(Bcd("1.50")), 2);
    // Leading zeros are not counted but the trailing one is: 1200.50 has four digits before the
    // point and two after.
    EXPECT_EQ(BcdPrecision(Bcd("001200.50")), 6);
    EXPECT_EQ(Text(TBcd()), QStringLiteral("0")); // a record of zeros
}

TEST(Bcd, TextsRoundTrip)
{
    const struct { const char *text, *normal; } cases[] = {
        {"0", "0"},
        {"-0", "0"},
        {"1.50", "1.5"},
        {"007", "7"},
        {"-0.001", "-0.001"},
        {".5", "0.5"},
        {"+12", "12"},
        {"1234567890123456789012345678901234567890123456789012345678901234",
         "1234567890123456789012345678901234567890123456789012345678901234"},
        {"0.000000000000000000000000000000000000000000000000000000000000001",
         "0.000000000000000000000000000000000000000000000000000000000000001"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text(Bcd(c.text)), QString::fromUtf8(c.normal));
    }
    EXPECT_EQ(BcdToStr(Bcd("-1234.5"), GermanSettings()), QStringLiteral("-1234,5"));
    EXPECT_EQ(Text(StrToBcd(QStringLiteral("1234,5"), GermanSettings())), QStringLiteral("1234.5"));
}

TEST(Bcd, InvalidTextsFail)
{
    for (const char *text : {"", "-", "1.2.3", "1,5", "1e5", "12a", "--1", " . ",
                             "12345678901234567890123456789012345678901234567890123456789012345",
                             "0.0000000000000000000000000000000000000000000000000000000000000001"}) {
        SCOPED_TRACE(text);
        // The 7 must survive the failed call: TryStrToBcd leaves its output alone when it returns
        // false.
        TBcd value = Bcd("7");
        EXPECT_FALSE(TryStrToBcd(QString::fromUtf8(text), value, TFormatSettings()));
        EXPECT_EQ(Text(value), QStringLiteral("7"));
    }
    try {
        Bcd("x1");
        FAIL() << "no error";
    } catch (const EBcdException &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("'x1' is not a valid BCD value"));
    }
}

TEST(Bcd, CorruptRecordsRaise)
{
    TBcd digitOutOfRange = Bcd("12");
    // The low half of 0x1A is ten, which is no decimal digit. The other two records claim 3
    // decimal places out of 2 digits, and 65 digits where 64 is the limit.
    digitOutOfRange.Fraction[0] = 0x1A;
    TBcd scaleAbovePrecision = Bcd("12");
    scaleAbovePrecision.SignSpecialPlaces = 3;
    TBcd tooLong = Bcd("12");
    tooLong.Precision = 65;
    for (const TBcd *value : {&digitOutOfRange, &scaleAbovePrecision, &tooLong})
        EXPECT_THROW(Text(*value), EBcdException);
}

TEST(Bcd, ConvertsDoublesWithFifteenDigits)
{
    const struct { double value; const char *text; } cases[] = {
        {0.1, "0.1"},          {-2.5, "-2.5"},   {1e20, "100000000000000000000"},
        {1.5e-7, "0.00000015"}, {1.0 / 3, "0.333333333333333"}, {0, "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text(DoubleToBcd(c.value)), QString::fromUtf8(c.text));
        // The expected value comes from the text, not from c.value, because 1.0 / 3 has already
        // lost the digits after the fifteenth.
        EXPECT_DOUBLE_EQ(BcdToDouble(Bcd(c.text)), std::stod(c.text));
    }
    // Too small a value becomes zero, while too large a one raises: losing low digits is accepted,
    // losing high digits is not.
    EXPECT_EQ(Text(DoubleToBcd(1e-70)), QStringLiteral("0"));
    EXPECT_THROW(DoubleToBcd(1e70), EBcdOverflowException);
    EXPECT_THROW(DoubleToBcd(std::nan("")), EBcdException);
}

TEST(Bcd, ConvertsCurrencyAndIntegers)
{
    EXPECT_EQ(Text(CurrToBcd(Currency::FromScaled(-12345))), QStringLiteral("-1.2345"));
    // Currency keeps its four places even for a whole amount: 10000 scaled is 1.0000.
    EXPECT_EQ(BcdScale(CurrToBcd(Currency::FromScaled(10000))), 4);
    EXPECT_EQ(BcdToCurr(Bcd("1.23456")).Value, 12346);
    EXPECT_EQ(BcdToCurr(Bcd("1.23455")).Value, 12346); // half: even
    EXPECT_EQ(BcdToCurr(Bcd("-922337203685477.5808")).Value, INT64_MIN);
    // Scaled by 10000 this is 9223372036854780000, just above INT64_MAX.
    EXPECT_THROW(BcdToCurr(Bcd("922337203685478")), EBcdOverflowException);

    EXPECT_EQ(Text(Int64ToBcd(INT64_MIN)), QStringLiteral("-9223372036854775808"));
    EXPECT_EQ(BcdToInt64(Bcd("-9223372036854775808")), INT64_MIN);
    EXPECT_EQ(BcdToInt64(Bcd("-12.99")), -12); // the fraction is cut
    EXPECT_EQ(BcdToInt64(Bcd("0.5")), 0);
    EXPECT_THROW(BcdToInt64(Bcd("9223372036854775808")), EBcdOverflowException);
}

TEST(Bcd, ComparesByValue)
{
    const struct { const char *a, *b; int order; } cases[] = {
        {"1.5", "1.50", 0},   {"-0", "0", 0},     {"2", "10", -1},   {"-2", "-10", 1},
        {"-1", "1", -1},      {"0.001", "0.01", -1}, {"123.45", "123.449", 1},
        {"-0.5", "0", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        EXPECT_EQ(BcdCompare(Bcd(c.a), Bcd(c.b)), c.order);
        // Swapping the operands must flip the sign of the result and keep 0 at 0.
        EXPECT_EQ(BcdCompare(Bcd(c.b), Bcd(c.a)), -c.order);
    }
}

TEST(Bcd, NormalizeReportsLostDigits)
{
    // Digits outside the asked layout are cut at both ends, never rounded: 123.45 with one place
    // gives 123.4, and 1234 in three digits gives 234. The result is exact only if the cut digits
    // were zeros, as in 12.50 with one place. A value cut down to zero loses its minus sign.
    const struct { const char *value; int precision, places; const char *result; bool exact; } cases[] = {
        {"123.45", 7, 3, "123.45", true},
        {"123.45", 5, 1, "123.4", false},
        {"123.45", 3, 0, "123", false},
        {"1234", 3, 0, "234", false},
        {"-0.5", 4, 0, "0", false},
        {"12.50", 3, 1, "12.5", true},
        {"00012", 2, 0, "12", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        TBcd result;
        EXPECT_EQ(NormalizeBcd(Bcd(c.value), result, c.precision, c.places), c.exact);
        // The record takes the asked precision and scale even when the value needs fewer digits.
        EXPECT_EQ(result.Precision, c.precision);
        EXPECT_EQ(BcdScale(result), c.places);
        EXPECT_EQ(Text(result), QString::fromUtf8(c.result));
    }
    TBcd result;
    EXPECT_THROW(NormalizeBcd(Bcd("1"), result, 0, 0), EBcdException);
    EXPECT_THROW(NormalizeBcd(Bcd("1"), result, 65, 0), EBcdException);
    EXPECT_THROW(NormalizeBcd(Bcd("1"), result, 3, 4), EBcdException);
}
