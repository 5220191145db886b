#pragma once
// The steps a wizard shows beside its pages, and where the step image places them: the first and
// the last step in a left column joined by a line, the visible steps between them indented to a
// second column and chained by short lines.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace tolvane {

namespace SmWizardImage {
// How a background picture is placed on the step image.
enum TBackGroundMode { bmNormal = 0, bmCenter = 1, bmTiled = 2, bmStretched = 3 };
} // namespace SmWizardImage

class TSmWizardItems;

// One step: its caption beside the box, the comment shown while it is current, and a picture
// that replaces the image's own background while it is current.
class TSmWizardItem
{
public:
    explicit TSmWizardItem(TSmWizardItems &collection);

    int Index() const;
    const QString &Caption() const { return FCaption; }
    void SetCaption(const QString &value);
    const QStringList &Comment() const { return FComment; }
    void SetComment(const QStringList &value);
    // An intermediate step can be hidden; the first and the last are always shown.
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    const QImage &BackGround() const { return FBackGround; }
    void SetBackGround(const QImage &value);
    SmWizardImage::TBackGroundMode BackGroundMode() const { return FBackGroundMode; }
    void SetBackGroundMode(SmWizardImage::TBackGroundMode value);
    int BackGroundX() const { return FBackGroundX; }
    void SetBackGroundX(int value);
    int BackGroundY() const { return FBackGroundY; }
    void SetBackGroundY(int value);
    // The picture's own transparency; false (and ignored) while there is no picture.
    bool BackGroundTransparent() const { return !FBackGround.isNull() && FBackGroundTransparent; }
    void SetBackGroundTransparent(bool value);

    void Assign(const TSmWizardItem &source);

private:
    template <typename T> void Store(T &field, const T &value);

    TSmWizardItems &FCollection;
    QString FCaption;
    QStringList FComment;
    bool FVisible = true;
    QImage FBackGround;
    SmWizardImage::TBackGroundMode FBackGroundMode = SmWizardImage::bmNormal;
    int FBackGroundX = 0;
    int FBackGroundY = 0;
    bool FBackGroundTransparent = false;
};

// The steps of a step image, in order. Every change of the list or of an item calls OnChange
// (the image then lays itself out anew).
class TSmWizardItems
{
public:
    TSmWizardItems();
    ~TSmWizardItems();

    int Count() const { return int(FItems.size()); }
    TSmWizardItem &Items(int index) const;
    // A new last item captioned "Step<index>".
    TSmWizardItem &Add();
    void Delete(int index);
    void Clear();
    void Assign(const TSmWizardItems &source);
    // The four steps a freshly placed image shows while it is designed.
    void AddDesignSteps();
    // Replaces the steps by one per line "name=comment" (a line without "=" is all name).
    void SetSteps(const QStringList &lines);

    void SetOnChange(std::function<void()> value) { FOnChange = std::move(value); }
    void Changed();

private:
    std::vector<std::unique_ptr<TSmWizardItem>> FItems;
    std::function<void()> FOnChange;
    int FUpdating = 0; // Assign and SetSteps notify once at their end
};

// The sizes the step tree is laid out with (pixels, heights in percent of the image's height).
struct TSmWizardMetrics
{
    int BoxWidth = 16;
    int BoxHeight = 17;
    int LeftMargin = 8;
    int TopMargin = 12;
    int HorizontalSpace = 4;
    int TreeHeight = 65;
};

// Where the boxes and the joining lines of a step tree go. Boxes holds one rectangle per step,
// empty for a hidden one; Lines are 1-pixel-wide rectangles. Both are empty when there is no
// tree to draw (fewer than three steps, or no visible step between the first and the last).
struct TSmWizardTree
{
    std::vector<QRect> Boxes;
    std::vector<QRect> Lines;
    int Gap = 0; // the space between intermediate boxes, rounded
};

TSmWizardTree LayOutWizardTree(const std::vector<bool> &visible, const TSmWizardMetrics &metrics,
                               int height);

// The left edge of a step's caption: beside its box, and further right for the first and the
// last step so that it clears the line leaving their box.
int WizardCaptionLeft(const QRect &box, bool endStep, const TSmWizardMetrics &metrics);

// The colour of row y of a vertical gradient of the given height (integer steps per channel).
QRgb WizardGradientRow(QRgb top, QRgb bottom, int y, int height);

} // namespace tolvane
