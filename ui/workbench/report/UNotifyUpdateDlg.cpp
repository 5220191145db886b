/*
 * Runs an update check on a worker thread and shows its result in a small dialog on the main
 * thread. NotifyUpdate and CheckUpdate differ only in the function they hand to StartCheck: the
 * automatic one may answer no texts, and then no dialog appears. The check object and the texts
 * cross between the threads as copies, so neither side waits for the other or shares data with it.
 */
#include "ui/workbench/report/UNotifyUpdateDlg.h"

#include "core/app/UWebSite.h"
#include "platform/UGuard.h"
#include "platform/UPrompter.h"
#include "ui/base/UFonts.h"
#include "ui/workbench/shell/ULinkLook.h"
#include "ui_UNotifyUpdateDlg.h"

#include <QApplication>
#include <QThread>

namespace tolvane {

TNotifyUpdateDlg::TNotifyUpdateDlg(const TUpdateTexts &texts, QWidget *parent)
    : QDialog(parent), FUi(std::make_unique<Ui::TNotifyUpdateDlg>())
{
    FUi->setupUi(this);
    // Cream paper with black print, whatever the desktop's palette.
    QPalette paper = palette();
    paper.setColor(QPalette::Window, QColor(0xFF, 0xFB, 0xF0));
    paper.setColor(QPalette::WindowText, Qt::black);
    setPalette(paper);
    setWindowTitle(texts.Caption);
    const QFont print = FontFromHeight(QStringLiteral("Tahoma"), -13);
    FUi->lblHeader->setFont(print);
    FUi->lblNotify->setFont(print);
    ShowAsLink(*FUi->lblLink, print);
    FUi->lblHeader->SetCaption(texts.Header);
    FUi->lblNotify->SetCaption(texts.Notify);
    // The link shows what it opens.
    FUi->lblLink->SetCaption(texts.Link);
    FUi->lblLink->HotLink().SetURL(texts.Link);
    FUi->chkNotShow->setAccessibleName(FUi->chkNotShow->text());
    FUi->btnClose->setAccessibleName(FUi->btnClose->text());
    connect(FUi->btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // The clicked signal comes only from the user, not from setChecked in code. The choice is
    // stored at once, so it holds however the window is closed.
    connect(FUi->chkNotShow, &QCheckBox::clicked, this,
            [this](bool ticked) { Guarded([&] { NotShowClicked(ticked); }); });
}

TNotifyUpdateDlg::~TNotifyUpdateDlg() = default;

void TNotifyUpdateDlg::NotShowClicked(bool ticked)
{
    TUpdateCheck::SetNotShow(ticked);
}

QString TNotifyUpdateDlg::MenuText()
{
    return TUpdateCheck::MenuText(TWebSiteSettings::BaseUrl());
}

bool TNotifyUpdateDlg::CanCheck()
{
    return !TWebSiteSettings::BaseUrl().isEmpty();
}

void TNotifyUpdateDlg::NotifyUpdate()
{
    StartCheck([](const TUpdateCheck &check, const QDateTime &now) {
        return check.RunAutomatic(now);
    });
}

void TNotifyUpdateDlg::CheckUpdate()
{
    StartCheck([](const TUpdateCheck &check, const QDateTime &now) {
        // The texts are always present here, so the user gets a dialog for "no update" and for a
        // failed request too.
        return std::optional<TUpdateTexts>(check.RunUserRequested(now));
    });
}

void TNotifyUpdateDlg::StartCheck(
    std::function<std::optional<TUpdateTexts>(const TUpdateCheck &, const QDateTime &)> run)
{
    if (!CanCheck())
        return;
    // Built on the calling thread and copied into the lambda, because this function returns while
    // the thread is still working.
    const TUpdateCheck check(TWebSiteSettings::BaseUrl(), qEnvironmentVariable("USER"));
    // The request and the settings belong to the thread; only the dialog is window work, which
    // goes to the main thread's loop.
    QThread *thread = QThread::create([check, run = std::move(run)] {
        std::optional<TUpdateTexts> texts;
        // An exception that left the thread's function would terminate the program.
        try {
            texts = run(check, QDateTime::currentDateTime());
        } catch (const std::exception &) {
            return; // a settings store that cannot be written ends the check silently
        }
        // The texts are copied into the queued call, since the local variable is gone when the
        // main loop gets to it. With qApp as the context the call runs in the thread of the
        // application object, where widgets must be created.
        if (texts)
            QMetaObject::invokeMethod(qApp, [texts = *texts] {
                Guarded([&] {
                    TNotifyUpdateDlg dialog(texts);
                    Prompter().ShowModal(dialog);
                });
            }, Qt::QueuedConnection);
    });
    // Connected before the start, so that even a very short run is not missed. Nothing else keeps
    // the pointer, so this is what frees the thread object.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

} // namespace tolvane
