/*
 * Moves the three file names between the edits and the controller, which derives the proposed
 * ones. Bind must come first, because the other methods use the label and edits unchecked. Names
 * set in the controller reach the edits through ShowNames; once FollowNames has run, the user's
 * typing goes back through ReadNames. Both paths end in NamesChanged.
 */
#include "ui/workbench/pages/session/UBatchFileCreateDlg.h"

#include "platform/UScopeGuard.h"
#include "ui/widgets/VxFileDirEdit.h"

#include <QLabel>

namespace tolvane {

void TBatchFileCreateDlg::Bind(QLabel *sessionFileLabel, TVxFilenameEdit *sessionFileEdit,
                               TVxFilenameEdit *logFileEdit, TVxFilenameEdit *batchFileEdit)
{
    FSessionFileLabel = sessionFileLabel;
    FSessionFileEdit = sessionFileEdit;
    FLogFileEdit = logFileEdit;
    FBatchFileEdit = batchFileEdit;
    // Paths complete in the box itself: a list below it would cover the next box and take the
    // first click, and Return would take a completion instead of pressing OK.
    for (TVxFilenameEdit *edit : {sessionFileEdit, logFileEdit, batchFileEdit})
        edit->SetAutoCompleteOptions(AutoCompleteOptionBit(acoAutoAppend));
    ShowNames();
}

void TBatchFileCreateDlg::SetBatchKind(const QString &kind)
{
    FController.SetBatchKind(kind);
    ShowNames();
}

void TBatchFileCreateDlg::SetSessionFile(const QString &fileName)
{
    FController.SetSessionFile(fileName);
    ShowNames();
}

void TBatchFileCreateDlg::DeriveFileNames()
{
    // A session name typed in the edit must reach the controller first, or the proposals would
    // follow the old one: "job.ses" gives "job.log" and "job.sh".
    ReadNames();
    FController.DeriveFileNames();
    ShowNames();
}

void TBatchFileCreateDlg::ReadNames()
{
    FController.SessionFile = FSessionFileEdit->FileName();
    FController.LogFile = FLogFileEdit->FileName();
    FController.BatchFile = FBatchFileEdit->FileName();
}

void TBatchFileCreateDlg::ShowNames()
{
    {
        // Without the flag, filling the session edit would let the FollowNames handler read the
        // old log and batch edits back over the controller's new names.
        FShowingNames = true;
        const TScopeExit shown([this] { FShowingNames = false; });
        FSessionFileLabel->setText(FController.SessionFileLabel);
        FSessionFileEdit->SetFileName(FController.SessionFile);
        FLogFileEdit->SetFileName(FController.LogFile);
        FBatchFileEdit->SetFileName(FController.BatchFile);
    }
    // Called after the block has cleared the flag, once for the whole fill.
    NamesChanged();
}

void TBatchFileCreateDlg::FollowNames()
{
    for (TVxFilenameEdit *edit : {FSessionFileEdit, FLogFileEdit, FBatchFileEdit})
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (FShowingNames)
                return;
            ReadNames();
            NamesChanged();
        });
}

} // namespace tolvane
