#pragma once
// Smoothed text with effects. A text is rendered white on black at a multiple of its size,
// reduced to a coverage mask of its real size, optionally reshaped (outline, spray, mirrors,
// blur) and blended into the canvas in a solid colour, a gradient, a noise pattern or a picture,
// optionally over a blurred shadow. The canvas is an image with the font, text colour and brush
// the drawing uses; everything here is integer arithmetic over byte rows.
#include "platform/UException.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tolvane {

class TIniFile;

namespace SmAAFont {
// How a background picture is placed on a label.
enum TBackGroundMode { bmTiled = 0, bmStretched = 1, bmCenter = 2, bmNormal = 3 };
} // namespace SmAAFont

enum TAAQuality { aqHigh = 0, aqNormal = 1, aqLow = 2, aqNone = 3 };
enum TGradualStyle {
    gsLeftToRight = 0, gsRightToLeft = 1, gsTopToBottom = 2, gsBottomToTop = 3,
    gsCenterToLR = 4, gsCenterToTB = 5
};
enum TTextureMode { tmTiled = 0, tmStretched = 1, tmCenter = 2, tmNormal = 3 };

// A mask row outside the mask was asked for.
class EInvalidLine : public Exception
{
public:
    EInvalidLine();
};

// A foreground that is not a 32-bit RGB image of the mask's size.
class EInvalidForeBmp : public Exception
{
public:
    EInvalidForeBmp();
};

// What text is drawn on: the image, the font and its colour, the rotation of the text (tenths
// of a degree, counter-clockwise) and the brush (solid: the text's box is filled with it first;
// clear: the text is blended over what is there).
struct TSmCanvas
{
    QImage Image;
    QFont Font;
    QColor FontColor = Qt::black;
    int Escapement = 0;
    QColor BrushColor = Qt::white;
    bool BrushSolid = true;
};

// A parameter object that tells its owner when it changes.
class TSmNotifyClass
{
public:
    virtual ~TSmNotifyClass() = default;
    void SetOnChange(std::function<void()> value) { FOnChange = std::move(value); }
    virtual void NotifyChanged();

protected:
    template <typename T> void Store(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        NotifyChanged();
    }

private:
    std::function<void()> FOnChange;
};

// A parameter object that can be switched off; while off, its changes are not reported.
class TSmEnabledClass : public TSmNotifyClass
{
public:
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value); // reported also when it switches the object off
    void NotifyChanged() override;

protected:
    bool FEnabled = false;
};

class TSmAAShadow : public TSmEnabledClass
{
public:
    int Blur() const { return FBlur; }
    void SetBlur(int value) { Store(FBlur, std::clamp(value, 0, 100)); }
    int Alpha() const { return FAlpha; }
    void SetAlpha(int value) { Store(FAlpha, std::clamp(value, 0, 100)); }
    QColor Color() const { return FColor; }
    void SetColor(const QColor &value) { Store(FColor, value); }
    int OffsetX() const { return FOffsetX; }
    void SetOffsetX(int value) { Store(FOffsetX, std::clamp(value, -20, 20)); }
    int OffsetY() const { return FOffsetY; }
    void SetOffsetY(int value) { Store(FOffsetY, std::clamp(value, -20, 20)); }
    void Assign(const TSmAAShadow &source);

private:
    int FBlur = 80;
    int FAlpha = 70;
    QColor FColor{0x44, 0x44, 0x44};
    int FOffsetX = 2;
    int FOffsetY = 2;
};

class TSmAAGradual : public TSmEnabledClass
{
public:
    TGradualStyle Style() const { return FStyle; }
    void SetStyle(TGradualStyle value) { Store(FStyle, value); }
    QColor StartColor() const { return FStartColor; }
    void SetStartColor(const QColor &value) { Store(FStartColor, value); }
    QColor EndColor() const { return FEndColor; }
    void SetEndColor(const QColor &value) { Store(FEndColor, value); }
    void Assign(const TSmAAGradual &source);

private:
    TGradualStyle FStyle = gsLeftToRight;
    QColor FStartColor{255, 255, 255};
    QColor FEndColor{0, 0, 0};
};

class TSmAATexture : public TSmEnabledClass
{
public:
    const QImage &Picture() const { return FPicture; }
    void SetPicture(const QImage &value);
    TTextureMode Mode() const { return FMode; }
    void SetMode(TTextureMode value) { Store(FMode, value); }
    void Assign(const TSmAATexture &source);

private:
    QImage FPicture;
    TTextureMode FMode = tmTiled;
};

// The whole effect a text is drawn with; the default draws it plainly in the font's colour.
class TSmAAEffect : public TSmNotifyClass
{
public:
    TSmAAEffect();

