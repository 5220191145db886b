/*
 * Draws smoothed text with optional effects onto a canvas image. The text is first drawn with hard
 * edges at up to four times its size and averaged down to a mask of one coverage byte per pixel.
 * TSmAAFontEx then alters that mask (outline, spray, mirrors, blur) and has TSmAABlend mix a plain
 * colour or a prepared foreground image into the canvas through it. The mask and the blender
 * belong to the font and reach the canvas through it, so each drawing overwrites the mask of the
 * one before. An effect angle and the shadow change the canvas's Escapement and BrushSolid for the
 * length of a call, and scope guards put them back. The effect settings report changes through
 * callbacks and are read from and written to an ini section.
 */
#include "ui/widgets/data/SmAAFont.h"

#include "platform/UIniFile.h"
#include "platform/UScopeGuard.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTransform>

#include <cmath>
#include <numbers>
#include <random>

namespace tolvane {
namespace {

// Spray and noise only need numbers in their ranges, not a particular sequence.
int Random(int range)
{
    // One generator with a fixed seed runs on through the calls, so drawing the same text twice
    // gives different grain. The result lies in 0 to range - 1, and a range of zero or less gives
    // 0 instead of a division by zero.
    static std::minstd_rand generator;
    return range <= 0 ? 0 : int(generator() % unsigned(range));
}

int ClampByte(int value) { return std::clamp(value, 0, 255); }

// Settings store colours as the platform's integers: red in the low byte.
int ColorToInt(const QColor &color)
{
    // Alpha is not stored. Red 255, green 128, blue 0 becomes 255 + 128 * 256 = 33023.
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}
QColor IntToColor(int value)
{
    // Bits above the lowest 24 are ignored and the colour comes back opaque.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

} // namespace

EInvalidLine::EInvalidLine()
    : Exception(QStringLiteral("Invalid line!"))
{
}

EInvalidForeBmp::EInvalidForeBmp()
    : Exception(QStringLiteral("Invalid foreground bitmap!"))
{
}

// --- parameters ---

void TSmNotifyClass::NotifyChanged()
{
    if (FOnChange)
        FOnChange();
}

// Calls the base notification directly: by then FEnabled may already be false, and the override
// below would keep the switching off silent.
void TSmEnabledClass::SetEnabled(bool value)
{
    if (FEnabled == value)
        return;
    FEnabled = value;
    TSmNotifyClass::NotifyChanged();
}

// Changes to a part that is switched off are kept but not announced, as they do not alter what is
// drawn.
void TSmEnabledClass::NotifyChanged()
{
    if (FEnabled)
        TSmNotifyClass::NotifyChanged();
}

// Copies the fields without notifying and leaves this object's own change handler in place. The
// caller announces the change, as TSmAAEffect::SetShadow does.
void TSmAAShadow::Assign(const TSmAAShadow &source)
{
    FEnabled = source.FEnabled;
    FBlur = source.FBlur;
    FAlpha = source.FAlpha;
    FColor = source.FColor;
    FOffsetX = source.FOffsetX;
    FOffsetY = source.FOffsetY;
}

void TSmAAGradual::Assign(const TSmAAGradual &source)
{
    FEnabled = source.FEnabled;
    FStyle = source.FStyle;
    FStartColor = source.FStartColor;
    FEndColor = source.FEndColor;
}

void TSmAATexture::SetPicture(const QImage &value)
{
    FPicture = value;
    NotifyChanged();
}

void TSmAATexture::Assign(const TSmAATexture &source)
{
    FEnabled = source.FEnabled;
    FPicture = source.FPicture;
    FMode = source.FMode;
}

TSmAAEffect::TSmAAEffect()
{
    // The parts' changes are passed on as changes of the whole effect. The handlers capture this,
    // so they hold only while the effect stays where it was built; Assign copies values and leaves
    // them alone.
    for (TSmNotifyClass *part : {static_cast<TSmNotifyClass *>(&FShadow),
                                 static_cast<TSmNotifyClass *>(&FGradual),
                                 static_cast<TSmNotifyClass *>(&FTexture)})
        part->SetOnChange([this] { NotifyChanged(); });
}

void TSmAAEffect::SetShadow(const TSmAAShadow &value)
{
    FShadow.Assign(value);
    NotifyChanged();
}

void TSmAAEffect::SetGradual(const TSmAAGradual &value)
{
    FGradual.Assign(value);
    NotifyChanged();
}

void TSmAAEffect::SetTexture(const TSmAATexture &value)
{
    FTexture.Assign(value);
    NotifyChanged();
}

// Copies values only and sends no notification, neither from the effect nor from its parts.
void TSmAAEffect::Assign(const TSmAAEffect &source)
{
    FAlpha = source.FAlpha;
    FBlur = source.FBlur;
    FNoise = source.FNoise;
    FSpray = source.FSpray;
    FAngle = source.FAngle;
    FOutline = source.FOutline;
    FHorzMirror = source.FHorzMirror;
    FVertMirror = source.FVertMirror;
    FShadow.Assign(source.FShadow);
    FGradual.Assign(source.FGradual);
    FTexture.Assign(source.FTexture);
}

// Each current value serves as the default for its key, so a key missing from the section leaves
// that setting as it was. The texture's picture is not among the settings and has to be supplied
// separately.
void TSmAAEffect::ReadSettings(const TIniFile &ini, const QString &section)
{
    const auto integer = [&](const char *key, int value) {
        return ini.ReadInteger(section, QLatin1String(key), value);
    };
    const auto boolean = [&](const char *key, bool value) {
        return ini.ReadBool(section, QLatin1String(key), value);
    };
    SetAlpha(integer("Alpha", FAlpha));
    SetBlur(integer("Blur", FBlur));
    SetNoise(integer("Noise", FNoise));
    SetSpray(integer("Spray", FSpray));
    SetAngle(integer("Angle", FAngle));
    SetOutline(boolean("Outline", FOutline));
    SetHorzMirror(boolean("HorzMirror", FHorzMirror));
    SetVertMirror(boolean("VertMirror", FVertMirror));
    FShadow.SetEnabled(boolean("Shadow", FShadow.Enabled()));
    FShadow.SetAlpha(integer("ShadowAlpha", FShadow.Alpha()));
    FShadow.SetBlur(integer("ShadowBlur", FShadow.Blur()));
    FShadow.SetColor(IntToColor(integer("ShadowColor", ColorToInt(FShadow.Color()))));
    FShadow.SetOffsetX(integer("ShadowOffsetX", FShadow.OffsetX()));
    FShadow.SetOffsetY(integer("ShadowOffsetY", FShadow.OffsetY()));
    FGradual.SetEnabled(boolean("Gradual", FGradual.Enabled()));
    FGradual.SetStartColor(IntToColor(integer("GradualStartColor",
                                              ColorToInt(FGradual.StartColor()))));
    FGradual.SetEndColor(IntToColor(integer("GradualEndColor", ColorToInt(FGradual.EndColor()))));
    // A stored number outside the enum's range falls back to gsLeftToRight. The bound names
    // gsCenterToTB, so a style added after it would be refused until the bound is moved.
    const int style = integer("GradualStyle", FGradual.Style());
    FGradual.SetStyle(style >= 0 && style <= gsCenterToTB ? TGradualStyle(style) : gsLeftToRight);
    FTexture.SetEnabled(boolean("Texture", FTexture.Enabled()));
    const int mode = integer("TextureMode", FTexture.Mode());
    FTexture.SetMode(mode >= 0 && mode <= tmNormal ? TTextureMode(mode) : tmTiled);
}

// The key names and the colour encoding must stay the same as in ReadSettings, or stored settings
// silently turn into defaults.
void TSmAAEffect::WriteSettings(TIniFile &ini, const QString &section) const
{
    const auto integer = [&](const char *key, int value) {
        ini.WriteInteger(section, QLatin1String(key), value);
    };
    const auto boolean = [&](const char *key, bool value) {
        ini.WriteBool(section, QLatin1String(key), value);
    };
    integer("Alpha", FAlpha);
    integer("Blur", FBlur);
    integer("Noise", FNoise);
    integer("Spray", FSpray);
    integer("Angle", FAngle);
    integer("ShadowAlpha", FShadow.Alpha());
    integer("ShadowBlur", FShadow.Blur());
    integer("ShadowColor", ColorToInt(FShadow.Color()));
    integer("ShadowOffsetX", FShadow.OffsetX());
    integer("ShadowOffsetY", FShadow.OffsetY());
    integer("GradualStartColor", ColorToInt(FGradual.StartColor()));
    integer("GradualEndColor", ColorToInt(FGradual.EndColor()));
    integer("GradualStyle", FGradual.Style());
    integer("TextureMode", FTexture.Mode());
    boolean("Outline", FOutline);
    boolean("HorzMirror", FHorzMirror);
    boolean("VertMirror", FVertMirror);
    boolean("Shadow", FShadow.Enabled());
    boolean("Gradual", FGradual.Enabled());
    boolean("Texture", FTexture.Enabled());
}

// --- mask ---

TSmAAMask::TSmAAMask(TSmAAFont &owner)
    : FOwner(owner)
{
}

void TSmAAMask::SetQuality(TAAQuality value)
{
    // Indexed by the quality, so the order must follow the enum: aqHigh 4, aqNormal 3, aqLow 2,
    // aqNone 1. Reduce reads exactly this many samples each way per pixel. A new quality takes
    // effect with the next DrawMask; the mask already held is not redrawn.
    static constexpr int Scales[] = {4, 3, 2, 1};
    FQuality = value;
    FScale = Scales[value];
}

uint8_t *TSmAAMask::Row(int y)
{
    return const_cast<uint8_t *>(std::as_const(*this).Row(y));
}

// Rows outside the mask throw; the column is left to the caller.
const uint8_t *TSmAAMask::Row(int y) const
{
    if (y < 0 || y >= FHeight)
        throw EInvalidLine();
    return FData.data() + size_t(y) * size_t(FRowStride);
}

// Negative sizes become 0. Rows are padded to a multiple of four bytes, so width 5 gives a stride
// of 8. The contents are cleared as well, so a resized mask starts with no coverage.
void TSmAAMask::SetSize(int width, int height)
{
    FWidth = std::max(0, width);
    FHeight = std::max(0, height);
    FRowStride = (FWidth + 3) / 4 * 4;
    FData.assign(size_t(FRowStride) * size_t(FHeight), 0);
}

// The owner is a reference fixed at construction and is not taken over: the copy keeps working on
// its own font.
void TSmAAMask::Assign(const TSmAAMask &source)
{
    FQuality = source.FQuality;
    FScale = source.FScale;
    FWidth = source.FWidth;
    FHeight = source.FHeight;
    FRowStride = source.FRowStride;
    FData = source.FData;
}

// Extra room for the slant of the last character: three tenths of the average character width. A
// width of 100 over 10 characters gives 3.
int TSmAAMask::ItalicOverhang(int width, int characters)
{
    return characters > 0 ? int(std::lround(0.3 * width / characters)) : 0;
}

QFont TSmAAMask::ScaledFont() const
{
    // The canvas must not be null here; MeasureText and DrawMask check it before they call. A font
    // has either a pixel or a point size, and the one that is set gets scaled: 12 pixels become 48
    // at aqHigh.
    QFont font = FOwner.Canvas()->Font;
    if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() * FScale);
    else
        font.setPointSizeF(font.pointSizeF() * FScale);
    // The smoothing is ours: the supersampled text is drawn with hard edges.
    font.setStyleStrategy(QFont::NoAntialias);
    // Fully specified: a painter would fill what the font leaves open from its device's font.
    font.setResolveMask(QFont::AllPropertiesResolved);
    return font;
}

namespace {

// The text is measured and drawn on the same kind of device, so both agree.
QFontMetrics DeviceMetrics(const QFont &font)
{
    static const QImage device(1, 1, QImage::Format_Grayscale8);
    return QFontMetrics(font, &device);
}

// The corner of a box of the given size, centred on the origin, turned counter-clockwise on
// screen by the angle.
QPoint Turned(double x, double y, double radians)
{
    return {int(std::lround(x * std::cos(radians) + y * std::sin(radians))),
            int(std::lround(-x * std::sin(radians) + y * std::cos(radians)))};
}

} // namespace

// Gives the size of the box that holds the text and, for turned text, where the text's own top
// left corner lies in that box. Without a canvas both come back as zero.
void TSmAAMask::MeasureText(const QString &text, QPoint &originOffset, QSize &size) const
{
    originOffset = {};
    size = {};
    const TSmCanvas *canvas = FOwner.Canvas();
    if (!canvas)
        return;
    const QFont font = ScaledFont();
    const QFontMetrics metrics = DeviceMetrics(font);
    // Measured at the enlarged size and rounded up, so that a partly used pixel still gets room:
    // an advance of 41 at scale 4 gives 11.
    int width = (metrics.horizontalAdvance(text) + FScale - 1) / FScale;
    const int height = (metrics.height() + FScale - 1) / FScale;
    if (font.italic() && !text.isEmpty())
        width += ItalicOverhang(width, int(text.size()));
    size = {width, height};
    if (canvas->Escapement == 0)
        return;
    // Escapement counts tenths of a degree, so 1800 of them make pi.
    const double radians = canvas->Escapement * std::numbers::pi / 1800;
    const double w = width / 2.0, h = height / 2.0;
    const QPoint corners[] = {Turned(-w, -h, radians), Turned(w, -h, radians),
                              Turned(w, h, radians), Turned(-w, h, radians)};
    int left = corners[0].x(), right = left, top = corners[0].y(), bottom = top;
    for (const QPoint &c : corners) {
        left = std::min(left, c.x());
        right = std::max(right, c.x());
        top = std::min(top, c.y());
        bottom = std::max(bottom, c.y());
    }
    // The corners are relative to the centre, so half the box is added to find the first corner
    // inside it. Text of 100 by 20 at Escapement 900 has corners at x -10 and 10, y -50 and 50.
    // The box is 20 by 100 and the offset (10, 50) + (-10, 50) = (0, 100): the text starts at the
    // bottom and runs upwards.
    size = {right - left, bottom - top};
    originOffset = QPoint(size.width() / 2, size.height() / 2) + corners[0];
}

void TSmAAMask::DrawMask(const QString &text)
{
    QPoint offset;
    QSize extent;
    MeasureText(text, offset, extent);
    DrawMask(text, extent, {});
}

// The extent and the origin are in mask pixels and are scaled here. Without a canvas the mask
// keeps its former contents; with an empty extent it becomes empty.
void TSmAAMask::DrawMask(const QString &text, QSize extent, QPoint origin)
{
    const TSmCanvas *canvas = FOwner.Canvas();
    if (!canvas)
        return;
    SetSize(extent.width(), extent.height());
    if (FWidth == 0 || FHeight == 0)
        return;
    QImage grey(FWidth * FScale, FHeight * FScale, QImage::Format_Grayscale8);
    grey.fill(0);
    {
        QPainter painter(&grey);
        const QFont font = ScaledFont();
        painter.setFont(font);
        painter.setPen(Qt::white);
        QPoint at = origin * FScale;
        // Turned text has to start at its own corner within the box. The offset is measured again
        // because the caller passes only the extent and origin.
        if (canvas->Escapement != 0) {
            QPoint offset;
            QSize size;
            MeasureText(text, offset, size);
            at += offset * FScale;
        }
        // The move comes before the turn, so the text turns about its own corner; the other way
        // round the offset would be turned too. QPainter turns clockwise for positive degrees
        // while Escapement runs counter-clockwise, hence the minus sign.
        painter.translate(at);
        painter.rotate(-canvas->Escapement / 10.0);
        // drawText places the baseline, so the ascent brings the top of the text to the origin.
        // The painter ends with this block, before Reduce reads the pixels.
        painter.drawText(0, DeviceMetrics(font).ascent(), text);
    }
    Reduce(grey);
}

// Averages each block of FScale by FScale samples into one coverage byte. The image must measure
// exactly the mask's size times FScale, as DrawMask creates it.
void TSmAAMask::Reduce(const QImage &grey)
{
    const int s = FScale;
    for (int y = 0; y < FHeight; ++y) {
        uint8_t *out = Row(y);
        const uchar *rows[4];
        for (int i = 0; i < s; ++i)
            rows[i] = grey.constScanLine(y * s + i);
        for (int x = 0; x < FWidth; ++x) {
            const int c = x * s;
            int sum = 0;
            switch (FQuality) {
            case aqHigh:
                for (int i = 0; i < 4; ++i)
                    sum += rows[i][c] + rows[i][c + 1] + rows[i][c + 2] + rows[i][c + 3];
                // Sixteen samples of at most 255 add up to 4080, and 4080 >> 4 is 255.
                out[x] = uint8_t(sum >> 4);
                break;
            case aqNormal:
                // Nine samples weighted to eight: two opposite corners count half.
                sum = rows[0][c] + rows[0][c + 1] + rows[0][c + 2] / 2 + rows[1][c]
                      + rows[1][c + 1] + rows[1][c + 2] + rows[2][c] / 2 + rows[2][c + 1]
                      + rows[2][c + 2];
                // Seven full samples and two halved ones reach at most 7 * 255 + 2 * 127 = 2039,
                // which the shift brings to 254.
                out[x] = uint8_t(sum >> 3);
                break;
            case aqLow:
                sum = rows[0][c] + rows[0][c + 1] + rows[1][c] + rows[1][c + 1];
                out[x] = uint8_t(sum >> 2);
                break;
            case aqNone:
                out[x] = rows[0][c];
                break;
            }
        }
    }
}

// Replaces coverage by how sharply it changes around each pixel, so even areas fall to 0 and edges
// remain. The outermost rows and columns lack neighbours and keep their coverage.
void TSmAAMask::ApplyOutline()
{
    if (FHeight < 3)
        return;
    // The neighbours are read from a copy, as rows already rewritten would otherwise feed into the
    // next ones.
    const TSmAAMask source = *this;
    for (int y = 1; y < FHeight - 1; ++y) {
        const uint8_t *a = source.Row(y - 1), *m = source.Row(y), *b = source.Row(y + 1);
        uint8_t *out = Row(y);
        for (int x = 1; x < FWidth - 1; ++x) {
            // Sums the differences of the four opposite neighbour pairs. At a vertical edge from 0
            // to 255 three pairs differ, giving 765 / 4 = 191; all four give 1020 / 4 = 255.
            const int s = std::abs(b[x + 1] - a[x - 1]) + std::abs(b[x] - a[x])
                          + std::abs(m[x + 1] - m[x - 1]) + std::abs(b[x - 1] - a[x + 1]);
            out[x] = uint8_t(s >= 1024 ? 255 : s / 4);
        }
    }
}

void TSmAAMask::ApplyBlur(int strength)
{
    // The strength in percent becomes a weight of 0 to 255; 50 gives 128, which is half of 256.
    const int k = int(std::lround(std::clamp(strength, 0, 100) * 255 / 100.0));
    const TSmAAMask source = *this;
    for (int y = 0; y < FHeight; ++y) {
        uint8_t *out = Row(y);
        for (int x = 0; x < FWidth; ++x) {
            int sum = 0;
            for (int dy = -2; dy <= 2; ++dy) {
                // Beyond the edge the nearest edge pixel is repeated, so the mean has 25 samples
                // everywhere. The mask does not grow, so a blur ends at its border.
                const uint8_t *row = source.Row(std::clamp(y + dy, 0, FHeight - 1));
                for (int dx = -2; dx <= 2; ++dx)
                    sum += row[std::clamp(x + dx, 0, FWidth - 1)];
            }
            const int mean = int(std::lround(sum / 25.0));
            const int p = out[x];
            // Moves the pixel part of the way to the mean: 200 with a mean of 100 and k = 128
            // becomes 150. Full strength takes the mean itself, since 255 / 256 would stop short
            // of it.
            out[x] = uint8_t(k == 255 ? mean
                                      : ClampByte(p + int(std::floor((mean - p) * k / 256.0))));
        }
    }
}

void TSmAAMask::ApplySpray(int amount)
{
    for (int y = 0; y < FHeight; ++y)
        for (int x = 0; x < FWidth; ++x) {
            // Picks a reach c of 0 to amount, then a shift of 1 - c to c in each direction; with c
            // = 4 that is -3 to 4. A reach of 0 leaves the pixel in place.
            const int c = Random(amount + 1);
            const int column = std::clamp(x + c - Random(2 * c), 0, FWidth - 1);
            const int row = std::clamp(y + c - Random(2 * c), 0, FHeight - 1);
            // Works within the same mask, so a pixel may pick up one that was already scattered.
            Row(y)[x] = Row(row)[column];
        }
}

// Reverses just the visible width; including the padding would bring its bytes in at the left.
void TSmAAMask::MirrorRows()
{
    for (int y = 0; y < FHeight; ++y)
        std::reverse(Row(y), Row(y) + FWidth);
}

// Swaps rows from the outside in, padding included. With five rows, 0 and 4 then 1 and 3 change
// places and row 2 stays.
void TSmAAMask::FlipRows()
{
    for (int y = 0; y < FHeight / 2; ++y)
        std::swap_ranges(Row(y), Row(y) + FRowStride, Row(FHeight - 1 - y));
}

// --- blending ---

TSmAABlend::TSmAABlend(TSmAAFont &owner)
    : FOwner(owner)
{
}

// BlendForeground reads the rows as QRgb values, so another pixel format is refused here.
void TSmAABlend::SetForeground(const QImage &value)
{
    if (value.format() != QImage::Format_RGB32)
        throw EInvalidForeBmp();
    FForeground = value;
}

// Mixes a source colour into the canvas by coverage times alpha. The source is called with mask
// coordinates, not canvas ones. The position may be negative or the mask may reach past the image:
// pixels outside are skipped.
template <typename Source>
void TSmAABlend::Blend(int x, int y, const TSmAAMask &mask, int alpha, Source source)
{
    TSmCanvas *canvas = FOwner.Canvas();
    if (!canvas || canvas->Image.isNull())
        return;
    // Pixels are accessed as QRgb below, so an image of another format is converted, and the
    // canvas keeps the converted one.
    QImage &image = canvas->Image;
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    // 100 percent becomes 256, so full alpha passes coverage through unchanged. At 50 percent the
    // factor is 128, and a coverage of 200 gives 100.
    const int factor = std::clamp(alpha, 0, 100) * 256 / 100;
    const QRgb brush = canvas->BrushColor.rgb();
    const auto mix = [](int d, int s, int a) { return d + int(std::floor((s - d) * a / 256.0)); };
    for (int row = 0; row < mask.Height(); ++row) {
        const int ty = y + row;
        if (ty < 0 || ty >= image.height())
            continue;
        const uint8_t *coverage = mask.Row(row);
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(ty));
        for (int col = 0; col < mask.Width(); ++col) {
            const int tx = x + col;
            if (tx < 0 || tx >= image.width())
                continue;
            // A solid brush fills the text's box first; a clear one keeps what is there.
            const QRgb d = canvas->BrushSolid ? brush : line[tx];
            const int a = (coverage[col] * factor) >> 8;
            const QRgb s = source(col, row);
            // Full coverage takes the source as it is: mixing 0 towards 255 with a weight of 255 /
            // 256 would give 254. With zero coverage d remains, which is the brush colour when the
            // brush is solid.
            QRgb result = d;
            if (a == 255)
                result = s;
            else if (a > 0)
                result = qRgb(mix(qRed(d), qRed(s), a), mix(qGreen(d), qGreen(s), a),
                              mix(qBlue(d), qBlue(s), a));
            // The canvas's top byte is kept, so an ARGB32 image does not change its alpha.
            line[tx] = (line[tx] & 0xFF000000u) | (result & 0x00FFFFFFu);
        }
    }
}

