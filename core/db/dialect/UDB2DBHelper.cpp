/*
 * Builds the SQL texts that differ for DB2 and decides whether rows may be counted on a given
 * server. The methods only assemble strings, except CanUseRecordCount, which asks the server for
 * its version. The object keeps no state between calls.
 */
#include "core/db/dialect/UDB2DBHelper.h"

#include "core/base/URttiUtil.h"
#include "core/db/dialect/UDB2RecordCounter.h"
#include "core/model/UDelimitedName.h"

namespace tolvane {

void TDB2DBHelper::KeepClass()
{
    TRttiUtil::KeepClass<TDB2DBHelper>(QualifiedName);
}

QString TDB2DBHelper::QuoteIdentifier(const QString &name) const
{
    // Only whether the name reads as a delimited one matters; the text read from it is dropped. So
    // "a" with its quotes stays as it is, while a"b becomes "a""b".
    QString ignored;
    return ReadDelimitedName(name, ignored) ? name : DelimitedName(name);
}

QString TDB2DBHelper::GetUpsertSql(const QString &schema, const QString &table,
                                   const QStringList &valueExprs, const QStringList &columns,
                                   const QString &key, TNameSource tableSource) const
{
    QStringList columnList, sourceList, updateList;
    // The three lists grow together and so keep the column order. For columns ID and NAME they
    // hold "ID","NAME", then merge."ID",merge."NAME", then
    // tab."ID"=merge."ID",tab."NAME"=merge."NAME". The value expressions must come in the same
    // number and order, because the merge column list names them by position.
    for (const QString &column : columns) {
        const QString quoted = QuoteCatalogName(column);
        columnList.append(quoted);
        sourceList.append(QStringLiteral("merge.") + quoted);
        updateList.append(QStringLiteral("tab.") + quoted + QStringLiteral("=merge.") + quoted);
    }
    const QString quotedKey = QuoteCatalogName(key);
    const QString columnText = columnList.join(u',');
    const QStringList lines = {
        QStringLiteral("MERGE INTO ") + QualifyName(schema, table, tableSource)
            + QStringLiteral(" AS tab"),
        QStringLiteral("USING (VALUES"),
        QStringLiteral("\t(") + valueExprs.join(u',') + u')',
        QStringLiteral(") AS merge (") + columnText + u')',
        QStringLiteral("ON tab.") + quotedKey + QStringLiteral(" = merge.") + quotedKey,
        QStringLiteral("WHEN MATCHED THEN"),
        QStringLiteral("\tUPDATE SET ") + updateList.join(u','),
        QStringLiteral("WHEN NOT MATCHED THEN"),
        QStringLiteral("\tINSERT (") + columnText + u')',
        QStringLiteral("\tVALUES (") + sourceList.join(u',') + u')',
    };
    return lines.join(QLatin1String("\r\n"));
}

bool TDB2DBHelper::NeedsStringToDateFunction() const
{
    return true;
}

QString TDB2DBHelper::GetStringToDateFunction(TFieldType) const
{
    // The field type plays no part: date, time and timestamp texts are all converted with the same
    // function.
    return QStringLiteral("TIMESTAMP_FORMAT");
}

QString TDB2DBHelper::GetTestSql() const
{
    return QStringLiteral("select current time from (values 1) as test");
}

bool TDB2DBHelper::CanUseRecordCount(TUniConnection &connection, const QString &) const
{
    // The counter lives for this call only, so no version is carried over to another connection. A
    // version that cannot be read counts as not 6 and therefore allows the count.
    TDB2RecordCounter counter;
    counter.SetConnection(&connection);
    return !counter.IsVersion6();
}

QString TDB2DBHelper::GetFirstRowsSql(const QString &statement, int rowCount) const
{
    // The clause is added as plain text, so the statement must not end in a semicolon or already
    // limit its rows. "select * from t" with 10 becomes "select * from t fetch first 10 rows
    // only".
    return statement + QStringLiteral(" fetch first ") + QString::number(rowCount)
           + QStringLiteral(" rows only");
}

} // namespace tolvane
