/*
 * Connects the Next button to the controller's confirmed flag and reads the chosen source from the
 * form. The flag stays set from one showing to the next until ResetConfirmed clears it.
 */
#include "ui/workbench/shell/USelectSourceFileTypeDlg.h"

#include "ui/workbench/shell/UDesignProperties.h"
#include "ui_USelectSourceFileTypeDlg.h"

namespace tolvane {

TSelectSourceFileTypeDlg::TSelectSourceFileTypeDlg(QWidget *parent)
    : QDialog(parent), FUi(std::make_unique<Ui::TSelectSourceFileTypeDlg>())
{
    FUi->setupUi(this);
    ApplyDesignProperties(*this);
    connect(FUi->btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
}

TSelectSourceFileTypeDlg::~TSelectSourceFileTypeDlg() = default;

void TSelectSourceFileTypeDlg::HideFormat()
{
    FUi->rgSourceFormat->hide();
    // Lets the dialog shrink by the room the hidden group took.
    adjustSize();
}

void TSelectSourceFileTypeDlg::GetSourceFrom(QString &sourceFrom) const
{
    sourceFrom = TSelectSourceFileTypeController::SourceFrom(FUi->rgSourceFrom->Items(),
                                                             FUi->rgSourceFrom->ItemIndex());
}

void TSelectSourceFileTypeDlg::btnNextClick()
{
    // Set before accept() ends the showing, so the caller finds it when it returns.
    FController.btnNextClick();
    accept();
}

} // namespace tolvane
