// The markup link label control: clicks and keys on links, link states, height and placement.
#include "ui/widgets/VxLinkLabel.h"

#include "tests/support/EventCounter.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/UiTestSupport.h"

#include "WidgetTestSupport.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tolvane {
namespace {

using namespace LinkLabel;
using test::Paint;
using test::TOpenerFixture;

// Pixels close to the colour (text edges are smoothed).
int CountColor(const QImage &image, QColor color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            count += std::abs(pixel.red() - color.red()) < 60
                     && std::abs(pixel.green() - color.green()) < 60
                     && std::abs(pixel.blue() - color.blue()) < 60;
        }
    return count;
}

// A point inside the n-th link's first rectangle, in client coordinates.
QPoint LinkPoint(TVxLinkLabel &label, int number)
{
    const auto links = label.NodeTree()->GetTopLevelNodeEnumerator(TNodeClass::Of<TLinkNode>());
    TNode *node = nullptr;
    for (int i = 0; i <= number; ++i)
        node = links->GetNext();
    const QRect rect = static_cast<TLinkNode *>(node)->GetRectEnumerator()->GetNext();
    return rect.center() + label.NodeTree()->Root().StartingPoint();
}

TEST(VxLinkLabel, ClickOnLinkFiresLinkClickAndPlainTextOnlyClick)
{
    TVxLinkLabel label;
    label.resize(300, 17);
    label.SetCaption(QStringLiteral("Read <link=https://example.org/a>the guide</link> now"));
    QSignalSpy clicks(&label, &TVxCustomLinkLabel::OnClick);
    QSignalSpy links(&label, &TVxCustomLinkLabel::OnLinkClick);

    QTest::mouseClick(&label, Qt::LeftButton, {}, LinkPoint(label, 0));
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0][0].toInt(), 0);
    EXPECT_EQ(links[0][1].toString(), QStringLiteral("the guide"));
    EXPECT_EQ(links[0][2].toString(), QStringLiteral("https://example.org/a"));
    EXPECT_EQ(clicks.size(), 1);

    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(3, 5));
    EXPECT_EQ(links.size(), 1);
    EXPECT_EQ(clicks.size(), 2);
}

