/*
 * Works out where the program keeps its data, from HOME, the XDG variables and user-dirs.dirs,
 * reading them anew on each call. AppDataFolder, GetAppDataSubFolder and DocumentsFolder pass
 * through ForceFolders, so they create what is missing and can throw. UserDataHome, UserConfigHome
 * and SettingsFileName only build a path, which need not exist.
 */
#include "platform/UFolders.h"

#include "platform/UFileIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace tolvane {

namespace {

QString HomeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    return home.isEmpty() ? QDir::homePath() : home;
}

QString XdgFolder(const char *variable, const QString &fallback)
{
    const QString value = qEnvironmentVariable(variable);
    // A relative value is ignored like an unset one, so the result does not depend on the current
    // folder.
    return !value.isEmpty() && QDir::isAbsolutePath(value) ? value : fallback;
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs: a shell assignment whose value is an absolute path
// or one starting with "$HOME/"; a value that names only $HOME means "not set".
QString ConfiguredDocumentsFolder()
{
    QFile file(UserConfigHome() + QStringLiteral("/user-dirs.dirs"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QString text = DecodeText(file.readAll());
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (!line.startsWith(QLatin1String("XDG_DOCUMENTS_DIR=")))
            continue;
        // 18 is the length of "XDG_DOCUMENTS_DIR=". The first such line decides; later ones are
        // not read.
        QString value = line.mid(18).trimmed();
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        // mid(5) drops "$HOME" but keeps the slash: "$HOME/Docs" becomes the home folder plus
        // "/Docs".
        if (value.startsWith(QLatin1String("$HOME/")))
            value = HomeFolder() + value.mid(5);
        else if (!value.startsWith(u'/'))
            return QString();
        while (value.size() > 1 && value.endsWith(u'/'))
            value.chop(1);
        return QDir::cleanPath(value) == QDir::cleanPath(HomeFolder()) ? QString() : value;
    }
    return QString();
}

} // namespace

void ForceFolders(const QString &folder, int mode)
{
    // A folder that already exists keeps its mode.
    if (QFileInfo(folder).isDir())
        return;
    // Made with its final mode: a private folder is never open to others, not even for a
    // moment (QDir::mkpath would make it 0777 less the umask).
    const QString path = QDir(folder).absolutePath();
    // Makes each parent before its child: for "/a/b" first "/a", then, with end at -1, the whole
    // path. The search starts at 1 to skip the root's slash.
    for (qsizetype end = path.indexOf(u'/', 1); ; end = path.indexOf(u'/', end + 1)) {
        const QByteArray part = QFile::encodeName(end < 0 ? path : path.left(end));
        // EEXIST is normal for parents; a plain file in the way also gives it and is caught by the
        // last test.
        if (::mkdir(part.constData(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
            break; // the test below says so
        if (end < 0)
            break;
    }
    if (!QFileInfo(folder).isDir())
        throw Exception(QStringLiteral("Cannot create \"%1\"").arg(EscapeControlChars(folder)));
}

QString ExecutablePath()
{
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

QString UserDataHome()
{
    return XdgFolder("XDG_DATA_HOME", HomeFolder() + QStringLiteral("/.local/share"));
}

QString UserConfigHome()
{
    return XdgFolder("XDG_CONFIG_HOME", HomeFolder() + QStringLiteral("/.config"));
}

QString AppDataFolder()
{
    const QString folder = UserDataHome() + u'/' + QLatin1String(ProgramName);
    ForceFolders(folder, 0700);
    return folder;
}

QString SettingsFileName()
{
    return UserConfigHome() + QStringLiteral("/Brenvoll/registry.ini");
}

QString DocumentsFolder()
{
    QString folder = ConfiguredDocumentsFolder();
    if (folder.isEmpty())
        folder = HomeFolder();
    ForceFolders(folder);
    return folder;
}

QString GetAppDataFolder()
{
    return UserDataHome();
}

QString GetMyDocumentsFolder()
{
    return DocumentsFolder();
}

QString GetAppDataSubFolder(const QString &name)
{
    const QString folder = GetAppDataFolder() + u'/' + name;
    ForceFolders(folder);
    return folder + u'/';
}

QString GetExceptionLogFileName()
{
    // AppDataFolder has made the folder by now, so the log can be created in it.
    return AppDataFolder() + QStringLiteral("/exception.log");
}

} // namespace tolvane
