/*
 * Checks a spin edit at three levels: the plain functions and range class that convert, clamp and
 * filter values, the two-halved button on its own, and the complete edit inside a shown window.
 * The button and edit tests send synthetic key, mouse and wheel events, then read back values,
 * signal counts or pixels of a painted image. Repeat timing runs on a manual clock, so a test
 * advances time in exact steps instead of waiting. Style, palette and number separators are
 * application-wide state, which scoped objects change and put back. The button faces are shared
 * state too: one test requires that no face manager exists when it starts, so buttons must not
 * outlive their test.
 */
#include "ui/widgets/VxSpin.h"

#include "tests/support/UiTestSupport.h"
#include "platform/UGuard.h"
#include "ui/base/UTimer.h"

#include "WidgetTestSupport.h"

#include <QClipboard>
#include <QScopeGuard>
#include <QEnterEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QDir>

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>

using namespace tolvane;

namespace {

// The defaults are a decimal point and a thousands comma. Several tests pass the two swapped, so
// code that assumed one fixed separator would give a wrong text or value there.
TFormatSettings Settings(QChar decimal = u'.', QChar thousand = u',')
{
    TFormatSettings settings;
    settings.DecimalSeparator = decimal;
    settings.ThousandSeparator = thousand;
    return settings;
}

// Renders the widget without needing it on screen. The image is sized in device pixels, so a 20 x
// 20 widget at ratio 2 gives 40 x 40, and its ratio is set before rendering so that the widget
// still paints in its own logical coordinates. The magenta fill gives pixels left unpainted a
// known, conspicuous colour instead of random memory.
QImage Paint(QWidget &widget, qreal ratio)
{
    QImage image(widget.size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

// A shown window with a spin edit set as the summary pages set theirs, and an edit after it.
struct TSpinEditFixture : testing::Test
{
    // The minimum check is switched on between SetLoading and Loaded, as when a form is read. That
    // matters because the minimum stays 0, and a zero limit set in the ordinary way leaves its
    // check off. The tests below rely on the result: values stop at 0 from below and have no upper
    // limit until one is set.
    TSpinEditFixture() : format(Settings())
    {
        window.resize(200, 80);
        edit = new TVxSpinEdit(&window);
        edit->setGeometry(10, 10, 120, 24);
        edit->SetLoading(true);
        edit->SetCheckMinValue(true);
        edit->Loaded();
        other = new QLineEdit(&window);
        other->setGeometry(10, 44, 120, 24);
        window.show();
        window.activateWindow();
        // Keyboard focus needs an active window. Making it active here, and not leaving that to
        // the window system, lets setFocus and the later hasFocus checks work at once.
        QApplication::setActiveWindow(&window);
        edit->setFocus();
    }
    // Replaces the text as a user typing it would.
    void Type(const QString &keys)
    {
        // With everything selected, the first key replaces the old text. An empty string sends no
        // key at all, so the old text then stays, still selected.
        edit->selectAll();
        QTest::keyClicks(edit, keys);
    }
    // Declared first, so the separators are in force before the widgets are built and until after
    // they are destroyed. The two edits are children of the window and are deleted with it.
    TFormatSettingsOverride format;
    QWidget window;
    TVxSpinEdit *edit;
    QLineEdit *other;
};

} // namespace

// The minimum serves here as the answer for unreadable text, not as a lower bound: "-12" with
// minimum 0 still gives -12, and holding a value within limits is left to the range class. For
// integer and hex kinds the fallback is rounded, so "g" with 7.5 gives 8.
TEST(VxSpinRules, TextToValueFallsBackToTheRoundedMinimum)
{
    const TFormatSettings settings = Settings();
    const struct { const char *text; TValueType type; double min; double expected; } cases[] = {
        {"", vtInteger, 0, 0},
        {"", vtInteger, 2.5, 2}, // halves to even
        {"", vtInteger, 3.5, 4},
        {"-", vtInteger, 0, 0},
        {"-0", vtInteger, 0, 0},
        {"+12", vtInteger, 0, 12},
        {"-12", vtInteger, 0, -12},
        {"1,234", vtInteger, 0, 1234},
        {"007", vtInteger, 0, 7},
        {"2147483647", vtInteger, 0, 2147483647.0},
        {"2147483648", vtInteger, 0, 0}, // beyond 32 bits
        {"-2147483649", vtInteger, 5, 5},
        {"12a", vtInteger, 1, 1},
        {"ff", vtHex, 0, 255},
        {"FF", vtHex, 0, 255},
        {"g", vtHex, 7.5, 8},
        {"1,234.5", vtFloat, 0, 1234.5},
        {"1.5E2", vtFloat, 0, 150},
        {"abc", vtFloat, 2.5, 2.5}, // floats keep the minimum as it is
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TVxSpinFormat format;
        format.ValueType = c.type;
        EXPECT_EQ(SpinTextToValue(QString::fromUtf8(c.text), format, c.min, settings), c.expected);
    }
}

// Without a display format, the thousands flag and the decimal count shape a float. With one, the
// pattern decides: ",0.##" groups although the flag is false, and writes 1234.5 as "1.234,5"
// despite a count of 2. Patterns use "." and "," as placeholders, and the output takes the
// separators from the settings. Halves round away from zero here, 1234.5 to "1235", unlike the
// rounding of the minimum above. A negative that rounds to nothing loses its sign, so -0.001 gives
// "0".
TEST(VxSpinRules, ValueToTextByKind)
{
    const TFormatSettings settings = Settings(u',', u'.');
    const struct { double value; TValueType type; bool thousands; int decimal; const char *display; const char *expected; } cases[] = {
        {7, vtInteger, false, 2, "", "7"},
        {1234567, vtInteger, true, 2, "", "1.234.567"},
        {-5, vtInteger, false, 2, "", "-5"},
        {255, vtHex, false, 2, "", "FF"},
        {1234.5, vtFloat, true, 2, "", "1.234,50"},
        {1234.5, vtFloat, false, 0, "", "1235"},
        {1234.5, vtFloat, false, 2, ",0.##", "1.234,5"},
        {0.5, vtFloat, false, 2, "#.00", ",50"},
        {-0.001, vtFloat, false, 2, "0.##", "0"},
        {3, vtFloat, false, 2, "0.0 m", "3,0 m"},
        {1.5, vtFloat, false, 2, "0.00;(0.00)", "1,50"},
        {-1.5, vtFloat, false, 2, "0.00;(0.00)", "(1,50)"},
        {12345, vtFloat, false, 2, "0.00E+00", "1,23E+04"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        // The initialiser is positional, so the fields must stay in the order kind, display
        // format, thousands, decimals.
        const TVxSpinFormat format{c.type, QString::fromUtf8(c.display), c.thousands, c.decimal};
        EXPECT_EQ(SpinValueToText(c.value, format, settings), QString::fromUtf8(c.expected));
    }
}

// The same range is asked in two ways: clamping returns the nearest limit, while raising throws
// for a value outside. Both limits belong to the range, so 1 and 10 come back unchanged.
TEST(VxSpinRules, ClampingAndTheRangeMessage)
{
    TVxSpinRange range;
    EXPECT_EQ(range.ClampValue(-5), -5); // no checks, no limits
    range.SetMinValue(1);
    range.SetMaxValue(10);
    const struct { double value, expected; } cases[] = {{0, 1}, {1, 1}, {5.5, 5.5}, {10, 10}, {11, 10}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(range.ClampValue(c.value), c.expected);
        EXPECT_EQ(range.ClampOrRaise(false, c.value), c.expected);
    }
    try {
        range.ClampOrRaise(true, 11);
        // Reached only if the call above returned instead of throwing. Without this line a missing
        // exception would go unnoticed.
        ADD_FAILURE() << "no range error";
    } catch (const EVxRangeError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Value must be between 1 and 10"));
    }
    EXPECT_EQ(range.ClampOrRaise(true, 4), 4);
}

TEST(VxSpinRules, CheckFlagsFollowTheLimits)
{
    TVxSpinRange range;
    // One limit other than zero turns on both checks, so with the minimum at 10 the untouched
    // maximum of 0 is checked as well. Both go off again once both limits are zero.
    range.SetMinValue(10);
    EXPECT_TRUE(range.CheckMinValue());
    EXPECT_TRUE(range.CheckMaxValue());
    range.SetMinValue(0);
    EXPECT_FALSE(range.CheckMinValue());
    EXPECT_FALSE(range.CheckMaxValue());

    range.SetMinValue(5);
    range.SetCheckMinValue(false, false);
    EXPECT_TRUE(range.CheckMinValue()); // a non-zero limit is always checked

    // A flag set by a form stops following its limit until loading ends.
    TVxSpinRange loaded;
    // The second argument marks the flag as set while loading. The maximum then goes to 3 and back
    // to 0, which would switch both checks off in the range above, but here the minimum check has
    // to survive.
    loaded.SetCheckMinValue(true, true);
    loaded.SetMaxValue(3);
    loaded.SetMaxValue(0);
    EXPECT_TRUE(loaded.CheckMinValue());
}

// Acceptance depends on the text already there as well as on the key: a second decimal separator
// or a second exponent letter is refused. With the editor disabled, digits and backspace are
// refused, yet the control character U+0016 of Ctrl+V passes, so pasting has to be stopped
// elsewhere.
TEST(VxSpinRules, AcceptedCharacters)
{
    const TFormatSettings settings = Settings(u',', u'.');
    const struct { char16_t key; const char *text; TValueType type; bool thousands; bool enabled; bool accepted; } cases[] = {
        {u'5', "", vtInteger, false, true, true},
        {u'-', "", vtInteger, false, true, true},
        {u'a', "", vtInteger, false, true, false},
        {u',', "", vtInteger, false, true, false},
        {u'a', "", vtHex, false, true, true},
        {u'G', "", vtHex, false, true, false},
        {u',', "1", vtFloat, false, true, true},
        {u',', "1,5", vtFloat, false, true, false}, // one decimal separator only
        {u'.', "1", vtFloat, false, true, true},
        {u'.', "1", vtFloat, true, true, false}, // "." groups thousands here
        {u'e', "1", vtFloat, false, true, true},
        {u'E', "1e5", vtFloat, false, true, false},
        {u'\b', "1", vtInteger, false, true, true},
        {u'5', "", vtInteger, false, false, false},
        {u'\b', "1", vtInteger, false, false, false},
        {u'\x16', "1", vtInteger, false, false, true},
    };
    for (const auto &c : cases) {
        // The key is shown as a number because some cases are control characters, which would not
        // be readable in a failure message.
        SCOPED_TRACE(testing::Message() << int(c.key) << " in " << c.text);
        EXPECT_EQ(SpinAcceptsChar(QChar(c.key), QString::fromUtf8(c.text), c.type, c.thousands,
                                  c.enabled, settings),
                  c.accepted);
    }
}

// The default style splits the button along the diagonal from lower left to upper right, and a
// point is in the bottom half when y > height - height / width * x. At (1, 3) in 15 x 18 the limit
// is 16.8, so the point is in the top half. The classic style splits at half the height: 9 still
// counts as top and 10 as bottom.
TEST(VxSpinRules, HalvesAndFaceKeys)
{
    const struct { TVxSpinButtonStyle style; QSize size; QPointF point; TSpinButtonState half; } cases[] = {
        {sbsDefault, {15, 18}, {14, 3}, sbBottomDown}, // 3 > 18 - 18/15 * 14 = 1.2
        {sbsDefault, {15, 18}, {1, 3}, sbTopDown},
        {sbsDefault, {20, 20}, {10, 10}, sbTopDown}, // on the diagonal: top
        {sbsClassic, {15, 18}, {14, 3}, sbTopDown},
        {sbsClassic, {15, 18}, {1, 10}, sbBottomDown},
        {sbsClassic, {15, 18}, {1, 9}, sbTopDown},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        EXPECT_EQ(SpinHalfAt(c.style, c.size, c.point), c.half);
    }
    const TSpinFaceKey a{20, 20, sbsDefault, false, 1};
    // The fields are compared in order, and the first difference decides. Here the other key is
    // wider but less high, and must still sort after this one, so the width counts before the
    // height.
    EXPECT_LT(a.Compare({21, 10, sbsDefault, false, 1}), 0);
    EXPECT_LT(a.Compare({20, 21, sbsDefault, false, 1}), 0);
    EXPECT_LT(a.Compare({20, 20, sbsClassic, false, 1}), 0);
    EXPECT_LT(a.Compare({20, 20, sbsDefault, true, 1}), 0);
    EXPECT_LT(a.Compare({20, 20, sbsDefault, false, 2}), 0);
    EXPECT_EQ(a.Compare(a), 0);
    // Integer and hex steps are rounded to whole numbers. Plain rounding would turn 0.4 into 0, a
    // step that moves nothing, so the result is 1. Float steps are kept as they are.
    EXPECT_EQ(SpinIncrementFor(vtInteger, 0.4), 1);
    EXPECT_EQ(SpinIncrementFor(vtHex, 2.6), 3);
    EXPECT_EQ(SpinIncrementFor(vtFloat, 0.4), 0.4);
}

// A click is reported on the press, not on the release, as the counts show before any button is
// let go. While the mouse is held, moving it changes only how the pressed half is drawn: it comes
// up when the mouse leaves it and goes down again on return, without a second click. The other
// half does not take over the press.
TEST(VxSpinButton, PressDragAndReleaseShowTheHalfThatWasPressed)
{
    QWidget window;
    auto *button = new TVxSpinButton(&window);
    button->setGeometry(0, 0, 15, 18);
    window.show();
    QSignalSpy top(button, &TVxSpinButton::OnTopClick);
    QSignalSpy bottom(button, &TVxSpinButton::OnBottomClick);

    // Not pressed, the hot half follows the mouse by the same diagonal.
    QTest::mouseMove(button, QPoint(14, 3));
    EXPECT_TRUE(button->MouseInBottomBtn());
    QTest::mouseMove(button, QPoint(1, 3));
    EXPECT_TRUE(button->MouseInTopBtn());
    EXPECT_FALSE(button->MouseInBottomBtn());

    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(14, 3));
    EXPECT_EQ(bottom.count(), 1);
    EXPECT_EQ(button->Down(), sbBottomDown);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(14, 3));
    EXPECT_EQ(button->Down(), sbNotDown);

    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(top.count(), 1);
    // In a 15 x 18 button the diagonal at x = 13 lies at 18 - 1.2 * 13 = 2.4, so y = 16 is well
    // below it.
    QTest::mouseMove(button, QPoint(13, 16)); // lower half
    EXPECT_EQ(button->Down(), sbNotDown);
    QTest::mouseMove(button, QPoint(3, 3)); // back
    EXPECT_EQ(button->Down(), sbTopDown);
    QTest::mouseMove(button, QPoint(40, 40)); // outside
    EXPECT_EQ(button->Down(), sbNotDown);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(button->Down(), sbNotDown);
    EXPECT_EQ(top.count(), 1);
}

TEST(VxSpinButton, HoldingRepeatsAfterTheInitialPauseThenEveryPause)
{
    QWidget window;
    auto *button = new TVxSpinButton(&window);
    window.show();
    QSignalSpy top(button, &TVxSpinButton::OnTopClick);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(2, 2));
    // The advances add up to 399, 400, 499, 500 and 800 ms after the press. The press itself gives
    // click 1, the first repeat comes at 400 and later ones every 100, so the last advance of 300
    // brings three at once, at 600, 700 and 800.
    const struct { int advance; int clicks; } steps[] = {{399, 1}, {1, 2}, {99, 2}, {1, 3}, {300, 6}};
    for (const auto &s : steps) {
        TTimer::AdvanceManualClock(s.advance);
        EXPECT_EQ(top.count(), s.clicks);
    }
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(2, 2));
    TTimer::AdvanceManualClock(1000);
    EXPECT_EQ(top.count(), 6); // the timer runs on but its ticks do nothing
}

