#pragma once

namespace tolvane {

// Makes the run pages, their UI packages and the execute controllers known for creation by
// name: "UOutputDlg.TOutputDlg", "UOutputAllDlg.TOutputAllDlg",
// "UConvertExecuteUIPackage.TConvertExecuteUIPackage",
// "UNItemConvertExecuteUIPackage.TNItemConvertExecuteUIPackage",
// "UConvertSessionExecuteController.TConvertSessionExecuteController",
// "UNItemConvertSessionExecuteController.TNItemConvertSessionExecuteController". Also installs the
// exception report as what a run that logged errors shows.
void KeepRunPageClasses();

} // namespace tolvane
