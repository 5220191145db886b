#pragma once
#include <QString>

namespace tolvane {

// Text previews of source files for the debug log and the source pages. Lines are joined with
// CR LF after each one. Files are opened without blocking: a named pipe put in place of a file
// is refused (EFOpenError) instead of holding the run until something writes to it.

// The first lines of the file (at most lineCount), trailing blanks removed, each cut to 1000
// characters followed by "..." as it is read: a line of any length costs no more than that.
QString ReadFirstLines(const QString &fileName, int lineCount);
// The first characters of the file's text, read only as far as they reach. Raises EFOpenError
// when the file cannot be read.
QString ReadTextHead(const QString &fileName, qsizetype characters);
// The last lines found in the file's final MiB; the whole tail when it holds no more than
// lineCount lines.
QString ReadLastLines(const QString &fileName, int lineCount);
// The last byteCount bytes of the file as text, cut at the first zero byte (UTF-16 files are
// decoded as such); empty when the file cannot be read.
QString ReadFileTail(const QString &fileName, qint64 byteCount);
// A few lines from the start (and the end, for long files) of a file of lineCount lines, each
// line cut to 1000 characters followed by "..."; for a file of one or two long lines, its first
// 100000 characters. So a preview never passes about 100000 characters, whatever the file.
QString GetFilePreviewText(const QString &fileName, qint64 lineCount);
// The file's size in bytes, KB or MB.
QString GetFileInfoText(const QString &fileName);

} // namespace tolvane
