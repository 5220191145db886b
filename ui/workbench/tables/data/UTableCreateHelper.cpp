/*
 * Turns a source's detected field types into column types of the target kind, then lets that
 * kind's dialect helper work on the whole list.
 */
#include "ui/workbench/tables/data/UTableCreateHelper.h"

#include "core/base/ULog.h"
#include "core/db/dialect/UDBHelper.h"
#include "core/db/dialect/UDBObjectFactory.h"

namespace tolvane {

void TTableCreateHelper::MapFieldTypes(const QStringList &fieldTypes, const QString &kind)
{
    FTypeMap.SelectDatabase(kind);
    TLogger &log = TLog::GetGlobalLogger();
    log.Debug(QStringLiteral("Source DB Type: Query"));
    log.Debug(fieldTypes.join(u'\n'));
    TypedFields.Clear();
    for (const QString &entry : fieldTypes) {
        // Splits at the first equals sign; an entry without one is a name with an empty type.
        const qsizetype equals = entry.indexOf(u'=');
        const QString name = equals < 0 ? entry : entry.left(equals);
        const QString type = equals < 0 ? QString() : entry.mid(equals + 1);
        // For mysql, "Price=ftBCD(19,2)" is added as "Price=decimal(19,2)".
        TypedFields.Add(name + u'=' + FTypeMap.ColumnTypeFor(type));
    }
    TDBObjectFactory::CreateDBHelper(kind)->FillTypeMap(TypedFields);
    log.Debug(QStringLiteral("Dest DB Type: ") + kind);
    log.Debug(TypedFields.Text());
}

} // namespace tolvane
