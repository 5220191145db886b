/*
 * Draws the same text through TTextLayoutCache and through QPainter::drawText and compares the two
 * images pixel by pixel. Font and Picture set up both sides alike, so a difference points to the
 * drawing call. Draw answers whether it drew the text: two tests expect true and an equal picture,
 * the last expects false and an untouched image. One cache serves a whole test, so layouts kept
 * from earlier drawings are tried as well.
 */
#include "ui/grid/data/GrTextLayoutCache.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace tolvane;

namespace {

QFont Font(const char *family, int pixelSize, bool bold = false)
{
    QFont font{QString::fromLatin1(family)};
    // Sized in pixels, the font does not depend on the image's resolution.
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// The picture one drawing leaves on a white image of a resolution, in black text.
QImage Picture(const QFont &font, const std::function<void(QPainter &)> &draw, int dpi = 96)
{
    QImage image(200, 60, QImage::Format_ARGB32_Premultiplied);
    // Qt takes dots per metre: 96 / 0.0254 = 3779.5, rounded to 3780. This comes before the
    // painter gets its font, since a size in points turns into pixels by the device's resolution.
    image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    // A new QImage holds uninitialised memory; without the fill equal drawings could differ in
    // their background.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    draw(painter);
    return image;
}

} // namespace

TEST(TextLayoutCache, DrawsTheSamePixelsAsQtsTextDrawing)
{
    const QFont fonts[] = {Font("DejaVu Sans", 12), Font("DejaVu Sans", 13, true),
                           Font("Liberation Serif", 15)};
    const QString texts[] = {QStringLiteral("Field 000123"), QStringLiteral("  Ärger & Øre"),
                             QStringLiteral("VARCHAR"), QStringLiteral("fi ffl Wa"), QStringLiteral("\u05E9\u05DC\u05D5\u05DD abc")};
    const Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    const Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    // Each text has to fit the smallest width, 120, and the smallest height, 18, or Draw would
    // refuse it. The widths 150 and 141 differ in parity, so centring a text 71 pixels wide leaves
    // 79 in the first and 70 in the second, and the odd remainder has to be rounded as Qt does.
    const QRect rects[] = {{3, 4, 150, 18}, {10, 7, 141, 21}, {0, 0, 120, 40}};
    TTextLayoutCache cache;
    // Twice over: the second round draws from layouts kept in the first.
    for (int round = 0; round < 2; ++round) {
        for (const QFont &font : fonts) {
            for (const QString &text : texts) {
                for (const Qt::Alignment h : horizontal) {
                    for (const Qt::Alignment v : vertical) {
                        for (const QRect &rect : rects) {
                            SCOPED_TRACE(testing::Message()
                                         << font.family().toStdString() << " "
                                         << text.toStdString() << " " << int(h | v) << " "
                                         << rect.y());
                            const QImage qt = Picture(font, [&](QPainter &painter) {
                                painter.drawText(rect, int(h | v | Qt::TextSingleLine), text);
                            });
                            // Starts false, so that true can come only from Draw.
                            bool drawn = false;
                            const QImage cached = Picture(font, [&](QPainter &painter) {
                                drawn = cache.Draw(painter, rect, h | v, text);
                            });
                            ASSERT_TRUE(drawn);
                            EXPECT_TRUE(cached == qt);
                        }
                    }
                }
            }
        }
    }
}

TEST(TextLayoutCache, KeepsUpWithTheDevicesResolution)
{
    QFont font("DejaVu Sans");
    font.setPointSize(9);
    const QString text = QStringLiteral("Field 000123");
    const QRect rect(2, 2, 190, 50);
    TTextLayoutCache cache;
    // The 9 points are 12 pixels at 96 dpi and 24 at 192. Going back to 96 shows that the layout
    // made for 192 is not used there.
    for (const int dpi : {96, 192, 96}) {
        SCOPED_TRACE(dpi);
        const QImage qt = Picture(
            font, [&](QPainter &painter) {
                painter.drawText(rect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                                 text);
            },
            dpi);
        const QImage cached = Picture(
            font, [&](QPainter &painter) {
                // A failed ASSERT leaves just this lambda, so the comparison below still runs.
                ASSERT_TRUE(cache.Draw(painter, rect, Qt::AlignRight | Qt::AlignVCenter, text));
            },
            dpi);
        EXPECT_TRUE(cached == qt);
    }
}

TEST(TextLayoutCache, LeavesToQtWhatItsLayoutDoesNotCover)
{
    QFont underlined = Font("DejaVu Sans", 12);
    underlined.setUnderline(true);
    // The line break gets a height of 40, room for two lines of 12 pixels, so that the height is
    // not what turns it away.
    const struct {
        const char *what;
        QFont font;
        QString text;
        QRect rect;
        Qt::LayoutDirection direction;
    } cases[] = {
        {"wider than the rectangle", Font("DejaVu Sans", 12), QStringLiteral("Field 000123"),
         {0, 0, 40, 18}, Qt::LeftToRight},
        {"higher than the rectangle", Font("DejaVu Sans", 12), QStringLiteral("Field"),
         {0, 0, 100, 8}, Qt::LeftToRight},
        {"trailing blank", Font("DejaVu Sans", 12), QStringLiteral("Field "), {0, 0, 100, 18},
         Qt::LeftToRight},
        {"tab", Font("DejaVu Sans", 12), QStringLiteral("a\tb"), {0, 0, 100, 18},
         Qt::LeftToRight},
        {"line break", Font("DejaVu Sans", 12), QStringLiteral("a\nb"), {0, 0, 100, 40},
         Qt::LeftToRight},
        {"soft hyphen", Font("DejaVu Sans", 12), QStringLiteral("a\u00ADb"), {0, 0, 100, 18},
         Qt::LeftToRight},
        {"empty", Font("DejaVu Sans", 12), QString(), {0, 0, 100, 18}, Qt::LeftToRight},
        {"underlined", underlined, QStringLiteral("Field"), {0, 0, 100, 18}, Qt::LeftToRight},
        {"right to left", Font("DejaVu Sans", 12), QStringLiteral("Field"), {0, 0, 100, 18},
         Qt::RightToLeft},
    };
    TTextLayoutCache cache;
    const QImage blank = Picture(Font("DejaVu Sans", 12), [](QPainter &) {});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        bool drawn = true;
        const QImage picture = Picture(c.font, [&](QPainter &painter) {
            painter.setLayoutDirection(c.direction);
            drawn = cache.Draw(painter, c.rect, Qt::AlignLeft | Qt::AlignVCenter, c.text);
        });
        EXPECT_FALSE(drawn);
        // A refusal must leave no pixel behind, or the caller's own drawing would land on top of
        // it.
        EXPECT_TRUE(picture == blank);
    }
}
