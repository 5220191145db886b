#pragma once
// Where the derived looks of button glyphs (pressed, disabled, grey) live: one image list per
// image size, shared by every button of the process. A list reuses the slots its glyphs gave
// back, and the cache frees a list once no glyph holds a slot in it.
#include "ui/widgets/data/UCustomImageList.h"

#include <memory>
#include <vector>

namespace tolvane {

class TVxGlyphList : public TCustomImageList
{
public:
    TVxGlyphList(int width, int height);
    ~TVxGlyphList() override;

    // Both take the first free slot (growing the list when none is free).
    int Add(const QImage &image, const QImage &mask) override;
    int AddMasked(const QImage &image, TColor maskColor) override;
    // Frees the slot; its image stays until the slot is taken again.
    void Delete(int index);
    // The number of occupied slots.
    int UsedCount() const { return FCount; }

private:
    int AllocateSlot();

    std::vector<bool> FUsed;
    int FCount = 0;
};

class TVxGlyphCache
{
public:
    TVxGlyphCache();
    ~TVxGlyphCache();

    // The list of images of exactly that size, made when there is none yet.
    TVxGlyphList *GetList(int width, int height);
    // Frees the list when no slot of it is occupied any more.
    void ReturnList(TVxGlyphList *list);
    bool Empty() const { return FGlyphLists.empty(); }

private:
    std::vector<std::unique_ptr<TVxGlyphList>> FGlyphLists;
};

} // namespace tolvane
