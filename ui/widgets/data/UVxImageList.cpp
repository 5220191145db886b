#include "ui/widgets/data/UVxImageList.h"

#include <algorithm>

namespace tolvane {

TVxImageList::TVxImageList(QObject *owner) : QObject(owner)
{
}

TVxImageList::~TVxImageList() = default;

void TVxImageList::Add(const QPixmap &image)
{
    FImages.push_back(image);
    Change();
}

void TVxImageList::Replace(int index, const QPixmap &image)
{
    if (!HasImage(index))
        return;
    FImages[size_t(index)] = image;
    Change();
}

void TVxImageList::RegisterChanges(TVxChangeLink *link)
{
    if (std::find(FLinks.begin(), FLinks.end(), link) == FLinks.end())
        FLinks.push_back(link);
}

void TVxImageList::UnRegisterChanges(TVxChangeLink *link)
{
    std::erase(FLinks, link);
}

void TVxImageList::Change()
{
    // A link may unregister itself while being told.
    const std::vector<TVxChangeLink *> links = FLinks;
    for (TVxChangeLink *link : links)
        if (std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end() && link->OnChange)
            link->OnChange();
}

} // namespace tolvane
