#include "ui/workbench/shell/UAboutBoxController.h"

namespace tolvane {

QString TAboutBoxController::ProductCaption() const
{
    // The box names the build's architecture, as the exception report's version line does.
    return ProductName + (sizeof(void *) == 8 ? QStringLiteral(" (x64)") : QStringLiteral(" (x86)"));
}

QString TAboutBoxController::HyperLinkTarget(const QString &hyperType, const QString &link)
{
    if (hyperType == QStringLiteral("Homepage:"))
        return link;
    if (hyperType == QStringLiteral("Support:"))
        return QStringLiteral("mailto:") + link;
    return QString();
}

} // namespace tolvane
