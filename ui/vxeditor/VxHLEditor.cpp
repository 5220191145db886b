/*
 * Builds the memo editor over a highlighting state and copies that state between editors.
 */
#include "ui/vxeditor/VxHLEditor.h"

namespace tolvane {

TVxHLEditor::TVxHLEditor(QWidget *parent) : TVxEditor(std::make_unique<TVxHLEditorState>(), parent) {}

void TVxHLEditor::Assign(const TVxHLEditor &source)
{
    HL().Assign(source.HL());
    update();
}

} // namespace tolvane
