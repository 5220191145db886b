/*
 * Builds format settings from a QLocale and converts numbers and booleans to and from text.
 * FromLocale translates Qt's date, time and currency forms into the program's own format language.
 * The settings of the system locale are made once, on first use, and kept in one shared object,
 * which FormatSettings hands out and TFormatSettingsOverride replaces and restores. The Try
 * functions report a bad text by returning false; the StrTo functions wrap them and raise
 * EConvertError with a shortened copy of the text.
 */
#include "platform/UFormatSettings.h"

#include "platform/UMainThread.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace tolvane {

EConvertError::EConvertError(QString message) : Exception(std::move(message))
{
}

namespace {

// The first character outside quotes that is neither a letter nor a blank: the separator
// that the locale puts between the fields of a date or time format.
QChar FindSeparator(const QString &qtFormat)
{
    bool quoted = false;
    for (QChar c : qtFormat) {
        // A doubled quote flips the state twice and so leaves it as it was.
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && !c.isLetter() && c != u' ')
            return c;
    }
    // The null character tells TranslateQtFormat that there is no separator to replace.
    return {};
}

// Translates a date or time format of Qt's language into ours. The locale's separator becomes
// the placeholder ("/" or ":"), letters without meaning are quoted, and Qt's time-zone field is
// dropped since the format language has none.
QString TranslateQtFormat(const QString &qtFormat, QChar separator, QChar placeholder)
{
    // With "." as separator and "/" as placeholder, "dd.MM.yyyy" becomes "dd/mm/yyyy"; "HH:mm:ss"
    // becomes "hh:nn:ss".
    QString result;
    const qsizetype length = qtFormat.size();
    qsizetype i = 0;
    while (i < length) {
        const QChar c = qtFormat[i];
        if (c == u'\'') {
            QString literal;
            ++i;
            while (i < length) {
                if (qtFormat[i] == u'\'') {
                    if (i + 1 < length && qtFormat[i + 1] == u'\'') {
                        literal += u'\'';
                        i += 2;
                        continue;
                    }
                    break;
                }
                literal += qtFormat[i++];
            }
            // For an unclosed literal this goes one past the length, which ends the outer loop.
            ++i; // closing quote
            if (literal == u"'")
                result += u"\"'\"";
            else if (!literal.isEmpty())
                result += u'\'' + literal + u'\'';
            continue;
        }
        // Equal characters are taken as one run, because the number of letters selects the form of
        // a field.
        qsizetype run = 1;
        while (i + run < length && qtFormat[i + run] == c)
            ++run;
        if (c.isLetter()) {
            switch (c.unicode()) {
            case u'd':
                result += QString(qMin<qsizetype>(run, 4), u'd');
                break;
            case u'M':
                // Qt tells months from minutes by case. Here "m" is the month, so minutes become
                // "n" below.
                result += QString(qMin<qsizetype>(run, 4), u'm');
                break;
            case u'y':
                result += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
                break;
            case u'h':
            case u'H':
                result += run >= 2 ? QStringLiteral("hh") : QStringLiteral("h");
                break;
            case u'm':
                result += run >= 2 ? QStringLiteral("nn") : QStringLiteral("n");
                break;
            case u's':
                result += run >= 2 ? QStringLiteral("ss") : QStringLiteral("s");
                break;
            case u'z':
                result += run >= 3 ? QStringLiteral("zzz") : QStringLiteral("z");
                break;
            case u'a':
            case u'A':
                result += QStringLiteral("ampm");
                // Qt's marker may be written "AP" or "ap". The P is counted into the run so that
                // it is not quoted as a letter of its own on the next turn.
                if (run == 1 && i + 1 < length
                    && (qtFormat[i + 1] == u'p' || qtFormat[i + 1] == u'P'))
                    ++run;
                break;
            case u't':
                // The blanks before the dropped zone go with it, so that text after it does not
                // follow a double blank.
                while (result.endsWith(u' '))
                    result.chop(1);
                break;
            default:
                result += u'"' + QString(run, c) + u'"';
                break;
            }
        } else if (!separator.isNull() && c == separator) {
            // Tested before the quoting below, so a locale whose own separator is "/" or ":" still
            // gets the bare placeholder.
            result += QString(run, placeholder);
        } else if (c == u'/' || c == u':' || c == u'"') {
            // Would be read as a separator or a quote by the format language.
            result += u'\'' + QString(run, c) + u'\'';
        } else {
            result += QString(run, c);
        }
        i += run;
    }
    return result.trimmed();
}

