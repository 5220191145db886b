#include "ui/widgets/UVxArrowButton.h"
#include "ui/base/data/UColors.h"

#include "tests/support/UiTestSupport.h"

#include "WidgetTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QHBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

using namespace tolvane;
using test::Paint;

namespace {

// The start dialog's button: 42 x 25, caption "...", a menu of recent sessions.
struct TRecentButton
{
    TRecentButton()
    {
        Button.SetCaption(QStringLiteral("..."));
        Button.resize(42, 25);
        Recent = Menu.addAction(QStringLiteral("nightly.ximp"));
        Menu.addAction(QStringLiteral("weekly.ximp"));
        Button.SetDropDown(&Menu);
        // Picks the recent entry as soon as the menu runs, from within its own loop.
        QObject::connect(&Menu, &QMenu::aboutToShow, &Menu, [this] {
            ++Shown;
            QMetaObject::invokeMethod(&Menu, [this] {
                EXPECT_TRUE(Button.ArrowClick());
                Recent->trigger();
                Menu.close();
            }, Qt::QueuedConnection);
        });
    }
    QMenu Menu;
    QAction *Recent;
    int Shown = 0;
    TVxArrowButton Button;
};

} // namespace

TEST(VxArrowButtonLayout, PressesOnTheArrowPartDropAndReleasesOnTheButtonPartClick)
{
    struct Case
    {
        int X, Y;
        bool DropOnButtonClick, Drops, Clicks;
    };
    const QSize size(42, 25);
    const Case cases[] = {
        {28, 10, false, false, true}, {29, 10, false, true, true}, // the shared column
        {30, 10, false, true, false}, {42, 25, false, true, false},
        {0, 0, false, false, true},   {43, 10, false, false, false},
        {10, 26, false, false, false}, {-1, 10, false, false, false},
        {10, 10, true, true, false},  {35, 10, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << ',' << c.Y << " drop " << c.DropOnButtonClick);
        EXPECT_EQ(IsArrowPress(QPoint(c.X, c.Y), size, 13, c.DropOnButtonClick), c.Drops);
        EXPECT_EQ(IsButtonClick(QPoint(c.X, c.Y), size, 13, c.DropOnButtonClick), c.Clicks);
    }
}

TEST(VxArrowButtonLayout, GlyphCountAndPlacement)
{
    EXPECT_EQ(GlyphCountOf(QSize(64, 16)), 4);
    EXPECT_EQ(GlyphCountOf(QSize(80, 16)), 1);
    EXPECT_EQ(GlyphCountOf(QSize(32, 16)), 2);
    EXPECT_EQ(GlyphCountOf(QSize(30, 16)), 0);

    struct Case
    {
        TButtonLayout Layout;
        TAlignment Alignment;
        QPoint Glyph, Text;
    };
    // A 16 x 16 glyph and a 20 x 10 caption on a 100 x 40 face at (2, 2), spacing 4.
    const Case cases[] = {
        {blGlyphLeft, taCenter, QPoint(32, 14), QPoint(52, 17)},
        {blGlyphRight, taCenter, QPoint(56, 14), QPoint(32, 17)},
        {blGlyphTop, taCenter, QPoint(44, 7), QPoint(42, 27)},
        {blGlyphLeft, taLeftJustify, QPoint(2, 14), QPoint(22, 17)},
        {blGlyphLeft, taRightJustify, QPoint(62, 14), QPoint(82, 17)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Layout << ' ' << c.Alignment);
        const TVxGlyphPlacement place =
            PlaceGlyphAndCaption(QRect(2, 2, 100, 40), QSize(16, 16), QSize(20, 10), 4, -1,
                                 c.Layout, c.Alignment, taVerticalCenter, QPoint(0, 0));
        EXPECT_EQ(place.GlyphPos, c.Glyph);
        EXPECT_EQ(place.TextBounds.topLeft(), c.Text);
    }
}

