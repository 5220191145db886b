/*
 * Lays out a double through a format by handling its decimal digits as text. FormatFloat splits
 * the format, picks a section by the value's sign, takes the shortest digits of the magnitude,
 * rounds them to the section's places and has a writer walk the section again to put them in. The
 * measuring pass (ShapeOf) and the writing pass (TSectionWriter) must agree on what is a quote, an
 * exponent or a digit place, or digits land in the wrong places. Values that cannot be laid out go
 * to FloatToStr.
 */
#include "platform/UFormatFloat.h"

#include <QList>
#include <QStringView>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tolvane {

namespace {

// Beyond this many integer digits a number outside the scientific form is written generally.
constexpr int MaxIntegerDigits = 18;
// Zeros beyond this many are still consumed as part of the exponent but add no width.
constexpr int MaxExponentDigits = 4;

// A magnitude as 0.Digits × 10^Exponent: no trailing zeros in Digits, and no digits for zero.
struct TFloatDigits
{
    QByteArray Digits;
    // 1234.5 is 12345 with 4 here, and 0.05 is 5 with -1.
    int Exponent = 0;
};

// Expects a finite magnitude without a sign, since a "-" or the letters of "inf" would end up
// among the digits. Given no precision, to_chars writes the fewest digits that read back as the
// same double, so 0.1 gives just 1.
TFloatDigits ShortestDecimal(double magnitude)
{
    TFloatDigits result;
    if (magnitude == 0)
        return result;
    char buffer[64];
    const auto [last, error] =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    Q_ASSERT(error == std::errc());
    // "d.ddde+XX"
    const char *e = std::find(buffer, last, 'e');
    for (const char *c = buffer; c != e; ++c)
        if (*c != '.')
            result.Digits += *c;
    int exponent = 0;
    std::from_chars(e + 2, last, exponent);
    // One more than the scientific exponent, because the point moves in front of the first digit:
    // 1.2345e+03 is 0.12345 × 10^4.
    result.Exponent = (e[1] == '-' ? -exponent : exponent) + 1;
    while (result.Digits.endsWith('0'))
        result.Digits.chop(1);
    return result;
}

// Keeps the first digits of the number, rounding half away from zero.
void KeepDigits(TFloatDigits &number, qsizetype count)
{
    if (count >= number.Digits.size())
        return;
    // At count 0 the first digit decides: 0.6 without decimals rounds up to 1. A negative count
    // means that a zero stands at the deciding place, as for 0.06 without decimals, so nothing
    // rounds up.
    const bool up = count >= 0 && number.Digits[count] >= '5';
    number.Digits.truncate(std::max<qsizetype>(count, 0));
    if (up) {
        // The carry turns nines into zeros, which are not stored: 1.996 kept to three digits is
        // 199 and becomes 2.
        while (number.Digits.endsWith('9'))
            number.Digits.chop(1);
        if (number.Digits.isEmpty()) {
            // No digit is left to take the carry, so the number grows by a place: 9.99 kept to two
            // digits becomes 0.1 × 10^2.
            number.Digits = "1";
            ++number.Exponent;
        } else {
            ++number.Digits.back();
        }
    }
    while (number.Digits.endsWith('0'))
        number.Digits.chop(1);
    // Zero gets the same form as from ShortestDecimal; FormatFloat recognizes it by the empty
    // Digits.
    if (number.Digits.isEmpty())
        number.Exponent = 0;
}

bool IsQuote(QChar c)
{
    return c == u'\'' || c == u'"';
}

// The index of the quote that closes the one at `open`; the end of the text when none does.
qsizetype QuoteClose(QStringView text, qsizetype open)
{
    const qsizetype close = text.indexOf(text[open], open + 1);
    return close < 0 ? text.size() : close;
}

// The index after the closing quote. An unclosed quote runs to the end of the text, and the cap
// keeps the index from passing it.
qsizetype QuotedEnd(QStringView text, qsizetype open)
{
    return std::min(QuoteClose(text, open) + 1, text.size());
}

// An E without a sign after it is ordinary text. Zeros are not required, so "E+" alone is an
// exponent too.
bool IsExponentAt(QStringView text, qsizetype i)
{
    return (text[i] == u'E' || text[i] == u'e') && i + 1 < text.size()
           && (text[i + 1] == u'+' || text[i + 1] == u'-');
}

// The index after the run of zeros that starts at i.
qsizetype ZerosEnd(QStringView text, qsizetype i)
{
    while (i < text.size() && text[i] == u'0')
        ++i;
    return i;
}

// Splits at the semicolons outside quotes. The views point into the format, which must outlive
// them. Even an empty format gives one section, so index 0 exists.
QList<QStringView> Sections(QStringView format)
{
    QList<QStringView> sections;
    qsizetype begin = 0;
    for (qsizetype i = 0; i < format.size();) {
        if (IsQuote(format[i])) {
            i = QuotedEnd(format, i);
        } else if (format[i] == u';') {
            sections.append(format.mid(begin, i - begin));
            begin = ++i;
        } else {
            ++i;
        }
    }
    sections.append(format.mid(begin));
    return sections;
}

// What a section asks of the number.
struct TSectionShape
{
    int Places = 0;       // digit places, "0" and "#"
    int PointIndex = 0;   // digit places before the decimal point
    // Counted from the first 0 to the point, whatever the places between are: "#0##" forces three.
    int ForcedIntegers = 0;
    int ForcedDecimals = 0;
    bool Thousands = false;
    bool Scientific = false;
    int FractionPlaces() const { return Places - PointIndex; }
};

// Measures a section before anything is written. "#,##0.0#" has six places, four of them before
// the point, one forced integer, one forced decimal and grouping.
TSectionShape ShapeOf(QStringView section)
{
    TSectionShape shape;
    int firstZero = -1;
    int lastZero = 0;
    int point = -1;
    for (qsizetype i = 0; i < section.size();) {
        const QChar c = section[i];
        if (IsQuote(c)) {
            i = QuotedEnd(section, i);
            continue;
        }
        if (IsExponentAt(section, i)) {
            shape.Scientific = true;
            // The exponent's zeros are skipped here, as counting them as digit places would change
            // the rounding.
            i = ZerosEnd(section, i + 2);
            continue;
        }
        if (c == u'0' || c == u'#') {
            if (c == u'0' && firstZero < 0)
                firstZero = shape.Places;
            ++shape.Places;
            if (c == u'0')
                lastZero = shape.Places;
        } else if (c == u'.' && point < 0) {
            point = shape.Places;
        } else if (c == u',') {
            shape.Thousands = true;
        }
        ++i;
    }
    shape.PointIndex = point < 0 ? shape.Places : point;
    shape.ForcedIntegers = firstZero < 0 ? 0 : std::max(shape.PointIndex - firstZero, 0);
    shape.ForcedDecimals = std::max(lastZero - shape.PointIndex, 0);
    return shape;
}

// The digits a section writes: integer digits, decimals and the exponent.
struct TSectionDigits
{
    QString Integer;
    QString Fraction;
    int Exponent = 0;
};

TSectionDigits DigitsFor(const TFloatDigits &number, const TSectionShape &shape)
{
    TSectionDigits result;
    const QString digits = QString::fromLatin1(number.Digits);
    if (shape.Scientific) {
        if (!digits.isEmpty()) {
            // 1234.5 in "0.00E+00" arrives as 123 with exponent 4; less the one integer place this
            // leaves 3, so it shows as 1.23E+03.
            result.Exponent = number.Exponent - shape.PointIndex;
            result.Integer = digits.left(shape.PointIndex).leftJustified(shape.PointIndex, u'0');
            result.Fraction = digits.mid(shape.PointIndex);
        }
    } else if (number.Exponent > 0) {
        // Brings back the zeros that Digits leaves out: 1200 is stored as 12 with exponent 4.
        result.Integer = digits.left(number.Exponent).leftJustified(number.Exponent, u'0');
        result.Fraction = digits.mid(number.Exponent);
    } else {
        // 0.05 has exponent -1, so one zero goes before the 5. Integer stays empty unless a place
        // forces it, and "#.00" writes .05.
        result.Fraction = QString(-number.Exponent, u'0') + digits;
    }
    result.Integer = result.Integer.rightJustified(shape.ForcedIntegers, u'0');
    result.Fraction = result.Fraction.leftJustified(shape.ForcedDecimals, u'0');
    return result;
}

// Writes a section with the digits in its places and its text around them.
class TSectionWriter
{
public:
    // The references must outlive the writer. A second Write would continue the text, place count
    // and point flag of the first.
    TSectionWriter(const TSectionShape &shape, const TSectionDigits &digits,
                   const TFormatSettings &settings)
        : FShape(shape), FDigits(digits), FSettings(settings)
    {
    }

