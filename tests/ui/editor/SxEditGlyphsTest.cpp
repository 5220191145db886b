/*
 * Paints gutter glyphs, cells of a bitmap strip and colour gradients onto white canvases and reads
 * single pixels back to check placement, clipping and transparency. Canvas makes the image, the
 * code under test draws on it in logical coordinates, and At looks up the result, so the same
 * expected values serve at device pixel ratios 1 and 2. Other tests cover change reports and the
 * list of strip bitmaps shared between editors. That list is global state, so its test needs it
 * empty at the start and leaves it empty.
 */
#include "ui/editor/SxEditGlyphs.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

QImage Canvas(int width, int height, qreal ratio)
{
    // The buffer is sized in device pixels; the ratio set next lets a painter work in logical
    // ones, so 10 x 14 at ratio 2 is a 20 x 28 image.
    QImage image(qRound(width * ratio), qRound(height * ratio), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    return image;
}

// The colour at a logical pixel (its top-left device pixel).
QRgb At(const QImage &image, int x, int y)
{
    const qreal ratio = image.devicePixelRatio();
    // pixel() takes device coordinates: logical (3, 4) at ratio 2 reads (6, 8). The alpha byte is
    // masked off, which is why expected colours are masked as well.
    return image.pixel(qRound(x * ratio), qRound(y * ratio)) & 0xFFFFFF;
}

// A 4 x 6 bitmap whose row r has the colour (r * 40, 0, 0), with a lime pixel in row 0.
QImage Rows()
{
    QImage image(4, 6, QImage::Format_RGB32);
    for (int r = 0; r < 6; ++r) {
        for (int x = 0; x < 4; ++x)
            image.setPixel(x, r, qRgb(r * 40, 0, 0));
    }
    image.setPixel(1, 0, qRgb(0, 255, 0));
    return image;
}

} // namespace

TEST(SxGlyph, DrawsCentredOrItsMiddleBandTransparentOnTheMask)
{
    TSxGlyph glyph;
    glyph.SetGlyph(Rows());
    glyph.SetMaskColor(clLime);
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        // A line of 10: the whole bitmap at y + (10 - 6) div 2 = 2 + 2.
        QImage tall = Canvas(10, 14, ratio);
        {
            // The inner block ends the painter before the image is read.
            QPainter painter(&tall);
            glyph.Draw(painter, 3, 2, 10);
        }
        // The bitmap covers x 3 ... 6 and y 4 ... 9. Its last row, 5, has red 5 * 40 = 200 and
        // lands at y 4 + 5 = 9; the white checks lie just above, below and to the right.
        EXPECT_EQ(At(tall, 3, 3), qRgb(255, 255, 255) & 0xFFFFFF);
        EXPECT_EQ(At(tall, 3, 4), qRgb(0, 0, 0) & 0xFFFFFF);
        EXPECT_EQ(At(tall, 4, 4), qRgb(255, 255, 255) & 0xFFFFFF); // the lime pixel: see-through
        EXPECT_EQ(At(tall, 6, 9), qRgb(200, 0, 0) & 0xFFFFFF);
        EXPECT_EQ(At(tall, 6, 10), qRgb(255, 255, 255) & 0xFFFFFF);
        EXPECT_EQ(At(tall, 7, 5), qRgb(255, 255, 255) & 0xFFFFFF);

        // A line of 3: rows (6 - 3) div 2 = 1 ... 3 at y.
        QImage low = Canvas(10, 14, ratio);
        {
            QPainter painter(&low);
            glyph.Draw(painter, 0, 5, 3);
        }
        // Only three rows fit, so y 5 ... 7 show rows 1 ... 3 with red 40, 80 and 120, and the
        // lines directly above and below stay untouched.
        EXPECT_EQ(At(low, 0, 4), qRgb(255, 255, 255) & 0xFFFFFF);
        EXPECT_EQ(At(low, 0, 5), qRgb(40, 0, 0) & 0xFFFFFF);
        EXPECT_EQ(At(low, 0, 7), qRgb(120, 0, 0) & 0xFFFFFF);
        EXPECT_EQ(At(low, 0, 8), qRgb(255, 255, 255) & 0xFFFFFF);
    }
}

