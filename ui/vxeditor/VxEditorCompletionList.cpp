/*
 * Shows a completion's items in a top-level list beside the caret row and turns mouse input into a
 * choice. ShowList settles FStyle and refills the rows; measuring and drawing then read that
 * style, so it comes first. The delegate routes row sizes and painting back to the list, which
 * uses the editor's connected handlers or its own look. A press grabs the mouse, a drag picks rows
 * or starts the scroll timer, and the release passes the outcome to CloseUp.
 */
#include "ui/vxeditor/VxEditorCompletionList.h"

#include "ui/vxeditor/VxEditor.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace tolvane {

namespace {

// Hands every item's drawing and size to the list.
class TCompletionItemDelegate : public QStyledItemDelegate
{
public:
    explicit TCompletionItemDelegate(TVxEditorCompletionList &list) : QStyledItemDelegate(&list), FList(list) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        FList.DrawOrDelegate(*painter, index.row(), option.rect, option.state);
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        return QSize(FList.viewport()->width(), FList.MeasureItem(index.row()));
    }

private:
    TVxEditorCompletionList &FList;
};

} // namespace

TVxEditorCompletionList::TVxEditorCompletionList(TVxCustomEditor &editor, TVxCompletion &completion)
    : QListWidget(nullptr), FEditor(editor), FCompletion(completion)
{
    // The window must take neither activation nor focus: typing has to stay with the editor, and
    // the editor closes the list when it loses focus.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Completion list"));
    setFrameShape(QFrame::Box);
    // setItemDelegate takes no ownership; the delegate is freed because its constructor makes the
    // list its parent.
    setItemDelegate(new TCompletionItemDelegate(*this));
    connect(this, &QListWidget::currentRowChanged, [this](int row) {
        // The comparison stops an index that came from the completion being sent back to it, and
        // row -1, reported when the list is emptied, must not overwrite the index.
        if (row != FCompletion.ItemIndex() && row >= 0)
            FCompletion.SetItemIndex(row);
    });
    FTimer.setInterval(200);
    connect(&FTimer, &QTimer::timeout, this, &TVxEditorCompletionList::TimerTick);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            CancelMode();
    });
}

void TVxEditorCompletionList::HideList()
{
    FTimer.stop();
    // The list can be hidden in mid-drag; a grab left behind would keep sending mouse input to a
    // hidden viewport.
    if (QWidget::mouseGrabber() == viewport())
        viewport()->releaseMouse();
    hide();
}

int TVxEditorCompletionList::MeasureItem(int index) const
{
    // The fixed height, at least a line of the list's font so nothing is clipped.
    int height = std::max(FCompletion.ItemHeight, fontMetrics().height() + 2);
    // The handler gets the height by reference, so one that leaves it alone keeps the default
    // computed above.
    if (FStyle == TListBoxStyle::lbOwnerDrawVariable && FEditor.HasCompletionMeasureItem())
        emit FEditor.OnCompletionMeasureItem(index, height);
    return height;
}

void TVxEditorCompletionList::DrawOrDelegate(QPainter &canvas, int index, const QRect &rect,
                                             QStyle::State state) const
{
    // An owner-drawn style with no handler connected still falls back to the built-in drawing.
    if (FStyle != TListBoxStyle::lbStandard && FEditor.HasCompletionDrawItem())
        emit FEditor.OnCompletionDrawItem(&canvas, index, rect, state);
    else
        DrawItem(canvas, index, rect, state.testFlag(QStyle::State_Selected));
}

