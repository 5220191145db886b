/*
 * Paints cells as text, check boxes or list items with pictures, measures them, and lets the user
 * toggle a check box. Paint reads the cell's value and rectangle from the display's own members,
 * so these must be set before it is called. The strings displays look at the column's real class
 * to find its items, pictures and display mode, and fall back to plain text for other columns.
 * Themed check boxes go through a small cache of finished pictures. The play object uses the same
 * box rectangle for clicks as the display uses for drawing.
 */
#include "ui/grid/GrColumnDisplays.h"

#include "ui/grid/GrColumnClasses.h"
#include "ui/grid/GrSharedCommon.h"
#include "ui/grid/GrThemes.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace tolvane {

namespace {

constexpr int ThemedCheckBoxSize = 13;
constexpr int ClassicCheckBoxSize = 11;
constexpr int CheckBoxMargin = 2;
constexpr int ImageGap = 4;

int CheckBoxSize()
{
    return IsThemed() ? ThemedCheckBoxSize : ClassicCheckBoxSize;
}

} // namespace

// ---- text ----

void TTextColumnDisplay::Paint(QPainter &painter)
{
    const QString text = Column().CellDrawText(Value);
    DrawText(painter, AdjustTextRect(ContentRect()), text);
}

// ---- check box ----

void TCheckBoxColumnDisplay::Paint(QPainter &painter)
{
    // The device is a widget only when painting goes straight to one. Otherwise the cast gives
    // null and DrawCheckBox falls back to the application's style and palette.
    DrawCheckBox(painter, dynamic_cast<QWidget *>(painter.device()), CellRect, Value.AsBoolean,
                 false, false, Background);
}

int TCheckBoxColumnDisplay::ContentWidth(const QString &, const QFont &) const
{
    return CheckBoxSize();
}

int TCheckBoxColumnDisplay::ContentHeight(const QString &, const QFont &) const
{
    return CheckBoxSize();
}

TRect TCheckBoxColumnDisplay::CheckBoxRect(const TRect &rect) const
{
    const int size = CheckBoxSize();
    // Painting and the click test in MouseUp both take the box from here, so a change of size or
    // margin moves the two together.
    const QPoint place = TCalcProvider::PlaceInRect(size, size, Column().VerticalAlignment(),
                                                    Column().Alignment(), rect, CheckBoxMargin);
    return {place.x(), place.y(), place.x() + size, place.y() + size};
}

const QImage &TCheckBoxColumnDisplay::BoxPicture(const QWidget *widget,
                                                  const TBoxLook &look) const
{
    // The reference returned points into the map and holds only until a later call empties it, so
    // the picture must be drawn at once, as DrawCheckBox does.
    auto found = FBoxPictures.find(look);
    if (found == FBoxPictures.end()) {
        // Cells coloured row by row could otherwise keep a picture for every colour.
        if (FBoxPictures.size() >= MaxBoxPictures)
            FBoxPictures.clear();
        QImage picture(look.Size, look.Size, QImage::Format_ARGB32_Premultiplied);
        // The square is filled first because the style may leave corners and edges partly
        // transparent. They blend with the cell's colour here, so the finished picture can simply
        // be copied.
        picture.fill(QColor::fromRgb(look.Background));
        QPainter painter(&picture);
        painter.setLayoutDirection(look.Direction);
        DrawThemed(widget, painter, {0, 0, look.Size, look.Size}, "button", themes::BP_CHECKBOX,
                   look.State);
        found = FBoxPictures.emplace(look, picture).first;
    }
    return found->second;
}

void TCheckBoxColumnDisplay::DrawCheckBox(QPainter &painter, const QWidget *widget,
                                          const TRect &rect, bool ticked, bool pressed,
                                          bool hot, const std::optional<QColor> &background) const
{
    const TRect box = CheckBoxRect(rect);
    if (IsThemed()) {
        using namespace themes;
        // Pressed counts only while the pointer is over the box: pressed without hot draws the
        // normal look. The tick then chooses between the checked and unchecked groups of states.
        int state = hot && pressed ? STATE_PRESSED : hot ? STATE_HOT : STATE_NORMAL;
        state += ticked ? CBS_CHECKEDNORMAL - 1 : CBS_UNCHECKEDNORMAL - 1;
        // A cached picture is an opaque square that would cover what is already painted. Without a
        // known, fully opaque background the style therefore draws directly.
        if (!background || background->alpha() != 255) {
            DrawThemed(widget, painter, box, "button", BP_CHECKBOX, state);
            return;
        }
        const QPalette colours = widget ? widget->palette() : QApplication::palette();
        // The style and the palette's cache key are part of the look, so a change of theme or
        // colours leads to a new picture instead of a stale one.
        const TBoxLook look{state,
                            box.Width(),
                            background->rgb(),
                            widget ? widget->style() : QApplication::style(),
                            colours.cacheKey(),
                            painter.layoutDirection()};
        painter.drawImage(box.Left, box.Top, BoxPicture(widget, look));
        return;
    }
    painter.save();
    painter.fillRect(box.ToQRect(), SysQColor(pressed ? clBtnFace : clWindow));
    painter.setPen(SysQColor(clBtnShadow));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel past the given width and height, so both are reduced
    // by 1 to stay inside the box.
    painter.drawRect(box.Left, box.Top, box.Width() - 1, box.Height() - 1);
    if (ticked) {
        painter.setPen(SysQColor(clWindowText));
        const int x = box.Left;
        const int y = box.Top;
        // Three copies of the line, each a pixel lower, make a tick three pixels thick. It spans 2
        // to 9 across and 1 to 8 down, inside the 11-pixel frame.
        for (int k = 0; k < 3; ++k) {
            const QPoint mark[] = {QPoint(x + 2, y + 4 + k), QPoint(x + 4, y + 6 + k),
                                   QPoint(x + 9, y + 1 + k)};
            painter.drawPolyline(mark, 3);
        }
    }
    painter.restore();
}

