#pragma once
// A push button with a narrow arrow part at its right edge: a click on the button part fires
// OnClick, a press on the arrow part drops down a menu below the button and fires OnDrop. It can
// show a glyph beside its caption, be flat, and stay down as a member of a group. Glyph images
// of every arrow button live in image lists shared per image size.
#include "ui/widgets/UVxExGraphicControl.h"
#include "ui/widgets/data/UVxArrowButtonLayout.h"

#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPointer>

#include <array>
#include <vector>

class QAction;
class QMenu;

namespace tolvane {

class TVxArrowButton;

// Images of one size in reusable slots.
class TGlyphList
{
public:
    static TGlyphList *CreateSize(int width, int height) { return new TGlyphList(width, height); }
    QSize Size() const { return FSize; }
    int AddReference() { return ++FRefCount; }
    int RemoveReference() { return --FRefCount; }
    // Puts the image, transparent where it has the mask colour, into the first free slot.
    int AddMasked(const QImage &image, const QColor &maskColor);
    void Delete(int index);
    const QPixmap &Image(int index) const { return FImages[index]; }
    int Count() const { return FCount; }

private:
    TGlyphList(int width, int height) : FSize(width, height) {}
    QSize FSize;
    std::vector<QPixmap> FImages;
    std::vector<bool> FUsed;
    int FCount = 0;
    int FRefCount = 0;
};

// The image lists of the process, one per image size.
class TGlyphCache
{
public:
    ~TGlyphCache();
    TGlyphList *GetList(int width, int height);
    void ReturnList(TGlyphList *&list);
    bool Empty() const { return FGlyphLists.empty(); }

private:
    std::vector<TGlyphList *> FGlyphLists;
};

// The glyph of a button: the bitmap as assigned and the images built from it per state.
class TButtonGlyph
{
public:
    explicit TButtonGlyph(TVxArrowButton *arrowButton);
    ~TButtonGlyph();
    TButtonGlyph(const TButtonGlyph &) = delete;
    TButtonGlyph &operator=(const TButtonGlyph &) = delete;

    const QImage &Glyph() const { return FOriginal; }
    void SetGlyph(const QImage &value);
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int value);
    QColor TransparentColor() const { return FTransparentColor; }
    // The bitmap's cell, or the small icon size for the action's image when there is no bitmap.
    QSize GlyphSize() const;
    // The image slot of the state, built when missing; -1 without a bitmap.
    int CreateButtonGlyph(TButtonState state);
    // Drops the built images (they are built again when needed).
    void Invalidate();
    // Lays out and draws glyph and caption on the face, the caption in the canvas's font and pen
    // (shadowed when disabled); answers the caption's bounds.
    QRect Draw(QPainter &canvas, const QRect &client, TVerticalAlignment verticalAlignment,
               TAlignment alignment, bool transparent, TButtonState state, int spacing,
               int margin, TButtonLayout layout, const QString &caption, QPoint offset);

    static TGlyphCache *Cache();

private:
    QIcon ActionIcon() const;
    QImage StateImage(TButtonState state) const;
    void Changed();

    TVxArrowButton *FArrowButton;
    QImage FOriginal;
    TGlyphList *FGlyphList = nullptr;
    std::array<int, 4> FIndexs{-1, -1, -1, -1};
    QColor FTransparentColor{0x80, 0x80, 0x00}; // olive
    int FNumGlyphs = 1;
};

