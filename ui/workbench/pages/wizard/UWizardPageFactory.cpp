/*
 * Builds wizard page forms by class name and wraps each in the page type that matches its role.
 * NewWizardDlg looks up the class for the item type and role, and NewForm creates it under the
 * owner window. The role then decides between the summary, run and plain wrappers, which take over
 * the form.
 */
#include "ui/workbench/pages/wizard/UWizardPageFactory.h"

#include "core/base/URttiUtil.h"
#include "ui/workbench/pages/UWizardDlg.h"
#include "ui/workbench/pages/source/UOpenFolderDlg.h"
#include "ui/workbench/pages/wizard/UWizardDlgPage.h"
#include "ui/workbench/pages/wizard/data/UPageControllerRoles.h"
#include "ui/workbench/pages/wizard/data/UWizardPageClasses.h"

namespace tolvane {

namespace {

std::unique_ptr<TWizardDlg> NewForm(const QString &className, QWidget *owner)
{
    std::unique_ptr<QObject> object(TRttiUtil::CreateComponent(className, owner));
    // The first pointer still owns the object during the cast, so a cast that throws destroys the
    // form. It is released only once the second pointer holds it.
    std::unique_ptr<TWizardDlg> form(TRttiUtil::CastTo<TWizardDlg>(object.get()));
    object.release();
    return form;
}

} // namespace

std::unique_ptr<IWizardPage> TWizardPageFactory::NewWizardDlg(const QString &itemType,
                                                              const QString &role)
{
    const TWizardPageClass pageClass = WizardPageClass(itemType, role);
    std::unique_ptr<TWizardDlg> form = NewForm(pageClass.ClassName, FOwner);
    // A class registered with a filter list has to be a TOpenFolderDlg; with an empty list the
    // form's kind is not checked here.
    if (!pageClass.FilterList.isEmpty())
        TRttiUtil::Cast<TOpenFolderDlg>(form.get())->SetFilterList(pageClass.FilterList);
    if (role == QLatin1String("Summary"))
        return std::make_unique<TSummaryDlgPage>(std::move(form));
    if (role == QLatin1String("Convert"))
        return std::make_unique<TConvertDlgPage>(std::move(form));
    return std::make_unique<TWizardDlgPage>(std::move(form));
}

std::unique_ptr<IUrlPage> TWizardPageFactory::NewUrlPage(const QString &sourceType)
{
    auto page = std::make_unique<TUrlDlgPage>(NewForm(UrlPageClassName, FOwner));
    TRttiUtil::Cast<IUrlPageRole>(&page->Dialog())->SetSourceType(sourceType);
    return page;
}

} // namespace tolvane
