#pragma once
#include "ui/workbench/pages/data/UPartUIPackage.h"
#include "ui/workbench/pages/other/data/UItemMapColumnConfig.h"

class QObject;

namespace tolvane {

// The items of a set shown on the rows of an item grid ("grdTables"): where the grid keeps each
// item's name, status, rows and destination comes from the item map's part.
class TGridBatchOutputUIPackage : public TPartUIPackage
{
public:
    void Bind(QObject *owner) override;

    QObject *grdTables = nullptr;
    // The item map's; not owned. None until the view configuration hands it over.
    TItemMapColumnConfig *ColumnConfig = nullptr;
};

} // namespace tolvane
