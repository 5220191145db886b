#pragma once
// The single-line edit box the validating edit is built on: a caret of its own shape, a limit of
// the text's width in pixels, colours for the disabled state, a hint with text too wide for the
// box, a placeholder for the empty value, groups of edits that clear each other, password
// protection, a data connector and the shared edit menu.
#include "ui/base/data/UColors.h"
#include "ui/widgets/UVxExCustomEdit.h"
#include "ui/widgets/data/UVxDataConnector.h"

#include <QFont>
#include <QPixmap>

#include <functional>
#include <memory>

class QProxyStyle;

namespace tolvane {

class TTimer;

// The caret of an edit: the edit's own line, a bitmap's shape, or a solid or gray block.
class TVxCaret
{
public:
    // Raises EVxLibException without an owner.
    explicit TVxCaret(QWidget *owner);
    virtual ~TVxCaret();

    const QPixmap &Bitmap() const { return FCaretBitmap; }
    // Takes the bitmap's shape; the block's size and gray go back to 0 and false.
    void SetBitmap(const QPixmap &value);
    int Width() const { return FCaretWidth; }
    void SetWidth(int value);
    int Height() const { return FCaretHeight; }
    void SetHeight(int value);
    bool Gray() const { return FGrayCaret; }
    void SetGray(bool value);
    bool CaretCreated() const { return FCaretCreated; }

    void BeginUpdate();
    void EndUpdate();
    void Assign(const TVxCaret &source);

    // Puts the caret on the focused owner unless it is the default one; it blinks at the
    // system's cursor flash time (0: it does not blink).
    void CreateCaret();
    void DestroyCaret();
    // The caret is drawn now: created, and in the shown half of its blink.
    bool Shown() const { return FCaretCreated && FShown; }
    // Shows the caret at once and starts its blink over (after a key or a click).
    void ResetBlink();
    // The caret's rectangle in the owner at the text cursor.
    QRect CaretRect(const QRect &cursorRect) const;
    // Paints the caret over the owner's text.
    void Paint(QPainter &painter, const QRect &cursorRect) const;

    std::function<void()> OnChanged;

protected:
    virtual void Changed();

private:
    bool IsDefault() const;

    QPixmap FCaretBitmap;
    int FCaretWidth = 0;
    int FCaretHeight = 0;
    bool FGrayCaret = false;
    QWidget *FCaretOwner;
    int FUpdateCount = 0;
    bool FModified = false;
    bool FCaretCreated = false;
    bool FShown = false;
    std::unique_ptr<TTimer> FBlink;
};

// The widest text, in pixels, that an edit takes.
class TVxMaxPixel
{
public:
    explicit TVxMaxPixel(QWidget *owner);

    bool UseControlFont() const { return FUseControlFont; }
    void SetUseControlFont(bool value);
    // 0 is no limit.
    int Length() const { return FLength; }
    void SetLength(int value);
    const QFont &Font() const { return FFont; }
    void SetFont(const QFont &value);
    bool FontStored() const { return !FUseControlFont; }

    // Cuts the text's last characters while it is wider than Length; answers whether it was.
    bool Test(QString &value, const QFont &parentFont) const;

    std::function<void()> OnChanged;

private:
    void Changed();

    bool FUseControlFont = true;
    int FLength = 0;
    QFont FFont;
    QWidget *FParent;
};

class TVxCustomEdit : public TVxExCustomEdit
{
    Q_OBJECT

public:
    explicit TVxCustomEdit(QWidget *parent = nullptr);
    ~TVxCustomEdit() override;

    TVxMaxPixel &MaxPixel() { return *FMaxPixel; }
    TVxCaret &Caret() { return *FCaret; }
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int value) { FGroupIndex = value; }
    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment value);
    bool HotTrack() const { return FHotTrack; }
    void SetHotTrack(bool value) { FHotTrack = value; }
    TColor DisabledColor() const { return FDisabledColor; }
    virtual void SetDisabledColor(TColor value);
    TColor DisabledTextColor() const { return FDisabledTextColor; }
    virtual void SetDisabledTextColor(TColor value);
    bool ProtectPassword() const { return FProtectPassword; }
    void SetProtectPassword(bool value) { FProtectPassword = value; }
    // The character shown in place of each character; #0 shows the text. A themed password
    // shows the system's character unless one of the edit's own is set.
    QChar PasswordChar() const;
    void SetPasswordChar(QChar value);
    // A form keeps the edit's own character only.
    bool PasswordCharStored() const { return !FPasswordChar.isNull() && !FThemedPassword; }
    bool ThemedPassword() const { return FThemedPassword; }
    void SetThemedPassword(bool value);
    bool UseFixedPopup() const { return FUseFixedPopup; }
    void SetUseFixedPopup(bool value);
    bool AutoHint() const { return FAutoHint; }
    void SetAutoHint(bool value) { FAutoHint = value; }
    const QString &EmptyValue() const { return FEmptyValue; }
    void SetEmptyValue(const QString &value);
    bool IsEmptyValue() const { return FIsEmptyValue; }
    TColor EmptyFontColor() const { return FEmptyFontColor; }
    void SetEmptyFontColor(TColor value) { FEmptyFontColor = value; }
    bool Flat() const { return FFlat; }
    virtual void SetFlat(bool value);
    bool ParentFlat() const { return FParentFlat; }
    // The colour the text is drawn in now (the palette's text role of the active window).
    TColor FontColor() const { return FFontColor; }
    // The colour the owner gives the text; every text assignment draws the text in it again.
    // While the placeholder shows, the colour waits for the text. clWindowText is the palette's
    // own: the edit then takes the text colour it inherits.
    virtual void SetFontColor(TColor value);
    void SetParentFlat(bool value) { FParentFlat = value; }
    TVxFieldDataConnector &DataConnector();
    // Copies the given connector's settings into the edit's own.
    void SetDataConnector(const TVxFieldDataConnector &value);

    // The text without the placeholder.
    virtual QString Text() const;
    // Shows the placeholder for an empty text while the edit is not focused.
    virtual void SetText(const QString &value);
    void SetClipboardCommands(TVxClipboardCommands value) override;