TEST(VxSpinButton, FacesAreSharedBySizeAndFreedWithTheirLastButton)
{
    // Holds only if every button made earlier in the process is gone, since the manager disappears
    // with the last face set. A button kept alive by another test would make this one stop here.
    ASSERT_EQ(TSpinButtonBitmapsManager::Instance(), nullptr);
    auto first = std::make_unique<TVxSpinButton>();
    auto second = std::make_unique<TVxSpinButton>();
    auto other = std::make_unique<TVxSpinButton>();
    other->SetButtonStyle(sbsClassic);
    // Painting comes first because the faces are looked up after it. All three buttons have the
    // same size and ratio, so the style alone sets the third apart, which makes two face sets for
    // three buttons.
    for (auto *button : {first.get(), second.get(), other.get()})
        Paint(*button, 1);
    ASSERT_NE(first->ButtonBitmaps(), nullptr);
    EXPECT_EQ(first->ButtonBitmaps(), second->ButtonBitmaps());
    EXPECT_NE(first->ButtonBitmaps(), other->ButtonBitmaps());
    TSpinButtonBitmapsManager *manager = TSpinButtonBitmapsManager::Instance();
    EXPECT_EQ(manager->Count(), 2);

    // The address is kept to show that the second button goes on using the very same faces once
    // the first is gone. It must not be followed after the second button is reset.
    TSpinButtonBitmaps *shared = first->ButtonBitmaps();
    first.reset();
    EXPECT_EQ(second->ButtonBitmaps(), shared);
    EXPECT_EQ(shared->ClientCount(), 1);
    Paint(*second, 1);
    second.reset();
    EXPECT_EQ(manager->Count(), 1); // the shared faces went with their last button
    // A new ratio gives a new key. The count stays at 1 afterwards, so the button has let go of
    // its ratio 1 faces in exchange for the new ones.
    Paint(*other, 2);
    EXPECT_EQ(other->ButtonBitmaps()->Key().Ratio, 2); // faces per pixel ratio
    EXPECT_EQ(manager->Count(), 1);
    other.reset();
    EXPECT_EQ(TSpinButtonBitmapsManager::Instance(), nullptr);
}

