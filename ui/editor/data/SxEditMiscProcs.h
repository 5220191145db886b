#pragma once
// Small routines shared by the editor, its highlighters and its text drawer: integer and
// position helpers, tab-aware column arithmetic, character-class scans for the word commands,
// case mapping and 8-bit text decoding.
#include "ui/editor/data/SxEditTypes.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringView>

#include <functional>

namespace tolvane {

// Wide characters are the platform's own text; the 8-bit fallbacks of older systems are not
// needed here.
constexpr bool UnicodePlatform = true;

// The code page of the program's 8-bit text. On Linux that is UTF-8.
constexpr int CP_UTF8 = 65001;

// min(value, high), then max with low: low wins when low > high.
int Clamp(int value, int low, int high);
void SwapInts(int &a, int &b);
// The earlier position (line first, then character); b when they are equal.
TBufferCoord MinBufferCoord(const TBufferCoord &a, const TBufferCoord &b);

// Display columns of text: a tab advances to the next multiple of tabWidth, any other
// character takes one column; the text ends at its first zero character.
int TabExpandedLength(QStringView text, int tabWidth);
// The 1-based display column at which the character with the 1-based index starts.
int CharIndexToColumn(int index, int tabWidth, QStringView line);

using TSxCharTest = std::function<bool(QChar)>;
// The 1-based index of the first character at or after start (1-based) that passes the test;
// 0 when start is outside the line or no character passes.
int ScanForward(QStringView line, int start, const TSxCharTest &test);
// The 1-based index of the last character at or before start that passes the test, scanning
// down to 1; 0 when start is outside the line or no character passes.
int ScanBackward(QStringView line, int start, const TSxCharTest &test);

// The 0-based position of the first zero character, LF or CR (the length when there is none);
// -1 for a null text.
qsizetype FindLineEnd(QStringView text);

// Case mapping character by character (simple Unicode mapping, never locale dependent), so a
// mapped text keeps its length and its positions.
QChar UpperCaseChar(QChar c);
QChar LowerCaseChar(QChar c);
// Maps count characters in place; answers count.
int UpperCaseBuffer(QChar *buffer, int count);
int LowerCaseBuffer(QChar *buffer, int count);
// A mapped copy; a text that the mapping leaves unchanged is shared, not copied.
QString UpperCaseText(const QString &text);
QString LowerCaseText(const QString &text);

QString RepeatChar(QChar c, int count);
// The text without the characters <= U+0020 at both ends.
QString TrimBlanks(const QString &text);

// True when the character converts to the 8-bit code page (UTF-8 here: every character but a
// lone surrogate).
bool CharFitsCodePage(QChar c);
// The code page of a locale name ("de_DE.UTF-8", "German_Germany.1252", "pl_PL.CP1250"): the
// number or "CP" number after the dot (at most 6 characters); UTF-8 for "UTF-8"; the program's
// 8-bit code page (UTF-8) for anything else.
int CodePageFromLocale(const QString &locale);
// The bytes decoded in the code page; a code page this system cannot decode reads as Latin-1,
// so no byte is lost.
QString MultiByteToText(const QByteArray &bytes, int codePage);

} // namespace tolvane
