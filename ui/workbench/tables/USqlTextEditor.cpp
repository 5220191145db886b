#include "ui/workbench/tables/USqlTextEditor.h"

#include <QFontDatabase>
#include <QLayout>
#include <QPlainTextEdit>

namespace tolvane {

QWidget *NewSqlTextEditor(QWidget *parent, const QString &objectName)
{
    auto *editor = new QPlainTextEdit(parent);
    editor->setObjectName(objectName);
    editor->setAccessibleName(QStringLiteral("SQL"));
    editor->setReadOnly(true);
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    if (parent->layout())
        parent->layout()->addWidget(editor);
    return editor;
}

void SetSqlText(QWidget *editor, const QString &sql)
{
    static_cast<QPlainTextEdit *>(editor)->setPlainText(sql);
}

QString SqlText(const QWidget *editor)
{
    return static_cast<const QPlainTextEdit *>(editor)->toPlainText();
}

} // namespace tolvane