TEST(VxSpinButton, FacesShowTheState)
{
    TVxSpinButton button;
    button.resize(20, 20);
    const QImage normal = Paint(button, 1);
    button.SetDown(sbTopDown);
    const QImage topDown = Paint(button, 1);
    // Raised again before it is disabled, so the enabled state is the only difference between this
    // image and the normal one.
    button.SetDown(sbNotDown);
    button.setEnabled(false);
    const QImage disabled = Paint(button, 1);
    EXPECT_NE(normal, topDown);
    EXPECT_NE(normal, disabled);
    // The lower-right corner belongs to the bottom half: the same in normal and top-down faces.
    EXPECT_EQ(normal.pixel(17, 17), topDown.pixel(17, 17));
}

// How far apart two colours are: the sum of the channel differences.
int Distance(QRgb a, QRgb b)
{
    // Alpha plays no part. The result runs from 0 for equal colours to 765 for black against
    // white, and the thresholds in the tests below are on this scale.
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b))
           + std::abs(qBlue(a) - qBlue(b));
}

// The mouse comes into the button and moves to the point, no button held.
void Hover(QWidget &button, QPointF over)
{
    // The events go straight to the widget, so it need not be shown and the real mouse cursor has
    // no influence. The enter event goes first, as it does when a real mouse arrives.
    QEnterEvent enter(over, button.mapToGlobal(over), button.mapToGlobal(over));
    QApplication::sendEvent(&button, &enter);
    QMouseEvent move(QEvent::MouseMove, over, button.mapToGlobal(over), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &move);
}

