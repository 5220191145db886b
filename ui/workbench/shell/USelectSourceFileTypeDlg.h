#pragma once
// The convert-type dialog asked before the 1-to-1 wizard: the source's format and whether it
// is read from a file or downloaded from an address.
#include "ui/workbench/shell/USelectSourceFileTypeController.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TSelectSourceFileTypeDlg;
}

namespace tolvane {

class TSelectSourceFileTypeDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TSelectSourceFileTypeDlg(QWidget *parent = nullptr);
    ~TSelectSourceFileTypeDlg() override;

    // The main window's use: ResetConfirmed, HideFormat, show modally, then when Confirmed,
    // GetSourceFrom.
    void ResetConfirmed() { FController.Reset(); }
    bool Confirmed() const { return FController.Confirmed(); }
    void HideFormat();
    void GetSourceFrom(QString &sourceFrom) const;
    void btnNextClick();

private:
    std::unique_ptr<Ui::TSelectSourceFileTypeDlg> FUi;
    TSelectSourceFileTypeController FController;
};

} // namespace tolvane
