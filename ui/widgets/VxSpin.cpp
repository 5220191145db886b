/*
 * Shows and edits a number in a line edit that steps by arrow keys, wheel or an attached pair of
 * buttons. The painted button draws faces from one process-wide cache; buttons sharing size,
 * style, glyph use and pixel ratio share an entry, and client counts decide when entries and the
 * cache itself are freed. A click on either button kind becomes StepUp or StepDown, which write
 * the clamped number as text through SetValue and report it through Change. The number has no
 * store besides the text, so Value parses it anew. FChanging keeps the text signals caused by the
 * edit's own writes from being handled as typing.
 */
#include "ui/widgets/VxSpin.h"

#include "platform/UFormatFloat.h"
#include "platform/UGuard.h"
#include "ui/widgets/SmPaintRatio.h"
#include "ui/widgets/UVxGraphicUtils.h"
#include "ui/widgets/UVxThemedDrawing.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace tolvane {

namespace {

// Null until the first Acquire and again after the last client has left. No lock protects it, so
// it belongs to the GUI thread, like the widgets that use it.
TSpinButtonBitmapsManager *GManager = nullptr;

// The faces are drawn by the application's style, so its style tells whether themes are on.
bool ThemesEnabled()
{
    return IsThemedStyle(*QApplication::style());
}

enum class TPartState { Normal, Hot, Pressed, Disabled };

struct TFaceStates
{
    TPartState Top;
    TPartState Bottom;
};

// Splits a face into the looks of its two halves. A hot or pressed face changes one half and
// leaves the other normal, while the disabled face greys both.
TFaceStates StatesOf(TSpinButtonBitmaps::TFace face)
{
    using P = TPartState;
    switch (face) {
    case TSpinButtonBitmaps::fTopDown: return {P::Pressed, P::Normal};
    case TSpinButtonBitmaps::fBottomDown: return {P::Normal, P::Pressed};
    case TSpinButtonBitmaps::fTopHot: return {P::Hot, P::Normal};
    case TSpinButtonBitmaps::fBottomHot: return {P::Normal, P::Hot};
    case TSpinButtonBitmaps::fDisabled: return {P::Disabled, P::Disabled};
    default: return {P::Normal, P::Normal};
    }
}

bool IsHotFace(TSpinButtonBitmaps::TFace face)
{
    return face == TSpinButtonBitmaps::fTopHot || face == TSpinButtonBitmaps::fBottomHot;
}

unsigned EdgeOf(TPartState state)
{
    return state == TPartState::Pressed ? EDGE_SUNKEN : EDGE_RAISED;
}

// The colours of the three lines of the diagonal separator, from the upper one down. Without
// themes the lines next to a pressed half take the colours of its sunken edge.
std::array<TColor, 3> SeparatorColors(TSpinButtonBitmaps::TFace face, bool themed)
{
    if (!themed && face == TSpinButtonBitmaps::fTopDown)
        return {clBtnFace, clBtnHighlight, clBtnHighlight};
    if (!themed && face == TSpinButtonBitmaps::fBottomDown)
        return {clBtnShadow, clBtnShadow, clWindowFrame};
    return {clBtnShadow, cl3DDkShadow, clBtnHighlight};
}

// A push-button face of the widget style in a state.
void DrawBevel(QPainter &painter, const QRect &rect, TPartState state)
{
    QStyleOptionButton option;
    option.rect = rect;
    option.palette = QApplication::palette();
    option.state = state == TPartState::Pressed ? QStyle::State_Sunken : QStyle::State_Raised;
    if (state != TPartState::Disabled)
        option.state |= QStyle::State_Enabled;
    else
        option.palette.setCurrentColorGroup(QPalette::Disabled);
    if (state == TPartState::Hot) {
        // A push button's own hover look is too faint to tell the hot half from the other, so
        // its face also takes a tint of the selection colour (lighter on a dark palette).
        const QColor face = option.palette.color(QPalette::Button);
        const QColor tint = option.palette.color(QPalette::Highlight);
        // Two parts of the face to one part of the tint: a face channel of 240 with a tint channel
        // of 0 gives 160. The sum is taken per channel in int, so it can't overflow.
        const auto mix = [](int a, int b) { return (2 * a + b) / 3; };
        option.palette.setColor(QPalette::Button, QColor(mix(face.red(), tint.red()),
                                                         mix(face.green(), tint.green()),
                                                         mix(face.blue(), tint.blue())));
        option.state |= QStyle::State_MouseOver;
    }
    QApplication::style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, nullptr);
}

// A filled arrow, as wide as the box and half as high, centred in it.
QPolygonF ArrowShape(const QRectF &box, bool up)
{
    // For a 6 by 6 box at the origin half is 3, so the arrow spans the rows 1.5 to 4.5 and the
    // whole width. The height of the box only moves the arrow, it doesn't scale it.
    const qreal half = box.width() / 2;
    const qreal top = box.center().y() - half / 2;
    const qreal bottom = top + half;
    return up ? QPolygonF({QPointF(box.left(), bottom), QPointF(box.center().x(), top),
                           QPointF(box.right(), bottom)})
              : QPolygonF({QPointF(box.left(), top), QPointF(box.center().x(), bottom),
                           QPointF(box.right(), top)});
}

// The arrow in the button text colour; a disabled arrow greyed as the disabled glyphs are, its
// black shape embossed on the face.
void DrawArrow(QPainter &painter, const QRect &box, bool up, bool enabled)
{
    if (!enabled) {
        QImage bitmap(box.size(), QImage::Format_RGB32);
        bitmap.fill(Qt::white);
        {
            // The inner scope ends this painter before the bitmap is read below. Antialiasing
            // stays off here, unlike for the enabled arrow, so the picture holds pure black and
            // white with no half-tones at the slanted sides.
            QPainter shape(&bitmap);
            shape.setPen(Qt::NoPen);
            shape.setBrush(Qt::black);
            shape.drawPolygon(ArrowShape(QRectF(QPointF(0, 0), box.size()), up));
        }
        // The embossed arrow lies on the button face colour, which is therefore left out.
        DrawBitmapMasked(painter, box.x(), box.y(), CreateDisabledBitmap(bitmap, clBlack),
                         ColorToRGB(clBtnFace, QApplication::palette()));
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QApplication::palette().color(QPalette::ButtonText));
    painter.drawPolygon(ArrowShape(box, up));
    painter.restore();
}

