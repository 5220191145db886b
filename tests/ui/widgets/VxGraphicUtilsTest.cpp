/*
 * Exercises the drawing, font, reference, helper-window, cursor and monitor helpers. The drawing
 * tests paint into a small off-screen image filled with green, end the painter and then read
 * single pixels, so green means "left alone" and another colour tells which step put it there. The
 * reference tests follow a pointer through replacement and destruction of the object it points at.
 * Colours, widgets and screens come from the running QApplication, which has to exist before the
 * tests start.
 */
#include "ui/widgets/UVxGraphicUtils.h"

#include "ui/base/data/UCursors.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimerEvent>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Resolves system colours such as clBtnFace against the application's palette, so expected values
// follow the style the tests run under instead of being fixed numbers.
QColor Palette(TColor color)
{
    return ToQColor(color, QApplication::palette());
}

// A 4 x 4 glyph: red, with a blue 2 x 2 block at (1, 1); the bottom-left pixel is red.
QImage Glyph()
{
    // This format has no alpha channel: what is left out when the glyph is drawn can depend only
    // on the colour passed to the call.
    QImage glyph(4, 4, QImage::Format_RGB32);
    glyph.fill(Qt::red);
    for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 3; ++x)
            glyph.setPixelColor(x, y, Qt::blue);
    return glyph;
}

// The size is in logical units: {4, 4} at ratio 2 gives 8 x 8 device pixels. A painter on the
// image then works in logical coordinates, while pixelColor still reads device pixels. The green
// fill does not occur in the glyph.
QImage Canvas(QSize size, qreal ratio = 1)
{
    QImage canvas(size * ratio, QImage::Format_RGB32);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::green);
    return canvas;
}

} // namespace

TEST(VxGraphicUtils, StretchBitmapMaskedLeavesTheTransparentColourAlone)
{
    // The corner is the colour expected at the two red ends of the glyph: red where they were
    // copied, green where they were skipped and the canvas shows through.
    const struct { const char *name; TColor transparent; QColor corner; } cases[] = {
        {"no colour copies everything", clNone, Qt::red},
        {"default takes the bottom-left pixel", clDefault, Qt::green},
        {"a given colour", clRed, Qt::green},
        {"another colour keeps the red", clYellow, Qt::red},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QImage canvas = Canvas({8, 8});
        QPainter painter(&canvas);
        // The null source rectangle takes the whole glyph. Its 4 x 4 pixels fill 8 x 8, so the
        // blue block at 1 to 2 lands on 2 to 5, which the three points below probe at its corners.
        StretchBitmapMasked(painter, Glyph(), c.transparent, QRect(0, 0, 8, 8), QRect());
        painter.end();
        EXPECT_EQ(canvas.pixelColor(0, 0), c.corner);
        EXPECT_EQ(canvas.pixelColor(7, 7), c.corner);
        // Each glyph pixel became a whole 2 x 2 block: no blended edges.
        for (const QPoint p : {QPoint(2, 2), QPoint(5, 5), QPoint(2, 5)})
            EXPECT_EQ(canvas.pixelColor(p), QColor(Qt::blue));
    }
}

TEST(VxGraphicUtils, MonochromeBitmapIsTransparentWhereWhite)
{
    QImage mono(4, 4, QImage::Format_Mono);
    // Index 0 is white and index 1 black, so filling with 0 and setting one pixel to 1 leaves a
    // single black dot on white.
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mono.fill(0);
    mono.setPixel(1, 1, 1);
    QImage canvas = Canvas({4, 4});
    QPainter painter(&canvas);
    // The bitmap holds no red, yet its white pixels must be skipped: for a monochrome image white
    // is the transparent part, whatever colour is passed.
    DrawBitmapMasked(painter, 0, 0, mono, clRed);
    painter.end();
    EXPECT_EQ(canvas.pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(canvas.pixelColor(1, 1), QColor(Qt::black));
}

TEST(VxGraphicUtils, DrawBitmapMaskedIsCrispAtRatioTwo)
{
    QImage canvas = Canvas({4, 4}, 2);
    QPainter painter(&canvas);
    DrawBitmapMasked(painter, 0, 0, Glyph(), clRed);
    painter.end();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Glyph pixels 1 and 2 double to device pixels 2 to 5. Comparing the full 8 x 8 area
            // exactly makes a single smoothed edge pixel fail the test.
            const bool block = x >= 2 && x < 6 && y >= 2 && y < 6;
            EXPECT_EQ(canvas.pixelColor(x, y), QColor(block ? Qt::blue : Qt::green)) << x << "," << y;
        }
}

