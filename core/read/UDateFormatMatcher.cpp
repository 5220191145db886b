/*
 * Proposes a date format for a destination column from sample rows. MatchColumnFormat runs the
 * checks and then DetectFormat; the table and file matchers override the checks and the parser
 * lookup, and the file matcher the detection too. Both borrow the parser of a table structure they
 * hold by reference, so that structure must outlive them.
 */
#include "core/read/UDateFormatMatcher.h"

#include "core/base/UDBUtils.h"
#include "core/read/UTableStruct.h"

namespace tolvane {

TDateFormatParser *TDateFormatMatcher::GetDateFormatParser() const
{
    return FDateFormatParser;
}

QString TDateFormatMatcher::DetectFormat(int columnIndex, const TSampleRows &rows) const
{
    TDateFormatParser *parser = GetDateFormatParser();
    // With a parser, a column without usable samples gets the default database format, not an
    // empty text.
    return parser ? parser->DetectColumnDBFormat(rows, columnIndex) : QString();
}

bool TDateFormatMatcher::IsEnabled() const
{
    return false;
}

bool TDateFormatMatcher::IsDateColumn(const QString &) const
{
    return false;
}

QString TDateFormatMatcher::MatchColumnFormat(const QString &columnName, int columnIndex,
                                              const TSampleRows &rows) const
{
    // IsEnabled comes first, so a disabled matcher never looks up the column name.
    if (!IsEnabled() || !IsDateColumn(columnName) || !GetDateFormatParser())
        return QString();
    return DetectFormat(columnIndex, rows);
}

QStringList TDateFormatMatcher::GetDateFormats() const
{
    const TDateFormatParser *parser = GetDateFormatParser();
    return parser ? parser->FormatCatalogue() : QStringList();
}

TTableDateFormatMatcher::TTableDateFormatMatcher(const TTableStruct &tableStruct)
    : FTableStruct(tableStruct)
{
}

TDateFormatParser *TTableDateFormatMatcher::GetDateFormatParser() const
{
    return &FTableStruct.DateFormatParser();
}

bool TTableDateFormatMatcher::IsEnabled() const
{
    return true;
}

bool TTableDateFormatMatcher::IsDateColumn(const QString &columnName) const
{
    return IsDateTimeFieldType(FTableStruct.FieldTypes().Get(columnName));
}

TFileDateFormatMatcher::TFileDateFormatMatcher(const TTableStruct &tableStruct)
    : FTableStruct(tableStruct)
{
}

TDateFormatParser *TFileDateFormatMatcher::GetDateFormatParser() const
{
    return &FTableStruct.DateFormatParser();
}

QString TFileDateFormatMatcher::DetectFormat(int columnIndex, const TSampleRows &rows) const
{
    TDateFormatParser &parser = FTableStruct.DateFormatParser();
    // Detecting a value clears the parser's locale caches, so this const method can still change
    // shared state.
    const QString format = parser.DetectColumnFormat(rows, columnIndex);
    const QString upper = format.toUpper();
    // Tested before ToDBFormat, because a dialect may rewrite these names: "Excel Date" becomes
    // "EXCEL DATE" here and yields an empty format.
    if (upper == QLatin1String("CANNOT DETECT") || upper.contains(QLatin1String("EXCEL"))
        || format == QLatin1String("yyyymm"))
        return QString();
    return parser.ToDBFormat(format);
}

bool TFileDateFormatMatcher::IsEnabled() const
{
    return true;
}

bool TFileDateFormatMatcher::IsDateColumn(const QString &) const
{
    return true;
}

} // namespace tolvane
