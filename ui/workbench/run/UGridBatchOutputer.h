#pragma once
#include "core/run/UOutputer.h"
#include "ui/workbench/pages/other/data/UItemMapColumnConfig.h"

#include <QPointer>

namespace tolvane {

class TGrReportGrid;

// Shows the items of a set on the rows of an item grid: each item's status (coloured), rows and
// destination on the row that names it.
class TGridBatchOutputer : public TBatchOutputer
{
public:
    explicit TGridBatchOutputer(const TItemMapColumnConfig &columns);
    ~TGridBatchOutputer() override;

    // Installs the status colouring in the grid.
    void BindGrid(TGrReportGrid *grid);

    void BeginItem(const QString &itemName) override;
    void SetStatus(const QString &statusText) override;
    void SetRows(qint64 count) override;
    void SetDestName(const QString &name) override;
    void Reset() override;
    void SetItemCount(int) override {}
    void Finish(qint64) override {}
    void ShowNotice(const QString &) override {}

    int CurrentRow() const { return FRow; }

private:
    // The first row whose name cell equals the name under the case sensitivity; -1 when none.
    int FindRow(const QString &name, Qt::CaseSensitivity sensitivity) const;

    int FRow = 0;
    TItemMapColumnConfig FColumns;
    QPointer<TGrReportGrid> FGrid;
};

} // namespace tolvane
