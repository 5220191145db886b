#pragma once
#include "core/db/dialect/UDBHelper.h"

#include <QLatin1String>

namespace tolvane {

// The SQL dialect of DB2: double-quoted identifiers, MERGE for upserts, TIMESTAMP_FORMAT for
// date texts and FETCH FIRST for first rows.
class TDB2DBHelper : public TDBHelper
{
public:
    static constexpr QLatin1String QualifiedName{"UDB2DBHelper.TDB2DBHelper"};
    // Makes the class known for creation by its qualified name.
    static void KeepClass();

    // A complete quoted identifier stays as it is; any other name is enclosed in double quotes
    // with its own double quotes doubled, so no name can end the identifier early.
    QString QuoteIdentifier(const QString &name) const override;
    QString GetUpsertSql(const QString &schema, const QString &table,
                         const QStringList &valueExprs, const QStringList &columns,
                         const QString &key, TNameSource tableSource) const override;
    bool NeedsStringToDateFunction() const override;
    QString GetStringToDateFunction(TFieldType fieldType) const override;
    QString GetTestSql() const override;
    QString GetFirstRowsSql(const QString &statement, int rowCount) const override;
    // Not on a server of version 6, which cannot count the rows of a query; asked anew each
    // time.
    bool CanUseRecordCount(TUniConnection &connection, const QString &statement) const override;
};

} // namespace tolvane
