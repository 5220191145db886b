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
        {"12.5", nfNormal, "12.5", "12.5"},
        {"123", nfNormal, "123", "123"},
        {"1E5", nfNormal, "1E5", "1E5"}, // exponent form, not hexadecimal
        {"1F", nfHex, "31", "31"},
        {"FFFFFFFFFFFFFFFF", nfHex, "-1", "-1"},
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
        {"0,123", nfNethedland, "0,123", "0.123"},
        {"1,5", nfNethedland, "1,5", "1.5"},
        {"1.234,5", nfNethedland, "1234,5", "1234.5"},
        {"250-", nfNethedland, "-250", "-250"},
        {"12,5-", nfNethedland, "-12,5", "-12.5"},
        {"12.5", nfNormal, "12,5", "12.5"},
        {"123", nfNormal, "123", "123"},
        {"1F", nfHex, "31", "31"},
        {"Yes", nfBoolean, "1", "1"},
        {"US$12.50", nfDollar, "12,50", "12.50"},
        {"US$1,234.50", nfDollar, "1234,50", "1234.50"},
        {"NumberLong(42)", nfNumberLong, "42", "42"},
        {"'0,5'", nfNethedland, "0,5", "0.5"},
    });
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
