/*
 * Holds the rules of a numeric spin edit apart from its drawing: limits and whether they are
 * enforced, conversion between value and text, the keys accepted, and the geometry of the two
 * button halves. The limits and their check flags depend on each other: a non-zero limit is always
 * checked, and a limit moving to or from zero can switch both checks. While properties are being
 * loaded this coupling can be suspended, and Loaded turns it on again. Text that cannot be read
 * gives the minimum instead of an error.
 */
#include "ui/widgets/data/VxSpinRules.h"

#include "platform/UFormatFloat.h"
#include "ui/widgets/data/UVxSupportUtils.h"

#include <algorithm>
#include <cmath>

namespace tolvane {

namespace {

// Halves to even, as the default rounding mode does; far values stay within 64 bits.
int64_t RoundToInteger(double value)
{
    // Clamping leaves a NaN as it is, and converting one to an integer is undefined, so it is
    // caught first.
    if (std::isnan(value))
        return 0;
    // Slightly below 2 to the power of 63, about 9.223e18, so the cast cannot overflow.
    const double limit = 9.2e18;
    return int64_t(std::nearbyint(std::clamp(value, -limit, limit)));
}

// Puts the separator between every three digits of the integer digits.
QString GroupThousands(const QString &digits, QChar separator)
{
    QString grouped = digits;
    if (separator.isNull())
        return grouped;
    // Works from the right, so an insertion does not shift the places still to come: "1234567"
    // gets separators at 4 and then at 1, giving "1,234,567". Stopping above 0 keeps "123" free of
    // a leading one.
    for (qsizetype i = grouped.size() - 3; i > 0; i -= 3)
        grouped.insert(i, separator);
    return grouped;
}

// A zero shows without a sign.
bool HasNonZeroDigit(const QString &digits)
{
    return std::any_of(digits.begin(), digits.end(),
                       [](QChar c) { return c >= u'1' && c <= u'9'; });
}

// The fixed form with the given decimals, thousands grouped when asked.
QString FixedText(double value, int decimals, bool thousands, const TFormatSettings &settings)
{
    // The sign is left out here so that it does not disturb the grouping of digits.
    // QString::number writes a point in any locale; the configured separator replaces it below.
    const QString plain = QString::number(std::fabs(value), 'f', decimals);
    const qsizetype point = plain.indexOf(u'.');
    QString integer = point < 0 ? plain : plain.left(point);
    if (thousands)
        integer = GroupThousands(integer, settings.ThousandSeparator);
    QString text = integer;
    if (point >= 0)
        text += settings.DecimalSeparator + plain.mid(point + 1);
    // Judged by the rounded digits: -0.004 with two decimals gives "0.00", without a minus.
    if (value < 0 && HasNonZeroDigit(plain))
        text.prepend(u'-');
    return text;
}

} // namespace

// The requested value counts only while the minimum is zero. A call during loading also clears the
// FL flag, so that a minimum set later does not overrule the loaded choice.
void TVxSpinRange::SetCheckMinValue(bool value, bool loading)
{
    FCheckMinValue = FMinValue != 0 ? true : value;
    if (loading)
        FLCheckMinValue = false;
}

void TVxSpinRange::SetCheckMaxValue(bool value, bool loading)
{
    FCheckMaxValue = FMaxValue != 0 ? true : value;
    if (loading)
        FLCheckMaxValue = false;
}

// True only when the flag differs from what the limits imply. With minimum 0 and maximum 10 the
// check is expected to be on, so only an off state needs storing.
bool TVxSpinRange::StoresCheckMinValue() const
{
    return FMinValue == 0 && FCheckMinValue == (FMaxValue == 0);
}

bool TVxSpinRange::StoresCheckMaxValue() const
{
    return FMaxValue == 0 && FCheckMaxValue == (FMinValue == 0);
}

bool TVxSpinRange::SetMinValue(double value)
{
    if (value == FMinValue)
        return false;
    // Has to be asked before the minimum changes, because the answer depends on the old value.
    const bool stored = StoresCheckMinValue();
    const bool wasZero = FMinValue == 0;
    FMinValue = value;
    // Only a step from zero to non-zero or back touches the checks; going from 5 to 8 leaves them
    // alone.
    if (wasZero != (value == 0) && FLCheckMinValue) {
        const bool check = FMinValue != 0 || FMaxValue != 0;
        SetCheckMinValue(check, false);
        if (!stored && FLCheckMaxValue)
            SetCheckMaxValue(check, false);
    }
    return true;
}

bool TVxSpinRange::SetMaxValue(double value)
{
    if (value == FMaxValue)
        return false;
    const bool stored = StoresCheckMaxValue();
    const bool wasZero = FMaxValue == 0;
    FMaxValue = value;
    // With both limits 0, both checks off and both FL flags set, a maximum of 100 turns on both
    // checks, so the range becomes 0 to 100. Setting it back to 0 turns both off again.
    if (wasZero != (value == 0) && FLCheckMaxValue) {
        const bool check = FMinValue != 0 || FMaxValue != 0;
        SetCheckMaxValue(check, false);
        if (!stored && FLCheckMinValue)
            SetCheckMinValue(check, false);
    }
    return true;
}

void TVxSpinRange::Loaded()
{
    FLCheckMinValue = true;
    FLCheckMaxValue = true;
}

double TVxSpinRange::ClampValue(double value) const
{
    // Both tests look at the original value, so if the limits are crossed and both apply, the
    // maximum decides.
    double result = value;
    if (FCheckMinValue && value < FMinValue)
        result = FMinValue;
    if (FCheckMaxValue && value > FMaxValue)
        result = FMaxValue;
    return result;
}

// Without raiseOnError an outside value is quietly moved to the nearest limit; with both checks
// off nothing raises.
double TVxSpinRange::ClampOrRaise(bool raiseOnError, double value) const
{
    const double result = ClampValue(value);
    if ((FCheckMinValue || FCheckMaxValue) && raiseOnError && result != value)
        throw EVxRangeError(QStringLiteral("Value must be between %1 and %2")
                                .arg(FloatToStr(FMinValue), FloatToStr(FMaxValue)));
    return result;
}

double SpinTextToValue(const QString &text, const TVxSpinFormat &format, double minValue,
                       const TFormatSettings &settings)
{
    const QChar decimal = settings.DecimalSeparator;
    const QChar thousand = settings.ThousandSeparator;
    QString plain = text;
    // When both separators are the same character, removing it would also lose the decimal point.
    if (thousand != decimal && !thousand.isNull())
        plain.remove(thousand);
    switch (format.ValueType) {
    case vtInteger:
    case vtHex: {
        int32_t value = 0;
        // The dollar sign is Pascal's prefix for hexadecimal numbers.
        const QString number = format.ValueType == vtHex ? u'$' + text : plain;
        if (TryStrToInt(number, value))
            return value;
        return double(RoundToInteger(minValue));
    }
    case vtFloat: {
        // With a display format the raw text goes to NormalizeNumberText, which is given both
        // separators; otherwise dropping the thousands separators is enough.
        const QString number = format.DisplayFormat.isEmpty()
                                   ? plain
                                   : NormalizeNumberText(text, decimal, thousand);
        double value = 0;
        if (TryStrToFloat(number, value, settings))
            return value;
        return minValue;
    }
    }
    return minValue;
}

QString SpinValueToText(double value, const TVxSpinFormat &format, const TFormatSettings &settings)
{
    switch (format.ValueType) {
    case vtFloat:
        if (!format.DisplayFormat.isEmpty())
            return FormatFloat(format.DisplayFormat, value, settings);
        return FixedText(value, format.Decimal, format.Thousands, settings);
    case vtHex:
        // Keeps the low 32 bits, so 255 gives "FF" and -1 gives "FFFFFFFF".
        return QString::number(uint32_t(RoundToInteger(value)), 16).toUpper();
    case vtInteger:
        return FixedText(value, 0, format.Thousands, settings);
    }
    return QString();
}

double SpinIncrementFor(TValueType valueType, double increment)
{
    if (valueType == vtFloat)
        return increment;
    const double whole = double(RoundToInteger(increment));
    // A step that rounds to zero would not move the value, so 0.4 becomes 1, while 2.5 becomes 2.
    return whole == 0 ? 1 : whole;
}

// Judges the character, not its place: a sign passes anywhere in the text, and SpinTextToValue
// later decides whether the whole can be read. With the editor disabled only control characters
// pass, except backspace (8), which would change the text.
bool SpinAcceptsChar(QChar key, const QString &text, TValueType valueType, bool thousands,
                     bool editorEnabled, const TFormatSettings &settings)
{
    const char16_t code = key.unicode();
    if (!editorEnabled)
        return code < 32 && code != 8;
    if (code < 32)
        return true;
    QString allowed = QStringLiteral("+-0123456789");
    const QChar decimal = settings.DecimalSeparator;
    if (valueType == vtFloat) {
        if (!text.contains(decimal)) {
            allowed += decimal;
            // A point is also taken as decimal sign, unless it already serves to group the
            // thousands.
            if (!(thousands && settings.ThousandSeparator == u'.'))
                allowed += u'.';
        }
        if (!text.contains(u'E', Qt::CaseInsensitive))
            allowed += QStringLiteral("Ee");
    } else if (valueType == vtHex) {
        allowed += QStringLiteral("ABCDEFabcdef");
    }
    return allowed.contains(key);
}

TSpinButtonState SpinHalfAt(TVxSpinButtonStyle style, QSize size, QPointF point)
{
    bool bottom = false;
    if (style == sbsClassic) {
        bottom = point.y() > size.height() / 2;
    } else {
        const double width = std::max(size.width(), 1);
        // The border runs from the bottom left to the top right corner. On a 20 by 20 face at x =
        // 15 it lies at y = 5, so the point (15, 10) is in the bottom half, while (5, 10) is above
        // the border at 15. The width is at least 1 to avoid dividing by zero.
        bottom = point.y() > size.height() - (size.height() / width) * point.x();
    }
    return bottom ? sbBottomDown : sbTopDown;
}

// Orders keys field by field, the first difference deciding; 0 means equal in all fields compared.
// Callers may use only the sign, since some branches return a difference and the ratio just -1 or
// 1.
int TSpinFaceKey::Compare(const TSpinFaceKey &other) const
{
    if (Width != other.Width)
        return Width - other.Width;
    if (Height != other.Height)
        return Height - other.Height;
    if (Style != other.Style)
        return int(Style) - int(other.Style);
    if (CustomGlyphs != other.CustomGlyphs)
        return int(CustomGlyphs) - int(other.CustomGlyphs);
    if (Ratio != other.Ratio)
        return Ratio < other.Ratio ? -1 : 1;
    return 0;
}

// Centres the arrow on a quarter of the face, in whole pixels, then shifts it by the inset: face
// width 20, arrow width 6 and inset 1 give 5 - 3 + 1 = 3.
QPointF DiagonalUpArrowAt(QSize face, QSize arrow, int inset)
{
    return QPointF(double(RoundToInteger(face.width() / 4.0 - arrow.width() / 2.0) + inset),
                   double(RoundToInteger(face.height() / 4.0 - arrow.height() / 2.0) + inset));
}

// Centres on three quarters and moves one pixel back towards the middle: with the same widths, 15
// - 3 - 1 = 11.
QPointF DiagonalDownArrowAt(QSize face, QSize arrow)
{
    return QPointF(double(RoundToInteger(3 * face.width() / 4.0 - arrow.width() / 2.0) - 1),
                   double(RoundToInteger(3 * face.height() / 4.0 - arrow.height() / 2.0) - 1));
}

} // namespace tolvane
