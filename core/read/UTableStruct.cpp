#include "core/read/UTableStruct.h"

#include "core/base/UDBUtils.h"
#include "core/base/URttiUtil.h"
#include "platform/UFormatSettings.h"

#include <algorithm>
#include <functional>

namespace tolvane {

namespace {

constexpr QLatin1String AutoDetectLower("auto detect");
constexpr int LongValueLength = 256;

// Every value of the column that is neither empty nor "N/A" passes; false when none is left.
bool AllValues(const TSampleRows &rows, int column, const std::function<bool(const QString &)> &test)
{
    if (!SampleHasColumn(rows, column))
        return false;
    bool tested = false;
    for (const QStringList &row : rows) {
        const QString value = SampleValue(row, column);
        if (value.isEmpty() || value.toUpper() == QLatin1String("N/A"))
            continue;
        if (!test(value))
            return false;
        tested = true;
    }
    return tested;
}

// The sample has fewer columns than the structure expects.
void CheckSampleColumn(const char *caller, const QString &name, int position, int columnCount)
{
    if (position > columnCount - 1)
        throw ETableStructError(QStringLiteral("TTableStruct.") + QLatin1String(caller)
                                + QStringLiteral(", FieldName: ") + name
                                + QStringLiteral(" FieldIndex: ") + QString::number(position)
                                + QStringLiteral(" > ") + QStringLiteral(" Source Column Count: ")
                                + QString::number(columnCount) + QStringLiteral(" - 1"));
}

} // namespace

TFieldType TColumnFieldTypes::Get(const QString &name) const
{
    const auto it = FTypes.constFind(name.toUpper());
    if (it == FTypes.constEnd())
        throw ETableStructError(QStringLiteral("Field type not found: %1").arg(name));
    return it.value();
}

TTableStruct::TTableStruct() : FDateFormatParser(TDateFormatParser::Create())
{
    FDateFormats.OnChange = [this] { FDateFormatOf.clear(); };
}

const QString &TTableStruct::DateFormatOf(const QString &column) const
{
    auto it = FDateFormatOf.constFind(column);
    if (it == FDateFormatOf.constEnd())
        it = FDateFormatOf.insert(column, FDateFormats.Values(column));
    return *it;
}

TTableStruct::~TTableStruct() = default;

void TTableStruct::Clear()
{
    Schema.clear();
    TableName.clear();
    UpdateKey.clear();
    LoadType = QStringLiteral("Replace");
    FDateFormats.Clear();
    FNullIfs.Clear();
    FNumericColumns.Clear();
    FFieldNames.Clear();
    FFieldDBTypes.Clear();
    FSelectedFieldNames.Clear();
    FFieldTypes.Clear();
    FFieldSizes.clear();
}

void TTableStruct::SetDBType(const QString &name)
{
    if (name == FDBType)
        return;
    // The new parser is made first: a kind without a parser class leaves the structure as it was.
    std::unique_ptr<TDateFormatParser> parser =
        name.isEmpty() ? TDateFormatParser::Create()
                       : TRttiUtil::CreateTyped<TDateFormatParser>(
                             MakeQualifiedClassName(name, QStringLiteral("DateFormatParser")));
    FDBType = name;
    FDateFormatParser = std::move(parser);
}

void TTableStruct::SetFieldNames(const QStringList &names)
{
    FSelectedFieldNames.Clear();
    FSelectedFieldNames.AddStrings(names);
}

TStringList TTableStruct::GetFieldTypeNames() const
{
    TStringList result;
    for (int i = 0; i < FSelectedFieldNames.Count(); ++i) {
        const QString &name = FSelectedFieldNames[i];
        result.Add(name + u'=' + QLatin1String(FieldTypeName(FFieldTypes.Get(name)))
                   + FFieldSizes.value(name.toUpper()));
    }
    return result;
}

bool TTableStruct::HasAutoDetectFormat() const
{
    for (int i = 0; i < FDateFormats.Count(); ++i)
        if (FDateFormats.ValueFromIndex(i).toLower() == AutoDetectLower)
            return true;
    return false;
}

bool TTableStruct::IsDateFormat(const QString &format)
{
    const QString upper = format.toUpper();
    return upper != QLatin1String("CANNOT DETECT") && !upper.contains(QLatin1String("EXCEL"))
           && format != QLatin1String("yyyymm") && format != QLatin1String("yymmdd");
}

void TTableStruct::ReadSourceSample(const TSampleRows &rows)
{
    if (FDateFormats.IsEmpty() || rows.isEmpty())
        return;
    const int columnCount = int(rows.first().size());
    for (int k = 0; k < FDateFormats.Count(); ++k) {
        if (FDateFormats.ValueFromIndex(k).toLower() != AutoDetectLower)
            continue;
        const QString name = FDateFormats.Names(k);
        const int position = FSelectedFieldNames.IndexOf(name);
        CheckSampleColumn("ReadSourceSample", name, position, columnCount);
        // A name that is not selected has no sample column and gets the default format.
        FDateFormats.SetValueFromIndex(k, FDateFormatParser->DetectColumnDBFormat(rows, position));
    }
}

void TTableStruct::ReadSourceSampleForToFile(const TSampleRows &rows)
{
    if (rows.isEmpty())
        return;
    // A format the user chose on the field map stays: detected again from a few rows, a
    // day-first column whose days are all 12 or less would be written month-first.
    TColumnValueList chosen;
    for (int k = 0; k < FDateFormats.Count(); ++k)
        if (FDateFormats.ValueFromIndex(k).toLower() != AutoDetectLower)
            chosen.SetValue(FDateFormats.Names(k), FDateFormats.ValueFromIndex(k));
    FDateFormats.Clear();
    FNumericColumns.Clear();
    const int columnCount = int(rows.first().size());
    for (int i = 0; i < FSelectedFieldNames.Count(); ++i) {
        const QString name = FSelectedFieldNames[i];
        CheckSampleColumn("ReadSourceSampleForToFile", name, i, columnCount);
        if (const int index = chosen.IndexOfName(name); index >= 0) {
            FDateFormats.SetValue(name, chosen.ValueFromIndex(index));
            continue;
        }
        const QString format = FDateFormatParser->DetectColumnFormat(rows, i);
        if (IsDateFormat(format))
            FDateFormats.SetValue(name, FDateFormatParser->ToDBFormat(format));
        else if (AllValuesNumeric(rows, i))
            FNumericColumns.Add(name);
    }
}

void TTableStruct::ReadSourceSampleForFieldTypes(const TSampleRows &rows)
{
    FFieldTypes.Clear();
    FFieldSizes.clear();
    for (int i = 0; i < FSelectedFieldNames.Count(); ++i)
        FFieldTypes.Add(FSelectedFieldNames[i], ftString);
    if (rows.isEmpty())
        return;
    const int columnCount = int(rows.first().size());
    for (int i = 0; i < FSelectedFieldNames.Count(); ++i) {
        const QString name = FSelectedFieldNames[i];
        CheckSampleColumn("ReadSourceSampleForFieldTypes", name, i, columnCount);
        if (AnyValueLong(rows, i)) {
            FFieldTypes.Add(name, ftMemo);
            continue;
        }
        const QString format = FDateFormatParser->DetectColumnFormat(rows, i);
        TDecimalWidth width;
        // A date column keeps its date type also where its format leaves a sampled value unread
        // (dates with and without a time of day): the run refuses that value's row and reports
        // it, where text would give up the date type of every row.
        if (IsDateFormat(format)) {
            FFieldTypes.Add(name, DateFieldType(format));
        } else if (AllValuesInteger(rows, i)) {
            FFieldTypes.Add(name, ftInteger);
        } else if (AllValuesLargeint(rows, i)) {
            FFieldTypes.Add(name, ftLargeint);
        } else if (DecimalWidthOf(rows, i, width)
                   && width.SignificantDigits > MaxFloatPrecision) {
            // A float would lose digits of such a value. The decimal takes the widest precision,
            // so that later rows with more digits before the point fit too, and holds every value
            // of the column; wider than a decimal holds (a value that wide, or an exponent that
            // carries the column past it), the column stays text, which keeps every digit.
            if (width.Precision <= MaxDecimalPrecision) {
                FFieldTypes.Add(name, ftBCD);
                FFieldSizes.insert(name.toUpper(), QStringLiteral("(%1,%2)")
                                                       .arg(MaxDecimalPrecision)
                                                       .arg(width.Scale));
            }
        } else if (AllValuesFloat(rows, i)) {
            FFieldTypes.Add(name, ftFloat);
        }
    }
}

TFieldType TTableStruct::DateFieldType(const QString &format) const
{
    // Fractions of seconds need a time-stamp; a dialect writes them "FF3", the plain parser
    // "fff".
    if (FDateFormatParser->ToDBFormat(format).contains(QLatin1String("ff"), Qt::CaseInsensitive))
        return ftTimeStamp;
    const QString lower = format.toLower();
    // A format of the time of day alone names no year and no day ("mi" holds an "m"): a
    // date-time would make one up.
    const bool timeOfDay = lower.contains(QLatin1String("hh")) || lower.contains(QLatin1String("mi"))
                           || lower.contains(QLatin1String("ss"));
    return timeOfDay && !lower.contains(u'y') && !lower.contains(u'd') ? ftTime : ftDateTime;
}

bool TTableStruct::IsNumberText(const QString &text)
{
    TFormatSettings point = FormatSettings();
    point.DecimalSeparator = u'.';
    double value = 0;
    return TryStrToFloat(text, value, point);
}

bool TTableStruct::AllValuesNumeric(const TSampleRows &rows, int column)
{
    return AllValues(rows, column, IsNumberText);
}

bool TTableStruct::AllValuesInteger(const TSampleRows &rows, int column)
{
    return AllValues(rows, column, [](const QString &value) {
        int32_t number = 0;
        return TryStrToInt(value, number);
    });
}

bool TTableStruct::AllValuesLargeint(const TSampleRows &rows, int column)
{
    return AllValues(rows, column, [](const QString &value) {
        int64_t number = 0;
        return TryStrToInt64(value, number);
    });
}

bool TTableStruct::DecimalWidthOf(const TSampleRows &rows, int column, TDecimalWidth &width)
{
    // The point is "." or the locale's decimal separator, and blanks around the number are
    // dropped, as the run reads the value.
    TFormatSettings point = FormatSettings();
    point.DecimalSeparator = u'.';
    width = TDecimalWidth();
    int integerDigits = 0;
    const bool all = AllValues(rows, column, [&](const QString &value) {
        TNumberText number;
        if (!ScanNumberText(value, point, true, number)
            && !ScanNumberText(value, FormatSettings(), true, number))
            return false;
        // The significant digits run from the first digit that is not zero to the last one:
        // 1E-16 and 0.0000000000000001 are one digit, as a float holds them.
        const QByteArray &digits = number.Digits;
        qsizetype first = 0;
        while (first < digits.size() && digits[first] == '0')
            ++first;
        qsizetype last = digits.size() - 1;
        while (last >= first && digits[last] == '0')
            --last;
        const qsizetype significant =
            std::min<qsizetype>(last - first + 1, TNumberText::MaxExponent);
        width.SignificantDigits = std::max(width.SignificantDigits, int(significant));
        // Digits before the point, the leading zeros aside, and after it, once the exponent
        // has moved the point.
        const int64_t pointAt = digits.size() - number.FractionDigits + number.Exponent;
        integerDigits = std::max(
            integerDigits, int(std::clamp<int64_t>(pointAt - first, 0, TNumberText::MaxExponent)));
        width.Scale = std::max(width.Scale, int(std::clamp<int64_t>(digits.size() - pointAt, 0,
                                                                    TNumberText::MaxExponent)));
        return true;
    });
    width.Precision = std::max(1, integerDigits + width.Scale);
    return all;
}

bool TTableStruct::AllValuesFloat(const TSampleRows &rows, int column)
{
    return AllValues(rows, column, [](const QString &value) {
        double number = 0;
        int64_t integer = 0;
        return TryStrToFloat(value, number) || TryStrToInt64(value, integer);
    });
}

bool TTableStruct::AnyValueLong(const TSampleRows &rows, int column)
{
    if (!SampleHasColumn(rows, column))
        return false;
    for (const QStringList &row : rows)
        if (SampleValue(row, column).size() >= LongValueLength)
            return true;
    return false;
}

} // namespace tolvane
