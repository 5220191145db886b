#include "ui/workbench/shell/UHelpPages.h"

#include "ui/base/UPrompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tolvane {

QString HelpFolder(const QString &executableFolder)
{
    const QString installed =
        QDir::cleanPath(executableFolder + QStringLiteral("/../share/tolvane2/help"));
    return QFileInfo(installed).isDir() ? installed : QStringLiteral(TOLVANE_HELP_DIR);
}

QString HelpPageFile(const QString &topic)
{
    return HelpFolder(QCoreApplication::applicationDirPath()) + u'/' + topic;
}

void OpenHelpPage(const QString &topic)
{
    const QString file = HelpPageFile(topic);
    if (!QFileInfo(file).isFile() || !Opener().Open(file))
        Prompter().MessageDlg(QStringLiteral("Cannot open the help page \"%1\".").arg(file),
                              mtError, mbOK);
}

} // namespace tolvane
