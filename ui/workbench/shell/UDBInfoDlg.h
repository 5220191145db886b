#pragma once
#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class TDBInfoDlg;
}

namespace tolvane {

// "Database Information": the database kind and server version of each connected side, and
// their copy to the clipboard.
class TDBInfoDlg : public QDialog
{
    Q_OBJECT

public:
    // The sides' texts as the application gives them (empty for a side not connected).
    TDBInfoDlg(const QString &sourceInfo, const QString &targetInfo, QWidget *parent = nullptr);
    ~TDBInfoDlg() override; // out of line: the form's class is only declared here

    // The main window's "Database" -> "Database Information": the application's texts, shown
    // modally through the prompter; the dialog is made for this one use.
    static void Execute(QWidget *parent);

    // The memo lists the sides' texts; called when the dialog is shown.
    void FormShow();
    void btnCloseClick();
    void btnCopyClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TDBInfoDlg> FUi;
    QString FSourceInfo;
    QString FTargetInfo;
};

} // namespace tolvane
