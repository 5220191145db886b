/*
 * Keeps the ordered steps of a wizard and works out where their boxes, joining lines and captions
 * go. Item setters and list edits end in the collection's Changed, which calls the owner's
 * callback unless a bulk edit has raised FUpdating. The layout functions keep no state: they take
 * visibility flags, metrics and a height, and return plain rectangles and colours, so the caller
 * runs them again after a change.
 */
#include "ui/widgets/data/SmWizardSteps.h"

#include <algorithm>
#include <cmath>

namespace tolvane {

// Add builds the item before the list grows, so Count() is still the new item's own index: the
// first one is "Step0".
TSmWizardItem::TSmWizardItem(TSmWizardItems &collection)
    : FCollection(collection),
      FCaption(QStringLiteral("Step%1").arg(collection.Count()))
{
}

// The position is searched by address instead of stored, so deleting a step needs no renumbering;
// -1 means the list does not hold this item, as during its construction.
int TSmWizardItem::Index() const
{
    for (int i = 0; i < FCollection.Count(); ++i)
        if (&FCollection.Items(i) == this)
            return i;
    return -1;
}

template <typename T> void TSmWizardItem::Store(T &field, const T &value)
{
    // Setting an equal value stays silent, so no needless layout follows.
    if (field == value)
        return;
    field = value;
    FCollection.Changed();
}

void TSmWizardItem::SetCaption(const QString &value) { Store(FCaption, value); }
void TSmWizardItem::SetComment(const QStringList &value) { Store(FComment, value); }
void TSmWizardItem::SetVisible(bool value) { Store(FVisible, value); }
void TSmWizardItem::SetBackGround(const QImage &value)
{
    // Pictures are not compared: setting the same one again still notifies.
    FBackGround = value;
    FCollection.Changed();
}
void TSmWizardItem::SetBackGroundMode(SmWizardImage::TBackGroundMode value)
{
    Store(FBackGroundMode, value);
}
void TSmWizardItem::SetBackGroundX(int value) { Store(FBackGroundX, value); }
void TSmWizardItem::SetBackGroundY(int value) { Store(FBackGroundY, value); }
void TSmWizardItem::SetBackGroundTransparent(bool value)
{
    // The stored flag survives removal of the picture; the getter merely hides it until another
    // picture is set.
    if (!FBackGround.isNull())
        Store(FBackGroundTransparent, value);
}

// Writes the fields directly instead of through the setters, so eight copies cause one
// notification. The item stays in its own collection.
void TSmWizardItem::Assign(const TSmWizardItem &source)
{
    FCaption = source.FCaption;
    FComment = source.FComment;
    FVisible = source.FVisible;
    FBackGround = source.FBackGround;
    FBackGroundMode = source.FBackGroundMode;
    FBackGroundX = source.FBackGroundX;
    FBackGroundY = source.FBackGroundY;
    FBackGroundTransparent = source.FBackGroundTransparent;
    FCollection.Changed();
}

TSmWizardItems::TSmWizardItems() = default;
TSmWizardItems::~TSmWizardItems() = default;

TSmWizardItem &TSmWizardItems::Items(int index) const
{
    Q_ASSERT(index >= 0 && index < Count());
    return *FItems[size_t(index)];
}

TSmWizardItem &TSmWizardItems::Add()
{
    // Items live on the heap, so a returned reference survives later growth of the vector, but not
    // the item's removal.
    FItems.push_back(std::make_unique<TSmWizardItem>(*this));
    Changed();
    return *FItems.back();
}

void TSmWizardItems::Delete(int index)
{
    Q_ASSERT(index >= 0 && index < Count());
    FItems.erase(FItems.begin() + index);
    Changed();
}

void TSmWizardItems::Clear()
{
    FItems.clear();
    Changed();
}

void TSmWizardItems::Assign(const TSmWizardItems &source)
{
    // Add and the item's Assign each call Changed; the raised counter holds those calls back so
    // that the listener sees only the finished list.
    ++FUpdating;
    FItems.clear();
    for (const auto &item : source.FItems)
        Add().Assign(*item);
    --FUpdating;
    Changed();
}

// Appends to whatever is there. On an empty list the captions become Start, Step1, Step2 and
// Finish.
void TSmWizardItems::AddDesignSteps()
{
    ++FUpdating;
    TSmWizardItem &start = Add();
    start.SetCaption(QStringLiteral("Start"));
    start.SetComment({QStringLiteral("Welcome to wizard!")});
    for (int i = 0; i < 2; ++i) {
        TSmWizardItem &step = Add();
        step.SetComment({step.Caption()});
    }
    TSmWizardItem &finish = Add();
    finish.SetCaption(QStringLiteral("Finish"));
    finish.SetComment({QStringLiteral("Finished.")});
    --FUpdating;
    Changed();
}

void TSmWizardItems::SetSteps(const QStringList &lines)
{
    ++FUpdating;
    FItems.clear();
    for (const QString &line : lines) {
        // Only the first "=" splits: "a=b=c" gives the name "a" and the comment "b=c". "a=" yields
        // one empty comment line, "a" none at all.
        const qsizetype equals = line.indexOf(u'=');
        TSmWizardItem &item = Add();
        item.SetCaption(equals < 0 ? line : line.left(equals));
        item.SetComment(equals < 0 ? QStringList() : QStringList{line.mid(equals + 1)});
    }
    --FUpdating;
    Changed();
}

void TSmWizardItems::Changed()
{
    if (FUpdating == 0 && FOnChange)
        FOnChange();
}

// The first and last flags are not consulted. With the default metrics, height 200 and four
// visible steps, span is 130 - 12 - 17 = 101, gap (101 - 34) / 3 = 22.33, and the box tops are 12,
// 43, 82 and 113.
TSmWizardTree LayOutWizardTree(const std::vector<bool> &visible, const TSmWizardMetrics &m,
                               int height)
{
    TSmWizardTree tree;
    const int count = int(visible.size());
    // Fewer than three steps must be caught first, as the trimmed range would be invalid for an
    // empty list.
    const int middle = count < 3 ? 0 : int(std::count(visible.begin() + 1, visible.end() - 1, true));
    if (middle == 0)
        return tree;
    const int span = m.TreeHeight * height / 100 - m.TopMargin - m.BoxHeight;
    // Kept fractional so that rounding errors do not add up from box to box.
    const double gap = double(span - middle * m.BoxHeight) / (middle + 1);
    const int g = int(std::lrint(gap)); // halves go to the even neighbour
    tree.Gap = g;
    const int halfBox = m.BoxHeight / 2;
    const int hookRight = m.HorizontalSpace + m.BoxWidth + m.BoxWidth / 2; // from the box's left
    tree.Boxes.resize(size_t(count));

    const auto hook = [&](const QRect &box) {
        const int y = box.top() + halfBox;
        tree.Lines.emplace_back(box.left() + m.BoxWidth, y, hookRight - m.BoxWidth, 1);
    };
    tree.Boxes.front() = QRect(m.LeftMargin, m.TopMargin, m.BoxWidth, m.BoxHeight);
    hook(tree.Boxes.front());
    // Down from the first step's hook to just above the first intermediate box.
    tree.Lines.emplace_back(m.LeftMargin + hookRight, m.TopMargin + halfBox, 1, g + 1);

    int k = 0;
    const int lowest = m.TopMargin + span + halfBox;
    for (int i = 1; i < count - 1; ++i) {
        // A hidden step keeps its empty rectangle, so Boxes can still be indexed by step, and k
        // counts only the visible ones.
        if (!visible[size_t(i)])
            continue;
        ++k;
        const int x = m.LeftMargin + m.BoxWidth + m.HorizontalSpace;
        const int y = int(std::lrint(m.TopMargin + m.BoxHeight / 2.0 + k * gap
                                     + (k - 1) * m.BoxHeight));
        const QRect box(x, y, m.BoxWidth, m.BoxHeight);
        tree.Boxes[size_t(i)] = box;
        const int bottom = box.top() + m.BoxHeight;
        // Capped at the row of the last box's hook, so that a rounded-up gap cannot push the line
        // past it. In the example the last line covers rows 99 to 121, and the hook lies on 121.
        const int end = std::min(bottom + g, lowest) + 1;
        tree.Lines.emplace_back(x + m.BoxWidth / 2, bottom, 1, std::max(0, end - bottom));
    }
    tree.Boxes.back() = QRect(m.LeftMargin, m.TopMargin + span, m.BoxWidth, m.BoxHeight);
    hook(tree.Boxes.back());
    // The left column joins the first and the last box.
    tree.Lines.emplace_back(m.LeftMargin + m.BoxWidth / 2, m.TopMargin + m.BoxHeight, 1,
                            std::max(0, span - m.BoxHeight));
    return tree;
}

// With the defaults an end box at 8 gets its caption at 40, clear of the vertical line at 36.
int WizardCaptionLeft(const QRect &box, bool endStep, const TSmWizardMetrics &m)
{
    const int left = box.left() + m.BoxWidth + m.HorizontalSpace;
    return endStep ? left + m.HorizontalSpace + m.BoxWidth / 2 : left;
}

// The height must not be 0. Row 0 is exactly the top colour, while the bottom one would be reached
// only at y == height: 0 to 100 over 4 rows gives 0, 25, 50, 75. The result is opaque whatever the
// alpha of the inputs.
QRgb WizardGradientRow(QRgb top, QRgb bottom, int y, int height)
{
    const auto channel = [&](int from, int to) { return from + y * (to - from) / height; };
    return qRgb(channel(qRed(top), qRed(bottom)), channel(qGreen(top), qGreen(bottom)),
                channel(qBlue(top), qBlue(bottom)));
}

} // namespace tolvane
