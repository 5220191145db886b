/*
 * Pins down the rules of a validated edit value that works without any widget: which keys a format
 * takes, how text becomes a number, and how the number is shown. Most tests build a value for one
 * display format, put something in through a setter, and compare the stored edit text, the display
 * text and the typed readings. Many then feed the display text back in, because leaving an edit
 * does the same and the amount must survive it. Order matters in these tests: the locale is filled
 * in before the value is built from it, and the format is set before the text. Limits, trimming
 * and format changes are tested on top of that, mainly at the points where a sign, a separator or
 * an exponent could get lost.
 */
#include "ui/widgets/data/VxValidateEditRules.h"

#include <gtest/gtest.h>

#include <limits>

namespace tolvane {
namespace {

TVxValidateValue ValueOf(TVxValidateEditDisplayFormat format)
{
    // Uses the default locale, which the expected texts in this document rely on: a point for
    // decimals, a comma for thousands, "$" as the currency and parentheses around negative money.
    TVxValidateValue value{TVxValidateLocale()};
    value.SetDisplayFormat(format);
    return value;
}

// A key typed into a text of a format at a position, and whether the format takes it.
struct TKeyCase
{
    TVxValidateEditDisplayFormat Format;
    const char *Text;
    char16_t Key;
    // Counted from 1, as the place the key would take: in "ab", 1 is before the a and 3 is after
    // the b.
    int Position;
    bool Accepted;
};

// Which characters each format takes at a position of a text.
TEST(TVxValidateValue, AcceptsTheCharactersOfEachFormat)
{
    // The scientific rows show that position matters as much as content. In "1e5" a point is taken
    // at 2, where it still falls in the mantissa, but not at 4, inside the exponent. In "1.5e5"
    // even 2 is refused, because the mantissa already has its point. The tab row shows that a
    // control key passes even where only letters are taken.
    const TKeyCase cases[] = {
        {dfAlphabetic, "ab", u'c', 3, true},      {dfAlphabetic, "ab", u'1', 3, false},
        {dfAlphaNumeric, "a", u'1', 2, true},     {dfAlphaNumeric, "a", u'-', 2, false},
        {dfBinary, "10", u'1', 3, true},          {dfBinary, "10", u'2', 3, false},
        {dfCurrency, "12", u'.', 3, true},        {dfCurrency, "1.2", u'.', 4, false},
        {dfCurrency, "", u'-', 1, true},          {dfCurrency, "-1", u'-', 1, false},
        {dfCurrency, "1", u'+', 2, false},        {dfCurrency, "1", u'a', 2, false},
        {dfFloat, "1", u'.', 2, true},            {dfFloat, "1.5", u'.', 4, false},
        {dfFloat, "", u'-', 1, true},             {dfFloat, "1", u'-', 2, false},
        {dfFloat, "1", u'e', 2, false},           {dfPercent, "5", u'%', 2, false},
        {dfDecimal, "5", u'0', 2, true},          {dfFloatFixed, "5", u'x', 2, false},
        {dfHex, "F", u'a', 2, true},              {dfHex, "F", u'g', 2, false},
        {dfInteger, "12", u'3', 3, true},         {dfInteger, "12", u'a', 3, false},
        {dfInteger, "1", u'-', 2, false},         {dfInteger, "", u'-', 1, true},
        {dfInteger, "-1", u'-', 1, false},        {dfInteger, "1", u'.', 2, false},
        {dfNone, "", u'#', 1, true},              {dfOctal, "7", u'8', 2, false},
        {dfOctal, "7", u'0', 2, true},            {dfScientific, "1.5", u'e', 4, true},
        {dfScientific, "", u'e', 1, false},       {dfScientific, "1e", u'E', 3, false},
        {dfScientific, "1e", u'-', 3, true},      {dfScientific, "1e5", u'-', 2, false},
        {dfScientific, "1e5", u'.', 4, false},    {dfScientific, "1.5e5", u'.', 2, false},
        {dfScientific, "1e5", u'.', 2, true},     {dfScientific, "1", u'x', 2, false},
        {dfYear, "19", u'9', 3, true},            {dfYear, "19", u'-', 1, false},
        {dfIdentifier, "", u'_', 1, true},        {dfIdentifier, "", u'1', 1, false},
        {dfIdentifier, "a", u'1', 2, true},       {dfIdentifier, "a", u'-', 2, false},
        {dfAlphabetic, "", u'\t', 1, true},
    };
    for (const TKeyCase &c : cases) {
        const TVxValidateValue value = ValueOf(c.Format);
        // IsValidChar may replace the key it is given, so it needs a variable of its own and not
        // the constant from the table.
        QChar key(c.Key);
        SCOPED_TRACE(testing::Message() << c.Format << " '" << c.Text << "' + "
                                        << QString(key).toStdString() << " at " << c.Position);
        // The last argument says whether a selection is being typed over; false means the key is
        // added to the text as it stands.
        EXPECT_EQ(value.IsValidChar(QString::fromUtf8(c.Text), key, c.Position, false),
                  c.Accepted);
    }
}

TEST(TVxValidateValue, CheckCharFormatsFollowTheirSetAndCustomAsksTheEvent)
{
    TVxValidateValue value = ValueOf(dfCheckChars);
    value.SetCheckChars(QStringLiteral("xy"));
    QChar x(u'x'), z(u'z');
    EXPECT_TRUE(value.IsValidChar(QString(), x, 1, false));
    EXPECT_FALSE(value.IsValidChar(QString(), z, 1, false));
    // The same set now works the other way round: x is in it and is refused, z is not and passes.
    value.SetDisplayFormat(dfNonCheckChars);
    EXPECT_FALSE(value.IsValidChar(QString(), x, 1, false));
    EXPECT_TRUE(value.IsValidChar(QString(), z, 1, false));
    value.SetDisplayFormat(dfInteger);
    value.SetCheckChars(QStringLiteral("ab")); // not the user's characters here
    // A format with a fixed set answers with its own characters, so the "ab" just assigned must
    // not show up here.
    EXPECT_EQ(value.CheckChars(), QStringLiteral("0123456789"));

    value.SetDisplayFormat(dfCustom);
    QChar key(u'q');
    EXPECT_TRUE(value.IsValidChar(QString(), key, 1, false)); // no event: every key
    // The handler answers through its bool reference. With this one in place q is refused, though
    // the same key passed a moment ago without a handler.
    value.OnCustomValidate = [](QChar k, const QString &, int, bool &valid) { valid = k != u'q'; };
    EXPECT_FALSE(value.IsValidChar(QString(), key, 1, false));
}

TEST(TVxValidateValue, SignsMayBeTypedAgainOverASelection)
{
    const TVxValidateValue value = ValueOf(dfInteger);
    QChar minus(u'-');
    EXPECT_FALSE(value.IsValidChar(QStringLiteral("-5"), minus, 1, false));
    // Text, key and position are the same as in the line above; only the selection flag differs.
    // The minus already in "-5" may be part of what the key replaces, so it no longer blocks a
    // second one.
    EXPECT_TRUE(value.IsValidChar(QStringLiteral("-5"), minus, 1, true));
}

// The minus of money is typed where its negative format puts it: before the amount or after it.
TEST(TVxValidateValue, CurrencySignFollowsTheNegativeFormat)
{
    // The text holds no currency symbol, so positions count digits only. That is why format 2
    // takes its minus at 1, and format 3, with the minus behind the amount, takes it at 4 but not
    // at 3 or 1.
    struct TCase
    {
        int NegCurrFormat;
        char16_t Key;
        int Position;
        bool Accepted;
    };
    // Text "123": position 4 is after the amount.
    const TCase cases[] = {{0, u'(', 1, true},  {0, u'-', 2, false}, {1, u'-', 1, true},
                           {1, u'(', 1, false}, {1, u'-', 4, false}, {2, u'-', 1, true},
                           {2, u'-', 2, false}, {3, u'-', 4, true},  {3, u'-', 3, false},
                           {3, u'-', 1, false}, {6, u'-', 4, true},  {7, u'-', 4, true},
                           {10, u'-', 4, true}, {11, u'-', 4, true}, {12, u'-', 1, true},
                           {12, u'-', 3, false}, {13, u'-', 4, true}, {13, u'-', 2, false},
                           {5, u'-', 1, true},  {8, u'-', 1, true}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.NegCurrFormat << " at " << c.Position);
        TVxValidateLocale locale;
        locale.NegCurrFormat = c.NegCurrFormat;
        TVxValidateValue value(locale);
        value.SetDisplayFormat(dfCurrency);
        QChar key(c.Key);
        EXPECT_EQ(value.IsValidChar(QStringLiteral("123"), key, c.Position, false), c.Accepted);
        if (c.Accepted) {
            // The key is changed on its way through: the user types "(" in format 0, yet the text
            // receives a minus, so the stored text has one kind of sign whatever the display looks
            // like.
            EXPECT_EQ(key, u'-'); // "(" is the negative sign of the parenthesised formats
        }
    }
}

// Money keeps its value in every negative format: written, read back, and taken again from the
// text shown, as leaving the edit does; also under a currency symbol that holds the decimal
// separator and may stand between the sign and the amount ("-B/.2.50", "(Fr. 2.50)").
TEST(TVxValidateValue, NegativeMoneyKeepsItsValueInEveryNegativeFormat)
{
    // Two of the symbols contain a point of their own. A reader that took the first point for the
    // decimal separator would go wrong on a text such as "B/.2.50".
    for (const char *symbol : {"$", "B/.", "Fr."}) {
        for (int format = 0; format <= 15; ++format) {
            TVxValidateLocale locale;
            locale.CurrencyString = QString::fromLatin1(symbol);
            locale.NegCurrFormat = format;
            // Positive amounts have only the layouts 0 to 3, so they are cycled along with the
            // sixteen negative ones; negative format 6, for example, runs with positive format 2.
            locale.CurrencyFormat = format % 4;
            TVxValidateValue value(locale);
            value.SetDisplayFormat(dfCurrency);
            value.SetAsFloat(-1234.5);
            SCOPED_TRACE(testing::Message()
                         << symbol << " " << format << " " << value.DisplayText().toStdString());
            EXPECT_DOUBLE_EQ(value.AsFloat(), -1234.5);
            // Currency counts ten-thousandths: -1234.5 times 10000 is -12345000.
            EXPECT_EQ(value.AsCurrency(), Currency::FromScaled(-12345000));
            // The display text carries symbol, thousands separator and sign, and all three have to
            // be taken apart again without changing the amount.
            value.SetEditText(value.DisplayText());
            EXPECT_DOUBLE_EQ(value.AsFloat(), -1234.5);
            EXPECT_DOUBLE_EQ(value.Value(QString()).AsDouble(), -1234.5);
            // Shown and taken again, twice over, an amount of either sign stays what it was.
            for (double amount : {-2.5, 2.5}) {
                value.SetAsFloat(amount);
                EXPECT_DOUBLE_EQ(value.AsFloat(), amount);
                // The second pass starts from the edit text that the first one wrote. A sign that
                // was doubled or dropped on storing would show only then.
                for (int again = 0; again < 2; ++again) {
                    value.SetEditText(value.DisplayText());
                    EXPECT_DOUBLE_EQ(value.AsFloat(), amount) << value.EditText().toStdString();
                }
            }
            value.SetAsCurrency(Currency::FromScaled(-25000));
            EXPECT_DOUBLE_EQ(value.AsFloat(), -2.5);
            // Its sign goes along into a float format and back, wherever the format puts it.
            value.SetEditText(value.DisplayText()); // the minus where the shown amount has it
            value.SetDisplayFormat(dfFloat);
            EXPECT_DOUBLE_EQ(value.AsFloat(), -2.5);
            // Now the other direction: the minus is typed in front, as a float has it, and the
            // change to currency must read it there even if the negative format puts the sign at
            // the end.
            value.SetEditText(QStringLiteral("-3.75"));
            value.SetDisplayFormat(dfCurrency);
            EXPECT_DOUBLE_EQ(value.AsFloat(), -3.75);
        }
    }
}

// Negative money goes into a base by its whole part with its sign, wherever the negative format
// puts the minus.
TEST(TVxValidateValue, NegativeMoneyKeepsItsSignInEveryBase)
{
    const struct
    {
        TVxValidateEditDisplayFormat format;
        const char *text;
    } bases[] = {{dfBinary, "-10"}, {dfOctal, "-2"}, {dfHex, "-2"}};
    for (int negative = 0; negative <= 15; ++negative) {
        for (const auto &base : bases) {
            SCOPED_TRACE(testing::Message() << negative << " -> " << base.format);
            TVxValidateLocale locale;
            locale.NegCurrFormat = negative;
            TVxValidateValue value(locale);
            value.SetDisplayFormat(dfCurrency);
            // The fraction is cut towards zero, so -2.5 gives -2, which is "-10" in binary.
            // Rounding down would give -3 and "-11".
            value.SetAsFloat(-2.5);
            value.SetDisplayFormat(base.format);
            EXPECT_EQ(value.EditText(), QString::fromLatin1(base.text));
            EXPECT_EQ(value.AsInteger(), -2);
        }
    }
}

// A money amount written into a whole-number format drops its fraction, as a float does,
// within the limits; it is never read with its decimal point lost.
TEST(TVxValidateValue, MoneyIntoWholeNumbersDropsTheFraction)
{
    struct TCase
    {
        TVxValidateEditDisplayFormat Format;
        // The amount in ten-thousandths: 125000 is 12.5 and gives 12. The row with 9999 is 0.9999
        // and must give 0, which shows that the fraction is cut and not rounded. 70000 is 7, and
        // reading "7.0000" without its point would give 70000.
        int64_t Scaled;
        bool HasMaxValue;
        int64_t Expected;
    };
    const TCase cases[] = {{dfInteger, 125000, false, 12},    {dfInteger, -125000, false, -12},
                           {dfInteger, 9999, false, 0},       {dfInteger, 70000, false, 7},
                           {dfInteger, 255000, true, 20},     {dfYear, 19995000, false, 1999},
                           {dfYear, 20241234, false, 2024}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Format << " " << c.Scaled);
        TVxValidateValue value = ValueOf(c.Format);
        if (c.HasMaxValue) {
            // A limit is a number plus a switch, and both are set here. The 25.5 of the limited
            // row loses its fraction and is also held at 20.
            value.SetMaxValue(20);
            value.SetHasMaxValue(true);
        }
        value.SetAsCurrency(Currency::FromScaled(c.Scaled));
        EXPECT_EQ(value.AsInteger(), c.Expected) << value.EditText().toStdString();
        EXPECT_EQ(value.AsFloat(), double(c.Expected));
    }
}

