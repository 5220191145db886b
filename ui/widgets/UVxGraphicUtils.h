#pragma once
// Free bitmap and painting routines the widgets share: transparent drawing of glyphs with
// stretching, the embossed look of disabled glyphs and image-list images, the classic
// three-dimensional edge, a two-colour pattern, the parent's picture under a control that paints
// nothing of its own, font attributes that a hot-track font follows, monitor work areas, a hidden
// helper object whose events go to a method, references to components that clear themselves when
// the component is freed, and the widget set's cursors. Colours are colour values (system
// colours through the application palette); bitmaps are images, canvases painters.
#include "ui/base/data/UColors.h"
#include "ui/widgets/data/UVxTypes.h"

#include <QFont>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPixmap;
class QScreen;
class QWidget;

namespace tolvane {

// Copies the source rectangle stretched onto the destination rectangle, leaving the pixels of
// the transparent colour (a plain colour) untouched. Stretching keeps pixels whole, so a glyph
// stays crisp at any scale.
void StretchBltMasked(QPainter &destination, const QRect &destinationRect, const QImage &source,
                      const QRect &sourceRect, TColor transparentColor);
// Stretched transparent drawing of a bitmap: an empty destination size is the bitmap's, an
// empty source the whole bitmap. clNone draws it opaque, clDefault takes the bottom-left pixel
// as the transparent colour, and a monochrome bitmap is transparent where it is white.
void StretchBitmapMasked(QPainter &canvas, const QImage &bitmap, TColor transparentColor,
                         const QRect &destinationRect, const QRect &sourceRect);
void DrawBitmapMasked(QPainter &canvas, int x, int y, const QImage &bitmap,
                      TColor transparentColor);

// The disabled look of a glyph: its shape embossed (highlight one pixel down and right, shadow
// on top). The shape is every pixel not of the transparent colour, drawn on that colour.
QImage CreateDisabledBitmapTransparent(const QImage &bitmap, TColor transparentColor);
// The shape is every pixel of the outline colour, drawn on the back colour.
QImage CreateDisabledBitmapEx(const QImage &bitmap, TColor outlineColor, TColor backColor,
                              bool drawHighlight, TColor shadowColor, TColor highlightColor);
QImage CreateDisabledBitmap(const QImage &bitmap, TColor outlineColor);
// Draws the opaque part of the image of the list embossed at (x, y).
void DrawImageListDisabled(const std::vector<QPixmap> &imageList, QPainter &canvas, int x, int y,
                           int index, TColor shadowColor, TColor highlightColor,
                           bool drawHighlight);

// Edge kinds and flags of the classic three-dimensional edge: an outer and an inner ring, each
// raised or sunken, on the sides given.
enum : unsigned {
    BDR_RAISEDOUTER = 0x1,
    BDR_SUNKENOUTER = 0x2,
    BDR_RAISEDINNER = 0x4,
    BDR_SUNKENINNER = 0x8,
    EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER,
    EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
    BF_LEFT = 0x1,
    BF_TOP = 0x2,
    BF_RIGHT = 0x4,
    BF_BOTTOM = 0x8,
    BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM,
    BF_SOFT = 0x1000,
};
// Draws the edge along the inside of the rectangle in the palette's system colours: a raised
// ring light on the left and top and dark on the right and bottom, a sunken one the other way
// round. The right and bottom lines own the corners they share with the others; the inner ring
// lies one pixel in from every side, and a lone inner ring takes the place of the outer one.
// BF_SOFT puts the brighter raised and the darker sunken top-left colour on the outer ring.
void DrawEdge(QPainter &painter, const QRect &rect, unsigned edge, unsigned flags,
              const QPalette &palette);

// An 8 x 8 pattern: color1, with color2 where row and column are both even or both odd.
QImage CreateTwoColorPattern(TColor color1, TColor color2);
// The colour as a plain colour with the palette-relative flag.
TColor PaletteRGBColor(TColor color);

// The active window belongs to the calling thread.
bool IsActiveWindowOfThisThread();
// The part of the monitor that windows may use (without panels and docks).
QRect GetMonitorWorkArea(const QScreen *monitor);
// The screen behind a monitor handle (the screen's address); nullptr for a screen that is gone.
QScreen *FindMonitorByHandle(const void *handle);

// A set of track-font options: bit n for the option of ordinal n.
using TVxTrackFontOptions = uint8_t;
constexpr TVxTrackFontOptions TrackFontOptionBit(TVxTrackFontOption option)
{
    return static_cast<TVxTrackFontOptions>(1u << option);
}
// With hoFollowFont, the font and colour take those of the source, each attribute unless its
// preserve option is set. Fonts here carry no character set: hoPreserveCharSet has nothing to
// keep.
void ApplyTrackFont(QFont &font, QColor &color, const QFont &source, const QColor &sourceColor,
                    TVxTrackFontOptions options);

// Paints what lies under the control into the canvas (in the control's coordinates): the
// parent's background, then each visible sibling below the control that overlaps it. Parent
// and siblings are marked as painting a copy while they paint.
void CopyParentImage(QWidget *control, QPainter &canvas);
// The widget is painting a copy for a control above it.
bool IsPaintingCopy(const QWidget *widget);

// Receives the events of a helper window; answers whether it handled the event.
using TVxWndMethod = std::function<bool(QEvent &event)>;
// A hidden object that hands every event it gets (posted events, timers) to its method; without
// a method it answers as any object does.
class TVxHelperWindow : public QObject
{
public:
    TVxHelperWindow(const QString &className, TVxWndMethod method);
    ~TVxHelperWindow() override;
    QString ClassName() const { return objectName(); }

protected:
    bool event(QEvent *event) override;

private:
    TVxWndMethod FMethod;
};
// A helper window named by the class name ("TPUtilWindowEx" when empty).
std::unique_ptr<TVxHelperWindow> AllocateHelperWindow(const QString &className,
                                                      TVxWndMethod method);
void DeallocateHelperWindow(std::unique_ptr<TVxHelperWindow> &window);
// A method made callable as an event procedure, and released again (an empty one is ignored).
std::shared_ptr<TVxWndMethod> MakeMethodWndProc(TVxWndMethod method);
void FreeMethodWndProc(std::shared_ptr<TVxWndMethod> &stub);

// Points the owner's reference at the new component and clears it again when that component is
// freed (the old component's notification is dropped). Nothing happens without an owner or when
// the reference already points there; answers whether it changed.
template<class T>
bool ReplaceComponentReference(QObject *owner, T *newComponent, T *&reference)
{
    if (!owner || newComponent == reference)
        return false;
    if (reference)
        QObject::disconnect(reference, &QObject::destroyed, owner, nullptr);
    reference = newComponent;
    if (newComponent)
        QObject::connect(newComponent, &QObject::destroyed, owner,
                         [&reference] { reference = nullptr; });
    return true;
}
// As above for an image list, also moving the change link from the old list to the new one.
template<class TList, class TLink>
bool ReplaceImageListReference(QObject *owner, TList *newList, TList *&reference, TLink *changeLink)
{
    TList *old = reference;
    if (!ReplaceComponentReference(owner, newList, reference))
        return false;
    if (old)
        old->UnRegisterChanges(changeLink);
    if (newList)
        newList->RegisterChanges(changeLink);
    return true;
}

// Start-up: installs the widget set's cursors, numbers 368 to 371 (copies of the drag cursors).
void InitCustomCursors();

} // namespace tolvane
