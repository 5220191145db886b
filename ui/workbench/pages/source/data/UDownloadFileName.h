#pragma once
#include <QString>

namespace tolvane {

// The name a downloaded source is saved under: the URL's last part without its query, folder
// and extension ("a" when that is empty), then "." and the source type's extension (the type
// in lower case; "xls" for "Excel").
QString DownloadFileName(const QString &url, const QString &sourceType);

} // namespace tolvane
