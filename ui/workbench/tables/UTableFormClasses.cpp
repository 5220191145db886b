/*
 * Ties the create-table dialog's class name to a factory, so other code can create it without
 * including its widget header.
 */
#include "ui/workbench/tables/UTableFormClasses.h"

#include "core/base/URttiUtil.h"
#include "ui/workbench/tables/UCreateTableDlg.h"

namespace tolvane {

void KeepTableFormClasses()
{
    TRttiUtil::KeepComponentClass(ICreateTableDialog::ClassName, [](QObject *owner) -> QObject * {
        return new TCreateTableDlg(qobject_cast<QWidget *>(owner));
    });
}

} // namespace tolvane