// Texts with an exponent keep it, its sign included, where the format writes such texts.
TEST(TVxValidateValue, ExponentFormsKeepTheirValue)
{
    struct TCase
    {
        TVxValidateEditDisplayFormat Format;
        unsigned DecimalPlaces;
        double Value;
    };
    // The rows with negative exponents guard the exponent's own sign: if it were dropped, -1.5e-7
    // would come back as -1.5e7.
    const TCase cases[] = {{dfFloatGeneral, 0, 1e20},      {dfFloatGeneral, 0, -1.5e-7},
                           {dfFloatGeneral, 3, 1500},      {dfFloatGeneral, 2, -2.5e-9},
                           {dfDecimal, 0, 1e20},           {dfDecimal, 0, -1.5e-7},
                           {dfScientific, 0, -1.5e-10},    {dfScientific, 2, 2.5e12}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Format << " " << c.Value);
        TVxValidateValue value = ValueOf(c.Format);
        value.SetDecimalPlaces(c.DecimalPlaces);
        value.SetAsFloat(c.Value);
        EXPECT_DOUBLE_EQ(value.AsFloat(), c.Value) << value.EditText().toStdString();
        // First the text written by SetAsFloat was read back; now the displayed text is stored in
        // its place and has to give the same number.
        value.SetEditText(value.DisplayText());
        EXPECT_DOUBLE_EQ(value.AsFloat(), c.Value) << value.EditText().toStdString();
    }
    TVxValidateValue general = ValueOf(dfFloatGeneral);
    general.SetEditText(QStringLiteral("1.5E3"));
    // 1.5E3 is 1500, and 1500 times 10000 is 15000000, so the money reading must apply the
    // exponent too.
    EXPECT_EQ(general.AsCurrency(), Currency::FromScaled(15000000));
}

