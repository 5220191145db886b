#include "ui/widgets/ULineEditMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace tolvane {

QAction *LineEditMenuAction(const QMenu &menu, const char *objectName, const char *caption)
{
    for (QAction *action : menu.actions()) {
        // The caption is followed by a tab and the entry's shortcut.
        const bool match = action->objectName().isEmpty()
                               ? action->text().section(u'\t', 0, 0)
                                     == QCoreApplication::translate("QLineEdit", caption)
                               : action->objectName() == QLatin1String(objectName);
        if (match)
            return action;
    }
    return nullptr;
}

} // namespace tolvane
