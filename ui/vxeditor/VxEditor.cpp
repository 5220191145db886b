#include "ui/vxeditor/VxEditor.h"

namespace tolvane {

TVxCustomEditor::TVxCustomEditor(QWidget *parent)
    : TVxCustomEditorBase(std::make_unique<TVxCustomEditorState>(), parent)
{
}

QString TVxCustomEditor::RowText(int row) const
{
    QString text;
    static_cast<const TVxCustomEditorState &>(State()).ReadLineText(row, text);
    return text;
}

} // namespace tolvane
