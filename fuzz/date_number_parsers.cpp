// Feeds bytes through date-format detection, the plain and the DB2 date-format parsers, the number
// parser and the table structure's sample analyses, in a locale with a decimal point and one with
// a decimal comma. The first byte picks the locale, the chosen formats and the number kind. Any
// error is fine; a crash or a hang is not.
#include "core/read/UDB2DateFormatParser.h"
#include "core/read/UDateFormatParser.h"
#include "core/read/UNumberFormatParser.h"
#include "core/read/UTableStruct.h"
#include "platform/UException.h"
#include "platform/UFormatSettings.h"

#include <cstdint>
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

void FeedNumberParser(const TNumberFormatParser &parser, const QString &text, quint8 options)
{
    Try([&] {
        const TNumberFormat kind = parser.Classify(text);
        parser.Convert(text, kind, QString::fromLatin1(NumberTargetDB));
        parser.Convert(text, kind, QStringLiteral("SQL"));
    });
    const auto forced = static_cast<TNumberFormat>(options % (nfNormal + 1));
    Try([&] { parser.Convert(text, forced, QString::fromLatin1(NumberTargetDB)); });
    Try([&] { parser.Convert(text, forced, QStringLiteral("SQL")); });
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
        table.DateFormats().Add(name + QStringLiteral("=auto detect"));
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
    FeedNumberParser(*parsers.Numbers, text, options);
    FeedTableStruct(*parsers.Table, text);
    return 0;
}
