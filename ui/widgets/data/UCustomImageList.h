#pragma once
// A list of equal-sized images drawn by index, with change links that tell their owners when
// the list changed. Each image keeps its mask as alpha, so it draws transparently anywhere.
#include "platform/UFreeNotifier.h"
#include "ui/base/data/UColors.h"

#include <QImage>
#include <QObject>
#include <QPixmap>

#include <functional>
#include <vector>

namespace tolvane {

// Tells the object that holds it about changes of the image list it is registered with.
class TChangeLink
{
public:
    std::function<void()> OnChange;
};

// Controls that refer to a list without owning it hook its free notification.
class TCustomImageList : public QObject, public TFreeNotifier
{
public:
    TCustomImageList(int width, int height, QObject *parent = nullptr);
    ~TCustomImageList() override;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return static_cast<int>(FImages.size()); }
    const std::vector<QPixmap> &Images() const { return FImages; }

    // Appends the image; the mask is transparent where it is white. Answers the index.
    virtual int Add(const QImage &image, const QImage &mask);
    // Appends the image, transparent where it has the mask colour.
    virtual int AddMasked(const QImage &image, TColor maskColor);
    void Replace(int index, const QImage &image, const QImage &mask);
    void ReplaceMasked(int index, const QImage &image, TColor maskColor);

    void RegisterChanges(TChangeLink *link);
    void UnRegisterChanges(TChangeLink *link);

protected:
    // Appends a fully transparent image.
    int AddBlank();
    void Change();

private:
    QPixmap Fitted(QImage image) const;

    int FWidth;
    int FHeight;
    std::vector<QPixmap> FImages;
    std::vector<TChangeLink *> FLinks;
};

// The image with the mask applied as alpha: transparent where the mask is white.
QImage ApplyMask(const QImage &image, const QImage &mask);
// The image with the colour made transparent.
QImage ApplyMaskColor(const QImage &image, const QColor &maskColor);

} // namespace tolvane
