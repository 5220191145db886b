/*
 * Runs the import of one source into one destination, with an extra URL page in front when the
 * source store type is "Url". The base class calls the page, binding and step overrides while it
 * builds the wizard, and the OnNext handlers set here then lead from the URL page to the source
 * page and on to the destination page. FUrlPage stays null without a URL source, and later code
 * tests it for that.
 */
#include "ui/workbench/pages/wizard/data/U1To1Wizard.h"

#include "core/base/URttiUtil.h"
#include "core/model/UConvertSession.h"
#include "core/model/USourceOptions.h"
#include "core/model/USourceSetOptions.h"
#include "ui/workbench/pages/data/UDataConvertController.h"
#include "ui/workbench/pages/wizard/data/UConvertSessionViewConfiguration.h"
#include "ui/workbench/pages/wizard/data/UConvertUIPackage.h"
#include "ui/workbench/pages/wizard/data/UPageControllerRoles.h"
#include "ui/workbench/pages/wizard/data/UWizardPage.h"

namespace tolvane {

// Asked only while pages and steps are made; once the wizard is built, FUrlPage tells which form
// it has.
bool T1To1Wizard::IsUrl() const
{
    return Options().SourceStoreType() == QLatin1String("Url");
}

void T1To1Wizard::CreateSourcePages()
{
    if (IsUrl()) {
        FUrlPage = &AddPage(PageFactory().NewUrlPage(Options().SourceType()));
        FUrlPage->HideBackButton();
        FUrlPage->OnNext = [this](IWizardPage &sender) { UrlNext(sender); };
    }
    FSourcePage = &AddPage(PageFactory().NewWizardDlg(Options().SourceType(), QStringLiteral("Source")));
    // Back is hidden on whichever page comes first in the chain, since nothing precedes it.
    if (!IsUrl())
        FSourcePage->HideBackButton();
    FSourcePage->OnNext = [this](IWizardPage &sender) { SourceNext(sender); };
}

void T1To1Wizard::FillSteps()
{
    // Steps pair with pages by position: a URL wizard has five of each, so Summary is index 3, and
    // otherwise four, with Summary at index 2. A page added without its step would shift the rest.
    if (IsUrl()) {
        AddStep("Url", "Open Url");
        AddStep("Source", "Config Source");
    } else {
        AddStep("Source", "Open Source");
    }
    AddStep("Target", "Set Target");
    AddStep("Summary", "Summary");
    AddStep("Convert", "Convert Data");
}

// Several parts share a page: the destination page carries two and the summary page three. The
// item map part is not bound here.
void T1To1Wizard::BindUIPackages()
{
    UIPackage().SourceArea().Bind(FSourcePage->Form());
    UIPackage().DestArea().Bind(DestPage().Form());
    UIPackage().FieldMap().Bind(DestPage().Form());
    UIPackage().RowsSelect().Bind(SummaryPage().Form());
    UIPackage().Misc().Bind(SummaryPage().Form());
    UIPackage().Preview().Bind(SummaryPage().Form());
    UIPackage().RunPart().Bind(ConvertPage().Form());
}

void T1To1Wizard::UrlNext(IWizardPage &sender)
{
    // A refused check leaves the URL page showing and both the source controller and the session
    // untouched.
    if (!FUrlPage->CheckNext())
        return;
    MoveOn(sender, *FSourcePage);
    TDataConvertController &sourceSet = ViewConfiguration().SourceSetController();
    TRttiUtil::CastTo<ISourceSetControllerRole>(static_cast<TObject *>(&sourceSet))
        ->SetSourceDataFile(FUrlPage->SaveToFile());
    Session().SourceSetOptions().SourceOptions().SetParam(QStringLiteral("Url"), FUrlPage->Url());
}

void T1To1Wizard::SourceNext(IWizardPage &sender)
{
    if (ViewConfiguration().SourceSetController().ValidateAll())
        MoveOn(sender, DestPage());
}

void T1To1Wizard::ShowLoadedSession()
{
    const TSourceOptions &source = Session().SourceSetOptions().SourceOptions();
    // By the pages the wizard was built with: the loaded file may name another store type.
    if (!FUrlPage) {
        TConvertWizard::ShowLoadedSession();
        return;
    }
    FUrlPage->SetUrl(source.GetParam(QStringLiteral("Url")));
    FUrlPage->SetSaveToFile(source.GetParam(QStringLiteral("DataFile")));
    // The modal loop starts on the URL page, which is first in the chain, so the user passes
    // through UrlNext again with the loaded values.
    FUrlPage->ShowModal();
}

} // namespace tolvane
