#pragma once
// The editor's undo and redo lists: stacks of recorded changes. Changes can be grouped into
// blocks that are undone as one step (they share a change number), recording can be suspended,
// the number of items is bounded, and the list remembers its state at the last save so the
// editor can tell whether the text is modified.
#include "ui/editor/data/SxEditTypes.h"

#include <QString>
#include <QtGlobal>

#include <deque>
#include <functional>
#include <memory>

namespace tolvane {

// The kind of a recorded change. The begin and end pairs, urAutoComplete*, urSpecial* and
// urDeleteAll are recorded by nothing; the replay recognises them. urNothing is never stored.
enum TSxUndoReason : quint8 {
    urInsert,
    urPaste,
    urDragDropInsert,
    urDeleteAfterCaret,
    urDelete,
    urLineBreak,
    urIndent,
    urUnindent,
    urSilentDelete,
    urSilentDeleteAfterCaret,
    urAutoCompleteBegin,
    urAutoCompleteEnd,
    urPasteBegin,
    urPasteEnd,
    urSpecial1Begin,
    urSpecial1End,
    urSpecial2Begin,
    urSpecial2End,
    urCaret,
    urSelection,
    urNothing,
    urGroupBreak,
    urDeleteAll,
    urWhiteSpaceAdd,
};

struct TSxEditUndoItem
{
    TSxUndoReason Reason = urNothing;
    TSxSelectionMode SelMode = smNormal;
    TBufferCoord StartPos;
    TBufferCoord EndPos;
    QString ChangeText;
    qint32 ChangeNumber = 0;
};

class TSxEditUndoList
{
public:
    using TNotifyEvent = std::function<void(TSxEditUndoList &sender)>;

    TSxEditUndoList() = default;
    TSxEditUndoList(const TSxEditUndoList &) = delete;
    TSxEditUndoList &operator=(const TSxEditUndoList &) = delete;

    void AddChange(TSxUndoReason reason, const TBufferCoord &startPos, const TBufferCoord &endPos,
                   const QString &changeText, TSxSelectionMode selMode);
    void BeginBlock();
    void EndBlock();
    void AddGroupBreak();

    void PushItem(std::unique_ptr<TSxEditUndoItem> item);
    // The newest item, handed to the caller; none when the list is empty.
    std::unique_ptr<TSxEditUndoItem> PopItem();
    // The newest item, left in the list; none when the list is empty.
    TSxEditUndoItem *PeekItem() const;

    bool CanUndo() const { return !FItems.empty(); }
    int ItemCount() const { return int(FItems.size()); }
    TSxUndoReason LastChangeReason() const;
    void ClearList();

    void Lock() { ++FLockCount; }
    void Unlock();

    int MaxUndoActions() const { return FMaxUndoActions; }
    void SetMaxUndoActions(int value);
    bool FullUndoImpossible() const { return FFullUndoImpossible; }
    int BlockChangeNumber() const { return FBlockChangeNumber; }
    int BlockCount() const { return FBlockCount; }

    // The saved state: true marks the newest item as saved, false forgets the mark when the
    // list is at it, so that no later state counts as unmodified.
    void SetInitialState(bool value);
    bool InitialState() const;

    bool InsideRedo() const { return FInsideRedo; }
    void SetInsideRedo(bool value) { FInsideRedo = value; }

    // Copies the items and the state, all but the saved state.
    void Assign(const TSxEditUndoList &source);

    // An item was recorded (not a group break), or a block that recorded something ended.
    TNotifyEvent OnAddedUndo;

private:
    void EnsureMaxEntries();
    void AdvanceChangeNumber();

    std::deque<std::unique_ptr<TSxEditUndoItem>> FItems; // oldest first
    qint32 FBlockChangeNumber = 0;
    int FBlockCount = 0;
    bool FFullUndoImpossible = false;
    int FLockCount = 0;
    int FMaxUndoActions = 1024;
    qint32 FNextChangeNumber = 1;
    qint32 FInitialChangeNumber = 0;
    bool FInsideRedo = false;
};

} // namespace tolvane
