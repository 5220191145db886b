#include "ui/workbench/pages/wizard/UWizardDlgPage.h"

#include "core/base/URttiUtil.h"
#include "platform/UGuard.h"
#include "ui/workbench/pages/UConvertDlg.h"
#include "ui/workbench/pages/USummaryDlg.h"
#include "ui/workbench/pages/UWizardDlg.h"
#include "ui/workbench/pages/wizard/data/UPageControllerRoles.h"

#include <QEventLoop>

namespace tolvane {

namespace {

// A page's button runs the wizard's handler; an error it raises (a failed download, a lost
// connection) is reported here and the page stays: unwound through Qt's dispatch of the click,
// it would leave Qt's event state behind.
std::function<void(QObject *)> Handler(IWizardPage &page,
                                       const std::function<void(IWizardPage &)> &event)
{
    return [&page, &event](QObject *) {
        if (event)
            Guarded([&] { event(page); });
    };
}

} // namespace

TWizardDlgPage::TWizardDlgPage(std::unique_ptr<TWizardDlg> form) : FForm(std::move(form))
{
    FForm->setWindowModality(Qt::ApplicationModal);
    FForm->OnNext = Handler(*this, OnNext);
    FForm->OnBack = Handler(*this, OnBack);
    FForm->OnClose = [this](QObject *, TCloseAction &action) {
        bool canClose = true;
        if (OnClose)
            OnClose(*this, canClose);
        if (!canClose)
            action = caNone;
    };
}

TWizardDlgPage::~TWizardDlgPage() = default;

QObject *TWizardDlgPage::Form()
{
    return FForm.get();
}

void TWizardDlgPage::Show()
{
    FForm->show();
}

void TWizardDlgPage::Hide()
{
    FForm->hide();
}

void TWizardDlgPage::BringToFront()
{
    FForm->raise();
    FForm->activateWindow();
}

bool TWizardDlgPage::Close()
{
    return FForm->close();
}

void TWizardDlgPage::ShowModal()
{
    // QDialog::exec would return as soon as the page is hidden for the next one.
    QEventLoop loop;
    QObject::connect(FForm.get(), &QDialog::finished, &loop, &QEventLoop::quit);
    FForm->show();
    // The page holds the keyboard: it comes up over every window, the one that opened it too.
    BringToFront();
    loop.exec(QEventLoop::DialogExec);
}

void TWizardDlgPage::ShowSteps(const QStringList &steps, int index)
{
    FForm->ShowSteps(steps, index);
}

void TWizardDlgPage::HideBackButton()
{
    FForm->HideBackButton();
}

TSummaryDlgPage::TSummaryDlgPage(std::unique_ptr<TWizardDlg> form)
    : TWizardDlgPage(std::move(form)), FSummary(*TRttiUtil::Cast<TSummaryDlg>(&Dialog()))
{
}

void TSummaryDlgPage::ShowSummary(TConvertSession &session)
{
    FSummary.ShowSummary(session);
}

TConvertDlgPage::TConvertDlgPage(std::unique_ptr<TWizardDlg> form)
    : TWizardDlgPage(std::move(form)), FConvert(*TRttiUtil::Cast<TConvertDlg>(&Dialog()))
{
    FConvert.OnStop = Handler(*this, OnStop);
    FConvert.OnSaveSession = Handler(*this, OnSaveSession);
    FConvert.OnCloseQuery = [this](QObject *, bool &canClose) {
        if (OnCloseQuery)
            OnCloseQuery(*this, canClose);
    };
    FConvert.OnView = Handler(*this, OnView);
}

void TConvertDlgPage::SetRunningState()
{
    FConvert.SetRunningState();
}

void TConvertDlgPage::SetFinishedState()
{
    FConvert.SetFinishedState();
}

TUrlDlgPage::TUrlDlgPage(std::unique_ptr<TWizardDlg> form)
    : TWizardDlgPage(std::move(form)), FUrl(*TRttiUtil::Cast<IUrlPageRole>(&Dialog()))
{
}

bool TUrlDlgPage::CheckNext()
{
    return FUrl.CheckNext();
}

QString TUrlDlgPage::Url() const
{
    return FUrl.GetUrl();
}

QString TUrlDlgPage::SaveToFile() const
{
    return FUrl.GetSaveToFile();
}

void TUrlDlgPage::SetUrl(const QString &url)
{
    FUrl.SetUrl(url);
}

void TUrlDlgPage::SetSaveToFile(const QString &fileName)
{
    FUrl.SetSaveToFile(fileName);
}

} // namespace tolvane