class TVxArrowButton : public TVxExGraphicControl
{
    Q_OBJECT

public:
    explicit TVxArrowButton(QWidget *parent = nullptr);
    ~TVxArrowButton() override;

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &value);
    QAction *Action() const { return FAction; }
    void SetAction(QAction *value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    TVerticalAlignment VerticalAlignment() const { return FVerticalAlignment; }
    void SetVerticalAlignment(TVerticalAlignment value);
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool value);
    int ArrowWidth() const { return FArrowWidth; }
    void SetArrowWidth(int value);
    bool Down() const { return FDown; }
    void SetDown(bool value);
    QMenu *DropDown() const { return FDropDown; }
    void SetDropDown(QMenu *value);
    bool DropOnButtonClick() const { return FDropOnButtonClick; }
    void SetDropOnButtonClick(bool value);
    const QFont &FillFont() const { return FFillFont; }
    void SetFillFont(const QFont &value);
    // The colour of the fill font; at first the colour of the button's own font.
    TColor FillFontColor() const { return FFillFontColor; }
    void SetFillFontColor(TColor value);
    bool Flat() const { return FFlat; }
    void SetFlat(bool value);
    TColor FlatArrowColor() const { return FFlatArrowColor; }
    void SetFlatArrowColor(TColor value);
    TColor FlatArrowDisabledColor() const { return FFlatArrowDisabledColor; }
    void SetFlatArrowDisabledColor(TColor value);
    const QImage &Glyph() const { return FGlyph.Glyph(); }
    void SetGlyph(const QImage &value) { FGlyph.SetGlyph(value); }
    int NumGlyphs() const { return FGlyph.NumGlyphs(); }
    void SetNumGlyphs(int value) { FGlyph.SetNumGlyphs(value); }
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int value);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout value);
    int Margin() const { return FMargin; }
    // A value below -1 is ignored.
    void SetMargin(int value);
    bool PressBoth() const { return FPressBoth; }
    void SetPressBoth(bool value);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int value);
    bool SplittedButton() const { return FSplittedButton; }
    void SetSplittedButton(bool value);
    TButtonState State() const { return FState; }
    bool ArrowClick() const { return FArrowClick; }
    bool MouseInControl() const { return FMouseInControl; }

    // Runs the click: OnClick, or the action when OnClick has no handler.
    void Click();
    // Drops the menu down below the button (as a press on the arrow part does), then OnDrop.
    void Drop();

    QSize sizeHint() const override;

signals:
    void OnClick();
    void OnDblClick();
    void OnDrop();
    void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

protected:
    void HandleMouseEnter(QWidget *control) override;
    void HandleMouseLeave(QWidget *control) override;
    void HandleEnabledChanged() override;
    void HandleFontChanged() override;
    void HandleTextChanged() override;
    void HandleColorChanged() override;
    bool HandleDialogChar(int key, Qt::KeyboardModifiers shift) override;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    friend class TButtonGlyph;
    void ButtonPressed(int groupIndex, TVxArrowButton *sender);
    void UpdateExclusive();
    void UpdateTracking();
    void RemovePendingMouseEvents();
    bool Themed() const;
    // The frame of a face part (button or arrow); answers the content rectangle.
    QRect DrawFace(QPainter &painter, const QRect &rect, bool pressed, bool whole);
    void DrawArrow(QPainter &painter, bool arrowPressed);
    QColor EnabledArrowColour() const;

    QString FCaption;
    int FShortcutId = 0;
    QPointer<QAction> FAction;
    int FGroupIndex = 0;
    TButtonGlyph FGlyph;
    bool FDown = false;
    bool FArrowClick = false;
    bool FPressBoth = true;
    int FArrowWidth = 13;
    bool FAllowAllUp = false;
    TButtonLayout FLayout = blGlyphLeft;
    int FSpacing = 4;
    QFont FFillFont;
    TColor FFillFontColor = clBtnText;
    int FMargin = -1;
    bool FFlat = false;
    bool FMouseInControl = false;
    QMenu *FDropDown = nullptr;
    bool FDropOnButtonClick = false;
    TVerticalAlignment FVerticalAlignment = taVerticalCenter;
    TAlignment FAlignment = taCenter;
    TColor FFlatArrowColor = clBlack;
    TColor FFlatArrowDisabledColor = clBtnShadow;
    bool FSplittedButton = true;
    TButtonState FState = bsUp;
    // After a drop from the menu, releases are no clicks until the next press.
    bool FIgnoreRelease = false;
    // The last press was on the arrow part: its release is no click, even without a menu.
    bool FArrowPressed = false;
};

} // namespace tolvane
