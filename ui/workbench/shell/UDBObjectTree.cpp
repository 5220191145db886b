#include "ui/workbench/shell/UDBObjectTree.h"

#include "platform/UGuard.h"
#include "ui/workbench/shell/UDBObjectTreeModel.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>
#include <QTreeView>

namespace tolvane {

namespace {

// Freedesktop names of the commands' pictures; a command without one shows its caption only.
const char *const CommandIcons[TDBObjectView::CommandCount] = {
    "view-refresh", "document-new", "edit-delete", "document-properties", "x-office-spreadsheet"};

} // namespace

TDBObjectTree::TDBObjectTree(TDBObjectView &controller, QTreeView &tree, QLabel &schemaLabel,
                             QComboBox &schemaChooser, QMenu &popup, QObject *parent)
    : QObject(parent),
      FController(controller),
      FTree(tree),
      FSchemaLabel(schemaLabel),
      FSchemaChooser(schemaChooser),
      FPopup(popup)
{
    FTree.setModel(&FController.Model());
    FTree.setHeaderHidden(true);
    // Every node is one line of icon and text: the view need not size each of ten thousand
    // names to lay them out.
    FTree.setUniformRowHeights(true);
    FTree.setContextMenuPolicy(Qt::CustomContextMenu);
    if (FTree.accessibleName().isEmpty())
        FTree.setAccessibleName(QStringLiteral("Database objects"));
    FSchemaLabel.setBuddy(&FSchemaChooser);
    // A combo box would otherwise be read out by its current item.
    if (FSchemaChooser.accessibleName().isEmpty())
        FSchemaChooser.setAccessibleName(FSchemaLabel.text().remove(u'&'));
    CreateActions();
    Connect();
    ShowState();
}


void TDBObjectTree::CreateActions()
{
    QAction *before = FPopup.actions().value(0);
    for (int i = 0; i < TDBObjectView::CommandCount; ++i) {
        const auto command = TDBObjectView::TCommand(i);
        auto *action = new QAction(TDBObjectView::Caption(command), this);
        action->setToolTip(TDBObjectView::Hint(command));
        action->setStatusTip(TDBObjectView::Hint(command));
        action->setIcon(QIcon::fromTheme(QString::fromLatin1(CommandIcons[i])));
        connect(action, &QAction::triggered, this,
                [this, command] { Guarded([&] { FController.Execute(command); }); });
        if (command == TDBObjectView::cmRefresh) {
            // F5 in the tree; the SQL windows keep their own F5 (Run).
            action->setShortcut(QKeySequence(Qt::Key_F5));
            action->setShortcutContext(Qt::WidgetShortcut);
            FTree.addAction(action);
        }
        FPopup.insertAction(before, action);
        FActions[i] = action;
    }
}

void TDBObjectTree::Connect()
{
    // The window may free the controller before or after this object: the controller's
    // notifications reach it only while it lives, and it never touches the controller as it
    // goes.
    const QPointer<TDBObjectTree> self(this);
    FController.OnChange = [self] {
        if (self)
            self->ShowState();
    };
    FController.OnRefreshed = [self] {
        if (self)
            self->ShowRefreshed();
    };
    FController.Model().OnBusy = [self](bool busy) {
        if (self)
            self->SetBusy(busy);
    };
    connect(&FSchemaChooser, &QComboBox::currentTextChanged, this,
            [this](const QString &text) { Guarded([&] { FController.SchemaChanged(text); }); });
    connect(FTree.selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                Guarded([&] { FController.SelectionChanged(current); });
            });
    connect(&FTree, &QTreeView::doubleClicked, this, [this] {
        Guarded([&] { FController.Execute(TDBObjectView::cmViewTableData); });
    });
    connect(&FTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &position) {
                FPopup.popup(FTree.viewport()->mapToGlobal(position));
            });
}

void TDBObjectTree::ShowState()
{
    {
        // Filling the chooser is no choice of the user's.
        const QSignalBlocker blocker(FSchemaChooser);
        const QStringList &schemas = FController.Schemas();
        // Most changes (a click in the tree) leave the list as it is.
        bool same = FSchemaChooser.count() == schemas.size();
        for (int i = 0; same && i < schemas.size(); ++i)
            same = FSchemaChooser.itemText(i) == schemas[i];
        if (!same) {
            FSchemaChooser.clear();
            FSchemaChooser.addItems(schemas);
        }
        FSchemaChooser.setCurrentIndex(schemas.indexOf(FController.GetSchemaName()));
    }
    FSchemaLabel.setVisible(FController.SchemasShown());
    FSchemaChooser.setVisible(FController.SchemasShown());
    FSchemaChooser.setEnabled(FController.SchemaChooserEnabled());
    for (int i = 0; i < TDBObjectView::CommandCount; ++i)
        FActions[i]->setEnabled(FController.IsEnabled(TDBObjectView::TCommand(i)));
}

void TDBObjectTree::ShowRefreshed()
{
    const TDBObjectTreeModel &model = FController.Model();
    FTree.expand(model.RootIndex());
    for (const auto group : {TDBObjectTreeModel::nkTables, TDBObjectTreeModel::nkViews})
        FTree.expand(model.GroupIndex(group));
    FTree.scrollToTop();
}

void TDBObjectTree::SetBusy(bool busy)
{
    if (busy)
        FTree.setCursor(Qt::WaitCursor);
    else
        FTree.unsetCursor();
}

} // namespace tolvane
