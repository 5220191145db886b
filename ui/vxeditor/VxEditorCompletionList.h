#pragma once
// The completion drop-down's window: a list under the caret that floats above the editor's
// window without taking the focus; the editor keeps the keys and steers it. Its items are
// owner-drawn: by the editor's OnCompletionDrawItem in an owner-drawn style when that is
// connected, else by the list itself (the shown text, and a template's name in bold at the right).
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
    // The style the list draws with while shown: ListBoxStyle, owner-drawn fixed in place of
    // lbStandard when the editor draws the items.
    TListBoxStyle Style() const { return FStyle; }
    // The list's own drawing of item index.
    void DrawItem(QPainter &canvas, int index, const QRect &rect, bool selected) const;
    int MeasureItem(int index) const;
    void DrawOrDelegate(QPainter &canvas, int index, const QRect &rect, QStyle::State state) const;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TVxCustomEditor &FEditor;
    TVxCompletion &FCompletion;
    TListBoxStyle FStyle = TListBoxStyle::lbOwnerDrawFixed;
};

} // namespace tolvane
