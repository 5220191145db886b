#pragma once
#include "ui/workbench/pages/source/data/UXmlSourceUIPackage.h"

class QComboBox;
class QLabel;
class QTableWidget;
class QTreeView;

namespace tolvane {

class TSxEdit;
class TVxFilenameEdit;

// The XML source part's controls on a page form, found by their names.
class TXmlSourceFormPackage : public TXmlSourceUIPackage
{
public:
    // All controls are required; on the first-file page of a set the file edit is disabled,
    // the file coming from the folder.
    void Bind(QObject *owner) override;
    std::unique_ptr<TXmlSourceView> NewView() override;

    QLabel *lblDataFile = nullptr;
    TVxFilenameEdit *edtDataFile = nullptr;
    QComboBox *cbbShowAs = nullptr;
    TSxEdit *edtFileContent = nullptr;
    QTreeView *tvNodes = nullptr;
    QComboBox *cbbSublevel = nullptr;
    QComboBox *cbbRecordOn = nullptr;
    QLabel *lblValueNode = nullptr;
    QLabel *lblRows = nullptr;
    QTableWidget *grdSheet = nullptr;
};

} // namespace tolvane
