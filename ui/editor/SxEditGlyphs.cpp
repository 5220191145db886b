/*
 * Draws the editor's built-in bitmaps pixel by pixel, paints them on text lines and fills areas
 * with a stepped gradient. A glyph holds a replacement bitmap and a built-in one, and paints the
 * replacement unless it is null. Image strips share one list: the constructor finds or creates the
 * entry for its upper-case name and raises the usage count, the destructor lowers it and at zero
 * drops the entry. List and counts have no lock, so strips must be created and destroyed in one
 * thread.
 */
#include "ui/editor/SxEditGlyphs.h"

#include "ui/base/data/UColors.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace tolvane {

namespace {

// The wrap glyph: three short bars of text and a return arrow pointing left, on lime.
QImage DrawWrappedGlyph()
{
    QImage image(15, 14, QImage::Format_RGB32);
    image.fill(QColor(0, 255, 0));
    const QRgb bar = qRgb(0, 0, 0);
    const QRgb arrow = qRgb(0, 0, 128);
    for (int row : {2, 5, 8}) {
        for (int x = 1; x <= 7; ++x)
            image.setPixel(x, row, bar);
    }
    for (int y = 2; y <= 11; ++y)
        image.setPixel(12, y, arrow);
    for (int x = 3; x <= 12; ++x)
        image.setPixel(x, 11, arrow);
    // The tip is at (3, 11), so the head takes (4, 10), (5, 9), (4, 12) and (5, 13). Row 13 is the
    // last row of the image.
    for (int d = 1; d <= 2; ++d) { // the arrow head
        image.setPixel(3 + d, 11 - d, arrow);
        image.setPixel(3 + d, 11 + d, arrow);
    }
    return image;
}

// Digits 0 ... 9 in a 3 x 5 pixel font, one row per entry, bit 2 the left column.
constexpr std::array<std::array<quint8, 5>, 10> DigitRows = {{
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
}};

// The bookmark strip: ten raised light-grey buttons of 11 x 14 with the digits 0 ... 9.
QImage DrawInternalImages()
{
    constexpr int cellWidth = 11;
    constexpr int height = 14;
    QImage image(cellWidth * 10, height, QImage::Format_RGB32);
    image.fill(QColor(192, 192, 192));
    for (int digit = 0; digit < 10; ++digit) {
        const int left = digit * cellWidth;
        const int right = left + cellWidth - 1;
        for (int x = left; x <= right; ++x) {
            image.setPixel(x, 0, qRgb(255, 255, 255));
            image.setPixel(x, height - 1, qRgb(0, 0, 0));
            if (x > left && x < right)
                image.setPixel(x, height - 2, qRgb(128, 128, 128));
        }
        // This loop runs after the rows above and decides the corners: the top right pixel turns
        // from white to black, the bottom left one from black to white.
        for (int y = 0; y < height; ++y) {
            image.setPixel(left, y, qRgb(255, 255, 255));
            image.setPixel(right, y, qRgb(0, 0, 0));
            if (y > 0 && y < height - 1)
                image.setPixel(right - 1, y, qRgb(128, 128, 128));
        }
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < 3; ++column) {
                // 4 >> column tests bits 2, 1, 0 from left to right. The top row of digit 4 is 5,
                // binary 101, so its left and right columns are set.
                if (DigitRows[digit][row] & (4 >> column))
                    image.setPixel(left + 4 + column, 4 + row, qRgb(0, 0, 0));
            }
        }
    }
    return image;
}

// The pointer is null while no strip exists; the first strip creates the list and the last one
// removes it.
std::unique_ptr<TInternalResources> &ResourceList()
{
    static std::unique_ptr<TInternalResources> list;
    return list;
}

// The band of rows a line of that height shows: all of them, centred, when it is high enough.
struct TBand
{
    int SourceTop;
    int TargetTop;
    int Height;
};
TBand LineBand(int height, int lineHeight)
{
    // A bitmap 14 high on a line of 10 loses 2 rows at the top and 2 at the bottom; on a line of
    // 17 it is drawn whole, 1 pixel down.
    if (lineHeight < height)
        return {(height - lineHeight) / 2, 0, lineHeight};
    return {0, (lineHeight - height) / 2, height};
}

} // namespace

QImage LoadEditorBitmap(const QString &name)
{
    const QString key = name.toUpper();
    if (key == QLatin1StringView("SXEDITWRAPPED"))
        return DrawWrappedGlyph();
    if (key == QLatin1StringView("SXEDITINTERNALIMAGES"))
        return DrawInternalImages();
    throw ESxResNotFound(QStringLiteral("Bitmap \"%1\" not found").arg(name));
}

// ---- Glyph

TSxGlyph::TSxGlyph(const QString &internalName, TColor internalMaskColor)
{
    if (!internalName.isEmpty()) {
        FInternalGlyph = LoadEditorBitmap(internalName);
        FInternalMaskColor = internalMaskColor;
    }
}

void TSxGlyph::Changed()
{
    if (OnChange)
        OnChange();
}

void TSxGlyph::SetGlyph(const QImage &value)
{
    // There is no comparison as in the other setters, so every call reports a change. A null image
    // brings the built-in bitmap back.
    FGlyph = value;
    Changed();
}

void TSxGlyph::SetMaskColor(TColor value)
{
    if (value == FMaskColor)
        return;
    FMaskColor = value;
    Changed();
}

void TSxGlyph::SetVisible(bool value)
{
    if (value == FVisible)
        return;
    FVisible = value;
    Changed();
}

void TSxGlyph::Assign(const TSxGlyph &source)
{
    // The fields are copied directly rather than through the setters, so listeners hear of one
    // change. OnChange is not copied: each glyph keeps its own listener.
    FGlyph = source.FGlyph;
    FInternalGlyph = source.FInternalGlyph;
    FMaskColor = source.FMaskColor;
    FInternalMaskColor = source.FInternalMaskColor;
    FVisible = source.FVisible;
    Changed();
}

