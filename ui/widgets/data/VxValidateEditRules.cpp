#include "ui/widgets/data/VxValidateEditRules.h"

#include "platform/UFormatSettings.h"
#include "ui/widgets/data/UVxSupportUtils.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace tolvane {

namespace {

const QString Digits = QStringLiteral("0123456789");
const QString Letters =
    QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsSign(QChar c)
{
    return c == u'+' || c == u'-';
}

bool IsExponentMark(QChar c)
{
    return c == u'e' || c == u'E';
}

// The whole part of a value, held at the 64-bit range (a conversion beyond it is undefined); not
// a number is 0, as a text that is none reads.
int64_t WholePart(double value)
{
    constexpr double Limit = 9223372036854775808.0; // 2^63
    if (std::isnan(value))
        return 0;
    if (value >= Limit)
        return std::numeric_limits<int64_t>::max();
    if (value < -Limit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

int BaseOf(TVxValidateEditDisplayFormat format)
{
    switch (format) {
    case dfBinary:
        return 2;
    case dfHex:
        return 16;
    case dfOctal:
        return 8;
    default:
        return 0;
    }
}

// A sign at the first position: once, or again over a selection.
bool LeadingSign(const QString &text, QChar key, int position, bool hasSelection)
{
    return position == 1 && (!text.contains(key) || hasSelection);
}

// Where the negative-currency format puts the minus: before the amount, or after it (formats 3,
// 6, 7, 10, 11 and 13).
bool MinusFollowsAmount(int negCurrFormat)
{
    switch (negCurrFormat) {
    case 3:
    case 6:
    case 7:
    case 10:
    case 11:
    case 13:
        return true;
    default:
        return false;
    }
}

// A character of the amount, its plus sign included.
bool IsAmountChar(QChar c, QChar separator)
{
    return IsDigit(c) || c == separator || c == u'+';
}

// The minus of money stands where its format puts it relative to the amount, whatever the
// currency text and blanks around it: no amount before a leading minus, none after a trailing
// one.
bool MinusFitsAmount(const QString &text, int position, int negCurrFormat, QChar separator)
{
    const auto amount = [separator](QStringView part) {
        return std::any_of(part.begin(), part.end(),
                           [separator](QChar c) { return IsAmountChar(c, separator); });
    };
    const QStringView view(text);
    const qsizetype at = std::clamp<qsizetype>(position - 1, 0, view.size());
    return MinusFollowsAmount(negCurrFormat) ? !amount(view.mid(at)) : !amount(view.left(at));
}

// The 1-based position of the first exponent mark in the text, 0 without one.
int ExponentMarkPosition(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (IsExponentMark(text[i]))
            return int(i + 1);
    return 0;
}

// A decimal separator of a number with an exponent: once, and only in the mantissa.
bool SeparatorFitsExponentForm(const QString &text, QChar separator, int position)
{
    const int e = ExponentMarkPosition(text);
    if (e == 0)
        return !text.contains(separator);
    return position <= e && !text.left(e - 1).contains(separator);
}

// A number typed up to its exponent mark, perhaps with the exponent's sign, is the number before
// the mark ("2e" is 2): the conversion refuses the dangling mark and would read 0.
QString WithoutDanglingExponent(const QString &text)
{
    QString result = text;
    if (!result.isEmpty() && IsSign(result.back()))
        result.chop(1);
    if (!result.isEmpty() && IsExponentMark(result.back()))
        return result.chopped(1);
    return text;
}

// The texts of these formats may carry an exponent ("1E20", "1.5E-7"): their general float
// text writes one for very large and very small values.
bool WritesExponentForms(TVxValidateEditDisplayFormat format)
{
    return format == dfFloatGeneral || format == dfDecimal;
}

// Money as a value text holds it: the minus of a negative-currency format that puts it after
// the amount moves to the front, where the conversion reads it, and an amount in parentheses
// (as typed into a negative amount shown "($7.25)") is negative.
QString LeadingMinusMoney(const QString &text)
{
    QString result = text.trimmed();
    if (result.size() > 1 && result.startsWith(u'(') && result.endsWith(u')'))
        return u'-' + result.sliced(1, result.size() - 2).trimmed();
    if (result.endsWith(u'-') && !result.startsWith(u'-')) {
        result.chop(1);
        result.prepend(u'-');
    }
    return result;
}

// A negative amount may carry its sign outside the currency text ("-B/.2.50", "(Fr. 2.50)",
// "2.50 Fr.-"). Where that text stands beside the amount, it goes as well: a symbol holding the
// decimal separator would otherwise lend the amount its point.
bool IsOutsideAmount(QChar c)
{
    return c == u'-' || c == u'+' || c == u'(' || c == u')' || c.isSpace();
}

// Where the currency text follows the signs that open the text, -1 when it does not.
qsizetype CurrencyAfterOpening(const QString &text, const QString &currency)
{
    qsizetype start = 0;
    while (start < text.size() && IsOutsideAmount(text[start]))
        ++start;
    return QStringView(text).mid(start).startsWith(currency) ? start : -1;
}

// Where the currency text precedes the signs that close the text, -1 when it does not.
qsizetype CurrencyBeforeClosing(const QString &text, const QString &currency)
{
    qsizetype end = text.size();
    while (end > 0 && IsOutsideAmount(text[end - 1]))
        --end;
    return QStringView(text).left(end).endsWith(currency) ? end - currency.size() : -1;
}

bool UsesParentheses(int negCurrFormat)
{
    return negCurrFormat == 0 || negCurrFormat == 4 || negCurrFormat == 14
           || negCurrFormat == 15;
}

QString WithThousands(const QString &digits, QChar separator)
{
    QString result;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            result += separator;
        result += digits[i];
    }
    return result;
}

int32_t Int32Or0(const QString &text)
{
    int32_t value = 0;
    return TryStrToInt(text, value) ? value : 0;
}

} // namespace

bool IsNumericFormat(TVxValidateEditDisplayFormat format)
{
    switch (format) {
    case dfBinary:
    case dfCurrency:
    case dfFloat:
    case dfFloatGeneral:
    case dfHex:
    case dfInteger:
    case dfOctal:
    case dfPercent:
    case dfScientific:
    case dfYear:
    case dfDecimal:
    case dfFloatFixed:
        return true;
    default:
        return false;
    }
}

bool IsZeroBlankableFormat(TVxValidateEditDisplayFormat format)
{
    return IsNumericFormat(format) && format != dfHex;
}

bool IsFloatKindFormat(TVxValidateEditDisplayFormat format)
{
    return format == dfFloat || format == dfFloatGeneral || format == dfPercent
           || format == dfDecimal || format == dfFloatFixed;
}

bool IsDecimalPlaceFormat(TVxValidateEditDisplayFormat format)
{
    return format == dfCurrency || format == dfFloat || format == dfFloatGeneral
           || format == dfPercent || format == dfScientific || format == dfFloatFixed;
}

bool IsRightAlignedFormat(TVxValidateEditDisplayFormat format)
{
    return IsNumericFormat(format);
}

TVxValidateLocale TVxValidateLocale::Current()
{
    const TFormatSettings &settings = FormatSettings();
    TVxValidateLocale locale;
    locale.DecimalSeparator = settings.DecimalSeparator;
    locale.ThousandSeparator = settings.ThousandSeparator;
    locale.CurrencyString = settings.CurrencyString;
    locale.CurrencyFormat = settings.CurrencyFormat;
    locale.NegCurrFormat = settings.NegCurrFormat;
    locale.CurrencyDecimals = settings.CurrencyDecimals;
    locale.TwoDigitYearCenturyWindow = settings.TwoDigitYearCenturyWindow;
    return locale;
}

QString FormatFixed(double value, int decimals, bool thousands, const TVxValidateLocale &locale)
{
    QString text = QString::number(std::fabs(value), 'f', decimals);
    const qsizetype point = text.indexOf(u'.');
    QString whole = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);
    if (thousands && !locale.ThousandSeparator.isNull())
        whole = WithThousands(whole, locale.ThousandSeparator);
    QString result = whole;
    if (!fraction.isEmpty())
        result += locale.DecimalSeparator + fraction;
    const bool negative = value < 0 && result.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return negative ? u'-' + result : result;
}

