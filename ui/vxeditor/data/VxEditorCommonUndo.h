#pragma once
// The second editor's undo buffer: one record per caret move, selection change and text change;
// one undo step walks back over a group of records (a run of one kind, a compound group, records
// that belong to their neighbours, a run of backspaces). Redo is not offered.
#include "ui/vxeditor/data/VxEditorCommonState.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tolvane {

class TVxCustomEditorState;
class TVxUndoBuffer;

// The exact class of a record: grouping compares it.
enum class TVxUndoKind {
    Caret,
    Select,
    Unselect,
    BeginCompound,
    EndCompound,
    Insert,
    Overwrite,
    ReLine,
    InsertTab,
    InsertColumn,
    Delete,
    DeleteLine,
    DeleteTrail,
    Backspace,
    BackspaceUnindent,
    Replace,
    DeleteSelected,
    UnindentColumn,
};

class EVxEditorError : public Exception
{
public:
    using Exception::Exception;
};

// Markers of record classes that undo groups treat specially; they have no operations.
// A record that undoes together with its older neighbour.
class IVxUndoCompound
{
public:
    static constexpr const char *IID = "{D326A114-0A57-4654-A7F0-16D3BBD0A2CE}";
    virtual ~IVxUndoCompound() = default;
};
// A backspace record: a run of them takes the backspace-unindent records with it.
class IVxBackspaceUndo
{
public:
    static constexpr const char *IID = "{88BE2C69-2C5C-48C0-AC46-888146DD70AD}";
    virtual ~IVxBackspaceUndo() = default;
};
class IVxBackspaceUnindentUndo
{
public:
    static constexpr const char *IID = "{A78B524C-684E-43BD-B8A4-A540CD0B022D}";
    virtual ~IVxBackspaceUnindentUndo() = default;
};

class TVxUndo
{
public:
    virtual ~TVxUndo() = default;
    virtual TVxUndoKind Kind() const = 0;
    // The record's class implements the marker interface I.
    template<class I>
    bool Implements() const
    {
        return dynamic_cast<const I *>(this) != nullptr;
    }
    virtual void Undo() = 0;
    // Nothing calls it: redo is not offered.
    void Redo();
    void SaveSelection();
    void RestoreSelection();
    bool Modified() const { return FModified; }
    const std::optional<TVxSelectionRec> &SavedSelection() const { return FSelection; }

protected:
    explicit TVxUndo(TVxCustomEditorBaseState &editor);
    TVxUndoBuffer &Buffer() const;
    TVxCustomEditorBaseState &FVxEditor;

private:
    bool FModified;
    std::optional<TVxSelectionRec> FSelection;
};

class TVxCaretUndo : public TVxUndo
{
public:
    TVxCaretUndo(TVxCustomEditorBaseState &editor, int caretX, int caretY);
    TVxUndoKind Kind() const override { return TVxUndoKind::Caret; }
    void Undo() override;
    int FCaretX, FCaretY;
};

class TVxSelectUndo : public TVxCaretUndo
{
public:
    TVxSelectUndo(TVxCustomEditorBaseState &editor, int caretX, int caretY);
    TVxUndoKind Kind() const override { return TVxUndoKind::Select; }
    void Undo() override;
};

class TVxUnselectUndo : public TVxSelectUndo
{
public:
    using TVxSelectUndo::TVxSelectUndo;
    TVxUndoKind Kind() const override { return TVxUndoKind::Unselect; }
};

class TVxBeginCompoundUndo : public TVxUndo
{
public:
    explicit TVxBeginCompoundUndo(TVxCustomEditorBaseState &editor) : TVxUndo(editor) {}
    TVxUndoKind Kind() const override { return TVxUndoKind::BeginCompound; }
    void Undo() override {}
};

class TVxEndCompoundUndo : public TVxBeginCompoundUndo
{
public:
    using TVxBeginCompoundUndo::TVxBeginCompoundUndo;
    TVxUndoKind Kind() const override { return TVxUndoKind::EndCompound; }
};

class TVxInsertUndo : public TVxCaretUndo
{
public:
    TVxInsertUndo(TVxCustomEditorState &editor, int caretX, int caretY, const QString &text);
    TVxUndoKind Kind() const override { return TVxUndoKind::Insert; }
    void Undo() override;
    QString FText;

protected:
    TVxCustomEditorState &Memo() const { return FMemo; }
    // The texts of the run of records of this kind ending at the current one, the older ones in
    // front (or behind with olderBehind); the run's oldest record becomes current.
    // With adjoining, the run ends before a record whose text does not end where the newer
    // one's begins.
    QString Gather(bool olderBehind, TVxInsertUndo *&oldest, bool adjoining = false) const;
    // The text, inserted at the record's caret, ends just before (x, y).
    bool EndsAt(int x, int y) const;

private:
    TVxCustomEditorState &FMemo;
};