// Spacing -1 means none; any other negative spacing pulls glyph and caption together (they may
// overlap); without a glyph or a caption there is nothing to space.
TEST(VxArrowButtonLayout, OnlySpacingMinusOneMeansNone)
{
    struct Case
    {
        int Spacing;
        QSize Glyph;
        int GlyphX, TextX;
    };
    // A 20 x 10 caption centred on a 100 x 40 face at (2, 2), the glyph at its left.
    const Case cases[] = {
        {4, QSize(16, 16), 32, 52},  {0, QSize(16, 16), 34, 50},  {-1, QSize(16, 16), 34, 50},
        {-2, QSize(16, 16), 35, 49}, {-4, QSize(16, 16), 36, 48}, {-20, QSize(16, 16), 44, 40},
        {-4, QSize(0, 0), 42, 42},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "spacing " << c.Spacing << " glyph " << c.Glyph.width());
        const TVxGlyphPlacement place =
            PlaceGlyphAndCaption(QRect(2, 2, 100, 40), c.Glyph, QSize(20, 10), c.Spacing, -1,
                                 blGlyphLeft, taCenter, taVerticalCenter, QPoint(0, 0));
        EXPECT_EQ(place.GlyphPos.x(), c.GlyphX);
        EXPECT_EQ(place.TextBounds.left(), c.TextX);
    }
}

TEST(VxArrowButtonLayout, ArrowRowsNarrowToAPoint)
{
    const std::vector<QRect> rows = ArrowRows(QRect(29, 0, 13, 25), QPoint(0, 0), false);
    const std::vector<QRect> expected{QRect(32, 11, 7, 1), QRect(33, 12, 5, 1),
                                      QRect(34, 13, 3, 1), QRect(35, 14, 1, 1)};
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(ArrowRows(QRect(29, 0, 13, 25), QPoint(1, 1), true).front(), QRect(33, 12, 6, 1));
}

TEST(VxArrowButton, TheArrowPartDropsTheMenuAndTheButtonPartClicks)
{
    TRecentButton form;
    TVxArrowButton &button = form.Button;
    QSignalSpy clicks(&button, &TVxArrowButton::OnClick);
    QSignalSpy drops(&button, &TVxArrowButton::OnDrop);
    QSignalSpy chosen(form.Recent, &QAction::triggered);
    bool closedBeforeDrop = false;
    QObject::connect(&button, &TVxArrowButton::OnDrop,
                     [&] { closedBeforeDrop = !form.Menu.isVisible(); });

    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(29, 12));
    EXPECT_EQ(form.Shown, 1);
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(drops.count(), 1);
    EXPECT_TRUE(closedBeforeDrop);
    EXPECT_EQ(clicks.count(), 0); // the release after the drop is no click
    EXPECT_EQ(button.State(), bsUp);
    EXPECT_FALSE(button.ArrowClick());

    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(28, 12));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(form.Shown, 1);
    // A press on the button part released on the arrow part is no click.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 12));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(35, 12));
    EXPECT_EQ(clicks.count(), 1);

    // The keyboard: Space clicks, Alt+Down and F4 drop.
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 2);
    QTest::keyClick(&button, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(&button, Qt::Key_F4);
    EXPECT_EQ(form.Shown, 3);
    EXPECT_EQ(chosen.count(), 3);
    EXPECT_EQ(clicks.count(), 2);
}

TEST(VxArrowButton, OnlyTheMouseMovesPendingWhenTheMenuClosesAreDropped)
{
    TVxArrowButton button;
    button.resize(42, 25);
    QMenu menu;
    menu.addAction(QStringLiteral("nightly.ximp"));
    button.SetDropDown(&menu);
    // A move is still queued for the button when the menu closes.
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&] {
        QMetaObject::invokeMethod(&menu, [&] {
            QCoreApplication::postEvent(
                &button, new QMouseEvent(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5),
                                         Qt::NoButton, Qt::NoButton, Qt::NoModifier));
            menu.close();
        }, Qt::QueuedConnection);
    });
    QList<int> moves; // the x of each move reported
    QObject::connect(&button, &TVxArrowButton::OnMouseMove,
                     [&](Qt::KeyboardModifiers, int x, int) { moves << x; });
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(35, 12));
    QCoreApplication::processEvents();
    EXPECT_TRUE(moves.isEmpty());

    for (const int x : {10, 12}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 12), button.mapToGlobal(QPointF(x, 12)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&button, &move);
    }
    EXPECT_EQ(moves, QList<int>({10, 12}));

    // A move over the button with no mouse button held is heard as well.
    button.show();
    QTest::mouseMove(&button, QPoint(20, 12));
    QCoreApplication::processEvents();
    EXPECT_EQ(moves.value(moves.size() - 1), 20);
}

