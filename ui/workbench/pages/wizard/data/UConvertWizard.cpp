/*
 * Builds a chain of pages around one session and drives it from the first page to the end of the
 * run. Build makes the pages, wires their events, binds the UI parts, creates the session and
 * lastly the view configuration that ties both together. Derived wizards fill the gaps through the
 * virtual hooks. The order of FPages is the order of the wizard: Back, the step index and closing
 * all work by position in it. The view configuration then serves validation, saving and the run
 * itself.
 */
#include "ui/workbench/pages/wizard/data/UConvertWizard.h"

#include "core/app/UConvertSessionObjectFactory.h"
#include "core/base/ULog.h"
#include "core/base/URttiUtil.h"
#include "core/model/UConvertSession.h"
#include "core/model/UConvertTypeOptions.h"
#include "platform/UPrompter.h"
#include "platform/UScopeGuard.h"
#include "ui/workbench/pages/data/UDataConvertController.h"
#include "ui/workbench/pages/wizard/data/UConvertSessionViewConfiguration.h"
#include "ui/workbench/pages/wizard/data/UConvertUIPackage.h"
#include "ui/workbench/pages/wizard/data/UPageControllerRoles.h"
#include "ui/workbench/pages/wizard/data/USessionWindowFactory.h"
#include "ui/workbench/pages/wizard/data/UWizardPage.h"

#include <QFileInfo>