// The arrows on the faces: 6 x 6 on the diagonal faces, 7 x 4 on the stacked ones.
constexpr QSize DiagonalArrowSize(6, 6);
constexpr QSize ClassicArrowSize(7, 4);

} // namespace

// ---- TSpinButtonBitmaps ----

TSpinButtonBitmaps::TSpinButtonBitmaps(TSpinButtonBitmapsManager *manager, const TSpinFaceKey &key)
    : FManager(manager), FKey(key)
{
    Build();
}

// WantButtons hands out an entry without counting the caller. A user must call this once on taking
// the entry and RemoveClient once on leaving it, or the entry outlives its users or is freed while
// another button still draws from it.
void TSpinButtonBitmaps::AddClient()
{
    ++FClientCount;
}

void TSpinButtonBitmaps::RemoveClient()
{
    if (--FClientCount == 0)
        FManager->Remove(this); // frees this object
}

void TSpinButtonBitmaps::Build()
{
    // Set before the loop, because BuildFace and the drawing methods it calls choose their branch
    // by this flag.
    FIsThemed = ThemesEnabled();
    // Without themes the two hot faces stay null images. FaceFor picks a hot face only when
    // FIsThemed is set, so Draw never reaches the null ones.
    for (int face = 0; face < FaceCount; ++face)
        FFaces[size_t(face)] = FIsThemed || !IsHotFace(TFace(face)) ? BuildFace(TFace(face))
                                                                     : QImage();
    FResetOnDraw = false;
}

// Rebuilds in place, at the next use. The key is unchanged by a new style or palette, so the entry
// keeps its position in the cache and other buttons sharing it get the new faces too.
void TSpinButtonBitmaps::UpdateFaces()
{
    // A change of style switches themes on or off as a change of colours would.
    if (FResetOnDraw || FIsThemed != ThemesEnabled())
        Build();
}

// The reference points into the entry's own array: a later rebuild replaces the picture behind it,
// and freeing the entry leaves it dangling. Copy the image to keep it.
const QImage &TSpinButtonBitmaps::Face(TFace face)
{
    UpdateFaces();
    return FFaces[size_t(face)];
}

