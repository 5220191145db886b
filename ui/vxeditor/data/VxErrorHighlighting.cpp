/*
 * Keeps a list of error ranges for an editor and asks for repaints as the list changes. Adding,
 * moving or deleting a range goes through LineChanged, which repaints the row at once or, under a
 * paint lock, sets a flag that the outermost EndPaint turns into one full repaint. GetLineErrorMap
 * flattens the ranges of one row into column flags, so overlapping ranges merge.
 */
#include "ui/vxeditor/data/VxErrorHighlighting.h"

#include <algorithm>

namespace tolvane {

TVxErrorHighlightingItem::TVxErrorHighlightingItem(TVxErrorHighlighting &owner, int col, int line, int len)
    : FOwner(owner), FCol(col), FLine(line), FLen(len)
{
}

void TVxErrorHighlightingItem::SetCol(int value)
{
    if (value == FCol)
        return;
    FCol = value;
    FOwner.LineChanged(FLine);
}

void TVxErrorHighlightingItem::SetLine(int value)
{
    if (value == FLine)
        return;
    const int old = FLine;
    FLine = value;
    FOwner.LineChanged(old);
    FOwner.LineChanged(FLine);
}

TVxErrorHighlightingItem &TVxErrorHighlighting::Add(int col, int line, int len, const QString &errorText)
{
    FItems.push_back(std::make_unique<TVxErrorHighlightingItem>(*this, col, line, len));
    FItems.back()->ErrorText = errorText;
    LineChanged(line);
    return *FItems.back();
}

void TVxErrorHighlighting::Delete(int index)
{
    // The row is read first because erase destroys the item that holds it.
    const int line = FItems.at(static_cast<size_t>(index))->Line();
    FItems.erase(FItems.begin() + index);
    LineChanged(line);
}

void TVxErrorHighlighting::Clear()
{
    while (!FItems.empty())
        Delete(Count() - 1);
}

std::vector<bool> TVxErrorHighlighting::GetLineErrorMap(int y) const
{
    std::vector<bool> map;
    for (const auto &item : FItems) {
        if (item->Line() != y || item->Len() <= 0 || item->Col() < 0)
            continue;
        // Col 2 with Len 3 gives end 5: the map grows to five flags and flags 2, 3 and 4 become
        // true.
        const size_t end = static_cast<size_t>(item->Col() + item->Len());
        if (map.size() < end)
            map.resize(end, false);
        std::fill(map.begin() + item->Col(), map.begin() + static_cast<std::ptrdiff_t>(end), true);
    }
    return map;
}

void TVxErrorHighlighting::LineChanged(int y)
{
    if (FPaintLock > 0)
        FNeedsRepaint = true;
    else
        FEditor.RepaintRows(y, y);
}

void TVxErrorHighlighting::EndPaint()
{
    // With nested locks, the release that brings the count to 0 does the repaint.
    if (--FPaintLock > 0 || !FNeedsRepaint)
        return;
    FNeedsRepaint = false;
    FEditor.RepaintAll();
}

} // namespace tolvane