// The mouse mode a control was in when the menu dropped ends with the menu: it no longer
// holds the mouse afterwards.
TEST(VxArrowButton, AControlHoldingTheMouseLetsItGoWhenTheMenuCloses)
{
    QWidget holder;
    holder.resize(50, 50);
    holder.show();
    TRecentButton form;
    form.Button.show();
    holder.grabMouse();
    ASSERT_EQ(QWidget::mouseGrabber(), &holder);
    form.Button.Drop();
    EXPECT_EQ(form.Shown, 1);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST(VxArrowButton, DropOnButtonClickAndNoMenu)
{
    TRecentButton form;
    TVxArrowButton &button = form.Button;
    button.SetDropOnButtonClick(true);
    QSignalSpy clicks(&button, &TVxArrowButton::OnClick);
    QSignalSpy drops(&button, &TVxArrowButton::OnDrop);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 12));
    EXPECT_EQ(form.Shown, 1);
    EXPECT_EQ(drops.count(), 1);
    EXPECT_EQ(clicks.count(), 0);

    // Without a menu the release of an arrow press still comes, and is no click: neither on
    // the column the two parts share nor after moving onto the button part.
    TVxArrowButton bare;
    bare.resize(42, 25);
    QSignalSpy bareDrops(&bare, &TVxArrowButton::OnDrop);
    QSignalSpy bareClicks(&bare, &TVxArrowButton::OnClick);
    QSignalSpy bareReleases(&bare, &TVxArrowButton::OnMouseUp);
    QTest::mouseClick(&bare, Qt::LeftButton, {}, QPoint(35, 12));
    QTest::mouseClick(&bare, Qt::LeftButton, {}, QPoint(29, 12));
    QTest::mousePress(&bare, Qt::LeftButton, {}, QPoint(35, 12));
    QTest::mouseRelease(&bare, Qt::LeftButton, {}, QPoint(5, 12));
    EXPECT_EQ(bareDrops.count(), 3);
    EXPECT_EQ(bareClicks.count(), 0);
    EXPECT_EQ(bareReleases.count(), 3);
    // The next press on the button part clicks again.
    QTest::mouseClick(&bare, Qt::LeftButton, {}, QPoint(5, 12));
    EXPECT_EQ(bareClicks.count(), 1);
    EXPECT_EQ(bareDrops.count(), 3);
}

