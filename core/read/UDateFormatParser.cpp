#include "core/read/UDateFormatParser.h"

#include "platform/UFormatSettings.h"

#include <QRegularExpression>

#include <cmath>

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

// Milliseconds of fraction digits: the first three, padded with zeros (".5" is 500 ms,
// ".123456" is 123 ms).
int FractionToMilliseconds(const QString &digits)
{
    return digits.left(3).leftJustified(3, u'0').toInt();
}

bool IsExcelFormat(const QString &format)
{
    return format == ExcelDateTime || format == ExcelDate || format == ExcelTime;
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
    for (int i = 0; i < FDetector.Count(); ++i) {
        const QString &format = FDetector.Format(i);
        if (IsExcelFormat(format))
            FExcelEntries.insert(format, i);
        else if (format == ISODateFormat)
            FPatterns.insert(format, TDatePattern::IsoDate());
        else
            FPatterns.insert(format, TDatePattern(format, FDetector.Regex(i)));
        Q_ASSERT(IsExcelFormat(format) || FPatterns.constFind(format)->IsUsable());
    }
    // Two formats with the same database text share the first one's line, holding the later
    // one (as SetValue would leave it). The lines are gathered first and added at once: each
    // SetValue on the hashed list would make its name table anew.
    // A text that is empty or holds the separator names no line, so it never meets another.
    const QChar separator = FDBFormatToFormat.NameValueSeparator();
    QStringList lines;
    QHash<QString, qsizetype> lineOfName; // case-folded database text -> its line
    for (int i = 0; i < FDetector.Count(); ++i) {
        const QString dbFormat = ToDBFormat(FDetector.Format(i));
        const QString line = dbFormat + separator + FDetector.Format(i);
        const bool named = !dbFormat.isEmpty() && !dbFormat.contains(separator);
        const QString key = named ? dbFormat.toCaseFolded() : QString();
        const auto known = named ? lineOfName.constFind(key) : lineOfName.constEnd();
        if (known != lineOfName.constEnd()) {
            lines[*known] = line;
            continue;
        }
        if (named)
            lineOfName.insert(key, lines.size());
        lines.append(line);
    }
    FDBFormatToFormat.AddStrings(lines);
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
    return DetectReadable(value);
}

QString TDateFormatParser::DetectReadable(const QString &value) const
{
    return FormatReadingAll(FDetector.Detect(value), {value});
}

const TDatePattern *TDateFormatParser::Pattern(const QString &format) const
{
    auto it = FPatterns.constFind(format);
    if (it == FPatterns.constEnd() && format.toUpper().contains(QLatin1String("ISODATE")))
        it = FPatterns.constFind(ISODateFormat);
    if (it == FPatterns.constEnd()) {
        const int index = FDBFormatToFormat.IndexOfName(format);
        if (index >= 0)
            it = FPatterns.constFind(FDBFormatToFormat.ValueFromIndex(index));
    }
    return it == FPatterns.constEnd() ? nullptr : &it.value();
}

bool TDateFormatParser::ReadsValue(const QString &format, const QString &value) const
{
    const QString prepared = UnquotedDateValue(value).toUpper();
    if (const TDatePattern *pattern = Pattern(format)) {
        const std::optional<TDateReading> reading = pattern->Read(prepared, FTranslator);
        return reading && reading->Real;
    }
    QString excel = format;
    const int index = FDBFormatToFormat.IndexOfName(format);
    if (index >= 0)
        excel = FDBFormatToFormat.ValueFromIndex(index);
    const auto entry = FExcelEntries.constFind(excel);
    return entry != FExcelEntries.constEnd()
           && FDetector.Regex(entry.value()).match(prepared).hasMatch();
}

QString TDateFormatParser::FormatReadingAll(const QString &chosen, const QStringList &values) const
{
    const auto readsAll = [&](const QString &format) {
        for (const QString &value : values)
            if (!ReadsValue(format, value))
                return false;
        return true;
    };
    if (chosen.compare(CannotDetectUpper, Qt::CaseInsensitive) == 0 || readsAll(chosen))
        return chosen;
    for (int i = 0; i < FDetector.Count(); ++i)
        if (FDetector.Format(i) != chosen && readsAll(FDetector.Format(i)))
            return FDetector.Format(i);
    return chosen;
}

QString TDateFormatParser::DetectDBFormat(const QString &value)
{
    const QString format = ToDBFormat(DetectValue(value));
    return format.toUpper() == CannotDetectUpper ? GetDefaultDBFormat() : format;
}

