#include "core/read/UDateFormatParser.h"

#include "platform/UFormatSettings.h"

#include <QRegularExpression>

namespace tolvane {

namespace {

constexpr QLatin1String CannotDetectUpper("CANNOT DETECT");
constexpr QLatin1String NotAvailable("N/A");
constexpr QLatin1String ExcelDateTime("Excel DateTime");
constexpr QLatin1String ExcelDate("Excel Date");
constexpr QLatin1String ExcelTime("Excel Time");
constexpr QLatin1String ISODateFormat("ISODate");
// The ISO form an ISODate value is written in.
constexpr QLatin1String ISODateFullFormat("yyyy-mm-ddThh24:mi:ss.fffTZR");

// Expression groups of the detector's table and the date part each one reads.
const char *const RegexTokenLines[] = {
    R"re((\d{4})=YEAR_4_REG)re",
    R"re((\d{2})=YEAR_2_REG)re",
    R"re((1[0-2]|0?[0-9])=MONTH_D_REG)re",
    R"re((1[0-2]|0[0-9])=MONTH_D_2_REG)re",
    R"re(([^\d\s\-\\]*)=MONTH_W_REG)re",
    R"re(([1|2][0-9]|3[0-1]|0?[0-9])=DAY_REG)re",
    R"re(([1|2][0-9]|3[0-1]|0[0-9])=DAY_2_REG)re",
    R"re((2[0-4]|1[0-9]|0?[0-9])=HOUR_REG)re",
    R"re(([0-5]?[0-9])=MINUTE_REG)re",
    R"re((0?[0-9]|[1-5][0-9])=SECOND_REG)re",
    R"re((\d{3})=F3_REG)re",
    R"re((\d{6})=F6_REG)re",
    R"re((\d{7})=F7_REG)re",
    R"re((\d{9})=F9_REG)re",
};

// The century group of "yyyymmdd" and the single fraction digit of ".f" carry no token name.
constexpr QLatin1String CenturyGroup("(19|20)");
constexpr QLatin1String OneDigitFractionGroup("(\\d)");

// Milliseconds of fraction digits: the first three, padded with zeros (".5" is 500 ms,
// ".123456" is 123 ms).
int FractionToMilliseconds(const QString &digits)
{
    return digits.left(3).leftJustified(3, u'0').toInt();
}

// Serial numbers are written with ":" between the time parts whatever the locale: the database
// format that goes with them says so.
TFormatSettings SerialFormatSettings()
{
    TFormatSettings settings = FormatSettings();
    settings.TimeSeparator = u':';
    settings.DateSeparator = u'-';
    return settings;
}

} // namespace

TDateFormatParser::TDateFormatParser() = default;

TDateFormatParser::~TDateFormatParser() = default;

std::unique_ptr<TDateFormatParser> TDateFormatParser::Create()
{
    return Build(std::unique_ptr<TDateFormatParser>(new TDateFormatParser));
}

void TDateFormatParser::Setup()
{
    for (const char *line : RegexTokenLines)
        FRegexTokens.Add(QString::fromLatin1(line));
    for (int i = 0; i < FDetector.Count(); ++i)
        FFormatRegexes.Add(FDetector.Format(i) + u'=' + FDetector.Expression(i));
    // Two formats with the same database text share the first one's line, holding the later one.
    for (int i = 0; i < FDetector.Count(); ++i)
        FDBFormatToFormat.SetValue(ToDBFormat(FDetector.Format(i)), FDetector.Format(i));
    InitFormats();
    FFormatCatalogue.append(AutoDetectFormat);
    for (int i = 0; i < FDBFormatToFormat.Count(); ++i)
        FFormatCatalogue.append(FDBFormatToFormat.Names(i));
}

void TDateFormatParser::InitFormats()
{
}

void TDateFormatParser::NormalizeNativeValue()
{
}

void TDateFormatParser::NormalizeValueForDB()
{
}

QString TDateFormatParser::ToDBFormat(const QString &format) const
{
    return format;
}

QString TDateFormatParser::GetSqlDateFormat(const QString &format, TFieldType) const
{
    return format;
}

QString TDateFormatParser::GetDefaultDBFormat() const
{
    return ToDBFormat(QStringLiteral("yyyy-mm-dd hh24:mi:ss"));
}

void TDateFormatParser::ClearLocaleCaches()
{
    FMonthNameFormats.clear();
    FAmPmFormats.clear();
}

QString TDateFormatParser::DetectValue(const QString &value)
{
    ClearLocaleCaches();
    return FDetector.Detect(value);
}

QString TDateFormatParser::DetectDBFormat(const QString &value)
{
    const QString format = ToDBFormat(DetectValue(value));
    return format.toUpper() == CannotDetectUpper ? GetDefaultDBFormat() : format;
}

QString TDateFormatParser::DetectColumnFormat(const TSampleRows &rows, int column)
{
    QString result = CannotDetectUpper;
    if (!SampleHasColumn(rows, column))
        return result;
    for (const QStringList &row : rows) {
        const QString value = SampleValue(row, column);
        if (!value.isEmpty())
            result = DetectValue(value);
    }
    return result;
}

QString TDateFormatParser::DetectColumnDBFormat(const TSampleRows &rows, int column)
{
    const QString defaultFormat = GetDefaultDBFormat();
    QString result = defaultFormat;
    if (!SampleHasColumn(rows, column))
        return result;
    for (const QStringList &row : rows) {
        const QString value = SampleValue(row, column);
        if (!value.isEmpty() && value.toUpper() != NotAvailable)
            result = DetectValue(value);
    }
    if (result.compare(CannotDetectUpper, Qt::CaseInsensitive) == 0)
        result = defaultFormat;
    if (result != defaultFormat)
        result = ToDBFormat(result);
    return result;
}

QString TDateFormatParser::ResolveSqlDateFormat(const QString &format) const
{
    if (format.toUpper().contains(QLatin1String("ISODATE")))
        return ToDBFormat(ISODateFullFormat);
    return ToDBFormat(format);
}

QString TDateFormatParser::NormalizeValue(const QString &value, const QString &chosenFormat)
{
    if (value.isEmpty())
        return value;
    // Read as detection reads it: a value whose quotes let it be detected loses them here too.
    FValue = UnquotedDateValue(value);
    FChosenFormat = chosenFormat;
    if (chosenFormat.toLower() != DetectPerRecordFormat) {
        const int index = FDBFormatToFormat.IndexOfName(chosenFormat);
        FEffectiveFormat = index >= 0 ? FDBFormatToFormat.ValueFromIndex(index) : chosenFormat;
    } else {
        FEffectiveFormat = FDetector.Detect(value);
    }
    if (FNativeFormats.IndexOf(FEffectiveFormat) >= 0)
        NormalizeNativeValue();
    else if (FEffectiveFormat == ExcelDateTime || FEffectiveFormat == ExcelDate
             || FEffectiveFormat == ExcelTime)
        NormalizeExcelValue();
    NormalizeValueForDB();
    return FValue;
}

void TDateFormatParser::NormalizeExcelValue()
{
    // Spreadsheets write the serial with a point; the locale's separator is taken as well.
    const TFormatSettings &locale = FormatSettings();
    TFormatSettings point = locale;
    point.DecimalSeparator = u'.';
    double serial = 0;
    if (!TryStrToFloat(FValue, serial, point) && !TryStrToFloat(FValue, serial, locale))
        throw EConvertError(QStringLiteral("'%1' is not a valid Excel serial date").arg(FValue));
    const TFormatSettings settings = SerialFormatSettings();
    if (serial < 1)
        FValue = FormatDateTime(QStringLiteral("hh:nn:ss"), serial, settings);
    else if (FValue.contains(u'.') || FValue.contains(locale.DecimalSeparator))
        FValue = FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), serial, settings);
    else
        FValue = FormatDateTime(QStringLiteral("yyyy-mm-dd"), serial, settings);
}

