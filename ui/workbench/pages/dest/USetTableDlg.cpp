/*
 * Builds the destination page from its generated form, placed on the wizard's work panel, then
 * sets the button icons and gives the field grid its columns.
 */
#include "ui/workbench/pages/dest/USetTableDlg.h"

#include "ui_USetTableDlg.h"

#include "ui/workbench/UGridColumns.h"

namespace tolvane {

TSetTableDlg::TSetTableDlg(QWidget *parent) : TWizardDlg(parent), FUi(std::make_unique<Ui::TSetTableDlg>())
{
    setObjectName(QStringLiteral("SetTableDlg"));
    FUi->setupUi(WorkPanel());
    // Creating a table is not offered yet.
    FUi->btnRefreshTables->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    FUi->btnNewTable->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    SetUpFieldGrid(*FUi->grdFields);
}

// Defined here because the header only declares Ui::TSetTableDlg, and unique_ptr needs the full
// type to delete it.
TSetTableDlg::~TSetTableDlg() = default;

// TWidgetTableFieldMapView casts the include, field and format columns to the classes used here
// without a check, so a column's class must be changed in both places.
void TSetTableDlg::SetUpFieldGrid(TGrReportGrid &grid)
{
    grid.SetOptions(TGridOptions(goGrid) | goHeader | goIndicator);
    grid.SetGridLinesStyle(lsActiveRows);
    AddGridColumn<TGrCheckBoxColumn>(grid, "clmInclude", "Include", 44, true).SetSortType(stBoolean);
    AddGridColumn<TGrTextColumn>(grid, "clmFileData", "File Column", 79, false);
    AddGridColumn<TGrListColumn>(grid, "clmFieldName", "Table Field", 85, true)
        .SetDefaultValue(QStringLiteral("0"));
    AddGridColumn<TGrComboBoxColumn>(grid, "clmDataFormat", "Date/Number Format", 108, true);
    AddGridColumn<TGrTextColumn>(grid, "clmNullIf", "NULLIF", 52, true);
}

} // namespace tolvane