namespace tolvane {

namespace {

// A page of the role must be of the kind the wizard drives it as.
template <class T> T &PageAs(IWizardPage &page, const char *expected)
{
    // The cast is made across interfaces at run time, since the factory returns the general page
    // type. A mismatch throws out of Build, and Create then destroys the half-built wizard.
    if (auto *typed = dynamic_cast<T *>(&page))
        return *typed;
    throw Exception(QStringLiteral("Cast Error: TWizardDlg to ") + QLatin1String(expected));
}

} // namespace

// FOptions reads FPendingOptions, so it must stay declared after it in the class.
TConvertWizard::TConvertWizard(IWizardPageFactory &pages, const TSessionWindowFactory &factory,
                               std::unique_ptr<TConvertTypeOptions> options)
    : FPageFactory(pages), FFactory(factory), FPendingOptions(std::move(options)),
      FOptions(FPendingOptions.get())
{
}

// Members go in reverse order of declaration: the view configuration goes before the session and
// the UI package it refers to, and the pages go after all three.
TConvertWizard::~TConvertWizard() = default;

void TConvertWizard::Build()
{
    CreateSourcePages();
    const QString dest = Options().DestType();
    // An n-to-n conversion asks for the "DestSet" page, any other for the "Dest" page of the same
    // destination type.
    FDestPage = &AddPage(FPageFactory.NewWizardDlg(
        dest, Options().IsNToN() ? QStringLiteral("DestSet") : QStringLiteral("Dest")));
    CreateMorePages();
    FSummaryPage = &PageAs<ISummaryPage>(
        AddPage(FPageFactory.NewWizardDlg(dest, QStringLiteral("Summary"))), "TSummaryDlg");
    FConvertPage = &PageAs<IRunPage>(
        AddPage(FPageFactory.NewWizardDlg(Options().SourceType(), QStringLiteral("Convert"))),
        "TConvertDlg");
    WirePages();

    FUIPackage = FFactory.NewConvertUIPackage(Options());
    AfterUIPackageCreated();
    BindUIPackages();
    // The session takes over the options, so FOptions is pointed at the session's own right after.
    // The hook and the view configuration below already need the session.
    FSession = FFactory.ObjectFactory().NewSessionByType(std::move(FPendingOptions));
    FOptions = &FSession->ConvertTypeOptions();
    AfterSessionCreated();
    FViewConfiguration = FFactory.NewViewConfiguration(*FSession, *FUIPackage);

    FillSteps();
    // The page's position doubles as its step number: the first page gets index 0, so FillSteps
    // must add steps in page order.
    for (std::size_t i = 0; i < FPages.size(); ++i)
        FPages[i]->ShowSteps(FSteps, static_cast<int>(i));
}

void TConvertWizard::WirePages()
{
    FDestPage->OnNext = [this](IWizardPage &sender) { DestNext(sender); };
    FSummaryPage->OnNext = [this](IWizardPage &sender) { SummaryNext(sender); };
    // Back and close are wired alike on all pages. Next is set for the destination and summary
    // pages only; derived wizards set it on the pages they add.
    for (const auto &page : FPages) {
        page->OnBack = [this](IWizardPage &sender) { ShowPreviousDialog(sender); };
        page->OnClose = [this](IWizardPage &sender, bool &canClose) {
            CloseAllDialogs(sender, canClose);
        };
    }
    FConvertPage->OnStop = [this](IWizardPage &) { StopConvert(); };
    FConvertPage->OnSaveSession = [this](IWizardPage &) { SaveSession(); };
    FConvertPage->OnCloseQuery = [this](IWizardPage &, bool &canClose) { QuerySaveOnClose(canClose); };
    FConvertPage->OnView = [this](IWizardPage &) { ViewResult(); };
}

void TConvertWizard::AddStep(const char *name, const char *comment)
{
    // Each entry reads name=comment, for example "Target=Set Target".
    FSteps << QLatin1String(name) + u'=' + QLatin1String(comment);
}

void TConvertWizard::MoveOn(IWizardPage &from, IWizardPage &to)
{
    // Showing comes before hiding, so the wizard has a page on screen throughout the move.
    to.Show();
    to.BringToFront();
    from.Hide();
}

void TConvertWizard::ShowModal()
{
    FPages.front()->ShowModal();
}

void TConvertWizard::LoadSessionFile(const QString &fileName)
{
    TLog::GetGlobalLogger().Debug(QStringLiteral("Load session file: ") + fileName);
    // A recent session that was moved or deleted would open as a blank session whose pages
    // complain of their own empty boxes.
    if (!QFileInfo(fileName).isFile()) {
        // A folder of that name ends here too, since isFile is false for it.
        Prompter().MessageDlg(QStringLiteral("Session file \"") + fileName
                                  + QStringLiteral("\" not found."),
                              mtError, mbOK);
        return;
    }
    FViewConfiguration->LoadSessionFile(fileName);
    ShowLoadedSession();
}

void TConvertWizard::ShowLoadedSession()
{
    // The summary is filled before the modal loop starts, because ShowModal returns only when the
    // page closes.
    FSummaryPage->ShowSummary(*FSession);
    FSummaryPage->ShowModal();
}

void TConvertWizard::ShowPreviousDialog(IWizardPage &sender)
{
    // Starts at 1 because the first page has no predecessor: from index 2 the user goes to index
    // 1, while the first page or an unknown sender does nothing.
    for (std::size_t i = 1; i < FPages.size(); ++i) {
        if (FPages[i].get() == &sender) {
            MoveOn(sender, *FPages[i - 1]);
            return;
        }
    }
}

void TConvertWizard::CloseAllDialogs(IWizardPage &sender, bool &canClose)
{
    // Closing another page can raise its own OnClose and come back here; the flag makes the nested
    // call return with canClose unchanged.
    if (FClosing)
        return;
    FClosing = true;
    const TScopeExit done([this] { FClosing = false; });
    // From the last page back: the run page asks about the session before the page whose modal
    // loop is the wizard's goes, and a page that stays keeps every page before it.
    for (auto page = FPages.rbegin(); page != FPages.rend(); ++page) {
        // The sender is already closing and is skipped. With four pages and the sender at index 1,
        // Close goes to 3, 2 and 0; if 3 refuses, none of them has closed and the sender stays as
        // well.
        if (page->get() != &sender && !(*page)->Close()) {
            canClose = false;
            return;
        }
    }
}

void TConvertWizard::DestNext(IWizardPage &sender)
{
    TConvertSessionViewConfiguration &views = *FViewConfiguration;
    // The field map is checked only after the destination set has passed; either failure keeps the
    // user on this page.
    if (!views.DestSetController().ValidateAll() || !views.FieldMapController().ValidateAll())
        return;
    // Comes before ShowSummary, which reads the session.
    views.FieldMapController().SaveAllAndNotify();
    FSummaryPage->ShowSummary(*FSession);
    MoveOn(sender, *FSummaryPage);
}

void TConvertWizard::SummaryNext(IWizardPage &sender)
{
    sender.Hide();
    // The run page is up before RunConvert, so its running state can be seen during the run.
    FConvertPage->Show();
    FConvertPage->BringToFront();
    RunConvert();
}

void TConvertWizard::RunConvert()
{
    // Saving comes before the running state, so an exception from it leaves the page out of that
    // state.
    FViewConfiguration->SaveAllViews();
    FConvertPage->SetRunningState();
    try {
        FViewConfiguration->RunSession();
    } catch (...) {
        // A failed run still takes the page out of the running state before the exception goes on
        // to the caller.
        FinishRun();
        throw;
    }
    FinishRun();
}

void TConvertWizard::FinishRun()
{
    FConvertPage->SetFinishedState();
    // Null for kinds of session without an item map; otherwise its controller is told after a
    // failed run as well.
    if (TDataConvertController *itemMap = FViewConfiguration->ItemMapController())
        TRttiUtil::CastTo<IItemMapControllerRole>(static_cast<TObject *>(itemMap))->AfterRun();
}

void TConvertWizard::StopConvert()
{
    FViewConfiguration->StopRun();
}

void TConvertWizard::SaveSession()
{
    FViewConfiguration->SaveSession();
}

void TConvertWizard::QuerySaveOnClose(bool &canClose)
{
    // Overwrites whatever the page passed in; false keeps the run page open, and CloseAllDialogs
    // then stops there.
    canClose = FViewConfiguration->QuerySaveOnClose();
}

void TConvertWizard::ViewResult()
{
    FViewConfiguration->ShowResult();
}

} // namespace tolvane
