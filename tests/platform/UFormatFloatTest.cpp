/*
 * Checks number formatting through tables of format, value and expected text. Most tests hand
 * their table to one helper, which uses default settings; the last one passes settings of its own
 * to vary the separators. The tables move from digit places and rounding to sections, scientific
 * form and the cases where the format is set aside.
 */
#include "platform/UFormatFloat.h"

#include <gtest/gtest.h>

#include <limits>
#include <span>
#include <string>

#include "LocaleSettings.h"

using namespace tolvane;

namespace {

struct TFormatCase
{
    const char *format;
    double value;
    const char *expected;
};

// The trace names the format and value, since a failure inside this shared loop would not show
// which row caused it.
void ExpectFormats(std::span<const TFormatCase> cases)
{
    for (const TFormatCase &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " with " + std::to_string(c.value));
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value, TFormatSettings()),
                  QString::fromUtf8(c.expected));
    }
}

} // namespace

TEST(FormatFloat, DigitPlacesPointAndThousands)
{
    // "0" forces a digit and "#" shows one only if needed, so 0.5 under "#.##" gives ".5" and 0
    // under "#" gives nothing.
    const TFormatCase cases[] = {
        {"0.00", 1.5, "1.50"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0", -1234, "-1,234"},
        {"0,000.0", 5, "0,005.0"},
        {"#.##", 0.5, ".5"},
        {"0.##", 1, "1"},
        {"00000", 42, "00042"},
        {"#", 0, ""},
        {"0-00", 12345, "123-45"}, // digits beyond the places go to the first one
        {"0.0.0", 1.25, "1.25"},   // only the first point counts
        {".00", 1.5, "1.50"},
        {"0 m", 3, "3 m"},
    };
    ExpectFormats(cases);
}

TEST(FormatFloat, RoundsHalfAwayFromZeroOnTheShortestDecimalForm)
{
    // The double nearest 1.005 lies slightly below it, so rounding its exact value would give
    // 1.00; its shortest decimal form "1.005" gives 1.01. A negative value that rounds to zero
    // loses its sign.
    const TFormatCase cases[] = {
        {"0", 2.5, "3"},        {"0", -2.5, "-3"},      {"0.00", 0.125, "0.13"},
        {"0.00", 1.005, "1.01"}, {"0.00", 0.995, "1.00"}, {"0.##", -0.001, "0"},
        {"#,##0.00", -0.004, "0.00"},
    };
    ExpectFormats(cases);
}

TEST(FormatFloat, SectionsForPositiveNegativeAndZero)
{
    const TFormatCase cases[] = {
        {"0.00;(0.00)", 1.5, "1.50"},
        {"0.00;(0.00)", -1.5, "(1.50)"},
        {"0.00;(0.00)", 0, "0.00"},
        {"0.00;(0.00);'nil'", 0, "nil"},
        {"0.00;(0.00);'nil'", -0.001, "nil"}, // rounds to zero under its own section
        {"0.00;;'nil'", -2, "-2.00"},          // an empty section gives way to the first
        {"'a;b' 0;(0)", 3, "a;b 3"},            // a quoted ";" separates nothing
        {"'a;b' 0;(0)", -3, "(3)"},
    };
    ExpectFormats(cases);
}

TEST(FormatFloat, ScientificFormAndQuotedText)
{
    // Without a place before the point the mantissa stays below one, so 1.5 becomes ".15E+01".
    // "E-" shows a sign only for negative exponents, while "E+" always shows one.
    const TFormatCase cases[] = {
        {"0.000E+00", 12345, "1.235E+04"},
        {"0.0E-0", 12345, "1.2E4"},
        {"0.0e-00", 0.00012, "1.2e-04"},
        {"0.00E+00", 0, "0.00E+00"},
        {"0.##E+0", -1.5, "-1.5E+0"},
        {".00E+00", 1.5, ".15E+01"},
        {"'Total: '#,##0.00' $'", 1234.5, "Total: 1,234.50 $"},
        {"\"0.0\" 0.0", 2, "0.0 2.0"}, // quoted places are text
        {"0 E x", 2, "2 E x"},         // an E without a sign is text
        {"'open", 2, "open"},
    };
    ExpectFormats(cases);
}

TEST(FormatFloat, GeneralFormForNoFormatHugeValuesAndNonNumbers)
{
    // From 1E18 on, plain places give way to the general form, but a scientific format still
    // applies to 1e20.
    const TFormatCase cases[] = {
        {"", 1.5, "1.5"},
        {";(0)", 2.25, "2.25"},
        {"0", 1e20, "1E20"},
        {"0", 999999999999999999.0, "1E18"},
        {"0.00E+00", 1e20, "1.00E+20"},
        {"0.00", std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {"0.00", -std::numeric_limits<double>::infinity(), "-INF"},
    };
    ExpectFormats(cases);
}

TEST(FormatFloat, SeparatorsComeFromTheSettings)
{
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234.5, GermanSettings()),
              QStringLiteral("1.234,50"));
    TFormatSettings noGroups;
    // A null separator turns grouping off even though the format has a comma.
    noGroups.ThousandSeparator = QChar();
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0"), 1234567, noGroups), QStringLiteral("1234567"));
}