QString FormatGeneral(double value, int digits, const TVxValidateLocale &locale)
{
    TFormatSettings settings = FormatSettings();
    settings.DecimalSeparator = locale.DecimalSeparator;
    return FloatToStr(value, settings, digits <= 0 || digits > 15 ? 15 : digits);
}

QString FormatScientific(double value, int digits, const TVxValidateLocale &locale)
{
    const int precision = digits <= 0 || digits > 18 ? 15 : digits;
    const QString text = QString::number(value, 'e', precision - 1);
    const qsizetype mark = text.indexOf(u'e');
    QString mantissa = text.left(mark);
    mantissa.replace(u'.', locale.DecimalSeparator);
    const int exponent = text.mid(mark + 1).toInt();
    return mantissa + QStringLiteral("E") + (exponent < 0 ? u'-' : u'+')
           + QStringLiteral("%1").arg(std::abs(exponent), 3, 10, QLatin1Char('0'));
}

QString FormatMoney(double value, int decimals, const TVxValidateLocale &locale)
{
    const QString number = FormatFixed(std::fabs(value), decimals, true, locale);
    const bool minus = value < 0 && number.contains(QRegularExpression(QStringLiteral("[1-9]")));
    const char16_t *pattern = minus ? NegCurrFormatPatterns[std::clamp(locale.NegCurrFormat, 0, 15)]
                                    : CurrencyFormatPatterns[std::clamp(locale.CurrencyFormat, 0, 3)];
    QString result;
    for (const char16_t *p = pattern; *p; ++p) {
        if (*p == u'$')
            result += locale.CurrencyString;
        else if (*p == u'1')
            result += number;
        else
            result += QChar(*p);
    }
    return result;
}

