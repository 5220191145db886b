#pragma once
#include "ui/workbench/shell/UDBObjectView.h"

#include <QObject>

#include <array>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTreeView;

namespace tolvane {

// Binds the main window's object tree, schema label, schema chooser and tree popup to the
// object tree controller: the tree shows the controller's model with its pictures, the popup
// gets one action per command in front of the window's own items, and the controls show the
// controller's state. The controls stay the window's; the actions are this object's.
class TDBObjectTree : public QObject
{
    Q_OBJECT

public:
    TDBObjectTree(TDBObjectView &controller, QTreeView &tree, QLabel &schemaLabel,
                  QComboBox &schemaChooser, QMenu &popup, QObject *parent = nullptr);

    QAction &Action(TDBObjectView::TCommand command) const { return *FActions[command]; }

private:
    void CreateActions();
    void Connect();
    // Controller -> controls: the chooser's items, visibility and choice; the actions' states.
    void ShowState();
    // After the controller reloaded the tree: everything open, from the top. The groups ask
    // for their names when the tree lays out its open nodes, before it paints.
    void ShowRefreshed();
    void SetBusy(bool busy);

    TDBObjectView &FController;
    QTreeView &FTree;
    QLabel &FSchemaLabel;
    QComboBox &FSchemaChooser;
    QMenu &FPopup;
    std::array<QAction *, TDBObjectView::CommandCount> FActions{};
};

} // namespace tolvane
