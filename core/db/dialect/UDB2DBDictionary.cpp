/*
 * Answers schema, key and identity questions for DB2 by running catalog statements through the
 * inherited OpenQuery. The schema questions swallow errors and answer with what they have, so a
 * list in the window can simply be empty; GetConstraints lets errors through to its caller.
 * Identifiers and literals are quoted by the dialect that SetConnection created, so the connection
 * must be set before any question is asked.
 */
#include "core/db/dialect/UDB2DBDictionary.h"

#include "core/base/ULog.h"
#include "core/base/URttiUtil.h"
#include "core/db/dialect/UDBHelper.h"
#include "data/access/universal/UUniQuery.h"
#include "platform/dataset/UFields.h"

namespace tolvane {

void TDB2DBDictionary::KeepClass()
{
    TRttiUtil::KeepClass<TDB2DBDictionary>(QualifiedName);
}

QString TDB2DBDictionary::GetMetaDataName(const QString &name, TNameSource source) const
{
    // A typed name that already is a complete quoted identifier passes unchanged, so the user can
    // choose its exact case. A catalog name must not take that path, because quotes in it belong
    // to the name, and it goes to the base class.
    return source == nsCatalog ? TUniDBDictionary::GetMetaDataName(name, source)
                               : DBHelper().QuoteIdentifier(name);
}

QStringList TDB2DBDictionary::ReadColumn(const QString &statement, const QString &field)
{
    // Declared outside the try, so that rows read before an error are still returned.
    QStringList values;
    try {
        const auto query = OpenQuery(statement);
        for (; !query->Eof(); query->Next())
            values << query->FieldByName(field)->AsString();
    } catch (const std::exception &) {
        // A catalog that cannot be read lists nothing.
    }
    return values;
}

QStringList TDB2DBDictionary::GetSchemas()
{
    const QStringList names =
        ReadColumn(QStringLiteral("select name from sysibm.SYSSCHEMATA"), QStringLiteral("NAME"));
    // An empty list means either a failed read or no rows; both lead to the second statement,
    // which collects the schemas from the tables instead.
    if (!names.isEmpty())
        return names;
    return ReadColumn(QStringLiteral("select distinct table_schema from systables"),
                      QStringLiteral("TABLE_SCHEMA"));
}

QString TDB2DBDictionary::GetCurrentSchema()
{
    try {
        const auto query = OpenQuery(QStringLiteral("select CURRENT schema from sysibm.sysdummy1"));
        if (!query->Eof() && query->Fields().Count() > 0)
            return query->Fields()[0]->AsString();
    } catch (const std::exception &) {
        // No current schema to offer.
    }
    return QString();
}

void TDB2DBDictionary::GetConstraints(const QString &schema, const QString &table,
                                      TTableInfo &info)
{
    TLog::GetGlobalLogger().Info(QStringLiteral("TDB2DBDictionary.GetConstraints: ") + schema
                                 + u'.' + table);
    // The names go in as string literals: a quote in a name cannot end the literal.
    QStringList lines{
        QStringLiteral("SELECT COLNAME, KEYSEQ, GENERATED FROM syscat.COLUMNS WHERE ")};
    // Without a schema the condition is dropped, and the columns of every table with this name are
    // read, whatever its schema.
    if (!schema.isEmpty())
        lines << QStringLiteral("tabschema=") + DBHelper().QuoteString(schema)
                     + QStringLiteral(" and ");
    lines << QStringLiteral("tabname=") + DBHelper().QuoteString(table)
                 + QStringLiteral(" ORDER BY COLNO");
    // There is no catch here: a failed read also ends the GetTableInfo call that asked for the
    // constraints.
    const auto query = OpenQuery(lines.join(QStringLiteral("\r\n")));
    for (; !query->Eof(); query->Next()) {
        const QString column = query->FieldByName(QStringLiteral("COLNAME"))->AsString();
        // toInt gives 0 for text that is not a number, so only a column with a key position of 1
        // or more is marked "-1"; the others get "0".
        const int keySeq = query->FieldByName(QStringLiteral("KEYSEQ"))->AsString().toInt();
        info.Keys.SetExactValue(column, TTableInfo::TruthText(keySeq > 0));
        const bool identity =
            query->FieldByName(QStringLiteral("GENERATED"))->AsString() == QLatin1String("D");
        info.Identities.SetExactValue(column, TTableInfo::TruthText(identity));
    }
}

} // namespace tolvane
