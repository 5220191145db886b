#include "ui/widgets/UVxThemedDrawing.h"

#include "UiTestSupport.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// A parent with a face of its own: a red band on the left over its window colour.
class TPaintedParent : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, 30, height()), Qt::red);
    }
};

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
    return image.pixel(x, y) & 0xFFFFFF;
}

} // namespace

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
    EXPECT_EQ(Pixel(image, 2, 2), 0x00FF00u);
    image = Paint(control, [&](QPainter &p) {
        DrawThemedBackground(&control, p, all, parentColor, true);
    });
    EXPECT_EQ(Pixel(image, 2, 2), parentColor.rgb() & 0xFFFFFF);

    // The parent's colour on a control with the parent-background style: the parent's face,
    // shifted by the control's position (its red band ends at x 10 of the control).
    AddThemedControlStyle(&control, csParentBackground | 0x1);
    EXPECT_EQ(GetThemedControlStyle(&control), csParentBackground);
    image = Paint(control, [&](QPainter &p) {
        DrawThemedBackground(&control, p, all, parentColor, true);
    });
    EXPECT_EQ(Pixel(image, 9, 10), 0xFF0000u);
    EXPECT_EQ(Pixel(image, 11, 10), parentColor.rgb() & 0xFFFFFF);
    RemoveThemedControlStyle(&control, csParentBackground);
    EXPECT_EQ(GetThemedControlStyle(&control), 0u);

    // Without a parent nothing is painted by the erase.
    QWidget orphan;
    orphan.resize(10, 10);
    image = Paint(orphan, [&](QPainter &p) { PerformEraseBackground(&orphan, p); });
    EXPECT_EQ(Pixel(image, 5, 5), 0u);
}

TEST(VxThemedDrawing, FrameControlsFollowTheirState)
{
    QWidget host;
    host.resize(20, 20);
    const QRect box(2, 2, 16, 16);
    const auto draw = [&](unsigned type, unsigned state, bool *drawn = nullptr) {
        return Paint(host, [&](QPainter &p) {
            p.fillRect(host.rect(), Qt::white);
            const bool result = DrawThemedFrameControl(p, box, type, state, &host);
            if (drawn)
                *drawn = result;
        });
    };
    EXPECT_NE(draw(DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED),
              draw(DFC_BUTTON, DFCS_BUTTONCHECK));
    EXPECT_NE(draw(DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_MONO), draw(DFC_BUTTON, DFCS_BUTTONCHECK));
    EXPECT_NE(draw(DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED),
              draw(DFC_BUTTON, DFCS_BUTTONRADIO));
    EXPECT_NE(draw(DFC_SCROLL, DFCS_SCROLLUP), draw(DFC_SCROLL, DFCS_SCROLLDOWN));
    EXPECT_NE(draw(DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED), draw(DFC_BUTTON, DFCS_BUTTONPUSH));
    bool drawn = false;
    const QImage flat = draw(DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_FLAT, &drawn);
    EXPECT_TRUE(drawn); // the classic face stands in for a flat push button
    EXPECT_NE(Pixel(flat, 2, 2), 0xFFFFFFu);
    draw(7, 0, &drawn);
    EXPECT_FALSE(drawn);
}

TEST(VxThemedDrawing, GlassOnlyOnTranslucentWindows)
{
    QWidget window;
    QWidget panel(&window);
    QWidget inner(&panel);
    EXPECT_FALSE(IsGlassPaint(&inner));
    EXPECT_FALSE(NeedsGlassRepaint(&panel));
    window.setAttribute(Qt::WA_TranslucentBackground);
    EXPECT_TRUE(IsGlassPaint(&inner));
    EXPECT_TRUE(NeedsGlassRepaint(&panel)); // its parent is the window
    EXPECT_FALSE(NeedsGlassRepaint(&inner));

    QImage image(40, 20, QImage::Format_RGB32);
    QPainter painter(&image);
    QRect rect(0, 0, 40, 0);
    DrawTextOnGlass(painter, QStringLiteral("Wq"), rect, true, Qt::AlignLeft | DT_CALCRECT);
    EXPECT_GT(rect.height(), 0);
}
