/*
 * Fills a dialog's text box and shows it modally through the prompter.
 */
#include "ui/workbench/sql/UTextViewerForm.h"

#include "platform/UPrompter.h"

#include "ui_UTextViewerForm.h"

namespace tolvane {

TTextViewerForm::TTextViewerForm(QWidget *parent)
    : QDialog(parent), FUi(std::make_unique<Ui::TTextViewerForm>())
{
    FUi->setupUi(this);
    memLog = FUi->memLog;
}

// Defined here because unique_ptr needs the complete Ui::TTextViewerForm to delete it.
TTextViewerForm::~TTextViewerForm() = default;

void TTextViewerForm::ShowText(const QString &text)
{
    memLog->setPlainText(text);
    Prompter().ShowModal(*this);
}

} // namespace tolvane
