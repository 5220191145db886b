/*
 * Checks how a painter-based canvas places text when the caller gives an advance for each UTF-16
 * unit. The pure layout step, SpacedCharacters, is compared with hand-computed positions.
 * ExtTextOut is then tested by painting full blocks onto a white image and probing single pixels,
 * so the results depend on geometry and not on glyph shapes. The painting tests share the helpers
 * Canvas, UseTestFont and Dark, and each closes its painter before reading the image.
 */
#include "ui/widgets/UVxUnicodeCanvas.h"

#include "ui/widgets/data/UVxUnicodeCanvasLayout.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <vector>

using namespace tolvane;

TEST(VxUnicodeCanvasLayout, CharactersStartWhereTheAdvancesBeforeThemEnd)
{
    struct Case
    {
        const char *Name;
        QString Text;
        std::vector<int> Dx;
        std::vector<TVxSpacedChar> Expected; // from x = 10
    };
    // Four UTF-16 units, since the emoji takes two, so four advances go with it. Starting from 10,
    // a ends at 16, and the pair's 10 + 4 put b at 30.
    const QString pair = QString::fromUcs4(U"a\U0001F600b");
    const QString marked = QString::fromUtf8("e\xCC\x81x"); // e, combining acute, x
    const Case cases[] = {
        {"empty", QString(), {}, {}},
        {"even", QStringLiteral("abc"), {7, 7, 7}, {{0, 1, 10}, {1, 1, 17}, {2, 1, 24}}},
        {"uneven", QStringLiteral("Wil"), {12, 3, 4}, {{0, 1, 10}, {1, 1, 22}, {2, 1, 25}}},
        {"zero and negative", QStringLiteral("abc"), {0, -5, 8}, {{0, 1, 10}, {1, 1, 10}, {2, 1, 5}}},
        // A surrogate pair is one character; both its units' advances count after it.
        {"surrogate pair", pair, {6, 10, 4, 6}, {{0, 1, 10}, {1, 2, 16}, {3, 1, 30}}},
        {"combining mark", marked, {6, 0, 5}, {{0, 2, 10}, {2, 1, 16}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // SpacedCharacters gets a bare pointer without a length, so a row with too few advances
        // would be read past its end.
        ASSERT_EQ(c.Dx.size(), size_t(c.Text.size()));
        const std::vector<TVxSpacedChar> got = SpacedCharacters(10, c.Text, c.Dx.data());
        ASSERT_EQ(got.size(), c.Expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].Start, c.Expected[i].Start);
            EXPECT_EQ(got[i].Length, c.Expected[i].Length);
            EXPECT_EQ(got[i].X, c.Expected[i].X);
        }
    }
}

namespace {

constexpr QChar Block = QChar(0x2588); // a full block fills its whole cell: edges are sharp

QImage Canvas(qreal ratio)
{
    // The drawing area stays 200 by 40 logical units at any ratio; at ratio 2 the image holds 400
    // by 80 device pixels.
    QImage image(QSize(200, 40) * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    return image;
}

void UseTestFont(QPainter &painter)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    painter.setFont(font);
    painter.setPen(Qt::black);
}

bool Dark(const QImage &image, qreal ratio, qreal x, int y)
{
    // Takes logical coordinates and reads the device pixel behind them. A half-covered edge pixel
    // on white is about 127 and does not count as dark, so a blurred edge fails the checks for
    // ink.
    return qGray(image.pixel(int(x * ratio), int(y * ratio))) < 80;
}

} // namespace

