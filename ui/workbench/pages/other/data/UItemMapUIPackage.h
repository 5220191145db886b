#pragma once
#include "ui/workbench/pages/data/UPartUIPackage.h"
#include "ui/workbench/pages/other/data/UItemMapColumnConfig.h"

#include <QStringList>

#include <memory>

namespace tolvane {

// The item map of a session of N sources into N destinations: the grid of items (grdTables) with
// the select-all and select-none buttons, and the column positions the run's result grid shares.
// The window's subclass binds the controls.
class TItemMapUIPackage : public TPartUIPackage
{
public:
    TItemMapUIPackage() : FColumnConfig(std::make_unique<TItemMapColumnConfig>()) {}
    TItemMapColumnConfig &ColumnConfig() const { return *FColumnConfig; }
    // One row per item, named in the source item's column and included.
    virtual void ShowItems(const QStringList &names) = 0;

private:
    std::unique_ptr<TItemMapColumnConfig> FColumnConfig;
};

} // namespace tolvane
