/*
 * Shows the source and target database texts in a memo and copies them to the clipboard. Execute
 * takes both texts from the application once and runs the dialog modally; showing it fills the
 * memo, and the copy button goes by way of a second, hidden memo.
 */
#include "ui/workbench/shell/UDBInfoDlg.h"

#include "core/app/UDBConvertApp.h"
#include "platform/UGuard.h"
#include "platform/UPrompter.h"
#include "ui/workbench/shell/UDBInfoText.h"
#include "ui_UDBInfoDlg.h"

namespace tolvane {

TDBInfoDlg::TDBInfoDlg(const QString &sourceInfo, const QString &targetInfo, QWidget *parent)
    : QDialog(parent),
      FUi(std::make_unique<Ui::TDBInfoDlg>()),
      FSourceInfo(sourceInfo),
      FTargetInfo(targetInfo)
{
    FUi->setupUi(this);
    connect(FUi->btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(FUi->btnCopy, &QPushButton::clicked, this,
            [this] { Guarded([&] { btnCopyClick(); }); });
}

TDBInfoDlg::~TDBInfoDlg() = default;

void TDBInfoDlg::Execute(QWidget *parent)
{
    const TDBConvertApp &app = TDBConvertApp::GetDBConvertApp();
    TDBInfoDlg dialog(app.GetSourceDBInfo(), app.GetTargetDBInfo(), parent);
    Prompter().ShowModal(dialog);
}

void TDBInfoDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each show event fills the memo afresh from the two stored texts.
    FormShow();
}

void TDBInfoDlg::FormShow()
{
    FUi->memInfo->setPlainText(TDBInfoText::MemoText(FSourceInfo, FTargetInfo));
}

void TDBInfoDlg::btnCloseClick()
{
    close();
}

void TDBInfoDlg::btnCopyClick()
{
    FUi->memHide->setPlainText(TDBInfoText::CopyText(FUi->memInfo->toPlainText()));
    // copy() takes only what is selected, so the hidden memo is selected whole first; the user's
    // selection in the visible memo stays as it was.
    FUi->memHide->selectAll();
    FUi->memHide->copy();
}

} // namespace tolvane
