#pragma once
// The controller of the destination type "Table": a schema part and a table part on the target
// database, whose dictionary lists both.
#include "ui/workbench/pages/dest/data/UDestController.h"

#include <QString>

#include <functional>
#include <memory>

namespace tolvane {

class IDestDictionary;
class TDeferredDestTableCreator;
class TDBObjectFactory;
class TDestSchemaController;
class TDestTableController;
class TTableDestOptions;

class TTableDestController : public TDestController
{
public:
    TTableDestController();
    ~TTableDestController() override;

    void SetModel(TDataConvertModel *model) override;
    void SetSourceOptions(TSourceOptions *options) override;
    // Preselects the table named like the source.
    void SourceChanged() override;
    // The destination table's rows in a new SQL window on the target database.
    void ShowResult() override;
    // Tests give a dictionary of their own; otherwise the options' database gives it at Init.
    void SetDictionary(std::unique_ptr<IDestDictionary> dictionary);

    // Opens a modal SQL window on the factory with the statement; installed by the workbench.
    using TSqlWindowOpener = std::function<void(TDBObjectFactory &factory, const QString &sql)>;
    static void SetSqlWindowOpener(TSqlWindowOpener opener);

    TDestSchemaController &SchemaController() const { return *FSchemaController; }
    TDestTableController &TableController() const { return *FTableController; }
    TTableDestOptions *TableDestOptions() const { return FOptions; }

protected:
    void InitUIForSubControllers() override;

private:
    void SchemaChanged();

    std::unique_ptr<TDestSchemaController> FSchemaController;
    std::unique_ptr<TDestTableController> FTableController;
    std::unique_ptr<IDestDictionary> FDictionary;
    // "New table" opens the create-table dialog for the target, proposed from the source.
    std::unique_ptr<TDeferredDestTableCreator> FTableCreator;
    TTableDestOptions *FOptions = nullptr;
};

} // namespace tolvane
