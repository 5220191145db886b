#pragma once
// The program's help pages: files of its help folder, shown by the desktop's browser; and what
// else the Help menu opens with the desktop.
#include <QString>

namespace tolvane {

// The help folder of a program whose executable lies in the folder: ../share/tolvane2/help from
// there, where the installed program has it; else the sources' docs/help, for a program run from
// its build tree.
QString HelpFolder(const QString &executableFolder);

// The file of a help page ("index.html", "logon/db2_logon.html") of the running program.
QString HelpPageFile(const QString &topic);

// Opens the file or address with the desktop; when nothing opens it, a message box says
// "Cannot open " + what + ".".
void OpenOrSay(const QString &target, const QString &what);

// Shows the help page; says so in a message box when the page is missing or nothing shows it.
void OpenHelpPage(const QString &topic);

} // namespace tolvane