TEST(VxArrowButton, GroupMembersReleaseEachOther)
{
    QWidget parent;
    TVxArrowButton first(&parent), second(&parent);
    first.SetGroupIndex(1);
    second.SetGroupIndex(1);
    first.SetDown(true);
    EXPECT_TRUE(first.Down());
    QTest::mouseClick(&second, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(second.Down());
    EXPECT_FALSE(first.Down());
    second.SetDown(false); // without AllowAllUp a down button stays down
    EXPECT_TRUE(second.Down());
    second.SetAllowAllUp(true);
    EXPECT_TRUE(first.AllowAllUp());
    second.SetDown(false);
    EXPECT_FALSE(second.Down());

    TVxArrowButton alone;
    alone.SetDown(true); // not in a group
    EXPECT_FALSE(alone.Down());
}

TEST(VxArrowButton, RefusedAndClampedValues)
{
    TVxArrowButton button;
    button.SetMargin(3);
    button.SetMargin(-2); // ignored
    EXPECT_EQ(button.Margin(), 3);
    button.SetMargin(-1);
    EXPECT_EQ(button.Margin(), -1);
    button.SetNumGlyphs(7);
    EXPECT_EQ(button.NumGlyphs(), 4);
    QImage four(64, 16, QImage::Format_RGB32);
    four.fill(Qt::red);
    button.SetGlyph(four);
    EXPECT_EQ(button.NumGlyphs(), 4);
    button.SetGlyph(QImage(80, 16, QImage::Format_RGB32));
    EXPECT_EQ(button.NumGlyphs(), 1);
}

TEST(VxArrowButton, ButtonsShareOneImageListPerSize)
{
    QImage glyph(16, 16, QImage::Format_RGB32);
    glyph.fill(Qt::blue);
    {
        TVxArrowButton first, second;
        first.SetGlyph(glyph);
        second.SetGlyph(glyph);
        Paint(first, 1);
        Paint(second, 1);
        EXPECT_FALSE(TButtonGlyph::Cache()->Empty());
        TGlyphList *list = TButtonGlyph::Cache()->GetList(16, 16);
        EXPECT_EQ(list->Count(), 2); // one up image each, in one list
        TButtonGlyph::Cache()->ReturnList(list);
    }
}

// The image a state of a glyph gets in the shared list: transparent wherever no expected area
// says otherwise, and there opaque in the area's colour. A disabled single glyph is its shape
// embossed on the face (the highlight one pixel down and right, then the shadow in place),
// whatever the glyph's background; a disabled cell of several is recoloured (white to
// highlight, grey to shadow). The single glyph is transparent where the face shows, even where
// the emboss reaches the bottom-left corner; every other image where its own cell's bottom-left
// colour is, and an image with alpha where it was transparent.
TEST(VxArrowButton, StateImagesAreEmbossedOrRecolouredAndMasked)
{
    const QPalette previous = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(previous); });
    QPalette palette(QColor(0xc0, 0xc0, 0xc0));
    palette.setColor(QPalette::Light, Qt::white); // the usual highlight, as a white background
    palette.setColor(QPalette::Dark, QColor(0x70, 0x70, 0x70)); // not the glyphs' grey
    QApplication::setPalette(palette);
    const QColor highlight = ToQColor(clBtnHighlight, palette);
    const QColor shadow = ToQColor(clBtnShadow, palette);
    ASSERT_EQ(highlight, QColor(Qt::white));
    ASSERT_EQ(shadow, QColor(0x70, 0x70, 0x70));
    const QColor olive(0x80, 0x80, 0x00), teal(0x00, 0x80, 0x80);

    // A bitmap of cells, 16 x 16 each, filled and then painted with squares.
    struct Square
    {
        QRect Rect;
        QColor Colour;
    };
    const auto bitmap = [](int cells, const QColor &fill, std::initializer_list<Square> squares) {
        QImage image(16 * cells, 16, QImage::Format_RGB32);
        image.fill(fill);
        QPainter painter(&image);
        for (const Square &square : squares)
            painter.fillRect(square.Rect, square.Colour);
        return image;
    };
    const struct {
        const char *name;
        QImage glyph;
        TButtonState state;
        std::vector<Square> expected; // the opaque areas; the rest is transparent
    } cases[] = {
        {"disabled, on white", bitmap(1, Qt::white, {{QRect(4, 4, 8, 8), Qt::black}}), bsDisabled,
         {{QRect(12, 5, 1, 8), highlight}, {QRect(5, 12, 8, 1), highlight},
          {QRect(4, 4, 8, 8), shadow}}},
        {"disabled, on the shadow colour, white is background too",
         bitmap(1, shadow, {{QRect(14, 0, 2, 16), Qt::white}, {QRect(2, 2, 4, 4), Qt::blue}}),
         bsDisabled,
         {{QRect(6, 3, 1, 4), highlight}, {QRect(3, 6, 3, 1), highlight},
          {QRect(2, 2, 4, 4), shadow}}},
        {"disabled, the shape in the bottom-left corner",
         bitmap(1, Qt::white, {{QRect(0, 8, 8, 8), Qt::red}}), bsDisabled,
         {{QRect(8, 9, 1, 7), highlight}, {QRect(0, 8, 8, 8), shadow}}},
        {"disabled cell of two",
         bitmap(2, olive, {{QRect(2, 2, 8, 8), Qt::red}, {QRect(18, 2, 4, 4), Qt::white},
                           {QRect(24, 8, 4, 4), QColor(0x80, 0x80, 0x80)}}),
         bsDisabled, {{QRect(2, 2, 4, 4), highlight}, {QRect(8, 8, 4, 4), shadow}}},
        {"disabled cell of two on grey: the background is the face, not the shadow",
         bitmap(2, QColor(0x80, 0x80, 0x80),
                {{QRect(18, 2, 4, 4), Qt::white}, {QRect(24, 8, 4, 4), Qt::black}}),
         bsDisabled, {{QRect(2, 2, 4, 4), highlight}, {QRect(8, 8, 4, 4), Qt::black}}},
        {"disabled cell of two on a background of its own, masked by its corner",
         bitmap(2, olive, {{QRect(16, 0, 16, 16), teal}, {QRect(20, 4, 8, 8), Qt::black}}),
         bsDisabled, {{QRect(4, 4, 8, 8), Qt::black}}},
        {"up, an image made for a screen at scale 2: pixel for pixel",
         [&] {
             QImage image = bitmap(1, olive, {{QRect(4, 4, 8, 8), teal}});
             image.setDevicePixelRatio(2);
             return image;
         }(),
         bsUp, {{QRect(4, 4, 8, 8), teal}}},
        {"up, an image with alpha: transparent is not black",
         [] {
             QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
             image.fill(Qt::transparent);
             QPainter(&image).fillRect(QRect(4, 4, 8, 8), Qt::black);
             return image;
         }(),
         bsUp, {{QRect(4, 4, 8, 8), Qt::black}}},
        {"down cell of four, masked by its own corner",
         bitmap(4, olive, {{QRect(48, 0, 16, 16), teal}, {QRect(52, 4, 4, 4), olive}}),
         bsExclusive, {{QRect(4, 4, 4, 4), olive}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TVxArrowButton button;
        TButtonGlyph glyph(&button);
        glyph.SetGlyph(c.glyph);
        const int index = glyph.CreateButtonGlyph(c.state);
        ASSERT_GE(index, 0);
        TGlyphList *list = TButtonGlyph::Cache()->GetList(16, 16);
        const QImage image = list->Image(index).toImage().convertToFormat(QImage::Format_ARGB32);
        TButtonGlyph::Cache()->ReturnList(list);
        ASSERT_EQ(image.size(), QSize(16, 16));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                SCOPED_TRACE(testing::Message() << x << ',' << y);
                const QRgb pixel = image.pixel(x, y);
                const auto area = std::find_if(
                    c.expected.begin(), c.expected.end(),
                    [&](const Square &square) { return square.Rect.contains(x, y); });
                if (area == c.expected.end())
                    EXPECT_EQ(qAlpha(pixel), 0);
                else
                    EXPECT_EQ(pixel, area->Colour.rgb());
            }
    }
}

