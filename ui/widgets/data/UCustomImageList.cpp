/*
 * Stores pictures as pixmaps of one fixed size, with masks already turned into alpha. Adding and
 * replacing share one path: apply the mask or mask colour, fit the result to the list's size,
 * store it, then call Change to tell the registered links.
 */
#include "ui/widgets/data/UCustomImageList.h"

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>

namespace tolvane {

TCustomImageList::TCustomImageList(int width, int height, QObject *parent)
    : QObject(parent), FWidth(width), FHeight(height)
{
}

TCustomImageList::~TCustomImageList() = default;

// Draws unscaled from the top left: a larger picture is cropped, a smaller one leaves a
// transparent rest, and a null one gives a blank entry.
QPixmap TCustomImageList::Fitted(QImage image) const
{
    QImage fitted(FWidth, FHeight, QImage::Format_ARGB32_Premultiplied);
    fitted.fill(Qt::transparent);
    QPainter painter(&fitted);
    painter.drawImage(0, 0, image);
    // Painting must be finished before the image is converted.
    painter.end();
    return QPixmap::fromImage(fitted);
}

int TCustomImageList::Add(const QImage &image, const QImage &mask)
{
    FImages.push_back(Fitted(ApplyMask(image, mask)));
    Change();
    return Count() - 1;
}

int TCustomImageList::AddMasked(const QImage &image, TColor maskColor)
{
    // The colour is resolved with the palette of this moment; a later palette change does not
    // alter stored images.
    FImages.push_back(
        Fitted(ApplyMaskColor(image, ToQColor(maskColor, QGuiApplication::palette()))));
    Change();
    return Count() - 1;
}

int TCustomImageList::AddBlank()
{
    // Sends no change notice, unlike Add and AddMasked.
    FImages.push_back(Fitted(QImage()));
    return Count() - 1;
}

void TCustomImageList::Replace(int index, const QImage &image, const QImage &mask)
{
    // An index outside the list is ignored without a notice.
    if (index < 0 || index >= Count())
        return;
    FImages[static_cast<size_t>(index)] = Fitted(ApplyMask(image, mask));
    Change();
}

void TCustomImageList::ReplaceMasked(int index, const QImage &image, TColor maskColor)
{
    if (index < 0 || index >= Count())
        return;
    FImages[static_cast<size_t>(index)] =
        Fitted(ApplyMaskColor(image, ToQColor(maskColor, QGuiApplication::palette())));
    Change();
}

void TCustomImageList::RegisterChanges(TChangeLink *link)
{
    if (link && std::find(FLinks.begin(), FLinks.end(), link) == FLinks.end())
        FLinks.push_back(link);
}

void TCustomImageList::UnRegisterChanges(TChangeLink *link)
{
    FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), link), FLinks.end());
}

void TCustomImageList::Change()
{
    const std::vector<TChangeLink *> links = FLinks; // a handler may unregister itself
    for (TChangeLink *link : links)
        if (link->OnChange)
            link->OnChange();
}

QImage ApplyMask(const QImage &image, const QImage &mask)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    if (mask.isNull())
        return result;
    const QImage bits = mask.convertToFormat(QImage::Format_RGB32);
    // Pixels beyond the edge of a smaller mask stay as they are. A grey of 128 or more counts as
    // white, so 127 keeps its pixel.
    for (int y = 0; y < std::min(result.height(), bits.height()); ++y)
        for (int x = 0; x < std::min(result.width(), bits.width()); ++x)
            if (qGray(bits.pixel(x, y)) >= 128)
                result.setPixel(x, y, 0);
    return result;
}

QImage ApplyMaskColor(const QImage &image, const QColor &maskColor)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    // The mask colour's own alpha is dropped. Only fully opaque pixels can match, so one of the
    // same colour with alpha 254 stays.
    const QRgb masked = maskColor.rgb() | 0xFF000000u;
    for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x)
            if ((result.pixel(x, y) | 0xFF000000u) == masked && qAlpha(result.pixel(x, y)) == 255)
                result.setPixel(x, y, 0);
    return result;
}

} // namespace tolvane
