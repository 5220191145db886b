#pragma once
#include <QString>

namespace tolvane {

// File names taken apart as texts; the file system is not asked.

// The name without the extension of its file name (from its last point on); folder names
// are never touched.
QString RemoveFileExt(const QString &name);
// The file name without its folder and without its extension.
QString ExtractFileBaseName(const QString &path);

} // namespace tolvane