QImage TSpinButtonBitmaps::BuildFace(TFace face) const
{
    // A button of zero width or height still gets one pixel, since a QPainter can't work on a null
    // image.
    const QSize size(std::max(FKey.Width, 1), std::max(FKey.Height, 1));
    // The image is sized in device pixels while the drawing uses logical ones: a 20 by 20 button
    // at ratio 1.5 gets a 30 by 30 image, painted in coordinates 0 to 20. The ratio has to be set
    // before the painter is opened.
    QImage image(size * FKey.Ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(FKey.Ratio);
    // The ground for what the halves leave open. The unthemed diagonal face draws just edges and
    // separator, so its interior is this fill, and the button relies on a full cover because it is
    // marked as painting opaquely.
    image.fill(QApplication::palette().color(QPalette::Button));
    QPainter painter(&image);
    if (FKey.Style == sbsClassic)
        DrawClassic(painter, face);
    else
        DrawDiagonal(painter, face);
    // Buttons with custom glyphs get bare faces, on which DrawGlyphs later lays the images. That
    // is why CustomGlyphs is part of the key: the two kinds can't share an entry.
    if (!FKey.CustomGlyphs)
        DrawArrows(painter, face);
    return image;
}

void TSpinButtonBitmaps::DrawDiagonal(QPainter &painter, TFace face) const
{
    const int w = FKey.Width;
    const int h = FKey.Height;
    const TFaceStates states = StatesOf(face);
    const QPalette palette = QApplication::palette();
    const QRect whole(0, 0, w, h);
    if (FIsThemed) {
        // Both faces cover the whole button, so that the style's border shows around it; the
        // upper-left triangle shows the top state, the lower-right one the bottom state (the
        // triangles are taken from the rectangle grown by one pixel to cover the edges whole).
        const QRect grown = whole.adjusted(-1, -1, 1, 1);
        const QPolygon upperLeft({grown.bottomLeft(), grown.topLeft(), grown.topRight()});
        const QPolygon lowerRight({grown.topRight(), grown.bottomRight(), grown.bottomLeft()});
        for (const auto &[triangle, state] : {std::pair{upperLeft, states.Top},
                                              std::pair{lowerRight, states.Bottom}}) {
            // Saved and restored for each triangle, so that the first clip neither cuts the second
            // half nor the separator lines drawn afterwards.
            painter.save();
            QPainterPath clip;
            clip.addPolygon(triangle);
            painter.setClipPath(clip);
            DrawBevel(painter, whole, state);
            painter.restore();
        }
    } else {
        // The left and top edges belong to the top half, the right and bottom ones to the bottom.
        DrawEdge(painter, whole, EdgeOf(states.Top), BF_SOFT | BF_LEFT | BF_TOP, palette);
        DrawEdge(painter, whole, EdgeOf(states.Bottom), BF_SOFT | BF_RIGHT | BF_BOTTOM, palette);
    }
    // The separator: three lines along the diagonal of the one-pixel inset rectangle, each
    // stopping short of its end point.
    const int l = 1, t = 1, r = w - 1, b = h - 1;
    const std::array<TColor, 3> colors = SeparatorColors(face, FIsThemed);
    const auto line = [&](TColor color, QPoint from, QPoint to) {
        painter.setPen(QPen(ToQColor(color, palette), 1, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(from, to);
    };
    // On a 20 by 20 button the lines run from (1,17) to (18,0), from (18,1) to (1,18) and from
    // (2,18) to (19,1). Their coordinate sums are 18, 19 and 20, so they are three adjacent
    // diagonals with the middle one running corner to corner.
    line(colors[0], QPoint(l, b - 2), QPoint(r - 1, t - 1));
    line(colors[1], QPoint(r - 1, t), QPoint(l, b - 1));
    line(colors[2], QPoint(l + 1, b - 1), QPoint(r, t));
}

void TSpinButtonBitmaps::DrawClassic(QPainter &painter, TFace face) const
{
    const int w = FKey.Width;
    const int h = FKey.Height;
    const TFaceStates states = StatesOf(face);
    if (!FIsThemed) {
        // The upper half reaches a row into the lower one unless it is pressed; the lower half's
        // edge is drawn over that row.
        const QPalette palette = QApplication::palette();
        // With a height of 21 the lower half starts at row 10 and has 11 rows. The upper one has
        // 11 rows when raised, sharing row 10, and 10 rows when pressed, so its sunken edge stays
        // whole.
        const int upperHeight = h / 2 + (states.Top == TPartState::Pressed ? 0 : 1);
        DrawEdge(painter, QRect(0, 0, w, upperHeight), EdgeOf(states.Top), BF_SOFT | BF_RECT,
                 palette);
        DrawEdge(painter, QRect(0, h / 2, w, h - h / 2), EdgeOf(states.Bottom),
                 BF_SOFT | BF_RECT, palette);
        return;
    }
    // A raised or pressed upper half overlaps the lower one by a row.
    const int split = h / 2 + (states.Top != TPartState::Normal ? 1 : 0);
    painter.save();
    // With a height of 20 the upper clip has 10 rows while the top is normal and 11 when it is
    // hot, pressed or disabled. The lower clip begins where it ends, so the two bevels never paint
    // over each other.
    painter.setClipRect(QRect(0, 0, w, split));
    // The bevel is larger than the clip by a pixel at the left, top and right, which puts the
    // style's outer border outside the image. Its bottom row is h / 2, visible only when the split
    // lies one row lower; the lower bevel starts on that same row.
    DrawBevel(painter, QRect(QPoint(-1, -1), QPoint(w, h / 2)), states.Top);
    painter.setClipRect(QRect(0, split, w, h - split));
    DrawBevel(painter, QRect(QPoint(-1, h / 2), QPoint(w, h)), states.Bottom);
    painter.restore();
}

void TSpinButtonBitmaps::DrawArrows(QPainter &painter, TFace face) const
{
    const bool enabled = face != fDisabled;
    const QSize size(FKey.Width, FKey.Height);
    if (FKey.Style == sbsClassic) {
        // The callback gets true for the upper half, which here doubles as the direction of the
        // arrow.
        DrawInHalves(painter, ClassicArrowSize, ClassicArrowSize, [&](QPoint at, bool top) {
            DrawArrow(painter, QRect(at, ClassicArrowSize), top, enabled);
        });
        return;
    }
    DrawArrow(painter,
              QRect(DiagonalUpArrowAt(size, DiagonalArrowSize, UpArrowInset(face)).toPoint(),
                    DiagonalArrowSize),
              true, enabled);
    DrawArrow(painter,
              QRect(DiagonalDownArrowAt(size, DiagonalArrowSize).toPoint(), DiagonalArrowSize),
              false, enabled);
}

int TSpinButtonBitmaps::UpArrowInset(TFace face) const
{
    // The sunken edge of a pressed top half without themes pushes its arrow a pixel further in.
    return !FIsThemed && face == fTopDown ? 2 : 1;
}

// Shared by the built-in arrows and the custom glyphs, so that both land on the same spots. The
// callback draws at the given point and must leave the clip alone.
void TSpinButtonBitmaps::DrawInHalves(QPainter &painter, QSize upSize, QSize downSize,
                                      const std::function<void(QPoint, bool)> &draw) const
{
    // Each picture centred in its half of the stacked button, and clipped to it.
    const int half = FKey.Height / 2;
    const int lowerHeight = FKey.Height - half;
    painter.save();
    painter.setClipRect(QRect(0, 0, FKey.Width, half));
    // For a 15 by 20 button and 7 by 4 arrows the upper one goes to (4, 3) and the lower one to
    // (4, 13). A picture larger than its half gets a negative offset, so its middle part shows and
    // the clip cuts the rest.
    draw(QPoint((FKey.Width - upSize.width()) / 2, (half - upSize.height()) / 2), true);
    painter.setClipRect(QRect(0, half, FKey.Width, lowerHeight));
    draw(QPoint((FKey.Width - downSize.width()) / 2, half + (lowerHeight - downSize.height()) / 2),
         false);
    painter.restore();
}

// The order of the tests is the priority: disabled beats pressed, and pressed beats hot. FIsThemed
// must be up to date when this is asked, because an unthemed entry has no hot faces to show.
TSpinButtonBitmaps::TFace TSpinButtonBitmaps::FaceFor(bool enabled, TSpinButtonState down,
                                                      bool topHot, bool bottomHot) const
{
    if (!enabled)
        return fDisabled;
    if (down == sbTopDown)
        return fTopDown;
    if (down == sbBottomDown)
        return fBottomDown;
    if (FIsThemed && topHot)
        return fTopHot;
    if (FIsThemed && bottomHot)
        return fBottomHot;
    return fNormal;
}

void TSpinButtonBitmaps::Draw(QPainter &canvas, bool enabled, TSpinButtonState down, bool topHot,
                              bool bottomHot)
{
    // Has to come before FaceFor, which reads the theme flag that this call may change.
    UpdateFaces();
    canvas.drawImage(QPoint(0, 0), FFaces[size_t(FaceFor(enabled, down, topHot, bottomHot))]);
}

void TSpinButtonBitmaps::DrawGlyphs(QPainter &canvas, bool enabled, TSpinButtonState down,
                                    const QImage &up, const QImage &downGlyph) const
{
    const QSize size(FKey.Width, FKey.Height);
    const auto draw = [&](const QImage &glyph, QPointF at) {
        // With a single custom glyph the other half stays empty, as the face was built without
        // either arrow.
        if (glyph.isNull())
            return;
        const QImage shown = enabled ? glyph : CreateDisabledBitmap(glyph, clBlack);
        DrawBitmapMasked(canvas, int(at.x()), int(at.y()), shown, clDefault);
    };
    if (FKey.Style == sbsClassic) {
        // Where the classic arrows go.
        DrawInHalves(canvas, up.size(), downGlyph.size(),
                     [&](QPoint at, bool top) { draw(top ? up : downGlyph, at); });
        return;
    }
    // The hot flags don't matter here: the inset differs only for a pressed top half. FIsThemed is
    // current because the button calls Draw, which refreshes the faces, just before this method.
    const int inset = UpArrowInset(FaceFor(enabled, down, false, false));
    draw(up, DiagonalUpArrowAt(size, up.size(), inset));
    draw(downGlyph, DiagonalDownArrowAt(size, downGlyph.size()));
}

// ---- TSpinButtonBitmapsManager ----

TSpinButtonBitmapsManager &TSpinButtonBitmapsManager::Acquire()
{
    // Creating the manager doesn't count the caller as a client. Whoever keeps using it calls
    // AddClient as well, as the constructor of TVxSpinButton does.
    if (!GManager)
        GManager = new TSpinButtonBitmapsManager;
    return *GManager;
}

// Unlike Acquire this creates nothing and can return null. The caller must itself be a registered
// client to use the result unchecked.
TSpinButtonBitmapsManager *TSpinButtonBitmapsManager::Instance()
{
    return GManager;
}

void TSpinButtonBitmapsManager::RemoveClient()
{
    if (--FClientCount == 0) {
        Q_ASSERT(this == GManager);
        // Cleared before the object goes, so that a later Acquire builds a new manager instead of
        // returning the deleted one.
        GManager = nullptr;
        delete this;
    }
}

TSpinButtonBitmaps *TSpinButtonBitmapsManager::WantButtons(int width, int height,
                                                           bool customGlyphs,
                                                           TVxSpinButtonStyle style, qreal ratio)
{
    const TSpinFaceKey key{width, height, style, customGlyphs, ratio};
    // The list stays sorted by key, because a new entry goes in exactly where the search ended.
    // Compare and the equality of the key must agree, otherwise one key could get two entries. The
    // list holds unique_ptrs, so entries handed out keep their address when it grows.
    const auto at = std::lower_bound(FList.begin(), FList.end(), key,
                                     [](const auto &item, const TSpinFaceKey &wanted) {
                                         return item->Key().Compare(wanted) < 0;
                                     });
    if (at != FList.end() && (*at)->Key() == key)
        return at->get();
    return FList.insert(at, std::make_unique<TSpinButtonBitmaps>(this, key))->get();
}

void TSpinButtonBitmapsManager::Remove(TSpinButtonBitmaps *bitmaps)
{
    // Destroys the entry, and this is reached from that entry's own RemoveClient, so neither may
    // touch the entry afterwards.
    std::erase_if(FList, [bitmaps](const auto &item) { return item.get() == bitmaps; });
}

// ---- TVxSpinButton ----

TVxSpinButton::TVxSpinButton(QWidget *parent) : TVxExGraphicControl(parent)
{
    // Held for the whole life of the button, while its claim on a cache entry comes and goes with
    // GlyphChanged and paintEvent. This keeps the manager alive between two paints.
    TSpinButtonBitmapsManager::Acquire().AddClient();
    setMouseTracking(true); // the hot half follows the mouse
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(20, 20);
}

TVxSpinButton::~TVxSpinButton()
{
    // The entry goes first, since giving it up calls into the manager, which the next line may
    // delete.
    ReleaseBitmaps();
    TSpinButtonBitmapsManager::Instance()->RemoveClient();
}

// Changes the look alone: no click is emitted, and FLastDown keeps the half where the press began.
void TVxSpinButton::SetDown(TSpinButtonState value)
{
    if (FDown == value)
        return;
    FDown = value;
    update();
}

void TVxSpinButton::SetButtonStyle(TVxSpinButtonStyle value)
{
    if (FButtonStyle == value)
        return;
    FButtonStyle = value;
    GlyphChanged();
}

void TVxSpinButton::SetUpGlyph(const QImage &value)
{
    FUpBitmap = value;
    GlyphChanged();
}

void TVxSpinButton::SetDownGlyph(const QImage &value)
{
    FDownBitmap = value;
    GlyphChanged();
}

void TVxSpinButton::SetFocusControl(QWidget *value)
{
    ReplaceComponentReference<QWidget>(this, value, FFocusControl);
}

// Lets go of the shared faces without fetching new ones. The next paint builds the key from the
// current style and glyphs and takes the matching entry, so several changes in a row cost one
// lookup.
void TVxSpinButton::GlyphChanged()
{
    ReleaseBitmaps();
    update();
}

void TVxSpinButton::ReleaseBitmaps()
{
    // The pointer is cleared before RemoveClient runs, because that call frees the entry if this
    // was its last client.
    if (FButtonBitmaps)
        std::exchange(FButtonBitmaps, nullptr)->RemoveClient();
}

TSpinButtonState TVxSpinButton::HalfAt(QPointF point) const
{
    return SpinHalfAt(FButtonStyle, size(), point);
}

void TVxSpinButton::ClickHalf(TSpinButtonState half)
{
    if (half == sbBottomDown)
        emit OnBottomClick();
    else
        emit OnTopClick();
}

void TVxSpinButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    Guarded([&] {
        // The focus moves before the click is emitted, so an edit linked here has done its focus
        // work by the time the step arrives. A control that is disabled, hidden or not reachable
        // by Tab is left alone.
        if (FFocusControl && (FFocusControl->focusPolicy() & Qt::TabFocus)
            && FFocusControl->isEnabled() && FFocusControl->isVisible()
            && !FFocusControl->hasFocus())
            FFocusControl->setFocus(Qt::MouseFocusReason);
        if (FDown == sbNotDown) {
            FLastDown = sbNotDown;
            // Set before the click, so a handler already sees the pressed half. FLastDown is still
            // up at this point, which lets the comparison after the click decide whether a repaint
            // is needed.
            FDown = HalfAt(event->position());
            const bool handled = isSignalConnected(QMetaMethod::fromSignal(
                FDown == sbBottomDown ? &TVxSpinButton::OnBottomClick : &TVxSpinButton::OnTopClick));
            ClickHalf(FDown);
            // A handler may have taken long enough for the button to be let go.
            if (handled && !(QGuiApplication::mouseButtons() & Qt::LeftButton))
                FDown = sbNotDown;
            if (FDown != FLastDown)
                update();
            FLastDown = FDown;
        }
        if (!FRepeatTimer) {
            FRepeatTimer = std::make_unique<TTimer>();
            FRepeatTimer->SetOnTimer([this] { RepeatTick(); });
        }
        // Set anew at each press, because the ticks of an earlier press left the shorter repeat
        // pause in the timer. The timer object itself is made once and reused.
        FRepeatTimer->SetInterval(FInitRepeatPause);
        FRepeatTimer->SetEnabled(true);
        FDragging = true;
    });
}

void TVxSpinButton::RepeatTick()
{
    FRepeatTimer->SetInterval(FRepeatPause);
    // A mouse dragged off the pressed half sets FDown to up, so ticks pass without a click. When
    // it returns to that half the clicks go on, as the timer has kept running.
    if (FDown == sbNotDown || !FDragging)
        return;
    try {
        ClickHalf(FDown);
    } catch (...) {
        // Stops the repeat, so that a failing handler reports its error once and not again at
        // every tick.
        FRepeatTimer->SetEnabled(false);
        throw;
    }
}

void TVxSpinButton::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF point = event->position();
    if (!FDragging) {
        if (ThemesEnabled())
            TrackHot(point);
        return;
    }
    TSpinButtonState shown = sbNotDown;
    // Only the half where the press began can show pressed: after a press on the top half,
    // dragging onto the bottom one draws both up.
    if (rect().contains(point.toPoint()) && HalfAt(point) == FLastDown)
        shown = FLastDown;
    SetDown(shown);
}

void TVxSpinButton::TrackHot(QPointF point)
{
    const bool inside = rect().contains(point.toPoint());
    const TSpinButtonState half = HalfAt(point);
    SetHot(inside && half == sbTopDown, inside && half == sbBottomDown);
}

// The flags are kept even without themes, though just the themed faces show them, so the right
// half is hot at once if a themed style comes later.
void TVxSpinButton::SetHot(bool top, bool bottom)
{
    if (top == FMouseInTopBtn && bottom == FMouseInBottomBtn)
        return;
    FMouseInTopBtn = top;
    FMouseInBottomBtn = bottom;
    if (ThemesEnabled()) // only the themed faces show a hot half
        update();
}

void TVxSpinButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // This alone ends the repeat clicks, wherever the mouse is let go. Outside the button the look
    // was already drawn up by the moves, and the next press resets FLastDown.
    FDragging = false;
    if (rect().contains(event->position().toPoint())) {
        FDown = sbNotDown;
        FLastDown = sbNotDown;
        update();
    }
}