signals:
    void OnChange();

protected:
    virtual std::unique_ptr<TVxFieldDataConnector> CreateDataConnector();
    // Clears the other edits of the window with the same group.
    virtual void UpdateGroup();
    virtual void DoEmptyValueEnter();
    virtual void DoEmptyValueExit();
    // The owner's colour of the text, which comes back when the placeholder goes.
    TColor TextFontColor() const { return FOldFontColor; }
    // Draws the text in the colour without making it the owner's: the placeholder's grey, or
    // a colour the edit gives a value of its own accord.
    void ShowFontColor(TColor value);
    virtual void CaretChanged();
    // The text changed: OnChange, then the pixel limit and the connector.
    virtual void Change();
    // A paste reached the edit.
    virtual void AfterPaste();
    // Writes the value back, then leaves.
    virtual void DoExit();

    void HandleSetFocus(QWidget *previous) override;
    void HandleKillFocus(QWidget *next) override;
    void HandleEnabledChanged() override;
    void HandleFontChanged() override;
    // A text colour set on the edit's palette from outside is the owner's colour.
    void HandleColorChanged() override;
    bool HandleEraseBackground(QPainter &painter, int) override;
    void HandleMouseEnter(QWidget *control) override;
    void HandleMouseLeave(QWidget *control) override;
    bool HandleHintShow(TVxHintInfo &info) override;

    TVxClipboardCommands MenuClipboardCommands() const override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void MaxPixelChanged();
    void ApplyMaxPixel();
    bool EmptyValueActive() const;
    // Hides the text behind the character; #0 shows it.
    void ShowPasswordChar(QChar value);
    // The character the system's password style shows.
    QChar ThemedPasswordChar() const;
    // Makes the line edit take up the edit style's answers again.
    void RestyleLineEdit();
    bool IsPaste(QEvent *event) const;
    // Shows the themed font in place of the edit's own font.
    void ApplyThemedFont();
    // A cut, paste, clear or undo command sent to a read-only edit: it does not reach the text.
    bool IsChangeOfReadOnlyText(QEvent *event) const;
    bool IsProtectedCopy(QEvent *event) const;

    std::unique_ptr<TVxMaxPixel> FMaxPixel;
    int FGroupIndex = -1;
    Qt::Alignment FAlignment = Qt::AlignLeft;
    std::unique_ptr<TVxCaret> FCaret;
    bool FHotTrack = false;
    TColor FDisabledColor = clWindow;
    TColor FDisabledTextColor = clGrayText;
    bool FProtectPassword = false;
    bool FUseFixedPopup = true;
    bool FAutoHint = false;
    QString FEmptyValue;
    bool FIsEmptyValue = false;
    TColor FEmptyFontColor = clGrayText;
    // The owner's colour of the text.
    TColor FOldFontColor = clWindowText;
    bool FIsLoaded = false;
    bool FThemedPassword = false;
    QFont FThemedFont;
    // The font assigned to the edit while the themed font is shown instead.
    QFont FOwnFont;
    bool FApplyingThemedFont = false;
    // The edit's own character, and the one the box shows.
    QChar FPasswordChar;
    QChar FShownPasswordChar;
    bool FFlat = false;
    TColor FFontColor = clWindowText;
    // The text colour the edit put in its palette; invalid while it takes the inherited one.
    QColor FWrittenTextColor;
    bool FWritingPalette = false;
    bool FParentFlat = true;
    std::unique_ptr<TVxFieldDataConnector> FDataConnector;
    // Answers the caret's width and the password character for this edit.
    std::unique_ptr<QProxyStyle> FStyle;
};

} // namespace tolvane
