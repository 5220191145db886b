/*
 * Draws a button's face and builds the state looks of its glyph on demand. DrawEx computes one
 * layout, then passes its positions to the image or glyph drawing, the caption and the drop-down
 * mark. Looks made from the bitmap or from a picture are stored as slots of a list taken from one
 * cache shared by the glyph objects, and FIndexs remembers the slot of each state. Changing the
 * bitmap, the glyph count or the grey style gives those slots back through Invalidate before
 * OnChange runs, so the next drawing builds them anew. The cache and the object count are plain
 * globals without locking, so glyph objects belong on one thread.
 */
#include "ui/widgets/VxButtonGlyph.h"

#include "ui/widgets/UVxGraphicUtils.h"
#include "ui/widgets/UVxThemedDrawing.h"
#include "ui/widgets/data/VxGlyphCache.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOption>

#include <memory>

namespace tolvane {

namespace {

// The cache lives while glyph objects exist or lists are held, and at most until the end.
std::unique_ptr<TVxGlyphCache> GlyphCache;
// Raised by the constructor and lowered by the destructor; the cache may be dropped only when this
// is back at 0.
int GlyphObjects = 0;

TVxGlyphCache &EnsureCache()
{
    if (!GlyphCache)
        GlyphCache = std::make_unique<TVxGlyphCache>();
    return *GlyphCache;
}

QColor Resolved(TColor color, const QPalette &palette)
{
    return ToQColor(color, palette);
}

bool ValidImage(const TCustomImageList *images, int index)
{
    // The width test also rejects a list that has not been given a size. Layout and drawing both
    // ask this function, so they agree on whether the picture or the bitmap is shown.
    return images && images->Width() > 0 && index >= 0 && index < images->Count();
}

} // namespace

TVxxButtonGlyph::TVxxButtonGlyph()
{
    // -1 marks a look that is not built. The array has no initializer of its own, and 0 is a
    // usable slot, so the fill must come before any lookup.
    FIndexs.fill(-1);
    EnsureCache();
    ++GlyphObjects;
}

TVxxButtonGlyph::~TVxxButtonGlyph()
{
    // The slots and the list go back first, so that the Empty() test below no longer counts what
    // this object held.
    Invalidate();
    // A cache that is not empty outlives the last object here, and EnsureCache hands the same one
    // to the next object.
    if (--GlyphObjects == 0 && GlyphCache && GlyphCache->Empty())
        GlyphCache.reset();
}

TVxGlyphCache *TVxxButtonGlyph::Cache()
{
    return GlyphCache.get();
}

void TVxxButtonGlyph::Invalidate()
{
    // Slots are deleted while the list is still held; after ReturnList the pointer is not used
    // again and is cleared. Calling this twice is harmless, since the second pass finds only -1
    // and nullptr.
    for (int &slot : FIndexs) {
        if (FGlyphList && slot != -1)
            FGlyphList->Delete(slot);
        slot = -1;
    }
    if (FGlyphList && GlyphCache)
        GlyphCache->ReturnList(FGlyphList);
    FGlyphList = nullptr;
}

void TVxxButtonGlyph::SetGlyph(const QImage &value)
{
    Invalidate();
    FOriginal = value;
    SourceChanged();
}

void TVxxButtonGlyph::SetGrayNewStyle(bool value)
{
    if (value == FGrayNewStyle)
        return;
    // The disabled look depends on this style, so a look built under the old value must not be
    // found again.
    Invalidate();
    FGrayNewStyle = value;
    if (OnChange)
        OnChange();
}

void TVxxButtonGlyph::SetNumGlyphs(TVxNumGlyphs value)
{
    // Clamping comes before the comparison, so a value above the maximum changes nothing when the
    // maximum is already set. Zero and negative values are ignored, which keeps FNumGlyphs fit to
    // be a divisor.
    value = std::min(value, MaxNumGlyphs);
    if (value <= 0 || value == FNumGlyphs)
        return;
    Invalidate();
    FNumGlyphs = value;
    if (OnChange)
        OnChange();
}

void TVxxButtonGlyph::SourceChanged()
{
    Invalidate();
    if (!FOriginal.isNull() && FOriginal.height() > 0) {
        // A bitmap's transparent colour is its bottom-left pixel.
        FTransparentColor = FromQColor(FOriginal.pixelColor(0, FOriginal.height() - 1))
                            & ~0x02000000;
        // A 48x16 bitmap gives 3 glyphs. A 40x16 one is no whole multiple and keeps the count set
        // before. A strip with more squares than the maximum is taken as one wide glyph.
        if (FOriginal.width() % FOriginal.height() == 0) {
            const int count = FOriginal.width() / FOriginal.height();
            FNumGlyphs = count > MaxNumGlyphs ? 1 : count;
        }
    }
    if (OnChange)
        OnChange();
}

QImage TVxxButtonGlyph::SourceCell(TVxButtonState state, QSize size) const
{
    // A state without a column of its own falls back to the first. With 16-pixel cells, column 2
    // is copied from x = 32.
    const int column = static_cast<int>(state) < FNumGlyphs ? static_cast<int>(state) : 0;
    QImage work(size, QImage::Format_RGB32);
    // The cell has no alpha channel, so partly transparent source pixels are blended with the
    // button face here.
    work.fill(Resolved(clBtnFace, QGuiApplication::palette()));
    QPainter painter(&work);
    painter.drawImage(QPoint(0, 0), FOriginal, QRect(QPoint(column * size.width(), 0), size));
    return work;
}

QImage TVxxButtonGlyph::GrayedImage(const QImage &image, TColor transparent) const
{
    const TColor face = ColorToRGB(clBtnFace, QGuiApplication::palette());
    QImage result = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x) {
            const TColor grey =
                GrayedColor(FromQColor(result.pixelColor(x, y)), transparent, face);
            result.setPixelColor(x, y, ToQColor(grey, QGuiApplication::palette()));
        }
    return result;
}