// A currency text of the locale reduced to its pattern: "$" for the symbol, "1" for the amount,
// "-" for the minus sign and " " for any space; direction marks are dropped.
QString CurrencyPattern(const QLocale &locale, double amount, int decimals)
{
    static const QRegularExpression marks(QStringLiteral("[\\x{200E}\\x{200F}\\x{061C}]"));
    // Without the Unicode option, \s would miss the no-break spaces that many locales put beside
    // the symbol.
    static const QRegularExpression spaces(QStringLiteral("\\s"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QString text = locale.toCurrencyString(amount, QStringLiteral("$"), decimals);
    text.remove(marks);
    // The amount is written with the same decimals as in the currency text, so that it matches as
    // a whole and "$1.00" becomes "$1". Its absolute value is used to leave the minus sign for the
    // next step.
    text.replace(locale.toString(std::fabs(amount), 'f', decimals), QStringLiteral("1"));
    // The sign loses its direction marks too; the text has none left, and the two would not match
    // otherwise.
    text.replace(QString(locale.negativeSign()).remove(marks), QStringLiteral("-"));
    text.replace(spaces, QStringLiteral(" "));
    return text;
}

// The index of the pattern in the list; 0 for one the list does not have.
template <size_t N>
int PatternIndex(const QString &pattern, const std::array<const char16_t *, N> &patterns)
{
    // The comparison is exact, blanks included. An unknown pattern gets the same index as the
    // first one, so the caller cannot tell them apart.
    int index = 0;
    for (const char16_t *candidate : patterns) {
        if (pattern == QStringView(candidate))
            return index;
        ++index;
    }
    return 0;
}

// The digits the locale writes after the decimal separator of an amount of money.
int LocaleCurrencyDecimals(const QLocale &locale)
{
    // Counted on a sample amount: "$1.00" gives 2, and a text without a decimal separator gives 0.
    const QString text = locale.toCurrencyString(1.0, QStringLiteral("$"));
    const qsizetype point = text.indexOf(locale.decimalPoint());
    if (point < 0)
        return 0;
    int decimals = 0;
    for (qsizetype i = point + locale.decimalPoint().size(); i < text.size() && text[i].isDigit();
         ++i)
        ++decimals;
    return decimals;
}

void ReadCurrencyFormats(const QLocale &locale, TFormatSettings &settings)
{
    // A locale without a currency of its own keeps the default symbol.
    if (const QString symbol = locale.currencySymbol(); !symbol.isEmpty())
        settings.CurrencyString = symbol;
    // Read before the two patterns, which are both built with this number of decimals.
    settings.CurrencyDecimals = LocaleCurrencyDecimals(locale);
    settings.CurrencyFormat = PatternIndex(CurrencyPattern(locale, 1, settings.CurrencyDecimals),
                                           CurrencyFormatPatterns);
    settings.NegCurrFormat = PatternIndex(CurrencyPattern(locale, -1, settings.CurrencyDecimals),
                                          NegCurrFormatPatterns);
}

// The one changeable settings object. It is built on the first call, so a later change of the
// system locale does not reach it.
TFormatSettings &CurrentSettings()
{
    static TFormatSettings settings = TFormatSettings::FromLocale(QLocale::system());
    return settings;
}

} // namespace

// The order of the steps matters: the list separator depends on the decimal separator, and each
// format is translated with a separator that must be found first.
TFormatSettings TFormatSettings::FromLocale(const QLocale &locale)
{
    TFormatSettings settings;
    settings.LocaleName = locale.name();
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    // The field holds a single character. A longer or empty separator gives way to "." here, and
    // to no grouping at all for thousands.
    settings.DecimalSeparator = decimal.size() == 1 ? decimal[0] : QChar(u'.');
    settings.ThousandSeparator = group.size() == 1 ? group[0] : QChar();
    // With a decimal comma, a list separated by commas would be ambiguous: "1,5" could be one
    // number or two.
    settings.ListSeparator = settings.DecimalSeparator == u',' ? QChar(u';') : QChar(u',');
    ReadCurrencyFormats(locale, settings);
    // The locale has no window of two-digit years: TwoDigitYearCenturyWindow keeps its default.

    const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
    const QString longTime = locale.timeFormat(QLocale::LongFormat);
    // The settings have one time separator. It is taken from the long form and used to translate
    // the short form as well.
    settings.TimeSeparator = FindSeparator(longTime);
    settings.ShortTimeFormat = TranslateQtFormat(shortTime, settings.TimeSeparator, u':');
    settings.LongTimeFormat = TranslateQtFormat(longTime, settings.TimeSeparator, u':');

    const QString longDate = locale.dateFormat(QLocale::LongFormat);
    if (locale.language() == QLocale::C) {
        settings.DateSeparator = u'-';
        // The slashes are placeholders for DateSeparator, so the fields appear with "-" between
        // them.
        settings.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    } else {
        const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
        settings.DateSeparator = FindSeparator(shortDate);
        settings.ShortDateFormat = TranslateQtFormat(shortDate, settings.DateSeparator, u'/');
    }
    // Uses the separator found in the short date; other punctuation of the long form stays as
    // text.
    settings.LongDateFormat = TranslateQtFormat(longDate, settings.DateSeparator, u'/');

    settings.TimeAMString = locale.amText();
    settings.TimePMString = locale.pmText();
    for (int month = 0; month < 12; ++month) {
        settings.ShortMonthNames[month] = locale.monthName(month + 1, QLocale::ShortFormat);
        settings.LongMonthNames[month] = locale.monthName(month + 1, QLocale::LongFormat);
    }
    // Index 0 is Sunday in the name lists.
    for (int day = 0; day < 7; ++day) {
        const int qtDay = day == 0 ? 7 : day; // Qt counts Monday 1 to Sunday 7
        settings.ShortDayNames[day] = locale.dayName(qtDay, QLocale::ShortFormat);
        settings.LongDayNames[day] = locale.dayName(qtDay, QLocale::LongFormat);
    }
    return settings;
}

// QLocale answers a name it does not know with the "C" locale, so a wrong name gives that locale's
// settings and no error.
TFormatSettings TFormatSettings::FromLocaleName(const QString &name)
{
    return FromLocale(QLocale(name));
}

// A caller that holds on to the reference sees the values of every later override; a copy keeps
// the present ones.
const TFormatSettings &FormatSettings()
{
    return CurrentSettings();
}

// Saves the settings in force before replacing them for the whole program, not just for the
// current scope's own calls.
TFormatSettingsOverride::TFormatSettingsOverride(const TFormatSettings &settings)
    : FPrevious(CurrentSettings())
{
    AssertMainThread("TFormatSettingsOverride");
    CurrentSettings() = settings;
}

// Puts back what was in force when this object was made. Nested overrides must therefore end in
// the reverse order of their start, or an older state replaces a newer one.
TFormatSettingsOverride::~TFormatSettingsOverride()
{
    AssertMainThread("~TFormatSettingsOverride");
    CurrentSettings() = FPrevious;
}

namespace {

// Counts every code up to the space, so tabs, line breaks and NUL are blanks, but a no-break space
// is not.
bool IsBlank(QChar c)
{
    return c.unicode() <= u' ';
}

// The range of the text without surrounding blanks and control characters.
void TrimBlanks(const QString &text, qsizetype &begin, qsizetype &end)
{
    begin = 0;
    end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
}

// The text without surrounding blanks and control characters, as Latin-1 bytes; false when it
// holds a character outside Latin-1, which no number contains.
bool TrimmedLatin1(const QString &text, QByteArray &bytes)
{
    qsizetype begin = 0, end = 0;
    TrimBlanks(text, begin, end);
    bytes.clear();
    bytes.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i) {
        if (text[i].unicode() > 0xFF)
            return false;
        bytes += char(text[i].unicode());
    }
    return true;
}

// Reads an optional sign, then decimal digits, or hexadecimal ones after "$", "x" or "0x". The
// value is left untouched on failure.
bool ParseInt64(const QString &text, int64_t &value)
{
    QByteArray bytes;
    if (!TrimmedLatin1(text, bytes) || bytes.isEmpty())
        return false;
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    int base = 10;
    if (p < end && *p == '$') {
        base = 16;
        ++p;
    } else if (p < end && (*p == 'x' || *p == 'X')) {
        base = 16;
        ++p;
    } else if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        // "0x" without digits does not come here; it is read as decimal and fails at the "x".
        base = 16;
        p += 2;
    }
    if (p == end)
        return false;
    // Accumulate the magnitude unsigned so that the most negative value parses too.
    uint64_t magnitude = 0;
    // For an unsigned type from_chars takes no sign, so "--5" fails. A magnitude of more than 64
    // bits is an error, and so is anything after the digits.
    const auto [last, error] = std::from_chars(p, end, magnitude, base);
    if (error != std::errc() || last != end)
        return false;
    if (base == 16) {
        // Hexadecimal digits give the bit pattern, so $FFFFFFFFFFFFFFFF is -1.
        value = int64_t(negative ? 0 - magnitude : magnitude); // wraps, never overflows
        return true;
    }
    if (negative) {
        if (magnitude > uint64_t(std::numeric_limits<int64_t>::max()) + 1)
            return false;
        // 9223372036854775808 is valid only with a minus. As a positive int64_t does not hold it,
        // the minimum is assigned directly instead of being negated.
        value = magnitude == uint64_t(std::numeric_limits<int64_t>::max()) + 1
                    ? std::numeric_limits<int64_t>::min()
                    : -int64_t(magnitude);
    } else {
        if (magnitude > uint64_t(std::numeric_limits<int64_t>::max()))
            return false;
        value = int64_t(magnitude);
    }
    return true;
}

