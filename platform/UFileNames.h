#pragma once
#include <QString>

namespace tolvane {

// File names taken apart as texts; the file system is not asked.

// The name without the extension of its file name (from its last point on); folder names
// are never touched.
QString RemoveFileExt(const QString &name);
// The file name without its folder and without its extension.
QString ExtractFileBaseName(const QString &path);
// A path as the program reads it now, which a batch file or a task must find from any folder:
// absolute (a relative one taken in the current folder), cleaned; an empty path stays empty.
QString AbsolutePath(const QString &path);

} // namespace tolvane