// Links are clicked by the mouse and, the label having the focus, by Return, Enter or Space on
// the link Tab walked to; each click fires OnLinkClick with the link's number, text and
// parameter. The label opens nothing itself, listened to or not: its form decides.
TEST(VxLinkLabel, LinksFireLinkClickByMouseAndKeyboardAndOpenNothingThemselves)
{
    TOpenerFixture opener;
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *edit = new QLineEdit(&form);
    auto *label = new TVxLinkLabel(&form);
    auto *after = new QLineEdit(&form);
    layout->addWidget(edit);
    layout->addWidget(label);
    layout->addWidget(after);
    label->SetCaption(QStringLiteral("See <link=https://a.example>one</link> or "
                                     "<link=https://b.example>two</link>."));
    form.show();
    QApplication::setActiveWindow(&form);
    edit->setFocus();

    QTest::mouseClick(label, Qt::LeftButton, {}, LinkPoint(*label, 1));
    EXPECT_TRUE(opener.Recorder->Opened.isEmpty());

    QSignalSpy clicks(label, &TVxCustomLinkLabel::OnLinkClick);
    QTest::mouseClick(label, Qt::LeftButton, {}, LinkPoint(*label, 1));
    QTest::keyClick(edit, Qt::Key_Tab);
    ASSERT_TRUE(label->hasFocus());
    QTest::keyClick(label, Qt::Key_Return);
    QTest::keyClick(label, Qt::Key_Tab);
    ASSERT_TRUE(label->hasFocus()); // on the second link
    QTest::keyClick(label, Qt::Key_Space);
    QTest::keyClick(label, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    QTest::keyClick(after, Qt::Key_Backtab);
    ASSERT_TRUE(label->hasFocus()); // back on the last link
    QTest::keyClick(label, Qt::Key_Enter);

    QStringList fired;
    for (const QList<QVariant> &click : clicks)
        fired << QStringLiteral("%1 %2 %3").arg(click[0].toInt()).arg(click[1].toString(),
                                                                      click[2].toString());
    EXPECT_EQ(fired, (QStringList{"1 two https://b.example", "0 one https://a.example",
                                  "1 two https://b.example", "1 two https://b.example"}));
    EXPECT_TRUE(opener.Recorder->Opened.isEmpty());
    EXPECT_EQ(label->accessibleName(), QStringLiteral("See one or two."));
}

TEST(VxLinkLabel, LinkStatesFollowTheMouse)
{
    for (const bool hotLinks : {false, true}) {
        SCOPED_TRACE(hotLinks);
        TVxLinkLabel label;
        label.resize(300, 17);
        label.SetCaption(QStringLiteral("plain <link=x>link text</link>"));
        label.SetHotLinks(hotLinks);
        label.SetLinkColorHot(clLime);
        label.show();
        auto *link = static_cast<TLinkNode *>(
            label.NodeTree()->Root().GetFirstNodeOfClass(TNodeClass::Of<TLinkNode>()));
        const QPoint onLink = LinkPoint(label, 0);

        QTest::mouseMove(&label, onLink);
        EXPECT_EQ(link->State(), hotLinks ? lsHot : lsNormal);
        EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(CountColor(Paint(label, 1), QColor(0, 255, 0)) > 0, hotLinks);

        QTest::mouseMove(&label, QPoint(2, 5));
        EXPECT_EQ(link->State(), lsNormal);
        EXPECT_NE(label.cursor().shape(), Qt::PointingHandCursor);

        QTest::mousePress(&label, Qt::LeftButton, {}, onLink);
        EXPECT_EQ(link->State(), lsClicked);
        QTest::mouseMove(&label, QPoint(2, 5)); // a clicked link stays clicked
        EXPECT_EQ(link->State(), lsClicked);
        QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(2, 5));
        EXPECT_EQ(link->State(), lsNormal);
    }
}

TEST(VxLinkLabel, HeightFollowsTheTextAndLayoutPlacesIt)
{
    TVxLinkLabel label;
    label.show();
    label.SetMarginWidth(2);
    label.SetMarginHeight(2);
    const int lineHeight = label.fontMetrics().size(Qt::TextSingleLine, QStringLiteral("Yy")).height();
    label.SetCaption(QStringLiteral("Configure DB2 CLI Driver"));
    EXPECT_EQ(label.height(), lineHeight + 4);
    label.resize(label.fontMetrics().horizontalAdvance(QStringLiteral("Configure DB2")) + 8,
                 label.height());
    EXPECT_EQ(label.height(), 2 * lineHeight + 4); // wrapped onto two lines

    label.SetAutoHeight(false);
    label.resize(label.width(), lineHeight); // shorter than the text
    const struct
    {
        TTextLayout layout;
        int top;
    } cases[] = {{tlTop, 2}, {tlCenter, 2}, {tlBottom, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.layout);
        label.SetLayout(c.layout);
        label.NeededHeight();
        EXPECT_EQ(label.NodeTree()->Root().StartingPoint(), QPoint(2, c.top));
    }
    label.resize(label.width(), 2 * lineHeight + 24);
    label.SetLayout(tlBottom);
    label.NeededHeight();
    EXPECT_EQ(label.NodeTree()->Root().StartingPoint().y(), 22); // inner bottom less the text
}

