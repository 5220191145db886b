/*
 * Holds the setters and the computations behind the editor's settings objects, and the firing
 * logic of the notification chain. Most setters go through one helper that stores a value and
 * calls the object's OnChange only when it differs; the others compare, clamp or copy first and
 * then notify. The gutter keeps two digit counts, the configured one and the one in use, and
 * number formatting and pixel width both read the latter, so UpdateAutoSizeDigits has to run
 * before them when the line count changes. The chain calls its handlers in order and lets an
 * optional exception handler decide whether an error ends the round.
 */
#include "ui/editor/data/SxEditMiscClasses.h"

#include <algorithm>

namespace tolvane {

namespace {

// Stores the value and tells the owner, only when it differs.
template <class T> void Store(T &field, T value, const std::function<void()> &onChange)
{
    if (field == value)
        return;
    // Stored before the callback runs, so a handler that reads the getter already sees the new
    // value.
    field = value;
    if (onChange)
        onChange();
}

// For changes that Store cannot express: several fields copied at once, a value compared
// beforehand, or one reported even when it is unchanged.
void Notify(const std::function<void()> &onChange)
{
    if (onChange)
        onChange();
}

} // namespace

void TSxSelectedColor::SetBackground(TColor value)
{
    Store(FBackground, value, OnChange);
}

void TSxSelectedColor::SetForeground(TColor value)
{
    Store(FForeground, value, OnChange);
}

void TSxSelectedColor::Assign(const TSxSelectedColor &source)
{
    // Copied field by field so that this object keeps its own OnChange instead of taking over the
    // source's.
    FBackground = source.FBackground;
    FForeground = source.FForeground;
    Notify(OnChange);
}

QString TSxGutter::DefaultFont()
{
    return QStringLiteral("Courier New,8,-1,5,400,0,0,0,0,0");
}

void TSxGutter::SetAutoSize(bool value)
{
    Store(FAutoSize, value, OnChange);
}

void TSxGutter::SetBorderStyle(TSxGutterBorderStyle value)
{
    FBorderStyle = value;
    Notify(OnChange);
}

void TSxGutter::SetColor(TColor value)
{
    Store(FColor, value, OnChange);
}

void TSxGutter::SetBorderColor(TColor value)
{
    Store(FBorderColor, value, OnChange);
}

void TSxGutter::SetCursor(int value)
{
    Store(FCursor, value, OnChange);
}

void TSxGutter::SetDigitCount(int value)
{
    // Clamped before the comparison, so 20 set over 12 counts as no change and stays silent.
    value = std::clamp(value, 2, 12);
    if (FDigitCount == value)
        return;
    FDigitCount = value;
    // The count in use restarts from the configured one; a later UpdateAutoSizeDigits may widen it
    // again.
    FAutoSizeDigitCount = value;
    Notify(OnChange);
}

void TSxGutter::SetFont(const QString &value)
{
    Store(FFont, value, OnChange);
}

void TSxGutter::SetFontColor(TColor value)
{
    Store(FFontColor, value, OnChange);
}

void TSxGutter::SetLeadingZeros(bool value)
{
    Store(FLeadingZeros, value, OnChange);
}

void TSxGutter::SetLeftOffset(int value)
{
    Store(FLeftOffset, std::max(value, 0), OnChange);
}

void TSxGutter::SetRightOffset(int value)
{
    Store(FRightOffset, std::max(value, 0), OnChange);
}

void TSxGutter::SetShowLineNumbers(bool value)
{
    Store(FShowLineNumbers, value, OnChange);
}

void TSxGutter::SetUseFontStyle(bool value)
{
    Store(FUseFontStyle, value, OnChange);
}

void TSxGutter::SetVisible(bool value)
{
    Store(FVisible, value, OnChange);
}

void TSxGutter::SetWidth(int value)
{
    Store(FWidth, std::max(value, 0), OnChange);
}

void TSxGutter::SetZeroStart(bool value)
{
    Store(FZeroStart, value, OnChange);
}

void TSxGutter::SetLineNumberStart(int value)
{
    // Compared before clamping: setting -5 over 0 still reports a change.
    if (FLineNumberStart == value)
        return;
    FLineNumberStart = std::max(value, 0);
    FZeroStart = FLineNumberStart == 0;
    Notify(OnChange);
}

void TSxGutter::SetGradient(bool value)
{
    Store(FGradient, value, OnChange);
}

void TSxGutter::SetGradientStartColor(TColor value)
{
    Store(FGradientStartColor, value, OnChange);
}

void TSxGutter::SetGradientEndColor(TColor value)
{
    Store(FGradientEndColor, value, OnChange);
}

void TSxGutter::SetGradientSteps(int value)
{
    if (FGradientSteps == value)
        return;
    FGradientSteps = std::max(value, 2);
    Notify(OnChange);
}

void TSxGutter::Assign(const TSxGutter &source)
{
    const int cursor = FCursor;
    // The whole-object copy below also overwrites the cursor and OnChange, so both are set aside
    // first and put back before notifying. Otherwise the source's listener would be called in
    // place of this gutter's.
    auto onChange = std::move(OnChange);
    *this = source;
    FCursor = cursor;
    OnChange = std::move(onChange);
    Notify(OnChange);
}

void TSxGutter::UpdateAutoSizeDigits(int lineCount)
{
    // Without automatic sizing the configured count applies, and it is restored here without
    // firing OnChange.
    if (!(FVisible && FAutoSize && FShowLineNumbers)) {
        FAutoSizeDigitCount = FDigitCount;
        return;
    }
    // The highest number shown follows the same three cases as FormatLineNumber, and the two must
    // stay in step. With 9950 lines starting at 100 it is 9950 + 100 - 1 = 10049, which needs 5
    // digits.
    int highest = lineCount;
    if (FZeroStart)
        highest = lineCount - 1;
    else if (FLineNumberStart > 1)
        highest = lineCount + FLineNumberStart - 1;
    // FDigitCount is the lower limit: with 4 configured, 50 lines still use 4 digits, and 12345
    // lines use 5.
    const int digits = std::max(static_cast<int>(QString::number(highest).size()), FDigitCount);
    Store(FAutoSizeDigitCount, digits, OnChange);
}

QString TSxGutter::FormatLineNumber(int line) const
{
    int shown = line;
    if (FZeroStart)
        shown = line - 1;
    else if (FLineNumberStart > 1)
        shown = line + FLineNumberStart - 1;
    QString text = QString::number(shown).rightJustified(FAutoSizeDigitCount, u' ');
    // Only the padding blanks are replaced: 42 in 4 characters becomes 0042. The justified text is
    // never shorter than the digit count, so the index stays inside it.
    if (FLeadingZeros)
        for (int i = 0; i < FAutoSizeDigitCount - 1 && text[i] == u' '; ++i)
            text[i] = u'0';
    return text;
}

int TSxGutter::RealWidth(int charWidth) const
{
    if (!FVisible)
        return 0;
    // With line numbers on, the width is computed and FWidth is ignored: offsets 16 and 2, 4
    // digits and 8-pixel cells give 16 + 2 + 32 + 2 = 52.
    if (FShowLineNumbers)
        return FLeftOffset + FRightOffset + FAutoSizeDigitCount * charWidth + 2;
    return FWidth;
}

void TSxBookMarkOpt::SetBookmarkImages(TCustomImageList *value)
{
    if (FBookmarkImages == value)
        return;
    FBookmarkImages = value;
    // Called after the new list is stored and before OnChange, for a null list too.
    if (RequestFreeNotification)
        RequestFreeNotification(value);
    Notify(OnChange);
}

void TSxBookMarkOpt::SetDrawBookmarksFirst(bool value)
{
    Store(FDrawBookmarksFirst, value, OnChange);
}

void TSxBookMarkOpt::SetGlyphsVisible(bool value)
{
    Store(FGlyphsVisible, value, OnChange);
}

void TSxBookMarkOpt::SetLeftMargin(int value)
{
    Store(FLeftMargin, value, OnChange);
}

void TSxBookMarkOpt::SetXoffset(int value)
{
    Store(FXoffset, value, OnChange);
}

void TSxBookMarkOpt::Assign(const TSxBookMarkOpt &source)
{
    FBookmarkImages = source.FBookmarkImages;
    FDrawBookmarksFirst = source.FDrawBookmarksFirst;
    FEnableKeys = source.FEnableKeys;
    FGlyphsVisible = source.FGlyphsVisible;
    FLeftMargin = source.FLeftMargin;
    FXoffset = source.FXoffset;
    Notify(OnChange);
}

void TSxMethodChain::AddEntry(const TSxNotifyEvent &method)
{
    FEntries.push_back(method);
}

void TSxMethodChain::RemoveEntry(const TSxNotifyEvent &method)
{
    // Handlers are matched by owner and id because std::function objects cannot be compared with
    // each other. Without a match the list stays as it is.
    std::erase_if(FEntries, [&](const TSxNotifyEvent &entry) { return entry.SameAs(method); });
}

void TSxMethodChain::Fire()
{
    // Over a copy: a handler may add or remove entries while it runs, and every entry present
    // when firing began is called once.
    const std::vector<TSxNotifyEvent> entries = FEntries;
    for (const TSxNotifyEvent &entry : entries) {
        // The try block surrounds a single call, so after a handled error the loop can go on with
        // the next entry. Exceptions not derived from Exception leave Fire at once, and the
        // remaining entries are not called.
        try {
            CallEntry(entry);
        } catch (const Exception &error) {
            if (!DoHandleException(error))
                return;
        }
    }
}

bool TSxMethodChain::DoHandleException(const Exception &error)
{
    // A bare throw raises the exception being handled again with its original type, which works
    // only while a catch block is active, as it is when Fire calls this.
    if (!ExceptionHandler)
        throw;
    bool continueFiring = true;
    try {
        ExceptionHandler(*this, error, continueFiring);
    } catch (...) {
        // Whatever the exception handler raises is replaced by this error, which leaves Fire and
        // ends the round.
        throw ESxMethodChain(
            QStringLiteral("%1.DoHandleException : MUST NOT occur any kind of exception in "
                           "ExceptionHandler")
                .arg(ClassName()));
    }
    return continueFiring;
}

void TSxNotifyEventChain::CallEntry(const TSxNotifyEvent &method)
{
    // An entry without code is skipped. FSender is read at each call, so a handler that changes
    // the sender affects the entries after it.
    if (method.Code)
        method.Code(FSender);
}

QString TSxNotifyEventChain::ClassName() const
{
    return QStringLiteral("TSxNotifyEventChain");
}

} // namespace tolvane
