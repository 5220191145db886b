#include "core/read/UDB2DateFormatParser.h"

#include "core/base/URttiUtil.h"

#include <QRegularExpression>

#include <array>

namespace tolvane {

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
    // Longer runs first, so "ffffff" becomes FF6 and not six FF1.
    static const std::array<QRegularExpression, 12> runs = [] {
        std::array<QRegularExpression, 12> result;
        for (int n = 12; n >= 1; --n)
            result[size_t(12 - n)] = QRegularExpression(QStringLiteral("(f{%1})").arg(n));
        return result;
    }();
    QString result = format;
    for (int n = 12; n >= 1; --n)
        result.replace(runs[size_t(12 - n)], QStringLiteral("FF%1").arg(n));
    return result.toUpper();
}

QString TDB2DateFormatParser::GetSqlDateFormat(const QString &format, TFieldType) const
{
    QString result = ResolveSqlDateFormat(format);
    result.replace(QLatin1String("EXCEL DATETIME"), QLatin1String("YYYY-MM-DD HH24:MI:SS"));
    result.replace(QLatin1String("EXCEL DATE"), QLatin1String("YYYY-MM-DD"));
    result.replace(QLatin1String("EXCEL TIME"), QLatin1String("HH24:MI:SS"));
    result.remove(QLatin1String(" TZR"));
    result.remove(QLatin1String("TZR"));
    // The ISO separator between the day and the hour, as in the values; the letters of "GMT",
    // "UTC" and day names stay.
    static const QRegularExpression separator(QStringLiteral("(?<=DD)T(?=HH)"));
    const QRegularExpressionMatch match = separator.match(result);
    if (match.hasMatch())
        result[match.capturedStart()] = u' ';
    if (result.endsWith(u'Z'))
        result.chop(1);
    return result;
}

void TDB2DateFormatParser::NormalizeValueForDB()
{
    TranslateLocalAmPm();
    TranslateLocalMonthNames();
    UnwrapISODate();
    StripTimeZone();
    ReplaceTWithBlank();
    RemoveTrailingZ();
}

} // namespace tolvane