QPalette DarkPalette()
{
    // Starts from the style's own palette, so roles not named below keep usable colours. Setting a
    // role without a group changes it for the active, inactive and disabled groups alike.
    QPalette palette = QApplication::style()->standardPalette();
    const QColor face(0x35, 0x35, 0x35);
    for (const auto role : {QPalette::Window, QPalette::Button})
        palette.setColor(role, face);
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(role, QColor(0xe6, 0xe6, 0xe6));
    palette.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    palette.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    return palette;
}

// A lone 20 x 30 diagonal button, in the light and in a dark palette: the style's border shows
// around the face, the hot half is told from the other, and the arrows stand out.
// Custom glyphs take the place of the arrows in both styles: stacked, each is centred in its half.
TEST(VxSpinButton, CustomGlyphsShowInBothStyles)
{
    // A 7 x 4 block with one transparent corner leaves 27 pixels to be seen. The counts below ask
    // for more than 20 of them, so a glyph that is largely cut off or covered fails.
    const auto glyph = [](QColor colour) {
        QImage image(7, 4, QImage::Format_RGB32);
        image.fill(colour);
        image.setPixelColor(0, 3, QColor(Qt::magenta)); // the transparent colour
        return image;
    };
    const auto count = [](const QImage &image, QRect area, QColor colour) {
        int found = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                found += image.pixelColor(x, y) == colour;
        return found;
    };
    for (const TVxSpinButtonStyle style : {sbsDefault, sbsClassic}) {
        SCOPED_TRACE(int(style));
        TVxSpinButton button;
        button.resize(20, 30);
        button.SetButtonStyle(style);
        button.SetUpGlyph(glyph(Qt::red));
        button.SetDownGlyph(glyph(Qt::blue));
        const QImage image = Paint(button, 1);
        EXPECT_GT(count(image, QRect(0, 0, 20, 30), Qt::red), 20);
        EXPECT_GT(count(image, QRect(0, 0, 20, 30), Qt::blue), 20);
        // Only stacked halves can be told apart by rows, split here at y = 15. In the diagonal
        // style each half is a triangle and both share most rows, so there it is enough that both
        // glyphs appear.
        if (style == sbsClassic) {
            EXPECT_EQ(count(image, QRect(0, 15, 20, 15), Qt::red), 0);
            EXPECT_EQ(count(image, QRect(0, 0, 20, 15), Qt::blue), 0);
        }
    }
}

TEST(VxSpinButton, FacesShowTheBorderTheHotHalfAndTheArrows)
{
    const struct { const char *name; QPalette palette; } cases[] = {
        {"light", QApplication::style()->standardPalette()},
        {"dark", DarkPalette()},
    };
    const QPalette previous = QApplication::palette();
    // The palette belongs to the whole application, so it goes back on every way out of the test.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(previous); });
    // Points on the face away from the arrows, and one on the upper arrow. At 20 x 30 the diagonal
    // has y = 24 at x = 4 and y = 7.5 at x = 15, which puts (4, 15) in the top half and (15, 25)
    // in the bottom half.
    const QPoint top(4, 15), bottom(15, 25), upArrow(5, 8);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QApplication::setPalette(c.palette);
        TVxSpinButton button;
        button.resize(20, 30);
        const QImage normal = Paint(button, 1);
        Hover(button, QPointF(10, 2)); // in the top half
        const QImage topHot = Paint(button, 1);

        // Each border pixel is compared with a face point of its own half, so a difference in
        // shade between the halves cannot pass for a border.
        for (const auto &[edge, inside] : {std::pair{QPoint(0, 15), top},
                                           std::pair{QPoint(19, 20), bottom},
                                           std::pair{QPoint(10, 29), bottom}})
            EXPECT_GE(Distance(normal.pixel(edge), normal.pixel(inside)), 60)
                << edge.x() << "," << edge.y();
        EXPECT_GE(Distance(topHot.pixel(top), normal.pixel(top)), 30);
        // Exact equality, unlike the distances around it: making one half hot must leave the other
        // untouched.
        EXPECT_EQ(topHot.pixel(bottom), normal.pixel(bottom));
        const QColor text = c.palette.color(QPalette::ButtonText);
        EXPECT_LE(Distance(normal.pixel(upArrow), text.rgb()), 30);
        // In the dark palette the text and button colours differ by 177 in each channel, 531 in
        // all, so 300 leaves room for shading while an arrow that fades into the face still fails.
        EXPECT_GE(Distance(normal.pixel(upArrow), normal.pixel(top)), 300);
    }
}

// The application in the classic style, which stands for themes switched off, with a palette
// whose bevel colours all differ, for as long as it lives.
struct TClassicStyle
{
    // The style is changed before the palette, so the palette set here is the one left in force.
    // The bevel colours must stay different from one another, because the pixel tests tell edge
    // lines apart by colour alone.
    TClassicStyle()
    {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
        QPalette palette = Previous;
        palette.setColor(QPalette::Button, QColor(0xc0, 0xc0, 0xc0));
        palette.setColor(QPalette::Light, Qt::white);
        palette.setColor(QPalette::Midlight, QColor(0xe0, 0xe0, 0xe0));
        palette.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
        palette.setColor(QPalette::Shadow, QColor(0x40, 0x40, 0x40));
        palette.setColor(QPalette::ButtonText, Qt::black);
        QApplication::setPalette(palette);
    }
    // Goes back to the Fusion style by name and not to a remembered style, so tests using this
    // expect the application to run in Fusion otherwise.
    ~TClassicStyle()
    {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(Previous);
    }
    // Its initialiser runs before the constructor body, so it holds the palette from before the
    // change although it is declared last.
    const QPalette Previous = QApplication::palette();
};

// A spin button of the size painted in a state.
QImage PaintButton(QSize size, TVxSpinButtonStyle style, TSpinButtonState down)
{
    // The button is local, so its hold on the shared faces ends with the call. Only the image is
    // handed back.
    TVxSpinButton button;
    button.resize(size);
    button.SetButtonStyle(style);
    button.SetDown(down);
    return Paint(button, 1);
}