// The arrow of a flat button is black, in any palette, unless a colour is set.
TEST(VxArrowButton, FlatArrowIsBlackUnlessAColourIsSet)
{
    QPalette dark(QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
    const struct {
        const char *name;
        std::optional<TColor> set;
        QColor expected;
    } cases[] = {{"default", std::nullopt, Qt::black}, {"set", clSilver, QColor(0xc0, 0xc0, 0xc0)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TVxArrowButton button;
        button.setPalette(dark);
        button.SetFlat(true);
        if (c.set)
            button.SetFlatArrowColor(*c.set);
        button.resize(42, 25);
        QCursor::setPos(5000, 5000); // not hovered
        const QImage shot = Paint(button, 1);
        // The arrow's middle column in the arrow part.
        const int x = 42 - 13 / 2 - 1;
        int arrow = 0, buttonText = 0;
        for (int y = 0; y < shot.height(); ++y) {
            arrow += shot.pixelColor(x, y).rgb() == c.expected.rgb();
            buttonText += shot.pixelColor(x, y).rgb() == dark.color(QPalette::ButtonText).rgb();
        }
        EXPECT_GT(arrow, 0);
        EXPECT_EQ(buttonText, 0);
    }
}

// A raised arrow, and a hovered flat one, is black on a light face whatever the text colour;
// on a dark face, where black would vanish, it takes the button text. A disabled button
// hovered is drawn as hovered: the shadow colour, not the flat disabled colour.
TEST(VxArrowButton, ArrowColourFollowsFaceAndHover)
{
    QPalette light(QColor(0xe0, 0xe0, 0xe0));
    light.setColor(QPalette::ButtonText, QColor(0x20, 0x40, 0xa0));
    QPalette dark(QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
    const struct {
        const char *name;
        const QPalette &palette;
        bool flat, enabled, hovered;
        QColor expected;
    } cases[] = {
        {"raised, light", light, false, true, false, Qt::black},
        {"raised and hovered, light", light, false, true, true, Qt::black},
        {"flat and hovered, light", light, true, true, true, Qt::black},
        {"raised, dark", dark, false, true, false, dark.color(QPalette::ButtonText)},
        {"flat, disabled and hovered", light, true, false, true, ToQColor(clBtnShadow, light)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TVxArrowButton button;
        button.setPalette(c.palette);
        button.SetFlat(c.flat);
        button.SetFlatArrowDisabledColor(clRed);
        button.setEnabled(c.enabled);
        button.resize(42, 25);
        button.show();
        QCursor::setPos(c.hovered ? button.mapToGlobal(QPoint(30, 12)) : QPoint(5000, 5000));
        const QImage shot = Paint(button, 1);
        QCursor::setPos(5000, 5000);
        // The arrow's middle column in the arrow part, inside the frame.
        const int x = 42 - 13 / 2 - 1;
        int arrow = 0;
        for (int y = 4; y < shot.height() - 4; ++y)
            arrow += shot.pixelColor(x, y).rgb() == c.expected.rgb();
        EXPECT_GT(arrow, 0);
    }
}

// A click runs the button's own click handler when it has one, else its action: never both.
TEST(VxArrowButton, AClickRunsItsHandlerOrElseTheAction)
{
    for (const bool handler : {false, true}) {
        SCOPED_TRACE(handler ? "handler" : "no handler");
        QAction action(QStringLiteral("Open"));
        QSignalSpy triggered(&action, &QAction::triggered);
        TVxArrowButton button;
        button.resize(42, 25);
        button.SetAction(&action);
        int handled = 0;
        if (handler)
            QObject::connect(&button, &TVxArrowButton::OnClick, [&] { ++handled; });
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 12));
        EXPECT_EQ(handled, handler ? 1 : 0);
        EXPECT_EQ(triggered.count(), handler ? 0 : 1);
    }
}

// The shadow of a disabled caption and arrow, the etched separator and a flat button's edge
// are in the button shadow colour of the program's colour table, none in the palette's
// disabled text or mid colour.
TEST(VxArrowButton, ShadowsAreTheButtonShadowColour)
{
    const std::unique_ptr<QStyle> classic(QStyleFactory::create(QStringLiteral("Windows")));
    QPalette palette(QColor(0xc0, 0xc0, 0xc0));
    palette.setColor(QPalette::Light, Qt::white);
    palette.setColor(QPalette::Mid, QColor(0x90, 0x30, 0x30));
    palette.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x30, 0x60, 0x90));
    const QRgb shadow = ToQColor(clBtnShadow, palette).rgb();
    ASSERT_EQ(shadow, QColor(0x80, 0x80, 0x80).rgb());
    const QRgb mid = palette.color(QPalette::Mid).rgb();
    const QRgb disabledText = palette.color(QPalette::Disabled, QPalette::ButtonText).rgb();
    QCursor::setPos(5000, 5000); // not hovered
    const auto count = [](const QImage &shot, QRect area, QRgb colour) {
        int found = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                found += shot.pixel(x, y) == colour;
        return found;
    };

    TVxArrowButton disabled;
    disabled.setStyle(classic.get());
    disabled.setPalette(palette);
    disabled.SetCaption(QStringLiteral("Mm"));
    QFont large = disabled.font();
    large.setPixelSize(16);
    large.setBold(true);
    disabled.setFont(large);
    disabled.SetSplittedButton(false);
    disabled.resize(60, 25);
    disabled.setEnabled(false);
    const QImage shot = Paint(disabled);
    const int separator = 60 - 13 - 1;
    EXPECT_EQ(count(shot, QRect(separator, 4, 1, 25 - 8), shadow), 25 - 8);
    EXPECT_GT(count(shot, QRect(4, 4, separator - 8, 25 - 8), shadow), 5) << "the caption";
    EXPECT_GT(count(shot, QRect(separator + 2, 4, 10, 25 - 8), shadow), 5) << "the arrow";
    EXPECT_EQ(count(shot, shot.rect(), disabledText), 0);
    EXPECT_EQ(count(shot, shot.rect(), mid), 0);

    TVxArrowButton flat;
    flat.setStyle(classic.get());
    flat.setPalette(palette);
    flat.SetFlat(true);
    flat.SetGroupIndex(1);
    flat.SetDown(true); // a down flat button shows its sunken edge
    flat.resize(60, 25);
    const QImage down = Paint(flat);
    EXPECT_EQ(down.pixel(10, 0), shadow);
    EXPECT_EQ(down.pixel(0, 10), shadow);
    EXPECT_EQ(count(down, down.rect(), mid), 0);
}

