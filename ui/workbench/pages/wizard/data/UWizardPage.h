#pragma once
// A page of a wizard as the wizard drives it: shown, hidden, closed, its step list, its Back
// button, and the events of its buttons. The workbench wraps each page form in one; tests use
// fakes. The summary, run and URL pages add what the wizard asks of them.
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace tolvane {

class TConvertSession;

class IWizardPage
{
public:
    virtual ~IWizardPage() = default;

    std::function<void(IWizardPage &sender)> OnNext;
    std::function<void(IWizardPage &sender)> OnBack;
    // The page closes (Cancel or its close box); a handler that clears canClose keeps it open.
    std::function<void(IWizardPage &sender, bool &canClose)> OnClose;

    // The form the UI packages bind their controls on.
    virtual QObject *Form() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void BringToFront() = 0;
    // False when the page stays open (its close query or its OnClose kept it).
    virtual bool Close() = 0;
    // Returns when the page closes.
    virtual void ShowModal() = 0;
    // The step list with step index selected; the page's caption is that step's name.
    virtual void ShowSteps(const QStringList &steps, int index) = 0;
    virtual void HideBackButton() = 0;
};

class ISummaryPage : public virtual IWizardPage
{
public:
    virtual void ShowSummary(TConvertSession &session) = 0;
};

class IRunPage : public virtual IWizardPage
{
public:
    std::function<void(IWizardPage &sender)> OnStop;
    std::function<void(IWizardPage &sender)> OnSaveSession;
    std::function<void(IWizardPage &sender, bool &canClose)> OnCloseQuery;
    std::function<void(IWizardPage &sender)> OnView;

    virtual void SetRunningState() = 0;
    virtual void SetFinishedState() = 0;
};

class IUrlPage : public virtual IWizardPage
{
public:
    // The URL page's checks (URL, save-to name, the download); each failure told the user.
    virtual bool CheckNext() = 0;
    virtual QString Url() const = 0;
    // The file the download went to.
    virtual QString SaveToFile() const = 0;
    virtual void SetUrl(const QString &url) = 0;
    virtual void SetSaveToFile(const QString &fileName) = 0;
};

// Makes the pages of a wizard: by item type and role through the session object factory, and
// the URL page.
class IWizardPageFactory
{
public:
    virtual ~IWizardPageFactory() = default;
    virtual std::unique_ptr<IWizardPage> NewWizardDlg(const QString &itemType,
                                                      const QString &role) = 0;
    virtual std::unique_ptr<IUrlPage> NewUrlPage(const QString &sourceType) = 0;
};

} // namespace tolvane
