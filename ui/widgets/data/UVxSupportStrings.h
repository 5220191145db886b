#pragma once
#include <QChar>
#include <QString>

namespace tolvane {

// Word and caret routines of the widgets and the second editor; they need Qt Core only, so the
// editor's model links them without the drawing side of UVxSupportUtils.
// Positions are 1-based character indexes; a blank is U+0020 only.

// The characters that end a word: NUL, line feed, carriage return, blank and
// " # % ' ( ) * + , - . / : ; < = > [ \ ] { }
bool IsWordSeparator(QChar c);

// The word around the position; the separator itself when the position is on one; empty
// outside the text.
QString ExtractWordAt(const QString &text, int position);
// The word around the position, or the word just before it when the position is on the
// separator that follows a word; first and end (one past the last character) tell where it is.
// Outside the text: empty, first and end untouched.
QString ExtractWordBoundsAt(const QString &text, int position, int &first, int &end);
// The word at the position or, on a separator, the next one; first and last are its first and
// final positions.
QString ExtractNextWordAt(const QString &text, int position, int &first, int &last);
// Column and line (0-based) of the last character of the text inserted at the caret.
void CaretAfterText(const QString &text, int caretColumn, int caretLine, int &column,
                    int &line);
// Column and line (0-based) of a position; both -1 outside 0..length.
void PositionToColumnLine(const QString &text, int position, int &column, int &line);
// Position of the first non-blank; length + 1 when there is none.
int FirstNonBlankPos(const QString &text);
QString InvertLetterCase(const QString &text);

} // namespace tolvane