TEST(VxArrowButton, AHoveredButtonWritesItsCaptionInTheFillFont)
{
    for (const bool flat : {false, true}) {
        SCOPED_TRACE(flat ? "flat" : "raised");
        TVxArrowButton button;
        button.SetFlat(flat);
        button.SetCaption(QStringLiteral("Mm"));
        QFont fill = button.font();
        fill.setPixelSize(18);
        fill.setBold(true);
        button.SetFillFont(fill);
        button.resize(90, 30);
        button.show();
        QCursor::setPos(5000, 5000);
        const QImage away = Paint(button, 1);
        QCursor::setPos(button.mapToGlobal(QPoint(20, 15)));
        const QImage over = Paint(button, 1);
        QCursor::setPos(5000, 5000);
        // The caption's ink in the button part, away and hovered.
        const auto ink = [](const QImage &shot) {
            int dark = 0;
            for (int y = 4; y < shot.height() - 4; ++y)
                for (int x = 4; x < shot.width() - 20; ++x)
                    dark += qGray(shot.pixel(x, y)) < 100;
            return dark;
        };
        EXPECT_GT(ink(over), ink(away) * 3 / 2) << "the larger bold font";
    }
}

// While hovered the caption is written in the fill font's colour, else in the button's own.
TEST(VxArrowButton, AHoveredCaptionTakesTheFillFontColour)
{
    for (const bool flat : {false, true}) {
        SCOPED_TRACE(flat ? "flat" : "raised");
        TVxArrowButton button;
        button.SetFlat(flat);
        button.SetCaption(QStringLiteral("MMM"));
        EXPECT_EQ(button.FillFontColor(), clBtnText);
        button.SetFillFontColor(clRed);
        button.resize(90, 30);
        button.show();
        const auto red = [](const QImage &shot) {
            int count = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width() - 13; ++x)
                    count += shot.pixelColor(x, y).rgb() == QColor(Qt::red).rgb();
            return count;
        };
        QCursor::setPos(5000, 5000);
        EXPECT_EQ(red(Paint(button, 1)), 0);
        QCursor::setPos(button.mapToGlobal(QPoint(20, 15)));
        EXPECT_GT(red(Paint(button, 1)), 0);
        QCursor::setPos(5000, 5000);
    }
}

