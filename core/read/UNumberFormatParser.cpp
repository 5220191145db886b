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
// makes the comma a thousands separator: 1,234.50 is 1234.5, never 1.2345.
bool TNumberFormatParser::IsNethedland(const QString &text) const
{
    if (text.endsWith(u'-'))
        return true;
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0 || comma == text.size() - 1)
        return false;
    const QString after = text.mid(comma + 1);
    if (after.contains(u'.'))
        return false;
    if (after.size() == 3)
        return text.left(comma) == QLatin1String("0") || LocaleHasDecimalComma();
    return !after.contains(u',');
}

TNumberFormat TNumberFormatParser::Classify(const QString &text) const
{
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
    const bool toDB = target == NumberTargetDB;
    QString value = Unwrapped(text);
    switch (format) {
    case nfNethedland:
        if (value.endsWith(u'-'))
            value = u'-' + value.left(value.indexOf(u'-'));
        value.remove(u'.');
        // A parameter in a locale with a decimal comma keeps its comma: the program reads it so.
        if (!(toDB && LocaleHasDecimalComma()))
            value.replace(u',', u'.');
        break;
    case nfBoolean:
        value = IsTrueWord(value.toLower()) ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case nfHex: {
        bool ok = false;
        const qulonglong bits = value.toULongLong(&ok, 16);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(value));
        value = QString::number(static_cast<qint64>(bits));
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
        if (toDB && LocaleHasDecimalComma())
            value.replace(u'.', u',');
        else
            value.remove(u',');
        break;
    }
    // The decimal point of the kinds read with one ("US$12.50") becomes the locale's; the
    // comma kinds have none left by now.
    if (toDB && !FDecimalSeparator.isNull() && FDecimalSeparator != u' ')
        value.replace(u'.', FDecimalSeparator);
    return Unwrapped(value);
}

} // namespace tolvane
