/*
 * Registers creators for two forms and gives the destination page its way to open a modal
 * statement window.
 */
#include "ui/workbench/sql/USqlFormClasses.h"

#include "ui/workbench/pages/dest/data/UTableDestController.h"
#include "ui/workbench/shell/UWorkbenchClasses.h"
#include "ui/workbench/sql/ULogViewerForm.h"
#include "ui/workbench/sql/USqlForm.h"

namespace tolvane {

void KeepSqlFormClasses()
{
    // Creators only: no form is built until one is called with its parent.
    TWorkbenchClasses::KeepForm(TWorkbenchClasses::SqlForm,
                                [](QWidget *parent) -> QWidget * { return new TSqlForm(parent); });
    TWorkbenchClasses::KeepForm(TWorkbenchClasses::LogViewerForm, [](QWidget *parent) -> QWidget * {
        return new TLogViewerForm(parent);
    });
    TTableDestController::SetSqlWindowOpener(&TSqlForm::ShowStatementModal);
}

} // namespace tolvane
