/*
 * Checks the drawing of button glyphs from the arithmetic up to the shared image cache. The layout
 * tests feed plain values to functions that place glyph, caption, popup mark and menu or pick
 * colours. The glyph tests give a bitmap to a TVxxButtonGlyph and ask for the look of a state,
 * which is built on demand into a slot of a list shared by glyphs of equal size. The cache of
 * lists exists while some glyph object does, so a test must not leave one behind.
 */
#include "ui/widgets/VxButtonGlyph.h"

#include "ui/widgets/data/VxButtonLayout.h"
#include "ui/widgets/data/VxGlyphCache.h"

#include <QApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace tolvane;

namespace {

// A glyph bitmap of the size, in one colour, with its bottom-left pixel (the transparent
// colour) magenta.
QImage GlyphBitmap(int width, int height, QColor colour = Qt::red)
{
    // RGB32 carries no alpha, so transparency has to come from matching the marker colour and not
    // from the bitmap itself.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    image.setPixelColor(0, height - 1, QColor(Qt::magenta));
    return image;
}

// Made on each call, since fonts need a running QApplication. Expected places are computed from
// these metrics and so hold for whatever font the machine has.
QFontMetrics Metrics()
{
    return QFontMetrics(QApplication::font());
}

// The room is 1000 pixels wide so that it does not limit the short caption measured here.
int CaptionWidth(const QString &caption)
{
    return Metrics().boundingRect(QRect(0, 0, 1000, 0),
                                  CaptionTextFlags(Qt::AlignHCenter, false), caption).width();
}

} // namespace

