/*
 * Exercises anti-aliased text from the coverage mask up to finished drawing on an image. A fixture
 * ties a small canvas to a font object; tests either let the font draw real letters or write mask
 * bytes by hand, so that outline, blur and blending can be checked against exact sums. Shadow,
 * gradient and angle are set on the font's effect and alter what measuring and drawing give.
 * Further tests cover change notification and storing the effect in an ini file. Drawn results are
 * judged by reading pixels back.
 */
#include "ui/widgets/data/SmAAFont.h"

#include "platform/UIniFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// A white canvas with a large font, so that whole pixels of a letter are fully covered.
struct TCanvasFixture
{
    TCanvasFixture()
    {
        // RGB32 pixels read back with alpha 255, so they compare equal to qRgb() values directly.
        Canvas.Image = QImage(200, 80, QImage::Format_RGB32);
        Canvas.Image.fill(Qt::white);
        Canvas.Font = QFont(QStringLiteral("DejaVu Sans"));
        Canvas.Font.setPixelSize(40);
        Canvas.FontColor = Qt::black;
        Canvas.BrushSolid = false;
        Font.Mask().SetQuality(aqHigh); // whole pixels reach full coverage, 255
    }
    // The leftmost column holding a pixel of the colour (-1 when none).
    int LeftmostOf(QRgb colour) const
    {
        // Columns form the outer loop, so the first match is the leftmost one. The match is exact:
        // edge pixels blended with the background do not count.
        for (int x = 0; x < Canvas.Image.width(); ++x)
            for (int y = 0; y < Canvas.Image.height(); ++y)
                if (Canvas.Image.pixel(x, y) == colour)
                    return x;
        return -1;
    }
    TSmCanvas Canvas;
    TSmAAFontEx Font{&Canvas};
};

// A mask of the given rows, filled in by hand.
void FillMask(TSmAAMask &mask, const std::vector<std::vector<uint8_t>> &rows)
{
    // Drawing a blank at a fixed size serves to get a buffer of that size; the copy below
    // overwrites its contents. The width comes from the first row alone, so there must be at least
    // one row and the others must have the same length.
    mask.DrawMask(QStringLiteral(" "), QSize(int(rows[0].size()), int(rows.size())), {});
    for (size_t y = 0; y < rows.size(); ++y)
        std::copy(rows[y].begin(), rows[y].end(), mask.Row(int(y)));
}

} // namespace

TEST(SmAAFont, QualitySetsTheSamplingAndTheSmoothing)
{
    TCanvasFixture f;
    const struct { TAAQuality quality; int scale; bool greys; } cases[] = {
        {aqHigh, 4, true}, {aqNormal, 3, true}, {aqLow, 2, true}, {aqNone, 1, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.quality);
        TSmAAMask &mask = f.Font.Mask();
        mask.SetQuality(c.quality);
        EXPECT_EQ(mask.Scale(), c.scale);
        mask.DrawMask(QStringLiteral("Wave"));
        EXPECT_EQ(mask.RowStride() % 4, 0);
        int full = 0, partial = 0;
        for (int y = 0; y < mask.Height(); ++y)
            for (int x = 0; x < mask.Width(); ++x) {
                full += mask.Value(x, y) >= 254;
                partial += mask.Value(x, y) > 0 && mask.Value(x, y) < 254;
            }
        // An empty mask would have no grey pixels and pass the aqNone case below; the count of
        // full pixels rules that out.
        EXPECT_GT(full, 20);
        EXPECT_EQ(partial > 0, c.greys); // without supersampling the edges stay hard
    }
}

TEST(SmAAFont, RowsOutsideTheMaskRaise)
{
    TCanvasFixture f;
    TSmAAMask &mask = f.Font.Mask();
    FillMask(mask, {{1, 2, 3}, {4, 5, 6}});
    EXPECT_EQ(mask.Value(2, 1), 6);
    for (const int row : {-1, 2}) {
        try {
            // Only a call that returns reaches the failure. The try block is used so that the
            // message can be checked as well as the type.
            mask.Row(row);
            ADD_FAILURE() << row;
        } catch (const EInvalidLine &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid line!"));
        }
    }
}

