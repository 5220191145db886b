/*
 * Draws into small white images and reads pixels back to check how text lands on the cell grid,
 * and compares cell sizes and text widths with QFontMetrics. The drawer gets its fonts from a
 * stock whose records are shared through a manager common to the whole process, so one test counts
 * records relative to the number it found. Output has to stand between BeginDrawing and EndDrawing
 * on one painter. Several checks repeat at ratios 1 and 2, because layout is in logical units
 * while probes read device pixels.
 */
#include "ui/editor/SxTextDrawer.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

QFont TestFont(const char *family, int pointSize = 10)
{
    QFont font(QString::fromLatin1(family), pointSize);
    font.setStyleStrategy(QFont::NoAntialias); // pixel probes see whole pixels
    return font;
}

// A white canvas of logical size at the ratio.
QImage Canvas(int width, int height, qreal ratio)
{
    // The image is allocated in device pixels, so 40 by 20 at ratio 2 becomes 80 by 40. Setting
    // the ratio on it makes a QPainter take logical coordinates.
    QImage image(qRound(width * ratio), qRound(height * ratio), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    return image;
}

// Scans every device pixel of one logical column, top included and bottom excluded. At ratio 2
// logical column 5 covers device columns 10 and 11. Gray below 128 counts as ink on the white
// canvas.
bool ColumnHasInk(const QImage &image, int logicalX, int logicalTop, int logicalBottom)
{
    const qreal ratio = image.devicePixelRatio();
    for (int y = qRound(logicalTop * ratio); y < qRound(logicalBottom * ratio); ++y) {
        for (int dx = 0; dx < qRound(ratio); ++dx) {
            if (qGray(image.pixel(qRound(logicalX * ratio) + dx, y)) < 128)
                return true;
        }
    }
    return false;
}

// The logical columns of the run's cells that hold ink.
std::vector<bool> InkedCells(const QImage &image, int cell, int cells, int height)
{
    std::vector<bool> inked;
    for (int c = 0; c < cells; ++c) {
        bool any = false;
        for (int x = c * cell; x < (c + 1) * cell && !any; ++x)
            any = ColumnHasInk(image, x, 0, height);
        inked.push_back(any);
    }
    return inked;
}

} // namespace

TEST(SxTextDrawer, SameBaseFontSharesOneRecord)
{
    // Other users of the process-wide manager may already hold records, so later counts are
    // compared with this one rather than with zero.
    const int before = FontsInfoManager().Count();
    const QFont font = TestFont("DejaVu Sans Mono");
    {
        TheTextDrawer first(sbBold, &font);
        TheTextDrawer second(0, &font);
        // The two drawers differ only in base style, so they must end up on the same record, with
        // one reference and one lock each.
        TFontShare *share = first.FontStock().Share();
        ASSERT_EQ(share, second.FontStock().Share());
        EXPECT_EQ(share->RefCount, 2);
        EXPECT_EQ(share->LockCount, 2);
        EXPECT_EQ(FontsInfoManager().Count(), before + 1);
        // Both draw with the one font of the style.
        EXPECT_EQ(first.FontStock().CurrentFont(), second.FontStock().CurrentFont());

        // An italic base font still resolves to the same record, so the reference count stays at
        // 2. The bold font further down gets a record of its own.
        QFont italic = font;
        italic.setItalic(true);
        second.SetBaseFont(&italic);
        EXPECT_EQ(second.FontStock().Share(), share);
        EXPECT_EQ(share->RefCount, 2);

        QFont bold = font;
        bold.setBold(true);
        second.SetBaseFont(&bold);
        EXPECT_NE(second.FontStock().Share(), share);
        EXPECT_EQ(share->RefCount, 1);
        EXPECT_EQ(FontsInfoManager().Count(), before + 2);

        // The fonts go with the last user and come back on the next output.
        first.ReleaseTemporaryResources();
        // Only the font handle goes with the last lock. The measured advance stays in the record,
        // so the cell width survives the release.
        EXPECT_EQ(share->LockCount, 0);
        EXPECT_FALSE(share->StyleFonts[sbBold].Handle);
        EXPECT_GT(share->StyleFonts[sbBold].CharAdvance, 0);
        QImage image = Canvas(40, 20, 1);
        QPainter painter(&image);
        first.BeginDrawing(&painter);
        first.ExtTextOut(0, 0, 0, QRect(), QStringLiteral("x").constData(), 1);
        first.EndDrawing();
        EXPECT_EQ(share->LockCount, 1);
    }
    // Both drawers ended with the inner scope, and their two records must have gone with them.
    EXPECT_EQ(FontsInfoManager().Count(), before);
}