void TSmAABlend::BlendSolidColor(int x, int y, const TSmAAMask &mask, int alpha,
                                 const QColor &color)
{
    const QRgb rgb = color.rgb();
    Blend(x, y, mask, alpha, [rgb](int, int) { return rgb; });
}

void TSmAABlend::BlendForeground(int x, int y, const TSmAAMask &mask, int alpha)
{
    // The foreground is read pixel by pixel at mask coordinates, so it must be set to the mask's
    // exact size before this call.
    if (FForeground.size() != QSize(mask.Width(), mask.Height()))
        throw EInvalidForeBmp();
    Blend(x, y, mask, alpha, [this](int col, int row) {
        return reinterpret_cast<const QRgb *>(FForeground.constScanLine(row))[col];
    });
}

// --- foregrounds ---

QImage SmGradientForeground(QSize size, TGradualStyle style, const QColor &start,
                            const QColor &end)
{
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    const bool horizontal = style == gsLeftToRight || style == gsRightToLeft
                            || style == gsCenterToLR;
    // The centre styles do not count as forward: they run from the end colour at both edges to the
    // start colour towards the middle.
    const bool centre = style == gsCenterToLR || style == gsCenterToTB;
    const bool forward = style == gsLeftToRight || style == gsTopToBottom;
    const int length = horizontal ? size.width() : size.height();
    // For a centre style only the first half is computed, rounded up so that an odd length has its
    // middle: length 5 gives n = 3.
    const int n = centre ? (length + 1) / 2 : length;
    const QRgb from = (forward ? start : end).rgb(), to = (forward ? end : start).rgb();
    std::vector<QRgb> ramp(static_cast<size_t>(length));
    // Divides by n, so the last step stays one short of the target colour: from 0 to 200 over 4
    // pixels gives 0, 50, 100, 150.
    const auto channel = [n](int a, int b, int i) { return a + i * (b - a) / n; };
    for (int i = 0; i < n; ++i)
        ramp[size_t(i)] = qRgb(channel(qRed(from), qRed(to), i),
                               channel(qGreen(from), qGreen(to), i),
                               channel(qBlue(from), qBlue(to), i));
    if (centre)
        for (int i = 0; i < n; ++i)
            ramp[size_t(length - 1 - i)] = ramp[size_t(i)];
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = ramp[size_t(horizontal ? x : y)];
    }
    return image;
}

