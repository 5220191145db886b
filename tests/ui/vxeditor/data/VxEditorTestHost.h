/*
 * Lets an editor model run without a window. The view lists or counts repaints, beeps and posted
 * commands without carrying them out, and the clipboard keeps a text with its block format. The
 * host joins both to an editor, then has the view pass the cell layout back to that editor. Tests
 * set the lines, feed in keys and read the results.
 */
#pragma once
// A memo editor model with a fixed cell grid and an in-memory clipboard, for the model tests.
#include "ui/vxeditor/data/VxEditorCommonUndo.h"
#include "ui/vxeditor/data/VxEditorState.h"

#include <QStringList>

namespace tolvane::test {

class TVxTestClipboard : public IVxEditorClipboard
{
public:
    bool HasText() override { return !Text_.isEmpty(); }
    QString Text() override { return Text_; }
    std::optional<uint8_t> BlockFormat() override { return Format; }
    void SetTextAndFormat(const QString &text, uint8_t format) override
    {
        Text_ = text;
        Format = format;
    }
    QString Text_;
    // Holds no value until a format is stored, so a test that fills Text_ by hand sets this too.
    std::optional<uint8_t> Format;
};

// Ten columns by five rows of 8 x 16 pixel cells.
class TVxTestView : public IVxEditorView
{
public:
    explicit TVxTestView(TVxCustomEditorBaseState &editor) : FEditor(editor) {}
    void RecalcCellLayout() override { FEditor.SetCellLayout(TCellRect{8, 16}, 80, 80); }
    void Invalidate() override { ++Invalidations; }
    void InvalidateRows(int begRow, int endRow) override { Repainted.append({begRow, endRow}); }
    void InvalidateGutter() override {}
    void ScrollView(bool, int, int) override {}
    void PaintCaret(bool) override {}
    bool Focused() const override { return false; }
    void PostCommand(TEditCommand command) override { Posted.append(command); }
    void Beep() override { ++Beeps; }
    int ClientHeight() const override { return 80; }
    int Invalidations = 0;
    int Beeps = 0;
    QList<TEditCommand> Posted;
    QList<std::pair<int, int>> Repainted;

private:
    TVxCustomEditorBaseState &FEditor;
};

class TVxTestEditor
{
public:
    TVxTestEditor()
    {
        Editor.SetView(&View);
        Editor.SetClipboard(&Clipboard);
        View.RecalcCellLayout();
    }
    // Lines set as a whole (the undo buffer is cleared), caret at (0, 0).
    void SetText(const QStringList &lines)
    {
        Editor.Lines().Assign(lines);
        Editor.MoveCaret(0, 0);
        // Comes last, so that nothing the two calls above may have recorded is left for a test to
        // undo.
        Editor.UndoBuffer().Clear();
    }
    QStringList Lines() const { return Editor.Lines().List(); }
    void Type(const QString &text)
    {
        for (QChar c : text)
            Editor.Command(c.unicode());
    }

    // Must stay ahead of View, whose initializer binds a reference to it.
    TVxCustomEditorState Editor;
    TVxTestView View{Editor};
    TVxTestClipboard Clipboard;
};

} // namespace tolvane::test
