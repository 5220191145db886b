#pragma once
#include "ui/workbench/pages/source/data/UFolderChoiceUIPackage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace tolvane {

class TVxBalloonHint;
class TVxDirectoryEdit;

// The folder part's controls on a page form, found by their names.
class TFolderChoiceFormPackage : public TFolderChoiceUIPackage
{
public:
    // All required but the first-file label.
    void Bind(QObject *owner) override;
    std::unique_ptr<TFolderChoiceView> NewView() override;

    TVxDirectoryEdit *edtDataFolder = nullptr;
    QComboBox *cbbFilter = nullptr;
    QCheckBox *chkRecursive = nullptr;
    QLabel *lblFileCount = nullptr;
    QPushButton *btnPreview = nullptr;
    TVxBalloonHint *hintPreview = nullptr;
    QCheckBox *chkMoveFiles = nullptr;
    TVxDirectoryEdit *edtMoveToFolder = nullptr;
    QLabel *lblMoveToFolder = nullptr;
    QLabel *lblFirstFile = nullptr;
    QCheckBox *chkFileNameAsColumn = nullptr;
    QCheckBox *chkWithoutExt = nullptr;
};

} // namespace tolvane
