#include "ui/workbench/pages/source/UOpenXmlDlg.h"
#include "ui_UOpenXmlDlg.h"

#include "ui/editor/data/SxHighlighterXML.h"

#include <QFontDatabase>
#include <QHeaderView>

namespace tolvane {

TOpenXmlDlg::TOpenXmlDlg(QWidget *parent)
    : TWizardDlg(parent), FUi(std::make_unique<Ui::TOpenXmlDlg>()),
      FSxXMLSx1(std::make_unique<TSxXMLSx>())
{
    FUi->setupUi(WorkPanel());
    setWindowTitle(QStringLiteral("Open a XML file"));
    FUi->edtDataFile->SetFilter(QStringLiteral(
        "XML format files (*.xml;*.rdf;*.owl)|*.xml;*.rdf;*.owl|All files (*.*)|*.*"));
    FUi->edtDataFile->setAccessibleName(FUi->lblDataFile->text());
    FSxXMLSx1->SetWantBracesParsed(false);
    FUi->edtFileContent->SetHighlighter(FSxXMLSx1.get());
    FUi->edtFileContent->SetReadOnly(true);
    FUi->edtFileContent->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // A string grid: the first row holds the field names, the first column the row numbers.
    const int cell = std::max(16, fontMetrics().height() + 4);
    FUi->grdSheet->horizontalHeader()->hide();
    FUi->grdSheet->verticalHeader()->hide();
    FUi->grdSheet->horizontalHeader()->setDefaultSectionSize(16);
    FUi->grdSheet->verticalHeader()->setDefaultSectionSize(cell);
    FUi->grdSheet->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The page opens with the focus in the file box, not on the default button.
    FUi->edtDataFile->setFocus();
}

TOpenXmlDlg::~TOpenXmlDlg()
{
    FUi->edtFileContent->SetHighlighter(nullptr);
}

} // namespace tolvane