void TVxSpinButton::HandleMouseEnter(QWidget *control)
{
    TVxExGraphicControl::HandleMouseEnter(control);
    // Moves may have gone unseen before the mouse came in, so the hot half is taken from the
    // cursor's present position.
    TrackHot(mapFromGlobal(QCursor::pos()));
}

void TVxSpinButton::HandleMouseLeave(QWidget *control)
{
    TVxExGraphicControl::HandleMouseLeave(control);
    SetHot(false, false);
}

void TVxSpinButton::HandleColorChanged()
{
    TVxExGraphicControl::HandleColorChanged();
    // Marks an entry that other buttons may share; the rebuild waits until one of them paints.
    if (FButtonBitmaps)
        FButtonBitmaps->Reset();
    update();
}

void TVxSpinButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Built afresh at each paint, so a new size, style, glyph or screen ratio is noticed here and
    // needs no handler of its own.
    const TSpinFaceKey key{width(), height(), FButtonStyle,
                           !FUpBitmap.isNull() || !FDownBitmap.isNull(), PaintRatio(painter)};
    if (FButtonBitmaps && !(FButtonBitmaps->Key() == key))
        ReleaseBitmaps();
    if (!FButtonBitmaps) {
        FButtonBitmaps = TSpinButtonBitmapsManager::Acquire().WantButtons(
            key.Width, key.Height, key.CustomGlyphs, key.Style, key.Ratio);
        // Must directly follow WantButtons, which doesn't count the caller; without it the
        // matching RemoveClient would unbalance the count.
        FButtonBitmaps->AddClient();
    }
    // A button disabled during a press stops repeating here, as RepeatTick clicks only while
    // dragging.
    if (!isEnabled())
        FDragging = false;
    FButtonBitmaps->Draw(painter, isEnabled(), FDown, FMouseInTopBtn, FMouseInBottomBtn);
    if (key.CustomGlyphs)
        FButtonBitmaps->DrawGlyphs(painter, isEnabled(), FDown, FUpBitmap, FDownBitmap);
}

