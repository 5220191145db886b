#pragma once
#include "ui/workbench/logon/UConfigCliController.h"

#include "ui_UConfigCliDlg.h"

#include <QDialog>

namespace tolvane {

// The dialog that names the folder of the DB2 CLI driver.
class TConfigCliDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TConfigCliDlg(QWidget *parent = nullptr);

    TConfigCliController &Controller() { return FController; }
    // Shows the stored folder modally; answers whether a folder was saved.
    bool Execute();

private:
    void btnSaveClick();
    void btnCancelClick();

    Ui::TConfigCliDlg FUi;
    TConfigCliController FController;
};

} // namespace tolvane