// ---- drop-down items ----

int TCustomStringsColumnDisplay::ItemIndex() const
{
    const auto *strings = dynamic_cast<const TGrStringsColumn *>(&Column());
    // Combo-box cells hold the item's text, so its place must be searched for; the other kinds
    // hold the index itself.
    if (dynamic_cast<const TGrComboBoxColumn *>(&Column()) && strings)
        return strings->Items().IndexOf(Value.Text);
    return Value.AsInteger;
}

void TCustomStringsColumnDisplay::Paint(QPainter &painter)
{
    const auto *strings = dynamic_cast<const TGrStringsColumn *>(&Column());
    const TDisplayMode mode = strings ? strings->DisplayMode() : dmTextOnly;
    if (mode != dmImageOnly)
        DrawText(painter, AdjustTextRect(ContentRect()), Column().CellDrawText(Value));
    const TImageList *images = strings ? strings->Images() : nullptr;
    const int index = ItemIndex();
    // The picture list may be shorter than the item list; an item without a picture shows at most
    // its text. The picture is centred in height: 16 pixels in a 20-pixel cell start 2 below the
    // top.
    if (mode != dmTextOnly && images && index >= 0 && index < images->size()) {
        const QPixmap &image = images->at(index);
        painter.drawPixmap(CellRect.Left + 2, CellRect.Top + (CellRect.Height() - image.height()) / 2,
                          image);
    }
}

namespace {

int ImageWidth(const TGrCustomColumn &column)
{
    const auto *strings = dynamic_cast<const TGrStringsColumn *>(&column);
    const TImageList *images = strings ? strings->Images() : nullptr;
    // The first picture's width stands for all of them, so the texts of a column line up whatever
    // picture each row has.
    return images && !images->isEmpty() ? images->front().width() : 0;
}

} // namespace

TRect TStringsColumnDisplay::AdjustTextRect(const TRect &rect) const
{
    const auto *strings = dynamic_cast<const TGrStringsColumn *>(&Column());
    TRect adjusted = TCustomStringsColumnDisplay::AdjustTextRect(rect);
    // The text moves right even in a row whose item has no picture. With 16-pixel pictures it
    // starts 20 pixels further in, and ContentWidth adds the same 20 in the text-and-image mode.
    if (strings && strings->Images() && strings->DisplayMode() != dmTextOnly)
        adjusted.Left += ImageWidth(Column()) + ImageGap;
    return adjusted;
}

int TStringsColumnDisplay::ContentWidth(const QString &text, const QFont &font) const
{
    const auto *strings = dynamic_cast<const TGrStringsColumn *>(&Column());
    const TDisplayMode mode = strings ? strings->DisplayMode() : dmTextOnly;
    const bool images = strings && strings->Images();
    switch (mode) {
    case dmImageOnly:
        return ImageWidth(Column());
    case dmTextAndImage:
        return TextWidth(text, font) + (images ? ImageWidth(Column()) + ImageGap : 0);
    default:
        return TextWidth(text, font);
    }
}

// ---- check-box play ----

void TCheckBoxColumnPlay::Toggle()
{
    // The flag and the text are two forms of one value and must both be changed before Apply.
    BoolValue = !BoolValue;
    Text = BoolValue ? QStringLiteral("True") : QStringLiteral("False");
    Apply();
}

void TCheckBoxColumnPlay::KeyPress(char32_t key)
{
    if (key == U' ')
        Toggle();
}

void TCheckBoxColumnPlay::MouseUp(const QPoint &point, const TRect &cellRect)
{
    auto &display = static_cast<TCheckBoxColumnDisplay &>(Column().Display());
    // The box is worked out in a rectangle that starts at 0, 0, so the point must be relative to
    // the cell's corner. The cast above relies on the column having the display that
    // TGrCheckBoxColumn creates.
    const TRect box = TCalcProvider::ResizeRect(
        display.CheckBoxRect({0, 0, cellRect.Width(), cellRect.Height()}), -1, -1, 1, 1);
    if (box.Contains(point))
        Toggle();
}

void TCheckBoxColumnPlay::Apply()
{
    // The base class applies the value before OnChange is called. The handler runs on any call of
    // Apply, not just on one from Toggle.
    TColumnPlay::Apply();
    if (auto *column = dynamic_cast<TGrCheckBoxColumn *>(&Column()); column && column->OnChange)
        column->OnChange(*column);
}

void TCheckBoxColumnPlay::Paint(QPainter &painter)
{
    TColumnPlay::Paint(painter);
    BoolValue = true;
    Column().Display().Paint(painter);
}

} // namespace tolvane
