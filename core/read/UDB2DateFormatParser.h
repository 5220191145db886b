#pragma once
#include "core/read/UDateFormatParser.h"

#include <QLatin1String>

namespace tolvane {

// The date-format parser of DB2. Dates reach DB2 as texts converted by TIMESTAMP_FORMAT: this
// parser translates the program's formats into DB2 format texts (fractions become FF1 to FF12,
// everything upper case) for the catalogue, and gives each format of the table the SQL format
// that TIMESTAMP_FORMAT takes. A value its format reads is written out in that SQL format's
// layout, so value and format always agree; time-zone parts, the ISO "T" separator and the
// "Z" suffix leave both.
class TDB2DateFormatParser : public TDateFormatParser
{
public:
    static constexpr QLatin1String QualifiedName{"UDB2DateFormatParser.TDB2DateFormatParser"};

    static std::unique_ptr<TDB2DateFormatParser> Create();
    // Makes the class known for creation by its qualified name; created objects are built by
    // Create.
    static void KeepClass();

    QString ToDBFormat(const QString &format) const override;
    QString GetSqlDateFormat(const QString &format, TFieldType fieldType) const override;

protected:
    TDB2DateFormatParser() = default;
    void NormalizeValueForDB() override;
};

} // namespace tolvane
