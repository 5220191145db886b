#include "ui/workbench/tables/data/UDestTableCreator.h"

#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/sql/UTableCreator.h"
#include "core/model/USourceOptions.h"

namespace tolvane {

TDestTableCreator::TDestTableCreator(TDBObjectFactory &target)
    : FTargetKind(target.GetDBTypeName()),
      FCreator(TDBObjectFactory::CreateTableCreator(FTargetKind))
{
    FCommand.SetDictionary(&target.GetDictionary());
    FCommand.SetHelper(&FHelper);
    FCreator->SetSqlExecutor(&target.GetSqlExecutor());
    FCommand.SetTableCreator(FCreator.get());
}

TDestTableCreator::~TDestTableCreator() = default;

bool TDestTableCreator::Run(const QString &schema, QString &newTable)
{
    FHelper.Schema = schema;
    FHelper.TableName = FSourceOptions ? FSourceOptions->ProposedDestName() : QString();
    FHelper.TypedFields.Clear();
    if (FSourceOptions) {
        FSourceOptions->InitTableStruct();
        FHelper.MapFieldTypes(FSourceOptions->GetSourceFieldTypes(), FTargetKind);
    }
    if (!FCommand.ShowForHelper())
        return false;
    newTable = GetTableName();
    return true;
}

} // namespace tolvane