// Critical points.

TVxValidateEditCriticalPoints::TVxValidateEditCriticalPoints()
{
    SetDefaults(cpNone, 0xFF0000, 0x0000FF);
}

template<class T>
void TVxValidateEditCriticalPoints::Change(T &field, T value)
{
    if (field == value)
        return;
    field = value;
    if (OnChange)
        OnChange();
}

void TVxValidateEditCriticalPoints::SetCheckPoints(TVxValidateEditCriticalPointsCheck value)
{
    Change(FCheckPoints, value);
}
void TVxValidateEditCriticalPoints::SetColorAbove(TColor value) { Change(FColorAbove, value); }
void TVxValidateEditCriticalPoints::SetColorBelow(TColor value) { Change(FColorBelow, value); }
void TVxValidateEditCriticalPoints::SetMaxValue(double value) { Change(FMaxValue, value); }
void TVxValidateEditCriticalPoints::SetMinValue(double value) { Change(FMinValue, value); }
void TVxValidateEditCriticalPoints::SetMaxValueIncluded(bool value)
{
    Change(FMaxValueIncluded, value);
}
void TVxValidateEditCriticalPoints::SetMinValueIncluded(bool value)
{
    Change(FMinValueIncluded, value);
}

void TVxValidateEditCriticalPoints::SetDefaults(TVxValidateEditCriticalPointsCheck checkPoints,
                                                TColor colorAbove, TColor colorBelow)
{
    FDefCheckPoints = checkPoints;
    FDefColorAbove = colorAbove;
    FDefColorBelow = colorBelow;
    SetCheckPoints(checkPoints);
    SetColorAbove(colorAbove);
    SetColorBelow(colorBelow);
}

void TVxValidateEditCriticalPoints::Assign(const TVxValidateEditCriticalPoints &source)
{
    SetCheckPoints(source.FCheckPoints);
    SetColorAbove(source.FColorAbove);
    SetColorBelow(source.FColorBelow);
    SetMaxValue(source.FMaxValue);
    SetMinValue(source.FMinValue);
}

bool TVxValidateEditCriticalPoints::Above(double value) const
{
    return FMaxValueIncluded ? value > FMaxValue : value >= FMaxValue;
}

bool TVxValidateEditCriticalPoints::Below(double value) const
{
    return FMinValueIncluded ? value < FMinValue : value <= FMinValue;
}

bool TVxValidateEditCriticalPoints::Passes(double value) const
{
    const bool checkMin = FCheckPoints == cpMinValue || FCheckPoints == cpBoth;
    const bool checkMax = FCheckPoints == cpMaxValue || FCheckPoints == cpBoth;
    return !(checkMin && Below(value)) && !(checkMax && Above(value));
}

TColor TVxValidateEditCriticalPoints::ColorOf(double value, TColor standard) const
{
    if ((FCheckPoints == cpMaxValue || FCheckPoints == cpBoth) && Above(value))
        return FColorAbove;
    if ((FCheckPoints == cpMinValue || FCheckPoints == cpBoth) && Below(value))
        return FColorBelow;
    return standard;
}

// The value.

TVxValidateValue::TVxValidateValue(TVxValidateLocale locale) : FLocale(std::move(locale)) {}

