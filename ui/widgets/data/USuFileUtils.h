#pragma once
#include <QString>

namespace tolvane {

bool FolderExists(const QString &path);
// A non-empty path of something that exists and is not a folder.
bool PlainFileExists(const QString &path);
// The path as the file manager shows it. Folder and file names on this system are shown as
// they are, so the path comes back unchanged.
QString LocalizedDisplayPath(const QString &path);

} // namespace tolvane