TEST(SxGlyph, OwnBitmapBeforeTheBuiltInOneAndChangesReported)
{
    TSxGlyph glyph(QStringLiteral("SxEditWrapped"), clLime);
    EXPECT_EQ(glyph.GlyphWidth(), 15);
    int changes = 0;
    glyph.OnChange = [&] { ++changes; };
    glyph.SetVisible(true); // unchanged
    // Changing the mask colour while only the built-in bitmap is there raises no report either.
    glyph.SetMaskColor(clNone);
    EXPECT_EQ(changes, 0);
    glyph.SetGlyph(Rows());
    EXPECT_EQ(glyph.GlyphWidth(), 4);
    EXPECT_EQ(changes, 1);
    TSxGlyph copy;
    int copyChanges = 0;
    copy.OnChange = [&] { ++copyChanges; };
    copy.Assign(glyph);
    copy.Assign(glyph);
    EXPECT_EQ(copyChanges, 2); // reported also when nothing differs
    // A null image removes the copy's own bitmap. The copy was made without a built-in name, so
    // the width of 15 can only come from what Assign took over.
    copy.SetGlyph(QImage());
    EXPECT_EQ(copy.GlyphWidth(), 15); // the built-in glyph came along

    // The built-in wrap glyph is see-through on its lime background.
    QImage image = Canvas(20, 14, 1);
    {
        QPainter painter(&image);
        TSxGlyph(QStringLiteral("SxEditWrapped"), clLime).Draw(painter, 0, 0, 14);
    }
    EXPECT_EQ(At(image, 0, 0), qRgb(255, 255, 255) & 0xFFFFFF);
    EXPECT_EQ(At(image, 12, 5), qRgb(0, 0, 128) & 0xFFFFFF);
}

TEST(SxInternalImage, EditorsShareTheBitmapUntilTheLastGoes)
{
    // Usage counts below are exact, so no other holder may be alive when the test begins.
    ASSERT_EQ(InternalResources(), nullptr);
    {
        TSxInternalImage first(QStringLiteral("SxEditInternalImages"), 10);
        // The name differs only in case: both objects must find the same entry, stored under the
        // upper-case name.
        TSxInternalImage second(QStringLiteral("sxeditinternalimages"), 10);
        ASSERT_NE(InternalResources(), nullptr);
        ASSERT_EQ(InternalResources()->size(), 1u);
        // This reference is valid only while one of the two images lives, hence the enclosing
        // block.
        const TInternalResource &entry = *InternalResources()->front();
        EXPECT_EQ(entry.UsageCount, 2);
        EXPECT_EQ(entry.Name, QStringLiteral("SXEDITINTERNALIMAGES"));
        EXPECT_EQ(&first.Bitmap(), &second.Bitmap());
        EXPECT_EQ(first.Width(), 11);
        EXPECT_EQ(first.Height(), 14);
        // Ten cells of width 11 make the strip 110 wide.
        EXPECT_EQ(entry.Bitmap.size(), QSize(110, 14));
    }
    EXPECT_EQ(InternalResources(), nullptr);
    try {
        // A failed load must throw and leave no entry behind in the shared list.
        TSxInternalImage missing(QStringLiteral("NoSuchBitmap"), 10);
        FAIL() << "no error";
    } catch (const ESxResNotFound &error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("NoSuchBitmap")));
    }
    EXPECT_EQ(InternalResources(), nullptr);
}