void TVxValidateValue::RecalcCheckChars()
{
    const QString separator(FLocale.DecimalSeparator);
    switch (FDisplayFormat) {
    case dfAlphabetic:
        FCheckChars = Letters;
        break;
    case dfAlphaNumeric:
        FCheckChars = Letters + Digits;
        break;
    case dfBinary:
        FCheckChars = QStringLiteral("01");
        break;
    case dfCustom:
    case dfNone:
        FCheckChars.clear();
        break;
    case dfCurrency:
    case dfFloat:
    case dfFloatGeneral:
    case dfPercent:
    case dfDecimal:
    case dfFloatFixed:
        FCheckChars = Digits + separator;
        break;
    case dfHex:
        FCheckChars = Digits + QStringLiteral("ABCDEFabcdef");
        break;
    case dfInteger:
    case dfYear:
        FCheckChars = Digits;
        break;
    case dfOctal:
        FCheckChars = QStringLiteral("01234567");
        break;
    case dfScientific:
        FCheckChars = Digits + QStringLiteral("Ee") + separator;
        break;
    case dfIdentifier:
        FCheckChars = Letters + Digits + u'_';
        break;
    case dfCheckChars:
    case dfNonCheckChars:
        break;
    }
}

void TVxValidateValue::SetDisplayFormat(TVxValidateEditDisplayFormat value)
{
    if (value == FDisplayFormat)
        return;
    const TVxValidateEditDisplayFormat old = FDisplayFormat;
    const QString oldText = FEditText;
    // A number with a fraction or an exponent goes over as its text, unrounded, where the new
    // format keeps that text whole. Where the new format would drop a character of it (the
    // decimal point in a whole-number format, the exponent's mark in one without exponents, a
    // money minus after the amount) or reads it in another base, it goes over by its value:
    // the text left would read as another number.
    const bool fractional = old == dfCurrency || old == dfScientific || IsFloatKindFormat(old);
    const double oldNumber = fractional ? AsFloat() : 0;
    FDisplayFormat = value;
    RecalcCheckChars();
    if (value == dfCurrency && FDecimalPlaces == 0)
        FDecimalPlaces = unsigned(FLocale.CurrencyDecimals);
    if (value == dfYear)
        FMaxLength = 4;
    else if (old == dfYear)
        FMaxLength = 0;

    const auto into = [value](std::initializer_list<TVxValidateEditDisplayFormat> formats) {
        return std::find(formats.begin(), formats.end(), value) != formats.end();
    };
    const bool base = BaseOf(value) != 0;
    if (old == dfBinary && IsNumericFormat(value))
        SetAsInteger(BaseTextToInteger(oldText, 2));
    else if (into({dfBinary, dfHex, dfOctal})
             && (old == dfCurrency || IsFloatKindFormat(old)))
        // Read as the old format reads it: money's minus may follow the amount.
        SetAsFloat(oldNumber);
    else if (old == dfHex && IsNumericFormat(value))
        SetAsInteger(BaseTextToInteger(oldText, 16));
    else if ((old == dfInteger || old == dfYear) && base)
        SetAsInteger(Int32Or0(oldText));
    else if (old == dfOctal && IsNumericFormat(value))
        SetAsInteger(BaseTextToInteger(oldText, 8));
    else if (fractional && IsNumericFormat(value) && !oldText.isEmpty()
             && (base || Kept(oldText) != oldText))
        SetCarriedValue(oldNumber);
    else
        SetEditText(oldText);
}

void TVxValidateValue::SetCheckChars(const QString &value)
{
    if (FDisplayFormat != dfCheckChars && FDisplayFormat != dfNonCheckChars
        && FDisplayFormat != dfNone)
        return;
    if (value == FCheckChars)
        return;
    FCheckChars = value;
    SetEditText(Kept(FEditText));
}

void TVxValidateValue::SetDecimalPlaces(unsigned value)
{
    // Formats without decimals ignore the places; the same places again change nothing either,
    // and setting the value text again would take half-typed text as the value.
    if (!IsDecimalPlaceFormat(FDisplayFormat) || value == FDecimalPlaces)
        return;
    FDecimalPlaces = value;
    SetEditText(FEditText);
}

void TVxValidateValue::SetHasMaxValue(bool value)
{
    if (value == FHasMaxValue)
        return;
    FHasMaxValue = value;
    EnforceMaxValue();
}

void TVxValidateValue::SetHasMinValue(bool value)
{
    if (value == FHasMinValue)
        return;
    FHasMinValue = value;
    EnforceMinValue();
}

void TVxValidateValue::SetMaxValue(double value)
{
    if (value == FMaxValue)
        return;
    FMaxValue = value;
    if (FMaxValue < FMinValue)
        FMinValue = FMaxValue;
    EnforceMaxValue();
}

void TVxValidateValue::SetMinValue(double value)
{
    if (value == FMinValue)
        return;
    FMinValue = value;
    if (FMaxValue < FMinValue)
        FMaxValue = FMinValue;
    EnforceMinValue();
}

