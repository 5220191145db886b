/*
 * Supplies what database readers share: counts, a source description and the path of the bad file.
 */
#include "core/db/sql/UDBReader.h"

#include "platform/UFolders.h"

#include <QDir>

namespace tolvane {

int TDBReader::GetRowCount()
{
    return FRowCount;
}

int TDBReader::GetFieldCount()
{
    return int(FFieldNames.count());
}

QString TDBReader::GetSourceDescription()
{
    // Any kind other than the exact text "Table", an empty one included, is described as a query.
    if (SourceKind != QLatin1String("Table"))
        return QStringLiteral("From Query: ") + SourceSql;
    return QStringLiteral("From Table: ") + (Schema.isEmpty() ? TableName : Schema + u'.' + TableName);
}

QString TDBReader::GetBadFileName()
{
    const QString folder = QDir(DocumentsFolder()).filePath(QStringLiteral("Tolvane2"));
    ForceFolders(folder);
    // A table "Sales/EU" gives "sales_eu_bad.csv".
    return QDir(folder).filePath(FileNamePart(TableName.toLower()) + QStringLiteral("_bad.csv"));
}

QString TDBReader::FileNamePart(QString name)
{
    return name.replace(u'/', u'_').replace(QChar(0), u'_');
}

} // namespace tolvane