// The expected places are functions of the caption width, as most of them shift with it. Glyph and
// text positions are compared exactly; the measured width itself may be off by one.
TEST(VxButtonLayout, GlyphAndCaptionPlacesPerLayout)
{
    const QString caption = QStringLiteral("Open");
    const int th = Metrics().height();
    const QSize glyph(16, 16);
    // Expected places given the caption's measured width (which may differ by a pixel with
    // the room it is measured in).
    using TPlace = std::function<QPoint(int tw)>;
    struct Case
    {
        const char *name;
        QRect client;
        TButtonLayout layout;
        int margin, spacing;
        Qt::Alignment alignment;
        TPlace glyphPos;
        TPlace textPos;
    };
    // With a caption 30 wide, the first case gives (100 - 16 - 30) / 3 = 18 for the glyph and 2 *
    // 18 + 16 = 52 for the text. With margin 5 and automatic spacing, 79 pixels remain, and the
    // text starts at 21 + 39 - 15 = 45. With spacing 4 and automatic margin, the block is 50 wide,
    // so the glyph sits at 25 and the text at 45.
    const Case cases[] = {
        // Margin and spacing automatic: a third each of the room left.
        {"left, automatic", QRect(0, 0, 100, 40), blGlyphLeft, -1, -1, Qt::AlignHCenter,
         [](int tw) { return QPoint((100 - 16 - tw) / 3, 12); },
         [th](int tw) { return QPoint(2 * ((100 - 16 - tw) / 3) + 16, (40 - th) / 2); }},
        {"right, given", QRect(0, 0, 100, 40), blGlyphRight, 4, 2, Qt::AlignHCenter,
         [](int) { return QPoint(80, 12); },
         [th](int tw) { return QPoint(80 - 2 - tw, (40 - th) / 2); }},
        {"top, given", QRect(0, 0, 100, 60), blGlyphTop, 2, 3, Qt::AlignHCenter,
         [](int) { return QPoint(42, 2); }, [](int tw) { return QPoint((100 - tw) / 2, 21); }},
        {"bottom, given", QRect(0, 0, 100, 60), blGlyphBottom, 2, 3, Qt::AlignHCenter,
         [](int) { return QPoint(42, 42); },
         [th](int tw) { return QPoint((100 - tw) / 2, 42 - 3 - th); }},
        // A given margin shares the rest around the caption.
        {"left, spacing automatic", QRect(0, 0, 100, 40), blGlyphLeft, 5, -1, Qt::AlignHCenter,
         [](int) { return QPoint(5, 12); },
         [th](int tw) { return QPoint(5 + 16 + ((100 - 21) / 2 - tw / 2), (40 - th) / 2); }},
        // An automatic margin centres glyph, spacing and caption together.
        {"left, margin automatic", QRect(0, 0, 100, 40), blGlyphLeft, -1, 4, Qt::AlignHCenter,
         [](int tw) { return QPoint(50 - (20 + tw) / 2, 12); },
         [th](int tw) { return QPoint(50 - (20 + tw) / 2 + 20, (40 - th) / 2); }},
        {"left aligned, no margin", QRect(0, 0, 100, 40), blGlyphLeft, 0, 0, Qt::AlignLeft,
         [](int) { return QPoint(0, 12); }, [th](int) { return QPoint(16, (40 - th) / 2); }},
        // The client rectangle's corner moves everything.
        {"shifted client", QRect(3, 4, 100, 40), blGlyphLeft, 0, 0, Qt::AlignLeft,
         [](int) { return QPoint(3, 16); }, [th](int) { return QPoint(19, 4 + (40 - th) / 2); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TVxGlyphLayoutParams params;
        params.Client = c.client;
        params.Caption = caption;
        params.Layout = c.layout;
        params.Margin = c.margin;
        params.Spacing = c.spacing;
        params.GlyphSize = glyph;
        params.Alignment = c.alignment;
        const TVxGlyphLayout layout = ComputeGlyphLayout(params, Metrics());
        // Taken from the result, so a one pixel difference in measuring does not carry over into
        // the position checks.
        const int tw = layout.TextBounds.width();
        EXPECT_NEAR(tw, CaptionWidth(caption), 1);
        EXPECT_EQ(layout.TextBounds.height(), th);
        EXPECT_EQ(layout.GlyphPos, c.glyphPos(tw));
        EXPECT_EQ(layout.TextBounds.topLeft(), c.textPos(tw));
        EXPECT_EQ(layout.Caption, caption);
    }
}

// Glyph, margin and spacing leave 60 - 16 - 2 - 2 = 40 pixels for the caption, which is shortened
// with an ellipsis to fit.
TEST(VxButtonLayout, LongCaptionIsCutToTheRoomBesideTheGlyph)
{
    TVxGlyphLayoutParams params;
    params.Client = QRect(0, 0, 60, 25);
    params.Caption = QStringLiteral("A caption far too long for the button");
    params.Layout = blGlyphLeft;
    params.Margin = 2;
    params.Spacing = 2;
    params.GlyphSize = QSize(16, 16);
    const TVxGlyphLayout layout = ComputeGlyphLayout(params, Metrics());
    EXPECT_TRUE(layout.Caption.endsWith(QStringLiteral("...")));
    EXPECT_LE(layout.TextBounds.width(), 60 - 16 - 2 - 2);
    EXPECT_LE(layout.TextBounds.right(), 60);

    params.WordWrap = true; // wrapped captions are kept whole
    EXPECT_EQ(ComputeGlyphLayout(params, Metrics()).Caption, params.Caption);
}

// The mark is 7 wide, so alone in a 25 pixel button it starts at 9. Beside a top glyph it starts
// one pixel past it, 4 + 16 + 1 = 21, at the glyph's middle, 5 + 8 = 13. Beside a caption it keeps
// 3 pixels away, 22 + 30 + 3 = 55, at the caption's middle, 6 + 7 = 13.
TEST(VxButtonLayout, PopupMarkSitsBesideGlyphOrCaptionOrInTheMiddle)
{
    const QRect client(0, 0, 25, 25);
    // Nothing to show: in the middle of the button.
    TVxGlyphLayoutParams params;
    params.Client = client;
    params.PopupMark = true;
    TVxGlyphLayout layout = ComputeGlyphLayout(params, Metrics());
    EXPECT_EQ(PopupMarkPosition(client, blGlyphTop, layout.GlyphPos, QSize(), layout.TextBounds,
                                false).x(),
              (0 + 25 - 7) / 2);
    // A glyph on top: right of the glyph, at its middle.
    EXPECT_EQ(PopupMarkPosition(client, blGlyphTop, QPoint(4, 5), QSize(16, 16), QRect(), false),
              QPoint(21, 13));
    // A glyph at the left: right of the caption.
    EXPECT_EQ(PopupMarkPosition(client, blGlyphLeft, QPoint(4, 5), QSize(16, 16),
                                QRect(22, 6, 30, 14), true),
              QPoint(22 + 30 + 3, 13));
    // The mark is a triangle pointing down, drawn as one pixel high rows. It starts one row above
    // the given y, 7 wide at 19, and ends as a single pixel at 22, indented by 3.
    const std::vector<QRect> rows = PopupMarkRows(10, 20);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], QRect(10, 19, 7, 1));
    EXPECT_EQ(rows[3], QRect(13, 22, 1, 1));
}