QImage SmNoiseForeground(QSize size, const QColor &color, int noise)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    SmAddNoise(image, noise);
    return image;
}

QImage SmTextureForeground(QSize size, const QColor &color, const QImage &picture,
                           TTextureMode mode)
{
    QImage image(size, QImage::Format_RGB32);
    // The colour shows wherever the picture does not reach or is transparent, and serves alone
    // when there is no picture.
    image.fill(color);
    if (picture.isNull() || image.isNull())
        return image;
    QPainter painter(&image);
    switch (mode) {
    case tmTiled:
        painter.drawTiledPixmap(image.rect(), QPixmap::fromImage(picture));
        break;
    case tmStretched:
        painter.drawImage(image.rect(), picture);
        break;
    case tmCenter:
        // A picture larger than the area gets a negative position and is cropped on both sides.
        painter.drawImage(QPoint((size.width() - picture.width()) / 2,
                                 (size.height() - picture.height()) / 2), picture);
        break;
    case tmNormal:
        painter.drawImage(QPoint(), picture);
        break;
    }
    return image;
}

void SmAddNoise(QImage &image, int noise)
{
    if (noise <= 0)
        return;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Each channel moves on its own, so the grain is coloured. A noise of 20 shifts by -10
            // to 9, clamped to the byte range.
            const auto move = [noise](int c) { return ClampByte(c + Random(noise) - noise / 2); };
            line[x] = qRgb(move(qRed(line[x])), move(qGreen(line[x])), move(qBlue(line[x])));
        }
    }
}

