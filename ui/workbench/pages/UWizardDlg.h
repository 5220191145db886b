#pragma once
#include "ui/workbench/pages/data/UNotifyEventMap.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

namespace Ui {
class TWizardDlg;
}

namespace tolvane {

class TSmWizardImage;

// What happens to a form that is asked to close.
enum TCloseAction { caNone, caHide, caFree, caMinimize };

// One page of an import wizard: the list of steps at the left, the page's own controls in
// pnlWork, and Back, Next and Cancel at the bottom. The wizard that made the page listens
// through the events; each fires only when assigned.
class TWizardDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TWizardDlg(QWidget *parent = nullptr);
    ~TWizardDlg() override;

    TNotifyEvent OnBack;
    TNotifyEvent OnNext;
    std::function<void(QObject *sender, TCloseAction &action)> OnClose;

    TSmWizardImage *StepImage() const { return FStepImage; }
    // Where a page puts its own controls (a page's form content is set up on it).
    QWidget *WorkPanel() const;

    // The steps as name=comment lines; the one at index is selected and names the page.
    void ShowSteps(const QStringList &steps, int index);
    void HideBackButton();

protected:
    // On a screen too narrow for the steps beside the page (a small screen at a large scale),
    // the page and its buttons keep the room: the steps stand aside. The page shows centred on
    // the screen.
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Escape closes the page like its close box, so the wizard hears of it. Closing ends the
    // page's modal loop when it has one.
    void reject() override;

private:
    void btnNextClick();
    void btnBackClick();
    void btnCancelClick();
    // Tells the wizard of the close; it may change the action (caNone keeps the page open).
    void FormClose(QObject *sender, TCloseAction &action);
    void FormCreate();

    std::unique_ptr<Ui::TWizardDlg> FUi;
    TSmWizardImage *FStepImage = nullptr;
};

} // namespace tolvane
