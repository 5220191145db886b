#include "core/read/UNumberFormatParser.h"

#include "platform/UFormatSettings.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

struct TNumberCase
{
    const char *text;
    TNumberFormat kind;
    const char *forDB, *forSql;
};

void CheckCases(const char *localeName, const std::vector<TNumberCase> &cases)
{
    const TFormatSettingsOverride locale(
        TFormatSettings::FromLocaleName(QString::fromUtf8(localeName)));
    const TNumberFormatParser parser;
    for (const TNumberCase &c : cases) {
        SCOPED_TRACE(testing::Message() << localeName << " " << c.text);
        const QString text = QString::fromUtf8(c.text);
        const TNumberFormat kind = parser.Classify(text);
        EXPECT_EQ(NumberFormatName(kind), std::string(NumberFormatName(c.kind)));
        EXPECT_EQ(parser.Convert(text, kind, QStringLiteral("DB")), QString::fromUtf8(c.forDB));
        EXPECT_EQ(parser.Convert(text, kind, QStringLiteral("SQL")), QString::fromUtf8(c.forSql));
    }
}

} // namespace

TEST(NumberFormatParser, KindsAndConversionsInALocaleWithADecimalPoint)
{
    CheckCases("C.UTF-8", {
        {"1,234", nfNormal, "1234", "1234"}, // thousands separator
        {"0,123", nfNethedland, "0.123", "0.123"},
        {"1,5", nfNethedland, "1.5", "1.5"},
        {"7,654,321", nfNormal, "7654321", "7654321"},
        {"1.234,5", nfNethedland, "1234.5", "1234.5"},
        {"1,234.50", nfNormal, "1234.50", "1234.50"}, // a point after the comma: thousands
        {"250-", nfNethedland, "-250", "-250"},
        // A trailing minus leaves the separators as they are without it.
        {"1,234.50-", nfNethedland, "-1234.50", "-1234.50"},
        {"12.5-", nfNethedland, "-12.5", "-12.5"},
        {"1,234-", nfNethedland, "-1234", "-1234"},
        {"1.234,5-", nfNethedland, "-1234.5", "-1234.5"},
        {"12.5", nfNormal, "12.5", "12.5"},
        {"123", nfNormal, "123", "123"},
        {"-42", nfNormal, "-42", "-42"},
        {"0042", nfNormal, "0042", "0042"},
        {"-", nfNethedland, "-", "-"}, // a minus without digits is a trailing one
        {"1E5", nfNormal, "1E5", "1E5"}, // exponent form, not hexadecimal
        // The digits after the comma are counted without the exponent.
        {"1,234E3", nfNormal, "1234E3", "1234E3"},
        {"-1,234e-3", nfNormal, "-1234e-3", "-1234e-3"},
        {"1,5E3", nfNethedland, "1.5E3", "1.5E3"},
        {"1F", nfHex, "31", "31"},
        // Every 64-bit pattern is the unsigned number it holds; the column's type decides
        // whether it fits.
        {"7FFFFFFFFFFFFFFF", nfHex, "9223372036854775807", "9223372036854775807"},
        {"FFFFFFFFFFFFFFFF", nfHex, "18446744073709551615", "18446744073709551615"},
        {"Yes", nfBoolean, "1", "1"},
        {"是", nfBoolean, "1", "1"},
        {"No", nfBoolean, "0", "0"},
        {"否", nfBoolean, "0", "0"},
        {" FALSE ", nfBoolean, "0", "0"},
        {"US$12.50", nfDollar, "12.50", "12.50"},
        {"$7", nfDollar, "7", "7"},
        {"$1,234.50", nfDollar, "1234.50", "1234.50"},
        {"NumberLong(42)", nfNumberLong, "42", "42"},
        {"NumberInt(7)", nfNumberInt, "7", "7"},
        {"NumberInt 7", nfNumberInt, "NumberInt 7", "NumberInt 7"},
        // Quotes and blanks around a value do not change how it is read.
        {"'1,5'", nfNethedland, "1.5", "1.5"},
        {"'1,234'", nfNormal, "1234", "1234"},
        {"\"1,234\"", nfNormal, "1234", "1234"},
        {" 1,234 ", nfNormal, "1234", "1234"},
        {"'250-'", nfNethedland, "-250", "-250"},
        {"'123'", nfNormal, "123", "123"},
        {"", nfNormal, "", ""},
    });
}