TEST(VxSpinButton, ClassicFacesSinkThePressedHalfAndItsSeparatorLines)
{
    const TClassicStyle classic;
    // Resolves the colour against the palette in force at the call, so it must be used while the
    // classic style object is alive.
    const auto colour = [](TColor color) { return ToQColor(color, QApplication::palette()).rgb(); };
    // A 20 x 20 diagonal face: the outer and inner ring at the top and at the right, and the
    // three separator lines (x + y = 18, 19, 20), clear of the arrows.
    const struct
    {
        TSpinButtonState down;
        TColor outerTop, innerTop, outerRight, innerRight, upper, middle, lower;
    } cases[] = {
        {sbNotDown, clBtnHighlight, cl3DLight, cl3DDkShadow, clBtnShadow, clBtnShadow, cl3DDkShadow,
         clBtnHighlight},
        {sbTopDown, cl3DDkShadow, clBtnShadow, cl3DDkShadow, clBtnShadow, clBtnFace,
         clBtnHighlight, clBtnHighlight},
        {sbBottomDown, clBtnHighlight, cl3DLight, clBtnHighlight, cl3DLight, clBtnShadow,
         clBtnShadow, clWindowFrame},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.down));
        const QImage face = PaintButton(QSize(20, 20), sbsDefault, c.down);
        EXPECT_EQ(face.pixel(10, 0), colour(c.outerTop));
        EXPECT_EQ(face.pixel(10, 1), colour(c.innerTop));
        EXPECT_EQ(face.pixel(19, 10), colour(c.outerRight));
        EXPECT_EQ(face.pixel(18, 10), colour(c.innerRight));
        // Each separator line is sampled on both sides of the centre, so a line that is broken or
        // slanted wrongly fails at one of its two points.
        for (const QPoint at : {QPoint(14, 4), QPoint(4, 14)})
            EXPECT_EQ(face.pixel(at), colour(c.upper)) << at.x() << ',' << at.y();
        for (const QPoint at : {QPoint(15, 4), QPoint(4, 15)})
            EXPECT_EQ(face.pixel(at), colour(c.middle)) << at.x() << ',' << at.y();
        for (const QPoint at : {QPoint(15, 5), QPoint(5, 15)})
            EXPECT_EQ(face.pixel(at), colour(c.lower)) << at.x() << ',' << at.y();
        EXPECT_EQ(face.pixel(4, 12), colour(clBtnFace));
    }
    // Stacked, each half has an edge of its own; the lower half's top edge lies on the row the
    // raised upper half reaches down to.
    const QImage normal = PaintButton(QSize(20, 20), sbsClassic, sbNotDown);
    const QImage topDown = PaintButton(QSize(20, 20), sbsClassic, sbTopDown);
    for (const QImage *face : {&normal, &topDown})
        EXPECT_EQ(face->pixel(10, 10), colour(clBtnHighlight));
    EXPECT_EQ(normal.pixel(10, 0), colour(clBtnHighlight));
    // The raised upper half ends on row 10, where the lower half's highlight covers its outer
    // line, so its inner shadow line shows on row 9. Pressed, it ends one row higher, and both of
    // its light lines show, on rows 8 and 9.
    EXPECT_EQ(normal.pixel(10, 9), colour(clBtnShadow));
    EXPECT_EQ(topDown.pixel(10, 0), colour(cl3DDkShadow));
    EXPECT_EQ(topDown.pixel(10, 8), colour(cl3DLight));
    EXPECT_EQ(topDown.pixel(10, 9), colour(clBtnHighlight));
}

// The bounding box of the pixels near the colour within the area.
QRect BoxOf(const QImage &image, const QRect &area, QRgb colour)
{
    // Starts as a null rectangle, and uniting that with a pixel gives the pixel itself, so the
    // first match sets the box. With no match the result stays empty, which callers have to check.
    // The tolerance of 60 takes in slightly blended pixels as well.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (Distance(image.pixel(x, y), colour) < 60)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(VxSpinButton, TheUpArrowOfATopDownFaceSitsFurtherInOnlyWithoutThemes)
{
    const QRect upperLeft(0, 0, 10, 10);
    for (const bool themed : {true, false}) {
        SCOPED_TRACE(themed);
        // Built only for the round without themes and destroyed at the end of it. It has to exist
        // before the text colour is read below, because it replaces the palette.
        std::optional<TClassicStyle> classic;
        if (!themed)
            classic.emplace();
        const QRgb text = QApplication::palette().color(QPalette::ButtonText).rgb();
        const QRect normal = BoxOf(PaintButton(QSize(20, 20), sbsDefault, sbNotDown), upperLeft,
                                   text);
        const QRect topDown = BoxOf(PaintButton(QSize(20, 20), sbsDefault, sbTopDown), upperLeft,
                                    text);
        // Two empty boxes would be equal in the themed round and pass without any arrow having
        // been found.
        ASSERT_FALSE(normal.isEmpty());
        EXPECT_EQ(topDown, normal.translated(themed ? QPoint(0, 0) : QPoint(1, 1)));
    }
}

// A disabled face greys its arrows as the disabled glyphs are greyed: the shape in the shadow
// colour over the highlight colour one pixel down and right, never in the text colour.
TEST(VxSpinButton, DisabledArrowsAreEmbossed)
{
    const TClassicStyle classic;
    const auto colour = [](TColor color) { return ToQColor(color, QApplication::palette()).rgb(); };
    // Around each arrow, clear of the edges and the separator.
    const struct { TVxSpinButtonStyle style; QRect upArrow, downArrow; } cases[] = {
        {sbsDefault, QRect(2, 2, 8, 7), QRect(11, 11, 7, 7)},
        {sbsClassic, QRect(3, 2, 14, 6), QRect(3, 12, 14, 5)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.style));
        TVxSpinButton button;
        button.resize(20, 20);
        button.SetButtonStyle(c.style);
        button.setEnabled(false);
        const QImage face = Paint(button, 1);
        int highlights = 0;
        for (const QRect &area : {c.upArrow, c.downArrow}) {
            // Looking up a colour that does not occur adds it with a count of 0, so the sums below
            // also work when one of the three colours is absent.
            std::map<QRgb, int> found;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    ++found[face.pixel(x, y)];
            EXPECT_GE(found[colour(clBtnShadow)], 6);
            // The three colours must account for every pixel, 8 * 7 = 56 in the first area, so a
            // single pixel in the text colour fails. This works because the classic palette keeps
            // them distinct; equal colours would be counted twice.
            EXPECT_EQ(found[colour(clBtnShadow)] + found[colour(clBtnHighlight)]
                          + found[colour(clBtnFace)],
                      area.width() * area.height());
            // Added up over both arrows, because the shadow-coloured shape hides much of the
            // highlight beneath it and one arrow alone may show little.
            highlights += found[colour(clBtnHighlight)];
        }
        EXPECT_GE(highlights, 3);
    }
}