TEST(VxGraphicUtils, DisabledBitmapsEmbossTheShape)
{
    const QColor face = Palette(clBtnFace), shadow = Palette(clBtnShadow),
                 light = Palette(clBtnHighlight);
    // A black 2 x 2 square at (1, 1) on white, and the same square on magenta.
    QImage onWhite(6, 6, QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    QImage onMagenta(6, 6, QImage::Format_RGB32);
    onMagenta.fill(Qt::magenta);
    for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 3; ++x) {
            onWhite.setPixelColor(x, y, Qt::black);
            onMagenta.setPixelColor(x, y, Qt::black);
        }
    // The first variant puts the button face behind the shape, while the second keeps the magenta
    // background in its result.
    const struct { const char *name; QImage result; QColor back; } cases[] = {
        {"outline colour", CreateDisabledBitmap(onWhite, clBlack), face},
        {"transparent colour", CreateDisabledBitmapTransparent(onMagenta, clFuchsia),
         QColor(Qt::magenta)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto at = [&](int x, int y) { return c.result.pixelColor(x, y).rgb(); };
        // The shadow covers the shape itself, pixels 1 to 2, and the highlight is the same shape
        // moved by (1, 1), pixels 2 to 3. At (2, 2) both fall together and the shadow wins; (3, 1)
        // and (4, 4) belong to neither and keep the background.
        EXPECT_EQ(at(0, 0), c.back.rgb());
        EXPECT_EQ(at(1, 1), shadow.rgb());
        EXPECT_EQ(at(2, 2), shadow.rgb());
        EXPECT_EQ(at(3, 3), light.rgb());
        EXPECT_EQ(at(3, 2), light.rgb());
        EXPECT_EQ(at(3, 1), c.back.rgb());
        EXPECT_EQ(at(4, 4), c.back.rgb());
    }
    // Without the highlight only the shadow is drawn.
    const QImage flat = CreateDisabledBitmapEx(onWhite, clBlack, clWhite, false, clBlack, clRed);
    // This pixel held the highlight in the cases above; with the highlight off it stays white
    // background, and no red reaches it.
    EXPECT_EQ(flat.pixelColor(3, 3), QColor(Qt::white));
    EXPECT_EQ(flat.pixelColor(2, 2), QColor(Qt::black));
}

TEST(VxGraphicUtils, ImageListDisabledEmbossesTheOpaquePart)
{
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        QImage picture(QSize(4, 4) * ratio, QImage::Format_ARGB32);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        // The temporary painter is destroyed at the end of this statement, so the picture is
        // finished before it is converted to a pixmap. The rectangle is logical: at ratio 2 it
        // fills 4 x 4 device pixels.
        QPainter(&picture).fillRect(QRect(0, 0, 2, 2), Qt::blue);
        const std::vector<QPixmap> list{QPixmap::fromImage(picture)};
        QImage canvas = Canvas({6, 6}, ratio);
        QPainter painter(&canvas);
        // Drawn at (1, 1), the opaque 2 x 2 part gives black on 1 to 2 and white on 2 to 3, with
        // black on top where they meet at (2, 2).
        DrawImageListDisabled(list, painter, 1, 1, 0, clBlack, clWhite, true);
        // Index 5 lies past the one-image list. Red is used nowhere else here, so any drawing over
        // the probed pixels would show.
        DrawImageListDisabled(list, painter, 1, 1, 5, clRed, clRed, true); // no such image
        painter.end();
        // Turns logical points into device pixels, so (3, 3) reads (6, 6) at ratio 2 and the same
        // expectations serve both ratios.
        const auto at = [&](int x, int y) { return canvas.pixelColor(QPoint(x, y) * ratio); };
        EXPECT_EQ(at(1, 1), QColor(Qt::black));
        EXPECT_EQ(at(2, 2), QColor(Qt::black));
        EXPECT_EQ(at(3, 3), QColor(Qt::white));
        EXPECT_EQ(at(0, 0), QColor(Qt::green));
        EXPECT_EQ(at(4, 4), QColor(Qt::green));
    }
}

