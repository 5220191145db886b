/*
 * Gives option models a refresh that does nothing and a place to keep their context, and resolves
 * the paths they read from a session file.
 */
#include "core/model/UDataConvertModel.h"

#include "core/base/URttiUtil.h"
#include "platform/UIniFile.h"

#include <QDir>
#include <QFileInfo>

#include <typeinfo>

namespace tolvane {

void TDataConvertModel::Refresh()
{
}

QString TDataConvertModel::GetDescription() const
{
    return QStringLiteral("DataConvertModel class ") + TRttiUtil::ClassName(typeid(*this));
}

void TDataConvertModel::SetSessionContext(const TSessionContext &context)
{
    FSessionContext = context;
}

QString ReadSessionPath(const TMyIniFile &ini, const QString &section, const QString &key)
{
    const QString path = ini.ReadString(section, key);
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    // Read from /jobs/a/s.ini, "../in/x.xml" gives "/jobs/in/x.xml"; the path need not exist.
    return QDir::cleanPath(QFileInfo(ini.FileName()).absoluteDir().filePath(path));
}

} // namespace tolvane
