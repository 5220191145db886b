#pragma once
// A list of pictures that the controls drawing from it watch: each registers a change link and
// is told whenever a picture is added or replaced, so that it can redraw.
#include <QObject>
#include <QPixmap>

#include <functional>
#include <vector>

namespace tolvane {

struct TVxChangeLink
{
    std::function<void()> OnChange;
};

class TVxImageList : public QObject
{
public:
    explicit TVxImageList(QObject *owner = nullptr);
    ~TVxImageList() override;

    int Count() const { return int(FImages.size()); }
    const QPixmap &Image(int index) const { return FImages[size_t(index)]; }
    bool HasImage(int index) const { return index >= 0 && index < Count(); }
    void Add(const QPixmap &image);
    void Replace(int index, const QPixmap &image);

    // A link is registered at most once; links are not owned.
    void RegisterChanges(TVxChangeLink *link);
    void UnRegisterChanges(TVxChangeLink *link);

private:
    void Change();

    std::vector<QPixmap> FImages;
    std::vector<TVxChangeLink *> FLinks;
};

} // namespace tolvane
