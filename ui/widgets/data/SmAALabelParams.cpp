/*
 * Passes setting changes on to whoever owns a label, and works out caption placement, fade levels
 * and blended pictures without touching a widget. For a fade, Start chooses the direction, Tick
 * moves the level until it answers false, and SmMixImages turns that level into a picture. The
 * fade holds no timer, so the caller supplies the interval and delay on each tick.
 */
#include "ui/widgets/data/SmAALabelParams.h"

#include <cmath>

namespace tolvane {

// Reports every assignment, even of the same picture, as images are not compared here.
void TSmCustomParam::SetBackGround(const QImage &value)
{
    FBackGround = value;
    NotifyChanged();
}

TSmAAFontEffect::TSmAAFontEffect(TSmAAFontEx &font)
    : FFont(font)
{
}

void TSmAAFontEffect::SetQuality(TAAQuality value)
{
    // The quality lives in the font's mask, so the comparison that Store makes for own fields is
    // done by hand.
    if (value == Quality())
        return;
    FFont.Mask().SetQuality(value);
    NotifyChanged();
}

void TSmAAFontEffect::SetFontEffect(const TSmAAEffect &value)
{
    // Assign copies silently, so the change is reported once, afterwards.
    FFont.Effect().Assign(value);
    NotifyChanged();
}

TSmHotLink::TSmHotLink()
{
    // Passes on changes made directly through FontEffect().
    FFontEffect.SetOnChange([this] { NotifyChanged(); });
}

void TSmHotLink::SetFontEffect(const TSmAAEffect &value)
{
    FFontEffect.Assign(value);
    NotifyChanged();
}

TSmCaptionPlace SmLayOutCaption(QSize clientSize, QSize textSize, int border, bool autoSize,
                                SmAAFont::TAlignment alignment, SmAAFont::TTextLayout layout)
{
    TSmCaptionPlace place{clientSize, {}};
    if (autoSize)
        place.ClientSize = textSize + QSize(2 * border, 2 * border);
    // An auto-sized box fits exactly: text 30 wide with border 2 gives 34, and all three
    // alignments yield x = 2.
    const int w = place.ClientSize.width(), h = place.ClientSize.height();
    switch (alignment) {
    case SmAAFont::taLeftJustify:
        place.Position.setX(border);
        break;
    case SmAAFont::taRightJustify:
        place.Position.setX(w - border - textSize.width());
        break;
    case SmAAFont::taCenter:
        place.Position.setX((w - textSize.width()) / 2);
        break;
    }
    switch (layout) {
    case SmAAFont::tlTop:
        place.Position.setY(border);
        break;
    case SmAAFont::tlCenter:
        place.Position.setY((h - textSize.height()) / 2);
        break;
    case SmAAFont::tlBottom:
        place.Position.setY(h - border - textSize.height());
        break;
    }
    return place;
}

bool TSmFade::Start(bool in, bool fade, int delay)
{
    if (fade && delay > 0) {
        // The level is left alone, so a reversed fade continues from where it stands.
        FState = in ? fsIn : fsOut;
        return true;
    }
    // Nothing to spread a fade over: the look changes at once.
    FState = fsNone;
    SetLevel(in ? 255 : 0);
    return false;
}

void TSmFade::Stop()
{
    FState = fsNone;
}

bool TSmFade::SetLevel(int value)
{
    FProgress = value;
    if (value == FLevel)
        return false;
    FLevel = value;
    return true;
}

bool TSmFade::Tick(int interval, int delay)
{
    if (std::abs(FProgress - FLevel) > 1)
        FProgress = FLevel;
    if (FState == fsNone || delay <= 0)
        return false;
    const int step = interval * 255 / delay;
    bool going = true;
    if (FState == fsIn) {
        FProgress += step;
        // Reaching 255 exactly does not end the fade: at interval 40 and delay 600 the step is 17,
        // tick 15 gives 255 and tick 16 ends it.
        if (FProgress > 255) {
            FProgress = 255;
            going = false;
        }
    } else {
        FProgress -= step;
        if (FProgress < 0) {
            FProgress = 0;
            going = false;
        }
    }
    if (!going)
        FState = fsNone;
    FLevel = int(std::lround(FProgress));
    return going;
}

QImage SmMixImages(const QImage &normal, const QImage &hot, int level)
{
    if (level <= 0)
        return normal;
    if (level >= 255)
        return hot;
    const QSize size = normal.size().boundedTo(hot.size());
    const QImage a = normal.convertToFormat(QImage::Format_RGB32);
    const QImage b = hot.convertToFormat(QImage::Format_RGB32);
    QImage mixed(size, QImage::Format_RGB32);
    mixed.setDevicePixelRatio(normal.devicePixelRatio());
    const int bytes = size.width() * 4;
    for (int y = 0; y < size.height(); ++y) {
        const uchar *from = a.constScanLine(y), *to = b.constScanLine(y);
        uchar *out = mixed.scanLine(y);
        // Floor rounds falling bytes down too: 10 towards 9 at level 1 gives 9.
        for (int i = 0; i < bytes; ++i)
            out[i] = uchar(from[i] + int(std::floor((to[i] - from[i]) * level / 256.0)));
    }
    return mixed;
}

} // namespace tolvane