// The general float formats take an exponent mark once after the mantissa, its sign right
// after it, and a separator only in the mantissa; the other float formats take no mark.
TEST(TVxValidateValue, GeneralFloatsTakeAnExponent)
{
    // Position decides here as well. In "15" an E is taken at 2, giving "1E5", but not at 1, where
    // no mantissa would stand before it. A sign is taken in "1E" at 3, directly behind the mark,
    // but not at 4 in "1E5", where a digit comes between.
    const TKeyCase cases[] = {
        {dfFloatGeneral, "15", u'E', 3, true},  {dfFloatGeneral, "15", u'e', 2, true},
        {dfFloatGeneral, "15", u'E', 1, false}, {dfFloatGeneral, "1E5", u'E', 4, false},
        {dfFloatGeneral, "1E", u'-', 3, true},  {dfFloatGeneral, "1E", u'+', 3, true},
        {dfFloatGeneral, "1E5", u'-', 4, false}, {dfFloatGeneral, "1E5", u'.', 4, false},
        {dfFloatGeneral, "1E5", u'.', 2, true}, {dfFloatGeneral, "-1E5", u'-', 1, false},
        {dfDecimal, "2", u'E', 2, true},        {dfFloat, "2", u'E', 2, false},
        {dfFloatFixed, "2", u'e', 2, false},    {dfPercent, "2", u'E', 2, false},
    };
    for (const TKeyCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Format << " " << c.Text << " " << c.Position);
        const TVxValidateValue value = ValueOf(c.Format);
        QChar key(c.Key);
        EXPECT_EQ(value.IsValidChar(QString::fromUtf8(c.Text), key, c.Position, false),
                  c.Accepted);
    }
}

