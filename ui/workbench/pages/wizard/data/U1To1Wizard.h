#pragma once
// The wizard of one XML file, optionally downloaded from a URL, into one table.
#include "ui/workbench/pages/wizard/data/UConvertWizard.h"

namespace tolvane {

class IUrlPage;

class T1To1Wizard : public TConvertWizard
{
    friend class TConvertWizard;

public:
    void UrlNext(IWizardPage &sender);
    void SourceNext(IWizardPage &sender);

protected:
    using TConvertWizard::TConvertWizard;
    void CreateSourcePages() override;
    void FillSteps() override;
    void BindUIPackages() override;
    void ShowLoadedSession() override;

private:
    bool IsUrl() const;

    IUrlPage *FUrlPage = nullptr;
    IWizardPage *FSourcePage = nullptr;
};

} // namespace tolvane
