/*
 * Keeps recorded changes in a deque with the newest at the back, where they are added and taken
 * off, while the front gives way when the item limit is passed. Changes recorded between
 * BeginBlock and its matching EndBlock share one number, which moves on when the outermost block
 * closes. The number of the newest item also serves as the mark of the saved state.
 */
#include "ui/editor/data/SxEditUndoList.h"

#include <algorithm>

namespace tolvane {

void TSxEditUndoList::AdvanceChangeNumber()
{
    // Wraps around without overflow and never gives 0, the "no block" value.
    FNextChangeNumber = qint32(quint32(FNextChangeNumber) + 1);
    // The step after -1 would be 0, so the numbering goes on at 1.
    if (FNextChangeNumber == 0)
        FNextChangeNumber = 1;
}

void TSxEditUndoList::AddChange(TSxUndoReason reason, const TBufferCoord &startPos,
                                const TBufferCoord &endPos, const QString &changeText,
                                TSxSelectionMode selMode)
{
    // The lock stops recording only here; an item handed straight to PushItem is still stored.
    if (FLockCount > 0)
        return;
    auto item = std::make_unique<TSxEditUndoItem>();
    item->Reason = reason;
    item->SelMode = selMode;
    item->StartPos = startPos;
    item->EndPos = endPos;
    item->ChangeText = changeText;
    if (FBlockChangeNumber != 0) {
        item->ChangeNumber = FBlockChangeNumber;
    } else {
        item->ChangeNumber = FNextChangeNumber;
        if (FBlockCount == 0)
            AdvanceChangeNumber();
    }
    PushItem(std::move(item));
}

// Blocks nest by count. An inner call takes the same number again, because FNextChangeNumber
// stands still while a block is open: if it is 7, the changes of both blocks get 7 and the next
// change after them gets 8.
void TSxEditUndoList::BeginBlock()
{
    ++FBlockCount;
    FBlockChangeNumber = FNextChangeNumber;
}

void TSxEditUndoList::EndBlock()
{
    if (FBlockCount == 0)
        return;
    if (--FBlockCount > 0)
        return;
    // The block is closed before the notice goes out, so a change recorded by the handler gets a
    // number of its own.
    const qint32 blockNumber = FBlockChangeNumber;
    FBlockChangeNumber = 0;
    AdvanceChangeNumber();
    // One more notice for the whole block, so that the editor reports the block once.
    if (!FItems.empty() && FItems.back()->ChangeNumber == blockNumber && OnAddedUndo)
        OnAddedUndo(*this);
}

void TSxEditUndoList::AddGroupBreak()
{
    if (LastChangeReason() != urGroupBreak)
        AddChange(urGroupBreak, TBufferCoord(), TBufferCoord(), QString(), smNormal);
}

// The item keeps the change number it came with, so a block pushed item by item stays one block.
void TSxEditUndoList::PushItem(std::unique_ptr<TSxEditUndoItem> item)
{
    if (!item)
        return;
    const bool groupBreak = item->Reason == urGroupBreak;
    FItems.push_back(std::move(item));
    EnsureMaxEntries();
    if (!groupBreak && OnAddedUndo)
        OnAddedUndo(*this);
}

std::unique_ptr<TSxEditUndoItem> TSxEditUndoList::PopItem()
{
    if (FItems.empty())
        return nullptr;
    std::unique_ptr<TSxEditUndoItem> item = std::move(FItems.back());
    FItems.pop_back();
    return item;
}

TSxEditUndoItem *TSxEditUndoList::PeekItem() const
{
    return FItems.empty() ? nullptr : FItems.back().get();
}

TSxUndoReason TSxEditUndoList::LastChangeReason() const
{
    return FItems.empty() ? urNothing : FItems.back()->Reason;
}

void TSxEditUndoList::ClearList()
{
    FItems.clear();
    FFullUndoImpossible = false;
}

void TSxEditUndoList::Unlock()
{
    if (FLockCount > 0)
        --FLockCount;
}

void TSxEditUndoList::EnsureMaxEntries()
{
    if (ItemCount() <= FMaxUndoActions)
        return;
    // The flag outlives a later rise of the limit; ClearList resets it.
    FFullUndoImpossible = true;
    while (ItemCount() > FMaxUndoActions)
        FItems.pop_front();
}

void TSxEditUndoList::SetMaxUndoActions(int value)
{
    value = std::max(value, 0);
    if (value == FMaxUndoActions)
        return;
    FMaxUndoActions = value;
    EnsureMaxEntries();
}

void TSxEditUndoList::SetInitialState(bool value)
{
    // An empty list is marked with 0, a number AdvanceChangeNumber never hands out.
    if (value)
        FInitialChangeNumber = FItems.empty() ? 0 : FItems.back()->ChangeNumber;
    else if (InitialState())
        FInitialChangeNumber = -1;
}

bool TSxEditUndoList::InitialState() const
{
    if (FItems.empty())
        return FInitialChangeNumber == 0;
    return FItems.back()->ChangeNumber == FInitialChangeNumber;
}

void TSxEditUndoList::Assign(const TSxEditUndoList &source)
{
    if (&source == this)
        return;
    ClearList();
    // Each item is copied, so the two lists never own the same one.
    for (const auto &item : source.FItems)
        FItems.push_back(std::make_unique<TSxEditUndoItem>(*item));
    FBlockChangeNumber = source.FBlockChangeNumber;
    FBlockCount = source.FBlockCount;
    FFullUndoImpossible = source.FFullUndoImpossible;
    FLockCount = source.FLockCount;
    FMaxUndoActions = source.FMaxUndoActions;
    FNextChangeNumber = source.FNextChangeNumber;
    FInsideRedo = source.FInsideRedo;
}

} // namespace tolvane
