#pragma once
// An import wizard: a chain of page forms sharing one session. It makes the pages of its
// session kind, binds the parts of the conversion UI package to them, builds the session and
// its view configuration, shows the step list on every page and moves between the pages on
// Back and Next. Cancel or the close box on any page closes all of them once, unless one of
// them stays open (the run page when the session it offered to save fails its checks): then
// the wizard stays as it is.
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace tolvane {

class IRunPage;
class ISummaryPage;
class IWizardPage;
class IWizardPageFactory;
class TConvertSession;
class TConvertSessionViewConfiguration;
class TConvertTypeOptions;
class TConvertUIPackage;
class TSessionWindowFactory;

class TConvertWizard
{
public:
    template <class T>
    static std::unique_ptr<T> Create(IWizardPageFactory &pages, const TSessionWindowFactory &factory,
                                     std::unique_ptr<TConvertTypeOptions> options)
    {
        std::unique_ptr<T> wizard(new T(pages, factory, std::move(options)));
        wizard->Build();
        return wizard;
    }
    virtual ~TConvertWizard();

    // The first page modally; the others are shown modelessly while it is hidden, so this
    // returns when the whole wizard has closed.
    void ShowModal();
    // The session loads the file and every view shows it; the wizard then opens at the page
    // that suits a loaded session. A file that is not there is said so, and nothing opens.
    void LoadSessionFile(const QString &fileName);

    void ShowPreviousDialog(IWizardPage &sender);
    void CloseAllDialogs(IWizardPage &sender, bool &canClose);
    void SummaryNext(IWizardPage &sender);
    void StopConvert();
    void SaveSession();
    void QuerySaveOnClose(bool &canClose);
    void ViewResult();
    // Views into the models, then the run between the run page's running and finished states.
    void RunConvert();

    const std::vector<std::unique_ptr<IWizardPage>> &Pages() const { return FPages; }
    const QStringList &Steps() const { return FSteps; }
    TConvertSession &Session() const { return *FSession; }
    TConvertUIPackage &UIPackage() const { return *FUIPackage; }
    TConvertSessionViewConfiguration &ViewConfiguration() const { return *FViewConfiguration; }
    IWizardPage &DestPage() const { return *FDestPage; }
    ISummaryPage &SummaryPage() const { return *FSummaryPage; }
    IRunPage &ConvertPage() const { return *FConvertPage; }

protected:
    TConvertWizard(IWizardPageFactory &pages, const TSessionWindowFactory &factory,
                   std::unique_ptr<TConvertTypeOptions> options);

    virtual void CreateSourcePages() = 0;
    virtual void CreateMorePages() {}
    virtual void FillSteps() = 0;
    virtual void BindUIPackages() = 0;
    virtual void AfterSessionCreated() {}
    virtual void AfterUIPackageCreated() {}
    virtual void DestNext(IWizardPage &sender);
    virtual void ShowLoadedSession();

    const TConvertTypeOptions &Options() const { return *FOptions; }
    IWizardPageFactory &PageFactory() const { return FPageFactory; }
    const TSessionWindowFactory &Factory() const { return FFactory; }
    // Appends the page to the chain.
    template <class T> T &AddPage(std::unique_ptr<T> page)
    {
        T &added = *page;
        FPages.push_back(std::move(page));
        return added;
    }
    void AddStep(const char *name, const char *comment);
    // Shows and raises the next page, then hides the one the user leaves.
    static void MoveOn(IWizardPage &from, IWizardPage &to);

private:
    void Build();
    void WirePages();
    void FinishRun();

    IWizardPageFactory &FPageFactory;
    const TSessionWindowFactory &FFactory;
    // Held until the session takes them; FOptions points at them throughout.
    std::unique_ptr<TConvertTypeOptions> FPendingOptions;
    const TConvertTypeOptions *FOptions;
    std::vector<std::unique_ptr<IWizardPage>> FPages;
    IWizardPage *FDestPage = nullptr;
    ISummaryPage *FSummaryPage = nullptr;
    IRunPage *FConvertPage = nullptr;
    std::unique_ptr<TConvertUIPackage> FUIPackage;
    std::unique_ptr<TConvertSession> FSession;
    std::unique_ptr<TConvertSessionViewConfiguration> FViewConfiguration;
    QStringList FSteps;
    bool FClosing = false;
};

} // namespace tolvane
