#pragma once
#include "platform/UDateTime.h"

#include <QByteArray>
#include <QChar>
#include <QString>

#include <cstdint>

namespace tolvane {

class TStringList;

// Small stateless routines for texts, files, folders, settings, versions, processes and
// durations. Positions are 0-based; comparisons are case-sensitive unless stated.

// Texts

// Clears list, trims text (blanks and control characters at both ends), then adds the part
// before each separator in turn and always the rest; the parts are not trimmed.
void SplitString(const QString &text, const QString &separator, TStringList &list);
// The text after / before the first occurrence of sub; empty when sub does not occur.
QString SubStringAfter(const QString &text, const QString &sub);
QString SubStringBefore(const QString &text, const QString &sub);
QString SubStringBetween(const QString &text, const QString &start, const QString &stop);
// The text after the last ch; the whole text when ch does not occur.
QString TextAfterLastChar(const QString &text, QChar ch);
// Removes one pair of surrounding quotes (a doubled quote inside becomes one), then a lone
// leading or trailing quote; a result of just two quotes becomes empty.
QString DequoteString(const QString &text, QChar quote);
QString PadLeft(const QString &text, int width, QChar ch);
// Every CR and every LF becomes one blank.
QString ReplaceLineBreaks(const QString &text);
QString DropLastChars(const QString &text, int count);
QString RemoveTrailingChar(const QString &text, QChar ch);
// Two upper-case hexadecimal digits per byte.
QString BytesToHex(const QByteArray &bytes);

constexpr int rfReplaceAll = 1;
constexpr int rfIgnoreCase = 2;
// Replaces the first occurrence, or every one with rfReplaceAll; rfIgnoreCase ignores case.
QString FastStringReplace(const QString &text, const QString &oldText, const QString &newText,
                          int flags);
// True when every character is 0-9 or A-F and at least one is a letter.
bool IsHexWithLetter(const QString &text);

// Files and folders

// The name without the extension of its file name (from its last point on); folder names
// are never touched.
QString RemoveFileExt(const QString &name);
QString ExtractFileBaseName(const QString &path);
// Raises EFOpenError when the file cannot be opened for reading.
std::int64_t GetFileSizeByName(const QString &name);
// Local last-write time; 0 when the file cannot be read.
TDateTime GetFileModifiedTime(const QString &name);
// "UTF-8", "Unicode" or "Unicode Big Endian" from the byte-order mark or the zero bytes of the
// first four bytes. Raises EFOpenError when the file cannot be read.
QString DetectFileCharset(const QString &name);
// The byte-order mark of the file, or nothing.
QByteArray ReadBom(const QString &name);
// Answers an empty text when the file could be written, else the reason; changes nothing. A
// missing name is created and removed again; for an existing file (which a writer moves aside
// to its ".bak" copy first) a new file is created and removed again beside it, and the file
// itself is left as it is. An empty name is fine: nothing is written to it.
QString CheckFileCreatable(const QString &name);
// Writes the text and a line feed in UTF-8, appending or replacing the content; nothing for an
// empty name. The file is opened by the rules of WriteFileBytes. Raises EInOutError on failure,
// EFCreateError when the name breaks one of those rules.
void AppendLineToFile(const QString &text, const QString &name);
void RewriteTextFile(const QString &text, const QString &name);
// The file's lines as a string list reads them, each followed by a line feed.
QString LoadTextFile(const QString &name);
// Creates every missing folder of the path; failures are ignored.
void ForceFolders(const QString &path);
QString GetAppDataFolder();
QString GetMyDocumentsFolder();
// GetAppDataFolder() + "/" + name + "/", created when missing; raises "Cannot create " and the
// folder in double quotes when that fails.
QString GetAppDataSubFolder(const QString &name);
// "exception.log" in the program's one data folder (AppDataFolder), which is created when
// missing.
QString GetExceptionLogFileName();

// Settings (below the user's root of the settings store)

void RegWriteString(const QString &key, const QString &valueName, const QString &text);
// The value; a missing value is created as an empty string.
QString RegReadString(const QString &key, const QString &valueName);

// Versions and system

// The program's version for its own executable, "x.x.x.x" for any other file.
QString GetFileVersionText(const QString &file);
// The four parts of "a.b.c.d"; an empty one of the first three becomes "x".
void SplitVersionText(const QString &text, QString &major, QString &minor, QString &release,
                      QString &build);
QString GetFileVersionMajorMinor(const QString &file);
QString GetFileVersionLongText(const QString &file);
QString GetAppVersionText();
QString GetAppBitness();
QString GetOSVersionText();
bool IsWindows64();
QString GetOSBitness();
// "x64" for a 64-bit ELF file, else "x86" (also when the file does not exist).
QString GetExeBitness(const QString &file);
QString GetAccessPath();
QString GetExcelPath();
QString GetAccessVersionText();
QString GetExcelVersionText();
QString GetAccessBitness();
QString GetExcelBitness();
QString GetSystemLanguageName();
QChar GetDecimalSeparator();
// Runs the command with /bin/sh in the folder, standard output and error joined; the collected
// text, or an empty text when it cannot start.
QString RunCommandCapture(const QString &command, const QString &folder);
// True when 127.0.0.1:port cannot be bound, that is when something listens there; a number
// outside 1 to 65535 is never free.
bool IsPortListening(int port);

// Durations

// "hh:mm:ss" of the milliseconds rounded to whole seconds (halves to even); hours may pass 99.
QString FormatDuration(std::int64_t milliseconds);
// elapsed / (done / total) - elapsed, 0 when done or total is 0; an estimate beyond the 64-bit
// range gives the largest value.
std::int64_t CalcRemainingTime(std::int64_t done, std::int64_t total, std::int64_t elapsed);

} // namespace tolvane
