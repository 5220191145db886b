/*
 * Checks the colour arithmetic, placement helpers, drawing routines and themed parts that the grid
 * paints with. The drawing tests paint on a small image filled with a known colour and then read
 * single pixels, so an expected value proves both what was drawn and what was left alone. Painters
 * are ended before the pixels are read, through an inner block or a call to end. Rectangles are
 * given as left, top, right and bottom, with right and bottom just outside the painted area.
 */
#include "ui/grid/GrSharedCommon.h"
#include "ui/grid/GrSharedDraw.h"
#include "ui/grid/GrThemes.h"

#include "platform/UException.h"

#include "QStringPrinter.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// The format has no alpha channel, so whatever is drawn ends up mixed into opaque pixels that can
// be compared exactly.
QImage Canvas(int width, int height, QColor fill = Qt::white)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

QRgb Pixel(const QImage &image, int x, int y)
{
    // QImage reports an alpha of 255 for this format; masking it off allows comparison with plain
    // 0xRRGGBB values.
    return image.pixel(x, y) & 0xFFFFFF;
}

} // namespace

TEST(ColorArithmetic, BlendAndMixFollowTheirRounding)
{
    // The factor weighs the first colour and 255 less the factor weighs the second; the sum is
    // divided by 256 and cut off. White at full weight gives 255 * 255 div 256 = 254, so 0xFE and
    // not 0xFF. In the last case the low byte is 255 * 128 div 256 = 127 (0x7F) and the high byte
    // 255 * 127 div 256 = 126 (0x7E).
    const struct { TColor c1, c2; int factor; TColor expected; } blends[] = {
        {clWhite, clBlack, 255, 0xFEFEFE},
        {clWhite, clBlack, 0, 0},
        {clBlack, clWhite, 0, 0xFEFEFE},
        {0x0000FF, 0xFF0000, 128, 0x7E007F},
    };
    for (const auto &c : blends) {
        SCOPED_TRACE(c.factor);
        EXPECT_EQ(BlendColor(c.c1, c.c2, c.factor), c.expected);
        EXPECT_EQ(TMaskProvider::BlendColor(c.c1, c.c2, c.factor), c.expected);
    }
    // The factor ends at 255; a larger one raises an exception instead of being clamped.
    EXPECT_THROW(BlendColor(clWhite, clBlack, 256), Exception);

    EXPECT_EQ(MixColors(clRed, clBlue, 0.5), RGB(128, 0, 128)); // 127.5 to the even neighbour
    // Here 0 gives the first colour, the reverse of BlendColor, where a factor of 0 leaves the
    // second.
    EXPECT_EQ(MixColors(clRed, clBlue, 0.0), clRed);
    // Halves go to the even neighbour: 1.5 becomes 2, and in the next check 2.5 also becomes 2,
    // where rounding up would give 3.
    EXPECT_EQ(MixColors(RGB(1, 0, 0), RGB(2, 0, 0), 0.5), RGB(2, 0, 0));
    EXPECT_EQ(MixColors(RGB(2, 0, 0), RGB(3, 0, 0), 0.5), RGB(2, 0, 0));
    // System colours take the application palette's colour first.
    EXPECT_EQ(MixColors(clBtnFace, clBtnFace, 0.3), FromQColor(SysQColor(clBtnFace)));
}

TEST(ColorArithmetic, SchemeColorsComeFromTheTable)
{
    const struct { int slot, scheme; TColor expected; } cases[] = {
        {2, 0, 0xCF9365}, {2, 2, 0xCF9365}, {2, 130, 0xCF9365}, {0, 3, 0},
        {11, 0, 0xFFD2AF}, {23, 1, 0xCEC8C4}, {6, 4, 0xFBF5EF}, {5, 7, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.slot << "/" << c.scheme);
        EXPECT_EQ(SchemeColor(c.slot, c.scheme), c.expected);
    }
}