int TVxxButtonGlyph::BuildStateGlyph(TVxButtonState state)
{
    // Redirected before the slot lookup, so a pressed button without its own picture shares the
    // slot of rbsUp instead of building a second copy.
    if (state == rbsDown && FNumGlyphs < 3)
        state = rbsUp;
    if (Slot(state) != -1)
        return Slot(state);
    if (FOriginal.isNull() || FOriginal.width() == 0 || FOriginal.height() == 0)
        return -1;
    // Integer division: a bitmap 50 wide with 3 glyphs gives cells of 16, and the last 2 columns
    // of pixels are not used.
    const QSize size(FOriginal.width() / FNumGlyphs, FOriginal.height());
    FGlyphList = EnsureCache().GetList(size.width(), size.height());

    int slot = -1;
    switch (state) {
    case rbsUp:
    case rbsDown:
    case rbsExclusive:
        slot = FGlyphList->AddMasked(SourceCell(state, size), FTransparentColor);
        break;
    case rbsDisabled:
        // The derived looks below work on the whole bitmap, which is right only because this test
        // leaves them the case of a single glyph, where bitmap and cell are the same.
        if (FNumGlyphs >= 2)
            slot = FGlyphList->AddMasked(SourceCell(state, size), FTransparentColor);
        else if (FGrayNewStyle)
            slot = FGlyphList->AddMasked(
                CreateDisabledBitmapTransparent(FOriginal, FTransparentColor), FTransparentColor);
        else
            slot = FGlyphList->AddMasked(CreateDisabledBitmap(FOriginal, clBlack), clBtnFace);
        break;
    case rbsInactive:
        // Only a full set brings its own inactive picture; with fewer glyphs it is greyed from the
        // rbsUp cell.
        if (FNumGlyphs == MaxNumGlyphs)
            slot = FGlyphList->AddMasked(SourceCell(state, size), FTransparentColor);
        else
            slot = FGlyphList->AddMasked(GrayedImage(SourceCell(rbsUp, size), FTransparentColor),
                                         FTransparentColor);
        break;
    }
    Slot(state) = slot;
    return slot;
}

