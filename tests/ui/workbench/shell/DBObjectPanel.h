#pragma once
// The main window's left panel as the object tree's tests need it: the schema label and
// chooser above the tree, and the tree's popup with two items the window designed into it.
#include "ui/workbench/shell/UDBObjectTree.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidget>

namespace tolvane::test {

class TDBObjectPanel : public QWidget
{
public:
    explicit TDBObjectPanel(TDBObjectView &controller)
    {
        auto *layout = new QVBoxLayout(this);
        auto *row = new QHBoxLayout;
        row->addWidget(&lblSchema);
        row->addWidget(&cbbSchema, 1);
        layout->addLayout(row);
        layout->addWidget(&tvDB, 1);
        lblSchema.setText(QStringLiteral("Schema"));
        pmTree.addAction(QStringLiteral("Import 1 File To 1 Table"));
        pmTree.addAction(QStringLiteral("Import N Files To 1 Table"));
        Tree = new TDBObjectTree(controller, tvDB, lblSchema, cbbSchema, pmTree, this);
        resize(233, 320);
    }

    QLabel lblSchema{this};
    QComboBox cbbSchema{this};
    QTreeView tvDB{this};
    QMenu pmTree{this};
    TDBObjectTree *Tree = nullptr;
};

} // namespace tolvane::test
