/*
 * Chooses how the create-table dialog is filled for a new destination table and runs it. Run tests
 * the type of the source options: a table of another database goes through TTableInfoMapper to a
 * full description, while any other source, or none, fills FHelper with a name and typed columns.
 * Both paths end in the same FCommand, which the constructor wires to the target's dictionary,
 * helper and table creator.
 */
#include "ui/workbench/tables/data/UDestTableCreator.h"

#include "core/db/dialect/UDBDictionary.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/sql/UTableCreator.h"
#include "core/db/sql/UTableSourceOptions.h"
#include "core/model/USourceOptions.h"
#include "ui/workbench/tables/data/UTableInfoMapper.h"

namespace tolvane {

// FCreator is built from FTargetKind, so that member has to stay declared before it.
TDestTableCreator::TDestTableCreator(TDBObjectFactory &target)
    : FTarget(target),
      FTargetKind(target.GetDBTypeName()),
      FCreator(TDBObjectFactory::CreateTableCreator(FTargetKind))
{
    FCommand.SetDictionary(&target.GetDictionary());
    FCommand.SetHelper(&FHelper);
    FCreator->SetSqlExecutor(&target.GetSqlExecutor());
    FCommand.SetTableCreator(FCreator.get());
}

// Defaulted here because unique_ptr needs the complete TTableCreator, which the header only
// declares.
TDestTableCreator::~TDestTableCreator() = default;

bool TDestTableCreator::Run(const QString &schema, QString &newTable)
{
    const bool created = dynamic_cast<TTableSourceOptions *>(FSourceOptions)
                           ? RunForSourceTable(schema)
                           : RunForSourceFields(schema);
    // Without a created table the caller's newTable keeps its value.
    if (created)
        newTable = GetTableName();
    return created;
}

bool TDestTableCreator::RunForSourceTable(const QString &schema)
{
    // Run has already checked the type with dynamic_cast, so the static cast holds.
    auto &source = static_cast<TTableSourceOptions &>(*FSourceOptions);
    TTableInfoMapper mapper(source.SchemaOptions().DBObjectFactory().GetDictionary(), &FTarget);
    const std::unique_ptr<TTableInfo> info =
        mapper.Map(source.GetDBTypeName(), source.GetSchemaName(), source.ProposedDestName(),
                   schema, FTargetKind, source.GetTableName());
    return FCommand.ShowForTableInfo(*info);
}

bool TDestTableCreator::RunForSourceFields(const QString &schema)
{
    FHelper.Schema = schema;
    FHelper.TableName = FSourceOptions ? FSourceOptions->ProposedDestName() : QString();
    // The helper lives across runs; without source options nothing else would remove the columns
    // of an earlier one.
    FHelper.TypedFields.Clear();
    if (FSourceOptions) {
        FSourceOptions->InitTableStruct();
        FHelper.MapFieldTypes(FSourceOptions->GetSourceFieldTypes(), FTargetKind);
    }
    return FCommand.ShowForHelper();
}

} // namespace tolvane
