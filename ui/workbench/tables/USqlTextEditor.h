#pragma once
// The read-only SQL text of the table dialogs. A plain text box stands in until the
// highlighting editor can take its place; callers use only these two functions.
#include <QString>

class QWidget;

namespace tolvane {

// A new read-only editor of that object name in the parent's layout.
QWidget *NewSqlTextEditor(QWidget *parent, const QString &objectName);
void SetSqlText(QWidget *editor, const QString &sql);
QString SqlText(const QWidget *editor);

} // namespace tolvane
