#include "ui/workbench/shell/UAboutBoxController.h"

#include "core/base/USystemInfo.h"

namespace tolvane {

QString TAboutBoxController::ProductCaption() const
{
    // The box names the build's architecture, as the exception report's version line does.
    return ProductName + QStringLiteral(" (") + GetAppArchitecture() + u')';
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
