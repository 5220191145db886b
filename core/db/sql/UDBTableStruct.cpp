/*
 * Reads a table's column types, names and field types through a database factory.
 * SetDBObjectFactory, the schema and the table name must be set before FillStruct, which asks for
 * the database types first and then runs an empty select for the rest.
 */
#include "core/db/sql/UDBTableStruct.h"

#include "core/base/ULog.h"
#include "core/db/dialect/UDBObjectFactory.h"

namespace tolvane {

void TDBTableStruct::SetDBObjectFactory(TDBObjectFactory &factory)
{
    // Only the address is kept, so the factory must outlive its use here.
    FDBObjectFactory = &factory;
    SetDBType(factory.GetDBTypeName());
}

TDBObjectFactory &TDBTableStruct::Factory() const
{
    // The check is gone in builds without Qt's assertions, where a missing factory would be
    // dereferenced.
    Q_ASSERT(FDBObjectFactory);
    return *FDBObjectFactory;
}

void TDBTableStruct::FillStruct()
{
    TLogger &log = TLog::GetGlobalLogger();
    log.Info(QStringLiteral("TDBTableStruct.FillStruct, DBType: ") + DBType());
    FieldDBTypes().Assign(Factory().GetDBFieldTypes(Schema, TableName, TableNameSource));
    log.Info(QStringLiteral("TDBTableStruct.FillStruct, GetFieldDBTypes: ") + Schema + u'.'
             + TableName);
    // The condition matches no row, so the result carries its columns without any data.
    const QString statement = Factory().GetSelectAllSql(Schema, TableName, TableNameSource)
                              + QStringLiteral(" where 1=0");
    FetchFieldNamesAndTypes(statement);
    log.Info(QStringLiteral("TDBTableStruct.FillStruct, FetchFieldNamesAndTypes: ") + statement);
}

void TDBTableStruct::FetchFieldNamesAndTypes(const QString &statement)
{
    FieldNames().Clear();
    FieldTypes().Clear();
    QStringList names;
    for (const TResultField &field : Factory().FetchFieldNamesAndTypes(statement)) {
        FieldNames().Add(field.Name);
        names.append(field.Name);
        FieldTypes().Add(field.Name, field.DataType);
    }
    SetFieldNames(names);
}

} // namespace tolvane