// ---- TVxUpDown ----

TVxUpDown::TVxUpDown(QWidget *parent) : QScrollBar(Qt::Vertical, parent)
{
    // Leaves one step in either direction from the resting value 0, so a single arrow press is
    // enough to reach an end and be noticed.
    setRange(-1, 1);
    setValue(0);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QScrollBar::valueChanged, this, &TVxUpDown::Scrolled);
}

TVxUpDown::~TVxUpDown() = default;

void TVxUpDown::SetDefaultWidth(int width)
{
    FDefaultWidth = width;
    resize(width, height());
}

void TVxUpDown::Scrolled(int value)
{
    // A scroll bar's upper arrow lowers its value; the up-down's upper arrow is the next button.
    const int position = -value;
    if (FChanging || position == 0)
        return;
    // Keeps changes that arrive while the handler runs, for example through a nested event loop,
    // from being reported as further clicks.
    FChanging = true;
    Guarded([&] { emit OnClick(position > 0 ? btNext : btPrev); });
    // Back to the middle: the upper arrow took the value to -1, the minimum, where another press
    // on it would change nothing and give no signal.
    setValue(0);
    FChanging = false;
}

void TVxUpDown::resizeEvent(QResizeEvent *event)
{
    QScrollBar::resizeEvent(event);
    // Keeps layouts and callers from changing the width. The nested resize comes back here once
    // with the width right and ends.
    if (width() != FDefaultWidth)
        resize(FDefaultWidth, height());
}

// ---- TVxCustomSpinEdit ----

TVxCustomSpinEdit::TVxCustomSpinEdit(QWidget *parent) : TVxExCustomMaskEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] { Guarded([this] { Change(); }); });
    RecreateButton();
}

TVxCustomSpinEdit::~TVxCustomSpinEdit() = default;

TVxSpinFormat TVxCustomSpinEdit::Format() const
{
    return {FValueType, FDisplayFormat, FThousands, FDecimal};
}

void TVxCustomSpinEdit::WriteText(const QString &text)
{
    // Setting the text empties the undo history, and a change rewrites the value at every
    // keystroke: only a new text is set.
    if (text == this->text())
        return;
    // QLineEdit::setText clears the modified flag, so it is carried over. A rewrite by the program
    // then neither hides nor invents an edit by the user.
    const bool modified = isModified();
    setText(text);
    setModified(modified);
}

void TVxCustomSpinEdit::SetShowButton(bool value)
{
    if (FShowButton == value)
        return;
    FShowButton = value;
    RecreateButton();
}

