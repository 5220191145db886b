#pragma once
#include <QByteArray>
#include <QString>

namespace tolvane {

// Text files as the program's logs, lists and sources use them: their character set, written
// line by line, read whole.

// The line break of the texts the program makes itself (SQL, messages, previews), as the
// program has always written them.
inline const QString CrLf = QStringLiteral("\r\n");

// "UTF-8", "Unicode" or "Unicode Big Endian" from the byte-order mark or the zero bytes of the
// first four bytes. Raises EFOpenError when the file cannot be read.
QString DetectFileCharset(const QString &name);
// The byte-order mark of the file, or nothing. Raises EFOpenError when the file cannot be read.
QByteArray ReadBom(const QString &name);
// Writes the text and a line feed in UTF-8, appending or replacing the content; nothing for an
// empty name. The file is opened by the rules of WriteFileBytes. Raises EInOutError on failure,
// EFCreateError when the name breaks one of those rules.
void AppendLineToFile(const QString &text, const QString &name);
void RewriteTextFile(const QString &text, const QString &name);
// The file's lines as a string list reads them, each followed by a line feed.
QString LoadTextFile(const QString &name);
// The text with each CR LF as a lone LF, the line break of this system's programs: for text
// handed to them, as the clipboard's, whose lines the program keeps with CR LF.
QString LfLineBreaks(QString text);

} // namespace tolvane