TEST(SmAAFont, MaskEffects)
{
    TCanvasFixture f;
    TSmAAMask &mask = f.Font.Mask();
    FillMask(mask, {{0, 255, 0}, {255, 0, 0}});
    mask.ApplyOutline(); // fewer than three rows: unchanged
    EXPECT_EQ(mask.Value(1, 0), 255);
    EXPECT_EQ(mask.Value(0, 1), 255);

    // The single 255 lies right of the centre, so just one difference is not zero. Integer
    // division turns 63.75 into 63.
    FillMask(mask, {{0, 0, 0}, {0, 0, 255}, {0, 0, 0}});
    mask.ApplyOutline(); // the centre: |0-0| + |0-0| + |255-0| + |0-0| = 255, div 4
    EXPECT_EQ(mask.Value(1, 1), 63);
    EXPECT_EQ(mask.Value(2, 1), 255); // the border keeps its value

    FillMask(mask, {{1, 2, 3}, {4, 5, 6}});
    // Mirroring gives {3, 2, 1}, {6, 5, 4}; flipping then swaps the rows to {6, 5, 4}, {3, 2, 1}.
    mask.MirrorRows();
    EXPECT_EQ(mask.Value(0, 0), 3);
    mask.FlipRows();
    EXPECT_EQ(mask.Value(0, 0), 6);
    EXPECT_EQ(mask.Value(2, 1), 1);

    FillMask(mask, {{255, 0, 0, 0, 0}});
    mask.ApplyBlur(100); // the window repeats the edge pixel: 5 rows of 3 x 255, / 25
    EXPECT_EQ(mask.Value(0, 0), 153);
    // Here the window spans columns 1 to 5, with 5 repeating column 4, and no longer meets the 255
    // in column 0.
    EXPECT_EQ(mask.Value(3, 0), 0);
    FillMask(mask, {{255, 0, 0, 0, 0}});
    mask.ApplyBlur(50); // k = 128: 255 + floor((153 - 255) * 128 / 256)
    EXPECT_EQ(mask.Value(0, 0), 204);
}

TEST(SmAAFont, BlendingFollowsCoverageAndAlpha)
{
    TCanvasFixture f;
    TSmAAMask &mask = f.Font.Mask();
    FillMask(mask, {{255, 0, 128}});
    f.Canvas.Image.fill(QColor(100, 100, 100));
    f.Font.Blend().BlendSolidColor(5, 5, mask, 100, QColor(10, 200, 30));
    EXPECT_EQ(f.Canvas.Image.pixel(5, 5), qRgb(10, 200, 30)); // full coverage: the colour
    EXPECT_EQ(f.Canvas.Image.pixel(6, 5), qRgb(100, 100, 100)); // none: untouched
    EXPECT_EQ(f.Canvas.Image.pixel(7, 5), qRgb(55, 150, 65));   // 100 + floor(d * 128 / 256)
    f.Canvas.BrushSolid = true; // a solid brush fills the box first
    f.Canvas.BrushColor = Qt::white;
    f.Font.Blend().BlendSolidColor(5, 5, mask, 100, QColor(10, 200, 30));
    EXPECT_EQ(f.Canvas.Image.pixel(6, 5), qRgb(255, 255, 255));
    // A foreground of another size is refused.
    f.Font.Blend().SetForeground(QImage(2, 1, QImage::Format_RGB32));
    // The foreground is 2 pixels wide, the mask 3. Setting it succeeds; the mismatch is reported
    // when blending.
    EXPECT_THROW(f.Font.Blend().BlendForeground(0, 0, mask, 100), EInvalidForeBmp);
    EXPECT_THROW(f.Font.Blend().SetForeground(QImage(3, 1, QImage::Format_Mono)), EInvalidForeBmp);
}

TEST(SmAAFont, MeasuringItalicTextAndTheShadow)
{
    EXPECT_EQ(TSmAAMask::ItalicOverhang(100, 10), 3);
    TCanvasFixture f;
    const QSize plain = f.Font.MeasureText(QStringLiteral("Wave"));
    f.Font.Effect().Shadow().SetEnabled(true);
    f.Font.Effect().Shadow().SetOffsetX(-3);
    f.Font.Effect().Shadow().SetOffsetY(5);
    // A shadow to the left needs as much extra room as one to the right: offset -3 adds 3 to the
    // width.
    EXPECT_EQ(f.Font.MeasureText(QStringLiteral("Wave")), plain + QSize(3, 5));
    EXPECT_EQ(f.Font.MeasureTextWidth(QStringLiteral("Wave")), plain.width() + 3);
    f.Font.Effect().Shadow().SetEnabled(false);
    f.Font.Effect().SetAngle(90); // upright: the box turns on its side
    const QSize turned = f.Font.MeasureText(QStringLiteral("Wave"));
    EXPECT_NEAR(turned.width(), plain.height(), 1);
    EXPECT_NEAR(turned.height(), plain.width(), 1);
    TSmAAFontEx none(nullptr);
    // Without a canvas the result is the invalid size -1 x -1 that QSize() builds, not 0 x 0.
    EXPECT_EQ(none.MeasureText(QStringLiteral("Wave")), QSize());
}