QString TDateFormatParser::DetectColumnFormat(const TSampleRows &rows, int column)
{
    if (!SampleHasColumn(rows, column))
        return CannotDetectUpper;
    // The last non-empty value names the format; "N/A" marks a missing value, which no format
    // needs to read.
    QString last;
    QStringList values;
    for (const QStringList &row : rows) {
        const QString value = SampleValue(row, column);
        if (value.isEmpty())
            continue;
        last = value;
        if (value.toUpper() != NotAvailable)
            values.append(value);
    }
    if (last.isEmpty())
        return CannotDetectUpper;
    return FormatReadingAll(DetectValue(last), values);
}

QString TDateFormatParser::DetectColumnDBFormat(const TSampleRows &rows, int column)
{
    const QString defaultFormat = GetDefaultDBFormat();
    if (!SampleHasColumn(rows, column))
        return defaultFormat;
    QStringList values;
    for (const QStringList &row : rows) {
        const QString value = SampleValue(row, column);
        if (!value.isEmpty() && value.toUpper() != NotAvailable)
            values.append(value);
    }
    if (values.isEmpty())
        return defaultFormat;
    const QString result = FormatReadingAll(DetectValue(values.last()), values);
    if (result.compare(CannotDetectUpper, Qt::CaseInsensitive) == 0)
        return defaultFormat;
    return ToDBFormat(result);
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
    if (chosenFormat.compare(DetectPerRecordFormat, Qt::CaseInsensitive) != 0)
        FEffectiveFormat = ResolveChosenFormat(chosenFormat);
    else
        FEffectiveFormat = DetectReadable(value);
    if (FNativeFormats.IndexOf(FEffectiveFormat) >= 0)
        NormalizeNativeValue();
    else if (IsExcelFormat(FEffectiveFormat))
        NormalizeExcelValue();
    NormalizeValueForDB();
    return FValue;
}

const QString &TDateFormatParser::ResolveChosenFormat(const QString &chosenFormat)
{
    // A column keeps its format for the whole run: the last one resolved is kept.
    if (!FLastChosenFormat || *FLastChosenFormat != chosenFormat) {
        const int index = FDBFormatToFormat.IndexOfName(chosenFormat);
        FLastResolvedFormat =
            index >= 0 ? FDBFormatToFormat.ValueFromIndex(index) : chosenFormat;
        FLastChosenFormat = chosenFormat;
    }
    return FLastResolvedFormat;
}

void TDateFormatParser::NormalizeExcelValue()
{
    // Spreadsheets write the serial with a point; the locale's separator is taken as well.
    const TFormatSettings &locale = FormatSettings();
    TFormatSettings point = locale;
    point.DecimalSeparator = u'.';
    double serial = 0;
    if (!TryStrToFloat(FValue, serial, point) && !TryStrToFloat(FValue, serial, locale))
        throw EConvertError(
            QStringLiteral("'%1' is not a valid Excel serial date").arg(ShowLineBreaks(FValue)));
    // A negative serial would be read as a time of day and lose its date.
    if (serial < 0)
        throw EConvertError(QStringLiteral("'%1' is not a valid Excel serial date: serials count "
                                           "days from 1899-12-30 and are never negative")
                                .arg(ShowLineBreaks(FValue)));
    // The text has the shape of the format's database text, so the two agree: a date for
    // "Excel Date" (serial 0 is 1899-12-30), a date and time for "Excel DateTime", a time for
    // "Excel Time".
    const TFormatSettings settings = SerialFormatSettings();
    const bool whole = serial == std::floor(serial);
    QString shape;
    if (FEffectiveFormat == ExcelDateTime)
        shape = QStringLiteral("yyyy-mm-dd hh:nn:ss");
    else if (FEffectiveFormat == ExcelDate && whole)
        shape = QStringLiteral("yyyy-mm-dd");
    else if (FEffectiveFormat == ExcelTime && serial < 1)
        shape = QStringLiteral("hh:nn:ss");
    // A serial its format cannot hold (a time in an "Excel Date" column) keeps its time or its
    // date: the database refuses the text, and the row is rejected instead of losing a part.
    else if (serial < 1)
        shape = QStringLiteral("hh:nn:ss");
    else if (FValue.contains(u'.') || FValue.contains(locale.DecimalSeparator))
        shape = QStringLiteral("yyyy-mm-dd hh:nn:ss");
    else
        shape = QStringLiteral("yyyy-mm-dd");
    FValue = FormatDateTime(shape, serial, settings);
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
    const auto pattern = FPatterns.constFind(format);
    if (pattern == FPatterns.constEnd())
        return notFitting;
    // Read as detection reads it, so that every value detected as the format is read by it.
    const std::optional<TDateReading> reading =
        pattern->Read(value.trimmed().toUpper(), FTranslator);
    if (!reading)
        return notFitting;
    return EncodeDateTime(reading->Year, reading->Month, reading->Day, reading->Hour,
                          reading->Minute, reading->Second,
                          FractionToMilliseconds(reading->Fraction));
}

} // namespace tolvane
