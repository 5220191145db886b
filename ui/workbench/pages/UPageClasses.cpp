/*
 * Gathers the registrations of the page, wizard, run, table and SQL groups behind one call.
 * Nothing is discovered automatically: a new group becomes known only when its own function is
 * added to the list in KeepPageClasses.
 */
#include "ui/workbench/pages/UPageClasses.h"

#include "ui/workbench/pages/dest/UDestPageClasses.h"
#include "ui/workbench/pages/source/USourcePageClasses.h"
#include "ui/workbench/pages/summary/USummaryPageClasses.h"
#include "ui/workbench/pages/wizard/UConvertWizards.h"
#include "ui/workbench/pages/wizard/UKeepWizardPageClasses.h"
#include "ui/workbench/run/URunPageClasses.h"
#include "ui/workbench/sql/USqlFormClasses.h"
#include "ui/workbench/tables/UTableFormClasses.h"

namespace tolvane {

void KeepPageClasses()
{
    KeepSourcePageClasses();
    KeepDestPageClasses();
    KeepSummaryPageClasses();
    KeepRunPageClasses();
    KeepWizardPageClasses();
    KeepConvertWizards();
    KeepTableFormClasses();
    KeepSqlFormClasses();
}

} // namespace tolvane
