#include "ui/workbench/pages/source/UOpenUrlDlg.h"
#include "ui_UOpenUrlDlg.h"

#include "core/read/UFileDownloader.h"
#include "platform/UException.h"
#include "platform/UFolders.h"
#include "platform/UGuard.h"
#include "platform/UPrompter.h"
#include "platform/UScopeGuard.h"
#include "ui/workbench/pages/source/data/UDownloadFileName.h"
#include "ui/workbench/run/UGUIProgressMonitor.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>

namespace tolvane {

namespace {

bool Problem(QWidget *control, const QString &text)
{
    Prompter().MessageDlg(text, mtWarning, mbOK);
    control->setFocus();
    return false;
}

} // namespace

TOpenUrlDlg::TOpenUrlDlg(QWidget *parent)
    : TWizardDlg(parent), FUi(std::make_unique<Ui::TOpenUrlDlg>())
{
    FUi->setupUi(WorkPanel());
    FUi->edtUrl->setAccessibleName(QStringLiteral("Url"));
    FUi->edtSaveToFileName->setAccessibleName(QStringLiteral("Save To"));
    FMonitor = std::make_unique<TGUIProgressMonitor>();
    FMonitor->BindControls(FUi->pgSaveFile, FUi->lblMessage, FUi->lblPercent, FUi->lblNotify);
    FMonitor->SetUnitWord(QStringLiteral("bytes"));
    FDownloader = std::make_unique<TFileDownloader>();
    FDownloader->SetProgressMonitor(FMonitor.get());
    connect(FUi->edtUrl, &QLineEdit::textChanged, this,
            [this] { Guarded([this] { edtUrlChange(); }); });
    connect(FUi->btnSaveFile, &QPushButton::clicked, this,
            [this] { Guarded([this] { btnSaveFileClick(); }); });
    connect(FUi->btnStopSave, &QPushButton::clicked, this, [this] { btnStopSaveClick(); });
    // The page opens with the focus in the address box, not on the default button.
    FUi->edtUrl->setFocus();
}

TOpenUrlDlg::~TOpenUrlDlg()
{
    FormDestroy();
}

// The downloader goes first: a transfer still running ends before its sink
// does.
void TOpenUrlDlg::FormDestroy()
{
    FDownloader.reset();
    FMonitor.reset();
}

void TOpenUrlDlg::edtUrlChange()
{
    // What was fetched, or is being fetched, is another URL's file.
    if (FDownloading)
        FDownloader->Stop();
    FMonitor->Reset();
    SetSaveToFile(GetAppDataSubFolder(QStringLiteral("Tolvane2"))
                  + DownloadFileName(GetUrl(), SourceType));
}

bool TOpenUrlDlg::CheckInputs()
{
    if (GetUrl().trimmed().isEmpty())
        return Problem(FUi->edtUrl, QStringLiteral("Please enter URL."));
    if (GetSaveToFile().trimmed().isEmpty())
        return Problem(FUi->edtSaveToFileName,
                       QStringLiteral("Please enter \"Save To\" filename."));
    return true;
}

void TOpenUrlDlg::btnSaveFileClick()
{
    if (CheckInputs())
        Download();
}

void TOpenUrlDlg::btnStopSaveClick()
{
    FDownloader->Stop();
}

void TOpenUrlDlg::Download()
{
    FDownloading = true;
    FUi->btnSaveFile->setEnabled(false);
    FUi->btnStopSave->setEnabled(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The transfer serves the event loop, in which the wizard may free this page.
    const QPointer<TOpenUrlDlg> alive(this);
    const TScopeExit idle([this, alive] {
        QApplication::restoreOverrideCursor();
        if (!alive)
            return;
        FDownloading = false;
        FUi->btnSaveFile->setEnabled(true);
        FUi->btnStopSave->setEnabled(false);
    });
    FDownloader->Download(GetUrl(), GetSaveToFile());
}

bool TOpenUrlDlg::DownloadComplete() const
{
    return FUi->pgSaveFile->value() >= FUi->pgSaveFile->maximum();
}

bool TOpenUrlDlg::CheckNext()
{
    if (!CheckInputs())
        return false;
    // Next while the download runs: it goes on, its Stop still at hand.
    if (FDownloading)
        return Problem(FUi->edtSaveToFileName,
                       QStringLiteral("Download not complete, please try again."));
    const QString fileName = GetSaveToFile();
    if (!QFileInfo::exists(fileName))
        return Problem(FUi->edtSaveToFileName,
                       QStringLiteral("File ") + fileName + QStringLiteral(" not exists."));
    if (!DownloadComplete()) {
        // A file left from before, or a download that was stopped: fetch it
        // (again). A stop ends in the message below; a failure reaches the error
        // handler.
        const QPointer<TOpenUrlDlg> alive(this);
        try {
            Download();
        } catch (const EAbort &) {
            if (!alive)
                throw; // the page is gone: nothing to check
        }
    }
    if (DownloadComplete())
        return true;
    return Problem(FUi->edtSaveToFileName,
                   QStringLiteral("Download not complete, please try again."));
}

QString TOpenUrlDlg::GetUrl() const
{
    return FUi->edtUrl->text();
}

void TOpenUrlDlg::SetUrl(const QString &url)
{
    FUi->edtUrl->setText(url);
}

QString TOpenUrlDlg::GetSaveToFile() const
{
    return FUi->edtSaveToFileName->FileName();
}

void TOpenUrlDlg::SetSaveToFile(const QString &fileName)
{
    FUi->edtSaveToFileName->SetFileName(fileName);
}

} // namespace tolvane