TEST(SmAAFont, TheShadowLiesWhereItsOffsetSays)
{
    TCanvasFixture plain;
    plain.Font.DrawTextWithEffects(20, 10, QStringLiteral("I"));
    const int textLeft = plain.LeftmostOf(qRgb(0, 0, 0));
    ASSERT_GT(textLeft, 20);

    // With -3 the text gives way by 3 and the shadow takes the old text column; with 4 the text
    // stays and the shadow starts 4 further right.
    const struct { int offset; int textShift; int shadowShift; } cases[] = {{-3, 3, 0}, {4, 0, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.offset);
        TCanvasFixture f;
        TSmAAShadow &shadow = f.Font.Effect().Shadow();
        shadow.SetEnabled(true);
        // No blur and full alpha let fully covered shadow pixels come out as exact red, which
        // LeftmostOf() needs.
        shadow.SetBlur(0);
        shadow.SetAlpha(100);
        shadow.SetColor(Qt::red);
        shadow.SetOffsetX(c.offset);
        shadow.SetOffsetY(0);
        f.Font.DrawTextWithEffects(20, 10, QStringLiteral("I"));
        EXPECT_EQ(f.LeftmostOf(qRgb(0, 0, 0)), textLeft + c.textShift);
        EXPECT_EQ(f.LeftmostOf(qRgb(255, 0, 0)), textLeft + c.shadowShift);
        EXPECT_FALSE(f.Canvas.BrushSolid); // restored
    }
}

TEST(SmAAFont, AGradientRunsFromOneColourToTheOther)
{
    const QImage ramp = SmGradientForeground({10, 2}, gsLeftToRight, Qt::red, Qt::blue);
    EXPECT_EQ(ramp.pixel(0, 1), qRgb(255, 0, 0));
    EXPECT_EQ(ramp.pixel(5, 0), qRgb(128, 0, 127)); // 255 + 5 * -255 / 10, truncated
    // Steps are divided by the width, 10, not by 9, so the last column stops short of pure blue: 9
    // * 255 / 10 = 229.
    EXPECT_EQ(ramp.pixel(9, 0), qRgb(26, 0, 229));
    // Column 0 is exactly blue, so the two colours change places; mirroring the columns would put
    // (26, 0, 229) here.
    EXPECT_EQ(SmGradientForeground({10, 2}, gsRightToLeft, Qt::red, Qt::blue).pixel(0, 0),
              qRgb(0, 0, 255));
    const QImage centre = SmGradientForeground({2, 5}, gsCenterToTB, Qt::black, Qt::white);
    EXPECT_EQ(centre.pixel(1, 0), centre.pixel(1, 4)); // mirrored about the middle row
    EXPECT_EQ(centre.pixel(0, 1), centre.pixel(0, 3));
    EXPECT_EQ(centre.pixel(0, 0), qRgb(255, 255, 255)); // centre styles run end to start

    // Drawn: the left of the text takes the start colour, the right the end colour.
    TCanvasFixture f;
    f.Font.Effect().Gradual().SetEnabled(true);
    f.Font.Effect().Gradual().SetStartColor(Qt::red);
    f.Font.Effect().Gradual().SetEndColor(Qt::blue);
    // Text that draws nothing, as a zero-width space, leaves the canvas as it was.
    const QImage before = f.Canvas.Image;
    EXPECT_NO_THROW(f.Font.DrawTextWithEffects(0, 0, QString(QChar(0x200B))));
    EXPECT_EQ(f.Canvas.Image, before);
    f.Font.DrawTextWithEffects(0, 0, QStringLiteral("HHHH"));
    // Columns are scanned from left to right: reddest keeps the first hit, bluest is overwritten
    // up to the last.
    int reddest = -1, bluest = -1;
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 80; ++y) {
            const QColor c = f.Canvas.Image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 40 && c.blue() < 60 && reddest < 0)
                reddest = x;
            if (c.blue() > 200 && c.green() < 40 && c.red() < 60)
                bluest = x;
        }
    // Stops here when no red was found, since -1 would pass the check for less than 10.
    ASSERT_GE(reddest, 0);
    EXPECT_LT(reddest, 10);
    EXPECT_GT(bluest, 80);
}