int TVxxButtonGlyph::BuildImageGlyph(TVxButtonState state, const TCustomImageList &images,
                                     int index)
{
    // A picture has no pressed variant, so both states share one slot.
    if (state == rbsDown)
        state = rbsUp;
    // One exit for two cases: a look already built returns its slot, and an unusable list or index
    // returns the -1 still stored. The slot is kept by state and not by index, so a look built for
    // one picture stays until Invalidate.
    if (Slot(state) != -1 || images.Width() == 0 || images.Height() == 0 || images.Count() == 0
        || index < 0 || index >= images.Count())
        return Slot(state);
    FGlyphList = EnsureCache().GetList(images.Width(), images.Height());
    const QPalette palette = QGuiApplication::palette();
    const QSize size(images.Width(), images.Height());

    QImage work(size, QImage::Format_ARGB32_Premultiplied);
    int slot = -1;
    if (state == rbsDisabled || state == rbsInactive) {
        // These looks are composed on the button face, and that same colour is then given to
        // AddMasked as the one to leave out.
        work.fill(Resolved(clBtnFace, palette));
        QPainter painter(&work);
        if (state == rbsDisabled)
            DrawImageListDisabled(images.Images(), painter, 0, 0, index, clBtnShadow,
                                  clBtnHighlight, true);
        else
            painter.drawPixmap(0, 0, images.Images()[static_cast<size_t>(index)]);
        // The painter must let go of the image before it is replaced by its grey version or read.
        painter.end();
        if (state == rbsInactive)
            work = GrayedImage(work, clNone);
        slot = FGlyphList->AddMasked(work, clBtnFace);
    } else {
        work.fill(Qt::transparent);
        QPainter painter(&work);
        painter.drawPixmap(0, 0, images.Images()[static_cast<size_t>(index)]);
        painter.end();
        // Transparent where the image is: white in the mask.
        QImage mask(size, QImage::Format_RGB32);
        // Only fully transparent pixels become white in the mask; one with alpha 1 already counts
        // as part of the picture.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                mask.setPixel(x, y, qAlpha(work.pixel(x, y)) == 0 ? 0xFFFFFFFFu : 0xFF000000u);
        slot = FGlyphList->Add(work, mask);
    }
    Slot(state) = slot;
    return slot;
}

TVxGlyphLayout TVxxButtonGlyph::ComputeLayout(const QFontMetrics &metrics,
                                              const TVxGlyphDrawParams &params) const
{
    TVxGlyphLayoutParams layout;
    layout.Client = params.Client;
    layout.Offset = params.Offset;
    layout.Caption = params.Caption;
    layout.Layout = params.Layout;
    layout.Margin = params.Margin;
    layout.Spacing = params.Spacing;
    layout.PopupMark = params.PopupMark;
    layout.Alignment = params.Alignment;
    layout.WordWrap = FWordWrap;
    // A valid picture wins over the bitmap. With neither, the glyph size stays at its default and
    // the caption is laid out without one.
    if (ValidImage(params.Images, params.ImageIndex))
        layout.GlyphSize = QSize(params.Images->Width(), params.Images->Height());
    else if (!FOriginal.isNull())
        layout.GlyphSize = QSize(FOriginal.width() / FNumGlyphs, FOriginal.height());
    return ComputeGlyphLayout(layout, metrics);
}

QRect TVxxButtonGlyph::DrawEx(QPainter &canvas, const QPalette &palette,
                              const TVxGlyphDrawParams &params)
{
    // Kept in a member because the drawing methods below read it; called on their own, they use
    // the value of the last DrawEx.
    FPaintOnGlass = params.PaintOnGlass;
    // Measured for the painter's own device, so the layout fits the resolution drawn on.
    const TVxGlyphLayout layout = ComputeLayout(QFontMetrics(canvas.font(), canvas.device()),
                                                params);
    const QSize drawn = ValidImage(params.Images, params.ImageIndex)
                            ? DrawButtonImage(canvas, palette, layout.GlyphPos, *params.Images,
                                              params.ImageIndex, params.State)
                            : DrawButtonGlyph(canvas, layout.GlyphPos, params.State);
    DrawButtonText(canvas, palette, layout.Caption, layout.TextBounds, params.State,
                   CaptionTextFlags(params.Alignment, FWordWrap));
    if (params.PopupMark) {
        const QPoint mark = PopupMarkPosition(params.Client, params.Layout, layout.GlyphPos,
                                              drawn, layout.TextBounds,
                                              !params.Caption.isEmpty());
        DrawPopupMark(canvas, palette, mark.x(), mark.y(), params.State);
    }
    return layout.TextBounds;
}

