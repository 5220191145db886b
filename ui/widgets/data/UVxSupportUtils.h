#pragma once
#include "platform/UCurrency.h"
#include "ui/widgets/data/UVxSupportStrings.h"

#include <QChar>
#include <QEvent>
#include <QPainter>
#include <QRect>
#include <QString>

#include <cstdint>

class QFontMetrics;
class QImage;
class QTextLayout;
class QObject;

namespace tolvane {

// Free text, number and file-name routines of the widgets (the word and caret routines, which
// need Qt Core only, are in UVxSupportStrings.h).
// Positions are 1-based character indexes; a blank is U+0020 only.

// Case-sensitive position of the substring at or after start; 0 when not found.
int FindSubstringFrom(const QString &substring, const QString &text, int start);
// The 0-based index-th part of the text from start on, parts split by the separator.
QString ExtractSeparatedPart(const QString &text, int index, const QString &separator,
                             int start = 1);
// Replaces each occurrence at or after start, left to right; inserted text is not searched.
QString ReplaceAllSubstrings(const QString &text, const QString &searched,
                             const QString &replacement, int start = 1);
// The text at the position (clamped into the text) begins with the substring.
bool SubstringMatchesAt(const QString &text, int position, const QString &substring);
bool ContainsChar(QChar character, const QString &text);
bool ContainsAnyChar(const QString &characters, const QString &text);

QString FillWithChar(int count, QChar character);
QString MakeSpaces(int count);
QString CharRun(int count, QChar character);
// The text prefixed with the character up to the length; a longer text is returned unchanged.
QString PadLeftWithChar(const QString &text, int length, QChar character);
QString StripLeadingBlanks(const QString &text);
QString StripTrailingBlanks(const QString &text);
QString StripOuterBlanks(const QString &text);
QString RemoveChar(const QString &text, QChar character);
QString SubstituteText(const QString &text, const QString &searched, const QString &replacement);
// The characters from the position up to the next one of the delimiters (or the end); the
// position then stands after that delimiter. Positions count from 1; one below reads from 1.
QString NextDelimitedToken(const QString &text, int &position, const QString &delimiters);

// Digits 0-9 then A-Z of the value, padded with "0" to the digit count; a negative value is
// its magnitude's digits after a minus sign. Throws on a base outside 2..36.
QString IntegerToBaseText(int64_t value, int base, int digits);
// Reads the digits without checking them.
int64_t BaseTextToInteger(const QString &text, int base);
// Reads the sign, digits and decimal separator of the text as money; the default when it
// cannot.
Currency TextToCurrencyDef(const QString &text, Currency defaultValue);
// Reads a number loosely, ignoring all but signs, digits, exponent letters and the decimal
// separator; a blank separator means the user's.
bool TryTextToFloatLoose(const QString &text, QChar decimalSeparator, double &value);
double TextToFloatLooseDef(const QString &text, QChar decimalSeparator, double defaultValue);
// An edited number made readable: thousand separators dropped, points and commas made the
// decimal separator, other characters dropped; "0" or "-0" for nothing left.
QString NormalizeNumberText(const QString &text, QChar decimalSeparator,
                            QChar thousandSeparator);
// A two-digit year moved into the century window that starts at the pivot.
int MakeYear4Digit(int year, int pivot);

// Not empty and none of / < > " ? * |.
bool IsValidFileName(const QString &name);
// The name of the path's last component as the file system holds it; empty when missing.
// Files here have one name only, so the short and long forms agree.
QString ToLongFileName(const QString &path);
QString ToShortFileName(const QString &path);
// Every component of the path as the file system holds it; a missing one is left empty.
QString ToLongPath(const QString &path);
QString ToShortPath(const QString &path);
void SplitCommandLine(const QString &commandLine, QString &program, QString &parameters);
// High 32 bits of a file's version resource (major in the high word). Files here carry no
// version resource, so both give 0.
uint32_t ModuleFileVersionHigh(const QString &fileName);
uint32_t ShellDllVersion();

// The path with folders in its middle replaced by the ellipsis until it fits the width; when
// dropping folders is not enough, characters from the middle of the text go instead. Empty
// when not even the ellipsis fits.
QString ShortenPathToWidth(const QString &path, const QFontMetrics &metrics, int width,
                           const QString &ellipsis = QStringLiteral("..."));
// Lays the layout's text out in lines of the width, each below the one before from 0, with the
// layout's own options; answers the lines' height.
qreal StackTextLines(QTextLayout &layout, int width);
// The text cut at the end and "..." appended until it fits the width; never less than "...".
QString ShortenTextToWidth(const QString &text, const QFontMetrics &metrics, int width);
// Draws the first length characters into the rectangle with Qt alignment and text flags.
void DrawTextOnCanvas(QPainter &painter, const QString &text, int length, const QRect &rect,
                      int flags);
void BlitCanvasRect(QPainter &destination, int x, int y, int width, int height,
                    const QImage &source, int sourceX, int sourceY,
                    QPainter::CompositionMode mode);
int RectAbsWidth(const QRect &rect);
int RectAbsHeight(const QRect &rect);

// An event that carries the address of a rectangle for its receiver to read or fill.
class TRectMessageEvent : public QEvent
{
public:
    TRectMessageEvent(QEvent::Type type, QRect &rect) : QEvent(type), Rect(rect) {}
    QRect &Rect;
};
// Sends the event at once; answers whether the receiver took it.
bool SendMessageWithRect(QObject *receiver, QEvent::Type type, QRect &rect);
// The value when true; raises the system's last error otherwise.
bool CheckOSResult(bool value);
// A message posted through PostPendingMessage. Qt can only drop every posted event of a
// type at once, so the messages this layer posts are kept in a queue of their own and
// DiscardPendingMessage takes back exactly one of them.
class TPendingMessageEvent : public QEvent
{
public:
    TPendingMessageEvent(QObject *receiver, QEvent::Type type, int exitCode);
    ~TPendingMessageEvent() override;
    TPendingMessageEvent(const TPendingMessageEvent &) = delete;
    TPendingMessageEvent &operator=(const TPendingMessageEvent &) = delete;
    QObject *Receiver() const { return FReceiver; }
    int ExitCode() const { return FExitCode; }
    // Still posted, but delivered as an event nobody handles.
    void Discard();

private:
    QObject *FReceiver;
    int FExitCode;
};
// Posts a message of the given type to the receiver; a quit message carries its exit code.
void PostPendingMessage(QObject *receiver, QEvent::Type type, int exitCode = 0);
// Removes the oldest pending message of the type posted to the receiver and answers whether
// there was one; a quit message removed is posted again with its exit code.
bool DiscardPendingMessage(QObject *receiver, QEvent::Type type);

} // namespace tolvane
