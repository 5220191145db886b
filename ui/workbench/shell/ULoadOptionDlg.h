#pragma once
// The options dialog: the default field type of new tables' string columns.
#include "ui/workbench/shell/ULoadOptionController.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TLoadOptionDlg;
}

namespace tolvane {

class TLoadOptionDlg : public QDialog
{
    Q_OBJECT

public:
    // The types offered are those of the database kind's table creator (the target's).
    explicit TLoadOptionDlg(const QString &dbTypeName, QWidget *parent = nullptr);
    ~TLoadOptionDlg() override;

    // A new dialog for the application's target database kind, centred on the parent; the
    // caller shows it modally and frees it.
    static std::unique_ptr<TLoadOptionDlg> CreateOptionsDialog(QWidget *parent);

    void btnOKBtnClick();
    void btnCancelBtnClick();

private:
    void FillFieldTypes(const QString &dbTypeName);

    std::unique_ptr<Ui::TLoadOptionDlg> FUi;
    TLoadOptionController FController;
};

} // namespace tolvane
