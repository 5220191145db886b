/*
 * Turns a help topic into a file path and opens it with the desktop, reporting a failure in a
 * message box.
 */
#include "ui/workbench/shell/UHelpPages.h"

#include "ui/base/UPrompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tolvane {

QString HelpFolder(const QString &executableFolder)
{
    // cleanPath resolves the ".." by text alone: /usr/bin gives /usr/share/tolvane2/help.
    const QString installed =
        QDir::cleanPath(executableFolder + QStringLiteral("/../share/tolvane2/help"));
    return QFileInfo(installed).isDir() ? installed : QStringLiteral(TOLVANE_HELP_DIR);
}

QString HelpPageFile(const QString &topic)
{
    return HelpFolder(QCoreApplication::applicationDirPath()) + u'/' + topic;
}

void OpenOrSay(const QString &target, const QString &what)
{
    if (!Opener().Open(target))
        Prompter().MessageDlg(QStringLiteral("Cannot open %1.").arg(what), mtError, mbOK);
}

void OpenHelpPage(const QString &topic)
{
    const QString file = HelpPageFile(topic);
    const QString what = QStringLiteral("the help page \"%1\"").arg(file);
    // A missing page is reported without asking the desktop, in the same words OpenOrSay uses when
    // opening fails.
    if (QFileInfo(file).isFile())
        OpenOrSay(file, what);
    else
        Prompter().MessageDlg(QStringLiteral("Cannot open %1.").arg(what), mtError, mbOK);
}

} // namespace tolvane