// Every mouse button that clicks a group member toggles it, and every one that toggles it
// clicks: a release on the button part does both, one on the arrow part neither.
TEST(VxArrowButton, TheSameButtonsToggleAndClick)
{
    for (const Qt::MouseButton mouse : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(int(mouse));
        QWidget parent;
        TVxArrowButton button(&parent);
        button.resize(42, 25);
        button.SetGroupIndex(1);
        button.SetAllowAllUp(true);
        QSignalSpy clicks(&button, &TVxArrowButton::OnClick);
        QTest::mouseClick(&button, mouse, {}, QPoint(10, 12));
        EXPECT_TRUE(button.Down());
        EXPECT_EQ(clicks.count(), 1);
        QTest::mouseClick(&button, mouse, {}, QPoint(10, 12));
        EXPECT_FALSE(button.Down());
        EXPECT_EQ(clicks.count(), 2);
        QTest::mousePress(&button, mouse, {}, QPoint(10, 12));
        QTest::mouseRelease(&button, mouse, {}, QPoint(35, 12));
        EXPECT_FALSE(button.Down());
        EXPECT_EQ(button.State(), bsUp); // not drawn pressed after the press went off it
        EXPECT_EQ(clicks.count(), 2);
    }
}

TEST(VxArrowButton, WithoutABitmapTheActionsImageIsTheGlyph)
{
    QPixmap red(16, 16);
    red.fill(Qt::red);
    QAction action(QIcon(red), QStringLiteral("Open"));
    TVxArrowButton button;
    button.resize(60, 30);
    const auto redPixels = [&] {
        const QImage shot = Paint(button, 1);
        int count = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                count += shot.pixel(x, y) == qRgb(255, 0, 0);
        return count;
    };
    EXPECT_EQ(redPixels(), 0);
    button.SetAction(&action);
    EXPECT_GE(redPixels(), 100) << "the action's image";
    QImage own(16, 16, QImage::Format_RGB32);
    own.fill(Qt::blue);
    button.SetGlyph(own);
    EXPECT_EQ(redPixels(), 0) << "a bitmap of its own wins";
}