QRect TVxxButtonGlyph::Draw(QPainter &canvas, const QPalette &palette, TVxGlyphDrawParams params)
{
    // The parameters came by value, so clearing the picture forces the bitmap without touching the
    // caller's copy.
    params.Images = nullptr;
    params.ImageIndex = -1;
    return DrawEx(canvas, palette, params);
}

QSize TVxxButtonGlyph::DrawButtonGlyph(QPainter &canvas, QPoint at, TVxButtonState state)
{
    // Building comes first because it may be what sets FGlyphList, which is tested next.
    const int slot = BuildStateGlyph(state);
    if (slot < 0 || !FGlyphList)
        return {};
    DrawImageListOnGlass(FGlyphList->Images(), slot, canvas, at.x(), at.y(), FPaintOnGlass);
    return {FGlyphList->Width(), FGlyphList->Height()};
}

QSize TVxxButtonGlyph::DrawButtonImage(QPainter &canvas, const QPalette &palette, QPoint at,
                                       const TCustomImageList &images, int index,
                                       TVxButtonState state)
{
    if (!ValidImage(&images, index))
        return {};
    // Disabled and ordinary pictures are drawn straight from the caller's list; only the inactive
    // look goes through a cached slot.
    if (state == rbsDisabled) {
        if (FGrayNewStyle) {
            // The list's own disabled look: the style's disabled rendering of the picture.
            QStyleOption option;
            option.palette = palette;
            canvas.drawPixmap(at, QApplication::style()->generatedIconPixmap(
                                      QIcon::Disabled, images.Images()[static_cast<size_t>(index)],
                                      &option));
        } else {
            DrawImageListDisabled(images.Images(), canvas, at.x(), at.y(), index, clBtnShadow,
                                  clBtnHighlight, true);
        }
    } else if (state == rbsInactive) {
        const int slot = BuildImageGlyph(state, images, index);
        if (slot >= 0 && FGlyphList)
            DrawImageListOnGlass(FGlyphList->Images(), slot, canvas, at.x(), at.y(),
                                 FPaintOnGlass);
    } else {
        DrawImageListOnGlass(images.Images(), index, canvas, at.x(), at.y(), FPaintOnGlass);
    }
    return {images.Width(), images.Height()};
}

void TVxxButtonGlyph::DrawButtonText(QPainter &canvas, const QPalette &palette,
                                     const QString &caption, QRect textBounds,
                                     TVxButtonState state, int flags)
{
    if (caption.isEmpty())
        return;
    canvas.setBrush(Qt::NoBrush);
    if (state == rbsDisabled) {
        // The embossing changes the pen twice, so the caller's pen is kept and put back.
        const QPen pen = canvas.pen();
        // The highlight copy lies one pixel right and down, text at (10, 5) giving (11, 6), and is
        // drawn first so that the shadow copy covers it where they overlap.
        QRect shifted = textBounds.translated(1, 1);
        canvas.setPen(Resolved(clBtnHighlight, palette));
        DrawTextOnGlass(canvas, caption, shifted, FPaintOnGlass, flags);
        canvas.setPen(Resolved(clBtnShadow, palette));
        DrawTextOnGlass(canvas, caption, textBounds, FPaintOnGlass, flags);
        canvas.setPen(pen);
        return;
    }
    DrawTextOnGlass(canvas, caption, textBounds, FPaintOnGlass, flags);
}

void TVxxButtonGlyph::DrawPopupMark(QPainter &canvas, const QPalette &palette, int x, int y,
                                    TVxButtonState state)
{
    const auto rows = [&](QPoint shift, TColor color) {
        for (const QRect &row : PopupMarkRows(x + shift.x(), y + shift.y()))
            canvas.fillRect(row, Resolved(color, palette));
    };
    if (state == rbsDisabled) {
        // The same embossing as the caption's: the shifted highlight goes first, or it would paint
        // over the shadow rows.
        rows(QPoint(1, 1), clBtnHighlight);
        rows(QPoint(0, 0), clBtnShadow);
    } else {
        rows(QPoint(0, 0), clBtnText);
    }
}

} // namespace tolvane