TEST(CalcProvider, PlacesBoxesAndTestsOverlaps)
{
    // The cell is 50 wide and 20 high. With a margin of 2 a box of 13 sits at 10 + 2 and 20 + 2
    // for left and top, and at 60 - 13 - 2 = 45 and 40 - 13 - 2 = 25 for right and bottom. The
    // margin plays no part when centring.
    const TRect cell{10, 20, 60, 40};
    const struct { TVerticalAlignment vertical; TAlignment horizontal; QPoint expected; } cases[] = {
        {taAlignTop, taLeftJustify, {12, 22}},
        {taAlignBottom, taRightJustify, {45, 25}},
        {taVerticalCenter, taCenter, {29, 24}}, // 35 - 13 div 2, 30 - 13 div 2
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.horizontal);
        EXPECT_EQ(TCalcProvider::PlaceInRect(13, 13, c.vertical, c.horizontal, cell, 2),
                  c.expected);
    }
    // Shared edges count as an overlap; a gap of one pixel in either direction, as in the next two
    // checks, does not.
    EXPECT_TRUE(TCalcProvider::RectsOverlap(cell, {60, 40, 70, 50})); // touching corners
    EXPECT_FALSE(TCalcProvider::RectsOverlap(cell, {61, 20, 70, 40}));
    EXPECT_FALSE(TCalcProvider::RectsOverlap(cell, {10, 41, 60, 50}));
    // The four numbers are added to the edges, so negative ones pull the right and bottom edges
    // inwards.
    EXPECT_EQ(TCalcProvider::ResizeRect(cell, 1, 2, -3, -4), (TRect{11, 22, 57, 36}));
    // A distance of 4 exceeds the limit of 3. In the next check both distances are exactly 3, one
    // of them negative, and that is not yet beyond.
    EXPECT_TRUE(MovedBeyond({14, 10}, {10, 10}, 3));
    EXPECT_FALSE(MovedBeyond({13, 7}, {10, 10}, 3));
}

TEST(Drawing, GradientsAndAlphaPicturesBlendByTheirRules)
{
    QImage image = Canvas(4, 4);
    {
        QPainter painter(&image);
        DrawVerticalGradient(painter, {0, 0, 4, 1}, clRed, clBlue); // one row: the top colour
        // Covers rows 1 and 2. The share of the second colour is the row's offset divided by the
        // height, 0/2 and 1/2, so the last row stops half-way and does not reach white.
        DrawVerticalGradient(painter, {0, 1, 4, 3}, clBlack, clWhite);
        DrawVerticalGradient(painter, {0, 3, 4, 3}, clRed, clRed); // no height: nothing
    }
    EXPECT_EQ(Pixel(image, 3, 0), 0xFF0000u);
    EXPECT_EQ(Pixel(image, 0, 1), 0x000000u);
    EXPECT_EQ(Pixel(image, 0, 2), 0x808080u); // half-way, 127.5 rounds to 128
    // Row 3 keeps the white of the canvas, since the third gradient has equal top and bottom.
    EXPECT_EQ(Pixel(image, 0, 3), 0xFFFFFFu);

    // Two blue pixels, the left one fully transparent and the right one fully opaque, test both
    // ends of the alpha range.
    QImage glyph(2, 1, QImage::Format_ARGB32);
    glyph.setPixel(0, 0, qRgba(0, 0, 255, 0));
    glyph.setPixel(1, 0, qRgba(0, 0, 255, 255));
    const QColor background(200, 100, 50);
    const struct { const char *name; void (*draw)(QPainter &, int, int, const QImage &);
                   QRgb transparent; } cases[] = {
        {"alpha", &TDrawProvider::DrawBitmapAlpha, qRgb(200, 100, 50)},
        {"masked", &DrawBitmapMasked, qRgb(199, 99, 49)}, // channel × 255 div 256
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QImage target = Canvas(3, 2, background);
        {
            QPainter painter(&target);
            c.draw(painter, 1, 1, glyph);
        }
        EXPECT_EQ(Pixel(target, 1, 1), c.transparent & 0xFFFFFF);
        // The masked variant divides by 256 here too, so opaque blue arrives as 254; the alpha
        // variant keeps the full 255.
        EXPECT_EQ(Pixel(target, 2, 1) & 0xFF, c.name[0] == 'a' ? 0xFFu : 0xFEu);
        // The picture is drawn at 1, 1, so this pixel lies outside it and must not change, not
        // even by the rounding of the masked variant.
        EXPECT_EQ(Pixel(target, 0, 0), qRgb(200, 100, 50) & 0xFFFFFF);
    }
    // A picture without an alpha channel has to be copied as opaque.
    QImage opaque(1, 1, QImage::Format_RGB32);
    opaque.fill(QColor(1, 2, 3));
    QImage target = Canvas(1, 1);
    {
        QPainter painter(&target);
        TDrawProvider::DrawBitmapAlpha(painter, 0, 0, opaque);
    }
    EXPECT_EQ(Pixel(target, 0, 0), qRgb(1, 2, 3) & 0xFFFFFF);
}

