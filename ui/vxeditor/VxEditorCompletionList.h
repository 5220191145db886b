#pragma once
// The completion drop-down's window: a list under the caret that floats above the editor's
// window without taking the focus; the editor keeps the keys and steers it.
#include "ui/vxeditor/data/VxCompletion.h"

#include <QListWidget>

namespace tolvane {

class TVxCustomEditor;

class TVxEditorCompletionList : public QListWidget, public IVxCompletionListView
{
    Q_OBJECT

public:
    TVxEditorCompletionList(TVxCustomEditor &editor, TVxCompletion &completion);
    void ShowList() override;
    void HideList() override { hide(); }
    void CurrentChanged() override { setCurrentRow(FCompletion.ItemIndex()); }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TVxCustomEditor &FEditor;
    TVxCompletion &FCompletion;
};

} // namespace tolvane