TEST(VxArrowButton, SmokeAtScaleOneAndTwo)
{
    QWidget form;
    auto *layout = new QHBoxLayout(&form);
    QMenu menu;
    menu.addAction(QStringLiteral("nightly.ximp"));
    auto *plain = new TVxArrowButton(&form);
    plain->SetCaption(QStringLiteral("..."));
    plain->SetDropDown(&menu);
    plain->setAccessibleName(QStringLiteral("Open session"));
    auto *flat = new TVxArrowButton(&form);
    flat->SetCaption(QStringLiteral("&Recent"));
    flat->SetFlat(true);
    QImage glyph(16, 16, QImage::Format_RGB32);
    glyph.fill(QColor(0x80, 0x80, 0x00));
    for (int i = 3; i < 13; ++i)
        for (int j = 3; j < 13; ++j)
            glyph.setPixelColor(i, j, Qt::darkBlue);
    flat->SetGlyph(glyph);
    auto *disabled = new TVxArrowButton(&form);
    disabled->SetCaption(QStringLiteral("Off"));
    disabled->SetGlyph(glyph);
    disabled->setEnabled(false);
    layout->addWidget(plain);
    layout->addWidget(flat);
    layout->addWidget(disabled);
    form.adjustSize();
    form.show();
    EXPECT_EQ(plain->accessibleName(), QStringLiteral("Open session"));
    EXPECT_EQ(flat->accessibleName(), QStringLiteral("Recent"));
    EXPECT_EQ(plain->nextInFocusChain(), flat);
    for (TVxArrowButton *button : {plain, flat, disabled})
        EXPECT_GE(button->width(), button->sizeHint().width());
    for (const qreal ratio : {1.0, 2.0}) {
        const QImage shot = Paint(form, ratio);
        // The arrow of the plain button is drawn whole and crisp: dark pixels in the box of its
        // rows. The styled arrow part is one pixel wider (14), so the rows are 8, 6, 4 and 2
        // long from y 11 (the button is 25 high).
        ASSERT_EQ(plain->height(), 25);
        const QImage arrow = Paint(*plain, ratio).copy(
            QRect(QPoint((plain->width() - 11) * ratio, 11 * ratio), QSize(8, 4) * ratio));
        int dark = 0;
        for (int y = 0; y < arrow.height(); ++y)
            for (int x = 0; x < arrow.width(); ++x)
                dark += qGray(arrow.pixel(x, y)) < 60;
        EXPECT_EQ(dark, 20 * ratio * ratio); // each pixel ratio x ratio
        QDir().mkpath(QStringLiteral(TOLVANE_ARTIFACT_DIR));
        EXPECT_TRUE(shot.save(
            QStringLiteral(TOLVANE_ARTIFACT_DIR "/vx-arrow-button-x%1.png").arg(int(ratio))));
    }
}