void TVxCustomSpinEdit::SetButtonKind(TSpinButtonKind value)
{
    if (FButtonKind == value)
        return;
    FButtonKind = value;
    RecreateButton();
}

void TVxCustomSpinEdit::SetCheckMinValue(bool value)
{
    FRange.SetCheckMinValue(value, FLoading);
    // Writing the value back to itself sends it through the clamp, so a limit just switched on
    // acts on the text at once.
    SetValue(Value());
}

void TVxCustomSpinEdit::SetCheckMaxValue(bool value)
{
    FRange.SetCheckMaxValue(value, FLoading);
    SetValue(Value());
}

void TVxCustomSpinEdit::SetMinValue(double value)
{
    if (FRange.SetMinValue(value))
        SetValue(Value());
}

void TVxCustomSpinEdit::SetMaxValue(double value)
{
    if (FRange.SetMaxValue(value))
        SetValue(Value());
}

void TVxCustomSpinEdit::SetDecimal(int value)
{
    if (FDecimal == value)
        return;
    FDecimal = value;
    SetValue(Value());
}

void TVxCustomSpinEdit::SetValueType(TValueType value)
{
    if (FValueType == value)
        return;
    // Read before the type changes, as Value parses the text by the current type. Going from
    // decimal to hex, the text 16 must be read as sixteen and written as 10; read afterwards it
    // would become twenty-two.
    const double current = Value(); // the number stays, its text changes
    FValueType = value;
    if (value == vtHex)
        FThousands = false;
    FIncrement = SpinIncrementFor(value, FIncrement);
    SetValue(current);
}

// Ignored while the type is hex, the same rule that SetValueType keeps by switching the separators
// off.
void TVxCustomSpinEdit::SetThousands(bool value)
{
    if (FValueType != vtHex)
        FThousands = value;
}

void TVxCustomSpinEdit::SetDisplayFormat(const QString &value)
{
    FDisplayFormat = value;
    update();
}

void TVxCustomSpinEdit::SetLoading(bool loading)
{
    FLoading = loading;
}

void TVxCustomSpinEdit::Loaded()
{
    FLoading = false;
    FRange.Loaded();
    // The loaded number becomes the reference for Change, so it isn't reported later as if the
    // user had entered it.
    FOldValue = Value();
}

bool TVxCustomSpinEdit::AcceptsChar(QChar key) const
{
    return SpinAcceptsChar(key, text(), FValueType, FThousands, FEditorEnabled, FormatSettings());
}

void TVxCustomSpinEdit::Change()
{
    if (FChanging)
        return;
    FChanging = true;
    // Tells SetValue to keep a typed minus. A lone minus or -0 has no sign left once it is a
    // number, and the rewrite would wipe out the sign before the user could type the first digit.
    FIsNegative = text().startsWith(u'-');
    const int caret = cursorPosition();
    const QString seen = text();
    // A value out of range is always cropped here; the range error is for leaving the edit.
    if (FCheckOptions & CheckOptionBit(coCheckOnChange))
        SetValue(FRange.ClampValue(Value()));
    FChanging = false;
    FIsNegative = false;
    // Rewriting the text sends the caret to its end, so it is put back where the user was typing.
    setCursorPosition(caret);

    const double value = Value();
    // A new text for the same number, such as one with a further trailing zero, isn't announced.
    if (value == FOldValue)
        return;
    if (FThousands && cursorPosition() == caret) {
        const QChar separator = FormatSettings().ThousandSeparator;
        // Typing the 4 of 1234 leaves the caret at 4 and the text becomes 1,234. Up to the caret
        // there is now one separator where there was none, so the caret moves to 5, behind the 4
        // again. A text that became too short for the old caret skips this.
        const int moved = int(text().left(caret).count(separator) - seen.left(caret).count(separator));
        setCursorPosition(caret + moved);
    }
    emit OnChange();
    FOldValue = value;
}

void TVxCustomSpinEdit::Step(bool up)
{
    if (isReadOnly()) {
        DoBeepOnError();
        return;
    }
    const QString before = text();
    // Holds back the Change that the text signal would start inside SetValue. It is called once
    // below instead, after the modified flag is set, so OnChange finds the edit marked as modified
    // and comes before the click signal.
    FChanging = true;
    try {
        SetValue(up ? Value() + FIncrement : Value() - FIncrement);
    } catch (...) {
        // Left set, the flag would make the edit ignore every later change of its text.
        FChanging = false;
        throw;
    }
    FChanging = false;
    // At a limit the clamp gives back the same text: no change is reported, but the click signal
    // below still goes out. Ignoring case keeps hex digits that merely switch between ff and FF
    // from counting as a change.
    if (text().compare(before, Qt::CaseInsensitive) != 0) {
        setModified(true);
        Change();
    }
    if (up)
        emit OnTopClick();
    else
        emit OnBottomClick();
}

void TVxCustomSpinEdit::StepUp()
{
    Step(true);
}

void TVxCustomSpinEdit::StepDown()
{
    Step(false);
}

void TVxCustomSpinEdit::keyPressEvent(QKeyEvent *event)
{
    Guarded([&] {
        // The base class sees the original key only if KeyDown didn't use it and KeyPress lets it
        // through. Otherwise the event is accepted, so that it doesn't travel on to the parent.
        if (!KeyDown(*event) && KeyPress(*event))
            TVxExCustomMaskEdit::keyPressEvent(event);
        else
            event->accept();
    });
}

bool TVxCustomSpinEdit::KeyDown(QKeyEvent &event)
{
    const bool plain = !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (FArrowKeys && plain && (event.key() == Qt::Key_Up || event.key() == Qt::Key_Down)) {
        if (event.key() == Qt::Key_Up)
            StepUp();
        else
            StepDown();
        return true;
    }
    // Deleting the separator would join the digits on both sides and turn 1.5 into 15, hence the
    // caret steps over it. With a selection the key deletes as usual.
    const QChar decimal = FormatSettings().DecimalSeparator;
    const int caret = cursorPosition();
    const QString current = text();
    // The caret jumps over a decimal separator instead of deleting it.
    if (event.key() == Qt::Key_Delete && !hasSelectedText() && caret < current.size()
        && current[caret] == decimal) {
        cursorForward(false);
        return true;
    }
    if (event.key() == Qt::Key_Backspace && !hasSelectedText() && caret > 0
        && current[caret - 1] == decimal) {
        cursorBackward(false);
        return true;
    }
    return false;
}

