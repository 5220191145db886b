#pragma once
#include <QByteArray>
#include <QChar>
#include <QString>

namespace tolvane {

class TStringList;

// Small stateless routines for texts. Positions are 0-based; comparisons are case-sensitive
// unless stated.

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

} // namespace tolvane