// A line as wide as the label's inner width less one pixel stays on one line; one pixel
// narrower and its last word wraps. (The layout's right edge is the image's last column.)
TEST(VxLinkLabel, ALineThatFillsTheWidthStaysOnOneLine)
{
    for (const int margin : {0, 3}) {
        SCOPED_TRACE(margin);
        TVxLinkLabel label;
        label.show();
        label.SetMarginWidth(margin);
        label.SetCaption(QStringLiteral("Configure DB2"));
        const QFontMetrics metrics = label.fontMetrics();
        const int lineHeight = metrics.size(Qt::TextSingleLine, QStringLiteral("Yy")).height();
        const int line = metrics.horizontalAdvance(QStringLiteral("Configure "))
                         + metrics.horizontalAdvance(QStringLiteral("DB2"));
        const struct {
            int width;
            int lines;
        } cases[] = {{line + 1 + 2 * margin, 1}, {line + 2 * margin, 2}};
        for (const auto &c : cases) {
            SCOPED_TRACE(c.width);
            label.resize(c.width, label.height());
            EXPECT_EQ(label.height(), c.lines * lineHeight);
        }
    }
}

// In a layout with room to spare (a dialog taller than its controls) the label takes the
// text's height, and the window goes idle: the label neither resizes itself against the layout
// nor asks it again. (Each asked for the other once without end, and the window kept a core
// busy.)
TEST(VxLinkLabel, InALayoutTheHeightSettlesWithoutMoreEvents)
{
    for (const bool grid : {false, true}) {
        SCOPED_TRACE(grid);
        QWidget form;
        auto *label = new TVxLinkLabel(&form);
        label->SetCaption(QStringLiteral("<link>Configure DB2 CLI Driver</link>"));
        if (grid) {
            auto *layout = new QGridLayout(&form);
            layout->addWidget(new QLineEdit(&form), 0, 0);
            layout->addWidget(label, 1, 0, 1, 2);
        } else {
            (new QVBoxLayout(&form))->addWidget(label);
        }
        form.resize(300, 240);
        form.show();
        QTest::qWait(20);
        test::TEventCounter counter({QEvent::Resize, QEvent::LayoutRequest});
        for (int round = 0; round < 20; ++round)
            QCoreApplication::processEvents();
        EXPECT_EQ(counter.Count(), 0) << counter.Receivers().toStdString();
        EXPECT_EQ(label->height(), label->NeededHeight());
    }
    // Alone, the label follows its text.
    TVxLinkLabel alone;
    alone.SetCaption(QStringLiteral("Configure DB2 CLI Driver"));
    alone.show();
    alone.resize(alone.width(), 90);
    EXPECT_EQ(alone.height(), alone.NeededHeight());
}

// Pixels of exactly the colour: the underline of a link is drawn solid in its colour.
int CountExact(const QImage &image, QColor color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).rgb() == color.rgb();
    return count;
}

QPalette DarkPalette()
{
    QPalette palette(QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    palette.setColor(QPalette::Link, QColor(0x5a, 0xa0, 0xf0));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x7f, 0x7f, 0x7f));
    return palette;
}