TEST(Drawing, RaisedFacesAndFocusFramesUsePaletteColours)
{
    QImage image = Canvas(20, 10, Qt::magenta);
    {
        QPainter painter(&image);
        TGraphicsProvider::DrawRaisedFace(painter, {0, 0, 10, 10}, true);
        TGraphicsProvider::DrawFocus(painter, {10, 0, 20, 10}, true);
    }
    const auto rgb = [](TColor color) { return SysQColor(color).rgb() & 0xFFFFFF; };
    // The light edge runs along the top and left, the dark one along the right and bottom. The top
    // right corner at 9, 0 belongs to the dark edge.
    EXPECT_EQ(Pixel(image, 0, 0), rgb(clBtnHighlight));
    EXPECT_EQ(Pixel(image, 0, 8), rgb(clBtnHighlight));
    EXPECT_EQ(Pixel(image, 9, 0), rgb(clWindowFrame));
    EXPECT_EQ(Pixel(image, 5, 9), rgb(clWindowFrame));
    EXPECT_EQ(Pixel(image, 5, 5), rgb(clBtnFace));
    EXPECT_EQ(Pixel(image, 10, 5), rgb(clHighlight));
    EXPECT_EQ(Pixel(image, 19, 9), rgb(clHighlight));
    // The solid focus frame is only an outline, so the canvas still shows inside it.
    EXPECT_EQ(Pixel(image, 15, 5), QColor(Qt::magenta).rgb() & 0xFFFFFF);

    // The dotted frame inverts every second pixel of what lies below, and drawn again it is gone.
    QImage dotted = Canvas(10, 10, Qt::red);
    {
        QPainter painter(&dotted);
        TGraphicsProvider::DrawFocus(painter, {0, 0, 10, 10}, false);
    }
    // Inverted red is cyan. The neighbour at 1, 0 is skipped by the dots and the middle at 5, 5 is
    // not part of the frame, so both stay red.
    EXPECT_EQ(Pixel(dotted, 0, 0), qRgb(0, 255, 255) & 0xFFFFFF);
    EXPECT_EQ(Pixel(dotted, 1, 0), qRgb(255, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(Pixel(dotted, 5, 5), qRgb(255, 0, 0) & 0xFFFFFF);
    {
        QPainter painter(&dotted);
        TGraphicsProvider::DrawFocus(painter, {0, 0, 10, 10}, false);
    }
    // Comparing the whole image shows that no dot is left anywhere, which relies on both calls
    // inverting the same pixels.
    EXPECT_TRUE(dotted == Canvas(10, 10, Qt::red));
}

// Right-to-left reading orders the characters, it keeps the side the alignment gives; a tab is
// measured as it is drawn, not as a tab stop.
TEST(Drawing, TextKeepsItsSideAndIsMeasuredAsDrawn)
{
    for (const bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft);
        QImage image = Canvas(200, 20);
        {
            QPainter painter(&image);
            painter.setPen(Qt::black);
            TGraphicsProvider::DrawTextLine(painter, {0, 0, 200, 20}, rightToLeft,
                                            QStringLiteral("abc"), taLeftJustify);
        }
        // Stays at -1 if nothing was drawn, so the first check below fails instead of an empty
        // image passing as text on the left.
        int rightmost = -1;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 200; ++x)
                if (Pixel(image, x, y) != 0xFFFFFF)
                    rightmost = std::max(rightmost, x);
        EXPECT_GE(rightmost, 0);
        EXPECT_LT(rightmost, 100) << "on the left";
    }
    const QFontMetrics metrics{QFont()};
    // The tab must take less room than four spaces would; a measurement that jumped to a tab stop
    // would come out wider.
    EXPECT_LT(TextWidthByDrawText(metrics, QStringLiteral("a\tb")),
              metrics.horizontalAdvance(QStringLiteral("a    b")));
}

