/*
 * Shows the controller's field types in a combo box and gives the box's text back to the
 * controller on OK. The constructor builds the controls before it fills them, and Cancel closes
 * the dialog without saving.
 */
#include "ui/workbench/shell/ULoadOptionDlg.h"

#include "core/app/UDBConvertApp.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "platform/UGuard.h"
#include "ui_ULoadOptionDlg.h"

namespace tolvane {

TLoadOptionDlg::TLoadOptionDlg(const QString &dbTypeName, QWidget *parent)
    : QDialog(parent), FUi(std::make_unique<Ui::TLoadOptionDlg>())
{
    FUi->setupUi(this);
    connect(FUi->btnOKBtn, &QPushButton::clicked, this, [this] { Guarded([this] { btnOKBtnClick(); }); });
    connect(FUi->btnCancelBtn, &QPushButton::clicked, this, [this] { btnCancelBtnClick(); });
    FillFieldTypes(dbTypeName);
}

// Defined here because destroying FUi needs the complete generated class, which the header only
// declares.
TLoadOptionDlg::~TLoadOptionDlg() = default;

std::unique_ptr<TLoadOptionDlg> TLoadOptionDlg::CreateOptionsDialog(QWidget *parent)
{
    const TDBConvertApp &app = TDBConvertApp::GetDBConvertApp();
    // A target factory must exist by now, as its type name is read at once.
    return std::make_unique<TLoadOptionDlg>(app.TargetDBFactory()->GetDBTypeName(), parent);
}

void TLoadOptionDlg::FillFieldTypes(const QString &dbTypeName)
{
    FController.FillFieldTypes(dbTypeName);
    FUi->cbbDefaultFieldType->clear(); // the designer's items are examples only
    FUi->cbbDefaultFieldType->addItems(FController.Items());
    // Comes before setEditText because index -1 empties the edit field and would wipe the user's
    // own type.
    FUi->cbbDefaultFieldType->setCurrentIndex(FController.ItemIndex());
    // A type of the user's own is shown as the text, so that OK keeps it.
    if (FController.ItemIndex() < 0)
        FUi->cbbDefaultFieldType->setEditText(FController.DefaultType());
}

void TLoadOptionDlg::btnOKBtnClick()
{
    // Saved before accept, so an exception while saving leaves the dialog open.
    FController.btnOKBtnClick(FUi->cbbDefaultFieldType->currentText());
    accept();
}

void TLoadOptionDlg::btnCancelBtnClick()
{
    reject();
}

} // namespace tolvane
