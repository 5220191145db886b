#include "ui/workbench/sql/ULogViewerForm.h"

#include "core/base/ULog.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tolvane {

TLogViewerForm::TLogViewerForm(QWidget *parent)
    : QDialog(parent), memLog(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("LogViewerForm"));
    setWindowTitle(QStringLiteral("Log"));
    memLog->setObjectName(QStringLiteral("memLog"));
    memLog->setAccessibleName(QStringLiteral("Log"));
    memLog->setReadOnly(true);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(memLog);
    resize(fontMetrics().averageCharWidth() * 90, fontMetrics().height() * 28);
}

void TLogViewerForm::SetLogText()
{
    SetLogText(TDebugHelper::GetLogText());
}

void TLogViewerForm::SetLogText(const QString &text)
{
    memLog->setPlainText(text);
}

} // namespace tolvane
