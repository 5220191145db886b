#include "core/read/UNumberFormatParser.h"

#include "core/base/UUtils.h"
#include "core/read/UValueTexts.h"
#include "platform/UFormatSettings.h"

#include <QRegularExpression>

namespace tolvane {

namespace {

QString Unwrapped(const QString &text)
{
    return RemoveEnclosingQuotes(RemoveEnclosingQuotes(text.trimmed(), u'\''), u'"').trimmed();
}

bool IsBooleanWord(const QString &lower)
{
    return lower == QLatin1String("true") || lower == QLatin1String("false")
           || lower == QLatin1String("y") || lower == QLatin1String("n")
           || lower == QLatin1String("yes") || lower == QLatin1String("no")
           || lower == QStringLiteral("是") || lower == QStringLiteral("否");
}

bool IsTrueWord(const QString &lower)
{
    return lower == QLatin1String("true") || lower == QLatin1String("y")
           || lower == QLatin1String("yes") || lower == QStringLiteral("是");
}

// "1E5" is a number in exponent form, though all its characters are hexadecimal digits.
bool IsExponentForm(const QString &text)
{
    static const QRegularExpression exponent(QStringLiteral(R"re(^\d+E\d+$)re"));
    return exponent.match(text).hasMatch();
}

// The text after the type marker and its parenthesis, without the closing one; a text without
// the parenthesis stays as it is, so that it fails as a number rather than becoming empty.
QString UnwrapMarker(const QString &text, QLatin1String marker)
{
    const qsizetype at = text.indexOf(marker);
    if (at < 0)
        return text;
    QString inner = text.mid(at + marker.size());
    if (inner.endsWith(u')'))
        inner.chop(1);
    return inner;
}

// Reads the point as the decimal point: commas are thousands separators.
QString PointDecimal(const QString &text)
{
    QString result = text;
    result.remove(u',');
    return result;
}

// Reads the comma as the decimal point: points are thousands separators.
QString CommaDecimal(const QString &text)
{
    QString result = text;
    result.remove(u'.');
    result.replace(u',', u'.');
    return result;
}

// A point that can only be the decimal point, in a text of a column written with decimal
// commas: one after the last comma ("1,234.50"), or the only point of a text without commas
// when no group of three digits follows it ("12.5"; "1.234" keeps its thousands separator).
bool PointIsDecimal(const QString &text)
{
    const qsizetype point = text.lastIndexOf(u'.');
    if (point < 0)
        return false;
    const qsizetype comma = text.lastIndexOf(u',');
    if (comma >= 0)
        return point > comma;
    return text.count(u'.') == 1 && text.size() - point - 1 != 3;
}

// The text without an exponent ("1,234E3" gives "1,234"): the digits after a comma are counted
// in the mantissa alone.
QStringView Mantissa(const QString &text)
{
    static const QRegularExpression exponent(QStringLiteral(R"re((?<=\d)[eE][+-]?\d+$)re"));
    const QRegularExpressionMatch match = exponent.match(text);
    return match.hasMatch() ? QStringView(text).left(match.capturedStart()) : QStringView(text);
}

// Digits with an optional leading minus and nothing else: the common case, a normal number that
// converts to itself, told apart without copies.
bool IsPlainInteger(const QString &text)
{
    const qsizetype start = text.startsWith(u'-') ? 1 : 0;
    if (text.size() <= start)
        return false;
    for (qsizetype i = start; i < text.size(); ++i)
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return false;
    return true;
}

} // namespace

const char *NumberFormatName(TNumberFormat format)
{
    switch (format) {
    case nfUndefined: return "nfUndefined";
    case nfNethedland: return "nfNethedland";
    case nfBoolean: return "nfBoolean";
    case nfHex: return "nfHex";
    case nfDollar: return "nfDollar";
    case nfNumberInt: return "nfNumberInt";
    case nfNumberLong: return "nfNumberLong";
    case nfNormal: return "nfNormal";
    }
    return "";
}

TNumberFormatParser::TNumberFormatParser() : FDecimalSeparator(FormatSettings().DecimalSeparator)
{
}

// A trailing minus, or a decimal comma: one comma with other than three digits after it, or
// three digits after it when the part before is "0" or the locale writes a decimal comma
// (1,234 has a thousands separator in a locale with a decimal point). A point after the comma
// makes the comma a thousands separator: 1,234.50 is 1234.5, never 1.2345. An exponent is not
// counted: 1,234E3 is 1234000 where 1,234 is 1234.
bool TNumberFormatParser::IsNethedland(const QString &text) const
{
    if (text.endsWith(u'-'))
        return true;
    const QStringView mantissa = Mantissa(text);
    const qsizetype comma = mantissa.indexOf(u',');
    if (comma < 0 || comma == mantissa.size() - 1)
        return false;
    const QStringView after = mantissa.mid(comma + 1);
    if (after.contains(u'.'))
        return false;
    if (after.size() == 3)
        return mantissa.left(comma) == QLatin1String("0") || LocaleHasDecimalComma();
    return !after.contains(u',');
}

TNumberFormat TNumberFormatParser::Classify(const QString &text) const
{
    if (IsPlainInteger(text))
        return nfNormal;
    const QString value = Unwrapped(text);
    if (IsNethedland(value))
        return nfNethedland;
    if (IsBooleanWord(value.toLower()))
        return nfBoolean;
    if (IsHexWithLetter(value) && !IsExponentForm(value))
        return nfHex;
    if (value.startsWith(u'$') || value.startsWith(QLatin1String("US$")))
        return nfDollar;
    if (value.startsWith(QLatin1String("NumberInt")))
        return nfNumberInt;
    if (value.startsWith(QLatin1String("NumberLong")))
        return nfNumberLong;
    return nfNormal;
}

QString TNumberFormatParser::Convert(const QString &text, TNumberFormat format,
                                     const QString &target) const
{
    if (format == nfNormal && IsPlainInteger(text))
        return text;
    QString value = SqlNumber(Unwrapped(text), format);
    // A parameter is read by the program in its own locale: the literal's decimal point becomes
    // the locale's separator and nothing else changes, so both mean the same number.
    if (target == NumberTargetDB && !FDecimalSeparator.isNull() && FDecimalSeparator != u' ')
        value.replace(u'.', FDecimalSeparator);
    return Unwrapped(value);
}

QString TNumberFormatParser::SqlNumber(const QString &text, TNumberFormat format) const
{
    QString value = text;
    switch (format) {
    case nfNethedland:
        // A trailing minus says nothing about the separators: the rest is read as it would be
        // without it, so 1,234.50- is -1234.50 and 12.5- is -12.5.
        if (value.endsWith(u'-')) {
            value = value.left(value.indexOf(u'-'));
            value = u'-' + (IsNethedland(value) ? CommaDecimal(value) : PointDecimal(value));
        } else {
            value = PointIsDecimal(value) ? PointDecimal(value) : CommaDecimal(value);
        }
        break;
    case nfBoolean:
        value = IsTrueWord(value.toLower()) ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case nfHex: {
        bool ok = false;
        const qulonglong bits = value.toULongLong(&ok, 16);
        if (!ok)
            throw EConvertError(InvalidTextMessage(value, "integer value"));
        // Written as the unsigned value the digits hold: the column's type decides whether it
        // fits, and a row whose number does not is refused.
        value = QString::number(bits);
        break;
    }
    case nfDollar:
        // A dollar amount is written the US way, with commas between thousands: left in, they
        // would split an SQL literal and fail the program's own number reading.
        value = value.mid(value.indexOf(u'$') + 1);
        value.remove(u',');
        break;
    case nfNumberInt:
        value = UnwrapMarker(value, QLatin1String("NumberInt("));
        break;
    case nfNumberLong:
        value = UnwrapMarker(value, QLatin1String("NumberLong("));
        break;
    case nfUndefined:
    case nfNormal:
        value.remove(u',');
        break;
    }
    return value;
}

} // namespace tolvane
