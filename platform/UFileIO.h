#pragma once
#include "platform/UException.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tolvane {

// A file could not be opened for reading.
class EFOpenError : public Exception
{
public:
    using Exception::Exception;
};

// A file could not be created or written.
class EFCreateError : public Exception
{
public:
    using Exception::Exception;
};

// The system's text for an error number (errno).
QString SystemErrorText(int error);

// Decodes the bytes of a text file: a byte-order mark decides when there is one (UTF-8,
// UTF-16 LE or BE), else valid UTF-8, else Windows-1252.
QString DecodeText(const QByteArray &bytes);

// Windows-1252 to UTF-16; the five unassigned bytes map to the same code points.
QString DecodeWindows1252(const QByteArray &bytes);

// Opens the file for reading; raises EFOpenError with its name and the reason when it cannot.
void OpenForReading(QFile &file);

// The whole content of a file; raises EFOpenError when it cannot be read.
QByteArray ReadFileBytes(const QString &fileName);

// Replaces the content of a file through a temporary file beside it and a rename, so readers
// see either the old or the new content, never a part. Raises EFCreateError on failure, and
// leaves the old file untouched. mode is applied to the new file when not 0; else the file
// keeps the mode it had, and a new one gets what the umask leaves of 0666.
void WriteFileAtomic(const QString &fileName, const QByteArray &content, int mode = 0);

// What WriteFileBytes does with the content a file already has.
enum class TFileWrite { Append, Replace };

// Writes the bytes straight into the file, creating it when missing, and closes it again:
// nothing is buffered between calls. Raises EInOutError with the system error number when the
// file cannot be opened or written.
void WriteFileBytes(const QString &fileName, const QByteArray &bytes, TFileWrite how);

} // namespace tolvane