    QString Write(QStringView section)
    {
        for (qsizetype i = 0; i < section.size();) {
            const QChar c = section[i];
            if (IsQuote(c)) {
                FText += section.mid(i + 1, QuoteClose(section, i) - i - 1);
                i = QuotedEnd(section, i);
            } else if (IsExponentAt(section, i)) {
                const qsizetype end = ZerosEnd(section, i + 2);
                const auto zeros = int(std::min<qsizetype>(end - i - 2, MaxExponentDigits));
                WriteExponent(c, section[i + 1], zeros);
                i = end;
            } else {
                WriteChar(c);
                ++i;
            }
        }
        return FText;
    }

private:
    void WriteChar(QChar c)
    {
        if (c == u'0' || c == u'#') {
            WritePlace();
        } else if (c == u'.') {
            if (FPointWritten)
                return;
            FPointWritten = true;
            // No place stands before the point to take the integer digits, so they go out here:
            // 12.5 in ".0" stays 12.5.
            if (FShape.PointIndex == 0)
                WriteIntegerDigits(0, FDigits.Integer.size() - 1);
            if (!FDigits.Fraction.isEmpty())
                FText += FSettings.DecimalSeparator;
        } else if (c != u',') {
            FText += c;
        }
    }

    // An integer place takes the digit of its position (counted from the units); the first one
    // also takes every digit beyond the places.
    void WritePlace()
    {
        const int place = FPlace++;
        if (place >= FShape.PointIndex) {
            const qsizetype decimal = place - FShape.PointIndex;
            if (decimal < FDigits.Fraction.size())
                FText += FDigits.Fraction[decimal];
            return;
        }
        // 123 in "0-0" gives 12-3: the first place has position 1 and also takes the surplus
        // digit, the second has position 0.
        const qsizetype position = FShape.PointIndex - 1 - place;
        WriteIntegerDigits(position, place == 0 ? FDigits.Integer.size() - 1 : position);
    }