TEST(VxLinkLabel, LinksAreBlueTextFollowsThePaletteAndDisabledIsGreyed)
{
    const QPalette light = QApplication::palette();
    const struct {
        const char *name;
        QPalette palette;
        bool enabled;
    } cases[] = {{"light", light, true}, {"dark", DarkPalette(), true},
                 {"dark, disabled", DarkPalette(), false}, {"light, disabled", light, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TVxLinkLabel label;
        label.setPalette(c.palette);
        label.setFixedWidth(220);
        label.SetCaption(QStringLiteral("Read <link=help>the help</link> first."));
        label.setEnabled(c.enabled);
        EXPECT_EQ(label.LinkColor(), TColor(0xFF0000)); // blue, whatever the palette
        const QImage shot = Paint(label, 1);
        const QColor link(0, 0, 255);
        const QColor greyed = c.palette.color(QPalette::Disabled, QPalette::WindowText);
        if (c.enabled) {
            EXPECT_GT(CountExact(shot, link), 10);
        } else {
            EXPECT_EQ(CountExact(shot, link), 0);
            EXPECT_EQ(CountExact(shot, c.palette.color(QPalette::Active, QPalette::WindowText)), 0);
            EXPECT_GT(CountExact(shot, greyed), 10);
        }
    }
}

// Plain text takes the palette's window text, as the logon form's blue label does, whether the
// palette comes before the caption or after it.
// The text takes the palette's (active) window text, also when the caption or the palette
// came while the label was disabled.
TEST(VxLinkLabel, PlainTextIsDrawnInThePalettesWindowText)
{
    const QColor blue(0, 0, 255);
    const QColor grey(128, 128, 128);
    for (const bool paletteFirst : {true, false}) {
        for (const bool setWhileDisabled : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (paletteFirst ? "palette, then caption" : "caption, then palette")
                         << (setWhileDisabled ? ", while disabled" : ""));
            TVxLinkLabel label;
            QFont font = label.font();
            font.setUnderline(true);
            label.setFont(font);
            QPalette palette = label.palette();
            palette.setColor(QPalette::WindowText, blue);
            palette.setColor(QPalette::Disabled, QPalette::WindowText, grey);
            palette.setColor(QPalette::Text, Qt::black);
            label.setEnabled(!setWhileDisabled);
            if (paletteFirst)
                label.setPalette(palette);
            label.SetCaption(QStringLiteral("Configure DB2 CLI Driver"));
            if (!paletteFirst)
                label.setPalette(palette);
            label.setEnabled(true);
            const QImage shot = Paint(label, 1);
            EXPECT_GT(CountExact(shot, blue), 10);
            EXPECT_EQ(CountExact(shot, grey), 0);
            EXPECT_EQ(CountExact(shot, Qt::black), 0);
        }
    }
}

TEST(VxLinkLabel, AFocusedLabelShowsTheFocusMark)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *edit = new QLineEdit(&form);
    auto *label = new TVxLinkLabel(&form);
    label->SetCaption(QStringLiteral("Configure DB2 CLI Driver"));
    layout->addWidget(edit);
    layout->addWidget(label);
    form.show();
    QApplication::setActiveWindow(&form);
    edit->setFocus();
    const QImage unfocused = label->grab().toImage();
    label->setFocus(Qt::OtherFocusReason); // from code: no tab has been pressed in the window
    ASSERT_TRUE(label->hasFocus());
    EXPECT_NE(label->grab().toImage(), unfocused);
}

TEST(VxLinkLabel, SmokeAtScaleOneAndTwo)
{
    TOpenerFixture opener;
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *edit = new QLineEdit(&form);
    edit->setAccessibleName(QStringLiteral("User"));
    auto *label = new TVxLinkLabel(&form);
    label->SetCaption(QStringLiteral("Configure DB2 CLI Driver"));
    label->SetLinkStyle(fsUnderline);
    auto *markup = new TVxLinkLabel(&form);
    markup->setFixedWidth(220);
    markup->SetCaption(QStringLiteral("Some <b>bold</b>, <i>italic</i> and <color=clRed>red</color> "
                                      "text with <link=https://example.org>a link</link> that "
                                      "wraps.<p>A new paragraph."));
    layout->addWidget(edit);
    layout->addWidget(label);
    layout->addWidget(markup);
    form.show();
    QApplication::setActiveWindow(&form);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(label->hasFocus());
    QTest::keyClick(label, Qt::Key_Tab);
    EXPECT_TRUE(markup->hasFocus());
    EXPECT_EQ(label->accessibleName(), QStringLiteral("Configure DB2 CLI Driver"));
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        EXPECT_GE(markup->height(), markup->NeededHeight());
        const QImage shot = Paint(form, ratio);
        QDir().mkpath(QStringLiteral(TOLVANE_ARTIFACT_DIR));
        ASSERT_TRUE(shot.save(
            QStringLiteral(TOLVANE_ARTIFACT_DIR "/link-label-x%1.png").arg(int(ratio))));
        EXPECT_GT(CountColor(shot, QColor(0, 0, 255)), 10); // the link in blue
    }
}

} // namespace
} // namespace tolvane
