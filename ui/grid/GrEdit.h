#pragma once
// The single-line edits that the grid's columns use as in-place editors: an information strip
// at the left edge with an optional glyph and preview box, extra text margins, and typed value
// access through the text, which the grid uses to move values between cells and editor.
#include "platform/UDateTime.h"
#include "ui/grid/data/GrColumns.h"

#include <QImage>
#include <QLineEdit>
#include <QWidget>

#include <functional>

namespace tolvane {

class TGrCustomEdit;

// The characters a key's text types, each whole: a character beyond the BMP is one, not its two
// halves. The control characters that keys such as Backspace, Return, Delete and Ctrl with a
// letter carry type nothing and are left out; format characters such as the zero-width
// non-joiner are typed like letters.
QList<char32_t> TypedCharacters(const QString &keyText);

// Extra left and right text margins of an edit; a change applies them at once.
class TGrEditMargins
{
public:
    explicit TGrEditMargins(TGrCustomEdit &edit) : FEdit(edit) {}
    int Left() const { return FLeft; }
    int Right() const { return FRight; }
    void SetLeft(int value);
    void SetRight(int value);

private:
    TGrCustomEdit &FEdit;
    int FLeft = 0;
    int FRight = 0;
};

// The strip at the edit's left edge that shows the glyph and the preview box.
class TGrEditInfo : public QWidget
{
public:
    explicit TGrEditInfo(TGrCustomEdit &edit);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    TGrCustomEdit &FEdit;
};

class TGrCustomEdit : public QLineEdit
{
public:
    explicit TGrCustomEdit(QWidget *parent = nullptr);
    ~TGrCustomEdit() override;

    // Set to 1 by a column that prepares the edit for the grid.
    int Tag = 0;

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    TGrEditMargins &EditMargins() { return FMargins; }
    const QImage &Glyph() const { return FGlyph; }
    void SetGlyph(const QImage &value);
    bool PreviewBorder() const { return FPreviewBorder; }
    void SetPreviewBorder(bool value);
    bool ShowPreview() const { return FShowPreview; }
    void SetShowPreview(bool value);
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool value) { FWantTabs = value; }
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int value);
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    // The colour of the text, as a font's colour.
    void SetFontColor(TColor value);
    // Set by a column that prepares the edit: changes painting and the wheel and arrow keys of
    // the combo box.
    bool InGrid() const { return FInGrid; }
    void SetInGrid(bool value) { FInGrid = value; }
    TGrEditInfo &EditInfo() const { return *FEditInfo; }

    // Typed access through the text. A text that does not convert raises EConvertError.
    virtual bool GetBoolean() const;
    virtual TDateTime GetDateTime() const;
    virtual double GetFloat() const;
    virtual int GetInteger() const;
    virtual QString GetString() const;
    virtual void SetBoolean(bool value);
    virtual void SetDateTime(TDateTime value);
    virtual void SetFloat(double value);
    virtual void SetInteger(int value);
    virtual void SetString(const QString &value);

    // An editor whose own list is open takes Escape to close it, before the grid ends the edit.
    virtual bool KeepsEscape() const { return false; }
    // Called by the grid before the cell's text is loaded and before it reads the text back.
    virtual void EditStarting() {}
    virtual void EditEnding() {}

    // Applies EditMargins plus what the edit adds to them.
    void UpdateMargins();
    // Places the information strip and shows it while it has something to show.
    void LayoutEditInfo();
    void RefreshPreview();
    virtual QRect GetPreviewRect() const;
    // Paints the preview box; fires OnCustomPreviewDraw.
    virtual void DrawPreview(QPainter &painter, const QRect &rect);
    virtual void EditInfoMouseDown(QMouseEvent *event);

    // Paints the preview box with the strip's painter.
    std::function<void(TGrCustomEdit &, QPainter &painter, const QRect &)> OnCustomPreviewDraw;
    std::function<void(TGrCustomEdit &)> OnGlyphClick;

protected:
    virtual void AdjustMargins(int &left, int &right) const;
    // False for an edit that paints its whole face itself (a list-style popup edit).
    virtual bool ShouldEraseBackground() const { return true; }
    virtual void PaintListStyle(QPainter &painter) { (void)painter; }
    int GlyphStripWidth() const;

    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    TAlignment FAlignment = taLeftJustify;
    TGrEditMargins FMargins;
    QImage FGlyph;
    bool FPreviewBorder = true;
    bool FShowPreview = false;
    bool FWantTabs = false;
    bool FInGrid = false;
    int FBorderWidth = 0;
    TColor FColor = clWindow;
    TGrEditInfo *FEditInfo;
};

// The edit of the text columns: the caret goes to the end when an edit starts, and a press on
// the information strip selects the whole text.
class TGrEdit : public TGrCustomEdit
{
public:
    explicit TGrEdit(QWidget *parent = nullptr);

    void EditStarting() override;
    void EditInfoMouseDown(QMouseEvent *event) override;

    // Runs after every change of the text (the combo box follows it).
    std::function<void()> OnTextChanged;

protected:
    // The pointer over the text: the text cursor of an edit.
    virtual Qt::CursorShape TextCursor() const { return Qt::IBeamCursor; }
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Over the information strip or within two pixels right of it, where the pointer is the
    // reversed arrow and a press selects the whole text.
    bool IsOverStrip(const QPointF &position) const;
    void DrawClassicFrame(QPainter &painter) const;
    void DrawBorderFrames(QPainter &painter) const;
};

} // namespace tolvane
