#pragma once
// The memo editor control over its line store, and its published face.
#include "ui/vxeditor/VxEditorCommon.h"
#include "ui/vxeditor/data/VxEditorState.h"

#include <memory>

namespace tolvane {

class TVxCustomEditor : public TVxCustomEditorBase
{
    Q_OBJECT

public:
    explicit TVxCustomEditor(QWidget *parent = nullptr);

    TVxCustomEditorState &Editor() { return static_cast<TVxCustomEditorState &>(State()); }
    TVxEditorStrings &Lines() { return Editor().Lines(); }
    ~TVxCustomEditor() override;
    QWidget *CompletionList() const;

protected:
    // A subclass brings its own model (the highlighting editor's).
    TVxCustomEditor(std::unique_ptr<TVxCustomEditorState> state, QWidget *parent);
    void PaintLineRuns(int y, int colBeg, int &colPainted, int colEnd) override;

private:
    std::unique_ptr<class TVxEditorCompletionList> FPopupList;
};

class TVxEditor : public TVxCustomEditor
{
    Q_OBJECT

public:
    using TVxCustomEditor::TVxCustomEditor;
};

} // namespace tolvane
