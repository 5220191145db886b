/*
 * Passes each question about the target database straight to the wrapped TDBDictionary, adding no
 * caching, checks or error handling, so repeated calls ask it again.
 */
#include "ui/workbench/pages/dest/data/UDestDictionary.h"

#include "core/db/dialect/UDBDictionary.h"

namespace tolvane {

bool TTargetDestDictionary::HasSchemas() const
{
    return FDictionary.HasSchemas();
}

QStringList TTargetDestDictionary::GetSchemas()
{
    return FDictionary.GetSchemas();
}

QString TTargetDestDictionary::GetCurrentSchema()
{
    return FDictionary.GetCurrentSchema();
}

QStringList TTargetDestDictionary::GetTables(const QString &schema)
{
    return FDictionary.GetTables(schema);
}

QStringList TTargetDestDictionary::GetKeyColumns(const QString &schema, const QString &table)
{
    return FDictionary.GetKeyColumns(schema, table);
}

// The interface promises an empty list for an unreadable table; as nothing is caught here, that
// has to come from the wrapped dictionary.
QStringList TTargetDestDictionary::GetFieldNames(const QString &schema, const QString &table)
{
    return FDictionary.GetFieldNames(schema, table);
}

// Returns the statement's text; source goes through unchanged, so the wrapped dictionary decides
// how the names are written.
QString TTargetDestDictionary::GetSelectAllSql(const QString &schema, const QString &table,
                                               TNameSource source) const
{
    return FDictionary.GetSelectAllSql(schema, table, source);
}

QString TTargetDestDictionary::GetSelectCountSql(const QString &schema, const QString &table,
                                                 TNameSource source) const
{
    return FDictionary.GetSelectCountSql(schema, table, source);
}

} // namespace tolvane