TEST(VxSpinButton, WithoutThemesNoHalfTurnsHot)
{
    const TClassicStyle classic;
    TVxSpinButton button;
    button.resize(20, 30);
    const QImage normal = Paint(button, 1);
    Hover(button, QPointF(4, 4)); // in the top half
    // The whole image must match, so hovering may not change a single pixel.
    EXPECT_EQ(Paint(button, 1), normal);
    TSpinButtonBitmaps *faces = button.ButtonBitmaps();
    ASSERT_NE(faces, nullptr);
    // The hot faces stay null without themes, so painting code has to use the normal face while
    // the mouse is over the button. The other four faces are still made.
    EXPECT_TRUE(faces->Face(TSpinButtonBitmaps::fTopHot).isNull());
    EXPECT_TRUE(faces->Face(TSpinButtonBitmaps::fBottomHot).isNull());
    for (const auto face : {TSpinButtonBitmaps::fNormal, TSpinButtonBitmaps::fTopDown,
                            TSpinButtonBitmaps::fBottomDown, TSpinButtonBitmaps::fDisabled})
        EXPECT_FALSE(faces->Face(face).isNull()) << int(face);
}

TEST(VxSpinButton, ExistingButtonsFollowAChangeOfStyle)
{
    TVxSpinButton button;
    button.resize(20, 20);
    Paint(button, 1);
    // The same pointer is used before, during and after the classic style, so a change of style
    // must renew the faces inside this object and not replace it.
    TSpinButtonBitmaps *faces = button.ButtonBitmaps();
    EXPECT_FALSE(faces->Face(TSpinButtonBitmaps::fTopHot).isNull());
    {
        const TClassicStyle classic;
        const QRgb highlight = ToQColor(clBtnHighlight, QApplication::palette()).rgb();
        EXPECT_EQ(Paint(button, 1).pixel(10, 0), highlight); // the classic raised edge
        EXPECT_TRUE(faces->Face(TSpinButtonBitmaps::fTopHot).isNull());
    }
    // Nothing is painted between the return of the old style and this check, so the hot face has
    // to come back without waiting for a paint.
    EXPECT_FALSE(faces->Face(TSpinButtonBitmaps::fTopHot).isNull());
}

// The text is corrected as it is typed, so the cases look at text and value together. "-5" ends as
// "-0": the sign stays in the text while the value is held at 0. The last digit of "21474836479"
// takes the number past 32 bits, and the text then falls back to the minimum.
TEST_F(TSpinEditFixture, TypedTextIsHeldWithinTheRange)
{
    QSignalSpy changes(edit, &TVxCustomSpinEdit::OnChange);
    const struct { const char *keys; const char *text; double value; } cases[] = {
        {"-5", "-0", 0},
        {"007", "7", 7},
        {"2147483647", "2147483647", 2147483647.0},
        {"21474836479", "0", 0}, // beyond 32 bits
        {"12x", "12", 12}, // refused character
        {"", "0", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        Type(QString::fromUtf8(c.keys));
        // Typing nothing leaves the previous text selected, so one deletion empties the edit.
        if (!*c.keys)
            edit->del(); // empty text
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(edit->Value(), c.value);
    }
    EXPECT_GT(changes.count(), 0);
    edit->setText(QString());
    EXPECT_EQ(edit->text(), QStringLiteral("0")); // an empty text reads as the minimum
}

// Typing keeps the undo history: Ctrl+Z takes back what was typed.
TEST_F(TSpinEditFixture, UndoTakesBackTyping)
{
    // The value set by the program is where undo must arrive, so setting it may not itself be
    // undone. In the last case a single Ctrl+Z takes back both digits, from 1234 to 12.
    const struct { double value; int caret; bool selectAll; const char *keys; const char *typed; } cases[] = {
        {5, 1, false, "3", "53"},
        {3, 0, true, "7", "7"},
        {12, 2, false, "34", "1234"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        edit->SetValue(c.value);
        edit->setCursorPosition(c.caret);
        if (c.selectAll)
            edit->selectAll();
        QTest::keyClicks(edit, QString::fromUtf8(c.keys));
        // Stops here if typing went wrong, since an undo that happened to restore the value would
        // then prove nothing.
        ASSERT_EQ(edit->text(), QString::fromUtf8(c.typed));
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(edit->Value(), c.value);
    }
}

TEST_F(TSpinEditFixture, KeysAndWheelStep)
{
    edit->SetValue(2);
    QSignalSpy tops(edit, &TVxCustomSpinEdit::OnTopClick);
    const auto wheel = [&](QPoint angle) {
        // The angle is in eighths of a degree, so 120 is the usual 15 degree notch of a wheel. The
        // event carries both axes, which lets the cases tell a sideways turn from a real step.
        QWheelEvent w(QPointF(5, 5), edit->mapToGlobal(QPointF(5, 5)), {}, angle, Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(edit, &w);
    };
    // Each case starts from the value the one before it left, so their order matters. The last one
    // presses Down three times from 2, going 1, 0 and then staying at 0.
    const struct { std::function<void()> act; double value; } cases[] = {
        {[&] { QTest::keyClick(edit, Qt::Key_Up); }, 3},
        {[&] { QTest::keyClick(edit, Qt::Key_Down); }, 2},
        {[&] { QTest::keyClick(edit, Qt::Key_PageUp); }, 2}, // not a step key
        {[&] { QTest::keyClick(edit, Qt::Key_PageDown); }, 2},
        {[&] { wheel({0, 120}); }, 3},
        {[&] { wheel({0, -120}); }, 2},
        // A sideways scroll or tilt, and a touchpad's event without a turn, are no steps.
        {[&] { wheel({120, 0}); }, 2},
        {[&] { wheel({-120, 0}); }, 2},
        {[&] { wheel({0, 0}); }, 2},
        {[&] { QTest::keyClick(edit, Qt::Key_Down); QTest::keyClick(edit, Qt::Key_Down); QTest::keyClick(edit, Qt::Key_Down); }, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        cases[i].act();
        EXPECT_EQ(edit->Value(), cases[i].value);
    }
    // One from the Up key and one from the upward wheel turn; the sideways and empty wheel events
    // add none.
    EXPECT_EQ(tops.count(), 2);
    EXPECT_EQ(edit->text(), QStringLiteral("0")); // stops at the minimum
    edit->SetArrowKeys(false);
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->Value(), 0);
}

// The standard up-down steps as the spin buttons do: its upper arrow up, its lower arrow down;
// a turn of the wheel over it as over the edit.
TEST_F(TSpinEditFixture, StandardUpDownStepsUpAtItsUpperArrow)
{
    edit->SetButtonKind(bkStandard);
    edit->SetValue(5);
    TVxUpDown *upDown = edit->UpDown();
    ASSERT_TRUE(upDown);
    QSignalSpy tops(edit, &TVxCustomSpinEdit::OnTopClick);
    QSignalSpy bottoms(edit, &TVxCustomSpinEdit::OnBottomClick);
    const auto click = [&](int y) {
        // Clicks in the middle of the width, so that y alone chooses the arrow: 2 is in the upper
        // one, the height less 3 in the lower one.
        QTest::mouseClick(upDown, Qt::LeftButton, {}, QPoint(upDown->width() / 2, y));
    };
    const auto wheel = [&](int turn) {
        QWheelEvent w(QPointF(5, 5), upDown->mapToGlobal(QPointF(5, 5)), {}, {0, turn},
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(upDown, &w);
    };
    // The value and both counts run on from case to case, starting at 5 with no clicks, so the
    // cases cannot be reordered.
    const struct { const char *name; std::function<void()> act; double value; int tops, bottoms; } cases[] = {
        {"upper arrow", [&] { click(2); }, 6, 1, 0},
        {"upper arrow again", [&] { click(2); }, 7, 2, 0},
        {"lower arrow", [&] { click(upDown->height() - 3); }, 6, 2, 1},
        {"wheel up", [&] { wheel(120); }, 7, 3, 1},
        {"wheel down", [&] { wheel(-120); }, 6, 3, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_EQ(edit->Value(), c.value);
        EXPECT_EQ(tops.count(), c.tops);
        EXPECT_EQ(bottoms.count(), c.bottoms);
        EXPECT_EQ(upDown->value(), 0); // back in the middle for the next click
    }
}

// Delete is an editing key, not a typed character: it deletes the character after the caret.
// The key comes as the X server sends it, with the text U+007F.
TEST_F(TSpinEditFixture, DeleteRemovesTheCharacterAfterTheCaret)
{
    const auto pressDelete = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7f)));
        QApplication::sendEvent(edit, &press);
    };
    // With the caret at 3 there is nothing after it, so the text stays whole. A Delete that worked
    // like Backspace would leave "12" there.
    const struct { int caret; const char *text; } cases[] = {{0, "23"}, {1, "13"}, {3, "123"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caret);
        edit->SetValue(123);
        edit->setCursorPosition(c.caret);
        pressDelete();
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.text));
    }
    edit->SetValue(123);
    edit->selectAll();
    pressDelete();
    EXPECT_EQ(edit->text(), QStringLiteral("0")); // an empty text reads as the minimum
}