bool ParseFloat(const QString &text, double &value, const TFormatSettings &settings)
{
    TNumberText number;
    if (!ScanNumberText(text, settings, true, number))
        return false;
    // Rewritten with "." as the decimal point for from_chars.
    QByteArray bytes;
    if (number.Negative)
        bytes += '-';
    // With a decimal comma, "-12,50e3" was scanned into the digits 1250, two of them decimals, and
    // is put together again as -12.50e3.
    bytes += number.Digits.left(number.Digits.size() - number.FractionDigits);
    bytes += '.';
    bytes += number.Digits.right(number.FractionDigits);
    bytes += 'e' + QByteArray::number(number.Exponent);
    double parsed = 0;
    const auto [last, error] =
        std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), parsed);
    // An exponent beyond the type's range is an error, not infinity.
    if (error != std::errc() || last != bytes.constData() + bytes.size())
        return false;
    value = parsed;
    return true;
}

} // namespace

// Takes a number apart without converting it, so no digit is lost to rounding. Thousand separators
// are refused, and so are the words that FloatToStr writes for NaN and the infinities. After a
// failure the result may be partly filled.
bool ScanNumberText(const QString &text, const TFormatSettings &settings, bool allowExponent,
                    TNumberText &result)
{
    qsizetype i = 0, end = 0;
    TrimBlanks(text, i, end);
    // Only ASCII digits count. QChar::isDigit would also admit digits of other scripts, which do
    // not survive the cast to char below.
    auto isDigit = [&](qsizetype k) { return k < end && text[k] >= u'0' && text[k] <= u'9'; };
    result = TNumberText();
    if (i < end && (text[i] == u'+' || text[i] == u'-'))
        result.Negative = text[i++] == u'-';
    while (isDigit(i))
        result.Digits += char(text[i++].unicode());
    // Digits are needed on one side only: with a decimal comma both "5," and ",5" pass, while a
    // lone "," fails the check below.
    if (i < end && !settings.DecimalSeparator.isNull() && text[i] == settings.DecimalSeparator) {
        ++i;
        while (isDigit(i)) {
            result.Digits += char(text[i++].unicode());
            ++result.FractionDigits;
        }
    }
    if (result.Digits.isEmpty())
        return false;
    if (allowExponent && i < end && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negative = false;
        if (i < end && (text[i] == u'+' || text[i] == u'-'))
            negative = text[i++] == u'-';
        if (!isDigit(i))
            return false;
        // Capped at every step, so that an exponent of any length cannot overflow.
        while (isDigit(i))
            result.Exponent = std::min<int64_t>(result.Exponent * 10 + (text[i++].unicode() - u'0'),
                                                TNumberText::MaxExponent);
        if (negative)
            result.Exponent = -result.Exponent;
    }
    // Leftover characters mean failure, including an exponent where none is allowed.
    return i == end;
}