void TVxEditorCompletionList::DrawItem(QPainter &canvas, int index, const QRect &rect, bool selected) const
{
    canvas.save();
    canvas.fillRect(rect, palette().brush(selected ? QPalette::Highlight : QPalette::Base));
    canvas.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    canvas.drawText(rect.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    FCompletion.ItemPart(index, 1));
    if (FCompletion.Mode() == TCompletionList::cmTemplates) {
        QFont bold = font();
        bold.setBold(true);
        canvas.setFont(bold);
        canvas.drawText(rect.adjusted(0, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                        FCompletion.ItemPart(index, 0));
    }
    canvas.restore();
}

void TVxEditorCompletionList::ShowList()
{
    FStyle = FCompletion.ListBoxStyle;
    // A connected draw handler wins over the standard style, which would otherwise never call it.
    if (FStyle == TListBoxStyle::lbStandard && FEditor.HasCompletionDrawItem())
        FStyle = TListBoxStyle::lbOwnerDrawFixed;
    // Uniform sizes let the view measure one row and reuse the result, which would be wrong where
    // heights vary.
    setUniformItemSizes(FStyle != TListBoxStyle::lbOwnerDrawVariable);
    clear();
    // The shown text is the item's accessible text; the delegate draws it.
    for (int i = 0; i < FCompletion.Items().size(); ++i)
        addItem(FCompletion.ItemPart(i, 1));
    setCurrentRow(FCompletion.ItemIndex());
    const TVxCustomEditorBaseState &st = FEditor.State();
    const int itemHeight = MeasureItem(0);
    // The + 1 takes the cell one row below the caret, so the list does not cover the line being
    // typed.
    const QRect cell = FEditor.CalcCellRect(st.CaretX() - st.LeftCol(), st.CaretY() - st.TopRow() + 1);
    const int height = std::min(FCompletion.DropDownCount, static_cast<int>(count())) * itemHeight + 2 * frameWidth();
    QPoint origin = FEditor.mapToGlobal(cell.topLeft());
    const QScreen *screen = FEditor.screen();
    // Moves the list above the caret row if it would pass the screen's bottom and its new top
    // stays at 0 or more. With origin 900, height 100, cell height 16 and bottom 959, 1000 is too
    // low, so the top becomes 900 - 115 = 785.
    if (screen && origin.y() + height > screen->geometry().bottom() &&
        origin.y() - height - cell.height() + 1 >= 0)
        origin.ry() -= height + cell.height() - 1;
    const int width = FCompletion.DropDownWidth > 0 ? FCompletion.DropDownWidth : FEditor.width() + 2;
    setGeometry(origin.x() - 2, origin.y(), width, height);
    show();
}

void TVxEditorCompletionList::SelectItemAt(const QPoint &pos)
{
    const int row = indexAt(pos).row();
    if (row >= 0)
        FCompletion.SetItemIndex(row);
}

void TVxEditorCompletionList::mousePressEvent(QMouseEvent *event)
{
    // With the grab, moves and the release still arrive when the pointer leaves the list, which
    // drag scrolling relies on.
    viewport()->grabMouse();
    SelectItemAt(event->position().toPoint());
}

void TVxEditorCompletionList::mouseMoveEvent(QMouseEvent *event)
{
    YY = event->position().toPoint().y();
    if (!event->buttons().testFlag(Qt::LeftButton))
        return;
    SelectItemAt(event->position().toPoint());
    const int height = viewport()->height();
    if (YY >= 0 && YY <= height) {
        FTimer.stop();
        return;
    }
    // Farther out than an item scrolls faster.
    const int outside = YY < 0 ? -YY : YY - height;
    // With 18-pixel items, 10 pixels outside gives a step each 200 ms, 30 pixels each 50 ms.
    FTimer.setInterval(outside > MeasureItem(0) ? 50 : 200);
    if (!FTimer.isActive())
        FTimer.start();
}

void TVxEditorCompletionList::TimerTick()
{
    if (YY < 0)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (YY > viewport()->height())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

void TVxEditorCompletionList::mouseReleaseEvent(QMouseEvent *event)
{
    // The grab and the timer end before CloseUp, so neither outlasts the drag. The argument is
    // true just for a left-button release inside the viewport.
    viewport()->releaseMouse();
    FTimer.stop();
    FCompletion.CloseUp(event->button() == Qt::LeftButton &&
                        viewport()->rect().contains(event->position().toPoint()));
}

bool TVxEditorCompletionList::viewportEvent(QEvent *event)
{
    // Returning true marks the tooltip request as handled, so the view shows no tip over the list.
    if (event->type() == QEvent::ToolTip)
        return true;
    return QListWidget::viewportEvent(event);
}

} // namespace tolvane
