/*
 * Checks a wizard image that shows steps as a tree of boxes with the current step's comment near
 * the bottom. The functions for the tree layout and the gradient are tested with plain numbers,
 * the step list by its captions, comments and change callback, and the widget by painting it and
 * reading pixels. The layout numbers return in the widget tests, where pixel and click positions
 * come from the tree of a 137 x 442 image. Click tests paint first, because painting lays out the
 * rectangles that clicks are matched against.
 */
#include "ui/widgets/SmWizardImage.h"

#include "tests/support/UiTestSupport.h"

#include "WidgetTestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolvane;
using test::Paint;

namespace {

// Builds middle + 2 steps, so Steps(3) has indices 0 to 4, and the middle step numbered i sits at
// index i.
QStringList Steps(int middle)
{
    QStringList lines{QStringLiteral("Start=Welcome")};
    for (int i = 1; i <= middle; ++i)
        lines.append(QStringLiteral("Step %1=Comment %1").arg(i));
    lines.append(QStringLiteral("Finish=Done"));
    return lines;
}

// The image as painted at a device pixel ratio.

} // namespace

TEST(SmWizardSteps, TheTreeOfTheFormsImage)
{
    // 137 x 442 with three visible middle steps: span 258, gap 51.75 rounds to 52.
    const TSmWizardTree tree = LayOutWizardTree({true, true, true, true, true}, {}, 442);
    ASSERT_EQ(tree.Boxes.size(), 5u);
    EXPECT_EQ(tree.Gap, 52);
    // The ends lie at 12 and 12 + 258 = 270. The middle boxes follow each other by box height plus
    // gap, 17 + 52 = 69: 72, 141, 210.
    const int tops[] = {12, 72, 141, 210, 270};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tree.Boxes[size_t(i)].top(), tops[i]);
        EXPECT_EQ(tree.Boxes[size_t(i)].left(), i == 0 || i == 4 ? 8 : 28);
        EXPECT_EQ(tree.Boxes[size_t(i)].size(), QSize(16, 17));
    }
    // The left column runs from under the first box to the top of the last.
    EXPECT_EQ(tree.Lines.back(), QRect(16, 29, 1, 270 - 29));
}

TEST(SmWizardSteps, HiddenAndMissingMiddleSteps)
{
    // A tree needs at least one visible step between the first and the last; {true, false, true}
    // has a middle step, but a hidden one.
    const struct { std::vector<bool> visible; bool tree; } cases[] = {
        {{true, true}, false},
        {{true, false, true}, false},
        {{true, false, true, true}, true},
        {{true}, false},
        {{}, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.visible.size());
        const TSmWizardTree tree = LayOutWizardTree(c.visible, {}, 442);
        EXPECT_EQ(!tree.Boxes.empty(), c.tree);
        if (c.tree) {
            // It keeps its place in the list as an empty rectangle, so box indices stay equal to
            // step indices.
            EXPECT_TRUE(tree.Boxes[1].isEmpty()); // the hidden step has no box
        }
    }
}

TEST(SmWizardSteps, SetStepsSplitsNameAndComment)
{
    TSmWizardItems items;
    int changes = 0;
    items.SetOnChange([&] { ++changes; });
    // Only the first '=' separates name from comment, so the second one stays in the text. A line
    // without '=' gives an empty comment list.
    items.SetSteps({QStringLiteral("Source=Choose the file=xml"), QStringLiteral("Target")});
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(items.Count(), 2);
    EXPECT_EQ(items.Items(0).Caption(), QStringLiteral("Source"));
    EXPECT_EQ(items.Items(0).Comment(), QStringList{QStringLiteral("Choose the file=xml")});
    EXPECT_EQ(items.Items(1).Comment(), QStringList());
    EXPECT_EQ(items.Add().Caption(), QStringLiteral("Step2"));
    items.Clear();
    items.AddDesignSteps();
    ASSERT_EQ(items.Count(), 4);
    EXPECT_EQ(items.Items(1).Caption(), QStringLiteral("Step1"));
    EXPECT_EQ(items.Items(2).Comment(), QStringList{QStringLiteral("Step2")});
    EXPECT_EQ(items.Items(3).Comment(), QStringList{QStringLiteral("Finished.")});
}

TEST(SmWizardSteps, GradientRowsRunFromTopToBottom)
{
    EXPECT_EQ(WizardGradientRow(qRgb(0, 0, 255), qRgb(0, 0, 0), 0, 100), qRgb(0, 0, 255));
    // Half way, 255 - 127.5 comes out as 128. Row 99 of 100 gives 255 * 99 / 100 = 252.45, cut to
    // 252, so the last row stops short of the bottom colour.
    EXPECT_EQ(WizardGradientRow(qRgb(0, 0, 255), qRgb(0, 0, 0), 50, 100), qRgb(0, 0, 128));
    EXPECT_EQ(WizardGradientRow(qRgb(0, 0, 0), qRgb(0, 0, 255), 99, 100), qRgb(0, 0, 252));
}