// For a 40 x 20 button, the menu below starts at x = -1 when left aligned and at 41 when right
// aligned, one pixel outside either edge. To the right it starts at y = -1. Centred, both
// positions give the same point, half the width and the full height.
TEST(VxButtonLayout, DropDownMenuPointPerPositionAndAlignment)
{
    const QSize button(40, 20);
    const struct
    {
        TVxDropDownMenuPos position;
        TPopupAlignment alignment;
        QPoint expected;
    } cases[] = {
        {dmpBottom, paLeft, {-1, 20}},  {dmpBottom, paRight, {41, 20}},
        {dmpBottom, paCenter, {20, 20}}, {dmpRight, paLeft, {40, -1}},
        {dmpRight, paRight, {-1, -1}},  {dmpRight, paCenter, {20, 20}},
    };
    for (const auto &c : cases) {
        // Position and alignment combined into one number tell the failing case apart.
        SCOPED_TRACE(int(c.position) * 10 + int(c.alignment));
        EXPECT_EQ(DropDownMenuPoint(c.position, c.alignment, button), c.expected);
    }
}

// The transparent and face colours pass through unchanged, so the background does not turn grey
// with the picture. Other colours become a weighted grey: pure red gives 76, about three tenths of
// 255, where a plain mean would give 85. White stays white.
TEST(VxButtonLayout, GrayedColorKeepsTransparentAndFace)
{
    const TColor face = RGB(0xEF, 0xEF, 0xEF);
    EXPECT_EQ(GrayedColor(clFuchsia, clFuchsia, face), clFuchsia);
    EXPECT_EQ(GrayedColor(face, clFuchsia, face), face);
    EXPECT_EQ(GrayedColor(clRed, clFuchsia, face), RGB(76, 76, 76));
    EXPECT_EQ(GrayedColor(clWhite, clFuchsia, face), RGB(255, 255, 255));
}

