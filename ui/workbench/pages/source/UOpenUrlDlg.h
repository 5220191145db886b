#pragma once
#include "ui/workbench/pages/UWizardDlg.h"
#include "ui/workbench/pages/wizard/data/UPageControllerRoles.h"

#include <memory>

namespace Ui {
class TOpenUrlDlg;
}

namespace tolvane {

class TGUIProgressMonitor;
class TFileDownloader;

// The first page of a wizard whose source is a URL: it downloads the file that
// the source page then opens, showing the transfer on its progress bar.
class TOpenUrlDlg : public TWizardDlg, public IUrlPageRole
{
    Q_OBJECT

public:
    explicit TOpenUrlDlg(QWidget *parent = nullptr);
    ~TOpenUrlDlg() override;

    // The source type ("Xml"); it names the extension of the file saved.
    QString SourceType;
    void SetSourceType(const QString &sourceType) override { SourceType = sourceType; }

    // A URL and a file name are given; a missing one is reported.
    bool CheckInputs();
    // Fetches the URL into the save-to file; an error is raised after the buttons
    // are back.
    void Download();
    // Next may leave the page: the whole file is here (downloaded again when the
    // bar says the file on disk is not this page's complete download).
    bool CheckNext() override;
    QString GetUrl() const override;
    void SetUrl(const QString &url) override;
    QString GetSaveToFile() const override;
    void SetSaveToFile(const QString &fileName) override;

private:
    void edtUrlChange();
    void btnSaveFileClick();
    void btnStopSaveClick();
    bool DownloadComplete() const;
    void FormDestroy();

    std::unique_ptr<Ui::TOpenUrlDlg> FUi;
    std::unique_ptr<TGUIProgressMonitor> FMonitor;
    std::unique_ptr<TFileDownloader> FDownloader;
    bool FDownloading = false;
};

} // namespace tolvane