QString CutShown(const QString &text)
{
    if (text.size() <= MaxShownChars)
        return text;
    // A surrogate pair is never cut in half.
    qsizetype kept = MaxShownChars;
    if (text.at(kept - 1).isHighSurrogate())
        --kept;
    // The number is the length of the whole text, not of the part that was cut away.
    return text.first(kept) + QStringLiteral("... (%1 characters)").arg(text.size());
}

QString ShowLineBreaks(const QString &text)
{
    // Cut before the replacement, so that no two-character escape is split; the result can
    // therefore be longer than the cut text.
    QString shown = CutShown(text);
    shown.replace(u'\r', QLatin1String("\\r")).replace(u'\n', QLatin1String("\\n"));
    return shown;
}

QString InvalidTextMessage(const QString &text, const char *kind)
{
    // The text comes from a file (an XML value, a session key).
    return QStringLiteral("'%1' is not a valid %2").arg(ShowLineBreaks(text), QLatin1String(kind));
}

bool TryStrToInt64(const QString &text, int64_t &value)
{
    return ParseInt64(text, value);
}

bool TryStrToInt(const QString &text, int32_t &value)
{
    int64_t wide = 0;
    if (!ParseInt64(text, wide))
        return false;
    // The text has parsed, so one of these characters can only be part of a hexadecimal prefix.
    const bool hex = text.contains(u'$') || text.contains(u'x') || text.contains(u'X');
    // Hexadecimal texts give a bit pattern: $FFFFFFFF is -1 as a 32-bit integer.
    if (hex && wide >= 0 && wide <= int64_t(std::numeric_limits<uint32_t>::max())) {
        // $80000000 to $FFFFFFFF wrap to negative values here. $1FFFFFFFF is too wide and fails
        // the range check below, while -$1 is already -1 and passes it.
        value = int32_t(uint32_t(wide));
        return true;
    }
    if (wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max())
        return false;
    value = int32_t(wide);
    return true;
}

