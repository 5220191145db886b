/*
 * Answers path questions through QFileInfo, which follows symbolic links: a link to a folder
 * counts as a folder, a broken link as missing.
 */
#include "ui/widgets/data/USuFileUtils.h"

#include <QFileInfo>

namespace tolvane {

bool FolderExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool PlainFileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

QString LocalizedDisplayPath(const QString &path)
{
    return path;
}

} // namespace tolvane
