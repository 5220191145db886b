#pragma once
#include "ui/workbench/pages/data/UPartUIPackage.h"
#include "ui/workbench/run/data/UGridBatchOutputUIPackage.h"

#include <QString>

#include <memory>

class QObject;

namespace tolvane {

class TBatchOutputer;
class TConvertOutputer;

// The run part of the run page: the outputer that shows a run on the page's progress display
// and memo, and the View button. The form's side binds the controls and makes the outputer.
class TConvertExecuteUIPackage : public TPartUIPackage
{
public:
    // Bound to the page's bar, labels and memo; valid while the page lives.
    virtual std::unique_ptr<TConvertOutputer> NewOutputer() = 0;
    // The application title, which shows that a run was stopped.
    virtual void SetApplicationTitle(const QString &title) = 0;

    QObject *btnView = nullptr;
};

// The run part of the run page of a set: the second display, over the items of the set.
class TNItemConvertExecuteUIPackage : public TConvertExecuteUIPackage
{
public:
    // unitWord: what the items are ("files").
    virtual std::unique_ptr<TBatchOutputer> NewBatchOutputer(const QString &unitWord) = 0;

    // The item grid's part, used when the form has a "grdTables" grid (grid mode).
    TGridBatchOutputUIPackage &GridBatch() { return FGridBatch; }
    bool GridMode() const { return FGridMode; }

protected:
    void SetGridMode(bool value) { FGridMode = value; }

private:
    TGridBatchOutputUIPackage FGridBatch;
    bool FGridMode = false;
};

// A run part of a set shows its items on the grid the way the item map lays them out: the item
// map's column positions go to the run part's item-grid part. Other run parts take nothing.
void ShareItemMapColumns(TPartUIPackage &runPart, TPartUIPackage &itemMap);

} // namespace tolvane
