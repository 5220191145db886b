#pragma once
// The widget side of a column: the objects that paint a cell of it and react to clicks in it,
// and the base of the column kinds that name them and the in-place editor.
#include "ui/grid/data/GrColumns.h"
#include "ui/grid/data/GrTextLayoutCache.h"

#include <QColor>
#include <QFont>

#include <memory>
#include <optional>

class QPainter;

namespace tolvane {

// Base of the objects that act on the cells of one column.
class TVirtualColElement
{
public:
    explicit TVirtualColElement(TGrCustomColumn &column) : FColumn(column) {}
    virtual ~TVirtualColElement() = default;
    TGrCustomColumn &Column() const { return FColumn; }

private:
    TGrCustomColumn &FColumn;
};

// Paints the content of one cell of its column. The grid fills it before each cell with the
// painter, the cell rectangle, the cell's value and its state, then asks it to paint.
class TColumnDisplay : public TVirtualColElement
{
public:
    using TVirtualColElement::TVirtualColElement;

    TRect CellRect;
    TCellInfo Value;
    int ImageIndex = -1;
    TColor HighlightTextColor = clHighlightText;
    // The colour the grid filled the cell with before the display paints; none when it did
    // not fill it.
    std::optional<QColor> Background;
    bool Selected = false;
    bool Focused = false;

    // The display rectangle less 2 pixels at the left and at the right.
    TRect ContentRect() const;
    // Draws a text with the column's alignment, wrapping, ellipsis and reading order, with a
    // transparent background in the painter's pen.
    void DrawText(QPainter &painter, TRect rect, const QString &text) const;
    // The width the text needs in the content rectangle with the column's text format, drawn
    // in the font (the column's, as the cell's formatting changed it).
    int TextWidth(const QString &text, const QFont &font) const;
    // The height it needs there: one line, or the wrapped lines of a wrapping column.
    int TextHeight(const QString &text, const QFont &font) const;
    // The small red triangle in the top-right corner of a cell with a hint.
    static void DrawHintMark(QPainter &painter, const TRect &rect);
    static void FillBackground(QPainter &painter, const TRect &rect, TColor color);

    // Moves the text rectangle as the kind needs it (images in front of the text).
    virtual TRect AdjustTextRect(const TRect &rect) const { return rect; }
    // The room the cell's content needs with its text drawn in the font.
    virtual int ContentWidth(const QString &text, const QFont &font) const
    {
        return TextWidth(text, font);
    }
    virtual int ContentHeight(const QString &text, const QFont &font) const
    {
        return TextHeight(text, font);
    }
    virtual void Paint(QPainter &painter) = 0;

private:
    // The text's bounds in the content rectangle with the column's text format.
    QRect TextBounds(const QString &text, const QFont &font) const;

    mutable TTextLayoutCache FTextCache;
};

// Lets a cell react to the mouse and to keys without an editor.
class TColumnPlay : public TVirtualColElement
{
public:
    using TVirtualColElement::TVirtualColElement;

    int Col = -1;
    int Row = -1;
    // The row's level in the tree of rows.
    int Level = 0;
    bool BoolValue = false;
    QString Text;

    // Bound by the grid: the play's value is to be stored in its cell; a row's expand toggle.
    std::function<void(TColumnPlay &)> OnValueChanged;
    std::function<void(TColumnPlay &)> OnExpandToggle;

    virtual void KeyPress(char32_t key) { (void)key; }
    virtual void MouseDown(const QPoint &point) { (void)point; }
    // The point in cell coordinates: the cell's top-left corner is (0, 0).
    virtual void MouseUp(const QPoint &point, const TRect &cellRect)
    {
        (void)point;
        (void)cellRect;
    }
    // The mouse moved over the play's cell (cell coordinates), or left the cell it was over.
    virtual void MouseMove(const QPoint &point) { (void)point; }
    virtual void MouseLeave() {}
    // Hands the value to the grid.
    virtual void Apply();
    // Takes the current value from the column's display and lets the display paint.
    virtual void Paint(QPainter &painter);
};

// A column kind of the widget side: the views it makes hold the display, play object and
// default editor its Create operations name.
class TGrViewColumn : public TGrCustomColumn
{
public:
    // Aligns the default editor as the column, without frame or border and one pixel in.
    void PrepareEditor() override;
    // The width a text needs: its width in the column's display + 6, at least 8.
    virtual int ContentWidth(const QString &text);

protected:
    virtual std::unique_ptr<TColumnDisplay> CreateDisplay() = 0;
    virtual std::unique_ptr<TColumnPlay> CreatePlay() { return nullptr; }
    // The default editor, made hidden and without a parent.
    virtual TGrCustomEdit *CreateInplaceEdit() { return nullptr; }

private:
    friend class TColumnViews;
    std::unique_ptr<TGrColumnViews> CreateViews() final;
};

} // namespace tolvane
