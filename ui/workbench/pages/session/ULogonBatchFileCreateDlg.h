#pragma once
// "Create Batch File" for a program with databases: the dialog shows the command the batch
// file will hold and, for each database side, the logon it uses: the session file's own, or
// the window's, saved into the session file with its password before the batch file is
// written. OK opens the new batch file on the desktop (and says so when nothing can);
// "Create && Schedule Task" starts a new scheduled task for it in the task list window.
#include "ui/workbench/pages/session/UBatchFileCreateDlg.h"

#include <memory>

namespace Ui {
class TLogonBatchFileCreateDlg;
}

namespace tolvane {

class TLogonBatchFileCreateDlg : public TBatchFileCreateDlg
{
    Q_OBJECT

public:
    explicit TLogonBatchFileCreateDlg(QWidget *parent = nullptr);
    ~TLogonBatchFileCreateDlg() override;

    // The logons shown, then the dialog through the prompter; answers whether a batch file
    // was made.
    int Execute() override;
    // The edits into the options; the file written when they pass, else their message.
    bool SaveBatch();

private:
    void FormCreate();
    // The logons the command line uses and the command itself, for the names in the edits.
    void NamesChanged() override;
    // Closes the dialog when the click's save passed.
    void Finish(bool (TBatchFileCreateController::*click)());

    std::unique_ptr<Ui::TLogonBatchFileCreateDlg> FUi;
};

} // namespace tolvane