void TVxValidateValue::SetZeroEmpty(bool value)
{
    if (value == FZeroEmpty)
        return;
    FZeroEmpty = value;
    SetEditText(FEditText);
}

void TVxValidateValue::SetTrimDecimals(bool value)
{
    if (value == FTrimDecimals)
        return;
    FTrimDecimals = value;
    SetEditText(FEditText);
}

QString TVxValidateValue::Clean(const QString &text, QList<qsizetype> *origins) const
{
    QString result = text;
    QList<qsizetype> from(text.size());
    std::iota(from.begin(), from.end(), qsizetype(0));
    const auto cut = [&](qsizetype at, qsizetype count) {
        result.remove(at, count);
        from.remove(at, count);
    };
    const auto cutSuffix = [&](const QString &suffix) {
        if (!suffix.isEmpty() && result.endsWith(suffix))
            cut(result.size() - suffix.size(), suffix.size());
    };
    const auto cutPrefix = [&](const QString &prefix) {
        if (!prefix.isEmpty() && result.startsWith(prefix))
            cut(0, prefix.size());
    };
    cutSuffix(FDisplaySuffix);
    cutPrefix(FDisplayPrefix);
    // Only a decimal number may carry the currency text. In texts and base digits the same
    // characters are the user's own ("Rome" with "R", hex "1AED" with "AED").
    const QString &currency = FLocale.CurrencyString;
    if (IsNumericFormat(FDisplayFormat) && !BaseOf(FDisplayFormat) && !currency.isEmpty()) {
        cutSuffix(currency);
        cutPrefix(currency);
        if (const qsizetype at = CurrencyAfterOpening(result, currency); at >= 0)
            cut(at, currency.size());
        if (const qsizetype at = CurrencyBeforeClosing(result, currency); at >= 0)
            cut(at, currency.size());
    }
    if (origins)
        *origins = std::move(from);
    return result;
}

void TVxValidateValue::SetEditText(const QString &value)
{
    const QString clean = Clean(value);
    // A negative value written in a base keeps its sign: the digits alone are another number.
    if (BaseOf(FDisplayFormat) && clean.startsWith(u'-'))
        FEditText = u'-' + Kept(clean.mid(1));
    else
        FEditText = Kept(clean);
    // An edit that may be empty keeps an empty year empty rather than widening it to 2000.
    if (FDisplayFormat == dfYear && !(FAllowEmpty && FEditText.isEmpty())
        && (!FHasMaxValue || FLocale.TwoDigitYearCenturyWindow + 2000 < FMaxValue)
        && (FMaxLength == 0 || FMaxLength > 3))
        FEditText = QString::number(
            MakeYear4Digit(Int32Or0(FEditText), FLocale.TwoDigitYearCenturyWindow));
    EnforceMaxValue();
    EnforceMinValue();
    if (OnEditTextSet)
        OnEditTextSet();
}

QString TVxValidateValue::Kept(const QString &text) const
{
    return OnMakeValid ? OnMakeValid(text) : MakeValid(text);
}

void TVxValidateValue::SetCarriedValue(double value)
{
    if (BaseOf(FDisplayFormat) || FDisplayFormat == dfInteger || FDisplayFormat == dfYear)
        SetAsFloat(value);
    else if (FDisplayFormat == dfCurrency)
        // The money text puts the sign where the locale's amounts have it; an amount holds
        // four places.
        SetEditText(FormatMoney(value, 4, FLocale));
    else
        SetEditText(QString::number(value, 'f', QLocale::FloatingPointShortest)
                        .replace(u'.', FLocale.DecimalSeparator));
}

void TVxValidateValue::EnforceMaxValue()
{
    EnforceLimit(FHasMaxValue, AsFloat() > FMaxValue, FMaxValue);
}

void TVxValidateValue::EnforceMinValue()
{
    EnforceLimit(FHasMinValue, AsFloat() < FMinValue, FMinValue);
}

void TVxValidateValue::EnforceLimit(bool on, bool beyond, double limit)
{
    if (!IsNumericFormat(FDisplayFormat) || FEnforcingMinMaxValue || !on || !beyond)
        return;
    FEnforcingMinMaxValue = true;
    SetAsFloat(limit);
    FEnforcingMinMaxValue = false;
}

