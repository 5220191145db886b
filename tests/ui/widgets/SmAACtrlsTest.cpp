/*
 * Exercises the smoothed label and link label, from the pure calculations up to painted pixels.
 * Layout, fading and image mixing are tested without a widget; the rest sends events to real
 * controls and reads their state or renders them into an image. Fades run on a manual clock that
 * the tests advance in steps of 55 ms, so levels are exact and nothing waits. Addresses opened by
 * a link are collected by TOpenerFixture, which has to exist before the link is activated.
 */
#include "ui/widgets/SmAACtrls.h"

#include "tests/support/UiTestSupport.h"
#include "ui/base/UTimer.h"

#include <QEnterEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

using test::TOpenerFixture;

QImage Paint(QWidget &widget, qreal ratio)
{
    // The image has size times ratio real pixels, and the ratio set on it keeps the widget drawing
    // in its own coordinates. Loops over the result therefore count real pixels.
    QImage image(widget.size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    // A loud colour shows up areas that the widget leaves unpainted.
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

void Enter(QWidget &widget)
{
    // The event is sent straight to the widget, so no real pointer has to be over it.
    QEnterEvent event(QPointF(2, 2), widget.mapToGlobal(QPointF(2, 2)),
                      widget.mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(&widget, &event);
}

void Leave(QWidget &widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}

// How many pixels of the image are close to the colour.
int CountNear(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The sum is worked out before the comparison, so each pixel adds 1 or 0. Against pure
            // red, (235, 15, 15) differs by 20 + 15 + 15 = 50 and counts; (220, 20, 20) differs by
            // 75 and does not.
            count += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                         + std::abs(c.blue() - colour.blue()) < 60;
        }
    return count;
}

} // namespace

TEST(SmAALabelLayout, CaptionPlaces)
{
    using namespace SmAAFont;
    // With auto size the client becomes the text plus the border on both sides: 100 + 2 * 2 = 104
    // by 16 + 2 * 2 = 20. Otherwise the client stays and the text is placed in it: centred at (100
    // - 50) / 2 = 25, at the bottom at 40 - 16 - 7 = 17, at the right at 100 - 50 - 3 = 47.
    // Centring takes no account of the border, as the third case shows with its 7.
    const struct {
        QSize client, text; int border; bool autoSize; TAlignment alignment; TTextLayout layout;
        QSize size; QPoint position;
    } cases[] = {
        {{46, 12}, {100, 16}, 2, true, taLeftJustify, tlTop, {104, 20}, {2, 2}},
        {{100, 40}, {50, 16}, 0, false, taCenter, tlCenter, {100, 40}, {25, 12}},
        {{100, 40}, {50, 16}, 7, false, taCenter, tlBottom, {100, 40}, {25, 17}},
        {{100, 40}, {50, 16}, 3, false, taRightJustify, tlTop, {100, 40}, {47, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.position.x());
        const TSmCaptionPlace place = SmLayOutCaption(c.client, c.text, c.border, c.autoSize,
                                                      c.alignment, c.layout);
        EXPECT_EQ(place.ClientSize, c.size);
        EXPECT_EQ(place.Position, c.position);
    }
}

TEST(SmAALinkLabelFade, DefaultsTakeTwelveTicksEachWay)
{
    TSmFade fade;
    ASSERT_TRUE(fade.Start(true, true, 600));
    int ticks = 0;
    // Tick returns false on the step that completes the fade, so the loop misses that one and the
    // check adds it. Eleven steps of 23 reach 253; the twelfth would be 276 and is held at 255.
    while (fade.Tick(55, 600))
        ++ticks;
    EXPECT_EQ(ticks + 1, 12); // 23 a tick: the twelfth passes 255
    EXPECT_EQ(fade.Level(), 255);
    ASSERT_TRUE(fade.Start(false, true, 600));
    EXPECT_TRUE(fade.Tick(55, 600));
    // One step back from the full level: 255 - 23 = 232.
    EXPECT_EQ(fade.Level(), 232);
    // Without a fade, or with no delay to spread it over, the look changes at once.
    EXPECT_FALSE(fade.Start(true, false, 600));
    EXPECT_EQ(fade.Level(), 255);
    EXPECT_FALSE(fade.Start(false, true, 0));
    EXPECT_EQ(fade.Level(), 0);
}

TEST(SmAALinkLabelFade, MixingMovesEachByteTowardsTheHotPicture)
{
    // The sizes differ on purpose: the mix covers what both pictures share, the smaller width 3
    // and the smaller height 2.
    QImage normal(4, 2, QImage::Format_RGB32), hot(3, 3, QImage::Format_RGB32);
    normal.fill(QColor(0, 100, 200));
    hot.fill(QColor(200, 100, 0));
    const QImage half = SmMixImages(normal, hot, 128);
    EXPECT_EQ(half.size(), QSize(3, 2));
    // Halfway, red has risen from 0 to 100, blue has fallen from 200 to 100, and green is equal in
    // both pictures and stays.
    EXPECT_EQ(half.pixel(2, 1), qRgb(100, 100, 100));
    EXPECT_EQ(SmMixImages(normal, hot, 0).pixel(0, 0), normal.pixel(0, 0));
    // The full level must give the hot picture exactly, without a rounding loss that would leave
    // the colour slightly off.
    EXPECT_EQ(SmMixImages(normal, hot, 255).pixel(0, 0), hot.pixel(0, 0));
}

TEST(SmAALabel, AutoSizeKeepsTheBorderFreeAroundTheCaption)
{
    TSmAALabel label;
    label.SetCaption(QStringLiteral("Smoothed caption"));
    label.SetBorder(2);
    const QSize text = label.MeasureCaption();
    EXPECT_EQ(label.CaptionPosition(), QPoint(2, 2));
    // The border of 2 lies on both sides, hence 4 more in each direction.
    EXPECT_EQ(label.size(), text + QSize(4, 4));
    EXPECT_EQ(label.sizeHint(), text + QSize(4, 4));
    EXPECT_EQ(label.accessibleName(), QStringLiteral("Smoothed caption"));
    // The caption is painted dark on the window colour, inside the label.
    const QImage shot = Paint(label, 1);
    // Smoothing blends many edge pixels with the background, so the test asks for just a few that
    // come close to the text colour.
    EXPECT_GT(CountNear(shot, label.palette().color(QPalette::WindowText)), 10);
}

TEST(SmAALinkLabel, ClickAndKeysOpenTheAddress)
{
    TOpenerFixture opener;
    TSmAALinkLabel link;
    link.SetCaption(QStringLiteral("Download the driver"));
    link.HotLink().SetURL(QStringLiteral("https://example.org/driver"));
    QSignalSpy clicked(&link, &TSmAAGraphicControl::OnClick);
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::keyClick(&link, Qt::Key_Return);
    QTest::keyClick(&link, Qt::Key_Space);
    QTest::keyClick(&link, Qt::Key_A); // not an activation
    // The mouse click, Return and Space each open the address once; the letter adds nothing.
    EXPECT_EQ(opener.Recorder->Opened, QStringList(3, QStringLiteral("https://example.org/driver")));
    EXPECT_EQ(clicked.count(), 3);

    // Without an address the click is still reported, which is why the two counts part here: three
    // openings, four clicks.
    link.HotLink().SetURL(QString());
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(opener.Recorder->Opened.size(), 3); // nothing to open: only the click
    EXPECT_EQ(clicked.count(), 4);
    EXPECT_EQ(link.accessibleName(), QStringLiteral("Download the driver"));
    EXPECT_EQ(link.focusPolicy(), Qt::StrongFocus);
}

// A label with a click handler is a control of its own: Tab reaches it and Space or Return
// click it. Its handler going takes that away again.
TEST(SmAALabel, AClickedLabelTakesTheFocusAndTheKeysOfAClick)
{
    TSmAALabel label;
    label.SetCaption(QStringLiteral("Wizard - 1 File To 1 Table"));
    EXPECT_EQ(label.focusPolicy(), Qt::NoFocus);
    int clicks = 0;
    // Connecting to OnClick is itself what makes the label focusable; no other call is made
    // between the two policy checks.
    const QMetaObject::Connection handler =
        QObject::connect(&label, &TSmAAGraphicControl::OnClick, [&] { ++clicks; });
    EXPECT_EQ(label.focusPolicy(), Qt::StrongFocus);
    QTest::keyClick(&label, Qt::Key_Return);
    QTest::keyClick(&label, Qt::Key_Enter);
    QTest::keyClick(&label, Qt::Key_Space);
    QTest::keyClick(&label, Qt::Key_A); // not a click
    EXPECT_EQ(clicks, 3);
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(clicks, 4);
    EXPECT_EQ(label.accessibleName(), QStringLiteral("Wizard - 1 File To 1 Table"));
    QObject::disconnect(handler);
    // Lets posted events run, so that the check does not depend on the disconnect taking effect
    // immediately.
    QApplication::processEvents();
    EXPECT_EQ(label.focusPolicy(), Qt::NoFocus);
}

TEST(SmAALabels, AFocusedLabelShowsTheFocusMark)
{
    // Both factories return the base pointer and capture nothing, so they convert to the one
    // function pointer type used in the table.
    const auto clickedLabel = [](QWidget *parent) -> TSmAALabel * {
        auto *label = new TSmAALabel(parent);
        QObject::connect(label, &TSmAAGraphicControl::OnClick, [] {});
        return label;
    };
    const auto linkLabel = [](QWidget *parent) -> TSmAALabel * {
        return new TSmAALinkLabel(parent);
    };
    const struct
    {
        const char *kind;
        TSmAALabel *(*make)(QWidget *parent);
    } cases[] = {{"label with a click handler", clickedLabel}, {"link label", linkLabel}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        QWidget form;
        auto *layout = new QVBoxLayout(&form);
        auto *edit = new QLineEdit(&form);
        TSmAALabel *label = c.make(&form);
        label->SetCaption(QStringLiteral("Download DB2 CLI Driver"));
        layout->addWidget(edit);
        layout->addWidget(label);
        form.show();
        // A widget has the focus only while its window is the active one, so showing the form is
        // not enough.
        QApplication::setActiveWindow(&form);
        // The focus starts elsewhere, so the label has to take it over.
        edit->setFocus();
        label->setFocus(Qt::OtherFocusReason); // from code: no tab has been pressed in the window
        ASSERT_TRUE(label->hasFocus());
        // The style draws the mark around the caption, above and below it where the text never
        // reaches: in the middle of the top and bottom rows one of the three outermost pixels
        // takes the mark's colour.
        const QImage focused = Paint(*label, 1);
        const int background = label->palette().color(QPalette::Button).lightness();
        const QRect box = focused.rect();
        // Walks three pixels inwards from an edge and looks for one whose lightness is more than
        // 40 away from the button colour. The tolerance leaves the exact place and shade of the
        // mark to the style.
        const auto marked = [&](QPoint at, QPoint inward) {
            for (int step = 0; step < 3; ++step)
                if (std::abs(focused.pixelColor(at + step * inward).lightness() - background) > 40)
                    return true;
            return false;
        };
        EXPECT_TRUE(marked(QPoint(box.center().x(), box.top()), QPoint(0, 1)));
        EXPECT_TRUE(marked(QPoint(box.center().x(), box.bottom()), QPoint(0, -1)));
    }
}

TEST(SmAALinkLabel, HoverFadesInAndOutOnTheTimer)
{
    TSmAALinkLabel link;
    link.SetCaption(QStringLiteral("Update available"));
    link.HotLink().SetColor(Qt::red);
    Paint(link, 1);
    QSignalSpy entered(&link, &TSmAAGraphicControl::OnMouseEnter);
    Enter(link);
    // Entering starts the fade but does not advance it: the link is hot at once, while its level
    // is still 0.
    EXPECT_EQ(entered.count(), 1);
    EXPECT_TRUE(link.Hot());
    EXPECT_EQ(link.HotLevel(), 0);
    // Eleven ticks of 23 give 253, one short of the end, so the fade is still running; the next
    // tick completes it and returns the state to fsNone.
    TTimer::AdvanceManualClock(55 * 11);
    EXPECT_EQ(link.HotLevel(), 253);
    EXPECT_EQ(link.FadeState(), TSmFade::fsIn);
    TTimer::AdvanceManualClock(55);
    EXPECT_EQ(link.HotLevel(), 255);
    EXPECT_EQ(link.FadeState(), TSmFade::fsNone);
    EXPECT_GT(CountNear(Paint(link, 1), Qt::red), 10); // the hot colour shows

    Leave(link);
    EXPECT_FALSE(link.Hot());
    // Six ticks down from 255 leave a level in between; six more make the twelve needed to reach
    // 0.
    TTimer::AdvanceManualClock(55 * 6);
    EXPECT_GT(link.HotLevel(), 0);
    EXPECT_LT(link.HotLevel(), 255);
    TTimer::AdvanceManualClock(55 * 6);
    EXPECT_EQ(link.HotLevel(), 0);
    // Once faded out, no trace of the hot colour may remain.
    EXPECT_EQ(CountNear(Paint(link, 1), Qt::red), 0);
}

TEST(SmAALinkLabel, WithoutFadeTheHotLookComesAndGoesAtOnce)
{
    TSmAALinkLabel link;
    link.SetCaption(QStringLiteral("Home page"));
    link.HotLink().SetFade(false);
    Paint(link, 1);
    Enter(link);
    // The clock is not advanced in this test, so the level has to change within the event itself.
    EXPECT_EQ(link.HotLevel(), 255);
    Leave(link);
    EXPECT_EQ(link.HotLevel(), 0);
}

TEST(SmAALinkLabel, ADisabledLinkIgnoresTheMouse)
{
    TOpenerFixture opener;
    TSmAALinkLabel link;
    link.SetCaption(QStringLiteral("Home page"));
    link.HotLink().SetURL(QStringLiteral("https://example.org"));
    Paint(link, 1);
    Enter(link);
    // Three ticks in, the fade is under way, so disabling has something to stop.
    TTimer::AdvanceManualClock(55 * 3);
    link.setEnabled(false); // stops the fade
    EXPECT_EQ(link.HotLevel(), 0);
    EXPECT_EQ(link.FadeState(), TSmFade::fsNone);
    Enter(link);
    EXPECT_EQ(link.HotLevel(), 0);
    // Moving the clock on shows that entering the disabled link has not started a fade that would
    // appear a tick later.
    TTimer::AdvanceManualClock(55 * 3);
    EXPECT_EQ(link.HotLevel(), 0);
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(opener.Recorder->Opened.isEmpty());
}

TEST(SmAALabels, SmokeAtScaleOneAndTwo)
{
    TOpenerFixture opener;
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *edit = new QLineEdit(&form);
    edit->setAccessibleName(QStringLiteral("Folder"));
    auto *label = new TSmAALabel(&form);
    label->SetCaption(QStringLiteral("A new version of the program is available."));
    auto *link = new TSmAALinkLabel(&form);
    link->SetCaption(QStringLiteral("Download DB2 CLI Driver"));
    link->HotLink().SetUnderLine(true);
    layout->addWidget(edit);
    layout->addWidget(label, 0, Qt::AlignLeft); // at their own size, to show any clipping
    layout->addWidget(link, 0, Qt::AlignLeft);
    form.adjustSize();
    QWidget *next = edit->nextInFocusChain();
    // The focus chain is a ring that also holds widgets Tab skips, such as the plain label. The
    // walk is sure to end, at the latest back at the edit, which accepts Tab.
    while (!(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    EXPECT_EQ(next, link); // the plain label takes no focus
    EXPECT_EQ(link->accessibleName(), QStringLiteral("Download DB2 CLI Driver"));

    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        // The cast gives both list entries the same type, which the braced list needs.
        for (TSmAALabel *shown : {label, static_cast<TSmAALabel *>(link)}) {
            EXPECT_LE(shown->MeasureCaption().width(), shown->width());
            // The caption's last letter lies inside the label: dark pixels near its right end.
            const QImage shot = Paint(*shown, ratio);
            // Stays -1 if no dark pixel is found, which fails the check below. Columns are visited
            // from left to right, so the last hit is the rightmost one.
            int right = -1;
            for (int x = 0; x < shot.width(); ++x)
                for (int y = 0; y < shot.height(); ++y)
                    if (qGray(shot.pixel(x, y)) < 80)
                        right = x;
            // The margin of 12 is in label units and is scaled by the ratio to match the real
            // pixels of the image.
            EXPECT_GT(right, shot.width() - 12 * ratio);
            EXPECT_LT(right, shot.width());
        }
        Paint(*link, ratio);
        Enter(*link);
        // Twelve ticks finish the fade, so the saved picture shows the link fully hot.
        TTimer::AdvanceManualClock(55 * 12);
        const QImage shot = Paint(form, ratio);
        Leave(*link);
        // Fades the link out again, so the pass at the second ratio starts from the normal look.
        TTimer::AdvanceManualClock(55 * 12);
        // Saving does not create missing folders, so the folder is made first.
        QDir().mkpath(QStringLiteral(TOLVANE_ARTIFACT_DIR));
        EXPECT_TRUE(shot.save(
            QStringLiteral(TOLVANE_ARTIFACT_DIR "/aa-labels-x%1.png").arg(int(ratio))));
    }
}

TEST(SmAALabel, TransparentLabelsShowTheParentAndOpaqueOnesTheirColour)
{
    QWidget parent;
    parent.resize(200, 60);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, QColor(200, 30, 30));
    parent.setPalette(palette);
    parent.setAutoFillBackground(true);
    TSmAALabel label(&parent);
    label.SetCaption(QStringLiteral("Over the parent"));
    label.move(10, 10);
    label.Effect().SetBackColor(QColor(30, 200, 30));
    // The corner pixel lies outside the caption and shows the background alone. The same label is
    // used for both checks, so just the transparency setting differs.
    EXPECT_EQ(Paint(label, 1).pixel(0, 0), qRgb(30, 200, 30));
    label.Effect().SetTransparent(true);
    EXPECT_EQ(Paint(label, 1).pixel(0, 0), qRgb(200, 30, 30));
}

TEST(SmAALabel, ATransparentLabelShowsTheSiblingsBeneathIt)
{
    QWidget parent;
    parent.resize(200, 80);
    // Makes a coloured block owned by the parent and returns it, so that the caller can hide it.
    const auto filled = [&](QColor colour, QRect place) {
        auto *block = new QWidget(&parent);
        QPalette palette = block->palette();
        palette.setColor(QPalette::Window, colour);
        block->setPalette(palette);
        block->setAutoFillBackground(true);
        block->setGeometry(place);
        return block;
    };
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, QColor(200, 30, 30));
    parent.setPalette(palette);
    parent.setAutoFillBackground(true);
    filled(QColor(30, 30, 200), QRect(0, 0, 40, 40));   // beneath: shows through
    filled(QColor(30, 200, 30), QRect(0, 40, 40, 40))->hide(); // hidden: does not
    // Created after the blocks, the label lies above them in the stacking order. It has no
    // caption, so no text covers the pixels tested.
    TSmAALabel label(&parent);
    // Otherwise the label could choose its own size and miss the tested points.
    label.SetAutoSize(false);
    label.setGeometry(20, 20, 120, 40);
    label.Effect().SetTransparent(true);
    // Children count as visible only when the parent is shown, and the test tells visible siblings
    // from hidden ones.
    parent.show();
    const QImage shot = parent.grab().toImage();
    // The label covers x 20 to 139 and y 20 to 59. Point (21, 21) lies over the blue block, (21,
    // 55) over the hidden green one, and (100, 21) right of both, where the parent's red must
    // appear.
    EXPECT_EQ(shot.pixel(21, 21), qRgb(30, 30, 200)) << "the sibling beneath the label";
    EXPECT_EQ(shot.pixel(21, 55), qRgb(200, 30, 30)) << "a hidden sibling is not drawn";
    EXPECT_EQ(shot.pixel(100, 21), qRgb(200, 30, 30)) << "the parent's face beside it";
}

TEST(SmAALabel, DoubleClickAndContextPopupAreReported)
{
    TSmAALabel label;
    label.SetCaption(QStringLiteral("Twice"));
    label.show();
    int doubleClicks = 0;
    QPoint popupAt;
    bool handle = false;
    QObject::connect(&label, &TSmAAGraphicControl::OnDblClick, [&] { ++doubleClicks; });
    QObject::connect(&label, &TSmAAGraphicControl::OnContextPopup,
                     [&](QPoint at, bool &handled) {
                         popupAt = at;
                         // The flag is passed by reference, so the handler's answer gets back to
                         // the label, which accepts the event or leaves it ignored accordingly.
                         handled = handle;
                     });
    QTest::mouseDClick(&label, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(doubleClicks, 1);
    for (const bool handled : {false, true}) {
        handle = handled;
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(4, 5), label.mapToGlobal(QPoint(4, 5)));
        QApplication::sendEvent(&label, &menu);
        EXPECT_EQ(popupAt, QPoint(4, 5));
        EXPECT_EQ(menu.isAccepted(), handled) << "unhandled, the parent offers its menu";
    }
}

TEST(SmAALabel, ParentEffectDecidesWhetherColourAndFontFollowTheParent)
{
    QWidget parent;
    TSmAALabel label(&parent);
    EXPECT_TRUE(label.ParentEffect().ParentColor());
    EXPECT_TRUE(label.ParentEffect().ParentFont());
    // Both links to the parent are cut before the parent changes, so its new font and colour must
    // not reach the label.
    label.ParentEffect().SetParentFont(false);
    label.ParentEffect().SetParentColor(false);
    QFont big = parent.font();
    big.setPointSize(20);
    parent.setFont(big);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, QColor(1, 2, 3));
    parent.setPalette(palette);
    EXPECT_NE(label.font().pointSize(), 20);
    EXPECT_NE(label.palette().color(QPalette::Window), QColor(1, 2, 3));
    // Switching the links on again takes over what the parent has now; the parent does not have to
    // change once more.
    label.ParentEffect().SetParentFont(true);
    label.ParentEffect().SetParentColor(true);
    EXPECT_TRUE(label.ParentEffect().ParentFont());
    EXPECT_EQ(label.font().pointSize(), 20);
    EXPECT_EQ(label.palette().color(QPalette::Window), QColor(1, 2, 3));
}
