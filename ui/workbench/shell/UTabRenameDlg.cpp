/*
 * Lets the user edit a tab's name and records whether OK ended the dialog. A caller runs Prepare
 * before each showing, then reads Confirmed and NewName.
 */
#include "ui/workbench/shell/UTabRenameDlg.h"

#include "ui_UTabRenameDlg.h"

namespace tolvane {

TTabRenameDlg::TTabRenameDlg(QWidget *parent)
    : QDialog(parent), FUi(std::make_unique<Ui::TTabRenameDlg>())
{
    FUi->setupUi(this);
    connect(FUi->OKBtn, &QPushButton::clicked, this, &TTabRenameDlg::OKBtnClick);
    connect(FUi->CancelBtn, &QPushButton::clicked, this, &TTabRenameDlg::CancelBtnClick);
}

TTabRenameDlg::~TTabRenameDlg() = default;

void TTabRenameDlg::Prepare(const QString &currentName)
{
    FUi->lblCurrentName->setText(currentName);
    FUi->edtNewName->setText(currentName);
    FUi->edtNewName->selectAll();
    FUi->edtNewName->setFocus();
    // Escape reaches reject without passing through CancelBtnClick, so the flag must already be
    // false before the dialog shows.
    FConfirmed = false;
}

QString TTabRenameDlg::NewName() const
{
    return FUi->edtNewName->text();
}

void TTabRenameDlg::OKBtnClick()
{
    FConfirmed = true;
    accept();
}

void TTabRenameDlg::CancelBtnClick()
{
    FConfirmed = false;
    reject();
}

} // namespace tolvane