TEST(VxGraphicUtils, TwoColorPatternAndPaletteColour)
{
    const QImage pattern = CreateTwoColorPattern(clRed, clBlue);
    ASSERT_EQ(pattern.size(), QSize(8, 8));
    // The second colour sits where x + y is even and the first where it is odd: (7, 6) sums to 13
    // and is red.
    EXPECT_EQ(pattern.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(pattern.pixelColor(1, 0), QColor(Qt::red));
    EXPECT_EQ(pattern.pixelColor(1, 1), QColor(Qt::blue));
    EXPECT_EQ(pattern.pixelColor(7, 6), QColor(Qt::red));
    // A TColor keeps red in its lowest byte, so clRed is 0xFF and only the top byte is added. A
    // system colour has to be resolved to its RGB value first, as the next line checks.
    EXPECT_EQ(PaletteRGBColor(clRed), 0x020000FF);
    EXPECT_EQ(PaletteRGBColor(clBtnFace), FromQColor(Palette(clBtnFace)) | 0x02000000);
}

TEST(VxGraphicUtils, ApplyTrackFontCopiesWhatIsNotPreserved)
{
    QFont source(QStringLiteral("DejaVu Serif"));
    source.setPixelSize(20);
    source.setBold(true);
    const QColor sourceColor(Qt::red);
    const auto bit = TrackFontOptionBit;
    // The four flags say which attributes must equal the source's after the call. The preserve
    // options are combined with hoFollowFont, since without it nothing is copied at all.
    const struct { const char *name; TVxTrackFontOptions options; bool family, size, bold, colour; } cases[] = {
        {"without following nothing", 0, false, false, false, false},
        {"following everything", bit(hoFollowFont), true, true, true, true},
        {"keeping the name", TVxTrackFontOptions(bit(hoFollowFont) | bit(hoPreserveName)), false, true, true, true},
        {"keeping height, style, colour",
         TVxTrackFontOptions(bit(hoFollowFont) | bit(hoPreserveHeight) | bit(hoPreserveStyle)
                             | bit(hoPreserveColor)),
         true, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        QColor colour(Qt::blue);
        ApplyTrackFont(font, colour, source, sourceColor, c.options);
        // Comparing the outcome of the equality with the flag checks both directions: when the
        // name is kept, the family must still differ from the source while the size has become 20.
        EXPECT_EQ(font.family() == source.family(), c.family);
        EXPECT_EQ(font.pixelSize() == 20, c.size);
        EXPECT_EQ(font.bold(), c.bold);
        EXPECT_EQ(colour == sourceColor, c.colour);
    }
}

TEST(VxGraphicUtils, ComponentReferenceFollowsTheComponent)
{
    QObject owner;
    auto first = std::make_unique<QObject>();
    QObject *reference = nullptr;
    // Without an owner the call is refused and the reference stays null.
    EXPECT_FALSE(ReplaceComponentReference<QObject>(nullptr, first.get(), reference));
    EXPECT_EQ(reference, nullptr);
    EXPECT_TRUE(ReplaceComponentReference<QObject>(&owner, first.get(), reference));
    // The result tells whether the reference changed, so naming the same component again gives
    // false.
    EXPECT_FALSE(ReplaceComponentReference<QObject>(&owner, first.get(), reference));
    auto second = std::make_unique<QObject>();
    EXPECT_TRUE(ReplaceComponentReference<QObject>(&owner, second.get(), reference));
    first.reset(); // no longer referenced: leaves the reference alone
    EXPECT_EQ(reference, second.get());
    // Destroying the component that is still referenced must clear the pointer, or its holder
    // would be left with a dangling one.
    second.reset();
    EXPECT_EQ(reference, nullptr);
}

namespace {
// An image list as far as change links go.
struct TTestList : QObject
{
    // Adds without looking for duplicates, so a link registered twice shows up as a size of 2 in
    // the test below.
    void RegisterChanges(int *link) { Links.push_back(link); }
    void UnRegisterChanges(int *link) { std::erase(Links, link); }
    std::vector<int *> Links;
};
} // namespace

TEST(VxGraphicUtils, ImageListReferenceMovesTheChangeLink)
{
    QObject owner;
    // Outlives the lists: the one it points at clears it when it is destroyed.
    TTestList *reference = nullptr;
    TTestList first, second;
    int link = 0;
    EXPECT_TRUE(ReplaceImageListReference(&owner, &first, reference, &link));
    EXPECT_EQ(first.Links, std::vector<int *>{&link});
    EXPECT_FALSE(ReplaceImageListReference(&owner, &first, reference, &link));
    EXPECT_EQ(first.Links.size(), 1u);
    // Switching lists must take the link off the old list as well as add it to the new one;
    // otherwise the first list would go on holding it.
    EXPECT_TRUE(ReplaceImageListReference(&owner, &second, reference, &link));
    EXPECT_TRUE(first.Links.empty());
    EXPECT_EQ(second.Links, std::vector<int *>{&link});
    EXPECT_EQ(reference, &second);
}

namespace {
// A plain coloured control that notes whether it was painting a copy.
class TFill : public QWidget
{
public:
    TFill(QWidget *parent, QColor colour, QRect geometry) : QWidget(parent), FColour(colour)
    {
        setGeometry(geometry);
    }
    bool SawCopy = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Once set, the flag stays set, so a later ordinary paint cannot wipe out the evidence of
        // a copy.
        SawCopy = SawCopy || IsPaintingCopy(this);
        QPainter(this).fillRect(rect(), FColour);
    }

private:
    QColor FColour;
};
} // namespace

TEST(VxGraphicUtils, CopyParentImageShowsWhatLiesBelow)
{
    QWidget parent;
    parent.resize(100, 60);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, Qt::yellow);
    parent.setPalette(palette);
    parent.setAutoFillBackground(true);
    // Siblings stack in order of creation, later ones on top, so the order of these four lines
    // decides what is below the control. The control spans x 20 to 59: the blue child reaches
    // under it up to 29, while the red one starts at 80 and does not touch it.
    auto *below = new TFill(&parent, Qt::blue, QRect(0, 0, 30, 60));
    auto *away = new TFill(&parent, Qt::red, QRect(80, 0, 20, 60));
    auto *control = new QWidget(&parent);
    control->setGeometry(20, 10, 40, 40);
    auto *above = new TFill(&parent, Qt::black, QRect(50, 10, 20, 20));
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        QImage copy = Canvas(control->size(), ratio);
        QPainter painter(&copy);
        CopyParentImage(control, painter);
        painter.end();
        // Points are relative to the control at (20, 10): (5, 5) is (25, 15) in the parent, inside
        // the blue child; (10, 5) is x 30, the first column past it; (35, 5) is x 55, under the
        // black child.
        const auto at = [&](int x, int y) { return copy.pixelColor(QPoint(x, y) * ratio); };
        EXPECT_EQ(at(5, 5), QColor(Qt::blue));     // the sibling below, over the parent
        EXPECT_EQ(at(10, 5), QColor(Qt::yellow));  // the parent's own background
        EXPECT_EQ(at(35, 5), QColor(Qt::yellow));  // a sibling above is not below
    }
    EXPECT_TRUE(below->SawCopy);
    EXPECT_FALSE(away->SawCopy);
    EXPECT_FALSE(above->SawCopy);
    // The painting-a-copy mark must be gone when the call returns, or later normal paints would be
    // taken for copies.
    EXPECT_FALSE(IsPaintingCopy(below));
    EXPECT_FALSE(IsPaintingCopy(&parent));
}

