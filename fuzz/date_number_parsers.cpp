// Feeds bytes through date-format detection, the plain and the DB2 date-format parsers, the number
// parser and the table structure's sample analyses, in a locale with a decimal point and one with
// a decimal comma. The first byte picks the locale, the chosen formats and the number kind. Any
// error is fine; a crash or a hang is not, and neither is a value that disagrees with what it is
// sent with: a date its detected format reads that does not fit the DB2 SQL format, or a number
// whose parameter text and SQL literal differ in more than the decimal separator.
#include "core/read/UDB2DateFormatParser.h"
#include "core/read/UDateFormatParser.h"
#include "core/read/UNumberFormatParser.h"
#include "core/read/UTableStruct.h"
#include "platform/UException.h"
#include "platform/UFormatSettings.h"
#include "tests/support/DateValues.h"

#include <QHash>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace tolvane;

namespace {

void Try(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Exception &) {
    }
}

// Parsers compile their expressions when created: they are made once per locale and reused.
struct TLocaleParsers
{
    explicit TLocaleParsers(const QString &localeName)
        : Settings(TFormatSettings::FromLocaleName(localeName))
    {
        const TFormatSettingsOverride locale(Settings);
        Plain = TDateFormatParser::Create();
        DB2 = TDB2DateFormatParser::Create();
        Numbers = std::make_unique<TNumberFormatParser>();
        Table = std::make_unique<TTableStruct>();
    }

    TFormatSettings Settings;
    std::unique_ptr<TDateFormatParser> Plain;
    std::unique_ptr<TDateFormatParser> DB2;
    std::unique_ptr<TNumberFormatParser> Numbers;
    std::unique_ptr<TTableStruct> Table;
};

void FeedDateParser(TDateFormatParser &parser, const QString &text, quint8 options)
{
    const QStringList &catalogue = parser.FormatCatalogue();
    const QString chosen = catalogue.at(options % catalogue.size());
    const TDateFormatDetector &detector = parser.Detector();
    const QString format = detector.Format(options % detector.Count());
    Try([&] { parser.DetectValue(text); });
    Try([&] { parser.DetectDBFormat(text); });
    Try([&] { parser.ToDBFormat(text); });
    Try([&] { parser.GetSqlDateFormat(text, ftTimeStamp); });
    Try([&] { parser.NormalizeValue(text, QString::fromLatin1(DetectPerRecordFormat)); });
    Try([&] { parser.NormalizeValue(text, chosen); });
    Try([&] { parser.NormalizeValue(text, text); });
    Try([&] { parser.StrToDateTime(text, format); });
    Try([&] { parser.StrToDateTime(text, parser.DetectValue(text)); });
}

void Fail(const char *what, const QString &text, const QString &detail)
{
    std::fprintf(stderr, "%s: [%s] [%s]\n", what, qPrintable(text), qPrintable(detail));
    std::abort();
}

// A value its detected format reads as a real date is sent in the layout of its SQL format.
void CheckDB2Value(TDateFormatParser &parser, const QString &text)
{
    static QHash<QString, QRegularExpression> layouts;
    const QString format = parser.DetectValue(text);
    if (format.startsWith(QLatin1String("Excel")) || !parser.ReadsValue(format, text))
        return;
    const QString chosen = parser.ToDBFormat(format);
    const QString sqlFormat = parser.GetSqlDateFormat(chosen, ftTimeStamp);
    auto layout = layouts.find(sqlFormat);
    if (layout == layouts.end())
        layout = layouts.insert(sqlFormat,
                                QRegularExpression(test::DB2FormatExpression(sqlFormat)));
    const QString value = parser.NormalizeValue(text, chosen);
    if (layout->pattern().isEmpty() || !layout->match(value).hasMatch())
        Fail("date value does not fit its SQL format", text, value + u' ' + sqlFormat);
}

void FeedNumberParser(const TNumberFormatParser &parser, const QString &text, quint8 options)
{
    Try([&] {
        const TNumberFormat kind = parser.Classify(text);
        parser.Convert(text, kind, QString::fromLatin1(NumberTargetDB));
        parser.Convert(text, kind, QStringLiteral("SQL"));
    });
    const auto forced = static_cast<TNumberFormat>(options % (nfNormal + 1));
    Try([&] {
        const QString parameter = parser.Convert(text, forced, QString::fromLatin1(NumberTargetDB));
        QString literal = parser.Convert(text, forced, QStringLiteral("SQL"));
        const QChar separator = parser.DecimalSeparator();
        if (!separator.isNull() && separator != u' ')
            literal.replace(u'.', separator);
        if (parameter != literal)
            Fail("number parameter and literal differ", text, parameter + u' ' + literal);
    });
}

// Lines are rows and "|" separates values, so rows may be ragged.
void FeedTableStruct(TTableStruct &table, const QString &text)
{
    TSampleRows rows;
    for (const QString &line : text.split(u'\n'))
        rows.append(line.split(u'|'));
    QStringList names;
    for (int i = 0; i < rows.first().size() && i < 8; ++i)
        names << QStringLiteral("c%1").arg(i);
    table.Clear();
    table.SetFieldNames(names);
    for (const QString &name : names)
        table.DateFormats().SetValue(name, QStringLiteral("auto detect"));
    Try([&] { table.ReadSourceSample(rows); });
    Try([&] { table.ReadSourceSampleForToFile(rows); });
    Try([&] { table.ReadSourceSampleForFieldTypes(rows); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static TLocaleParsers point(QStringLiteral("C"));
    static TLocaleParsers comma(QStringLiteral("de_DE"));
    const quint8 options = data[0];
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    TLocaleParsers &parsers = options & 0x80 ? comma : point;
    const TFormatSettingsOverride locale(parsers.Settings);
    FeedDateParser(*parsers.Plain, text, options);
    FeedDateParser(*parsers.DB2, text, options);
    Try([&] { CheckDB2Value(*parsers.DB2, text); });
    FeedNumberParser(*parsers.Numbers, text, options);
    FeedTableStruct(*parsers.Table, text);
    return 0;
}