bool TVxValidateValue::IsValidChar(const QString &text, QChar &key, int position,
                                   bool hasSelection) const
{
    if (key.unicode() < 32)
        return true;
    const QChar separator = FLocale.DecimalSeparator;
    switch (FDisplayFormat) {
    case dfAlphabetic:
        return key.isLetter();
    case dfAlphaNumeric:
        return key.isLetterOrNumber();
    case dfBinary:
    case dfCheckChars:
    case dfHex:
    case dfOctal:
    case dfYear:
        return FCheckChars.contains(key);
    case dfNonCheckChars:
        return !FCheckChars.contains(key);
    case dfNone:
        return true;
    case dfCustom: {
        bool valid = true;
        if (OnCustomValidate)
            OnCustomValidate(key, text, position, valid);
        return valid;
    }
    case dfInteger:
        return IsDigit(key) || (IsSign(key) && LeadingSign(text, key, position, hasSelection));
    case dfFloat:
    case dfFloatGeneral:
    case dfPercent:
    case dfDecimal:
    case dfFloatFixed: {
        const bool exponent = WritesExponentForms(FDisplayFormat);
        if (key == separator)
            return exponent ? SeparatorFitsExponentForm(text, separator, position)
                            : !text.contains(separator);
        const int e = exponent ? ExponentMarkPosition(text) : 0;
        if (exponent && IsExponentMark(key))
            return e == 0 && position > 1;
        if (IsSign(key))
            return LeadingSign(text, key, position, hasSelection) || (e > 0 && position == e + 1);
        return IsDigit(key);
    }
    case dfCurrency: {
        if (IsDigit(key))
            return true;
        if (key == separator)
            return !text.contains(separator);
        if (key == u'+')
            return LeadingSign(text, key, position, hasSelection);
        const bool parentheses = UsesParentheses(FLocale.NegCurrFormat);
        if (parentheses && key == u'(' && position == 1)
            key = u'-';
        if (key != u'-')
            return false;
        return MinusFitsAmount(text, position, FLocale.NegCurrFormat, separator)
               && (!text.contains(key) || hasSelection);
    }
    case dfScientific: {
        if (!FCheckChars.contains(key) && !IsSign(key))
            return false;
        const int e = ExponentMarkPosition(text);
        if (key == separator)
            return SeparatorFitsExponentForm(text, separator, position);
        if (IsExponentMark(key))
            return e == 0 && position > 1;
        if (IsSign(key))
            return position == 1 || (e > 0 && position == e + 1);
        return true;
    }
    case dfIdentifier:
        if (position == 1)
            return key == u'_' || key.isLetter();
        return FCheckChars.contains(key);
    }
    return false;
}

QString TVxValidateValue::MakeValid(const QString &text) const
{
    return MakeValid(text, [this](const QString &before, QChar &key, int position) {
        return IsValidChar(before, key, position, false);
    });
}

QString TVxValidateValue::MakeValid(const QString &text, const TVxCharRule &isValidChar)
{
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar key = text[i];
        if (isValidChar(text.left(i), key, int(i + 1)))
            result += key;
    }
    return result;
}

double TVxValidateValue::Clamped(double value) const
{
    if (FHasMaxValue && value > FMaxValue)
        value = FMaxValue;
    if (FHasMinValue && value < FMinValue)
        value = FMinValue;
    return value;
}

int64_t TVxValidateValue::ClampedInteger(int64_t value) const
{
    if (FHasMaxValue && value > WholePart(FMaxValue))
        value = WholePart(FMaxValue);
    if (FHasMinValue && value < WholePart(FMinValue))
        value = WholePart(FMinValue);
    return value;
}

Currency TVxValidateValue::ClampedCurrency(Currency value) const
{
    // A limit beyond the range of money is held at the range's end: a maximum above it limits
    // no amount, a minimum below it neither.
    const auto scaled = [](double limit) {
        return Currency::FromScaled(WholePart(std::round(limit * Currency::Scale)));
    };
    if (FHasMaxValue && value > scaled(FMaxValue))
        value = scaled(FMaxValue);
    if (FHasMinValue && value < scaled(FMinValue))
        value = scaled(FMinValue);
    return value;
}

int64_t TVxValidateValue::AsInteger() const
{
    if (const int base = BaseOf(FDisplayFormat))
        return BaseTextToInteger(FEditText, base);
    int64_t value = 0;
    return TryStrToInt64(FEditText, value) ? value : 0;
}

void TVxValidateValue::SetAsInteger(int64_t value)
{
    if (const int base = BaseOf(FDisplayFormat))
        SetEditText(IntegerToBaseText(value, base, 0));
    else if (IsNumericFormat(FDisplayFormat))
        SetEditText(QString::number(ClampedInteger(value)));
    else
        SetEditText(QString::number(value));
}

