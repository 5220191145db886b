/*
 * Runs Qt's file and folder dialogs and hands the user's choice back. Execute() builds a new
 * dialog for each run, fills it through Prepare(), and after an accepted run stores the choice in
 * the same fields, so the next run starts from it. SelectDirectory() keeps no settings: the
 * caller's string is both the starting folder and the result.
 */
#include "ui/widgets/UOpenDialog.h"

#include "platform/UPrompter.h"

#include <QDir>
#include <QFileDialog>

namespace tolvane {

void TOpenDialog::Prepare(QFileDialog &dialog) const
{
    dialog.setWindowTitle(Title);
    dialog.setDirectory(InitialDir);
    dialog.setAcceptMode(Saves() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Tested first because ExistingFiles already requires the files to exist.
    if (Options & OpenOptionBit(ofAllowMultiSelect))
        dialog.setFileMode(QFileDialog::ExistingFiles);
    else if (!Saves() && (Options & OpenOptionBit(ofFileMustExist)))
        dialog.setFileMode(QFileDialog::ExistingFile);
    else
        dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's option is the negative of ours, hence the inversion.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(Options & OpenOptionBit(ofOverwritePrompt)));
    const QStringList filters = NameFiltersOf(Filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // FilterIndex counts from 1: with three filters, 2 picks the second, while 0 or 4 falls
        // back to the first.
        dialog.selectNameFilter(filters.value(FilterIndex - 1, filters.first()));
    }
    dialog.setDefaultSuffix(DefaultExt);
    dialog.setHistory(HistoryList);
    if (!FileName.isEmpty())
        dialog.selectFile(FileName);
}

bool TOpenDialog::Execute(QWidget *parentWnd)
{
    QFileDialog dialog(parentWnd);
    Prepare(dialog);
    if (Prompter().ShowModal(dialog) != mrOk)
        return false;
    Files = dialog.selectedFiles();
    if (Files.isEmpty())
        return false;
    FileName = Files.first();
    const qsizetype filter = dialog.nameFilters().indexOf(dialog.selectedNameFilter());
    // Without a match, as when no filters were set, FilterIndex keeps its value.
    if (filter >= 0)
        FilterIndex = static_cast<int>(filter) + 1;
    return true;
}

namespace {

// A chosen folder that does not exist: with sdPrompt the user confirms it first, with
// sdPerformCreate it is made. False when the user declines or it cannot be made.
bool MissingFolderAccepted(const QString &folder, TSelectDirOpts options)
{
    if (QDir(folder).exists())
        return true;
    // Asked before creating, so declining leaves the disk untouched. With neither option set, a
    // missing folder is accepted as it is.
    if ((options & SelectDirOptBit(sdPrompt))
        && !Confirm(QStringLiteral("The folder \"%1\" does not exist. Create it?")
                        .arg(QDir::toNativeSeparators(folder))))
        return false;
    // mkpath() also makes missing parent folders.
    if ((options & SelectDirOptBit(sdPerformCreate)) && !QDir().mkpath(folder)) {
        Prompter().MessageDlg(QStringLiteral("Cannot create the folder \"%1\".")
                                  .arg(QDir::toNativeSeparators(folder)),
                              mtError, mbOK);
        return false;
    }
    return true;
}

} // namespace

bool SelectDirectory(QString &directory, TSelectDirOpts options, int, QWidget *parent)
{
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::ReadOnly, !(options & SelectDirOptBit(sdAllowCreate)));
    dialog.setDirectory(directory);
    if (Prompter().ShowModal(dialog) != mrOk || dialog.selectedFiles().isEmpty())
        return false;
    const QString chosen = dialog.selectedFiles().first();
    if (!MissingFolderAccepted(chosen, options))
        return false;
    // Written only once the folder is accepted, so a false result leaves the caller's value
    // unchanged.
    directory = chosen;
    return true;
}

} // namespace tolvane
