/*
 * Keeps the object tree's model, the schema list and the popup commands in step with one bound
 * dictionary. Bind stores the factory's dictionary and connection, picks a schema and fills the
 * model; while FDictionary is null, commands are disabled and Refresh does nothing. A command goes
 * through Execute, which asks IsEnabled first, and creating or dropping a table ends in Refresh so
 * that the tree follows the catalog. The selection passes through SelectionChanged into the
 * dictionary's SelectedTable and the state of the table commands, and OnChange tells the window.
 */
#include "ui/workbench/shell/UDBObjectView.h"

#include "core/db/dialect/UDBDictionary.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/sql/UTableCreator.h"
#include "core/db/sql/UUniSqlExecutor.h"
#include "platform/UPrompter.h"
#include "ui/workbench/shell/UDBObjectTreeModel.h"
#include "ui/workbench/tables/data/UCreateTableCommand.h"
#include "ui/workbench/tables/data/UNewTableCreator.h"

#include <QObject>

namespace tolvane {

namespace {

struct TCommandText
{
    const char *Caption;
    const char *Hint;
};

// Indexed by TCommand, so the rows must keep the enum's order: cmDropTable is 2 and picks the
// third row.
constexpr TCommandText CommandTexts[TDBObjectView::CommandCount] = {
    {"Refresh", "Refresh Object Tree"},
    {"Create Table", "Create New Table"},
    {"Drop Table", "Drop Table"},
    {"View Table Struct", "View Table Struct"},
    {"View Table Data", "View Table Data"},
};

} // namespace

QString TDBObjectView::Caption(TCommand command)
{
    return QString::fromLatin1(CommandTexts[command].Caption);
}

QString TDBObjectView::Hint(TCommand command)
{
    return QString::fromLatin1(CommandTexts[command].Hint);
}

TDBObjectView::TDBObjectView()
    : FModel(std::make_unique<TDBObjectTreeModel>()),
      FSqlExecutor(std::make_unique<TUniSqlExecutor>())
{
}

TDBObjectView::~TDBObjectView() = default;

// The order matters: LoadSchemas sets the FSchema that Load takes, and the old selection is
// dropped before Refresh asks for its kind.
void TDBObjectView::Bind(TDBObjectFactory &factory)
{
    FFactory = &factory;
    FDictionary = &factory.GetDictionary();
    FSqlExecutor->SetConnection(&factory.GetConnection());
    FSelected = QPersistentModelIndex();
    LoadSchemas();
    FModel->Load(*FDictionary, FDictionary->GetDatabaseName(), FSchema);
    Refresh();
    // Until the user picks a node the table commands stay on; they answer "Please select a
    // table." then.
    FTableCommandsOn = true;
    // LoadSchemas announced its change before the table commands were switched on, so their state
    // needs a notice of its own.
    Changed();
}

void TDBObjectView::LoadSchemas()
{
    FSchemas.clear();
    FSchema.clear();
    FSchemasShown = FDictionary->HasSchemas();
    if (FSchemasShown) {
        FSchemas = FDictionary->GetSchemas();
        const QString current = FDictionary->GetCurrentSchema();
        // The current schema is chosen only when it is listed: with A and B listed and C current,
        // FSchema stays empty and the chooser shows no choice.
        if (FSchemas.contains(current))
            FSchema = current;
        FDictionary->SelectedSchema = FSchema;
    }
    Changed();
}

// FSchemasShown is kept, so a chooser that was visible stays visible but is disabled by the null
// FDictionary.
void TDBObjectView::Clear()
{
    FFactory = nullptr;
    FDictionary = nullptr;
    FSqlExecutor->SetConnection(nullptr);
    FSchemas.clear();
    FSchema.clear();
    FSelected = QPersistentModelIndex();
    FTableCommandsOn = false;
    FModel->Clear();
    Changed();
}

void TDBObjectView::Refresh()
{
    if (!FDictionary)
        return;
    // Read before the model drops its names: afterwards the persistent index may have moved or
    // become invalid and no longer tells that a table or view was selected.
    const TDBObjectTreeModel::TNodeKind kind = FModel->Kind(FSelected);
    FModel->SetSchema(FSchema);
    FModel->Refresh();
    // A selected table or view went with the old names: the selection is now where the tree
    // moved it (its group) or nowhere, so the table commands go off.
    if (kind == TDBObjectTreeModel::nkTable || kind == TDBObjectTreeModel::nkView)
        SelectionChanged(FSelected);
    if (OnRefreshed)
        OnRefreshed();
}

void TDBObjectView::SchemaChanged(const QString &schema)
{
    // Picking the schema already shown would only repeat the catalog queries.
    if (!FDictionary || schema == FSchema)
        return;
    FSchema = schema;
    FModel->SetRootText(schema);
    Refresh();
    FDictionary->SelectedSchema = schema;
}

// A view has no selected table name, so choosing one switches the table commands off and hands the
// dictionary an empty SelectedTable, just as choosing a group does.
void TDBObjectView::SelectionChanged(const QModelIndex &current)
{
    FSelected = current;
    FTableCommandsOn = !GetSelectedTableName().isEmpty();
    if (FDictionary)
        FDictionary->SelectedTable = GetSelectedTableName();
    Changed();
}

QString TDBObjectView::GetSelectedTableName() const
{
    return FModel->Kind(FSelected) == TDBObjectTreeModel::nkTable ? FModel->ObjectName(FSelected)
                                                                   : QString();
}

QString TDBObjectView::GetSelectedObjectName() const
{
    return FModel->ObjectName(FSelected);
}

bool TDBObjectView::IsEnabled(TCommand command) const
{
    if (!FDictionary)
        return false;
    switch (command) {
    case cmRefresh: return true;
    case cmCreateTable: return true;
    case cmDropTable:
    case cmViewTableStruct: return FTableCommandsOn;
    // Depends on the handler alone, not on a selected table. Execute relies on this test, as
    // calling an empty std::function throws.
    case cmViewTableData: return bool(OnViewTableData);
    }
    return false;
}

void TDBObjectView::Execute(TCommand command)
{
    if (!IsEnabled(command))
        return;
    switch (command) {
    case cmRefresh: Refresh(); break;
    case cmCreateTable: CreateTable(); break;
    case cmDropTable: DropTable(); break;
    case cmViewTableStruct: ViewTableStruct(); break;
    case cmViewTableData: OnViewTableData(); break;
    }
}

// Needed even though Execute asked IsEnabled: Bind switches the table commands on with nothing
// selected.
bool TDBObjectView::CheckTableSelected() const
{
    if (!GetSelectedTableName().isEmpty())
        return true;
    Prompter().MessageDlg(QStringLiteral("Please select a table."), mtInformation, mbOK);
    return false;
}

void TDBObjectView::CreateTable()
{
    TNewTableCreator(*FFactory).Execute();
    Refresh();
}

void TDBObjectView::ViewTableStruct()
{
    if (!CheckTableSelected())
        return;
    const std::unique_ptr<TTableInfo> info =
        FDictionary->GetTableInfo(FSchema, GetSelectedTableName());
    // The call fills both members: FStructDialogObject owns the dialog, and FStructDialog is the
    // interface used to reach it.
    if (!FStructDialog) {
        FStructDialogObject = NewCreateTableDialog(FStructDialog);
        FStructDialog->SetViewOnly();
    }
    // The assignment destroys the previous creator, which the kept dialog still refers to, so the
    // new one is handed over before anything else is asked of the dialog.
    FStructCreator = TDBObjectFactory::CreateTableCreator(FFactory->GetDBTypeName());
    FStructDialog->SetTableCreator(FStructCreator.get());
    FStructDialog->SetDictionary(FDictionary);
    FStructDialog->LoadTableInfo(*info);
    FStructDialog->ShowModalCreated();
}

void TDBObjectView::DropTable()
{
    if (!CheckTableSelected())
        return;
    // Taken once, so that the question and the statement name the same table even if the selection
    // changes while the box is open.
    const QString table = GetSelectedTableName();
    // Shown as the tree shows it: delimited only where names differing in blanks or quotes alone
    // would read alike.
    if (Prompter().MessageDlg(QStringLiteral("Drop table ") + TDBHelper::ShownCatalogName(table)
                                  + u'?',
                              mtConfirmation, mbOK | mbCancel) != mrOk)
        return;
    // The statement is built from the catalog name itself, not from the form shown in the
    // question. If it throws, the tree is not reloaded.
    FSqlExecutor->ExecuteSql(FDictionary->GetDropTableSql(FSchema, table));
    Refresh();
}

void TDBObjectView::Changed() const
{
    if (OnChange)
        OnChange();
}

} // namespace tolvane
