/*
 * Calls the themed drawing functions with a painter on an in-memory image and judges them by the
 * pixels they leave, so no window has to be shown. Paint makes the image, a lambda draws into it,
 * and the result is either read at single points through Pixel or compared as a whole with another
 * image. Exact colours are expected where the test sets them itself; marks, icons and grips are
 * compared with reference images, because their look belongs to the style. TFrameCanvas supplies
 * these references, an empty white box and a bare button face, in the same place and size as the
 * control under test.
 */
#include "ui/widgets/UVxThemedDrawing.h"

#include "UiTestSupport.h"

#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QWidget>
#include <qdrawutil.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tolvane;

namespace {

// A parent with a face of its own: a red band on the left over its window colour.
class TPaintedParent : public QWidget
{
protected:
    // Paints just the band. Parent x 0 to 29 is red, and a child placed at x 20 therefore has the
    // red under its own x 0 to 9.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, 30, height()), Qt::red);
    }
};

// Starts from black so that a pixel nobody painted reads as 0; the check on the widget without a
// parent depends on that. The image has the control's size, and the painter's coordinates are the
// control's own.
QImage Paint(QWidget &control, const std::function<void(QPainter &)> &paint)
{
    QImage image(control.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    paint(painter);
    return image;
}

QRgb Pixel(const QImage &image, int x, int y)
{
    // An RGB32 pixel comes back with its top byte set, so the mask cuts it to 0xRRGGBB: pure
    // green, 0xFF00FF00, becomes 0x00FF00 and can be compared with a plain literal.
    return image.pixel(x, y) & 0xFFFFFF;
}

} // namespace

// Three things have to agree before the parent shows through: the colour equals the parent's, the
// caller allows it with the last argument, and the control carries csParentBackground. The first
// two images each lack at least one of them.
TEST(VxThemedDrawing, BackgroundIsTheParentsOnlyWhereAllowed)
{
    TPaintedParent parent;
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, QColor(0x20, 0x40, 0x60));
    parent.setPalette(palette);
    parent.resize(100, 40);
    QWidget control(&parent);
    control.setGeometry(20, 5, 40, 20);
    const QRect all = control.rect();
    const QColor parentColor(0x20, 0x40, 0x60);

    // Another colour, or a control that may not show its parent: a plain fill.
    QImage image = Paint(control, [&](QPainter &p) {
        DrawThemedBackground(&control, p, all, QColor(Qt::green), false);
    });
    // Point (2, 2) of the control is (22, 7) of the parent, inside the red band. Had the parent
    // been painted, this would read red instead of the fill colour.
    EXPECT_EQ(Pixel(image, 2, 2), 0x00FF00u);
    image = Paint(control, [&](QPainter &p) {
        DrawThemedBackground(&control, p, all, parentColor, true);
    });
    EXPECT_EQ(Pixel(image, 2, 2), parentColor.rgb() & 0xFFFFFF);

    // The parent's colour on a control with the parent-background style: the parent's face,
    // shifted by the control's position (its red band ends at x 10 of the control).
    AddThemedControlStyle(&control, csParentBackground | 0x1);
    // The extra bit 0x1 passed along with the style must not turn up here; the style that is read
    // back is csParentBackground alone.
    EXPECT_EQ(GetThemedControlStyle(&control), csParentBackground);
    image = Paint(control, [&](QPainter &p) {
        DrawThemedBackground(&control, p, all, parentColor, true);
    });
    // The control sits at x 20, so its x 9 is the parent's x 29, the last red column, and its x 11
    // is the parent's x 31, already window colour. A wrong shift would move the edge away from
    // between these two points.
    EXPECT_EQ(Pixel(image, 9, 10), 0xFF0000u);
    EXPECT_EQ(Pixel(image, 11, 10), parentColor.rgb() & 0xFFFFFF);

    // The classic style has no themes: every variant fills flat where the parent would show.
    {
        // QWidget::setStyle does not take ownership, so the pointer held here keeps the style
        // alive for as long as the control uses it.
        const std::unique_ptr<QStyle> classic(QStyleFactory::create(QStringLiteral("Windows")));
        control.setStyle(classic.get());
        // The same fill given in three ways: as a colour, as a brush, and as the brush already set
        // on the painter.
        const std::function<void(QPainter &)> variants[] = {
            [&](QPainter &p) { DrawThemedBackground(&control, p, all, parentColor, true); },
            [&](QPainter &p) { DrawThemedBackground(&control, p, all, QBrush(parentColor), true); },
            [&](QPainter &p) {
                // This overload has no colour argument and takes the fill from the painter, so the
                // brush must be set before the call.
                p.setBrush(parentColor);
                DrawThemedBackground(&control, p, all, true);
            },
        };
        for (const auto &variant : variants) {
            image = Paint(control, variant);
            // The same point read red when the parent was painted, so the parent's colour here can
            // come from the flat fill alone.
            EXPECT_EQ(Pixel(image, 9, 10), parentColor.rgb() & 0xFFFFFF);
        }
        // Takes the style off the control before the block ends and the unique_ptr deletes it.
        control.setStyle(nullptr);
    }
    RemoveThemedControlStyle(&control, csParentBackground);
    EXPECT_EQ(GetThemedControlStyle(&control), 0u);

    // Without a parent nothing is painted by the erase.
    QWidget orphan;
    orphan.resize(10, 10);
    image = Paint(orphan, [&](QPainter &p) { PerformEraseBackground(&orphan, p); });
    // Black is what Paint filled the image with, so 0 means the call wrote nothing at this point.
    EXPECT_EQ(Pixel(image, 5, 5), 0u);
}