double TVxValidateValue::AsFloat() const
{
    if (const int base = BaseOf(FDisplayFormat))
        return double(BaseTextToInteger(FEditText, base));
    if (FDisplayFormat == dfCurrency)
        return CurrToDouble(TextToCurrencyDef(LeadingMinusMoney(FEditText), Currency{}));
    const QChar separator = FLocale.DecimalSeparator;
    if (FDisplayFormat == dfScientific) {
        const int mark = ExponentMarkPosition(FEditText) - 1;
        if (mark < 0)
            return TextToFloatLooseDef(FEditText, separator, 0);
        QString exponent = FEditText.mid(mark + 1);
        exponent.remove(u'e').remove(u'E');
        return TextToFloatLooseDef(FEditText.left(mark), separator, 0)
               * std::pow(10.0, TextToFloatLooseDef(exponent, separator, 0));
    }
    if (WritesExponentForms(FDisplayFormat))
        return TextToFloatLooseDef(WithoutDanglingExponent(FEditText), separator, 0);
    return TextToFloatLooseDef(FEditText, separator, 0);
}

QString TVxValidateValue::FloatText(double value, bool scientificDefault) const
{
    const int places = int(FDecimalPlaces);
    switch (FDisplayFormat) {
    case dfCurrency:
        return FormatMoney(value, places, FLocale);
    case dfFloat:
    case dfPercent:
        return FormatFixed(value, places, true, FLocale);
    case dfFloatGeneral:
        return FormatGeneral(value, places, FLocale);
    case dfFloatFixed:
        return FormatFixed(value, places, false, FLocale);
    case dfScientific:
        return FormatScientific(value, scientificDefault ? 0 : places, FLocale);
    default:
        return FormatGeneral(value, 15, FLocale);
    }
}

void TVxValidateValue::SetAsFloat(double value)
{
    if (const int base = BaseOf(FDisplayFormat))
        SetEditText(IntegerToBaseText(WholePart(value), base, 0));
    else if (FDisplayFormat == dfInteger || FDisplayFormat == dfYear)
        SetEditText(QString::number(ClampedInteger(WholePart(value))));
    else if (IsNumericFormat(FDisplayFormat))
        SetEditText(FloatText(Clamped(value), true));
    else
        SetEditText(FormatGeneral(value, 15, FLocale));
}

Currency TVxValidateValue::AsCurrency() const
{
    if (const int base = BaseOf(FDisplayFormat))
        return Int64ToCurr(BaseTextToInteger(FEditText, base));
    if (FDisplayFormat == dfCurrency)
        return TextToCurrencyDef(LeadingMinusMoney(FEditText), Currency{});
    // A number with an exponent is read whole: the money conversion drops the exponent mark.
    Currency value;
    if (ExponentMarkPosition(FEditText) > 0 && IsNumericFormat(FDisplayFormat))
        return TryDoubleToCurr(AsFloat(), value) ? value : Currency{};
    return TextToCurrencyDef(FEditText, Currency{});
}

void TVxValidateValue::SetAsCurrency(Currency value)
{
    TFormatSettings settings = FormatSettings();
    settings.DecimalSeparator = FLocale.DecimalSeparator;
    if (const int base = BaseOf(FDisplayFormat))
        SetEditText(IntegerToBaseText(value.Value / Currency::Scale, base, 0));
    // Whole-number formats drop the fraction as SetAsFloat does; the amount's text would lose
    // only its decimal point and read ten or more times too large.
    else if (FDisplayFormat == dfInteger || FDisplayFormat == dfYear)
        SetEditText(QString::number(ClampedInteger(value.Value / Currency::Scale)));
    else if (IsNumericFormat(FDisplayFormat))
        SetEditText(CurrToStr(ClampedCurrency(value), settings));
    else
        SetEditText(CurrToStr(value, settings));
}

Variant TVxValidateValue::Value(const QString &windowText) const
{
    switch (FDisplayFormat) {
    case dfCurrency:
        return Variant(AsCurrency());
    case dfFloat:
    case dfFloatGeneral:
    case dfPercent:
    case dfScientific:
    case dfDecimal:
    case dfFloatFixed:
        // The number the edit shows: a scientific text is read at its exponent mark.
        return Variant(AsFloat());
    case dfHex: {
        // The minus a negative value keeps goes before the hex mark, where it is read.
        const bool negative = FEditText.startsWith(u'-');
        const QString digits = FEditText.mid(negative ? 1 : 0);
        return Variant(Int32Or0((negative ? QStringLiteral("-$") : QStringLiteral("$")) + digits));
    }
    case dfInteger:
    case dfYear:
        return Variant(Int32Or0(FEditText));
    default: {
        QString text = windowText;
        if (!FDisplaySuffix.isEmpty() && text.endsWith(FDisplaySuffix))
            text.chop(FDisplaySuffix.size());
        if (!FDisplayPrefix.isEmpty() && text.startsWith(FDisplayPrefix))
            text.remove(0, FDisplayPrefix.size());
        return Variant(text);
    }
    }
}

