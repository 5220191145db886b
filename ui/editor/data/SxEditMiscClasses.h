#pragma once
// The editor's small settings objects (selection colours, gutter, bookmark options), the
// multicast notification chain through which a highlighter tells its editors about changes, and
// the base of search engines. Each settings object reports every effective change through its
// OnChange, which the editor hooks to repaint or re-measure.
#include "platform/UException.h"
#include "platform/UFreeNotifier.h"
#include "platform/UObject.h"
#include "ui/base/data/UColorValues.h"

#include <QString>

#include <functional>
#include <vector>

namespace tolvane {

class TCustomImageList;

class TSxSelectedColor
{
public:
    TColor Background() const { return FBackground; }
    void SetBackground(TColor value);
    TColor Foreground() const { return FForeground; }
    void SetForeground(TColor value);
    // Copies both colours and fires OnChange once.
    void Assign(const TSxSelectedColor &source);

    std::function<void()> OnChange;

private:
    TColor FBackground = clHighlight;
    TColor FForeground = clHighlightText;
};

enum TSxGutterBorderStyle { gbsNone, gbsMiddle, gbsRight };

// The strip left of the text with line numbers and bookmark glyphs.
class TSxGutter
{
public:
    // The default font: Courier New, 8 points, no style.
    static QString DefaultFont();

    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    TSxGutterBorderStyle BorderStyle() const { return FBorderStyle; }
    // Fires OnChange even when the style is unchanged.
    void SetBorderStyle(TSxGutterBorderStyle value);
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor value);
    int Cursor() const { return FCursor; }
    void SetCursor(int value);
    // Clamped to 2 ... 12; also sets AutoSizeDigitCount.
    int DigitCount() const { return FDigitCount; }
    void SetDigitCount(int value);
    // A font description (QFont::toString form).
    const QString &Font() const { return FFont; }
    void SetFont(const QString &value);
    // The colour of the line numbers drawn with the gutter font (the description has none).
    TColor FontColor() const { return FFontColor; }
    void SetFontColor(TColor value);
    bool LeadingZeros() const { return FLeadingZeros; }
    void SetLeadingZeros(bool value);
    int LeftOffset() const { return FLeftOffset; }
    void SetLeftOffset(int value);
    int RightOffset() const { return FRightOffset; }
    void SetRightOffset(int value);
    bool ShowLineNumbers() const { return FShowLineNumbers; }
    void SetShowLineNumbers(bool value);
    bool UseFontStyle() const { return FUseFontStyle; }
    void SetUseFontStyle(bool value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    // 0 while the gutter is invisible.
    int Width() const { return FVisible ? FWidth : 0; }
    void SetWidth(int value);
    bool ZeroStart() const { return FZeroStart; }
    void SetZeroStart(bool value);
    // Below 0 becomes 0; ZeroStart follows whether it is 0.
    int LineNumberStart() const { return FLineNumberStart; }
    void SetLineNumberStart(int value);
    bool Gradient() const { return FGradient; }
    void SetGradient(bool value);
    TColor GradientStartColor() const { return FGradientStartColor; }
    void SetGradientStartColor(TColor value);
    TColor GradientEndColor() const { return FGradientEndColor; }
    void SetGradientEndColor(TColor value);
    // Below 2 becomes 2.
    int GradientSteps() const { return FGradientSteps; }
    void SetGradientSteps(int value);
    // The digits actually used for line numbers.
    int AutoSizeDigitCount() const { return FAutoSizeDigitCount; }

    // Copies every setting but Cursor, and fires OnChange once.
    void Assign(const TSxGutter &source);
    // Grows or shrinks the digits to fit the highest line number when the gutter sizes itself.
    void UpdateAutoSizeDigits(int lineCount);
    // The number shown for a 1-based line, right-aligned in AutoSizeDigitCount characters.
    QString FormatLineNumber(int line) const;
    // The gutter's width in pixels for a digit cell of charWidth pixels.
    int RealWidth(int charWidth) const;

    std::function<void()> OnChange;

private:
    bool FAutoSize = false;
    TSxGutterBorderStyle FBorderStyle = gbsMiddle;
    TColor FColor = clBtnFace;
    TColor FBorderColor = clWindow;
    int FCursor = 0;
    int FDigitCount = 4;
    QString FFont = DefaultFont();
    TColor FFontColor = clWindowText;
    bool FLeadingZeros = false;
    int FLeftOffset = 16;
    int FRightOffset = 2;
    bool FShowLineNumbers = false;
    bool FUseFontStyle = true;
    bool FVisible = true;
    int FWidth = 30;
    bool FZeroStart = false;
    int FLineNumberStart = 1;
    bool FGradient = false;
    TColor FGradientStartColor = clWindow;
    TColor FGradientEndColor = clBtnFace;
    int FGradientSteps = 48;
    int FAutoSizeDigitCount = 4;
};

class TSxBookMarkOpt
{
public:
    // Referenced, not owned.
    TCustomImageList *BookmarkImages() const { return FBookmarkImages; }
    // The new list (none included) is handed to RequestFreeNotification, so that the owning
    // editor stops watching the old one and drops the new one when it goes away.
    void SetBookmarkImages(TCustomImageList *value);
    bool DrawBookmarksFirst() const { return FDrawBookmarksFirst; }
    void SetDrawBookmarksFirst(bool value);
    bool EnableKeys() const { return FEnableKeys; }
    // Stored without notification.
    void SetEnableKeys(bool value) { FEnableKeys = value; }
    bool GlyphsVisible() const { return FGlyphsVisible; }
    void SetGlyphsVisible(bool value);
    int LeftMargin() const { return FLeftMargin; }
    void SetLeftMargin(int value);
    int Xoffset() const { return FXoffset; }
    void SetXoffset(int value);
    // Copies every setting and fires OnChange once.
    void Assign(const TSxBookMarkOpt &source);

