#pragma once
#include <QChar>
#include <QString>

namespace tolvane {

// The program's version and the system's facts, as the exception report and the update check
// give them.

// The program's version for its own executable, "x.x.x.x" for any other file.
QString GetFileVersionText(const QString &file);
// The four parts of "a.b.c.d"; an empty one of the first three becomes "x".
void SplitVersionText(const QString &text, QString &major, QString &minor, QString &release,
                      QString &build);
QString GetFileVersionMajorMinor(const QString &file);
// "v1.2.3 build 4" for the program's own executable; for any other file the error that its
// version cannot be read.
QString GetFileVersionLongText(const QString &file);
// The program's version and the architecture it was built for, "2.0.0.0 (x64)".
QString GetAppVersionText();
// The architecture a program built for the processor architecture cpu (as
// QSysInfo::buildCpuArchitecture names it) runs on: "x64" for x86_64, "x86" for i386, else cpu
// itself ("arm64").
QString ArchitectureName(const QString &cpu);
// The architecture this program was built for.
QString GetAppArchitecture();
// The running program's word size: "x64" for a 64-bit build, else "x86".
QString GetAppBitness();
QString GetOSVersionText();
// Whether the system's processor architecture is a 64-bit one ("x86_64", "arm64"), and "x64" or
// "x86" accordingly.
bool IsWindows64();
QString GetOSBitness();
// "x64" when the file is a 64-bit ELF file (its class byte says so), else "x86": also for a
// 32-bit one, a missing file and any file that is not ELF.
QString GetExeBitness(const QString &file);
// The paths of the companion programs as the settings store keeps them below the program's key
// ("Software\Brenvoll\" + the executable's base name).
QString GetAccessPath();
QString GetExcelPath();
// The version texts of those programs, empty when no path is kept; their word sizes.
QString GetAccessVersionText();
QString GetExcelVersionText();
QString GetAccessBitness();
QString GetExcelBitness();
QString GetSystemLanguageName();
QChar GetDecimalSeparator();

} // namespace tolvane
