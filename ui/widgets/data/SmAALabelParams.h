#pragma once
// What the smoothed labels are set up with and the rules they follow without a widget: where the
// caption goes, the look of a link label while the mouse is over it, and the cross-fade between
// its normal and its hot picture.
#include "ui/widgets/data/SmAAFont.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

namespace tolvane {

namespace SmAAFont {
// Kept apart from other controls' enumerations of the same names.
enum TAlignment { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };
enum TTextLayout { tlTop = 0, tlCenter = 1, tlBottom = 2 };
} // namespace SmAAFont

// The settings a label's look shares with a link label's hot look.
class TSmCustomParam : public TSmNotifyClass
{
public:
    SmAAFont::TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(SmAAFont::TAlignment value) { Store(FAlignment, value); }
    SmAAFont::TTextLayout Layout() const { return FLayout; }
    void SetLayout(SmAAFont::TTextLayout value) { Store(FLayout, value); }
    // The parent shows through instead of a background of the label's own.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value) { Store(FTransparent, value); }
    const QImage &BackGround() const { return FBackGround; }
    void SetBackGround(const QImage &value);
    SmAAFont::TBackGroundMode BackGroundMode() const { return FBackGroundMode; }
    void SetBackGroundMode(SmAAFont::TBackGroundMode value) { Store(FBackGroundMode, value); }

private:
    SmAAFont::TAlignment FAlignment = SmAAFont::taLeftJustify;
    SmAAFont::TTextLayout FLayout = SmAAFont::tlTop;
    bool FTransparent = false;
    QImage FBackGround;
    SmAAFont::TBackGroundMode FBackGroundMode = SmAAFont::bmCenter;
};

// A label's look: the layout settings above plus its font engine's quality and effect and its
// background colour (invalid: the palette's).
class TSmAAFontEffect : public TSmCustomParam
{
public:
    explicit TSmAAFontEffect(TSmAAFontEx &font);

    TAAQuality Quality() const { return FFont.Mask().Quality(); }
    void SetQuality(TAAQuality value);
    TSmAAEffect &FontEffect() { return FFont.Effect(); }
    void SetFontEffect(const TSmAAEffect &value);
    QColor BackColor() const { return FBackColor; }
    void SetBackColor(const QColor &value) { Store(FBackColor, value); }

private:
    TSmAAFontEx &FFont;
    QColor FBackColor;
};

// A link label's hot look and its address.
class TSmHotLink : public TSmCustomParam
{
public:
    TSmHotLink();

    bool Fade() const { return FFade; }
    void SetFade(bool value) { Store(FFade, value); }
    // Milliseconds a full cross-fade takes.
    int FadeDelay() const { return FFadeDelay; }
    void SetFadeDelay(int value) { Store(FFadeDelay, std::max(0, value)); }
    QColor Color() const { return FColor; }
    void SetColor(const QColor &value) { Store(FColor, value); }
    // Invalid: the palette's button colour.
    QColor BackColor() const { return FBackColor; }
    void SetBackColor(const QColor &value) { Store(FBackColor, value); }
    TSmAAEffect &FontEffect() { return FFontEffect; }
    const TSmAAEffect &FontEffect() const { return FFontEffect; }
    void SetFontEffect(const TSmAAEffect &value);
    const QString &URL() const { return FURL; }
    void SetURL(const QString &value) { Store(FURL, value); }
    bool UnderLine() const { return FUnderLine; }
    void SetUnderLine(bool value) { Store(FUnderLine, value); }

private:
    bool FFade = true;
    int FFadeDelay = 600;
    QColor FColor{0, 0, 255};
    QColor FBackColor;
    TSmAAEffect FFontEffect;
    QString FURL;
    bool FUnderLine = false;
};

// Where a caption of the given size goes in a label, and the client size an automatically
// sized label takes (Border pixels kept free on every side).
struct TSmCaptionPlace
{
    QSize ClientSize;
    QPoint Position;
};
TSmCaptionPlace SmLayOutCaption(QSize clientSize, QSize textSize, int border, bool autoSize,
                                SmAAFont::TAlignment alignment, SmAAFont::TTextLayout layout);

// The cross-fade between a link label's normal (level 0) and hot (level 255) picture.
class TSmFade
{
public:
    enum TState { fsNone = 0, fsIn = 1, fsOut = 2 };

    TState State() const { return FState; }
    int Level() const { return FLevel; }
    // Starts fading in or out; without a fade (or without a delay to spread it over) the
    // level goes to its end at once. Answers whether ticks are needed.
    bool Start(bool in, bool fade, int delay);
    void Stop();
    // Sets the level; answers whether it changed.
    bool SetLevel(int value);
    // One tick of a timer of the given interval: moves the level on by interval * 255 / delay.
    // Answers whether the fade goes on.
    bool Tick(int interval, int delay);

private:
    TState FState = fsNone;
    int FLevel = 0;
    double FProgress = 0;
};

// The normal picture moved towards the hot one by level / 256, byte by byte, over the size the
// two have in common.
QImage SmMixImages(const QImage &normal, const QImage &hot, int level);

} // namespace tolvane
