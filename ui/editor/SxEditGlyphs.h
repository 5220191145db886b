#pragma once
// The editor's small bitmaps: the word-wrap glyph (a bitmap the form may replace, else the
// built-in one), the strip of bookmark buttons shared by every editor, and the gradient fill of
// the gutter. The built-in bitmaps are drawn here in code and looked up by name.
#include "platform/UException.h"
#include "ui/base/data/UColorValues.h"

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace tolvane {

// A built-in bitmap of that name does not exist.
class ESxResNotFound : public Exception
{
public:
    using Exception::Exception;
};

// The built-in bitmap of the name (letter case ignored): "SxEditWrapped" or
// "SxEditInternalImages".
QImage LoadEditorBitmap(const QString &name);

class TSxGlyph
{
public:
    // internalName: the built-in bitmap used while Glyph is empty (none when empty).
    explicit TSxGlyph(const QString &internalName = QString(), TColor internalMaskColor = clNone);

    const QImage &Glyph() const { return FGlyph; }
    void SetGlyph(const QImage &value);
    TColor MaskColor() const { return FMaskColor; }
    void SetMaskColor(TColor value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);

    // Copies both bitmaps, both mask colours and Visible, then reports a change.
    void Assign(const TSxGlyph &source);
    // Centred on a line of that height, or its middle band when the line is lower; transparent
    // where the bitmap has its mask colour.
    void Draw(QPainter &painter, int x, int y, int lineHeight) const;
    int GlyphWidth() const;

    std::function<void()> OnChange;

private:
    void Changed();

    QImage FGlyph;
    TColor FMaskColor = clNone;
    bool FVisible = true;
    QImage FInternalGlyph;
    TColor FInternalMaskColor = clNone;
};

struct TInternalResource
{
    int UsageCount = 0;
    QString Name; // upper case
    QImage Bitmap;
};
using TInternalResources = std::vector<std::unique_ptr<TInternalResource>>;
// The bitmaps in use by the editors; none while no editor uses one.
const TInternalResources *InternalResources();

// A strip of Count equal images in a shared built-in bitmap.
class TSxInternalImage
{
public:
    TSxInternalImage(const QString &name, int count);
    ~TSxInternalImage();
    TSxInternalImage(const TSxInternalImage &) = delete;
    TSxInternalImage &operator=(const TSxInternalImage &) = delete;

    const QImage &Bitmap() const { return FResource->Bitmap; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return FCount; }
    // Image number (0 ... Count - 1) centred on a line of that height, or its middle band.
    void Draw(QPainter &painter, int number, int x, int y, int lineHeight) const;

private:
    TInternalResource *FResource;
    int FWidth;
    int FHeight;
    int FCount;
};

// Rounded a * b / c, halves away from zero.
int MulDiv(int a, int b, int c);

// Steps bands (2 ... 256) from the start to the end colour, left to right or top to bottom.
void DrawGradient(QPainter &painter, TColor startColor, TColor endColor, int steps,
                  const QRect &rect, bool horizontal,
                  const QPalette &palette = QGuiApplication::palette());

} // namespace tolvane
