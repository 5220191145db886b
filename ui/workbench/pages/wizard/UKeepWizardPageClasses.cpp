/*
 * Registers a creator for each of the two session dialogs, so that code holding just a class name
 * can have the dialog made.
 */
#include "ui/workbench/pages/wizard/UKeepWizardPageClasses.h"

#include "core/app/UBatchFileCreator.h"
#include "core/base/URttiUtil.h"
#include "ui/workbench/pages/session/ULogonBatchFileCreateDlg.h"
#include "ui/workbench/pages/session/USessionSaveDlg.h"

namespace tolvane {

namespace {

template <class TForm> void KeepForm(const QString &qualifiedName)
{
    TRttiUtil::KeepComponentClass(qualifiedName, [](QObject *owner) -> QObject * {
        // The cast gives null when the owner is null or not a widget, and the form is then created
        // with a null parent.
        return new TForm(qobject_cast<QWidget *>(owner));
    });
}

} // namespace

void KeepWizardPageClasses()
{
    KeepForm<TSessionSaveDlg>(ISessionSaveDialog::ClassName);
    KeepForm<TLogonBatchFileCreateDlg>(TLogonBatchFileCreator::DialogClassName);
}

} // namespace tolvane