// Up reports a top click and Down a bottom click whatever the sign of the increment.
TEST_F(TSpinEditFixture, StepsReportTheirButtonWhateverTheIncrement)
{
    QSignalSpy tops(edit, &TVxCustomSpinEdit::OnTopClick);
    QSignalSpy bottoms(edit, &TVxCustomSpinEdit::OnBottomClick);
    // With an increment of 0 the value does not move, and with -2 it moves against the arrow. The
    // click to report therefore has to follow from the key and cannot be worked out from the
    // change in value.
    for (const double increment : {0.0, -2.0}) {
        SCOPED_TRACE(increment);
        tops.clear();
        bottoms.clear();
        edit->SetIncrement(increment);
        QTest::keyClick(edit, Qt::Key_Up);
        EXPECT_EQ(tops.count(), 1);
        EXPECT_EQ(bottoms.count(), 0);
        QTest::keyClick(edit, Qt::Key_Down);
        EXPECT_EQ(tops.count(), 1);
        EXPECT_EQ(bottoms.count(), 1);
    }
}

TEST_F(TSpinEditFixture, TheButtonStepsAndRepeats)
{
    ASSERT_NE(edit->Button(), nullptr);
    // The focus is moved away first, otherwise the check after the press would pass even if the
    // button did nothing about it.
    other->setFocus();
    TVxSpinButton *button = edit->Button();
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(edit->hasFocus()); // the button gives the edit the focus
    EXPECT_EQ(edit->Value(), 1);
    // The press has already stepped to 1. In 500 ms the repeats at 400 and 500 add two more, which
    // makes 3.
    TTimer::AdvanceManualClock(500);
    EXPECT_EQ(edit->Value(), 3);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(2, 2));
    // Two pixels in from the lower right corner, which is in the bottom half under either way of
    // dividing the button.
    const QPoint lower(button->width() - 2, button->height() - 2);
    QTest::mouseClick(button, Qt::LeftButton, {}, lower);
    EXPECT_EQ(edit->Value(), 2);
}

TEST_F(TSpinEditFixture, WithoutEditorOnlyStepsChangeTheValue)
{
    edit->SetEditorEnabled(false);
    // The refused keys below would otherwise count as errors worth a beep.
    edit->SetBeepOnError(false);
    edit->SetValue(4);
    edit->setCursorPosition(1);
    QTest::keyClicks(edit, QStringLiteral("9"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("4"));
    QApplication::clipboard()->setText(QStringLiteral("77"));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    // Pasting is tried by two routes, the Ctrl+V key and a clipboard event sent to the edit, and
    // both must leave the text alone.
    TVxClipboardEvent paste(caPaste);
    QApplication::sendEvent(edit, &paste);
    EXPECT_EQ(edit->text(), QStringLiteral("4"));
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->Value(), 5);
}

TEST(VxSpinEdit, WithoutEditorDropsAndMiddleClicksPasteNothing)
{
    // The round with the editor enabled shows that the drop and the middle click do reach the
    // edit. Without it, the disabled round could pass because the helpers had no effect.
    for (const bool editorEnabled : {true, false}) {
        SCOPED_TRACE(editorEnabled ? "editor enabled" : "editor disabled");
        test::TMiddleClickCounter<TVxSpinEdit> edit;
        edit.SetEditorEnabled(editorEnabled);
        edit.SetValue(4);
        test::DropText(edit, QStringLiteral("77"));
        if (editorEnabled)
            EXPECT_TRUE(edit.text().contains(QStringLiteral("77"))) << edit.text().toStdString();
        else
            EXPECT_EQ(edit.text(), QStringLiteral("4"));
        edit.MiddleClick();
        EXPECT_EQ(edit.MiddleReleases, editorEnabled ? 1 : 0);
    }
}