// --- fonts ---

TSmAAFont::TSmAAFont(TSmCanvas *canvas)
    : FCanvas(canvas),
      FMask(std::make_unique<TSmAAMask>(*this)),
      FBlend(std::make_unique<TSmAABlend>(*this))
{
}

TSmAAFont::~TSmAAFont() = default;

// Uses the font and Escapement the canvas has at the moment; the offset matters only for drawing.
QSize TSmAAFont::MeasureText(const QString &text)
{
    QPoint offset;
    QSize size;
    FMask->MeasureText(text, offset, size);
    return size;
}

TSmAAFontEx::TSmAAFontEx(TSmCanvas *canvas)
    : TSmAAFont(canvas)
{
}

QSize TSmAAFontEx::MeasureText(const QString &text)
{
    TSmCanvas *canvas = Canvas();
    if (!canvas)
        return {};
    const int escapement = canvas->Escapement;
    // The effect's angle is in whole degrees and replaces the canvas's own Escapement; an angle of
    // 0 leaves that in force. DrawTextWithEffects does the same, so measured and drawn sizes
    // agree.
    if (FEffect.Angle() != 0)
        canvas->Escapement = FEffect.Angle() * 10;
    TScopeExit restore([&] { canvas->Escapement = escapement; });
    QSize size = TSmAAFont::MeasureText(text);
    // The shadow widens the box by its distance whichever way it falls: offsets of -3 and 4 add 3
    // and 4.
    if (FEffect.Shadow().Enabled())
        size += QSize(std::abs(FEffect.Shadow().OffsetX()), std::abs(FEffect.Shadow().OffsetY()));
    return size;
}