TEST(SxInternalImage, DrawsOneCellCentredOrItsMiddleBand)
{
    TSxInternalImage strip(QStringLiteral("SxEditInternalImages"), 10);
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        QImage image = Canvas(40, 40, ratio);
        {
            QPainter painter(&image);
            strip.Draw(painter, 3, 5, 2, 20);  // whole cell at 2 + (20 - 14) div 2 = 5
            strip.Draw(painter, 7, 20, 30, 6); // rows 4 ... 9 at 30
            strip.Draw(painter, 10, 0, 0, 20); // outside the strip: nothing
            strip.Draw(painter, -1, 0, 0, 20);
        }
        const QImage &bitmap = strip.Bitmap();
        // Cell 3 starts at strip column 3 * 11 = 33 and fills y 5 ... 18, so rows 4 and 19 must
        // stay white.
        for (int y = 0; y < 14; ++y) {
            for (int x = 0; x < 11; ++x)
                ASSERT_EQ(At(image, 5 + x, 5 + y), bitmap.pixel(33 + x, y) & 0xFFFFFF);
        }
        EXPECT_EQ(At(image, 5, 4), qRgb(255, 255, 255) & 0xFFFFFF);
        EXPECT_EQ(At(image, 5, 19), qRgb(255, 255, 255) & 0xFFFFFF);
        // Cell 7 starts at column 77; skipping (14 - 6) div 2 = 4 rows leaves six, drawn at y 30
        // ... 35.
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 11; ++x)
                ASSERT_EQ(At(image, 20 + x, 30 + y), bitmap.pixel(77 + x, 4 + y) & 0xFFFFFF);
        }
        EXPECT_EQ(At(image, 20, 36), qRgb(255, 255, 255) & 0xFFFFFF);
        EXPECT_EQ(At(image, 0, 0), qRgb(255, 255, 255) & 0xFFFFFF);
    }
}

TEST(SxEditGradient, BandsAndColoursByMulDiv)
{
    EXPECT_EQ(MulDiv(1, 10, 4), 3);   // 2.5 rounds away from zero
    EXPECT_EQ(MulDiv(-1, 10, 4), -3);
    EXPECT_EQ(MulDiv(1, 10, 3), 3);
    EXPECT_EQ(MulDiv(2, 10, 3), 7);
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        // Three bands over 10 pixels: 0 ... 3, 3 ... 7, 7 ... 10; colours 0, 100, 200 red.
        QImage image = Canvas(20, 20, ratio);
        {
            QPainter painter(&image);
            DrawGradient(painter, RGB(0, 0, 0), RGB(200, 0, 0), 3, QRect(5, 2, 10, 4), true);
            DrawGradient(painter, RGB(0, 0, 0), RGB(0, 0, 255), 2, QRect(0, 10, 3, 5), false);
        }
        // Pairs of x and red at the first and last column of each band: the edges 0, 3, 7, 10
        // shifted by the rectangle's left of 5.
        const int bands[][2] = {{5, 0}, {7, 0}, {8, 100}, {11, 100}, {12, 200}, {14, 200}};
        for (const auto &band : bands) {
            SCOPED_TRACE(band[0]);
            EXPECT_EQ(At(image, band[0], 2), qRgb(band[1], 0, 0) & 0xFFFFFF);
            EXPECT_EQ(At(image, band[0], 5), qRgb(band[1], 0, 0) & 0xFFFFFF);
        }
        EXPECT_EQ(At(image, 15, 3), qRgb(255, 255, 255) & 0xFFFFFF);
        EXPECT_EQ(At(image, 10, 6), qRgb(255, 255, 255) & 0xFFFFFF);
        // Vertical, two bands over 5 rows: 0 ... 3 (MulDiv(1, 5, 2) = 3), 3 ... 5.
        EXPECT_EQ(At(image, 1, 12), qRgb(0, 0, 0) & 0xFFFFFF);
        // The rectangle starts at y 10, so the second band begins at 10 + 3 = 13.
        EXPECT_EQ(At(image, 1, 13), qRgb(0, 0, 255) & 0xFFFFFF);
        EXPECT_EQ(At(image, 2, 14), qRgb(0, 0, 255) & 0xFFFFFF);
        EXPECT_EQ(At(image, 3, 13), qRgb(255, 255, 255) & 0xFFFFFF);
    }
}
