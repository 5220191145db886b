/*
 * Runs the wizard that converts N source items into one destination. CreateSourcePages decides
 * whether a first-file page exists, and the step list, the binding of the source area and the page
 * order then follow from FFirstFilePage, so it has to run before them. Each Next handler validates
 * the source set and moves on only when that succeeds.
 */
#include "ui/workbench/pages/wizard/data/UNTo1Wizard.h"

#include "core/app/UConvertSessionObjectFactory.h"
#include "core/base/URttiUtil.h"
#include "core/model/UConvertSession.h"
#include "core/model/UConvertTypeOptions.h"
#include "core/model/UDestOptions.h"
#include "core/model/UDestSetOptions.h"
#include "core/model/USourceSetOptions.h"
#include "ui/workbench/pages/data/UDataConvertController.h"
#include "ui/workbench/pages/wizard/data/UConvertSessionViewConfiguration.h"
#include "ui/workbench/pages/wizard/data/UConvertUIPackage.h"
#include "ui/workbench/pages/wizard/data/UPageControllerRoles.h"
#include "ui/workbench/pages/wizard/data/UWizardPage.h"

namespace tolvane {

void TNTo1Wizard::CreateSourcePages()
{
    const QString sourceType = Options().SourceType();
    FSourceSetPage = &AddPage(PageFactory().NewWizardDlg(sourceType, QStringLiteral("SourceSet")));
    FSourceSetPage->OnNext = [this](IWizardPage &sender) { SourceSetNext(sender); };
    // The page is made for the full source type, but the file test needs the type of one item. For
    // a type that is not a file type FFirstFilePage stays null.
    if (TConvertSessionObjectFactory::IsFileSourceType(GetSetItemType(sourceType))) {
        FFirstFilePage = &AddPage(PageFactory().NewWizardDlg(sourceType, QStringLiteral("SourceFirst")));
        FFirstFilePage->OnNext = [this](IWizardPage &sender) { FirstFileNext(sender); };
    }
}

void TNTo1Wizard::FillSteps()
{
    AddStep("Open Source", "Open Source Set");
    // Five steps with the first-file page, four without it.
    if (FFirstFilePage)
        AddStep("Source Config", "Config Source");
    AddStep("Target", "Set Target");
    AddStep("Summary", "Summary");
    AddStep("Convert", "Convert Data");
}

void TNTo1Wizard::BindUIPackages()
{
    // The folder part and the XML source part of the source area go to two pages.
    auto &area = *TRttiUtil::CastTo<ISourceSetUIPackageRole>(
        static_cast<TObject *>(&UIPackage().SourceArea()));
    area.ChoicePart()->Bind(FSourceSetPage->Form());
    // Both tests matter: SourcePart is null for an item type that is not a file type, and without
    // the page there is no form to bind on.
    if (FFirstFilePage && area.SourcePart())
        area.SourcePart()->Bind(FFirstFilePage->Form());
    UIPackage().DestArea().Bind(DestPage().Form());
    UIPackage().FieldMap().Bind(DestPage().Form());
    UIPackage().RowsSelect().Bind(SummaryPage().Form());
    UIPackage().Misc().Bind(SummaryPage().Form());
    UIPackage().Preview().Bind(SummaryPage().Form());
    UIPackage().RunPart().Bind(ConvertPage().Form());
}

void TNTo1Wizard::AfterSessionCreated()
{
    Session().DestSetOptions().DestOptions().MultiItem = true;
}

void TNTo1Wizard::SourceSetNext(IWizardPage &sender)
{
    TDataConvertController &sourceSet = ViewConfiguration().SourceSetController();
    // The folder views go into the model before ValidateAll, so the checks see the folder just
    // entered. This save therefore happens even when validation then keeps the user on the page.
    TRttiUtil::CastTo<INItemSourceSetControllerRole>(static_cast<TObject *>(&sourceSet))
        ->SaveFolderAndNotify();
    if (!sourceSet.ValidateAll())
        return;
    Session().SourceSetOptions().ConfigOne(0);
    sourceSet.SaveAllAndNotify();
    // Without a first-file page the wizard goes straight to the destination page.
    MoveOn(sender, FFirstFilePage ? *FFirstFilePage : DestPage());
}

void TNTo1Wizard::FirstFileNext(IWizardPage &sender)
{
    if (ViewConfiguration().SourceSetController().ValidateAll())
        MoveOn(sender, DestPage());
}

} // namespace tolvane
