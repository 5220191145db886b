#pragma once
// The read-only SQL text of the table dialogs: the create-table dialog's SQL view is the
// syntax-highlighting editor, the "Sql Message" form's the second editor family's highlighting
// editor, both with SQL colours. Callers use only these functions.
#include <QString>

class QWidget;

namespace tolvane {

// A new read-only editor of that object name in the parent's layout.
QWidget *NewSqlTextEditor(QWidget *parent, const QString &objectName);
QWidget *NewSqlMessageEditor(QWidget *parent, const QString &objectName);
// Either kind.
void SetSqlText(QWidget *editor, const QString &sql);
QString SqlText(const QWidget *editor);

} // namespace tolvane