class TVxOverwriteUndo : public TVxCaretUndo
{
public:
    TVxOverwriteUndo(TVxCustomEditorState &editor, int caretX, int caretY, const QString &oldText,
                     const QString &newText);
    TVxUndoKind Kind() const override { return TVxUndoKind::Overwrite; }
    void Undo() override;
    QString FOldText, FNewText;

private:
    TVxCustomEditorState &FMemo;
};

class TVxReLineUndo : public TVxInsertUndo, public IVxUndoCompound
{
public:
    using TVxInsertUndo::TVxInsertUndo;
    TVxUndoKind Kind() const override { return TVxUndoKind::ReLine; }
};

class TVxInsertTabUndo : public TVxInsertUndo
{
public:
    using TVxInsertUndo::TVxInsertUndo;
    TVxUndoKind Kind() const override { return TVxUndoKind::InsertTab; }
};

class TVxInsertColumnUndo : public TVxInsertUndo
{
public:
    using TVxInsertUndo::TVxInsertUndo;
    TVxUndoKind Kind() const override { return TVxUndoKind::InsertColumn; }
    void Undo() override;
};

class TVxDeleteUndo : public TVxInsertUndo
{
public:
    using TVxInsertUndo::TVxInsertUndo;
    TVxUndoKind Kind() const override { return TVxUndoKind::Delete; }
    void Undo() override;
};

class TVxDeleteLineUndo : public TVxInsertUndo
{
public:
    TVxDeleteLineUndo(TVxCustomEditorState &editor, int caretX, int caretY, const QString &text,
                      bool lastLineDelete);
    TVxUndoKind Kind() const override { return TVxUndoKind::DeleteLine; }
    void Undo() override;
    bool FLastLineDelete;
};

class TVxDeleteTrailUndo : public TVxDeleteUndo, public IVxUndoCompound
{
public:
    using TVxDeleteUndo::TVxDeleteUndo;
    TVxUndoKind Kind() const override { return TVxUndoKind::DeleteTrail; }
};

class TVxBackspaceUndo : public TVxDeleteUndo, public IVxBackspaceUndo
{
public:
    using TVxDeleteUndo::TVxDeleteUndo;
    TVxUndoKind Kind() const override { return TVxUndoKind::Backspace; }
    void Undo() override;
};

class TVxBackspaceUnindentUndo : public TVxDeleteUndo, public IVxBackspaceUnindentUndo
{
public:
    using TVxDeleteUndo::TVxDeleteUndo;
    TVxUndoKind Kind() const override { return TVxUndoKind::BackspaceUnindent; }
    void Undo() override;
};

class TVxReplaceUndo : public TVxCaretUndo
{
public:
    TVxReplaceUndo(TVxCustomEditorState &editor, int caretX, int caretY, int begX, int begY,
                   const QString &text, const QString &newText);
    TVxUndoKind Kind() const override { return TVxUndoKind::Replace; }
    void Undo() override;
    int FBegX, FBegY;
    QString FText, FNewText;

private:
    TVxCustomEditorState &FMemo;
};

class TVxDeleteSelectedUndo : public TVxDeleteUndo
{
public:
    TVxDeleteSelectedUndo(TVxCustomEditorState &editor, int caretX, int caretY, const QString &text);
    TVxUndoKind Kind() const override { return TVxUndoKind::DeleteSelected; }
    void Undo() override;
};

class TVxUnindentColumnUndo : public TVxInsertUndo
{
public:
    TVxUnindentColumnUndo(TVxCustomEditorState &editor, int caretX, int caretY, int begX, int begY,
                          const QString &text);
    TVxUndoKind Kind() const override { return TVxUndoKind::UnindentColumn; }
    void Undo() override;
    int FBegX, FBegY;
};

class TVxUndoBuffer
{
public:
    explicit TVxUndoBuffer(TVxCustomEditorBaseState &editor) : FVxEditor(editor) {}

    // Frees the records above the current one and appends; discarded while an undo runs.
    void Add(std::unique_ptr<TVxUndo> record);
    void Undo();
    // Both free the records above the current one; nothing is redone.
    void Redo() { TrimAboveCurrent(); }
    bool CanRedo()
    {
        TrimAboveCurrent();
        return false;
    }
    bool CanUndo() const { return Current() != nullptr; }
    void Clear();
    int Count() const { return static_cast<int>(FItems.size()); }
    int Ptr() const { return FPtr; }
    TVxUndo *Current() const;
    TVxUndo *Item(int index) const { return FItems.at(static_cast<size_t>(index)).get(); }
    bool InUndo = false;

    // Record undo operations move the current index back over their own runs.
    void StepBack() { --FPtr; }
    void StepForward() { ++FPtr; }

private:
    void TrimAboveCurrent();

    TVxCustomEditorBaseState &FVxEditor;
    std::vector<std::unique_ptr<TVxUndo>> FItems;
    int FPtr = -1;
};

} // namespace tolvane