void TDateFormatParser::TranslateLocalAmPm()
{
    if (FAmPmFormats.contains(FEffectiveFormat)
        || (FEffectiveFormat.contains(QLatin1String("AM")) && FTranslator.HasLocalAmPm(FValue))) {
        FAmPmFormats.insert(FEffectiveFormat);
        FValue = FTranslator.TranslateAmPm(FValue);
    }
}

void TDateFormatParser::TranslateLocalMonthNames()
{
    if (FMonthNameFormats.contains(FEffectiveFormat)
        || (FEffectiveFormat.toUpper().contains(QLatin1String("MON"))
            && FTranslator.HasLocalMonthName(FValue))) {
        FMonthNameFormats.insert(FEffectiveFormat);
        FValue = FTranslator.TranslateMonthNames(FValue);
    }
}

void TDateFormatParser::UnwrapISODate()
{
    if (!FEffectiveFormat.contains(ISODateFormat))
        return;
    // A value without the complete wrapper stays as it is, so the database rejects it visibly.
    static const QLatin1String opening("ISODate(\"");
    const qsizetype start = FValue.indexOf(opening, 0, Qt::CaseInsensitive);
    if (start < 0)
        return;
    const qsizetype from = start + opening.size();
    const qsizetype end = FValue.indexOf(QLatin1String("\")"), from);
    if (end >= 0)
        FValue = FValue.mid(from, end - from);
}

