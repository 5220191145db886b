#include "core/read/UDB2DateFormatParser.h"

#include "core/base/URttiUtil.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace tolvane {

namespace {

// Appends the number with at least width digits. Asked for each element of every date value
// written: kept clear of QString::arg and of copies but for a sign.
void AppendDigits(QString &result, int number, int width)
{
    if (number < 0) {
        result += QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0'));
        return;
    }
    // Written from the right into a buffer that holds any int and any width asked for here.
    std::array<char16_t, 16> digits{};
    size_t start = digits.size();
    do {
        digits[--start] = char16_t(u'0' + number % 10);
        number /= 10;
    } while (number > 0);
    while (start > 0 && digits.size() - start < size_t(width))
        digits[--start] = u'0';
    result.append(reinterpret_cast<const QChar *>(digits.data() + start),
                  qsizetype(digits.size() - start));
}

// The DB2 form of a pattern: the format string of TIMESTAMP_FORMAT or, given a reading, the value
// laid out to fit it. Both come from one walk over the elements, so they cannot disagree, and
// only elements and separators that TIMESTAMP_FORMAT takes are written:
// - numbers get all their digits, so elements without a separator between them stay apart;
// - a month name becomes the English abbreviation in upper case, read with MON;
// - an hour with a designator becomes an hour of the 24-hour clock: DB2 needs no AM/PM then,
//   whatever the designators of the file or the server's locale;
// - the weekday name, time-zone offsets, "GMT", "UTC" and "Z" leave value and format alike, with
//   the blank that set them apart (the time stays as written: the table has no zone);
// - the ISO "T" becomes a blank and "_", which DB2 takes for no separator, a "-".
QString DB2Layout(const TDatePattern &pattern, const TDateReading *reading)
{
    const std::vector<TDateElement> &elements = pattern.Elements();
    QString result;
    result.reserve(32);
    // The element's value when laying out a value, else its name in the format string.
    const auto put = [reading, &result](const char *element, auto appendValue) {
        if (reading)
            appendValue();
        else
            result += QLatin1String(element);
    };
    for (size_t i = 0; i < elements.size(); ++i) {
        const TDateElement &element = elements[i];
        switch (element.Kind) {
        case dkLiteral: {
            // A literal is one character.
            const QChar literal = element.Text.at(0);
            result += literal == u'_' ? QChar(u'-') : literal;
            break;
        }
        case dkYear:
            put("YYYY", [&] { AppendDigits(result, reading->Year, 4); });
            break;
        case dkShortYear:
            put("YY", [&] { AppendDigits(result, reading->Year % 100, 2); });
            break;
        case dkMonth:
            put("MM", [&] { AppendDigits(result, reading->Month, 2); });
            break;
        case dkMonthName:
            put("MON", [&] {
                const QLatin1String name =
                    TDateLocaleTranslator::EnglishMonthNames[size_t(reading->Month - 1)];
                result += QString(name).toUpper();
            });
            break;
        case dkDay:
            put("DD", [&] { AppendDigits(result, reading->Day, 2); });
            break;
        case dkDayName:
            while (i + 1 < elements.size() && elements[i + 1].Kind == dkLiteral)
                ++i;
            break;
        case dkHour:
        case dkHour12:
            put("HH24", [&] { AppendDigits(result, reading->Hour, 2); });
            break;
        case dkMinute:
            put("MI", [&] { AppendDigits(result, reading->Minute, 2); });
            break;
        case dkSecond:
            put("SS", [&] { AppendDigits(result, reading->Second, 2); });
            break;
        case dkFraction:
            result += reading ? reading->Fraction : QStringLiteral("FF%1").arg(element.Digits);
            break;
        case dkOffset:
        case dkZoneName:
        case dkMeridian:
            while (result.endsWith(u' '))
                result.chop(1);
            break;
        case dkDateTimeSeparator:
            result += u' ';
            break;
        }
    }
    return result;
}

} // namespace

std::unique_ptr<TDB2DateFormatParser> TDB2DateFormatParser::Create()
{
    return Build(std::unique_ptr<TDB2DateFormatParser>(new TDB2DateFormatParser));
}

void TDB2DateFormatParser::KeepClass()
{
    TRttiUtil::KeepObjectClass(QualifiedName,
                               []() -> std::unique_ptr<TObject> { return Create(); });
}

QString TDB2DateFormatParser::ToDBFormat(const QString &format) const
{
    // A run of "f" becomes FF1 to FF12; a longer run is several, twelve digits each from the
    // left and the rest last ("f" * 14 is FF12FF2).
    constexpr qsizetype MaxFraction = 12;
    QString result;
    result.reserve(format.size() + 8);
    for (qsizetype i = 0; i < format.size();) {
        if (format.at(i) != u'f') {
            result += format.at(i++);
            continue;
        }
        qsizetype run = 0;
        while (i + run < format.size() && format.at(i + run) == u'f')
            ++run;
        i += run;
        for (; run > 0; run -= std::min(run, MaxFraction))
            result += QStringLiteral("FF") + QString::number(std::min(run, MaxFraction));
    }
    return result.toUpper();
}

QString TDB2DateFormatParser::GetSqlDateFormat(const QString &format, TFieldType) const
{
    if (const TDatePattern *pattern = Pattern(format))
        return DB2Layout(*pattern, nullptr);
    // The Excel formats and formats of the user's own.
    QString result = ResolveSqlDateFormat(format);
    result.replace(QLatin1String("EXCEL DATETIME"), QLatin1String("YYYY-MM-DD HH24:MI:SS"));
    result.replace(QLatin1String("EXCEL DATE"), QLatin1String("YYYY-MM-DD"));
    result.replace(QLatin1String("EXCEL TIME"), QLatin1String("HH24:MI:SS"));
    result.remove(QLatin1String(" TZR"));
    result.remove(QLatin1String("TZR"));
    // The ISO separator before the hour, whatever the date's order, as in the values; the
    // letters of "GMT", "UTC", "MONTH" and day names stay.
    static const QRegularExpression separator(QStringLiteral("T(?=HH)"));
    const QRegularExpressionMatch match = separator.match(result);
    if (match.hasMatch())
        result[match.capturedStart()] = u' ';
    if (result.endsWith(u'Z'))
        result.chop(1);
    return result;
}

void TDB2DateFormatParser::NormalizeValueForDB()
{
    // A value that its format reads as a real date is written anew in the layout of the format's
    // SQL text.
    if (const TDatePattern *pattern = Pattern(EffectiveFormat())) {
        const std::optional<TDateReading> reading = pattern->Read(Value().toUpper(), Translator());
        if (reading && reading->Real) {
            Value() = DB2Layout(*pattern, &*reading);
            return;
        }
    }
    // Any other value is cleaned as its format is; one that does not fit the format is refused
    // by the database, and its row is rejected with the database's message.
    TranslateLocalAmPm();
    TranslateLocalMonthNames();
    UnwrapISODate();
    StripTimeZone();
    ReplaceTWithBlank();
    RemoveTrailingZ();
}

} // namespace tolvane
