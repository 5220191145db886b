/*
 * Shows the report to the user and runs its sending from the dialog. Events are still served
 * during the upload, so FSending and FCancel steer the whole flow: the first blocks a second send
 * and changes what reject does, the second is the flag the upload watches. Cancelling only sets
 * the flag; SendReport closes the window once Send has returned. ShowExceptionReport ties the
 * parts together: screenshot first, then report, dialog and the answer page.
 */
#include "ui/workbench/report/UExceptionReportDlg.h"

#include "core/app/UApp.h"
#include "core/app/UWebSite.h"
#include "core/base/USystemInfo.h"
#include "platform/UException.h"
#include "platform/UFolders.h"
#include "platform/UGuard.h"
#include "platform/UPrompter.h"
#include "platform/UScopeGuard.h"
#include "ui/base/UPrompter.h"
#include "ui/workbench/report/UWebBrowserForm.h"
#include "ui_UExceptionReportDlg.h"

#include <QApplication>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPixmap>

namespace tolvane {

TExceptionReportDlg::TExceptionReportDlg(TExceptionReport &report, QWidget *parent)
    : QDialog(parent), FUi(std::make_unique<Ui::TExceptionReportDlg>()), FReport(report)
{
    FUi->setupUi(this);
    const QString headline = TExceptionReport::Headline(report.Message());
    FUi->lblMessage->setText(headline);
    FUi->lblMessage->setToolTip(headline);
    // Without a solution the label keeps the text it has from the form.
    if (!report.Solution().isEmpty()) {
        FUi->lblNotify->setText(report.Solution());
        FUi->lblNotify->setToolTip(report.Solution());
    }
    FUi->memLog->setPlainText(report.LogText());
    ShowScreenshot();
    // Without a web site address there is nowhere to send the report to.
    FUi->OKBtn->setEnabled(report.CanSend());
    FUi->lblNotify->setEnabled(report.CanSend());
    // Both widgets have no click handler of their own here, so their events are caught in
    // eventFilter.
    for (QWidget *control : {static_cast<QWidget *>(FUi->lblNotify),
                             static_cast<QWidget *>(FUi->imgScreenshot)})
        control->installEventFilter(this);
    FUi->lblNotify->setAccessibleName(FUi->lblNotify->text());
    FUi->imgScreenshot->setAccessibleName(QStringLiteral("Screenshot"));
    FUi->memLog->setAccessibleName(QStringLiteral("Log"));
    for (QAbstractButton *button : {static_cast<QAbstractButton *>(FUi->chkScreenshot),
                                    static_cast<QAbstractButton *>(FUi->chkLog),
                                    static_cast<QAbstractButton *>(FUi->OKBtn),
                                    static_cast<QAbstractButton *>(FUi->CancelBtn)})
        button->setAccessibleName(button->text());
    connect(FUi->chkScreenshot, &QCheckBox::toggled, FUi->imgScreenshot, &QWidget::setVisible);
    connect(FUi->chkLog, &QCheckBox::toggled, FUi->memLog, &QWidget::setVisible);
    // Qt does not support exceptions that leave a slot, so the work runs inside Guarded.
    connect(FUi->OKBtn, &QPushButton::clicked, this, [this] { Guarded([this] { SendReport(); }); });
    // reject is virtual, so this connection reaches the override below, and the button cancels a
    // running upload instead of closing the window.
    connect(FUi->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because the header only declares the Ui class, and unique_ptr needs the complete
// type to delete it.
TExceptionReportDlg::~TExceptionReportDlg() = default;

void TExceptionReportDlg::ShowScreenshot()
{
    const QPixmap picture(FReport.ScreenshotFile());
    // A file that is missing or cannot be read gives a null pixmap, and the dialog then behaves as
    // if no screenshot had been taken.
    const bool shown = !FReport.ScreenshotFile().isEmpty() && !picture.isNull();
    if (shown)
        FUi->imgScreenshot->setPixmap(picture.scaled(FUi->imgScreenshot->minimumSize(),
                                                     Qt::KeepAspectRatio,
                                                     Qt::SmoothTransformation));
    FUi->chkScreenshot->setChecked(shown);
    // Set directly, because the toggled connection is made only later in the constructor, and
    // setChecked emits nothing when the state stays the same.
    FUi->imgScreenshot->setVisible(shown);
}

void TExceptionReportDlg::SendReport()
{
    // The button, the notice and its keys all lead here, and a second request can arrive from the
    // events served while Send is running.
    if (FSending)
        return;
    // Reset before each send; a flag left set would end the new upload.
    FCancel = false;
    ShowSending(true);
    {
        // The guard restores the controls also when Send throws. The block ends before the window
        // closes, so FSending is false again by then.
        const TScopeExit done([this] { ShowSending(false); });
        FReport.Send(FUi->chkScreenshot->isChecked(), FUi->chkLog->isChecked(), &FCancel);
    }
    // Send returns normally after a cancel, so the flag alone tells the two endings apart. A
    // failed post has already been shown by Send and also ends in accept, with an empty answer.
    if (FCancel)
        QDialog::reject();
    else
        accept();
}

void TExceptionReportDlg::reject()
{
    // Escape and the window's close button come through here as well. During an upload the window
    // stays open until SendReport sees the flag.
    if (FSending)
        FCancel = true;
    else
        QDialog::reject();
}

// What could start a second upload is off while one runs; Cancel stays on to end it.
void TExceptionReportDlg::ShowSending(bool sending)
{
    FSending = sending;
    FUi->OKBtn->setEnabled(!sending && FReport.CanSend());
    FUi->lblNotify->setEnabled(!sending && FReport.CanSend());
    FUi->chkScreenshot->setEnabled(!sending);
    FUi->chkLog->setEnabled(!sending);
}

void TExceptionReportDlg::NotifyClicked()
{
    // Tested again here, because the call comes from the event filter and not from the button that
    // is disabled without an address.
    if (!FReport.CanSend())
        return;
    FUi->lblNotify->setCursor(Qt::WaitCursor);
    SendReport();
}

bool TExceptionReportDlg::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested before the cast; && stops there for other events, so the cast is made
    // only on a mouse event. The key test below works the same way.
    const bool click = event->type() == QEvent::MouseButtonRelease
                       && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    const bool key = event->type() == QEvent::KeyPress
                     && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space
                         || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return);
    if (watched == FUi->lblNotify && (click || key)) {
        Guarded([this] { NotifyClicked(); });
        return true;
    }
    if (watched == FUi->imgScreenshot && click) {
        // The label holds a reduced picture, so a click opens the file itself. Returning true
        // keeps the event from the label.
        Guarded([this] { Opener().Open(FReport.ScreenshotFile()); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QString ScreenshotFileName()
{
    return AppDataFolder() + QStringLiteral("/screenshot.jpg");
}

void CaptureScreenToJpeg(QWidget &window, const QString &fileName)
{
    // The format is named, so it does not depend on the extension of the file name.
    QImageWriter writer(fileName, "jpeg");
    writer.setQuality(70);
    if (!writer.write(window.grab().toImage()))
        throw Exception(QStringLiteral("Cannot save the screenshot \"%1\". %2")
                            .arg(fileName, writer.errorString()));
}

void ShowExceptionReport(const QString &message)
{
    QString screenshot;
    // There is no active window when none of the program's windows has the focus; the report then
    // goes without a screenshot. The picture is taken before the dialog exists, so it shows the
    // window the user was working in.
    if (QWidget *window = QApplication::activeWindow()) {
        screenshot = ScreenshotFileName();
        CaptureScreenToJpeg(*window, screenshot);
    }
    // An error may come before the application object exists, and then only the system's version
    // text is available.
    const QString systemInfo = TApp::HasInstance() ? TApp::Instance().GetSystemInfo()
                                                   : GetOSVersionText();
    TExceptionReport report(TWebSiteSettings::BaseUrl(), message, screenshot, systemInfo);
    report.AllowPlainHttp = TWebSiteSettings::AllowPlainHttp();
    QString answer;
    {
        // The dialog keeps a reference to the report, so the report is declared outside this block
        // and outlives it. The block ends before the answer page opens, so the dialog is gone by
        // then.
        TExceptionReportDlg dialog(report);
        Prompter().ShowModal(dialog);
        answer = report.Answer();
    }
    if (!answer.isEmpty())
        ShowHtmlWindow(answer, !report.Field(QStringLiteral("keyword")).isEmpty());
}

} // namespace tolvane