TEST(VxUnicodeCanvas, DrawsEachCharacterAtItsSpacedPlaceCrispAtRatioTwo)
{
    const QString text(3, Block);
    const int dx[] = {30, 45, 30};
    // Running sums of dx from x = 10: 10 + 30 = 40, then 40 + 45 = 85. The last advance places
    // nothing.
    const int starts[] = {10, 40, 85};
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        QImage image = Canvas(ratio);
        int blockWidth = 0;
        {
            // The inner scope ends the painting before any pixel is read.
            TVxUnicodeCanvas canvas(&image);
            UseTestFont(canvas);
            blockWidth = canvas.fontMetrics().horizontalAdvance(Block);
            EXPECT_TRUE(canvas.ExtTextOut(10, 5, {}, nullptr, text, dx));
        }
        // The probes need these bounds: one lies 2 units inside the right edge, and the smallest
        // advance is 30, so a wider block would leave no white gap.
        ASSERT_GT(blockWidth, 4);
        ASSERT_LT(blockWidth, 30);
        const int middle = 5 + 12;
        for (const int start : starts) {
            SCOPED_TRACE(start);
            EXPECT_TRUE(Dark(image, ratio, start, middle));
            EXPECT_TRUE(Dark(image, ratio, start + blockWidth - 2, middle));
            // A sharp left edge: the device pixel right before the block is white.
            EXPECT_FALSE(Dark(image, ratio, start - 1.0 / ratio, middle));
            EXPECT_FALSE(Dark(image, ratio, start + blockWidth + 2, middle));
        }
        EXPECT_FALSE(Dark(image, ratio, 10 + blockWidth + 5, middle)); // the gap after the first
        QDir().mkpath(QStringLiteral(TOLVANE_ARTIFACT_DIR));
        image.save(QStringLiteral(TOLVANE_ARTIFACT_DIR "/vx-unicode-canvas-x%1.png").arg(int(ratio)));
    }
}

TEST(VxUnicodeCanvas, WithoutSpacingTheFontsAdvancesPlaceTheText)
{
    QImage image = Canvas(1);
    int blockWidth = 0;
    {
        TVxUnicodeCanvas canvas(&image);
        UseTestFont(canvas);
        blockWidth = canvas.fontMetrics().horizontalAdvance(Block);
        EXPECT_TRUE(canvas.ExtTextOut(10, 5, {}, nullptr, QString(2, Block), nullptr));
    }
    // Two blocks side by side: dark from 10 to the end of the second, no gap between.
    for (int x = 10; x < 10 + 2 * blockWidth - 1; ++x)
        EXPECT_TRUE(Dark(image, 1, x, 17)) << x;
    EXPECT_FALSE(Dark(image, 1, 9, 17));
    EXPECT_FALSE(Dark(image, 1, 10 + 2 * blockWidth + 2, 17));
}

TEST(VxUnicodeCanvas, OpaqueFillsAndClippedKeepsTheTextInsideTheRectangle)
{
    struct Case
    {
        const char *Name;
        TVxExtTextOutOptions Options;
        bool WithRect;
        bool Filled, TextOutside;
    };
    const Case cases[] = {
        {"opaque", etoOpaque, true, true, true},
        {"clipped", etoClipped, true, false, false},
        {"opaque and clipped", etoOpaque | etoClipped, true, true, false},
        {"options without a rectangle", etoOpaque | etoClipped, false, false, true},
    };
    const QString text(4, Block);
    const int dx[] = {20, 20, 20, 20};
    // Covers x from 5 to 44. The blocks start at 10, 30, 50 and 70, so the probe at 52 hits the
    // third block outside the rectangle.
    const QRect rect(5, 0, 40, 40); // the first two blocks, not the last two
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        QImage image = Canvas(1);
        {
            TVxUnicodeCanvas canvas(&image);
            UseTestFont(canvas);
            // Pure red has a qGray of 87, just above Dark's limit of 80, so the filled background
            // is not taken for text.
            canvas.setBackground(QColor(Qt::red));
            EXPECT_TRUE(canvas.ExtTextOut(10, 5, c.Options, c.WithRect ? &rect : nullptr, text, dx));
        }
        EXPECT_EQ(image.pixelColor(6, 2) == QColor(Qt::red), c.Filled);  // outside the text
        EXPECT_TRUE(Dark(image, 1, 12, 17));                              // inside the rectangle
        EXPECT_EQ(Dark(image, 1, 52, 17), c.TextOutside);                 // the third block
        EXPECT_EQ(image.pixelColor(60, 2), QColor(Qt::white));            // never filled
    }
}

TEST(VxUnicodeCanvas, PainterWithoutDeviceAnswersFalse)
{
    // No device was given and begin was not called, so there is nothing to paint on; the call must
    // report that through its result.
    TVxUnicodeCanvas canvas;
    const int dx[] = {5};
    EXPECT_FALSE(canvas.ExtTextOut(0, 0, etoOpaque, nullptr, QStringLiteral("a"), dx));
}
