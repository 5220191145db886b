/*
 * Hands out image lists by size and tracks which slots of each are taken. Both add methods reserve
 * a slot and then write the image into it, while deleting only clears the slot's flag. A user
 * gives back its slots first and the list afterwards, since a list with an occupied slot stays.
 */
#include "ui/widgets/data/VxGlyphCache.h"

#include <algorithm>

namespace tolvane {

TVxGlyphList::TVxGlyphList(int width, int height) : TCustomImageList(width, height) {}

TVxGlyphList::~TVxGlyphList() = default;

int TVxGlyphList::AllocateSlot()
{
    const auto free = std::find(FUsed.begin(), FUsed.end(), false);
    int index = static_cast<int>(free - FUsed.begin());
    // FUsed holds one flag per image, so with no free flag a blank image is added and the flags
    // grow to the new count.
    if (free == FUsed.end()) {
        index = AddBlank();
        FUsed.resize(static_cast<size_t>(Count()), false);
    }
    FUsed[static_cast<size_t>(index)] = true;
    ++FCount;
    return index;
}

int TVxGlyphList::Add(const QImage &image, const QImage &mask)
{
    const int index = AllocateSlot();
    Replace(index, image, mask);
    return index;
}

int TVxGlyphList::AddMasked(const QImage &image, TColor maskColor)
{
    const int index = AllocateSlot();
    ReplaceMasked(index, image, maskColor);
    return index;
}

void TVxGlyphList::Delete(int index)
{
    // An index that is out of range or already free is ignored, so no slot is counted down twice.
    if (index < 0 || index >= static_cast<int>(FUsed.size()) || !FUsed[static_cast<size_t>(index)])
        return;
    FUsed[static_cast<size_t>(index)] = false;
    --FCount;
}

TVxGlyphCache::TVxGlyphCache() = default;

TVxGlyphCache::~TVxGlyphCache() = default;

TVxGlyphList *TVxGlyphCache::GetList(int width, int height)
{
    for (auto it = FGlyphLists.rbegin(); it != FGlyphLists.rend(); ++it)
        if ((*it)->Width() == width && (*it)->Height() == height)
            return it->get();
    FGlyphLists.push_back(std::make_unique<TVxGlyphList>(width, height));
    return FGlyphLists.back().get();
}

void TVxGlyphCache::ReturnList(TVxGlyphList *list)
{
    if (!list || list->UsedCount() != 0)
        return;
    // Destroys the list; pointers to it from GetList dangle from here on.
    std::erase_if(FGlyphLists, [list](const auto &owned) { return owned.get() == list; });
}

} // namespace tolvane
