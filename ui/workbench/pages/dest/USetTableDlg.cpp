#include "ui/workbench/pages/dest/USetTableDlg.h"

#include "ui_USetTableDlg.h"

#include "ui/grid/GrColumnClasses.h"
#include "ui/grid/GrGrid.h"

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

TSetTableDlg::~TSetTableDlg() = default;

void TSetTableDlg::SetUpFieldGrid(TGrReportGrid &grid)
{
    grid.SetOptions(TGridOptions(goGrid) | goHeader | goIndicator);
    grid.SetGridLinesStyle(lsActiveRows);
    const auto add = [&grid](std::unique_ptr<TGrViewColumn> column, const char *name,
                             const char *caption, int width, bool editing) {
        column->SetName(QLatin1String(name));
        column->Header().SetCaption(QLatin1String(caption));
        column->SetWidth(width);
        if (editing)
            column->SetOptions(column->Options() | coEditing);
        return &grid.Columns().Add(std::move(column));
    };
    auto include = std::make_unique<TGrCheckBoxColumn>();
    include->SetSortType(stBoolean);
    add(std::move(include), "clmInclude", "Include", 44, true);
    add(std::make_unique<TGrTextColumn>(), "clmFileData", "File Column", 79, false);
    auto field = std::make_unique<TGrListColumn>();
    field->SetDefaultValue(QStringLiteral("0"));
    add(std::move(field), "clmFieldName", "Table Field", 85, true);
    add(std::make_unique<TGrComboBoxColumn>(), "clmDataFormat", "Date/Number Format", 108, true);
    add(std::make_unique<TGrTextColumn>(), "clmNullIf", "NULLIF", 52, true);
}

} // namespace tolvane