// Draws frame controls in a 22-pixel box on a white host.
struct TFrameCanvas
{
    // The box starts at (2, 2) and is 22 wide and high, which leaves a margin of two white pixels
    // on each side of a 26 pixel host.
    TFrameCanvas() { host.resize(26, 26); }
    QImage Draw(unsigned type, unsigned state, bool *drawn = nullptr)
    {
        // White goes down first, so a transparent control can be recognised by the white left
        // inside it. The function's own answer is handed out through drawn, which may be null when
        // only the image matters.
        return Paint(host, [&](QPainter &p) {
            p.fillRect(host.rect(), Qt::white);
            const bool result = DrawThemedFrameControl(p, Box, type, state, &host);
            if (drawn)
                *drawn = result;
        });
    }
    // A face without anything on it, sunken when pushed.
    QImage BareFace(unsigned state)
    {
        return Paint(host, [&](QPainter &p) {
            p.fillRect(host.rect(), Qt::white);
            // Only the pushed bit shapes this face; other bits in the state are ignored. The fill
            // brush has to be passed, since qDrawWinButton leaves the interior unpainted without
            // one.
            qDrawWinButton(&p, Box, host.palette(), (state & DFCS_PUSHED) != 0,
                           &host.palette().brush(QPalette::Button));
        });
    }
    QImage Nothing()
    {
        return Paint(host, [&](QPainter &p) { p.fillRect(host.rect(), Qt::white); });
    }

    QWidget host;
    const QRect Box{2, 2, 22, 22};
};

// Each row pairs two states of one kind that differ in a single flag or part and asks for
// different images. Which of the two looks right is not decided here; a row fails when a flag is
// ignored.
TEST(VxThemedDrawing, FrameControlsFollowTheirState)
{
    TFrameCanvas canvas;
    const struct
    {
        const char *name;
        unsigned type, state, otherState;
    } cases[] = {
        {"check box checked", DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED, DFCS_BUTTONCHECK},
        {"check box mixed", DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_MONO, DFCS_BUTTONCHECK},
        {"three-state box checked", DFC_BUTTON, DFCS_BUTTON3STATE | DFCS_CHECKED,
         DFCS_BUTTON3STATE},
        {"radio checked", DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED, DFCS_BUTTONRADIO},
        {"radio image checked", DFC_BUTTON, DFCS_BUTTONRADIOIMAGE | DFCS_CHECKED,
         DFCS_BUTTONRADIOIMAGE},
        {"check box inactive", DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_INACTIVE, DFCS_BUTTONCHECK},
        {"arrow up or down", DFC_SCROLL, DFCS_SCROLLUP, DFCS_SCROLLDOWN},
        {"arrow inactive", DFC_SCROLL, DFCS_SCROLLLEFT | DFCS_INACTIVE, DFCS_SCROLLLEFT},
        {"size grip's corner", DFC_SCROLL, DFCS_SCROLLSIZEGRIP, DFCS_SCROLLSIZEGRIPRIGHT},
        {"push button pushed", DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED, DFCS_BUTTONPUSH},
        {"push button checked", DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_CHECKED, DFCS_BUTTONPUSH},
        {"flat push button pushed", DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_FLAT | DFCS_PUSHED,
         DFCS_BUTTONPUSH | DFCS_FLAT},
        {"close or minimize", DFC_CAPTION, DFCS_CAPTIONCLOSE, DFCS_CAPTIONMIN},
        {"maximize or restore", DFC_CAPTION, DFCS_CAPTIONMAX, DFCS_CAPTIONRESTORE},
        {"caption button pushed", DFC_CAPTION, DFCS_CAPTIONCLOSE | DFCS_PUSHED,
         DFCS_CAPTIONCLOSE},
        {"caption button inactive", DFC_CAPTION, DFCS_CAPTIONHELP | DFCS_INACTIVE,
         DFCS_CAPTIONHELP},
        {"menu arrow's direction", DFC_MENU, DFCS_MENUARROW, DFCS_MENUARROWRIGHT},
        {"menu check or bullet", DFC_POPUPMENU, DFCS_MENUCHECK, DFCS_MENUBULLET},
        {"menu check inactive", DFC_MENU, DFCS_MENUCHECK | DFCS_INACTIVE, DFCS_MENUCHECK},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(canvas.Draw(c.type, c.state), canvas.Draw(c.type, c.otherState));
    }
}