TEST(Drawing, TextStaysInsideItsRectangle)
{
    QImage image = Canvas(120, 40);
    {
        QPainter painter(&image);
        painter.setPen(Qt::black);
        TGraphicsProvider::DrawTextLine(painter, {10, 5, 50, 25}, false,
                                        QStringLiteral("A text far too long for the cell"),
                                        taLeftJustify);
    }
    bool inside = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (Pixel(image, x, y) == 0xFFFFFF)
                continue;
            // The right and bottom edges are exclusive, so text may reach column 49 and row 24 at
            // most. Text pixels smoothed to a light grey count too, as they are not pure white.
            EXPECT_TRUE(x >= 10 && x < 50 && y >= 5 && y < 25) << x << "," << y;
            inside = true;
        }
    }
    // Without this check a routine that draws nothing would pass.
    EXPECT_TRUE(inside);
}

TEST(Themes, ThemedPartsDrawWithTheStyleAndUnknownPartsAreRefused)
{
    QWidget widget;
    const struct { const char *cls; int part, state; } parts[] = {
        {"header", themes::HP_HEADERITEM, themes::STATE_NORMAL},
        {"header", themes::HP_HEADERITEMLEFT, themes::STATE_NORMAL},
        {"button", themes::BP_CHECKBOX, themes::CBS_CHECKEDNORMAL},
        {"button", themes::BP_PUSHBUTTON, themes::STATE_PRESSED},
        {"scrollbar", themes::SBP_ARROWBTN, themes::ABS_DOWNHOT},
        {"scrollbar", themes::SBP_THUMBBTNVERT, themes::STATE_NORMAL},
        {"scrollbar", themes::SBP_LOWERTRACKVERT, themes::STATE_NORMAL},
        {"edit", themes::EP_EDITTEXT, themes::STATE_NORMAL},
        {"combobox", themes::CP_DROPDOWNBUTTON, themes::STATE_NORMAL},
    };
    for (const auto &c : parts) {
        SCOPED_TRACE(testing::Message() << c.cls << " " << c.part);
        QImage image = Canvas(40, 40, Qt::magenta);
        QPainter painter(&image);
        // The part covers 4 to 23 in both directions. The pixel at 14, 14 must therefore change,
        // while 30, 30 must keep the magenta even if the style would paint further.
        EXPECT_TRUE(DrawThemed(&widget, painter, {4, 4, 24, 24}, c.cls, c.part, c.state));
        painter.end();
        EXPECT_NE(Pixel(image, 14, 14), QColor(Qt::magenta).rgb() & 0xFFFFFF);
        EXPECT_EQ(Pixel(image, 30, 30), QColor(Qt::magenta).rgb() & 0xFFFFFF); // clipped
    }
    QImage image = Canvas(10, 10);
    QPainter painter(&image);
    // An unknown class is answered with false and not with an exception, so a caller can tell that
    // nothing themed was drawn.
    EXPECT_FALSE(DrawThemed(&widget, painter, {0, 0, 10, 10}, "window", 1, 1));
    EXPECT_TRUE(IsThemed());
    SetThemed(false);
    EXPECT_FALSE(IsThemed());
    // The setting belongs to no object and would carry over into later tests in the same process,
    // so it is put back to the value found above.
    SetThemed(true);
}