TEST(TVxValidateValue, MakeValidKeepsWhatTheFormatAccepts)
{
    // The results match typing the characters one after another against what was kept so far. In
    // "5a0-0" the letter and the inner minus fall out, and the digits around them close up to
    // "500".
    EXPECT_EQ(ValueOf(dfInteger).MakeValid(QStringLiteral("5a0-0")), QStringLiteral("500"));
    EXPECT_EQ(ValueOf(dfInteger).MakeValid(QStringLiteral("-5-")), QStringLiteral("-5"));
    // The comma is dropped, the first point stays and the second is refused because there is
    // already one; the 6 behind it still counts, which gives 1234.56.
    EXPECT_EQ(ValueOf(dfFloat).MakeValid(QStringLiteral("1,234.5.6")), QStringLiteral("1234.56"));
    EXPECT_EQ(ValueOf(dfHex).MakeValid(QStringLiteral("0xFF")), QStringLiteral("0FF"));
    // The leading 1 cannot start an identifier and is dropped, after which the a becomes the first
    // character.
    EXPECT_EQ(ValueOf(dfIdentifier).MakeValid(QStringLiteral("1a-b_")), QStringLiteral("ab_"));
}

// The currency text is taken off decimal numbers only; in texts and in base digits the same
// characters are the user's.
TEST(TVxValidateValue, OnlyNumbersLoseTheCurrencyText)
{
    // The hex rows are the sharpest: "AED" and "DA" are currency texts made up entirely of hex
    // digits, so stripping them would turn "1AED" into "1" and leave nothing of "DA".
    const struct
    {
        const char *Currency;
        TVxValidateEditDisplayFormat Format;
        const char *Text;
        const char *Kept;
    } cases[] = {
        {"R", dfAlphabetic, "Rome", "Rome"},   {"R", dfIdentifier, "Rate_R", "Rate_R"},
        {"kr", dfNone, "kroner", "kroner"},    {"$", dfNone, "$5 off", "$5 off"},
        {"$", dfNone, "US$", "US$"},           {"AED", dfHex, "1AED", "1AED"},
        {"DA", dfHex, "DA", "DA"},             {"$", dfCurrency, "$7.25", "7.25"},
        {"kr", dfCurrency, "7.25kr", "7.25"},  {"$", dfFloat, "$7.5", "7.5"},
        {"R", dfInteger, "R12", "12"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Currency << " " << c.Format << " " << c.Text);
        TVxValidateLocale locale;
        locale.CurrencyString = QString::fromLatin1(c.Currency);
        TVxValidateValue value(locale);
        value.SetDisplayFormat(c.Format);
        value.SetEditText(QString::fromLatin1(c.Text));
        EXPECT_EQ(value.EditText(), QString::fromLatin1(c.Kept));
    }
}

// An amount in parentheses, as typed into a negative amount shown that way, is negative.
TEST(TVxValidateValue, MoneyReadsTheSignOfTheTypedText)
{
    const struct
    {
        const char *Text;
        double Amount;
    } cases[] = {{"(7.25)", -7.25}, {"( 7.25 )", -7.25}, {"7.25", 7.25},
                 {"-7.25", -7.25},  {"7.25-", -7.25}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        TVxValidateValue value = ValueOf(dfCurrency);
        // The text goes in through SetRawEditText instead of the SetEditText used elsewhere, and
        // the three readers below must agree on its sign. Parentheses, with or without inner
        // spaces, and a minus at either end all mean the same.
        value.SetRawEditText(QString::fromLatin1(c.Text));
        EXPECT_DOUBLE_EQ(value.AsFloat(), c.Amount);
        EXPECT_DOUBLE_EQ(CurrToDouble(value.AsCurrency()), c.Amount);
        EXPECT_DOUBLE_EQ(value.Value(QString()).AsDouble(), c.Amount);
    }
}

// The value text, its conversions and the display of each format.
TEST(TVxValidateValue, ConvertsAndShowsTheValueOfEachFormat)
{
    struct TCase
    {
        TVxValidateEditDisplayFormat Format;
        unsigned DecimalPlaces;
        const char *EditText;
        const char *Display;
        double Float;
        // Zero means not compared. The fractional rows use it, so only their float reading is
        // checked.
        int64_t Integer;
    };
    // DecimalPlaces does not mean the same thing throughout. With 3, dfFloatFixed shows three
    // decimals, "2.500", while dfScientific shows three significant digits, "1.50E+003".
    // dfFloatGeneral with 4 adds no zeros to "2.25".
    const TCase cases[] = {
        {dfInteger, 0, "50000", "50000", 50000, 50000},
        {dfInteger, 0, "", "0", 0, 0},
        {dfBinary, 0, "101", "101", 5, 5},
        {dfOctal, 0, "17", "17", 15, 15},
        {dfHex, 0, "ff", "ff", 255, 255},
        {dfFloat, 2, "1234.5", "1,234.50", 1234.5, 0},
        {dfFloatFixed, 3, "2.5", "2.500", 2.5, 0},
        {dfFloatGeneral, 4, "2.25", "2.25", 2.25, 0},
        {dfPercent, 1, "12.5", "12.5%", 12.5, 0},
        {dfScientific, 3, "1.5e3", "1.50E+003", 1500, 0},
        {dfDecimal, 0, "0.125", "0.125", 0.125, 0},
        {dfCurrency, 2, "-3.5", "($3.50)", -3.5, 0},
        {dfYear, 0, "1999", "1999", 1999, 1999},
        {dfYear, 0, "07", "2007", 2007, 2007},
        {dfAlphabetic, 0, "abc", "abc", 0, 0},
        {dfIdentifier, 0, "_a1", "_a1", 1, 0}, // the loose conversion reads the digit
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Format << " " << c.EditText);
        TVxValidateValue value = ValueOf(c.Format);
        // Set before the text, so the display is formed with the decimals of the row.
        value.SetDecimalPlaces(c.DecimalPlaces);
        value.SetEditText(QString::fromUtf8(c.EditText));
        EXPECT_EQ(value.DisplayText(), QString::fromUtf8(c.Display));
        EXPECT_DOUBLE_EQ(value.AsFloat(), c.Float);
        if (c.Integer != 0) {
            EXPECT_EQ(value.AsInteger(), c.Integer);
        }
    }
}