// Complements the state test, which a plain button face could partly pass by being raised or
// sunken. Here the image must differ from the empty box and also from such a face.
TEST(VxThemedDrawing, FrameControlsAreTheStylesNotABareFace)
{
    TFrameCanvas canvas;
    enum TLook {
        Marked,     // a mark, an icon or a grip: neither nothing nor a bare face
        Untouched,  // drawn, yet the background inside stays
    };
    const struct
    {
        const char *name;
        unsigned type, state;
        TLook look;
    } cases[] = {
        {"arrow", DFC_SCROLL, DFCS_SCROLLRIGHT, Marked},
        {"combo box button", DFC_SCROLL, DFCS_SCROLLCOMBOBOX, Marked},
        {"transparent arrow", DFC_SCROLL, DFCS_SCROLLUP | DFCS_TRANSPARENT, Untouched},
        {"size grip", DFC_SCROLL, DFCS_SCROLLSIZEGRIP, Marked},
        {"size grip at the left", DFC_SCROLL, DFCS_SCROLLSIZEGRIPRIGHT, Marked},
        {"check box", DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED, Marked},
        {"three-state box", DFC_BUTTON, DFCS_BUTTON3STATE | DFCS_CHECKED, Marked},
        {"radio", DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED, Marked},
        {"radio image", DFC_BUTTON, DFCS_BUTTONRADIOIMAGE | DFCS_CHECKED, Marked},
        {"radio mask", DFC_BUTTON, DFCS_BUTTONRADIOMASK, Marked},
        {"transparent push button", DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_TRANSPARENT, Untouched},
        {"close", DFC_CAPTION, DFCS_CAPTIONCLOSE, Marked},
        {"minimize", DFC_CAPTION, DFCS_CAPTIONMIN, Marked},
        {"maximize", DFC_CAPTION, DFCS_CAPTIONMAX, Marked},
        {"restore", DFC_CAPTION, DFCS_CAPTIONRESTORE, Marked},
        {"help", DFC_CAPTION, DFCS_CAPTIONHELP | DFCS_PUSHED, Marked},
        {"transparent caption button", DFC_CAPTION, DFCS_CAPTIONCLOSE | DFCS_TRANSPARENT,
         Untouched},
        {"menu arrow", DFC_MENU, DFCS_MENUARROW, Untouched},
        {"menu arrow to the left", DFC_POPUPMENU, DFCS_MENUARROWRIGHT, Untouched},
        {"menu check", DFC_MENU, DFCS_MENUCHECK, Untouched},
        {"menu bullet", DFC_POPUPMENU, DFCS_MENUBULLET, Untouched},
    };
    const QImage nothing = canvas.Nothing();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at false, so a draw that reports nothing fails the check below; the loop over the
        // unknown parts starts at true for the same reason.
        bool drawn = false;
        const QImage image = canvas.Draw(c.type, c.state, &drawn);
        EXPECT_TRUE(drawn);
        EXPECT_NE(image, nothing);
        // The reference face is built from the same state, so the pushed help button is compared
        // with a sunken face and cannot pass merely by being sunken.
        EXPECT_NE(image, canvas.BareFace(c.state));
        if (c.look == Untouched) {
            // This point lies three pixels inside the box's corner. A filled face would have
            // covered the white there, while a border or a centred mark does not reach it.
            EXPECT_EQ(Pixel(image, 5, 5), 0xFFFFFFu);
        }
    }

    // Kinds and parts there is no drawing for.
    const struct
    {
        // The first row names a kind that does not exist; the others pair a real kind with a part
        // number it does not have.
        unsigned type, state;
    } unknown[] = {{7, 0}, {DFC_CAPTION, 5}, {DFC_MENU, 3}, {DFC_SCROLL, 4}, {DFC_BUTTON, 3}};
    for (const auto &u : unknown) {
        bool drawn = true;
        // Refusing means leaving no partial drawing either: the image must still equal the empty
        // white box.
        EXPECT_EQ(canvas.Draw(u.type, u.state, &drawn), nothing) << u.type << " " << u.state;
        EXPECT_FALSE(drawn);
    }
}

TEST(VxThemedDrawing, GlassOnlyOnTranslucentWindows)
{
    QWidget window;
    QWidget panel(&window);
    QWidget inner(&panel);
    EXPECT_FALSE(IsGlassPaint(&inner));
    EXPECT_FALSE(NeedsGlassRepaint(&panel));
    // Set on the top window alone. The widget two levels below must then answer yes for glass
    // painting, so the question is settled by its window and not by its own attribute.
    window.setAttribute(Qt::WA_TranslucentBackground);
    EXPECT_TRUE(IsGlassPaint(&inner));
    EXPECT_TRUE(NeedsGlassRepaint(&panel)); // its parent is the window
    EXPECT_FALSE(NeedsGlassRepaint(&inner));

    QImage image(40, 20, QImage::Format_RGB32);
    QPainter painter(&image);
    // The rectangle starts with height 0. With DT_CALCRECT the call writes the height the text
    // needs back into it, which the last check reads.
    QRect rect(0, 0, 40, 0);
    DrawTextOnGlass(painter, QStringLiteral("Wq"), rect, true, Qt::AlignLeft | DT_CALCRECT);
    EXPECT_GT(rect.height(), 0);
}