bool TryStrToFloat(const QString &text, double &value, const TFormatSettings &settings)
{
    return ParseFloat(text, value, settings);
}

bool TryStrToBool(const QString &text, bool &value, const TFormatSettings &settings)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(u"True", Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (trimmed.compare(u"False", Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    double number = 0;
    if (!ParseFloat(trimmed, number, settings))
        return false;
    // Any number other than zero is true, so "2" and "-1" are as well.
    value = number != 0;
    return true;
}

// This and the three StrTo functions below raise where their Try function returns false, quoting
// the text in the message.
int32_t StrToInt(const QString &text)
{
    int32_t value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError(InvalidTextMessage(text, "integer value"));
    return value;
}

int64_t StrToInt64(const QString &text)
{
    int64_t value = 0;
    if (!TryStrToInt64(text, value))
        throw EConvertError(InvalidTextMessage(text, "integer value"));
    return value;
}

double StrToFloat(const QString &text, const TFormatSettings &settings)
{
    double value = 0;
    if (!TryStrToFloat(text, value, settings))
        throw EConvertError(InvalidTextMessage(text, "floating point value"));
    return value;
}

bool StrToBool(const QString &text, const TFormatSettings &settings)
{
    bool value = false;
    if (!TryStrToBool(text, value, settings))
        throw EConvertError(InvalidTextMessage(text, "boolean value"));
    return value;
}

// Writes at most significantDigits digits, held between 1 and 17, without trailing zeros.
// Seventeen are enough to read the same double back; with 15, the sum of 0.1 and 0.2 shows as 0.3.
QString FloatToStr(double value, const TFormatSettings &settings, int significantDigits)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    char buffer[64];
    const auto [last, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                      qBound(1, significantDigits, 17));
    Q_ASSERT(error == std::errc());
    QString text = QString::fromLatin1(buffer, last - buffer);
    // to_chars writes "1.5e-07"; the program's form is "1.5E-7".
    const qsizetype e = text.indexOf(u'e');
    if (e >= 0) {
        QString mantissa = text.left(e);
        QString exponent = text.mid(e + 1);
        const bool negative = exponent.startsWith(u'-');
        // to_chars writes a sign in every exponent. A plus is dropped for good and leading zeros
        // go next, so 1e+20 becomes 1E20.
        exponent.remove(0, 1); // the sign
        while (exponent.size() > 1 && exponent.startsWith(u'0'))
            exponent.remove(0, 1);
        text = mantissa + u'E' + (negative ? QStringLiteral("-") : QString()) + exponent;
    }
    // The text has at most one point, so this touches nothing but the decimal point.
    if (settings.DecimalSeparator != u'.')
        text.replace(u'.', settings.DecimalSeparator);
    return text;
}

// The words do not depend on the locale, and TryStrToBool reads both back.
QString BoolToStr(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace tolvane