    // Position 0 is the units digit. A range above the stored digits writes nothing, which leaves
    // an unfilled "#" blank.
    void WriteIntegerDigits(qsizetype lowest, qsizetype highest)
    {
        const qsizetype count = FDigits.Integer.size();
        for (qsizetype position = std::min(highest, count - 1); position >= lowest; --position) {
            FText += FDigits.Integer[count - 1 - position];
            if (FShape.Thousands && position > 0 && position % 3 == 0
                && !FSettings.ThousandSeparator.isNull())
                FText += FSettings.ThousandSeparator;
        }
    }

    void WriteExponent(QChar letter, QChar sign, int minDigits)
    {
        FText += letter;
        if (FDigits.Exponent < 0)
            FText += u'-';
        else if (sign == u'+')
            FText += u'+';
        FText += QString::number(std::abs(FDigits.Exponent)).rightJustified(minDigits, u'0');
    }

    const TSectionShape &FShape;
    const TSectionDigits &FDigits;
    const TFormatSettings &FSettings;
    QString FText;
    int FPlace = 0;
    bool FPointWritten = false;
};

} // namespace

QString FormatFloat(const QString &format, double value, const TFormatSettings &settings)
{
    if (!std::isfinite(value))
        return FloatToStr(value, settings);
    const QList<QStringView> sections = Sections(format);
    // A missing or empty section gives way to the first one.
    const auto sectionFor = [&](int index) {
        return index < sections.size() && !sections[index].isEmpty() ? index : 0;
    };
    int used = sectionFor(value > 0 ? 0 : value < 0 ? 1 : 2);
    if (sections[used].isEmpty())
        return FloatToStr(value, settings);
    TSectionShape shape = ShapeOf(sections[used]);
    TFloatDigits number = ShortestDecimal(std::fabs(value));
    if (!shape.Scientific && number.Exponent > MaxIntegerDigits)
        return FloatToStr(value, settings);
    // In the fixed form the integer digits are kept besides the decimals: 1234.567 in "0.00" keeps
    // 4 + 2 digits and becomes 1234.57.
    KeepDigits(number, shape.Scientific ? shape.Places : number.Exponent + shape.FractionPlaces());
    // -0.001 in "0.00;(0.00);nil" rounds to nothing and moves to the zero section. With no digits
    // left, the new section needs no second rounding.
    if (number.Digits.isEmpty() && used != sectionFor(2)) {
        used = sectionFor(2);
        if (sections[used].isEmpty())
            return FloatToStr(0, settings);
        shape = ShapeOf(sections[used]);
    }
    const TSectionDigits digits = DigitsFor(number, shape);
    const QString text = TSectionWriter(shape, digits, settings).Write(sections[used]);
    // A negative section of its own is expected to show the sign itself, so "-" is added only when
    // the first section stood in for it.
    return value < 0 && !number.Digits.isEmpty() && used == 0 ? u'-' + text : text;
}

} // namespace tolvane