// For the new style that is not flat, pressing swaps the top-left and bottom-right colours of both
// rings. Flat buttons have a single ring.
TEST(VxButtonLayout, ClassicFrameRings)
{
    const TColor face = RGB(100, 100, 100);
    const TColor light = RGB(164, 164, 164);
    const TColor dark = RGB(36, 36, 36);
    // Channels are limited to 0..255 one by one: 230 + 64 stops at 255 and 10 - 64 at 0, while 100
    // becomes 164 or 36.
    EXPECT_EQ(LightenBy64(RGB(230, 10, 100)), RGB(255, 74, 164));
    EXPECT_EQ(DarkenBy64(RGB(230, 10, 100)), RGB(166, 0, 36));
    // Turns the rings into colour pairs, top-left first, so that a whole frame can be compared in
    // one expression.
    const auto rings = [&](bool pressed, TButtonStyle style, bool flat) {
        std::vector<std::pair<TColor, TColor>> result;
        for (const TVxFrameRing &ring : SpeedButtonFrame(pressed, style, flat, face).Rings)
            result.emplace_back(ring.TopLeft, ring.BottomRight);
        return result;
    };
    using Rings = std::vector<std::pair<TColor, TColor>>;
    EXPECT_EQ(rings(true, bsNew, false), (Rings{{clWindowFrame, light}, {dark, face}}));
    EXPECT_EQ(rings(true, bsAutoDetect, true), (Rings{{dark, light}}));
    EXPECT_EQ(rings(true, bsWin31, false), (Rings{{clWindowFrame, clWindowFrame}}));
    EXPECT_TRUE(SpeedButtonFrame(true, bsWin31, false, face).ShadowPolyline);
    EXPECT_EQ(rings(true, bsWin31, true), (Rings{{clWindowFrame, light}}));
    EXPECT_EQ(rings(false, bsNew, false), (Rings{{light, clWindowFrame}, {face, dark}}));
    EXPECT_EQ(rings(false, bsNew, true), (Rings{{light, dark}}));
    EXPECT_EQ(rings(false, bsWin31, false), (Rings{{clWindowFrame, clWindowFrame}, {light, dark}}));
    EXPECT_EQ(rings(false, bsWin31, true), (Rings{{light, clWindowFrame}}));
}

// The count is width divided by height when that comes out even: 32 x 16 holds two glyphs, 80 x 16
// five. At six it falls back to one. OnChange fires for each of the four bitmaps, also when the
// count stays the same.
TEST(VxxButtonGlyph, GlyphCountFollowsTheBitmapShape)
{
    TVxxButtonGlyph glyph;
    int changes = 0;
    glyph.OnChange = [&] { ++changes; };
    glyph.SetGlyph(GlyphBitmap(32, 16));
    EXPECT_EQ(glyph.NumGlyphs(), 2);
    glyph.SetGlyph(GlyphBitmap(40, 16)); // not a multiple: the count stays
    EXPECT_EQ(glyph.NumGlyphs(), 2);
    glyph.SetGlyph(GlyphBitmap(80, 16));
    EXPECT_EQ(glyph.NumGlyphs(), 5);
    glyph.SetGlyph(GlyphBitmap(96, 16)); // six would be more than a bitmap holds
    EXPECT_EQ(glyph.NumGlyphs(), 1);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(glyph.TransparentColor(), clFuchsia);
    // A count of zero is not taken over.
    glyph.SetNumGlyphs(0);
    EXPECT_EQ(glyph.NumGlyphs(), 1);
}

// A bitmap with one or two glyphs has no picture for the pressed state, so the up slot is returned
// for it. From three glyphs on, pressed gets a slot of its own.
TEST(VxxButtonGlyph, PressedLookIsTheUpGlyphBelowThreeGlyphs)
{
    for (const int count : {1, 2, 3}) {
        SCOPED_TRACE(count);
        TVxxButtonGlyph glyph;
        glyph.SetGlyph(GlyphBitmap(16 * count, 16));
        const int up = glyph.BuildStateGlyph(rbsUp);
        EXPECT_GE(up, 0);
        EXPECT_EQ(glyph.BuildStateGlyph(rbsDown) == up, count < 3);
        EXPECT_EQ(glyph.BuildStateGlyph(rbsUp), up); // built once
    }
    TVxxButtonGlyph empty;
    // Without a bitmap there is nothing to build, and -1 stands for no slot.
    EXPECT_EQ(empty.BuildStateGlyph(rbsUp), -1);
}

// The red bitmap must come out as the same grey, 76, that GrayedColor gives for red. Pixel (0, 15)
// is the magenta corner.
TEST(VxxButtonGlyph, InactiveLookIsGrey)
{
    TVxxButtonGlyph glyph;
    glyph.SetGlyph(GlyphBitmap(16, 16));
    const int slot = glyph.BuildStateGlyph(rbsInactive);
    const QImage image = glyph.GlyphList()->Images()[size_t(slot)].toImage();
    EXPECT_EQ(image.pixelColor(5, 5), QColor(76, 76, 76));
    EXPECT_EQ(qAlpha(image.pixel(0, 15)), 0); // the transparent colour stays transparent
}

