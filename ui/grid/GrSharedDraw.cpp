/*
 * Blends and mixes colours and paints gradients and alpha pictures with the results. Colours are
 * first resolved against the application palette, so system colours may be passed in. A picture
 * with alpha runs from DrawBitmapMasked through AlphaDrawMasked to DrawBlended, which reads the
 * pixels already painted, calls a blend function for each and draws the result opaque. When the
 * painter's target is not an image, Qt blends and the function is not called.
 */
#include "ui/grid/GrSharedDraw.h"

#include "platform/UException.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <functional>

namespace tolvane {

namespace {

quint32 PlainColor(TColor color)
{
    return static_cast<quint32>(ColorToRGB(color, QGuiApplication::palette()));
}

// With ratio 0.5, channels 10 and 15 give 12.5 and so 12, while 10 and 21 give 15.5 and so 16. The
// mask wraps instead of clamping, so ratio has to stay within 0 to 1.
int MixChannel(int channel1, int channel2, double ratio)
{
    // nearbyint rounds halves to the even neighbour, as the original's rounding does.
    return static_cast<int>(std::nearbyint(channel2 * ratio + (1.0 - ratio) * channel1)) & 0xFF;
}

// The area of the painter's picture below (x, y) with the picture's size, when the painter
// draws into an image; a null image otherwise.
QImage BackgroundBelow(QPainter &painter, int x, int y, QSize size)
{
    QPaintDevice *device = painter.device();
    if (!device || device->devType() != QInternal::Image)
        return {};
    // Only the corner goes through the painter's transform; the size is taken in device pixels.
    // Parts of the copy outside the image are filled with zero pixels.
    const QPoint origin = painter.transform().map(QPoint(x, y));
    return static_cast<QImage *>(device)->copy(QRect(origin, size)).convertToFormat(
        QImage::Format_RGB32);
}

} // namespace

QColor SysQColor(TColor color)
{
    return ToQColor(color, QGuiApplication::palette());
}

TColor BlendColor(TColor color1, TColor color2, int factor)
{
    // Checked before the unsigned arithmetic, where 255 - f would wrap for a larger factor.
    if (factor < 0 || factor > 255)
        throw Exception(QStringLiteral("Blend factor out of range (%1)").arg(factor));
    const quint32 c1 = PlainColor(color1);
    const quint32 c2 = PlainColor(color2);
    const quint32 f = static_cast<quint32>(factor);
    // Red and blue share one word, as each channel's sum is at most 255 × 255 = 0xFE01 and cannot
    // carry into its neighbour. Channels 200 and 100 with factor 128 give 25600 + 12700 = 38300,
    // and the shift by 8 leaves 149.
    const quint32 redBlue = (f * (c1 & 0xFF00FF) + (255 - f) * (c2 & 0xFF00FF)) & 0xFF00FF00u;
    const quint32 green = (f * (c1 & 0xFF00) + (255 - f) * (c2 & 0xFF00)) & 0xFF0000u;
    return static_cast<TColor>((redBlue | green) >> 8);
}

TColor MixColors(TColor color1, TColor color2, double ratio)
{
    const TColor c1 = ColorToRGB(color1, QGuiApplication::palette());
    const TColor c2 = ColorToRGB(color2, QGuiApplication::palette());
    return RGB(MixChannel(GetRValue(c1), GetRValue(c2), ratio),
               MixChannel(GetGValue(c1), GetGValue(c2), ratio),
               MixChannel(GetBValue(c1), GetBValue(c2), ratio));
}

void DrawVerticalGradient(QPainter &painter, const TRect &rect, TColor top, TColor bottom)
{
    const int height = rect.Height();
    if (height <= 0)
        return;
    for (int y = rect.Top; y < rect.Bottom; ++y) {
        // The ratio stays below 1: four rows get 0, 0.25, 0.5 and 0.75.
        const TColor color = MixColors(top, bottom, double(y - rect.Top) / height);
        painter.fillRect(QRect(rect.Left, y, rect.Width(), 1), SysQColor(color));
    }
}

void DrawBlended(QPainter &painter, int x, int y, const QImage &picture,
                 const std::function<QRgb(QRgb source, QRgb background)> &blend)
{
    // ARGB32 keeps the channels unmultiplied by alpha and lets the rows below be read as QRgb.
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    QImage background = BackgroundBelow(painter, x, y, source.size());
    if (background.isNull()) {
        // A widget's surface cannot be read back while it paints: Qt blends it instead,
        // which differs from the integer blends by at most one step per channel.
        painter.drawImage(x, y, source);
        return;
    }
    QImage blended(source.size(), QImage::Format_RGB32);
    for (int row = 0; row < source.height(); ++row) {
        const auto *from = reinterpret_cast<const QRgb *>(source.constScanLine(row));
        const auto *below = reinterpret_cast<const QRgb *>(background.constScanLine(row));
        auto *to = reinterpret_cast<QRgb *>(blended.scanLine(row));
        for (int column = 0; column < source.width(); ++column)
            to[column] = blend(from[column], below[column]);
    }
    painter.drawImage(x, y, blended);
}

void AlphaDrawMasked(QPainter &painter, int x, int y, const QImage &picture)
{
    DrawBlended(painter, x, y, picture, [](QRgb source, QRgb background) {
        const TColor color = BlendColor(FromQColor(QColor(source)),
                                        FromQColor(QColor(background)), qAlpha(source));
        return qRgb(GetRValue(color), GetGValue(color), GetBValue(color));
    });
}

void DrawBitmapMasked(QPainter &painter, int x, int y, const QImage &picture)
{
    // Pictures without alpha skip the blend, which would lower channels even at full opacity: 255
    // × 255 div 256 is 254.
    if (picture.hasAlphaChannel())
        AlphaDrawMasked(painter, x, y, picture);
    else
        painter.drawImage(x, y, picture);
}

void SetClipRect(QPainter &painter, const TRect &rect)
{
    // ReplaceClip can also widen the clip, so a caller that needs its old clip saves the painter
    // first.
    painter.setClipRect(rect.ToQRect(), Qt::ReplaceClip);
}

QString CutEachLine(const QString &text, const std::function<QString(const QString &)> &cut)
{
    // Empty lines are kept, so cut must accept an empty string; an empty text is one such line.
    QStringList lines = WithLineFeeds(text).split(u'\n');
    for (QString &line : lines)
        line = cut(line);
    return lines.join(u'\n');
}

} // namespace tolvane
