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
// The program's version and its word size, "2.0.0.0 (x64)".
QString GetAppVersionText();
QString GetOSVersionText();
QString GetSystemLanguageName();
QChar GetDecimalSeparator();

} // namespace tolvane
