#include "core/base/USystemInfo.h"

#include "platform/UFileIO.h"
#include "platform/UFolders.h"
#include "platform/UFormatSettings.h"

#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <QSysInfo>

#include <cerrno>

#ifndef TOLVANE_VERSION
#define TOLVANE_VERSION "0.0.0"
#endif

namespace tolvane {

namespace {

// The program's version with four parts.
QString ProgramVersion()
{
    QStringList parts = QString::fromLatin1(TOLVANE_VERSION).split(u'.');
    while (parts.size() < 4)
        parts.append(QStringLiteral("0"));
    return parts.mid(0, 4).join(u'.');
}

bool IsProgramExecutable(const QString &file)
{
    const QString exe = ExecutablePath();
    return !file.isEmpty() && !exe.isEmpty()
           && QFileInfo(file).canonicalFilePath() == QFileInfo(exe).canonicalFilePath();
}

} // namespace

QString GetFileVersionText(const QString &file)
{
    return IsProgramExecutable(file) ? ProgramVersion() : QStringLiteral("x.x.x.x");
}

void SplitVersionText(const QString &text, QString &major, QString &minor, QString &release,
                      QString &build)
{
    QString rest = text;
    QString *parts[3] = {&major, &minor, &release};
    for (QString *part : parts) {
        const qsizetype dot = rest.indexOf(u'.');
        *part = dot < 0 ? rest : rest.left(dot);
        rest = dot < 0 ? QString() : rest.mid(dot + 1);
        if (part->isEmpty())
            *part = QStringLiteral("x");
    }
    build = rest;
}

QString GetFileVersionMajorMinor(const QString &file)
{
    QString major, minor, release, build;
    SplitVersionText(GetFileVersionText(file), major, minor, release, build);
    return major + u'.' + minor;
}

QString GetFileVersionLongText(const QString &file)
{
    if (!IsProgramExecutable(file)) {
        const int error = QFileInfo::exists(file) ? ENODATA : ENOENT;
        return QStringLiteral("GetFileVersionInfo failed: (%1) %2")
            .arg(error)
            .arg(SystemErrorText(error));
    }
    const QStringList parts = ProgramVersion().split(u'.');
    return QStringLiteral("v%1.%2.%3 build %4").arg(parts[0], parts[1], parts[2], parts[3]);
}

QString GetAppVersionText()
{
    const QString bitness = sizeof(void *) == 8 ? QStringLiteral("x64") : QStringLiteral("x86");
    return GetFileVersionText(ExecutablePath()) + QStringLiteral(" (") + bitness + u')';
}

QString GetOSVersionText()
{
    return QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType() + u' '
           + QSysInfo::kernelVersion() + QStringLiteral(", ") + QSysInfo::currentCpuArchitecture()
           + u')';
}

QString GetSystemLanguageName()
{
    const QLocale locale = QLocale::system();
    return QLocale::languageToString(locale.language()) + QStringLiteral(" (")
           + QLocale::territoryToString(locale.territory()) + u')';
}

QChar GetDecimalSeparator()
{
    return FormatSettings().DecimalSeparator;
}

} // namespace tolvane
