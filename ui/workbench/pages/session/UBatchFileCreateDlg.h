#pragma once
// The base of the "Create Batch File" dialogs: the session file, the log file and the batch
// file, the kind of file it names, and the names it proposes from the session file. A
// subclass binds its own controls and shows itself in Execute.
#include "core/app/UBatchFileCreator.h"
#include "ui/workbench/pages/session/data/UBatchFileCreateController.h"

#include <QDialog>

class QLabel;

namespace tolvane {

class TVxFilenameEdit;

class TBatchFileCreateDlg : public QDialog, public IBatchFileDialog
{
    Q_OBJECT

public:
    using QDialog::QDialog;

    TLogonBatchOptions &BatchOptions() override { return FController.BatchOptions(); }
    void SetBatchKind(const QString &kind) override;
    void SetSessionFile(const QString &fileName) override;
    // The log and batch files proposed beside the session file the edit shows.
    void DeriveFileNames();
    bool Confirmed() const { return FController.Confirmed; }

protected:
    // The subclass's controls behind the base's fields.
    void Bind(QLabel *sessionFileLabel, TVxFilenameEdit *sessionFileEdit,
              TVxFilenameEdit *logFileEdit, TVxFilenameEdit *batchFileEdit);
    // The edits into the controller, and back.
    void ReadNames();
    void ShowNames();
    // After the names changed, in the edits or from the controller; a subclass shows what
    // follows from them.
    virtual void NamesChanged() {}
    // Connects the edits' changes to NamesChanged, the edits read first.
    void FollowNames();
    TBatchFileCreateController &Controller() { return FController; }

private:
    TBatchFileCreateController FController;
    QLabel *FSessionFileLabel = nullptr;
    TVxFilenameEdit *FSessionFileEdit = nullptr;
    TVxFilenameEdit *FLogFileEdit = nullptr;
    TVxFilenameEdit *FBatchFileEdit = nullptr;
    // ShowNames fills the edits one by one: their changes then are not the user's.
    bool FShowingNames = false;
};

} // namespace tolvane