bool TVxCustomSpinEdit::KeyPress(QKeyEvent &event)
{
    // Keys without exactly one character of text, such as the cursor keys, and Ctrl or Alt
    // combinations are no typed characters and pass unchecked.
    if (event.text().size() != 1 || (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return true;
    QChar key = event.text()[0];
    if (key == u'\r' || key == u'\n' || key == u'\x1b')
        return true; // the line edit lets the dialog have them
    if (event.key() == Qt::Key_Delete)
        return true; // an editing key whose text (U+007F) is no typed character
    const TFormatSettings &settings = FormatSettings();
    // A typed point stands for the decimal separator in use, so where that is a comma the point
    // enters a comma. It stays a point when it is the thousand separator and these are shown.
    if (key == u'.' && !(FThousands && settings.ThousandSeparator == u'.'))
        key = settings.DecimalSeparator;
    if (FValueType == vtFloat && key == settings.DecimalSeparator
        && text().contains(settings.DecimalSeparator)) {
        // A second separator isn't inserted: in 12.5 the caret goes to position 3, right behind
        // the one already there.
        setCursorPosition(int(text().indexOf(settings.DecimalSeparator)) + 1);
        return false;
    }
    if (!AcceptsChar(key)) {
        DoBeepOnError();
        return false;
    }
    if (key != event.text()[0]) {
        // The original event still carries the typed character, so a copy with the replaced one
        // goes to the base class. Returning false then keeps the original from being entered as
        // well.
        QKeyEvent changed(event.type(), event.key(), event.modifiers(), QString(key));
        TVxExCustomMaskEdit::keyPressEvent(&changed);
        return false;
    }
    return true;
}

void TVxCustomSpinEdit::wheelEvent(QWheelEvent *event)
{
    // Only turns of the vertical wheel step: a sideways scroll or tilt, or a touchpad's event
    // that carries no turn, goes on to the parent.
    if (event->angleDelta().y() == 0) {
        TVxExCustomMaskEdit::wheelEvent(event);
        return;
    }
    Guarded([&] {
        // One event is one step, however far the wheel turned.
        if (event->angleDelta().y() < 0)
            StepDown();
        else
            StepUp();
    });
    event->accept();
}

void TVxCustomSpinEdit::focusInEvent(QFocusEvent *event)
{
    TVxExCustomMaskEdit::focusInEvent(event);
    Guarded([&] { DoEnter(); });
}

void TVxCustomSpinEdit::DoEnter()
{
    // Set before the refresh, because TVxSpinEdit switches to the plain editing text only while
    // focused.
    FFocused = true;
    RefreshEditText();
    // During a mouse click the caret and selection are left to the mouse; selecting everything
    // here would fight with it.
    if (QGuiApplication::mouseButtons() & Qt::LeftButton)
        return;
    // The line edit selects everything itself when tabbed into, whatever AutoSelect says.
    if (FAutoSelect)
        selectAll();
    else
        deselect();
}

void TVxCustomSpinEdit::focusOutEvent(QFocusEvent *event)
{
    TVxExCustomMaskEdit::focusOutEvent(event);
    Guarded([&] { DoExit(); });
}

void TVxCustomSpinEdit::DoExit()
{
    FFocused = false;
    RefreshEditText();
    if (!(FCheckOptions & CheckOptionBit(coCheckOnExit)))
        return;
    try {
        // With the crop option the value is silently brought into range; without it a value beyond
        // a limit raises the range error handled below.
        SetValue(FRange.ClampOrRaise(!(FCheckOptions & CheckOptionBit(coCropBeyondLimit)),
                                     Value()));
    } catch (const EVxRangeError &) {
        // The value stays for the user to correct: selected, with the focus back.
        FFocused = true;
        selectAll();
        // Queued, because the focus change that led here is still under way and would undo a focus
        // set now.
        QMetaObject::invokeMethod(
            this, [this] { setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
        throw;
    }
}

void TVxCustomSpinEdit::HandleKillFocus(QWidget *focused)
{
    const TVxCheckOptions crop = CheckOptionBit(coCheckOnExit) | CheckOptionBit(coCropBeyondLimit);
    // Crops silently only if both options are set. With the exit check alone nothing happens here,
    // and DoExit reports the range error.
    if ((FCheckOptions & crop) == crop)
        Guarded([&] { SetValue(FRange.ClampValue(Value())); });
    TVxExCustomMaskEdit::HandleKillFocus(focused);
}

TVxClipboardCommands TVxCustomSpinEdit::EffectiveClipboardCommands() const
{
    TVxClipboardCommands commands = ClipboardCommands();
    // Commands that would alter the text are taken away from a read-only edit or one without free
    // typing; the others stay as configured.
    if (!FEditorEnabled || isReadOnly())
        commands &= TVxClipboardCommands(~(ClipboardCommandBit(caCut) | ClipboardCommandBit(caPaste)));
    return commands;
}

bool TVxCustomSpinEdit::event(QEvent *event)
{
    TVxClipboardCommand command;
    // Tested before anything else, so that a command that isn't allowed is refused here and never
    // reaches the base class.
    if (ClipboardCommandOfEvent(*event, command)
        && !(EffectiveClipboardCommands() & ClipboardCommandBit(command)))
        return RefuseClipboardEvent(*event);
    switch (event->type()) {
    case QEvent::ContextMenu:
        PopupClipboardMenu(*this, EffectiveClipboardCommands(),
                           static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    case QEvent::LayoutDirectionChange: {
        const bool result = TVxExCustomMaskEdit::event(event);
        PlaceButtons();
        SetEditRect();
        return result;
    }
    default:
        return TVxExCustomMaskEdit::event(event);
    }
}

int TVxCustomSpinEdit::DefaultWidth() const
{
    return std::min(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this), 15);
}

void TVxCustomSpinEdit::RecreateButton()
{
    delete FUpDown;
    // The button goes before its window: as the window's child it would otherwise be deleted along
    // with it, and then a second time here.
    delete FButton;
    delete FBtnWindow;
    if (FShowButton) {
        if (FButtonKind == bkStandard) {
            FUpDown = new TVxUpDown(this);
            FUpDown->SetDefaultWidth(DefaultWidth());
            connect(FUpDown, &TVxUpDown::OnClick, this, [this](TVxUpDown::TUDBtnType button) {
                if ((focusPolicy() & Qt::TabFocus) && isEnabled() && isVisible())
                    setFocus(Qt::MouseFocusReason);
                if (button == TVxUpDown::btNext)
                    StepUp();
                else
                    StepDown();
            });
            // Qt keeps a child hidden when it is added to a parent that is already visible, so it
            // has to be shown explicitly when the kind changes at run time.
            FUpDown->show();
        } else {
            FBtnWindow = new QWidget(this);
            FBtnWindow->setCursor(Qt::ArrowCursor);
            FButton = new TVxSpinButton(FBtnWindow);
            FButton->SetButtonStyle(FButtonKind == bkClassic ? sbsClassic : sbsDefault);
            FButton->SetFocusControl(this);
            connect(FButton, &TVxSpinButton::OnTopClick, this, [this] { StepUp(); });
            connect(FButton, &TVxSpinButton::OnBottomClick, this, [this] { StepDown(); });
            FBtnWindow->show();
        }
    }
    // Geometry first, then the margins, since ButtonAreaWidth reads the width that the button
    // really got.
    PlaceButtons();
    SetEditRect();
}

void TVxCustomSpinEdit::PlaceButtons()
{
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // The buttons sit in the client area, inside the edit's two-pixel frame.
    const int frame = hasFrame() ? 2 : 0;
    if (FUpDown) {
        const int w = DefaultWidth();
        FUpDown->setGeometry(rightToLeft ? frame : width() - frame - w, frame, w,
                             height() - 2 * frame);
    }
    if (!FBtnWindow)
        return;
    // The window's geometry in the coordinates of the client area inside the frame.
    const int w = width();
    const int h = height();
    const int dw = DefaultWidth();
    const bool framed = hasFrame();
    const bool classic = FButtonKind == bkClassic;
    // For a framed edit of 120 by 24 with a diagonal button the area is x 95, y -1 and 21 by 21;
    // moved by the frame it starts at (97, 1). The button sits a pixel further in, at (98, 2) with
    // 20 by 20, and so fills the height between the frames exactly.
    QRect area;
    if (framed)
        area = classic ? QRect(w - dw - 4, -1, dw, h - 3) : QRect(w - h - 1, -1, h - 3, h - 3);
    else
        area = classic ? QRect(w - dw, 0, dw, h) : QRect(w - h, 0, h, h);
    if (rightToLeft) {
        const int left = framed ? -1 : 0;
        const int right = framed ? h - 4 : h;
        // Mirrored to the left side: a framed height of 24 gives the columns -1 to 19, again 21
        // wide. QRect's right is the last column inside, hence the minus one.
        area.setLeft(left);
        area.setRight(right - 1);
    }
    FBtnWindow->setGeometry(area.translated(frame, frame));
    FButton->setGeometry(1, 1, area.width() - 1, area.height() - 1);
}

int TVxCustomSpinEdit::ButtonAreaWidth() const
{
    if (!FShowButton)
        return 0;
    if (FUpDown)
        return FUpDown->width();
    if (FButton)
        return FButton->width();
    return DefaultWidth();
}

void TVxCustomSpinEdit::SetEditRect()
{
    const int area = ButtonAreaWidth();
    // Text margins are physical sides that Qt doesn't mirror, so the side that holds the button is
    // chosen by hand. Without the margin the text would run beneath the button.
    if (layoutDirection() == Qt::RightToLeft)
        setTextMargins(area, 0, 0, 0);
    else
        setTextMargins(0, 0, area, 0);
}

void TVxCustomSpinEdit::HandleBoundsChanged()
{
    const int minimum = fontMetrics().height() + 4 + 1;
    if (height() < minimum) {
        // With a font height of 15 the edit is at least 20 high. The placing is left to the nested
        // call, which sees the final size.
        resize(width(), minimum); // comes back here
        return;
    }
    PlaceButtons();
    SetEditRect();
    TVxExCustomMaskEdit::HandleBoundsChanged();
}

void TVxCustomSpinEdit::HandleEnabledChanged()
{
    TVxExCustomMaskEdit::HandleEnabledChanged();
    PlaceButtons();
}

void TVxCustomSpinEdit::HandleFontChanged()
{
    TVxExCustomMaskEdit::HandleFontChanged();
    PlaceButtons();
    SetEditRect();
}

// ---- TVxSpinEdit ----

TVxSpinEdit::TVxSpinEdit(QWidget *parent) : TVxCustomSpinEdit(parent)
{
    // Set here rather than in the base constructor, because the text signal runs Change, and the
    // calls it makes to Value and SetValue reach this class's versions only once its own
    // constructor body runs.
    setText(QStringLiteral("0"));
}

TVxSpinEdit::~TVxSpinEdit() = default;

// Parses the shown text at every call. Digits that the format dropped when the text was written
// are therefore gone and don't come back with a finer format.
double TVxSpinEdit::Value()
{
    return SpinTextToValue(text(), Format(), MinValue(), FormatSettings());
}

void TVxSpinEdit::SetValue(double value)
{
    QString text = SpinValueToText(Range().ClampValue(value), Format(), FormatSettings());
    // IsNegative is set only while Change runs: a typed minus reads as 0, is formatted as 0 and
    // becomes -0 here, so the user can go on typing. At other times a zero is written without a
    // sign.
    if (IsNegative() && !text.isEmpty() && !text.startsWith(u'-'))
        text.prepend(u'-');
    WriteText(text);
    // A focused float edit with a display format gets its text written a second time, now in the
    // plain form for editing.
    RefreshEditText();
}

void TVxSpinEdit::RefreshEditText()
{
    // Other types, an edit without focus and one without a display format keep the text as
    // SetValue wrote it, so leaving the edit changes nothing here.
    if (ValueType() != vtFloat || !Focused() || DisplayFormat().isEmpty())
        return;
    QString format = QStringLiteral("0");
    // Two decimals give the format 0.00, under which 1234.5 is shown as 1234.50 without thousand
    // separators or other decoration. With no decimals the format stays a bare 0, without a point.
    if (Decimal() > 0)
        format += u'.' + QString(Decimal(), u'0');
    WriteText(FormatFloat(format, Value(), FormatSettings()));
}

} // namespace tolvane
