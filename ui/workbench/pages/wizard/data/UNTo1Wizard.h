#pragma once
// The wizard of the XML files of a folder into one table.
#include "ui/workbench/pages/wizard/data/UConvertWizard.h"

namespace tolvane {

class TNTo1Wizard : public TConvertWizard
{
    friend class TConvertWizard;

public:
    void SourceSetNext(IWizardPage &sender);
    void FirstFileNext(IWizardPage &sender);
    bool HasFirstFilePage() const { return FFirstFilePage != nullptr; }

protected:
    using TConvertWizard::TConvertWizard;
    void CreateSourcePages() override;
    void FillSteps() override;
    void BindUIPackages() override;
    void AfterSessionCreated() override;

private:
    IWizardPage *FSourceSetPage = nullptr;
    IWizardPage *FFirstFilePage = nullptr;
};

} // namespace tolvane
