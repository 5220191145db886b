#pragma once
#include "ui/workbench/pages/UWizardDlg.h"

#include <memory>

namespace Ui {
class TOpenFolderDlg;
}

namespace tolvane {

class TVxBalloonHint;

// The folder page of a set of files: folder, file mask, recursion, the file-name column and
// moving imported files. The folder part binds to its controls. It has no Back button.
class TOpenFolderDlg : public TWizardDlg
{
    Q_OBJECT

public:
    explicit TOpenFolderDlg(QWidget *parent = nullptr);
    ~TOpenFolderDlg() override;

    // The mask list: the text split at ";" (double quotes quote), the first item selected.
    void SetFilterList(const QString &text);

private:
    std::unique_ptr<Ui::TOpenFolderDlg> FUi;
    TVxBalloonHint *FHintPreview;
};

} // namespace tolvane