TEST(SxTextDrawer, MissingFontAndBrokenPairingRaise)
{
    try {
        // The same message comes as two exception types: the font stock raises it during
        // construction, the drawer itself once it exists.
        TheTextDrawer drawer(0, nullptr);
        FAIL() << "no error";
    } catch (const EheFontStockException &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("SetBaseFont: 'Value' must be specified."));
    }
    const QFont font = TestFont("DejaVu Sans Mono");
    TheTextDrawer drawer(0, &font);
    try {
        drawer.SetBaseFont(nullptr);
        FAIL() << "no error";
    } catch (const EheTextDrawerException &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("SetBaseFont: 'Value' must be specified."));
    }
    try {
        // No BeginDrawing came before this, so the unpaired end must raise instead of being
        // ignored.
        drawer.EndDrawing();
        FAIL() << "no error";
    } catch (const EheTextDrawerException &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Assertion failure"));
    }
    EXPECT_THROW(drawer.SetStyle(16), EheFontStockException);
    QImage a = Canvas(10, 10, 1), b = Canvas(10, 10, 1);
    QPainter pa(&a), pb(&b);
    drawer.BeginDrawing(&pa);
    // The refused call leaves the drawing on the first painter open, which is why exactly one
    // EndDrawing follows.
    EXPECT_THROW(drawer.BeginDrawing(&pb), EheTextDrawerException); // another paint in progress
    drawer.EndDrawing();
}

TEST(SxTextDrawer, CellComesFromTheBaseStyleAndStaysWithItsCaches)
{
    const QFont font = TestFont("DejaVu Sans");
    TheTextDrawer drawer(sbBold, &font);
    QFont bold = font;
    bold.setBold(true);
    // The cell is the advance of a capital M and the height of the font, both taken with the base
    // style applied, here bold.
    EXPECT_EQ(drawer.CharWidth(), QFontMetrics(bold).horizontalAdvance(u'M'));
    EXPECT_EQ(drawer.CharHeight(), QFontMetrics(bold).height());
    // Extra spacing is added to the cell on top of the cached advance, and setting it back to 0
    // must leave no trace in later measurements.
    drawer.SetCharExtra(2);
    EXPECT_EQ(drawer.CharWidth(), QFontMetrics(bold).horizontalAdvance(u'M') + 2);
    drawer.SetCharExtra(0);
    drawer.SetBaseStyle(0);
    EXPECT_EQ(drawer.CharWidth(), QFontMetrics(font).horizontalAdvance(u'M'));
    // Measured in the base font without style, whatever style is selected.
    drawer.SetStyle(sbBold | sbItalic);
    EXPECT_EQ(drawer.TextWidth(QStringLiteral("i")), QFontMetrics(font).horizontalAdvance(u'i'));
    EXPECT_EQ(drawer.TextWidth(QStringLiteral("iW")),
              QFontMetrics(font).horizontalAdvance(QStringLiteral("iW")));
}

TEST(SxTextDrawer, EveryCharacterStartsOnItsCell)
{
    // A proportional font: the narrow i and the wide W each fill one bold-M cell; a glyph
    // wider than a cell takes two (the test machine has no ideographs: a long arrow stands in
    // for one, and a face outside the basic plane shows that a surrogate pair is one glyph).
    const QFont font = TestFont("DejaVu Sans");
    // The escapes make six glyphs in nine cells: i in 0, W in 1, the arrow in 2 and 3, i in 4, the
    // face in 5 and 6, i in 7, and 8 stays empty.
    const QString text = QStringLiteral("iW\u27F9i\U0001F600i");
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        TheTextDrawer drawer(sbBold, &font);
        const int cell = drawer.CharWidth();
        // The expected cell pattern holds only if the arrow and the face are wider than a cell and
        // W is not, so a machine with other fonts stops here.
        ASSERT_GT(drawer.TextWidth(QStringLiteral("\u27F9")), cell);
        ASSERT_GT(drawer.TextWidth(QStringLiteral("\U0001F600")), cell);
        ASSERT_LE(drawer.TextWidth(QStringLiteral("W")), cell);
        QImage image = Canvas(cell * 9, drawer.CharHeight(), ratio);
        {
            // The inner scope ends the painter before the image is probed.
            QPainter painter(&image);
            drawer.BeginDrawing(&painter);
            drawer.SetForeColor(clBlack);
            drawer.ExtTextOut(0, 0, 0, QRect(), text.constData(), int(text.size()));
            drawer.EndDrawing();
        }
        // i | W | arrow arrow | i | face (two cells) | i | (empty)
        std::vector<bool> inked = InkedCells(image, cell, 9, drawer.CharHeight());
        inked[6] = false; // the face's second cell may or may not hold ink
        EXPECT_EQ(inked,
                  (std::vector<bool>{true, true, true, true, true, true, false, true, false}));
        // The narrow i is drawn where its cell starts, not after the arrow's natural end.
        EXPECT_FALSE(ColumnHasInk(image, cell * 4 + cell - 2, 0, drawer.CharHeight()));
    }
}

