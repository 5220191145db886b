#pragma once
// The dialog that asks for a tab's new name.
#include <QDialog>

#include <memory>

namespace Ui {
class TTabRenameDlg;
}

namespace tolvane {

class TTabRenameDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TTabRenameDlg(QWidget *parent = nullptr);
    ~TTabRenameDlg() override;

    // Shows the current name in the label and the edit, and clears the confirmation.
    void Prepare(const QString &currentName);
    QString NewName() const;
    bool Confirmed() const { return FConfirmed; }

    void OKBtnClick();
    void CancelBtnClick();

private:
    std::unique_ptr<Ui::TTabRenameDlg> FUi;
    bool FConfirmed = false;
};

} // namespace tolvane