TEST(VxGraphicUtils, HelperWindowHandsEventsToItsMethod)
{
    std::vector<QEvent::Type> seen;
    auto window = AllocateHelperWindow(QString(), [&](QEvent &event) {
        seen.push_back(event.type());
        return true;
    });
    // An empty name falls back to this default class name.
    EXPECT_EQ(window->ClassName(), QStringLiteral("TPUtilWindowEx"));
    QTimerEvent timer(7);
    // The method's return value becomes the result of sendEvent, as an object's own event
    // handler's would.
    EXPECT_TRUE(QCoreApplication::sendEvent(window.get(), &timer));
    EXPECT_EQ(seen, std::vector<QEvent::Type>{QEvent::Timer});
    DeallocateHelperWindow(window);
    EXPECT_EQ(window, nullptr);
    // Without a method it answers as any object.
    auto plain = AllocateHelperWindow(QStringLiteral("TBalloonHelper"), {});
    EXPECT_EQ(plain->ClassName(), QStringLiteral("TBalloonHelper"));
    QEvent user(QEvent::Enter); // no plain object handles it
    EXPECT_FALSE(QCoreApplication::sendEvent(plain.get(), &user));

    auto stub = MakeMethodWndProc([](QEvent &) { return true; });
    EXPECT_TRUE((*stub)(timer));
    FreeMethodWndProc(stub);
    EXPECT_EQ(stub, nullptr);
    FreeMethodWndProc(stub); // nothing to free
}

TEST(VxGraphicUtils, CustomCursorsCopyTheDragCursors)
{
    // Has to run before the lookups below, which expect these numbers to share the shapes of the
    // drag cursors.
    InitCustomCursors();
    EXPECT_EQ(Cursor(368).shape(), Cursor(crMultiDrag).shape());
    EXPECT_EQ(Cursor(369).shape(), Cursor(crDrag).shape());
    EXPECT_EQ(Cursor(371).shape(), Cursor(crMultiDrag).shape());
}

TEST(VxGraphicUtils, MonitorsAndActiveWindow)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(FindMonitorByHandle(screen), screen);
    // The address of a local variable is a handle that no monitor has, so the search must come
    // back empty.
    EXPECT_EQ(FindMonitorByHandle(&screen), nullptr);
    EXPECT_EQ(GetMonitorWorkArea(screen), screen->availableGeometry());
    QWidget window;
    window.show();
    window.activateWindow();
    // Sets the active window within Qt directly, so the check need not wait for the window system
    // to answer activateWindow.
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(IsActiveWindowOfThisThread());
}