TEST(SxTextDrawer, OverhangingLastGlyphWidensTheOpaqueRectangle)
{
    const QFont font = TestFont("DejaVu Sans Mono", 14);
    TheTextDrawer drawer(0, &font);
    drawer.SetStyle(sbItalic);
    const int cell = drawer.CharWidth();
    const int height = drawer.CharHeight();
    QFont italic = font;
    italic.setItalic(true);
    // A negative right bearing means the glyph's ink passes its advance. Negated, it is the number
    // of pixels the slanted W sticks out on the right.
    const int overhang = -QFontMetrics(italic).rightBearing(u'W');
    ASSERT_GT(overhang, 0);
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        QImage image = Canvas(cell * 3, height, ratio);
        {
            QPainter painter(&image);
            drawer.BeginDrawing(&painter);
            drawer.SetBackColor(clRed);
            drawer.ExtTextOut(0, 0, ETO_OPAQUE, QRect(0, 0, cell * 2, height),
                              QStringLiteral("WW").constData(), 2);
            drawer.EndDrawing();
        }
        // Reads one pixel at logical row 1, scaled to device pixels. Pure red there means that the
        // background fill reached that column.
        const auto probe = [&](int x) {
            return image.pixel(qRound(x * ratio), qRound(1 * ratio)) == qRgb(255, 0, 0);
        };
        EXPECT_TRUE(probe(cell * 2 + overhang - 1)); // widened by the overhang
        EXPECT_FALSE(probe(cell * 2 + overhang));    // and no further
    }
}

TEST(SxTextDrawer, NestedDrawingRestoresThePainterAtTheLastEnd)
{
    const QFont font = TestFont("DejaVu Sans Mono");
    TheTextDrawer drawer(0, &font);
    drawer.SetForeColor(clBlue);
    QImage image = Canvas(20, 20, 1);
    QPainter painter(&image);
    // Green belongs to the painter and not to the drawer, so its return after the last end shows
    // that the saved pen was put back.
    painter.setPen(Qt::green);
    drawer.BeginDrawing(&painter);
    drawer.BeginDrawing(&painter);
    EXPECT_EQ(painter.pen().color(), QColor(0, 0, 255));
    drawer.EndDrawing();
    EXPECT_EQ(painter.pen().color(), QColor(0, 0, 255)); // still drawing
    // A colour set while drawing reaches the painter at once, without another BeginDrawing.
    drawer.SetForeColor(clRed);
    EXPECT_EQ(painter.pen().color(), QColor(255, 0, 0));
    drawer.EndDrawing();
    EXPECT_EQ(painter.pen().color(), QColor(0, 255, 0));
    EXPECT_THROW(drawer.EndDrawing(), EheTextDrawerException);
}

TEST(SxTextDrawer, SystemColoursFollowTheGivenPalette)
{
    QPalette dark;
    // The drawer's default back colour is the symbolic clWindow, which is resolved through the
    // Active Base entry of the palette passed to the constructor.
    dark.setColor(QPalette::Active, QPalette::Base, QColor(20, 30, 40));
    const QFont font = TestFont("DejaVu Sans Mono");
    TheTextDrawer drawer(0, &font, dark);
    EXPECT_EQ(drawer.BackColor(), clWindow);
    const int cell = drawer.CharWidth();
    QImage image = Canvas(cell * 2, drawer.CharHeight(), 1);
    QPainter painter(&image);
    drawer.BeginDrawing(&painter);
    drawer.ExtTextOut(0, 0, ETO_OPAQUE, QRect(0, 0, cell * 2, drawer.CharHeight()),
                      QStringLiteral(" ").constData(), 1);
    drawer.EndDrawing();
    // The single blank covers only the first cell. This pixel lies in the second, so it has the
    // colour only if the whole opaque rectangle was filled.
    EXPECT_EQ(image.pixel(cell + 1, 1), QColor(20, 30, 40).rgb());
}
