#pragma once
// Ranges of characters the second editor underlines as errors.
#include "ui/vxeditor/data/VxEditorCommonState.h"

#include <QString>

#include <memory>
#include <vector>

class QObject;

namespace tolvane {

class TVxErrorHighlighting;

class TVxErrorHighlightingItem
{
public:
    TVxErrorHighlightingItem(TVxErrorHighlighting &owner, int col, int line, int len);
    int Col() const { return FCol; }
    int Line() const { return FLine; }
    int Len() const { return FLen; }
    // Moving the item repaints the rows it leaves and enters.
    void SetCol(int value);
    void SetLine(int value);
    QString ErrorText;
    QObject *Data = nullptr;
    int Tag = 0;

private:
    TVxErrorHighlighting &FOwner;
    int FCol, FLine, FLen;
};

class TVxErrorHighlighting
{
public:
    explicit TVxErrorHighlighting(TVxCustomEditorBaseState &editor) : FEditor(editor) {}
    int Count() const { return static_cast<int>(FItems.size()); }
    TVxErrorHighlightingItem &Items(int index) { return *FItems.at(static_cast<size_t>(index)); }
    // Adding and removing items repaints their rows.
    TVxErrorHighlightingItem &Add(int col, int line, int len, const QString &errorText);
    void Delete(int index);
    void Clear();
    // One flag per column of row y, true where an item covers it; as long as the furthest
    // covered column + 1.
    std::vector<bool> GetLineErrorMap(int y) const;
    // Row y changed: repainted at once, or once the paint lock is released.
    void LineChanged(int y);
    void BeginPaint() { ++FPaintLock; }
    void EndPaint();
    bool NeedsRepaint() const { return FNeedsRepaint; }

private:
    TVxCustomEditorBaseState &FEditor;
    std::vector<std::unique_ptr<TVxErrorHighlightingItem>> FItems;
    bool FNeedsRepaint = false;
    int FPaintLock = 0;
};

} // namespace tolvane
