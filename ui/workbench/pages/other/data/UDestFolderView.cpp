/*
 * Reports edits of the folder and encoding controls through one change handler, and can fill in a
 * default folder.
 */
#include "ui/workbench/pages/other/data/UDestFolderView.h"

#include "platform/UFolders.h"

namespace tolvane {

TDestFolderView::TDestFolderView(QObject *dataFolderEdit, QObject *encodingCombo)
    : FDataFolderEdit(dataFolderEdit), FEncodingCombo(encodingCombo)
{
    const QString onChange = QStringLiteral("OnChange");
    const TNotifyEvent change = [this](QObject *sender) { DoChange(sender); };
    // The handler captures this view, so neither control may fire it after the view is gone.
    for (QObject *control : {FDataFolderEdit, FEncodingCombo}) {
        SetEvent(control, onChange, change);
        RegisterEvent(control, onChange);
    }
}

void TDestFolderView::ProposeFolder()
{
    const QString folder = GetMyDocumentsFolder() + QStringLiteral("/export_tables");
    // With documents in /home/ann/Documents this is /home/ann/Documents/export_tables, requested
    // on disk before the edit shows it.
    ForceFolders(folder);
    SetFolder(folder);
}

} // namespace tolvane
