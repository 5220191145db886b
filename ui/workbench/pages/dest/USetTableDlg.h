#pragma once
// The destination page: schema, table, load type and update key above the field map.
#include "ui/workbench/pages/UWizardDlg.h"

#include <memory>

namespace Ui {
class TSetTableDlg;
}

namespace tolvane {

class TGrReportGrid;

class TSetTableDlg : public TWizardDlg
{
    Q_OBJECT
public:
    explicit TSetTableDlg(QWidget *parent = nullptr);
    ~TSetTableDlg() override;

private:
    // The five columns of the field map.
    static void SetUpFieldGrid(TGrReportGrid &grid);

    std::unique_ptr<Ui::TSetTableDlg> FUi;
};

} // namespace tolvane
