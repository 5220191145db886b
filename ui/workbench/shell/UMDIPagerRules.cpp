/*
 * Stateless functions for the tab strip's decisions and texts; they touch no widget, so the caller
 * applies the result.
 */
#include "ui/workbench/shell/UMDIPagerRules.h"

namespace tolvane {

int TabAfterClose(int removedIndex, int remaining)
{
    if (remaining <= 0)
        return -1;
    // With 3 tabs left, removing tab 2 gives 1, and removing tab 0 gives 2, the last.
    return removedIndex > 0 ? removedIndex - 1 : remaining - 1;
}

bool RenameAccepted(bool confirmed, const QString &newName)
{
    return confirmed && !newName.trimmed().isEmpty();
}

} // namespace tolvane

namespace tolvane {

const QString &SupportEmail()
{
    static const QString address = QStringLiteral("support@tolvane.invalid");
    return address;
}

QString FormCreateErrorText()
{
    return QStringLiteral("Form create error, please send mail to ") + SupportEmail() + u'!';
}

QString CaptionText(QString caption)
{
    return caption.replace(u'&', QStringLiteral("&&"));
}

} // namespace tolvane
