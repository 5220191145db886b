/*
 * Names a universal connection and lists its tables and views, both lists coming from one metadata
 * query that differs only in the table type.
 */
#include "core/db/dialect/UUniDBDictionary.h"

#include "core/base/UDBUtils.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/universal/UUniMetaData.h"

namespace tolvane {

QString TUniDBDictionary::GetConnectionName() const
{
    const TUniConnection &connection = Connection();
    return GetConnectionDescriptor(
        {connection.Username(), connection.Server(), connection.Port(), connection.Database()});
}

QStringList TUniDBDictionary::GetTables(const QString &schema)
{
    return GetTablesOfType(schema, QStringLiteral("TABLE"));
}

QStringList TUniDBDictionary::GetViews(const QString &schema)
{
    return GetTablesOfType(schema, QStringLiteral("VIEW"));
}

QStringList TUniDBDictionary::GetTablesOfType(const QString &schema, const QString &tableType)
{
    // The restrictions limit the "Tables" metadata to one database, schema and type, and only the
    // TABLE_NAME column is returned. The schema is passed as nsCatalog, so it has to be the exact
    // catalog name.
    return ReadMetaDataTexts(
        QStringLiteral("Tables"),
        {QStringLiteral("TABLE_CATALOG=") + GetDatabaseName(),
         QStringLiteral("TABLE_SCHEMA=") + GetMetaDataName(schema, nsCatalog),
         QStringLiteral("TABLE_TYPE=") + tableType},
        QStringLiteral("TABLE_NAME"));
}

} // namespace tolvane
