#include "ui/workbench/sql/UTextViewerForm.h"

#include "platform/UPrompter.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tolvane {

TTextViewerForm::TTextViewerForm(QWidget *parent)
    : QDialog(parent), memLog(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("TextViewerForm"));
    setWindowTitle(QStringLiteral("Text"));
    memLog->setObjectName(QStringLiteral("memLog"));
    memLog->setAccessibleName(QStringLiteral("Text"));
    memLog->setReadOnly(true);
    memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    memLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(memLog);
    resize(fontMetrics().averageCharWidth() * 80, fontMetrics().height() * 24);
}

void TTextViewerForm::ShowText(const QString &text)
{
    memLog->setPlainText(text);
    Prompter().ShowModal(*this);
}

} // namespace tolvane
