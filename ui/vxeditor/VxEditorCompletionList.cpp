#include "ui/vxeditor/VxEditorCompletionList.h"

#include "ui/vxeditor/VxEditor.h"

#include <QMouseEvent>
#include <QScreen>

namespace tolvane {

TVxEditorCompletionList::TVxEditorCompletionList(TVxCustomEditor &editor, TVxCompletion &completion)
    : QListWidget(nullptr), FEditor(editor), FCompletion(completion)
{
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Completion list"));
    setFrameShape(QFrame::Box);
    connect(this, &QListWidget::currentRowChanged, [this](int row) {
        if (row != FCompletion.ItemIndex() && row >= 0)
            FCompletion.SetItemIndex(row);
    });
}

void TVxEditorCompletionList::ShowList()
{
    clear();
    const bool templates = FCompletion.Mode() == TCompletionList::cmTemplates;
    for (int i = 0; i < FCompletion.Items().size(); ++i) {
        const QString shown = FCompletion.ItemPart(i, 1);
        addItem(templates ? shown + QStringLiteral("  \u2014  ") + FCompletion.ItemPart(i, 0) : shown);
    }
    setCurrentRow(FCompletion.ItemIndex());
    const TVxCustomEditorBaseState &st = FEditor.State();
    const int itemHeight = std::max(FCompletion.ItemHeight, sizeHintForRow(0));
    const QRect cell = FEditor.CalcCellRect(st.CaretX() - st.LeftCol(), st.CaretY() - st.TopRow() + 1);
    const int height = std::min(FCompletion.DropDownCount, static_cast<int>(count())) * itemHeight + 2 * frameWidth();
    QPoint origin = FEditor.mapToGlobal(cell.topLeft());
    const QScreen *screen = FEditor.screen();
    if (screen && origin.y() + height > screen->geometry().bottom() &&
        origin.y() - height - cell.height() + 1 >= 0)
        origin.ry() -= height + cell.height() - 1;
    const int width = FCompletion.DropDownWidth > 0 ? FCompletion.DropDownWidth : FEditor.width() + 2;
    setGeometry(origin.x() - 2, origin.y(), width, height);
    show();
}

void TVxEditorCompletionList::mouseReleaseEvent(QMouseEvent *event)
{
    QListWidget::mouseReleaseEvent(event);
    FCompletion.CloseUp(event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()));
}

} // namespace tolvane
