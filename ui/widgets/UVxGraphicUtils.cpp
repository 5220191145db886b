/*
 * Draws glyphs, edges and patterns with a painter or into new images, paints what lies under a
 * widget, and wraps small services for screens, fonts, events and cursors. Masked drawing runs
 * from DrawBitmapMasked through StretchBitmapMasked, which settles sizes and key colour, to
 * StretchBltMasked, which clears matching pixels and scales. The disabled looks cut a shape out of
 * the glyph, then tint it in PaintEmbossed. System colours are looked up in the application
 * palette at call time, except in DrawEdge, which takes a palette. CopyParentImage marks widgets
 * with a dynamic property while rendering them, and IsPaintingCopy reads it.
 */
#include "ui/widgets/UVxGraphicUtils.h"

#include "ui/base/data/UCursors.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <utility>

namespace tolvane {

namespace {

// TPaintCopyMark writes and IsPaintingCopy reads the mark under this one name, so both must keep
// using the constant.
constexpr const char *PaintCopyProperty = "vxPaintingCopy";
constexpr TColor PaletteRelativeFlag = 0x02000000;

QColor Resolve(TColor color)
{
    return ToQColor(color, QApplication::palette());
}

bool IsMonochrome(const QImage &image)
{
    return image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB;
}

// The pixels the test picks as a shape: opaque black there, transparent elsewhere, at the
// image's own pixel size and ratio.
template<class TTest>
QImage ShapeOf(const QImage &image, TTest inShape)
{
    // Unpremultiplied 32-bit pixels give the test the real colour values, whatever format the
    // glyph came in.
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    // The new image starts with undefined contents; the loop below must write every pixel,
    // including the zeros.
    QImage shape(source.size(), QImage::Format_ARGB32_Premultiplied);
    shape.setDevicePixelRatio(image.devicePixelRatio());
    for (int y = 0; y < source.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(shape.scanLine(y));
        for (int x = 0; x < source.width(); ++x)
            out[x] = inShape(in[x]) ? qRgba(0, 0, 0, 255) : 0;
    }
    return shape;
}

QImage ShapeWithout(const QImage &image, const QColor &transparent)
{
    const QRgb key = transparent.rgb();
    // Forcing alpha to 255 on the pixel makes the match ignore transparency, since the key from
    // rgb() is opaque too. For example 0x80FF00FF matches the key 0xFFFF00FF and stays out of the
    // shape.
    return ShapeOf(image, [key](QRgb pixel) { return (pixel | 0xFF000000u) != key; });
}

QImage ShapeOfColor(const QImage &image, const QColor &colour)
{
    const QRgb key = colour.rgb();
    return ShapeOf(image, [key](QRgb pixel) { return (pixel | 0xFF000000u) == key; });
}

// Paints the shape in one colour with its top left at the point, keeping the canvas elsewhere.
void PaintShape(QPainter &canvas, const QImage &shape, const QColor &colour, QPointF at)
{
    // Painting detaches this copy from the caller's image, so PaintEmbossed can tint the same
    // shape a second time.
    QImage coloured = shape;
    QPainter painter(&coloured);
    // SourceIn takes the fill's colour but keeps the shape's alpha, so transparent pixels stay
    // transparent under the full fill.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(coloured.rect(), colour);
    painter.end();
    canvas.drawImage(at, coloured);
}

// The disabled look: the shape in the highlight colour one pixel down and right, then in the
// shadow colour in place.
void PaintEmbossed(QPainter &canvas, const QImage &shape, QPointF at, bool drawHighlight,
                   const QColor &shadow, const QColor &highlight)
{
    // The highlight must go first: the shadow then covers the overlap and leaves only a light rim.
    // A single pixel at (3, 3) gives a highlight at (4, 4) and a shadow at (3, 3).
    if (drawHighlight)
        PaintShape(canvas, shape, highlight, at + QPointF(1, 1));
    PaintShape(canvas, shape, shadow, at);
}

QImage FilledLike(const QImage &bitmap, const QColor &colour)
{
    QImage result(bitmap.size(), QImage::Format_RGB32);
    result.setDevicePixelRatio(bitmap.devicePixelRatio());
    result.fill(colour);
    return result;
}

QImage EmbossedOn(const QImage &bitmap, const QImage &shape, const QColor &back,
                  bool drawHighlight, const QColor &shadow, const QColor &highlight)
{
    // The result is no larger than the glyph, so the highlight of its last row and column falls
    // outside and is cut off.
    QImage result = FilledLike(bitmap, back);
    QPainter painter(&result);
    PaintEmbossed(painter, shape, QPointF(0, 0), drawHighlight, shadow, highlight);
    return result;
}

// Marks the widget as painting a copy for as long as it lives.
class TPaintCopyMark
{
public:
    explicit TPaintCopyMark(QWidget *widget) : FWidget(widget)
    {
        FWidget->setProperty(PaintCopyProperty, true);
    }
    // An invalid variant removes the dynamic property, so IsPaintingCopy reads false again.
    ~TPaintCopyMark() { FWidget->setProperty(PaintCopyProperty, QVariant()); }
    // A copy would clear the mark in its own destructor while the first object still needs it.
    TPaintCopyMark(const TPaintCopyMark &) = delete;
    TPaintCopyMark &operator=(const TPaintCopyMark &) = delete;

private:
    QWidget *FWidget;
};

} // namespace

void StretchBltMasked(QPainter &destination, const QRect &destinationRect, const QImage &source,
                      const QRect &sourceRect, TColor transparentColor)
{
    // Works on a private 32-bit copy, so the source stays unchanged and has an alpha channel to
    // clear.
    QImage copy = source.copy(sourceRect).convertToFormat(QImage::Format_ARGB32);
    // Only the three colour bytes are read, so system colours must already be resolved by the
    // caller, as StretchBitmapMasked does.
    const QRgb key = QColor::fromRgb(GetRValue(transparentColor), GetGValue(transparentColor),
                                     GetBValue(transparentColor))
                         .rgb();
    // Pixels are cleared before scaling, while they still hold exact colours to compare with the
    // key. Other pixels keep the alpha they had.
    for (int y = 0; y < copy.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(copy.scanLine(y));
        for (int x = 0; x < copy.width(); ++x)
            if ((line[x] | 0xFF000000u) == key)
                line[x] = 0;
    }
    destination.save();
    destination.setRenderHint(QPainter::SmoothPixmapTransform, false);
    destination.drawImage(QRectF(destinationRect), copy);
    destination.restore();
}

void StretchBitmapMasked(QPainter &canvas, const QImage &bitmap, TColor transparentColor,
                         const QRect &destinationRect, const QRect &sourceRect)
{
    QRect target = destinationRect;
    // Each side falls back on its own. The target is in logical units, so a bitmap 32 pixels wide
    // with a pixel ratio of 2 becomes 16 wide, while the source rectangle below stays in image
    // pixels.
    if (target.width() < 1)
        target.setWidth(qRound(bitmap.deviceIndependentSize().width()));
    if (target.height() < 1)
        target.setHeight(qRound(bitmap.deviceIndependentSize().height()));
    const QRect source = sourceRect.width() < 1 || sourceRect.height() < 1 ? bitmap.rect()
                                                                           : sourceRect;
    // clNone has to be caught before the key is resolved, because it stands for no key at all
    // rather than a colour.
    if (transparentColor == clNone) {
        canvas.save();
        canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
        canvas.drawImage(QRectF(target), bitmap, QRectF(source));
        canvas.restore();
        return;
    }
    TColor key = transparentColor;
    // The sample comes from the whole bitmap's bottom-left pixel, even when only a part of it is
    // drawn.
    if (key == clDefault)
        key = FromQColor(bitmap.pixelColor(0, bitmap.height() - 1));
    // For a monochrome bitmap white replaces any key passed or sampled above.
    key = IsMonochrome(bitmap) ? clWhite : ColorToRGB(key, QApplication::palette());
    StretchBltMasked(canvas, target, bitmap, source, key);
}

void DrawBitmapMasked(QPainter &canvas, int x, int y, const QImage &bitmap,
                      TColor transparentColor)
{
    StretchBitmapMasked(canvas, bitmap, transparentColor,
                        QRect(QPoint(x, y), bitmap.deviceIndependentSize().toSize()),
                        bitmap.rect());
}

QImage CreateDisabledBitmapTransparent(const QImage &bitmap, TColor transparentColor)
{
    const QColor transparent = Resolve(transparentColor);
    // The transparent colour is also the background, so the result can again be drawn masked with
    // that same colour.
    return EmbossedOn(bitmap, ShapeWithout(bitmap, transparent), transparent, true,
                      Resolve(clBtnShadow), Resolve(clBtnHighlight));
}

QImage CreateDisabledBitmapEx(const QImage &bitmap, TColor outlineColor, TColor backColor,
                              bool drawHighlight, TColor shadowColor, TColor highlightColor)
{
    return EmbossedOn(bitmap, ShapeOfColor(bitmap, Resolve(outlineColor)), Resolve(backColor),
                      drawHighlight, Resolve(shadowColor), Resolve(highlightColor));
}

QImage CreateDisabledBitmap(const QImage &bitmap, TColor outlineColor)
{
    return CreateDisabledBitmapEx(bitmap, outlineColor, clBtnFace, true, clBtnShadow,
                                  clBtnHighlight);
}

void DrawImageListDisabled(const std::vector<QPixmap> &imageList, QPainter &canvas, int x, int y,
                           int index, TColor shadowColor, TColor highlightColor,
                           bool drawHighlight)
{
    // Covers an empty list too; the negative check comes first so that the cast to an unsigned
    // index below is valid.
    if (index < 0 || index >= static_cast<int>(imageList.size()))
        return;
    const QImage image = imageList[static_cast<size_t>(index)].toImage();
    // Any alpha above zero counts, so half-transparent edge pixels are embossed at full strength.
    const QImage shape = ShapeOf(image, [](QRgb pixel) { return qAlpha(pixel) != 0; });
    PaintEmbossed(canvas, shape, QPointF(x, y), drawHighlight, Resolve(shadowColor),
                  Resolve(highlightColor));
}

void DrawEdge(QPainter &painter, const QRect &rect, unsigned edge, unsigned flags,
              const QPalette &palette)
{
    // The rings from the border inwards, each as its top-left and bottom-right colour.
    const bool soft = flags & BF_SOFT;
    // Where both the raised and the sunken bit of one ring are set, raised wins. EDGE_RAISED
    // without BF_SOFT gives cl3DLight over cl3DDkShadow outside and clBtnHighlight over
    // clBtnShadow inside; BF_SOFT swaps the two top-left colours only.
    std::vector<std::pair<TColor, TColor>> rings;
    if (edge & BDR_RAISEDOUTER)
        rings.emplace_back(soft ? clBtnHighlight : cl3DLight, cl3DDkShadow);
    else if (edge & BDR_SUNKENOUTER)
        rings.emplace_back(soft ? cl3DDkShadow : clBtnShadow, clBtnHighlight);
    if (edge & BDR_RAISEDINNER)
        rings.emplace_back(soft ? cl3DLight : clBtnHighlight, clBtnShadow);
    else if (edge & BDR_SUNKENINNER)
        rings.emplace_back(soft ? clBtnShadow : cl3DDkShadow, cl3DLight);
    QRect ring = rect;
    for (const auto &[topLeftColor, bottomRightColor] : rings) {
        const QColor topLeft = ToQColor(topLeftColor, palette);
        const QColor bottomRight = ToQColor(bottomRightColor, palette);
        // The right and bottom fills must follow the left and top ones, as the later fill decides
        // the colour of a shared corner.
        if (flags & BF_LEFT)
            painter.fillRect(QRect(ring.left(), ring.top(), 1, ring.height()), topLeft);
        if (flags & BF_TOP)
            painter.fillRect(QRect(ring.left(), ring.top(), ring.width(), 1), topLeft);
        if (flags & BF_RIGHT)
            painter.fillRect(QRect(ring.right(), ring.top(), 1, ring.height()), bottomRight);
        if (flags & BF_BOTTOM)
            painter.fillRect(QRect(ring.left(), ring.bottom(), ring.width(), 1), bottomRight);
        // QRect's right and bottom are inclusive: a 10 x 6 rectangle at (0, 0) has its outer ring
        // on columns 0 and 9 and rows 0 and 5, the inner one on columns 1 and 8 and rows 1 and 4.
        ring.adjust(1, 1, -1, -1);
    }
}

QImage CreateTwoColorPattern(TColor color1, TColor color2)
{
    QImage pattern(8, 8, QImage::Format_RGB32);
    const QRgb first = Resolve(color1).rgb();
    const QRgb second = Resolve(color2).rgb();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pattern.setPixel(x, y, (x % 2) == (y % 2) ? second : first);
    // Eight is even, so the alternation carries on without a seam when the pattern is tiled.
    return pattern;
}

TColor PaletteRGBColor(TColor color)
{
    // The colour is resolved first so that the flag lands on a plain value: 0x00FF0000 becomes
    // 0x02FF0000.
    return ColorToRGB(color, QApplication::palette()) | PaletteRelativeFlag;
}

bool IsActiveWindowOfThisThread()
{
    const QWidget *active = QApplication::activeWindow();
    // With no active window in the application the answer is false.
    return active && active->thread() == QThread::currentThread();
}

QRect GetMonitorWorkArea(const QScreen *monitor)
{
    // Without a screen the result is an empty rectangle, which callers can test for.
    return monitor ? monitor->availableGeometry() : QRect();
}

QScreen *FindMonitorByHandle(const void *handle)
{
    // The handle is only compared, never dereferenced, so one left over from a removed screen can
    // be passed in.
    for (QScreen *screen : QGuiApplication::screens())
        if (screen == handle)
            return screen;
    return nullptr;
}

void ApplyTrackFont(QFont &font, QColor &color, const QFont &source, const QColor &sourceColor,
                    TVxTrackFontOptions options)
{
    if (!(options & TrackFontOptionBit(hoFollowFont)))
        return;
    const auto keep = [options](TVxTrackFontOption option) {
        return (options & TrackFontOptionBit(option)) != 0;
    };
    if (!keep(hoPreserveColor))
        color = sourceColor;
    if (!keep(hoPreserveHeight)) {
        // A font has either a pixel or a point size and reports -1 for the other, so the unit the
        // source uses is the one to copy.
        if (source.pixelSize() > 0)
            font.setPixelSize(source.pixelSize());
        else
            font.setPointSizeF(source.pointSizeF());
    }
    // The whole fallback list is taken when there is one, otherwise the single family name.
    if (!keep(hoPreserveName))
        font.setFamilies(source.families().isEmpty() ? QStringList{source.family()}
                                                     : source.families());
    if (!keep(hoPreservePitch)) {
        font.setFixedPitch(source.fixedPitch());
        font.setStyleHint(source.styleHint());
    }
    if (!keep(hoPreserveStyle)) {
        // Weight carries over only as bold or not, so a demi-bold source makes the font plain
        // bold.
        font.setBold(source.bold());
        font.setItalic(source.italic());
        font.setUnderline(source.underline());
        font.setStrikeOut(source.strikeOut());
    }
}

void CopyParentImage(QWidget *control, QPainter &canvas)
{
    QWidget *parent = control->parentWidget();
    if (!parent)
        return;
    // Lives to the end of the function, so the parent stays marked while the siblings paint as
    // well.
    const TPaintCopyMark parentMark(parent);
    canvas.save();
    // Shifts to the parent's coordinates: for a control at (40, 10), the parent's point (40, 10)
    // lands on the canvas origin. The clip and the sibling positions below rely on this shift.
    canvas.translate(-control->pos());
    canvas.setClipRect(parent->rect(), Qt::IntersectClip);
    // Leaving out DrawChildren keeps the control itself from being rendered here, which would
    // re-enter its painting.
    parent->render(&canvas, QPoint(), QRegion(parent->rect()), QWidget::DrawWindowBackground);
    // Siblings in stacking order, bottom first, up to the control itself.
    for (QObject *child : parent->children()) {
        if (child == control)
            break;
        auto *sibling = qobject_cast<QWidget *>(child);
        // Skips non-widget children such as layouts, and windows, whose positions are not relative
        // to the parent.
        if (!sibling || sibling->isWindow() || sibling->isHidden()
            || !sibling->geometry().intersects(control->geometry()))
            continue;
        const TPaintCopyMark siblingMark(sibling);
        sibling->render(&canvas, sibling->pos(), QRegion(sibling->rect()),
                        QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    canvas.restore();
}

bool IsPaintingCopy(const QWidget *widget)
{
    // An unset property converts to false. Only the parent and its direct children are marked, not
    // widgets nested deeper.
    return widget->property(PaintCopyProperty).toBool();
}

TVxHelperWindow::TVxHelperWindow(const QString &className, TVxWndMethod method)
    : FMethod(std::move(method))
{
    setObjectName(className.isEmpty() ? QStringLiteral("TPUtilWindowEx") : className);
}

TVxHelperWindow::~TVxHelperWindow() = default;

bool TVxHelperWindow::event(QEvent *event)
{
    // With a method set, QObject::event is bypassed even when the method answers false. Deferred
    // deletion and queued calls depend on that base handler, so the object should be destroyed
    // through its unique_ptr, not deleteLater.
    return FMethod ? FMethod(*event) : QObject::event(event);
}

std::unique_ptr<TVxHelperWindow> AllocateHelperWindow(const QString &className,
                                                      TVxWndMethod method)
{
    return std::make_unique<TVxHelperWindow>(className, std::move(method));
}

void DeallocateHelperWindow(std::unique_ptr<TVxHelperWindow> &window)
{
    window.reset();
}

std::shared_ptr<TVxWndMethod> MakeMethodWndProc(TVxWndMethod method)
{
    return std::make_shared<TVxWndMethod>(std::move(method));
}

void FreeMethodWndProc(std::shared_ptr<TVxWndMethod> &stub)
{
    // Drops only this reference; the method lives on while another shared pointer holds it.
    stub.reset();
}

void InitCustomCursors()
{
    // Cursors need a GUI application, so this does nothing before one exists or in a console
    // program; call it after the application object is created.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    const struct { TCursor Id, Copy; } cursors[] = {
        {368, crMultiDrag}, {369, crDrag}, {370, crMultiDrag}, {371, crMultiDrag}};
    for (const auto &c : cursors)
        SetCursor(c.Id, Cursor(c.Copy));
}

} // namespace tolvane
