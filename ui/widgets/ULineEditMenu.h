#pragma once
// The entries of a line edit's own menu (QLineEdit::createStandardContextMenu).
class QAction;
class QMenu;

namespace tolvane {

// The entry of the menu by its object name (such as "edit-paste") where Qt gives one, else by
// its caption as QLineEdit translates it (such as "&Paste"); none when the menu lacks it.
QAction *LineEditMenuAction(const QMenu &menu, const char *objectName, const char *caption);

} // namespace tolvane
