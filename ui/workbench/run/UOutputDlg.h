#pragma once
#include "ui/workbench/pages/UConvertDlg.h"
#include "ui/workbench/run/data/URunController.h"

class QPlainTextEdit;
class QPushButton;

namespace Ui {
class TOutputDlgWork;
class TOutputAllDlgWork;
} // namespace Ui

namespace tolvane {

// A run page: the wizard's frame with Back, Stop, Close, Save Session and View at the bottom
// and the form's progress display and output memo in the work panel. Its run controller keeps
// the buttons that must not act during a run disabled and the page open until the run ends.
class TRunPageDlg : public TConvertDlg
{
    Q_OBJECT
public:
    // Back, Close, Save Session and View off, Stop on.
    void SetRunningState() override;
    // Back, Close, Save Session and View on, Stop off.
    void SetFinishedState() override;

    TRunController &RunController() { return FRunController; }

protected:
    explicit TRunPageDlg(QWidget *parent);
    // Called by the subclass once its form is on the work panel.
    void FinishForm();

    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    QPushButton *AddButton(const char *name, const QString &text);
    void btnStopClick();
    void btnSaveConfigClick();
    void btnViewClick();
    void btnCloseClick();
    // The close query (whether to save the session) runs before the page closes, by its
    // Close button, its close box or Escape alike.
    bool CloseQueryPasses();

    QPushButton *btnStop = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *btnSaveConfig = nullptr;
    QPushButton *btnView = nullptr;
    TRunController FRunController;
};

// The run page of one file into one table.
class TOutputDlg : public TRunPageDlg
{
    Q_OBJECT
public:
    explicit TOutputDlg(QWidget *parent = nullptr);
    ~TOutputDlg() override;

private:
    std::unique_ptr<Ui::TOutputDlgWork> FUi;
};

// The run page of the files of a folder into one table: a second display over the files.
class TOutputAllDlg : public TRunPageDlg
{
    Q_OBJECT
public:
    explicit TOutputAllDlg(QWidget *parent = nullptr);
    ~TOutputAllDlg() override;

private:
    std::unique_ptr<Ui::TOutputAllDlgWork> FUi;
};

} // namespace tolvane