// A texture with a picture goes before a gradient, and an enabled texture without one falls
// through to the next choice. The canvas must not be null.
QImage TSmAAFontEx::ColourSource(QSize size) const
{
    const QColor fontColor = Canvas()->FontColor;
    QImage image;
    if (FEffect.Texture().Enabled() && !FEffect.Texture().Picture().isNull())
        image = SmTextureForeground(size, fontColor, FEffect.Texture().Picture(),
                                    FEffect.Texture().Mode());
    else if (FEffect.Gradual().Enabled())
        image = SmGradientForeground(size, FEffect.Gradual().Style(),
                                     FEffect.Gradual().StartColor(), FEffect.Gradual().EndColor());
    else
        return SmNoiseForeground(size, fontColor, FEffect.Noise());
    // The last branch has already added its noise and returned, so noise is applied once in every
    // case.
    SmAddNoise(image, FEffect.Noise());
    return image;
}

void TSmAAFontEx::DrawTextWithEffects(int x, int y, const QString &text)
{
    TSmCanvas *canvas = Canvas();
    if (!canvas || text.isEmpty())
        return;
    const int escapement = canvas->Escapement;
    const bool brushSolid = canvas->BrushSolid;
    if (FEffect.Angle() != 0)
        canvas->Escapement = FEffect.Angle() * 10;
    // Runs on each way out, including the early return below and exceptions from the blender.
    TScopeExit restore([&] {
        canvas->Escapement = escapement;
        canvas->BrushSolid = brushSolid;
    });

    const TSmAAShadow &shadow = FEffect.Shadow();
    QPoint textAt(x, y), shadowAt(x, y);
    if (shadow.Enabled()) {
        // The text and its shadow share the measured box: the one offset to the left or up
        // starts at the box's edge.
        textAt += QPoint(shadow.OffsetX() < 0 ? -shadow.OffsetX() : 0,
                         shadow.OffsetY() < 0 ? -shadow.OffsetY() : 0);
        // With offsets of -3 and 4 the text goes to (x + 3, y) and the shadow to (x, y + 4).
        shadowAt += QPoint(std::max(0, shadow.OffsetX()), std::max(0, shadow.OffsetY()));
    }

    TSmAAMask &mask = Mask();
    // Outline, spray and mirrors come before the shadow copies the mask, so the shadow has the
    // same shape as the text.
    mask.DrawMask(text);
    if (FEffect.Outline())
        mask.ApplyOutline();
    if (FEffect.Spray() > 0)
        mask.ApplySpray(FEffect.Spray());
    if (FEffect.HorzMirror())
        mask.MirrorRows();
    if (FEffect.VertMirror())
        mask.FlipRows();

    if (shadow.Enabled()) {
        TSmAAMask shadowMask(*this);
        shadowMask.Assign(mask);
        if (shadow.Blur() > 0)
            shadowMask.ApplyBlur(shadow.Blur());
        // The two percentages multiply: an effect alpha of 80 and a shadow alpha of 50 give 40.
        Blend().BlendSolidColor(shadowAt.x(), shadowAt.y(), shadowMask,
                                FEffect.Alpha() * shadow.Alpha() / 100, shadow.Color());
        // A brush still solid would fill the text's box and wipe out the shadow beneath it; the
        // shadow's blend has already filled its own box.
        canvas->BrushSolid = false; // the text goes over its shadow
    }
    // Blurred only after the shadow took its copy, so the two blurs do not add up in the shadow.
    if (FEffect.Blur() > 0)
        mask.ApplyBlur(FEffect.Blur());

    // Keep this in step with ColourSource. Without a texture picture, gradient or noise the font
    // colour is enough, and no foreground image is built.
    const bool foreground = (FEffect.Texture().Enabled() && !FEffect.Texture().Picture().isNull())
                            || FEffect.Gradual().Enabled() || FEffect.Noise() > 0;
    if (foreground) {
        // Text that draws nothing (zero-width characters) has no colours to fill.
        if (mask.Width() <= 0 || mask.Height() <= 0)
            return;
        // An empty mask must not get this far: a zero-sized image is null and has no RGB32 format,
        // so SetForeground would throw.
        Blend().SetForeground(ColourSource({mask.Width(), mask.Height()}));
        Blend().BlendForeground(textAt.x(), textAt.y(), mask, FEffect.Alpha());
    } else {
        Blend().BlendSolidColor(textAt.x(), textAt.y(), mask, FEffect.Alpha(), canvas->FontColor);
    }
}

} // namespace tolvane
