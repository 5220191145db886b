/*
 * Gives the widgets free functions for cutting text, converting numbers, splitting paths, fitting
 * text to a pixel width and sending events. Character positions count from 1 while Qt's indexes
 * count from 0, so the bodies shift by one. The number readers filter their text with KeepChars
 * before converting it, and path shortening searches with MostThatFits. The list behind
 * PendingMessages is shared state: a TPendingMessageEvent enters itself on construction and leaves
 * on destruction or Discard, and DiscardPendingMessage searches it.
 */
#include "ui/widgets/data/UVxSupportUtils.h"

#include "platform/UFormatSettings.h"
#include "ui/widgets/data/USuBase.h"
#include "ui/widgets/data/UVxLibException.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QTextLayout>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>

namespace tolvane {

namespace {

// Keeps the characters for which keep answers true.
template <class F> QString KeepChars(const QString &text, F keep)
{
    QString result;
    for (QChar c : text)
        if (keep(c))
            result += c;
    return result;
}

} // namespace

int FindSubstringFrom(const QString &substring, const QString &text, int start)
{
    start = std::max(start, 1);
    // From start on, size - start + 1 characters are left to search. In "abcabc", "bc" from 3 is
    // looked for from index 2, found at index 4 and answered as 5; a miss turns indexOf's -1 into
    // 0.
    if (substring.isEmpty() || text.isEmpty() || text.size() - start + 1 < substring.size())
        return 0;
    return static_cast<int>(text.indexOf(substring, start - 1)) + 1;
}

// Steps over index separators, then cuts up to the next one or the end. With "a;b;c" and index 1,
// position goes from 1 to 3, next is 4 and "b" comes back; with too few separators the result is
// null.
QString ExtractSeparatedPart(const QString &text, int index, const QString &separator, int start)
{
    start = std::max(start, 1);
    // A first part is empty when the whole separator stands at the start, not only its first
    // character: ":a::b" with "::" has ":a" as its first part.
    if (text.isEmpty() || separator.isEmpty() || start > text.size() || index < 0 ||
        (index == 0 && SubstringMatchesAt(text, start, separator)))
        return QString();
    int position = start;
    for (int i = 0; i < index; ++i) {
        const int found = FindSubstringFrom(separator, text, position);
        if (found == 0)
            return QString();
        position = found + static_cast<int>(separator.size());
        if (position > text.size())
            return QString();
    }
    const int next = FindSubstringFrom(separator, text, position);
    return next == 0 ? text.mid(position - 1) : text.mid(position - 1, next - position);
}

QString ReplaceAllSubstrings(const QString &text, const QString &searched,
                             const QString &replacement, int start)
{
    // An empty searched text is found at each index without from getting past the end, so the loop
    // below would not stop.
    if (searched.isEmpty())
        return text;
    QString result = text;
    qsizetype from = std::max(start, 1) - 1;
    while (from <= result.size()) {
        const qsizetype found = result.indexOf(searched, from);
        if (found < 0)
            break;
        result.replace(found, searched.size(), replacement);
        from = found + replacement.size();
    }
    return result;
}

bool SubstringMatchesAt(const QString &text, int position, const QString &substring)
{
    // Has to come before the clamp, whose upper bound of 0 would lie below its lower bound of 1,
    // which std::clamp does not allow.
    if (text.isEmpty())
        return substring.isEmpty();
    position = std::clamp(position, 1, static_cast<int>(text.size()));
    return QStringView(text).mid(position - 1).startsWith(substring);
}

bool ContainsChar(QChar character, const QString &text)
{
    return text.contains(character);
}

bool ContainsAnyChar(const QString &characters, const QString &text)
{
    return std::any_of(characters.begin(), characters.end(),
                       [&](QChar c) { return text.contains(c); });
}

QString FillWithChar(int count, QChar character)
{
    // PadLeftWithChar counts on a negative count giving nothing when its text is already long
    // enough.
    return count > 0 ? QString(count, character) : QString();
}

QString MakeSpaces(int count)
{
    return FillWithChar(count, u' ');
}

QString CharRun(int count, QChar character)
{
    return FillWithChar(count, character);
}

QString PadLeftWithChar(const QString &text, int length, QChar character)
{
    return FillWithChar(length - static_cast<int>(text.size()), character) + text;
}

QString StripLeadingBlanks(const QString &text)
{
    return text.mid(FirstNonBlankPos(text) - 1);
}

QString StripTrailingBlanks(const QString &text)
{
    qsizetype length = text.size();
    while (length > 0 && text.at(length - 1) == u' ')
        --length;
    return text.left(length);
}

QString StripOuterBlanks(const QString &text)
{
    return StripLeadingBlanks(StripTrailingBlanks(text));
}

QString RemoveChar(const QString &text, QChar character)
{
    return QString(text).remove(character);
}

QString SubstituteText(const QString &text, const QString &searched, const QString &replacement)
{
    return ReplaceAllSubstrings(text, searched, replacement, 1);
}

// Suits repeated calls with one position variable. "a,b" split at "," gives "a" and position 3,
// then "b" and position 4, past the end; further calls give empty tokens and leave the position
// there.
QString NextDelimitedToken(const QString &text, int &position, const QString &delimiters)
{
    position = std::max(position, 1); // positions count from 1
    const int start = position;
    while (position <= text.size() && !delimiters.contains(text.at(position - 1)))
        ++position;
    const QString token = text.mid(start - 1, position - start);
    if (position <= text.size())
        ++position; // past the delimiter
    return token;
}

namespace {

// Bases outside 2..36 are a caller's mistake: base 1 would never end, base 0 divide by zero.
void CheckBase(int base)
{
    if (base > 36)
        throw EVxLibException(QStringLiteral("Base > 36 not supported"));
    if (base < 2)
        throw EVxLibException(QStringLiteral("Base must be greater than 1"));
}

} // namespace

QString IntegerToBaseText(int64_t value, int base, int digits)
{
    CheckBase(base);
    // The loop below produces no digits for zero, so "0" is supplied here, even for a digit count
    // of 0.
    if (value == 0)
        return PadLeftWithChar(QStringLiteral("0"), digits, u'0');
    // The magnitude as unsigned, so that the most negative value has one too; a negative value is
    // its magnitude's digits after a minus sign, which BaseTextToInteger reads back.
    uint64_t rest = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // Digits come out lowest first, hence the prepend. 255 in base 16 with 4 digits gives "00FF";
    // -255 gives "-00FF", because the sign goes on after the padding and is not counted as a
    // digit.
    QString result;
    while (rest != 0) {
        const auto digit = static_cast<int>(rest % uint64_t(base));
        result.prepend(QChar(digit < 10 ? u'0' + digit : u'A' + digit - 10));
        rest /= uint64_t(base);
    }
    result = PadLeftWithChar(result, digits, u'0');
    return value < 0 ? u'-' + result : result;
}

int64_t BaseTextToInteger(const QString &text, int base)
{
    CheckBase(base);
    const QString upper = text.toUpper();
    const bool negative = upper.startsWith(u'-');
    uint64_t result = 0, place = 1; // unsigned: overlong texts wrap instead of overflowing
    // Runs from the last digit to the first while place grows by the base, and stops before a
    // leading minus. "-1f" in base 16 adds 15 * 1 and 1 * 16, then negates 31. An empty text gives
    // 0.
    for (qsizetype i = upper.size() - 1; i >= (negative ? 1 : 0); --i) {
        const int code = upper.at(i).unicode();
        const int digit = code <= 0x40 ? code - 48 : code - 55;
        result += static_cast<uint64_t>(static_cast<int64_t>(digit)) * place;
        place *= static_cast<uint64_t>(base);
    }
    return static_cast<int64_t>(negative ? 0 - result : result);
}

Currency TextToCurrencyDef(const QString &text, Currency defaultValue)
{
    if (text.isNull())
        return defaultValue;
    const QChar decimal = FormatSettings().DecimalSeparator;
    // Letters, blanks and currency signs fall away, so "$1,234.50" with a point as decimal
    // separator reaches TryStrToCurr as "1234.50".
    const QString kept = KeepChars(text, [&](QChar c) {
        return c == u'+' || c == u'-' || (c >= u'0' && c <= u'9') || c == decimal;
    });
    Currency value;
    try {
        if (TryStrToCurr(kept, value))
            return value;
    } catch (const Exception &) {
    }
    return defaultValue;
}

bool TryTextToFloatLoose(const QString &text, QChar decimalSeparator, double &value)
{
    if (text.isNull())
        return false;
    TFormatSettings settings = FormatSettings();
    if (settings.DecimalSeparator.isNull())
        settings.DecimalSeparator = u'.';
    if (settings.ThousandSeparator.isNull())
        settings.ThousandSeparator = u'.';
    if (decimalSeparator != u' ')
        settings.DecimalSeparator = decimalSeparator;
    // A point takes over when the expected separator is absent: "1.5" reads as 1.5 even where the
    // comma is the separator. In "1.234,5" the comma is present, so the point is dropped and
    // "1234,5" remains.
    if (text.contains(u'.') && !text.contains(settings.DecimalSeparator))
        settings.DecimalSeparator = u'.';
    const QChar decimal = settings.DecimalSeparator;
    QString kept = KeepChars(text, [&](QChar c) {
        return c == u'+' || c == u'-' || (c >= u'0' && c <= u'9') || c == u'E' || c == u'e' ||
               c == decimal;
    });
    if (kept.isEmpty())
        return false;
    // A minus or separator at the end still lacks its digits: with a decimal comma "12," becomes
    // "12,0", and "1E-" becomes "1E-0".
    if (kept.endsWith(u'-') || kept.endsWith(decimal))
        kept += u'0';
    return TryStrToFloat(kept, value, settings);
}

double TextToFloatLooseDef(const QString &text, QChar decimalSeparator, double defaultValue)
{
    double value;
    return TryTextToFloatLoose(text, decimalSeparator, value) ? value : defaultValue;
}

QString NormalizeNumberText(const QString &text, QChar decimalSeparator, QChar thousandSeparator)
{
    QString result = StripOuterBlanks(text);
    // With equal separators this would delete the decimal separator as well.
    if (decimalSeparator != thousandSeparator)
        result.remove(thousandSeparator);
    // A point or comma that has neither role counts as a decimal separator. With a decimal point
    // and a blank for thousands, "1 234,5" first loses its blank and then becomes "1234.5".
    for (QChar mark : {QChar(u'.'), QChar(u',')})
        if (decimalSeparator != mark && thousandSeparator != mark)
            result.replace(mark, decimalSeparator);
    result = KeepChars(result, [&](QChar c) {
        return c == u'+' || c == u'-' || (c >= u'0' && c <= u'9') || c == decimalSeparator ||
               c == thousandSeparator;
    });
    if (result.isEmpty())
        return QStringLiteral("0");
    if (result == u"-")
        return QStringLiteral("-0");
    return result;
}

// Puts years 0 to 99 into the hundred years from the pivot on; 100 counts as 0, and other years
// come back unchanged. A pivot below 100 counts from 1900, so 50 means 1950: year 49 becomes 1949,
// lies before the pivot and moves to 2049, while 50 gives 1950.
int MakeYear4Digit(int year, int pivot)
{
    if (pivot < 0)
        throw EVxLibException(QStringLiteral("VxSupportUtils.MakeYear4Digit: Pivot < 0"));
    if (year == 100)
        year = 0;
    if (pivot == 100)
        pivot = 0;
    if (pivot < 100)
        pivot += 1900;
    if (year < 0 || year > 99)
        return year;
    year += pivot / 100 * 100;
    if (year < pivot)
        year += 100;
    return year;
}

bool IsValidFileName(const QString &name)
{
    return !name.isEmpty() && !ContainsAnyChar(QStringLiteral("/<>\"?*|"), name);
}

QString ToLongFileName(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.fileName() : QString();
}

QString ToShortFileName(const QString &path)
{
    return ToLongFileName(path);
}

QString ToLongPath(const QString &path)
{
    QString result;
    qsizetype slash = path.lastIndexOf(u'/');
    QString rest = path;
    // Works from the last component back. rest still holds the whole leading path, so the
    // existence test gets a full path and not a bare name. "/usr/share" prepends "/share", then
    // "/usr", and leaves rest empty. The first component of a relative path has no slash before it
    // and is joined on untested.
    while (slash >= 0) {
        result.prepend(u'/' + ToLongFileName(rest));
        rest = rest.left(slash);
        slash = rest.lastIndexOf(u'/');
    }
    return rest + result;
}

QString ToShortPath(const QString &path)
{
    return ToLongPath(path);
}

// Parts the line at the first blank outside quotes, where codes below U+0020, such as a tab, count
// as blanks too. A quoted program loses its quotes, so "my prog" -a gives my prog and -a; quotes
// further inside an unquoted program stay in it. A quote without a partner runs to the end and
// leaves the parameters empty.
void SplitCommandLine(const QString &commandLine, QString &program, QString &parameters)
{
    const qsizetype length = commandLine.size();
    qsizetype i = 0;
    if (length > 0 && commandLine.at(0) == u'"') {
        const qsizetype closing = commandLine.indexOf(u'"', 1);
        i = closing < 0 ? length : closing;
        program = commandLine.mid(1, i - 1);
        if (i < length)
            ++i;
    } else {
        while (i < length && commandLine.at(i) > u' ') {
            if (commandLine.at(i) == u'"') {
                const qsizetype closing = commandLine.indexOf(u'"', i + 1);
                i = closing < 0 ? length : closing;
            }
            if (i < length)
                ++i;
        }
        program = commandLine.left(i);
    }
    while (i < length && commandLine.at(i) <= u' ')
        ++i;
    parameters = commandLine.mid(i);
}

uint32_t ModuleFileVersionHigh(const QString &)
{
    return 0;
}

uint32_t ShellDllVersion()
{
    static const uint32_t version = ModuleFileVersionHigh(QStringLiteral("shell32.dll"));
    return version;
}

namespace {

// The most of 0..most that still fits when the width grows with it, found by halving (a long
// text is measured a few dozen times, not once per character); -1 when not even 0 fits.
qsizetype MostThatFits(qsizetype most, const std::function<bool(qsizetype)> &fits)
{
    qsizetype found = -1;
    // Between rounds, counts up to found fit and counts above high do not, which requires that
    // fits stays false once it has turned false. With most 6 and 4 fitting, the tries are 3, 5 and
    // 4. A negative most skips the loop and gives -1.
    for (qsizetype low = 0, high = most; low <= high;) {
        const qsizetype middle = low + (high - low) / 2;
        if (fits(middle)) {
            found = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return found;
}

// The text with characters from its middle replaced by the ellipsis, keeping as many as fit
// from both ends (one more at the front on an odd count); empty when not even the ellipsis fits.
QString CutMiddleToWidth(const QString &text, const QFontMetrics &metrics, int width,
                         const QString &ellipsis)
{
    const auto cut = [&](qsizetype kept) {
        qsizetype front = (kept + 1) / 2;
        qsizetype back = kept - front;
        // A character outside the basic plane stays whole on either side of the cut.
        if (front > 0 && text.at(front - 1).isHighSurrogate())
            --front;
        if (back > 0 && text.at(text.size() - back).isLowSurrogate())
            --back;
        return text.left(front) + ellipsis + text.right(back);
    };
    // Starting from size - 1 makes at least one character give way to the ellipsis. For an empty
    // text that is -1, and the result is empty.
    const qsizetype kept = MostThatFits(text.size() - 1, [&](qsizetype kept) {
        return metrics.horizontalAdvance(cut(kept)) <= width;
    });
    return kept < 0 ? QString() : cut(kept);
}

} // namespace

QString ShortenPathToWidth(const QString &path, const QFontMetrics &metrics, int width,
                           const QString &ellipsis)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash > 0) {
        // Folders go from the end of the folder part: the file name stays whole.
        const QString tail = ellipsis + path.mid(slash);
        const auto shortened = [&](qsizetype keep) {
            qsizetype front = keep;
            if (front > 0 && path.at(front - 1).isHighSurrogate())
                --front;
            return path.left(front) + tail;
        };
        // In "/home/user/file.txt" the last slash is at index 10, so the longest try keeps 9
        // characters: "/home/use.../file.txt". Keeping 0 gives ".../file.txt"; if that is too
        // wide, keep is -1 and the cut below takes over.
        const qsizetype keep = MostThatFits(slash - 1, [&](qsizetype keep) {
            return metrics.horizontalAdvance(shortened(keep)) <= width;
        });
        if (keep >= 0)
            return shortened(keep);
    }
    // No folder to drop, or the file name alone is too wide: the middle of the text goes.
    return CutMiddleToWidth(path, metrics, width, ellipsis);
}

qreal StackTextLines(QTextLayout &layout, int width)
{
    layout.beginLayout();
    qreal height = 0;
    // createLine answers an invalid line once the text is used up. The width must be set before
    // the height is read, because it decides where the line breaks.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

QString ShortenTextToWidth(const QString &text, const QFontMetrics &metrics, int width)
{
    QString result = text;
    // Three dots for two characters is the first try: "abcdef" goes to "abcd...", then "abc...",
    // one character less per round. The test for "..." ends the loop where even the dots are too
    // wide.
    qsizetype keep = text.size() - 2;
    while (metrics.horizontalAdvance(result) > width && result != u"...") {
        keep = std::max<qsizetype>(keep, 0);
        // A character outside the basic plane goes whole, never half of it.
        if (keep > 0 && text.at(keep - 1).isHighSurrogate())
            --keep;
        result = text.left(keep) + QStringLiteral("...");
        --keep;
    }
    return result;
}

void DrawTextOnCanvas(QPainter &painter, const QString &text, int length, const QRect &rect,
                      int flags)
{
    painter.drawText(rect, flags, length < 0 ? text : text.left(length));
}

void BlitCanvasRect(QPainter &destination, int x, int y, int width, int height,
                    const QImage &source, int sourceX, int sourceY,
                    QPainter::CompositionMode mode)
{
    const QPainter::CompositionMode previous = destination.compositionMode();
    destination.setCompositionMode(mode);
    destination.drawImage(QRect(x, y, width, height), source,
                          QRect(sourceX, sourceY, width, height));
    // Puts the caller's mode back, so later drawing with this painter is not affected.
    destination.setCompositionMode(previous);
}

int RectAbsWidth(const QRect &rect)
{
    return std::abs(rect.width());
}

int RectAbsHeight(const QRect &rect)
{
    return std::abs(rect.height());
}

bool SendMessageWithRect(QObject *receiver, QEvent::Type type, QRect &rect)
{
    // sendEvent returns after the event has been handled and takes no ownership, so an event on
    // the stack will do. Its Rect refers to the caller's rectangle, which therefore holds what the
    // receiver wrote.
    TRectMessageEvent event(type, rect);
    return QCoreApplication::sendEvent(receiver, &event);
}

bool CheckOSResult(bool value)
{
    if (!value)
        throw ESuWin32Error(QString());
    return value;
}

namespace {

// The messages posted through this layer and not yet delivered, oldest first.
std::deque<TPendingMessageEvent *> &PendingMessages()
{
    // Holds plain pointers and owns nothing: Qt deletes the posted events, and their destructor
    // takes them out here.
    static std::deque<TPendingMessageEvent *> messages;
    return messages;
}

void Unqueue(TPendingMessageEvent *message)
{
    auto &messages = PendingMessages();
    // A message missing from the list is no error: a discarded one has already left when its
    // destructor calls this again.
    messages.erase(std::remove(messages.begin(), messages.end(), message), messages.end());
}

} // namespace

TPendingMessageEvent::TPendingMessageEvent(QObject *receiver, QEvent::Type type, int exitCode)
    : QEvent(type), FReceiver(receiver), FExitCode(exitCode)
{
    PendingMessages().push_back(this);
}

// Qt deletes a posted event once it is delivered, or dropped with its receiver.
TPendingMessageEvent::~TPendingMessageEvent() { Unqueue(this); }

void TPendingMessageEvent::Discard()
{
    Unqueue(this);
    // t is the type field inherited from QEvent. The object still belongs to Qt's event queue, so
    // it must not be deleted here.
    t = QEvent::None;
}

void PostPendingMessage(QObject *receiver, QEvent::Type type, int exitCode)
{
    QCoreApplication::postEvent(receiver, new TPendingMessageEvent(receiver, type, exitCode));
}

bool DiscardPendingMessage(QObject *receiver, QEvent::Type type)
{
    const auto &messages = PendingMessages();
    const auto found = std::find_if(messages.begin(), messages.end(), [&](auto *message) {
        return message->Receiver() == receiver && message->type() == type;
    });
    if (found == messages.end())
        return false;
    // The pointer is copied out first, because Discard erases the entry and so invalidates the
    // iterator.
    TPendingMessageEvent *message = *found;
    const int exitCode = message->ExitCode();
    message->Discard();
    // The request to quit must outlive the removal, so it goes to the end of the queue as a new
    // event.
    if (type == QEvent::Quit)
        PostPendingMessage(receiver, QEvent::Quit, exitCode);
    return true;
}

} // namespace tolvane
