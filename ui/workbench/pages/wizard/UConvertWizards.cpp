/*
 * Registers creators for the two import wizards and the batch-file dialog with the workbench,
 * under the names it looks them up by. Registering builds no window; a creator makes one when it
 * is called with its options and owner. A wizard comes wrapped together with its own page factory,
 * so that the caller holds a single object and sees only IConvertWizard.
 */
#include "ui/workbench/pages/wizard/UConvertWizards.h"

#include "core/app/UBatchFileCreator.h"
#include "core/model/UConvertTypeOptions.h"
#include "ui/workbench/pages/session/ULogonBatchFileCreateDlg.h"
#include "ui/workbench/pages/wizard/UWizardPageFactory.h"
#include "ui/workbench/pages/wizard/data/U1To1Wizard.h"
#include "ui/workbench/pages/wizard/data/UNTo1Wizard.h"
#include "ui/workbench/pages/wizard/data/USessionWindowFactory.h"
#include "ui/workbench/shell/UWorkbenchClasses.h"

namespace tolvane {

namespace {

// A wizard of the given kind with the page forms it makes by class name.
template <class TWizard> class TConvertWizardWindow : public IConvertWizard
{
public:
    // Members are initialized in the order they are declared, not the order written here, so
    // FPages must stay declared before FWizard: Create already uses it. The options are moved on
    // and belong to the wizard's side from then on.
    TConvertWizardWindow(std::unique_ptr<TConvertTypeOptions> options, QWidget *owner)
        : FPages(owner),
          FWizard(TConvertWizard::Create<TWizard>(FPages, TSessionWindowFactory::Global(),
                                                  std::move(options)))
    {
    }
    void ShowModal() override { FWizard->ShowModal(); }
    void LoadSessionFile(const QString &fileName) override { FWizard->LoadSessionFile(fileName); }

private:
    TWizardPageFactory FPages; // outlives the wizard, which asks it for pages as it is built
    std::unique_ptr<TConvertWizard> FWizard;
};

// The wizard type is fixed by the template argument, so the creator captures nothing and can be
// called long after this function has returned. Each call makes a separate wizard with separate
// pages.
template <class TWizard> void KeepWizard(const QString &name)
{
    TWorkbenchClasses::KeepWizard(name, [](std::unique_ptr<TConvertTypeOptions> options,
                                           QWidget *owner) {
        return std::unique_ptr<IConvertWizard>(
            std::make_unique<TConvertWizardWindow<TWizard>>(std::move(options), owner));
    });
}

} // namespace

void KeepConvertWizards()
{
    KeepWizard<T1To1Wizard>(TWorkbenchClasses::OneToOneWizard);
    KeepWizard<TNTo1Wizard>(TWorkbenchClasses::NToOneWizard);
    // The dialog takes just a parent, so it is registered as a form and not as a wizard. The cast
    // gives the lambda the plain QWidget pointer as its result.
    TWorkbenchClasses::KeepForm(TWorkbenchClasses::BatchFileDialog, [](QWidget *parent) {
        return static_cast<QWidget *>(new TLogonBatchFileCreateDlg(parent));
    });
}

} // namespace tolvane