int TSxGlyph::GlyphWidth() const
{
    if (!FGlyph.isNull())
        return FGlyph.width();
    return FInternalGlyph.isNull() ? 0 : FInternalGlyph.width();
}

void TSxGlyph::Draw(QPainter &painter, int x, int y, int lineHeight) const
{
    const bool own = !FGlyph.isNull();
    const QImage &bitmap = own ? FGlyph : FInternalGlyph;
    if (bitmap.isNull())
        return;
    // The mask belongs to the bitmap that is drawn; a replacement does not inherit the built-in
    // mask colour.
    const TColor mask = own ? FMaskColor : FInternalMaskColor;
    const TBand band = LineBand(bitmap.height(), lineHeight);
    // Works on a copy, so the alpha channel added below does not reach the stored bitmap.
    QImage source = bitmap.copy(0, band.SourceTop, bitmap.width(), band.Height);
    if (mask != clNone) {
        const QColor maskColor = ToQColor(mask, QGuiApplication::palette());
        source = source.convertToFormat(QImage::Format_ARGB32);
        // The mask is black where a pixel has the mask colour and white elsewhere. Read as grey
        // values, these become alpha 0 and 255.
        source.setAlphaChannel(source.createMaskFromColor(maskColor.rgb(), Qt::MaskOutColor)
                                   .convertToFormat(QImage::Format_Grayscale8));
    }
    painter.drawImage(QPoint(x, y + band.TargetTop), source);
}

// ---- Internal image

const TInternalResources *InternalResources()
{
    return ResourceList().get();
}

// The count must be above zero, because the strip's width is divided by it.
TSxInternalImage::TSxInternalImage(const QString &name, int count) : FCount(count)
{
    const QString key = name.toUpper();
    auto &list = ResourceList();
    TInternalResource *resource = nullptr;
    if (list) {
        auto found = std::find_if(list->begin(), list->end(),
                                  [&](const auto &entry) { return entry->Name == key; });
        if (found != list->end())
            resource = found->get();
    }
    if (!resource) {
        auto created = std::make_unique<TInternalResource>();
        created->Bitmap = LoadEditorBitmap(name); // raises before anything is listed
        created->Name = key;
        if (!list)
            list = std::make_unique<TInternalResources>();
        resource = created.get();
        list->push_back(std::move(created));
    }
    // Counted after everything that can throw, so a failed construction leaves no count behind for
    // a destructor that will not run.
    ++resource->UsageCount;
    // The list holds pointers, so this address stays valid when the vector grows or loses other
    // entries.
    FResource = resource;
    // Rounded to the nearest pixel: a strip of 110 with 10 images gives (110 + 5) / 10 = 11.
    FWidth = (resource->Bitmap.width() + count / 2) / count;
    FHeight = resource->Bitmap.height();
}

TSxInternalImage::~TSxInternalImage()
{
    auto &list = ResourceList();
    if (--FResource->UsageCount > 0)
        return;
    // Erasing the entry deletes the resource, so FResource must not be used after this.
    std::erase_if(*list, [&](const auto &entry) { return entry.get() == FResource; });
    if (list->empty())
        list.reset();
}

void TSxInternalImage::Draw(QPainter &painter, int number, int x, int y, int lineHeight) const
{
    if (number < 0 || number >= FCount)
        return;
    const TBand band = LineBand(FHeight, lineHeight);
    painter.drawImage(QPoint(x, y + band.TargetTop), FResource->Bitmap,
                      QRect(number * FWidth, band.SourceTop, FWidth, band.Height));
}

// ---- Gradient

int MulDiv(int a, int b, int c)
{
    // A zero divisor gives -1, a value that a real quotient can have as well.
    if (c == 0)
        return -1;
    const qint64 product = static_cast<qint64>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    // Rounds the magnitude and puts the sign back later: 5 * 1 / 2 is (5 + 1) / 2 = 3, and -5 * 1
    // / 2 gives -3. The 64-bit product keeps the multiplication from overflowing.
    const qint64 magnitude = (std::llabs(product) + std::llabs(c) / 2) / std::llabs(c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

void DrawGradient(QPainter &painter, TColor startColor, TColor endColor, int steps,
                  const QRect &rect, bool horizontal, const QPalette &palette)
{
    // At least two steps keep the divisor steps - 1 above zero. The first band then has exactly
    // the start colour and the last exactly the end colour.
    steps = std::clamp(steps, 2, 256);
    const TColor start = ColorToRGB(startColor, palette);
    const TColor end = ColorToRGB(endColor, palette);
    const int extent = horizontal ? rect.width() : rect.height();
    for (int i = 0; i < steps; ++i) {
        const auto mix = [&](int from, int to) { return from + MulDiv(i, to - from, steps - 1); };
        const QColor color(mix(GetRValue(start), GetRValue(end)),
                           mix(GetGValue(start), GetGValue(end)),
                           mix(GetBValue(start), GetBValue(end)));
        // Each band ends where the next begins, so rounding leaves no gaps: 10 pixels in 4 steps
        // have edges at 0, 3, 5, 8 and 10.
        const int from = MulDiv(i, extent, steps);
        const int to = MulDiv(i + 1, extent, steps);
        // With more steps than pixels some bands are empty.
        if (to <= from)
            continue;
        const QRect band = horizontal
                               ? QRect(rect.left() + from, rect.top(), to - from, rect.height())
                               : QRect(rect.left(), rect.top() + from, rect.width(), to - from);
        painter.fillRect(band, color);
    }
}

} // namespace tolvane