TEST(NumberFormatParser, KindsAndConversionsInALocaleWithADecimalComma)
{
    // Parameters are read by the program in its own locale; SQL literals always use a point.
    CheckCases("de_DE.UTF-8", {
        {"1,234", nfNethedland, "1,234", "1.234"},
        {"1,234E3", nfNethedland, "1,234E3", "1.234E3"},
        {"0,123", nfNethedland, "0,123", "0.123"},
        {"1,5", nfNethedland, "1,5", "1.5"},
        {"1.234,5", nfNethedland, "1234,5", "1234.5"},
        {"250-", nfNethedland, "-250", "-250"},
        {"12,5-", nfNethedland, "-12,5", "-12.5"},
        {"1,234-", nfNethedland, "-1,234", "-1.234"},
        {"1,234.50-", nfNethedland, "-1234,50", "-1234.50"},
        {"12.5", nfNormal, "12,5", "12.5"},
        // Commas before a point are thousands separators in the parameter as in the literal.
        {"1,234.56", nfNormal, "1234,56", "1234.56"},
        {"7,654,321", nfNormal, "7654321", "7654321"},
        {"123", nfNormal, "123", "123"},
        {"1F", nfHex, "31", "31"},
        {"Yes", nfBoolean, "1", "1"},
        {"US$12.50", nfDollar, "12,50", "12.50"},
        {"US$1,234.50", nfDollar, "1234,50", "1234.50"},
        {"NumberLong(42)", nfNumberLong, "42", "42"},
        {"'0,5'", nfNethedland, "0,5", "0.5"},
    });
}

// The kind of a column comes from its first value; a later value of another shape is converted
// with that kind, and the meaning of its separators is still its own where only one reading
// is possible.
TEST(NumberFormatParser, ColumnsOfDecimalCommasReadPointsThatCanOnlyBeDecimal)
{
    const TFormatSettingsOverride locale(
        TFormatSettings::FromLocaleName(QStringLiteral("C.UTF-8")));
    const TNumberFormatParser parser;
    const struct { const char *text, *expected; } cases[] = {
        {"1,234.50", "1234.50"}, // a point after the comma
        {"12.5", "12.5"},        // no group of three digits after the point
        {"1.234", "1234"},       // a thousands separator in a column of decimal commas
        {"1.234,5", "1234.5"},
        {"0,5", "0.5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parser.Convert(QString::fromUtf8(c.text), nfNethedland, QStringLiteral("SQL")),
                  QString::fromUtf8(c.expected));
    }
}

// The SQL literal and the parameter text of a value always mean the same number: the
// parameter is the literal with the locale's decimal separator.
TEST(NumberFormatParser, ParameterAndLiteralMeanTheSameNumber)
{
    const char *texts[] = {"1,234.56", "1.234,56", "1,234.50-", "12.5-", "1,234", "0,123",
                           "7,654,321", "12.5", "US$1,234.50", "$7", "NumberLong(1.5)", "1F",
                           "Yes", "'1,5'", "1E5", "12,"};
    for (const char *localeName : {"C.UTF-8", "de_DE.UTF-8"}) {
        const TFormatSettingsOverride locale(
            TFormatSettings::FromLocaleName(QString::fromUtf8(localeName)));
        const TNumberFormatParser parser;
        for (const char *text : texts) {
            for (int kind = nfNethedland; kind <= nfNormal; ++kind) {
                SCOPED_TRACE(testing::Message() << localeName << " " << text << " " << kind);
                const auto format = static_cast<TNumberFormat>(kind);
                QString literal, parameter;
                try {
                    literal = parser.Convert(QString::fromUtf8(text), format, QStringLiteral("SQL"));
                    parameter = parser.Convert(QString::fromUtf8(text), format, QStringLiteral("DB"));
                } catch (const EConvertError &) {
                    continue; // not hexadecimal
                }
                EXPECT_EQ(parameter, QString(literal).replace(u'.', parser.DecimalSeparator()));
            }
        }
    }
}

TEST(NumberFormatParser, TakesTheDecimalSeparatorWhenCreated)
{
    TFormatSettings settings = TFormatSettings::FromLocaleName(QStringLiteral("C.UTF-8"));
    settings.DecimalSeparator = u',';
    std::unique_ptr<TNumberFormatParser> parser;
    {
        const TFormatSettingsOverride locale(settings);
        parser = std::make_unique<TNumberFormatParser>();
    }
    EXPECT_EQ(parser->DecimalSeparator(), QChar(u','));
    EXPECT_EQ(parser->Classify(QStringLiteral("1,234")), nfNethedland);
}

TEST(NumberFormatParser, HexadecimalBeyond64BitsRaises)
{
    const TNumberFormatParser parser;
    const QString text = QStringLiteral("1FFFFFFFFFFFFFFFF");
    ASSERT_EQ(parser.Classify(text), nfHex);
    EXPECT_THROW(parser.Convert(text, nfHex, QStringLiteral("SQL")), EConvertError);
}
