/*
 * Runs the create-table dialog with an empty helper, so no name or columns are proposed. The
 * command works with pointers to the local helper and creator, which therefore stay alive until
 * the dialog returns.
 */
#include "ui/workbench/tables/data/UNewTableCreator.h"

#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/sql/UTableCreator.h"
#include "ui/workbench/tables/data/UCreateTableCommand.h"
#include "ui/workbench/tables/data/UTableCreateHelper.h"

namespace tolvane {

bool TNewTableCreator::Execute()
{
    TCreateTableCommand command;
    TTableCreateHelper helper;
    command.SetDictionary(&FFactory.GetDictionary());
    command.SetHelper(&helper);
    const std::unique_ptr<TTableCreator> creator =
        TDBObjectFactory::CreateTableCreator(FFactory.GetDBTypeName());
    creator->SetSqlExecutor(&FFactory.GetSqlExecutor());
    command.SetTableCreator(creator.get());
    const bool created = command.ShowForHelper();
    // Stored whatever the outcome, so the name counts only when Execute returns true.
    FCreatedTableName = command.GetTableName();
    return created;
}

} // namespace tolvane