// Follows the slots of three glyph objects, two with 16 x 16 glyphs and one with 24 x 24, while
// they are released one after another.
TEST(VxGlyphCache, EqualSizesShareOneListThatGoesWithItsLastUser)
{
    // The cache is static, so a glyph object still alive elsewhere would bring its lists into this
    // test.
    ASSERT_EQ(TVxxButtonGlyph::Cache(), nullptr); // no glyph object left from other tests
    // Held in optionals so that reset can destroy the two objects midway through the test.
    std::optional<TVxxButtonGlyph> first(std::in_place);
    std::optional<TVxxButtonGlyph> second(std::in_place);
    TVxxButtonGlyph other;
    first->SetGlyph(GlyphBitmap(16, 16));
    second->SetGlyph(GlyphBitmap(32, 16, Qt::blue)); // two glyphs of 16 x 16
    other.SetGlyph(GlyphBitmap(24, 24));
    // GlyphList is compared after building, because that is the step that puts a look into a list.
    first->BuildStateGlyph(rbsUp);
    second->BuildStateGlyph(rbsUp);
    other.BuildStateGlyph(rbsUp);
    ASSERT_NE(first->GlyphList(), nullptr);
    EXPECT_EQ(first->GlyphList(), second->GlyphList());
    EXPECT_NE(other.GlyphList(), first->GlyphList());
    TVxGlyphCache *cache = TVxxButtonGlyph::Cache();
    EXPECT_EQ(cache->GetList(16, 16), first->GlyphList());

    // A freed slot is taken by the next look built in the list.
    const int freed = first->BuildStateGlyph(rbsUp);
    // Gives up the slot but keeps the object, so the same list can hand the slot to the second
    // glyph.
    first->Invalidate();
    EXPECT_EQ(second->BuildStateGlyph(rbsDisabled), freed);

    const TVxGlyphList *shared = second->GlyphList();
    first.reset();
    EXPECT_EQ(cache->GetList(16, 16), shared); // the second glyph still holds slots
    second.reset();
    // Both 16 x 16 users are gone, yet other is alive and keeps the cache and its own list.
    EXPECT_NE(cache->GetList(24, 24), nullptr);
    EXPECT_EQ(TVxxButtonGlyph::Cache(), cache);
    other.Invalidate();
}

TEST(VxGlyphCache, CacheGoesWithTheLastGlyphObject)
{
    {
        // The inner block destroys the glyph before the last check, which needs the cache to be
        // gone.
        TVxxButtonGlyph glyph;
        glyph.SetGlyph(GlyphBitmap(16, 16));
        glyph.BuildStateGlyph(rbsUp);
        EXPECT_NE(TVxxButtonGlyph::Cache(), nullptr);
    }
    EXPECT_EQ(TVxxButtonGlyph::Cache(), nullptr);
}

// Adding the same image again takes a new slot, since images are not compared. After slot 1 is
// freed, the next image goes there and Count stays at 3; with no gap left, the one after it gets
// slot 3.
TEST(VxGlyphList, SlotsAreReusedBeforeTheListGrows)
{
    TVxGlyphList list(8, 8);
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    EXPECT_EQ(list.AddMasked(image, clFuchsia), 0);
    EXPECT_EQ(list.AddMasked(image, clFuchsia), 1);
    EXPECT_EQ(list.AddMasked(image, clFuchsia), 2);
    list.Delete(1);
    // If the second call counted, UsedCount would drop to 1 and slot 1 could be handed out twice.
    list.Delete(1); // twice changes nothing
    EXPECT_EQ(list.UsedCount(), 2);
    EXPECT_EQ(list.Add(image, QImage()), 1);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.AddMasked(image, clFuchsia), 3);
    EXPECT_EQ(list.UsedCount(), 4);
}
