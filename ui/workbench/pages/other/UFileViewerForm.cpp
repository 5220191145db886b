/*
 * Shows one file in a modal syntax editor. ShowFile builds the form on the stack, LoadFile picks a
 * highlighter by extension and reads the text, and the prompter then runs the form. The form owns
 * its highlighters for its whole life and lends the editor at most one at a time.
 */
#include "ui/workbench/pages/other/UFileViewerForm.h"

#include "platform/UPrompter.h"
#include "ui/editor/SxEditView.h"
#include "ui/editor/data/SxEditTextBuffer.h"
#include "ui/editor/data/SxHighlighterBat.h"
#include "ui/editor/data/SxHighlighterIni.h"
#include "ui/editor/data/SxHighlighterJScript.h"
#include "ui/editor/data/SxHighlighterSQL.h"
#include "ui/editor/data/SxHighlighterXML.h"

#include <QFileInfo>
#include <QVBoxLayout>

namespace tolvane {

namespace {
constexpr int ClientWidth = 624;
constexpr int ClientHeight = 442;
} // namespace

TFileViewerForm::TFileViewerForm(QWidget *parent)
    : QDialog(parent), edtFileContent(new TSxEdit(this)), synJS(std::make_unique<TSxJScriptSx>()),
      synXML(std::make_unique<TSxXMLSx>()), synBat(std::make_unique<TSxBatSx>()),
      synSQL(std::make_unique<TSxSQLSx>()), synINI(std::make_unique<TSxIniSx>())
{
    setObjectName(QStringLiteral("FileViewerForm"));
    setWindowTitle(QStringLiteral("File"));
    edtFileContent->setObjectName(QStringLiteral("edtFileContent"));
    edtFileContent->setAccessibleName(QStringLiteral("File content"));
    synXML->SetWantBracesParsed(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edtFileContent);
    resize(ClientWidth, ClientHeight);
}

// The unique_ptr members are destroyed before the QObject base deletes its child editor, so
// without this body the editor would still point at a highlighter that is gone.
TFileViewerForm::~TFileViewerForm()
{
    // The editor lets go of its highlighter before the highlighter goes.
    edtFileContent->SetHighlighter(nullptr);
}

TSxCustomHighlighter *TFileViewerForm::HighlighterFor(const QString &fileName) const
{
    // Only what follows the last point counts, so "Export.2.SQL" gives "sql".
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("xml"))
        return synXML.get();
    if (ext == QLatin1String("json"))
        return synJS.get();
    if (ext == QLatin1String("sql"))
        return synSQL.get();
    if (ext == QLatin1String("ini"))
        return synINI.get();
    if (ext == QLatin1String("bat"))
        return synBat.get();
    return nullptr;
}

void TFileViewerForm::LoadFile(const QString &fileName)
{
    setWindowTitle(fileName);
    // Set on each load, null included, so that a second file does not keep the colours of the
    // first one's type.
    edtFileContent->SetHighlighter(HighlighterFor(fileName));
    edtFileContent->Lines().LoadFromFile(fileName);
}

void TFileViewerForm::ShowFile(const QString &fileName, QWidget *mainForm)
{
    TFileViewerForm form(mainForm);
    form.LoadFile(fileName);
    // With the main form centred at (960, 540) and this form at 624 by 442, the top left corner
    // goes to (649, 320).
    if (mainForm)
        form.move(mainForm->geometry().center() - form.rect().center());
    Prompter().ShowModal(form);
}

} // namespace tolvane
