/*
 * Joins the schema and table parts of a database destination page under one controller. SetModel
 * gives each part its share of the table options, and InitUIForSubControllers hands both the same
 * dictionary before their views are built. A schema change flows from the schema view to the table
 * controller, while table changes go on to ViewChanged. The dictionary and the table creator are
 * owned here; the parts hold plain pointers to them.
 */
#include "ui/workbench/pages/dest/data/UTableDestController.h"

#include "core/base/URttiUtil.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/sql/UTableDestOptions.h"
#include "ui/workbench/pages/dest/data/UDestDictionary.h"
#include "ui/workbench/pages/dest/data/UDestSchemaController.h"
#include "ui/workbench/pages/dest/data/UDestSchemaUIPackage.h"
#include "ui/workbench/pages/dest/data/UDestSchemaView.h"
#include "ui/workbench/pages/dest/data/UDestTableController.h"
#include "ui/workbench/pages/dest/data/UDestTableUIPackage.h"
#include "ui/workbench/pages/dest/data/UTableDestUIPackage.h"
#include "ui/workbench/tables/data/UDestTableCreator.h"

namespace tolvane {

// The create-table dialog of "new table", made at the first use: pages that never create a
// table never make the dialog.
class TDeferredDestTableCreator : public IDestTableCreator
{
public:
    // Keeps a reference to the target factory, which must therefore outlive this object.
    explicit TDeferredDestTableCreator(TDBObjectFactory &target) : FTarget(target) {}
    void SetSourceOptions(TSourceOptions *options) { FSourceOptions = options; }
    bool Run(const QString &schema, QString &newTable) override
    {
        if (!FCreator)
            FCreator = std::make_unique<TDestTableCreator>(FTarget);
        // Passed at each run, not just at creation, because the source may have changed since the
        // dialog was made.
        FCreator->SetSourceOptions(FSourceOptions);
        return FCreator->Run(schema, newTable);
    }

private:
    TDBObjectFactory &FTarget;
    TSourceOptions *FSourceOptions = nullptr;
    std::unique_ptr<TDestTableCreator> FCreator;
};

namespace {

TTableDestController::TSqlWindowOpener &SqlWindowOpener()
{
    // One opener serves all controllers of this type. As a function-local static it is made at
    // first use, and it stays empty until SetSqlWindowOpener fills it.
    static TTableDestController::TSqlWindowOpener opener;
    return opener;
}

} // namespace

TTableDestController::TTableDestController()
    : FSchemaController(std::make_unique<TDestSchemaController>()),
      FTableController(std::make_unique<TDestTableController>())
{
    AddSubController(FSchemaController.get());
    AddSubController(FTableController.get());
    // The schema part reports to SchemaChanged, so that the table list is refilled for the new
    // schema.
    FSchemaController->OnChange = [this](QObject *) { SchemaChanged(); };
    FTableController->OnChange = [this](QObject *sender) { ViewChanged(sender); };
}

TTableDestController::~TTableDestController() = default;

void TTableDestController::SetModel(TDataConvertModel *model)
{
    TDestController::SetModel(model);
    FOptions = TRttiUtil::Cast<TTableDestOptions>(model);
    // Each part edits a section of the same options object, so the model must be a
    // TTableDestOptions that outlives their use of it.
    FSchemaController->SetModel(&FOptions->SchemaOptions());
    FTableController->SetModel(&FOptions->TableOptions());
}

void TTableDestController::SetSourceOptions(TSourceOptions *options)
{
    TDestController::SetSourceOptions(options);
    FTableController->SetSourceOptions(options);
    // The creator exists only once InitUIForSubControllers has run with options; a source set
    // earlier is handed over there.
    if (FTableCreator)
        FTableCreator->SetSourceOptions(options);
}

void TTableDestController::SetDictionary(std::unique_ptr<IDestDictionary> dictionary)
{
    // Takes ownership. Set it before InitUIForSubControllers, which passes the raw pointer to both
    // parts and makes the target's own dictionary only when none was given.
    FDictionary = std::move(dictionary);
}

void TTableDestController::SetSqlWindowOpener(TSqlWindowOpener opener)
{
    SqlWindowOpener() = std::move(opener);
}

void TTableDestController::InitUIForSubControllers()
{
    auto *package = TRttiUtil::Cast<TTableDestUIPackage>(UIPackage());
    if (!FDictionary && FOptions)
        FDictionary = std::make_unique<TTargetDestDictionary>(
            FOptions->GetDBObjectFactory().GetDictionary());
    // Dictionary and creator go in before Init, because the table controller hands them to its
    // view in CreateView.
    FSchemaController->SetDictionary(FDictionary.get());
    FTableController->SetDictionary(FDictionary.get());
    if (FOptions) {
        FTableCreator = std::make_unique<TDeferredDestTableCreator>(FOptions->GetDBObjectFactory());
        FTableCreator->SetSourceOptions(SourceOptions());
        FTableController->SetTableCreator(FTableCreator.get());
    }
    FSchemaController->Init(&package->SchemaPart());
    FTableController->Init(&package->TablePart());
    FTableController->SetSourceOptions(SourceOptions());
}

void TTableDestController::SourceChanged()
{
    // The table controller itself compares source names, so a repeated call for the same source
    // keeps the chosen table.
    FTableController->SelectTableFromSource();
}

void TTableDestController::SchemaChanged()
{
    FTableController->SetSchema(FSchemaController->SchemaView()->SchemaName());
}

void TTableDestController::ShowResult()
{
    // Does nothing without options, dictionary or opener; the last is tested because calling an
    // empty function object would throw.
    if (!FOptions || !FDictionary || !SqlWindowOpener())
        return;
    // The name source goes along with the table name, since a session may hold a typed name or one
    // from the catalog.
    SqlWindowOpener()(FOptions->GetDBObjectFactory(),
                      FDictionary->GetSelectAllSql(FOptions->GetSchema(), FOptions->GetTableName(),
                                                   FOptions->GetTableNameSource()));
}

} // namespace tolvane
