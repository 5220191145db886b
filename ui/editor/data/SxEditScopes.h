#pragma once
// Brackets the editor's operations open and close around a compound change, closed also when
// the change fails.
#include "ui/editor/data/SxEdit.h"
#include "ui/editor/data/SxEditUndoList.h"

namespace tolvane {

// One update bracket: the caret, the scroll bars and the status are brought up to date once,
// when the outermost bracket closes.
class TPaintLock
{
public:
    explicit TPaintLock(TCustomSxEdit &edit) : FEdit(edit) { FEdit.IncPaintLock(); }
    ~TPaintLock() { FEdit.DecPaintLock(); }
    TPaintLock(const TPaintLock &) = delete;
    TPaintLock &operator=(const TPaintLock &) = delete;

private:
    TCustomSxEdit &FEdit;
};

// One undo block: everything recorded inside undoes as one step.
class TUndoBlock
{
public:
    explicit TUndoBlock(TSxEditUndoList &list) : FList(list) { FList.BeginBlock(); }
    ~TUndoBlock() { FList.EndBlock(); }
    TUndoBlock(const TUndoBlock &) = delete;
    TUndoBlock &operator=(const TUndoBlock &) = delete;

private:
    TSxEditUndoList &FList;
};

} // namespace tolvane
