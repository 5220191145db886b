/*
 * Runs the main window's import commands, each with a wizard that lives for that one call. A
 * command prepares the convert options, WithWizard picks the wizard kind from them and builds it,
 * and the command's own step then shows it or loads a session file into it. Options must be
 * complete before they are handed over, since they are moved into the wizard.
 */
#include "ui/workbench/pages/wizard/UWizardCommands.h"

#include "core/app/UBatchFileCreator.h"
#include "core/app/UConvertApp.h"
#include "core/app/USessionManager.h"
#include "core/model/UConvertTypeOptions.h"
#include "ui/workbench/pages/wizard/UWizardPageFactory.h"
#include "ui/workbench/pages/wizard/data/U1To1Wizard.h"
#include "ui/workbench/pages/wizard/data/UNTo1Wizard.h"
#include "ui/workbench/pages/wizard/data/USessionWindowFactory.h"

namespace tolvane {

namespace {

// The wizard of the session kind: one table from a set of items, or from one item.
template <class TRun>
void WithWizard(std::unique_ptr<TConvertTypeOptions> options, const TRun &run)
{
    // Declared before the wizard so that it is destroyed after it; the wizard takes its pages from
    // here.
    TWizardPageFactory pages;
    const TSessionWindowFactory &factory = TSessionWindowFactory::Global();
    std::unique_ptr<TConvertWizard> wizard;
    // The kind is read before the options are moved; afterwards the pointer is null.
    if (options->IsNTo1())
        wizard = TConvertWizard::Create<TNTo1Wizard>(pages, factory, std::move(options));
    else
        wizard = TConvertWizard::Create<T1To1Wizard>(pages, factory, std::move(options));
    // The wizard is destroyed when this function returns, so the step must not leave work behind
    // that still needs it.
    run(*wizard);
}

} // namespace

void RunNewImportWizard(const QString &convertType, const QString &sourceStoreType)
{
    auto options = TConvertTypeOptions::CreateFromType(convertType);
    options->SetSourceStoreType(sourceStoreType);
    WithWizard(std::move(options), [](TConvertWizard &wizard) { wizard.ShowModal(); });
}

void Open1To1Session(const QString &fileName)
{
    auto options = TConvertTypeOptions::CreateFromType(QStringLiteral("XmlToTable"));
    // Reads the source's store type from the session file ahead of the session itself, because the
    // wizard is built from these options before it loads the file.
    options->LoadSourceStoreType(fileName);
    WithWizard(std::move(options),
               [&fileName](TConvertWizard &wizard) { wizard.LoadSessionFile(fileName); });
}

void OpenNTo1Session(const QString &fileName)
{
    WithWizard(TConvertTypeOptions::CreateFromType(QStringLiteral("XmlSetToTable")),
               [&fileName](TConvertWizard &wizard) { wizard.LoadSessionFile(fileName); });
}

void CreateBatchFile()
{
    TSessionManager &manager = TConvertApp::GetConvertApp().SessionManager();
    // Without a creator the command does nothing.
    if (TBatchFileCreator *creator = manager.BatchFileCreator())
        creator->Execute();
}

} // namespace tolvane
