#pragma once
// Makes the page forms of a wizard by the qualified class name registered for an item type and
// role, and the URL page, each wrapped as the wizard drives it.
#include "ui/workbench/pages/wizard/data/UWizardPage.h"

#include <QLatin1String>

class QWidget;

namespace tolvane {

class TWizardPageFactory : public IWizardPageFactory
{
public:
    static constexpr QLatin1String UrlPageClassName{"UOpenUrlDlg.TOpenUrlDlg"};

    // The pages belong to the owner's window (the main window that runs the wizard): they stay
    // over it, and what they show (a loading prompt) shows over it while they are hidden. The
    // owner outlives the pages.
    explicit TWizardPageFactory(QWidget *owner = nullptr) : FOwner(owner) {}

    // "Error ItemType/DlgType: " for a pair without a page; "Cast Error: " for a form of the
    // wrong kind (a summary page that is no TSummaryDlg, a run page that is no TConvertDlg).
    std::unique_ptr<IWizardPage> NewWizardDlg(const QString &itemType,
                                              const QString &role) override;
    std::unique_ptr<IUrlPage> NewUrlPage(const QString &sourceType) override;

private:
    QWidget *FOwner;
};

} // namespace tolvane
