#include "ui/workbench/pages/session/USessionSaveDlg.h"

#include "platform/UPrompter.h"
#include "ui_USessionSaveDlg.h"

namespace tolvane {

TSessionSaveDlg::TSessionSaveDlg(QWidget *parent)
    : QDialog(parent), FUi(std::make_unique<Ui::TSessionSaveDlg>())
{
    FUi->setupUi(this);
    // The path completes in the box itself: a list below it would cover the buttons and take
    // the first click, and Return would take a completion instead of pressing OK.
    FUi->edtSessionFile->SetAutoCompleteOptions(AutoCompleteOptionBit(acoAutoAppend));
    FController.FocusFileEdit = [this] { FUi->edtSessionFile->setFocus(Qt::OtherFocusReason); };
    connect(FUi->btnSave, &QPushButton::clicked, this, [this] {
        if (Check(&TSessionSaveController::btnSaveClick))
            accept();
    });
    connect(FUi->btnBatch, &QPushButton::clicked, this, [this] {
        if (Check(&TSessionSaveController::btnBatchClick))
            accept();
    });
    connect(FUi->btnCancel, &QPushButton::clicked, this, [this] {
        FController.btnCancelClick();
        reject();
    });
}

TSessionSaveDlg::~TSessionSaveDlg() = default;

bool TSessionSaveDlg::Check(bool (TSessionSaveController::*click)())
{
    FController.FileName = FUi->edtSessionFile->FileName();
    const bool passed = (FController.*click)();
    FUi->edtSessionFile->SetFileName(FController.FileName);
    return passed;
}

bool TSessionSaveDlg::Execute()
{
    FUi->edtSessionFile->SetFileName(FController.FileName);
    FUi->edtSessionFile->SetFilter(FController.Filter);
    FUi->edtSessionFile->SetDefaultExt(FController.DefaultExt);
    FUi->lblSessionDesc->setText(FController.Description);
    Prompter().ShowModal(*this);
    return FController.Saved;
}

} // namespace tolvane
