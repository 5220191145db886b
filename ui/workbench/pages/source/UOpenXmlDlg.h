#pragma once
#include "ui/workbench/pages/UWizardDlg.h"

#include <memory>

namespace Ui {
class TOpenXmlDlg;
}

namespace tolvane {

class TSxXMLSx;

// The XML source page: a file, its element tree, the record path's depth and sub-record path,
// and a preview of the rows. The XML source part binds to its controls.
class TOpenXmlDlg : public TWizardDlg
{
    Q_OBJECT

public:
    explicit TOpenXmlDlg(QWidget *parent = nullptr);
    ~TOpenXmlDlg() override;

private:
    std::unique_ptr<Ui::TOpenXmlDlg> FUi;
    std::unique_ptr<TSxXMLSx> FSxXMLSx1;
};

} // namespace tolvane