void TDateFormatParser::StripTimeZone()
{
    if (!FEffectiveFormat.contains(QLatin1String("TZR"))
        && !FEffectiveFormat.contains(ISODateFormat))
        return;
    // An offset at the end with a sign or after a blank. Unsigned digits glued to the time are
    // part of it: taking them off would change the time (".678" would become ".6").
    static const QRegularExpression offset(
        QStringLiteral(R"re((?:(?<=\s)|[+-])(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)re"));
    const QRegularExpressionMatch match = offset.match(FValue);
    if (match.hasMatch())
        FValue.remove(match.capturedStart(), match.capturedLength());
    for (const QLatin1String zone : {QLatin1String("GMT"), QLatin1String("UTC")})
        if (FValue.endsWith(zone))
            FValue.truncate(FValue.indexOf(zone));
    while (!FValue.isEmpty() && FValue.back().isSpace())
        FValue.chop(1);
}

void TDateFormatParser::ReplaceTWithBlank()
{
    // Only the ISO separator between date and time: "OCT", "TUE" and "GMT" keep their letters.
    // Detection reads values in upper case, so a lower-case separator is one too.
    static const QRegularExpression separator(QStringLiteral(R"re((?<=\d)[Tt](?=\d))re"));
    const QRegularExpressionMatch match = separator.match(FValue);
    if (match.hasMatch())
        FValue[match.capturedStart()] = u' ';
}

void TDateFormatParser::RemoveTrailingZ()
{
    // A lower-case "z" only after the time's digits, where detection took it for "Z".
    const qsizetype size = FValue.size();
    if (FValue.endsWith(u'Z')
        || (size >= 2 && FValue.endsWith(u'z') && FValue.at(size - 2).isDigit()))
        FValue.chop(1);
}

TDateTime TDateFormatParser::StrToDateTime(const QString &value, const QString &format) const
{
    const TDateTime notFitting = EncodeDate(1900, 1, 1);
    const int formatIndex = FFormatRegexes.IndexOfName(format);
    if (formatIndex < 0)
        return notFitting;
    const QString expression = FFormatRegexes.ValueFromIndex(formatIndex);
    const QRegularExpressionMatch match = QRegularExpression(expression).match(value.trimmed());
    if (!match.hasMatch())
        return notFitting;

    // The groups of the expression name the parts they read. "(\d{2})" is a two-digit year,
    // the last two digits of a year after the century group, or two fraction digits once a
    // four-digit year has been read; the hour and minutes of a time-zone offset are ignored.
    static const QRegularExpression group(QStringLiteral(R"re(\([^(]*?\))re"));
    int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
    bool hourRead = false, minuteRead = false, fourDigitYear = false;
    QString century;
    int groupIndex = 0;
    for (auto it = group.globalMatch(expression); it.hasNext(); ++groupIndex) {
        const QString pattern = it.next().captured();
        if (groupIndex + 1 > match.lastCapturedIndex())
            break;
        const QString text = match.captured(groupIndex + 1).trimmed();
        const QString token = FRegexTokens.Values(pattern);
        if (token.isEmpty()) {
            if (pattern == CenturyGroup)
                century = text;
            else if (pattern == OneDigitFractionGroup)
                millisecond = FractionToMilliseconds(text);
        } else if (token == QLatin1String("YEAR_4_REG")) {
            year = text.toInt();
            fourDigitYear = true;
        } else if (token == QLatin1String("YEAR_2_REG")) {
            if (!century.isEmpty())
                year = (century + text).toInt();
            else if (fourDigitYear)
                millisecond = FractionToMilliseconds(text);
            else
                year = (QLatin1String("20") + text).toInt();
        } else if (token.startsWith(QLatin1String("MONTH_D"))) {
            month = text.toInt();
        } else if (token == QLatin1String("MONTH_W_REG")) {
            month = FTranslator.MonthNameToNumber(text).toInt();
        } else if (token.startsWith(QLatin1String("DAY"))) {
            day = text.toInt();
        } else if (token == QLatin1String("HOUR_REG")) {
            if (!hourRead)
                hour = text.toInt();
            hourRead = true;
        } else if (token == QLatin1String("MINUTE_REG")) {
            if (!minuteRead)
                minute = text.toInt();
            minuteRead = true;
        } else if (token == QLatin1String("SECOND_REG")) {
            second = text.toInt();
        } else if (token.contains(u'F')) {
            millisecond = FractionToMilliseconds(text);
        }
    }
    // A 12-hour clock: 12 PM is noon and 12 AM midnight.
    const QString upper = value.toUpper();
    if (upper.contains(QLatin1String("PM")) && hour < 12)
        hour += 12;
    else if (upper.contains(QLatin1String("AM")) && hour == 12)
        hour = 0;
    return EncodeDateTime(year, month, day, hour, minute, second, millisecond);
}

} // namespace tolvane
