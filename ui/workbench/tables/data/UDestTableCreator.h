#pragma once
#include "ui/workbench/pages/dest/data/UDestTableView.h"
#include "ui/workbench/tables/data/UCreateTableCommand.h"
#include "ui/workbench/tables/data/UTableCreateHelper.h"

#include <memory>

namespace tolvane {

class TDBObjectFactory;
class TSourceOptions;
class TTableCreator;

// The destination page's "new table": the create-table dialog with a table proposed from the
// source's columns and the types detected in its sample, in the target's column types; for a
// table of another database as source, that table's description converted to the target.
class TDestTableCreator : public IDestTableCreator
{
public:
    // Not owned: the target side, which outlives the creator.
    explicit TDestTableCreator(TDBObjectFactory &target);
    ~TDestTableCreator() override;

    // Not owned; set before a run.
    void SetSourceOptions(TSourceOptions *options) { FSourceOptions = options; }
    bool Run(const QString &schema, QString &newTable) override;
    QString GetTableName() const { return FCommand.GetTableName(); }

private:
    bool RunForSourceTable(const QString &schema);
    bool RunForSourceFields(const QString &schema);

    TDBObjectFactory &FTarget;
    QString FTargetKind;
    TSourceOptions *FSourceOptions = nullptr;
    TCreateTableCommand FCommand;
    std::unique_ptr<TTableCreator> FCreator;
    TTableCreateHelper FHelper;
};

} // namespace tolvane
