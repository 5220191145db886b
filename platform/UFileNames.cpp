/*
 * Splits and completes paths by their text, with '/' as the separator.
 */
#include "platform/UFileNames.h"

#include <QDir>
#include <QFileInfo>

namespace tolvane {

QString RemoveFileExt(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // A point before the last slash belongs to a folder: "/a.b/c" stays whole.
    if (dot < 0 || dot < name.lastIndexOf(u'/'))
        return name;
    return name.left(dot);
}

QString ExtractFileBaseName(const QString &path)
{
    return RemoveFileExt(path.mid(path.lastIndexOf(u'/') + 1));
}

QString AbsolutePath(const QString &path)
{
    return path.isEmpty() ? path : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace tolvane
