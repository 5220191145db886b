/*
 * Shows a plain text in a dialog, either one handed in or the log text TDebugHelper returns at the
 * moment of the call.
 */
#include "ui/workbench/sql/ULogViewerForm.h"

#include "core/base/ULog.h"

#include "ui_ULogViewerForm.h"

namespace tolvane {

TLogViewerForm::TLogViewerForm(QWidget *parent)
    : QDialog(parent), FUi(std::make_unique<Ui::TLogViewerForm>())
{
    FUi->setupUi(this);
    memLog = FUi->memLog;
}

TLogViewerForm::~TLogViewerForm() = default;

void TLogViewerForm::SetLogText()
{
    SetLogText(TDebugHelper::GetLogText());
}

void TLogViewerForm::SetLogText(const QString &text)
{
    memLog->setPlainText(text);
}

} // namespace tolvane
