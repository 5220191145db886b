/*
 * Shows a message and the SQL it belongs to. The caller sets both before opening the form; the
 * getters read them back from the controls, so no second copy can differ.
 */
#include "ui/workbench/tables/USqlMessageForm.h"

#include "ui_USqlMessageForm.h"

#include "ui/workbench/tables/USqlTextEditor.h"

namespace tolvane {

TSqlMessageForm::TSqlMessageForm(QWidget *parent)
    : QDialog(parent), FUi(std::make_unique<Ui::TSqlMessageForm>())
{
    FUi->setupUi(this);
    setObjectName(QStringLiteral("SqlMessageForm"));
    FSql = NewSqlMessageEditor(FUi->pnlSqlHost, QStringLiteral("edtSql"));
    connect(FUi->btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

TSqlMessageForm::~TSqlMessageForm() = default;

void TSqlMessageForm::SetSql(const QString &sql)
{
    SetSqlText(FSql, sql);
}

void TSqlMessageForm::SetMessage(const QString &text, bool isError)
{
    FUi->txtMessage->setText(text);
    // A changed copy of the label's palette keeps its other colours. Both cases set the text
    // colour, so red from an earlier error does not stay for the next message.
    QPalette palette = FUi->txtMessage->palette();
    // Not black: the dark palette keeps its own text colour.
    palette.setColor(QPalette::WindowText,
                     isError ? QColor(Qt::red) : this->palette().color(QPalette::WindowText));
    FUi->txtMessage->setPalette(palette);
}

QString TSqlMessageForm::Message() const
{
    return FUi->txtMessage->text();
}

QString TSqlMessageForm::Sql() const
{
    return SqlText(FSql);
}

} // namespace tolvane
