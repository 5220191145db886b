#pragma once
#include "ui/workbench/logon/UConfigCliController.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TConfigCliDlg;
}

namespace tolvane {

// The dialog that names the folder of the DB2 CLI driver.
class TConfigCliDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TConfigCliDlg(QWidget *parent = nullptr);
    ~TConfigCliDlg() override;

    TConfigCliController &Controller() { return FController; }
    // Shows the stored folder modally; answers whether a folder was saved.
    bool Execute();

private:
    void btnSaveClick();
    void btnCancelClick();

    std::unique_ptr<Ui::TConfigCliDlg> FUi;
    TConfigCliController FController;
};

} // namespace tolvane
