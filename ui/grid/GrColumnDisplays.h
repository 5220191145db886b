#pragma once
// The column displays that paint one cell for a column kind (a text, a check box, an item of a
// drop-down list with its image) and the play object that toggles a check-box cell.
#include "ui/grid/GrColumnViews.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPixmap>

#include <map>
#include <optional>

class QStyle;

namespace tolvane {

// The pictures of the items of a drop-down column, by item index.
using TImageList = QList<QPixmap>;

class TTextColumnDisplay : public TColumnDisplay
{
public:
    using TColumnDisplay::TColumnDisplay;
    void Paint(QPainter &painter) override;
};

class TCheckBoxColumnDisplay : public TColumnDisplay
{
public:
    using TColumnDisplay::TColumnDisplay;
    void Paint(QPainter &painter) override;
    int ContentWidth(const QString &text, const QFont &font) const override;
    int ContentHeight(const QString &text, const QFont &font) const override;
    // The box as the column's alignments place it in the rectangle: 13 pixels square when
    // visual styles are on, else 11, 2 pixels from the edges.
    TRect CheckBoxRect(const TRect &rect) const;
    // Themed through the style of the widget painted on (may be none), else classic lines.
    // Over a known opaque background a themed box is copied from a picture kept for its
    // look, which is the same to the pixel and far cheaper than the style's drawing.
    void DrawCheckBox(QPainter &painter, const QWidget *widget, const TRect &rect, bool ticked,
                      bool pressed, bool hot,
                      const std::optional<QColor> &background = std::nullopt) const;

private:
    // Everything a themed box's picture depends on.
    struct TBoxLook
    {
        int State;
        int Size;
        QRgb Background;
        const QStyle *Style;
        qint64 Palette;
        Qt::LayoutDirection Direction;
        auto operator<=>(const TBoxLook &) const = default;
    };
    const QImage &BoxPicture(const QWidget *widget, const TBoxLook &look) const;

    static constexpr size_t MaxBoxPictures = 64;

    mutable std::map<TBoxLook, QImage> FBoxPictures;
};

// An item's image and text for the drop-down columns.
class TCustomStringsColumnDisplay : public TTextColumnDisplay
{
public:
    using TTextColumnDisplay::TTextColumnDisplay;
    void Paint(QPainter &painter) override;

protected:
    // The item's index: the cell text's place in the items for a combo-box column, else the
    // cell's integer.
    int ItemIndex() const;
};

// Adds the image width to measuring and to the place of the text.
class TStringsColumnDisplay : public TCustomStringsColumnDisplay
{
public:
    using TCustomStringsColumnDisplay::TCustomStringsColumnDisplay;
    TRect AdjustTextRect(const TRect &rect) const override;
    int ContentWidth(const QString &text, const QFont &font) const override;
};

// Toggles a check-box cell with the space key or a click inside the box.
class TCheckBoxColumnPlay : public TColumnPlay
{
public:
    using TColumnPlay::TColumnPlay;
    void KeyPress(char32_t key) override;
    void MouseUp(const QPoint &point, const TRect &cellRect) override;
    void Apply() override;
    void Paint(QPainter &painter) override;

private:
    void Toggle();
};

} // namespace tolvane