    int Alpha() const { return FAlpha; }
    void SetAlpha(int value) { Store(FAlpha, std::clamp(value, 0, 100)); }
    int Blur() const { return FBlur; }
    void SetBlur(int value) { Store(FBlur, std::clamp(value, 0, 100)); }
    int Noise() const { return FNoise; }
    void SetNoise(int value) { Store(FNoise, std::clamp(value, 0, 255)); }
    int Spray() const { return FSpray; }
    void SetSpray(int value) { Store(FSpray, std::clamp(value, 0, 100)); }
    int Angle() const { return FAngle; }
    void SetAngle(int value) { Store(FAngle, std::clamp(value, -360, 360)); }
    bool Outline() const { return FOutline; }
    void SetOutline(bool value) { Store(FOutline, value); }
    bool HorzMirror() const { return FHorzMirror; }
    void SetHorzMirror(bool value) { Store(FHorzMirror, value); }
    bool VertMirror() const { return FVertMirror; }
    void SetVertMirror(bool value) { Store(FVertMirror, value); }
    TSmAAShadow &Shadow() { return FShadow; }
    const TSmAAShadow &Shadow() const { return FShadow; }
    void SetShadow(const TSmAAShadow &value);
    TSmAAGradual &Gradual() { return FGradual; }
    const TSmAAGradual &Gradual() const { return FGradual; }
    void SetGradual(const TSmAAGradual &value);
    TSmAATexture &Texture() { return FTexture; }
    const TSmAATexture &Texture() const { return FTexture; }
    void SetTexture(const TSmAATexture &value);

    // Copies every setting without reporting a change.
    void Assign(const TSmAAEffect &source);
    void ReadSettings(const TIniFile &ini, const QString &section);
    void WriteSettings(TIniFile &ini, const QString &section) const;

private:
    int FAlpha = 100;
    int FBlur = 0;
    int FNoise = 0;
    int FSpray = 0;
    int FAngle = 0;
    bool FOutline = false;
    bool FHorzMirror = false;
    bool FVertMirror = false;
    TSmAAShadow FShadow;
    TSmAAGradual FGradual;
    TSmAATexture FTexture;
};

class TSmAAFont;

// The coverage of one text: one byte 0..255 per pixel.
class TSmAAMask
{
public:
    explicit TSmAAMask(TSmAAFont &owner);

    TAAQuality Quality() const { return FQuality; }
    void SetQuality(TAAQuality value);
    int Scale() const { return FScale; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int RowStride() const { return FRowStride; }
    // Row y (0 is the top); raises EInvalidLine outside the mask.
    uint8_t *Row(int y);
    const uint8_t *Row(int y) const;
    uint8_t Value(int x, int y) const { return Row(y)[x]; }

    // The size of the text in the canvas's font and the offset of its origin within that box
    // (not zero only for rotated text).
    void MeasureText(const QString &text, QPoint &originOffset, QSize &size) const;
    void DrawMask(const QString &text, QSize extent, QPoint origin);
    void DrawMask(const QString &text);

    void ApplyOutline();
    void ApplyBlur(int strength);
    void ApplySpray(int amount);
    void MirrorRows();
    void FlipRows();

    void Assign(const TSmAAMask &source);
    // The extra width an italic text gets for its slanted last letter.
    static int ItalicOverhang(int width, int characters);

private:
    QFont ScaledFont() const;
    void SetSize(int width, int height);
    void Reduce(const QImage &grey);

    TSmAAFont &FOwner;
    TAAQuality FQuality = aqNormal;
    int FScale = 3;
    int FWidth = 0;
    int FHeight = 0;
    int FRowStride = 0;
    std::vector<uint8_t> FData;
};

// Blends a mask into the canvas in one colour or from a foreground image of the mask's size.
class TSmAABlend
{
public:
    explicit TSmAABlend(TSmAAFont &owner);

    const QImage &Foreground() const { return FForeground; }
    // Raises EInvalidForeBmp unless the image is 32-bit RGB.
    void SetForeground(const QImage &value);
    void BlendSolidColor(int x, int y, const TSmAAMask &mask, int alpha, const QColor &color);
    void BlendForeground(int x, int y, const TSmAAMask &mask, int alpha);

private:
    template <typename Source> void Blend(int x, int y, const TSmAAMask &mask, int alpha,
                                          Source source);
    TSmAAFont &FOwner;
    QImage FForeground;
};

class TSmAAFont
{
public:
    // Nothing is measured or drawn without a canvas.
    explicit TSmAAFont(TSmCanvas *canvas);
    virtual ~TSmAAFont();

    TSmCanvas *Canvas() const { return FCanvas; }
    void SetCanvas(TSmCanvas *value) { FCanvas = value; }
    TSmAAMask &Mask() { return *FMask; }
    TSmAABlend &Blend() { return *FBlend; }

    virtual QSize MeasureText(const QString &text);
    int MeasureTextHeight(const QString &text) { return MeasureText(text).height(); }
    int MeasureTextWidth(const QString &text) { return MeasureText(text).width(); }

private:
    TSmCanvas *FCanvas;
    std::unique_ptr<TSmAAMask> FMask;
    std::unique_ptr<TSmAABlend> FBlend;
};

// The font with an effect.
class TSmAAFontEx : public TSmAAFont
{
public:
    explicit TSmAAFontEx(TSmCanvas *canvas);

    TSmAAEffect &Effect() { return FEffect; }
    // Includes the room the shadow takes.
    QSize MeasureText(const QString &text) override;
    void DrawTextWithEffects(int x, int y, const QString &text);

private:
    QImage ColourSource(QSize size) const;
    TSmAAEffect FEffect;
};

// The foregrounds a text can be coloured with (32-bit RGB images of the given size).
QImage SmGradientForeground(QSize size, TGradualStyle style, const QColor &start,
                            const QColor &end);
QImage SmNoiseForeground(QSize size, const QColor &color, int noise);
QImage SmTextureForeground(QSize size, const QColor &color, const QImage &picture,
                           TTextureMode mode);
// Moves every byte of the image by up to half the noise either way.
void SmAddNoise(QImage &image, int noise);

} // namespace tolvane
