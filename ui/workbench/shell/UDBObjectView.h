#pragma once
#include <QModelIndex>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;

namespace tolvane {

class ICreateTableDialog;
class TDBDictionary;
class TDBObjectFactory;
class TDBObjectTreeModel;
class TTableCreator;
class TUniSqlExecutor;

// The controller of the main window's object tree, its schema chooser and the tree's popup
// commands. It owns no control: the window binds its tree, chooser and popup to it (see
// TDBObjectTree), loads it at every logon (Bind) and clears it at logoff (Clear). Unbound it
// shows an empty tree and chooser with every command disabled.
class TDBObjectView
{
public:
    // The tree's popup commands, in the order of the popup.
    enum TCommand { cmRefresh, cmCreateTable, cmDropTable, cmViewTableStruct, cmViewTableData };
    static constexpr int CommandCount = 5;
    static QString Caption(TCommand command);
    static QString Hint(TCommand command);

    TDBObjectView();
    ~TDBObjectView(); // out of line: the executor and the dialog are only declared here

    TDBObjectTreeModel &Model() const { return *FModel; }

    // Called at logon: the factory's schemas, then its tree of tables and views. Not owned.
    void Bind(TDBObjectFactory &factory);
    // Called at logoff.
    void Clear();
    // Loads the tables and views of the chosen schema again. A selected table or view goes
    // with the old names, and "Drop Table" and "View Table Struct" with it.
    void Refresh();

    // The chooser: shown only for a database kind with schemas (as of the last logon), and
    // enabled while bound.
    bool SchemasShown() const { return FSchemasShown; }
    bool SchemaChooserEnabled() const { return FDictionary && FSchemasShown; }
    const QStringList &Schemas() const { return FSchemas; }
    // The chooser's text, empty when nothing is chosen.
    QString GetSchemaName() const { return FSchema; }
    // The user picked a schema: it becomes the root's text, and the tree lists its objects.
    void SchemaChanged(const QString &schema);

    // The tree's current node changed.
    void SelectionChanged(const QModelIndex &current);
    QString GetSelectedTableName() const;
    // The selected table or view.
    QString GetSelectedObjectName() const;

    bool IsEnabled(TCommand command) const;
    // Runs a popup command; a disabled one does nothing. Errors of the database reach the
    // caller.
    void Execute(TCommand command);

    // The window's "View Table Data" handler, also run by a double click on a node; the
    // command is enabled only while one is set.
    std::function<void()> OnViewTableData;
    // The chooser's items, its visibility or the commands' states changed.
    std::function<void()> OnChange;
    // The tree was loaded anew: the view expands the root and all below it (the groups ask
    // for their names as they open) and shows the tree from its top.
    std::function<void()> OnRefreshed;

private:
    void LoadSchemas();
    void CreateTable();
    void DropTable();
    // The selected table's description in the view-only create-table dialog.
    void ViewTableStruct();
    // "Please select a table." when no table is selected.
    bool CheckTableSelected() const;
    void Changed() const;

    std::unique_ptr<TDBObjectTreeModel> FModel;
    std::unique_ptr<TUniSqlExecutor> FSqlExecutor;
    TDBObjectFactory *FFactory = nullptr;
    TDBDictionary *FDictionary = nullptr;
    bool FSchemasShown = false;
    QStringList FSchemas;
    QString FSchema;
    QPersistentModelIndex FSelected;
    // "Drop Table" and "View Table Struct" are on: after a logon, and while a table is
    // selected.
    bool FTableCommandsOn = false;
    // The view-only create-table dialog, made at its first use and kept for the next; its
    // creator lives until the next use, as the dialog refers to it.
    std::unique_ptr<TTableCreator> FStructCreator;
    std::unique_ptr<QObject> FStructDialogObject;
    ICreateTableDialog *FStructDialog = nullptr;
};

} // namespace tolvane