TEST(SmWizardImage, ItemIndexStaysWithinTheSteps)
{
    TSmWizardImage image;
    image.Items().SetSteps(Steps(3));
    image.SetItemIndex(4);
    image.SetItemIndex(7); // ignored
    EXPECT_EQ(image.ItemIndex(), 4);
    image.SetItemIndex(-2); // ignored
    EXPECT_EQ(image.ItemIndex(), 4);
    // After both deletions three steps are left, 0 to 2. Index 4 would point past the end, so it
    // drops to the last one.
    image.Items().Delete(4);
    image.Items().Delete(3);
    EXPECT_EQ(image.ItemIndex(), 2);
    image.SetItemIndex(-1);
    EXPECT_EQ(image.ItemIndex(), -1);
}

TEST(SmWizardImage, PaintsTheCurrentStepInTheHighlightAndNoneWithoutOne)
{
    TSmWizardImage image;
    image.resize(137, 442);
    image.Items().SetSteps(Steps(3));
    image.SetItemIndex(2);
    QImage shot = Paint(image, 1);
    const QRgb green = qRgb(0, 255, 0), grey = qRgb(128, 128, 128);
    // Box centres: the tops 141, 72 and 12 are those of the layout test at this height, and half a
    // 16 x 17 box adds 8.
    EXPECT_EQ(shot.pixel(28 + 8, 141 + 8), green);
    EXPECT_EQ(shot.pixel(28 + 8, 72 + 8), grey);
    EXPECT_EQ(shot.pixel(8 + 8, 12 + 8), grey);
    // The comment is written near the bottom in white.
    bool comment = false;
    // The search starts at row 442 * 75 / 100 = 331, below the last box, which begins at 270 and
    // is 17 high.
    for (int y = 442 * 75 / 100; y < 442 && !comment; ++y)
        for (int x = 8; x < 137 && !comment; ++x)
            comment = shot.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_TRUE(comment);
    EXPECT_EQ(image.accessibleDescription(), QStringLiteral("Step 2"));

    image.SetItemIndex(-1);
    shot = Paint(image, 1);
    EXPECT_EQ(shot.pixel(28 + 8, 141 + 8), grey);
    for (int y = 442 * 75 / 100; y < 442; ++y)
        for (int x = 8; x < 137; ++x)
            ASSERT_NE(shot.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
}

// The comment keeps the left margin free on the right too: its lines break before it.
TEST(SmWizardImage, TheCommentKeepsTheMarginOnBothSides)
{
    TSmWizardImage image;
    image.resize(137, 442);
    QStringList steps = Steps(1);
    // 180 characters are far too many for one line in 137 pixels, so the text has to wrap.
    steps[1] = QStringLiteral("Step 1=") + QStringLiteral("mi ").repeated(60);
    image.Items().SetSteps(steps);
    image.SetItemIndex(1);
    const QImage shot = Paint(image, 1);
    const auto inkIn = [&](int fromX, int toX) {
        for (int y = 442 * 75 / 100; y < 442; ++y)
            for (int x = fromX; x < toX; ++x)
                if (qGray(shot.pixel(x, y)) >= 200)
                    return true;
        return false;
    };
    const int margin = 8;
    // Ink between the margins shows that the comment was drawn; without this the check of the
    // right margin would also pass on an image with no text.
    EXPECT_TRUE(inkIn(margin, 137 - margin));
    EXPECT_FALSE(inkIn(137 - margin, 137));
}

TEST(SmWizardImage, EqualColoursGiveAFlatFillAndTwoStepsOnlyTheBackground)
{
    TSmWizardImage image;
    image.resize(60, 100);
    image.SetTopColor(QColor(10, 20, 30));
    image.SetBottomColor(QColor(10, 20, 30));
    // Without a middle step there is no tree, so every pixel must have the background colour.
    image.Items().SetSteps({QStringLiteral("Start"), QStringLiteral("Finish")});
    const QImage shot = Paint(image, 1);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(shot.pixel(x, y), qRgb(10, 20, 30)) << x << "," << y;
}

TEST(SmWizardImage, AClickOnAnotherStepAsksFirst)
{
    TSmWizardImage image;
    image.resize(137, 442);
    image.Items().SetSteps(Steps(3));
    image.SetItemIndex(1);
    Paint(image, 1); // lays out the hit rectangles
    bool allow = false;
    std::vector<int> asked;
    QObject::connect(&image, &TSmWizardImage::OnChanging, [&](int index, bool &allowChange) {
        asked.push_back(index);
        allowChange = allow;
    });
    QSignalSpy changed(&image, &TSmWizardImage::OnChange);
    QSignalSpy clicked(&image, &TSmWizardImage::OnClick);

    QTest::mouseClick(&image, Qt::LeftButton, {}, QPoint(36, 80)); // the current step
    EXPECT_TRUE(asked.empty());
    QTest::mouseClick(&image, Qt::LeftButton, {}, QPoint(36, 149)); // refused
    EXPECT_EQ(image.ItemIndex(), 1);
    allow = true;
    QTest::mouseClick(&image, Qt::LeftButton, {}, QPoint(40, 149)); // on its caption
    EXPECT_EQ(image.ItemIndex(), 2);
    EXPECT_EQ(asked, (std::vector<int>{2, 2}));
    // Only the allowed click changed the step, but OnClick came for the three of them, the refused
    // one included.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(clicked.count(), 3);
}

// In a low image the steps' rectangles overlap: a click where the current step's meets another
// one goes to the other.
TEST(SmWizardImage, AClickWhereTheCurrentStepOverlapsAnotherGoesToTheOther)
{
    TSmWizardImage image;
    image.resize(137, 150);
    image.Items().SetSteps(Steps(5));
    image.SetItemIndex(2);
    Paint(image, 1);
    QPoint overlap(-1, -1);
    int other = -1;
    // Taking the first rectangle that contains the point would give step 2, which is already
    // current, and the click would change nothing. Hence the search for a later step sharing a
    // point with it.
    for (int y = 0; y < image.height() && other < 0; ++y)
        for (int i = 3; i < 5 && other < 0; ++i) // after the current step in the hit order
            if (image.ItemRect(2).contains(QPoint(36, y))
                && image.ItemRect(i).contains(QPoint(36, y))) {
                overlap = QPoint(36, y);
                other = i;
            }
    ASSERT_GE(other, 0) << "no overlap at this height";
    QTest::mouseClick(&image, Qt::LeftButton, {}, overlap);
    EXPECT_EQ(image.ItemIndex(), other);
}

TEST(SmWizardImage, LongStepNamesFitAtScaleOneAndTwo)
{
    TSmWizardImage image;
    image.setFont(QFont(image.font().family(), 8));
    image.Items().SetSteps({QStringLiteral("Start=Welcome to the import wizard."),
                            QStringLiteral("Source XML files=Choose the files to import."),
                            QStringLiteral("Record path and columns=Map the records."),
                            QStringLiteral("Destination database tables=Choose the tables."),
                            QStringLiteral("Finish=The import session is ready.")});
    image.SetItemIndex(3);
    // The size hint is asked for after the font and the steps are set, since it has to leave room
    // for the captions. expandedTo() takes the larger value for width and height separately.
    image.resize(image.sizeHint().expandedTo(QSize(137, 442)));
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage shot = Paint(image, ratio);
        for (int i = 0; i < image.Items().Count(); ++i)
            EXPECT_TRUE(image.rect().contains(image.ItemRect(i))) << i;
        // The longest (bold) caption ends inside its hit rectangle, clear of the right edge.
        const QRect longest = image.ItemRect(3);
        // Columns of the shot are device pixels, and rows are scaled up from the widget's: at
        // ratio 2, y = 100 reads row 200. The value ends as the last white column and is divided
        // by the ratio below.
        int right = 0;
        for (int x = 0; x < shot.width(); ++x)
            for (int y = longest.top(); y <= longest.bottom(); ++y)
                if (shot.pixelColor(QPoint(x, int(y * ratio))) == Qt::white)
                    right = x;
        EXPECT_GT(right / ratio, longest.right() - 8);
        // QRect::right() is left + width - 1, so one more is the outer edge.
        EXPECT_LE(right / ratio, longest.right() + 1);
        EXPECT_LT(right / ratio, image.width() - 4);
        // mkpath() also succeeds when the directory exists; the ratio in the file name keeps the
        // two pictures apart.
        QDir().mkpath(QStringLiteral(TOLVANE_ARTIFACT_DIR));
        EXPECT_TRUE(shot.save(
            QStringLiteral(TOLVANE_ARTIFACT_DIR "/wizard-steps-x%1.png").arg(int(ratio))));
    }
    EXPECT_EQ(image.accessibleName(), QStringLiteral("Wizard steps"));
    EXPECT_EQ(image.focusPolicy(), Qt::NoFocus);
}
