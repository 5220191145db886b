#include "core/base/USystemInfo.h"

#include "platform/UFileIO.h"
#include "platform/UFileNames.h"
#include "platform/UFolders.h"
#include "platform/UFormatSettings.h"
#include "platform/USettingsStore.h"

#include <QFile>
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

QString Bitness(bool is64)
{
    return is64 ? QStringLiteral("x64") : QStringLiteral("x86");
}

// The companion programs' values sit below the key named after the running executable.
QString CompanionPath(const QString &valueName)
{
    return RegReadString(QStringLiteral("Software\\Brenvoll\\")
                             + ExtractFileBaseName(ExecutablePath()),
                         valueName);
}

QString VersionTextOf(const QString &path)
{
    return path.isEmpty() ? QString() : GetFileVersionLongText(path);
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
    return GetFileVersionText(ExecutablePath()) + QStringLiteral(" (") + GetAppArchitecture() + u')';
}

QString ArchitectureName(const QString &cpu)
{
    if (cpu == QLatin1String("x86_64"))
        return QStringLiteral("x64");
    if (cpu == QLatin1String("i386"))
        return QStringLiteral("x86");
    return cpu;
}

QString GetAppArchitecture()
{
    return ArchitectureName(QSysInfo::buildCpuArchitecture());
}

QString GetAppBitness()
{
    return Bitness(sizeof(void *) == 8);
}

QString GetOSVersionText()
{
    return QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType() + u' '
           + QSysInfo::kernelVersion() + QStringLiteral(", ") + QSysInfo::currentCpuArchitecture()
           + u')';
}

bool IsWindows64()
{
    // The architecture alone: the kernel's version number may hold "64" on any system.
    return QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"));
}

QString GetOSBitness()
{
    return Bitness(IsWindows64());
}

QString GetExeBitness(const QString &file)
{
    // The ELF identification: the magic number, then the class byte (1: 32-bit, 2: 64-bit).
    constexpr char ElfMagic[] = "\x7f" "ELF";
    constexpr char ElfClass64 = 2;
    QFile elf(file);
    if (!elf.open(QIODevice::ReadOnly))
        return Bitness(false);
    const QByteArray ident = elf.read(5);
    return Bitness(ident.size() == 5 && ident.startsWith(ElfMagic) && ident[4] == ElfClass64);
}

QString GetAccessPath()
{
    return CompanionPath(QStringLiteral("AccessPath"));
}

QString GetExcelPath()
{
    return CompanionPath(QStringLiteral("ExcelPath"));
}

QString GetAccessVersionText()
{
    return VersionTextOf(GetAccessPath());
}

QString GetExcelVersionText()
{
    return VersionTextOf(GetExcelPath());
}

QString GetAccessBitness()
{
    return GetExeBitness(GetAccessPath());
}

QString GetExcelBitness()
{
    return GetExeBitness(GetExcelPath());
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
