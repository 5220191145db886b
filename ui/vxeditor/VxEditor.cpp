/*
 * Adds a completion list and the painting of text lines to the base editor. The completion object
 * only borrows the list, so the destructor takes it back before the list is freed; painting a row
 * first fills its attributes and then draws runs from them.
 */
#include "ui/vxeditor/VxEditor.h"

#include "ui/vxeditor/VxEditorCompletionList.h"

#include <algorithm>

namespace tolvane {

TVxCustomEditor::TVxCustomEditor(QWidget *parent)
    : TVxCustomEditor(std::make_unique<TVxCustomEditorState>(), parent)
{
}

TVxCustomEditor::TVxCustomEditor(std::unique_ptr<TVxCustomEditorState> state, QWidget *parent)
    : TVxCustomEditorBase(std::move(state), parent)
{
    FPopupList = std::make_unique<TVxEditorCompletionList>(*this, Editor().Completion());
    Editor().Completion().SetListView(FPopupList.get());
}

TVxCustomEditor::~TVxCustomEditor() { Editor().Completion().SetListView(nullptr); }

QWidget *TVxCustomEditor::CompletionList() const { return FPopupList.get(); }

void TVxCustomEditor::PaintLineRuns(int y, int colBeg, int &colPainted, int colEnd)
{
    TVxCustomEditorState &ed = Editor();
    QString s = ed.Lines()[y];
    // Long enough for the row, and not kept much longer than that.
    const size_t wanted = static_cast<size_t>(std::max<qsizetype>(s.size(), VxMaxCols) + 1);
    // Attributes are indexed by column + 1, hence the extra entry; up to 128 spare ones stay,
    // which saves resizing on each row.
    if (ed.LineAttrs.size() < wanted || ed.LineAttrs.size() > wanted + 128)
        ed.LineAttrs.resize(wanted);
    ed.GetLineAttr(s, y, colBeg, colEnd);
    DrawRuns(s, y, colBeg, colPainted, colEnd);
}

} // namespace tolvane