// A negative value in a base format keeps its sign: the digits alone are another number.
TEST(TVxValidateValue, NegativeValuesKeepTheirSignInEveryBase)
{
    // Bases are written as a minus and the digits of the magnitude, not as a two's complement
    // pattern: -255 is "-FF", and -8 is "-10" in octal.
    const struct { TVxValidateEditDisplayFormat format; int64_t value; const char *text; } cases[] = {
        {dfHex, -1, "-1"}, {dfHex, -255, "-FF"}, {dfBinary, -5, "-101"}, {dfOctal, -8, "-10"}, {dfHex, 255, "FF"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TVxValidateValue value = ValueOf(c.format);
        value.SetAsInteger(c.value);
        EXPECT_EQ(value.EditText(), QString::fromLatin1(c.text));
        EXPECT_EQ(value.AsInteger(), c.value);
        // Writes the same number again through the floating-point path, which must end in the same
        // text as the integer path.
        value.SetAsFloat(double(c.value));
        EXPECT_EQ(value.EditText(), QString::fromLatin1(c.text));
        if (c.format == dfHex) {
            const Variant read = value.Value(QString());
            // Value must give a signed integer variant, so the caller gets -1 back and not the
            // digits as a string.
            EXPECT_EQ(read.VarType(), varInteger);
            EXPECT_EQ(read.AsInteger(), c.value);
        }
    }
}

TEST(TVxValidateValue, ValueReadsAndWritesByFormat)
{
    TVxValidateValue port = ValueOf(dfInteger);
    port.SetEditText(QStringLiteral("50000"));
    EXPECT_EQ(port.Value(port.DisplayText()).VarType(), varInteger);
    EXPECT_EQ(port.Value(port.DisplayText()).AsInteger(), 50000);
    port.SetValue(Variant(443));
    EXPECT_EQ(port.DisplayText(), QStringLiteral("443"));
    // A string variant is taken as text for the format, so "8080" becomes the edit text directly,
    // while the number 443 above had to be written out first.
    port.SetValue(Variant(QStringLiteral("8080")));
    EXPECT_EQ(port.EditText(), QStringLiteral("8080"));
    // Null is not quietly turned into 0; it throws until SetAllowEmpty(true) makes an empty value
    // legal.
    EXPECT_THROW(port.SetValue(Variant::Null()), EVariantError);
    port.SetAllowEmpty(true);
    port.SetValue(Variant::Null());
    EXPECT_EQ(port.DisplayText(), QString());

    TVxValidateValue hex = ValueOf(dfHex);
    // The number is written in the base of the format, 255 as "FF", and read back below as 255.
    hex.SetValue(Variant(255));
    EXPECT_EQ(hex.EditText(), QStringLiteral("FF"));
    EXPECT_EQ(hex.Value(QString()).AsInteger(), 255);

    TVxValidateValue fixed = ValueOf(dfFloatFixed);
    fixed.SetDecimalPlaces(2);
    fixed.SetValue(Variant(1.25));
    EXPECT_EQ(fixed.Value(QString()).VarType(), varDouble);
    EXPECT_DOUBLE_EQ(fixed.Value(QString()).AsDouble(), 1.25);

    TVxValidateValue text = ValueOf(dfAlphabetic);
    text.SetDisplayPrefix(QStringLiteral("<"));
    text.SetDisplaySuffix(QStringLiteral(">"));
    // The digit is filtered out because the format takes letters only. Prefix and suffix belong to
    // the display alone: they are missing from the edit text, and Value takes them off again when
    // it is handed the shown text.
    text.SetValue(Variant(QStringLiteral("ab1c")));
    EXPECT_EQ(text.EditText(), QStringLiteral("abc"));
    EXPECT_EQ(text.DisplayText(), QStringLiteral("<abc>"));
    EXPECT_EQ(text.Value(QStringLiteral("<abc>")).AsString(), QStringLiteral("abc"));
}

TEST(TVxValidateValue, ANullOrEmptyVariantIsNoValueWithoutAllowEmpty)
{
    const struct { TVxValidateEditDisplayFormat format; const char *text; } cases[] = {
        {dfInteger, "12"}, {dfFloat, "1.5"}, {dfAlphabetic, "ab"}, {dfYear, "1999"}};
    for (const auto &c : cases) {
        // An unassigned variant and Null are different variant types, and both must count as no
        // value.
        for (const Variant &nothing : {Variant(), Variant::Null()}) {
            SCOPED_TRACE(testing::Message() << c.format << " " << nothing.VarType());
            // Built anew for each variant: SetAllowEmpty(true) further down would otherwise still
            // be on for the next one, and nothing would throw.
            TVxValidateValue value = ValueOf(c.format);
            value.SetEditText(QString::fromLatin1(c.text));
            EXPECT_THROW(value.SetValue(nothing), EVariantError);
            // The refused call must leave the old text as it was, so a caller that catches the
            // exception still has its value.
            EXPECT_EQ(value.EditText(), QString::fromLatin1(c.text));
            value.SetAllowEmpty(true);
            value.SetValue(nothing);
            EXPECT_EQ(value.EditText(), QString());
            EXPECT_EQ(value.DisplayText(), QString());
            // Puts a text back first, so that clearing it on the next line is a real change and
            // not a repeat of the empty state.
            value.SetEditText(QString::fromLatin1(c.text));
            value.SetEditText(QString());
            EXPECT_EQ(value.EditText(), QString());
        }
    }
}

// A number typed up to its exponent mark, with or without the exponent's sign, is the number
// before the mark: the value, the display and what Value gives all agree.
TEST(TVxValidateValue, ADanglingExponentMarkReadsAsTheNumberBeforeIt)
{
    // Without DecimalPlaces set, the scientific display has fifteen significant digits, one before
    // the point and fourteen after. dfDecimal shows the typed text, its unfinished mark included,
    // though its value is already the number before the mark.
    const struct
    {
        TVxValidateEditDisplayFormat format;
        const char *text;
        double value;
        const char *display;
    } cases[] = {
        {dfScientific, "1.5e3", 1500, "1.50000000000000E+003"},
        {dfScientific, "2E", 2, "2.00000000000000E+000"},
        {dfScientific, "1.5E+", 1.5, "1.50000000000000E+000"},
        {dfScientific, "", 0, "0.00000000000000E+000"},
        {dfFloatGeneral, "2e", 2, "2"},
        {dfFloatGeneral, "2E-", 2, "2"},
        {dfFloatGeneral, "-1.5e+", -1.5, "-1.5"},
        {dfFloatGeneral, "1.5E3", 1500, "1500"},
        {dfDecimal, "2e", 2, "2e"},
        {dfDecimal, "-1.5E-", -1.5, "-1.5E-"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.text);
        TVxValidateValue value = ValueOf(c.format);
        value.SetEditText(QString::fromLatin1(c.text));
        EXPECT_DOUBLE_EQ(value.AsFloat(), c.value);
        const Variant read = value.Value(QString());
        // Stays a double even when the number is whole, as in "2E", so the type depends on the
        // format and not on the text.
        EXPECT_EQ(read.VarType(), varDouble);
        EXPECT_DOUBLE_EQ(read.AsDouble(), c.value);
        EXPECT_EQ(value.DisplayText(), QString::fromLatin1(c.display));
    }
}

TEST(TVxValidateValue, LimitsClampTheValue)
{
    TVxValidateValue value = ValueOf(dfInteger);
    value.SetMaxValue(100);
    value.SetHasMaxValue(true);
    // The limit already applies when the value is assigned: 443 becomes 100 at once, not only when
    // it is shown.
    value.SetValue(Variant(443));
    EXPECT_EQ(value.DisplayText(), QStringLiteral("100"));
    value.SetMinValue(10);
    value.SetHasMinValue(true);
    value.SetEditText(QStringLiteral("3"));
    EXPECT_EQ(value.EditText(), QStringLiteral("10"));
    // The new maximum of 5 is below the minimum of 10. The limits may not cross, so the minimum is
    // pulled down to 5, and the stored 10 is clamped again without a new assignment.
    value.SetMaxValue(5); // the minimum follows
    EXPECT_EQ(value.MinValue(), 5);
    EXPECT_EQ(value.EditText(), QStringLiteral("5"));

    TVxValidateValue money = ValueOf(dfFloat);
    money.SetMaxValue(2.5);
    money.SetHasMaxValue(true);
    // This is 7.0000 and is held at 2.5, so the limit also applies to amounts that arrive as
    // money.
    money.SetAsCurrency(Currency::FromScaled(70000));
    EXPECT_DOUBLE_EQ(money.AsFloat(), 2.5);
}

// Limits beyond the range of money are held at its ends: an amount is clamped to the limits
// within the range and passes those beyond it.
TEST(TVxValidateValue, MoneyPassesLimitsBeyondItsRange)
{
    struct Case
    {
        TVxValidateEditDisplayFormat Format;
        double Max, Min; // each on unless 0
        Currency Amount;
        const char *Text;
    };
    // Money is a 64-bit count of ten-thousandths and ends at 922337203685477.5807. A limit of 1e16
    // would need the count 1e20, which does not fit, so it has to be held at the end of the range
    // before it is compared. Otherwise a small amount such as 5 could be measured against a
    // wrapped number.
    const Case cases[] = {
        {dfFloat, 1e16, 0, Currency::FromScaled(50000), "5"},
        {dfFloat, 1e16, 0, Currency::FromScaled(-50000), "-5"},
        {dfCurrency, 1e20, 0, Currency::FromScaled(50000), "5"},
        {dfDecimal, 0, -1e16, Currency::FromScaled(-50000), "-5"},
        {dfFloat, 1e16, -1e16, MaxCurrency, "922337203685477.5807"},
        {dfFloat, 1e16, -1e16, MinCurrency, "-922337203685477.5808"},
        {dfFloat, 2.5, 0, Currency::FromScaled(70000), "2.5"},
        {dfFloat, 1e16, 1.25, Currency::FromScaled(-50000), "1.25"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Format << ' ' << c.Max << ' ' << c.Min << ' '
                                        << c.Amount.Value);
        TVxValidateValue value = ValueOf(c.Format);
        // A row with 0 leaves that limit off, which is why -5 passes in the row that has a maximum
        // only.
        if (c.Max != 0) {
            value.SetMaxValue(c.Max);
            value.SetHasMaxValue(true);
        }
        if (c.Min != 0) {
            value.SetMinValue(c.Min);
            value.SetHasMinValue(true);
        }
        value.SetAsCurrency(c.Amount);
        EXPECT_EQ(value.EditText(), QString::fromLatin1(c.Text));
    }
}

// A value beyond the 64-bit range written to a whole-number format is held at the range's end
// (and at the limits that are on), as any value beyond a limit is.
TEST(TVxValidateValue, AValueBeyondTheIntegerRangeIsHeldAtItsEnd)
{
    struct Case
    {
        TVxValidateEditDisplayFormat Format;
        double Value;
        bool Limited; // a maximum of 1e30 and a minimum of -1e30, both on
        const char *Text;
    };
    // A double of 1e30 is far above the 64-bit maximum of about 9.22e18, and C++ does not define
    // such a conversion, so the range has to be checked first. The lowest value is a case of its
    // own: its magnitude, 8000000000000000 in hex, does not fit a positive 64-bit integer. NaN has
    // no nearest end and becomes 0.
    const Case cases[] = {
        {dfInteger, 1e30, false, "9223372036854775807"},
        {dfInteger, -1e30, false, "-9223372036854775808"},
        {dfInteger, 1e30, true, "9223372036854775807"},
        {dfInteger, std::numeric_limits<double>::infinity(), false, "9223372036854775807"},
        {dfHex, 1e30, false, "7FFFFFFFFFFFFFFF"},
        {dfHex, -1e30, false, "-8000000000000000"},
        {dfBinary, std::numeric_limits<double>::quiet_NaN(), false, "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Format << ' ' << c.Value << " limited " << c.Limited);
        TVxValidateValue value = ValueOf(c.Format);
        if (c.Limited) {
            value.SetMaxValue(1e30);
            value.SetHasMaxValue(true);
            value.SetMinValue(-1e30);
            value.SetHasMinValue(true);
        }
        value.SetAsFloat(c.Value);
        EXPECT_EQ(value.EditText(), QString::fromLatin1(c.Text));
        if (c.Limited) {
            // An ordinary value must still pass between limits that lie outside the integer range.
            // If 1e30 were converted carelessly, it could end up below 5 and clamp it.
            value.SetAsInteger(5);
            EXPECT_EQ(value.EditText(), QStringLiteral("5"));
        }
    }
    // A float value changed into a base format goes through the same conversion.
    TVxValidateValue value = ValueOf(dfFloat);
    value.SetAsFloat(1e30);
    value.SetDisplayFormat(dfHex);
    EXPECT_EQ(value.EditText(), QStringLiteral("7FFFFFFFFFFFFFFF"));
}

TEST(TVxValidateValue, ZeroEmptyAndTrimDecimalsShapeTheDisplay)
{
    TVxValidateValue value = ValueOf(dfInteger);
    value.SetEditText(QStringLiteral("0"));
    // Only the display goes blank for a zero; the text set above stays the value.
    value.SetZeroEmpty(true);
    EXPECT_EQ(value.DisplayText(), QString());

    TVxValidateValue fixed = ValueOf(dfFloatFixed);
    fixed.SetDecimalPlaces(3);
    fixed.SetTrimDecimals(true);
    fixed.SetAsFloat(2.5);
    EXPECT_EQ(fixed.DisplayText(), QStringLiteral("2.5"));
    // All three decimals are zeros here, so the point has to go with them: "2.000" becomes "2" and
    // not "2.".
    fixed.SetAsFloat(2);
    EXPECT_EQ(fixed.DisplayText(), QStringLiteral("2"));

    TVxValidateValue scientific = ValueOf(dfScientific);
    scientific.SetDecimalPlaces(4);
    scientific.SetTrimDecimals(true);
    // Four digits give "1.500E+003". The zeros to trim are those of the mantissa; the text ends in
    // the exponent, whose own zeros must stay.
    scientific.SetEditText(QStringLiteral("1.5e3"));
    EXPECT_EQ(scientific.DisplayText(), QStringLiteral("1.5E+003"));
}

// In a text only the zeros that end it are trimmed, and a separator with nothing after it; the
// text goes on being its value.
TEST(TVxValidateValue, TrimDecimalsInATextTrimsOnlyTheZerosThatEndIt)
{
    // Trimming needs zeros at the very end behind a single separator. "2.0 kg" ends in letters and
    // stays, and "1.2.30" has two separators and is not a decimal number, so it stays as well.
    const struct
    {
        TVxValidateEditDisplayFormat format;
        const char *text;
        const char *display;
    } cases[] = {
        {dfNone, "v1.x", "v1.x"},     {dfNone, "1.0a", "1.0a"},     {dfNone, "1.2.30", "1.2.30"},
        {dfNone, "v1.50", "v1.5"},    {dfNone, "1.00", "1"},        {dfNone, "1.", "1"},
        {dfCustom, "v1.x", "v1.x"},   {dfCustom, "2.0 kg", "2.0 kg"}, {dfCustom, "2.50", "2.5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.text);
        TVxValidateValue value = ValueOf(c.format);
        value.SetTrimDecimals(true);
        value.SetEditText(QString::fromLatin1(c.text));
        // The edit text keeps its zeros; only the display is shortened. Value, given the shortened
        // text, returns that text unchanged.
        EXPECT_EQ(value.EditText(), QString::fromLatin1(c.text));
        EXPECT_EQ(value.DisplayText(), QString::fromLatin1(c.display));
        EXPECT_EQ(value.Value(value.DisplayText()).AsString(), QString::fromLatin1(c.display));
    }
}

// The trailing zeros trimmed are the amount's, also when the currency symbol holds a point.
TEST(TVxValidateValue, TrimDecimalsTrimsTheAmountNotTheCurrencySymbol)
{
    // Before trimming, the second "Fr." row reads "Fr. 2.00". Its zeros go together with their own
    // point, while the point of the symbol stays, giving "Fr. 2". With the symbol behind the
    // amount, as in "2 Fr.", the zeros are not even at the end of the text.
    const struct
    {
        const char *symbol;
        int currencyFormat;
        double value;
        const char *display;
    } cases[] = {
        {"Fr.", 2, 2.5, "Fr. 2.5"}, {"Fr.", 2, 2, "Fr. 2"},   {"Fr.", 3, 2.5, "2.5 Fr."},
        {"Fr.", 3, 2, "2 Fr."},     {"B/.", 0, 2.5, "B/.2.5"}, {"B/.", 0, 12, "B/.12"},
        {"$", 0, 2.5, "$2.5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.symbol << " " << c.currencyFormat << " " << c.value);
        TVxValidateLocale locale;
        locale.CurrencyString = QString::fromLatin1(c.symbol);
        locale.CurrencyFormat = c.currencyFormat;
        TVxValidateValue value(locale);
        value.SetDisplayFormat(dfCurrency);
        value.SetTrimDecimals(true);
        value.SetAsFloat(c.value);
        EXPECT_EQ(value.DisplayText(), QString::fromLatin1(c.display));
        // Read after the display was formed: trimming must not have touched the amount.
        EXPECT_DOUBLE_EQ(value.AsFloat(), c.value);
    }
}

TEST(TVxValidateValue, ChangingTheFormatConvertsTheValue)
{
    struct TCase
    {
        TVxValidateEditDisplayFormat From;
        const char *Text;
        TVxValidateEditDisplayFormat To;
        const char *Expected;
    };
    // Worked through for the bases: 2001 is 3·512 + 7·64 + 2·8 + 1, so "3721" in octal, and 1500
    // is 5·256 + 13·16 + 12, so "5DC" in hex. Digits mean nothing to dfAlphabetic, which is why
    // "12" leaves an empty text, while "ab" is a valid identifier and stays.
    const TCase cases[] = {
        {dfInteger, "255", dfHex, "FF"},    {dfHex, "FF", dfInteger, "255"},
        {dfBinary, "101", dfOctal, "5"},    {dfOctal, "17", dfBinary, "1111"},
        {dfFloat, "9.75", dfBinary, "1001"}, {dfYear, "2001", dfOctal, "3721"},
        {dfInteger, "12", dfAlphabetic, ""}, {dfAlphabetic, "ab", dfIdentifier, "ab"},
        // A fraction or an exponent goes over by the value, not as digits run together.
        {dfCurrency, "2.50", dfInteger, "2"}, {dfDecimal, "2.5", dfInteger, "2"},
        {dfScientific, "1.5E3", dfInteger, "1500"}, {dfFloat, "9.75", dfInteger, "9"},
        // Between formats that keep a fraction the text goes over unrounded.
        {dfDecimal, "2.75", dfFloatFixed, "2.75"}, {dfFloat, "1234.56", dfFloatGeneral, "1234.56"},
        {dfCurrency, "2.567", dfFloat, "2.567"}, {dfScientific, "1.5E3", dfDecimal, "1.5E3"},
        // An exponent the new format drops, or a base, takes the value, with all its digits.
        {dfScientific, "1.5E3", dfFloat, "1500"},
        {dfScientific, "-2.5E-7", dfFloatFixed, "-0.00000025"},
        {dfScientific, "1.5E3", dfCurrency, "1500.0000"}, {dfScientific, "1.5E3", dfHex, "5DC"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.From << " -> " << c.To);
        TVxValidateValue value = ValueOf(c.From);
        value.SetEditText(QString::fromUtf8(c.Text));
        // The text is already stored in the old format, so this call alone has to convert it.
        value.SetDisplayFormat(c.To);
        EXPECT_EQ(value.EditText(), QString::fromUtf8(c.Expected));
    }
    TVxValidateValue year = ValueOf(dfYear);
    // dfYear sets this length itself. Changing to currency must clear it again, or amounts would
    // be cut to four characters.
    EXPECT_EQ(year.MaxLength(), 4);
    year.SetDisplayFormat(dfCurrency);
    EXPECT_EQ(year.MaxLength(), 0);
    EXPECT_EQ(year.DecimalPlaces(), 2u); // the locale's decimals of money
}

// The owner's maximum length lasts through formats but dfYear, which sets four digits and
// clears the length on leaving; a year shorter than the length allows is not widened.
TEST(TVxValidateValue, MaxLengthDecidesWhetherAYearIsWidened)
{
    struct TCase
    {
        int MaxLength;
        const char *Text;
        const char *Expected;
    };
    // Widening "26" to "2026" needs room for four digits. Lengths 2 and 3 do not give it; 0 means
    // no maximum, and 4 and 5 are enough.
    const TCase cases[] = {{2, "26", "26"}, {3, "26", "26"}, {0, "26", "2026"}, {4, "26", "2026"},
                           {5, "26", "2026"}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.MaxLength);
        TVxValidateValue year = ValueOf(dfYear);
        // Set after the format, so it replaces the four that dfYear brought along.
        year.SetMaxLength(c.MaxLength);
        year.SetEditText(QString::fromUtf8(c.Text));
        EXPECT_EQ(year.EditText(), QString::fromUtf8(c.Expected));
        EXPECT_EQ(year.MaxLength(), c.MaxLength);
    }

    TVxValidateValue value = ValueOf(dfInteger);
    value.SetMaxLength(6);
    value.SetDisplayFormat(dfFloat);
    EXPECT_EQ(value.MaxLength(), 6);
    value.SetDisplayFormat(dfYear);
    EXPECT_EQ(value.MaxLength(), 4);
    value.SetMaxLength(2);
    value.SetDisplayFormat(dfInteger);
    // Leaving dfYear clears the length even though the owner changed it to 2 in the meantime, and
    // the earlier 6 does not come back either.
    EXPECT_EQ(value.MaxLength(), 0);
}

TEST(TVxValidateEditCriticalPoints, ColoursAndValidityBeyondThePoints)
{
    struct TCase
    {
        TVxValidateEditCriticalPointsCheck Check;
        bool Included;
        double Value;
        TColor Colour;
        bool Valid;
    };
    // Points 10 and 20; standard colour clBlack.
    const TCase cases[] = {
        {cpNone, false, 50, clBlack, true},       {cpMaxValue, true, 20, clBlack, true},
        {cpMaxValue, false, 20, 0xFF0000, false}, {cpMaxValue, true, 21, 0xFF0000, false},
        {cpMinValue, true, 10, clBlack, true},    {cpMinValue, false, 10, 0x0000FF, false},
        {cpBoth, true, 5, 0x0000FF, false},       {cpBoth, true, 15, clBlack, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Check << " " << c.Value);
        TVxValidateEditCriticalPoints points;
        points.SetMinValue(10);
        points.SetMaxValue(20);
        // One flag of the row drives both ends, so each row tests its boundary in a single mode.
        points.SetMinValueIncluded(c.Included);
        points.SetMaxValueIncluded(c.Included);
        points.SetCheckPoints(c.Check);
        EXPECT_EQ(points.ColorOf(c.Value, clBlack), c.Colour);
        EXPECT_EQ(points.Passes(c.Value), c.Valid);
    }
    TVxValidateEditCriticalPoints points;
    int changes = 0;
    points.OnChange = [&] { ++changes; };
    // Assigning the colour that is already there must not call OnChange; only the change to
    // clGreen counts, hence exactly one.
    points.SetColorAbove(0xFF0000); // unchanged
    points.SetColorAbove(clGreen);
    EXPECT_EQ(changes, 1);
    // Stored tells whether a property differs from its default: the colour was changed just now,
    // and the check mode was left alone.
    EXPECT_TRUE(points.ColorAboveStored());
    EXPECT_FALSE(points.CheckPointsStored());
}

} // namespace
} // namespace tolvane
