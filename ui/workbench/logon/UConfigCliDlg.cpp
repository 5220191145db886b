/*
 * Puts a window over the folder rules of TConfigCliController. Execute loads the stored folder
 * into the edit, runs the dialog modally and returns the controller's OK flag. Save copies the
 * edit back to the controller and closes the dialog only if the controller accepts the folder.
 */
#include "ui/workbench/logon/UConfigCliDlg.h"

#include "ui_UConfigCliDlg.h"

#include "platform/UGuard.h"
#include "platform/UPrompter.h"
#include "ui/base/UFonts.h"
#include "ui/workbench/shell/ULinkLook.h"

namespace tolvane {

TConfigCliDlg::TConfigCliDlg(QWidget *parent)
    : QDialog(parent), FUi(std::make_unique<Ui::TConfigCliDlg>())
{
    FUi->setupUi(this);
    FUi->edtFolder->setAccessibleName(FUi->lblFolder->text());
    // The download link names no address: the driver comes from the database's vendor.
    ShowAsLink(*FUi->lblConfigCLI, FontFromHeight(QStringLiteral("Tahoma"), 0));
    FUi->lblConfigCLI->Effect().SetTransparent(true);
    FUi->lblConfigCLI->HotLink().SetUnderLine(true);
    FUi->lblConfigCLI->SetCaption(QStringLiteral("Download DB2 CLI Driver"));
    FController.OnFocusControl = [this](const QString &name) {
        // The name must be a widget's object name, such as edtFolder; for an unknown one the focus
        // stays put.
        if (auto *control = findChild<QWidget *>(name))
            control->setFocus();
    };
    connect(FUi->btnSave, &QPushButton::clicked, this, [this] { Guarded([this] { btnSaveClick(); }); });
    connect(FUi->btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

// Defined here because the unique_ptr can delete the Ui class only where its full definition is
// included.
TConfigCliDlg::~TConfigCliDlg() = default;

bool TConfigCliDlg::Execute()
{
    FController.Load();
    FUi->edtFolder->SetDirectory(FController.Folder);
    Prompter().ShowModal(*this);
    return FController.OK;
}

void TConfigCliDlg::btnSaveClick()
{
    FController.Folder = FUi->edtFolder->Directory();
    if (FController.Save())
        accept();
}

void TConfigCliDlg::btnCancelClick()
{
    FController.Cancel();
    reject();
}

} // namespace tolvane