TEST(SmAAFont, EffectChangesAreReportedOnceAndAssignmentIsSilent)
{
    TSmAAEffect effect;
    int changes = 0;
    effect.SetOnChange([&] { ++changes; });
    effect.SetAlpha(100); // unchanged
    effect.Shadow().SetBlur(10); // the shadow is off
    EXPECT_EQ(changes, 0);
    effect.Shadow().SetEnabled(true);
    effect.Shadow().SetBlur(20);
    effect.Shadow().SetEnabled(false); // switching off is reported too
    effect.SetAlpha(40);
    // The four are shadow on, blur while on, shadow off and the new alpha.
    EXPECT_EQ(changes, 4);
    TSmAAEffect copy;
    int copyChanges = 0;
    copy.SetOnChange([&] { ++copyChanges; });
    copy.Assign(effect);
    EXPECT_EQ(copyChanges, 0);
    EXPECT_EQ(copy.Alpha(), 40);
    // The blur is copied although the shadow is off by now.
    EXPECT_EQ(copy.Shadow().Blur(), 20);
}

TEST(SmAAFont, SettingsRoundTripAndOutOfRangeStylesFallBack)
{
    QTemporaryDir dir;
    TIniFile ini(dir.filePath(QStringLiteral("effect.ini")));
    TSmAAEffect effect;
    effect.SetAngle(-45);
    effect.SetOutline(true);
    effect.Shadow().SetEnabled(true);
    effect.Shadow().SetColor(QColor(1, 2, 3));
    effect.Gradual().SetStyle(gsCenterToTB);
    effect.WriteSettings(ini, QStringLiteral("Caption"));
    // The colour is stored with red in the lowest byte: 1 + 2 * 256 + 3 * 65536 = 0x030201.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Caption"), QStringLiteral("ShadowColor"), 0),
              0x030201);
    TSmAAEffect read;
    read.ReadSettings(ini, QStringLiteral("Caption"));
    EXPECT_EQ(read.Angle(), -45);
    EXPECT_TRUE(read.Outline());
    EXPECT_TRUE(read.Shadow().Enabled());
    EXPECT_EQ(read.Shadow().Color(), QColor(1, 2, 3));
    EXPECT_EQ(read.Gradual().Style(), gsCenterToTB);

    ini.WriteInteger(QStringLiteral("Caption"), QStringLiteral("GradualStyle"), 9);
    ini.WriteInteger(QStringLiteral("Caption"), QStringLiteral("TextureMode"), 4);
    // Set away from tmTiled, so that the fallback is seen to come from reading. The gradient style
    // still holds gsCenterToTB from the first read.
    read.Texture().SetMode(tmCenter);
    read.ReadSettings(ini, QStringLiteral("Caption"));
    EXPECT_EQ(read.Gradual().Style(), gsLeftToRight);
    EXPECT_EQ(read.Texture().Mode(), tmTiled);
}

TEST(SmAAFont, AnAngleTurnsTheDrawnText)
{
    TCanvasFixture f;
    // Upright, the word needs as much height as it had width, so the canvas is made 200 rows high.
    // The font was given the canvas, not its image, so the image can be replaced here.
    f.Canvas.Image = QImage(120, 200, QImage::Format_RGB32);
    f.Canvas.Image.fill(Qt::white);
    f.Font.Effect().SetAngle(90);
    f.Font.DrawTextWithEffects(0, 0, QStringLiteral("Wave"));
    // A null rectangle united with another gives the other, so the first dark pixel starts the
    // box.
    QRect ink;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 120; ++x)
            if (qGray(f.Canvas.Image.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GT(ink.height(), 2 * ink.width()); // upright text
    EXPECT_EQ(f.Canvas.Escapement, 0);        // the canvas's own rotation is put back
}
