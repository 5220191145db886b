#pragma once
#include "ui/workbench/report/UExceptionReport.h"

#include <QDialog>

#include <atomic>
#include <memory>

namespace Ui {
class TExceptionReportDlg;
}

class QWidget;

namespace tolvane {

// The exception report's dialog: the headline, a screenshot, the debug log, and the choice
// what to send. Sending (the button or a click on the notice) posts through the report; the
// window answers meanwhile, and Cancel (or closing it) ends the upload.
class TExceptionReportDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TExceptionReportDlg(TExceptionReport &report, QWidget *parent = nullptr);
    ~TExceptionReportDlg() override;

    // Sends the report with what the boxes choose, then closes with OK; a cancelled upload
    // closes with Cancel.
    void SendReport();
    // While a report is sent, cancels the upload; otherwise closes.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowScreenshot();
    void NotifyClicked();
    void ShowSending(bool sending);

    std::unique_ptr<Ui::TExceptionReportDlg> FUi;
    TExceptionReport &FReport;
    bool FSending = false;
    std::atomic_bool FCancel = false;
};

// The whole exception report for an error message: takes a screenshot of the active window,
// shows the dialog modally and, when the web site answered, its page. The handler to install
// with TApp::SetReportHandler and TExceptionStat::SetReportHandler.
void ShowExceptionReport(const QString &message);

// The window as a JPEG file of quality 70. The window paints itself into the picture: a
// Wayland or headless desktop gives no copy of the screen. Raises when the file cannot be
// written.
void CaptureScreenToJpeg(QWidget &window, const QString &fileName);

// The file of the screenshot in the program's data folder.
QString ScreenshotFileName();

} // namespace tolvane
