#include "ui/widgets/UOpenDialog.h"

#include "platform/UPrompter.h"

#include <QFileDialog>

namespace tolvane {

void TOpenDialog::Prepare(QFileDialog &dialog) const
{
    dialog.setWindowTitle(Title);
    dialog.setDirectory(InitialDir);
    dialog.setAcceptMode(Saves() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (Options & OpenOptionBit(ofAllowMultiSelect))
        dialog.setFileMode(QFileDialog::ExistingFiles);
    else if (!Saves() && (Options & OpenOptionBit(ofFileMustExist)))
        dialog.setFileMode(QFileDialog::ExistingFile);
    else
        dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(Options & OpenOptionBit(ofOverwritePrompt)));
    const QStringList filters = NameFiltersOf(Filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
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
    if (filter >= 0)
        FilterIndex = static_cast<int>(filter) + 1;
    return true;
}

bool SelectDirectory(QString &directory, TSelectDirOpts options, int, QWidget *parent)
{
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::ReadOnly, !(options & SelectDirOptBit(sdAllowCreate)));
    dialog.setDirectory(directory);
    if (Prompter().ShowModal(dialog) != mrOk || dialog.selectedFiles().isEmpty())
        return false;
    directory = dialog.selectedFiles().first();
    return true;
}

} // namespace tolvane