    std::function<void()> OnChange;
    std::function<void(TCustomImageList *list)> RequestFreeNotification;

private:
    TCustomImageList *FBookmarkImages = nullptr;
    bool FDrawBookmarksFirst = true;
    bool FEnableKeys = true;
    bool FGlyphsVisible = true;
    int FLeftMargin = 2;
    int FXoffset = 12;
};

// A notification handler with the identity it is removed by: the object that added it and a
// number that object chose. Two handlers are the same when both parts are equal.
struct TSxNotifyEvent
{
    std::function<void(TObject *sender)> Code;
    const void *Owner = nullptr;
    int Id = 0;

    bool SameAs(const TSxNotifyEvent &other) const
    {
        return Owner == other.Owner && Id == other.Id;
    }
};

class ESxMethodChain : public Exception
{
public:
    using Exception::Exception;
};

// A list of handlers called in the order they were added.
class TSxMethodChain : public TObject
{
public:
    // Called when a handler raises one of our errors: continueFiring starts true; clearing it
    // stops the firing. The handler must not raise.
    using TExceptionHandler =
        std::function<void(TSxMethodChain &sender, const Exception &error, bool &continueFiring)>;

    void AddEntry(const TSxNotifyEvent &method);
    // Removes every entry with the method's identity.
    void RemoveEntry(const TSxNotifyEvent &method);
    int EntryCount() const { return static_cast<int>(FEntries.size()); }
    // Calls every entry. An error of ours goes to the exception handler, or is raised again
    // without one; other errors propagate.
    void Fire();

    TExceptionHandler ExceptionHandler;

protected:
    virtual void CallEntry(const TSxNotifyEvent &method) = 0;
    // Answers whether firing goes on; raises when there is no handler (called inside the catch).
    virtual bool DoHandleException(const Exception &error);
    virtual QString ClassName() const = 0;

private:
    std::vector<TSxNotifyEvent> FEntries;
};

class TSxNotifyEventChain : public TSxMethodChain
{
public:
    explicit TSxNotifyEventChain(TObject *sender) : FSender(sender) {}

    void AddHandler(const TSxNotifyEvent &handler) { AddEntry(handler); }
    void RemoveHandler(const TSxNotifyEvent &handler) { RemoveEntry(handler); }
    TObject *Sender() const { return FSender; }
    void SetSender(TObject *sender) { FSender = sender; }

protected:
    void CallEntry(const TSxNotifyEvent &method) override;
    QString ClassName() const override;

private:
    TObject *FSender;
};

// The options of a search, a set (bit = ordinal).
enum TSxSearchOption {
    ssoMatchCase = 1 << 0,
    ssoWholeWord = 1 << 1,
    ssoBackwards = 1 << 2,
    ssoEntireScope = 1 << 3,
    ssoSelectedOnly = 1 << 4,
    ssoReplace = 1 << 5,
    ssoReplaceAll = 1 << 6,
    ssoPrompt = 1 << 7
};
using TSxSearchOptions = unsigned;

// The base of search engines: the editor sets options and pattern, finds the occurrences in a
// line and asks for each one's position and length. An editor referring to an engine drops
// it when the engine goes.
class TSxEditSearchCustom : public TObject, public TFreeNotifier
{
public:
    virtual QString Pattern() const = 0;
    virtual void SetPattern(const QString &value) = 0;
    virtual void SetOptions(TSxSearchOptions value) = 0;
    // Finds every occurrence in the line; answers their number.
    virtual int FindAll(const QString &line) = 0;
    virtual int ResultCount() const = 0;
    // The 1-based character of occurrence index (0-based).
    virtual int GetResult(int index) const = 0;
    virtual int GetLength(int index) const = 0;
    // The text that replaces the found text.
    virtual QString Replace(const QString &found, const QString &replacement) = 0;
};

} // namespace tolvane