void TVxValidateValue::SetValue(const Variant &value)
{
    if (FAllowEmpty && (value.IsEmpty() || value.IsNull())) {
        SetEditText(QString());
        return;
    }
    // An empty variant is no value either: it fails as a null one does, not as 0 or "".
    const auto given = [&value](TVarType to) -> const Variant & {
        if (value.IsEmpty())
            throw EVariantTypeCastError(varEmpty, to);
        return value;
    };
    switch (FDisplayFormat) {
    case dfBinary:
    case dfHex:
    case dfInteger:
    case dfOctal:
    case dfYear:
        SetAsInteger(given(varInt64).AsInt64());
        break;
    case dfCurrency:
    case dfFloat:
    case dfFloatGeneral:
    case dfPercent:
    case dfScientific:
    case dfDecimal:
    case dfFloatFixed:
        SetAsFloat(given(varDouble).AsDouble());
        break;
    default:
        SetEditText(given(varUString).AsString());
        break;
    }
}

double TVxValidateValue::Rounded() const
{
    const double value = AsFloat();
    double rounded = value;
    if (OnDecimalRounding)
        OnDecimalRounding(rounded, value);
    return rounded;
}

qsizetype TVxValidateValue::AmountSeparator(const QString &text) const
{
    // A currency symbol may hold the separator itself ("Fr.", "B/."): that point is not the
    // amount's.
    const QString &currency = FLocale.CurrencyString;
    const qsizetype symbol = currency.isEmpty() ? -1 : text.indexOf(currency);
    for (qsizetype i = text.indexOf(FLocale.DecimalSeparator); i >= 0;
         i = text.indexOf(FLocale.DecimalSeparator, i + 1))
        if (symbol < 0 || i < symbol || i >= symbol + currency.size())
            return i;
    return -1;
}

QString TVxValidateValue::TrimmedDecimals(const QString &text) const
{
    if (!FTrimDecimals)
        return text;
    qsizetype end = text.size();
    if (FDisplayFormat == dfScientific) {
        const qsizetype mark = text.indexOf(u'e', 0, Qt::CaseInsensitive);
        if (mark >= 0)
            end = mark;
    }
    QString head = text.left(end);
    const QString tail = text.mid(end);
    const qsizetype separator = AmountSeparator(head);
    qsizetype digitsEnd = separator + 1;
    while (separator >= 0 && digitsEnd < head.size() && IsDigit(head[digitsEnd]))
        ++digitsEnd;
    // A number shows its decoration after its digits ("%", a currency text, a trailing minus),
    // which stays. In a text the digits must end it: "v1.x" and "1.0a" hold no trailing zeros.
    if (separator >= 0 && (IsNumericFormat(FDisplayFormat) || digitsEnd == head.size())) {
        qsizetype cut = digitsEnd;
        while (cut > separator + 1 && head[cut - 1] == u'0')
            --cut;
        if (cut == separator + 1)
            cut = separator;
        head.remove(cut, digitsEnd - cut);
    }
    return head + tail;
}

QString TVxValidateValue::DisplayText() const
{
    if ((FAllowEmpty && FEditText.isEmpty())
        || (IsZeroBlankableFormat(FDisplayFormat) && FZeroEmpty && AsFloat() == 0))
        return QString();
    const int places = int(FDecimalPlaces);
    QString text;
    switch (FDisplayFormat) {
    case dfCurrency:
        text = FormatMoney(CurrToDouble(AsCurrency()), places, FLocale);
        break;
    case dfFloat:
        text = FormatFixed(Rounded(), places, true, FLocale);
        break;
    case dfFloatGeneral:
        text = FormatGeneral(Rounded(), places, FLocale);
        break;
    case dfPercent:
        text = FormatFixed(Rounded(), places, true, FLocale) + u'%';
        break;
    case dfScientific:
        text = FormatScientific(Rounded(), places, FLocale);
        break;
    case dfFloatFixed:
        text = FormatFixed(Rounded(), places, false, FLocale);
        break;
    case dfInteger:
        text = QString::number(AsInteger());
        break;
    default:
        text = FEditText;
        break;
    }
    return FDisplayPrefix + TrimmedDecimals(text) + FDisplaySuffix;
}

} // namespace tolvane
