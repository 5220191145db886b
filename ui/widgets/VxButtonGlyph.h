#pragma once
// The painter of a button's face: lays out a glyph (a bitmap holding up to five state images
// side by side, or a picture of an image list) and a caption inside the button, derives the
// disabled, pressed and grey (inactive) looks of the glyph and draws glyph, caption and
// drop-down mark. The derived looks live in the process-wide glyph cache, so buttons showing
// glyphs of one size share one image list.
#include "ui/base/data/UColors.h"
#include "ui/widgets/data/VxButtonLayout.h"

#include <QImage>

#include <array>
#include <functional>

class QPainter;
class QPalette;

namespace tolvane {

class TCustomImageList;
class TVxGlyphCache;
class TVxGlyphList;

// What one drawing of the face needs besides the painter.
struct TVxGlyphDrawParams
{
    QRect Client;
    QPoint Offset;
    QString Caption;
    TButtonLayout Layout = blGlyphLeft;
    int Margin = -1;
    int Spacing = -1;
    TVxButtonState State = rbsUp;
    bool PopupMark = false;
    bool PaintOnGlass = false;
    Qt::Alignment Alignment = Qt::AlignHCenter; // already mirrored for right-to-left
    const TCustomImageList *Images = nullptr;
    int ImageIndex = -1;
};

class TVxxButtonGlyph
{
public:
    TVxxButtonGlyph();
    ~TVxxButtonGlyph();
    TVxxButtonGlyph(const TVxxButtonGlyph &) = delete;
    TVxxButtonGlyph &operator=(const TVxxButtonGlyph &) = delete;

    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment value) { FAlignment = value; }
    const QImage &Glyph() const { return FOriginal; }
    // Takes the bitmap; its width decides the number of glyphs when it is a whole multiple of
    // its height.
    void SetGlyph(const QImage &value);
    bool GrayNewStyle() const { return FGrayNewStyle; }
    void SetGrayNewStyle(bool value);
    TVxNumGlyphs NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(TVxNumGlyphs value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value) { FWordWrap = value; }
    TColor TransparentColor() const { return FTransparentColor; }
    std::function<void()> OnChange;

    // Gives back every derived look (they are built again when next drawn).
    void Invalidate();
    // Lays out and draws glyph or image, caption and mark; answers the caption's bounds.
    QRect DrawEx(QPainter &canvas, const QPalette &palette, const TVxGlyphDrawParams &params);
    QRect Draw(QPainter &canvas, const QPalette &palette, TVxGlyphDrawParams params);
    TVxGlyphLayout ComputeLayout(const QFontMetrics &metrics,
                                 const TVxGlyphDrawParams &params) const;

    // Draws the state's look at the point; answers the size drawn ((0, 0) for nothing).
    QSize DrawButtonGlyph(QPainter &canvas, QPoint at, TVxButtonState state);
    QSize DrawButtonImage(QPainter &canvas, const QPalette &palette, QPoint at,
                          const TCustomImageList &images, int index, TVxButtonState state);
    // Draws in the painter's pen, the disabled state embossed; flags as CaptionTextFlags.
    void DrawButtonText(QPainter &canvas, const QPalette &palette, const QString &caption,
                        QRect textBounds, TVxButtonState state, int flags);
    void DrawPopupMark(QPainter &canvas, const QPalette &palette, int x, int y,
                       TVxButtonState state);

    // The slot of the state's look in the cache list, built when missing; -1 without a glyph.
    int BuildStateGlyph(TVxButtonState state);
    int BuildImageGlyph(TVxButtonState state, const TCustomImageList &images, int index);
    // The cache list this glyph's looks live in (nullptr before the first is built).
    const TVxGlyphList *GlyphList() const { return FGlyphList; }

    // The process-wide cache, nullptr while no glyph object exists and no list is held.
    static TVxGlyphCache *Cache();

private:
    void SourceChanged();
    QImage SourceCell(TVxButtonState state, QSize size) const;
    QImage GrayedImage(const QImage &image, TColor transparent) const;
    int &Slot(TVxButtonState state) { return FIndexs[static_cast<size_t>(state)]; }

    Qt::Alignment FAlignment = Qt::AlignHCenter;
    TVxGlyphList *FGlyphList = nullptr;
    bool FGrayNewStyle = false;
    std::array<int, ButtonStateCount> FIndexs;
    TVxNumGlyphs FNumGlyphs = 1;
    QImage FOriginal;
    TColor FTransparentColor = 0x00FF00FF;
    bool FWordWrap = false;
    bool FPaintOnGlass = false;
};

} // namespace tolvane
