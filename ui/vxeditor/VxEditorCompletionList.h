#pragma once
// The completion drop-down's window: a list under the caret that floats above the editor's
// window without taking the focus; the editor keeps the keys and steers it. Its items are
// owner-drawn: by the editor's OnCompletionDrawItem in an owner-drawn style when that is
// connected, else by the list itself (the shown text, and a template's name in bold at the right).
#include "ui/vxeditor/data/VxCompletion.h"

#include <QListWidget>
#include <QTimer>

namespace tolvane {

class TVxCustomEditor;

class TVxEditorCompletionList : public QListWidget, public IVxCompletionListView
{
    Q_OBJECT

public:
    TVxEditorCompletionList(TVxCustomEditor &editor, TVxCompletion &completion);
    void ShowList() override;
    void HideList() override;
    void CurrentChanged() override { setCurrentRow(FCompletion.ItemIndex()); }
    // The style the list draws with while shown: ListBoxStyle, owner-drawn fixed in place of
    // lbStandard when the editor draws the items.
    TListBoxStyle Style() const { return FStyle; }
    // The list's own drawing of item index.
    void DrawItem(QPainter &canvas, int index, const QRect &rect, bool selected) const;
    int MeasureItem(int index) const;
    void DrawOrDelegate(QPainter &canvas, int index, const QRect &rect, QStyle::State state) const;

    // Scrolls the list while a drag holds the pointer above or below it.
    QTimer &Timer() { return FTimer; }
    // The platform cancels what the pointer was doing (the application lost the user): the
    // list closes without applying.
    void CancelMode() { FCompletion.CloseUp(false); }

protected:
    // A press takes the mouse and picks the item under the pointer; dragging picks on and,
    // beyond the list's top or bottom, scrolls; the release closes the list, applying the
    // item when the left button comes up over the list.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // The list shows no hints.
    bool viewportEvent(QEvent *event) override;

private:
    void SelectItemAt(const QPoint &pos);
    void TimerTick();

    TVxCustomEditor &FEditor;
    TVxCompletion &FCompletion;
    TListBoxStyle FStyle = TListBoxStyle::lbOwnerDrawFixed;
    QTimer FTimer;
    // The pointer's last Y in the list's client area.
    int YY = 0;
};

} // namespace tolvane
