/*
 * Cuts the URL down in steps: ".../data/report.v2.csv?id=7" with the type "Excel" becomes
 * "report.v2.csv", then "report.v2" and finally "report.v2.xls".
 */
#include "ui/workbench/pages/source/data/UDownloadFileName.h"

#include <QFileInfo>

namespace tolvane {

QString DownloadFileName(const QString &url, const QString &sourceType)
{
    // Without a slash lastIndexOf gives -1, so the whole text is kept.
    QString base = url.mid(url.lastIndexOf(u'/') + 1);
    if (base.contains(u'?'))
        base = base.left(base.indexOf(u'?'));
    if (base.isEmpty())
        base = QStringLiteral("a");
    base = QFileInfo(base).completeBaseName();
    const QString extension =
        sourceType == QLatin1String("Excel") ? QStringLiteral("xls") : sourceType.toLower();
    return base + u'.' + extension;
}

} // namespace tolvane