TEST_F(TSpinEditFixture, ValueKinds)
{
    // Lies over the fixture's own override and is destroyed first, at the end of the test body, so
    // the two are undone in the reverse order.
    TFormatSettingsOverride comma(Settings(u',', u'.'));
    edit->SetValueType(vtFloat);
    edit->SetThousands(true);
    edit->SetValue(1234.5);
    EXPECT_EQ(edit->text(), QStringLiteral("1.234,50"));
    // The caret stands after the thousands point in "1.234,50". The decimal separator is at index
    // 5, so typing it again takes the caret to 6, just behind the existing one.
    edit->setCursorPosition(2);
    QTest::keyClicks(edit, QStringLiteral(","));
    EXPECT_EQ(edit->text(), QStringLiteral("1.234,50")); // only the caret moves
    EXPECT_EQ(edit->cursorPosition(), 6);

    // Changing the kind converts the current value: 1234.5 becomes the whole number 1234, which is
    // 4 * 256 + 13 * 16 + 2.
    edit->SetValueType(vtHex);
    EXPECT_EQ(edit->text(), QStringLiteral("4D2")); // 1234
    edit->SetValue(255);
    EXPECT_EQ(edit->text(), QStringLiteral("FF"));
    edit->setText(QStringLiteral("ff"));
    EXPECT_EQ(edit->Value(), 255);
    // Hex numbers have no digit groups, so the request is refused and the flag stays off.
    edit->SetThousands(true);
    EXPECT_FALSE(edit->Thousands());

    edit->SetValueType(vtFloat);
    // A float increment of 0.4 is legal, but would stop an integer edit from moving, so the change
    // of kind raises it to 1.
    edit->SetIncrement(0.4);
    edit->SetValueType(vtInteger);
    EXPECT_EQ(edit->Increment(), 1);
}

TEST_F(TSpinEditFixture, EnteringSelectsEverythingOnlyWithAutoSelect)
{
    EXPECT_TRUE(edit->AutoSelect());
    edit->SetValue(123);
    for (const bool autoSelect : {true, false}) {
        SCOPED_TRACE(autoSelect);
        edit->SetAutoSelect(autoSelect);
        // Taken away in each round so that the edit gets a fresh focus event. Tab is the reason
        // for which QLineEdit itself selects all its text, so the second round also shows that
        // this is held back when automatic selection is off.
        other->setFocus();
        edit->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(edit->selectedText(), autoSelect ? QStringLiteral("123") : QString());
    }
}

TEST_F(TSpinEditFixture, LeavingOutOfRangeWithoutCroppingKeepsTheFocus)
{
    edit->SetMaxValue(10);
    // Checks on leaving but does not crop, so the value 50 has to be reported and cannot be
    // quietly replaced by 10.
    edit->SetCheckOptions(CheckOptionBit(coCheckOnExit));
    edit->setText(QStringLiteral("50"));
    QStringList errors;
    // The error arises while the focus is changing, so the test receives it through the handler
    // and not with a try block. The handler refers to the local list, so the previous one must be
    // put back before the test ends.
    const TExceptionHandler previous = SetExceptionHandler([&](const std::exception &error) {
        errors.append(QString::fromUtf8(error.what()));
    });
    other->setFocus();
    // Lets pending events run while the handler is still in place, so that anything posted during
    // the change of focus is finished before the checks.
    QCoreApplication::processEvents();
    SetExceptionHandler(previous);
    EXPECT_EQ(errors, QStringList{QStringLiteral("Value must be between 0 and 10")});
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), QStringLiteral("50"));

    // With cropping among the options, leaving the edit brings 50 down to the maximum, with no
    // error.
    edit->SetCheckOptions(AllCheckOptions); // cropping
    other->setFocus();
    EXPECT_EQ(edit->text(), QStringLiteral("10"));
}

TEST(VxSpinEdit, SmokeAtScaleOneAndTwo)
{
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        // The edits are made after the window they belong to, so they are destroyed before it and
        // the window does not try to delete them. They are also made in the order in which Tab
        // visits them below.
        QWidget window;
        window.resize(320, 110);
        QLineEdit before(&window);
        before.setGeometry(10, 10, 140, 24);
        TVxSpinEdit diagonal(&window);
        diagonal.setGeometry(10, 44, 140, 24);
        diagonal.setAccessibleName(QStringLiteral("Rows to skip"));
        TVxSpinEdit classic(&window);
        classic.SetButtonKind(bkClassic);
        classic.setGeometry(170, 44, 140, 24);
        classic.setAccessibleName(QStringLiteral("Errors to allow"));
        TVxSpinEdit standard(&window);
        standard.SetButtonKind(bkStandard);
        standard.setGeometry(170, 78, 140, 24);
        diagonal.SetValue(1234);
        classic.SetValue(12);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        before.setFocus();
        QTest::keyClick(&before, Qt::Key_Tab);
        EXPECT_TRUE(diagonal.hasFocus());
        QTest::keyClick(&diagonal, Qt::Key_Tab);
        EXPECT_TRUE(classic.hasFocus());
        // The button lies inside the edit, right of the text.
        const QRect button(diagonal.ButtonWindow()->geometry());
        EXPECT_TRUE(diagonal.rect().contains(button));
        // The right text margin may begin at most 2 pixels left of the button, so the button takes
        // no more room from the text than it needs.
        EXPECT_GE(diagonal.width() - diagonal.textMargins().right(), button.left() - 2);
        EXPECT_EQ(diagonal.accessibleName(), QStringLiteral("Rows to skip"));
        const QImage image = Paint(window, ratio);
        // The size follows the ratio, 320 x 110 at one and 640 x 220 at two.
        EXPECT_EQ(image.size(), window.size() * ratio);
        // The directory is created first because saving an image does not create it. The ratio
        // goes into the file name, so the two rounds leave separate pictures to look at.
        QDir().mkpath(QStringLiteral(TOLVANE_ARTIFACT_DIR));
        image.save(QStringLiteral(TOLVANE_ARTIFACT_DIR "/VxSpinEdit-%1x.png").arg(int(ratio)));
    }
}
